#pragma once
// What the report builders (and the stock routine) of the data module share with their
// callers: the lines they write into the progress window, which lives in a later folder and
// is installed here while it exists, and the message for a work table another computer holds.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TdmMain;

namespace DataMain {

inline const QString MensajeTablaOcupada =
    QStringLiteral("Otra Persona no permite utilizar\resta opción por el momento.\r\rDeberá intentarlo mas tarde.");

// The progress window's line writer while the window exists; an empty function when it closes.
void instalaProgreso(std::function<void(const QString &linea)> escribe);
bool hayProgreso();
void escribeProgreso(const QString &linea);

// The columns every builder copies from an operation row unchanged (besides NumEmp, which
// becomes the active company, and Cantidad, rounded to cents).
const QStringList &ColumnasCopiaEstandar();

// The purchases and sales of a period, of each of `divisas` in turn, into tEnvioInfo for the
// operations export, as TdmMain::CargaOperacionesPeriodo copies them (every customer, NumEmp
// the active company, the processed parts of an operation summed onto its row in cents, a
// progress line per row when the window is there), read per currency in one ordered statement
// and written many rows a time. The caller emptied the table in the transaction it holds on the
// transfer database; `alEmpezar` hears the index of each currency before it is read. 2 when
// the table cannot be opened, 1 when a row was copied, 0 otherwise. Throws db::DbError.
int CargaOperacionesEnvio(TdmMain &dm, const QList<int> &divisas, const QDate &primerDia, const QDate &ultimoDia,
                          bool conCancelados, const std::function<void(int indice)> &alEmpezar = {});

// The identifications report window lives in a later folder; the program installs its opener.
void instalaReporteIdentificaciones(std::function<void()> abre);

} // namespace DataMain
