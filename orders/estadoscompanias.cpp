/*
 * Supplies the queries, texts and report descriptions behind the four company reports. For the
 * statement kinds, Prepara writes opening balances and the movements of the period into
 * tTempECCompany, and Describe returns a query over that whole table, so Prepara has to run first.
 * For the payments and services lists, HayFilas looks for rows in the source table and Describe
 * returns a query with the same conditions and its own bound values. The company condition of a
 * statement comes from companias, which uses the tBancos column named by FiltroCompanias.
 */
#include "orders/estadoscompanias.h"

#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"

#include <QSqlQuery>
#include <cmath>
#include <map>
#include <utility>

namespace EstadosCompanias {

namespace {

const QString kTemp = QStringLiteral("tTempECCompany");
const QString kFormato = QStringLiteral("dd/MM/yyyy");

// Dates are compared in SQL in their stored form, so each one bound in these queries passes
// through here.
QVariant fecha(const QDate &d)
{
    return db::toStorageUntyped(d);
}

// The companies of the choice, as a condition on `columna` and its bound values.
std::pair<QString, QVariantList> companias(const Eleccion &e, const QString &columna)
{
    // Kinds 2 and 3 take one company even if todas is true, which is its default. Company 7 gives
    // "m.NumeroCompany = ?" bound to 7; all companies of kind 0 give an IN over tBancos with
    // "EsPagoEnvios = ?" bound to true.
    if (!e.todas || e.clase >= Pagos)
        return {columna + QStringLiteral(" = ?"), {e.numeroCompany}};
    return {columna + QStringLiteral(" IN (SELECT NumeroBanco FROM tBancos WHERE ") + FiltroCompanias(e.clase) +
                QStringLiteral(" = ?)"),
            {true}};
}

// Opening balance of one company and currency, with cantidad in units of the currency and valor in
// national currency. Both are summed because movements come at different rates, so neither can be
// worked out from the other.
struct Saldo
{
    double cantidad = 0, valor = 0;
};

} // namespace

QString Titulo(int clase)
{
    switch (clase) {
    case EdoEnvios:
        return QStringLiteral("Estado de Cuenta de Compañías de Envíos");
    case EdoServicios:
        return QStringLiteral("Estado de Cuenta de Compañías de Servicios");
    case Pagos:
        return QStringLiteral("Relación de Pagos o Liquidaciones por Compañía");
    default:
        return QStringLiteral("Relación de Servicios por Compañía");
    }
}

QString Hint(int clase)
{
    switch (clase) {
    case Pagos:
        return QStringLiteral("Impresión de la Relación de Pagos o Liquidaciones en un Rango de Fechas");
    case Servicios:
        return QStringLiteral("Impresión de la Relación de Servicios en un Rango de Fechas");
    default:
        return QStringLiteral("Impresión de los Estados de Cuenta en un Rango de Fechas");
    }
}

QString FiltroCompanias(int clase)
{
    // Returns a column name that callers paste into the SQL text and compare with a bound true, so
    // it has to be a real column of tBancos.
    return clase == EdoEnvios ? QStringLiteral("EsPagoEnvios") : QStringLiteral("EsServicios");
}

// Collects the opening balances in memory in two passes, writes them as rows with Numero -1 and
// then copies the ledger rows of the period. Only currencies 0 and 1 take part. The work table is
// not emptied here, and Describe reads it without a filter, so rows left from an earlier run would
// show up in the statement.
int Prepara(TdmMain &dm, const Eleccion &e)
{
    const db::Database db = dm.dbMain();
    const QDate antes = e.inicio.addDays(-1);
    // With a start on 15 March, antes is 14 March and mesAnterior the last day of February. With a
    // start on 1 March both are that last day of February.
    const QDate mesAnterior = QDate(e.inicio.year(), e.inicio.month(), 1).addDays(-1);
    const auto [enSaldos, deSaldos] = companias(e, QStringLiteral("NumeroCompany"));
    // The prefix m. is needed because the ledger query joins a subquery that also has a
    // NumeroCompany column.
    const auto [enLedger, deLedger] = companias(e, QStringLiteral("m.NumeroCompany"));
    // The earliest monthly balance of each company and currency on or before the month before
    // the start; the movements after it (all of them without one) up to the day before.
    const QString primeros = QStringLiteral("SELECT NumeroCompany, NumeroDivisa, MIN(FecUltDiaMesCierre) AS Hasta FROM "
                                            "tSalCompay WHERE NumEmp = ? AND NumeroDivisa IN (0, 1) AND "
                                            "FecUltDiaMesCierre <= ? AND ") +
                             enSaldos + QStringLiteral(" GROUP BY NumeroCompany, NumeroDivisa");
    // Values in the order of the marks inside primeros. Both queries below place that subquery
    // ahead of their own marks, so this list goes first in both.
    const QVariantList dePrimeros = QVariantList{dm.EmpresaActiva, fecha(mesAnterior)} + deSaldos;
    std::map<std::pair<int, int>, Saldo> saldos;
    db.forEach(
        QStringLiteral("SELECT s.NumeroCompany, s.NumeroDivisa, s.Saldo, s.Cotizacion FROM tSalCompay s JOIN (") +
            primeros +
            QStringLiteral(") p ON p.NumeroCompany = s.NumeroCompany AND p.NumeroDivisa = s.NumeroDivisa AND "
                           "p.Hasta = s.FecUltDiaMesCierre WHERE s.NumEmp = ?"),
        dePrimeros + QVariantList{dm.EmpresaActiva},
        [&](const QSqlQuery &q) {
            // This pass assigns and the next one adds, so the monthly balances must be read before
            // the ledger. A balance of 200 at a rate of 17 starts with cantidad 200 and valor
            // 3400.
            Saldo &s = saldos[{q.value(0).toInt(), q.value(1).toInt()}];
            s.cantidad = q.value(2).toDouble();
            s.valor = q.value(2).toDouble() * q.value(3).toDouble();
        },
        QStringLiteral("tSalCompay"));
    // The LEFT JOIN keeps companies without a monthly balance: their p.Hasta is null and their
    // whole ledger up to antes is summed. Where there is a balance, only later movements are
    // added, since the earlier ones are already inside it.
    db.forEach(
        QStringLiteral("SELECT m.NumeroCompany, m.NumeroDivisa, SUM(CASE WHEN m.Tipo = 'I' THEN m.Cantidad ELSE "
                       "-m.Cantidad END), SUM(CASE WHEN m.Tipo = 'I' THEN m.Cantidad * m.Cotizacion ELSE "
                       "-(m.Cantidad * m.Cotizacion) END) FROM tInEgCompany m LEFT JOIN (") +
            primeros +
            QStringLiteral(") p ON p.NumeroCompany = m.NumeroCompany AND p.NumeroDivisa = m.NumeroDivisa "
                           "WHERE m.NumEmp = ? AND m.NumeroDivisa IN (0, 1) AND m.Fecha <= ? AND (p.Hasta IS "
                           "NULL OR m.Fecha > p.Hasta) AND m.Cancelado = ? AND m.AfectaEdoCta = ? AND ") +
            enLedger + QStringLiteral(" GROUP BY m.NumeroCompany, m.NumeroDivisa"),
        dePrimeros + QVariantList{dm.EmpresaActiva, fecha(antes), false, true} + deLedger,
        [&](const QSqlQuery &q) {
            // A pair without a monthly balance is created here with both sums at zero, so the
            // additions still hold.
            Saldo &s = saldos[{q.value(0).toInt(), q.value(1).toInt()}];
            s.cantidad += q.value(2).toDouble();
            s.valor += q.value(3).toDouble();
        },
        QStringLiteral("tInEgCompany"));
    int filas = 0;
    {
        db::BatchInsert saldo(db, kTemp,
                              {QStringLiteral("NumEmp"), QStringLiteral("Numero"), QStringLiteral("NumeroCompany"),
                               QStringLiteral("NumeroDivisa"), QStringLiteral("Tipo"), QStringLiteral("Cotizacion"),
                               QStringLiteral("Cantidad"), QStringLiteral("Fecha")});
        for (const auto &[clave, s] : saldos) {
            // Skips balances that come to nothing in national currency. The margin is there
            // because sums of doubles leave residues: 0.1 + 0.2 - 0.3 is not exactly 0.
            if (std::abs(s.valor) < 1e-9)
                continue;
            double cantidad = s.cantidad, cotizacion = 1;
            // Other currencies get the average rate, so that cantidad times cotizacion gives the
            // value back: 200 units worth 3500 are written at 17.5. If the units come to 0 while a
            // value remains, the value itself is written at rate 1, which also avoids dividing by
            // zero.
            if (clave.second != 0) {
                if (s.cantidad == 0)
                    cantidad = s.valor;
                else
                    cotizacion = s.valor / s.cantidad;
            }
            // The sign moves into Tipo and the figures are stored positive: -50 units worth -850
            // become an "E" of 50 at 17. Numero -1 is what Describe recognises as the opening
            // line, and the date before the start sorts it ahead of the movements of the period.
            saldo.add({dm.EmpresaActiva, -1, clave.first, clave.second,
                       s.valor < 0 ? QStringLiteral("E") : QStringLiteral("I"), std::abs(cotizacion),
                       std::abs(cantidad), fecha(antes)});
            ++filas;
        }
        saldo.finish();
    }
    // Copies the movements with both end dates included. The company condition closes the SQL
    // text, so deLedger has to close the list of values. The rows copied are added to the opening
    // lines, and a total of 0 tells the caller that there is nothing to print.
    filas += db.exec(QStringLiteral("INSERT INTO tTempECCompany (NumEmp, Numero, NumeroCompany, NumeroDivisa, Tipo, "
                                    "Cotizacion, Cantidad, Fecha, ClaveConcepto, Codigo, ClaveCliente, Observaciones, "
                                    "ClaveEmp) SELECT m.NumEmp, m.Numero, m.NumeroCompany, m.NumeroDivisa, m.Tipo, "
                                    "m.Cotizacion, m.Cantidad, m.Fecha, m.ClaveConcepto, m.Codigo, m.ClaveCliente, "
                                    "m.Observaciones, m.ClaveEmp FROM tInEgCompany m WHERE m.NumEmp = ? AND "
                                    "m.NumeroDivisa IN (0, 1) AND m.Fecha >= ? AND m.Fecha <= ? AND m.Cancelado = ? "
                                    "AND m.AfectaEdoCta = ? AND ") +
                         enLedger,
                     QVariantList{dm.EmpresaActiva, fecha(e.inicio), fecha(e.fin), false, true} + deLedger, kTemp);
    return filas;
}

// Repeats the conditions that Describe uses for the same kind. The two must change together, or
// the window could refuse a report that has rows or print an empty one.
bool HayFilas(TdmMain &dm, const Eleccion &e)
{
    // Cancelled services count here because their list shows them marked as such, while the
    // payments query below leaves cancelled rows out.
    if (e.clase == Servicios)
        return dm.dbMain()
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM tServicios WHERE NumEmp = ? AND NumeroCompany = ? AND "
                                          "Fecha >= ? AND Fecha <= ?"),
                           {dm.EmpresaActiva, e.numeroCompany, fecha(e.inicio), fecha(e.fin)},
                           QStringLiteral("tServicios"))
                   .toLongLong() > 0;
    return dm.dbMain()
               .scalar(
                   QStringLiteral("SELECT COUNT(*) FROM tInEgCompany WHERE NumEmp = ? AND NumeroCompany = ? AND "
                                  "Tipo = 'E' AND Fecha >= ? AND Fecha <= ? AND Cancelado = ? AND AfectaEdoCta = ?"),
                   {dm.EmpresaActiva, e.numeroCompany, fecha(e.inicio), fecha(e.fin), false, true},
                   QStringLiteral("tInEgCompany"))
               .toLongLong() > 0;
}

