// The postal-code catalogue of a whole country, 150,000 settlements: filling one code's
// settlements as the address window does when five digits are typed, and opening the
// postal-code search on every code (its first page read through the grid model), each set
// against reading 100 rows of the catalogue through the grid model. SQLite always;
// PostgreSQL when TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one).
#include "basesbench.h"
#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "customers/codigospostales.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace db;

namespace {

constexpr int Asentamientos = 150000;

void llena(const Database &db)
{
    for (const char *t : {"tCodigosPostales", "tMunicipios", "tEstados"}) {
        db.dropTable(QString::fromLatin1(t));
        db.createTable(esquema::tabla(names::ListaCPs, QString::fromLatin1(t)));
    }
    Transaction tx(db);
    for (int e = 1; e <= 32; ++e)
        db.exec("INSERT INTO tEstados (ClaveEstado, Estado) VALUES (?, ?)",
                {QString::number(e).rightJustified(2, u'0'), QString("ESTADO %1").arg(e)});
    for (int e = 1; e <= 32; ++e)
        for (int m = 1; m <= 80; ++m)
            db.exec("INSERT INTO tMunicipios (ClaveEstado, ClaveMunicipio, Municipio, ClaveUIF) VALUES (?, ?, ?, ?)",
                    {QString::number(e).rightJustified(2, u'0'), QString::number(m).rightJustified(3, u'0'),
                     QString("MUNICIPIO %1-%2").arg(e).arg(m), QString("%1%2").arg(e).arg(m)});
    // About five settlements per code, as the real catalogue has.
    for (int i = 0; i < Asentamientos; ++i) {
        const int codigo = 1000 + i / 5;
        const int estado = codigo % 32 + 1;
        db.exec("INSERT INTO tCodigosPostales (CodigoPostal, Asentamiento, Ciudad, ClaveEstado, ClaveMunicipio) "
                "VALUES (?, ?, ?, ?, ?)",
                {QString::number(codigo).rightJustified(5, u'0'), QString("COLONIA %1").arg(i), QString("CIUDAD"),
                 QString::number(estado).rightJustified(2, u'0'),
                 QString::number(codigo % 80 + 1).rightJustified(3, u'0')});
    }
    tx.commit();
    if (db.backend() == Backend::PostgreSQL)
        db.exec("ANALYZE");
}

// The first page of a grid over the dataset, as a grid shows it on opening.
void primeraPagina(Dataset &datos)
{
    DatasetModel modelo(datos);
    modelo.setPageSize(100);
    const int filas = std::min(100, modelo.rowCount());
    for (int f = 0; f < filas; ++f)
        benchmark::DoNotOptimize(modelo.index(f, 1).data());
}

void registra(const QString &etiqueta)
{
    const auto nombre = [&](const char *caso) { return (etiqueta + "/" + caso).toStdString(); };
    benchmark::RegisterBenchmark(nombre("lee-100-filas").c_str(), [](benchmark::State &state) {
        Dataset tabla(Database::get(names::ListaCPs), esquema::tabla(names::ListaCPs, "tCodigosPostales"));
        tabla.open();
        for (auto _ : state)
            primeraPagina(tabla);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(nombre("asentamientos-de-un-codigo").c_str(), [](benchmark::State &state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(CodigosPostales::Asentamientos("12345"));
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(nombre("busqueda-de-todos-los-codigos").c_str(), [](benchmark::State &state) {
        for (auto _ : state) {
            Consultas::ConsultaPtr consulta;
            CodigosPostales::Busca(consulta, {});
            primeraPagina(consulta->datos());
            Consultas::LiberaConsulta(consulta);
        }
    })->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BasesBench bench("codigospostales.db", "tv_bench_cps");
    for (const auto &[etiqueta, spec] : bench.bases) {
        TdmMain dm;
        setDmMain(&dm);
        const Database db = Database::open(names::ListaCPs, spec);
        llena(db);
        registra(etiqueta);
        benchmark::ConsoleReporter informe(benchmark::ConsoleReporter::OO_None);
        benchmark::RunSpecifiedBenchmarks(&informe);
        benchmark::ClearRegisteredBenchmarks();
        Database::close(names::ListaCPs);
        setDmMain(nullptr);
    }
    return 0;
}
