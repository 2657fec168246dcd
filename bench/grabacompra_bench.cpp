// The save of a named customer's purchase at the till on a busy branch: 1,000,000 processed
// operations, 200,000 customers of two companies, 50,000 open operations of the month, 100,000
// alert rows and three months of profile of half the customers. Each purchase of 8,000 dollars
// fires the relevant, accumulation, average and risk-level rules; it is timed from the checks
// before the save (the first compliance read) to the commit, the receipt left out (a printer that
// prints nothing). The customer file checks answer yes without reading (they only ask for the
// file window), and the officer's mails are not sent.
// - the plan of every statement of one save: a scan of tMovtos, tProces, tCliente, tRelevan or
//   tPerfilCltes fails the program (SQLite: each statement's plan; PostgreSQL: the server's count
//   of sequential scans of those tables during the save);
// - N tills: 8 processes (2 on SQLite) saving 500 purchases each into the one database: their
//   throughput and retries; no folio saved twice and every purchase with its own alert rows.
// SQLite always, PostgreSQL when TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one).
#include "basesbench.h"
#include "common/dialogservice.h"
#include "compliance/tests/cumplimientosinavisos.h"
#include "core/datamain.h"
#include "core/recibos.h"
#include "core/schema/esquema.h"
#include "generabench.h"
#include "till/capturacompra.h"
#include "till/grabaoperacion.h"
#include "till/registracompra.h"
#include "till/validacompra.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

using namespace db;

