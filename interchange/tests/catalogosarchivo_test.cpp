// The official catalogues from their files on a started data module: the country keys, the
// postal service's postal codes (on the test backend, the catalogue included) and the
// regulator's non-business days with their list window.

#include "common/codec1252.h"
#include "core/schema/esquema.h"
#include "core/tests/datamain_fixture.h"
#include "core/tests/dbtest.h"
#include "interchange/actciudsycp.h"
#include "interchange/catalogosarchivo.h"
#include "interchange/diasnocnbv.h"
#include "platform/aliasstore.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>

using namespace CatalogosArchivo;

namespace {

void escribe(const QString &ruta, const QString &texto)
{
    codec1252::escribeArchivoTexto(ruta, texto);
}

// Starts the data module for each test with its catalogues in a known state. Whatever changes the
// ini file or the postal code database has to happen before arranca().
class CatalogosTest : public dmtest::DataMainTest
{
protected:
    void SetUp() override
    {
        DataMainTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it must be asked about here
        // before going on with a fixture that is not ready.
        if (IsSkipped())
            return;
        // On the server the postal codes live in a database of their own, as in a branch.
        if (esPostgres()) {
            const db::ConnectionSpec spec = dbtest::separateSpec(QStringLiteral("listacps"));
            {
                // The inner block lets go of the handle before the connection is closed by name.
                const db::Database limpia = db::Database::open(QStringLiteral("cps.limpieza"), spec);
                // A server database outlives the test that filled it; rows of an earlier run would
                // count as already imported and spoil the counts.
                for (const db::TableDef &t : esquema::tablas(db::names::ListaCPs))
                    limpia.dropTable(t.name);
            }
            db::Database::close(QStringLiteral("cps.limpieza"));
            AliasDestino d;
            d.tipo = AliasDestino::Tipo::PostgreSQL;
            d.host = spec.host;
            d.puerto = spec.port;
            d.usuario = spec.user;
            d.baseDatos = spec.database;
            // The alias sends the data module to the separate database, so it is written before
            // the module starts.
            AliasStore(ini()).escribe(QStringLiteral("ListaCPsDb"), d);
        }
        arranca();
        ASSERT_FALSE(dm->InicioFallido) << dialogos.textos().join(u'|').toStdString();
    }

    // Reads a whole result as texts, so one expected list serves both backends whatever type their
    // drivers return. A null comes out as an empty text, like the missing ClavePaisUIF of Peru.
    QList<QVariantList> filas(const db::Database &bd, const QString &sql)
    {
        QList<QVariantList> r;
        bd.forEach(sql, {}, [&](const QSqlQuery &q) {
            QVariantList f;
            for (int i = 0; i < q.record().count(); ++i)
                f << q.value(i).toString();
            r << f;
        });
        return r;
    }
    int cuenta(const db::Database &bd, const QString &tabla)
    {
        return bd.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toInt();
    }
};

// The title stands before the line of column names, so a file is only complete with both this and
// kCabeza in front of its rows.
const QString kTitulo =
    QStringLiteral("El Catálogo Nacional de Códigos Postales, es elaborado por Correos de México\r\n");
// Fifteen columns. The rows below keep the same number, with an empty tenth field for c_CP, so a
// value moved by one place would end up in another column.
const QString kCabeza = QStringLiteral("d_codigo|d_asenta|d_tipo_asenta|D_mnpio|d_estado|d_ciudad|d_CP|c_estado|"
                                       "c_oficina|c_CP|c_tipo_asenta|c_mnpio|id_asenta_cpcons|d_zona|c_cve_ciudad\r\n");

} // namespace

