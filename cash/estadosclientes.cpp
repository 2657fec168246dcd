/*
 * Turns a choice of customers and a period into lines of tTmpECClte and the query that reports
 * them. Prepara asks Clientes for the keys, then writes for each one an opening line from
 * SaldoInicial and one line per entry of the period; Describe only builds the report. The two meet
 * in the work table, so Prepara has to finish before the report runs. Folio -1 marks the opening
 * line, whose amount carries its own sign, while the other lines take theirs from Tipo.
 */
#include "cash/estadosclientes.h"

#include "cash/cuentasclientes.h"

#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"

#include <QSqlQuery>

namespace EstadosClientes {

namespace {

QVariant fecha(const QDate &d)
{
    return db::toStorageUntyped(d);
}

// The signed amounts of the entries that count (applied, not cancelled), to the cent each.
double suma(TdmMain &dm, const QString &claveCliente, const QDate &despuesDe, const QDate &antesDe)
{
    QString sql = QStringLiteral("SELECT Tipo, Cantidad, Cotizacion FROM tIngEgrCltes WHERE ClaveCliente = ? AND "
                                 "Cancelado = ? AND Aplicado = ? AND Fecha < ?");
    // Both date limits are exclusive: the day of a closing balance is already in that balance, and
    // the first day of the period belongs to the period's own lines.
    QVariantList params{claveCliente, false, true, fecha(antesDe)};
    // An invalid date means no balance to start from, so the lower limit is dropped and the whole
    // history before antesDe is added.
    if (despuesDe.isValid()) {
        sql += QStringLiteral(" AND Fecha > ?");
        params << fecha(despuesDe);
    }
    double total = 0;
    dm.dbMain().forEach(
        sql, params,
        [&](const QSqlQuery &q) {
            // Rounded per entry, as Prepara does for its lines, so the opening balance agrees with
            // lines printed earlier: 3 at 17.3333 counts as 52.00, not 51.9999.
            const double importe = DataMain::Redondea(2, q.value(1).toDouble() * q.value(2).toDouble());
            total += q.value(0).toString() == u"I" ? importe : -importe;
        },
        QStringLiteral("tIngEgrCltes"));
    return total;
}

// Writes under the active company whatever company the entry came from, and cuts the concept to 60
// characters. Amounts are passed unsigned except for the opening line.
void agrega(TdmMain &dm, const QString &claveCliente, int folio, const QString &tipo, const QDate &dia, double importe,
            const QString &concepto)
{
    dm.dbMain().exec(QStringLiteral("INSERT INTO tTmpECClte (NumEmp, ClaveCliente, Folio, Tipo, Fecha, Importe, "
                                    "Concepto) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {dm.EmpresaActiva, claveCliente, folio, tipo, fecha(dia), importe, concepto.left(60)});
}

QString nombreDe(TdmMain &dm, const QString &claveCliente)
{
    QString nombre;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente WHERE ClaveCliente = ? ORDER "
                       "BY NumEmp LIMIT 1"),
        {claveCliente},
        [&](const QSqlQuery &q) {
            // simplified() removes the spare blanks a missing surname would leave. The name stays
            // empty when the key has no row.
            nombre = (q.value(0).toString() + u' ' + q.value(1).toString() + u' ' + q.value(2).toString()).simplified();
        },
        QStringLiteral("tCliente"));
    return nombre;
}

} // namespace

QStringList Clientes(TdmMain &dm, const Eleccion &e)
{
    // A single customer is taken as given, without looking at IncEnEdoCta; an empty key gives an
    // empty list, and Prepara then writes no lines.
    if (e.alcance == Alcance::Uno)
        return e.claveCliente.isEmpty() ? QStringList() : QStringList{e.claveCliente};
    // DISTINCT because the query covers every company, and one key may be registered in several.
    QString sql = QStringLiteral("SELECT DISTINCT ClaveCliente FROM tCliente WHERE ClaveCliente <> ? AND "
                                 "IncEnEdoCta = ?");
    QVariantList params{CuentasClientes::kPublicoGeneral, true};
    if (e.alcance == Alcance::Grupo) {
        sql += QStringLiteral(" AND NumeroDivisa = ?");
        params << (e.grupo <= 0 ? 7 : e.grupo);
    }
    sql += QStringLiteral(" ORDER BY ClaveCliente");
    QStringList r;
    dm.dbMain().forEach(
        sql, params, [&](const QSqlQuery &q) { r << q.value(0).toString(); }, QStringLiteral("tCliente"));
    return r;
}

double SaldoInicial(TdmMain &dm, const QString &claveCliente, const QDate &inicio)
{
    // The last day of the month before the start's.
    const QDate mesAnterior = QDate(inicio.year(), inicio.month(), 1).addDays(-1);
    // Stays invalid, with a balance of 0, when no monthly balance qualifies. With inicio
    // 15/03/2024 the limit is 29/02/2024; if the row found is 31/01/2024 with 500, the entries
    // from 01/02 to 14/03 are added to those 500.
    QDate desde;
    double saldo = 0;
    dm.dbMain().forEach(
        QStringLiteral("SELECT FecUltDiaMesCierre, Saldo FROM tSalCltes WHERE ClaveCliente = ? AND "
                       "FecUltDiaMesCierre <= ? ORDER BY NumEmp, FecUltDiaMesCierre LIMIT 1"),
        {claveCliente, fecha(mesAnterior)},
        [&](const QSqlQuery &q) {
            desde = db::fromStorage(db::FieldType::Date, q.value(0)).toDate();
            saldo = q.value(1).toDouble();
        },
        QStringLiteral("tSalCltes"));
    return DataMain::Redondea(2, saldo + suma(dm, claveCliente, desde, inicio));
}

Resultado Prepara(TdmMain &dm, const Eleccion &e, const std::function<void(const QString &)> &progreso)
{
    const QStringList clientes = Clientes(dm, e);
    // Emptying and refilling share one transaction, committed after the last customer.
    db::Transaction t(dm.dbMain());
    // Deletes the rows of every company and customer, which is why the caller must hold the table
    // until its report has run.
    dm.dbMain().exec(QStringLiteral("DELETE FROM tTmpECClte"));
    bool alguna = false;
    for (const QString &clave : clientes) {
        if (progreso)
            progreso(nombreDe(dm, clave) + QStringLiteral("..."));
        const double saldo = SaldoInicial(dm, clave, e.inicio);
        // Dated the day before the start so that it sorts ahead of the period's entries. The
        // amount keeps its sign, so a balance of -200 is stored as type "E" with -200, and the
        // report must not negate it again.
        agrega(dm, clave, -1, saldo >= 0 ? QStringLiteral("I") : QStringLiteral("E"), e.inicio.addDays(-1), saldo,
               QStringLiteral("Saldo Inicial"));
        struct Renglon
        {
            int folio;
            QString tipo;
            QDate dia;
            double importe;
            QString concepto;
        };
        // The entries are read completely before the first insert, so no insert runs while the
        // select is still being walked.
        QList<Renglon> renglones;
        dm.dbMain().forEach(
            QStringLiteral("SELECT Folio, Tipo, Fecha, Cantidad, Cotizacion, Concepto FROM tIngEgrCltes WHERE "
                           "ClaveCliente = ? AND Cancelado = ? AND Aplicado = ? AND Fecha >= ? AND Fecha <= ? ORDER BY "
                           "NumEmp, Fecha, Folio"),
            {clave, false, true, fecha(e.inicio), fecha(e.fin)},
            [&](const QSqlQuery &q) {
                renglones << Renglon{q.value(0).toInt(), q.value(1).toString(),
                                     db::fromStorage(db::FieldType::Date, q.value(2)).toDate(),
                                     DataMain::Redondea(2, q.value(3).toDouble() * q.value(4).toDouble()),
                                     q.value(5).toString()};
            },
            QStringLiteral("tIngEgrCltes"));
        for (const Renglon &r : renglones)
            agrega(dm, clave, r.folio, r.tipo, r.dia, r.importe, r.concepto);
        // Opening lines do not count as operations. SinOperaciones therefore still leaves them in
        // the table, ready for a report of balances only.
        alguna = alguna || !renglones.isEmpty();
    }
    t.commit();
    return alguna ? Resultado::Listo : Resultado::SinOperaciones;
}

bool PreguntaSinOperaciones(const Eleccion &e)
{
    return e.alcance == Alcance::Uno || e.detalle;
}

QString PreguntaVacio()
{
    return QStringLiteral("No existen operaciones en el período.\r\r¿ Desea imprimir solo con los\rSaldos Iniciales.");
}

ReportesDia::Reporte Describe(TdmMain &dm, const Eleccion &e)
{
    // One customer forces the detail and all three balance flags, so the customer asked for is not
    // filtered out by the sign of the balance.
    const bool uno = e.alcance == Alcance::Uno;
    const bool detalle = uno || e.detalle;
    const QString grupo =
        e.alcance == Alcance::Grupo && !e.nombreGrupo.isEmpty() ? e.nombreGrupo : QStringLiteral("USUARIOS");
    const bool adeudo = uno || e.conAdeudo, aFavor = uno || e.saldoAFavor, cero = uno || e.saldoCero;
    ReportesDia::Reporte r;
    r.archivo = detalle ? QStringLiteral("CyACltes.rpt") : QStringLiteral("CyAClTT.rpt");
    r.titulo = QStringLiteral("Estado de Cuenta de Usuarios");
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                 {QStringLiteral("Titulo"), QStringLiteral("ESTADO DE CUENTA DE ") + grupo +
                                                (detalle ? QStringLiteral(" DEL ") + e.textoInicio : QString()) +
                                                QStringLiteral(" AL ") + e.textoFin},
                 {QStringLiteral("ConAdeudo"), adeudo},
                 {QStringLiteral("SaldoAFavor"), aFavor},
                 {QStringLiteral("SaldoCero"), cero}};
    // The opening line carries its own sign; a credit adds and a charge subtracts. A customer is
    // shown when the sign of the final balance is one the flags ask for (within half a cent of 0
    // counts as 0).
    const QString movimiento =
        QStringLiteral("CASE WHEN %1Folio = -1 THEN %1Importe WHEN %1Tipo = 'I' THEN %1Importe ELSE -%1Importe END");
    // The movement expression is used twice: with the alias "t." for each line shown, and with
    // bare column names inside the sum that picks the customers. An opening balance of -200, a
    // credit of 150 and a charge of 30 give -80, which only the first condition, the one for
    // debts, lets through.
    r.sql = QStringLiteral("SELECT t.ClaveCliente, c.Ident, c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, t.Folio, "
                           "t.Tipo, t.Fecha, t.Concepto, "
                           "CASE WHEN t.Folio = -1 THEN t.Importe END AS SaldoInicial, "
                           "CASE WHEN t.Folio <> -1 AND t.Tipo = 'I' THEN t.Importe END AS Abono, "
                           "CASE WHEN t.Folio <> -1 AND t.Tipo <> 'I' THEN t.Importe END AS Cargo, ") +
            movimiento.arg(QStringLiteral("t.")) +
            QStringLiteral(" AS Movimiento FROM tTmpECClte t LEFT JOIN tCliente c ON c.NumEmp = t.NumEmp AND "
                           "c.ClaveCliente = t.ClaveCliente WHERE t.ClaveCliente IN (SELECT s.ClaveCliente FROM "
                           "(SELECT ClaveCliente, SUM(") +
            movimiento.arg(QString()) +
            QStringLiteral(") AS Saldo FROM tTmpECClte GROUP BY ClaveCliente) s WHERE (? = 1 AND s.Saldo < -0.005) OR "
                           "(? = 1 AND s.Saldo > 0.005) OR (? = 1 AND s.Saldo >= -0.005 AND s.Saldo <= 0.005)) "
                           "ORDER BY t.ClaveCliente, t.Fecha, t.Folio");
    // Bound by position, so the order must follow the three conditions above: below zero, above
    // zero, zero.
    r.parametros = {adeudo ? 1 : 0, aFavor ? 1 : 0, cero ? 1 : 0};
    return r;
}

} // namespace EstadosClientes
