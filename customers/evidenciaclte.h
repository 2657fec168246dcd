#pragma once
// EvidenciaClte: the prints of the risk tab: the evidence that a customer was screened against
// the lists ("evidencia.Rpt"), with the screening's classification, today's date and the date
// the lists were last updated, and the customer's transactional profiles ("PerfilesUsr.Rpt").

#include <QString>

namespace EvidenciaClte {

// The classification text of a screening.
QString Clasificacion(bool aparece, const QString &motivo);

// Runs the layout for the active company's customer; with `archivoPdf` it is written there
// instead of being shown. A FecActLstBloq setting that is not a date leaves that value out,
// with a beep. False when the report could not run.
bool Imprime(const QString &claveCliente, const QString &clasificacion, const QString &archivoPdf = {});

// A cashier prints the profiles and opens the history chart only while RepsVerCajero is on.
bool NegadoACajero(int nivelEmp, int repsVerCajero);
inline const QString kNegadoACajero =
    QStringLiteral("Esta opción no está disponible\rpara Personas con Nivel Cajero.");

// Runs "PerfilesUsr.Rpt" for the active company's customer, its profiles in date order; with
// none, the blank report says so. False when the report could not run. Throws db::DbError.
bool ImprimePerfiles(const QString &claveCliente, const QString &archivoPdf = {});

} // namespace EvidenciaClte