QString SinFilas(int clase)
{
    return clase == Servicios ? QStringLiteral("No existen Servicios en el período.")
                              : QStringLiteral("No existen Operaciones en el período.");
}

// Runs no query itself: it only returns the layout file, title, values and SQL of the report, plus
// the bound values for kinds 2 and 3.
ReportesDia::Reporte Describe(TdmMain &dm, const Eleccion &e, const QString &empresa)
{
    ReportesDia::Reporte r;
    const QString periodo = QStringLiteral(" DEL ") + e.textoInicio + QStringLiteral(" AL ") + e.textoFin;
    r.valores = {{QStringLiteral("Empresa"), empresa}};
    if (e.clase <= EdoServicios) {
        r.titulo = QStringLiteral("Estado de Cuenta de Compañías");
        r.valores.append({QStringLiteral("Titulo"), QStringLiteral("ESTADO DE CUENTA DE COMPAÑIAS") + periodo});
        // The four layouts share the query below; the kind and the choice of all or one company
        // only change the file.
        r.archivo = e.clase == EdoServicios
                        ? (e.todas ? QStringLiteral("EdoCmpTot.rpt") : QStringLiteral("EdoCompany.rpt"))
                        : (e.todas ? QStringLiteral("EdCmEnvTot.rpt") : QStringLiteral("EdoCompEnv.rpt"));
        // The whole work table: the opening line (Numero -1) carries its value with the sign of
        // its side, an entry adds and an exit subtracts, all in national currency.
        r.sql = QStringLiteral(
            "SELECT t.NumeroCompany, b.Banco, t.NumeroDivisa, d.Divisa, t.Numero, t.Tipo, t.Fecha, t.Cantidad, "
            "t.Cotizacion, t.Codigo, t.ClaveCliente, t.Observaciones, t.ClaveEmp, "
            "CASE WHEN t.Numero = -1 THEN 'SALDO ANTERIOR' ELSE k.Concepto END AS Concepto, "
            "CASE WHEN t.Numero = -1 THEN (CASE WHEN t.Tipo = 'I' THEN 1 ELSE -1 END) * t.Cantidad * t.Cotizacion END "
            "AS SaldoInicial, "
            "CASE WHEN t.Numero <> -1 AND t.Tipo = 'I' THEN t.Cantidad * t.Cotizacion END AS Entrada, "
            "CASE WHEN t.Numero <> -1 AND t.Tipo <> 'I' THEN t.Cantidad * t.Cotizacion END AS Salida, "
            "(CASE WHEN t.Tipo = 'I' THEN 1 ELSE -1 END) * t.Cantidad * t.Cotizacion AS Movimiento "
            "FROM tTempECCompany t LEFT JOIN tBancos b ON b.NumeroBanco = t.NumeroCompany LEFT JOIN tDivisas d ON "
            "d.NumeroDivisa = t.NumeroDivisa LEFT JOIN tConcep k ON k.ClaveConcepto = t.ClaveConcepto "
            "ORDER BY t.NumeroCompany, t.NumeroDivisa, t.Fecha, t.Numero");
        // No parameters are set because the query has no marks: company, dates and cancelled rows
        // were already filtered when the work table was filled.
        return r;
    }
    r.valores.append({QStringLiteral("FecIni"), e.inicio});
    r.valores.append({QStringLiteral("FecFin"), e.fin});
    if (e.clase == Pagos) {
        r.archivo = QStringLiteral("PagosCom.rpt");
        r.titulo = QStringLiteral("Pagos o Egresos por Compañía");
        // Inserted at position 1 so that Titulo follows Empresa, as in the statements, although
        // FecIni and FecFin have already been appended.
        r.valores.insert(1, {QStringLiteral("Titulo"), QStringLiteral("PAGOS O EGRESOS POR COMPAÑIA") + periodo});
        r.sql = QStringLiteral(
            "SELECT i.Numero, i.Fecha, i.Folio, i.Cantidad, i.Cotizacion, i.Cantidad * i.Cotizacion AS Importe, "
            "i.Observaciones, i.ClaveEmp, d.Divisa, b.Banco, k.Concepto FROM tInEgCompany i LEFT JOIN tBancos b ON "
            "b.NumeroBanco = i.NumeroCompany LEFT JOIN tDivisas d ON d.NumeroDivisa = i.NumeroDivisa LEFT JOIN tConcep "
            "k ON k.ClaveConcepto = i.ClaveConcepto WHERE i.NumEmp = ? AND i.NumeroCompany = ? AND i.Tipo = 'E' AND "
            "i.Fecha >= ? AND i.Fecha <= ? AND i.Cancelado = ? AND i.AfectaEdoCta = ? ORDER BY i.Fecha, i.Numero");
        // The report's own query binds values as they are: Booleans go in their stored form.
        r.parametros = {
            dm.EmpresaActiva,          e.numeroCompany, fecha(e.inicio), fecha(e.fin), db::toStorageUntyped(false),
            db::toStorageUntyped(true)};
        return r;
    }
    r.archivo = QStringLiteral("Servicios.rpt");
    r.titulo = QStringLiteral("Relación de Servicios por Compañía");
    r.valores.insert(1, {QStringLiteral("Titulo"), QStringLiteral("RELACION DE SERVICIOS POR COMPAÑIA") + periodo});
    // Cancelado is tested first, so a service both paid and cancelled reads "CANCELADO". Vigente
    // is 0 for a cancelled service, which keeps it out of a sum while Cantidad still shows its
    // amount.
    r.sql = QStringLiteral(
        "SELECT s.Numero, s.Fecha, s.Cantidad, s.Observaciones, s.Folio, s.Cancelado, s.Pagado, s.FecPago, b.Banco, "
        "c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, CASE WHEN s.Cancelado = ? THEN 'CANCELADO' WHEN s.Pagado = ? "
        "THEN 'PAGADO' ELSE 'RECIBIDO' END AS Estado, CASE WHEN s.Cancelado = ? THEN 0 ELSE s.Cantidad END AS Vigente "
        "FROM tServicios s LEFT JOIN tBancos b ON b.NumeroBanco = s.NumeroCompany LEFT JOIN tCliente c ON c.NumEmp = "
        "s.NumEmp AND c.ClaveCliente = s.ClaveCliente WHERE s.NumEmp = ? AND s.NumeroCompany = ? AND s.Fecha >= ? AND "
        "s.Fecha <= ? ORDER BY s.Fecha, s.Numero");
    const QVariant si = db::toStorageUntyped(true);
    // The first three values belong to the CASE expressions, whose marks come before those of the
    // WHERE in the text.
    r.parametros = {si, si, si, dm.EmpresaActiva, e.numeroCompany, fecha(e.inicio), fecha(e.fin)};
    return r;
}

} // namespace EstadosCompanias
