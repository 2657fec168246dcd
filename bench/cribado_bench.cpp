// The full screening of a person (TdmMain::BuscaEnListas) as every purchase, sale and customer
// save runs it, on SQLite and on PostgreSQL: the whole OFAC release of the shared test data
// staged as the list import leaves it (about 9,000 entries and 12,000 aliases), 1,000 UN rows,
// 12,000 taxpayers, 1,000,000 rows of the house's own PEP list and 5,000 black-list rows, with
// the PEP-list library (libBuscKorvelDb.so over its vendor table of 1,000,000 rows on the
// PostgreSQL server) and the tax-authority list on. 10,000 calls, half of them names that are
// on one list or another, half names that are on none; median and 99th percentile per call,
// then what each list costs a name that is on none, beside the same look-up as plain statements
// (its floor). The plans of the look-ups are printed.
#include "common/codec1252.h"
#include "common/csv.h"
#include "compliance/screening/cribado.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "datosbench.h"
#include "listakorveldb.h"
#include "pepsearch/busckorveldb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <random>

namespace {

// Also the fixed iteration count of each benchmark, so one run goes through the built list of
// calls exactly once, and the library makes no trial runs, which would stage all the lists again.
constexpr int Llamadas = 10000;
constexpr int FilasONU = 1000;
constexpr int FilasSAT = 12000;
constexpr int FilasPEPs = 1000000;
constexpr int FilasBoletin = 5000;
// Handed to PreparaLista as the size of the vendor table and used as the upper bound when a
// Libreria call draws its person, so both ends must stay on the same number.
constexpr int FilasKorvelDB = 1000000;

// One kind of person the calls look for, and the code it must give.
enum Tipo { SDN, Alias, ONU, Libreria, PEPPropia, SATNombre, SATRFC, BolNombre, BolRFC, BolIdent, NumTipos, Ausente };

// The type decides only whether the screening must answer zero (Ausente) or a positive code; the
// names and identifiers are what is really passed to it.
struct Llamada
{
    Tipo tipo;
    QString nombre, paterno, materno, rfc, ident;
};

struct Lista
{
    // Main names and aliases together, without the UN rows. It can exceed the sizes of sdn and
    // alias added up, since names that the tidying would change are staged but not offered to the
    // calls.
    int filas = 0;
    // The staged names that a screening finds as they are written: the tidying leaves them as
    // they are (no apostrophe, accent or double blank).
    QStringList sdn, alias;
};

bool intacto(const QString &nombre)
{
    // A name that comes back different would be looked up in another spelling than the staged one
    // and could miss its row, which mide would report as a wrong code.
    return CribadoListas::NombreCompleto(nombre, {}, {}) == nombre;
}

// The OFAC release as the import stages it: one row per main name and one per alias, every
// alias with its entry's number and program; downloaded (Sistema) rows of the SDN side.
Lista cargaOFAC(const db::Database &bd)
{
    Lista l;
    struct Entrada
    {
        int numero;
        QString nombre, tipo, programa;
    };
    // Both files are gathered in memory first because the insert needs the total row count up
    // front.
    std::vector<Entrada> filas;
    // Program by entry number, filled from the main names. The alias file carries no program here,
    // so ofac-sdn.csv has to be read before ofac-alt.csv or every alias would get an empty one.
    QHash<int, QString> programas;
    const auto lee = [](const QString &archivo, const std::function<void(const TCsv &)> &linea) {
        QFile f(QStringLiteral(TAVRIN_TESTDATA "/lists/full/") + archivo);
        // The exception climbs to the benchmark body in main, which marks the run as skipped and
        // makes the program return 1.
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("falta " + archivo.toStdString());
        while (!f.atEnd()) {
            // Blank lines and a lone 0x1A, the old DOS end-of-file mark that closes the file, are
            // not records.
            const QByteArray texto = f.readLine().trimmed();
            if (!texto.isEmpty() && texto != "\x1a")
                linea(TCsv(texto));
        }
    };
    const auto campo = [](const TCsv &csv, int i) {
        QByteArray t;
        csv.DameCampo(i, t);
        const QString s = codec1252::decodifica(t).trimmed();
        // The OFAC files write "-0-" where a field has no value. The text is trimmed before the
        // comparison, so a padded "-0- " counts as empty too.
        return s == u"-0-" ? QString() : s;
    };
    lee(QStringLiteral("ofac-sdn.csv"), [&](const TCsv &csv) {
        const int numero = campo(csv, 0).toInt();
        const QString programa = campo(csv, 3).left(50);
        programas.insert(numero, programa);
        filas.push_back({numero, campo(csv, 1).toUpper(), campo(csv, 2).left(12), programa});
        if (intacto(filas.back().nombre))
            l.sdn << filas.back().nombre;
    });
    lee(QStringLiteral("ofac-alt.csv"), [&](const TCsv &csv) {
        const int numero = campo(csv, 0).toInt();
        // An alias has no type of its own, and value() gives an empty program when its number is
        // not among the main names.
        filas.push_back({numero, campo(csv, 3).toUpper().left(255), QString(), programas.value(numero)});
        if (intacto(filas.back().nombre))
            l.alias << filas.back().nombre;
    });
    datosbench::inserta(bd,
                        QStringLiteral("INSERT INTO tPersonasRiesgo (ClavePersona, NumeroSuLista, NombreSDN, TipoSDN, "
                                       "PrgSancionado, Sistema, ListaBlq) VALUES (?, ?, ?, ?, ?, 1, ?)"),
                        int(filas.size()) + FilasONU, [&](int i) {
                            // Indexes past the OFAC rows make the UN ones. With 21,000 OFAC rows,
                            // i = 21000 gives key 21001, list number 921000 and the name UN
                            // PERSONA 0; the names run from 0 to 999, the same range the ONU calls
                            // draw from. ListaBlq is 1 on these rows and 0 on the OFAC ones.
                            if (i >= int(filas.size()))
                                return QVariantList{i + 1,
                                                    900000 + i,
                                                    QStringLiteral("UN PERSONA %1").arg(i - int(filas.size())),
                                                    QStringLiteral("individual"),
                                                    QString(),
                                                    1};
                            const Entrada &e = filas[size_t(i)];
                            // A missing type, as on every alias, is stored as NULL and not as an
                            // empty text.
                            return QVariantList{i + 1,      e.numero, e.nombre, e.tipo.isEmpty() ? QVariant() : e.tipo,
                                                e.programa, 0};
                        });
    l.filas = int(filas.size());
    return l;
}

// A whole-number sequence 1..n as a statement's rows, on each engine's own generator.
QString serie(const db::Database &bd, int n)
{
    // Both forms return one column called i, so the callers can splice either into the same INSERT
    // as a subquery. The recursive form emits its first row before testing the limit, so n must be
    // at least 1.
    if (bd.backend() == db::Backend::PostgreSQL)
        return QStringLiteral("SELECT i FROM generate_series(1, %1) AS i").arg(n);
    return QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) SELECT i "
                          "FROM s")
        .arg(n);
}

