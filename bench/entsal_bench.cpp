// The income and expenses report's gathering on a busy branch: the 1,000,000 processed and
// 50,000 open operations of datosbench, 25 currencies, and the builder of entries and exits
// called once per currency and calendar day of a year (9,125 calls), the net profit asked in
// the first call only. The plans of the builder's two reads are printed so a scan shows.
#include "core/datamain.h"
#include "core/entradassalidas.h"
#include "datosbench.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

// Loads a year of entries and exits into the open and processed tables, prints how each would be
// searched, then times one pass of the builder over every currency and day. The order matters:
// rows first, then ANALYZE, then the plans and the run, and the row count is printed last because
// the timed lambda fills it in.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const auto inst = datosbench::prepara(true);
    const db::Database bd = db::Database::open(
        db::names::Main, db::ConnectionSpec::sqlite(inst->datos() + QStringLiteral("/Tavrin.db"), true));
    // First day of both the loaded rows and the timed calls; offsets 0 to 364 end on 2022-12-31.
    const QDate inicio(2022, 1, 1);
    for (int n = 0; n < 25; ++n)
        bd.exec(QStringLiteral("INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo, Bancos, Modulo) VALUES (?, ?, "
                               "'1000', 0, 0)"),
                {n + 100, QStringLiteral("DIVISA %1").arg(n)});
    // Ten entries and exits a day spread over the currencies, half of them processed.
    datosbench::inserta(bd,
                        QStringLiteral("INSERT INTO tMovtos (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, "
                                       "Cotizacion, AfectaCaja, ClaveConcepto) VALUES (1, ?, ?, ?, ?, '12:00:00', 10, "
                                       "1, 1, '10061')"),
                        3650, [&](int i) {
                            // For i = 37 this is an 'I' with folio 5000037, currency 112 and date
                            // 2022-01-04. Ten consecutive values of i never repeat a currency, so
                            // a currency gets at most one of these rows a day: 3,650 of the 9,125
                            // calls find one and the other 5,475 find none of them.
                            return QVariantList{i % 2 ? QStringLiteral("I") : QStringLiteral("E"), 5000000 + i,
                                                100 + i % 25, inicio.addDays(i / 10).toString(Qt::ISODate)};
                        });
    // Repeats the types, folios, currencies and dates of the open rows, with quantity 5 instead of
    // 10, so a call that matches one table matches the other as well.
    datosbench::inserta(
        bd,
        QStringLiteral("INSERT INTO tProces (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, "
                       "Cotizacion, AfectaCaja, ClaveConcepto, FechaProceso) VALUES (1, ?, ?, ?, ?, "
                       "'12:00:00', 5, 1, 1, '10061', ?)"),
        3650, [&](int i) {
            // Bound twice, as Fecha and as FechaProceso, so each row counts as processed on its
            // own day.
            const QString f = inicio.addDays(i / 10).toString(Qt::ISODate);
            return QVariantList{i % 2 ? QStringLiteral("I") : QStringLiteral("E"), 5000000 + i, 100 + i % 25, f, f};
        });
    bd.exec(QStringLiteral("ANALYZE"));
    QSqlQuery q(bd.qt());
    for (const char *tabla : {"tMovtos", "tProces"}) {
        const QString sql = QStringLiteral("EXPLAIN QUERY PLAN SELECT Folio FROM %1 WHERE (Tipo = 'I' OR Tipo = 'E') "
                                           "AND Fecha = '2022-06-01' AND NumeroDivisa = 105")
                                .arg(QString::fromLatin1(tabla));
        // Skips the 19 characters of "EXPLAIN QUERY PLAN " to show only the statement.
        std::printf("plan: %s\n", qPrintable(sql.mid(19)));
        if (q.exec(sql))
            while (q.next())
                std::printf("   %s\n", qPrintable(q.value(3).toString()));
    }

    TdmMain dm;
    dm.EmpresaActiva = 1;
    dm.NombreComputadora = QStringLiteral("BENCH");
    dm.ClaveEmpActual = QStringLiteral("ADMIN");
    dm.RutaAplicacion = inst->carpeta.path() + QLatin1Char('/');
    dm.RutaBaseDatos = inst->datos();
    // Lives outside the lambda because it is printed after the run; it stays 0 if a command-line
    // filter leaves the benchmark out.
    int filas = 0;
    benchmark::RegisterBenchmark("EntradasSalidas/IngresosEgresos/25-divisas-x-365-dias",
                                 [&](benchmark::State &state) {
                                     for (auto _ : state) {
                                         // Empties the work table first, so the final count covers
                                         // one pass even when the benchmark is repeated.
                                         bd.exec(QStringLiteral("DELETE FROM tTempMovtos"));
                                         // Taken once around all the calls and released after the
                                         // last one, not once per call.
                                         dm.TomaTablaTrabajo(QStringLiteral("tTempMovtos"));
                                         // Declared outside both loops, so it is true only for
                                         // currency 100 on the first day and not once per
                                         // currency.
                                         bool primera = true;
                                         for (int n = 0; n < 25; ++n)
                                             for (int d = 0; d < 365; ++d) {
                                                 DataMain::CargaEntradasSalidas(dm, 100 + n, false, inicio.addDays(d),
                                                                                false, false, primera, true);
                                                 primera = false;
                                             }
                                         dm.LiberaTablaTrabajo(QStringLiteral("tTempMovtos"));
                                     }
                                     // Counted after the timing loop has ended, so the query adds
                                     // nothing to the measured time.
                                     filas = bd.scalar(QStringLiteral("SELECT COUNT(*) FROM tTempMovtos")).toInt();
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("rows gathered: %d\n", filas);
    benchmark::Shutdown();
    db::Database::closeAll();
    return 0;
}
