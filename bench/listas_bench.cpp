// The OFAC list import and the detection that follows it, on SQLite and on PostgreSQL: the
// whole release of the shared test data read and staged, merged into an empty list and again
// over the same files (LimpiaListaOFAC 1 empties the downloaded rows first, 0 merges over
// them), then the names of 100,000 customers and 100,000 related persons prepared and compared
// with the rows changed today. Each phase is timed once per run, in milliseconds; the address
// and alias staging, the names and the detection beside the same work as plain batched
// statements (their floor).
#include "common/csv.h"
#include "compliance/lists/cliente.h"
#include "compliance/lists/lectoreslistas.h"
#include "compliance/lists/listas.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include "datosbench.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int Clientes = 100000;
constexpr int Relacionados = 100000;
// Customers and related persons written with a listed name, so the detection records some.
constexpr int Listados = 200;

const QString kDatos = QStringLiteral(TAVRIN_TESTDATA "/lists/full/");

// Milliseconds per phase and row counts of one import. lectura is the sum of sdn, add and alt;
// leidos counts names plus aliases and leaves the addresses out.
struct Fases
{
    double sdn = 0, add = 0, alt = 0, lectura = 0, fusion = 0, preparacion = 0, deteccion = 0;
    // The names and the detection as plain statements, measured on the same data just before.
    double pisoPreparacion = 0, pisoDeteccion = 0;
    int leidos = 0, agregados = 0, actualizados = 0, detectados = 0;
};

class Relaciones : public Cliente::FuenteRelaciones
{
public:
    bool DameRelacionPersona(int idPersona, Cliente::RelacionPersona &r) override
    {
        // The remainder keeps the key among the customers llenaClientes writes, 00000001 to
        // 00100000: person 5 belongs to 00000006, and person 100000 wraps round to 00000001.
        r.ClaveCliente = QString::number(idPersona % Clientes + 1).rightJustified(8, u'0');
        r.IdRelTipo = 4;
        return true;
    }
};

// Dropping first matters because the benchmarks of one engine share its two databases: the second
// one must not find the rows the first left.
void creaTablas(const QString &conexion, const QStringList &tablas)
{
    const db::Database bd = db::Database::get(conexion);
    for (const QString &t : tablas) {
        bd.dropTable(t);
        bd.createTable(esquema::tabla(conexion, t));
    }
}

// listados must hold at least one name, since its size is the divisor that picks them. A listed
// name goes whole into Nombre with no surnames, so the three fields together still spell the
// listed name.
void llenaClientes(const db::Database &main, const QStringList &listados)
{
    datosbench::inserta(main,
                        "INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, "
                        "ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (1, ?, ?, ?, ?, 'MEX', '1', '1')",
                        Clientes, [&](int i) {
                            const QString clave = QString::number(i + 1).rightJustified(8, u'0');
                            if (i < Listados / 2)
                                return QVariantList{clave, listados.at(i % listados.size()), QString(), QString()};
                            return QVariantList{clave, QStringLiteral("Cliente %1").arg(i), QStringLiteral("Pérez"),
                                                QStringLiteral("López")};
                        });
    datosbench::inserta(
        main, "INSERT INTO tPersonas (NumEmp, Nombre, ApellidoPaterno, ApellidoMaterno) VALUES (1, ?, ?, ?)",
        Relacionados, [&](int i) {
            if (i < Listados / 2)
                return QVariantList{listados.at((i + 7) % listados.size()), QString(), QString()};
            return QVariantList{QStringLiteral("Persona %1").arg(i), QStringLiteral("García"), QStringLiteral("XXXX")};
        });
}

// Reads and restarts in one go, so each call gives the time since the previous one. Work that must
// stay out of a phase needs its own restart before the phase begins.
double ms(QElapsedTimer &t)
{
    const double v = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    return v;
}

// The addresses and aliases staged as plain statements on the same staged names: each file's
// lines split as CSV, the addresses written 500 entries to an UPDATE joined to their values,
// the aliases copied from their entries' first rows 500 to an INSERT ... SELECT. Rolled back.
struct Piso
{
    double add = 0, alt = 0;
};

