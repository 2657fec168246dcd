// The customer import on both backends: the own file of the export fixture into another site's
// database, the statuses and the catalogue rows the reading adds, the keys drawn, the images by
// their identification, a failed post that keeps its row, and two computers importing at once.

#include "clientes_fixture.h"
#include "common/codec1252.h"
#include "common/csv.h"
#include "core/tests/dbtest.h"
#include "interchange/importaclientes.h"
#include "interchange/importcltes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableView>

namespace {

using namespace intertest;
namespace I = ImportaClientes;

// Runs the import in its two stages against a fresh pair of databases. Reading a file fills the
// temporary tables, sets a status on each row and may add sectors or countries. Registering then
// turns those rows into customers of the active company and takes them off the list. Tests write
// their own input with archivo() and renglon(), look at the list through estados() between the
// stages, and query the main tables at the end. Reading has to come first, since registering works
// on what it left behind.
class ImportaClientesTest : public ClientesTest
{
protected:
    void SetUp() override
    {
        ClientesTest::SetUp();
        // The base set-up can skip or fail, and its return alone does not stop this override, so
        // the databases are not touched in that case.
        if (IsSkipped() || HasFatalFailure())
            return;
        // With a single activity left in the local catalogue, 4610000 is the one key a file can
        // give without the status "Clave Actividad No Existe".
        dm->dbLocal().exec("DELETE FROM tActividades");
        dm->dbLocal().exec("INSERT INTO tActividades (Clave, Descripcion) VALUES ('4610000', 'COMERCIO AL POR MENOR')");
        // The general public holds key 10000000, so customers registered in company 1 are numbered
        // from 10000001 upwards.
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (1, "
                "'10000000', 'PUBLICO EN GENERAL', '100', '1000', '100')");
        origen = carpeta.archivo("Llegada");
        QDir().mkpath(origen + "/Imagenes");
    }
    // A file of the own layout: the golden header and one line per row, each with the fields given.
    QString archivo(const QList<QMap<int, QString>> &renglones, const QString &nombre = "Llegada.csv")
    {
        // Splitting on the line feed alone keeps a carriage return that stands before it, so the
        // header goes out with the same bytes as in the golden file.
        QByteArray bytes = lee(golden("Exp_Usuarios_1_20240310.csv")).split('\n').first() + '\n';
        for (const auto &r : renglones) {
            TCsv csv;
            // Every row gets the full 37 fields; an index missing from the map gives an empty one.
            // Text is encoded in code page 1252, so accented letters take one byte each.
            for (int i = 0; i < 37; ++i)
                csv.AgregaCampo(codec1252::codifica(r.value(i)));
            bytes += csv.DameLinea() + "\r\n";
        }
        // The file object closes when the function returns, so its contents are flushed before a
        // caller hands the path to the reader.
        const QString ruta = origen + "/" + nombre;
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return ruta;
    }
    // Gives the fewest fields a test needs. Callers set others by index: 14 is the city, 16 the
    // country and 21 the identification. With the default empty activity key no activity error is
    // reported.
    static QMap<int, QString> renglon(const QString &clave, const QString &nombre, const QString &paterno,
                                      const QString &actividad = "GENERAL", const QString &cveActividad = {})
    {
        return {{0, "1"}, {1, clave}, {2, nombre}, {3, paterno}, {6, actividad}, {7, cveActividad}};
    }
    // Ordering by IdRenglon puts the statuses in the order of the file's rows, so expected lists
    // can be written in that order. After registering, it shows just the rows that stayed behind.
    QStringList estados()
    {
        return filas("SELECT Nombre, Observaciones FROM tTempCliente ORDER BY IdRenglon", {}, true);
    }
    // The Bus columns must be filled as the program fills them, in upper case and with the
    // surnames first in BusApsNomb. The empty second surname leaves two spaces: PEREZ and JUAN
    // give "PEREZ  JUAN".
    void cliente(int empresa, const QString &clave, const QString &nombre, const QString &paterno,
                 const QString &sector = "1000", const QString &ident = {})
    {
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, Ident, "
                "ClaveNacion, ClaveSector, ClaveRiesgo, BusNombre, BusApPaterno, BusApMaterno, BusApsNomb, BusNombAps, "
                "BusIdent) VALUES (?, ?, ?, ?, '', ?, '100', ?, '100', ?, ?, '', ?, ?, ?)",
                {empresa, clave, nombre, paterno, ident, sector, nombre.toUpper(), paterno.toUpper(),
                 paterno.toUpper() + "  " + nombre.toUpper(), nombre.toUpper() + " " + paterno.toUpper() + " ",
                 ident.toUpper()});
    }