// Covers a country already present, one renamed by the file, one that differs only in letter case
// and one that is new. The keys 100 to 103 are taken before the import, so ALEMANIA gets 104 and
// PERU 105.
TEST_F(CatalogosTest, CountryKeysFollowTheNameRulesAndANewCountryTakesTheNextKey)
{
    const db::Database bd = dm->dbMain();
    // The rows are chosen against the file: Estados Unidos has the short name, Francia has a risk
    // mark the file takes away, and Peru is not written as the file writes it.
    bd.exec(
        QStringLiteral("INSERT INTO tPaises (ClavePais, Pais, Sistema, AltoRiesgo) VALUES ('101', 'Estados Unidos', "
                       "1, 0), ('102', 'Francia', 0, 1), ('103', 'Peru', 0, 0)"));
    const QString archivo = programa() + QStringLiteral("Catalogo Paises.csv");
    escribe(archivo, QStringLiteral("ID_PAIS,CLAVE_PAIS,PAIS,RIESGO\r\n"
                                    "1,\"MX\",\"MEXICO\",\"SI\"\r\n"
                                    "2,\"US\",\"ESTADOS UNIDOS DE AMERICA\",\"SI\"\r\n"
                                    "3,\"DE\",\"ALEMANIA\",\"SI\"\r\n"
                                    "4,\"FR\",\"Francia\",\"NO\"\r\n"
                                    "5,\"PE\",\"PERU\",\"NO\"\r\n"));
    int beeps = 0;
    QList<int> avance;
    const Paises r = ActualizaPaises(
        *dm, archivo, [&](int p) { avance << p; }, [&] { ++beeps; });
    // The file says SI for MEXICO and ESTADOS UNIDOS DE AMERICA, yet both system countries stay at
    // risk 0. The new ALEMANIA takes its SI as 1, and FRANCIA goes from 1 to 0 by its NO.
    EXPECT_EQ(filas(bd, QStringLiteral("SELECT ClavePais, Pais, Sistema, AltoRiesgo, ClavePaisUIF FROM tPaises ORDER "
                                       "BY ClavePais")),
              (QList<QVariantList>{{"100", "MEXICO", "1", "0", "MX"},
                                   {"101", "ESTADOS UNIDOS DE AMERICA", "1", "0", "US"},
                                   {"102", "FRANCIA", "0", "0", "FR"},
                                   {"103", "Peru", "0", "0", ""},
                                   {"104", "ALEMANIA", "0", "1", "DE"},
                                   {"105", "PERU", "0", "0", "PE"}}));
    EXPECT_EQ(beeps, 0);
    // Five country lines give five progress calls, and the value never goes back.
    EXPECT_EQ(avance, (QList<int>{1, 1, 2, 2, 2}));
    // Matching is by the exact name: "Peru" kept no key.
    EXPECT_EQ(MensajePaises(r), "No se actualizó la Clave del País Peru\r\rDeberá asignársela directamente en la "
                                "ventana de Países.");
}

// Runs through the three ways a country file can fail before any row is used: absent, empty, or
// without the RIESGO column. Each has its own text.
TEST_F(CatalogosTest, CountryFileThatCannotBeReadSaysWhyAndChangesNothing)
{
    const QString archivo = programa() + QStringLiteral("Catalogo Paises.csv");
    const struct
    {
        // A null pointer and an empty text are different cases: the first leaves no file at all,
        // the second writes one without content.
        const char *contenido; // nullptr: no file
        const char *mensaje;
    } casos[] = {
        {nullptr, "no se encuentra en la Carpeta del Sistema."},
        {"", "no contiene registros."},
        {"ID_PAIS,CLAVE_PAIS,PAIS\r\n1,\"DE\",\"ALEMANIA\"\r\n", "ID_PAIS, CLAVE_PAIS, PAIS, RIESGO"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mensaje);
        // Takes away the file of the case before, so the case without a file really finds none.
        QFile::remove(archivo);
        if (c.contenido)
            escribe(archivo, QString::fromUtf8(c.contenido));
        EXPECT_TRUE(MensajePaises(ActualizaPaises(*dm, archivo)).contains(QString::fromUtf8(c.mensaje)));
        // The one country is the row the database starts with; a larger count would mean that a
        // rejected file had still been partly applied.
        EXPECT_EQ(cuenta(dm->dbMain(), QStringLiteral("tPaises")), 1);
    }
}

