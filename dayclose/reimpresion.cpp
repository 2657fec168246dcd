/*
 * Checks a typed folio range, walks it one folio at a time and words the result. The loop knows
 * neither window nor printer: it works through the callbacks in Ciclo and acts on what they
 * return. RevisaRango comes first, since its two numbers feed both the loop and the total given to
 * Resumen.
 */
#include "dayclose/reimpresion.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>

namespace ReimpresionFolios {

namespace {

QString nombre(bool inicial)
{
    return inicial ? QStringLiteral("Inicial") : QStringLiteral("Final");
}

// toInt fails on a number outside the range of int as well as on letters, so 3000000000 is refused
// like abc; `valor` is then 0.
bool leeEntero(const QString &texto, int &valor)
{
    bool ok = false;
    valor = texto.trimmed().toInt(&ok);
    return ok;
}

} // namespace

QString RechazoAlSalir(const QString &texto, bool inicial)
{
    if (texto.trimmed().isEmpty())
        return {};
    int n = 0;
    if (!leeEntero(texto, n))
        return QStringLiteral("Debe escribir un Folio ") + nombre(inicial) + QStringLiteral(" correcto.");
    if (n <= 0)
        return QStringLiteral("El Folio ") + nombre(inicial) + QStringLiteral(" debe ser mayor que cero.");
    return {};
}

Revision RevisaRango(const QString &textoInicial, const QString &textoFinal)
{
    Revision r;
    const QString textos[2] = {textoInicial, textoFinal};
    // Pointers let one loop fill both fields. The first box at fault ends the check, so its index
    // becomes `campo`.
    int *folios[2] = {&r.primero, &r.ultimo};
    for (int i = 0; i < 2; ++i) {
        const QString cual = nombre(i == 0);
        if (textos[i].trimmed().isEmpty())
            r.rechazo = QStringLiteral("Debe escribir el Folio ") + cual + QStringLiteral(".");
        else if (!leeEntero(textos[i], *folios[i]))
            r.rechazo = QStringLiteral("El Folio ") + cual + QStringLiteral(" debe ser numérico.");
        if (!r.rechazo.isEmpty()) {
            r.campo = i;
            return r;
        }
    }
    if (r.ultimo < r.primero) {
        r.rechazo = QStringLiteral("El Folio Final debe ser mayor o igual\ral Folio Inicial.");
        r.campo = 1;
    }
    return r;
}

QString Resumen(int total, int impresos, bool conEmpleado)
{
    const int faltan = total - impresos;
    if (faltan <= 0)
        return QStringLiteral("Se imprimieron un total de ") + QString::number(total) + QStringLiteral(" Folio(s).");
    QString texto = faltan == 1 ? QStringLiteral("No se imprimió 1 Operación.")
                                : QStringLiteral("No se imprimieron: ") + QString::number(faltan) +
                                      QStringLiteral(" Operaciones.");
    if (conEmpleado)
        texto += QStringLiteral("\r(Tal vez fue(ron) registrada(s) por otro usuario).");
    return texto;
}

void Pausa::espera(int segundos) const
{
    if (segundos <= 0)
        return;
    auto cronometro = std::make_shared<QElapsedTimer>();
    cronometro->start();
    const std::function<qint64()> ahora = reloj ? reloj : [cronometro] { return cronometro->elapsed(); };
    const qint64 desde = ahora();
    // Widened before multiplying: as an int the product would overflow from 2147484 seconds up.
    const qint64 limite = static_cast<qint64>(segundos) * 1000;
    while (ahora() - desde < limite) {
        // When a clock is supplied, the step has to move it forward or the wait does not end.
        // Without a step, a local event loop runs in 50 ms slices, so clicks are handled during
        // the wait.
        if (paso) {
            paso();
        } else {
            QEventLoop ciclo;
            QTimer::singleShot(50, &ciclo, &QEventLoop::quit);
            ciclo.exec();
        }
    }
}

Avance Imprime(int primero, int ultimo, const Ciclo &c)
{
    Avance a;
    for (int folio = primero; folio <= ultimo; ++folio) {
        c.progreso(QStringLiteral("Analizando para Imprimir el Folio: ") + QString::number(folio) +
                   QStringLiteral("..."));
        const int r = c.imprime(folio);
        if (r == 1) {
            c.pausa();
            ++a.impresos;
        } else if (r == 3) {
            a.fallo = true;
            return a;
        }
        // Asked after skipped folios too, so a cancel is obeyed along a run of missing ones.
        // Results 1, 0, 1 for folios 10 to 12 leave `impresos` at 2.
        if (!c.sigue())
            break;
    }
    return a;
}

} // namespace ReimpresionFolios
