// The list import (OFAC, UN and house files staged and merged all or nothing) and the
// detection of listed customers and related persons, on the real schema of both backends.

#include "common/codec1252.h"
#include "common/inifile.h"
#include "common/testing/scripteddialogs.h"
#include "common/testing/testsupport.h"
#include "compliance/lists/cliente.h"
#include "compliance/lists/importalistas.h"
#include "compliance/lists/lectoreslistas.h"
#include "compliance/lists/listas.h"
#include "compliance/screening/cribado.h"
#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/general.h"
#include "core/schema/esquema.h"
#include "core/tests/dbtest.h"
#include "cribado_fixture.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kDatos = QStringLiteral(TAVRIN_TESTDATA "/lists/");

// Relations of related persons as the customer files would give them.
class RelacionesFalsas : public Cliente::FuenteRelaciones
{
public:
    // For a person without an entry it returns false and leaves relacion untouched. The detection
    // test relies on this to check a related person whose relation cannot be read.
    bool DameRelacionPersona(int idPersona, Cliente::RelacionPersona &relacion) override
    {
        const auto it = relaciones.constFind(idPersona);
        if (it == relaciones.constEnd())
            return false;
        relacion = *it;
        return true;
    }
    // Keyed by IdPersona; a test fills it after inserting the person, when the key is known.
    QHash<int, Cliente::RelacionPersona> relaciones;
};

// The screening's fixture (list databases, main database, data module, dialogs) with the
// customers' tables and the settings file beside it.
class ListasTest : public crtest::CribadoTest
{
protected:
    // The tests count rows from zero and insert their own entries, so the fixture is told not to
    // load its lists.
    bool conListasCargadas() const override { return false; }
    void SetUp() override
    {
        CribadoTest::SetUp();
        if (IsSkipped())
            return;
        // Both tables are dropped and rebuilt from the schema's definition, so customers and
        // persons of an earlier test cannot be detected in this one. This comes after the skip
        // check, since it needs the open databases.
        for (const char *t : {"tCliente", "tPersonas"}) {
            const db::TableDef def = esquema::tabla(db::names::Main, QString::fromLatin1(t));
            principal().dropTable(def.name);
            principal().createTable(def);
        }
        // The settings file lies in the temporary folder, so the settings that empty a list before
        // an import start out missing unless a test writes them.
        dm->RutaPravedb = carpeta.filePath(QStringLiteral("Pravedb.zel"));
        Cliente::FuenteRelaciones::instala(&relaciones);
    }
    void TearDown() override
    {
        // The source is a member of this fixture and is uninstalled before it goes away, or the
        // installed pointer would dangle.
        Cliente::FuenteRelaciones::instala(nullptr);
        CribadoTest::TearDown();
    }

    db::Database psr() const { return db::Database::get(db::names::ListaPSR); }
    db::Database principal() const { return db::Database::get(db::names::Main); }

    void ajuste(const QString &clave, const QString &valor)
    {
        TIniFile(dm->RutaPravedb).WriteString(QStringLiteral("Control"), clave, valor);
    }
    QString leeAjuste(const QString &clave) const
    {
        const TIniFile ini(dm->RutaPravedb);
        // A missing key and an empty value are different cases for the tests, so the missing one
        // gets a marker of its own.
        return ini.ValueExists(QStringLiteral("Control"), clave) ? ini.ReadString(QStringLiteral("Control"), clave, {})
                                                                 : QStringLiteral("<falta>");
    }
    QString archivo(const QString &nombre, const QString &texto)
    {
        const QString ruta = carpeta.filePath(nombre);
        codec1252::escribeArchivoTexto(ruta, texto);
        return ruta;
    }
    // One SDN line: number, name, type, program and remarks; the rest "-0- ".
    static QString lineaSDN(int n, const QString &nombre, const QString &tipo, const QString &programa,
                            const QString &notas = QStringLiteral("-0- "))
    {
        // The "-0- " that stands for an empty field is written bare and all other text in quotes.
        // lineaSDN(200, "ACME CORP", "-0- ", "SDNT") starts 200,"ACME CORP",-0- ,"SDNT" and has 12
        // fields in all, the width the reader demands.
        const auto campo = [](const QString &t) { return t == u"-0- " ? t : u'"' + t + u'"'; };
        return QStringLiteral("%1,%2,%3,%4,-0- ,-0- ,-0- ,-0- ,-0- ,-0- ,-0- ,%5\r\n")
            .arg(n)
            .arg(campo(nombre), campo(tipo), campo(programa), campo(notas));
    }
    // The rows, one text each, its values between bars.
    QStringList columna(const db::Database &bd, const QString &sql, const QVariantList &params = {}) const
    {
        QStringList salida;
        bd.forEach(sql, params, [&](const QSqlQuery &q) {
            QStringList partes;
            // A null and an empty text both come out as nothing between the bars. A test that must
            // tell them apart has to ask for it in its SQL.
            for (int i = 0; i < q.record().count(); ++i)
                partes << (q.isNull(i) ? QString() : q.value(i).toString());
            salida << partes.join(u'|');
        });
        return salida;
    }
    int cuenta(const db::Database &bd, const QString &sql, const QVariantList &params = {}) const
    {
        return bd.scalar(sql, params).toInt();
    }
    // A downloaded SDN (or UN) row as an earlier update left it.
    void listado(int clave, int numero, const QString &nombre, const QString &programa, bool listaBlq = false,
                 bool sistema = true, const QDate &fecha = QDate::currentDate().addDays(-3))
    {
        // The default date lies three days back, so a row that shows today's date afterwards was
        // written by the import under test. A null programa is stored as NULL, not as an empty
        // text, because the merge treats a null program in its own way.
        psr().exec(
            QStringLiteral("INSERT INTO tPersonasRiesgo (ClavePersona, NumeroSuLista, NombreSDN, TipoSDN, "
                           "PrgSancionado, Sistema, ListaBlq, FecUltAct) VALUES (?, ?, ?, 'individual', ?, ?, ?, "
                           "?)"),
            {clave, numero, nombre, programa.isNull() ? QVariant() : QVariant(programa), sistema, listaBlq, fecha});
    }
    void cliente(const QString &clave, const QString &nombre, const QString &paterno, const QString &materno = {},
                 int empresa = 1)
    {
        principal().exec(
            QStringLiteral("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, "
                           "ApellidoMaterno, ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (?, ?, ?, ?, ?, "
                           "'MEX', '1', '1')"),
            {empresa, clave, nombre, paterno, materno});
    }
    int relacionado(const QString &nombre, const QString &paterno, const QString &materno)
    {
        principal().exec(QStringLiteral("INSERT INTO tPersonas (NumEmp, Nombre, ApellidoPaterno, ApellidoMaterno) "
                                        "VALUES (1, ?, ?, ?)"),
                         {nombre, paterno, materno});
        // The highest key is that of the row just inserted, as nothing else adds persons while a
        // test runs.
        return principal().scalar(QStringLiteral("SELECT MAX(IdPersona) FROM tPersonas")).toInt();
    }
    QStringList detecciones() const
    {
        return columna(principal(), QStringLiteral("SELECT ClaveCliente, Motivo, ListaBlq, PerRel FROM tUsrDetecBloq "
                                                   "ORDER BY ClaveCliente"));
    }
    int detecta(bool listaBlq = false, bool sistema = true)
    {
        // Clearing the prepared names returns the flag that makes the search prepare them again,
        // so customers entered since the last call are seen. The search takes the flag by
        // reference and lowers it once the names are ready.
        bool porPreparar = Listas::LimpiaTempNombresComp(*dm);
        return Listas::BuscaClientesEnLista(*dm, 0, listaBlq, sistema, porPreparar);
    }
    ImportaListas::Resultado importaOFAC(const QString &sdn, const QString &add = {}, const QString &alt = {})
    {
        // Without the address or alias file its path stays empty, and the update goes on with the
        // names alone. That differs from a path to an empty file, which is refused.
        return ImportaListas::ActualizaOFAC(*dm, {sdn, add, alt});
    }

