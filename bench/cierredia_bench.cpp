// The whole day close and its reversal on a busy branch: 10,000 operations of the day across five
// currencies by 15 cashiers, 30,000 open purchases carried over from earlier days, on a main
// database with 1,000,000 processed rows, and the same day on 100,000 processed rows (the two
// should stay within 1.2x of each other). Each close is followed by its reversal, which gives
// the day back, so every run closes the same day. The length of the write transaction of the
// close is reported, and the plans of the statements that read tProces and tMovtos by a day
// (a scan of the whole table fails the program). SQLite always, PostgreSQL when
// TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one).
#include "basesbench.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/emparejafifo.h"
#include "core/operacionesperiodo.h"
#include "core/schema/esquema.h"
#include "dayclose/cierredia.h"
#include "dayclose/reversion.h"
#include "generabench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace db;

namespace {

// The SQL in this file writes the day as the literal '2024-03-05' and its neighbours as
// '2024-03-04', '2024-03-01' and '2024-03-06'. A change of this constant alone would close one day
// while the data, the plans and the floor speak of another.
const QDate kDia(2024, 3, 5);
constexpr int kOperaciones = 10000;
constexpr int kArrastradas = 30000;
constexpr int kCajeros = 15;
const int kDivisas[] = {1, 2, 7, 9};

// Folios are kept in separate bands (1,000,000, 3,000,000, 4,000,000 and 5,000,000 upwards)
// because operations are found by Tipo and Folio. The carried-over purchases give each of the four
// currencies 7,500 rows of at least 50 units, 375,000 or more, while the whole day has 10,000 rows
// of at most 28 units in foreign currency. Stock therefore covers the sales, and many purchases
// stay open after the close.
void prepara(const Database &db, int procesados)
{
    esquema::creaTablas(db, names::Main);
    casaDelCierre(db);
    db.exec("DELETE FROM tEmps WHERE ClaveEmp <> 'ADMIN'");
    // The inserts below build the cashier as 'CAJ' || (1 + i % 15), which gives CAJ1 to CAJ15, so
    // kCajeros and that 15 must change together.
    for (int c = 1; c <= kCajeros; ++c)
        db.exec("INSERT INTO tEmps (ClaveEmp, Nombre, Nivel) VALUES (?, ?, 2)",
                {QStringLiteral("CAJ%1").arg(c), QStringLiteral("CAJERO %1").arg(c)});
    // The parenthesis is left open on purpose: each INSERT closes it, after adding a column of its
    // own where it needs one (FechaProceso for the processed parts, ClaveConcepto for the opening
    // capital).
    const QString movto = QStringLiteral("(NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, Cotizacion, "
                                         "Cancelado, AfectaCaja, Sistema, ClaveEmp, Concepto");
    // Processed parts of the years before, every currency, dated and processed the same day.
    db.exec(serie(db, procesados) + "INSERT INTO tProces " + movto +
            ", FechaProceso) SELECT 1, CASE WHEN i % 2 = 0 THEN 'C' ELSE 'V' END, 1000000 + i, "
            "CASE i % 4 WHEN 0 THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 7 ELSE 9 END, " +
            diaAntes(db, "2024-03-01", "i / 500") +
            ", '10:00:00', 100, 17.5, 0, 1, 0, 'CAJ' || (1 + i % 15), "
            "'Compra', " +
            diaAntes(db, "2024-03-01", "i / 500") + " FROM s");
    // Purchases still open from the days before.
    db.exec(serie(db, kArrastradas) + "INSERT INTO tMovtos " + movto +
            ") SELECT 1, 'C', 3000000 + i, CASE i % 4 WHEN 0 THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 7 ELSE 9 END, " +
            diaAntes(db, "2024-03-04", "i / 3000") +
            ", '09:00:00', 50 + i % 7, 17 + (i % 40) * 0.01, 0, 1, 0, 'CAJ' || (1 + i % 15), 'Compra' FROM s");
    // The day: purchases and sales of every currency by every cashier, some peso entries and exits.
    db.exec(serie(db, kOperaciones) + "INSERT INTO tMovtos " + movto +
            ") SELECT 1, CASE WHEN i % 50 = 0 THEN (CASE WHEN i % 100 = 0 THEN 'I' ELSE 'E' END) WHEN i % 3 = 0 THEN "
            "'C' ELSE 'V' END, 4000000 + i, CASE WHEN i % 50 = 0 THEN 0 ELSE (CASE i % 4 WHEN 0 THEN 1 WHEN 1 THEN 2 "
            "WHEN 2 THEN 7 ELSE 9 END) END, '2024-03-05', '12:00:00', CASE WHEN i % 50 = 0 THEN 500 ELSE 20 + i % 9 "
            "END, CASE WHEN i % 50 = 0 THEN 1 ELSE 17.6 END, CASE WHEN i % 97 = 0 THEN 1 ELSE 0 END, 1, 0, "
            "'CAJ' || (1 + i % 15), 'Operación' FROM s");
    db.exec("INSERT INTO tMovtos " + movto +
            ", ClaveConcepto) VALUES (1, 'I', 5000000, 0, '2024-03-05', '08:00:00', 500000, 1, 0, 1, 1, 'ADMIN', "
            "' Capital Inicial', '10000')");
    // PostgreSQL chooses its plans from table statistics. Without them, right after a bulk load,
    // planes() could be shown a scan that says nothing about the indexes.
    if (db.backend() == Backend::PostgreSQL)
        db.exec("ANALYZE");
}

// The plan of a statement of the close or the reversal; false when it reads tProces or tMovtos whole.
bool plan(const Database &db, const QString &etiqueta, const QString &sql)
{
    return planSinRecorrer(db, etiqueta, sql, QStringLiteral("tProces|tMovtos"));
}

// The statements are written out with their values, so a change to the close's or the reversal's
// own SQL has to be repeated here. Forms such as NumEmp + 0 and Fecha || '' turn the column into
// an expression, which keeps the engine from using a plain index on that column and leaves it the
// one on FechaProceso or on the currency. The &= does not short-circuit, so each plan is still
// examined after one has failed.
bool planes(const Database &db)
{
    bool ok = true;
    // Every cashier's holdings at the end of the day (the initial transfers).
    ok &= plan(db, "tProces de un día",
               "SELECT ClaveEmp, Cantidad FROM tProces WHERE NumEmp = 1 AND Fecha = '2024-03-05' AND Cancelado = 0");
    ok &= plan(db, "tMovtos de un día",
               "SELECT ClaveEmp, Cantidad FROM tMovtos WHERE NumEmp = 1 AND Fecha = '2024-03-05' AND Cancelado = 0");
    // The open rows of a currency up to the day (the matching), by the currency's index.
    ok &= plan(db, "tMovtos abiertas de una divisa",
               "SELECT Folio FROM tMovtos m WHERE m.NumEmp = 1 AND (m.Tipo = 'C' OR m.Tipo = 'I') AND m.Fecha || '' <= "
               "'2024-03-05' AND m.NumeroDivisa = 1 ORDER BY m.Fecha || '', m.Hora, m.Folio, m.Tipo");
    // The parts open at the close of the day (the position).
    ok &= plan(db, "tProces abiertas al cierre",
               "SELECT Folio FROM tProces WHERE FechaProceso >= '2024-03-05' AND NumEmp + 0 = 1 AND Fecha || '' <= "
               "'2024-03-05' AND NOT (NumeroDivisa = 0 AND Fecha < '2024-03-05')");
    // The reversal's parts of the close.
    ok &= plan(db, "tProces de un cierre",
               "SELECT p.Folio, m.Cantidad FROM tProces p LEFT JOIN tMovtos m ON m.NumEmp = 1 AND m.Tipo = p.Tipo AND "
               "m.Folio = p.Folio WHERE p.FechaProceso = '2024-03-05' AND p.NumEmp + 0 = 1 ORDER BY p.Tipo, p.Folio");
    ok &= plan(db, "tMovtos de una operación",
               "SELECT Cantidad FROM tMovtos WHERE NumEmp = 1 AND Tipo = 'C' AND Folio = 7");
    // The same filter as the DELETE with which pisoReversion removes the opening entries that a
    // close writes for the next day.
    ok &= plan(db, "tMovtos del día siguiente",
               "SELECT Folio FROM tMovtos WHERE NumEmp = 1 AND Tipo = 'I' AND Fecha = '2024-03-06' AND NumeroDivisa = "
               "0 AND Sistema = 1");
    return ok;
}

// ---- the floor: the same close and reversal as plain statements on the same data ----
// The matching is the program's own (it costs a few milliseconds); everything else is as few
// set-based statements as the work allows: the open rows read by currency, the results staged
// in a temporary table and moved by joins, the holdings read grouped, the position copied by
// INSERT ... SELECT. Each runs in a transaction that is rolled back, so the data stays.

QStringList columnasMovtos()
{
    // Taken from the schema, so the copies between tMovtos, tProces and tTempMovtos carry whatever
    // columns the table has. The same list in the same order serves both sides of each INSERT ...
    // SELECT.
    QStringList c;
    for (const ColumnDef &col : esquema::tabla(names::Main, "tMovtos").columns)
        c << col.name;
    return c;
}

// Movido is the amount that goes to tProces and Resto what stays open in tMovtos. A temporary
// table belongs to its connection, so this runs once per opened database, on the connection the
// floor uses, and outside the floor's transaction, whose rollback would otherwise drop the table
// too. The primary key serves the joins and refuses an operation staged twice.
void preparaPiso(const Database &db)
{
    db.exec("CREATE TEMP TABLE tw_piso (Tipo VARCHAR(1) NOT NULL, Folio INTEGER NOT NULL, Movido DOUBLE PRECISION "
            "NOT NULL, Resto DOUBLE PRECISION NOT NULL, PRIMARY KEY (Tipo, Folio))");
}

// Multi-row VALUES of `columnas` columns for `filas` rows.
QString valores(int columnas, int filas)
{
    // For 2 columns and 3 rows the result is (?,?),(?,?),(?,?).
    QStringList marcas, grupos;
    for (int i = 0; i < columnas; ++i)
        marcas << "?";
    for (int i = 0; i < filas; ++i)
        grupos << "(" + marcas.join(",") + ")";
    return grupos.join(",");
}

void insertaEnBloques(const Database &db, const QString &cabeza, int columnas, const QVariantList &todos)
{
    // The largest multiple of `columnas` not above 500, so that no row is split between two
    // statements: 14 columns give 35 * 14 = 490 values, 16 give 31 * 16 = 496. More than 500
    // columns would give 0 and the loop would not advance.
    const int porSentencia = 500 / columnas * columnas;
    for (qsizetype i = 0; i < todos.size(); i += porSentencia) {
        const QVariantList parte = todos.mid(i, porSentencia);
        db.exec(cabeza + valores(columnas, int(parte.size() / columnas)), parte);
    }
}

// The ORDER BY is the first-in-first-out order, and the matching depends on it. Positions in the
// returned vector matter as well: the result's amounts and pairs refer to rows by index, so the
// vector must not be sorted or filtered afterwards. Cancelled rows are read too, with their flag
// set.
std::vector<EmparejaFifo::Renglon> leeAbiertas(const Database &db, int divisa, const QString &tipo1,
                                               const QString &tipo2)
{
    std::vector<EmparejaFifo::Renglon> r;
    db.forEach(
        "SELECT Tipo, Folio, Cotizacion, Cantidad, Cancelado, TipoVtaEgr, FolioVtaEgr FROM tMovtos WHERE "
        "NumEmp = 1 AND NumeroDivisa = ? AND Tipo IN (?, ?) AND Fecha || '' <= '2024-03-05' ORDER BY Fecha || '', "
        "Hora, Folio, Tipo",
        {divisa, tipo1, tipo2}, [&](const QSqlQuery &q) {
            EmparejaFifo::Renglon x;
            x.tipo = q.value(0).toString(), x.folio = q.value(1).toInt();
            x.cotizacion = q.value(2).toDouble(), x.cantidad = q.value(3).toDouble();
            x.cancelado = q.value(4).toInt() == 1;
            x.tipoVtaEgr = q.value(5).toString(), x.folioVtaEgr = q.value(6).toInt();
            r.push_back(std::move(x));
        });
    return r;
}

// The floor's steps, printed once (on the run that warms the caches).
bool gDetalle = false;
struct Pasos
{
    QElapsedTimer reloj;
    Pasos() { reloj.start(); }
    // The clock restarts at each printed step, so a figure is the time since the step before it,
    // not since the start. With gDetalle off the clock is not touched.
    void operator()(const char *paso)
    {
        if (gDetalle)
            std::printf("  piso %s: %lld ms\n", paso, static_cast<long long>(reloj.restart()));
    }
};

// The steps depend on one another: the matching fills tw_piso, tProces is filled from it while the
// rows are still in tMovtos, and only then are those rows deleted or reduced. The holdings and the
// position come later because they read both tables as the close leaves them. It must start from
// an open day, and the final rollback leaves that day open again.
void pisoCierre(const Database &db)
{
    Pasos paso;
    const QStringList columnas = columnasMovtos();
    // The select list for tProces, in the same order as `columnas`: each column comes from the
    // open row except Cantidad, which is the staged amount, since a row may be processed only in
    // part.
    QStringList deParte;
    for (const QString &c : columnas)
        deParte << (c == "Cantidad" ? QString("w.Movido") : "m." + c);
    Transaction tx(db);
    db.exec("DELETE FROM tw_piso");
    // In an UPDATE the right-hand sides read the old row, so AntCierre receives the previous close
    // and not the new date.
    db.exec("UPDATE tEmpresa SET AntCierre = UltCierre, UltCierre = '2024-03-05' WHERE NumEmp = 1");
    QVariantList etapa, balances, utils;
    for (const int divisa : {1, 2, 7, 9}) {
        const auto compras = leeAbiertas(db, divisa, "C", "I");
        const auto ventas = leeAbiertas(db, divisa, "V", "E");
        const EmparejaFifo::Resultado r = EmparejaFifo::Empareja(compras, ventas, {});
        // The result's amounts are integers in hundredths, parallel to the rows that were read. A
        // purchase of 50 with 30 matched arrives as 3000 and 2000 and is staged as 30.0 moved and
        // 20.0 left. Rows with nothing processed are not staged and so stay in tMovtos as they
        // are.
        auto escenifica = [&](const std::vector<EmparejaFifo::Renglon> &filas, const std::vector<qint64> &procesado,
                              const std::vector<qint64> &resto) {
            for (size_t i = 0; i < filas.size(); ++i)
                if (procesado[i] > 0)
                    etapa << filas[i].tipo << filas[i].folio << procesado[i] / 100.0 << resto[i] / 100.0;
        };
        escenifica(compras, r.procesadoCompras, r.restoCompras);
        escenifica(ventas, r.procesadoVentas, r.restoVentas);
        // Fourteen values per pair, in the column order of the tBalance insert below. p.venta and
        // p.compra are indexes into the two vectors. The dates are constants because leeAbiertas
        // does not read the row's date.
        for (const EmparejaFifo::Pareja &p : r.parejas)
            balances << "2024-03-05" << 1 << divisa << ventas[p.venta].folio << "2024-03-05"
                     << ventas[p.venta].cotizacion << p.cantVenta / 100.0 << p.emparejado / 100.0
                     << compras[p.compra].folio << "2024-03-04" << compras[p.compra].cotizacion << p.cantCompra / 100.0
                     << compras[p.compra].tipo << ventas[p.venta].tipo;
        utils << 1 << "2024-03-05" << divisa << r.utilidad << int(compras.size()) << int(ventas.size()) << "10023";
        paso("lectura y emparejamiento");
    }
    insertaEnBloques(db, "INSERT INTO tw_piso (Tipo, Folio, Movido, Resto) VALUES ", 4, etapa);
    // The peso entries and exits move whole.
    db.exec("INSERT INTO tw_piso (Tipo, Folio, Movido, Resto) SELECT Tipo, Folio, Cantidad, 0 FROM tMovtos WHERE "
            "NumEmp = 1 AND NumeroDivisa = 0 AND Tipo IN ('E', 'I') AND Fecha || '' <= '2024-03-05'");
    paso("etapa");
    // This has to come before the DELETE: the stage holds only key and amounts, and the other
    // columns are taken from the row still in tMovtos.
    db.exec("INSERT INTO tProces (" + columnas.join(", ") + ", FechaProceso) SELECT " + deParte.join(", ") +
            ", '2024-03-05' FROM tw_piso w JOIN tMovtos m ON m.NumEmp = 1 AND m.Tipo = w.Tipo AND m.Folio = w.Folio");
    paso("tProces");
    // Comparing a double with 0 is exact here, because a remainder of zero hundredths divided by
    // 100.0 is exactly 0, and the peso rows are staged with a literal 0.
    db.exec("DELETE FROM tMovtos WHERE NumEmp = 1 AND (Tipo, Folio) IN (SELECT Tipo, Folio FROM tw_piso WHERE Resto "
            "= 0)");
    paso("borrado");
    // The WHERE limits the update to staged rows. Without it the subquery would find nothing for
    // the other rows and set their Cantidad to NULL.
    db.exec("UPDATE tMovtos SET Cantidad = (SELECT w.Resto FROM tw_piso w WHERE w.Tipo = tMovtos.Tipo AND w.Folio = "
            "tMovtos.Folio) WHERE NumEmp = 1 AND (Tipo, Folio) IN (SELECT Tipo, Folio FROM tw_piso WHERE Resto > 0)");
    paso("restos");
    insertaEnBloques(db,
                     "INSERT INTO tBalance (FechaBalance, NumEmp, NumeroDivisa, FolioVenta, FechaVenta, CotVenta, "
                     "CantVenta, CantidadDivisa, FolioCompra, FechaCompra, CotCompra, CantCompra, TipoCompIngr, "
                     "TipoVentEgr) VALUES ",
                     14, balances);
    insertaEnBloques(db,
                     "INSERT INTO tUtils (NumEmp, FechaBalance, NumeroDivisa, Utilidad, NumCompsTots, NumVtasTots, "
                     "ClaveConcepto) VALUES ",
                     7, utils);
    paso("tBalance y tUtils");
    // What each cashier holds at the end of the day, grouped, and the next day's transfers.
    QVariantList traspasos;
    // New transfers continue from the highest 'D' folio. COALESCE makes an empty table start from
    // 0, so the first folio is 1.
    int folio = db.scalar("SELECT COALESCE(MAX(Folio), 0) FROM tDotsRets WHERE Tipo = 'D'").toInt();
    // A row of the day that was matched in part now lies in both tables, its remainder in tMovtos
    // and its processed part in tProces. The UNION ALL adds the two back together. Purchases and
    // entries count as positive, sales and exits as negative, and each cashier and currency with
    // rows that day yields one transfer for the next day.
    db.forEach("SELECT ClaveEmp, NumeroDivisa, SUM(CASE WHEN Tipo IN ('C', 'I') THEN Cantidad ELSE -Cantidad END), "
               "SUM(CASE WHEN Tipo = 'V' THEN Cantidad * Cotizacion WHEN Tipo = 'C' THEN -Cantidad * Cotizacion ELSE "
               "0 END) FROM (SELECT ClaveEmp, NumeroDivisa, Tipo, Cantidad, Cotizacion FROM tMovtos WHERE NumEmp = 1 "
               "AND Fecha = '2024-03-05' AND Cancelado = 0 UNION ALL SELECT ClaveEmp, NumeroDivisa, Tipo, Cantidad, "
               "Cotizacion FROM tProces WHERE Fecha = '2024-03-05' AND NumEmp = 1 AND Cancelado = 0) d GROUP BY "
               "ClaveEmp, NumeroDivisa",
               {}, [&](const QSqlQuery &q) {
                   traspasos << 1 << "D" << ++folio << q.value(1).toInt() << "2024-03-06" << q.value(2).toDouble()
                             << q.value(0).toString() << "" << 0 << 0 << 0 << 1;
               });
    // The empty handler discards the rows: this read adds its cost to the floor and nothing else.
    db.forEach("SELECT EmpRecibe, NumeroDivisa, SUM(Cantidad) FROM tDotsRets WHERE NumEmp = 1 AND Fecha = "
               "'2024-03-05' AND Cancelado = 0 GROUP BY EmpRecibe, NumeroDivisa",
               {}, [](const QSqlQuery &) {});
    insertaEnBloques(db,
                     "INSERT INTO tDotsRets (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Cantidad, EmpRecibe, ClaveEmp, "
                     "Impreso, Cancelado, Procesado, Sistema) VALUES ",
                     12, traspasos);
    paso("tenencias");
    // COALESCE takes a NULL Procesado as not yet processed. The transfers just inserted are dated
    // the next day, so they are left unmarked.
    for (const char *t : {"tDotsRets", "tCheqCambio", "tDenomCambio", "tFacturas"})
        db.exec(QString("UPDATE %1 SET Procesado = 1, FechaProceso = '2024-03-05' WHERE NumEmp = 1 AND Fecha = "
                        "'2024-03-05' AND COALESCE(Procesado, 0) = 0")
                    .arg(t));
    // The position: the rows open at the close copied, each currency totalled and replayed.
    const QString copia = columnas.join(", ");
    paso("marcas");
    db.exec("DELETE FROM tTempMovtos");
    db.exec("DELETE FROM tTempPosicion");
    db.exec("INSERT INTO tTempMovtos (" + copia + ", LugarEnRpt) SELECT " + copia +
            ", CASE WHEN Fecha = '2024-03-05' THEN 1 ELSE 0 END FROM tMovtos WHERE NumEmp = 1 AND Fecha <= "
            "'2024-03-05'");
    // A part dated up to the day but processed on it or later was still open when the day closed,
    // so it belongs to the position together with the rows left in tMovtos.
    db.exec("INSERT INTO tTempMovtos (" + copia + ", LugarEnRpt, FechaProceso) SELECT " + copia +
            ", 1, FechaProceso FROM tProces WHERE FechaProceso >= '2024-03-05' AND NumEmp + 0 = 1 AND Fecha || '' <= "
            "'2024-03-05'");
    // Gives each foreign operation its peso side: the currency becomes 0, a purchase becomes an
    // exit 'E' and a sale an entry 'I'. The ^ and $ anchors keep the replacement to the exact
    // column name; without them TipoVtaEgr would be altered as well.
    QStringList pesos = columnas;
    pesos.replaceInStrings(QRegularExpression("^NumeroDivisa$"), "0");
    pesos.replaceInStrings(QRegularExpression("^Tipo$"), "CASE WHEN Tipo = 'C' THEN 'E' ELSE 'I' END");
    // Both tables are read because the matching has already moved part of the day's operations to
    // tProces. A sale matched whole is found only there.
    for (const auto &[tabla, donde] :
         {std::pair<QString, QString>{"tMovtos", "NumEmp = 1"},
          std::pair<QString, QString>{"tProces", "FechaProceso >= '2024-03-05' AND NumEmp + 0 = 1"}})
        db.exec("INSERT INTO tTempMovtos (" + copia + ", LugarEnRpt) SELECT " + pesos.join(", ") + ", 1 FROM " + tabla +
                " WHERE " + donde +
                " AND Fecha = '2024-03-05' AND Tipo IN ('C', 'V') AND NumeroDivisa <> 0 AND "
                "AfectaCaja = 1");
    paso("copia de la posición");
    QVariantList posicion;
    // Currency 0 joins the four foreign ones here, since tTempMovtos now holds peso rows as well.
    for (const int divisa : {0, 1, 2, 7, 9}) {
        std::vector<EmparejaFifo::Renglon> compras, ventas;
        db.forEach("SELECT Tipo, Folio, Cotizacion, Cantidad, LugarEnRpt FROM tTempMovtos WHERE NumEmp = 1 AND "
                   "NumeroDivisa = ? AND Cancelado = 0 ORDER BY Fecha, Hora, Folio, Tipo, FechaProceso",
                   {divisa}, [&](const QSqlQuery &q) {
                       EmparejaFifo::Renglon x;
                       x.tipo = q.value(0).toString(), x.folio = q.value(1).toInt();
                       x.cotizacion = q.value(2).toDouble(), x.cantidad = q.value(3).toDouble();
                       (x.tipo == "C" || x.tipo == "I" ? compras : ventas).push_back(std::move(x));
                   });
        const EmparejaFifo::Resultado r = EmparejaFifo::Empareja(compras, ventas, {});
        // Three key values and thirteen figures make the 16 columns listed below. Counting from 0
        // after NumeroDivisa, position 9 is Utilidad, the only figure filled in; the rest are
        // written as 0.
        posicion << 1 << "2024-03-05" << divisa;
        for (int i = 0; i < 13; ++i)
            posicion << (i == 9 ? r.utilidad : 0.0);
    }
    const QString posiciones = "NumEmp, Fecha, NumeroDivisa, Inicial, EqInicial, Entradas, EqEnts, Salidas, EqSals, "
                               "Existencia, EqExist, Promedio, Utilidad, UtilInicial, Ingresos, Egresos";
    insertaEnBloques(db, "INSERT INTO tTempPosicion (" + posiciones + ") VALUES ", 16, posicion);
    db.exec("INSERT INTO tPosicion (" + posiciones + ") SELECT " + posiciones + " FROM tTempPosicion");
    paso("totales");
    // The next day's initial entries and the close's history.
    db.exec("INSERT INTO tMovtos (NumEmp, NumeroDivisa, Tipo, Folio, Fecha, Hora, Cotizacion, Cantidad, Concepto, "
            "ClaveConcepto, Sistema, ClaveEmp, AfectaCaja) VALUES (1, 0, 'I', 9000001, '2024-03-06', '08:00:00', 1, "
            "500000, ' Capital Inicial', '10000', 1, 'ADMIN', 1), (1, 0, 'I', 9000002, '2024-03-06', '08:00:00', 1, "
            "100, ' Ganancia Neta Inicial', '10023', 1, 'ADMIN', 0)");
    db.exec("INSERT INTO tHistCierre (NumEmp, FechaCierre, FechaSiguiente) VALUES (1, '2024-03-05', '2024-03-06')");
    // Undoes everything since the Transaction was opened, the staged rows included, so the next
    // run finds the same open day.
    tx.rollback();
}

// The reversal of a closed day.
void pisoReversion(const Database &db)
{
    const QString copia = columnasMovtos().join(", ");
    Transaction tx(db);
    // The update must come before the insert. An operation split by the close gets its part added
    // back, 20 open plus 30 processed giving 50 again, and the insert then brings back only those
    // with no open row. In the opposite order the reinserted rows would have their amount added a
    // second time.
    db.exec("UPDATE tMovtos SET Cantidad = Cantidad + (SELECT p.Cantidad FROM tProces p WHERE p.FechaProceso = "
            "'2024-03-05' AND p.NumEmp = tMovtos.NumEmp AND p.Tipo = tMovtos.Tipo AND p.Folio = tMovtos.Folio) WHERE "
            "NumEmp = 1 AND (Tipo, Folio) IN (SELECT Tipo, Folio FROM tProces WHERE FechaProceso = '2024-03-05' AND "
            "NumEmp + 0 = 1)");
    db.exec("INSERT INTO tMovtos (" + copia + ") SELECT " + copia +
            " FROM tProces p WHERE p.FechaProceso = '2024-03-05' AND p.NumEmp + 0 = 1 AND NOT EXISTS (SELECT 1 FROM "
            "tMovtos m WHERE m.NumEmp = p.NumEmp AND m.Tipo = p.Tipo AND m.Folio = p.Folio)");
    // Only after both statements above, which read these parts.
    db.exec("DELETE FROM tProces WHERE FechaProceso = '2024-03-05' AND NumEmp + 0 = 1");
    db.exec("DELETE FROM tUtils WHERE NumEmp = 1 AND FechaBalance = '2024-03-05'");
    db.exec("DELETE FROM tBalance WHERE NumEmp = 1 AND FechaBalance = '2024-03-05'");
    db.exec("DELETE FROM tMovtos WHERE NumEmp = 1 AND Tipo = 'I' AND Fecha = '2024-03-06' AND NumeroDivisa = 0 AND "
            "Sistema = 1");
    db.exec("DELETE FROM tDotsRets WHERE NumEmp = 1 AND Fecha = '2024-03-06' AND Sistema = 1");
    // The close's own transfers for the next day are already deleted, so what remains of either
    // date is marked as not processed.
    db.exec("UPDATE tDotsRets SET Procesado = 0, FechaProceso = NULL WHERE NumEmp = 1 AND (Fecha = '2024-03-05' OR "
            "Fecha = '2024-03-06')");
    for (const char *t : {"tCheqCambio", "tDenomCambio", "tFacturas"})
        db.exec(QString("UPDATE %1 SET Procesado = 0, FechaProceso = NULL WHERE NumEmp = 1 AND Procesado = 1 AND "
                        "FechaProceso = '2024-03-05'")
                    .arg(t));
    db.exec("DELETE FROM tPosicion WHERE NumEmp = 1 AND Fecha = '2024-03-05'");
    db.exec("DELETE FROM tHistCierre WHERE NumEmp = 1 AND FechaCierre = '2024-03-05'");
    // The dates of the state before the close, the same ones main() gives to FechaUltCierre and
    // FechaAntCierre.
    db.exec("UPDATE tEmpresa SET UltCierre = '2024-03-04', AntCierre = '2024-03-01' WHERE NumEmp = 1");
    tx.rollback();
}

// All figures are in milliseconds. The same type holds one run, the sum of several and, once
// divided by the iterations, their average.
struct Medida
{
    double cierre = 0, transaccion = 0, reversion = 0, pisoCierre = 0, pisoReversion = 0;
    void suma(const Medida &m)
    {
        cierre += m.cierre, transaccion += m.transaccion, reversion += m.reversion;
        pisoCierre += m.pisoCierre, pisoReversion += m.pisoReversion;
    }
};

// Where a close spends its time: the wait window's texts, each phase by the first word of its text.
struct Fases
{
    QElapsedTimer reloj;
    QString actual;
    qint64 desde = 0;
    QList<std::pair<QString, qint64>> tiempos;
    // The phase is the text before the first colon, cut to 40 characters. Texts that differ only
    // after the colon, such as "X: 1" and "X: 2", therefore count as one phase. A phase that comes
    // back after another gets a second entry.
    void marca(const QString &texto)
    {
        const QString fase = texto.section(':', 0, 0).left(40);
        if (fase == actual)
            return;
        cierra();
        actual = fase;
        desde = reloj.elapsed();
    }
    // Clearing `actual` makes a second call harmless. The last phase has no following text to end
    // it, so corre() calls this once the close returns.
    void cierra()
    {
        if (!actual.isEmpty())
            tiempos.append({actual, reloj.elapsed() - desde});
        actual.clear();
    }
};

// The order lets four measurements share one data set. The real close leaves the day closed, which
// the floor's reversal needs and, by its rollback, preserves. The real reversal opens the day
// again, which the floor's close needs and preserves likewise. The next call thus starts from the
// same open day.
Medida corre(TdmMain &dm, bool conFases = false)
{
    Medida m;
    QElapsedTimer reloj;
    reloj.start();
    Fases fases;
    fases.reloj.start();
    CierreDelDia::Avance avance;
    if (conFases) {
        avance.espera = [&](const QString &t) { fases.marca(t); };
        DataMain::instalaProgreso([&](const QString &t) { fases.marca(t); });
    }
    const CierreDelDia::Resultado r = CierreDelDia::Cierra(dm, kDia, avance);
    if (conFases) {
        fases.cierra();
        // The installed handler refers to `fases`, a local, so it has to be taken out before this
        // function returns.
        DataMain::instalaProgreso({});
        for (const auto &[fase, ms] : std::as_const(fases.tiempos))
            if (ms >= 20)
                std::printf("  fase %s: %lld ms\n", qPrintable(fase), static_cast<long long>(ms));
    }
    m.cierre = reloj.nsecsElapsed() / 1e6;
    // The later steps need a closed day, so a close that did not succeed stops the run instead of
    // yielding figures for the wrong state.
    if (r.estado != CierreDelDia::Resultado::Cerrado)
        throw std::runtime_error("the day did not close: " + r.mensaje.toStdString());
    m.transaccion = double(r.msTransaccion);
    const Database db = dm.dbMain();
    reloj.restart();
    pisoReversion(db);
    m.pisoReversion = reloj.nsecsElapsed() / 1e6;
    reloj.restart();
    ReversionCierre::Revierte(dm, kDia);
    m.reversion = reloj.nsecsElapsed() / 1e6;
    reloj.restart();
    pisoCierre(db);
    m.pisoCierre = reloj.nsecsElapsed() / 1e6;
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the application object is built, so it must be set before
    // QApplication. It lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Line buffering shows each line as it is finished, even when the output goes to a pipe or a
    // file, which matters in runs this long.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    DialogService::setTituloPrograma(QStringLiteral("Tavrin"));
    // Only its address is installed, so it is declared here to outlive all the runs.
    SinDialogos sinDialogos;
    DialogService::instala(&sinDialogos);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    bool ok = true;
    std::map<std::pair<QString, int>, Medida> medidas;
    // TAVRIN_BENCH_PROCESADAS=100000 runs one size only (a machine short of disk).
    QList<int> tamanos{1000000, 100000};
    // An unset or non-numeric variable reads as 0, so it keeps both sizes, as does a negative one.
    if (const int solo = qEnvironmentVariableIntValue("TAVRIN_BENCH_PROCESADAS"); solo > 0)
        tamanos = {solo};
    for (const int procesados : std::as_const(tamanos)) {
        BasesBench bases(QStringLiteral("Tavrin%1.db").arg(procesados),
                         QStringLiteral("tv_cierredia_%1").arg(procesados));
        for (const auto &[label, spec] : bases.bases) {
            const Database db = Database::open(names::Main, spec);
            QElapsedTimer reloj;
            reloj.start();
            prepara(db, procesados);
            std::printf("%s, %d procesadas: datos preparados en %.1f s\n", qPrintable(label), procesados,
                        reloj.elapsed() / 1000.0);
            // planes() stands on the left of the && so that it runs for this database even when an
            // earlier one has already failed.
            ok = planes(db) && ok;
            preparaPiso(db);
            TdmMain dm;
            setDmMain(&dm);
            dm.EmpresaActiva = 1;
            dm.NombreComputadora = "BENCH";
            dm.ClaveEmpActual = "ADMIN";
            dm.RutaAplicacion = dir.path() + "/";
            dm.RutaBaseDatos = dir.path();
            dm.RutaPravedb = dir.path() + "/Pravedb.zel";
            // These dates must agree with the prepared data: the last close is the day before
            // kDia, and the carried-over purchases reach up to it.
            dm.FechaIniOps = QDate(2020, 1, 2);
            dm.FechaUltCierre = QDate(2024, 3, 4);
            dm.FechaAntCierre = QDate(2024, 3, 1);
            dm.FechaTrabajo = kDia;
            gDetalle = true;
            corre(dm, true); // warms the caches of the engine, and shows where the time goes
            gDetalle = false;
            const std::string nombre = QStringLiteral("%1/%2-procesadas").arg(label).arg(procesados).toStdString();
            // The timed iteration covers the whole of corre(), floors included, so its own time is
            // not that of a close. The useful figures are the counters. The lambda holds `dm` by
            // reference, which is why registering, running and clearing all happen inside this
            // pass of the loop.
            benchmark::RegisterBenchmark(
                (nombre + "/CierreYReversion").c_str(),
                [&dm, &medidas, clave = std::pair{label, procesados}](benchmark::State &state) {
                    Medida suma;
                    for (auto _ : state)
                        suma.suma(corre(dm));
                    const double n = double(state.iterations());
                    state.counters["cierre_ms"] = suma.cierre / n;
                    state.counters["piso_cierre_ms"] = suma.pisoCierre / n;
                    state.counters["transaccion_ms"] = suma.transaccion / n;
                    state.counters["reversion_ms"] = suma.reversion / n;
                    state.counters["piso_reversion_ms"] = suma.pisoReversion / n;
                    // Assigned and not accumulated, so if the library called the function again,
                    // the last call's averages would stand.
                    Medida &m = medidas[clave];
                    m = suma;
                    m.cierre /= n, m.transaccion /= n, m.reversion /= n;
                    m.pisoCierre /= n, m.pisoReversion /= n;
                })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
            benchmark::ConsoleReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            // Otherwise the next database's run would repeat this benchmark with a reference to a
            // `dm` that no longer exists.
            benchmark::ClearRegisteredBenchmarks();
            setDmMain(nullptr);
            Database::close(names::Main);
        }
    }
    // The figures beside their floors and their targets: within 1.5x of the floor, 1,000,000
    // processed rows within 1.2x of 100,000, PostgreSQL within 2x of SQLite.
    std::printf("\n%-12s %10s %8s %8s %6s %8s %8s %6s\n", "", "procesadas", "cierre", "piso", "x", "revierte", "piso",
                "x");
    for (const auto &[clave, m] : medidas)
        std::printf("%-12s %10d %8.0f %8.0f %6.2f %8.0f %8.0f %6.2f\n", qPrintable(clave.first), clave.second, m.cierre,
                    m.pisoCierre, m.cierre / m.pisoCierre, m.reversion, m.pisoReversion, m.reversion / m.pisoReversion);
    // These names and sizes must equal the map's keys exactly. When one is absent, because no
    // PostgreSQL was configured or a single size was asked for, the comparison is left out.
    for (const QString &base : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        const auto grande = medidas.find({base, 1000000}), chica = medidas.find({base, 100000});
        if (grande != medidas.end() && chica != medidas.end())
            std::printf("%s: 1000000 / 100000 procesadas: cierre %.2fx, reversión %.2fx\n", qPrintable(base),
                        grande->second.cierre / chica->second.cierre,
                        grande->second.reversion / chica->second.reversion);
    }
    for (const int procesados : {1000000, 100000}) {
        const auto pg = medidas.find({"postgresql", procesados}), lite = medidas.find({"sqlite", procesados});
        if (pg != medidas.end() && lite != medidas.end())
            std::printf("%d procesadas: postgresql / sqlite: cierre %.2fx, reversión %.2fx\n", procesados,
                        pg->second.cierre / lite->second.cierre, pg->second.reversion / lite->second.reversion);
    }
    // Only the plans decide the exit status. The ratios and their targets are printed for the
    // reader and do not fail the program.
    return ok ? 0 : 1;
}