// Of the five lines, the second repeats the first and the fourth has no postal code, so three are
// added. Also checks that states, municipalities and settlement types are filled from the same
// lines, each once.
TEST_F(CatalogosTest, PostalCodesAreAddedOnceWithTheirStatesMunicipalitiesAndTypes)
{
    const QString archivo = carpeta.archivo(QStringLiteral("CPdescarga.txt"));
    escribe(archivo, kTitulo + kCabeza +
                         QStringLiteral(
                             "44100|Guadalajara Centro|Colonia|Guadalajara|Jalisco|Guadalajara|44101|14|44101||09|039|"
                             "0001|Urbano|02\r\n"
                             "44100|Guadalajara Centro|Colonia|Guadalajara|Jalisco|Guadalajara|44101|14|44101||09|039|"
                             "0001|Urbano|02\r\n"
                             "45010|Jardines Vallarta|Fraccionamiento|Zapopan|Jalisco|Zapopan|45011|14|45011||21|120|"
                             "0002|Urbano|03\r\n"
                             "|sin código|Colonia|Zapopan|Jalisco|Zapopan|45011|14|45011||09|120|0003|Urbano|03\r\n"
                             "06700|Roma Norte|Colonia|Cuauhtémoc|Ciudad de México|Ciudad de México|06701|09|06701||09|"
                             "015|0004|Urbano|01\r\n"));
    int beeps = 0;
    const CodigosPostales r = ImportaCodigosPostales(*dm, archivo, {}, [&] { ++beeps; });
    EXPECT_EQ(r.agregados, 3);
    // Neither the repeated line nor the one without a code sounds the beep, which is kept for rows
    // the database refuses.
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(MensajeCodigosPostales(r), "El Proceso terminó correctamente.\r\r3 registros fueron agregados.");
    const db::Database cps = dm->dbListaCPs();
    // Ordering by Id shows the rows in the order of the file. Names are stored in capitals without
    // accents (Ciudad de México becomes CIUDAD DE MEXICO), while the zone keeps its letters as
    // written.
    EXPECT_EQ(filas(cps, QStringLiteral("SELECT CodigoPostal, Asentamiento, Ciudad, ClaveEstado, ClaveTipoAsenta, "
                                        "ClaveMunicipio, IdentAsenta, Zona FROM tCodigosPostales ORDER BY Id")),
              (QList<QVariantList>{{"44100", "GUADALAJARA CENTRO", "GUADALAJARA", "14", "09", "039", "0001", "Urbano"},
                                   {"45010", "JARDINES VALLARTA", "ZAPOPAN", "14", "21", "120", "0002", "Urbano"},
                                   {"06700", "ROMA NORTE", "CIUDAD DE MEXICO", "09", "09", "015", "0004", "Urbano"}}));
    EXPECT_EQ(filas(cps, QStringLiteral("SELECT ClaveEstado, Estado FROM tEstados ORDER BY ClaveEstado")),
              (QList<QVariantList>{{"09", "CIUDAD DE MEXICO"}, {"14", "JALISCO"}}));
    // A municipality is known by state and municipality key together. COALESCE makes a missing
    // ClaveUIF read as an empty text, since these files do not bring that key.
    EXPECT_EQ(filas(cps, QStringLiteral("SELECT ClaveEstado, ClaveMunicipio, Municipio, COALESCE(ClaveUIF, '') FROM "
                                        "tMunicipios ORDER BY ClaveEstado, ClaveMunicipio")),
              (QList<QVariantList>{
                  {"09", "015", "CUAUHTEMOC", ""}, {"14", "039", "GUADALAJARA", ""}, {"14", "120", "ZAPOPAN", ""}}));
    EXPECT_EQ(filas(cps, QStringLiteral("SELECT ClaveTipoAsenta, TipoAsenta FROM tTiposAsenta ORDER BY 1")),
              (QList<QVariantList>{{"09", "COLONIA"}, {"21", "FRACCIONAMIENTO"}}));

    // The customer file finds what was imported.
    QString ciudad, claveEstado, estado, claveMunicipio, municipio, claveUIF;
    // Goes through the data module's own search, to show that the imported rows and their state
    // can be joined and not merely counted.
    EXPECT_TRUE(dm->BuscaCodigoPostal(QStringLiteral("45010"), ciudad, claveEstado, estado, claveMunicipio, municipio,
                                      claveUIF));
    EXPECT_EQ(estado, "JALISCO");

    // The same file again adds nothing.
    const CodigosPostales otra = ImportaCodigosPostales(*dm, archivo);
    EXPECT_EQ(otra.agregados, 0);
    EXPECT_EQ(MensajeCodigosPostales(otra), "El Proceso terminó correctamente.\r\rNo se agregó ningún registro nuevo.");
    EXPECT_EQ(cuenta(cps, QStringLiteral("tCodigosPostales")), 3);
}

// Uses enough rows to see that the running total and the final count agree over a long import, and
// that repeating it finds every row already there.
TEST_F(CatalogosTest, AWholeFileIsCountedAcrossItsBatchesAndASecondRunAddsNothing)
{
    const QString archivo = carpeta.archivo(QStringLiteral("CPdescarga.txt"));
    QString texto = kTitulo + kCabeza;
    const int lineas = 1001;
    for (int i = 0; i < lineas; ++i)
        texto += QStringLiteral("%1|Colonia %2|Colonia|Zapopan|Jalisco|Zapopan|45011|14|45011||09|120|%3|Urbano|03\r\n")
                     .arg(45000 + i / 5)
                     .arg(i)
                     .arg(i % 10000, 4, 10, QLatin1Char('0'));
    escribe(archivo, texto);
    QList<int> cuentas;
    EXPECT_EQ(
        ImportaCodigosPostales(*dm, archivo, [&](int agregados, const QString &) { cuentas << agregados; }).agregados,
        lineas);
    EXPECT_EQ(cuenta(dm->dbListaCPs(), QStringLiteral("tCodigosPostales")), lineas);
    // The last report must already hold the full total, so rows left for the end of the import
    // have to be reported too.
    EXPECT_EQ(cuentas.last(), lineas);
    // The totals are cumulative: a count that started again for each batch would break the order.
    EXPECT_TRUE(std::is_sorted(cuentas.begin(), cuentas.end()));
    EXPECT_EQ(ImportaCodigosPostales(*dm, archivo).agregados, 0);
    EXPECT_EQ(cuenta(dm->dbListaCPs(), QStringLiteral("tCodigosPostales")), lineas);
}