    // Folder the files arrive in; the pictures lie in its Imagenes subfolder, whose path is passed
    // when registering.
    QString origen;
};

TEST_F(ImportaClientesTest, TheExportedFileRegistersAtAnotherSiteWithItsColumnsKeysAndImages)
{
    // Occupying 10000001 forces the four arrivals onto 10000002 to 10000005, which shows that the
    // keys are drawn here and not taken from the file.
    cliente(1, "10000001", "CLIENTE", "PROPIO"); // this site numbers its own customers already
    const QString csv = origen + "/Exp_Usuarios_1_20240310.csv";
    ASSERT_TRUE(QFile::copy(golden("Exp_Usuarios_1_20240310.csv"), csv));
    ASSERT_TRUE(QFile::copy(golden("Exp_Usuarios_1_20240310.fot"), origen + "/Exp_Usuarios_1_20240310.fot"));
    QFile imagen(origen + "/Imagenes/10000001_1.jpg");
    ASSERT_TRUE(imagen.open(QIODevice::WriteOnly));
    imagen.write("JPEGDATA");
    imagen.close();

    const I::Lectura l = I::LeeArchivoUsuarios(*dm, csv);
    EXPECT_EQ(l.agregados, 4);
    EXPECT_TRUE(I::LeeArchivoFotos(*dm, origen + "/Exp_Usuarios_1_20240310.fot"));
    // An unknown activity key is noted as an error, yet the row still counts as added, which is
    // why the total is four.
    EXPECT_EQ(estados(), (QStringList{"JOSÉ|Usuario Agregado", "COMERCIAL DEL NORTE S.A.|Usuario Agregado",
                                      "CAMBIOS DEL CENTRO|Error: Clave Actividad No Existe, Usuario Agregado",
                                      "MARIA \"LA GUERA\"|Usuario Agregado"}));
    // The sector's key is looked up because it is assigned while reading; the rows expected below
    // are built with it.
    const QString nuevo = filas("SELECT ClaveSector FROM tSector WHERE Sector = 'COMERCIO AL POR MENOR'").value(0);
    EXPECT_FALSE(nuevo.isEmpty());

    const I::Registro r = I::Registra(*dm, origen + "/Imagenes");
    EXPECT_EQ(I::Resumen(r), "Se registraron 4 Usuarios en Total.");
    EXPECT_EQ(I::Renglones(*dm), 0);
    // Keys are compared as text here, which agrees with numeric order because these all have eight
    // digits.
    EXPECT_EQ(filas("SELECT ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, ClaveSector, Domicilio, Colonia, "
                    "CP, ClaveCiudad, Tel, RFC, Ident, FecNac, EMail, Extranjero, PersonaMoral, FechaAlta, NombAdmon, "
                    "ApPatAdmon, ApMatAdmon, ClavePais FROM tCliente WHERE ClaveCliente > '10000001' ORDER BY "
                    "ClaveCliente"),
              (QStringList{
                  "10000002|JOSÉ|ÑÚÑEZ||" + nuevo +
                      "|AV. JUAREZ|CENTRO|44100|0001|5512345678||INE123|1980-05-01|correo@casa.mx|0|0|2020-01-15|||"
                      "|100",
                  "10000003|COMERCIAL DEL NORTE S.A.|||" + nuevo +
                      "|AV. JUAREZ|CENTRO|44100|0001||CNO010101AA1|10000002||correo@casa.mx|0|1|2020-01-15|LUIS|SOTO|"
                      "RIOS|100",
                  "10000004|CAMBIOS DEL CENTRO|||" +
                      filas("SELECT ClaveSector FROM tSector WHERE Sector = 'CASA DE BOLSA'").value(0) +
                      "|AV. JUAREZ|CENTRO|44100|0001|||PROV1||correo@casa.mx|0|0|2020-01-15||||100",
                  "10000005|MARIA \"LA GUERA\"|LOPEZ|DIAZ|" + nuevo +
                      "|AV. JUAREZ|CENTRO|44100|0001|3333||INE456||correo@casa.mx|0|0|2020-01-15||||100"}));
    EXPECT_EQ(filas("SELECT BusNombre, BusApsNomb FROM tCliente WHERE ClaveCliente = '10000002'"),
              QStringList{"JOSÉ|ÑÚÑEZ  JOSÉ"});
    // The picture under the customer's new key, and nothing of the stored name from the other site.
    EXPECT_EQ(filas("SELECT ClaveCliente, Posicion, Imagen FROM tImagenes"), QStringList{"10000002|1|\\100000021.bmp"});
    EXPECT_EQ(lee(dm->RutaImagenes + "/100000021.bmp"), "JPEGDATA");
    // Registering also empties the temporary picture list, so nothing carries over to the next
    // import.
    EXPECT_TRUE(filas("SELECT * FROM tTempImgs", {}, true).isEmpty());
}

