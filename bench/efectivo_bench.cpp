// The exit of a currency from the cash window on a busy branch: the 1,000,000 processed and
// 50,000 open operations of datosbench, and 20,000 open purchases of one currency still held
// as batches. What "Aplica&r" costs for the exit: the stock rebuilt, the cost of the oldest
// units, the folio drawn and the row written. The plans of the statements are printed so a
// full scan of tProces shows.
#include "cash/costosalida.h"
#include "cash/movtoscaja.h"
#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "datosbench.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// The benchmark names below spell this count out as text, so a change here has to be made there
// too. The date formula of the inserted rows also depends on it, since it places the last batches
// on kDia.
constexpr int Lotes = 20000;
// Every batch is dated on or before this day, and it is also the exit's own date, so the Fecha <=
// kDia filters keep the whole set.
const QDate kDia(2024, 3, 5);

// SQLite only plans the statement here and does not run it, so literal values stand in for the
// parameters. Column 3 of each row holds the readable step. A statement that fails to prepare
// prints nothing and the bench goes on.
void plan(const db::Database &bd, const QString &sql)
{
    QSqlQuery q(bd.qt());
    if (!q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
        return;
    std::printf("plan: %s\n", qPrintable(sql.left(90)));
    while (q.next())
        std::printf("   %s\n", qPrintable(q.value(3).toString()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const auto inst = datosbench::prepara(true);
    const db::Database bd = db::Database::open(
        db::names::Main, db::ConnectionSpec::sqlite(inst->datos() + QStringLiteral("/Tavrin.db"), true));
    // Currency 2, held in 20,000 open purchases of 10 units each.
    bd.exec(QStringLiteral("INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo) VALUES (2, 'Euro', '1000')"));
    // Dates rise with the folio because the division truncates toward zero: i = 0 gives -20000 /
    // 500 = -40 days, 2024-01-25, while i = 19501 gives -499 / 500 = 0, kDia itself. Hours run
    // from 08:00:00 to 13:33:19, and prices cycle from 19.00 to 19.99.
    datosbench::inserta(bd,
                        QStringLiteral("INSERT INTO tMovtos (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, "
                                       "Cotizacion, Cancelado, AfectaCaja) VALUES (1, 'C', ?, 2, ?, ?, 10, ?, 0, 1)"),
                        Lotes, [](int i) {
                            return QVariantList{2000000 + i, kDia.addDays(-(Lotes - i) / 500).toString(Qt::ISODate),
                                                QTime(8, 0).addSecs(i % 36000).toString(QStringLiteral("HH:mm:ss")),
                                                19.0 + (i % 100) * 0.01};
                        });
    // Runs after the inserts so that the planner's statistics count the new batches, both for the
    // plans printed next and for the timed statements.
    bd.exec(QStringLiteral("ANALYZE"));
    plan(bd, QStringLiteral("SELECT MAX(Folio) FROM tProces WHERE Tipo = 'E'"));
    plan(bd, QStringLiteral("SELECT NumEmp, Fecha, Hora, Tipo, Folio FROM tMovtos WHERE Fecha <= '2024-03-05' AND "
                            "NumeroDivisa = 2 AND Cancelado = 0 ORDER BY NumEmp, Fecha, Hora, Folio"));
    plan(bd, QStringLiteral("SELECT Cantidad, Cotizacion FROM tTempExist WHERE NumEmp = 1 AND Tipo IN ('C', 'I') AND "
                            "NumeroDivisa = 2 ORDER BY NumEmp, Fecha, Hora, Tipo, Folio"));

    TdmMain dm;
    // Matches the NumEmp of the batches inserted above.
    dm.EmpresaActiva = 1;
    dm.NombreComputadora = QStringLiteral("BENCH");
    dm.ClaveEmpActual = QStringLiteral("ADMIN");
    dm.RutaAplicacion = inst->carpeta.path() + QLatin1Char('/');
    dm.RutaBaseDatos = inst->datos();
    // The lambdas hold dm and bd by reference and run only inside RunSpecifiedBenchmarks, so both
    // must outlive that call.
    benchmark::RegisterBenchmark(
        "Salida/CotizacionYGrabado/20000-lotes",
        [&](benchmark::State &state) {
            for (auto _ : state) {
                MovtosCaja::Movimiento m;
                m.tipo = QStringLiteral("E");
                m.divisa = 2;
                // More than one batch of 10: taken oldest first, 25 units use up two batches and
                // half of a third.
                m.cantidad = 25;
                m.fecha = kDia;
                m.hora = QTime(18, 0);
                m.claveConcepto = QStringLiteral("10001");
                // The price comes back in m.cotizacion, which Graba then writes, so this call has
                // to come first.
                if (CostoSalida::CotizacionDeSalida(dm, 2, kDia, m.cantidad, m.cotizacion) !=
                    CostoSalida::Resultado::Calculada) {
                    // SkipWithError does not leave the loop by itself, hence the break.
                    state.SkipWithError("sin existencias");
                    break;
                }
                MovtosCaja::Graba(dm, m);
                // The cleanup is kept off the clock. Removing the exit leaves the next iteration
                // the same stock to work on.
                state.PauseTiming();
                bd.exec(QStringLiteral("DELETE FROM tMovtos WHERE Tipo = 'E' AND NumeroDivisa = 2"));
                state.ResumeTiming();
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("Salida/SoloExistencias/20000-lotes",
                                 [&](benchmark::State &state) {
                                     for (auto _ : state) {
                                         double total = 0;
                                         // Same currency, date and quantity as the full exit
                                         // above, so the difference between the two times is what
                                         // pricing and writing add.
                                         benchmark::DoNotOptimize(dm.CalculaExistencias(2, false, kDia, 25, total));
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark(
        "Salida/SoloLectura/20000-lotes",
        [&](benchmark::State &state) {
            for (auto _ : state) {
                int filas = 0;
                // The callback only counts, which leaves the cost of fetching the rows in order as
                // a floor for the two measures above.
                bd.forEach(
                    QStringLiteral("SELECT NumEmp, Fecha, Hora, Tipo, Folio, NumeroDivisa, Cotizacion, Cantidad, "
                                   "ClaveEmp, ClaveCliente FROM tMovtos WHERE Fecha <= ? AND NumeroDivisa = ? AND "
                                   "Cancelado = ? ORDER BY NumEmp, Fecha, Hora, Folio"),
                    {kDia.toString(Qt::ISODate), 2, 0}, [&](const QSqlQuery &) { ++filas; });
                benchmark::DoNotOptimize(filas);
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    db::Database::closeAll();
    return 0;
}