// Separates two kinds of failure: a single row the database rejects, which costs only that row,
// and a file with the wrong shape, which is turned down whole.
TEST_F(CatalogosTest, PostalCodeTheDatabaseRefusesIsLeftOutAloneAndABadFileAddsNothing)
{
    const QString archivo = carpeta.archivo(QStringLiteral("CPdescarga.txt"));
    const QString largo(61, u'A'); // a settlement longer than its column
    escribe(archivo, kTitulo + kCabeza + QStringLiteral("44100|") + largo +
                         QStringLiteral("|Colonia|Guadalajara|Jalisco|Guadalajara|44101|14|44101||09|039|0001|Urbano|"
                                        "02\r\n44110|Americana|Colonia|Guadalajara|Jalisco|Guadalajara|44101|14|44101||"
                                        "09|039|0002|Urbano|02\r\n"));
    int beeps = 0;
    // The overlong settlement is refused with one beep, and the good line after it still goes in,
    // so the refusal does not undo its neighbours.
    EXPECT_EQ(ImportaCodigosPostales(*dm, archivo, {}, [&] { ++beeps; }).agregados, 1);
    EXPECT_EQ(beeps, 1);

    const db::Database cps = dm->dbListaCPs();
    // The shapes are an empty file, a title without column names, and a header of fourteen names,
    // one fewer than needed. The row in the last is fourteen fields long as well, so it agrees
    // with its header and only the missing column can cause the refusal.
    const struct
    {
        QString contenido;
        const char *mensaje;
    } casos[] = {
        {QString(), "El archivo no contiene registros."},
        {kTitulo, "El archivo no contiene los campos requeridos."},
        {kTitulo +
             QStringLiteral("a|b|c|d|e|f|g|h|i|j|k|l|m|n\r\n06700|Roma Norte|Colonia|Cuauhtemoc|CDMX|CDMX|06701|09|"
                            "06701||09|015|0004|Urbano\r\n"),
         "El archivo no contiene los campos requeridos.\r\rRecuerde que la información de algunos es opcional\rpero el "
         "Encabezado debe estar completo."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mensaje);
        escribe(archivo, c.contenido);
        const CodigosPostales r = ImportaCodigosPostales(*dm, archivo);
        // Only the beginning is compared, because a message may go on after the part that matters
        // to the case.
        EXPECT_TRUE(MensajeCodigosPostales(r).startsWith(QString::fromUtf8(c.mensaje)));
        // The one row is the settlement Americana from the import above; none of the bad files may
        // add to it or take it away.
        EXPECT_EQ(cuenta(cps, QStringLiteral("tCodigosPostales")), 1);
    }
}

// Follows the window through one import that adds a row and a second that adds none, with the same
// file, since the outcome decides whether it closes.
TEST_F(CatalogosTest, PostalCodeWindowReportsTheCountAndClosesOnlyWhenItAdded)
{
    const QString archivo = carpeta.archivo(QStringLiteral("CPdescarga.txt"));
    escribe(archivo, kTitulo + kCabeza +
                         QStringLiteral("44100|Centro|Colonia|Guadalajara|Jalisco|Guadalajara|44101|14|44101||09|039|"
                                        "0001|Urbano|02\r\n"));
    TfrmActCiudsYCp v;
    v.show();
    // The answer to the file dialog is queued before the click, because the click opens that
    // dialog and waits for it.
    dialogos.esperaArchivo(archivo, QStringLiteral("Archivo a Importar"));
    v.btActualizar->click();
    EXPECT_TRUE(dialogos.mensajes().last().contains("1 registro fué agregado."))
        << dialogos.mensajes().last().toStdString();
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(v.pnArchivo->text(), archivo);

    // Shown again because the first import closed it. The row is already stored, so the import
    // returns false and the window must stay open with its message.
    v.show();
    EXPECT_FALSE(v.ImportaArchivo(archivo));
    EXPECT_TRUE(dialogos.mensajes().last().contains("No se agregó ningún registro nuevo."));
    EXPECT_TRUE(v.isVisible());
}

