// The schema upgrade on databases made by older versions: what the first start adds,
// what the second converts, that the third finds nothing, and how a step that keeps
// failing stops forcing restarts.

#include "common/inifile.h"
#include "core/db/tableinfo.h"
#include "core/schema/actualizaesquema.h"
#include "core/schema/esquema.h"
#include "core/schema/revision.h"
#include "core/tests/datamain_fixture.h"
#include "core/tests/dbtest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using db::FieldType;
using db::TableDef;

namespace {

// Every table the fixtures make or the upgrade creates, so each test starts clean.
const QStringList TablasPrincipales{
    "tCliente",      "tProds",        "tDivisas",      "tRelevan",          "tUtils",
    "tSector",       "tEmpresa",      "tProces",       "tEstados",          "tConcep",
    "tGrupos",       "tMedReci",      "tCiudad",       "tTiposId",          "tPolizas",
    "tRelGblMov",    "tRelCltes",     "tDenomCambio",  "tNivRiesgo",        "tDesgDiv",
    "tTiposDocto",   "tTempPosicion", "tPerfilCltes",  "tNivelAlertaOps",   "tMsgInterno",
    "tMatrizRiesgo", "tSistema",      "tNoEnvSQL",     "tTempQeQ",          "tTempCotiz",
    "tTempMonTot",   "tCotizOficial", "tUsrDetecBloq", "tCompsQuin",        "tTempNombresComp",
    "tRelCltesTemp", "tStrucFact",    "tConFact",      "tPersonas",         "tRelTipos",
    "tRelCltesPers", "tTelefonos",    "tDomicilios",   "tIdentificaciones", "tActividades",
    "tDetenCont",    "tSocios",       "tEstrucCorp",   "tDiasNoCNBV",       "tPosicion",
    "tHistCierre"};

// A definition with a name and no columns, for the cleaning list in SetUp, where the current
// layout of the table does not matter.
TableDef def(const QString &name)
{
    return TableDef(name);
}

// The tables as an old version made them, before any of the upgrade's columns.
QList<TableDef> estructuraAntigua()
{
    QList<TableDef> t;
    // Several columns are here to be seen changing: CP goes from 5 to 12 characters, PromComp is
    // dropped, and FecUltAct supplies the later FechaAlta. None of the columns for the
    // identification type, country or administrator exists yet.
    t << TableDef("tCliente")
             .add("NumEmp", FieldType::SmallInt, 0, true)
             .add("ClaveCliente", FieldType::Text, 8, true)
             .add("Nombre", FieldType::Text, 60)
             .add("Domicilio", FieldType::Text, 100)
             .add("Colonia", FieldType::Text, 60)
             .add("CP", FieldType::Text, 5)
             .add("ClaveCiudad", FieldType::Text, 4)
             .add("Tel", FieldType::Text, 30)
             .add("Ident", FieldType::Text, 30)
             .add("ClaveSector", FieldType::Text, 4)
             .add("FecUltAct", FieldType::Date)
             .add("PromComp", FieldType::Double)
             .add("PromVenta", FieldType::Double)
             .key({"NumEmp", "ClaveCliente"})
             .index("IdentKey", {"Ident"})
             .index("NombreKey", {"Nombre"});
    t << TableDef("tProds")
             .add("ClaveProd", FieldType::Text, 4, true)
             .add("Producto", FieldType::Text, 60)
             .key({"ClaveProd"});
    // TipoDocto is a column that the first start drops, while CotizCompra and ClaveGrupo are the
    // source of values that the second start fills in.
    t << TableDef("tDivisas")
             .add("NumeroDivisa", FieldType::Integer, 0, true)
             .add("Divisa", FieldType::Text, 30)
             .add("ClaveGrupo", FieldType::Text, 4)
             .add("CotizCompra", FieldType::Double)
             .add("TipoDocto", FieldType::SmallInt)
             .key({"NumeroDivisa"});
    // Observaciones is to grow from 100 to 255 characters and Cotizacion is to be replaced by
    // TipCambOfic with its value kept.
    t << TableDef("tRelevan")
             .add("NoRelevan", FieldType::AutoNumber, 0, true)
             .add("NumEmp", FieldType::SmallInt)
             .add("Observaciones", FieldType::Text, 100)
             .add("Cotizacion", FieldType::Double)
             .key({"NoRelevan"});
    // The four totals at the end are old names: TotalCompras is expected later as TotalCompTots
    // and NumVentas as NumVtasTots.
    t << TableDef("tUtils")
             .add("NumEmp", FieldType::SmallInt, 0, true)
             .add("FechaBalance", FieldType::Date, 0, true)
             .add("NumeroDivisa", FieldType::Integer, 0, true)
             .add("TotalCompras", FieldType::Double)
             .add("NumCompras", FieldType::Integer)
             .add("TotalVentas", FieldType::Double)
             .add("NumVentas", FieldType::Integer)
             .key({"NumEmp", "FechaBalance", "NumeroDivisa"});
    t << TableDef("tSector")
             .add("ClaveSector", FieldType::Text, 4, true)
             .add("Sector", FieldType::Text, 60)
             .key({"ClaveSector"});
    t << TableDef("tEmpresa")
             .add("NumEmp", FieldType::SmallInt, 0, true)
             .add("Empresa", FieldType::Text, 60)
             .add("Direccion1", FieldType::Text, 60)
             .key({"NumEmp"});
    t << TableDef("tProces")
             .add("NumEmp", FieldType::SmallInt, 0, true)
             .add("Folio", FieldType::Integer, 0, true)
             .add("NumeroCheque", FieldType::Text, 20)
             .key({"NumEmp", "Folio"});
    t << TableDef("tEstados")
             .add("ClaveEstado", FieldType::Text, 3, true)
             .add("Estado", FieldType::Text, 40, true)
             .add("ClavePais", FieldType::Text, 3, true)
             .key({"ClaveEstado"});
    t << TableDef("tConcep")
             .add("ClaveConcepto", FieldType::Text, 5, true)
             .add("Concepto", FieldType::Text, 60)
             .add("Directo", FieldType::Boolean)
             .add("Resultados", FieldType::Boolean)
             .key({"ClaveConcepto"});
    t << TableDef("tGrupos")
             .add("ClaveGrupo", FieldType::Text, 4, true)
             .add("Grupo", FieldType::Text, 40)
             .add("Directo", FieldType::Boolean)
             .add("Modulo", FieldType::Boolean)
             .add("EsProducto", FieldType::Boolean)
             .key({"ClaveGrupo"});
    t << TableDef("tMedReci")
             .add("Medida", FieldType::Text, 3, true)
             .add("Caracteristicas", FieldType::Text, 60)
             .key({"Medida"});
    t << TableDef("tCiudad")
             .add("ClaveCiudad", FieldType::Text, 4, true)
             .add("Ciudad", FieldType::Text, 60)
             .key({"ClaveCiudad"});
    return t;
}

QList<TableDef> localAntigua()
{
    // These tables go to the local database, which the upgrade changes in the same run as the main
    // one: CP is widened here too, and the texts of receipts and localities are rewritten.
    return {TableDef("tRecibos")
                .add("Numero", FieldType::Integer, 0, true)
                .add("Recibo", FieldType::Text, 40)
                .add("Medida", FieldType::Text, 3)
                .add("Sistema", FieldType::Boolean)
                .key({"Numero"}),
            TableDef("tLocalidades")
                .add("Clave", FieldType::Integer, 0, true)
                .add("Localidad", FieldType::Text, 80)
                .key({"Clave"}),
            TableDef("tTempCliente")
                .add("ClaveCliente", FieldType::Text, 8, true)
                .add("CP", FieldType::Text, 5)
                .key({"ClaveCliente"})};
}

// Gives each test an upgrade environment of its own: a main database emptied of known tables, a
// local SQLite file, two ini paths in a temporary folder, a fixed date and a log kept in memory.
// Tests build the old state they need, run the upgrade one or more times and compare its result,
// the tables, the marks and the log.
class ActualizaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TV_SKIP_WITHOUT_BACKEND();
        ASSERT_TRUE(m_dir.isValid());
        // The list joins bare names with the full current schema, so a table can be in it twice.
        // The names cover tables that the fixtures or the upgrade make, the schema whatever the
        // current version defines.
        QList<TableDef> limpiar;
        for (const QString &t : TablasPrincipales)
            limpiar << def(t);
        limpiar << esquema::tablas(db::names::Main);
        m_env.main = dbtest::openClean(db::names::Main, limpiar);
        // The local database is an SQLite file whatever engine the main one uses, and it lives in
        // the temporary folder so that no test sees another's rows.
        m_env.local =
            db::Database::open(db::names::Local, db::ConnectionSpec::sqlite(m_dir.filePath("KeltLoc.db"), true));
        // Neither ini file has been written yet, so a test starts without marks unless it writes
        // them or calls MarcaActualizacionesHechas.
        m_env.archivoPravedb = m_dir.filePath("Pravedb.zel");
        m_env.archivoIni = m_dir.filePath("Tavrin.INI");
        // A fixed day makes the dates written by the upgrade predictable: the tests expect
        // 16/12/2026 for the last quotation and 17/12/2026 for the renewed CkSeFe.
        m_env.hoy = QDate(2026, 12, 17);
        // Only the first argument is kept, as the checks search the message text. The lambda holds
        // this, which is sound because m_env belongs to the same object.
        m_env.grabaError = [this](const QString &m, const QString &) { m_log << m; };
    }
    // The connections are closed here, before the destructor of m_dir removes the folder; an open
    // database file could not be deleted on Windows.
    void TearDown() override { db::Database::closeAll(); }

    void creaAntigua()
    {
        // The local tables are made in the same call because the steps for both databases run
        // together in one start.
        for (const TableDef &t : estructuraAntigua())
            m_env.main.createTable(t);
        for (const TableDef &t : localAntigua())
            m_env.local->createTable(t);
    }

    // This form takes the database explicitly and serves the local one; the shorter overload below
    // reads from the main database.
    QVariant valor(const db::Database &db, const QString &sql, const QVariantList &p = {}) const
    {
        return db.scalar(sql, p);
    }
    QVariant valor(const QString &sql, const QVariantList &p = {}) const { return m_env.main.scalar(sql, p); }
    // Letter case is ignored because the upgrade must treat a column that differs only in case as
    // the same column.
    bool tiene(const QString &tabla, const QString &col) const
    {
        return m_env.main.columnNames(tabla).contains(col, Qt::CaseInsensitive);
    }
    // A missing table, a missing column and a column that is not text all give -1, so none of them
    // can be mistaken for an expected width.
    int tam(const db::Database &db, const QString &tabla, const QString &col) const
    {
        const auto t = db::describeTable(db, tabla);
        const db::ColumnDef *c = t ? t->find(col) : nullptr;
        return c && c->type == FieldType::Text ? c->size : -1;
    }
    // The default of -1 tells a key that was never written from one set to 0, a difference the
    // tests depend on: 0 is the value of a finished step.
    int marca(const QString &seccion, const QString &clave, int defecto = -1) const
    {
        return TIniFile(m_env.archivoPravedb).ReadInteger(seccion, clave, defecto);
    }

    // Declared before m_env, so it is destroyed after it: the folder outlives the database handles
    // that point into it.
    QTemporaryDir m_dir;
    esquema::EntornoActualizacion m_env;
    // Messages pile up over successive starts; a test that judges a single start clears the list
    // just before it.
    QStringList m_log;
};

