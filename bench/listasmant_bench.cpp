// The hand-kept lists' file imports, on SQLite and on PostgreSQL: the tax authority's list of
// 12,000 taxpayers read into an empty list and again over itself (each line looked up by RFC,
// then added or left as it is), and a file of 100,000 PEP lines (half new names, half names of
// the list, a few removals) read into an own PEP list of 1,000,000 persons (each line found by
// the folded name's index). Each import is timed once per run; the figure is per 1,000 lines,
// the PEP import's beside the same work as plain batched statements (its floor).
#include "compliance/lists/importapeps.h"
#include "compliance/lists/importasat.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include "datosbench.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int LineasSAT = 12000;
// Keys run from 1 to 1,000,000 and the names from PERSONA0 to PERSONA999999, so a name numbered
// 1,000,000 or more is new to the list.
constexpr int PEPsLista = 1000000;
constexpr int LineasPEP = 100000;

void creaTablas(const QString &conexion)
{
    const db::Database bd = db::Database::get(conexion);
    for (const db::TableDef &t : esquema::tablas(conexion)) {
        bd.dropTable(t.name);
        bd.createTable(t);
    }
}

// linea gives line i without its ending. The heading is extra, so lineas counts data lines, which
// is also what the figures per 1,000 divide by.
void escribe(const QString &ruta, const QByteArray &encabezado, int lineas, const std::function<QByteArray(int)> &linea)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("no se pudo escribir el archivo de prueba");
    f.write(encabezado + "\r\n");
    for (int i = 0; i < lineas; ++i)
        f.write(linea(i) + "\r\n");
}

// The commas spread the name over three columns of the file; callers that need the stored form
// turn them into spaces, so 7 gives PERSONA7 PEREZ LOPEZ on both sides of the comparison.
QByteArray nombrePEP(int i)
{
    return "PERSONA" + QByteArray::number(i) + ",PEREZ,LOPEZ";
}

// 600 ms for 12,000 lines give 600 / 12 = 50. The timer is read and keeps running.
double msPorMil(QElapsedTimer &t, int lineas)
{
    return double(t.nsecsElapsed()) / 1e6 / (lineas / 1000.0);
}

// The PEP file's work as plain statements on the same list, rolled back: the names looked up
// 500 to a statement on the folded index, the listed persons changed 500 to an UPDATE joined
// to their values, the removals deleted by key lists and the new persons inserted many to a
// statement. Milliseconds per 1,000 lines.
double pisoPEPs(const db::Database &bd)
{
    QElapsedTimer t;
    t.start();
    db::Transaction tx(bd);
    // The same expression stands in the SELECT list and in the IN test, so the map's keys are the
    // folded names. They are found again by toLower, which needs the database to fold these plain
    // ASCII names to the same lower case.
    const QString plegado = bd.dialect().foldedSql(QStringLiteral("NombrePEPs"));
    QHash<QString, qint64> claves;
    QStringList nombres;
    // Repeats the names of the file main writes, so floor and import look up the same persons.
    // Even i picks a listed one: i = 2 gives PERSONA14, whose key is 15. The largest, 99,998 * 7 =
    // 699,986, stays below a million, so no person comes up twice; odd i starts at PERSONA1000001.
    for (int i = 0; i < LineasPEP; ++i)
        nombres << QString::fromLatin1(nombrePEP(i % 2 == 0 ? i * 7 % PEPsLista : PEPsLista + i)).replace(u',', u' ');
    for (qsizetype i = 0; i < nombres.size(); i += 500) {
        QVariantList parte;
        for (const QString &n : nombres.mid(i, 500))
            parte << n.toLower();
        bd.forEach(QStringLiteral("SELECT ClavePersona, %1 FROM tPEPsLocal WHERE %1 IN (%2)")
                       .arg(plegado, QStringList(parte.size(), QStringLiteral("?")).join(u',')),
                   parte, [&](const QSqlQuery &q) { claves.insert(q.value(1).toString(), q.value(0).toLongLong()); });
    }
    const QDate hoy = QDate::currentDate(), nacimiento(1970, 3, 5);
    QVariantList cambios, bajas;
    // Sends what has gathered, one row per seven values, and empties the list. The closing call
    // may find nothing pending, and a values table needs at least one row.
    const auto cambia = [&] {
        if (cambios.isEmpty())
            return;
        bd.exec(QStringLiteral("UPDATE tPEPsLocal SET Cargo = v.column2, Ciudad = v.column3, Pais = v.column4, RFC = "
                               "v.column5, FecUltAct = v.column6, FecNac = v.column7 FROM %1 AS v WHERE "
                               "tPEPsLocal.ClavePersona = v.column1")
                    .arg(db::valuesTable(int(cambios.size() / 7),
                                         {"INTEGER", "TEXT", "TEXT", "TEXT", "TEXT", "VARCHAR(10)", "VARCHAR(10)"})),
                cambios);
        cambios.clear();
    };
    db::BatchInsert altas(
        bd, QStringLiteral("tPEPsLocal"),
        {"ClavePersona", "NombrePEPs", "Cargo", "Ciudad", "Pais", "RFC", "FecUltAct", "FecNac", "Sistema"});
    // 2,100,000, well above the list's highest key of 1,000,000, so the keys of the new persons
    // cannot collide.
    qint64 siguiente = 2 * PEPsLista + LineasPEP;
    for (int i = 0; i < LineasPEP; ++i) {
        const auto it = claves.constFind(nombres.at(i).toLower());
        // Of the 100,000 lines, 1,000 are removals, 49,000 changes and 50,000 additions, the same
        // split as in the file. Removal lines are even, so their persons are on the list.
        if (i % 100 == 0) {
            if (it != claves.cend())
                bajas << *it;
        } else if (it != claves.cend()) {
            // Seven values in the order of the columns in cambia's UPDATE, with the key first; a
            // batch goes out at 3,500 values, that is 500 rows.
            cambios << *it << "DIPUTADO"
                    << "PUEBLA"
                    << "MEXICO"
                    << "PELP700305AB1" << hoy << nacimiento;
            if (cambios.size() >= 500 * 7)
                cambia();
        } else {
            altas.add(
                {siguiente++, nombres.at(i), "DIPUTADO", "PUEBLA", "MEXICO", "PELP700305AB1", hoy, nacimiento, false});
        }
    }
    // The last short batches go out before the rollback; without these calls part of the work
    // would be missing from the floor.
    cambia();
    altas.finish();
    db::inBatches(bd, QStringLiteral("DELETE FROM tPEPsLocal WHERE ClavePersona IN (%1)"), {}, bajas);
    tx.rollback();
    // Read after the rollback, so undoing the work is included in the figure.
    return msPorMil(t, LineasPEP);
}

