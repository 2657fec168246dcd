// The day close's arithmetic, SQLite always and PostgreSQL when TAVRIN_TEST_PG_HOST/PORT name a
// server (scripts/bench starts one):
// - the first-in-first-out matching of 2,000 sales against 20,000 open purchases;
// - the per-currency totals of today and of a date a year back over 200,000 processed rows,
//   with the plan of the read of tProces (a scan of the whole table fails the program).
#include "basesbench.h"
#include "core/datamain.h"
#include "core/emparejafifo.h"
#include "core/schema/esquema.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace db;

namespace {

void empareja(benchmark::State &state)
{
    std::vector<EmparejaFifo::Renglon> compras(20000), ventas(2000);
    for (size_t i = 0; i < compras.size(); ++i) {
        compras[i].tipo = "C", compras[i].folio = int(i + 1);
        compras[i].cantidad = 10 + double(i % 97) / 4, compras[i].cotizacion = 17 + double(i % 50) / 100;
    }
    // The sales take most of the stock, a few of them documents bought for them.
    for (size_t i = 0; i < ventas.size(); ++i) {
        ventas[i].tipo = "V", ventas[i].folio = int(i + 1);
        ventas[i].cantidad = 80 + double(i % 13), ventas[i].cotizacion = 17.6;
        if (i % 100 == 0)
            compras[compras.size() - 1 - i].tipoVtaEgr = "V", compras[compras.size() - 1 - i].folioVtaEgr = int(i + 1);
    }
    EmparejaFifo::Opciones o;
    o.documentos = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(EmparejaFifo::Empareja(compras, ventas, o).utilidad);
}

// 200,000 processed parts over two years, dated and processed the same day, two currencies.
void procesadas(const Database &db)
{
    db.exec("DELETE FROM tproces");
    const QString dia = db.backend() == Backend::SQLite ? "date('2024-01-01', '+' || (i % 730) || ' days')"
                                                        : "to_char(date '2024-01-01' + (i % 730), 'YYYY-MM-DD')";
    const QString serie = db.backend() == Backend::SQLite
                              ? "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < 199999) "
                              : "WITH s(i) AS (SELECT generate_series(0, 199999)) ";
    db.exec(serie +
            "INSERT INTO tproces (numemp, folio, numerodivisa, tipo, fecha, hora, cantidad, cotizacion, cancelado, "
            "afectacaja, fechaproceso) SELECT 1, 1 + i, 1 + i % 2, CASE WHEN i % 3 = 2 THEN 'V' ELSE 'C' END, " +
            dia + ", '10:00:00', 100 + i % 50, 17 + (i % 100) * 0.01, 0, 1, " + dia + " FROM s");
    if (db.backend() == Backend::PostgreSQL)
        db.exec("ANALYZE tproces");
}

// The read of the processed parts for a date, with its values written in (PostgreSQL does not
// prepare an EXPLAIN); false when it reads the whole table.
bool planPorFechaProceso(const Database &db, const QString &etiqueta, const QString &fecha)
{
    const QString sql = "SELECT folio, cantidad FROM tproces WHERE fechaproceso >= '" + fecha +
                        "' AND numemp + 0 = 1 AND fecha || '' <= '" + fecha +
                        "' AND NOT (numerodivisa = 0 AND fecha < '" + fecha + "')";
    QStringList plan;
    db.forEach((db.backend() == Backend::SQLite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + sql, {},
               [&](const QSqlQuery &q) { plan << q.value(q.record().count() - 1).toString(); });
    const QString texto = plan.join(" | ");
    const bool recorre = !texto.contains("FechaProcesoKey", Qt::CaseInsensitive);
    std::printf("%s %s plan: %s%s\n", qPrintable(etiqueta), qPrintable(fecha), qPrintable(texto),
                recorre ? "  NOT BY FechaProcesoKey" : "");
    return !recorre;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("EmparejaFifo/2000-ventas/20000-compras", empareja)->Unit(benchmark::kMillisecond);
    {
        benchmark::ConsoleReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::ClearRegisteredBenchmarks();
    }

    BasesBench bases("Tavrin.db", "tv_cierre_bench");
    QTemporaryDir dir;
    bool ok = true;
    for (const auto &[label, spec] : bases.bases) {
        const Database db = Database::open(names::Main, spec);
        esquema::creaTablas(db, names::Main);
        procesadas(db);
        TdmMain dm;
        dm.EmpresaActiva = 1;
        dm.NombreComputadora = "BENCH";
        dm.RutaAplicacion = dir.path() + "/";
        dm.RutaBaseDatos = dir.path();
        for (const auto &[nombre, fecha] :
             {std::pair{"hoy", QDate(2025, 12, 30)}, std::pair{"anio-atras", QDate(2024, 12, 30)}}) {
            ok = planPorFechaProceso(db, label, fecha.toString(Qt::ISODate)) && ok;
            benchmark::RegisterBenchmark((label + "/GeneraTotalesDivisas/" + nombre).toStdString().c_str(),
                                         [&dm, fecha](benchmark::State &state) {
                                             for (auto _ : state)
                                                 if (dm.GeneraTotalesDivisas(false, {}, fecha, false) != 1)
                                                     state.SkipWithError("the totals were not built");
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
        benchmark::ConsoleReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::ClearRegisteredBenchmarks();
        Database::close(names::Main);
    }
    return ok ? 0 : 1;
}
