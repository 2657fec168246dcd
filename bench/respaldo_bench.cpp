// The backup of a busy branch's main database (1,000,000 processed and 50,000 open operations,
// 200,000 customers of two companies) beside the plainest copy of the same data, in the same run.
// SQLite: the program's backup (the engine copies the database's pages into a temporary name,
// synced to the disk before it is renamed onto the backup, so a crash never leaves a torn backup
// in place of a good one) against the file copied block by block into the same folder and synced
// the same way; at most 3 times. The copy without the sync is shown beside them.
// PostgreSQL, when TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one): pg_dump in
// its custom format, as the program starts it, against one psql session that writes every table
// of the main database with COPY ... TO STDOUT into one file (the rows any dump must read and
// write, without the definitions and without compression).
#include "basesbench.h"
#include "core/schema/esquema.h"
#include "datosbench.h"
#include "generabench.h"
#include "interchange/respaldo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace datosbench;

constexpr int kVeces = 3;

// Seconds of each run, by backend and by what ran ("propio", "piso").
std::map<std::string, std::map<std::string, std::vector<double>>> g_medidas;

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The same rows as datosbench::prepara(true), written by statements on a PostgreSQL database.
void llenaPostgres(const db::Database &bd)
{
    esquema::creaTablas(bd, db::names::Main);
    bd.exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa, FecIniOps) VALUES (1, 'Casa de Cambio', "
                           "'2020-01-02'), (2, 'Otra Casa', '2020-01-02')"));
    const QString movto = QStringLiteral("(NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, Cotizacion");
    const QString fecha = QStringLiteral("to_char(date '2020-01-02' + i / 1000, 'YYYY-MM-DD')");
    bd.exec(serie(bd, Procesados) + QStringLiteral("INSERT INTO tProces ") + movto +
            QStringLiteral(", FechaProceso) SELECT 1, CASE WHEN i % 2 = 1 THEN 'C' ELSE 'V' END, i, 1, ") + fecha +
            QStringLiteral(", '10:00:00', 100, 17.5, ") + fecha + QStringLiteral(" FROM s"));
    bd.exec(serie(bd, Abiertos) + QStringLiteral("INSERT INTO tMovtos ") + movto +
            QStringLiteral(") SELECT 1, CASE WHEN i % 2 = 1 THEN 'C' ELSE 'V' END, %1 + i, 1, '2024-03-05', "
                           "'11:00:00', 100, 17.5 FROM s")
                .arg(Procesados));
    insertaClientes(bd, Clientes);
}

