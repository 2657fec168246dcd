// The movements of a day for the vouchers on a busy branch: the 1,000,000 processed and 50,000
// open operations of datosbench, with 3,000 operations on the day (1,000 processed by its
// close, 1,000 by the next one, 1,000 still open). The plan of the processed rows' statement
// is printed so a full scan of tProces shows.
#include "core/datamain.h"
#include "datosbench.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

// Seeds one day with known rows, prints the query plan, then times two TdmMain calls on that day.
// The rows go in before ANALYZE and the plan, so both see the finished data. The benchmarks are
// just registered at first and run inside RunSpecifiedBenchmarks, with dm, dia, bd and filas
// captured by reference, so these locals must outlive that call. The row count printed last is
// left in filas by the first benchmark, and stays 0 if a filter skips it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const auto inst = datosbench::prepara(true);
    const db::Database bd = db::Database::open(
        db::names::Main, db::ConnectionSpec::sqlite(inst->datos() + QStringLiteral("/Tavrin.db"), true));
    // A recent day: the 1,000 processed rows datosbench wrote for it, closed on the day itself.
    const QDate dia = QDate(2020, 1, 2).addDays(990);
    // 2 January 2020 plus 990 days is 2022-09-18; the ISO text sorts in date order, so range
    // comparisons on it work.
    const QString texto = dia.toString(Qt::ISODate);
    // Placeholders take folio, date and process date in that order: folios 3000000 to 3000999,
    // dated 2022-09-18 and processed 2022-09-19.
    datosbench::inserta(bd,
                        QStringLiteral("INSERT INTO tProces (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, "
                                       "Cotizacion, FechaProceso) VALUES (1, 'C', ?, 1, ?, '12:00:00', 10, 17.5, ?)"),
                        1000, [&](int i) {
                            return QVariantList{3000000 + i, texto, dia.addDays(1).toString(Qt::ISODate)};
                        });
    datosbench::inserta(bd,
                        QStringLiteral("INSERT INTO tMovtos (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, "
                                       "Cotizacion, Concepto) VALUES (1, ?, ?, 1, ?, '13:00:00', 10, 17.5, '')"),
                        1000, [&](int i) {
                            // Multiples of 3 become 'I', which gives 334 rows of 'I' and 666 of
                            // 'C'.
                            return QVariantList{i % 3 ? QStringLiteral("C") : QStringLiteral("I"), 4000000 + i, texto};
                        });
    bd.exec(QStringLiteral("INSERT INTO tUtils (NumEmp, NumeroDivisa, FechaBalance, Utilidad, ClaveConcepto) "
                           "VALUES (1, 1, ?, 1234.5, '10023')"),
            {texto});
    bd.exec(QStringLiteral("ANALYZE"));
    QSqlQuery q(bd.qt());
    // The single arg() call fills both '%1' marks with the day. mid(19) below drops the prefix
    // "EXPLAIN QUERY PLAN ", 19 characters long, and column 3 of SQLite's answer holds the
    // readable step.
    const QString sql = QStringLiteral("EXPLAIN QUERY PLAN SELECT Tipo, Folio FROM tProces WHERE FechaProceso >= '%1' "
                                       "AND Fecha <= '%1'")
                            .arg(texto);
    std::printf("plan: %s\n", qPrintable(sql.mid(19)));
    if (q.exec(sql))
        while (q.next())
            std::printf("   %s\n", qPrintable(q.value(3).toString()));

    TdmMain dm;
    dm.EmpresaActiva = 1;
    dm.NombreComputadora = QStringLiteral("BENCH");
    dm.ClaveEmpActual = QStringLiteral("ADMIN");
    dm.RutaAplicacion = inst->carpeta.path() + QLatin1Char('/');
    dm.RutaBaseDatos = inst->datos();
    int filas = 0;
    benchmark::RegisterBenchmark("Poliza/CargaMovimientosPoliza/3000-del-dia",
                                 [&](benchmark::State &state) {
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(
                                             dm.CargaMovimientosPoliza(true, true, dia, true, false));
                                     // Read after the timed loop, so the count adds nothing to the
                                     // measured time.
                                     filas = bd.scalar(QStringLiteral("SELECT COUNT(*) FROM tTempMovtos")).toInt();
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("Poliza/CargaDeterminacionUtilidad/3000-del-dia",
                                 [&](benchmark::State &state) {
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(
                                             dm.CargaDeterminacionUtilidad(1, true, dia, false, true));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("rows written by the voucher builder: %d\n", filas);
    benchmark::Shutdown();
    db::Database::closeAll();
    return 0;
}