namespace {

const QDate kLunes(2024, 3, 11);
constexpr int kProcesados = 1000000;
constexpr int kAbiertas = 50000;
constexpr int kClientes = 200000;
constexpr int kAlertas = 100000;
// Also the number of customer keys in each company, 10000001 to 10100000, so every generated
// customer of company 1 has a profile and clienteDe can take its keys modulo this number.
constexpr int kConPerfil = 100000;
constexpr int kGrabaciones = 200;
constexpr int kPorCaja = 500;

class SinRecibo : public DataMain::ImpresionRecibos
{
public:
    int ImprimeRecibo(TdmMain &, int, const QString &, const QString &, bool, bool, bool) override { return 1; }
    bool ImprimeReciboTexto(TdmMain &, const QString &, const QString &, const RCR_DatosMovto &) override
    {
        return true;
    }
};

using Cumplimiento = CumplimientoSinAvisos;

// The customer key of number i (company 1 and 2 share the keys).
QString clave(const Database &, const QString &i)
{
    // `i` is a SQL expression, not a value: for "i % 100000" the keys run from '10000001' to
    // '10100000', the same text that clienteDe builds in C++. The key '10000000' stays free for
    // the general public's row.
    return QStringLiteral("CAST(10000001 + (%1) AS TEXT)").arg(i);
}

// Rebuilds the main tables and fills the large ones by INSERT ... SELECT over a number series, so
// the engine makes the rows itself. The parity of i matters: company 1 gets the even i of tProces
// and hence the even offsets from 10000001, tMovtos takes even offsets too, and clienteDe keeps to
// them, so its customers have both history and open operations.
void prepara(const Database &db)
{
    for (const TableDef &tabla : esquema::tablas(names::Main))
        db.dropTable(tabla.name);
    esquema::creaTablas(db, names::Main);
    db.exec("DELETE FROM tEmpresa");
    db.exec("INSERT INTO tEmpresa (NumEmp, Empresa, FecIniOps, UltCierre, DiasSemNo) VALUES (1, 'Casa de Cambio', "
            "'2020-01-02', '2024-03-08', '1000001'), (2, 'Otra Casa', '2020-01-02', '2024-03-08', '1000001')");
    // The dollar row comes with creaTablas, and exactly one must change. Without it the limits
    // would be missing and the save would be measured under other conditions, so the run stops at
    // once. A purchase of 8,000 exceeds LimRelevant, 7,500.
    if (db.exec("UPDATE tDivisas SET TipCambOfic = 17, CotizCompra = 17.5, CotizVenta = 18, LimMinimo = 1000, "
                "LimRelevant = 7500, LimConsInu = 500, LimMaximo = 0, LimAleCpyIdent = 0 WHERE NumeroDivisa = 1") != 1)
        throw std::runtime_error("sin el dólar en las divisas");
    db.exec("DELETE FROM tSector WHERE ClaveSector = '01'");
    db.exec("INSERT INTO tSector (ClaveSector, Sector, ClaveActividad) VALUES ('01', 'EMPLEADO', '1234567')");
    db.exec("DELETE FROM tNivRiesgo WHERE ClaveNivel = '1'");
    db.exec("INSERT INTO tNivRiesgo (ClaveNivel, NivelRiesgo) VALUES ('1', 'Riesgo Alto')");
    // The list is left open: the tProces INSERT adds FechaProceso before closing it, the tMovtos
    // one closes it as it is.
    const QString movto = QStringLiteral("(NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, Cotizacion, "
                                         "ImporteCaptura, ClaveCliente, ClaveEmp, Cancelado, Impreso");
    // Four years of processed operations of every customer.
    db.exec(serie(db, kProcesados) + "INSERT INTO tProces " + movto + ", FechaProceso) SELECT 1 + i % 2, CASE WHEN " +
            "i % 3 = 0 THEN 'V' ELSE 'C' END, 1 + i, 1, " + diaAntes(db, "2024-02-28", "i / 700") +
            ", '10:00:00', 300, 17.5, 5250, " + clave(db, "i % 100000") + ", 'CAJ1', 0, 1, " +
            diaAntes(db, "2024-02-28", "i / 700") + " FROM s");
    // The open operations of the month: 1,000 dollars each, one in four customers.
    db.exec(serie(db, kAbiertas) + "INSERT INTO tMovtos " + movto + ") SELECT 1, CASE WHEN i % 3 = 0 THEN 'V' ELSE " +
            "'C' END, 2000000 + i, 1, '2024-03-0' || (4 + i % 5), '11:00:00', 1000, 17.5, 17500, " +
            clave(db, "(i * 4) % 200000 / 2") + ", 'CAJ1', 0, 1 FROM s");
    // The customers of both companies, which use the same keys; one in ten a company.
    db.exec(serie(db, kClientes) +
            "INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, Ident, RFC, "
            "PersonaMoral, ClaveNacion, ClaveSector, ClaveRiesgo) SELECT 1 + i / 100000, " +
            clave(db, "i % 100000") +
            ", 'NOMBRE ' || i, 'PATERNO ' || (i % 997), 'MATERNO ' || (i % 991), 'IDE' || i, "
            "'RFC' || i, CASE WHEN i % 10 = 9 THEN 1 ELSE 0 END, 'MEX', '01', '1' FROM s");
    db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (1, "
            "'10000000', 'PUBLICO EN GENERAL', 'MEX', '01', '100'), (2, '10000000', 'PUBLICO EN GENERAL', 'MEX', "
            "'01', '100')");
    // One hundred alerts a day going back from 8 March: row 250 is dated 6 March. One in four is
    // of type R and the others are I.
    db.exec(
        serie(db, kAlertas) +
        "INSERT INTO tRelevan (NoRelevan, NumEmp, Tipo, Folio, Fecha, Hora, NumeroDivisa, ClaveCliente, "
        "TipoRelev, SubTipoRelev, Sistema, Reportada, EliminXAnt, TipoOperacion) SELECT 1 + i, 1, 'C', 1 + i * 7, " +
        diaAntes(db, "2024-03-08", "i / 100") + ", '10:00:00', 1, " + clave(db, "i % 100000") +
        ", CASE WHEN i % 4 = 0 THEN 'R' ELSE 'I' END, 1, 1, 0, CASE WHEN i % 5 = 0 THEN 0 ELSE 1 END, '03' FROM s");
    // Three months of profile: an average of 1,000 dollars per operation.
    db.exec(serie(db, kConPerfil * 3) +
            "INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha, NumOps, MontoAcumMN, MontoAcEqDll, PromedioDlls, "
            "NivelTrans, InstMon01, TipoMComun) SELECT 1, " +
            clave(db, "i / 3") +
            ", CASE i % 3 WHEN 0 THEN '2023-12-31' WHEN 1 THEN '2024-01-31' ELSE '2024-02-29' END, 3, 51000, 3000, "
            "1000, 2, 3, 'C' FROM s");
    // Fresh statistics let the planner choose indexes by the real sizes. On PostgreSQL the VACUUM
    // also marks pages as all-visible, without which index-only scans would still visit the table.
    db.exec(db.backend() == Backend::SQLite ? "ANALYZE" : "VACUUM ANALYZE");
}

// Builds the module of one till session and registers it as the current one. The caller owns the
// returned object and, if the process goes on, clears the registration before deleting it, as main
// does. `cajero` serves as computer name and as employee key; variasCajas relies on it to tell the
// tills' CJ1, CJ2 and so on from the CAJ1 of the loaded rows.
TdmMain *modulo(const QString &carpeta, const QString &cajero)
{
    // This computer's work tables (the customer's totals are gathered there).
    const Database trans =
        Database::open(names::Trans, ConnectionSpec::sqlite(carpeta + QStringLiteral("/Trans.db"), true));
    if (!trans.tableExists(QStringLiteral("tEnvioInfo")))
        esquema::creaTablas(trans, names::Trans);
    auto *dm = new TdmMain;
    setDmMain(dm);
    dm->EmpresaActiva = 1;
    dm->NombreComputadora = cajero;
    dm->ClaveEmpActual = cajero;
    dm->NivelEmpActual = 1;
    dm->RutaAplicacion = carpeta + "/";
    dm->RutaBaseDatos = carpeta;
    dm->RutaBitacora = carpeta + "/";
    dm->FechaIniOps = QDate(2020, 1, 2);
    dm->FechaUltCierre = QDate(2024, 3, 8);
    dm->FechaTrabajo = kLunes;
    return dm;
}

// Answers the till's questions without a person: an authorization is granted at once in the
// officer's name, and a request for text comes back without any. A purchase that asks for
// authorization is thus not held up.
PreguntasCaja oficial()
{
    PreguntasCaja p;
    p.autoriza = [](const QString &, bool) {
        Autorizacion a;
        a.dada = true;
        a.nivel = 0;
        a.clave = QStringLiteral("OFICIAL");
        a.nombre = QStringLiteral("OFICIAL DE CUMPLIMIENTO");
        return a;
    };
    p.capturaTexto = [](const QString &, const QString &, const QString &) { return std::optional<QString>(); };
    return p;
}

// How far graba got: revisada stays false when the checks stop the purchase, and reglas stays 0
// when the rules stop it before the save. Whether it was saved is told by resultado.fin alone.
struct Grabacion
{
    GrabaOperacion::Resultado resultado;
    size_t reglas = 0;
    bool revisada = false;
};

// One purchase of 8,000 dollars of `cliente`: the checks, the rules and the save.
Grabacion graba(TdmMain &dm, CapturaCompra &captura, const PreguntasCaja &preguntas, const QString &cliente)
{
    Grabacion g;
    captura.nuevo(kLunes);
    captura.movtos().setValue(QStringLiteral("ClaveCliente"), cliente);
    captura.cambiaCantidad(8000);
    captura.FPersonaCentral = -1;
    const ValidaCompra::Resultado r = ValidaCompra(dm, captura, preguntas).revisa(false);
    if (r.fin != ValidaCompra::Fin::Registra) {
        captura.cancela();
        return g;
    }
    g.revisada = true;
    DatosGrabacion datos;
    // True means the purchase does not go on; the alerts gathered in datos are then dropped with
    // it.
    if (RegistraCompra(dm, captura, preguntas).aplicaReglas(datos)) {
        captura.cancela();
        return g;
    }
    g.reglas = datos.alertas.size();
    CapturaCompra &c = captura;
    // The save drives the row through these callbacks: post it, confirm it, or put back the values
    // of a map. They hold the capture by reference, which is enough because renglon is local and
    // the capture outlives it.
    const GrabaOperacion::Renglon renglon{c.movtos(), [&c] { c.posteaGrabacion(); }, [&c] { c.confirmaGrabacion(); },
                                          [&c](const QVariantMap &v) { c.restauraGrabacion(v); }};
    g.resultado = GrabaOperacion::Graba(dm, TextosOperacion::compra(), renglon, datos);
    if (g.resultado.fin != GrabaOperacion::Fin::Grabada)
        captura.cancela();
    return g;
}

// The customers the purchases are for: company 1's, with profile and open operations.
QString clienteDe(int n)
{
    // The step of 74 keeps the offset even and scatters neighbours: n = 0, 1, 2 give 10000001,
    // 10000075, 10000149, and n = 1352 wraps to 10000049. Since 74 and 100,000 share only the
    // factor 2, a customer comes back after 50,000 values of n. The timed loop uses 0 to 199,
    // planes uses 999 and the tills 1500 and up, so their customers differ.
    return QString::number(10000001 + (n * 2 * 37) % kConPerfil);
}

// ---- the plans --------------------------------------------------------------------------

int anota(unsigned tipo, void *contexto, void *sentencia, void *texto)
{
    // SQLite also reports trigger steps here, as comments that begin with --; they are not
    // statements that EXPLAIN could take.
    if (tipo != SQLITE_TRACE_STMT || qstrncmp(static_cast<const char *>(texto), "--", 2) == 0)
        return 0;
    // The expanded text has the bound values written in, so it can be explained later without
    // binding. It is SQLite's memory and must go back through sqlite3_free; a null result, as when
    // memory runs out, is passed over.
    if (char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(sentencia))) {
        static_cast<QStringList *>(contexto)->append(QString::fromUtf8(sql));
        sqlite3_free(sql);
    }
    return 0;
}

