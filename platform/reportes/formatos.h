#pragma once
// The number and date formats of the house's reports, as the layouts write them.
//
// Numbers follow the picture rules the reports were always written in ("#,###,##0.00",
// "###,##0.0000", "$#,##0.00;($#,##0.00);Cero"): "0" a digit always shown, "#" a digit shown
// only when significant, "," anywhere in the integer part turns on thousands separators,
// "." the decimal point; text in quotes and other characters before the first or after the last
// digit are kept as they are. Up to three sections separated by ";": positive, negative (shown
// without a sign of its own), zero. Rounding is half away from zero on the value as it reads in
// 15 significant digits, so 2.675 shows "2.68" as the staff expect.
//
// Dates and times use Qt's letters ("dd/MM/yyyy", "HH:mm", "MMMM" for the Spanish month name).
// A value read from the database as ISO text ("2024-03-05", "2024-03-05T14:30:00", "14:30:00")
// is taken as a date or time.
//
// A format with ";" and no digit placeholder ("Sí;No") shows a true or false value.

#include <QString>
#include <QVariant>
#include <optional>

namespace formatos {

// True when `formato` is a number picture (holds "0" or "#" outside quotes).
bool esFormatoNumero(const QString &formato);

// The number in the picture `formato`.
QString numero(double valor, const QString &formato);
// numero(valor, "0.00"), "0.0000" and the like, `decimales` zeros after the point (none: no
// point), appended as ASCII to `destino` without reading a picture or building a text: what the
// export files write millions of times.
void agregaNumero(QByteArray &destino, double valor, int decimales);
// The same into `destino`, which holds kLargoNumero characters; returns how many it wrote.
constexpr int kLargoNumero = 352;
int escribeNumero(char *destino, double valor, int decimales);
// The same for a number written as decimal text ("1234.5678", exact, e.g. money read as text).
// Nothing when `texto` is not a decimal number.
std::optional<QString> numeroDecimal(const QString &texto, const QString &formato);

// The value converted to a number: numbers, Booleans and decimal text; nothing otherwise.
std::optional<double> aNumero(const QVariant &valor);

// A value as a report shows it under `formato` (may be empty): a number picture for numbers, a
// date format for dates, times and ISO text; without a format numbers show in their shortest
// form, dates as "dd/MM/yyyy", date-times as "dd/MM/yyyy HH:mm:ss", Booleans as "Sí" and "No".
// A value the format does not fit (a name under a number picture) shows as it is.
QString texto(const QVariant &valor, const QString &formato);

// True for a true Boolean, a number other than 0 and a text other than "", "0" and "false";
// false for null. What a layout's display condition tests.
bool verdadero(const QVariant &valor);

} // namespace formatos