    RelacionesFalsas relaciones;
};

// ---- names --------------------------------------------------------------------------------

TEST(ListasNombres, ClavesYOrden)
{
    // What follows the comma moves to the front. In "SMITH, D'Artagnan" only the part after the
    // apostrophe is kept, a comma with nothing behind it is dropped, and a name without comma
    // stays as it is.
    const struct
    {
        QString entrada, reordenado;
    } orden[] = {
        {"SMITH, John", "John SMITH"},
        {"SMITH, D'Artagnan", "Artagnan SMITH"},
        {"SMITH,", "SMITH"},
        {"NO COMMA NAME", "NO COMMA NAME"},
        {"AL-ZAWAHIRI, Ayman Muhammad", "Ayman Muhammad AL-ZAWAHIRI"},
    };
    for (const auto &c : orden)
        EXPECT_EQ(Listas::ReordenaNombre(c.entrada), c.reordenado) << qPrintable(c.entrada);

    // A part made of XXXX, in either case, stands for a missing surname and is left out. The rest
    // is joined without blanks or accents, so that a customer's name in three parts and a listed
    // name in one text give the same key.
    EXPECT_EQ(Listas::ClaveNombrePersona(QStringLiteral("José María"), QStringLiteral("XXXX"), QStringLiteral("xxxx")),
              QStringLiteral("JOSEMARIA"));
    EXPECT_EQ(Listas::ClaveComparacion(QStringLiteral("JOSE MARIA")), QStringLiteral("JOSEMARIA"));
    // Hyphen, comma, apostrophe, period and blanks disappear, Ñ and Ü lose their marks and digits
    // stay.
    EXPECT_EQ(Listas::ClaveComparacion(QStringLiteral("Peña-Güemes, O'Neil 2.")), QStringLiteral("PENAGUEMESONEIL2"));
    // The key keeps the order of the parts: SMITHJOHN is not JOHNSMITH. A customer whose name and
    // surname were entered the wrong way round is therefore not matched.
    EXPECT_NE(Listas::ClaveNombrePersona(QStringLiteral("SMITH"), QStringLiteral("JOHN"), {}),
              Listas::ClaveComparacion(QStringLiteral("JOHN SMITH")));

    // SDNTK begins with SDNT, so the pair checks that the longer code is not taken for the
    // shorter. Of a double code like "SDGT] [IFSR" the known first part is translated, while a
    // code without translation comes back whole.
    const struct
    {
        QString codigo, programa;
    } programas[] = {
        {"SDNTK", "Designated Narcotics Trafficking Kingpin"},
        {"SDNT", "Specially Designated Narcotics Trafficker"},
        {"SDT", "Specially Designated Terrorist"},
        {"SDGT] [IFSR", "Specially Designated Global Terrorists"},
        {"NPWMD] [IFSR", "NPWMD] [IFSR"},
    };
    for (const auto &c : programas)
        EXPECT_EQ(LectoresListas::TraducePrograma(c.codigo), c.programa) << qPrintable(c.codigo);
}

// ---- OFAC files ---------------------------------------------------------------------------

TEST_F(ListasTest, OFACFixtureStagesNamesAliasesAndAddresses)
{
    // Entry 100 brings two aliases in its remarks, but 'JD' has no blank and is left out. Entry 0
    // and the closing end-of-file character are no entries. That leaves three entries and the
    // aliases Jack DOE and BETA, LTD CO.
    const QString sdn = archivo(
        "sdn.csv", lineaSDN(100, "SMITH, John", "individual", "SDNTK", "DOB 1960; a.k.a. 'DOE, Jack'; a.k.a. 'JD'.") +
                       lineaSDN(200, "ACME  TRADING  CORP", "-0- ", "SDNT", "a.k.a. 'BETA, LTD CO'.") +
                       lineaSDN(0, "NOT AN ENTRY", "-0- ", "SDGT") + lineaSDN(300, "PEÑA, José", "individual", "SDGT") +
                       QStringLiteral("\x1A\r\n"));
    const QString add = archivo("add.csv", QStringLiteral("200,1,\"Calle 1\",-0- ,-0- ,-0- \r\n"
                                                          "100,2,\"x\",\"Ciudad de México\",\"México\",-0- \r\n"));
    // The alias of entry 100 is staged after all the names, hence its last place below. Number 999
    // has no entry in the names file, so its alias is dropped.
    const QString alt =
        archivo("alt.csv", QStringLiteral("100,3,\"aka\",\"PEREZ,  Juan\",-0- \r\n999,4,\"aka\",\"NOBODY\",-0- \r\n"));

    const auto r = importaOFAC(sdn, add, alt);
    ASSERT_TRUE(r.correcto);
    EXPECT_EQ(r.leidos, 6); // 3 entries, 2 aliases of the remarks, 1 of the alias file
    EXPECT_EQ(r.agregados, 6);
    const QString dn = QStringLiteral("Designated Narcotics Trafficking Kingpin");
    const QString nt = QStringLiteral("Specially Designated Narcotics Trafficker");
    const QString city50 = nt.left(50);
    // Only individuals are reordered: "BETA, LTD CO" belongs to an entity and keeps its comma.
    // Main names and those of the alias file are put in upper case, while an alias from the
    // remarks keeps its case. Vowels lose their accents but Ñ stays, and double blanks shrink to
    // one.
    EXPECT_EQ(columna(psr(), "SELECT NumeroSuLista, NombreSDN, PrgSancionado, Ciudad, Pais, Sistema, ListaBlq FROM "
                             "tPersonasRiesgo ORDER BY ClavePersona"),
              (QStringList{"100|JOHN SMITH|" + dn + "|Ciudad de Mexico|Mexico|1|0",
                           "100|Jack DOE|" + dn + "|Ciudad de Mexico|Mexico|1|0",
                           "200|ACME TRADING CORP|" + nt + "|" + city50 + "|" + nt + "|1|0",
                           "200|BETA, LTD CO|" + nt + "|" + city50 + "|" + nt + "|1|0",
                           "300|JOSE PEÑA|Specially Designated Global Terrorists|||1|0",
                           "100|JUAN PEREZ|" + dn + "|Ciudad de Mexico|Mexico|1|0"}));
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(*) FROM tPersonasRiesgo WHERE FecUltAct = ?", {QDate::currentDate()}), 6);
    const Listas::ActualizadosHoy hoy = Listas::CuentaActualizadosHoy(*dm);
    EXPECT_EQ(hoy.ofac, 6);
    // All counters but the first must be zero. Adding them is enough, since counts are not
    // negative.
    EXPECT_EQ(hoy.onu + hoy.propiaBloqueados + hoy.propiaSDN, 0);
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(*) FROM tPaises"), 2);
    EXPECT_EQ(cuenta(psr(), "SELECT MIN(ClavePais) FROM tPaises"), 101);
}