void creaTablas(const QString &conexion, const QStringList &tablas)
{
    // The connection must already be open under this name, which also selects the schema that the
    // table definitions are taken from.
    const db::Database bd = db::Database::get(conexion);
    for (const QString &t : tablas)
        bd.createTable(esquema::tabla(conexion, t));
}

void llenaListas(const db::Database &psr, const db::Database &peps, const db::Database &sat, const db::Database &main)
{
    // The rows are generated inside the engine by one INSERT ... SELECT, so a million of them need
    // no binding from here. Row 5 is PEP 5 PROPIA, and the calls ask for Pep 5 Propia: the match
    // depends on the folding of case.
    peps.exec(QStringLiteral("INSERT INTO tPEPsLocal (ClavePersona, NombrePEPs, Cargo, Sistema) SELECT i, 'PEP ' || i "
                             "|| ' PROPIA', 'Cargo ' || i, 0 FROM (%1) n")
                  .arg(serie(peps, FilasPEPs)));
    // Surnames come first in this list: row 7 is PATERNO7 MATERNO7 NOMBRE7 with RFC SAT7. The
    // calls and the floor statement have to follow that order.
    sat.exec(QStringLiteral("INSERT INTO tContribuyentes (Contribuyente, RFC, Estatus, Observaciones, Sistema, "
                            "Eliminado) SELECT 'PATERNO' || i || ' MATERNO' || i || ' NOMBRE' || i, 'SAT' || i, "
                            "'DEFINITIVO', 'Oficio ' || i, 0, 0 FROM (%1) n")
                 .arg(serie(sat, FilasSAT)));
    // Row i can be reached in three ways, by name, by RFC (BOL plus i) and by identification (ID
    // plus i), which is what the three Bol types exercise one at a time.
    main.exec(QStringLiteral("INSERT INTO tBoletin (NoBoletin, Nombre, RFC, Ident, NoBanco, Motivo) SELECT i, "
                             "'BOLETIN ' || i || ' NEGRO', 'BOL' || i, 'ID' || i, 0, 'MOTIVO ' || i FROM (%1) n")
                  .arg(serie(main, FilasBoletin)));
    // Fresh statistics after the bulk load, so that the plans printed next and the timed look-ups
    // are chosen for the real table sizes.
    for (const db::Database &bd : {psr, peps, sat, main})
        bd.exec(QStringLiteral("ANALYZE"));
}