// Lower case because lecturasDelServidor keys its counts by lower-case table name; the SQLite
// pattern ignores case.
const QStringList &vigiladas()
{
    static const QStringList t{"tmovtos", "tproces", "tcliente", "trelevan", "tperfilcltes"};
    return t;
}

// What the server counted of each table: sequential scans and the index entries read.
struct Lecturas
{
    qint64 secuenciales = 0, entradas = 0;
};

QHash<QString, Lecturas> lecturasDelServidor(const Database &db)
{
    // The server holds back a session's counts for a while; this has them flushed when the
    // statement ends, so the query below sees the save just made.
    db.scalar(QStringLiteral("SELECT pg_stat_force_next_flush()"));
    QHash<QString, Lecturas> n;
    // The outer join and COALESCE keep a table without indexes, with 0 entries read.
    db.forEach(QStringLiteral("SELECT t.relname, t.seq_scan, COALESCE(SUM(i.idx_tup_read), 0) FROM pg_stat_user_tables "
                              "t LEFT JOIN pg_stat_user_indexes i ON i.relid = t.relid GROUP BY t.relname, t.seq_scan"),
               {}, [&](const QSqlQuery &q) {
                   n.insert(q.value(0).toString().toLower(), {q.value(1).toLongLong(), q.value(2).toLongLong()});
               });
    return n;
}