TEST_F(ListasTest, RefusedOrFailedImportKeepsTheList)
{
    listado(1, 10, QStringLiteral("OLD ENTRY"), QStringLiteral("SDGT"));
    // This house entry bears the name that the good file brings. It is not a downloaded row, so
    // the emptying leaves it in place, and that makes the merge below fail at the right moment.
    listado(2, 0, QStringLiteral("JOHN SMITH"), QStringLiteral("CASA"), false, false);
    const QString bueno = archivo("sdn.csv", lineaSDN(100, "SMITH, John", "individual", "SDNT"));
    // The line has 11 fields where a names file needs 12, so it is refused before the list is
    // touched.
    const QString corto = archivo("corto.csv", QStringLiteral("100,\"SMITH, John\",\"individual\",\"SDNT\",-0- ,-0- ,"
                                                              "-0- ,-0- ,-0- ,-0- ,-0- \r\n"));
    const QStringList antes = columna(psr(), "SELECT ClavePersona, NombreSDN FROM tPersonasRiesgo ORDER BY 1");
    // The value 1 and a missing key both make the import empty the list first, the case in which a
    // failure could lose most. A null text stands for the missing key.
    for (const QString &limpia : {QStringLiteral("1"), QString()}) {
        SCOPED_TRACE(limpia.isNull() ? "key missing" : "LimpiaListaOFAC 1");
        // Removing the whole settings file is how the key goes missing.
        if (limpia.isNull())
            QFile::remove(dm->RutaPravedb);
        else
            ajuste(QStringLiteral("LimpiaListaOFAC"), limpia);

        // A names file whose first line has 11 fields is refused with its warning.
        EXPECT_FALSE(importaOFAC(corto).correcto);
        EXPECT_TRUE(
            dialogos.mensajes().last().startsWith(QStringLiteral("El archivo no contiene los campos requeridos.")));
        EXPECT_EQ(columna(psr(), "SELECT ClavePersona, NombreSDN FROM tPersonasRiesgo ORDER BY 1"), antes);

        // A database error half-way through the merge (the emptying already done).
        psr().exec(QStringLiteral("CREATE UNIQUE INDEX prueba_unico ON tPersonasRiesgo (NombreSDN)"));
        EXPECT_FALSE(importaOFAC(bueno).correcto);
        // The index must go before the next round, which starts by creating it again.
        psr().exec(QStringLiteral("DROP INDEX prueba_unico"));
        EXPECT_EQ(columna(psr(), "SELECT ClavePersona, NombreSDN FROM tPersonasRiesgo ORDER BY 1"), antes);
        // Nothing committed, so a missing key stays missing for the next try.
        EXPECT_EQ(leeAjuste(QStringLiteral("LimpiaListaOFAC")), limpia.isNull() ? QStringLiteral("<falta>") : limpia);
    }
}

TEST_F(ListasTest, MergeMarksUpdatesAndInsertsOnce)
{
    // The three stored rows cover the cases of the merge: a program that differs from the file's,
    // a program that is null, and one equal to the translated code. Their old date shows
    // afterwards which of them was written.
    listado(1, 100, QStringLiteral("JOHN SMITH"), QStringLiteral("SDGT"));
    listado(2, 100, QStringLiteral("OLD ALIAS"), QString());
    listado(3, 200, QStringLiteral("ACME CORP"), QStringLiteral("Specially Designated Narcotics Trafficker"));
    // With 0 the list is not emptied, so the import has to compare the file with the rows already
    // there.
    ajuste(QStringLiteral("LimpiaListaOFAC"), QStringLiteral("0"));
    const QString sdn = archivo("sdn.csv", lineaSDN(100, "SMITH, John", "individual", "SDNTK", "a.k.a. 'OLD ALIAS'.") +
                                               lineaSDN(200, "ACME CORP", "-0- ", "SDNT") +
                                               lineaSDN(300, "NEW ENTITY", "-0- ", "IRAN"));
    auto r = importaOFAC(sdn);
    ASSERT_TRUE(r.correcto);
    // Entry 100's main name takes the new program and today's date; a stored null program
    // never counts as changed; 200 kept its program; only 300 is new.
    EXPECT_EQ(r.actualizados, 1);
    EXPECT_EQ(r.agregados, 1);
    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    const QString antes = QDate::currentDate().addDays(-3).toString(Qt::ISODate);
    EXPECT_EQ(
        columna(psr(), "SELECT ClavePersona, NombreSDN, PrgSancionado, FecUltAct FROM tPersonasRiesgo ORDER BY 1"),
        (QStringList{"1|JOHN SMITH|Designated Narcotics Trafficking Kingpin|" + hoy, "2|OLD ALIAS||" + antes,
                     "3|ACME CORP|Specially Designated Narcotics Trafficker|" + antes, "4|NEW ENTITY|IRAN|" + hoy}));
    // Three of the four staged rows found their counterpart: JOHN SMITH, OLD ALIAS and ACME CORP.
    // Each is marked and carries a key; NEW ENTITY has none and is inserted.
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(*) FROM tTempPersonas WHERE ExisteEnBD = 1 AND Clave IS NOT NULL"), 3);

    // With LimpiaListaOFAC 1 the same import twice reloads the list without duplicates.
    ajuste(QStringLiteral("LimpiaListaOFAC"), QStringLiteral("1"));
    for (int vez = 0; vez < 2; ++vez) {
        r = importaOFAC(sdn);
        // Three entries and one alias are added each time, because the emptying left nothing to
        // match. The second round would give 8 rows if the emptying were missed.
        EXPECT_EQ(r.agregados, 4);
    }
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(*) FROM tPersonasRiesgo"), 4);
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(DISTINCT NombreSDN) FROM tPersonasRiesgo"), 4);
    // Each import stages from a counter started again at 1.
    EXPECT_EQ(cuenta(psr(), "SELECT MIN(NoRegistro) FROM tTempPersonas"), 1);
}

TEST_F(ListasTest, FullOFACRelease)
{
    ajuste(QStringLiteral("LimpiaListaOFAC"), QStringLiteral("1"));
    const QString base = kDatos + QStringLiteral("full/");
    const auto r = importaOFAC(base + "ofac-sdn.csv", base + "ofac-add.csv", base + "ofac-alt.csv");
    ASSERT_TRUE(r.correcto);

    // The counts read from the files another way: every entry, every alias of its remarks
    // that holds a blank, every line of the alias file whose entry is there.
    QSet<int> entradas;
    int esperados = 0;
    // Takes the text after each a.k.a. up to the closing quote, independently of the reader under
    // test, so both have to reach the same total.
    const QRegularExpression aka(QStringLiteral("a\\.k\\.a\\. '([^']*)"));
    for (const QString &linea : codec1252::leeArchivoTexto(base + "ofac-sdn.csv").split(u'\n')) {
        // Text that is no number gives 0, so blank lines and the closing end-of-file character are
        // passed over along with an entry numbered 0.
        const int n = linea.section(u',', 0, 0).toInt();
        if (n <= 0)
            continue;
        entradas.insert(n);
        ++esperados;
        // An alias of a single word is not imported, so only those with a blank are counted.
        for (auto m = aka.globalMatch(linea); m.hasNext();)
            esperados += m.next().captured(1).contains(u' ') ? 1 : 0;
    }
    for (const QString &linea : codec1252::leeArchivoTexto(base + "ofac-alt.csv").split(u'\n'))
        esperados += entradas.contains(linea.section(u',', 0, 0).toInt()) ? 1 : 0;
    // A lower bound, so that a parse failing in the same way on both sides cannot pass with two
    // equal small numbers.
    EXPECT_GT(entradas.size(), 8000);
    EXPECT_EQ(r.leidos, esperados);
    EXPECT_EQ(r.agregados, esperados);
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(*) FROM tTempPersonas"), esperados);
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(*) FROM tPersonasRiesgo"), esperados);
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(DISTINCT NumeroSuLista) FROM tPersonasRiesgo"), entradas.size());

    // Every row of an entry carries the country of the entry's last address when that names
    // one, across the thousands of entries the address file holds.
    QHash<int, QString> paises;
    // Captures the entry's number and the fifth field, the country. Each text field may be quoted
    // or "-0-"; with "-0-" the second capture is empty.
    const QRegularExpression domicilio(
        QStringLiteral("^(\\d+),\\d+,(?:\"[^\"]*\"|-0- ?),(?:\"[^\"]*\"|-0- ?),(?:\"([^\"]*)\"|-0-)"));
    for (const QString &linea : codec1252::leeArchivoTexto(base + "ofac-add.csv").split(u'\n'))
        if (const auto m = domicilio.match(linea); m.hasMatch())
            paises[m.captured(1).toInt()] = general::QuitaAcentos(m.captured(2));
    EXPECT_GT(paises.size(), 6000);
    int distintos = 0;
    psr().forEach(
        QStringLiteral("SELECT NumeroSuLista, MIN(Pais), MAX(Pais) FROM tPersonasRiesgo GROUP BY NumeroSuLista"), {},
        [&](const QSqlQuery &q) {
            // When the smallest and the largest country of an entry both equal the expected one,
            // all its rows carry it, aliases included. Entries whose last address names no country
            // are not compared.
            const auto it = paises.constFind(q.value(0).toInt());
            if (it != paises.cend() && !it->isEmpty() && (q.value(1).toString() != *it || q.value(2).toString() != *it))
                ++distintos;
        });
    EXPECT_EQ(distintos, 0);

    // A main name (reordered) and an alias of the alias file are screened out.
    QString motivo;
    // The file's name has its surname first. The reordered entry must be found however the teller
    // divides the words between name and surname, here two and two.
    EXPECT_EQ(dm->BuscaEnListas(QStringLiteral("Elvis Angus"), QStringLiteral("LOGAN MOREY"), {}, {}, false, {}, 0, {},
                                false, motivo),
              6);
    EXPECT_EQ(motivo, QStringLiteral("Specially Designated Narcotics Trafficker"));
    EXPECT_EQ(dm->BuscaEnListas(QStringLiteral("KARADH"), QStringLiteral("AL-HASSAN"), {}, {}, false, {}, 0, {}, false,
                                motivo),
              6);
}

