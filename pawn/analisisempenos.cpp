/*
 * Checks that the pawn account agrees with the pawn tickets and can post the difference. Analiza
 * adds up both sides into one Cifras in integer cents, so that equality is exact: tickets gives
 * what was lent and repaid, and cuenta what the account recorded in its two tables. RevisaFecha
 * tells whether today admits a correction, Mensaje words the result from both, and Corrige posts
 * what is missing.
 */
#include "pawn/analisisempenos.h"

#include "pawn/boletaempeno.h"
#include "pawn/movtoempeno.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/db/dialect.h"
#include "core/db/money.h"
#include "core/db/transaction.h"

#include <QSqlQuery>
#include <cmath>

namespace AnalisisEmpenos {

namespace {

// Ticket amounts arrive as integers scaled by db::Money::Scale, so dividing by the units in one
// cent gives cents. A null sum reads as 0.
qint64 centavosDeMoney(const QVariant &raw)
{
    return std::llround(double(raw.toLongLong()) / (db::Money::Scale / 100));
}

// For amounts that arrive in pesos. Rounding matters: 0.29 * 100 is slightly under 29 in a double
// and truncation would give 28.
qint64 centavos(const QVariant &pesos)
{
    return std::llround(pesos.toDouble() * 100.0);
}

void tickets(TdmMain &dm, Cifras &c)
{
    // Each ticket's capital repaid by its payments not cancelled, at most its loan; the
    // pending and cancelled tickets count none.
    const QString sql = QStringLiteral(
        "SELECT e.Status, COUNT(*), SUM(e.Importe), "
        "SUM(CASE WHEN e.Status IN (0, 2) OR p.Abono IS NULL OR p.Abono <= 0 THEN 0 WHEN p.Abono > e.Importe "
        "THEN e.Importe ELSE p.Abono END), "
        "SUM(CASE WHEN e.SaldoCapital > 0 THEN e.SaldoCapital ELSE 0 END) "
        "FROM tEmpenos e LEFT JOIN (SELECT Numero, SUM(AbonoCapital) AS Abono FROM tPagEmpe WHERE NumEmp = ? AND "
        "Cancelado = ? GROUP BY Numero) p ON p.Numero = e.Numero WHERE e.NumEmp = ? GROUP BY e.Status");
    dm.dbMain().forEach(
        sql, {dm.EmpresaActiva, false, dm.EmpresaActiva},
        [&](const QSqlQuery &q) {
            const int status = q.value(0).toInt();
            const qint64 cuantos = q.value(1).toLongLong();
            const qint64 importe = centavosDeMoney(q.value(2));
            const qint64 abonos = centavosDeMoney(q.value(3));
            const qint64 saldo = centavosDeMoney(q.value(4));
            c.registrados += cuantos;
            switch (status) {
            case BoletaEmpeno::Impreso:
            case BoletaEmpeno::Vencido:
            case BoletaEmpeno::ParaRemate:
                c.activos += cuantos;
                // Uses the capped payments, so an overpaid ticket adds 0 and does not lower what
                // the others owe.
                c.saldoBoletas += importe - abonos;
                if (status == BoletaEmpeno::Vencido)
                    c.vencidos += cuantos;
                if (status == BoletaEmpeno::ParaRemate)
                    c.paraRematar += cuantos;
                break;
            case BoletaEmpeno::Pagado:
                c.pagados += cuantos;
                break;
            case BoletaEmpeno::Rematado:
                c.rematados += cuantos;
                // Capital left unpaid when the ticket went to sale. It is expected in the account
                // as an expense, together with the direct payments.
                c.abonosRemate += saldo;
                break;
            case BoletaEmpeno::Cancelado:
                c.cancelados += cuantos;
                break;
            default:
                // Any other value reads as pending.
                c.pendientes += cuantos;
                break;
            }
            // Counts the loan of every ticket that was really handed out, paid and auctioned ones
            // included; pending and cancelled tickets fall outside.
            if (status >= BoletaEmpeno::Impreso && status <= BoletaEmpeno::Rematado &&
                status != BoletaEmpeno::Cancelado)
                c.prestado += importe;
            c.abonosDirectos += abonos;
        },
        QStringLiteral("tEmpenos"));
}

void cuenta(TdmMain &dm, const QString &tabla, Cifras &c)
{
    // The pawn account's rows first, by the index on company and currency; only then the texts
    // that tell a loan, a payment and a pass to the sale stock apart.
    const db::Dialect &d = dm.dbMain().dialect();
    // The fragment is used three times in the statement, each with its own placeholder. The values
    // below must keep that order: the type, the loan text, the two expense texts, and then the
    // filters.
    const QString contiene = d.positionSql(QStringLiteral("Observaciones")) + QStringLiteral(" > 0");
    const QString sql = QStringLiteral("SELECT Tipo, CASE WHEN Tipo = ? THEN (CASE WHEN %1 THEN 1 ELSE 0 END) ELSE "
                                       "(CASE WHEN %1 THEN 1 WHEN %1 THEN 2 ELSE 0 END) END, SUM(Cantidad) FROM %2 "
                                       "WHERE NumEmp = ? AND NumeroDivisa = ? AND Tipo IN (?, ?) AND Cancelado = ? "
                                       "GROUP BY 1, 2")
                            .arg(contiene, tabla);
    // The result has at most five groups. Rows that match no text fall in class 0 and still count
    // in the totals, so an unknown movement shows up as a difference.
    dm.dbMain().forEach(
        sql,
        {QStringLiteral("I"), QStringLiteral("stamo"), QStringLiteral("Abono a Capital del Empeño No."),
         QStringLiteral("Abono a Empeños por Remate"), dm.EmpresaActiva, 5, QStringLiteral("I"), QStringLiteral("E"),
         false},
        [&](const QSqlQuery &q) {
            const bool entrada = q.value(0).toString() == u"I";
            const int clase = q.value(1).toInt();
            const qint64 suma = centavos(q.value(2));
            // Adds instead of assigning, because the function runs once for each of the two
            // tables.
            if (entrada)
                (clase == 1 ? c.entradasPrestamos : c.entradasOtros) += suma;
            else
                (clase == 1 ? c.salidasAbonos : clase == 2 ? c.salidasRemates : c.salidasOtros) += suma;
        },
        tabla);
}

} // namespace

Cifras Analiza(TdmMain &dm)
{
    Cifras c;
    tickets(dm, c);
    cuenta(dm, QStringLiteral("tMovtos"), c);
    cuenta(dm, QStringLiteral("tProces"), c);
    return c;
}

// Each text completes the sentence that Mensaje leaves open. The start day itself is accepted,
// while the day of the last close is refused.
std::optional<QString> RevisaFecha(TdmMain &dm, const QDate &hoy)
{
    if (dm.FechaIniOps.isValid() && hoy < dm.FechaIniOps)
        return QStringLiteral("a un día posterior al Inicio de Operaciones.");
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, hoy, siguiente, descripcion))
        return QStringLiteral("a un día que no sea \"No Laboral\" (") + descripcion + QStringLiteral(").");
    if (dm.FechaUltCierre.isValid() && hoy <= dm.FechaUltCierre)
        return QStringLiteral("a un día que no este cerrado.");
    return std::nullopt;
}

