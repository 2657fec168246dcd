// The quarter's total amounts: the totals per currency and per counterpart institution, the
// errors listed once per currency and per customer, the calls of the XML writer (recorded by a
// fake), the real writer's file (compliance/tests/montot/), the branch pass file and its merge,
// the printed list and the window.
#include "common/testing/scripteddialogs.h"
#include "compliance/reports/errsmontot.h"
#include "compliance/reports/montot.h"
#include "compliance/reports/montotales.h"
#include "compliance/reports/orbanel.h"
#include "compliance/reports/selarchsuc.h"
#include "core/db/lease.h"
#include "core/operacionesperiodo.h"
#include "cumplimiento_fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>

namespace {

using namespace MontosTotales;

// A file that cannot be opened reads as an empty array instead of failing here, so a missing
// output shows up as a difference from a fixture that has content.
QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the missing folders first, since opening a file for writing does not make them. The
// ASSERT leaves only this helper, so a calling test goes on after a failure. The bytes are flushed
// when f is destroyed on return, before the caller has the code under test read the file.
void escribe(const QString &ruta, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The path starts at the source folder compiled in as a macro, so the tests find their expected
// files from whatever working directory they are run in.
QByteArray fixture(const QString &nombre)
{
    return lee(QStringLiteral(TAVRIN_SOURCE_DIR "/compliance/tests/montot/") + nombre);
}

// Every call as one text: its name and its arguments, amounts with two decimals.
class OrbanelGrabado : public Orbanel
{
public:
    // Keeps a reference to the caller's list, which must outlive this object; two recorders may
    // share one list. The second argument is the answer F04 will give, so a refusing writer can be
    // had without any real failure.
    explicit OrbanelGrabado(QStringList &llamadas, bool resultado = true) : FLlamadas(llamadas), FResultado(resultado)
    {
    }
    void F01PonDatosReporte(int anio, int trimestre, const QString &claveSupervisor, const QString &sector,
                            const QString &registro, const QString &codigoPostal) override
    {
        // Each arg call fills the lowest-numbered marks still open, so the chain has to follow the
        // numbering: year, quarter, then the four texts together in one pass.
        FLlamadas << QStringLiteral("F01|%1|%2|%3|%4|%5|%6")
                         .arg(anio)
                         .arg(trimestre)
                         .arg(claveSupervisor, sector, registro, codigoPostal);
    }
    void F02AgregaDivisa(const QString &divisa, int compras, double montoCompra, int ventas, double montoVenta) override
    {
        // Fixed notation with two decimals makes 350 read as 350.00, so the expected texts do not
        // depend on how a double would be shortened.
        FLlamadas << QStringLiteral("F02|%1|%2|%3|%4|%5")
                         .arg(divisa)
                         .arg(compras)
                         .arg(montoCompra, 0, 'f', 2)
                         .arg(ventas)
                         .arg(montoVenta, 0, 'f', 2);
    }
    void F03AgregaContraparte(bool nacional, const QString &registro, const QString &sector, const QString &clave,
                              const QString &nombre, const QString &divisa, double montoCompra,
                              double montoVenta) override
    {
        FLlamadas << QStringLiteral("F03|%1|%2|%3|%4|%5|%6|%7|%8")
                         .arg(nacional ? 1 : 0)
                         .arg(registro, sector, clave, nombre, divisa)
                         .arg(montoCompra, 0, 'f', 2)
                         .arg(montoVenta, 0, 'f', 2);
    }
    bool F04GeneraXML(int tipo, const QString &archivo, int &codigoError, QString &textoError) override
    {
        // Only the file name is recorded, without its folder, so the expected text stays the same
        // wherever the text folder lies. No file is written.
        FLlamadas << QStringLiteral("F04|%1|%2").arg(tipo).arg(QFileInfo(archivo).fileName());
        // The code and the text are set only on refusal; on success the caller's variables keep
        // what they held. The 7 and the text come back in the message that the XML test expects.
        if (!FResultado) {
            codigoError = 7;
            textoError = QStringLiteral("Sin espacio");
        }
        return FResultado;
    }

private:
    QStringList &FLlamadas;
    bool FResultado;
};

// Fixture of these tests: on top of the inherited database, scripted dialogs and helpers it sets a
// known company and two currencies, and wraps the functions under test so that they work on the
// first quarter of 2024.
class MonTotTest : public cumtest::CumplimientoTest
{
protected:
    void SetUp() override
    {
        CumplimientoTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // These values come back in the expected results: 1234 in the file names and in F01, 44100
        // as its postal code, and 001002 rewritten as 01-002.
        ejecuta("UPDATE tEmpresa SET RegistroCC = '1234', CodigoPostal = '44100', ClaveOrgSuperv = '001002' WHERE "
                "NumEmp = 1");
        // The preference is cleared so that a configured sector cannot change the result; kF01
        // then expects 89.
        dm->Pref.ClaveSector.clear();
        dm->NombreComputadora = QStringLiteral("CAJA1");
        // Currency 7 bears a symbol the official catalogue does not hold.
        ejecuta("DELETE FROM tDivisas WHERE NumeroDivisa IN (2, 7)");
        // Rows 2 and 7 were deleted just before, so a seeded currency with either number can
        // neither collide with these inserts nor bring in another symbol.
        ejecuta("INSERT INTO tDivisas (NumeroDivisa, Divisa, Simbolo, ClaveGrupo) VALUES (2, 'Euro', 'EUR', '1000')");
        ejecuta("INSERT INTO tDivisas (NumeroDivisa, Divisa, Simbolo, ClaveGrupo) VALUES (7, 'Ficha', 'XYZ', '1000')");
    }
    void TearDown() override
    {
        // The factory is installed through a static call and outlives the test object. Without
        // this reset, the one that returns no writer, installed by the last test, would stay in
        // force for whatever test ran next.
        Orbanel::InstalaFabrica({});
        CumplimientoTest::TearDown();
    }
    // A customer of sector `sector`: 1002 is a bank (kind 1), 1003 a non-bank lender (kind 2).
    void cliente(const char *clave, const char *nombre, bool moral, const char *sector, const char *registro,
                 bool extranjero = false)
    {
        // The six bound values must follow the order of the question marks. Binding also lets
        // names with commas, ampersands or angle brackets arrive unchanged, which the pass file
        // and XML tests need. Only the name is taken as UTF-8; the other texts are read as
        // Latin-1.
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, PersonaMoral, ClaveNacion, ClaveSector, "
                "ClaveRiesgo, ClaveORegistro, Extranjero) VALUES (1, ?, ?, ?, '100', ?, '100', ?, ?)",
                {QString::fromLatin1(clave), QString::fromUtf8(nombre), moral, QString::fromLatin1(sector),
                 QString::fromLatin1(registro), extranjero});
    }
    // The quarter's limits: an operation of 31 March 2024 counts and one of 1 April does not.
    ArchivosUIF::Periodo primero() const { return ArchivosUIF::PeriodoDe(0, 3, 2024); }
    Reunion reune(QStringList *errores = nullptr)
    {
        // Collects the quarter's totals through the real function. Error texts reach the callback,
        // which drops them when no list was given, so a test that cares about them must pass one.
        return Reune(*dm, 1, 2024, primero(), {}, [errores](const QString &t) {
            if (errores)
                *errores << t;
        });
    }
    // Built anew at each call: the company is read from the database and the folder and sector
    // from dm, so a change made by a test is seen only by a later call. The name comes out as
    // MT_1234_1_2024.DE1.
    Generacion generacion() const
    {
        Generacion g;
        g.trimestre = 1;
        g.anio = 2024;
        g.nombrePeriodo = QStringLiteral("ENERO-MARZO");
        g.carpeta = dm->RutaArchTexto;
        g.nombre = NombreXML(QStringLiteral("1234"), 1, 2024);
        g.empresa = LeeEmpresa(*dm);
        g.claveSector = dm->Pref.ClaveSector;
        return g;
    }
    // Runs the same sequence of writer calls as a real export, but against the recorder, so
    // nothing reaches the disk. It reads the rows already gathered, so reune has to come first.
    // EXPECT rather than ASSERT lets the list be returned and compared even when the run fails.
    QStringList llamadas()
    {
        QStringList r;
        OrbanelGrabado o(r);
        int codigo = 0;
        QString texto;
        EXPECT_TRUE(LlamaOrbanel(*dm, o, generacion(), codigo, texto));
        return r;
    }
    // Path of an office's pass file in the text folder. The office stands before the quarter:
    // paso(2) ends in Paso_MT_1234_2_1_2024.CSV.
    QString paso(int empresa) const
    {
        return QDir(dm->RutaArchTexto).filePath(NombrePaso(QStringLiteral("1234"), empresa, 1, 2024));
    }
    // The error list lives in the local database, so it is read from there. Each row becomes
    // number, currency symbol and remark joined by bars; a missing symbol leaves the middle part
    // empty.
    QStringList errores()
    {
        QStringList r;
        dm->dbLocal().forEach(
            QStringLiteral("SELECT NumeroDivisa, ClaveMoneda, Observaciones FROM tTempDivNotFound ORDER BY Id"), {},
            [&](const QSqlQuery &q) {
                r << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
            });
        return r;
    }
};

// The first call expected in each export: year, quarter, supervisor key, sector, registration and
// postal code, as set up by SetUp.
const QString kF01 = QStringLiteral("F01|2024|1|01-002|89|1234|44100");
// The last call expected, since the file can be written only once the totals have been handed
// over.
const QString kF04 = QStringLiteral("F04|2|MT_1234_1_2024.DE1");

TEST_F(MonTotTest, LasComprasYVentasDeUnaDivisaDanUnRenglonGeneralYUnaLlamada)
{
    operacion(QStringLiteral("10000000"), QStringLiteral("C"), 1, QDate(2024, 1, 10), 100);
    // The last day of the quarter is included: 100 + 250 gives the 350 expected over two
    // purchases.
    operacion(QStringLiteral("10000000"), QStringLiteral("C"), 2, QDate(2024, 3, 31), 250);
    operacion(QStringLiteral("10000000"), QStringLiteral("V"), 3, QDate(2024, 2, 5), 80);
    // Cancelled, or outside the quarter: not counted.
    operacion(QStringLiteral("10000000"), QStringLiteral("C"), 4, QDate(2024, 2, 5), 999, true);
    operacion(QStringLiteral("10000000"), QStringLiteral("C"), 5, QDate(2024, 4, 1), 999);
    // The only operation in euros is a sale, so its row must still exist, with zero purchases.
    operacion(QStringLiteral("10000000"), QStringLiteral("V"), 6, QDate(2024, 3, 1), 20, false, 2, 19);
    EXPECT_EQ(reune(), Reunion::Hecho);
    EXPECT_EQ(filas("SELECT NumEmp, TipoReg, Divisa, NumOpsCompra, MonAcCompra, NumOpsVenta, MonAcVenta FROM "
                    "tTempMonTot WHERE Trimestre = 1 AND Year = 2024 ORDER BY Numero"),
              (QStringList{"1|G|USD|2|350|1|80", "1|G|EUR|0|0|1|20"}));
    // The rows were numbered with USD first, yet the calls are expected with EUR first: the order
    // of the calls is not that of Numero.
    EXPECT_EQ(llamadas(), (QStringList{kF01, "F02|EUR|0|0.00|1|20.00", "F02|USD|2|350.00|1|80.00", kF04}));
    // A run without errors is silent: nothing in the error list and no dialog shown.
    EXPECT_TRUE(errores().isEmpty());
    EXPECT_TRUE(dialogos.textos().isEmpty()) << dialogos.textos().join(u'|').toStdString();
}

TEST_F(MonTotTest, LasInstitucionesTienenSuRenglonYLosErroresSeListanUnaVezCadaUno)
{
    cliente("00000101", "BANCO DEL NORTE SA", true, "1002", "B-77");
    cliente("00000102", "FINANCIERA SUR", true, "1003", "1234567", true);
    // A bank without its key; its key reads as the number of the currency with the bad symbol.
    cliente("00000007", "BANCO SIN CLAVE", true, "1002", "");
    // A natural person of a bank's occupation is no counterpart.
    cliente("00000104", "JUAN", false, "1002", "X-1");
    operacion(QStringLiteral("00000101"), QStringLiteral("C"), 1, QDate(2024, 1, 10), 100);
    operacion(QStringLiteral("00000101"), QStringLiteral("V"), 2, QDate(2024, 1, 11), 30);
    operacion(QStringLiteral("00000102"), QStringLiteral("V"), 3, QDate(2024, 1, 12), 50);
    operacion(QStringLiteral("00000007"), QStringLiteral("C"), 4, QDate(2024, 1, 13), 10);
    operacion(QStringLiteral("00000007"), QStringLiteral("C"), 5, QDate(2024, 1, 14), 20);
    operacion(QStringLiteral("00000104"), QStringLiteral("C"), 6, QDate(2024, 1, 15), 40);
    // Two operations in the currency with the unknown symbol, so that one line in the error list
    // proves that repeats are joined.
    operacion(QStringLiteral("00000101"), QStringLiteral("C"), 7, QDate(2024, 1, 16), 5, false, 7);
    operacion(QStringLiteral("00000101"), QStringLiteral("C"), 8, QDate(2024, 1, 17), 6, false, 7);
    QStringList mostrados;
    EXPECT_EQ(reune(&mostrados), Reunion::Hecho);
    // The callback is expected to receive one general text, not one per error; the details are in
    // the error table.
    EXPECT_EQ(mostrados, QStringList{TextoErrores()});
    // Customer 00000007 is stored as number 7, the same as the faulty currency. Both lines must
    // appear, so repeats cannot be recognised by the number alone.
    EXPECT_EQ(errores(), (QStringList{"7||No tiene asignado Clave: BANCO SIN CLAVE",
                                      "7|XYZ|El Símbolo asignado a la Divisa no se encuentra en el Catálogo"}));
    // The error window lists both, the currency with its name.
    {
        TfrmErrsMonTot ventana;
        ASSERT_TRUE(ventana.Prepara(TextoErrores()));
        ASSERT_EQ(ventana.modelo()->rowCount(), 2);
        EXPECT_EQ(ventana.modelo()->index(1, 1).data().toString(), QStringLiteral("Ficha"));
        EXPECT_EQ(ventana.modelo()->index(1, 2).data().toString(), QStringLiteral("XYZ"));
        EXPECT_TRUE(ventana.lbErrores->text().startsWith(QStringLiteral("Se presentaron los siguientes errores\n")));
    }
    // The general row holds 100 + 10 + 20 + 40 = 170 over four purchases and 30 + 50 = 80 over two
    // sales. The bank without a key and the natural person count there but get no row of their
    // own, and currency 7 gets none at all. In the C rows the amounts sit in the last two columns,
    // and InstFinNac is 0 for the national bank and 1 for the foreign lender, the opposite of the
    // flag sent in F03.
    EXPECT_EQ(filas("SELECT TipoReg, Divisa, NumOpsCompra, MonAcCompra, NumOpsVenta, MonAcVenta, InstFinNac, TipoInst, "
                    "NombInstFin, ClaveInstFin, DivInstFin, MonCompInstFin, MonVentInstFin FROM tTempMonTot ORDER BY "
                    "Numero"),
              (QStringList{"G|USD|4|170|2|80|0|0||||0|0", "C|USD|1|0|1|0|0|1|BANCO DEL NORTE SA|B-77|USD|100|30",
                           "C|USD|0|0|1|0|1|0|FINANCIERA SUR|1234567|USD|0|50"}));
    // Kind 1 sends its key as the registration; kind 2 the first five characters of its key.
    EXPECT_EQ(llamadas(),
              (QStringList{kF01, "F02|USD|4|170.00|2|80.00", "F03|0||89|12345|FINANCIERA SUR|USD|0.00|50.00",
                           "F03|1|B-77|89||BANCO DEL NORTE SA|USD|100.00|30.00", kF04}));
}

TEST_F(MonTotTest, ElPasoDeUnaSucursalSeIntegraYSusTotalesSeSumanEnUnaLlamada)
{
    // The comma in the name puts the quoting of the CSV to the test, and the spelling differs on
    // purpose from the one in the branch's file, BANCO DEL NORTE SA.
    cliente("00000101", "BANCO, DEL NORTE S.A.", true, "1002", "B-77");
    operacion(QStringLiteral("00000101"), QStringLiteral("C"), 1, QDate(2024, 1, 10), 100.5);
    operacion(QStringLiteral("10000000"), QStringLiteral("V"), 2, QDate(2024, 1, 11), 30);
    ASSERT_EQ(reune(), Reunion::Hecho);
    // The office's own pass file.
    dialogos.esperaConfirma(true, QStringLiteral("Se va a generar el Archivo Temporal: Paso_MT_1234_1_1_2024.CSV"));
    // Answers are queued before the call that asks for them, in the order in which the questions
    // appear. The notice of success is a question too, here answered no.
    dialogos.esperaConfirma(false, QStringLiteral("El Archivo Temporal se grabó correctamente."));
    EXPECT_EQ(GeneraPaso(*dm, generacion(), QFileInfo(paso(1)).fileName()), ResultadoPaso::Generado);
    // Compared byte by byte, so the header, the separators, the quoting and the line ends are all
    // part of the format being kept.
    EXPECT_EQ(lee(paso(1)), fixture(QStringLiteral("Paso_MT_1234_1_1_2024.CSV")));
    // A branch's file: its rows of the quarter, one of another quarter, one without branch,
    // one whose numbers do not read.
    escribe(paso(2), fixture(QStringLiteral("Paso_MT_1234_2_1_2024.CSV")));
    EXPECT_EQ(IntegraPaso(*dm, 1, 2024, paso(2), paso(1)), 3);
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Se agregaron 3 Registro(s)."));
    // The C row has two operations and 300 in MonCompInstFin, with MonAcCompra at 0. The EUR row
    // comes in with zeros instead of being dropped.
    EXPECT_EQ(filas("SELECT NumEmp, TipoReg, Divisa, NumOpsCompra, MonAcCompra, NombInstFin, ClaveInstFin, "
                    "MonCompInstFin FROM tTempMonTot WHERE NumEmp = 2 ORDER BY Numero"),
              (QStringList{"2|G|USD|3|400.25|||0", "2|C|USD|2|0|BANCO DEL NORTE SA|B-77|300", "2|G|EUR|0|0|||0"}));
    // Both offices are added up: purchases 1 + 3 = 4 for 100.50 + 400.25 = 500.75. The bank
    // appears under two spellings with the same key B-77 and gives a single call, 100.50 + 300 =
    // 400.50, with the office's own spelling. The EUR row of zeros still produces its F02.
    EXPECT_EQ(llamadas(), (QStringList{kF01, "F02|EUR|0|0.00|0|0.00", "F02|USD|4|500.75|2|40.00",
                                       "F03|1|B-77|89||BANCO, DEL NORTE S.A.|USD|400.50|0.00", kF04}));
    // A second merge of the same file doubles that branch's rows.
    EXPECT_EQ(IntegraPaso(*dm, 1, 2024, paso(2), paso(1)), 3);
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tTempMonTot WHERE NumEmp = 2"), QStringList{"6"});
}

TEST_F(MonTotTest, LaIntegracionRehusaLoQueNoEsUnPasoDeSucursal)
{
    const QString propio = paso(1);
    // The office's own file gets the contents of a valid branch file, so only the comparison of
    // paths can be the reason for refusing it.
    escribe(propio, fixture(QStringLiteral("Paso_MT_1234_2_1_2024.CSV")));
    const QString carpeta = dm->RutaArchTexto;
    // The complete header line. The last case cuts it at its last comma, which removes exactly one
    // field, and puts the line end back.
    const QByteArray encabezado15 = fixture(QStringLiteral("Paso_MT_1234_2_1_2024.CSV")).split('\n').first();
    // One row per reason for refusal. In the case with an empty first line a second line follows,
    // which shows that the first one alone decides; a first line of 0 is treated the same way.
    const struct
    {
        const char *que;
        QByteArray contenido; // empty: no file written
        // The path as the user would have picked it. The own file is given through its parent
        // folder and back, so comparing the two paths as plain text would not recognise it.
        QString elegido;
        QString mensaje;
    } casos[] = {
        {"none picked", {}, QString(), QStringLiteral("No seleccionó algún Archivo de Sucursal.")},
        {"own file spelt otherwise",
         {},
         carpeta + QStringLiteral("/../") + QDir(carpeta).dirName() + u'/' + QFileInfo(propio).fileName(),
         QStringLiteral(
             "El Archivo de la Sucursal no puede ser el mismo\rque el Archivo generado localmente (Suc: 1)")},
        {"missing",
         {},
         carpeta + QStringLiteral("/Paso_MT_1234_9_1_2024.CSV"),
         QStringLiteral("No se encontró el Archivo de la Sucursal:\r") + carpeta +
             QStringLiteral("/Paso_MT_1234_9_1_2024.CSV")},
        {"empty first line", "\r\n\"2\"", carpeta + QStringLiteral("/a.csv"),
         QStringLiteral("El Archivo de la Sucursal no contiene registros.")},
        {"zero", "0\r\n", carpeta + QStringLiteral("/b.csv"),
         QStringLiteral("El Archivo de la Sucursal no contiene registros.")},
        {"fifteen header fields", encabezado15.left(encabezado15.lastIndexOf(',')) + "\r\n", carpeta + "/c.csv",
         QStringLiteral("El archivo no contiene los campos requeridos.\r\rRecuerde que la información de algunos es "
                        "opcional\rpero el Encabezado debe estar completo.")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.que);
        // Cases without contents write nothing: they need the own file written above, a file that
        // does not exist, or no choice at all.
        if (!c.contenido.isEmpty())
            escribe(c.elegido, c.contenido);
        // A refusal returns 0, the number of rows added, and explains itself only through the
        // message.
        EXPECT_EQ(IntegraPaso(*dm, 1, 2024, c.elegido, propio), 0);
        EXPECT_EQ(dialogos.mensajes().last(), c.mensaje);
    }
    // Checked once after the loop, which is enough: a row let in by any one of the cases would
    // still be there.
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tTempMonTot"), QStringList{"0"});
}

TEST_F(MonTotTest, ElTrimestreSeReuneDeNuevoEnteroOSinOperacionesNoEscribeNada)
{
    // With no operations the result is a notice, not an error, since an XML of zeros may still be
    // generated.
    EXPECT_EQ(reune(), Reunion::SinOperaciones);
    EXPECT_TRUE(dialogos.mensajes().last().contains(
        QStringLiteral("No se encontraron operaciones en el Período seleccionado.\r\rSi genera el Archivo XML, se "
                       "llenará con ceros.")));
    operacion(QStringLiteral("10000000"), QStringLiteral("C"), 1, QDate(2024, 1, 10), 100);
    ASSERT_EQ(reune(), Reunion::Hecho);
    // A branch's row of the quarter, and a row of another quarter.
    ejecuta("INSERT INTO tTempMonTot (Numero, NumEmp, Trimestre, Year, TipoReg, Divisa, DivInstFin) VALUES (50, 2, "
            "1, 2024, 'G', 'EUR', '')");
    // This row has the highest number and belongs to another quarter: it must survive the
    // regeneration below and sets where the new numbering starts.
    ejecuta("INSERT INTO tTempMonTot (Numero, NumEmp, Trimestre, Year, TipoReg, Divisa, DivInstFin) VALUES (60, 1, "
            "2, 2024, 'G', 'EUR', '')");
    // Answering no must leave all three rows: the one just gathered, the branch's and the one of
    // the other quarter.
    dialogos.esperaConfirma(false, QStringLiteral("Ya existe Información Generada previamente."));
    EXPECT_EQ(reune(), Reunion::Cancelado);
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tTempMonTot"), QStringList{"3"});
    // While another computer holds the work table nothing is lost, and nothing printed.
    {
        // Takes the lease as CAJA2, while the fixture's computer is CAJA1. The braces matter: the
        // lease ends with the block, and the regeneration after it needs the table free.
        db::ExclusiveLease otra(dm->dbMain(), QStringLiteral("tTempMovtos"), QStringLiteral("CAJA2"));
        ASSERT_TRUE(otra.acquire());
        dialogos.esperaConfirma(true, QStringLiteral("Ya existe Información Generada previamente."));
        // The user has confirmed, yet the old rows must still be there afterwards: they may be
        // deleted only once the work table has been obtained.
        EXPECT_EQ(reune(), Reunion::Ocupado);
        EXPECT_EQ(dialogos.mensajes().last(), DataMain::MensajeTablaOcupada);
        EXPECT_EQ(filas("SELECT COUNT(*) FROM tTempMonTot"), QStringList{"3"});
        // Printing needs the same work table, so it is refused with the same message.
        EXPECT_FALSE(Imprime(*dm, primero(), carpeta.archivo(QStringLiteral("ocupada.pdf"))));
        EXPECT_EQ(dialogos.mensajes().last(), DataMain::MensajeTablaOcupada);
    }
    dialogos.esperaConfirma(true, QStringLiteral("y se obtendrán nuevamente los Totales"));
    EXPECT_EQ(reune(), Reunion::Hecho);
    // Every branch's rows of the quarter went; the new one is numbered after the highest.
    EXPECT_EQ(filas("SELECT Numero, NumEmp, Trimestre, Divisa FROM tTempMonTot ORDER BY Numero"),
              (QStringList{"60|1|2|EUR", "61|1|1|USD"}));
}

TEST_F(MonTotTest, ElXMLPideConfirmacionYMuestraElErrorDelEscritor)
{
    QStringList r;
    // Both writers record into the same list, which is why it is cleared between the steps.
    OrbanelGrabado bien(r), mal(r, false);
    // A quarter without rows, confirmed: only the report's data and the file.
    dialogos.esperaConfirma(true, QStringLiteral("¿ Desea generar el Archivo XML en ceros ?"));
    dialogos.esperaConfirma(false, QStringLiteral("se generó correctamente."));
    EXPECT_EQ(GeneraXML(*dm, bien, generacion(), nullptr, [](const QString &) {}), ResultadoXML::Generado);
    // With no rows there is no F02 or F03. Success here rests on the answer of F04 alone, as the
    // recorder creates no file.
    EXPECT_EQ(r, (QStringList{kF01, kF04}));
    r.clear();
    dialogos.esperaConfirma(false, QStringLiteral("¿ Desea generar el Archivo XML en ceros ?"));
    EXPECT_EQ(GeneraXML(*dm, bien, generacion()), ResultadoXML::Cancelado);
    // Declining has to stop the export before the first call to the writer, not merely before the
    // file.
    EXPECT_TRUE(r.isEmpty());
    // With rows, and the writer refusing.
    operacion(QStringLiteral("10000000"), QStringLiteral("C"), 1, QDate(2024, 1, 10), 100);
    ASSERT_EQ(reune(), Reunion::Hecho);
    // Once the quarter has rows the question is a different one: it names the file and no longer
    // speaks of zeros.
    dialogos.esperaConfirma(true, QStringLiteral("\rSe va a generar el Archivo XML: MT_1234_1_2024.DE1\rcon los "
                                                 "Montos Totales."));
    // The writer's code and text must reach the user unchanged inside the message.
    EXPECT_EQ(GeneraXML(*dm, mal, generacion()), ResultadoXML::Fallido);
    EXPECT_TRUE(dialogos.mensajes().last().endsWith(
        QStringLiteral("Se presentó el Error (7)\rSin espacio\r\rNo se generó el Archivo XML.\r\rConsulte con Soporte "
                       "Técnico.")));
}

TEST_F(MonTotTest, ElEscritorRealProduceElXMLEsperadoYBienFormado)
{
    // The external checker is required: without it the test fails rather than being skipped, so
    // the check of well-formedness cannot go missing unnoticed.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    ASSERT_FALSE(xmllint.isEmpty()) << "xmllint (libxml2-utils) is needed";
    // The ampersand and the angle brackets have to be escaped by the writer; raw, they would make
    // the XML malformed.
    cliente("00000101", "BANCO & CIA <NORTE>", true, "1002", "B-77");
    cliente("00000102", "FINANCIERA SUR", true, "1003", "1234567", true);
    // Writes one file and checks it twice, against the stored one of the same name and with
    // xmllint. It uses a new writer each time, since the data given through F01 to F03 are held
    // until F04 writes them.
    const auto escribeXML = [&](const QString &nombre) {
        OrbanelXml o;
        Generacion g = generacion();
        g.nombre = nombre;
        int codigo = -1;
        QString texto;
        EXPECT_TRUE(LlamaOrbanel(*dm, o, g, codigo, texto)) << codigo << texto.toStdString();
        const QString ruta = QDir(dm->RutaArchTexto).filePath(nombre);
        EXPECT_EQ(lee(ruta), fixture(nombre)) << lee(ruta).toStdString();
        EXPECT_EQ(QProcess::execute(xmllint, {QStringLiteral("--noout"), ruta}), 0);
        // Nothing is left beside it.
        EXPECT_EQ(QDir(dm->RutaArchTexto).entryList(QDir::Files), QStringList{nombre});
        // Removed so that the next call finds the folder empty; otherwise its listing would hold
        // two files and fail.
        QFile::remove(ruta);
    };
    // Has to run before any operation is gathered, because it expects the file of zeros.
    escribeXML(QStringLiteral("MT_ceros.DE1"));
    operacion(QStringLiteral("00000101"), QStringLiteral("C"), 1, QDate(2024, 1, 10), 100);
    operacion(QStringLiteral("00000102"), QStringLiteral("V"), 2, QDate(2024, 1, 12), 50.25);
    operacion(QStringLiteral("10000000"), QStringLiteral("C"), 3, QDate(2024, 1, 12), 20, false, 2, 19);
    ASSERT_EQ(reune(), Reunion::Hecho);
    escribeXML(QStringLiteral("MT_trimestre.DE1"));

    // A required value empty: no file, a code and a text.
    OrbanelXml o;
    // F01 has no result to return, so the missing postal code can be reported only when F04 is
    // asked for the file.
    o.F01PonDatosReporte(2024, 1, QStringLiteral("01-002"), QStringLiteral("89"), QStringLiteral("1234"), QString());
    int codigo = 0;
    QString texto;
    const QString ruta = QDir(dm->RutaArchTexto).filePath(QStringLiteral("MT_x.DE1"));
    EXPECT_FALSE(o.F04GeneraXML(2, ruta, codigo, texto));
    EXPECT_EQ(codigo, OrbanelXml::DatoVacio);
    EXPECT_EQ(texto, QStringLiteral("Falta el dato CodigoPostal en PonDatosReporte."));
    EXPECT_FALSE(QFileInfo::exists(ruta));
    // A writer that never received F01 is refused with a code of its own, distinct from that of an
    // empty value.
    OrbanelXml sinDatos;
    EXPECT_FALSE(sinDatos.F04GeneraXML(2, ruta, codigo, texto));
    EXPECT_EQ(codigo, OrbanelXml::SinDatosReporte);
}

TEST_F(MonTotTest, LaListaDeOperacionesLocalesSeImprimeONoHayQueImprimir)
{
    const QString destino = dm->RutaBaseDatos + QStringLiteral("/MonTots.Rpt");
    // QFile::copy does not overwrite, so a template left at the destination would make the copy
    // fail.
    QFile::remove(destino);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/MonTots.Rpt"), destino));
    dm->NombreEmpresaActiva = QStringLiteral("Casa Centro");
    const QString pdf = carpeta.archivo(QStringLiteral("montots.pdf"));
    // The template is already in place, so this refusal can come only from the lack of operations.
    EXPECT_FALSE(Imprime(*dm, primero(), pdf));
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No se encontraron Operaciones en el Período."));
    operacion(QStringLiteral("10000000"), QStringLiteral("C"), 1, QDate(2024, 1, 10), 100);
    operacion(QStringLiteral("10000000"), QStringLiteral("V"), 2, QDate(2024, 1, 11), 40);
    // The totals were never gathered in this test: the list is printed from the operations
    // themselves and does not depend on reune.
    EXPECT_TRUE(Imprime(*dm, primero(), pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

TEST_F(MonTotTest, LaVentanaNombraSusArchivosMuestraElTrimestreYRehusaSinRegistro)
{
    operacion(QStringLiteral("10000000"), QStringLiteral("C"), 1, QDate(2024, 1, 10), 100);
    ASSERT_EQ(reune(), Reunion::Hecho);
    {
        TfrmMonTot w;
        // Today's date is set before the window is shown, so the choice of quarter does not depend
        // on the day of the run: 2 May 2024 selects index 1, the second quarter.
        w.PonHoy(QDate(2024, 5, 2));
        w.show();
        EXPECT_EQ(w.cbPeriodo->currentIndex(), 1);
        EXPECT_EQ(w.pnNomArch->text(), QStringLiteral("MT_1234_2_2024.DE1"));
        // Changing the quarter must rename both files and load that quarter's rows, which are
        // checked next.
        w.cbPeriodo->setCurrentIndex(0);
        EXPECT_EQ(w.pnNomArTemp->text(), QStringLiteral("Paso_MT_1234_1_1_2024.CSV"));
        ASSERT_NE(w.modelo(), nullptr);
        ASSERT_EQ(w.modelo()->rowCount(), 1);
        EXPECT_EQ(w.modelo()->index(0, 1).data().toString(), QStringLiteral("General"));
        EXPECT_EQ(w.modelo()->index(0, 4).data().toString(), QStringLiteral("100.00"));
        // A branch's file picked in the text folder is merged into the quarter shown.
        SelArchSuc::PorDialogo picker;
        // The installed pointer refers to a local object, so it has to be taken out again before
        // the block ends.
        SelArchSuc::instala(&picker);
        escribe(paso(2), fixture(QStringLiteral("Paso_MT_1234_2_1_2024.CSV")));
        // The choice is queued before the click, because the dialog is answered while the click is
        // being handled.
        dialogos.esperaArchivo(paso(2));
        w.btIntegrarClick();
        SelArchSuc::instala(nullptr);
        // The last record is the message with the count, so the file dialog is the one before it.
        // Its first 13 characters are the filter offered to the user.
        EXPECT_EQ(dialogos.registros().at(dialogos.registros().size() - 2).texto.left(13),
                  QStringLiteral("Paso_MT_*.csv"));
        EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Se agregaron 3 Registro(s)."));
        // The window reloads after the merge: its one row plus the branch's three.
        EXPECT_EQ(w.modelo()->rowCount(), 4);
        // The running quarter is refused by the XML.
        w.cbPeriodo->setCurrentIndex(1);
        // With today set to 2 May, the second quarter has not ended, so its export is turned down.
        w.btExportaClick();
        EXPECT_TRUE(dialogos.mensajes().last().startsWith(QStringLiteral("El Período seleccionado aun está Activo")));
    }
    ejecuta("UPDATE tEmpresa SET RegistroCC = '' WHERE NumEmp = 1");
    TfrmMonTot w;
    w.show();
    EXPECT_TRUE(dialogos.mensajes().last().contains(
        QStringLiteral("No ha capturado el Registro del Centro Cambiario\rasignado por el Organo Supervisor.")));
    // The window does not have to be closed when show returns; running the pending events lets a
    // queued close take effect before visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    // A writer that cannot be had closes the window too.
    Orbanel::InstalaFabrica([] { return std::unique_ptr<Orbanel>(); });
    // The registration is put back so that the missing writer is the only reason left for the
    // message.
    ejecuta("UPDATE tEmpresa SET RegistroCC = '1234' WHERE NumEmp = 1");
    TfrmMonTot sinEscritor;
    sinEscritor.show();
    EXPECT_TRUE(dialogos.mensajes().last().contains(
        QStringLiteral("No es posible cargar las funciones para generar los Archivos XML.")));
}

} // namespace
