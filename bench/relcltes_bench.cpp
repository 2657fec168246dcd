// The related-customers window's search of its candidates among the customers of every
// company: the words of a name in its usual orders, a text found by no step, and a search with
// the candidates grid moved onto the customer found, on 200,000 customers of two companies
// (Spanish names, one in ten a company) against the same on 20,000, through the customers'
// search forms (BusquedaClientes). SQLite always;
// PostgreSQL when TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one).
#include "basesbench.h"
#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"
#include "customers/relacionclientes.h"

#include <QApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <stdexcept>

using namespace db;

namespace {

// Generates customers by arithmetic from two fixed lists of names, then times RelacionClientes
// searches whose outcome is known beforehand. For each backend and size, main refills the tables,
// registers the cases, runs them and clears them before going on. The data is the same on every
// run, as nothing in it is random. The order and length of both lists decide which full names
// exist, so changing them can turn an expected hit into a miss.
const char *const Nombres[] = {"JUAN",     "MARIA",   "JOSE",    "GUADALUPE", "FRANCISCO", "JUANA",    "ANTONIO",
                               "ROSA",     "PEDRO",   "ANA",     "MIGUEL",    "PATRICIA",  "LUIS",     "ELENA",
                               "JORGE",    "SOFIA",   "CARLOS",  "VERONICA",  "MANUEL",    "CARMEN",   "RAUL",
                               "LAURA",    "ALBERTO", "TERESA",  "ROBERTO",   "ALICIA",    "FERNANDO", "MONICA",
                               "RICARDO",  "LETICIA", "EDUARDO", "SILVIA",    "ARTURO",    "ADRIANA",  "JAVIER",
                               "GABRIELA", "SERGIO",  "NORMA",   "ENRIQUE",   "BEATRIZ"};
const char *const Apellidos[] = {
    "HERNANDEZ", "GARCIA",   "MARTINEZ",  "LOPEZ",    "GONZALEZ", "RODRIGUEZ",  "PEREZ",     "SANCHEZ",  "RAMIREZ",
    "CRUZ",      "FLORES",   "GOMEZ",     "MORALES",  "VAZQUEZ",  "REYES",      "JIMENEZ",   "TORRES",   "DIAZ",
    "GUTIERREZ", "RUIZ",     "MENDOZA",   "AGUILAR",  "ORTIZ",    "MORENO",     "CASTILLO",  "ROMERO",   "ALVAREZ",
    "MENDEZ",    "CHAVEZ",   "RIVERA",    "JUAREZ",   "RAMOS",    "DOMINGUEZ",  "HERRERA",   "MEDINA",   "CASTRO",
    "VARGAS",    "GUZMAN",   "VELAZQUEZ", "MUÑOZ",    "ROJAS",    "DE LA CRUZ", "CONTRERAS", "SALAZAR",  "LUNA",
    "ORTEGA",    "SANTIAGO", "GUERRERO",  "BAUTISTA", "CORTES",   "SOTO",       "ALVARADO",  "ESPINOZA", "LARA",
    "AVILA",     "RIOS",     "CERVANTES", "SILVA",    "DELGADO",  "VEGA"};
// 40 given names and 60 surnames, so given name and first surname together repeat every 2,400
// values of n.
constexpr int NumNombres = int(std::size(Nombres));
constexpr int NumApellidos = int(std::size(Apellidos));

// `total` customers, half in each company; one in ten a company without surnames, one person in
// five with a compound name.
void llena(const Database &db, int total)
{
    for (const char *t : {"tCliente", "tEmpresa"}) {
        db.dropTable(QString::fromLatin1(t));
        db.createTable(esquema::tabla(names::Main, QString::fromLatin1(t)));
    }
    Transaction tx(db);
    db.exec("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (1, 'CASA DE CAMBIO'), (2, 'CASA DE CAMBIO DOS')");
    QSqlQuery q(db.qt());
    q.prepare("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, PersonaMoral, "
              "RFC, Ident, ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '100', '2001', '1')");
    for (int i = 0; i < total; ++i) {
        // Rows come in pairs: i = 2n goes to company 1 and i = 2n + 1 to company 2, both with the
        // key 10000001 + n. A customer is therefore identified by company and key together.
        const int n = i / 2;
        // The remainder 9 occurs just for odd i, so the businesses all fall in company 2 while the
        // same key in company 1 is a person.
        const bool moral = i % 10 == 9;
        const QString paterno = QString::fromUtf8(Apellidos[(n / NumNombres) % NumApellidos]);
        // The n / 2400 term moves the second surname on by one in each full cycle; without it n
        // and n + 2400 would share all three names. For n = 5000 the result is JUAN JAVIER
        // RODRIGUEZ ORTIZ: given name 0, second given name 34, surnames 5 and 22.
        const QString materno = QString::fromUtf8(Apellidos[(n / (NumNombres * NumApellidos) + n) % NumApellidos]);
        QString nombre = QString::fromUtf8(Nombres[n % NumNombres]);
        if (moral)
            nombre = QStringLiteral("COMERCIAL ") + paterno + QStringLiteral(" %1 S.A. DE C.V.").arg(n);
        else if (n % 5 == 0)
            nombre += u' ' + QString::fromUtf8(Nombres[(n / 7) % NumNombres]);
        // Follows the column order of the INSERT. A business gets null surnames, though its RFC
        // still uses the generated ones. For i = 8 the RFC is HEGF800105, from HERNANDEZ,
        // GONZALEZ, FRANCISCO and 800101 + 4. Ident uses i, so it differs even between rows
        // sharing a key.
        const QVariantList valores{i % 2 + 1,
                                   QString::number(10000001 + n),
                                   nombre,
                                   moral ? QString() : paterno,
                                   moral ? QString() : materno,
                                   int(moral),
                                   paterno.left(2) + materno.left(1) + nombre.left(1) +
                                       QString::number(800101 + n % 9000),
                                   QString::number(900000000 + i)};
        for (int c = 0; c < valores.size(); ++c)
            q.bindValue(c, valores.at(c));
        // Stops at the first failed row, before the commit, so nothing is measured on a
        // half-filled table.
        if (!q.exec())
            throw std::runtime_error("no se pudo insertar un cliente de prueba");
    }
    // The search forms, as every write of the program leaves them.
    SombrasCliente::EscribeTodas(db);
    tx.commit();
    // Gives PostgreSQL's planner statistics for the table just created and filled, after the
    // commit.
    if (db.backend() == Backend::PostgreSQL)
        db.exec("ANALYZE");
}

// The key for n = 4: FRANCISCO HERNANDEZ GONZALEZ in company 1 and a business in company 2.
const QString Base = QStringLiteral("10000005");

void busca(benchmark::State &state, const QString &texto, bool encontrado)
{
    for (auto _ : state) {
        const RelacionClientes::Hallado h = RelacionClientes::BuscaCandidato(texto, Base, 0);
        // The outcome is checked in each pass, so a search that stops matching is reported as an
        // error instead of as a good time.
        if (h.encontrado != encontrado)
            state.SkipWithError("la búsqueda no dio lo esperado");
        benchmark::DoNotOptimize(h);
    }
}

void registra(const QString &etiqueta)
{
    const auto nombre = [&](const char *caso) { return (etiqueta + "/" + caso).toStdString(); };
    struct Caso
    {
        const char *nombre;
        const char *texto;
        bool encontrado;
    };
    // Static because the lambdas keep a reference to their entry and run after registra has
    // returned. The hits exist even in the small set, where n stays below 10,000: n = 40 is JUAN
    // JUANA GARCIA ROJAS and n = 7440 is JUAN ALBERTO PEREZ LOPEZ. None of the three words of the
    // last case is in the lists.
    static const Caso casos[] = {{"nombre-y-apellido", "JUAN PEREZ", true},
                                 {"apellidos-y-nombre", "PEREZ LOPEZ JUAN", true},
                                 {"dos-apellidos", "PEREZ LOPEZ", true},
                                 {"nombre-compuesto-y-apellido", "JUAN JUANA GARCIA", true},
                                 {"apellido-y-nombre-compuesto", "GARCIA JUAN JUANA", true},
                                 {"no-encontrado", "ZAPATA QUIROZ XIMENA", false}};
    for (const Caso &c : casos)
        benchmark::RegisterBenchmark(nombre(c.nombre).c_str(), [&c](benchmark::State &state) {
            busca(state, QString::fromUtf8(c.texto), c.encontrado);
        })->Unit(benchmark::kMillisecond);
    // What the operator waits for: the search and the grid of every candidate moved onto it.
    benchmark::RegisterBenchmark(nombre("busca-y-posiciona-la-lista").c_str(), [](benchmark::State &state) {
        // Opened once before the timed loop; each pass then pays for a new model over it, the
        // search and the move to the row.
        auto candidatos = RelacionClientes::AbreCandidatos(Base);
        for (auto _ : state) {
            DatasetModel modelo(*candidatos);
            modelo.setColumns({"ClaveCliente", "NombComp", "RFC", "Ident"});
            benchmark::DoNotOptimize(modelo.rowCount());
            const RelacionClientes::Hallado h = RelacionClientes::BuscaCandidato("SOTO LUNA", Base, 0);
            // The row is looked up by company and key, because the key alone occurs in both
            // companies. ROBERTO SOTO LUNA, n = 2024, is one customer in company 1 that fits the
            // search.
            const int fila = modelo.rowForKey({h.NumEmp, h.ClaveCliente});
            if (fila < 0)
                state.SkipWithError("la lista no llegó al candidato");
            // Column 1 is NombComp, counting from 0 in the list given to setColumns.
            benchmark::DoNotOptimize(modelo.index(fila, 1).data());
        }
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BasesBench bench("relcltes.db", "tv_bench_relcltes");
    for (const auto &[etiqueta, spec] : bench.bases) {
        for (const int total : {20000, 200000}) {
            TdmMain dm;
            dm.EmpresaActiva = 1;
            setDmMain(&dm);
            const Database db = Database::open(names::Main, spec);
            llena(db, total);
            registra(etiqueta + QStringLiteral("/%1").arg(total));
            benchmark::ConsoleReporter informe(benchmark::ConsoleReporter::OO_None);
            benchmark::RunSpecifiedBenchmarks(&informe);
            // Without this the next size would run the earlier benchmarks again, under their old
            // labels but on the new data.
            benchmark::ClearRegisteredBenchmarks();
            Database::close(names::Main);
            // dm dies at the end of this pass, so the global pointer to it is cleared first.
            setDmMain(nullptr);
        }
    }
    return 0;
}