// A given `fecha` replaces the closing question with the reason, so the user is not offered a
// correction that cannot be dated today.
QString Mensaje(const Cifras &c, const std::optional<QString> &fecha)
{
    if (c.cuadra())
        return QStringLiteral("El Análisis terminó correctamente\ry no se encontró ninguna diferencia.");
    QString t =
        QStringLiteral("Existen diferencias entre la información de los Empeños\ry las Afectaciones Contables.");
    if (fecha)
        return t +
               QStringLiteral("\r\rSi desea que se realice el Ajuste\rdeberá volver a hacer el Análisis\rcambiando "
                              "la Fecha de la Computadora\r") +
               *fecha;
    return t + QStringLiteral("\r\r¿ Desea corregirlas ?");
}

bool Corrige(TdmMain &dm, const Cifras &c, const QDate &hoy, const QTime &hora)
{
    // Converts the cents back to pesos. The sign is kept: with 1500.00 lent and 1490.00 recorded,
    // an "I" of 10.00 is posted; the other way round it would be -10.00.
    const auto movto = [](const QString &tipo, qint64 diferencia) {
        return MovtoEmpeno::Movto{tipo,
                                  5,
                                  QStringLiteral("10007"),
                                  QStringLiteral("Empeños"),
                                  QStringLiteral("*Correccion Saldos Empeños"),
                                  QString(),
                                  double(diferencia) / 100.0,
                                  false,
                                  QVariant(),
                                  QString()};
    };
    try {
        // Both rows go in or neither does: leaving before the commit, when the second one fails,
        // must not keep the first. With no differences nothing is posted and the result is true.
        db::Transaction t(dm.dbMain());
        if (c.diferenciaEntradas() != 0 &&
            MovtoEmpeno::Graba(dm, movto(QStringLiteral("I"), c.diferenciaEntradas()), QString(), hoy, hora) <= 0)
            return false;
        if (c.diferenciaSalidas() != 0 &&
            MovtoEmpeno::Graba(dm, movto(QStringLiteral("E"), c.diferenciaSalidas()), QString(), hoy, hora) <= 0)
            return false;
        t.commit();
    } catch (const db::DbError &) {
        return false;
    }
    return true;
}

} // namespace AnalisisEmpenos
