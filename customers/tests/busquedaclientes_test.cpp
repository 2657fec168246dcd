// The customer searches on a main database of the real structure where two companies use the
// same keys, on SQLite and on PostgreSQL: every kind of search finds its customer through the
// upper-cased search forms, in the active company only (the picker) or in all (candidates).

#include "core/db/database.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"
#include "core/tests/dbtest.h"
#include "customers/busquedaclientes.h"

#include <gtest/gtest.h>

namespace B = BusquedaClientes;
using B::Paso;

namespace {

// Opens tCliente and tEmpresa on the chosen database and adds five customers to company 1 and two
// to company 2. The names of company 1 mix upper and lower case and accents, so a search has to go
// through the stored forms to find them.
class BusquedaClientesTest : public ::testing::Test
{
protected:
    // The flag is static because each test has its own fixture object. It starts as false for the
    // suite and openWithTables() receives it by reference.
    static void SetUpTestSuite() { s_creadas = false; }

    void SetUp() override
    {
        TV_SKIP_WITHOUT_BACKEND();
        m_db = dbtest::openWithTables(
            {esquema::tabla(db::names::Main, "tCliente"), esquema::tabla(db::names::Main, "tEmpresa")}, s_creadas);
        m_db.exec("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (1, 'UNO'), (2, 'DOS')");
        // Company 1.
        cliente(1, "10000000", "PUBLICO EN GENERAL", "", "", "10000000");
        cliente(1, "10000123", "Juan", "Pérez", "López", "abc-77", "PELJ800101AB1");
        cliente(1, "10000124", "María José", "Núñez", "Ávila", "55512");
        cliente(1, "10000125", "Ana", "Zapata", "Lópes", "000045");
        cliente(1, "10000126", "D'ANGELO S.A.", "", "", "", "DAN990101XY2", true);
        // Company 2: the same keys, other people.
        cliente(2, "10000123", "ROSA", "VEGA", "RUIZ", "XYZ-1");
        cliente(2, "10000127", "ZOE", "ZU", "ZAMORA", "Q-9");
    }
    void TearDown() override { db::Database::closeAll(); }

    void cliente(int empresa, const QString &clave, const QString &nombre, const QString &paterno,
                 const QString &materno, const QString &ident, const QString &rfc = {}, bool moral = false)
    {
        m_db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, Ident, RFC, "
                  "PersonaMoral, ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '100', '2001', "
                  "'1')",
                  {empresa, clave, nombre, paterno, materno, ident, rfc, moral});
        // Fills the columns the searches read; the INSERT above writes the names as typed and
        // nothing else.
        ASSERT_TRUE(SombrasCliente::Escribe(m_db, empresa, clave));
    }

    static inline bool s_creadas = false;
    db::Database m_db;
};

// The company's customers, of the person type.
B::Ambito en(int empresa, int tipo = 0)
{
    // Type 0 takes persons and companies alike, and the empty list excludes no key.
    return {empresa, tipo, {}};
}

struct Caso
{
    const char *texto;
    Paso paso;
    const char *clave; // in company 1
    // Cases that leave this out run without filling identifications with zeros. "45" is listed
    // with 6 and with 0 to show both results.
    int fillCveClt = 0;
};