// Publishers' lines that do not fit the columns: the texts are cut to their widths and a line
// without a name is left out, each counted; the other lines come in as they are.
TEST_F(ListasTest, OverWideAndNamelessLinesAreCutOrLeftOutAndCounted)
{
    ajuste(QStringLiteral("LimpiaListaOFAC"), QStringLiteral("1"));
    const QString largo = QString(300, u'A');
    // Writes a title in the fifth field, which lineaSDN leaves empty. %1 occurs twice in the
    // pattern, and the single arg(n) fills both.
    const auto conTitulo = [](int n, const QString &titulo) {
        return QStringLiteral("%1,\"ENTITY %1\",-0- ,\"SDGT\",\"%2\",-0- ,-0- ,-0- ,-0- ,-0- ,-0- ,-0- \r\n")
            .arg(n)
            .arg(titulo);
    };
    const QString sdn =
        archivo("sdn.csv", conTitulo(1, largo) + lineaSDN(2, "ENTITY 2", "vessel-of-a-long-type", "SDGT") +
                               lineaSDN(3, "ENTITY 3", "-0- ", largo) + lineaSDN(4, largo, "-0- ", "SDGT") +
                               lineaSDN(5, "", "-0- ", "SDGT") + lineaSDN(6, "ENTITY 6", "-0- ", "SDGT") +
                               conTitulo(7, QString(200, u'T')));
    const QString alt =
        archivo("alt.csv", QStringLiteral("6,1,\"aka\",\"\",-0- \r\n6,2,\"aka\",\"ALIAS SEIS\",-0- \r\n"));
    const auto r = importaOFAC(sdn, {}, alt);
    ASSERT_TRUE(r.correcto);
    EXPECT_EQ(r.recortes.cortados, 4);
    EXPECT_EQ(r.recortes.omitidos, 2); // the nameless entry and the empty alias
    // Six entries with a name and the alias ALIAS SEIS; a line that was cut still comes in.
    EXPECT_EQ(r.agregados, 7);
    // The lengths show the widths: 200 for title and program, 12 for the type, 255 for the name.
    // The 38 is the length of the translated SDGT, and a null column gives an empty place.
    EXPECT_EQ(
        columna(psr(), "SELECT NumeroSuLista, length(NombreSDN), length(TipoSDN), length(PrgSancionado), "
                       "length(Titulo) FROM tPersonasRiesgo ORDER BY ClavePersona"),
        (QStringList{"1|8||38|200", "2|8|12|38|", "3|8||200|", "4|255||38|", "6|8||38|", "7|8||38|200", "6|10||38|"}));

    // The UN list's designations run past the column too; a record without a name is left out.
    const QString xml =
        archivo("consolidated.xml",
                QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<CONSOLIDATED_LIST><INDIVIDUALS><INDIVIDUAL>"
                               "<DATAID>21</DATAID><FIRST_NAME>ABDUL</FIRST_NAME><SECOND_NAME>KARIM</SECOND_NAME>"
                               "<UN_LIST_TYPE>Al-Qaida</UN_LIST_TYPE><DESIGNATION><VALUE>%1</VALUE></DESIGNATION>"
                               "<SORT_KEY/></INDIVIDUAL><INDIVIDUAL><DATAID>22</DATAID><FIRST_NAME></FIRST_NAME>"
                               "<SORT_KEY/></INDIVIDUAL></INDIVIDUALS><ENTITIES></ENTITIES></CONSOLIDATED_LIST>\n")
                    .arg(QString(233, u'd')));
    const auto onu = ImportaListas::ActualizaONU(*dm, xml, true);
    ASSERT_TRUE(onu.correcto);
    // The designation of 233 letters is cut to 200, as on the OFAC side; record 22 is the one left
    // out.
    EXPECT_EQ(onu.recortes.cortados, 1);
    EXPECT_EQ(onu.recortes.omitidos, 1);
    EXPECT_EQ(columna(psr(), "SELECT NombreSDN, length(Titulo) FROM tPersonasRiesgo WHERE ListaBlq = 1"),
              QStringList{"ABDUL KARIM|200"});
}

