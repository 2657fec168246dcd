// The know-your-customer queries on a main database of the real structure shared by two
// companies that use the same customer keys, on SQLite and on PostgreSQL: each till's
// inserts get their own ids, writes stay inside the active company, removed rows stay out.

#include "common/testing/scripteddialogs.h"
#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "core/tests/dbtest.h"
#include "customers/consultaclte.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace C = ConsultaClte;

namespace {

// Tables taken from the real schema for each test, so column sizes and keys are those the
// application works with.
const QStringList Tablas{"tCliente",  "tTelefonos",    "tDomicilios", "tActividades", "tIdentificaciones", "tPersonas",
                         "tRelTipos", "tRelCltesPers", "tSocios",     "tEstrucCorp",  "tDetenCont",        "tRelCltes",
                         "tImagenes", "tTiposId",      "tSector",     "tPaises",      "tEstados",          "tCiudad"};

class ConsultasClte : public ::testing::Test
{
protected:
    // Lowers the flag so that the first test of the suite starts with its tables not yet made;
    // SetUp then passes it on for each test.
    static void SetUpTestSuite() { s_creadas = false; }

    void SetUp() override
    {
        // Comes first so that nothing below tries to open a database that is not configured.
        TV_SKIP_WITHOUT_BACKEND();
        QList<db::TableDef> defs;
        for (const QString &t : Tablas)
            defs << esquema::tabla(db::names::Main, t);
        m_db = dbtest::openWithTables(defs, s_creadas);
        // Lookup rows the listings and relations take their texts from. The codes link up: city
        // 0001 belongs to state 114 and that one to country 100, so an address in 0001 can be
        // shown with all three names.
        m_db.exec("INSERT INTO tRelTipos (IdRelTipo, Descripcion) VALUES (2, 'Socio'), (4, 'Estructura Corporativa')");
        m_db.exec("INSERT INTO tTiposId (ClaveId, TipoId) VALUES ('101', 'Credencial para Votar')");
        m_db.exec("INSERT INTO tSector (ClaveSector, Sector, ClaveActividad) VALUES ('2001', 'COMERCIO', '4611011')");
        m_db.exec("INSERT INTO tPaises (ClavePais, Pais) VALUES ('100', 'MEXICO')");
        m_db.exec("INSERT INTO tEstados (ClaveEstado, Estado, ClavePais) VALUES ('114', 'JALISCO', '100')");
        m_db.exec("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado) VALUES ('0001', 'ZAPOPAN', '114')");

        m_dm.TituloAplicacion = "Tavrin";
        m_dm.RutaBitacora = m_carpeta.path();
        // Company 1 is the active one unless a test goes through comoEmpresa.
        m_dm.EmpresaActiva = 1;
        // The queries take the active company from this global data module, which points at a
        // member of the fixture; TearDown has to clear it before that member is destroyed.
        setDmMain(&m_dm);
    }

    void TearDown() override
    {
        setDmMain(nullptr);
        db::Database::closeAll();
    }

    // A customer of `empresa` (whatever company is active).
    void cliente(int empresa, const QString &clave, const QString &nombre, const QString &paterno = "PEREZ",
                 const QString &materno = "LOPEZ")
    {
        m_db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, ClaveNacion, "
                  "ClaveSector, ClaveRiesgo) VALUES (?, ?, ?, ?, ?, '100', '2001', '1')",
                  {empresa, clave, nombre, paterno, materno});
    }

    // Runs `f` with `empresa` as the active company.
    template <typename F> auto comoEmpresa(int empresa, F f)
    {
        // The company is switched in the global data module, so it affects every query that f
        // runs.
        m_dm.EmpresaActiva = empresa;
        // Puts company 1 back when the scope ends, also if f throws. The result of f is worked out
        // before the destructor runs. It returns to 1 and not to the earlier value, so nested
        // calls would not unwind step by step.
        struct Vuelve
        {
            TdmMain &dm;
            ~Vuelve() { dm.EmpresaActiva = 1; }
        } vuelve{m_dm};
        return f();
    }

    TRCR_Telefono telefono(const QString &tel, bool principal = false)
    {
        TRCR_Telefono t;
        t.Tel = tel;
        t.Principal = principal;
        return t;
    }