// How each engine answers the look-ups.
void muestraPlanes(const db::Database &psr, const db::Database &peps, const db::Database &sat, const db::Database &main)
{
    // The condition is compared with a literal that only serves to get a plan; the statement is
    // explained, not run.
    const auto plan = [](const db::Database &bd, const QString &tabla, const QString &condicion) {
        const db::Dialect &d = bd.dialect();
        const QString sql = (bd.backend() == db::Backend::PostgreSQL ? QStringLiteral("EXPLAIN ")
                                                                     : QStringLiteral("EXPLAIN QUERY PLAN ")) +
                            QStringLiteral("SELECT * FROM %1 WHERE %2 = 'x'").arg(d.quote(tabla), condicion);
        QStringList lineas;
        // The readable text is in the last column on both engines: SQLite puts ids before it,
        // PostgreSQL returns a single column. The steps of a plan are joined on one line.
        bd.forEach(sql, {},
                   [&](const QSqlQuery &q) { lineas << q.value(q.record().count() - 1).toString().trimmed(); });
        std::printf("  %s: %s\n", qPrintable(tabla), qPrintable(lineas.join(QStringLiteral(" / "))));
    };
    const auto plegado = [](const db::Database &bd, const QString &columna) {
        // The dialect's own folding expression, since an index on an expression is used only when
        // the query repeats that expression.
        return bd.dialect().foldedSql(bd.dialect().quote(columna));
    };
    plan(psr, QStringLiteral("tPersonasRiesgo"), plegado(psr, QStringLiteral("NombreSDN")));
    plan(peps, QStringLiteral("tPEPsLocal"), plegado(peps, QStringLiteral("NombrePEPs")));
    plan(sat, QStringLiteral("tContribuyentes"), plegado(sat, QStringLiteral("Contribuyente")));
    plan(sat, QStringLiteral("tContribuyentes"), plegado(sat, QStringLiteral("RFC")));
    plan(main, QStringLiteral("tBoletin"), plegado(main, QStringLiteral("Nombre")));
    // The identification is compared as it is stored, without folding, unlike the other look-ups
    // here.
    plan(main, QStringLiteral("tBoletin"), main.dialect().quote(QStringLiteral("Ident")));
}

