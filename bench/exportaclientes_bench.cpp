// The own layout of the customer export with every lookup joined: 200,000 and 400,000 customers
// of one company (bench/datosbench.h's names), each run beside its floors in the same run: the
// same joined rows read by one plain statement and the same bytes written at once. The file
// must cost at most 8 times that floor, and twice the customers at most 2.2 times the time.
// SQLite always; PostgreSQL when TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one).
#include "basesbench.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "datosbench.h"
#include "interchange/exportaclientes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

struct Medida
{
    double programa = 0, piso = 0;
};
std::map<std::string, std::map<int, Medida>> g_medidas;

// `n` customers of company 1 (and as many of company 2), each pointing at a sector, a city, its
// state and country, an identification type, a nationality, a birth state and a risk level.
void llena(const db::Database &bd, int n)
{
    for (const db::TableDef &t : esquema::tablas(db::names::Main))
        bd.dropTable(t.name);
    esquema::creaTablas(bd, db::names::Main);
    bd.exec("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (1, 'Casa de Cambio'), (2, 'Otra Casa')");
    bd.exec("INSERT INTO tSector (ClaveSector, Sector, ClaveActividad, PermiteVtasGde, AltoRiesgo) VALUES ('2001', "
            "'COMERCIO, AL POR MENOR.', '4610000', 0, 0)");
    bd.exec("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado) VALUES ('0001', 'GUADALAJARA', '114')");
    datosbench::insertaClientes(bd, 2 * n);
    bd.exec("UPDATE tCliente SET ClaveSector = '2001', ClaveCiudad = '0001', ClaveNacion = '100', ClavePais = '100', "
            "CveEdoNac = '114', ClaveId = '100', ClaveRiesgo = '100', Domicilio = 'AV. JUAREZ 100', Colonia = "
            "'CENTRO', CP = '44100', Tel = '3312345678', FechaAlta = '2020-01-15', FecUltAct = '2024-03-01', "
            "Genero = 1");
    bd.exec("ANALYZE");
}

// The floor: the same joined rows through one plain statement, and the same bytes in one write.
double piso(const db::Database &bd, const QByteArray &bytes, const QString &ruta)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(bd.qt());
    q.setForwardOnly(true);
    q.prepare("SELECT c.*, s.Sector, s.ClaveActividad, ci.Ciudad, e.Estado, pe.Pais, t.TipoId, pn.Pais, pa.Pais, "
              "en.Estado, nr.NivelRiesgo FROM tCliente c LEFT JOIN tSector s ON s.ClaveSector = c.ClaveSector LEFT "
              "JOIN tCiudad ci ON ci.ClaveCiudad = c.ClaveCiudad LEFT JOIN tEstados e ON e.ClaveEstado = "
              "ci.ClaveEstado LEFT JOIN tPaises pe ON pe.ClavePais = e.ClavePais LEFT JOIN tTiposId t ON t.ClaveId = "
              "c.ClaveId LEFT JOIN tPaises pn ON pn.ClavePais = c.ClaveNacion LEFT JOIN tPaises pa ON pa.ClavePais = "
              "c.ClavePais LEFT JOIN tEstados en ON en.ClaveEstado = c.CveEdoNac LEFT JOIN tNivRiesgo nr ON "
              "nr.ClaveNivel = c.ClaveRiesgo WHERE c.NumEmp = 1 AND c.ClaveCliente <> '10000000' ORDER BY "
              "c.ClaveCliente");
    q.exec();
    qint64 filas = 0;
    while (q.next())
        filas += q.value(0).toInt();
    benchmark::DoNotOptimize(filas);
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    return double(t.nsecsElapsed()) / 1e9;
}

void exporta(benchmark::State &state, const QString &etiqueta, const db::ConnectionSpec &spec, int n)
{
    const db::Database bd = db::Database::open(db::names::Main, spec);
    llena(bd, n);
    TdmMain dm;
    setDmMain(&dm);
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath("Exp_Usuarios.csv");
    double programa = 0, suelo = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const ExportaClientes::Resultado r = ExportaClientes::EscribePropio(dm, ruta, {1, false, {}});
        programa = double(t.nsecsElapsed()) / 1e9;
        if (!r.escrito || r.lineas != n + 1)
            state.SkipWithError("el archivo no quedó completo");
        state.SetIterationTime(programa);
        state.PauseTiming();
        QFile f(ruta);
        f.open(QIODevice::ReadOnly);
        suelo = piso(bd, f.readAll(), carpeta.filePath("piso.csv"));
        state.ResumeTiming();
    }
    state.counters["programa_s"] = programa;
    state.counters["piso_s"] = suelo;
    state.counters["veces_el_piso"] = programa / suelo;
    g_medidas[etiqueta.toStdString()][n] = {programa, suelo};
    setDmMain(nullptr);
    db::Database::close(db::names::Main);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BasesBench bases(QStringLiteral("exportaclientes.db"), QStringLiteral("tv_bench_exportaclientes"));
    for (const auto &[etiqueta, spec] : bases.bases)
        for (int n : {datosbench::Clientes, 2 * datosbench::Clientes})
            benchmark::RegisterBenchmark(
                QStringLiteral("propio/%1/%2").arg(etiqueta).arg(n).toStdString().c_str(),
                [etiqueta = etiqueta, spec = spec, n](benchmark::State &s) { exporta(s, etiqueta, spec, n); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    int status = 0;
    for (const auto &[etiqueta, medidas] : g_medidas) {
        for (const auto &[n, m] : medidas) {
            std::printf("%s %d: programa %.2f s, piso %.2f s, %.1f veces (tope 8)\n", etiqueta.c_str(), n, m.programa,
                        m.piso, m.programa / m.piso);
            if (m.programa > 8 * m.piso)
                status = 1;
        }
        if (!medidas.count(datosbench::Clientes) || !medidas.count(2 * datosbench::Clientes))
            continue;
        const Medida a = medidas.at(datosbench::Clientes), b = medidas.at(2 * datosbench::Clientes);
        std::printf("%s: %d clientes tardan %.2f veces lo de %d (tope 2.2)\n", etiqueta.c_str(),
                    2 * datosbench::Clientes, b.programa / a.programa, datosbench::Clientes);
        if (b.programa > 2.2 * a.programa)
            status = 1;
    }
    return status;
}
