#pragma once
// The two reports of pawn tickets: the tickets of a period, of every customer or of one, with
// their payments not cancelled ("EmpeXClte.rpt"), and the general information of one ticket
// with its items and payments ("EmpeInfo.rpt"). The checks before each run and the rows each
// template reads, by parameterised statements; the windows only ask and show.

#include <QDate>
#include <QString>
#include <optional>
#include <variant>

class TdmMain;

namespace RelacionEmpenos {

// A date typed in a report window ("dd/mm/yyyy" under its mask): the date, or the refusal of a
// blank field or of a text that is not a date.
std::variant<QDate, QString> LeeFecha(const QString &texto, bool inicial);

// The refusal of a period without a ticket issued (neither pending nor cancelled), of every
// customer or of `claveCliente` (whose name the refusal shows); nothing when it has one.
std::optional<QString> RevisaPeriodo(TdmMain &dm, const QDate &inicial, const QDate &final, const QString &claveCliente,
                                     const QString &nombreCliente);

// The report by customer; the dates as typed go into its heading. `archivoPdf`: the pages go
// there instead of the preview. False when it did not run (the problem has been shown).
bool ImprimePorCliente(TdmMain &dm, const QDate &inicial, const QDate &final, const QString &textoInicial,
                       const QString &textoFinal, const QString &claveCliente, const QString &archivoPdf = {});

// The number typed for the information of a ticket: the number of an issued ticket of the
// company, or the refusal.
std::variant<int, QString> RevisaNumero(TdmMain &dm, const QString &texto);

// The information of ticket `numero`, printed on `hoy`.
bool ImprimeInformacion(TdmMain &dm, int numero, const QDate &hoy, const QString &archivoPdf = {});

} // namespace RelacionEmpenos
