// The change journal: 10,000 appends of a customer row (each append opens and closes the
// shared daily file), and the load of another site's day whose journal holds 50,000 customer
// lines, replayed in one transaction on the main database, SQLite, the embedded default; beside
// the load, its floor: the same rows written by one plain INSERT each (every column, search
// forms included) in one transaction.
// The replay also reports the peak resident memory it reached (pico_MB): the file is read a
// line at a time, so the peak must not grow with the journal.
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int Anotaciones = 10000;
constexpr int LineasReplay = 50000;
// The same load before the replay kept its statements, a dataset per line, measured on the
// build machine: 35 s of wall time for the 50,000 lines. `veces` compares each run with it.
constexpr double SegundosAntes = 35.0;

// The peak resident set is reset before each replay where Linux allows it (clear_refs 5),
// so the figure is the replay's own and not that of building the journal.
void reiniciaPicoMemoria()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double picoMemoriaMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &l : f.readAll().split('\n'))
            if (l.startsWith("VmHWM:"))
                return l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_maxrss) / 1024.0;
}

struct Sitio
{
    QTemporaryDir carpeta;
    TdmMain dm;
    db::Database main;

    Sitio()
    {
        main = db::Database::open(db::names::Main,
                                  db::ConnectionSpec::sqlite(carpeta.filePath(QStringLiteral("Tavrin.db")), true));
        main.createTable(esquema::tabla(db::names::Main, QStringLiteral("tCliente")));
        main.createTable(esquema::tabla(db::names::Main, QStringLiteral("tEmpresa")));
        main.exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (1, 'Casa de Cambio')"));
        const db::Database trans = db::Database::open(
            db::names::Trans, db::ConnectionSpec::sqlite(carpeta.filePath(QStringLiteral("KeltTrans.db")), true));
        trans.createTable(esquema::tabla(db::names::Trans, QStringLiteral("tEnvioInfo")));
        dm.RutaAplicacion = carpeta.path() + QLatin1Char('/');
        dm.RutaBaseDatos = carpeta.path();
        dm.RutaBitacora = carpeta.filePath(QStringLiteral("Bitacora"));
        dm.EmpresaActiva = 1;
        dm.ClaveEmpActual = QStringLiteral("CAJ1");
    }
    ~Sitio() { db::Database::closeAll(); }

    void agregaCliente(db::Dataset &t, int i)
    {
        t.append();
        t.setValue("NumEmp", 1);
        t.setValue("ClaveCliente", QString::number(10000001 + i));
        t.setValue("Nombre", QStringLiteral("José \"Pepe\", %1").arg(i));
        t.setValue("ApellidoPaterno", QStringLiteral("Peña"));
        t.setValue("ClaveNacion", QStringLiteral("MEX"));
        t.setValue("ClaveSector", QStringLiteral("1"));
        t.setValue("ClaveRiesgo", QStringLiteral("B"));
        t.setValue("FecNac", QDate(1980, 2, 29));
        t.post();
    }
};

void BM_GrabaBitacora(benchmark::State &state)
{
    Sitio s;
    db::Dataset t(s.main, esquema::tabla(db::names::Main, QStringLiteral("tCliente")));
    t.open();
    s.agregaCliente(t, 0);
    for (auto _ : state) {
        for (int i = 0; i < Anotaciones; ++i)
            if (!s.dm.GrabaBitacora(t, 0, s.dm.ClaveEmpActual))
                state.SkipWithError("no se escribió la bitácora");
        state.PauseTiming();
        QFile::remove(s.dm.ArchivoBitacora(QDate::currentDate()));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Anotaciones);
}

// The replayed rows written again as plain statements: one prepared INSERT of every column
// per row, in one transaction. Seconds.
double piso(Sitio &s)
{
    const db::TableDef &def = esquema::tabla(db::names::Main, QStringLiteral("tCliente"));
    QStringList columnas, marcas;
    for (const db::ColumnDef &c : def.columns) {
        columnas << s.main.dialect().quote(c.name);
        marcas << QStringLiteral("?");
    }
    std::vector<QVariantList> filas;
    s.main.forEach(QStringLiteral("SELECT %1 FROM tCliente").arg(columnas.join(QStringLiteral(", "))), {},
                   [&](const QSqlQuery &q) {
                       QVariantList f;
                       for (int i = 0; i < columnas.size(); ++i)
                           f << q.value(i);
                       filas.push_back(std::move(f));
                   });
    s.main.exec(QStringLiteral("DELETE FROM tCliente"));
    const auto inicio = std::chrono::steady_clock::now();
    db::Transaction tx(s.main);
    {
        db::Statement inserta(s.main, QStringLiteral("INSERT INTO tCliente (%1) VALUES (%2)")
                                          .arg(columnas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))));
        for (const QVariantList &f : filas)
            inserta.exec(f);
    }
    tx.commit();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

void BM_DescargaBitacora(benchmark::State &state)
{
    Sitio s;
    const QDate hoy = QDate::currentDate();
    {
        db::Dataset t(s.main, esquema::tabla(db::names::Main, QStringLiteral("tCliente")));
        t.open();
        db::Transaction tx(s.main);
        for (int i = 0; i < LineasReplay; ++i) {
            s.agregaCliente(t, i);
            s.dm.GrabaBitacora(t, 0, s.dm.ClaveEmpActual);
        }
        tx.rollback();
    }
    // The journal is kept on disk and copied for each load, never held in this process.
    const QString original = s.carpeta.filePath(QStringLiteral("bitacora-original.csv"));
    QFile::rename(s.dm.ArchivoBitacora(hoy), original);
    QDir().mkpath(s.dm.CarpetaRecepcion());
    const QString llegada =
        QDir(s.dm.CarpetaRecepcion())
            .filePath(QStringLiteral("Bitacora_1_%1.CSV").arg(hoy.toString(QStringLiteral("ddMMyyyy"))));
    double pico = 0;
    double segundos = 0; // the loads' own wall time, without the pauses
    for (auto _ : state) {
        state.PauseTiming();
        s.main.exec(QStringLiteral("DELETE FROM tCliente"));
        QFile::remove(llegada);
        QFile::copy(original, llegada);
        reiniciaPicoMemoria();
        state.ResumeTiming();
        const auto inicio = std::chrono::steady_clock::now();
        if (!s.dm.DescargaInfoDia(false, hoy.toString(QStringLiteral("dd/MM/yyyy"))))
            state.SkipWithError("la descarga no se aplicó");
        segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        state.PauseTiming();
        pico = std::max(pico, picoMemoriaMB());
        state.ResumeTiming();
    }
    state.counters["veces"] = SegundosAntes / (segundos / double(state.iterations()));
    if (const qint64 n = s.main.scalar(QStringLiteral("SELECT COUNT(*) FROM tCliente")).toLongLong(); n != LineasReplay)
        state.SkipWithError(qPrintable(QStringLiteral("faltan renglones: %1 de %2").arg(n).arg(LineasReplay)));
    const double suelo = piso(s);
    state.counters["piso_s"] = suelo;
    state.counters["x_piso"] = segundos / double(state.iterations()) / suelo;
    state.counters["pico_MB"] = pico;
    state.counters["s_por_linea"] = benchmark::Counter(double(state.iterations()) * LineasReplay,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * LineasReplay);
}

} // namespace

BENCHMARK(BM_GrabaBitacora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescargaBitacora)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