    // AgregaTelefono writes the new id into the struct, and that is what is returned. The check is
    // an EXPECT because ASSERT cannot be used in a function that returns a value.
    int agregaTelefono(const QString &clave, const QString &tel, bool principal = false)
    {
        TRCR_Telefono t = telefono(tel, principal);
        EXPECT_TRUE(C::AgregaTelefono(clave, t));
        return t.IdTelefono;
    }

    QVariant valor(const QString &sql, const QVariantList &params = {}) { return m_db.scalar(sql, params); }
    qint64 cuenta(const QString &sql, const QVariantList &params = {}) { return valor(sql, params).toLongLong(); }

    // The values of one column of an opened listing, in its order.
    static QStringList columna(::Consultas::ConsultaPtr &consulta, const QString &campo)
    {
        // Reads from the current row to the end and leaves the listing there; a test that wants a
        // field afterwards has to call first().
        QStringList out;
        for (db::Dataset &d = consulta->datos(); !d.eof(); d.next())
            out << d.text(campo);
        return out;
    }

    // Shared by the tests of the suite, because the tables can outlive the single fixture object.
    static inline bool s_creadas = false;
    db::Database m_db;
    QTemporaryDir m_carpeta;
    TdmMain m_dm;
    ScriptedDialogs m_dialogos;
    // Declared after m_dialogos so that it is destroyed first, while the dialogs it refers to
    // still exist.
    ScopedDialogService m_servicio{m_dialogos};
};