// The names are staged before the timer starts, since both statements need them but the floor
// covers just the address and alias work. The rollback leaves the staging table as it was for
// importa.
Piso piso(const db::Database &psr)
{
    Piso p;
    db::Transaction tx(psr);
    Listas::VaciaTempPersonas(psr);
    LectoresListas::LeeSDN(psr, kDatos + "ofac-sdn.csv");
    QElapsedTimer t;
    t.start();
    // k1 and k2 are the CSV columns that become column2 and column3 of the joined values; column1
    // is the entry number. sentencia takes the row count because the last batch can be short:
    // 1,200 usable lines go out as 500, 500 and 200.
    const auto porLotes = [&](const QString &archivo, int k1, int k2, const auto &sentencia) {
        QVariantList valores;
        int filas = 0;
        const auto envia = [&] {
            // A file whose usable lines are an exact multiple of 500 reaches the closing call with
            // nothing pending, and a values table of no rows is not valid SQL.
            if (filas > 0)
                psr.exec(sentencia(filas), valores);
            valores.clear();
            filas = 0;
        };
        TCsv csv;
        for (const QByteArray &linea : LectoresListas::Lineas(kDatos + archivo)) {
            csv.PonLinea(linea);
            // toInt yields 0 for text that is no number, which drops stray lines; OFAC's files
            // write -0- where a value is absent. For the addresses b is the country, so a line
            // without one is skipped even if it names a city.
            const int n = LectoresListas::Texto(csv, 0).trimmed().toInt();
            const QString a = LectoresListas::Texto(csv, k1), b = LectoresListas::Texto(csv, k2);
            if (n <= 0 || b.trimmed() == u"-0-")
                continue;
            valores << n << a.left(50) << b.toUpper().left(250);
            if (++filas == 500)
                envia();
        }
        envia();
    };
    porLotes("ofac-add.csv", 3, 4, [](int filas) {
        return QStringLiteral("UPDATE tTempPersonas SET ClaveCiudad = '1', Ciudad = v.column2, Pais = v.column3 FROM "
                              "%1 AS v WHERE tTempPersonas.NumeroSuLista = v.column1")
            .arg(db::valuesTable(filas, {"INTEGER", "TEXT", "TEXT"}));
    });
    p.add = ms(t);
    // Runs after the addresses because it copies city and country from the entry's row.
    // MIN(NoRegistro) is needed since aliases add rows with the same NumeroSuLista: without it, an
    // alias in a later batch would be copied once for the entry and once more for each alias
    // already there. Column 0 is passed as k1 just to fill column2, which this statement does not
    // read.
    porLotes("ofac-alt.csv", 0, 3, [](int filas) {
        return QStringLiteral("INSERT INTO tTempPersonas (NumeroSuLista, NombreSDN, TipoSDN, PrgSancionado, Titulo, "
                              "ClaveCiudad, Ciudad, Pais, Sistema, ListaBlq, ExisteEnBD) SELECT t.NumeroSuLista, "
                              "v.column3, t.TipoSDN, t.PrgSancionado, t.Titulo, t.ClaveCiudad, t.Ciudad, t.Pais, 1, 0, "
                              "0 FROM %1 AS v JOIN tTempPersonas t ON t.NoRegistro = (SELECT MIN(NoRegistro) FROM "
                              "tTempPersonas WHERE NumeroSuLista = v.column1)")
            .arg(db::valuesTable(filas, {"INTEGER", "TEXT", "TEXT"}));
    });
    p.alt = ms(t);
    tx.rollback();
    return p;
}