// The tax list's file as plain statements on the same list, rolled back: the RFCs looked up 500
// to a statement on their index, the new taxpayers inserted many to a statement (on a list that
// already holds them, nothing is written). Milliseconds per 1,000 lines.
double pisoSAT(const db::Database &bd)
{
    QElapsedTimer t;
    t.start();
    db::Transaction tx(bd);
    QSet<QString> existentes;
    QStringList rfcs;
    // Must build the same RFCs as the file written in main: i = 1234 gives AAA101234X34 in both.
    for (int i = 0; i < LineasSAT; ++i)
        rfcs << QStringLiteral("AAA%1X%2").arg(100000 + i).arg(i % 100, 2, 10, QLatin1Char('0'));
    for (qsizetype i = 0; i < rfcs.size(); i += 500) {
        const QStringList parte = rfcs.mid(i, 500);
        bd.forEach(QStringLiteral("SELECT RFC, ClavePersona, Estatus, Contribuyente FROM tContribuyentes WHERE "
                                  "Eliminado = 0 AND RFC IN (%1)")
                       .arg(QStringList(parte.size(), QStringLiteral("?")).join(u',')),
                   QVariantList(parte.cbegin(), parte.cend()),
                   [&](const QSqlQuery &q) { existentes.insert(q.value(0).toString()); });
    }
    db::BatchInsert altas(bd, QStringLiteral("tContribuyentes"),
                          {"Contribuyente", "RFC", "Estatus", "Observaciones", "FecUltAct", "Sistema", "Eliminado"});
    const QDate hoy = QDate::currentDate();
    for (int i = 0; i < LineasSAT; ++i)
        if (!existentes.contains(rfcs.at(i)))
            altas.add({QStringLiteral("CONTRIBUYENTE %1 SA DE CV").arg(i), rfcs.at(i),
                       i % 10 == 0 ? QStringLiteral("DEFINITIVO") : QStringLiteral("PRESUNTO"),
                       QStringLiteral("500-05-2024-%1 DE FECHA 01/02/2024").arg(i), hoy, false, false});
    altas.finish();
    tx.rollback();
    return msPorMil(t, LineasSAT);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir carpeta;
    struct Motor
    {
        QString nombre;
        db::ConnectionSpec sat, peps;
    };
    std::vector<Motor> motores{{QStringLiteral("sqlite"),
                                db::ConnectionSpec::sqlite(carpeta.filePath(QStringLiteral("ListaSAT.db")), true),
                                db::ConnectionSpec::sqlite(carpeta.filePath(QStringLiteral("ListaPEPs.db")), true)}};
    std::optional<db::ConnectionSpec> admin;
    const QString prefijo = QStringLiteral("listasmant_bench_%1").arg(QCoreApplication::applicationPid());
    // The PostgreSQL round depends on the environment; without a host, admin stays empty and the
    // dropping of databases at the end is skipped with it.
    if (!qEnvironmentVariableIsEmpty("TAVRIN_TEST_PG_HOST")) {
        admin = db::ConnectionSpec::postgres(qEnvironmentVariable("TAVRIN_TEST_PG_HOST"),
                                             qEnvironmentVariable("TAVRIN_TEST_PG_PORT").toInt(),
                                             qEnvironmentVariable("TAVRIN_TEST_PG_USER", "postgres"), "postgres");
        Motor pg{QStringLiteral("postgresql"), *admin, *admin};
        pg.sat.database = prefijo + QStringLiteral("_sat");
        pg.peps.database = prefijo + QStringLiteral("_peps");
        for (const QString &d : {pg.sat.database, pg.peps.database})
            db::Database::open(QStringLiteral("admin"), *admin).exec("CREATE DATABASE " + d);
        motores.push_back(pg);
    } else {
        std::printf("PostgreSQL not configured (TAVRIN_TEST_PG_HOST): SQLite only\n");
    }

    // The files, the same for both engines.
    const QString sat = carpeta.filePath(QStringLiteral("sat.csv"));
    // A heading of 18 columns, No and C1 to C17; the lines match it with five real fields and 13
    // fillers.
    QByteArray encabezadoSAT = "No";
    for (int i = 1; i < 18; ++i)
        encabezadoSAT += ",C" + QByteArray::number(i);
    escribe(sat, encabezadoSAT, LineasSAT, [](int i) {
        const QByteArray rfc =
            "AAA" + QByteArray::number(100000 + i) + "X" + QByteArray::number(i % 100).rightJustified(2, '0');
        // The name is quoted because it holds a comma: split there, the status and what follows
        // would move one column over. i = 0, 10, 20 and so on are DEFINITIVO, the rest PRESUNTO,
        // as in pisoSAT.
        return QByteArray::number(i + 1) + "," + rfc + ",\"CONTRIBUYENTE " + QByteArray::number(i) +
               ", S.A. DE C.V.\"," + (i % 10 == 0 ? "DEFINITIVO" : "PRESUNTO") + ",500-05-2024-" +
               QByteArray::number(i) + " de fecha 01/02/2024" + QByteArray(",x").repeated(13);
    });
    const QString peps = carpeta.filePath(QStringLiteral("peps.csv"));
    // nombrePEP fills the three name columns with its own commas. The date is written day first,
    // 05/03/1970 being the 5 March 1970 that pisoPEPs stores.
    escribe(peps, "Accion,Nombre,Paterno,Materno,Cargo,Ciudad,Pais,FecNac,RFC", LineasPEP, [](int i) {
        // Even lines: a person of the list (updated, or removed every 50th); odd: a new one.
        const int persona = i % 2 == 0 ? i * 7 % PEPsLista : PEPsLista + i;
        const QByteArray accion = i % 100 == 0 ? "BAJA" : "ALTA";
        return accion + "," + nombrePEP(persona) + ",DIPUTADO,PUEBLA,MEXICO,05/03/1970,PELP700305AB1";
    });

    QStringList resumen;
    int estado = 0;
    for (size_t b = 0; b < motores.size(); ++b) {
        const QString motor = motores[b].nombre;
        // b and motor are copied because the body runs after the loop, when RunSpecifiedBenchmarks
        // is called; files, specifications and summary stay in main and are taken by reference.
        benchmark::RegisterBenchmark(
            qPrintable(QStringLiteral("ImportaSAT/%1/12000").arg(motor)),
            [&, b, motor](benchmark::State &state) {
                for (auto _ : state) {
                    try {
                        db::Database::open(db::names::ListaSAT, motores[b].sat);
                        // Tables are made once, before the rounds, so the second finds the
                        // taxpayers the first added.
                        creaTablas(db::names::ListaSAT);
                        TdmMain dm;
                        setDmMain(&dm);
                        dm.RutaBitacora = carpeta.path();
                        const db::Database satBd = db::Database::get(db::names::ListaSAT);
                        for (const char *vez : {"empty list", "over itself"}) {
                            // Both go over a list whose statistics know the rows the first round added.
                            if (satBd.backend() == db::Backend::PostgreSQL)
                                satBd.exec(QStringLiteral("ANALYZE tContribuyentes"));
                            // The floor goes first, since it needs the list in the state the
                            // import is about to find; its rollback gives that state back.
                            const double piso = pisoSAT(satBd);
                            QElapsedTimer t;
                            t.start();
                            // An empty result prints as -1 in both counts, which sets a read that
                            // gave nothing apart from one that changed no line.
                            const auto c = ImportaSAT::LeeArchivo(dm, sat);
                            const double porMil = msPorMil(t, LineasSAT);
                            // porMil is milliseconds per 1,000 lines, so times the lines and over
                            // 1e6 gives seconds: 50 * 12,000 / 1e6 = 0.6. The 0.001 keeps the
                            // ratio from dividing by zero.
                            resumen << QString::asprintf("ImportaSAT/%-12s %-12s %7.1f ms per 1,000 lines, %6.2f s "
                                                         "in all, floor %.1f ms per 1,000 (x%.2f)  (%d added, %d "
                                                         "updated)",
                                                         qPrintable(motor), vez, porMil, porMil * LineasSAT / 1e6, piso,
                                                         porMil / std::max(piso, 0.001), c ? c->agregados : -1,
                                                         c ? c->actualizados : -1);
                            // The first letter tells the rounds apart: the e of the empty list
                            // gives the counter that starts with 1.
                            state.counters[vez[0] == 'e' ? "1_ms_per_1000" : "2_ms_per_1000"] = porMil;
                        }
                        setDmMain(nullptr);
                    } catch (const std::exception &e) {
                        state.SkipWithError(e.what());
                        estado = 1;
                    }
                    db::Database::close(db::names::ListaSAT);
                }
            })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            qPrintable(QStringLiteral("ImportaPEPs/%1/100000_into_1000000").arg(motor)),
            [&, b, motor](benchmark::State &state) {
                for (auto _ : state) {
                    try {
                        const db::Database bd = db::Database::open(db::names::ListaPEPs, motores[b].peps);
                        creaTablas(db::names::ListaPEPs);
                        datosbench::inserta(
                            bd,
                            "INSERT INTO tPEPsLocal (ClavePersona, NombrePEPs, Cargo, Sistema) VALUES "
                            "(?, ?, 'SENADOR', 0)",
                            PEPsLista, [](int i) {
                                // Key i + 1 goes with the name numbered i, the pairing that the
                                // lookups in pisoPEPs find again.
                                return QVariantList{i + 1, QString::fromLatin1(nombrePEP(i)).replace(u',', u' ')};
                            });
                        // Without statistics, PostgreSQL could plan the lookups as if the freshly
                        // filled table were still small, and scan it instead of using the index.
                        if (bd.backend() == db::Backend::PostgreSQL)
                            bd.exec(QStringLiteral("ANALYZE tPEPsLocal"));
                        const double piso = pisoPEPs(bd);
                        // The rows the floor changed and rolled back are not left in the program's way.
                        if (bd.backend() == db::Backend::PostgreSQL)
                            bd.exec(QStringLiteral("VACUUM ANALYZE tPEPsLocal"));
                        TdmMain dm;
                        setDmMain(&dm);
                        dm.RutaBitacora = carpeta.path();
                        // Starts after filling, floor and set-up, so the figure is that of
                        // LeeArchivo alone; the benchmark's own time covers all of it.
                        QElapsedTimer t;
                        t.start();
                        const auto c = ImportaPEPs::LeeArchivo(dm, peps);
                        const double porMil = msPorMil(t, LineasPEP);
                        resumen << QString::asprintf("ImportaPEPs/%-12s into 1,000,000 %7.1f ms per 1,000 lines, %6.2f "
                                                     "s in all, floor %.1f ms per 1,000 (x%.2f)  (%d added, %d "
                                                     "updated, %d removed)",
                                                     qPrintable(motor), porMil, porMil * LineasPEP / 1e6, piso,
                                                     porMil / std::max(piso, 0.001), c ? c->agregados : -1,
                                                     c ? c->actualizados : -1, c ? c->borrados : -1);
                        state.counters["ms_per_1000"] = porMil;
                        state.counters["floor_ms_per_1000"] = piso;
                        setDmMain(nullptr);
                    } catch (const std::exception &e) {
                        state.SkipWithError(e.what());
                        estado = 1;
                    }
                    // After the try, so it runs on failure too and the next engine can open the
                    // same name with its own specification.
                    db::Database::close(db::names::ListaPEPs);
                }
            })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    for (const QString &r : resumen)
        std::printf("%s\n", qPrintable(r));
    if (admin) {
        // Reconnects to the postgres database to drop the two made for this run; FORCE covers a
        // session that lingers.
        const db::Database a = db::Database::open(QStringLiteral("admin"), *admin);
        for (const char *d : {"_sat", "_peps"})
            a.exec("DROP DATABASE IF EXISTS " + prefijo + QString::fromLatin1(d) + " WITH (FORCE)");
    }
    // Comes before carpeta goes out of scope and removes the folder of the SQLite files.
    db::Database::closeAll();
    return estado;
}
