// The companies' ledgers on a busy house: 300 transfer companies in two currencies over
// 1,000,000 ledger rows from January 2023 to November 2024, closed monthly up to October 2024.
// The statement of every company for November (its opening balances read from the first close
// and the ledger up to the day before, and the month's rows written to the work table) and the
// close of November, each beside its floor: one grouped sum per company and currency of the
// same rows as a single statement. The plans of the ledger reads are printed: SQLite walks
// CompanyKey per company and currency, PostgreSQL prefers a parallel scan of the ledger for
// sums over every company. SQLite always;
// PostgreSQL when TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one).
#include "basesbench.h"
#include "common/inifile.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/transaction.h"
#include "core/schema/actualizaesquema.h"
#include "core/schema/esquema.h"
#include "datosbench.h"
#include "orders/cierrecompanias.h"
#include "orders/estadoscompanias.h"
#include "platform/aliasstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int Companias = 300;
constexpr int Movimientos = 1000000;
const QDate kPrimerDia(2023, 1, 1);
const QDate kUltimoCierre(2024, 10, 31);
const QDate kInicio(2024, 11, 1), kFin(2024, 11, 30);

// Many rows in multi-row statements: a million single inserts would take PostgreSQL minutes.
void enLotes(const db::Database &bd, const QString &tabla, const QStringList &columnas, int filas,
             const std::function<QVariantList(int)> &fila)
{
    db::Transaction t(bd);
    db::BatchInsert lote(bd, tabla, columnas);
    for (int i = 0; i < filas; ++i)
        lote.add(fila(i));
    lote.finish();
    t.commit();
}

void llena(const db::Database &bd)
{
    for (const db::TableDef &tabla : esquema::tablas(db::names::Main))
        bd.dropTable(tabla.name);
    esquema::creaTablas(bd, db::names::Main);
    bd.exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa, FecIniOps) VALUES (1, 'Casa de Cambio', "
                           "'2023-01-01'), (2, 'Sucursal Norte', '2023-01-01')"));
    datosbench::inserta(bd, QStringLiteral("INSERT INTO tBancos (NumeroBanco, Banco, EsPagoEnvios) VALUES (?, ?, 1)"),
                        Companias, [](int i) {
                            return QVariantList{i + 1, QStringLiteral("ENVIOS %1").arg(i + 1)};
                        });
    // Every company moves both currencies every day; a ninth of the rows belong to the other
    // house company, a few are cancelled or left out of the statements.
    const int dias = int(kPrimerDia.daysTo(kFin)) + 1;
    enLotes(bd, QStringLiteral("tInEgCompany"),
            {QStringLiteral("NumEmp"), QStringLiteral("Numero"), QStringLiteral("NumeroCompany"),
             QStringLiteral("NumeroDivisa"), QStringLiteral("Tipo"), QStringLiteral("Cotizacion"),
             QStringLiteral("Cantidad"), QStringLiteral("Fecha"), QStringLiteral("Cancelado"),
             QStringLiteral("AfectaEdoCta")},
            Movimientos, [dias](int i) {
                const int divisa = (i / Companias) % 2;
                return QVariantList{i % 9 == 0 ? 2 : 1,
                                    i + 1,
                                    i % Companias + 1,
                                    divisa,
                                    i % 3 == 0 ? QStringLiteral("E") : QStringLiteral("I"),
                                    divisa == 0 ? 1.0 : 17.0 + (i % 20) / 10.0,
                                    100.0 + i % 50,
                                    kPrimerDia.addDays((i / (2 * Companias)) % dias).toString(Qt::ISODate),
                                    int(i % 97 == 0),
                                    int(i % 89 != 0)};
            });
    // The monthly balances of every close so far.
    QList<QDate> cierres;
    for (QDate d(2023, 1, 31); d <= kUltimoCierre; d = QDate(d.year(), d.month(), 1).addMonths(2).addDays(-1))
        cierres << d;
    enLotes(bd, QStringLiteral("tSalCompay"),
            {QStringLiteral("NumEmp"), QStringLiteral("NumeroCompany"), QStringLiteral("NumeroDivisa"),
             QStringLiteral("FecUltDiaMesCierre"), QStringLiteral("Saldo"), QStringLiteral("Cotizacion")},
            int(cierres.size()) * Companias * 2 * 2, [&](int i) {
                const int divisa = i % 2, compania = (i / 2) % Companias + 1, empresa = (i / (2 * Companias)) % 2 + 1;
                return QVariantList{empresa,          compania,
                                    divisa,           cierres.at(i / (4 * Companias)).toString(Qt::ISODate),
                                    1000.0 + i % 700, divisa == 0 ? 1.0 : 17.5};
            });
}

