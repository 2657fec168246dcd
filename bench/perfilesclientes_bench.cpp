// The compliance officer's batch work on a busy branch (datosbench: 200,000 customers of two
// companies sharing 100,000 keys, 1,000,000 processed and 50,000 open operations, given to half
// of the keys): the recompute of a month's profiles (the month read once, grouped by customer),
// the export of every customer of the risky customers' file, the EBR customer rows with their
// fill, and last the purge (half the customers have no operation). SQLite. Each run reports
// customers per second.
#include "core/datamain.h"
#include "core/tests/listassincoincidencias.h"
#include "customers/consultaclteebr.h"
#include "customers/depuracltes.h"
#include "customers/perfilesmes.h"
#include "customers/usrriesgo.h"
#include "datosbench.h"

#include <QApplication>
#include <QBuffer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// The screening answers at once: what is measured is the walk, not the lists.
using SinListas = ListasSinCoincidencias;

void porSegundo(benchmark::State &state, double clientes)
{
    state.counters["clientes/s"] = benchmark::Counter(clientes, benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const auto inst = datosbench::prepara(true);
    const db::Database bd = db::Database::open(
        db::names::Main, db::ConnectionSpec::sqlite(inst->datos() + QStringLiteral("/Tavrin.db"), true));
    // Every operation to one of the even keys: the odd ones never operated.
    for (const char *t : {"tProces", "tMovtos"})
        bd.exec(QStringLiteral("UPDATE %1 SET ClaveCliente = CAST(10000001 + 2 * (Folio % 50000) AS TEXT)")
                    .arg(QString::fromLatin1(t)));
    bd.exec(QStringLiteral("UPDATE tDivisas SET CotizCompra = 17.5, LimConsInu = 1000, LimRelevant = 5000 WHERE "
                           "NumeroDivisa = 1"));
    bd.exec(QStringLiteral("ANALYZE"));

    TdmMain dm;
    dm.EmpresaActiva = 1;
    dm.NombreComputadora = QStringLiteral("BENCH");
    dm.ClaveEmpActual = QStringLiteral("ADMIN");
    dm.RutaAplicacion = inst->carpeta.path() + QLatin1Char('/');
    dm.RutaBaseDatos = inst->datos();
    dm.RutaBitacora = inst->carpeta.filePath(QStringLiteral("Bitacora"));
    QDir().mkpath(dm.RutaBitacora);
    dm.Pref.UtiLiIdInu = 0; // every operation counts, so every customer with one writes its row
    SinListas listas;
    dm.PonServicioListas(&listas);
    setDmMain(&dm);

    const QDate fin(2024, 3, 31);
    PerfilesMes::Resultado perfiles;
    benchmark::RegisterBenchmark("PerfilesMes/Recalcula/marzo-2024",
                                 [&](benchmark::State &state) {
                                     for (auto _ : state)
                                         perfiles = PerfilesMes::Recalcula(dm, fin, PerfilesMes::LeeValoresDolar(dm));
                                     porSegundo(state, perfiles.clientes);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);

    int escritos = 0;
    benchmark::RegisterBenchmark("UsrRiesgo/Exporta/todos",
                                 [&](benchmark::State &state) {
                                     for (auto _ : state) {
                                         QBuffer archivo;
                                         archivo.open(QIODevice::WriteOnly);
                                         escritos = UsrRiesgo::Exporta(dm, archivo, {}, QDate(2024, 3, 31));
                                     }
                                     porSegundo(state, double(datosbench::Clientes) / 2);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);

    int lineas = 0;
    benchmark::RegisterBenchmark("ConsultaClte/UsuariosEBR/todos",
                                 [&](benchmark::State &state) {
                                     for (auto _ : state) {
                                         ConsultaClte::SentenciaEBR s;
                                         ConsultaClte::DameSQLUsuariosEBR(false, s, QDate(2024, 3, 1), fin);
                                         ConsultaClte::ContextoEBR ctx(dm);
                                         lineas = 0;
                                         bd.forEach(s.sql, s.params, [&](const QSqlQuery &q) {
                                             ConsultaClte::RCR_EBR_USR r;
                                             ConsultaClte::LlenaRegistroEBRUsuario(r, q, ctx);
                                             ++lineas;
                                         });
                                     }
                                     porSegundo(state, lineas);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);

    int purgados = 0;
    benchmark::RegisterBenchmark("DepuraClientes/Depura/mitad-sin-operaciones",
                                 [&](benchmark::State &state) {
                                     for (auto _ : state)
                                         purgados = DepuraClientes::Depura(dm, dm.ClaveEmpActual);
                                     porSegundo(state, datosbench::Clientes);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);

    benchmark::RunSpecifiedBenchmarks();
    std::printf("profiles: %d customers, %d rows written, %d without operations, %d not recomputed\n",
                perfiles.clientes, perfiles.calculados, perfiles.borrados, perfiles.sinCalcular);
    std::printf("risky customers written: %d; EBR lines: %d; purged: %d\n", escritos, lineas, purgados);
    benchmark::Shutdown();
    dm.PonServicioListas(nullptr);
    setDmMain(nullptr);
    db::Database::closeAll();
    return 0;
}