// The names and the detection as plain statements on the same data (their floor): every
// customer's and related person's key written 500 rows to an INSERT, today's listed keys looked
// up 500 to a statement and the new detections written many to an INSERT. Rolled back.
void pisoDeteccion(TdmMain &dm, Fases &f)
{
    const db::Database main = dm.dbMain();
    const db::Database psr = dm.dbListaPSR();
    db::Transaction tx(main);
    QElapsedTimer t;
    t.start();
    main.exec("DELETE FROM tTempNombresComp");
    {
        db::BatchInsert nombres(main, "tTempNombresComp", {"NumEmp", "ClaveCliente", "IdPersona", "NombreComp"});
        const auto lee = [&](const QString &sql, bool esCliente) {
            // The rows are gathered before the first add, so no INSERT runs on this connection
            // while the SELECT is still being read.
            std::vector<QVariantList> filas;
            main.forEach(sql, {}, [&](const QSqlQuery &q) {
                filas.push_back(
                    {q.value(0), esCliente ? q.value(1).toString() : QStringLiteral(""),
                     esCliente ? -1 : q.value(1).toInt(),
                     Listas::ClaveNombrePersona(q.value(2).toString(), q.value(3).toString(), q.value(4).toString())
                         .left(100)});
            });
            for (const QVariantList &fila : filas)
                nombres.add(fila);
        };
        lee("SELECT NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente WHERE ClaveCliente "
            "<> '10000000'",
            true);
        lee("SELECT NumEmp, IdPersona, Nombre, ApellidoPaterno, ApellidoMaterno FROM tPersonas", false);
        nombres.finish();
    }
    main.exec("ANALYZE tTempNombresComp");
    f.pisoPreparacion = ms(t);
    std::vector<std::pair<QString, QString>> listados;
    QStringList claves;
    psr.forEach("SELECT NombreSDN, PrgSancionado FROM tPersonasRiesgo WHERE FecUltAct = ? AND ListaBlq = 0 AND Sistema "
                "= 1",
                {QDate::currentDate()}, [&](const QSqlQuery &q) {
                    // Cut to 100 characters like the prepared names above; with a different cut, a
                    // longer name would not equal its own key.
                    const QString clave = Listas::ClaveComparacion(q.value(0).toString().toUpper()).left(100);
                    // An empty key would match people whose names leave nothing to compare.
                    if (!clave.isEmpty()) {
                        listados.push_back({clave, q.value(1).toString()});
                        claves << clave;
                    }
                });
    // A key repeated in two batches would be looked up twice and put its customers into hallados
    // twice. listados keeps the repeats, as each may carry another PrgSancionado.
    claves.removeDuplicates();
    QHash<QString, std::vector<std::pair<QString, int>>> hallados;
    for (qsizetype i = 0; i < claves.size(); i += 500) {
        const QStringList parte = claves.mid(i, 500);
        QVariantList v;
        for (const QString &c : parte)
            v << c;
        main.forEach(QStringLiteral("SELECT NombreComp, ClaveCliente, IdPersona FROM tTempNombresComp WHERE NumEmp = 1 "
                                    "AND NombreComp IN (%1)")
                         .arg(QStringList(parte.size(), QStringLiteral("?")).join(u',')),
                     v, [&](const QSqlQuery &q) {
                         hallados[q.value(0).toString()].push_back({q.value(1).toString(), q.value(2).toInt()});
                     });
    }
    // Starts with customers that already have a detection and grows with the new ones, so a
    // customer gets at most one row here, from the first listed entry that reaches it.
    QSet<QString> vistos;
    main.forEach("SELECT ClaveCliente FROM tUsrDetecBloq WHERE NumEmp = 1", {},
                 [&](const QSqlQuery &q) { vistos.insert(q.value(0).toString()); });
    db::BatchInsert detecciones(main, "tUsrDetecBloq",
                                {"NumEmp", "ClaveCliente", "Motivo", "FecDetec", "AgregadoInus", "ListaBlq", "PerRel"});
    for (const auto &[clave, programa] : listados)
        for (const auto &[cliente, persona] : hallados.value(clave)) {
            // Copies, because a row without a customer key hands both to DameTextoRelacionado,
            // which supplies the key of the related customer. cliente stays untouched and still
            // tells, in the last column, whether the hit came through a relation.
            QString c = cliente, texto = programa;
            if (c.isEmpty())
                Cliente::DameTextoRelacionado(persona, c, texto);
            if (vistos.contains(c))
                continue;
            vistos.insert(c);
            detecciones.add({1, c, texto.left(254), QDate::currentDate(), false, false, cliente.isEmpty()});
        }
    detecciones.finish();
    f.pisoDeteccion = ms(t);
    tx.rollback();
}