// The four dates are one already listed, one marked as deleted, one new and one that does not
// exist, 31/02/2026. Only 16/03/2026 is added.
TEST_F(CatalogosTest, OfficialDaysFileAddsTheNewDaysAndGoesWhileARefusedOneStays)
{
    const db::Database bd = dm->dbMain();
    bd.exec(QStringLiteral("INSERT INTO tDiasNoCNBV (Fecha, Sistema, Eliminado) VALUES ('2026-01-01', 1, 0), "
                           "('2026-02-02', 1, 1)"));
    const QString archivo = programa() + QStringLiteral("DiasNoCNBV.csv");
    escribe(archivo, QStringLiteral("FECHA,DESCRIPCION\r\n\"01/01/2026\",\"Año nuevo\"\r\n\"02/02/2026\",\"\"\r\n"
                                    "\"16/03/2026\",\"\"\r\n\"31/02/2026\",\"\"\r\n"));
    const DiasNoCNBV r = ImportaDiasNoCNBV(*dm, archivo);
    EXPECT_EQ(r.agregados, 1);
    // The file is removed after the import even though one of its dates was refused, so a bad date
    // does not bring the same file back for another run.
    EXPECT_FALSE(QFileInfo::exists(archivo));
    // 2026-02-02 keeps Eliminado at 1: a day the user removed is not brought back by the official
    // file.
    EXPECT_EQ(filas(bd, QStringLiteral("SELECT Fecha, Sistema, Eliminado FROM tDiasNoCNBV ORDER BY Fecha")),
              (QList<QVariantList>{{"2026-01-01", "1", "0"}, {"2026-02-02", "1", "1"}, {"2026-03-16", "1", "0"}}));

    escribe(archivo, QString());
    EXPECT_EQ(ImportaDiasNoCNBV(*dm, archivo).lectura, Lectura::SinRegistros);
    // The first line is blank, so the date below it has no FECHA column to belong to and the file
    // is rejected by its header.
    escribe(archivo, QStringLiteral("\r\n\"20/11/2026\"\r\n"));
    EXPECT_EQ(MensajeDiasNoCNBV(ImportaDiasNoCNBV(*dm, archivo), QStringLiteral("DiasNoCNBV.csv")),
              "El archivo no contiene los campos necesarios:\rFECHA\r\rFavor de contactar a Soporte Técnico para "
              "verificarlo.");
    // In contrast with the successful import, a rejected file stays in its folder, and the three
    // days already stored do not change.
    EXPECT_TRUE(QFileInfo::exists(archivo));
    EXPECT_EQ(cuenta(bd, QStringLiteral("tDiasNoCNBV")), 3);
}

// Four days are stored but one is marked as deleted, so the list holds three rows and a search
// must treat that one as missing.
TEST_F(CatalogosTest, OfficialDaysListFindsAListedDateSilentlyAndSaysWhenOneIsNot)
{
    const db::Database bd = dm->dbMain();
    bd.exec(QStringLiteral("INSERT INTO tDiasNoCNBV (Fecha, Sistema, Eliminado) VALUES ('2026-01-01', 1, 0), "
                           "('2026-03-16', 1, 0), ('2026-05-01', 1, 1), ('2026-12-25', 1, 0)"));
    TfrmDiasNoCBNV v;
    v.show();
    EXPECT_EQ(v.size(), QSize(242, 378));
    EXPECT_EQ(v.dbgDias->model()->rowCount(), 3);

    // Only digits are typed; the field puts in the slashes itself, which is why it reads as two
    // bare slashes once emptied.
    QTest::keyClicks(v.edBuscar, "16032026");
    v.btBuscarClick();
    EXPECT_TRUE(dialogos.textos().isEmpty()) << dialogos.textos().join(u'|').toStdString();
    // Row 1 is the second of the listed days, 16/03/2026, after 01/01/2026. Finding it moves the
    // grid there, clears the field and shows no message.
    EXPECT_EQ(v.dbgDias->currentIndex().row(), 1);
    EXPECT_EQ(v.edBuscar->text(), "//");

    // 01/05/2026 is in the table with Eliminado at 1, so the search has to answer from the listed
    // days and not from the stored ones.
    QTest::keyClicks(v.edBuscar, "01052026");
    v.btBuscarClick();
    EXPECT_EQ(dialogos.mensajes(), QStringList{"La Fecha :01/05/2026\rno se encuentra registrado."});
}