// The file copied as it is, block by block (no clone of its extents), on the disk when `sincroniza`.
bool copiaSimple(const QString &origen, const QString &destino, bool sincroniza)
{
    QFile de(origen), a(destino);
    if (!de.open(QIODevice::ReadOnly) || !a.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray bloque(1 << 20, Qt::Uninitialized);
    for (qint64 n; (n = de.read(bloque.data(), bloque.size())) > 0;)
        if (a.write(bloque.constData(), n) != n)
            return false;
    return a.flush() && (!sincroniza || ::fsync(a.handle()) == 0);
}

// Every table of the main database through COPY in one psql session, into one file.
bool copiaPostgres(const db::ConnectionSpec &spec, const QString &destino)
{
    QStringList argumentos{QStringLiteral("--no-psqlrc"),
                           QStringLiteral("--quiet"),
                           QStringLiteral("--no-password"),
                           QStringLiteral("--host=") + spec.host,
                           QStringLiteral("--port=") + QString::number(spec.port),
                           QStringLiteral("--username=") + spec.user,
                           QStringLiteral("--dbname=") + spec.database};
    const db::Database bd = db::Database::get(db::names::Main);
    for (const db::TableDef &t : esquema::tablas(db::names::Main))
        argumentos << QStringLiteral("--command=COPY %1 TO STDOUT").arg(bd.dialect().quote(t.name));
    QProcess p;
    p.setStandardOutputFile(destino, QIODevice::Truncate);
    p.start(QStringLiteral("/usr/bin/psql"), argumentos);
    if (!p.waitForStarted(10000) || !p.waitForFinished(3600 * 1000) || p.exitCode() != 0) {
        std::fprintf(stderr, "psql: %s\n", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

void registra(const QString &base, const char *que, const std::function<bool()> &corre)
{
    benchmark::RegisterBenchmark((base + u'/' + QLatin1String(que)).toStdString().c_str(),
                                 [base, que, corre](benchmark::State &estado) {
                                     for (auto _ : estado) {
                                         QElapsedTimer reloj;
                                         reloj.start();
                                         if (!corre()) {
                                             estado.SkipWithError("la copia falló");
                                             return;
                                         }
                                         const double s = reloj.nsecsElapsed() / 1e9;
                                         estado.SetIterationTime(s);
                                         g_medidas[base.toStdString()][que].push_back(s);
                                     }
                                 })
        ->Iterations(kVeces)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QElapsedTimer reloj;
    reloj.start();
    const std::unique_ptr<Instalacion> inst = prepara(true);
    const QString principal = inst->datos() + QStringLiteral("/Tavrin.db");
    const QString respaldos = inst->carpeta.filePath(QStringLiteral("Respaldo"));
    QDir().mkpath(respaldos);
    std::printf("base de SQLite preparada en %.1f s: %.0f MB\n", reloj.elapsed() / 1000.0,
                QFileInfo(principal).size() / 1e6);
    const db::ConnectionSpec lite = db::ConnectionSpec::sqlite(principal, false);
    registra(QStringLiteral("sqlite"), "propio",
             [&] { return Respaldo::Respalda(lite, respaldos + QStringLiteral("/Tavrin.db")).hecho(); });
    registra(QStringLiteral("sqlite"), "piso",
             [&] { return copiaSimple(principal, respaldos + QStringLiteral("/copia.db"), true); });
    registra(QStringLiteral("sqlite"), "sin-sincronizar",
             [&] { return copiaSimple(principal, respaldos + QStringLiteral("/copia.db"), false); });

    BasesBench bases(QStringLiteral("vacia.db"), QStringLiteral("tv_bench_respaldo"));
    for (const auto &[etiqueta, spec] : bases.bases) {
        if (spec.backend != db::Backend::PostgreSQL)
            continue;
        reloj.restart();
        llenaPostgres(db::Database::open(db::names::Main, spec));
        std::printf("base de PostgreSQL preparada en %.1f s\n", reloj.elapsed() / 1000.0);
        const db::ConnectionSpec pg = spec;
        registra(etiqueta, "propio", [pg, respaldos] {
            return Respaldo::Respalda(pg, respaldos + QStringLiteral("/Tavrin.dump")).hecho();
        });
        registra(etiqueta, "piso",
                 [pg, respaldos] { return copiaPostgres(pg, respaldos + QStringLiteral("/copia.txt")); });
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    int estado = 0;
    for (const auto &[base, medidas] : g_medidas) {
        if (!medidas.count("propio") || !medidas.count("piso"))
            continue;
        const double propio = mediana(medidas.at("propio")), piso = mediana(medidas.at("piso"));
        std::printf("%s: respaldo %.2f s, piso %.2f s (%s), %.2f veces (tope 3)\n", base.c_str(), propio, piso,
                    base == "sqlite" ? "copia del archivo sincronizada" : "COPY de cada tabla por psql", propio / piso);
        if (medidas.count("sin-sincronizar"))
            std::printf("%s: la copia del archivo sin sincronizar tarda %.2f s\n", base.c_str(),
                        mediana(medidas.at("sin-sincronizar")));
        if (propio > 3 * piso)
            estado = 1;
    }
    for (const char *archivo : {"Tavrin.db", "copia.db", "Tavrin.dump", "copia.txt"})
        if (const QFileInfo fi(respaldos + u'/' + QLatin1String(archivo)); fi.exists())
            std::printf("%s: %.0f MB\n", archivo, fi.size() / 1e6);
    db::Database::close(db::names::Main);
    return estado;
}
