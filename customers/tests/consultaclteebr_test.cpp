// The risk-based export statements and their fills on a main database of the real structure,
// on SQLite and on PostgreSQL: a customer's lines, the operations filter, the person classes,
// the screening once per customer, and an operation line per company, currency, type and folio.

#include "core/schema/esquema.h"
#include "core/tests/datamaintest.h"
#include "customers/consultaclteebr.h"
#include "customers/tests/clientesfixture.h"

#include <QSqlQuery>

namespace {

using namespace ConsultaClte;

// Counts the screenings; marks "LISTADO" as a possible PEP.
class Listas : public clientestest::CribadoFalso
{
public:
    int llamadas = 0;
    bool EvaluaRiesgoCliente(TdmMain &, const QString &nombre, const QString &, const QString &, const QString &,
                             const QString &, bool, const QString &, bool, bool, bool, QString &motivo,
                             bool &esPEP) override
    {
        ++llamadas;
        // The verdict rests on the first name alone, whatever the surnames. Both output parameters
        // are written on each call, so the answer for one customer cannot carry over to the next.
        esPEP = nombre == u"LISTADO";
        motivo = esPEP ? QStringLiteral("Coincidencia") : QString();
        return esPEP;
    }
};

// Holds a small, fully known population: the general public, one plain customer, and one with
// extra addresses and a relation. The tests count exact lines, so a row added in SetUp changes
// their expected numbers.
class EBR : public dmtest::DatosMain
{
protected:
    void SetUp() override
    {
        DatosMain::SetUp();
        // A skip or fatal failure in the base SetUp only ends that function, so it is asked about
        // here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *t : {"tCliente", "tDomicilios", "tTelefonos", "tIdentificaciones", "tActividades",
                              "tRelCltesPers", "tPersonas"})
            m_db.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        const db::Database local = db::Database::open(
            db::names::Local, db::ConnectionSpec::sqlite(m_carpeta.filePath(QStringLiteral("KeltLoc.db")), true));
        esquema::creaTablas(local, db::names::Local);
        // One activity is left, the one sector 9001 points to, so the expected "COMERCIO AL POR
        // MAYOR" has to come from this table and not from the sector's own text, "COMERCIO".
        local.exec("DELETE FROM tActividades");
        local.exec("INSERT INTO tActividades (Clave, Descripcion) VALUES ('4610000', 'COMERCIO AL POR MAYOR')");
        m_db.exec("DELETE FROM tSector WHERE ClaveSector IN ('9001', '9002')");
        // Sector 9002 has no activity code, so a customer in it can be classed as government by
        // the sector's text alone.
        m_db.exec("INSERT INTO tSector (ClaveSector, Sector, ClaveActividad) VALUES ('9001', 'COMERCIO', '4610000'), "
                  "('9002', 'GOBIERNO MUNICIPAL', NULL)");
        m_db.exec("DELETE FROM tDivisas WHERE NumeroDivisa >= 20");
        m_db.exec(
            "INSERT INTO tDivisas (NumeroDivisa, Divisa, Simbolo, ClaveGrupo) VALUES (20, 'Euro', 'EUR', '1000')");
        m_dm->PonServicioListas(&m_listas);
        cliente("10000000", "PUBLICO", false);
        cliente("10000010", "LISTADO", false);
        cliente("10000011", "OTRO", false);
        // The bound values go in pairs, Principal then Eliminado: the first two addresses are live
        // and 'BORRADA' is marked deleted, so it must not give a line.
        m_db.exec("INSERT INTO tDomicilios (NumEmp, ClaveCliente, Domicilio, NumExt, Colonia, Municipio, Principal, "
                  "Eliminado) VALUES (1, '10000010', 'CALLE UNO', '5', 'CENTRO', 'ZAPOPAN', ?, ?), (1, '10000010', "
                  "'CALLE DOS', '', '', '', ?, ?), (1, '10000010', 'BORRADA', '', '', '', ?, ?)",
                  {false, false, false, false, false, true});
        const qint64 persona =
            m_db.scalar("INSERT INTO tPersonas (NumEmp, Nombre, ApellidoPaterno, PersonaMoral) VALUES (1, 'APODERADO', "
                        "'LEGAL', ?) RETURNING IdPersona",
                        {false})
                .toLongLong();
        // Relation type 1 is the one whose text the first test expects in TipoRel. The person's
        // key is generated by the database, so it is read back through RETURNING and bound here.
        m_db.exec("INSERT INTO tRelCltesPers (NumEmp, ClaveCliente, IdPersonaRel, IdIdRelacion, IdRelTipo, Eliminado) "
                  "VALUES (1, '10000010', ?, 0, 1, ?)",
                  {persona, false});
    }
    void TearDown() override
    {
        // m_listas belongs to this class and is destroyed before the base part of the fixture, so
        // the data module has to let go of it while it still exists.
        m_dm->PonServicioListas(nullptr);
        DatosMain::TearDown();
    }
    void cliente(const QString &clave, const QString &nombre, bool moral)
    {
        m_db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, PersonaMoral, "
                  "ClaveSector, Genero, FechaAlta, Domicilio, Municipio, ClaveNacion, ClaveRiesgo) VALUES (1, ?, ?, "
                  "'PEREZ', '', ?, "
                  "'9001', 0, "
                  "'2021-02-03', 'AV. PRINCIPAL', 'GUADALAJARA', '100', '100')",
                  {clave, nombre, moral});
    }
    QList<RCR_EBR_USR> usuarios(bool soloConOperaciones, ContextoEBR &ctx)
    {
        SentenciaEBR s;
        DameSQLUsuariosEBR(soloConOperaciones, s, QDate(2024, 3, 1), QDate(2024, 3, 31));
        QList<RCR_EBR_USR> r;
        m_db.forEach(s.sql, s.params, [&](const QSqlQuery &q) {
            RCR_EBR_USR u;
            LlenaRegistroEBRUsuario(u, q, ctx);
            r << u;
        });
        return r;
    }
    QList<RCR_EBR_OPS> operaciones()
    {
        SentenciaEBR s;
        DameSQLOperacionesEBR(s, QDate(2024, 3, 1), QDate(2024, 3, 31));
        QList<RCR_EBR_OPS> r;
        ContextoEBR ctx(*m_dm);
        m_db.forEach(s.sql, s.params, [&](const QSqlQuery &q) {
            RCR_EBR_OPS o;
            LlenaRegistroEBROperacion(o, q);
            // Each operation row also goes through the customer fill, so the operations statement
            // has to return the columns that fill reads as well as its own.
            RCR_EBR_USR u;
            LlenaRegistroEBRUsuario(u, q, ctx);
            EXPECT_EQ(u.ClaveCliente, o.ClaveCliente);
            r << o;
        });
        return r;
    }
    Listas m_listas;
};