// Two processes insert at once on the same tables. An id obtained by asking for the highest one
// would often be the other till's, and the chains checked at the end would then point to foreign
// rows.
TEST_F(ConsultasClte, CadaCajaRecibeLosIdsDeSusPropiasFilas)
{
    cliente(1, "10000004", "ACME", "", "");
    // Another till writes persons, partners and relations on the same tables all the while;
    // the highest id of a table is then often the other till's row.
    const QString programa = QCoreApplication::applicationDirPath() + "/customers_otra_caja";
    QProcess otra;
    // The helper receives its count and the same connection details as this test, so both write to
    // one database.
    otra.start(programa, QStringList{"600"} + dbtest::specArguments(m_db.spec()));
    // Waits for the helper's "listo" line before inserting, so that the two sets of writes
    // overlap.
    ASSERT_TRUE(otra.waitForReadyRead(30000)) << otra.readAllStandardError().toStdString();
    ASSERT_EQ(otra.readLine().trimmed(), "listo");

    QList<TRCR_Socio> socios;
    // Adds at least 30 partners and goes on while the helper runs, up to 400, so the overlap lasts
    // without the test running on forever.
    while (socios.size() < 30 || (otra.state() == QProcess::Running && socios.size() < 400)) {
        TRCR_Socio socio;
        socio.Relacion.Cliente.ClaveCliente = "10000004";
        socio.Relacion.IdRelTipo = 2;
        socio.Relacion.Relacionado.Nombre = QStringLiteral("SOCIO %1").arg(socios.size());
        // The order matters: the person's id goes into the partner row, and both ids go into the
        // relation. Each call leaves its new id in the struct for the next one.
        ASSERT_TRUE(C::AgregaPersona(socio.Relacion.Relacionado));
        ASSERT_TRUE(C::AgregaSocio(socio));
        ASSERT_TRUE(C::AgregaRelacionPersona(socio.Relacion));
        socios << socio;
        // There is no event loop here, so this zero wait is what lets QProcess notice that the
        // helper has ended and update its state.
        otra.waitForFinished(0);
    }
    // The loop's own waits may already have seen it end.
    if (otra.state() != QProcess::NotRunning) {
        ASSERT_TRUE(otra.waitForFinished(120000));
    }
    ASSERT_EQ(otra.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(otra.exitCode(), 0) << otra.readAllStandardError().toStdString();
    // Without rows from the other till there was no competition for ids, and the checks below
    // would prove nothing.
    ASSERT_GT(cuenta("SELECT COUNT(*) FROM tPersonas WHERE Nombre = 'DE LA OTRA CAJA'"), 0);

    // Each chain person -> partner -> relation links this till's own rows.
    for (const TRCR_Socio &s : std::as_const(socios)) {
        // Looks up each stored id again: the person must carry this partner's name, and the
        // partner and relation rows must point to that same person.
        const int persona = s.Relacion.Relacionado.IdPersona;
        ASSERT_EQ(valor("SELECT Nombre FROM tPersonas WHERE IdPersona = ?", {persona}).toString(),
                  s.Relacion.Relacionado.Nombre.str());
        ASSERT_EQ(valor("SELECT IdPersona FROM tSocios WHERE IdSocio = ?", {s.Relacion.IdIdRelacion}).toInt(), persona);
        ASSERT_EQ(
            valor("SELECT IdPersonaRel FROM tRelCltesPers WHERE IdRelCltePer = ?", {s.Relacion.IdRelCltePer}).toInt(),
            persona);
        ASSERT_EQ(
            valor("SELECT IdIdRelacion FROM tRelCltesPers WHERE IdRelCltePer = ?", {s.Relacion.IdRelCltePer}).toInt(),
            s.Relacion.IdIdRelacion);
    }
    // The other till's relations name no person of its own: only this till's show in the list.
    ::Consultas::ConsultaPtr lista;
    ASSERT_TRUE(C::AbreSocios(lista, "10000004"));
    EXPECT_EQ(columna(lista, "Nombre").size(), socios.size());
}

TEST_F(ConsultasClte, ElPrincipalGuardadoQuedaYLosDemasDelClienteLoPierden)
{
    cliente(1, "10000001", "JUAN");
    cliente(1, "10000002", "ANA");
    // Same customer key in the other company, so clearing by key alone would reach a phone that is
    // not ours.
    cliente(2, "10000001", "OTRO JUAN");
    // Adding a phone as main does not clear the others, so the customer has three main phones
    // until QuitaPrincipal is told which one to keep.
    const int uno = agregaTelefono("10000001", "111", true);
    const int dos = agregaTelefono("10000001", "222", true);
    const int tres = agregaTelefono("10000001", "333", true);
    const int deAna = agregaTelefono("10000002", "444", true);
    const int deLaOtra = comoEmpresa(2, [&] { return agregaTelefono("10000001", "555", true); });

    // Keeps the middle one, neither the first nor the last inserted, so the result cannot come
    // from the order of the rows.
    ASSERT_TRUE(C::QuitaPrincipal("tTelefonos", "10000001", "IdTelefono", dos));
    const auto principal = [&](int id) {
        return cuenta("SELECT Principal FROM tTelefonos WHERE IdTelefono = ?", {id});
    };
    EXPECT_EQ(principal(uno), 0);
    EXPECT_EQ(principal(dos), 1);
    EXPECT_EQ(principal(tres), 0);
    EXPECT_EQ(principal(deAna), 1);
    EXPECT_EQ(principal(deLaOtra), 1);

    C::DatosBusqueda datos;
    EXPECT_TRUE(C::DamePrincipal("tTelefonos", "10000001", "IdTelefono", datos));
    EXPECT_EQ(datos.IdPrincipal, dos);
    EXPECT_TRUE(datos.HayPrincipal);
    // Not finding a main row also resets the id to -1, so the value from the previous search
    // cannot be taken for this one.
    EXPECT_FALSE(C::DamePrincipal("tTelefonos", "10000009", "IdTelefono", datos));
    EXPECT_EQ(datos.IdPrincipal, -1);
}

TEST_F(ConsultasClte, UnaFilaSuPrincipalYSuCopiaSonUnaUnidad)
{
    cliente(1, "10000001", "JUAN");
    const int viejo = agregaTelefono("10000001", "111", true);
    // Adds a new main phone, clears the old one and copies the number to the customer, all in one
    // transaction. Leaving the lambda without commit() undoes the three steps together.
    const auto guarda = [&](bool confirma) {
        db::Transaction t(m_db);
        TRCR_Telefono nuevo = telefono("222", true);
        ASSERT_TRUE(C::AgregaTelefono("10000001", nuevo));
        ASSERT_TRUE(C::QuitaPrincipal("tTelefonos", "10000001", "IdTelefono", nuevo.IdTelefono));
        ASSERT_TRUE(C::CopiaTelefonoPrincipal("10000001", nuevo));
        if (confirma)
            t.commit();
    };
    // After the rollback the old phone is alone and still the main one, and the customer's copy of
    // the number is still empty.
    guarda(false);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tTelefonos"), 1);
    EXPECT_EQ(cuenta("SELECT Principal FROM tTelefonos WHERE IdTelefono = ?", {viejo}), 1);
    EXPECT_TRUE(valor("SELECT Tel FROM tCliente").toString().isEmpty());
    guarda(true);
    EXPECT_EQ(cuenta("SELECT Principal FROM tTelefonos WHERE IdTelefono = ?", {viejo}), 0);
    EXPECT_EQ(valor("SELECT Tel FROM tCliente").toString(), "222");
}

TEST_F(ConsultasClte, UnaIdentificacionSeBuscaEnTodaLaEmpresaYSoloEnElla)
{
    cliente(1, "10000001", "JUAN");
    cliente(2, "10000001", "OTRO JUAN");
    cliente(2, "10000009", "PEDRO");
    TRCR_Identificacion ine;
    ine.Ident = "ABC123";
    ine.ClaveId = "101";
    ine.FecVencId = QDate(2030, 12, 31);
    ASSERT_TRUE(C::AgregaIdentificacion("10000001", ine));
    TRCR_Identificacion deOtra;
    deOtra.Ident = "ZZZ999";
    deOtra.ClaveId = "101";
    // The same type of document in the other company, for the search that must not cross over.
    ASSERT_TRUE(comoEmpresa(2, [&] { return C::AgregaIdentificacion("10000009", deOtra); }));
    // A date left unset must be stored as NULL, not as some invented day.
    EXPECT_TRUE(valor("SELECT FecVencId FROM tIdentificaciones WHERE IdIdentificacion = ?", {deOtra.IdIdentificacion})
                    .isNull());

    // Looked up while capturing another customer of company 1.
    C::DatosBusqueda datos;
    EXPECT_TRUE(C::BuscaIdentificacion(ine, datos));
    EXPECT_EQ(datos.IdEncontrado, ine.IdIdentificacion);
    // The document exists, but in company 2, so the search from company 1 misses it and resets the
    // id to -1.
    EXPECT_FALSE(C::BuscaIdentificacion(deOtra, datos));
    EXPECT_EQ(datos.IdEncontrado, -1);
    TRCR_Identificacion otroTipo = ine;
    // The same number under another type is another document: both number and type have to match.
    otroTipo.ClaveId = "102";
    EXPECT_FALSE(C::BuscaIdentificacion(otroTipo, datos));

    // The listing shows the document once, with the customer of its own company.
    ::Consultas::ConsultaPtr lista;
    ASSERT_TRUE(C::AbreIdentificaciones(lista, "10000001"));
    // Both companies have a customer 10000001. A join by key alone would show the document twice,
    // under JUAN and under OTRO JUAN.
    EXPECT_EQ(columna(lista, "Nombre"), QStringList{"JUAN"});
    // columna() left the listing past its last row, so it has to go back before a field is read.
    lista->datos().first();
    EXPECT_EQ(lista->datos().text("TipoId"), "Credencial para Votar");

    m_db.exec("UPDATE tIdentificaciones SET Eliminado = 1 WHERE IdIdentificacion = ?", {ine.IdIdentificacion});
    EXPECT_FALSE(C::BuscaIdentificacion(ine, datos));
}

TEST_F(ConsultasClte, UnDomicilioSinSuCiudadNoSeLista)
{
    cliente(1, "10000001", "JUAN");
    TRCR_Domicilio casa;
    casa.Domicilio = "AV. PATRIA";
    casa.NumExt = "100";
    casa.ClaveCiudad = "0001";
    casa.Colonia = "CIUDAD GRANJA";
    TRCR_Domicilio perdido = casa;
    perdido.Domicilio = "CALLE SIN CIUDAD";
    // This city code has no row in tCiudad. The address is stored and counted, but the listing,
    // which needs the city's names, leaves it out: 2 counted, 1 listed.
    perdido.ClaveCiudad = "0999";
    ASSERT_TRUE(C::AgregaDomicilio("10000001", casa));
    ASSERT_TRUE(C::AgregaDomicilio("10000001", perdido));
    EXPECT_EQ(C::CuentaRegistros("tDomicilios", "10000001"), 2);

    ::Consultas::ConsultaPtr lista;
    ASSERT_TRUE(C::AbreDomicilios(lista, "10000001"));
    EXPECT_EQ(columna(lista, "Domicilio"), QStringList{"AV. PATRIA"});
    lista->datos().first();
    EXPECT_EQ(QStringList({lista->datos().text("Ciudad"), lista->datos().text("Estado"), lista->datos().text("Pais")}),
              QStringList({"ZAPOPAN", "JALISCO", "MEXICO"}));

    C::DatosBusqueda datos;
    // The duplicate search reads the address table itself, so it still finds the address that the
    // listing hides.
    EXPECT_TRUE(C::BuscaDomicilio("10000001", perdido, datos));
    EXPECT_EQ(datos.IdEncontrado, perdido.IdDomicilio);
    // The inner number takes part in the comparison: the same street and outer number with another
    // inner number is a different address.
    perdido.NumInt = "B";
    EXPECT_FALSE(C::BuscaDomicilio("10000001", perdido, datos));
}

TEST_F(ConsultasClte, LaRelacionDeUnaPersonaNombraASuClienteSinApellidosXXXX)
{
    // XXXX stands in the surname columns of a customer without surnames and has to come back as
    // empty text.
    cliente(1, "10000004", "ACME SA", "XXXX", "XXXX");
    cliente(2, "10000004", "OTRA EMPRESA", "", "");
    TRCR_Relaciones rel;
    rel.Cliente.ClaveCliente = "10000004";
    rel.IdRelTipo = 2;
    rel.Relacionado.Nombre = "JUAN";
    rel.Relacionado.ApellidoPaterno = "XXXX";
    rel.Relacionado.ApellidoMaterno = "RUIZ";
    ASSERT_TRUE(C::AgregaPersona(rel.Relacionado));
    // A recognisable number with no partner row behind it; the relation has to keep it and return
    // it as given.
    rel.IdIdRelacion = 77;
    ASSERT_TRUE(C::AgregaRelacionPersona(rel));

    TRCR_Relaciones leida;
    // The person's id is the one input; the relation, its description and the customer are all
    // filled in by the call.
    leida.Relacionado.IdPersona = rel.Relacionado.IdPersona;
    ASSERT_TRUE(C::DameRelacionPersona(leida));
    EXPECT_EQ(leida.IdRelCltePer, rel.IdRelCltePer);
    EXPECT_EQ(leida.IdIdRelacion, 77);
    EXPECT_EQ(leida.Descripcion, "Socio");
    EXPECT_EQ(leida.Relacionado.Nombre.str(), "JUAN");
    EXPECT_TRUE(leida.Relacionado.ApellidoPaterno.isEmpty());
    EXPECT_EQ(leida.Relacionado.ApellidoMaterno.str(), "RUIZ");
    EXPECT_EQ(leida.Cliente.ClaveCliente.str(), "10000004");
    EXPECT_EQ(leida.Cliente.Nombre.str(), "ACME SA");
    EXPECT_TRUE(leida.Cliente.ApellidoPaterno.isEmpty() && leida.Cliente.ApellidoMaterno.isEmpty());

    // Read from another company too, and whatever the removal marks say.
    m_db.exec("UPDATE tRelCltesPers SET Eliminado = 1");
    TRCR_Relaciones otra;
    otra.Relacionado.IdPersona = rel.Relacionado.IdPersona;
    // Key 10000004 is OTRA EMPRESA in company 2. Still getting ACME SA shows that the customer is
    // taken from the company of the relation, not from the active one.
    EXPECT_TRUE(comoEmpresa(2, [&] { return C::DameRelacionPersona(otra); }));
    EXPECT_EQ(otra.Cliente.Nombre.str(), "ACME SA");

    TRCR_Relaciones nadie;
    nadie.Relacionado.IdPersona = 9999;
    EXPECT_FALSE(C::DameRelacionPersona(nadie));
}

TEST_F(ConsultasClte, LasCuentasDistinguenVacioDeIlegible)
{
    cliente(1, "10000001", "JUAN");
    agregaTelefono("10000001", "111");
    agregaTelefono("10000001", "222");
    comoEmpresa(2, [&] { return agregaTelefono("10000001", "333"); });
    EXPECT_EQ(C::CuentaRegistros("tTelefonos", "10000001"), 2);
    // No rows is an ordinary 0 with no message, while a table that cannot be read gives -1 and one
    // message naming it. Callers must not treat the two alike.
    EXPECT_EQ(C::CuentaRegistros("tTelefonos", "10000002"), 0);
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty());

    EXPECT_EQ(C::CuentaRegistros("tNoExiste", "10000001"), -1);
    ASSERT_EQ(m_dialogos.mensajes().size(), 1);
    EXPECT_TRUE(m_dialogos.mensajes().front().contains("tNoExiste"));
    // Text that is not a plain table name also gives -1, and the customer table is still there
    // afterwards.
    EXPECT_EQ(C::CuentaRegistros("tTelefonos; DROP TABLE tCliente", "10000001"), -1);
    EXPECT_TRUE(m_db.tableExists("tCliente"));

    // Customer-to-customer relations count removed rows too; person relations do not.
    m_db.exec("INSERT INTO tRelCltes (NumEmp, ClaveCliente, NumEmpRel, ClaveClienteRel, Eliminado) VALUES "
              "(1, '10000004', 1, '10000001', 1), (1, '10000004', 1, '10000004', 0), "
              "(2, '10000004', 2, '10000001', 0)");
    TRCR_PropReal pr;
    pr.Relacion.Cliente.ClaveCliente = "10000004";
    // Two of the three rows are of company 1, and the one marked as removed counts as well, so the
    // answer is 2.
    EXPECT_EQ(C::CuentaRelClientes(pr), 2);
    // This relation is the removed one and still counts as existing.
    EXPECT_TRUE(C::ExisteRelCliente("10000004", "10000001"));
    // The inverse form takes the two keys the other way round and finds the same row; the plain
    // form with swapped keys finds nothing, so direction matters.
    EXPECT_TRUE(C::ExisteRelClienteInversa("10000001", "10000004"));
    EXPECT_FALSE(C::ExisteRelCliente("10000001", "10000004"));

    // Just the first of these four rows should count as a partner: the second is removed, the
    // third is of type 4 and the last belongs to company 2.
    m_db.exec("INSERT INTO tRelCltesPers (NumEmp, ClaveCliente, IdPersonaRel, IdIdRelacion, IdRelTipo, Eliminado) "
              "VALUES (1, '10000004', 1, 1, 2, 0), (1, '10000004', 2, 2, 2, 1), (1, '10000004', 3, -1, 4, 0), "
              "(2, '10000004', 4, 4, 2, 0)");
    TRCR_Relaciones socios;
    socios.Cliente.ClaveCliente = "10000004";
    socios.IdRelTipo = 2;
    EXPECT_EQ(C::CuentaRelaciones(socios), 1);
}