// A file that did not come whole, or is not the publisher's, refuses the update with its
// warning, and the list stays as it was although the setting empties it first.
TEST_F(ListasTest, BrokenOrForeignFilesRefuseTheUpdateAndKeepTheList)
{
    // Both lists are set to be emptied first, so a check that came too late would show as a
    // missing OLD ENTRY or OLD UN ENTRY.
    ajuste(QStringLiteral("LimpiaListaOFAC"), QStringLiteral("1"));
    ajuste(QStringLiteral("LimpiaListaONU"), QStringLiteral("1"));
    listado(1, 10, QStringLiteral("OLD ENTRY"), QStringLiteral("SDGT"));
    listado(2, 20, QStringLiteral("OLD UN ENTRY"), QStringLiteral("Al-Qaida"), true);
    const QString html = QStringLiteral("<!DOCTYPE html>\r\n<html><head><title>Service Unavailable</title></head>"
                                        "\r\n<body>Try again, later.</body></html>\r\n");
    const QString buenos =
        lineaSDN(100, "SMITH, John", "individual", "SDNT") + lineaSDN(200, "ACME CORP", "-0- ", "SDGT");
    const QString add = QStringLiteral("100,1,-0- ,\"Madrid\",\"Spain\",-0- \r\n");
    const QString alt = QStringLiteral("100,2,\"aka\",\"SMITH, Johnny\",-0- \r\n");
    struct Caso
    {
        const char *nombre;
        QString sdn, add, alt;
    };
    // Each case spoils one of the three files and leaves the other two good, so the refusal can
    // only come from that one. They cover a line cut inside quotes, a line with too few fields, a
    // web page instead of the file, and a file of no bytes.
    const QList<Caso> casos{
        {"nombre cortado dentro de sus comillas", buenos + QStringLiteral("300,\"J.H. EXIM INTERNACIONAL"), add, alt},
        {"observaciones cortadas dentro de sus comillas",
         buenos + QStringLiteral("300,\"X\",-0- ,\"SDGT\",-0- ,-0- ,-0- ,-0- ,-0- ,-0- ,-0- ,\"a.k.a. 'J.H. EXIM "
                                 "INTERNACIONA"),
         add, alt},
        {"línea corta",
         lineaSDN(100, "SMITH, John", "individual", "SDNT") +
             QStringLiteral("200,\"ACME CORP\",-0- ,\"SDGT\",-0- ,-0- \r\n") + lineaSDN(300, "THIRD", "-0- ", "SDGT"),
         add, alt},
        {"página en lugar de sdn.csv", html, add, alt},
        {"página en lugar de add.csv", buenos, html, alt},
        {"página en lugar de alt.csv", buenos, add, html},
        {"add.csv vacío", buenos, QString(), alt},
        {"alt.csv vacío", buenos, add, QString()},
        {"alt.csv cortado", buenos, add, alt + QStringLiteral("200,3,\"aka\",\"ACME")},
    };
    const QStringList antes = columna(psr(), "SELECT ClavePersona, NombreSDN FROM tPersonasRiesgo ORDER BY 1");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The count before the import lets the test require exactly one new warning per refused
        // update, not one for each file or line.
        const int avisos = dialogos.mensajes().size();
        // The three files are always written, so a null text gives an empty file on disk and not a
        // missing path. An empty file is refused, while an update without the path goes on.
        const auto r = importaOFAC(archivo("sdn.csv", c.sdn), archivo("add.csv", c.add), archivo("alt.csv", c.alt));
        EXPECT_FALSE(r.correcto);
        EXPECT_EQ(r.falla, ImportaListas::Falla::Archivo);
        ASSERT_EQ(dialogos.mensajes().size(), avisos + 1);
        // Only the common start is compared, as the rest of the warning depends on what is wrong
        // with the file.
        EXPECT_TRUE(dialogos.mensajes().last().startsWith(QStringLiteral("El archivo no contiene ")))
            << qPrintable(dialogos.mensajes().last());
        EXPECT_EQ(columna(psr(), "SELECT ClavePersona, NombreSDN FROM tPersonasRiesgo ORDER BY 1"), antes);
    }
    // The same files whole are taken.
    ASSERT_TRUE(importaOFAC(archivo("sdn.csv", buenos), archivo("add.csv", add), archivo("alt.csv", alt)).correcto);
    // The filter leaves out the UN row, which this update must not touch. ACME CORP has no line in
    // the address file, so its city stays empty; the alias shares the city of entry 100.
    EXPECT_EQ(columna(psr(), "SELECT NombreSDN, Ciudad FROM tPersonasRiesgo WHERE ListaBlq = 0 ORDER BY 1"),
              (QStringList{"ACME CORP|", "JOHN SMITH|Madrid", "JOHNNY SMITH|Madrid"}));

    // A page in place of the UN list.
    EXPECT_EQ(ImportaListas::ActualizaONU(*dm, archivo("consolidated.xml", html), true).falla,
              ImportaListas::Falla::Archivo);
    EXPECT_EQ(columna(psr(), "SELECT NombreSDN FROM tPersonasRiesgo WHERE ListaBlq = 1"), QStringList{"OLD UN ENTRY"});
}

// An update that would leave a list with fewer than four fifths of its rows is applied only
// when the officer confirms it; a fifth exactly goes through without a question.
TEST_F(ListasTest, UpdateRemovingMoreThanAFifthAsksOrIsRefused)
{
    ajuste(QStringLiteral("LimpiaListaOFAC"), QStringLiteral("1"));
    // Ten downloaded rows put the limit at 8. The house entry added below must count neither in
    // the total before nor in the one after.
    for (int i = 1; i <= 10; ++i)
        listado(i, i, QStringLiteral("ENTRY %1").arg(i), QStringLiteral("SDGT"));
    listado(11, 0, QStringLiteral("HOUSE ENTRY"), QStringLiteral("CASA"), false, false);
    const auto sdn = [&](int entradas) {
        QString texto;
        for (int i = 1; i <= entradas; ++i)
            texto += lineaSDN(i, QStringLiteral("ENTRY %1").arg(i), "-0- ", "SDGT");
        return archivo("sdn.csv", texto);
    };
    const auto descargados = [&] {
        return cuenta(psr(), "SELECT COUNT(*) FROM tPersonasRiesgo WHERE Sistema = 1 AND ListaBlq = 0");
    };
    QList<std::pair<int, int>> preguntas;
    // Builds an answer for the confirmation that also notes the two totals it was asked about. si
    // is captured by value, because the returned function outlives this call; the list is captured
    // by reference, so that all the answers write to the same one.
    const auto responde = [&](bool si) {
        return [&preguntas, si](int antes, int despues) {
            preguntas.append({antes, despues});
            return si;
        };
    };

    // Seven of ten is below four fifths. With no function to ask, the reduction counts as not
    // confirmed and is refused.
    auto r = ImportaListas::ActualizaOFAC(*dm, {sdn(7), {}, {}});
    EXPECT_EQ(r.falla, ImportaListas::Falla::Reduccion);
    EXPECT_EQ(descargados(), 10);
    r = ImportaListas::ActualizaOFAC(*dm, {sdn(7), {}, {}}, {}, responde(false));
    EXPECT_EQ(r.falla, ImportaListas::Falla::Reduccion);
    EXPECT_EQ(descargados(), 10);
    // The pair holds the rows before and after. There is just one, as the first attempt had nobody
    // to ask.
    EXPECT_EQ(preguntas, (QList<std::pair<int, int>>{{10, 7}}));

    // Eight of ten is exactly four fifths, so the update goes through although the answer would
    // have been no, and the number of questions stays at one.
    r = ImportaListas::ActualizaOFAC(*dm, {sdn(8), {}, {}}, {}, responde(false));
    EXPECT_TRUE(r.correcto);
    EXPECT_EQ(descargados(), 8);
    EXPECT_EQ(preguntas.size(), 1);

    r = ImportaListas::ActualizaOFAC(*dm, {sdn(3), {}, {}}, {}, responde(true));
    EXPECT_TRUE(r.correcto);
    EXPECT_EQ(r.agregados, 3);
    EXPECT_EQ(descargados(), 3);
    // The question starts from 8, the rows left by the update before, and not from the original
    // 10.
    EXPECT_EQ(preguntas.last(), (std::pair<int, int>{8, 3}));
    // The house entry outlives both emptyings.
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(*) FROM tPersonasRiesgo WHERE Sistema = 0"), 1);
}

// The full release cut at a line end, or with a page in place of its alias file, would
// lose thousands of rows: refused, the list whole.
TEST_F(ListasTest, FullReleaseCutOrWithoutAliasesIsNotApplied)
{
    ajuste(QStringLiteral("LimpiaListaOFAC"), QStringLiteral("1"));
    const QString base = kDatos + QStringLiteral("full/");
    ASSERT_TRUE(importaOFAC(base + "ofac-sdn.csv", base + "ofac-add.csv", base + "ofac-alt.csv").correcto);
    const int completa = cuenta(psr(), "SELECT COUNT(*) FROM tPersonasRiesgo");
    const QByteArray sdn = codec1252::leeArchivoBytes(base + "ofac-sdn.csv");
    QFile cortado(carpeta.filePath(QStringLiteral("sdn.csv")));
    ASSERT_TRUE(cortado.open(QIODevice::WriteOnly));
    // Cuts just after the first line end past the middle. Every remaining line is whole, so the
    // checks on the format find nothing and only the comparison of totals can stop the update.
    cortado.write(sdn.left(sdn.indexOf('\n', sdn.size() / 2) + 1));
    cortado.close();

    const auto r = importaOFAC(cortado.fileName(), base + "ofac-add.csv", base + "ofac-alt.csv");
    // The cause must be the reduction and not the file, which shows that the cut went past the
    // reader.
    EXPECT_EQ(r.falla, ImportaListas::Falla::Reduccion);
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(*) FROM tPersonasRiesgo"), completa);
    // Without the download of the alias file the update goes on with the names alone.
    EXPECT_EQ(importaOFAC(base + "ofac-sdn.csv", base + "ofac-add.csv").falla, ImportaListas::Falla::Reduccion);
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(*) FROM tPersonasRiesgo"), completa);
}