TEST_F(ImportaClientesTest, TheReadingResolvesSectorsCountriesAndStatuses)
{
    ejecuta("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (2, 'Sucursal')");
    cliente(2, "10000001", "JUAN", "PEREZ", "1001"); // another company: still "already there"
    // Counted before reading, so that the one sector added by FERRETERIA can be told apart from
    // those already present.
    const int sectores = filas("SELECT * FROM tSector").size();
    auto conPais = renglon("7", "ANA", "RUIZ", "FERRETERIA", "9999999");
    conPais[16] = "Guatemala";
    const QString ruta = archivo({renglon("1", "juan", "perez"), renglon("2", "", "SIN NOMBRE"),
                                  renglon("3", "LUIS", "GOMEZ", "GENERAL"), renglon("4", "EVA", "MORA", "NO APLICA"),
                                  renglon("5", "IVAN", "SOSA", "CASA DE CAMBIO", "4610000"), conPais});
    const I::Lectura l = I::LeeArchivoUsuarios(*dm, ruta);
    // Of six rows, four are added and one exists already; the row without a name is in neither
    // count. The lower-case "juan perez" still finds JUAN PEREZ.
    EXPECT_EQ(l.agregados, 4);
    EXPECT_EQ(l.existentes, 1);
    EXPECT_EQ(estados(), (QStringList{"juan|Error: Usuario ya existe", "|Error: No contiene Nombre",
                                      "LUIS|Usuario Agregado", "EVA|Usuario Agregado", "IVAN|Usuario Agregado",
                                      "ANA|Error: Clave Actividad No Existe, Usuario Agregado"}));
    // The rejected and the existing row get no sector. GENERAL and NO APLICA both resolve to 1000,
    // and CASA DE CAMBIO to the existing 1001.
    EXPECT_EQ(filas("SELECT ClaveSector FROM tTempCliente ORDER BY IdRenglon", {}, true),
              (QStringList{"", "", "1000", "1000", "1001",
                           filas("SELECT ClaveSector FROM tSector WHERE Sector = 'FERRETERIA'").value(0)}));
    EXPECT_EQ(filas("SELECT * FROM tSector").size(), sectores + 1) << "GENERAL and NO APLICA add nothing";
    // The key 9999999 is not in the activity catalogue, so the new sector is stored without one.
    EXPECT_EQ(filas("SELECT ClaveActividad, AltoRiesgo FROM tSector WHERE Sector = 'FERRETERIA'"), QStringList{"|0"});
    EXPECT_EQ(filas("SELECT ClaveActividad FROM tSector WHERE ClaveSector = '1001'"), QStringList{"4610000"})
        << "the file's known key replaces the sector's";
    EXPECT_EQ(filas("SELECT ClavePais FROM tPaises WHERE Pais = 'Guatemala'"), QStringList{"101"});

    // Registering: the row without a name stays; the existing customer keeps its sector.
    const I::Registro r = I::Registra(*dm, origen + "/Imagenes");
    // The total includes updates: four new customers and one existing make five.
    EXPECT_EQ(I::Resumen(r), "Se registraron 5 Usuarios en Total.\rDe los cuales 1 fueron actualizaciones.");
    // The name changing from JUAN to juan proves that the row was updated, and it stays in company
    // 2 instead of being copied to the active one.
    EXPECT_EQ(filas("SELECT NumEmp, Nombre, ClaveSector FROM tCliente WHERE NumEmp = 2"), (QStringList{"2|juan|1001"}));
    EXPECT_EQ(estados(), QStringList{"|Error: No contiene Nombre"});
    EXPECT_EQ(filas("SELECT ClavePais, ClaveNacion FROM tCliente WHERE Nombre = 'ANA'"), QStringList{"101|101"});

    // A header short of 37 fields reads nothing.
    QFile corto(origen + "/corto.csv");
    ASSERT_TRUE(corto.open(QIODevice::WriteOnly));
    corto.write("\"a\",\"b\"\r\n\"1\",\"2\"\r\n");
    corto.close();
    const I::Lectura nada = I::LeeArchivoUsuarios(*dm, origen + "/corto.csv");
    // The count is -1 and not 0, so a refused file differs from a valid one that adds nobody.
    EXPECT_EQ(nada.agregados, -1);
    EXPECT_TRUE(nada.aviso.startsWith("El archivo no contiene los campos requeridos."));
}