// One save under observation; false when a statement of it reads one of the five tables whole.
bool planes(TdmMain &dm, CapturaCompra &captura, const PreguntasCaja &preguntas, const QString &etiqueta)
{
    const Database db = dm.dbMain();
    bool ok = true;
    if (db.backend() == Backend::SQLite) {
        // Qt hands out the driver's handle as a QVariant holding a sqlite3 pointer, so constData
        // is the address of that pointer.
        sqlite3 *h = *static_cast<sqlite3 *const *>(db.qt().driver()->handle().constData());
        QStringList sentencias;
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT, anota, &sentencias);
        const Grabacion g = graba(dm, captura, preguntas, clienteDe(999));
        // Tracing ends before the EXPLAINs below: they would append themselves to the list being
        // walked, and the callback must not outlive sentencias.
        sqlite3_trace_v2(h, 0, nullptr, nullptr);
        ok = g.resultado.fin == GrabaOperacion::Fin::Grabada;
        sentencias.removeDuplicates();
        // A plan step reads SCAN tMovtos for a full read and SEARCH tMovtos for an indexed lookup.
        // SCAN ... USING INDEX walks the whole index and counts as a full read too.
        const QRegularExpression escaneo(QStringLiteral("\\bSCAN (%1)\\b").arg(vigiladas().join(u'|')),
                                         QRegularExpression::CaseInsensitiveOption);
        for (const QString &sql : std::as_const(sentencias)) {
            // Statements such as BEGIN and COMMIT are traced as well but have no plan.
            const QString inicio = sql.trimmed().left(6).toUpper();
            if (inicio != u"SELECT" && inicio != u"UPDATE" && inicio != u"DELETE" && inicio != u"INSERT")
                continue;
            QStringList pasos;
            // EXPLAIN QUERY PLAN does not run the statement, so the traced INSERTs are not
            // repeated. The step's text is in the last column.
            db.forEach(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, {},
                       [&](const QSqlQuery &q) { pasos << q.value(q.record().count() - 1).toString(); });
            const QString plan = pasos.join(QStringLiteral(" | "));
            const bool recorre = escaneo.match(plan).hasMatch();
            ok = ok && !recorre;
            std::printf("  %s%s\n    -> %s\n", recorre ? "SCANS THE TABLE: " : "",
                        qPrintable(recorre ? sql.simplified() : sql.simplified().left(240)), qPrintable(plan));
        }
        std::printf("%s: %lld sentencias distintas en una grabación: %s\n", qPrintable(etiqueta),
                    qlonglong(sentencias.size()), ok ? "ninguna recorre una tabla vigilada" : "FALLA");
        return ok;
    }
    // The counters are running totals, so the save's share is the difference between a reading
    // before it and one after.
    const QHash<QString, Lecturas> antes = lecturasDelServidor(db);
    const Grabacion g = graba(dm, captura, preguntas, clienteDe(999));
    const QHash<QString, Lecturas> despues = lecturasDelServidor(db);
    ok = g.resultado.fin == GrabaOperacion::Fin::Grabada;
    // A customer's rows are a few dozen: thousands of index entries are a walk of the index.
    constexpr qint64 kEntradasDeUnaBusqueda = 2000;
    // Two tests, because a walk of a whole index leaves the sequential count at 0: it shows only
    // in the entries read. 2,000 entries pass and 2,001 fail. A table absent from both readings
    // gives 0.
    for (const QString &t : vigiladas()) {
        const qint64 sec = despues.value(t).secuenciales - antes.value(t).secuenciales;
        const qint64 ent = despues.value(t).entradas - antes.value(t).entradas;
        const bool recorre = sec > 0 || ent > kEntradasDeUnaBusqueda;
        std::printf("  %s: %lld lecturas secuenciales, %lld entradas de índice leídas%s\n", qPrintable(t), sec, ent,
                    recorre ? "  <- SCANS THE TABLE" : "");
        ok = ok && !recorre;
    }
    for (const char *tabla : {"tMovtos", "tProces"}) {
        QStringList pasos;
        db.forEach(QStringLiteral("EXPLAIN SELECT MAX(Folio) FROM %1 WHERE Tipo = 'C'").arg(QLatin1String(tabla)), {},
                   [&](const QSqlQuery &q) { pasos << q.value(0).toString().simplified(); });
        std::printf("  el folio en %s: %s\n", tabla, qPrintable(pasos.join(QStringLiteral(" | "))));
    }
    std::printf("%s: %s\n", qPrintable(etiqueta), ok ? "ninguna lectura secuencial de una tabla vigilada" : "FALLA");
    return ok;
}