TEST_F(ConsultasClte, LasFilasEliminadasNoAparecen)
{
    cliente(1, "10000001", "JUAN");
    const int vivo = agregaTelefono("10000001", "111");
    // The removed phone is also the main one, so the search for a main phone below must come back
    // empty instead of returning a deleted row.
    const int quitado = agregaTelefono("10000001", "222", true);
    m_db.exec("UPDATE tTelefonos SET Eliminado = 1 WHERE IdTelefono = ?", {quitado});

    ::Consultas::ConsultaPtr lista;
    ASSERT_TRUE(C::AbreTelefonos(lista, "10000001"));
    EXPECT_EQ(columna(lista, "IdTelefono"), QStringList{QString::number(vivo)});
    EXPECT_EQ(C::CuentaRegistros("tTelefonos", "10000001"), 1);
    C::DatosBusqueda datos;
    EXPECT_FALSE(C::BuscaTelefono("10000001", telefono("222"), datos));
    EXPECT_TRUE(C::BuscaTelefono("10000001", telefono("111"), datos));
    EXPECT_EQ(datos.IdEncontrado, vivo);
    EXPECT_FALSE(C::DamePrincipal("tTelefonos", "10000001", "IdTelefono", datos));

    // With the customer marked as removed, its name can no longer be read by key.
    m_db.exec("UPDATE tCliente SET Eliminado = 1");
    TRCR_Persona p;
    p.ClaveCliente = "10000001";
    EXPECT_FALSE(C::DameNombreCliente(p));
}