// Follows one old database through three starts. The first changes the structure, sets marks with
// value 1 for the conversions that need the new columns, and returns true for a restart. The
// second converts the rows, clears those marks and returns false. The third must leave the counts
// as they were and log no failure.
TEST_F(ActualizaTest, UnaBaseAntiguaSeAgregaLuegoSeConvierteYLaTerceraVezNadaCambia)
{
    creaAntigua();
    const db::Database &m = m_env.main;
    // The customer for the general public has a phone, an address and an identification, so its
    // lack of sub-records later comes from who it is and not from missing data.
    m.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, Domicilio, Tel, Ident, ClaveSector, FecUltAct, "
           "PromComp) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {1, "10000000", "PUBLICO EN GENERAL", "CONOCIDO", "5550000", "10000000", "1000", "2020-01-02", 1.5});
    // The complete customer: the second start is to make a phone, an address, an identification
    // and an activity from this row, and to take FechaAlta from its FecUltAct.
    m.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, Domicilio, Tel, Ident, ClaveSector, FecUltAct) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
           {1, "10000001", "ANA", "REFORMA 1", "5551234", "IFE123", "1001", "2021-03-04"});
    // Ident repeats the customer key here, and the conversion gives such a row ClaveId 100, while
    // the real looking "IFE123" above gets 101. The row has no phone and no sector, so it adds to
    // neither of those counts.
    m.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, Ident) VALUES (?, ?, ?, ?)",
           {1, "10000002", "LUIS", "10000002"});
    // The texts exercise the reading of the karat: one with two numbers that must give 14, one
    // with none that becomes type "Otro", and one with a single digit that must give 8.
    m.exec("INSERT INTO tProds (ClaveProd, Producto) VALUES (?, ?), (?, ?), (?, ?)",
           {"1", "Anillo 14 k y 10 K", "2", "Reloj", "3", "Cadena 8 K"});
    // The two currencies differ in group, and that decides the outcome: the one in 1009 gets its
    // Clientes flag and takes 17.5 as its official rate, the one in 1000 ends with a rate of 0.
    m.exec("INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo, CotizCompra) VALUES (?, ?, ?, ?), (?, ?, ?, ?)",
           {1, "Dolar", "1009", 17.5, 2, "Euro", "1000", 19.0});
    // The first text is to set Es24Horas in the second start; the second row serves to follow
    // Cotizacion into TipCambOfic.
    m.exec("INSERT INTO tRelevan (NumEmp, Observaciones, Cotizacion) VALUES (?, ?, ?), (?, ?, ?)",
           {1, "OPERACIONES EN 24 HORAS", 17.25, 1, "OTRA", 18.0});
    m.exec("INSERT INTO tUtils (NumEmp, FechaBalance, NumeroDivisa, TotalCompras, NumCompras, TotalVentas, NumVentas) "
           "VALUES (?, ?, ?, ?, ?, ?, ?)",
           {1, "2024-01-31", 1, 1000.5, 3, 2000.25, 4});
    // 1050 is the highest key, so sectors added by the upgrade continue from 1051. "Gobierno
    // Federal" is in mixed case and must still be recognised as high risk.
    m.exec("INSERT INTO tSector (ClaveSector, Sector) VALUES (?, ?), (?, ?), (?, ?)",
           {"1000", "GENERAL", "1001", "Gobierno Federal", "1050", "BANCO"});
    m.exec("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (?, ?)", {1, "CAMBIOS DEL NORTE"});
    m.exec("INSERT INTO tProces (NumEmp, Folio, NumeroCheque) VALUES (?, ?, ?)", {1, 7, "CH-000123"});
    // The names cover the cases of the state conversion: a prefix and an accent to remove, a
    // longer official name, an accented name, and one that matches no state and has to stay as
    // typed.
    m.exec("INSERT INTO tEstados (ClaveEstado, Estado, ClavePais) VALUES (?, ?, ?), (?, ?, ?), (?, ?, ?), (?, ?, ?)",
           {"1", "Estado de México", "100", "2", "Veracruz de Ignacio", "100", "3", "Nuevo León", "100", "4", "General",
            "100"});
    // Sizes 103 and 104 are to be deleted and 101 is to have the paper size added to its text.
    m.exec("INSERT INTO tMedReci (Medida, Caracteristicas) VALUES (?, ?), (?, ?), (?, ?)",
           {"101", "Cuarto", "103", "Media", "104", "Otra"});
    m.exec("INSERT INTO tGrupos (ClaveGrupo, Grupo, Directo, Modulo, EsProducto) VALUES (?, ?, ?, ?, ?), (?, ?, ?, "
           "?, ?)",
           {"1005", "Monedas de Oro", 0, 0, 0, "1006", "Cheques de viajero", 0, 0, 0});
    m.exec("INSERT INTO tCiudad (ClaveCiudad, Ciudad) VALUES (?, ?)", {"1", "TOLUCA MUNICIPIO DE"});
    const db::Database &l = *m_env.local;
    // Receipt 4 is to get a new title and receipt 18 a new size; both start with size 100, so the
    // change in 18 can be seen.
    l.exec("INSERT INTO tRecibos (Numero, Recibo, Medida, Sistema) VALUES (?, ?, ?, ?), (?, ?, ?, ?)",
           {4, "Dotacion", "100", 0, 18, "Corte", "100", 0});
    // The suffix cases: a name followed by the suffix, the suffix with nothing before it, another
    // suffix that is replaced instead of removed, and a name without any.
    l.exec("INSERT INTO tLocalidades (Clave, Localidad) VALUES (?, ?), (?, ?), (?, ?), (?, ?)",
           {1, "TOWN MUNICIPIO DE", 2, "MUNICIPIO DE", 3, "CENTRO LOCALIDAD DE", 4, "SAN JUAN"});
    l.exec("INSERT INTO tTempCliente (ClaveCliente, CP) VALUES (?, ?)", {"10000001", "06600"});

    // ---- first start: columns and tables ----
    EXPECT_TRUE(esquema::ActualizaEstructuraBD(m_env)) << m_log.join('\n').toStdString();
    // The list mixes columns of two tables, Kilataje among those of tProds, so a name passes when
    // either table has it.
    for (const char *col : {"ClaveId", "Extranjero", "IdPersonaAdmon", "Kilataje", "NumeroDivisa", "ClavePais",
                            "NumExt", "ClaveORegistro", "Genero"})
        EXPECT_TRUE(tiene("tCliente", col) || tiene("tProds", col)) << col;
    // Columns the current schema no longer has are dropped in the first start, not left for the
    // second.
    EXPECT_FALSE(tiene("tCliente", "PromComp"));
    EXPECT_FALSE(tiene("tDivisas", "TipoDocto"));
    // The widths grow from 100 to 255, 20 to 35, 5 to 12 and 60 to 150, and the local CP from 5 to
    // 12 as well.
    EXPECT_EQ(tam(m, "tRelevan", "Observaciones"), 255);
    EXPECT_EQ(tam(m, "tProces", "NumeroCheque"), 35);
    EXPECT_EQ(tam(m, "tCliente", "CP"), 12);
    EXPECT_EQ(tam(m, "tEmpresa", "Empresa"), 150);
    EXPECT_EQ(tam(l, "tTempCliente", "CP"), 12);
    // The value has to survive the change of width, however the engine carries it out.
    EXPECT_EQ(valor("SELECT NumeroCheque FROM tProces").toString(), "CH-000123");
    // old counters copied into their new columns before the old ones went
    EXPECT_FALSE(tiene("tUtils", "TotalCompras"));
    EXPECT_DOUBLE_EQ(valor("SELECT TotalCompTots FROM tUtils").toDouble(), 1000.5);
    EXPECT_EQ(valor("SELECT NumVtasTots FROM tUtils").toInt(), 4);
    EXPECT_DOUBLE_EQ(valor("SELECT TipCambOfic FROM tRelevan WHERE Observaciones = ?", {"OTRA"}).toDouble(), 18.0);
    EXPECT_FALSE(tiene("tRelevan", "Cotizacion"));
    // These tables did not exist before: the steps that create them also put in their starting
    // rows, and the counts would show a start that fills them twice.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tNivRiesgo").toInt(), 3);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tNivelAlertaOps").toInt(), 16);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tMatrizRiesgo").toInt(), 15);
    EXPECT_EQ(valor("SELECT Eliminado FROM tTiposDocto WHERE Descripcion = ?", {"Cheque de Viajero"}).toInt(), 1);
    // The sizes are deleted in this first start already; the second start must not repeat it,
    // which is checked further down with a row put back.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tMedReci WHERE Medida = ?", {"103"}).toInt(), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tMedReci WHERE Medida = ?", {"104"}).toInt(), 0);
    EXPECT_EQ(valor("SELECT Caracteristicas FROM tMedReci WHERE Medida = ?", {"101"}).toString(),
              "Cuarto Carta Vert (4\" x 5.5\")");
    EXPECT_EQ(valor("SELECT ClaveOrgSuperv FROM tEmpresa").toString(), "001002");
    EXPECT_EQ(valor(l, "SELECT Medida FROM tRecibos WHERE Numero = ?", {18}).toString(), "102");
    EXPECT_EQ(valor(l, "SELECT Recibo FROM tRecibos WHERE Numero = ?", {4}).toString(), "Traspaso/Retiro");
    EXPECT_EQ(valor(l, "SELECT Localidad FROM tLocalidades WHERE Clave = ?", {1}).toString(), "TOWN");
    // A text that is nothing but the suffix is left whole, since removing it would leave the
    // locality without a name.
    EXPECT_EQ(valor(l, "SELECT Localidad FROM tLocalidades WHERE Clave = ?", {2}).toString(), "MUNICIPIO DE");
    EXPECT_EQ(valor(l, "SELECT Localidad FROM tLocalidades WHERE Clave = ?", {3}).toString(), "CENTRO LOCALIDADES");
    EXPECT_EQ(valor("SELECT Ciudad FROM tCiudad").toString(), "TOLUCA");
    EXPECT_EQ(valor("SELECT ClaveActividad FROM tSector WHERE ClaveSector = ?", {"1050"}).toString(), "8100000");
    // New sectors take the keys after 1050: 1051 for the first checked here and 1054 for the last,
    // four in all, which together with the three inserted give the seven counted at the third
    // start.
    EXPECT_EQ(valor("SELECT ClaveSector FROM tSector WHERE Sector = ?", {"CASA DE CAMBIO"}).toString(), "1051");
    EXPECT_EQ(valor("SELECT ClaveSector FROM tSector WHERE Sector = ?", {"GOBIERNO EXTRANJERO"}).toString(), "1054");
    // The value 1 means that a conversion is waiting: its columns were added just now and the rows
    // are converted in the next start.
    EXPECT_EQ(marca("Control", "UpdateKilataje"), 1);
    EXPECT_EQ(marca("Control", "UpdateTipoIdCltes"), 1);
    EXPECT_EQ(marca("Update", "Tel"), 1);
    EXPECT_EQ(marca("Update", "PerAdmon"), 1);
    // A step that finished within the first start leaves 0 at once.
    EXPECT_EQ(marca("Control", "UpdateMedidaRecibo"), 0);
    // 300 is the value written when the key is absent; another test shows that an existing value
    // is kept.
    EXPECT_EQ(marca("Control", "PorcPromClte"), 300);
    EXPECT_EQ(marca("Control", "UpdateDtSist"), -1) << "the created system row carries this version";
    // The day before m_env.hoy, which is 17/12/2026.
    EXPECT_EQ(TIniFile(m_env.archivoPravedb).ReadString("Control", "FecUltCotiza", ""), "16/12/2026");
    // This mark is in the ini file of the computer and not in the shared one, so marca() cannot
    // read it.
    EXPECT_EQ(TIniFile(m_env.archivoIni).ReadInteger("Control", "UpdateReciboCorte", -1), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tTelefonos").toInt(), 0) << "copies wait for the next start";

    // A one-shot key runs once: a receipt size put back is not deleted again.
    m.exec("INSERT INTO tMedReci (Medida, Caracteristicas) VALUES (?, ?)", {"103", "Media"});
    // ---- second start: the rows converted, the marks cleared ----
    // Customers of the new kind, whose data the second start copies into the sub-records.
    m.exec("UPDATE tCliente SET PersonaMoral = ?, NombAdmon = ?, ApPatAdmon = ? WHERE ClaveCliente = ?",
           {1, "PEDRO", "PEREZ", "10000001"});
    // Returning false means that the start goes on without a restart: the second run changed rows
    // but not the structure. One customer was made a company with an administrator just before, so
    // that there is a person to create.
    EXPECT_FALSE(esquema::ActualizaEstructuraBD(m_env)) << m_log.join('\n').toStdString();
    // The count would be 0 if the deletion from the first start ran again; its mark alone stops
    // it.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tMedReci WHERE Medida = ?", {"103"}).toInt(), 1);
    // From "Anillo 14 k y 10 K" the result is 14, so the letter is accepted in either case and the
    // second number does not overwrite the first.
    EXPECT_EQ(valor("SELECT Kilataje FROM tProds WHERE ClaveProd = ?", {"1"}).toInt(), 14);
    EXPECT_EQ(valor("SELECT TipoProd FROM tProds WHERE ClaveProd = ?", {"2"}).toString(), "Otro");
    EXPECT_EQ(valor("SELECT Kilataje FROM tProds WHERE ClaveProd = ?", {"3"}).toInt(), 8);
    EXPECT_EQ(valor("SELECT ClaveId FROM tCliente WHERE ClaveCliente = ?", {"10000002"}).toString(), "100");
    EXPECT_EQ(valor("SELECT ClaveId FROM tCliente WHERE ClaveCliente = ?", {"10000001"}).toString(), "101");
    // The test never wrote the currency or the country: 7 and 100 are filled in by the conversion
    // for customers that lack them.
    EXPECT_EQ(valor("SELECT NumeroDivisa FROM tCliente WHERE ClaveCliente = ?", {"10000001"}).toInt(), 7);
    EXPECT_EQ(valor("SELECT ClavePais FROM tCliente WHERE ClaveCliente = ?", {"10000001"}).toString(), "100");
    EXPECT_EQ(valor("SELECT FechaAlta FROM tCliente WHERE ClaveCliente = ?", {"10000001"}).toString().left(10),
              "2021-03-04");
    // Currency 1 belongs to group 1009. Its rate is copied from CotizCompra, while currency 2 had
    // 19.0 there and still ends with 0.0, so the copy depends on more than a value being present.
    EXPECT_EQ(valor("SELECT Clientes FROM tDivisas WHERE NumeroDivisa = ?", {1}).toInt(), 1);
    EXPECT_DOUBLE_EQ(valor("SELECT TipCambOfic FROM tDivisas WHERE NumeroDivisa = ?", {1}).toDouble(), 17.5);
    EXPECT_DOUBLE_EQ(valor("SELECT TipCambOfic FROM tDivisas WHERE NumeroDivisa = ?", {2}).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(valor("SELECT LimConsInu FROM tDivisas WHERE NumeroDivisa = ?", {1}).toDouble(), 500.0);
    // The group names decide the code here, "Monedas de Oro" giving 05 and "Cheques de viajero"
    // 02.
    EXPECT_EQ(valor("SELECT InstMonet FROM tGrupos WHERE ClaveGrupo = ?", {"1005"}).toString(), "05");
    EXPECT_EQ(valor("SELECT InstMonet FROM tGrupos WHERE ClaveGrupo = ?", {"1006"}).toString(), "02");
    EXPECT_EQ(valor("SELECT AltoRiesgo FROM tSector WHERE ClaveSector = ?", {"1001"}).toInt(), 1);
    EXPECT_EQ(valor("SELECT Es24Horas FROM tRelevan WHERE Observaciones = ?", {"OPERACIONES EN 24 HORAS"}).toInt(), 1);
    // "Estado de México" loses its prefix and its accent, and the federal code is found from the
    // name; the old key "1" plays no part in the value 15.
    EXPECT_EQ(valor("SELECT Estado FROM tEstados WHERE ClaveEstado = ?", {"1"}).toString(), "MEXICO");
    EXPECT_EQ(valor("SELECT ClaveEntFedNac FROM tEstados WHERE ClaveEstado = ?", {"1"}).toString(), "15");
    EXPECT_EQ(valor("SELECT Estado FROM tEstados WHERE ClaveEstado = ?", {"2"}).toString(), "VERACRUZ DE IGNACIO");
    EXPECT_EQ(valor("SELECT ClaveEntFedNac FROM tEstados WHERE ClaveEstado = ?", {"2"}).toString(), "30");
    EXPECT_EQ(valor("SELECT ClaveEntFedNac FROM tEstados WHERE ClaveEstado = ?", {"3"}).toString(), "19");
    // No state matches this name, so even its letter case is left alone; the matched ones were put
    // in upper case.
    EXPECT_EQ(valor("SELECT Estado FROM tEstados WHERE ClaveEstado = ?", {"4"}).toString(), "General");
    // the sub-records: never for the general public; an address without postal code gets an empty one
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tTelefonos").toInt(), 1) << m_log.join('\n').toStdString();
    // The single phone belongs to the complete customer and is marked as its main one, since it
    // came from the only phone field of the old row.
    EXPECT_EQ(valor("SELECT Principal FROM tTelefonos WHERE ClaveCliente = ?", {"10000001"}).toInt(), 1);
    EXPECT_EQ(valor("SELECT CP FROM tDomicilios WHERE ClaveCliente = ?", {"10000001"}), QVariant(QString("")));
    // Two identifications, from customers 10000001 and 10000002. The public customer has one in
    // its row as well and is skipped.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tIdentificaciones").toInt(), 2);
    // One activity: of the two customers that are not the general public, only 10000001 has a
    // sector.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tActividades").toInt(), 1);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tRelTipos").toInt(), 5);
    EXPECT_EQ(valor("SELECT Nombre FROM tPersonas").toString(), "PEDRO");
    // The administrator is tied to the customer through relation 5, one of the five kinds counted
    // above.
    EXPECT_EQ(valor("SELECT IdRelTipo FROM tRelCltesPers WHERE ClaveCliente = ?", {"10000001"}).toInt(), 5);
    // Both sides give the same key, so the customer row points at the person just created. The
    // comparison needs tPersonas to hold a single row, as the query has no condition.
    EXPECT_EQ(valor("SELECT IdPersonaAdmon FROM tCliente WHERE ClaveCliente = ?", {"10000001"}),
              valor("SELECT IdPersona FROM tPersonas"));
    // Each mark that was 1 after the first start must now be 0; one left behind would run its
    // conversion again at the next start.
    for (const char *k : {"UpdateKilataje", "UpdateTipoIdCltes", "UpdateCltes", "UpdateCvesEntFed", "UpdateInus24H"})
        EXPECT_EQ(marca("Control", k), 0) << k;
    for (const char *k : {"Tel", "Dir", "Ident", "Act", "RTipos", "PerAdmon"})
        EXPECT_EQ(marca("Update", k), 0) << k;
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tNivRiesgo").toInt(), 3) << "a medium level already exists";

    // ---- third start: nothing to do ----
    const int telefonos = valor("SELECT COUNT(*) FROM tTelefonos").toInt();
    // The log is cleared so that the check on "falló" judges the third start alone.
    m_log.clear();
    EXPECT_FALSE(esquema::ActualizaEstructuraBD(m_env));
    // The sub-records are inserted and not replaced, so a conversion run twice would show as a
    // higher count here.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tTelefonos").toInt(), telefonos);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tPersonas").toInt(), 1);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tSector").toInt(), 7);
    EXPECT_FALSE(m_log.join('\n').contains("falló")) << m_log.join('\n').toStdString();
    // The tables the steps created are as a fresh install makes them.
    QStringList antiguas, dif;
    // Tables the test made in their old form are left out of the comparison, as they may keep
    // differences the upgrade does not remove. Missing tables are left out too. What remains are
    // the tables created by the steps, and these must match the schema exactly.
    for (const TableDef &t : estructuraAntigua())
        antiguas << t.name;
    for (const esquema::Diferencia &d : esquema::revisaEstructura(m, db::names::Main))
        if (d.tipo != esquema::Diferencia::Tipo::FaltaTabla && !antiguas.contains(d.tabla, Qt::CaseInsensitive))
            dif << d.texto();
    EXPECT_TRUE(dif.isEmpty()) << dif.join('\n').toStdString();
}

// Checks the limit on restarts. A failing step asks for a restart twice; at the third failure the
// start is let through and the failure is logged, so the program can be used with the old column
// in place.
TEST_F(ActualizaTest, UnPasoQueSiempreFallaDejaDeReiniciarTrasTresIntentos)
{
    // An alert text longer than the size the steps narrow the column to: the rebuild
    // refuses to cut it, every start.
    m_env.main.createTable(TableDef("tRelevan")
                               .add("NoRelevan", FieldType::AutoNumber, 0, true)
                               .add("Observaciones", FieldType::Text, 300)
                               .key({"NoRelevan"}));
    // 290 characters fit in the old 300 but not in the 255 that the step wants.
    m_env.main.exec("INSERT INTO tRelevan (Observaciones) VALUES (?)", {QString(290, u'x')});
    EXPECT_TRUE(esquema::ActualizaEstructuraBD(m_env));
    EXPECT_TRUE(esquema::ActualizaEstructuraBD(m_env)) << "the second failure still restarts";
    m_log.clear();
    // The count has reached 3, and from here on a failure of this step no longer asks for a
    // restart.
    EXPECT_FALSE(esquema::ActualizaEstructuraBD(m_env)) << "the third failure lets the start go on";
    const QString log = m_log.join('\n');
    // Failures are counted by step, and two steps reach their third one in the same start, so each
    // has to leave its own line.
    EXPECT_TRUE(log.contains("paso A.8 falló 3 veces")) << log.toStdString();
    EXPECT_TRUE(log.contains("paso 1.12 falló 3 veces")) << log.toStdString();
    // The count is kept in the shared ini file under the name of the step, which is how it lasts
    // from one start to the next.
    EXPECT_EQ(marca("IntentosUpdate", "A.8"), 3);
    EXPECT_EQ(m_env.main.scalar("SELECT length(Observaciones) FROM tRelevan").toInt(), 290) << "the row is kept";
    // A fourth start must not ask for a restart either: the limit stays in force once it is
    // reached.
    EXPECT_FALSE(esquema::ActualizaEstructuraBD(m_env));

    // Once the row fits, the step succeeds and its count goes.
    m_env.main.exec("UPDATE tRelevan SET Observaciones = ?", {"CORTA"});
    // A step past its limit is still tried at every start. Now it succeeds, the structure changes
    // and the restart is asked for again.
    EXPECT_TRUE(esquema::ActualizaEstructuraBD(m_env));
    EXPECT_EQ(tam(m_env.main, "tRelevan", "Observaciones"), 255);
    // The key is removed and not set to 0, so a later failure begins counting afresh.
    EXPECT_EQ(marca("IntentosUpdate", "A.8"), -1);
}

// Guards the order of the step that renames totals: add the new columns, copy, and drop the old
// ones only when the copy went through. Any other order could lose the figures.
TEST_F(ActualizaTest, LasColumnasViejasSoloSeQuitanTrasCopiarlas)
{
    // A purchase count too large for the new integer column: the copy fails, so the old
    // columns and their values stay, and the new ones are not left half made.
    m_env.main.createTable(TableDef("tUtils")
                               .add("NumEmp", FieldType::SmallInt, 0, true)
                               .add("TotalCompras", FieldType::Double)
                               .add("NumCompras", FieldType::Double)
                               .key({"NumEmp"}));
    // 1e12 is far above 2,147,483,647, the top of a 32-bit integer. The 10.0 beside it would copy
    // without trouble, which makes this a test of one bad value among good ones.
    m_env.main.exec("INSERT INTO tUtils (NumEmp, TotalCompras, NumCompras) VALUES (?, ?, ?)", {1, 10.0, 1e12});
    EXPECT_TRUE(esquema::ActualizaEstructuraBD(m_env));
    EXPECT_TRUE(tiene("tUtils", "TotalCompras"));
    // The column for the amount is absent although its own value fitted: the failure of one copy
    // undoes the whole group, so the next start finds the table as it was and can try again.
    EXPECT_FALSE(tiene("tUtils", "TotalCompTots"));
    EXPECT_DOUBLE_EQ(m_env.main.scalar("SELECT NumCompras FROM tUtils").toDouble(), 1e12);
    // The failure has to be logged under the name of its step, or nobody could tell why the old
    // columns remain.
    EXPECT_TRUE(m_log.join('\n').contains("paso 7.1")) << m_log.join('\n').toStdString();
}

// On a fresh install the tables come from the current schema and the marks say that each step is
// done, so the first start must neither ask for a restart nor log a word.
TEST_F(ActualizaTest, UnaInstalacionNuevaConSusMarcasNoCambiaNada)
{
    // The fixture leaves the list database unset; tests that need it open it themselves, again
    // inside the temporary folder.
    m_env.listaPSR =
        db::Database::open(db::names::ListaPSR, db::ConnectionSpec::sqlite(m_dir.filePath("ListaPSR.db"), true));
    esquema::creaTablas(m_env.main, db::names::Main);
    esquema::creaTablas(*m_env.local, db::names::Local);
    esquema::creaTablas(*m_env.listaPSR, db::names::ListaPSR);
    // Without these marks the steps would treat the new tables as an old installation. Both ini
    // files are passed because the marks are divided between them.
    esquema::MarcaActualizacionesHechas(m_env.archivoPravedb, m_env.archivoIni);
    EXPECT_FALSE(esquema::ActualizaEstructuraBD(m_env)) << m_log.join('\n').toStdString();
    // Stricter than looking for "falló": any message at all makes this fail.
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join('\n').toStdString();
    EXPECT_FALSE(esquema::ActualizaEstructuraBD(m_env)) << m_log.join('\n').toStdString();
}

// A list database of the older widths (programs of 50 characters, staged names of 250) and
// without the indexes of the list import: the upgrade widens the columns, keeps the rows and
// adds the indexes, so the published programs of up to 71 characters are taken.
TEST_F(ActualizaTest, UnaListaDeAnchosAnterioresSeEnsanchaYConservaSusFilas)
{
    m_env.listaPSR =
        db::Database::open(db::names::ListaPSR, db::ConnectionSpec::sqlite(m_dir.filePath("ListaPSR.db"), true));
    const db::Database &psr = *m_env.listaPSR;
    // Starts from the current definition and takes back only the widths and indexes in question,
    // so columns added to the schema later need no change here. The definition is copied into t,
    // which keeps the schema's own one untouched.
    const auto antigua = [](const QString &nombre, const QMap<QString, int> &anchos) {
        TableDef t = esquema::tabla(db::names::ListaPSR, nombre);
        for (db::ColumnDef &c : t.columns)
            if (anchos.contains(c.name))
                c.size = anchos.value(c.name);
        // The three names are tried on every table; one that lacks them is simply left as it is.
        t.indexes.removeIf([](const db::IndexDef &ix) {
            return ix.name == QLatin1String("ClaveKey") || ix.name == QLatin1String("PaisKey") ||
                   ix.name == QLatin1String("CiudadKey");
        });
        return t;
    };
    psr.createTable(antigua("tPersonasRiesgo", {{"PrgSancionado", 50}}));
    psr.createTable(antigua("tTempPersonas", {{"PrgSancionado", 50}, {"NombreSDN", 250}}));
    // With an empty map no width changes, and these two tables differ from the schema at most in
    // their missing indexes.
    psr.createTable(antigua("tPaises", {}));
    psr.createTable(antigua("tCiudades", {}));
    psr.exec("INSERT INTO tPersonasRiesgo (ClavePersona, NombreSDN, PrgSancionado) VALUES (1, 'ANA', 'SDGT')");
    EXPECT_TRUE(esquema::ActualizaEstructuraBD(m_env));
    QStringList dif;
    // Only the four tables made above are compared, as the test did not create the others of this
    // database.
    for (const esquema::Diferencia &d : esquema::revisaEstructura(psr, db::names::ListaPSR))
        if (d.tabla == "tPersonasRiesgo" || d.tabla == "tTempPersonas" || d.tabla == "tPaises" ||
            d.tabla == "tCiudades")
            dif << d.texto();
    EXPECT_TRUE(dif.isEmpty()) << dif.join('\n').toStdString();
    EXPECT_EQ(psr.scalar("SELECT PrgSancionado FROM tPersonasRiesgo WHERE ClavePersona = 1").toString(), "SDGT");
    // 71 characters did not fit in the old width of 50, nor the 255 of the name below in the old
    // 250, so both writes depend on the widening.
    const QString programa(71, u'P');
    psr.exec("UPDATE tPersonasRiesgo SET PrgSancionado = ?", {programa});
    psr.exec("INSERT INTO tTempPersonas (NombreSDN, PrgSancionado) VALUES (?, ?)", {QString(255, u'N'), programa});
    // With the long values stored, a second start must still find nothing to do.
    EXPECT_FALSE(esquema::ActualizaEstructuraBD(m_env)) << m_log.join('\n').toStdString();
}

// New catalogue rows take the key after the highest one present. Gaps are not filled, since a free
// number in the middle may have belonged to a deleted row that old records still mention.
TEST_F(ActualizaTest, CatalogosSinSuFilaDelSistemaLaRecibenConLaSiguienteClave)
{
    const db::Database &m = m_env.main;
    m.createTable(TableDef("tTiposId")
                      .add("ClaveId", FieldType::Text, 3, true)
                      .add("TipoId", FieldType::Text, 50, true)
                      .key({"ClaveId"}));
    // Keys 100 and 104 leave a gap, so the expected 105 can only come from the highest key;
    // filling the gap would give 101.
    m.exec("INSERT INTO tTiposId (ClaveId, TipoId) VALUES (?, ?), (?, ?)", {"100", "INE", "104", "Pasaporte"});
    m.createTable(TableDef("tNivRiesgo")
                      .add("ClaveNivel", FieldType::Text, 3, true)
                      .add("NivelRiesgo", FieldType::Text, 50)
                      .add("Sistema", FieldType::Boolean)
                      .add("Comentarios", FieldType::Text, 128)
                      .key({"ClaveNivel"}));
    // The same with 100 and 102: the medium level gets 103, although 101 would lie between the low
    // and the high one.
    m.exec("INSERT INTO tNivRiesgo (ClaveNivel, NivelRiesgo) VALUES (?, ?), (?, ?)",
           {"100", "Riesgo Bajo", "102", "Riesgo Alto"});
    // The seal columns exist already; only the cancel reason of the transfers is new.
    m.createTable(TableDef("tDotsRets")
                      .add("NumEmp", FieldType::SmallInt, 0, true)
                      .add("Sistema", FieldType::Boolean)
                      .key({"NumEmp"}));
    // An old date is set on purpose: the upgrade has to replace it with today's, even though the
    // key exists.
    TIniFile(m_env.archivoPravedb).WriteString("Control", "CkSeFe", "01/01/2020");
    // A value chosen by the user, different from the 300 that is written when the key is absent,
    // so that overwriting would show.
    TIniFile(m_env.archivoPravedb).WriteString("Control", "PorcPromClte", "250");

    EXPECT_TRUE(esquema::ActualizaEstructuraBD(m_env));
    EXPECT_EQ(m.scalar("SELECT ClaveId FROM tTiposId WHERE TipoId = ?", {"NUMERO DE FIDEICOMISO"}).toString(), "105");
    EXPECT_EQ(m.scalar("SELECT ClaveNivel FROM tNivRiesgo WHERE NivelRiesgo = ?", {"Riesgo Medio"}).toString(), "103");
    EXPECT_EQ(TIniFile(m_env.archivoPravedb).ReadString("Control", "CkSeFe", ""), "17/12/2026");
    EXPECT_EQ(marca("Control", "PorcPromClte"), 250);
    // The rows are recognised by their presence at the second start, so the counts below are the
    // two inserted plus one, not two.
    EXPECT_FALSE(esquema::ActualizaEstructuraBD(m_env));
    EXPECT_EQ(m.scalar("SELECT COUNT(*) FROM tTiposId").toInt(), 3);
    EXPECT_EQ(m.scalar("SELECT COUNT(*) FROM tNivRiesgo").toInt(), 3);
}

TEST_F(ActualizaTest, UnaColumnaEscritaConOtrasMayusculasEsLaMisma)
{
    // Two columns are written in lower case. The engines treat them as the schema's own, so a
    // comparison that minded the case would try to add a column that exists, and do so at each
    // start.
    m_env.main.createTable(TableDef("tPaises")
                               .add("ClavePais", FieldType::Text, 3, true)
                               .add("altoriesgo", FieldType::Boolean)
                               .add("ClaveISO", FieldType::Text, 3)
                               .add("claveisouif", FieldType::Text, 2)
                               .key({"ClavePais"}));
    EXPECT_TRUE(esquema::ActualizaEstructuraBD(m_env)) << "the regulator's key is missing";
    EXPECT_TRUE(tiene("tPaises", "ClavePaisUIF"));
    m_log.clear();
    // False here shows that after ClavePaisUIF was added nothing else in the table was taken as
    // missing.
    EXPECT_FALSE(esquema::ActualizaEstructuraBD(m_env)) << m_log.join('\n').toStdString();
}

TEST_F(ActualizaTest, UnaListaNegraHechaAntesDelIndiceSinMayusculasLoRecibe)
{
    // The current table without a single index, so any difference found later concerns that index
    // alone.
    TableDef boletin = esquema::tabla(db::names::Main, "tBoletin");
    boletin.indexes.removeIf([](const db::IndexDef &ix) { return ix.name == "NombreMinKey"; });
    m_env.main.createTable(boletin);
    m_env.main.exec("INSERT INTO tBoletin (NoBoletin, Nombre) VALUES (1, 'ANA')");
    // The result is not checked, because this test is about the index and not about the restart.
    esquema::ActualizaEstructuraBD(m_env);
    QStringList dif;
    for (const esquema::Diferencia &d : esquema::revisaEstructura(m_env.main, db::names::Main))
        if (d.tabla == "tBoletin")
            dif << d.texto();
    EXPECT_TRUE(dif.isEmpty()) << dif.join('\n').toStdString();
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tBoletin").toInt(), 1);
}

// A customer table from before the search columns gets the columns, their indexes, the trigrams
// and the values for the rows it already holds.
TEST_F(ActualizaTest, LosClientesDeUnaBaseAnteriorRecibenSusFormasDeBusqueda)
{
    TableDef cliente = esquema::tabla(db::names::Main, "tCliente");
    // Columns, indexes and trigram list are taken out together, since an index or trigram over a
    // missing column could not be created. EmpApsNombKey is named apart because it lacks the
    // prefix.
    cliente.columns.removeIf([](const db::ColumnDef &c) { return c.name.startsWith("Bus"); });
    cliente.indexes.removeIf(
        [](const db::IndexDef &ix) { return ix.name.startsWith("Bus") || ix.name == "EmpApsNombKey"; });
    cliente.trigramColumns.clear();
    m_env.main.createTable(cliente);
    // Both rows have the same customer key in different companies, so an update that forgot NumEmp
    // would write one name over the other. The first has a lower-case accented name and no second
    // surname, the second no identification.
    m_env.main.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, Ident, "
                    "ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (1, '10000001', 'José', 'Núñez', NULL, 'ine-9', "
                    "'100', '1000', '1'), (2, '10000001', 'ANA', 'RUIZ', 'DIAZ', NULL, '100', '1000', '1')");
    EXPECT_TRUE(esquema::ActualizaEstructuraBD(m_env)) << "new columns: a restart";
    QStringList dif;
    for (const esquema::Diferencia &d : esquema::revisaEstructura(m_env.main, db::names::Main))
        if (d.tabla == "tCliente")
            dif << d.texto();
    EXPECT_TRUE(dif.isEmpty()) << dif.join('\n').toStdString();
    // With no second surname its blank remains: "NÚÑEZ" + blank + nothing + blank + "JOSÉ" has two
    // blanks in the middle, and the other order ends in one. Joining with || would give NULL if
    // any of the three were NULL, so the check also proves that all were filled.
    EXPECT_EQ(
        valor("SELECT BusApsNomb || '|' || BusNombAps || '|' || BusIdent FROM tCliente WHERE NumEmp = 1").toString(),
        QString::fromUtf8("NÚÑEZ  JOSÉ|JOSÉ NÚÑEZ |INE-9"));
    EXPECT_EQ(valor("SELECT BusApsNomb FROM tCliente WHERE NumEmp = 2").toString(), "RUIZ DIAZ ANA");
    // The full names' trigrams, made from the rows there and kept in step from then on.
    const auto contienen = [&](const QString &texto) {
        // The search text is bound in two groups, and they are joined in the order of the
        // statement: first those of the FROM part, then those of the WHERE.
        const db::Dialect::Contains c =
            m_env.main.dialect().containsSql(esquema::tabla(db::names::Main, "tCliente"), "BusApsNomb", texto);
        return valor("SELECT COUNT(*) FROM " + c.from + " WHERE " + c.where, c.fromBinds + c.whereBinds).toInt();
    };
    // The text runs across the two blanks, so it matches only if the trigrams were built from the
    // stored form with its empty part.
    EXPECT_EQ(contienen(QString::fromUtf8("ÚÑEZ  JO")), 1);
    // The column is changed by a plain UPDATE, without SombrasCliente, so the trigrams have to
    // follow the column itself. "ANABEL" is found only if the new text was taken in.
    m_env.main.exec("UPDATE tCliente SET BusApsNomb = 'RUIZ DIAZ ANABEL' WHERE NumEmp = 2");
    EXPECT_EQ(contienen("Z ANA"), 1);
    EXPECT_EQ(contienen("ANABEL"), 1);
    m_log.clear();
    EXPECT_FALSE(esquema::ActualizaEstructuraBD(m_env));
    // Step P.5 must leave no message in a start that has nothing to add.
    EXPECT_FALSE(m_log.join(u' ').contains("P.5"));
}

