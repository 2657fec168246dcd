// The compliance officer's batch work on a busy branch (datosbench: 200,000 customers of two
// companies sharing 100,000 keys, 1,000,000 processed and 50,000 open operations, given to half
// of the keys): the recompute of a month's profiles (the month read once, grouped by customer),
// the export of every customer of the risky customers' file, the EBR customer rows with their
// fill, and last the purge (half the customers have no operation) beside its set-based floor.
// SQLite. Each run reports customers per second.
#include "core/datamain.h"
#include "core/tests/listassincoincidencias.h"
#include "customers/consultaclteebr.h"
#include "customers/depuracltes.h"
#include "customers/perfilesmes.h"
#include "customers/usrriesgo.h"
#include "datosbench.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// The screening answers at once: what is measured is the walk, not the lists.
using SinListas = ListasSinCoincidencias;

void porSegundo(benchmark::State &state, double clientes)
{
    state.counters["clientes/s"] = benchmark::Counter(clientes, benchmark::Counter::kIsRate);
}

// The purge's floor: the same checks and deletes as set-based statements on a copy of the same
// data, the leaving keys staged once, the journal lines (every column of each row) written in
// one go, all in one transaction.
int depuraPiso(const db::Database &bd, const QString &bitacora)
{
    const QString evidencia = QStringLiteral(
        "c.ClaveCliente <> '10000000' AND NOT EXISTS (SELECT 1 FROM tMovtos m WHERE m.ClaveCliente = "
        "c.ClaveCliente) AND NOT EXISTS (SELECT 1 FROM tProces p WHERE p.ClaveCliente = c.ClaveCliente) AND NOT "
        "EXISTS (SELECT 1 FROM tMovtos m WHERE m.ClteRel = c.ClaveCliente) AND NOT EXISTS (SELECT 1 FROM tProces p "
        "WHERE p.ClteRel = c.ClaveCliente) AND NOT EXISTS (SELECT 1 FROM tRelCltes r WHERE r.ClaveCliente = "
        "c.ClaveCliente OR r.ClaveClienteRel = c.ClaveCliente) AND NOT EXISTS (SELECT 1 FROM tRelevan a WHERE "
        "a.ClaveCliente = c.ClaveCliente) AND NOT EXISTS (SELECT 1 FROM tUsrDetecBloq b WHERE b.ClaveCliente = "
        "c.ClaveCliente)");
    QSqlQuery q(bd.qt());
    q.exec(QStringLiteral("BEGIN"));
    q.exec(QStringLiteral("CREATE TEMP TABLE salen (NumEmp INTEGER, ClaveCliente TEXT, PRIMARY KEY (NumEmp, "
                          "ClaveCliente))"));
    q.exec(QStringLiteral("INSERT INTO salen SELECT c.NumEmp, c.ClaveCliente FROM tCliente c WHERE ") + evidencia);
    QByteArray lineas;
    q.exec(QStringLiteral("SELECT c.* FROM tCliente c JOIN salen s ON s.NumEmp = c.NumEmp AND s.ClaveCliente = "
                          "c.ClaveCliente"));
    int filas = 0;
    while (q.next()) {
        QStringList campos;
        for (int i = 0; i < q.record().count(); ++i)
            campos << q.record().fieldName(i) << q.value(i).toString();
        lineas += ('"' + campos.join(QStringLiteral("\",\"")) + QStringLiteral("\"\r\n")).toLatin1();
        ++filas;
    }
    for (const char *t : {"tImagenes", "tActividades", "tDomicilios", "tIdentificaciones", "tTelefonos",
                          "tRelCltesPers", "tPerfilCltes", "tDetenCont", "tCliente"})
        q.exec(QStringLiteral("DELETE FROM %1 WHERE EXISTS (SELECT 1 FROM salen s WHERE s.NumEmp = %1.NumEmp AND "
                              "s.ClaveCliente = %1.ClaveCliente)")
                   .arg(QString::fromLatin1(t)));
    QFile archivo(bitacora);
    archivo.open(QIODevice::WriteOnly | QIODevice::Append);
    archivo.write(lineas);
    archivo.close();
    q.exec(QStringLiteral("DROP TABLE salen"));
    q.exec(QStringLiteral("COMMIT"));
    return filas;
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

    // The floor purges a copy of the same data.
    const QString copia = inst->datos() + QStringLiteral("/TavrinPiso.db");
    bd.exec(QStringLiteral("VACUUM INTO '%1'").arg(copia));
    const db::Database piso = db::Database::open(QStringLiteral("piso"), db::ConnectionSpec::sqlite(copia, true));
    int purgadosPiso = 0;
    benchmark::RegisterBenchmark("DepuraClientes/piso-sentencias",
                                 [&](benchmark::State &state) {
                                     for (auto _ : state)
                                         purgadosPiso =
                                             depuraPiso(piso, inst->carpeta.filePath(QStringLiteral("piso.csv")));
                                     porSegundo(state, datosbench::Clientes);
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
    std::printf("risky customers written: %d; EBR lines: %d; purged: %d (floor %d)\n", escritos, lineas, purgados,
                purgadosPiso);
    benchmark::Shutdown();
    dm.PonServicioListas(nullptr);
    setDmMain(nullptr);
    db::Database::closeAll();
    return 0;
}