// The data folder the program starts on: its settings pointing at the database, the close
// of October recorded.
struct Instalacion
{
    QTemporaryDir carpeta;
    QString ini() const { return carpeta.filePath(QStringLiteral("Tavrin.INI")); }
    QString datos() const { return carpeta.filePath(QStringLiteral("DataBase")); }

    explicit Instalacion(const db::ConnectionSpec &spec)
    {
        QDir().mkpath(datos());
        TIniFile(ini()).WriteString(QStringLiteral("Control"), QStringLiteral("DataBasePath"), datos());
        if (spec.backend == db::Backend::PostgreSQL) {
            AliasDestino d;
            d.tipo = AliasDestino::Tipo::PostgreSQL;
            d.host = spec.host;
            d.puerto = spec.port;
            d.usuario = spec.user;
            d.baseDatos = spec.database;
            AliasStore(ini()).escribe(QStringLiteral("TavrinDb"), d);
        }
        const QString pravedb = datos() + QStringLiteral("/Pravedb.zel");
        esquema::MarcaActualizacionesHechas(pravedb, ini());
        TIniFile(pravedb).WriteString(QStringLiteral("Control"), QStringLiteral("FecUltCierreCompany"),
                                      kUltimoCierre.toString(QStringLiteral("dd/MM/yyyy")));
    }
};

void plan(const db::Database &bd, const QString &sql)
{
    bd.forEach(
        (bd.backend() == db::Backend::SQLite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) +
            sql,
        {}, [](const QSqlQuery &q) {
            std::printf("  plan: %s\n", qPrintable(q.value(q.record().count() - 1).toString()));
        });
}

const QString kSuma = QStringLiteral("SUM(CASE WHEN Tipo = 'I' THEN Cantidad ELSE -Cantidad END), SUM(CASE WHEN Tipo "
                                     "= 'I' THEN Cantidad * Cotizacion ELSE -(Cantidad * Cotizacion) END)");

// One grouped sum per company and currency of the rows the statement reads (the ledger up to
// the end of the month, the opening and the period), and of those the close reads (the month's,
// of every house company).
QString pisoEstado()
{
    return QStringLiteral("SELECT NumeroCompany, NumeroDivisa, ") + kSuma +
           QStringLiteral(" FROM tInEgCompany WHERE NumEmp = 1 AND NumeroDivisa IN (0, 1) AND Fecha <= '2024-11-30' "
                          "AND Cancelado = 0 AND AfectaEdoCta = 1 GROUP BY NumeroCompany, NumeroDivisa");
}

QString pisoCierre()
{
    return QStringLiteral("SELECT NumEmp, NumeroCompany, NumeroDivisa, ") + kSuma +
           QStringLiteral(" FROM tInEgCompany WHERE NumeroDivisa IN (0, 1) AND Fecha >= '2024-11-01' AND Fecha <= "
                          "'2024-11-30' AND Cancelado = 0 AND AfectaEdoCta = 1 GROUP BY NumEmp, NumeroCompany, "
                          "NumeroDivisa");
}

int corre(const db::Database &bd, const QString &sql)
{
    int filas = 0;
    bd.forEach(sql, {}, [&](const QSqlQuery &) { ++filas; });
    return filas;
}

const EstadosCompanias::Eleccion kEleccion{
    EstadosCompanias::EdoEnvios, true, -1, kInicio, kFin, QStringLiteral("01/11/2024"), QStringLiteral("30/11/2024")};