// Tables made before their columns' rules of type, an index over a primary key and a
// catalogue without the index of its search: the upgrade leaves them as a fresh install
// makes them, rows kept, and the rules hold from then on.
TEST_F(ActualizaTest, ReglasDeTipoEIndicesDeUnaBaseAnterior)
{
    // The old tables are made by hand from the dialect's own SQL, so the test holds on whichever
    // engine is in use.
    const db::Dialect &d = m_env.main.dialect();
    for (const char *nombre : {"tDiasNo", "tConcep"}) {
        const TableDef t = esquema::tabla(db::names::Main, QString::fromLatin1(nombre));
        QStringList partes;
        // The column text is cut at its first " CHECK (", which leaves the type and drops the rule
        // along with whatever follows it.
        for (const db::ColumnDef &c : t.columns)
            partes << d.quote(c.name) + u' ' + d.columnSql(c).section(QStringLiteral(" CHECK ("), 0, 0);
        // Only the first key column is used, so a table with a key of several columns cannot be
        // added to this loop as it stands.
        partes << QStringLiteral("PRIMARY KEY (%1)").arg(d.quote(t.primaryKey.first()));
        m_env.main.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(d.quote(t.name), partes.join(u',')));
        TableDef indices = t;
        // The removed index is the one over the concept's search; the other indexes are made, so
        // that it alone is missing.
        indices.indexes.removeIf([](const db::IndexDef &ix) { return ix.name == QLatin1String("ConceptoMinKey"); });
        for (const QString &sql : d.createIndexesSql(indices))
            m_env.main.exec(sql);
    }
    const TableDef cliente = esquema::tabla(db::names::Main, "tCliente");
    m_env.main.createTable(cliente);
    // A definition used merely to obtain the SQL of one index. It covers NumEmp and ClaveCliente,
    // the columns of the primary key, and the upgrade is to drop it.
    TableDef redundante = cliente;
    redundante.indexes = {db::IndexDef{"idx_IdClaveCliente", {"NumEmp", "ClaveCliente"}, false}};
    m_env.main.exec(d.createIndexesSql(redundante).first());
    // 2024 is a leap year, so this date passes the rule that the upgrade adds, and the row can be
    // carried over.
    m_env.main.exec("INSERT INTO tDiasNo (Fecha, Descrpcion, Conservar) VALUES ('2024-02-29', 'Bisiesto', 1)");
    m_env.main.exec("INSERT INTO tConcep (ClaveConcepto, Concepto, Directo, Resultados) VALUES ('1', 'Uno', 0, 1)");

    esquema::ActualizaEstructuraBD(m_env);
    EXPECT_FALSE(m_log.join('\n').contains("falló")) << m_log.join('\n').toStdString();
    QStringList dif;
    for (const esquema::Diferencia &x : esquema::revisaEstructura(m_env.main, db::names::Main))
        if (x.tabla == "tDiasNo" || x.tabla == "tConcep" || x.tabla == "tCliente")
            dif << x.texto();
    EXPECT_TRUE(dif.isEmpty()) << dif.join('\n').toStdString();
    // The general comparison above may not say which index was dropped, so it is looked up by
    // name.
    EXPECT_FALSE(db::describeTable(m_env.main, "tCliente")->findIndex("idx_IdClaveCliente"));
    EXPECT_EQ(valor("SELECT Descrpcion FROM tDiasNo WHERE Fecha = '2024-02-29'").toString(), "Bisiesto");
    EXPECT_EQ(valor("SELECT Concepto FROM tConcep WHERE ClaveConcepto = '1'").toString(), "Uno");
    // Each statement breaks one rule: 29 February does not exist in 2023, and 5 is no value for a
    // yes or no column. The tables made above without rules are the ones that must now refuse
    // them.
    for (const char *mala : {"INSERT INTO tDiasNo (Fecha) VALUES ('2023-02-29')",
                             "INSERT INTO tConcep (ClaveConcepto, Concepto, Directo) VALUES ('2', 'Dos', 5)"}) {
        SCOPED_TRACE(mala);
        EXPECT_THROW(m_env.main.exec(QString::fromLatin1(mala)), db::DbError);
    }
    // Nothing is rebuilt again.
    m_log.clear();
    esquema::ActualizaEstructuraBD(m_env);
    EXPECT_FALSE(m_log.join('\n').contains("reglas")) << m_log.join('\n').toStdString();
    // Still one row: the refused insert left nothing and the second start did not copy the table's
    // rows twice.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tDiasNo").toInt(), 1);
}

