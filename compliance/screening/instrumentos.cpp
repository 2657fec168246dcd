/*
 * Gives a monetary instrument's two-digit code and name, either from a code text or by classifying
 * a currency. A text that is not empty decides alone; otherwise the currency's row is tested for
 * document, then gold or platinum, then silver, with cash as the fallback.
 */
#include "compliance/screening/instrumentos.h"

#include "core/datamain.h"

namespace Instrumentos {

QString NombreInstrumento(int codigo)
{
    static const char *const nombres[] = {
        "Efectivo",        "Documento", "Transferencia", "Cheques de Viajero", "Oro o Platino Amonedado",
        "Plata Amonedado", "Divisas"};
    return codigo >= 1 && codigo <= 7 ? QString::fromLatin1(nombres[codigo - 1]) : QString();
}

void DameInstrumentoMonetario(TdmMain &dm, const QString &codigoTexto, int numeroDivisa, const QString &descExtra,
                              QString &nombre, QString &codigo)
{
    const auto pon = [&](int n) {
        codigo = QStringLiteral("0") + QString::number(n);
        nombre = NombreInstrumento(n);
    };
    if (!codigoTexto.isEmpty()) {
        bool numero = false;
        int n = codigoTexto.trimmed().toInt(&numero);
        if (!numero)
            n = 1;
        // "3" becomes "03", while a number above 9 keeps its text as given. Outside 1 to 7 the
        // caller's `nombre` is left untouched.
        codigo = n > 9 ? codigoTexto : QStringLiteral("0") + QString::number(n);
        if (n >= 1 && n <= 7)
            nombre = NombreInstrumento(n);
        return;
    }
    // Cash is set first, so that each return below leaves a valid answer.
    pon(1);
    if (numeroDivisa == 0 || numeroDivisa == 1)
        return;
    bool hallada = false, documento = false;
    QString divisa;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Divisa, Pagare FROM tDivisas WHERE NumeroDivisa = ?"), {numeroDivisa},
        [&](const QSqlQuery &q) {
            hallada = true;
            divisa = q.value(0).toString().toUpper();
            documento = !q.value(1).isNull() && q.value(1).toInt() != 0;
        },
        QStringLiteral("tDivisas"));
    if (!hallada)
        return;
    if (documento) {
        pon(2);
        return;
    }
    const QString extra = descExtra.toUpper();
    const QString oro = QStringLiteral("ORO"), platino = QStringLiteral("PLATINO"), plata = QStringLiteral("PLATA");
    // Matches anywhere in either text, regardless of case. Gold and platinum go first, so a text
    // naming both gold and silver gives "05".
    if (divisa.contains(oro) || extra.contains(oro) || divisa.contains(platino) || extra.contains(platino))
        pon(5);
    else if (divisa.contains(plata) || extra.contains(plata))
        pon(6);
}

} // namespace Instrumentos