// Four lines are the main one, one for each of the two live addresses and one for the relation.
TEST_F(EBR, UnUsuarioConDosDomiciliosYUnaRelacionDaCuatroLineasYSeCribaUnaVez)
{
    ContextoEBR ctx(*m_dm);
    const QList<RCR_EBR_USR> todos = usuarios(false, ctx);
    QList<RCR_EBR_USR> suyos;
    for (const RCR_EBR_USR &u : todos)
        if (u.ClaveCliente == u"10000010")
            suyos << u;
    ASSERT_EQ(suyos.size(), 4);
    EXPECT_EQ(suyos[0].NombreCompleto, "LISTADO PEREZ") << "the main line first";
    // Blank parts leave no double space: with no number or suburb, the street is followed directly
    // by the municipality.
    EXPECT_EQ(suyos[0].DomicilioCompleto, " AV. PRINCIPAL GUADALAJARA");
    EXPECT_EQ(suyos[0].DescActividadOficial, "COMERCIO AL POR MAYOR");
    EXPECT_EQ(suyos[0].FechaAltaTxt, "03/02/2021");
    EXPECT_EQ(suyos[0].GeneroTxt, "") << "gender 0 of a person";
    EXPECT_EQ(suyos[0].ClasePersona, "P.F.M.");
    QStringList domicilios{suyos[1].DomicilioCompleto, suyos[2].DomicilioCompleto};
    domicilios.sort();
    EXPECT_EQ(domicilios, (QStringList{" CALLE DOS", " CALLE UNO 5 CENTRO ZAPOPAN"}));
    EXPECT_EQ(suyos[3].TipoRel, "Acude en Repesentacion");
    EXPECT_EQ(suyos[3].NombreCompletoRel, "APODERADO LEGAL");
    for (const RCR_EBR_USR &u : suyos) {
        EXPECT_EQ(u.EsPosiblePEPTxt, "COINCIDENCIA EN LISTAS");
        EXPECT_FALSE(u.EsRiesgo) << "a national PEP is not flagged as risky";
    }
    // Three customers give two screenings: 10000010 counts once for its four lines, 10000011 once,
    // and 10000000 is left out.
    EXPECT_EQ(ctx.cribados, 2) << "once per customer, the general public never";
    EXPECT_EQ(m_listas.llamadas, 2);
}