// Lists what a fresh install writes, and then shows with tMedReci that a step marked in this way
// really stays out.
TEST_F(ActualizaTest, LasMarcasDeUnaInstalacionNuevaDejanCadaPasoHecho)
{
    esquema::MarcaActualizacionesHechas(m_env.archivoPravedb, m_env.archivoIni);
    EXPECT_EQ(marca("Control", "UpdateMedidaRecibo"), 0);
    EXPECT_EQ(marca("Control", "AddTipoIdFideic"), 0);
    EXPECT_EQ(marca("Control", "UpdateKilataje"), 0);
    // This key counts the other way round: 1 is its value once the mail settings have been moved,
    // as the test of that move shows, while the marks beside it use 0 for done.
    EXPECT_EQ(marca("Control", "ActDtEMail"), 1);
    EXPECT_EQ(marca("Update", "Tel"), 0);
    EXPECT_EQ(TIniFile(m_env.archivoIni).ReadInteger("Control", "UpdateReciboDotacion", -1), 0);
    // A one-shot step then leaves the catalogue alone.
    m_env.main.createTable(TableDef("tMedReci").add("Medida", FieldType::Text, 3, true).key({"Medida"}));
    // Without the marks, size 103 is deleted at the first start, as the test of the old database
    // expects; here it must remain.
    m_env.main.exec("INSERT INTO tMedReci (Medida) VALUES (?)", {"103"});
    esquema::ActualizaEstructuraBD(m_env);
    EXPECT_EQ(m_env.main.scalar("SELECT COUNT(*) FROM tMedReci").toInt(), 1);
}