std::vector<Llamada> llamadas(const Lista &l, bool conLibreria)
{
    // A fixed seed, so for the same lists every run and each engine gets the same draws.
    QRandomGenerator azar(20240517);
    std::vector<Llamada> v;
    for (int i = 0; i < Llamadas / 2; ++i) {
        // The types take turns: i = 0 is SDN, i = 9 is BolIdent and i = 10 is SDN again. Ausente
        // comes after NumTipos and so is never produced by the remainder.
        Tipo t = Tipo(i % NumTipos);
        // Without the library nobody would recognise its people and the zero code would count as a
        // failure, so their turns go to the house's own PEP list.
        if (t == Libreria && !conLibreria)
            t = PEPPropia;
        // From 1 to 12,000, matching the row numbers of the SAT list; the black-list types reduce
        // it to their own range.
        const int n = 1 + int(azar.bounded(quint32(FilasSAT)));
        Llamada c{t, {}, {}, {}, {}, {}};
        switch (t) {
        case SDN:
            c.nombre = l.sdn[int(azar.bounded(quint32(l.sdn.size())))];
            break;
        case Alias:
            c.nombre = l.alias[int(azar.bounded(quint32(l.alias.size())))];
            break;
        case ONU:
            // Written in lower case while the staged name is in capitals, so the look-up has to
            // fold it.
            c.nombre = QStringLiteral("un persona %1").arg(int(azar.bounded(quint32(FilasONU))));
            break;
        case Libreria: {
            // The surnames derive from the number: k = 123456 asks for Persona 123456, Paterno456
            // Materno72. They must agree with the rows that PreparaLista makes, or the call
            // returns zero and mide stops.
            const int k = 1 + int(azar.bounded(quint32(FilasKorvelDB)));
            c.nombre = QStringLiteral("Persona %1").arg(k);
            c.paterno = QStringLiteral("Paterno%1").arg(k % 1000);
            c.materno = QStringLiteral("Materno%1").arg(k % 97);
            break;
        }
        case PEPPropia:
            c.nombre = QStringLiteral("Pep %1 Propia").arg(1 + int(azar.bounded(quint32(FilasPEPs))));
            break;
        case SATNombre:
            c.nombre = QStringLiteral("Nombre%1").arg(n);
            c.paterno = QStringLiteral("Paterno%1").arg(n);
            c.materno = QStringLiteral("Materno%1").arg(n);
            break;
        case SATRFC:
            // The name is on no list, so only the RFC can give the hit; BolRFC and BolIdent
            // isolate their column in the same way.
            c.nombre = QStringLiteral("Otro %1").arg(n);
            c.rfc = QStringLiteral("SAT%1").arg(n);
            break;
        case BolNombre:
            // Brings n into 1..5000: n = 4999 gives row 5000, n = 5000 gives row 1 and n = 12000
            // gives row 2001.
            c.nombre = QStringLiteral("Boletin %1 Negro").arg(1 + n % FilasBoletin);
            break;
        case BolRFC:
            c.nombre = QStringLiteral("Sin Lista %1").arg(n);
            c.rfc = QStringLiteral("BOL%1").arg(1 + n % FilasBoletin);
            break;
        case BolIdent:
            c.nombre = QStringLiteral("Sin Lista %1").arg(n);
            c.ident = QStringLiteral("ID%1").arg(1 + n % FilasBoletin);
            break;
        default:
            break;
        }
        v.push_back(c);
        // Every listed person is paired with an absent one, which makes the exact half and half.
        // The RFC and identification are filled in too, so the look-ups by those columns also run;
        // IDX5 cannot match the stored ID5.
        v.push_back({Ausente, QStringLiteral("Ausente %1").arg(i), QStringLiteral("Nadie"), QStringLiteral("Ninguno"),
                     QStringLiteral("AUS%1").arg(i), QStringLiteral("IDX%1").arg(i)});
    }
    // Mixes the types and the absent people, which the loop above leaves in a regular pattern; the
    // generator is seeded with a constant to keep the order repeatable.
    std::shuffle(v.begin(), v.end(), std::mt19937(7));
    return v;
}

// Takes the vector by value because it sorts it, and the caller reads several percentiles from the
// same times.
double percentil(std::vector<double> v, int p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // With 10,000 times, p = 50 reads index 5000 and p = 99 index 9900. The minimum keeps p = 100
    // on the last element instead of one past it.
    return v[std::min(v.size() - 1, v.size() * size_t(p) / 100)];
}

// What mide and reparto share with the benchmark body. The dm pointer is borrowed: it points to a
// local of that body, which sets it before the calls and clears it when they are done, while the
// screening service lives on across the engines.
struct Entorno
{
    TdmMain *dm = nullptr;
    CribadoListas cribado;
    std::vector<Llamada> llamadas;
};
Entorno g;

// Times every call; false (with the call that went wrong in `error`) when a call did not give the
// code its person must give.
bool mide(std::vector<double> &micros, QString &error, const std::function<bool()> &sigue)
{
    // Emptied here so the same vector can serve a second pass without mixing in the first one's
    // times.
    micros.clear();
    micros.reserve(g.llamadas.size());
    // The caller decides when to stop: the benchmark's KeepRunning for the measured pass, a plain
    // counter for the one without the library. The remainder starts the list over if more calls
    // are asked for than it holds.
    for (size_t n = 0; sigue(); ++n) {
        const Llamada &c = g.llamadas[n % g.llamadas.size()];
        QString motivo;
        const auto inicio = std::chrono::steady_clock::now();
        const int codigo =
            g.dm->BuscaEnListas(c.nombre, c.paterno, c.materno, c.rfc, false, c.ident, 0, {}, false, motivo);
        // The clock is read before the answer is checked, so the check and any error text stay out
        // of the time.
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count());
        // Wrong when an absent person gets a code, when a listed one gets zero, or when the code
        // is negative for anybody. Which list answered is not compared: a listed name found on
        // another list passes.
        if ((c.tipo == Ausente) != (codigo == 0) || codigo < 0) {
            error =
                QStringLiteral("%1 %2 %3: código %4 (%5)").arg(c.nombre, c.paterno, c.materno).arg(codigo).arg(motivo);
            return false;
        }
    }
    return true;
}

