// The reception of a consignor's file of 10,000 articles into a stock of 50,000, on both
// backends: the whole reception (checks, catalogue look-ups, batched rows, movements and the
// account entry in one transaction) beside its floor, one transaction of the same rows in
// batched inserts with one indexed look-up of the code per line. The plan of that look-up is
// printed so a scan of the stock shows.
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "pawn/recepcionarts.h"

#include "basesbench.h"
#include "datosbench.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <list>
#include <string>

namespace {

// Fills a stock on each backend, builds one article file in memory, and times
// RecepcionArts::Recibe on it beside a hand-written floor that inserts the matching rows. Both
// must add the same 9,800 lines, because llena, archivo and piso share one code scheme: P codes
// can be in the stock, R codes are new. After every timed pass limpia takes the added rows out
// with the clock paused, so the next pass meets the same stock. Changing the codes, the customer
// key or the product keys in one function means changing the others.
constexpr int Existencia = 50000;
constexpr int Lineas = 10000;
const QDate kDia(2026, 12, 15);

// Rebuilds the tables and seeds the customer, group, products and stock that the file refers to.
// The stock rows are inserted without a ClaveCliente, which lets limpia tell them from the
// received ones.
void llena(const db::Database &bd)
{
    datosbench::rehaceTablas(bd, db::names::Main);
    bd.exec(
        QStringLiteral("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, NumeroDivisa, ClaveNacion, ClaveSector, "
                       "ClaveRiesgo) VALUES (1, '00000007', 'ROSA', 3, '001', '0001', '001')"));
    bd.exec(QStringLiteral("INSERT INTO tGrpProd (ClaveGrupo, Grupo, PorcComisDiaria, PorcComisMens, DiasPlazo, "
                           "ClaveUni) VALUES ('100', 'ORO', 0.5, 15, 20, '100')"));
    // Keys 1000 to 1049 with names ART 0 to ART 49. The file names ART 0 to ART 99, so the upper
    // fifty are missing from the catalogue, and limpia relies on 1049 being the last seeded key.
    datosbench::inserta(bd, QStringLiteral("INSERT INTO tProds (ClaveProd, Producto, ClaveGrupo) VALUES (?, ?, '100')"),
                        50, [](int i) {
                            return QVariantList{QString::number(1000 + i), QStringLiteral("ART %1").arg(i)};
                        });
    datosbench::inserta(bd,
                        QStringLiteral("INSERT INTO tRemates (NumEmp, Codigo, NEmpOrig, NumeroEmpeno, NumeroPartida, "
                                       "ClaveProd, ClaveGrupo, FechaReg, Costo, Precio, PendVta, Vendido, Enviado, "
                                       "Pagado) VALUES (1, ?, 1, ?, 1, '1000', '100', '2026-01-02', 100, 150, 0, 0, "
                                       "0, 0)"),
                        Existencia, [](int i) {
                            // Pads the number to eight digits, so 50 gives P00000050, the same
                            // form that archivo and piso build.
                            return QVariantList{QStringLiteral("P%1").arg(i, 8, 10, QLatin1Char('0')), i};
                        });
    // Runs after the rows are in, so the planner's statistics describe the full stock.
    bd.exec(QStringLiteral("ANALYZE"));
}

// The file: a hundred article names (half of them new), one line in fifty already in the stock.
QByteArray archivo()
{
    QByteArray r = "No. Empresa,Código,No. Emp. Orig.,No. Empeño,No. Partida,Clave. Prod.,Clave. Grupo,Fecha Reg.,"
                   "Artículo,Descripción,Peso/Valor,Peso Total,Costo,Precio,Descuento,No. Emp. Recep.,Intereses No "
                   "Cobrados\r\n";
    for (int i = 0; i < Lineas; ++i) {
        // Multiples of 50 take a P code: 0, 50, up to 9950, or 200 lines, each within the 50,000
        // seeded codes. The other 9,800 take an R code that the stock lacks.
        const QByteArray codigo = i % 50 == 0 ? QStringLiteral("P%1").arg(i, 8, 10, QLatin1Char('0')).toLatin1()
                                              : QStringLiteral("R%1").arg(i, 8, 10, QLatin1Char('0')).toLatin1();
        r += "2," + codigo + ",2,55," + QByteArray::number(i % 30000) + ",9,100,01/12/2026,ART " +
             QByteArray::number(i % 100) + ",PIEZA " + QByteArray::number(i) + ",1.5,3," +
             QByteArray::number(100 + i % 400) + ".25,300,,,0\r\n";
    }
    return r;
}

// The floor: the same rows in one transaction, batched, with one indexed look-up per line.
int piso(const db::Database &bd)
{
    db::Transaction t(bd);
    // Prepared once and run again for each line with new values, so the floor does not pay for
    // parsing the statement 10,000 times.
    db::Statement existe(bd, QStringLiteral("SELECT 1 FROM tRemates WHERE NumEmp = ? AND Codigo = ?"));
    db::BatchInsert filas(bd, QStringLiteral("tRemates"),
                          {QStringLiteral("NumEmp"), QStringLiteral("Codigo"), QStringLiteral("NEmpOrig"),
                           QStringLiteral("NumeroEmpeno"), QStringLiteral("NumeroPartida"), QStringLiteral("ClaveProd"),
                           QStringLiteral("ClaveGrupo"), QStringLiteral("FechaReg"), QStringLiteral("Costo"),
                           QStringLiteral("ClaveCliente")});
    int n = 0;
    for (int i = 0; i < Lineas; ++i) {
        const QString codigo = i % 50 == 0 ? QStringLiteral("P%1").arg(i, 8, 10, QLatin1Char('0'))
                                           : QStringLiteral("R%1").arg(i, 8, 10, QLatin1Char('0'));
        // No code repeats within the loop, so the look-up need not see rows added earlier in the
        // same pass.
        existe.exec({1, codigo});
        if (existe.next())
            continue;
        // The values follow the column list given to filas. The last one is the consignor's key,
        // without which limpia would leave these rows behind.
        filas.add({1, codigo, 2, 55, i % 30000, QStringLiteral("1000"), QStringLiteral("100"), kDia, 100.25,
                   QStringLiteral("00000007")});
        ++n;
    }
    // The batch is finished before the commit so that its rows belong to this transaction.
    filas.finish();
    t.commit();
    return n;
}

// Returns the tables to what llena left, for both the reception and the floor. Left in place, the
// R codes would be found in the stock on the next pass and the count of 9,800 would fail. tMovtos
// and tIngEgrCltes can be emptied outright because llena puts no rows in them.
void limpia(const db::Database &bd)
{
    bd.exec(QStringLiteral("DELETE FROM tRemates WHERE ClaveCliente = '00000007'"));
    bd.exec(QStringLiteral("DELETE FROM tMovtos"));
    bd.exec(QStringLiteral("DELETE FROM tIngEgrCltes"));
    bd.exec(QStringLiteral("DELETE FROM tProds WHERE ClaveProd > '1049'"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BasesBench bases(QStringLiteral("Tavrin.db"), QStringLiteral("recepcionarts_bench"));
    // Built once, outside the benchmarks, so making the text is not timed; the lambdas refer to
    // it, so it must live until the run ends.
    const QByteArray contenido = archivo();
    TdmMain dm;
    dm.EmpresaActiva = 1;
    dm.ClaveEmpActual = QStringLiteral("ADMIN");
    // The change journal of the account entries goes to a folder of the run.
    QTemporaryDir carpeta;
    dm.RutaAplicacion = carpeta.path() + QLatin1Char('/');
    dm.RutaBaseDatos = carpeta.path();
    dm.RutaBitacora = carpeta.path() + QLatin1Char('/');
    setDmMain(&dm);
    // Every backend is filled first and each benchmark opens its own: the runner runs once. The
    // runner keeps the names' pointers, so the names live here.
    std::list<std::string> nombres;
    for (const auto &[nombre, spec] : bases.bases) {
        const db::Database bd = db::Database::open(db::names::Main, spec);
        llena(bd);
        const QString consulta = QStringLiteral("SELECT 1 FROM tRemates WHERE NumEmp = 1 AND Codigo = 'R00000001'");
        // EXPLAIN describes the look-up without running it. The text sits in the last column on
        // both backends: SQLite returns several columns ending in the detail, PostgreSQL just one.
        bd.forEach(
            (bd.backend() == db::Backend::SQLite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) +
                consulta,
            {}, [&](const QSqlQuery &q) {
                std::printf("  %s plan: %s\n", qPrintable(nombre),
                            qPrintable(q.value(q.record().count() - 1).toString()));
            });
        // The backends share one connection name, so this one is closed before the next turn of
        // the loop opens another under it.
        db::Database::close(db::names::Main);
        // A copy that the lambdas capture by value, since they run after this pass of the loop has
        // ended.
        const db::ConnectionSpec conexion = spec;
        // A list does not move its strings as it grows, so the c_str() pointers handed over
        // earlier remain valid.
        benchmark::RegisterBenchmark(
            nombres.emplace_back((nombre + QStringLiteral("/recepcion-10000-lineas")).toStdString()).c_str(),
            [&dm, conexion, &contenido](benchmark::State &estado) {
                const db::Database bd = db::Database::open(db::names::Main, conexion);
                for (auto _ : estado) {
                    const auto r =
                        RecepcionArts::Recibe(dm, contenido, {QStringLiteral("00000007"), 3, kDia, QTime(9, 0)});
                    // 10,000 less 10,000 / 50 is 9,800. Any other count marks the run as failed
                    // with the reception's own message, so a rejected file cannot pass for a fast
                    // one.
                    if (r.agregados != Lineas - Lineas / 50)
                        estado.SkipWithError(qPrintable(r.mensaje));
                    // The deletes are kept off the clock; the timing covers the reception alone.
                    estado.PauseTiming();
                    limpia(bd);
                    estado.ResumeTiming();
                }
            })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(
            nombres.emplace_back((nombre + QStringLiteral("/piso-sentencias")).toStdString()).c_str(),
            [conexion](benchmark::State &estado) {
                const db::Database bd = db::Database::open(db::names::Main, conexion);
                for (auto _ : estado) {
                    benchmark::DoNotOptimize(piso(bd));
                    estado.PauseTiming();
                    limpia(bd);
                    estado.ResumeTiming();
                }
            })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RunSpecifiedBenchmarks();
    setDmMain(nullptr);
    db::Database::close(db::names::Main);
    benchmark::Shutdown();
    return 0;
}