// The mail settings move from the computer's ini file to the shared one: values are written there,
// then removed at the source, and keys that only the shared file has are left alone.
TEST_F(ActualizaTest, ElCorreoPasaDelArchivoDeLaComputadoraAlCompartidoSinPerderValores)
{
    TIniFile ini(m_env.archivoIni);
    ini.WriteString("Control", "DirMail", "caja@ejemplo.mx");
    ini.WriteString("Control", "SMTPDir", "smtp.ejemplo.mx");
    TIniFile pravedb(m_env.archivoPravedb);
    // This key is missing from the computer's file, so a move that also copied absent keys would
    // blank it.
    pravedb.WriteString("Control", "PopDir", "pop.ejemplo.mx");
    esquema::ActualizaEstructuraBD(m_env);
    // The object was made before the upgrade ran, so these reads depend on its seeing what was
    // written to the file since.
    EXPECT_EQ(pravedb.ReadString("Control", "DirMail", ""), "caja@ejemplo.mx");
    EXPECT_EQ(pravedb.ReadString("Control", "SMTPDir", ""), "smtp.ejemplo.mx");
    EXPECT_EQ(pravedb.ReadString("Control", "PopDir", ""), "pop.ejemplo.mx") << "a key the computer lacks is kept";
    // The setting is moved and not copied: left in place, it would be a second value that could
    // differ from the shared one.
    EXPECT_FALSE(ini.ValueExists("Control", "DirMail"));
    // The mark keeps the move from being repeated at later starts.
    EXPECT_EQ(pravedb.ReadInteger("Control", "ActDtEMail", 0), 1);
}

} // namespace

