// A month of journal policies for the accounting package: 22 days of 3,000 operations each, as
// poliza_bench loads one day (1,000 processed by the day's close, 1,000 by the next one, 1,000
// left open), exported the way the range window does it (the working days walked, each day's
// movements loaded, its lines built and stored in tPolizas, the file written at the end),
// against the floor of the same 22 loads of the movement builder alone. The export should add
// at most 20 % to its floor.
#include "core/datamain.h"
#include "datosbench.h"
#include "interchange/polizas.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

// Seeds 22 consecutive days, then times two ways through them: the bare movement loads, and the
// export that generates each policy, collects its lines and writes the file. In both benchmarks
// one iteration covers the whole month, so the two times compare directly. A console reporter
// subclass picks both figures out of the results while the runner prints them, and main turns them
// into a percentage after the run. The seeding must be finished, and dm filled in, before
// RunSpecifiedBenchmarks.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const auto inst = datosbench::prepara(false);
    const db::Database bd = db::Database::open(
        db::names::Main, db::ConnectionSpec::sqlite(inst->datos() + QStringLiteral("/Tavrin.db"), true));
    const QDate primero(2024, 3, 1);
    const int dias = 22;
    for (int d = 0; d < dias; ++d) {
        const QString dia = primero.addDays(d).toString(Qt::ISODate);
        const QString siguiente = primero.addDays(d + 1).toString(Qt::ISODate);
        // Gives each day its own block of 10,000 folios: day 0 uses 10000 to 11999 in tProces and
        // 15000 to 15999 in tMovtos, and day 21 starts at 220000, so no two days collide.
        const int base = 10000 * (d + 1);
        datosbench::inserta(bd,
                            QStringLiteral("INSERT INTO tProces (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, "
                                           "Cantidad, Cotizacion, AfectaCaja, FechaProceso) VALUES (1, ?, ?, 1, ?, "
                                           "'12:00:00', 10, 17.5, 1, ?)"),
                            2000, [&](int i) {
                                // Types alternate, so the 1,000 rows closed on the day and the
                                // 1,000 closed on the next one each hold 500 'C' and 500 'V'.
                                return QVariantList{i % 2 ? QStringLiteral("C") : QStringLiteral("V"), base + i, dia,
                                                    i < 1000 ? dia : siguiente};
                            });
        datosbench::inserta(
            bd,
            QStringLiteral("INSERT INTO tMovtos (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, "
                           "Cantidad, Cotizacion, Concepto, ClaveConcepto, AfectaCaja) VALUES (1, ?, ?, "
                           "1, ?, '13:00:00', 10, 17.5, 'Entrada', '30010', 1)"),
            1000, [&](int i) {
                return QVariantList{i % 3 ? QStringLiteral("C") : QStringLiteral("I"), base + 5000 + i, dia};
            });
        bd.exec(QStringLiteral("INSERT INTO tUtils (NumEmp, NumeroDivisa, FechaBalance, Utilidad, ClaveConcepto) "
                               "VALUES (1, 1, ?, 1234.5, '10023')"),
                {dia});
    }
    // The seeded dates run through weekends: 1 March 2024 is a Friday, so the next two are
    // Saturday and Sunday. The floor loads all 22 dates, and the comparison holds only if
    // DiasLaborables yields the same 22.
    bd.exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = '0000000' WHERE NumEmp = 1"));
    // '30010' is the concept key carried by the open operations seeded above, so their rows find
    // an account here.
    bd.exec(QStringLiteral("INSERT INTO tConcep (ClaveConcepto, Concepto, CuentaContable) VALUES ('30010', "
                           "'Entradas', '4101-001')"));
    // NULL and the empty string are different values in SQL, hence both tests. Concepts that have
    // an account, '30010' among them, keep it.
    bd.exec(QStringLiteral("UPDATE tConcep SET CuentaContable = '1101-001' WHERE CuentaContable IS NULL OR "
                           "CuentaContable = ''"));
    bd.exec(QStringLiteral("ANALYZE"));

    TdmMain dm;
    setDmMain(&dm);
    dm.EmpresaActiva = 1;
    dm.NombreComputadora = QStringLiteral("BENCH");
    dm.ClaveEmpActual = QStringLiteral("ADMIN");
    dm.RutaAplicacion = inst->carpeta.path() + QLatin1Char('/');
    dm.RutaBaseDatos = inst->datos();
    // The range includes both ends, so the last day is the first plus 21: 22 March 2024.
    const QDate ultimo = primero.addDays(dias - 1);
    const QString archivo = inst->carpeta.filePath(QStringLiteral("PolDia.txt"));

    int lineas = 0;
    benchmark::RegisterBenchmark(
        "Polizas/piso/22-cargas-de-movimientos",
        [&](benchmark::State &state) {
            for (auto _ : state)
                for (int d = 0; d < dias; ++d)
                    benchmark::DoNotOptimize(dm.CargaMovimientosPoliza(true, true, primero.addDays(d), true, false));
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(
        "Polizas/exportacion/22-dias",
        [&](benchmark::State &state) {
            for (auto _ : state) {
                // The text and the numbering start again in each iteration, so a repeat builds one
                // month's lines instead of adding to the previous ones.
                QStringList texto;
                int numero = 0;
                for (const QDate &dia : Polizas::DiasLaborables(dm, primero, ultimo)) {
                    // numero is raised here and reused in the Lineas call below, so a policy and
                    // its lines carry the same number, from 1 upwards in day order.
                    const Polizas::Poliza p = Polizas::Genera(dm, {1, ++numero, dia, Polizas::kConceptoDia}, true);
                    if (p.estado != Polizas::Poliza::Hecha)
                        state.SkipWithError("a day gave no policy");
                    texto << Polizas::Lineas(dm, p, dia, numero, Polizas::kConceptoDia, Polizas::Estilo::Rango);
                }
                // The file is written inside the timed loop, so its cost is part of the export's
                // figure.
                QString error;
                if (!Polizas::EscribeArchivo(archivo, texto, error))
                    state.SkipWithError(qPrintable(error));
                lineas = int(texto.size());
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    // Both figures of the same run side by side.
    class Informe : public benchmark::ConsoleReporter
    {
    public:
        double piso = 0, programa = 0;
        void ReportRuns(const std::vector<Run> &runs) override
        {
            // The base class prints the usual table first; without this call the run would show no
            // results.
            ConsoleReporter::ReportRuns(runs);
            for (const Run &r : runs) {
                // Time per iteration in the run's own unit, which is milliseconds because both
                // benchmarks ask for it.
                const double ms = r.GetAdjustedRealTime();
                // The benchmark's name decides the slot: one containing "piso" is the floor, any
                // other counts as the export. Renaming either benchmark must keep this true. With
                // repetitions the last run reported stays.
                if (r.benchmark_name().find("piso") != std::string::npos)
                    piso = ms;
                else
                    programa = ms;
            }
        }
    } informe;
    benchmark::RunSpecifiedBenchmarks(&informe);
    std::printf("lines written: %d\n", lineas);
    // A filter that leaves out one benchmark leaves its figure at 0, and the test then avoids a
    // division by zero. As an example, 600 ms against 500 ms prints +20.0 %.
    if (informe.piso > 0 && informe.programa > 0)
        std::printf("month export %.1f ms against its floor of 22 loads %.1f ms: %+.1f %% (at most +20 %%)\n",
                    informe.programa, informe.piso, 100.0 * (informe.programa / informe.piso - 1.0));
    setDmMain(nullptr);
    benchmark::Shutdown();
    db::Database::closeAll();
    return 0;
}
