// The central link against PostgreSQL through its ODBC driver, standing in for the central
// server: a re-send of 10,000 queued statements (half inserts found missing by their locate,
// half cancellations), and a customer's central totals over 1,000,000 central operations, for
// one month and for a whole year; the cost of the probe and login of a new link beside that of
// a routine on the link kept from the one before. The main database with the queue is an
// SQLite file. Needs TAVRIN_TEST_PG_HOST/PORT (scripts/bench starts a server).
#include "core/centralsql.h"
#include "core/datamain.h"
#include "core/db/database.h"
#include "core/schema/esquema.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace db;

namespace {

constexpr int Operaciones = 1000000;
constexpr int Clientes = 10000;
constexpr int Pendientes = 10000;

TdmMain *g_dm = nullptr;
Database g_central;

void llenaCola()
{
    QList<central::Pendiente> lote;
    for (int i = 0; i < Pendientes; ++i) {
        central::Pendiente p;
        if (i % 2 == 0) {
            p.localiza = {"SELECT Folio FROM tMovtos WHERE NumSucursal = ? AND Tipo = ? AND Folio = ?",
                          {99, "C", Operaciones + i}};
            p.sentencia = {"INSERT INTO tMovtos (NumSucursal, Tipo, Folio, Fecha, Hora, NumeroDivisa, Cantidad, "
                           "Cotizacion, Importe, ClaveCliente, Cancelado)",
                           {99, "C", Operaciones + i, 20240305, "10:00:00", 1, 100.0, 17.5, 1750.0, 1}};
            p.valores = " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)";
        } else {
            p.sentencia = {"UPDATE tMovtos SET Cancelado = 1 WHERE NumSucursal = ? AND Tipo = ? AND Folio = ?",
                           {i % 20 + 1, i % 2 ? "V" : "C", i}};
            p.accion = 2;
        }
        lote.append(p);
    }
    // One row at a time, as they are queued in use.
    for (const central::Pendiente &p : lote)
        central::encola(g_dm->dbMain(), {p});
}

void BM_ReenviaPendientes(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        g_central.exec("DELETE FROM tMovtos WHERE NumSucursal = 99");
        llenaCola();
        state.ResumeTiming();
        if (!g_dm->ReenviaPendientes())
            state.SkipWithError("the re-send failed");
    }
    state.SetItemsProcessed(state.iterations() * Pendientes);
    g_central.exec("DELETE FROM tMovtos WHERE NumSucursal = 99");
}
BENCHMARK(BM_ReenviaPendientes)->Unit(benchmark::kMillisecond)->Iterations(2);

// What a routine pays for a new link: the probe and the ODBC login (the preferences' test of
// the connection always pays it; a routine only after a failure).
void BM_ConectaBDCentral(benchmark::State &state)
{
    for (auto _ : state) {
        if (!g_dm->ConectaBDCentral(false))
            state.SkipWithError("no connection");
    }
}
BENCHMARK(BM_ConectaBDCentral)->Unit(benchmark::kMillisecond);

// One routine on the link kept from the previous one: the cancellation of an operation the
// server has (always the same one, so the totals below see the same data).
void BM_CancelaOperacionCentral(benchmark::State &state)
{
    for (auto _ : state) {
        if (g_dm->CancelaOperacionCentral(2, "V", 1) != 0)
            state.SkipWithError("the cancellation failed");
    }
}
BENCHMARK(BM_CancelaOperacionCentral)->Unit(benchmark::kMillisecond);

