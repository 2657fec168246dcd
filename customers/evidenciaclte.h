#pragma once
// EvidenciaClte: the printed evidence that a customer was screened against the lists
// ("evidencia.Rpt"), with the screening's classification, today's date and the date the
// lists were last updated.

#include <QString>

namespace EvidenciaClte {

// The classification text of a screening.
QString Clasificacion(bool aparece, const QString &motivo);

// Runs the layout for the active company's customer; with `archivoPdf` it is written there
// instead of being shown. A FecActLstBloq setting that is not a date leaves that value out,
// with a beep. False when the report could not run.
bool Imprime(const QString &claveCliente, const QString &clasificacion, const QString &archivoPdf = {});

} // namespace EvidenciaClte