// What each list costs a person who is on none of them.
QString reparto(bool conLibreria)
{
    TdmMain &dm = *g.dm;
    CribadoListas &c = g.cribado;
    // One list of the screening, with the microseconds added up over all the people for the real
    // look-up and for its floor.
    struct Paso
    {
        const char *nombre;
        std::function<int(const Llamada &, QString &)> busca;
        // The same look-up as plain statements, one to its database (its floor); none for the library.
        std::function<void(const Llamada &)> piso;
        double total = 0, totalPiso = 0;
    };
    // One plain statement on a database, each "%1" the folded form of the column named after it.
    const auto plano = [](const QString &conexion, const QString &sql, const QString &columna) {
        // The connection and the finished text are captured by value, so the folding is written
        // into the statement once, when the step is built, and the timed part only binds and runs
        // it.
        const db::Database bd = db::Database::get(conexion);
        return [bd, texto = QString(sql).replace(QStringLiteral("%1"), bd.dialect().foldedSql(columna))](
                   const QVariantList &v) { bd.forEach(texto, v, [](const QSqlQuery &) {}); };
    };
    const auto psr =
        plano(db::names::ListaPSR,
              QStringLiteral("SELECT ListaBlq, Sistema, TipoSDN, PrgSancionado FROM tPersonasRiesgo WHERE %1 "
                             "= ? ORDER BY ClavePersona"),
              QStringLiteral("NombreSDN"));
    const auto peps = plano(db::names::ListaPEPs,
                            QStringLiteral("SELECT Cargo FROM tPEPsLocal WHERE %1 = ? ORDER BY ClavePersona LIMIT 1"),
                            QStringLiteral("NombrePEPs"));
    // Takes two values, the folded full name and then the RFC, which is compared unfolded.
    const auto sat =
        plano(db::names::ListaSAT,
              QStringLiteral("SELECT Estatus FROM tContribuyentes WHERE Eliminado = 0 AND %1 = ? UNION ALL "
                             "SELECT Estatus FROM tContribuyentes WHERE Eliminado = 0 AND RFC = ?"),
              QStringLiteral("Contribuyente"));
    const auto boletin =
        plano(db::names::Main,
              QStringLiteral("SELECT Motivo FROM tBoletin WHERE %1 = ? UNION ALL SELECT Motivo FROM "
                             "tBoletin WHERE RFC = ? UNION ALL SELECT Motivo FROM tBoletin WHERE Ident "
                             "= ?"),
              QStringLiteral("Nombre"));
    // The column side is folded by the database, so the bound value has to arrive in lower case
    // already.
    const auto completo = [](const Llamada &l) {
        return CribadoListas::NombreCompleto(l.nombre, l.paterno, l.materno).toLower();
    };
    std::vector<Paso> pasos = {
        {"personas bloqueadas, ONU y SDN/OFAC",
         [&](const Llamada &l, QString &m) {
             return c.BuscaEnListaPSR(dm, CribadoListas::NombreCompleto(l.nombre, l.paterno, l.materno), m);
         },
         [&](const Llamada &l) { psr({completo(l)}); }},
        {"biblioteca de PEPs",
         [&](const Llamada &l, QString &m) {
             // With the library off the step returns zero without calling anything, but keeps its
             // row in the report.
             return conLibreria ? c.BuscaEnLibreriaPEP(dm, l.nombre, l.paterno, l.materno, m) : 0;
         },
         {}},
        {"lista propia de PEPs",
         [&](const Llamada &l, QString &m) {
             return c.BuscaEnListaPEPs(dm, CribadoListas::NombreCompleto(l.nombre, l.paterno, l.materno), m);
         },
         [&](const Llamada &l) { peps({completo(l)}); }},
        {"lista SAT (nombre y RFC)",
         [&](const Llamada &l, QString &m) { return c.BuscaEnListaSAT(dm, l.nombre, l.paterno, l.materno, l.rfc, m); },
         [&](const Llamada &l) {
             // Surnames first, as the SAT rows are written, so NombreCompleto is not used here.
             sat({(l.paterno + u' ' + l.materno + u' ' + l.nombre).toLower(), l.rfc});
         }},
        {"lista de boletinados (nombre, RFC, identificación)",
         [&](const Llamada &l, QString &m) {
             return c.BuscaEnBoletin(dm, CribadoListas::NombreCompleto(l.nombre, l.paterno, l.materno), l.rfc, l.ident,
                                     0, {}, m);
         },
         [&](const Llamada &l) {
             boletin({completo(l), l.rfc, l.ident});
         }},
    };
    int n = 0;
    for (const Llamada &l : g.llamadas) {
        // Only absent people count, because a hit could end a look-up early and hide its full
        // cost. The first 2,000 of the 5,000 are enough for the averages.
        if (l.tipo != Ausente || n == 2000)
            continue;
        ++n;
        for (Paso &p : pasos) {
            QString motivo;
            const auto inicio = std::chrono::steady_clock::now();
            p.busca(l, motivo);
            p.total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count();
            // The library step has an empty function here: there is no statement to compare it
            // with.
            if (!p.piso)
                continue;
            // The floor runs right after the real look-up and for the same person, so both see the
            // same values.
            const auto desde = std::chrono::steady_clock::now();
            p.piso(l);
            p.totalPiso += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - desde).count();
        }
    }
    double total = 0, totalPiso = 0;
    for (const Paso &p : pasos) {
        total += p.total;
        // A step without a floor adds its own time to the floor total; otherwise the overall ratio
        // would charge the library's time to the screening code.
        totalPiso += p.piso ? p.totalPiso : p.total;
    }
    QString texto;
    // Each row shows the average per person, its share of the sum and, where there is a floor, the
    // ratio to it. A look-up totalling 300 against a floor of 200 prints x1.50; the 0.001 keeps a
    // zero floor from dividing by zero.
    for (const Paso &p : pasos)
        texto +=
            p.piso ? QString::asprintf("  %-52s %7.1f us  %5.1f %%  floor %7.1f us  x%.2f\n", p.nombre, p.total / n,
                                       100.0 * p.total / total, p.totalPiso / n, p.total / std::max(p.totalPiso, 0.001))
                   : QString::asprintf("  %-52s %7.1f us  %5.1f %%\n", p.nombre, p.total / n, 100.0 * p.total / total);
    texto += QString::asprintf("  %-52s %7.1f us  floor %7.1f us  x%.2f (the library's own time in both)\n",
                               "all the lists", total / n, totalPiso / n, total / std::max(totalPiso, 0.001));
    return texto;
}