// One Mov is reused, so fields not set again keep their last value: folio 4 is back in company 1
// but still dated 5 March. It falls inside the range and yet gives no line, because its customer
// is the general public. The first movement, on 31 March, shows that the last day counts.
TEST_F(EBR, ElFiltroDeOperacionesVaPorEmpresaYClave)
{
    dmtest::Mov m;
    m.claveCliente = "10000011", m.fecha = QDate(2024, 3, 31);
    inserta(m);
    m.folio = 2, m.claveCliente = "10000010", m.fecha = QDate(2024, 4, 1); // a day after the end
    inserta(m);
    m.folio = 3, m.numEmp = 2, m.fecha = QDate(2024, 3, 5); // the same key in another company
    inserta(m);
    m.folio = 4, m.numEmp = 1, m.claveCliente = "10000000";
    inserta(m);
    ContextoEBR ctx(*m_dm);
    QStringList claves;
    for (const RCR_EBR_USR &u : usuarios(true, ctx))
        claves << u.ClaveCliente;
    EXPECT_EQ(claves, QStringList{"10000011"});
}

TEST_F(EBR, LasClasesDePersona)
{
    // The rows fix the order of precedence: "Propietario Real" wins over the other marks, a trust
    // over a government activity, and government over foreign. Government is recognised by the
    // word in the description, in capitals or not, or by the code alone, as with "COMERCIO" and
    // 9411026. A natural person stays P.F.M. even with a government activity.
    const struct
    {
        const char *tipoRel;
        bool pm, fideicomiso, extranjero;
        const char *actividad, *cve, *clase;
    } casos[] = {
        {"Propietario Real", true, true, true, "", "", "P.R."},
        {"", true, true, false, "GOBIERNO", "", "F."},
        {"", true, false, true, "Gobierno del Estado", "", "S.D.E."},
        {"", true, false, false, "COMERCIO", "9411026", "S.D.E."},
        {"", false, false, false, "GOBIERNO", "9400003", "P.F.M."},
        {"", true, false, true, "COMERCIO", "", "P.M.E."},
        {"", false, false, true, "", "", "P.F.E."},
        {"", true, false, false, "", "", "P.M.M."},
        {"Usuario Asociado", false, false, false, "", "", "P.F.M."},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ClasePersona(c.tipoRel, c.pm, c.fideicomiso, c.extranjero, c.actividad, c.cve), c.clase)
            << c.tipoRel << "/" << c.pm << c.fideicomiso << c.extranjero << "/" << c.actividad;

    // A company in a government sector, read from its row; gender 0 of a company is "N/A".
    m_db.exec("UPDATE tCliente SET PersonaMoral = ?, ClaveSector = '9002' WHERE ClaveCliente = '10000011'", {true});
    ContextoEBR ctx(*m_dm);
    for (const RCR_EBR_USR &u : usuarios(false, ctx))
        if (u.ClaveCliente == u"10000011") {
            EXPECT_EQ(u.ClasePersona, "S.D.E.");
            EXPECT_EQ(u.GeneroTxt, "N/A");
        }
}

TEST_F(EBR, UnFolioEsUnaLineaPorDivisaConSusSumas)
{
    dmtest::Mov m;
    m.claveCliente = "10000010", m.folio = 7, m.cantidad = 100, m.cotizacion = 17;
    inserta(m);
    m.cantidad = 50; // the processed part of the same operation
    inserta(m, "tProces", m.fecha);
    m.folio = 8, m.cantidad = 10;
    inserta(m);
    m.divisa = 20, m.cantidad = 20, m.cotizacion = 20; // the same folio in another currency, processed
    inserta(m, "tProces", m.fecha);
    m.folio = 9, m.divisa = 1, m.tipo = "I"; // not a purchase or a sale
    inserta(m);
    const QList<RCR_EBR_OPS> ops = operaciones();
    // Folio 7 gives one line and folio 8 two, one per currency; folio 9 is of type "I" and gives
    // none.
    ASSERT_EQ(ops.size(), 3);
    EXPECT_EQ(ops[0].FolioTxt, "7");
    // Folio 7 joins its two parts: 100 + 50 = 150, and at a rate of 17 the amount is 2550.
    EXPECT_EQ(ops[0].CantidadTxt, "150.000000");
    EXPECT_EQ(ops[0].ImporteCalcTxt, "2550.000000");
    // Month first, unlike the customer's FechaAltaTxt: the range read is March 2024, so this is 5
    // March and not 3 May.
    EXPECT_EQ(ops[0].FechaTxt, "03/05/2024");
    EXPECT_EQ(ops[0].HoraTxt, "10:00:00");
    EXPECT_EQ(ops[0].CanceladoTxt, "FALSE");
    EXPECT_EQ(ops[1].FolioTxt, "8");
    EXPECT_EQ(ops[2].FolioTxt, "8");
    EXPECT_NE(ops[1].Divisa, ops[2].Divisa);
    EXPECT_EQ(ops[2].ImporteCalcTxt, "400.000000");
}

} // namespace