// ---- N tills ----------------------------------------------------------------------------

QStringList argumentos(const ConnectionSpec &s)
{
    if (s.backend == Backend::SQLite)
        return {"sqlite", s.path};
    return {"postgresql", s.host, QString::number(s.port), s.user, s.database};
}

// The reverse of argumentos. Leaves i just after the connection, which is where caja finds its
// number: from i = 2 it ends at 4 for SQLite and at 7 for PostgreSQL. The values are read
// backwards from the new i, so i must move first.
ConnectionSpec deArgumentos(const QStringList &a, int &i)
{
    if (a.value(i) == u"sqlite") {
        i += 2;
        return ConnectionSpec::sqlite(a.value(i - 1));
    }
    i += 5;
    return ConnectionSpec::postgres(a.value(i - 4), a.value(i - 3).toInt(), a.value(i - 2), a.value(i - 1));
}

// A till of the run: `--caja <connection> <number>` saves kPorCaja purchases of its own customers
// and prints "F <folio> <alert rows>" for each, then "R <extra post attempts> <failed saves>".
int caja(const QStringList &a)
{
    int i = 2;
    const ConnectionSpec spec = deArgumentos(a, i);
    const int numero = a.value(i).toInt();
    Database::open(names::Main, spec);
    QTemporaryDir carpeta;
    std::unique_ptr<TdmMain> dm(modulo(carpeta.path(), QStringLiteral("CJ%1").arg(numero)));
    CapturaCompra captura(*dm);
    captura.abre();
    captura.abreMovimientos();
    const PreguntasCaja preguntas = oficial();
    // Every post of the row, the retries of a folio another till took included.
    int intentos = 0;
    db::Dataset::Events &e = captura.movtos().events;
    // Copied before the handler is replaced, and called from the new one, so the row's own work
    // before a post still happens.
    const auto antes = e.beforePost;
    e.beforePost = [&intentos, antes](db::Dataset &d) {
        ++intentos;
        antes(d);
    };
    int grabadas = 0, fallidas = 0;
    while (grabadas < kPorCaja) {
        // Till 1 takes n from 1500 to 1999, till 2 from 2000 to 2499. After a failed save grabadas
        // has not moved, so the same customer is tried again.
        const Grabacion g = graba(*dm, captura, preguntas, clienteDe(1000 + numero * kPorCaja + grabadas));
        if (g.resultado.fin != GrabaOperacion::Fin::Grabada) {
            if (++fallidas > 10 * kPorCaja)
                return 2;
            continue;
        }
        ++grabadas;
        std::printf("F %d %d\n", g.resultado.folio, int(g.resultado.alertas.size()));
    }
    // One post is allowed for each save, good or failed; the rest are retries: 510 posts with 500
    // saved and 3 failed print 7.
    std::printf("R %d %d\n", intentos - grabadas - fallidas, fallidas);
    std::fflush(stdout);
    Database::closeAll();
    return 0;
}