int estado(TdmMain &dm)
{
    dm.dbMain().exec(QStringLiteral("DELETE FROM tTempECCompany"));
    return EstadosCompanias::Prepara(dm, kEleccion);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BasesBench bases(QStringLiteral("Tavrin.db"), QStringLiteral("companias_bench"));
    for (const auto &[nombre, spec] : bases.bases) {
        const Instalacion inst(spec);
        db::ConnectionSpec destino = spec;
        if (spec.backend == db::Backend::SQLite)
            destino = db::ConnectionSpec::sqlite(inst.datos() + QStringLiteral("/Tavrin.db"), true);
        {
            const db::Database bd = db::Database::open(QStringLiteral("bench.prepara"), destino);
            llena(bd);
        }
        db::Database::close(QStringLiteral("bench.prepara"));
        TdmMain dm;
        dm.dmMainCreate(inst.carpeta.filePath(QStringLiteral("Tavrin")));
        if (dm.InicioFallido) {
            std::fprintf(stderr, "%s: el inicio falló\n", qPrintable(nombre));
            return 1;
        }
        setDmMain(&dm);
        dm.EmpresaActiva = 1;
        const db::Database bd = dm.dbMain();
        bd.exec(QStringLiteral("ANALYZE"));
        std::printf("%s: the statement's ledger read up to the day before the period\n", qPrintable(nombre));
        plan(bd, QStringLiteral("SELECT m.NumeroCompany, m.NumeroDivisa, ") + kSuma +
                     QStringLiteral(" FROM tInEgCompany m WHERE m.NumEmp = 1 AND m.NumeroDivisa IN (0, 1) AND "
                                    "m.Fecha <= '2024-10-31' AND m.Cancelado = 0 AND m.AfectaEdoCta = 1 AND "
                                    "m.NumeroCompany IN (SELECT NumeroBanco FROM tBancos WHERE EsPagoEnvios = 1) "
                                    "GROUP BY m.NumeroCompany, m.NumeroDivisa"));
        std::printf("%s: the statement's period rows\n", qPrintable(nombre));
        plan(bd, QStringLiteral("SELECT m.Numero FROM tInEgCompany m WHERE m.NumEmp = 1 AND m.NumeroDivisa IN (0, 1) "
                                "AND m.Fecha >= '2024-11-01' AND m.Fecha <= '2024-11-30' AND m.Cancelado = 0 AND "
                                "m.AfectaEdoCta = 1 AND m.NumeroCompany IN (SELECT NumeroBanco FROM tBancos WHERE "
                                "EsPagoEnvios = 1)"));
        std::printf("%s: the close's ledger read\n", qPrintable(nombre));
        plan(bd, QStringLiteral("SELECT NumEmp, NumeroCompany, NumeroDivisa, ") + kSuma +
                     QStringLiteral(" FROM tInEgCompany WHERE NumeroDivisa IN (0, 1) AND Fecha >= '2024-11-01' AND "
                                    "Fecha <= '2024-11-30' AND Cancelado = 0 AND AfectaEdoCta = 1 AND NumeroCompany "
                                    "IN (SELECT NumeroBanco FROM tBancos WHERE EsPagoEnvios = 1 OR EsServicios = 1) "
                                    "AND NumEmp IN (SELECT NumEmp FROM tEmpresa) GROUP BY NumEmp, NumeroCompany, "
                                    "NumeroDivisa"));
        std::printf("%s: %d statement rows, floors of %d and %d groups\n", qPrintable(nombre), estado(dm),
                    corre(bd, pisoEstado()), corre(bd, pisoCierre()));
        const CierreClientes::Mes mes = CierreCompanias::MesACerrar(dm, QDate(2024, 12, 2));
        if (mes.primero != kInicio) {
            std::fprintf(stderr, "%s: el mes a cerrar no es noviembre\n", qPrintable(nombre));
            return 1;
        }
        benchmark::RegisterBenchmark((nombre + QStringLiteral("/estado-todas")).toStdString().c_str(),
                                     [&dm](benchmark::State &s) {
                                         for (auto _ : s)
                                             benchmark::DoNotOptimize(estado(dm));
                                     })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((nombre + QStringLiteral("/piso-estado")).toStdString().c_str(),
                                     [bd](benchmark::State &s) {
                                         for (auto _ : s)
                                             benchmark::DoNotOptimize(corre(bd, pisoEstado()));
                                     })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((nombre + QStringLiteral("/cierre")).toStdString().c_str(),
                                     [&dm, mes](benchmark::State &s) {
                                         for (auto _ : s) {
                                             CierreCompanias::Cierra(dm, mes);
                                             s.PauseTiming();
                                             CierreCompanias::Revierte(dm);
                                             s.ResumeTiming();
                                         }
                                     })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((nombre + QStringLiteral("/piso-cierre")).toStdString().c_str(),
                                     [bd](benchmark::State &s) {
                                         for (auto _ : s)
                                             benchmark::DoNotOptimize(corre(bd, pisoCierre()));
                                     })
            ->Unit(benchmark::kMillisecond);
        // A reporter of each run's own: the library's default one does not survive a second run.
        benchmark::ConsoleReporter informe(benchmark::ConsoleReporter::OO_None);
        benchmark::RunSpecifiedBenchmarks(&informe);
        benchmark::ClearRegisteredBenchmarks();
        setDmMain(nullptr);
    }
    benchmark::Shutdown();
    return 0;
}