// ---- UN file ------------------------------------------------------------------------------

TEST_F(ListasTest, UNSampleAndFixture)
{
    const QString muestra = kDatos + QStringLiteral("un-consolidated-sample.xml");
    auto r = ImportaListas::ActualizaONU(*dm, muestra, true);
    ASSERT_TRUE(r.correcto);
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(DISTINCT NumeroSuLista) FROM tTempPersonas"), 45);
    // Everything staged is also added, since the UN rows were emptied and there was nothing to
    // match.
    EXPECT_EQ(r.agregados, r.leidos);
    // The key was missing: the first update emptied the UN rows and wrote "0".
    EXPECT_EQ(leeAjuste(QStringLiteral("LimpiaListaONU")), QStringLiteral("0"));
    // The last individual and the last entity, once each.
    for (const int numero : {6908955, 110395})
        EXPECT_EQ(cuenta(psr(),
                         "SELECT COUNT(*) FROM tTempPersonas t WHERE NumeroSuLista = ? AND NombreSDN = (SELECT "
                         "p.NombreSDN FROM tTempPersonas p WHERE p.NumeroSuLista = t.NumeroSuLista ORDER BY "
                         "p.NoRegistro LIMIT 1)",
                         {numero}),
                  1)
            << numero;
    // Each added row must carry a program and both flags, which is how a UN row is told apart from
    // an OFAC one and from the house's own.
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(*) FROM tPersonasRiesgo WHERE ListaBlq = 1 AND Sistema = 1 AND "
                            "PrgSancionado IS NOT NULL"),
              r.agregados);

    // Small records for the special cases: name parts that say "na", an alias of one word, an
    // alias with comma and period, two designations, an entity with double blanks, an ampersand
    // and a slash, and an entity numbered 0.
    const QString xml = archivo(
        "consolidated.xml",
        QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<CONSOLIDATED_LIST dateGenerated=\"x\"><INDIVIDUALS>"
                       "<INDIVIDUAL><DATAID>11</DATAID><FIRST_NAME>ISLAM</FIRST_NAME><SECOND_NAME>na</SECOND_NAME>"
                       "<THIRD_NAME>na</THIRD_NAME><FOURTH_NAME>NA</FOURTH_NAME><UN_LIST_TYPE>Al-Qaida</UN_LIST_TYPE>"
                       "<DESIGNATION><VALUE>Mullah</VALUE><VALUE>Other</VALUE></DESIGNATION><NATIONALITY><VALUE>"
                       "Afghanistan</VALUE></NATIONALITY><LIST_TYPE><VALUE>UN List</VALUE></LIST_TYPE>"
                       "<INDIVIDUAL_ALIAS><ALIAS_NAME>Abu</ALIAS_NAME></INDIVIDUAL_ALIAS><INDIVIDUAL_ALIAS>"
                       "<ALIAS_NAME>Abu Islam, Jr.</ALIAS_NAME></INDIVIDUAL_ALIAS><SORT_KEY/></INDIVIDUAL>"
                       "</INDIVIDUALS><ENTITIES><ENTITY><DATAID>12</DATAID><FIRST_NAME>AL  RASHID &amp; SONS/TRUST"
                       "</FIRST_NAME><UN_LIST_TYPE>Al-Qaida</UN_LIST_TYPE><SORT_KEY></SORT_KEY></ENTITY>"
                       "<ENTITY><DATAID>0</DATAID><FIRST_NAME>NO NUMBER</FIRST_NAME><SORT_KEY/></ENTITY>"
                       "</ENTITIES></CONSOLIDATED_LIST>\n"));
    r = ImportaListas::ActualizaONU(*dm, xml, false);
    ASSERT_TRUE(r.correcto);
    // The parts "na" are dropped in either case and so is the one-word alias Abu. Of the
    // designations only the first, Mullah, becomes the title. Comma and period vanish, the slash
    // turns into a blank, the ampersand stays, and number 0 is no record.
    EXPECT_EQ(columna(psr(), "SELECT NumeroSuLista, NombreSDN, TipoSDN, PrgSancionado, Titulo, Pais, ListaBlq FROM "
                             "tTempPersonas ORDER BY NoRegistro"),
              (QStringList{"11|ISLAM|individual|Al-Qaida|Mullah|Afghanistan|1",
                           "11|ABU ISLAM JR|individual|Al-Qaida|Mullah|Afghanistan|1",
                           "12|AL RASHID & SONS TRUST|entity|Al-Qaida|||1"}));
    // The UN merge updates no program; the sample's rows stay (the key now reads "0").
    EXPECT_EQ(r.actualizados, 0);
    EXPECT_EQ(r.agregados, 3);

    // A cut file is no list: the update fails and the list stays.
    const int antes = cuenta(psr(), "SELECT COUNT(*) FROM tPersonasRiesgo");
    // The first 300 characters end inside the first individual, so the document is never closed
    // and cannot be read as XML.
    const QString cortado = archivo("cortado.xml", codec1252::leeArchivoTexto(xml).left(300));
    EXPECT_FALSE(ImportaListas::ActualizaONU(*dm, cortado, true).correcto);
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(*) FROM tPersonasRiesgo"), antes);
    // The parser's complaint is in the error log, naming the file.
    QFile errores(dm->ArchivoErrores(QDate::currentDate()));
    ASSERT_TRUE(errores.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(errores.readAll()).contains(QStringLiteral("Error en el archivo XML ") + cortado))
        << errores.fileName().toStdString();
}

// ---- house file ---------------------------------------------------------------------------

TEST_F(ListasTest, HouseFile)
{
    // The heading has eight fields where the house file needs seven, so the file is refused
    // although its line is well formed.
    const QString ocho = archivo("ocho.csv", QStringLiteral("A,B,C,D,E,F,G,H\r\nALTA,JUAN,PEREZ,,X,,\r\n"));
    auto r = ImportaListas::ActualizaListaPropia(*dm, ocho, true);
    EXPECT_FALSE(r.correcto);
    // A refused file gives -1, which sets it apart from a file that was read and added nothing,
    // where the count is 0.
    EXPECT_EQ(r.agregados, -1);
    EXPECT_TRUE(dialogos.mensajes().last().contains(QStringLiteral("pero el Encabezado debe estar completo.")));
    EXPECT_EQ(cuenta(psr(), "SELECT COUNT(*) FROM tPersonasRiesgo"), 0);

    // An empty action counts as ALTA and the case of the word does not matter. The third line has
    // no first name and is skipped, and the removal finds nobody, so two of the four lines add.
    const QString alta = archivo("alta.csv", QStringLiteral("Accion,N1,N2,N3,Motivo,Ciudad,Pais\r\n"
                                                            ",Raúl,GÜEMES,  Soto,fraude,Mérida,México\r\n"
                                                            "alta,ANA,LUNA,,robo,,\r\n"
                                                            ",,SIN,NOMBRE,x,,\r\n"
                                                            "BAJA,NO,ESTA,,x,,\r\n"));
    r = ImportaListas::ActualizaListaPropia(*dm, alta, true);
    ASSERT_TRUE(r.correcto);
    EXPECT_EQ(r.agregados, 2);
    EXPECT_EQ(r.borrados, 0);
    // House rows have 0 as their list number. Accents go from the vowels but Ü stays, the blanks
    // before Soto are trimmed, and name, reason, city and country are put in upper case.
    EXPECT_EQ(
        columna(psr(), "SELECT NumeroSuLista, NombreSDN, TipoSDN, PrgSancionado, Ciudad, Pais, Sistema, ListaBlq "
                       "FROM tPersonasRiesgo ORDER BY ClavePersona"),
        (QStringList{"0|RAUL GÜEMES SOTO|Individual|FRAUDE|MERIDA|MEXICO|0|1", "0|ANA LUNA|Individual|ROBO|||0|1"}));
    // The screening finds the name as a teller types it.
    QString motivo;
    EXPECT_EQ(dm->BuscaEnListaPSR(QStringLiteral("Raúl GÜEMES Soto"), motivo), 10);

    // Again: ALTA of a present name and BAJA of one absent change nothing; BAJA removes.
    const QString baja = archivo("baja.csv", QStringLiteral("a,b,c,d,e,f,g\r\nALTA,ANA,LUNA,,robo,,\r\n"
                                                            "BAJA,RAUL,GUEMES,SOTO,,,\r\nBAJA,ANA,LUNA,,,,\r\n"));
    r = ImportaListas::ActualizaListaPropia(*dm, baja, true);
    EXPECT_EQ(r.agregados, 0);
    EXPECT_EQ(r.borrados, 1);
    EXPECT_EQ(columna(psr(), "SELECT NombreSDN FROM tPersonasRiesgo"), QStringList{"RAUL GÜEMES SOTO"});
    // The other side's rows are not the same rows.
    r = ImportaListas::ActualizaListaPropia(*dm, alta, false);
    // RAUL GÜEMES SOTO still exists as a blocked person, yet both names are added here, since the
    // last argument picks a separate set of house rows.
    EXPECT_EQ(r.agregados, 2);
}