TEST_F(ConsultasClte, LaEmpresaUnoNoEscribeEnLasFilasDeLaDos)
{
    cliente(1, "10000001", "JUAN");
    cliente(2, "10000001", "OTRO JUAN");
    agregaTelefono("10000001", "111");
    // Created under company 2 and keeping its real id, so the calls below aim at an existing row
    // from the wrong company.
    TRCR_Telefono ajeno = comoEmpresa(2, [&] {
        TRCR_Telefono t = telefono("999");
        EXPECT_TRUE(C::AgregaTelefono("10000001", t));
        return t;
    });
    const auto telDeLaDos = [&] { return valor("SELECT Tel FROM tTelefonos WHERE NumEmp = 2").toString(); };
    const auto clienteDeLaDos = [&] { return valor("SELECT Tel FROM tCliente WHERE NumEmp = 2").toString(); };

    ajeno.Tel = "000";
    // An update that touches no row reports false, whereas the deletions below report true even
    // with nothing to delete. A true from them does not prove that a row went.
    EXPECT_FALSE(C::ModificaTelefono(ajeno)) << "nothing of company 1 was written";
    EXPECT_EQ(telDeLaDos(), "999");
    // Succeeds because company 1 has its own customer with this key: the number goes there, and
    // the customer of company 2 stays without one.
    EXPECT_TRUE(C::CopiaTelefonoPrincipal("10000001", ajeno));
    EXPECT_TRUE(clienteDeLaDos().isEmpty());
    EXPECT_TRUE(C::BorraRegistro("tTelefonos", "IdTelefono", ajeno.IdTelefono));
    EXPECT_TRUE(C::BorraRegistrosCliente("tTelefonos", "10000001"));
    EXPECT_EQ(telDeLaDos(), "999");
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tTelefonos WHERE NumEmp = 1"), 0);
    EXPECT_TRUE(C::BorraRegistrosCliente("tCliente", "10000001"));
    // The customer left is the one of company 2, which has the same key as the one deleted.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente"), 1);

    TRCR_Persona persona;
    persona.Nombre = "ANA";
    ASSERT_TRUE(comoEmpresa(2, [&] { return C::AgregaPersona(persona); }));
    persona.Nombre = "CAMBIADA";
    // Persons follow the same rule: the change reports false and the deletion true, and ANA stays
    // as she was in both cases.
    EXPECT_FALSE(C::ModificaPersona(persona));
    EXPECT_TRUE(C::BorraPersona(persona.IdPersona));
    EXPECT_EQ(valor("SELECT Nombre FROM tPersonas").toString(), "ANA");

    // The listings select by the customer key alone, as the windows always have.
    ::Consultas::ConsultaPtr lista;
    ASSERT_TRUE(C::AbreTelefonos(lista, "10000001"));
    EXPECT_EQ(columna(lista, "Tel"), QStringList{"999"});
}