namespace {

// The start sequence with the upgrade wired in: a fresh data folder gets its marks as
// done and starts at once, and so does every later start on it.
class ActualizaArranqueTest : public dmtest::DataMainTest
{
};

TEST_F(ActualizaArranqueTest, UnaCarpetaNuevaArrancaSinReiniciarConLaActualizacionEnSuLugar)
{
    int corridas = 0;
    // The hook passes through to the real upgrade and only adds the count. It refers to a local
    // variable, so it must not be called after the test body ends.
    dm->enlaces.actualizaEsquema = [&corridas](TdmMain &d) {
        ++corridas;
        return d.ActualizaEstructuraBD();
    };
    arranca();
    // One run: a restart inside the sequence or a second call would show here.
    EXPECT_EQ(corridas, 1);
    EXPECT_EQ(instalaciones, 1);
    EXPECT_FALSE(dm->InicioFallido) << dialogos.textos().join(u'|').toStdString();
    EXPECT_FALSE(dm->ReiniciarAlSalir);
    // One mark from each ini file, to prove that the install step wrote to both.
    EXPECT_EQ(TIniFile(pravedb()).ReadInteger("Control", "UpdateTexLocalidad", -1), 0);
    EXPECT_EQ(TIniFile(ini()).ReadInteger("Control", "UpdateReciboCorte", -1), 0);
    EXPECT_TRUE(QDir(dm->RutaBitacora).entryList({"Error_*"}).isEmpty()) << "no step failed";
}

} // namespace