// The four databases of the screening on one engine, made empty.
struct Bases
{
    QString etiqueta;
    // Connection name and where it leads. The names are the same on both engines, so one engine's
    // connections must be closed before the other's are opened.
    std::vector<std::pair<QString, db::ConnectionSpec>> conexiones;
};

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the QApplication exists, since the platform plugin is chosen in its
    // constructor; this way no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Holds the SQLite files and serves as the application's folder; it is deleted when main
    // returns, after closeAll has let go of the files.
    QTemporaryDir carpeta;
    const QStringList nombres = {db::names::Main, db::names::ListaPSR, db::names::ListaPEPs, db::names::ListaSAT};
    std::vector<Bases> motores(1);
    motores[0].etiqueta = QStringLiteral("sqlite");
    for (const QString &n : nombres)
        motores[0].conexiones.push_back({n, db::ConnectionSpec::sqlite(carpeta.filePath(n + ".db"), true)});

    // The PEP-list library and a second engine need the PostgreSQL server.
    const bool conServidor = !qEnvironmentVariableIsEmpty("TAVRIN_TEST_PG_HOST");
    // The process number keeps the databases and the library's user of two simultaneous runs
    // apart.
    const QString prefijo = QStringLiteral("cribado_bench_%1").arg(QCoreApplication::applicationPid());
    const QString usuarioPEP = QStringLiteral("cribado_pep_%1").arg(QCoreApplication::applicationPid());
    // The library reads the INI file of the program that loads it, and the installation key beside it.
    const QString ini = rutaIniDelPrograma();
    const QString llave = QFileInfo(ini).absoluteDir().filePath(QStringLiteral("Tavrin.key"));
    // Noted before the library is configured, so the cleanup removes the key only if it was not
    // there at the start.
    const bool habiaLlave = QFile::exists(llave);
    void *libreria = nullptr;
    TF01BuscaPEP buscaPEP = nullptr;
    std::optional<db::ConnectionSpec> admin;
    if (conServidor) {
        admin = db::ConnectionSpec::postgres(qEnvironmentVariable("TAVRIN_TEST_PG_HOST"),
                                             qEnvironmentVariable("TAVRIN_TEST_PG_PORT").toInt(),
                                             qEnvironmentVariable("TAVRIN_TEST_PG_USER", "postgres"), "postgres");
        Bases pg;
        pg.etiqueta = QStringLiteral("postgresql");
        for (const QString &n : nombres) {
            db::ConnectionSpec s = *admin;
            // Lower case is needed because the name goes unquoted into CREATE DATABASE, where
            // PostgreSQL folds it, while a connection asks for it exactly as written.
            s.database = prefijo + u'_' + n.toLower();
            db::Database::open(QStringLiteral("admin"), *admin).exec("CREATE DATABASE " + s.database);
            pg.conexiones.push_back({n, s});
        }
        // Added last, which the cleanup relies on when it takes the databases to drop from
        // motores.back().
        motores.push_back(pg);
        const QString controlador = listakorveldb::ControladorPostgreSQL();
        // Evaluated in this order so that no vendor table is built when there is no ODBC driver to
        // reach it.
        if (!controlador.isEmpty() && listakorveldb::PreparaLista(usuarioPEP, FilasKorvelDB)) {
            // The settings go down before the library is loaded, as it takes its connection from
            // them.
            listakorveldb::ConfiguraLibreria(ini, usuarioPEP, controlador);
            libreria = dlopen(TAVRIN_LIBBUSCKORVELDB, RTLD_NOW | RTLD_LOCAL);
            // Stays null if the library does not load or lacks the function; everything after this
            // tests buscaPEP alone to know whether the library takes part.
            buscaPEP = libreria ? reinterpret_cast<TF01BuscaPEP>(dlsym(libreria, "F01BuscaPEP")) : nullptr;
        }
    }
    if (!buscaPEP)
        std::printf("Without the PEP-list library (it needs the PostgreSQL server and its ODBC driver)\n");

    int estado = 0;
    // The reports are kept and printed after all the benchmarks, so they do not break up the
    // results table.
    QStringList repartos;
    for (const Bases &m : motores) {
        // Only registers: the body runs later, inside RunSpecifiedBenchmarks, when this loop is
        // over. It copies its engine and refers to the other locals of main, which are still alive
        // then.
        benchmark::RegisterBenchmark(
            qPrintable(QStringLiteral("BuscaEnListas/") + m.etiqueta),
            [&, m](benchmark::State &state) {
                // From here to the first KeepRunning everything is preparation and stays out of
                // the measured time.
                for (const auto &[nombre, spec] : m.conexiones)
                    db::Database::open(nombre, spec);
                try {
                    creaTablas(db::names::Main, {"tBoletin", "tRelevan", "tUsrDetecBloq", "tTempQeQ"});
                    creaTablas(db::names::ListaPSR, {"tPersonasRiesgo"});
                    creaTablas(db::names::ListaPEPs, {"tPEPsLocal"});
                    creaTablas(db::names::ListaSAT, {"tContribuyentes"});
                    QElapsedTimer t;
                    t.start();
                    const Lista lista = cargaOFAC(db::Database::get(db::names::ListaPSR));
                    llenaListas(db::Database::get(db::names::ListaPSR), db::Database::get(db::names::ListaPEPs),
                                db::Database::get(db::names::ListaSAT), db::Database::get(db::names::Main));
                    std::printf("%s: %d names staged from the OFAC files (%d main names and %d aliases found as they "
                                "are written), the lists filled in %.1f s\n",
                                qPrintable(m.etiqueta), int(lista.filas), int(lista.sdn.size()),
                                int(lista.alias.size()), t.elapsed() / 1000.0);
                    muestraPlanes(db::Database::get(db::names::ListaPSR), db::Database::get(db::names::ListaPEPs),
                                  db::Database::get(db::names::ListaSAT), db::Database::get(db::names::Main));

                    TdmMain dm;
                    setDmMain(&dm);
                    dm.RutaAplicacion = carpeta.path() + u'/';
                    dm.RutaBitacora = carpeta.path();
                    dm.ListaPSRDisponible = true;
                    dm.Pref.UseSATdb = 1;
                    // Turned on only with the function at hand; the pointer itself is set on the
                    // next line.
                    dm.Pref.UseKorvelDB = buscaPEP ? 1 : 0;
                    dm.F01BuscaPEP = reinterpret_cast<TdmMain::F01BuscaPEPFn>(buscaPEP);
                    // The service belongs to the global environment and outlives this dm, which
                    // only uses it.
                    dm.PonServicioListas(&g.cribado);
                    g.dm = &dm;
                    g.llamadas = llamadas(lista, buscaPEP != nullptr);
                    // Every list's statement prepared once, as a till's first screening of the day does.
                    QString motivo, error;
                    // The answer is ignored; mide starts afterwards, so the cost of preparing does
                    // not land in the 99th percentile.
                    dm.BuscaEnListas(QStringLiteral("Calentamiento"), {}, {}, QStringLiteral("X"), false,
                                     QStringLiteral("X"), 0, {}, false, motivo);
                    std::vector<double> micros;
                    if (!mide(micros, error, [&] { return state.KeepRunning(); }))
                        state.SkipWithError(qPrintable(error));
                    state.counters["mediana_us"] = percentil(micros, 50);
                    state.counters["p99_us"] = percentil(micros, 99);
                    QString texto =
                        m.etiqueta + QStringLiteral(", a person on no list, by list:\n") + reparto(buscaPEP != nullptr);
                    // The same calls without the library, whose look-up crosses to the server through ODBC.
                    if (buscaPEP) {
                        // With the library off its people would come back as zero and stop the
                        // pass, so their calls are changed to a name of the house's own PEP list
                        // before measuring again.
                        dm.Pref.UseKorvelDB = 0;
                        for (Llamada &c : g.llamadas)
                            if (c.tipo == Libreria)
                                c = {PEPPropia, QStringLiteral("Pep 1 Propia"), {}, {}, {}, {}};
                        // KeepRunning is already used up, so a counter gives exactly one round of
                        // the list. The counters reported above were computed before micros is
                        // overwritten.
                        size_t k = 0;
                        if (mide(micros, error, [&] { return k++ < g.llamadas.size(); }))
                            texto +=
                                QString::asprintf("%s without the PEP-list library: median %.0f us, p99 %.0f us\n",
                                                  qPrintable(m.etiqueta), percentil(micros, 50), percentil(micros, 99));
                    }
                    repartos << texto;
                    // dm is destroyed at the end of this block, so neither global may go on
                    // pointing to it.
                    setDmMain(nullptr);
                    g.dm = nullptr;
                } catch (const std::exception &e) {
                    // Reached, for instance, when an OFAC file is missing or a statement fails
                    // while the lists are filled.
                    state.SkipWithError(e.what());
                    estado = 1;
                }
                // Runs after a failure as well, and frees the connection names for the next
                // engine.
                for (const QString &n : nombres)
                    db::Database::close(n);
            })
            ->Iterations(Llamadas)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    for (const QString &r : repartos)
        std::printf("%s", qPrintable(r));

    // Only once the benchmarks are over, because buscaPEP points into the library's code.
    if (libreria)
        dlclose(libreria);
    if (conServidor) {
        listakorveldb::QuitaLista(usuarioPEP);
        QFile::remove(ini);
        QFile::remove(ini + QStringLiteral(".lock"));
        if (!habiaLlave)
            QFile::remove(llave);
        const db::Database a = db::Database::open(QStringLiteral("admin"), *admin);
        // FORCE ends any session still connected to the database, which would otherwise make the
        // DROP fail; IF EXISTS lets the loop go on past one that is not there.
        for (const auto &[nombre, spec] : motores.back().conexiones)
            a.exec("DROP DATABASE IF EXISTS " + spec.database + " WITH (FORCE)");
    }
    db::Database::closeAll();
    return estado;
}