// ---- detection ----------------------------------------------------------------------------

TEST_F(ListasTest, DetectionOfCustomersAndRelatedPersons)
{
    const QDate hoy = QDate::currentDate();
    // Rows 1 to 3 are downloaded entries of today and can be detected. Row 4 is a day old and row
    // 5 belongs to the UN list, so a search of today's OFAC entries passes over both.
    listado(1, 1, QStringLiteral("JOSE MARIA"), QStringLiteral("SDGT"), false, true, hoy);
    listado(2, 2, QStringLiteral("JOHN SMITH"), QStringLiteral("SDNT"), false, true, hoy);
    listado(3, 3, QStringLiteral("JUAN PEREZ LOPEZ"), QStringLiteral("SDGT"), false, true, hoy);
    listado(4, 4, QStringLiteral("OLD NAME"), QStringLiteral("SDGT"), false, true, hoy.addDays(-1));
    listado(5, 5, QStringLiteral("UN NAME"), QStringLiteral("Al-Qaida"), true, true, hoy);
    cliente(QStringLiteral("00000001"), QStringLiteral("JOSÉ MARÍA"), QStringLiteral("XXXX"), QStringLiteral("XXXX"));
    cliente(QStringLiteral("00000002"), QStringLiteral("John"), QStringLiteral("Smith"));
    // Name and surname are swapped, which gives the key SMITHJOHN and no match.
    cliente(QStringLiteral("00000003"), QStringLiteral("SMITH"), QStringLiteral("JOHN"));
    cliente(QStringLiteral("00000004"), QStringLiteral("OLD"), QStringLiteral("NAME"));
    // The next two also bear the listed name, but one belongs to company 2 and the other has the
    // number 10000000; neither appears among the detections.
    cliente(QStringLiteral("00000005"), QStringLiteral("JOHN"), QStringLiteral("SMITH"), {}, 2);
    cliente(QStringLiteral("10000000"), QStringLiteral("JOHN"), QStringLiteral("SMITH"));
    cliente(QStringLiteral("00000007"), QStringLiteral("Empresa"), QStringLiteral("SA"));
    const int juan = relacionado(QStringLiteral("JUAN"), QStringLiteral("PEREZ"), QStringLiteral("LOPEZ"));
    // Customer 00000007 is not listed itself and is reached only through this person. The relation
    // number 4 is what the reason later calls EMPLEADO.
    relaciones.relaciones.insert(juan, {QStringLiteral("00000007"), 4, QStringLiteral("JUAN"), QStringLiteral("PEREZ"),
                                        QStringLiteral("LOPEZ"), false});

    // With the preference at 0 the search reports nothing although matching names are there, so
    // the later 3 is due to the switch alone.
    dm->Pref.ChkUsrActListas = 0;
    EXPECT_EQ(detecta(), 0);
    EXPECT_TRUE(detecciones().isEmpty());

    dm->Pref.ChkUsrActListas = 1;
    EXPECT_EQ(detecta(), 3);
    // A customer's own match has the program as its reason. A match through a related person
    // spells out relation, name and program, and sets PerRel to 1.
    EXPECT_EQ(detecciones(),
              (QStringList{"00000001|SDGT|0|0", "00000002|SDNT|0|0",
                           "00000007|EMPLEADO: JUAN PEREZ LOPEZ ENCONTRADO EN LISTAS POR EL MOTIVO: SDGT|0|1"}));
    EXPECT_EQ(cuenta(principal(), "SELECT COUNT(*) FROM tTempNombresComp"), 7);

    // Found again, whatever the reason: not added, not counted.
    psr().exec(QStringLiteral("UPDATE tPersonasRiesgo SET PrgSancionado = 'OTHER'"));
    EXPECT_EQ(detecta(), 0);
    EXPECT_EQ(detecciones().size(), 3);

    // A related person whose relation cannot be read is still written down, without customer.
    const int sinRelacion = relacionado(QStringLiteral("UN"), QStringLiteral("NAME"), {});
    Q_UNUSED(sinRelacion);
    EXPECT_EQ(detecta(true, true), 1);
    // Without a relation there is no customer and no sentence to build: the customer is empty, the
    // reason is the bare program, and the row comes first in the order by customer.
    EXPECT_EQ(detecciones().first(), QStringLiteral("|OTHER|1|1"));

    // A related person's long text is cut to the column.
    principal().exec(QStringLiteral("DELETE FROM tUsrDetecBloq"));
    // The 240 letters and the words around them exceed the column, so the reason must come out
    // with exactly 254 characters instead of failing the insert.
    relaciones.relaciones[juan].Nombre = QString(240, u'J');
    psr().exec(QStringLiteral("UPDATE tPersonasRiesgo SET PrgSancionado = 'SDGT'"));
    EXPECT_EQ(detecta(), 3);
    EXPECT_EQ(columna(principal(), "SELECT LENGTH(Motivo) FROM tUsrDetecBloq WHERE PerRel = 1"), QStringList{"254"});
}

TEST_F(ListasTest, ManyListedNamesAreLookedUpTogetherAndACustomerFoundTwiceIsDetectedOnce)
{
    // More of the day's listed names than one statement looks up.
    {
        // One transaction for the 1200 inserts spares a commit for each row.
        db::Transaction tx(psr());
        // The number is padded to four digits, giving LISTADO 0003 with program P3. As each row
        // has its own program, the reason of a detection tells which row was matched.
        for (int i = 0; i < 1200; ++i)
            listado(i + 1, i + 1, QStringLiteral("LISTADO %1").arg(i, 4, 10, QChar(u'0')), QStringLiteral("P%1").arg(i),
                    false, true, QDate::currentDate());
        tx.commit();
    }
    cliente(QStringLiteral("00000001"), QStringLiteral("Listado"), QStringLiteral("0003"));
    // Number 1150 lies near the end of the 1200 names, so it is found only if the lookup goes on
    // past its first statement.
    cliente(QStringLiteral("00000002"), QStringLiteral("LISTADO"), QStringLiteral("1150"));
    // The customer's own name and a related person of the same name: one detection, the
    // customer's own, as the names were prepared.
    const int socio = relacionado(QStringLiteral("LISTADO"), QStringLiteral("0003"), {});
    relaciones.relaciones.insert(
        socio, {QStringLiteral("00000001"), 2, QStringLiteral("LISTADO"), QStringLiteral("0003"), {}, false});
    dm->Pref.ChkUsrActListas = 1;
    EXPECT_EQ(detecta(), 2);
    EXPECT_EQ(detecciones(), (QStringList{"00000001|P3|0|0", "00000002|P1150|0|0"}));
}