// One import of the three files, phase by phase as the list import runs them.
Fases importa(TdmMain &dm, bool limpia)
{
    Fases f;
    const db::Database psr = dm.dbListaPSR();
    QElapsedTimer t;
    t.start();
    {
        // One transaction spans staging and merge, so the cost of its commit falls into the merge
        // time.
        db::Transaction tx(psr);
        Listas::VaciaTempPersonas(psr);
        f.leidos = LectoresListas::LeeSDN(psr, kDatos + "ofac-sdn.csv");
        f.sdn = ms(t);
        LectoresListas::LeeDomicilios(psr, kDatos + "ofac-add.csv");
        f.add = ms(t);
        f.leidos += LectoresListas::LeeAlias(psr, kDatos + "ofac-alt.csv");
        f.alt = ms(t);
        f.lectura = f.sdn + f.add + f.alt;
        // The emptying counts as merge time too. It comes before the three merge steps, so they
        // already work on the emptied list.
        if (limpia)
            Listas::VaciaDescargados(psr, false);
        Listas::MarcaExistentes(psr);
        f.actualizados = Listas::ActualizaPrgSancionado(psr);
        f.agregados = Listas::InsertaNuevos(psr);
        tx.commit();
        f.fusion = ms(t);
    }
    // Placed between the commit and the program's own detection so that both see the same list and
    // the same customers still undetected. After the real detection, its customers would be in
    // vistos and the floor would have little to write.
    pisoDeteccion(dm, f);
    t.restart();
    // porPreparar runs through all three calls, so their order is fixed: LimpiaTempNombresComp
    // yields it and the other two receive it.
    bool porPreparar = Listas::LimpiaTempNombresComp(dm);
    Listas::PreparaNombresClientes(dm, porPreparar);
    f.preparacion = ms(t);
    f.detectados = Listas::BuscaClientesEnLista(dm, 0, false, true, porPreparar);
    f.deteccion = ms(t);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is built, which picks the platform then; offscreen lets it
    // run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The main and the list database of each engine: SQLite files, and PostgreSQL databases
    // made for the run when the server is configured.
    QTemporaryDir carpeta;
    struct Motor
    {
        QString nombre;
        db::ConnectionSpec main, psr;
    };
    std::vector<Motor> motores{{QStringLiteral("sqlite"),
                                db::ConnectionSpec::sqlite(carpeta.filePath(QStringLiteral("Tavrin.db")), true),
                                db::ConnectionSpec::sqlite(carpeta.filePath(QStringLiteral("ListaPSR.db")), true)}};
    std::optional<db::ConnectionSpec> admin;
    // The process id keeps two runs on one server from creating, or dropping, each other's
    // databases.
    const QString prefijo = QStringLiteral("listas_bench_%1").arg(QCoreApplication::applicationPid());
    if (!qEnvironmentVariableIsEmpty("TAVRIN_TEST_PG_HOST")) {
        admin = db::ConnectionSpec::postgres(qEnvironmentVariable("TAVRIN_TEST_PG_HOST"),
                                             qEnvironmentVariable("TAVRIN_TEST_PG_PORT").toInt(),
                                             qEnvironmentVariable("TAVRIN_TEST_PG_USER", "postgres"), "postgres");
        Motor pg{QStringLiteral("postgresql"), *admin, *admin};
        pg.main.database = prefijo + QStringLiteral("_main");
        pg.psr.database = prefijo + QStringLiteral("_psr");
        for (const QString &d : {pg.main.database, pg.psr.database})
            db::Database::open(QStringLiteral("admin"), *admin).exec("CREATE DATABASE " + d);
        motores.push_back(pg);
    } else {
        std::printf("PostgreSQL not configured (TAVRIN_TEST_PG_HOST): SQLite only\n");
    }
    // The installed source is a local of main: it outlives the benchmarks run below and is
    // withdrawn near the end, before it goes out of scope.
    Relaciones relaciones;
    Cliente::FuenteRelaciones::instala(&relaciones);
    QStringList resumen;
    int estado = 0;

    for (size_t b = 0; b < motores.size(); ++b) {
        const QString motor = motores[b].nombre;
        for (const bool limpia : {true, false}) {
            const QString etiqueta = QStringLiteral("ImportaOFAC/%1/LimpiaListaOFAC=%2").arg(motor).arg(limpia ? 1 : 0);
            // The body runs in RunSpecifiedBenchmarks, after these loops have ended, so the loops'
            // values are captured by copy; motores, carpeta, resumen and estado live on in main
            // and go by reference.
            benchmark::RegisterBenchmark(
                qPrintable(etiqueta),
                [&, b, limpia, motor, etiqueta](benchmark::State &state) {
                    // The framework's own time covers table creation and filling as well, so the
                    // useful figures are the counters and the summary lines.
                    for (auto _ : state) {
                        try {
                            db::Database::open(db::names::Main, motores[b].main);
                            db::Database::open(db::names::ListaPSR, motores[b].psr);
                            creaTablas(db::names::Main,
                                       {"tCliente", "tPersonas", "tUsrDetecBloq", "tTempNombresComp", "tRelevan"});
                            creaTablas(db::names::ListaPSR,
                                       {"tPersonasRiesgo", "tTempPersonas", "tPaises", "tCiudades"});
                            // Names as the import stores them: the first entries of the names file.
                            QStringList listados;
                            {
                                // The names are staged, read and rolled back, so the measured
                                // import begins with an empty staging table. The limit of 100
                                // equals Listados / 2, so with a full set each listed customer
                                // takes its name from a different entry.
                                const db::Database psr = db::Database::get(db::names::ListaPSR);
                                db::Transaction tx(psr);
                                LectoresListas::LeeSDN(psr, kDatos + "ofac-sdn.csv");
                                psr.forEach("SELECT NombreSDN FROM tTempPersonas WHERE TipoSDN = 'individual' ORDER BY "
                                            "NoRegistro LIMIT 100",
                                            {}, [&](const QSqlQuery &q) { listados << q.value(0).toString(); });
                                tx.rollback();
                            }
                            llenaClientes(db::Database::get(db::names::Main), listados);
                            TdmMain dm;
                            setDmMain(&dm);
                            dm.RutaBitacora = carpeta.path();
                            dm.RutaPravedb = carpeta.filePath(QStringLiteral("Pravedb.zel"));
                            dm.EmpresaActiva = 1;
                            dm.ListaPSRDisponible = true;
                            // Measured once for both passes: staging does not depend on what the
                            // list already holds.
                            const Piso suelo = piso(db::Database::get(db::names::ListaPSR));
                            // The tables are not recreated between passes, so the second finds the
                            // list and the detections the first one left.
                            for (const char *vez : {"empty list", "same files again"}) {
                                const Fases f = importa(dm, limpia);
                                resumen << QString::asprintf(
                                    "%-48s %-16s read+stage %7.0f ms (names %.0f, addresses %.0f floor %.0f x%.2f, "
                                    "aliases %.0f floor %.0f x%.2f)  merge %7.0f ms  names %7.0f ms floor %.0f x%.2f  "
                                    "detection %7.0f ms floor %.0f x%.2f  (%d staged, %d added, %d updated, %d "
                                    "detected)",
                                    qPrintable(etiqueta), vez, f.lectura, f.sdn, f.add, suelo.add,
                                    f.add / std::max(suelo.add, 0.001), f.alt, suelo.alt,
                                    f.alt / std::max(suelo.alt, 0.001), f.fusion, f.preparacion, f.pisoPreparacion,
                                    f.preparacion / std::max(f.pisoPreparacion, 0.001), f.deteccion, f.pisoDeteccion,
                                    f.deteccion / std::max(f.pisoDeteccion, 0.001), f.leidos, f.agregados,
                                    f.actualizados, f.detectados);
                                // Prefix from the first letter of the pass: the empty list gives
                                // 1_merge_ms and so on, the repeat 2_merge_ms.
                                const QString pre = QString::fromLatin1(vez).startsWith(u'e') ? "1_" : "2_";
                                state.counters[qPrintable(pre + "stage_ms")] = f.lectura;
                                state.counters[qPrintable(pre + "merge_ms")] = f.fusion;
                                state.counters[qPrintable(pre + "names_ms")] = f.preparacion;
                                state.counters[qPrintable(pre + "detect_ms")] = f.deteccion;
                            }
                            setDmMain(nullptr);
                        } catch (const std::exception &e) {
                            // The failure is reported for this benchmark and turned into the exit
                            // code, while the remaining ones still run.
                            state.SkipWithError(e.what());
                            estado = 1;
                        }
                        // Outside the try, so both also close after a failure: the next benchmark
                        // opens the same two names again, perhaps on another engine.
                        db::Database::close(db::names::Main);
                        db::Database::close(db::names::ListaPSR);
                    }
                })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    for (const QString &r : resumen)
        std::printf("%s\n", qPrintable(r));
    Cliente::FuenteRelaciones::instala(nullptr);
    if (admin) {
        // The admin connection is on the postgres database, since PostgreSQL cannot drop the
        // database one is connected to; FORCE ends sessions still open on it.
        const db::Database a = db::Database::open(QStringLiteral("admin"), *admin);
        for (const char *d : {"_main", "_psr"})
            a.exec("DROP DATABASE IF EXISTS " + prefijo + QString::fromLatin1(d) + " WITH (FORCE)");
    }
    db::Database::closeAll();
    return estado;
}
