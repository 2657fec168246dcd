// The own layout of the operations export for a month of 300,000 and of 600,000 operations
// (20,000 customers, 8 currencies, every day closed), the gathering into the transfer table and
// the writing timed apart, each beside its floor in the same run: the gathering against the same
// rows read by one SELECT and written by one prepared INSERT in one transaction (at most 3 times),
// the writing against one plain write of the same bytes (at most 8 times); twice the operations
// take at most 2.2 times as long. SQLite always; PostgreSQL for the main database when
// TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one). The transfer database is
// this computer's SQLite file, as in the program.
#include "basesbench.h"
#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "datosbench.h"
#include "interchange/exportaoperaciones.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

constexpr int kOperaciones = 300000;
constexpr int kClientes = 20000;
constexpr int kDivisas = 8;
// llena spreads the operations over the 31 days of March, so this period takes in every one of
// them.
const ExportaOperaciones::Periodo kMes{QDate(2024, 3, 1), QDate(2024, 3, 31)};

// Seconds of one run at a single size: the two timed steps, each followed by the floor that main
// divides it by.
struct Medida
{
    double reune = 0, pisoReune = 0, escribe = 0, pisoEscribe = 0;
};
// Filled by exporta and read by main after the benchmarks end, keyed by database label and then by
// number of operations.
std::map<std::string, std::map<int, Medida>> g_medidas;

// Fifteen columns, in the order of the VALUES list in llena. pisoReune removes the text ",
// FechaProceso" and counts on fourteen being left, so a column added or dropped here needs its
// placeholders changed in both INSERTs, and the loop bound in pisoReune as well.
const char *const kColumnas = "NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cotizacion, Cantidad, Cancelado, "
                              "ClaveEmp, ClaveCliente, Sistema, AfectaCaja, DesgloseRecibe, FechaProceso";