TEST_F(ConsultasClte, SociosYPropietariosSeListanEnSuOrdenPaginaAPagina)
{
    cliente(1, "10000004", "ACME", "", "");
    // The expected order is by number of forms of control, highest first, then by surname. CARLOS
    // and ANA tie at 3, and CARLOS goes first because he has no surname. SQLite and PostgreSQL
    // place NULLs at opposite ends by default, so the query itself has to settle it.
    const QList<std::tuple<const char *, const char *, const char *, int>> duenios{{"10000011", "BETO", "RUIZ", 1},
                                                                                   {"10000012", "ANA", "RUIZ", 3},
                                                                                   {"10000013", "CARLOS", nullptr, 3},
                                                                                   {"10000014", "DORA", "ABAD", 0}};
    for (const auto &[clave, nombre, paterno, formas] : duenios) {
        m_db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ClaveNacion, ClaveSector, "
                  "ClaveRiesgo) VALUES (1, ?, ?, ?, '100', '2001', '1')",
                  {clave, nombre, paterno ? QVariant(paterno) : QVariant()});
        TRCR_PropReal pr;
        pr.Relacion.Relacionado.ClaveCliente = clave;
        pr.Control = formas;
        // Must come before the relation is inserted, since it fills in the id that links the two
        // rows.
        ASSERT_TRUE(C::AgregaDetenCont(pr));
        m_db.exec("INSERT INTO tRelCltes (NumEmp, ClaveCliente, NumEmpRel, ClaveClienteRel, PR, IdRelacionado) "
                  "VALUES (1, '10000004', 1, ?, 1, ?)",
                  {clave, pr.Relacion.IdIdRelacion});
    }
    ::Consultas::ConsultaPtr lista;
    ASSERT_TRUE(C::AbrePropietariosReales(lista, "10000004"));
    // Opens the same query again fetching one row at a time, so the order has to hold from page to
    // page and not just within one block.
    lista->datos().close();
    lista->datos().setFetchSize(1);
    lista->datos().open();
    EXPECT_EQ(columna(lista, "Nombre"), (QStringList{"CARLOS", "ANA", "BETO", "DORA"}));

    // Individuals come before companies and each group goes by name, hence MARIO, ZETA, ALFA SA;
    // by name alone ALFA SA would be first.
    for (const auto &[nombre, moral] :
         {std::pair{"ZETA", false}, std::pair{"ALFA SA", true}, std::pair{"MARIO", false}}) {
        TRCR_Socio s;
        s.Relacion.Cliente.ClaveCliente = "10000004";
        s.Relacion.IdRelTipo = 2;
        s.Relacion.Relacionado.Nombre = nombre;
        s.Relacion.Relacionado.PersonaMoral = moral;
        // The && keeps the order person, partner, relation and stops at the first failure, so no
        // later row is written with a missing id.
        ASSERT_TRUE(C::AgregaPersona(s.Relacion.Relacionado) && C::AgregaSocio(s) &&
                    C::AgregaRelacionPersona(s.Relacion));
    }
    ASSERT_TRUE(C::AbreSocios(lista, "10000004"));
    lista->datos().close();
    lista->datos().setFetchSize(1);
    lista->datos().open();
    EXPECT_EQ(columna(lista, "Nombre"), (QStringList{"MARIO", "ZETA", "ALFA SA"}));
}

