// The PEP-list search as the screening uses it: F01BuscaPEP of libBuscKorvelDb.so, loaded with
// dlopen, against 1,000,000 rows of the vendor's table on PostgreSQL (through its ODBC driver,
// in place of SQL Server), with the index on the compared form of the name. 10,000 look-ups of
// names on the list and 10,000 of names that are not, each call timed: median and 99th
// percentile per call. Needs TAVRIN_TEST_PG_HOST/PORT/USER (scripts/bench starts a server).
#include "listakorveldb.h"
#include "pepsearch/busckorveldb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>

namespace {

using namespace listakorveldb;

constexpr int Filas = 1000000;
constexpr int Busquedas = 10000;

TF01BuscaPEP g_F01BuscaPEP = nullptr;

// Row i of the list holds "PERSONA <i> PATERNO<i mod 1000> MATERNO<i mod 97>"; the look-ups
// write it in small letters with an accent, as a till would.
QByteArray NombreDeFila(int i)
{
    const QString nombre = QStringLiteral("Persona %1 Paternó%2 Materno%3").arg(i).arg(i % 1000).arg(i % 97);
    QByteArray ansi = nombre.toLatin1(); // Latin-1 and Windows-1252 agree on these letters
    return ansi;
}

void MideBusquedas(benchmark::State &state, int desde)
{
    std::vector<QByteArray> nombres;
    nombres.reserve(Busquedas);
    QRandomGenerator azar(20240517 + desde);
    for (int i = 0; i < Busquedas; ++i)
        nombres.push_back(NombreDeFila(desde + azar.bounded(Filas)));
    const int esperado = desde == 1 ? BUSCAPEP_ENCONTRADO : BUSCAPEP_NO_ENCONTRADO;
    std::vector<double> micros;
    micros.reserve(Busquedas);
    size_t n = 0;
    for (auto _ : state) {
        const char *salidas[4];
        const auto inicio = std::chrono::steady_clock::now();
        const int32_t r = g_F01BuscaPEP(nombres[n++ % nombres.size()].constData(), &salidas[0], &salidas[1],
                                        &salidas[2], &salidas[3]);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count());
        if (r != esperado) {
            state.SkipWithError(qPrintable(QStringLiteral("respuesta %1: %2").arg(r).arg(salidas[0])));
            break;
        }
    }
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["mediana_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("TAVRIN_TEST_PG_HOST")) {
        std::printf("PostgreSQL not configured (TAVRIN_TEST_PG_HOST): PEP-list search not measured\n");
        return 0;
    }
    const QString controlador = ControladorPostgreSQL();
    if (controlador.isEmpty()) {
        std::fprintf(stderr, "PostgreSQL's ODBC driver (odbc-postgresql) is missing\n");
        return 1;
    }
    const QString usuario = QStringLiteral("pep_bench_%1").arg(QCoreApplication::applicationPid());
    // The library reads the INI file of the program that loads it, and the installation key beside it.
    const QString ini = rutaIniDelPrograma();
    const QString llave = QFileInfo(ini).absoluteDir().filePath(QStringLiteral("Tavrin.key"));
    const bool habiaLlave = QFile::exists(llave);
    bool ok = PreparaLista(usuario, Filas);
    void *libreria = nullptr;
    if (ok) {
        ConfiguraLibreria(ini, usuario, controlador);
        libreria = dlopen(TAVRIN_LIBBUSCKORVELDB, RTLD_NOW | RTLD_LOCAL);
        g_F01BuscaPEP = libreria ? reinterpret_cast<TF01BuscaPEP>(dlsym(libreria, "F01BuscaPEP")) : nullptr;
        ok = g_F01BuscaPEP != nullptr;
        if (!ok)
            std::fprintf(stderr, "%s\n", dlerror());
    }
    if (ok) {
        const char *salidas[4];
        ok = g_F01BuscaPEP(NombreDeFila(1).constData(), &salidas[0], &salidas[1], &salidas[2], &salidas[3]) ==
             BUSCAPEP_ENCONTRADO; // connects
        if (!ok)
            std::fprintf(stderr, "first search failed: %s\n", salidas[0]);
    }
    if (ok) {
        benchmark::RegisterBenchmark("F01BuscaPEP/presentes", [](benchmark::State &s) { MideBusquedas(s, 1); })
            ->Iterations(Busquedas)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("F01BuscaPEP/ausentes", [](benchmark::State &s) { MideBusquedas(s, Filas + 1); })
            ->Iterations(Busquedas)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RunSpecifiedBenchmarks();
    }
    if (libreria)
        dlclose(libreria);
    QuitaLista(usuario);
    QFile::remove(ini);
    QFile::remove(ini + QStringLiteral(".lock"));
    if (!habiaLlave)
        QFile::remove(llave);
    return ok ? 0 : 1;
}