// Runs the tills as processes of this same program and checks what they printed against the
// database. All are started before any is waited for, so they compete; waiting one by one does not
// lengthen the total, which is set by the slowest. The clock also covers their start-up.
bool variasCajas(const Database &db, const QString &etiqueta, int cajas)
{
    QList<QProcess *> procesos;
    QElapsedTimer reloj;
    reloj.start();
    for (int c = 1; c <= cajas; ++c) {
        auto *p = new QProcess;
        p->start(QCoreApplication::applicationFilePath(),
                 QStringList{"--caja"} + argumentos(db.spec()) + QStringList{QString::number(c)});
        procesos << p;
    }
    bool ok = true;
    QHash<int, int> alertasDe;
    qint64 reintentos = 0, fallidas = 0;
    for (QProcess *p : procesos) {
        p->waitForFinished(3600000);
        if (p->exitCode() != 0) {
            std::fprintf(stderr, "%s\n", p->readAllStandardError().constData());
            ok = false;
        }
        for (const QByteArray &linea : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> partes = linea.split(' ');
            if (partes.value(0) == "F") {
                if (alertasDe.contains(partes.value(1).toInt()))
                    ok = false;
                alertasDe.insert(partes.value(1).toInt(), partes.value(2).toInt());
            } else if (partes.value(0) == "R") {
                reintentos += partes.value(1).toLongLong();
                fallidas += partes.value(2).toLongLong();
            }
        }
        delete p;
    }
    const double segundos = reloj.elapsed() / 1000.0;
    // CJ% picks the tills' own rows; those loaded by prepara carry CAJ1.
    const qint64 filas =
        db.scalar("SELECT COUNT(*) FROM tMovtos WHERE Tipo = 'C' AND ClaveEmp LIKE 'CJ%'").toLongLong();
    const qint64 distintas =
        db.scalar("SELECT COUNT(DISTINCT Folio) FROM tMovtos WHERE Tipo = 'C' AND ClaveEmp LIKE 'CJ%'").toLongLong();
    // Each saved purchase has exactly the alert rows its till wrote for it.
    qint64 descuadradas = 0;
    // The LEFT JOIN keeps a purchase without alerts, with a count of 0.
    QHash<int, int> enBase;
    db.forEach("SELECT m.Folio, COUNT(r.NoRelevan) FROM tMovtos m LEFT JOIN tRelevan r ON r.NumEmp = m.NumEmp AND "
               "r.Tipo = m.Tipo AND r.Folio = m.Folio WHERE m.Tipo = 'C' AND m.ClaveEmp LIKE 'CJ%' GROUP BY m.Folio",
               {}, [&](const QSqlQuery &q) { enBase.insert(q.value(0).toInt(), q.value(1).toInt()); });
    // A folio missing from the database gives -1, which equals no count; a purchase with 0 alerts
    // is counted as wrong even if both sides agree.
    for (auto it = alertasDe.cbegin(); it != alertasDe.cend(); ++it)
        descuadradas += enBase.value(it.key(), -1) != it.value() || it.value() == 0;
    ok =
        ok && filas == qint64(cajas) * kPorCaja && distintas == filas && alertasDe.size() == filas && descuadradas == 0;
    std::printf("%s: %d cajas x %d compras: %lld grabadas, %lld folios distintos, %.1f s, %.1f compras/s, %lld "
                "reintentos de folio, %lld grabaciones repetidas, %lld compras sin sus alertas: %s\n",
                qPrintable(etiqueta), cajas, kPorCaja, filas, distintas, segundos, filas / segundos, reintentos,
                fallidas, descuadradas, ok ? "bien" : "FALLA");
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, which picks its platform then; no screen is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DialogService::setTituloPrograma(QStringLiteral("Tavrin"));
    SinDialogos sinDialogos;
    DialogService::instala(&sinDialogos);
    SinRecibo sinRecibo;
    DataMain::instalaImpresionRecibos(&sinRecibo);
    Cumplimiento pld;
    ServiciosPLD::instala(&pld);
    // The till processes take this exit: after the services are installed, which their saves need
    // too, and before the benchmark and the database preparation, which belong to the parent.
    if (app.arguments().value(1) == u"--caja")
        return caja(app.arguments());

    benchmark::Initialize(&argc, argv);
    BasesBench bases(QStringLiteral("Tavrin.db"), QStringLiteral("tv_grabacompra"));
    QTemporaryDir carpeta;
    bool ok = true;
    for (const auto &[etiqueta, spec] : bases.bases) {
        const Database db = Database::open(names::Main, spec);
        QElapsedTimer reloj;
        reloj.start();
        prepara(db);
        std::printf("%s: datos preparados en %.1f s\n", qPrintable(etiqueta), reloj.elapsed() / 1000.0);
        std::unique_ptr<TdmMain> dm(modulo(carpeta.path(), QStringLiteral("CAJ1")));
        const PreguntasCaja preguntas = oficial();
        {
            // The enclosing block ends the capture before dm, which it was built on, is deleted.
            CapturaCompra captura(*dm);
            captura.abre();
            captura.abreMovimientos();
            // The call stands before && so that it runs even when an earlier engine failed.
            ok = planes(*dm, captura, preguntas, etiqueta) && ok;
            benchmark::RegisterBenchmark((etiqueta + QStringLiteral("/CompraConReglas")).toStdString().c_str(),
                                         [&](benchmark::State &estado) {
                                             int n = 0;
                                             std::vector<double> tiempos;
                                             for (auto _ : estado) {
                                                 QElapsedTimer t;
                                                 t.start();
                                                 const Grabacion g = graba(*dm, captura, preguntas, clienteDe(n++));
                                                 const double ms = t.nsecsElapsed() / 1e6;
                                                 estado.SetIterationTime(ms / 1000.0);
                                                 tiempos.push_back(ms);
                                                 if (g.resultado.fin != GrabaOperacion::Fin::Grabada || g.reglas < 4)
                                                     estado.SkipWithError(
                                                         "una compra no se grabó con sus cuatro reglas");
                                             }
                                             // With 200 times, the median is the element at index
                                             // 100 and the 99th percentile the one at index 198,
                                             // the second largest.
                                             std::sort(tiempos.begin(), tiempos.end());
                                             estado.counters["mediana_ms"] = tiempos[tiempos.size() / 2];
                                             estado.counters["p99_ms"] = tiempos[tiempos.size() * 99 / 100];
                                         })
                ->Iterations(kGrabaciones)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::ConsoleReporter reporte;
            // Runs inside the block because the registered lambda refers to captura, dm and
            // preguntas. Clearing it afterwards keeps the next engine from running it again with
            // references to objects that are gone.
            benchmark::RunSpecifiedBenchmarks(&reporte);
            benchmark::ClearRegisteredBenchmarks();
        }
        setDmMain(nullptr);
        dm.reset();
        ok = variasCajas(db, etiqueta, spec.backend == Backend::SQLite ? 2 : 8) && ok;
        Database::close(names::Main);
    }
    ServiciosPLD::instala(nullptr);
    DataMain::instalaImpresionRecibos(nullptr);
    return ok ? 0 : 1;
}