void BM_DameAcumuladosCentral(benchmark::State &state)
{
    const QDate fin = state.range(0) == 0 ? QDate(2024, 3, 31) : QDate(2024, 12, 31);
    const QDate ini = state.range(0) == 0 ? QDate(2024, 3, 1) : QDate(2024, 1, 1);
    int cliente = 0;
    int64_t filas = 0;
    for (auto _ : state) {
        double pesosDia = 0, pesosPeriodo = 0, usdDia = 0, usdPeriodo = 0;
        bool todoEnUSD = true;
        int numOps = 0;
        cliente = cliente % Clientes + 1;
        if (g_dm->DameAcumuladosCentral(cliente, true, fin, ini, 17.5, 3000, pesosDia, pesosPeriodo, todoEnUSD, usdDia,
                                        usdPeriodo, numOps) != 0)
            state.SkipWithError("the central query failed");
        filas += numOps;
    }
    state.counters["rows_per_call"] = double(filas) / double(state.iterations());
}
BENCHMARK(BM_DameAcumuladosCentral)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("TAVRIN_TEST_PG_HOST")) {
        std::printf("PostgreSQL not configured (TAVRIN_TEST_PG_HOST): nothing to measure\n");
        return 0;
    }
    QTemporaryDir dir;
    qputenv("ODBCINI", dir.filePath("odbc.ini").toUtf8());
    const QString host = qEnvironmentVariable("TAVRIN_TEST_PG_HOST");
    const int port = qEnvironmentVariable("TAVRIN_TEST_PG_PORT").toInt();
    const QString user = qEnvironmentVariable("TAVRIN_TEST_PG_USER", "postgres");
    const QString nombre = QString("tv_central_bench_%1").arg(QCoreApplication::applicationPid());
    Database::open("admin", ConnectionSpec::postgres(host, port, user, "postgres")).exec("CREATE DATABASE " + nombre);

    int status = 0;
    {
        g_central = Database::open("central", ConnectionSpec::postgres(host, port, user, nombre));
        g_central.exec("CREATE TABLE tMovtos (NumSucursal INTEGER, Tipo VARCHAR(1), Folio INTEGER, Fecha INTEGER, "
                       "Hora VARCHAR(8), NumeroDivisa INTEGER, Cantidad DOUBLE PRECISION, Cotizacion DOUBLE PRECISION, "
                       "Importe DOUBLE PRECISION, ClaveCliente INTEGER, Cancelado INTEGER)");
        g_central.exec(QString("INSERT INTO tMovtos SELECT i %% 20 + 1, CASE WHEN i %% 2 = 0 THEN 'C' ELSE 'V' END, i, "
                               "CAST(to_char(DATE '2024-01-01' + (i %% 366), 'YYYYMMDD') AS INTEGER), '12:00:00', "
                               "i %% 3 + 1, 100 + i %% 900, 17.5, (100 + i %% 900) * 17.5, i %% %1 + 1, "
                               "CASE WHEN i %% 50 = 0 THEN 1 ELSE 0 END FROM generate_series(0, %2) AS i")
                           .arg(Clientes)
                           .arg(Operaciones - 1)
                           .replace("%%", "%"));
        // The central database's own indexes, as an installation would have them.
        g_central.exec("CREATE INDEX tMovtos_Clave ON tMovtos (NumSucursal, Tipo, Folio)");
        g_central.exec("CREATE INDEX tMovtos_Cliente ON tMovtos (ClaveCliente, Fecha)");
        g_central.exec("ANALYZE tMovtos");

        Database local = Database::open(names::Main, ConnectionSpec::sqlite(dir.filePath("Tavrin.db"), true));
        for (const char *t : {"tNoEnvSQL", "tDivisas"})
            local.createTable(esquema::tabla(names::Main, t));
        local.exec("INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo, DivisaRel) VALUES (1, 'USD', '1000', -1), "
                   "(2, 'USD viajero', '1000', 1), (3, 'EUR', '1002', -1)");

        TdmMain dm;
        g_dm = &dm;
        dm.EmpresaActiva = 7;
        dm.ControladorSQL = "PostgreSQL Unicode";
        dm.Pref.SQLServerName = QString("127.0.0.1,%1").arg(port);
        dm.Pref.SQLDBName = nombre;
        dm.Pref.SQLUID = user;
        dm.SQLUPS = "sin uso con confianza local";
        dm.PonAliasSQL();
        dm.Presentacion.estado = [](const QString &) {};
        dm.Presentacion.progreso = [](const QString &) {};
        dm.Presentacion.aviso = [](const QString &) {};
        if (!dm.ConectaBDCentral(false)) {
            std::printf("the central database cannot be reached through ODBC\n");
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
        }
        g_dm = nullptr;
        g_central = Database();
    }
    Database::close("central");
    Database::close(names::Main);
    Database::get("admin").exec("DROP DATABASE IF EXISTS " + nombre + " WITH (FORCE)");
    Database::closeAll();
    benchmark::Shutdown();
    return status;
}