// `n` operations of company 1 in March, each processed by its day's close.
void llena(const db::Database &bd, int n)
{
    // Both sizes of a run use the same database, so the tables of the pass before are dropped and
    // the second size does not add to the first.
    for (const db::TableDef &t : esquema::tablas(db::names::Main))
        bd.dropTable(t.name);
    esquema::creaTablas(bd, db::names::Main);
    bd.exec("INSERT INTO tEmpresa (NumEmp, Empresa, RegistroCC, ClaveCiudad) VALUES (1, 'Casa de Cambio', '12345', "
            "'0001')");
    bd.exec("INSERT INTO tSector (ClaveSector, Sector, ClaveActividad, PermiteVtasGde, AltoRiesgo) VALUES ('01', "
            "'COMERCIO', '4610000', 0, 0)");
    bd.exec("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado, ClaveLocalidad) VALUES ('0001', 'GUADALAJARA', "
            "'114', '14039001')");
    bd.exec("DELETE FROM tDivisas");
    for (int d = 0; d <= kDivisas; ++d)
        bd.exec("INSERT INTO tDivisas (NumeroDivisa, Divisa, Simbolo, ClaveGrupo, Pagare, DivisaRel, Directo, Modulo) "
                "VALUES (?, ?, ?, ?, 0, 0, 0, 0)",
                {d, QStringLiteral("Divisa %1").arg(d), QStringLiteral("D%1").arg(d),
                 d == 0 ? QStringLiteral("1003") : QStringLiteral("1000")});
    datosbench::insertaClientes(bd, 2 * kClientes);
    bd.exec("UPDATE tCliente SET ClaveCiudad = '0001', Domicilio = 'AV. JUAREZ 100', Colonia = 'CENTRO', CP = '44100', "
            "FecNac = '1980-05-01', Genero = 1");
    datosbench::inserta(bd,
                        QStringLiteral("INSERT INTO tProces (%1) VALUES (1, ?, ?, ?, ?, ?, ?, ?, 0, 'CAJ1', ?, 0, 1, "
                                       "?, ?)")
                            .arg(QLatin1String(kColumnas)),
                        n, [](int i) {
                            // Row i is determined by its number alone. Row 45 is a V with folio
                            // 23, currency 7, 15 March at 10:45:00, rate 17.45, amount 55 and
                            // customer 10000046. Rows 44 and 45 share the folio, since i / 2 is 22
                            // for both: a folio is unique only together with its Tipo.
                            const QDate dia = QDate(2024, 3, 1).addDays(i % 31);
                            return QVariantList{i % 2 ? QStringLiteral("V") : QStringLiteral("C"),
                                                i / 2 + 1,
                                                1 + (i / 2) % kDivisas,
                                                dia.toString(Qt::ISODate),
                                                QStringLiteral("10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')),
                                                17.0 + (i % 100) / 100.0,
                                                10.0 + i % 500,
                                                QString::number(10000001 + i % kClientes),
                                                QStringLiteral("D100,2,D0.5,4"),
                                                dia.toString(Qt::ISODate)};
                        });
    // Gives the planner statistics of the rows just loaded, so the timed queries are not planned
    // without knowing the real sizes.
    bd.exec("ANALYZE");
}

double segundos(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// The gathering's floor: the month's rows by one SELECT, into the transfer table by one
// prepared INSERT, in one transaction.
double pisoReune(const db::Database &bd, const db::Database &trans)
{
    // Emptied before the clock starts: the floor holds the copy alone, not the delete of earlier
    // rows.
    trans.exec("DELETE FROM tEnvioInfo");
    QElapsedTimer t;
    t.start();
    // Without the transaction each INSERT would commit by itself, and the floor would measure one
    // commit per row.
    db::Transaction tx(trans);
    QSqlQuery lee(bd.qt());
    lee.setForwardOnly(true);
    lee.prepare(QStringLiteral("SELECT %1 FROM tProces WHERE Fecha >= ? AND Fecha <= ? AND Tipo IN ('C', 'V')")
                    .arg(QLatin1String(kColumnas))
                    .replace(QLatin1String(", FechaProceso"), QString()));
    lee.addBindValue(kMes.inicial.toString(Qt::ISODate));
    lee.addBindValue(kMes.final.toString(Qt::ISODate));
    lee.exec();
    QSqlQuery escribe(trans.qt());
    escribe.prepare(QStringLiteral("INSERT INTO tEnvioInfo (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(QLatin1String(kColumnas))
                        .replace(QLatin1String(", FechaProceso"), QString()));
    while (lee.next()) {
        for (int c = 0; c < 14; ++c)
            escribe.bindValue(c, lee.value(c));
        escribe.exec();
    }
    tx.commit();
    return segundos(t);
}

// The writing's floor: the same bytes in one plain write.
double pisoEscribe(const QByteArray &bytes, const QString &ruta)
{
    QElapsedTimer t;
    t.start();
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    return segundos(t);
}

void exporta(benchmark::State &state, const QString &etiqueta, const db::ConnectionSpec &spec, int n)
{
    const db::Database bd = db::Database::open(db::names::Main, spec);
    QTemporaryDir carpeta;
    const db::Database trans =
        db::Database::open(db::names::Trans, db::ConnectionSpec::sqlite(carpeta.filePath("KeltTrans.db"), true));
    esquema::creaTablas(trans, db::names::Trans);
    llena(bd, n);
    TdmMain dm;
    dm.EmpresaActiva = 1;
    // The registered pointer is to a local object, so it is cleared before this function returns
    // and nothing keeps the address of a dead module.
    setDmMain(&dm);
    const QString ruta = carpeta.filePath("Ops.csv");
    Medida m;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto reunion = ExportaOperaciones::Reune(dm, ExportaOperaciones::Propio, kMes);
        m.reune = segundos(t);
        t.restart();
        const ExportaOperaciones::Resultado r = ExportaOperaciones::Escribe(
            dm, ExportaOperaciones::Propio, ruta, kMes, ExportaOperaciones::LeeEmpresa(dm), kMes.final);
        m.escribe = segundos(t);
        // A complete file has one line more than the operations, 300,001 for 300,000. Anything
        // else marks the run as an error in the benchmark's report.
        if (reunion != ExportaOperaciones::Reunion::Hecha || !r.escrito || r.lineas != n + 1)
            state.SkipWithError("el archivo no quedó completo");
        // The reported time is the sum of the two steps, set by hand because the same iteration
        // also runs the floors.
        state.SetIterationTime(m.reune + m.escribe);
        state.PauseTiming();
        QFile f(ruta);
        f.open(QIODevice::ReadOnly);
        // The file is read before the call, so pisoEscribe times only the write. pisoReune empties
        // tEnvioInfo, so both floors wait until the two steps are over.
        m.pisoEscribe = pisoEscribe(f.readAll(), carpeta.filePath("piso.csv"));
        m.pisoReune = pisoReune(bd, trans);
        state.ResumeTiming();
    }
    state.counters["reune_s"] = m.reune;
    state.counters["piso_reune_s"] = m.pisoReune;
    state.counters["escribe_s"] = m.escribe;
    state.counters["piso_escribe_s"] = m.pisoEscribe;
    g_medidas[etiqueta.toStdString()][n] = m;
    setDmMain(nullptr);
    // Closed by name, so the next size opens both anew, and the SQLite file is shut before carpeta
    // deletes its folder.
    db::Database::close(db::names::Trans);
    db::Database::close(db::names::Main);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BasesBench bases(QStringLiteral("exportaoperaciones.db"), QStringLiteral("tv_bench_exportaoperaciones"));
    // The lambda runs later, in RunSpecifiedBenchmarks, when these loop variables are gone, so it
    // holds copies. With a single iteration the Medida in exporta describes the whole run; further
    // ones would overwrite it.
    for (const auto &[etiqueta, spec] : bases.bases)
        for (int n : {kOperaciones, 2 * kOperaciones})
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
            std::printf("%s %d: reunión %.2f s, piso %.2f s, %.1f veces (tope 3); escritura %.2f s, piso %.3f s, "
                        "%.1f veces (tope 8)\n",
                        etiqueta.c_str(), n, m.reune, m.pisoReune, m.reune / m.pisoReune, m.escribe, m.pisoEscribe,
                        m.escribe / m.pisoEscribe);
            // Either limit is enough to fail the program, yet the loop goes on so that every size
            // is still printed. A floor of 1.5 s allows a gathering of up to 4.5 s; equality
            // passes.
            if (m.reune > 3 * m.pisoReune || m.escribe > 8 * m.pisoEscribe)
                status = 1;
        }
        // A benchmark filter can leave one size out, and without both there is no growth to
        // compare.
        if (!medidas.count(kOperaciones) || !medidas.count(2 * kOperaciones))
            continue;
        const Medida a = medidas.at(kOperaciones), b = medidas.at(2 * kOperaciones);
        // Gathering and writing are added before dividing: 4 s and then 8 s give 2, which passes;
        // 4 s and then 9 s give 2.25, which fails.
        const double x = (b.reune + b.escribe) / (a.reune + a.escribe);
        std::printf("%s: %d operaciones tardan %.2f veces lo de %d (tope 2.2)\n", etiqueta.c_str(), 2 * kOperaciones, x,
                    kOperaciones);
        if (x > 2.2)
            status = 1;
    }
    return status;
}