TEST_F(ConsultasClte, UnValorMasLargoQueSuColumnaSeRechazaEnCualquierBase)
{
    TRCR_EstructuraCorp e;
    e.Relacion.Relacionado.IdPersona = 1;
    // SQLite does not enforce the declared length of a text column and PostgreSQL does, so the
    // refusal has to come from the code for both to behave alike.
    e.Cargo = QString(300, u'C');
    EXPECT_FALSE(C::AgregaEstructuraCorp(e));
    // A refused insert leaves the id at -1, stores nothing and shows a single message that names
    // the table.
    EXPECT_EQ(e.Relacion.IdIdRelacion, -1);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tEstrucCorp"), 0);
    ASSERT_EQ(m_dialogos.mensajes().size(), 1);
    EXPECT_TRUE(m_dialogos.mensajes().front().contains("tEstrucCorp"));

    // The same struct works again once the value fits, so the failed attempt left nothing in it
    // that gets in the way.
    e.Cargo = "DIRECTOR GENERAL";
    ASSERT_TRUE(C::AgregaEstructuraCorp(e));
    // The query has to name its column Campo1, as that is the one the function reads.
    EXPECT_EQ(C::DameValorCampo1("SELECT Cargo AS Campo1 FROM tEstrucCorp WHERE idEstrucCorp = ?",
                                 {e.Relacion.IdIdRelacion}, "tEstrucCorp")
                  .toString(),
              "DIRECTOR GENERAL");
    // No matching row gives a null value, which a caller can tell apart from an empty text.
    EXPECT_TRUE(
        C::DameValorCampo1("SELECT Cargo AS Campo1 FROM tEstrucCorp WHERE idEstrucCorp = ?", {-5}, "tEstrucCorp")
            .isNull());
}

} // namespace