// The older key was the currency number itself, so a currency and a customer with the same number
// could not both be listed. The new layout has to allow that.
TEST_F(ActualizaTest, LosErroresDeMontosTotalesTomanSuNumeroDeRenglon)
{
    // The older table keyed by the number that currencies and customers share.
    m_env.local->createTable(TableDef("tTempDivNotFound")
                                 .add("NumeroDivisa", FieldType::Integer, 0, true)
                                 .add("ClaveMoneda", FieldType::Text, 3)
                                 .add("Observaciones", FieldType::Text, 80)
                                 .key({"NumeroDivisa"}));
    // An old row, present while the table is changed to its new key.
    m_env.local->exec("INSERT INTO tTempDivNotFound (NumeroDivisa, ClaveMoneda) VALUES (7, 'XYZ')");
    esquema::ActualizaEstructuraBD(m_env);
    QStringList dif;
    for (const esquema::Diferencia &d : esquema::revisaEstructura(*m_env.local, db::names::Local))
        if (d.tabla == "tTempDivNotFound")
            dif << d.texto();
    EXPECT_TRUE(dif.isEmpty()) << dif.join('\n').toStdString();
    // A currency and a customer of the same number both stay.
    m_env.local->exec("INSERT INTO tTempDivNotFound (NumeroDivisa, ClaveMoneda) VALUES (7, 'XYZ')");
    m_env.local->exec("INSERT INTO tTempDivNotFound (NumeroDivisa, Observaciones) VALUES (7, 'No tiene asignado')");
    // Two rows, those inserted after the upgrade: the earlier one with number 7 is not carried
    // over, or the count would be 3.
    EXPECT_EQ(valor(*m_env.local, "SELECT COUNT(*) FROM tTempDivNotFound").toInt(), 2);
}