TEST_F(ImportaClientesTest, NewKeysAreDrawnAsNumbersAndNeverTheGeneralPublic)
{
    // Removing the general public too leaves 9999 as the highest key. Counting on from it would
    // give 10000, but the numbering starts no lower than 10000001.
    ejecuta("DELETE FROM tCliente");
    cliente(1, "9999", "VIEJO", "CLIENTE");
    I::LeeArchivoUsuarios(*dm, archivo({renglon("1", "UNO", "A"), renglon("2", "DOS", "B")}));
    I::Registra(*dm, origen + "/Imagenes");
    // By name the order is DOS, UNO, VIEJO. UNO comes first in the file and gets 10000001, DOS
    // gets 10000002, and the old customer keeps 9999.
    EXPECT_EQ(filas("SELECT ClaveCliente FROM tCliente WHERE NumEmp = 1 ORDER BY Nombre"),
              (QStringList{"10000002", "10000001", "9999"}));
    // A company without customers starts at 10000001 too.
    ejecuta("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (3, 'Sucursal')");
    // Registering numbers customers within the active company, so 10000001 can be given again
    // although company 1 already uses it.
    dm->EmpresaActiva = 3;
    I::LeeArchivoUsuarios(*dm, archivo({renglon("1", "TRES", "C")}));
    I::Registra(*dm, origen + "/Imagenes");
    EXPECT_EQ(filas("SELECT ClaveCliente FROM tCliente WHERE NumEmp = 3"), QStringList{"10000001"});
}

TEST_F(ImportaClientesTest, APictureNamedOutsideItsFolderIsNotCopied)
{
    auto fila = renglon("1", "UNO", "A");
    // The same identification appears in the picture file below; it is what ties a picture to its
    // customer.
    fila[21] = "ID1";
    I::LeeArchivoUsuarios(*dm, archivo({fila}));
    QFile fot(origen + "/Llegada.fot");
    ASSERT_TRUE(fot.open(QIODevice::WriteOnly));
    // The hex escape stops at the n, which is not a hex digit, so the byte F3 is the accented o of
    // code page 1252.
    fot.write("\"No. Empresa\",\"No. Cliente\",\"Posici\xF3n\",\"Imagen\",\"Ident.\"\r\n"
              "\"1\",\"1\",\"1\",\"..\\..\\etc\\passwd\",\"ID1\"\r\n");
    fot.close();
    // Reading the list succeeds even with folder parts in the image name; the outcome is checked
    // after registering, where neither a table row nor a file may appear.
    ASSERT_TRUE(I::LeeArchivoFotos(*dm, origen + "/Llegada.fot"));
    I::Registra(*dm, origen + "/Imagenes");
    EXPECT_TRUE(filas("SELECT * FROM tImagenes").isEmpty());
    EXPECT_TRUE(QDir(dm->RutaImagenes).entryList(QDir::Files).isEmpty());
}

