#pragma once
// Monetary instruments of profiles, alerts and the regulator's reports: codes "01" to "07".
// Throws db::DbError when the currencies cannot be read.

#include <QString>

class TdmMain;

namespace Instrumentos {

// The name of code 1 to 7 ("01" "Efectivo" ... "07" "Divisas"); empty for any other.
QString NombreInstrumento(int codigo);

// TdmMain.DameInstrumentoMonetario: with a code text, that code (a text that is not a number
// counts as 1); without one, cash unless the currency is a document currency ("02") or its
// name or the extra text names gold or platinum ("05") or silver ("06").
void DameInstrumentoMonetario(TdmMain &dm, const QString &codigoTexto, int numeroDivisa, const QString &descExtra,
                              QString &nombre, QString &codigo);

} // namespace Instrumentos