TEST_F(ActualizaTest, LosServiciosPendientesDeEstaComputadoraSeSeparanPorSuUso)
{
    // The work table before its use column: a typed offline receipt carries its commission, a
    // service selected for a settlement none.
    m_env.local->createTable(TableDef("tTempServs")
                                 .add("IdRenglon", FieldType::AutoNumber, 0, true)
                                 .add("NumEmp", FieldType::SmallInt)
                                 .add("Numero", FieldType::Integer)
                                 .add("NumeroCompany", FieldType::Integer)
                                 .add("ClaveCliente", FieldType::Text, 8)
                                 .add("Fecha", FieldType::Date)
                                 .add("Cantidad", FieldType::Double)
                                 .add("ClaveConcepto", FieldType::Text, 5)
                                 .add("Comision", FieldType::Double)
                                 .index("CompanyKey", {"NumEmp", "NumeroCompany", "Numero"})
                                 .key({"IdRenglon"}));
    // The two rows agree in company and in both numbers, so the quantity identifies them
    // afterwards and the commission is what separates their use.
    m_env.local->exec(
        "INSERT INTO tTempServs (NumEmp, Numero, NumeroCompany, Cantidad, Comision) VALUES (1, 1, 7, 100, 5)");
    m_env.local->exec("INSERT INTO tTempServs (NumEmp, Numero, NumeroCompany, Cantidad) VALUES (1, 1, 7, 250)");
    esquema::ActualizaEstructuraBD(m_env);
    QStringList dif;
    for (const esquema::Diferencia &d : esquema::revisaEstructura(*m_env.local, db::names::Local))
        if (d.tabla == "tTempServs")
            dif << d.texto();
    EXPECT_TRUE(dif.isEmpty()) << dif.join('\n').toStdString();
    // The row with commission 5 gets use 1, and the one whose commission is NULL gets use 2.
    EXPECT_EQ(valor(*m_env.local, "SELECT Uso FROM tTempServs WHERE Cantidad = 100").toInt(), 1);
    EXPECT_EQ(valor(*m_env.local, "SELECT Uso FROM tTempServs WHERE Cantidad = 250").toInt(), 2);
}