TEST_F(BusquedaClientesTest, ElBuscadorEncuentraCadaClaseEnLaEmpresaActiva)
{
    // The step found matters as much as the customer, since it shows which search answered. "LÓP"
    // fits two second surnames, and PÉREZ LÓPEZ JUAN comes before ZAPATA LÓPES ANA. "ÁVILA MARÍA"
    // begins no field or combination but lies inside "NÚÑEZ ÁVILA MARÍA JOSÉ", so the search by
    // content finds it.
    const Caso casos[] = {
        {"123", Paso::ClaveRellena, "10000123"},
        {"10000124", Paso::Clave, "10000124"},
        {"ABC-77", Paso::Ident, "10000123"},
        {"abc-77", Paso::Ident, "10000123"},
        {"PEREZ LOPEZ JUAN", Paso::Ninguno, nullptr}, // the accents are letters of their own
        {"pérez lópez juan", Paso::NombreCompleto, "10000123"},
        {"JUAN PÉREZ LÓPEZ", Paso::NombreCompleto, "10000123"},
        {"45", Paso::IdentCeros, "10000125", 6},
        {"45", Paso::Ninguno, nullptr, 0},
        {"maría", Paso::Nombre, "10000124"},
        {"núñ", Paso::ApellidoPaterno, "10000124"},
        {"LÓP", Paso::ApellidoMaterno, "10000123"}, // López and Lópes: the first in name order
        {"PÉREZ JUAN", Paso::Combinacion, "10000123"},
        {"JUAN PÉREZ", Paso::Combinacion, "10000123"},
        {"NÚÑEZ ÁVILA", Paso::Combinacion, "10000124"},
        {"ÁVILA MARÍA", Paso::Contiene, "10000124"},
        {"pelj80", Paso::RFC, "10000123"},
        {"d'angelo", Paso::Nombre, "10000126"},
        {"ROSA VEGA RUIZ", Paso::Ninguno, nullptr}, // company 2's only
        {"ZOE", Paso::Ninguno, nullptr},
        {"127", Paso::Ninguno, nullptr},
        {"   ", Paso::Ninguno, nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        const B::Hallazgo h = B::BuscaUsuario(m_db, en(1), QString::fromUtf8(c.texto), c.fillCveClt);
        EXPECT_EQ(h.paso, c.paso);
        // A case without a key expects nobody, and the step alone is checked.
        if (c.clave) {
            EXPECT_EQ(h.NumEmp, 1);
            EXPECT_EQ(h.ClaveCliente, QString::fromLatin1(c.clave));
        }
    }
    // The same key in company 2 is company 2's customer.
    const B::Hallazgo h = B::BuscaUsuario(m_db, en(2), "123", 0);
    EXPECT_EQ(h.NumEmp, 2);
    EXPECT_EQ(h.paso, Paso::ClaveRellena);
    // A filled key names one customer and counts as exact. The beginning of a surname does not,
    // even though it also returns a customer.
    EXPECT_TRUE(h.exacto());
    EXPECT_FALSE(B::BuscaUsuario(m_db, en(1), "LÓP", 0).exacto());
}

TEST_F(BusquedaClientesTest, ElTipoDePersonaLimitaLaBusqueda)
{
    // Type 1 keeps persons and type 2 companies. "D'ANG" is therefore found with 2 and not with 1,
    // and "JUAN" is not found with 2.
    EXPECT_EQ(B::BuscaUsuario(m_db, en(1, 1), "D'ANG", 0).paso, Paso::Ninguno);
    EXPECT_EQ(B::BuscaUsuario(m_db, en(1, 2), "D'ANG", 0).ClaveCliente, "10000126");
    EXPECT_EQ(B::BuscaUsuario(m_db, en(1, 2), "JUAN", 0).paso, Paso::Ninguno);
}

TEST_F(BusquedaClientesTest, LosCandidatosSonDeTodasLasEmpresasMenosLosExcluidos)
{
    // Company -1 searches all of them, and the listed keys are left out. That is why "maría" and
    // "publico" find nobody below, although both customers exist.
    const B::Ambito todos{-1, 0, {"10000124", "10000000"}};
    // In the search by words each word must begin a different part of the name, in one of the
    // accepted orders: "zu zam zo" is ZU, ZAMORA, ZOE. "ana zapata x" fails because no second
    // surname begins with X. For "123" both companies have the key, and PÉREZ comes before VEGA.
    const struct
    {
        const char *texto;
        Paso paso;
        int empresa;
        const char *clave;
    } casos[] = {
        {"ZOE", Paso::Nombre, 2, "10000127"},
        {"123", Paso::ClaveRellena, 1, "10000123"}, // both companies: the first in name order
        {"xyz-1", Paso::Ident, 2, "10000123"},
        {"maría", Paso::Ninguno, 0, nullptr}, // the excluded base
        {"publico", Paso::Ninguno, 0, nullptr},
        {"ro ve ru", Paso::Palabras, 2, "10000123"},  // name, first and second surname
        {"zu zam zo", Paso::Palabras, 2, "10000127"}, // surnames, then name
        {"zu zo", Paso::Palabras, 2, "10000127"},     // first surname, name
        {"juan pér", Paso::Palabras, 1, "10000123"},  // name, first surname
        {"ana zapata x", Paso::Ninguno, 0, nullptr},
        {"zapata lóp", Paso::Palabras, 1, "10000125"}, // surnames
        {"dan99", Paso::RFC, 1, "10000126"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        const B::Hallazgo h = B::BuscaCandidato(m_db, todos, QString::fromUtf8(c.texto), 0);
        EXPECT_EQ(h.paso, c.paso);
        if (c.clave) {
            EXPECT_EQ(h.NumEmp, c.empresa);
            EXPECT_EQ(h.ClaveCliente, QString::fromLatin1(c.clave));
        }
    }
}

// Ranges of hundreds of customers, whose first match in name order is read value by value of
// the searched column: the same customer a plain sort of every match gives.
TEST_F(BusquedaClientesTest, UnRangoLargoDaElPrimeroEnOrdenDeNombre)
{
    // The first 300 rows go to company 1 and the rest to company 2. As 7 and 600 have no common
    // factor, (i * 7) % 600 gives each surname from Q000 to Q599 once, out of the order of
    // insertion. For "OCH" in company 1 the answer is row 86, with 602 % 600 = 2 and so Q002: Q000
    // is an ORTIZ and Q001 belongs to company 2.
    for (int i = 0; i < 600; ++i)
        m_db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, Ident, "
                  "ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (1 + ? % 2, ?, ?, ?, ?, ?, '100', '2001', '1')",
                  {i / 300, QString::number(20000000 + i), i % 2 ? "MARIO" : "MARTA",
                   QString("Q%1").arg((i * 7) % 600, 3, 10, QChar('0')), i % 3 ? "OCHOA" : "ORTIZ",
                   QString("ID%1").arg(i)});
    // The rows were added by plain statements, so the forms of all of them are written in one go
    // before any search.
    SombrasCliente::EscribeTodas(m_db);
    const struct
    {
        const char *texto;
        bool candidato; // every company but the general public
        Paso paso;
        const char *donde; // the plain statement's condition
    } casos[] = {
        {"MAR", false, Paso::Nombre, "NumEmp = 1 AND BusNombre LIKE 'MAR%'"},
        {"OCH", false, Paso::ApellidoMaterno, "NumEmp = 1 AND BusApMaterno LIKE 'OCH%'"},
        {"mar q01 oc", true, Paso::Palabras,
         "BusNombre LIKE 'MAR%' AND BusApPaterno LIKE 'Q01%' AND BusApMaterno LIKE 'OC%'"},
        {"q o", true, Paso::Palabras, "BusApPaterno LIKE 'Q%' AND BusApMaterno LIKE 'O%'"},
        {"q mart", true, Paso::Palabras, "BusApPaterno LIKE 'Q%' AND BusNombre LIKE 'MART%'"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        const B::Hallazgo h = c.candidato ? B::BuscaCandidato(m_db, {-1, 0, {"10000000"}}, c.texto, 0)
                                          : B::BuscaUsuario(m_db, en(1), c.texto, 0);
        // The reference answer: every match sorted by full name, then company and key, and the
        // first taken. Company and key are joined in one text because the same key may exist in
        // both companies. For "MAR" it is MARÍA JOSÉ of the basic rows, as NÚÑEZ sorts before the
        // Q surnames.
        const QString primero = m_db.scalar(QString("SELECT NumEmp || '/' || ClaveCliente FROM tCliente WHERE %1 AND "
                                                    "ClaveCliente <> '10000000' ORDER BY BusApsNomb, NumEmp, "
                                                    "ClaveCliente LIMIT 1")
                                                .arg(c.donde))
                                    .toString();
        EXPECT_EQ(h.paso, c.paso);
        EXPECT_EQ(QString::number(h.NumEmp) + '/' + h.ClaveCliente, primero);
    }
}

TEST_F(BusquedaClientesTest, LasFormasSeEscribenDeNuevoConLosNombres)
{
    // Changes the name and leaves the forms as they were. The search cannot find "íñi" until
    // Escribe() has run, so whoever updates these columns must call it afterwards.
    m_db.exec("UPDATE tCliente SET Nombre = 'Íñigo', Ident = 'n-1' WHERE NumEmp = 1 AND ClaveCliente = '10000125'");
    EXPECT_EQ(B::BuscaUsuario(m_db, en(1), "íñi", 0).paso, Paso::Ninguno);
    ASSERT_TRUE(SombrasCliente::Escribe(m_db, 1, "10000125"));
    EXPECT_EQ(B::BuscaUsuario(m_db, en(1), "íñi", 0).ClaveCliente, "10000125");
    EXPECT_EQ(B::BuscaUsuario(m_db, en(1), "N-1", 0).paso, Paso::Ident);
    // A key that is not in the company has no row to write, and the result says so.
    EXPECT_FALSE(SombrasCliente::Escribe(m_db, 1, "19999999"));

    m_db.exec("UPDATE tCliente SET BusNombre = NULL, BusApsNomb = NULL");
    // Returns the number of customers written: the five of company 1 and the two of company 2.
    EXPECT_EQ(SombrasCliente::EscribeTodas(m_db), 7);
    EXPECT_EQ(B::BuscaUsuario(m_db, en(1), "JUAN PÉREZ LÓPEZ", 0).paso, Paso::NombreCompleto);
    // The form is surnames first and then the name, in capitals, with the accented letters raised
    // as well and the accents kept.
    EXPECT_EQ(m_db.scalar("SELECT BusApsNomb FROM tCliente WHERE NumEmp = 1 AND ClaveCliente = '10000124'").toString(),
              QString::fromUtf8("NÚÑEZ ÁVILA MARÍA JOSÉ"));
}

} // namespace