TEST_F(ListasTest, TaxAuthorityDefinitiveRowsBecomeAlerts)
{
    const db::Database sat = db::Database::get(db::names::ListaSAT);
    // All rows share one RFC, so what tells the customers apart in this search is the name.
    const auto contribuyente = [&](const QString &nombre, const QString &estatus, const QDate &fecha) {
        sat.exec(QStringLiteral("INSERT INTO tContribuyentes (Contribuyente, RFC, Estatus, Observaciones, FecUltAct, "
                                "Sistema, Eliminado) VALUES (?, 'ABC010101AAA', ?, 'OFICIO 1', ?, 0, 0)"),
                 {nombre, estatus, fecha});
    };
    const QDate hoy = QDate::currentDate();
    // Two of the four rows can raise an alert: the status must be DEFINITIVO or its plural, and
    // the date today's. PRESUNTA SA fails on the first and ANTIGUA SA on the second.
    contribuyente(QStringLiteral("Comercial Ñandú SA"), QStringLiteral("DEFINITIVO"), hoy);
    contribuyente(QStringLiteral("PRESUNTA SA"), QStringLiteral("PRESUNTO"), hoy);
    contribuyente(QStringLiteral("ANTIGUA SA"), QStringLiteral("DEFINITIVO"), hoy.addDays(-1));
    contribuyente(QStringLiteral("JUAN PEREZ"), QStringLiteral("DEFINITIVOS"), hoy);
    // The name is divided differently in these two customers, and one is written without the Ñ and
    // the accent. Both give the key of Comercial Ñandú SA, so one taxpayer raises two alerts.
    cliente(QStringLiteral("00000001"), QStringLiteral("COMERCIAL NANDU"), QStringLiteral("SA"));
    cliente(QStringLiteral("00000002"), QStringLiteral("Comercial"), QStringLiteral("Ñandú SA"));
    cliente(QStringLiteral("00000003"), QStringLiteral("PRESUNTA"), QStringLiteral("SA"));
    cliente(QStringLiteral("00000004"), QStringLiteral("ANTIGUA"), QStringLiteral("SA"));
    cliente(QStringLiteral("00000005"), QStringLiteral("Socia"), QStringLiteral("SA"));
    const int juan = relacionado(QStringLiteral("JUAN"), QStringLiteral("PEREZ"), {});
    relaciones.relaciones.insert(
        juan, {QStringLiteral("00000005"), 2, QStringLiteral("JUAN"), QStringLiteral("PEREZ"), {}, false});

    bool porPreparar = Listas::LimpiaTempNombresComp(*dm);
    // Customers 00000001 and 00000002 match by their own name and 00000005 through the partner
    // JUAN PEREZ, which makes three.
    EXPECT_EQ(Listas::BuscaClientesEnListaSAT(*dm, porPreparar), 3);
    // The search has prepared the names and lowered the flag, so the second run below can use them
    // without preparing them again.
    EXPECT_FALSE(porPreparar);
    const QString hoyTexto = hoy.toString(Qt::ISODate);
    // Number and folio both count from 1. An alert through a related person names the relation,
    // the person, the status and the remarks in its reason, while a customer's own alert has a
    // fixed text.
    EXPECT_EQ(columna(principal(), "SELECT NoRelevan, Folio, NumEmp, Tipo, ClaveEmp, ClaveCliente, Observaciones, "
                                   "Motivo, TipoRelev, SubTipoRelev, TipoOperacion, FechaDetec, Reportada, Es24Horas "
                                   "FROM tRelevan ORDER BY NoRelevan"),
              (QStringList{"1|1|1|N|ANA|00000001|BUSQUEDA DE USUARIO EN LISTA SAT|USUARIO SE ENCUENTRA EN LISTA SAT "
                           "ACTUALIZADA|I||03|" +
                               hoyTexto + "|0|0",
                           "2|2|1|N|ANA|00000002|BUSQUEDA DE USUARIO EN LISTA SAT|USUARIO SE ENCUENTRA EN LISTA SAT "
                           "ACTUALIZADA|I||03|" +
                               hoyTexto + "|0|0",
                           "3|3|1|N|ANA|00000005|BUSQUEDA DE PERSONA RELACIONADA EN LISTA SAT|PERSONA RELACIONADA SE "
                           "ENCUENTRA EN LISTA SAT ACTUALIZADA : SOCIO: JUAN PEREZ ENCONTRADO EN LISTAS POR EL "
                           "MOTIVO: DEFINITIVOS OFICIO 1|I||03|" +
                               hoyTexto + "|0|0"}));
    // A second run the same day alerts again, on the names already prepared.
    EXPECT_EQ(Listas::BuscaClientesEnListaSAT(*dm, porPreparar), 3);
    // Unlike the detections of listed customers, these alerts are not checked against earlier
    // ones, so 3 and 3 make 6.
    EXPECT_EQ(cuenta(principal(), "SELECT COUNT(*) FROM tRelevan"), 6);
}

} // namespace

namespace {

TEST_F(ListasTest, TaxpayersFoundAddedAndUpdated)
{
    Listas::TRCR_Constribuyente c;
    c.Contribuyente = QStringLiteral("COMERCIAL UNO SA");
    c.RFC = QStringLiteral("CUN010101AAA");
    c.Estatus = QStringLiteral("PRESUNTO");
    c.Observaciones = QStringLiteral("OFICIO 1");
    // The new key is kept in the record, as the later update finds its row by it.
    c.ClavePersona = Listas::AgregaContribuyente(c);
    ASSERT_GT(c.ClavePersona, 0);

    QString estatus, nombre;
    Listas::TRCR_Constribuyente porRFC;
    // This record has the right RFC under another name, so it can be found by the RFC alone. The
    // search must still return the stored name and not the one asked for.
    porRFC.Contribuyente = QStringLiteral("OTRO NOMBRE");
    porRFC.RFC = c.RFC;
    for (const auto &buscado : {c, porRFC}) {
        EXPECT_EQ(Listas::BuscaContribuyente(*dm, buscado, estatus, nombre), c.ClavePersona);
        EXPECT_EQ(estatus, QStringLiteral("PRESUNTO"));
        EXPECT_EQ(nombre, c.Contribuyente);
    }

    // The status and name change, RFC and remarks stay; a deleted one is found no more.
    Listas::TRCR_Constribuyente cambio = c;
    cambio.Estatus = QStringLiteral("DEFINITIVO");
    cambio.RFC = QStringLiteral("ZZZ010101ZZZ");
    cambio.Observaciones = QStringLiteral("OTRO");
    ASSERT_TRUE(Listas::ActualizaContribuyente(cambio));
    EXPECT_EQ(Listas::BuscaContribuyente(*dm, c, estatus, nombre), c.ClavePersona);
    EXPECT_EQ(estatus, QStringLiteral("DEFINITIVO"));
    EXPECT_EQ(columna(db::Database::get(db::names::ListaSAT), "SELECT RFC, Observaciones FROM tContribuyentes"),
              QStringList{"CUN010101AAA|OFICIO 1"});
    cambio.Eliminado = true;
    ASSERT_TRUE(Listas::ActualizaContribuyente(cambio));
    // A softly deleted taxpayer gives -1, and the status left over from the search before must be
    // cleared, so a caller cannot take it for a result.
    EXPECT_EQ(Listas::BuscaContribuyente(*dm, c, estatus, nombre), -1);
    EXPECT_TRUE(estatus.isEmpty());
    // The row is deleted but still counts, because the deletion is itself a change of today.
    EXPECT_EQ(Listas::CuentaSATHoy(*dm), 1);
}

} // namespace
