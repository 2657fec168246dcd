// The customer file on 200,000 customers of two companies (Spanish names, one in ten a
// company): the window opened on a key, and the save's three duplicate checks with the draw of
// the next key, for a customer found by name and for one that is new. SQLite always;
// PostgreSQL when TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one).
#include "basesbench.h"
#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"
#include "customers/clientes.h"
#include "customers/grabacliente.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <stdexcept>

using namespace db;
namespace G = GrabaCliente;

namespace {

// Fills a customer table from a formula and times two jobs against it, once per database that
// BasesBench lists. For each base, main opens the connection under the name Main, llena loads the
// rows, registra queues the benchmarks, and they run before the connection is closed. persona is
// the shared source: llena writes what it returns and registro asks it again for the same person,
// so the lookup is known to have a match. The timed code is handed no connection, so the TdmMain
// and the open Main connection must both be in place before the benchmarks run.
const char *const Nombres[] = {"JUAN",  "MARIA", "JOSE",   "GUADALUPE", "FRANCISCO", "JUANA", "ANTONIO",
                               "ROSA",  "PEDRO", "ANA",    "MIGUEL",    "PATRICIA",  "LUIS",  "ELENA",
                               "JORGE", "SOFIA", "CARLOS", "VERONICA",  "MANUEL",    "CARMEN"};
const char *const Apellidos[] = {"HERNANDEZ", "GARCIA",  "MARTINEZ", "LOPEZ",  "GONZALEZ", "RODRIGUEZ", "PEREZ",
                                 "SANCHEZ",   "RAMIREZ", "CRUZ",     "FLORES", "GOMEZ",    "MORALES",   "VAZQUEZ",
                                 "REYES",     "JIMENEZ", "TORRES",   "DIAZ",   "MUÑOZ",    "ORTIZ"};
constexpr int NumNombres = int(std::size(Nombres));
constexpr int NumApellidos = int(std::size(Apellidos));
constexpr int Total = 200000;

struct Persona
{
    QString nombre, paterno, materno, rfc, ident;
    bool moral = false;
};

// Builds person i purely from i, so any row can be recomputed later without reading the table.
// Rows 2n and 2n+1 share n, and with it the number in the name and the RFC; only ident differs for
// every i. Example: i = 108642 gives n = 54321, MARIA 54321 TORRES TORRES, RFC TOTM854422, ident
// 900108642.
Persona persona(int i)
{
    const int n = i / 2;
    Persona p;
    // The remainder 9 occurs only for odd i, so all the legal persons land in company 2, which
    // llena gives to odd rows.
    p.moral = i % 10 == 9;
    const QString paterno = QString::fromUtf8(Apellidos[(n / NumNombres) % NumApellidos]);
    // Adding n / 400 shifts the maternal surname by one place after each 400 people; without it,
    // the same given name would always come with the same maternal surname.
    const QString materno = QString::fromUtf8(Apellidos[(n / (NumNombres * NumApellidos) + n) % NumApellidos]);
    p.nombre = QString::fromUtf8(Nombres[n % NumNombres]) + QStringLiteral(" %1").arg(n);
    // A legal person carries the surname inside its trade name and leaves both surname fields
    // empty. Example: i = 9 gives COMERCIAL HERNANDEZ 4 S.A. DE C.V.
    if (p.moral)
        p.nombre = QStringLiteral("COMERCIAL ") + paterno + QStringLiteral(" %1 S.A. DE C.V.").arg(n);
    else {
        p.paterno = paterno;
        p.materno = materno;
    }
    // Uses the local surnames, not the fields, so a legal person gets a full RFC too: i = 9 gives
    // HEGC800105. The digits are a running number from 800101 to 900100, not a real date.
    p.rfc = paterno.left(2) + materno.left(1) + p.nombre.left(1) + QString::number(800101 + n);
    p.ident = QString::number(900000000 + i);
    return p;
}

void llena(const Database &db)
{
    esquema::creaTablas(db, names::Main);
    // Rows left by an earlier run would collide with or add to the new ones, so the table is
    // emptied first.
    db.exec("DELETE FROM tCliente");
    // One transaction spans all 200,000 inserts; committing each row by itself would make the load
    // far slower.
    Transaction tx(db);
    QSqlQuery q(db.qt());
    QString columnas = QStringLiteral("NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, PersonaMoral, "
                                      "RFC, Ident, ClaveId, ClaveNacion, ClaveSector, ClaveRiesgo");
    // The shadow columns are appended in the order Columnas gives them, and Valores must return
    // its values in that same order. The statement has eight placeholders for the plain fields and
    // seven for these, so a change in their number means changing the SQL below.
    for (const QString &c : SombrasCliente::Columnas())
        columnas += QStringLiteral(", ") + c;
    q.prepare(QStringLiteral("INSERT INTO tCliente (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '101', '100', '1000', '100', "
                             "?, ?, ?, ?, ?, ?, ?)")
                  .arg(columnas));
    for (int i = 0; i < Total; ++i) {
        const Persona p = persona(i);
        // Even i goes to company 1 and odd i to company 2, both with the same key: i = 108640 and
        // 108641 are both customer 10054321.
        QVariantList valores{
            i % 2 + 1, QString::number(10000001 + i / 2), p.nombre, p.paterno, p.materno, int(p.moral), p.rfc, p.ident};
        valores << SombrasCliente::Valores(p.nombre, p.paterno, p.materno, p.ident, p.rfc);
        for (int c = 0; c < valores.size(); ++c)
            q.bindValue(c, valores.at(c));
        if (!q.exec())
            throw std::runtime_error("no se pudo insertar un cliente de prueba");
    }
    tx.commit();
    // After a bulk load PostgreSQL may still plan with old statistics; ANALYZE refreshes them
    // before anything is timed.
    if (db.backend() == Backend::PostgreSQL)
        db.exec("ANALYZE");
}

// A customer to check as the save checks it: one that exists (found by its name), or one that
// is new (every check runs through).
G::Registro registro(bool existente)
{
    // The existing person is row 108642, in company 1. The new one can't match a generated row:
    // every generated name contains a number, and its RFC and ident have other lengths.
    const Persona p = existente ? persona(2 * 54321) : Persona{"XIMENA", "ZAPATA", "QUIROZ", "ZAQX900101AB1", "X1"};
    return {{"Nombre", p.nombre},
            {"ApellidoPaterno", p.paterno},
            {"ApellidoMaterno", p.materno},
            {"RFC", p.rfc},
            {"Ident", p.ident},
            {"ClaveId", "101"},
            {"ClaveNacion", "100"}};
}

void registra(const QString &etiqueta)
{
    const auto nombre = [&](const char *caso) { return (etiqueta + "/" + caso).toStdString(); };
    benchmark::RegisterBenchmark(nombre("abre-la-ficha-en-una-clave").c_str(), [](benchmark::State &state) {
        for (auto _ : state) {
            // The window is built and destroyed inside the loop, so the figure covers its whole
            // life and not just the search for the key.
            TfrmClientes ventana;
            ventana.Prepara(QStringLiteral("10054321"), false, true, -1);
            ventana.PosicionaUsuario();
            if (ventana.edNombre->text().isEmpty())
                state.SkipWithError("la ficha no llegó al cliente");
        }
    })->Unit(benchmark::kMillisecond);
    // existente is captured by value because the benchmark runs after this loop has ended.
    for (const bool existente : {true, false}) {
        benchmark::RegisterBenchmark(
            nombre(existente ? "duplicados-y-clave/duplicado" : "duplicados-y-clave/nuevo").c_str(),
            [existente](benchmark::State &state) {
                // Built once outside the timed loop, so the cost of preparing the record is not in
                // the figure.
                const G::Registro r = registro(existente);
                for (auto _ : state) {
                    G::Duplicado dup;
                    if (G::BuscaDuplicado(r, QString(), dup) != existente)
                        state.SkipWithError("la revisión no dio lo esperado");
                    // The next key is drawn in both cases, even when a duplicate was found, so the
                    // two figures differ only in the checks.
                    benchmark::DoNotOptimize(G::NuevaClave(1));
                }
            })
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin while being constructed. A
    // value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BasesBench bench("clientes.db", "tv_bench_clientes");
    for (const auto &[etiqueta, spec] : bench.bases) {
        TdmMain dm;
        // Must be 1, the company of the rows with even i, which the record and the drawn key also
        // use.
        dm.EmpresaActiva = 1;
        setDmMain(&dm);
        const Database db = Database::open(names::Main, spec);
        llena(db);
        registra(etiqueta);
        benchmark::ConsoleReporter informe(benchmark::ConsoleReporter::OO_None);
        benchmark::RunSpecifiedBenchmarks(&informe);
        // Without this, the second base would run the first base's benchmarks again under their
        // old label.
        benchmark::ClearRegisteredBenchmarks();
        Database::close(names::Main);
        // dm dies at the end of this turn, so the global pointer is cleared first.
        setDmMain(nullptr);
    }
    return 0;
}