TEST_F(ImportaClientesTest, AFailedPostLeavesNeitherTheCustomerNorItsNewCity)
{
    const db::Database db = dm->dbMain();
    // The trigger makes the database itself refuse one customer by name, so the failure comes at
    // the insert, with the rest of the import running normally. Each backend needs its own syntax.
    if (db.backend() == db::Backend::SQLite) {
        db.exec("CREATE TRIGGER falla BEFORE INSERT ON tCliente WHEN NEW.Nombre = 'FALLA' BEGIN SELECT RAISE(ABORT, "
                "'falla inyectada'); END");
    } else {
        // The function is replaced if it exists, because the clean-up below drops the trigger and
        // leaves the function in place.
        db.exec("CREATE OR REPLACE FUNCTION falla() RETURNS trigger AS $$ BEGIN IF NEW.Nombre = 'FALLA' THEN RAISE "
                "EXCEPTION 'falla inyectada'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        db.exec("CREATE TRIGGER falla BEFORE INSERT ON tCliente FOR EACH ROW EXECUTE FUNCTION falla()");
    }
    auto falla = renglon("1", "FALLA", "X");
    falla[14] = "CIUDAD NUEVA";
    auto bien = renglon("2", "BIEN", "Y");
    bien[14] = "OTRA CIUDAD";
    I::LeeArchivoUsuarios(*dm, archivo({falla, bien}));
    const I::Registro r = I::Registra(*dm, origen + "/Imagenes");
    if (db.backend() == db::Backend::PostgreSQL) {
        db.exec("DROP TRIGGER falla ON tCliente");
    } else {
        db.exec("DROP TRIGGER falla");
    }
    // One failed row does not stop the import: BIEN, which comes after it, is still registered and
    // counted.
    EXPECT_EQ(I::Resumen(r), "Se registraron 1 Usuarios en Total.\rEl Usuario que aun está\ren la lista no se pudo "
                             "agregar.");
    EXPECT_TRUE(filas("SELECT * FROM tCliente WHERE Nombre = 'FALLA'").isEmpty());
    // Cities are added on registering, together with their customer. CIUDAD NUEVA is missing
    // because it was undone with the failed insert, while OTRA CIUDAD remains.
    EXPECT_EQ(filas("SELECT Ciudad, ClaveEstado FROM tCiudad WHERE ClaveCiudad <> '0001' ORDER BY Ciudad"),
              QStringList{"OTRA CIUDAD|098"});
    // The failed row keeps the status it got on reading and stays on the list.
    EXPECT_EQ(estados(), QStringList{"FALLA|Usuario Agregado"});
}

TEST_F(ImportaClientesTest, AFirstCityOfAnEmptyCatalogueIsKey1000)
{
    // With no city left there is no earlier key to count from, so the first one must come out as
    // 1000, and the customer has to point to it.
    ejecuta("DELETE FROM tCiudad");
    auto fila = renglon("1", "UNO", "A");
    fila[14] = "MERIDA";
    I::LeeArchivoUsuarios(*dm, archivo({fila}));
    I::Registra(*dm, origen + "/Imagenes");
    EXPECT_EQ(filas("SELECT ClaveCiudad, Ciudad, ClaveEstado FROM tCiudad"), QStringList{"1000|MERIDA|098"});
    EXPECT_EQ(filas("SELECT ClaveCiudad FROM tCliente WHERE Nombre = 'UNO'"), QStringList{"1000"});
}

TEST_F(ImportaClientesTest, TwoComputersImportingAtOnceDrawDistinctKeys)
{
    if (dm->dbMain().backend() != db::Backend::PostgreSQL)
        GTEST_SKIP() << "two computers share a main database on PostgreSQL only";
    QList<QMap<int, QString>> mios;
    for (int i = 0; i < 200; ++i)
        mios << renglon(QString::number(i), QStringLiteral("AQUI %1").arg(i), "LOCAL");
    I::LeeArchivoUsuarios(*dm, archivo(mios));
    QProcess otra;
    otra.setProgram(QStringLiteral(TAVRIN_BINARY_DIR "/interchange/tests/interchange_otra_caja"));
    // The second process gets its own local database file but the same main database as this test,
    // as two computers would.
    otra.setArguments(QStringList{"200", carpeta.archivo("otra.db")} + dbtest::specArguments(dbtest::spec()));
    otra.start();
    ASSERT_TRUE(otra.waitForReadyRead(30000)) << otra.readAllStandardError().toStdString();
    ASSERT_EQ(otra.readLine().trimmed(), "listo");
    otra.write("ya\n");
    const I::Registro r = I::Registra(*dm, origen + "/Imagenes");
    ASSERT_TRUE(otra.waitForFinished(120000));
    EXPECT_EQ(otra.exitCode(), 0) << otra.readAllStandardError().toStdString();
    // The line "listo" was already consumed above, so what remains of the output is the other
    // side's count.
    EXPECT_EQ(otra.readAllStandardOutput().trimmed(), "200");
    EXPECT_EQ(r.registrados, 200);
    // Two hundred customers from each side make 400. The distinct count equals the total only if
    // no key was drawn twice; the general public is left out by the comparison.
    EXPECT_EQ(filas("SELECT COUNT(DISTINCT ClaveCliente), COUNT(*) FROM tCliente WHERE NumEmp = 1 AND ClaveCliente > "
                    "'10000000'"),
              QStringList{"400|400"});
}

// Adds nothing to the fixture; it just groups the window's tests under their own name.
class VentanaImportTest : public ImportaClientesTest
{
};

TEST_F(VentanaImportTest, TheWindowReadsAsksAndSummarises)
{
    cliente(1, "10000001", "JUAN", "PEREZ");
    TfrmImportCltes v;
    v.FormShow();
    v.btAplicarClick();
    EXPECT_EQ(dialogos.mensajes().last(), "No existen Usuarios importados en la lista.");

    const QString ruta =
        archivo({renglon("1", "JUAN", "PEREZ"), renglon("2", "ANA", "RUIZ"), renglon("3", "EVA", "MORA")});
    // Answers are queued before the click, since the handler asks for the file and the
    // confirmation before it returns.
    dialogos.esperaArchivo(ruta);
    dialogos.esperaConfirma(true, "Se registrarán Usuarios en la Empresa: \r");
    v.btSelectClick();
    EXPECT_TRUE(dialogos.textos().contains(
        "Se registrarán Usuarios en la Empresa: \rCasa Centro.\r\rLos Usuarios que ya se encuentren en el "
        "catálogo\rno serán agregados.\r\r¿ Desea continuar ?"))
        << dialogos.textos().join("|").toStdString();
    // Three rows are listed but two are reported as added, because JUAN PEREZ is already a
    // customer.
    EXPECT_EQ(dialogos.mensajes().last(), "Se agregaron 2 Usuarios.");
    EXPECT_EQ(v.modelo()->rowCount(), 3);

    // One row pruned after its question, then the rest registered.
    dialogos.esperaConfirma(false, "¿ Esta seguro de querer borrar el Usuario: \rJUAN PEREZ ?");
    v.btBorrarClick();
    EXPECT_EQ(v.modelo()->rowCount(), 3);
    dialogos.esperaConfirma(true, "serán actualizados con la información de la lista.");
    v.btAplicarClick();
    // All three rows are registered, JUAN PEREZ as an update, and the list ends up empty.
    EXPECT_EQ(dialogos.mensajes().last(),
              "Se registraron 3 Usuarios en Total.\rDe los cuales 1 fueron actualizaciones.");
    EXPECT_EQ(v.modelo()->rowCount(), 0);
    dialogos.verifica();
}

} // namespace
