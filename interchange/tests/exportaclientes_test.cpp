// The customer files byte for byte from one fixture (the own layout with its photo list, CNBV
// and EBR), their selections, and what stops a writer: an unscreened customer, a character
// Windows-1252 cannot hold, a full target for the images. The window through the dialog service.

#include "clientes_fixture.h"
#include "common/inifile.h"
#include "interchange/exportaclientes.h"
#include "interchange/exportcltes.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>

namespace {

using namespace intertest;
namespace E = ExportaClientes;

// Every test here starts from the same five customers, one extra address, one related person and
// three picture rows. The golden files and the counts asserted below (4 listed, 3 + 4 screened)
// depend on them, so a changed customer means new golden files and new counts.
class ExportaClientesTest : public ClientesTest
{
protected:
    void SetUp() override
    {
        ClientesTest::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function, so it
        // is tested here before anything touches a database that may not have been set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The four bound values are PermiteVtasGde and AltoRiesgo, row by row: 2001 gets 0 and 0,
        // 2002 gets 1 and 0.
        ejecuta("INSERT INTO tSector (ClaveSector, Sector, ClaveActividad, PermiteVtasGde, AltoRiesgo) VALUES "
                "('2001', 'COMERCIO, AL POR MENOR. ', '4610000', ?, ?), ('2002', 'CASA DE BOLSA', '8219025', ?, ?)",
                {0, 0, 1, 0});
        // The general public. The tests expect it neither in the window's list, which shows 4 of
        // the 5 customers, nor in the EBR file, even when it has an operation in the period.
        cliente({"10000000", "PUBLICO EN GENERAL", "", "", 0, "1000"});
        // The accented letters each have one byte in Windows-1252 but two in UTF-8, so the
        // comparison with the golden file also notices a wrong encoding.
        Cliente jose{"10000001", "JOSÉ", "ÑÚÑEZ", "", 3, "2001"};
        jose.fecNac = "1980-05-01";
        jose.ident = "INE123";
        jose.tel = "5512345678";
        jose.fecUltAct = "2024-03-01";
        cliente(jose);
        Cliente moral{"10000002", "COMERCIAL DEL NORTE S.A.", "", "", 0, "2001"};
        moral.moral = true;
        moral.ident = "10000002";
        moral.rfc = "CNO010101AA1";
        moral.admon = {"LUIS", "SOTO", "RIOS"};
        moral.fecUltAct = "2024-02-01";
        cliente(moral);
        // The provider. CNBV leaves it out and says so through sinProveedores, while the own
        // layout and EBR keep it.
        Cliente proveedor{"10000003", "CAMBIOS DEL CENTRO", "", "", 1, "2002"};
        proveedor.ident = "PROV1";
        cliente(proveedor);
        // The quotes inside the name must come out doubled in a CSV field; the period test looks
        // for MARIA ""LA GUERA"" in the CNBV line.
        Cliente maria{"10000004", "MARIA \"LA GUERA\"", "LOPEZ", "DIAZ", 2, "2001"};
        maria.ident = "INE456";
        maria.tel = "3333";
        maria.fecUltAct = "2024-03-10";
        cliente(maria);
        ejecuta("INSERT INTO tDomicilios (NumEmp, ClaveCliente, Domicilio, NumExt, Colonia, CP, Municipio, Principal, "
                "Eliminado) VALUES (1, '10000004', 'CALLE DOS', '7', 'ROMA', '06700', 'CUAUHTEMOC', ?, ?)",
                {0, 0});
        // The relation row below needs the key the database gives this person, so the person goes
        // in first and RETURNING hands the key back.
        const qint64 persona = dm->dbMain()
                                   .scalar("INSERT INTO tPersonas (NumEmp, Nombre, ApellidoPaterno, PersonaMoral) "
                                           "VALUES (1, 'PEDRO', 'LOPEZ', ?) RETURNING IdPersona",
                                           {0})
                                   .toLongLong();
        ejecuta("INSERT INTO tRelCltesPers (NumEmp, ClaveCliente, IdPersonaRel, IdIdRelacion, IdRelTipo, Eliminado) "
                "VALUES (1, '10000004', ?, 0, 2, ?)",
                {persona, 0});
        // The pictures: one that is there, one missing, one whose stored name leads outside the folder.
        QDir().mkpath(dm->RutaImagenes);
        escribe(dm->RutaImagenes + "/10000001_1.jpg", "JPEGDATA");
        // This file really exists, so its absence from the export shows that the stored name was
        // refused and not that the copy found nothing to read.
        escribe(dm->RutaImagenes + "/../fuera.jpg", "SECRETO");
        // Each stored name starts with one backslash once C++ has read the escapes. Only the first
        // row names a file that lies in the pictures folder, which is why the photo list is
        // expected to hold a single picture.
        ejecuta("INSERT INTO tImagenes (NumEmp, ClaveCliente, Posicion, Imagen) VALUES (1, '10000001', 1, "
                "'\\10000001_1.jpg'), (1, '10000001', 2, '\\falta.jpg'), (1, '10000004', 1, '\\..\\fuera.jpg')");
        // The path is cleaned because the window test compares this string, character by
        // character, with the folder handed to abreCarpeta.
        destino = QDir::cleanPath(carpeta.archivo("Exportaciones"));
        QDir().mkpath(destino);
    }

    // SetUp fills this by position: clave, nombre, paterno, materno, genero, sector. A field
    // inserted among those six would shift the values of every customer; the later ones have
    // defaults and are set by name.
    struct Cliente
    {
        QString clave, nombre, paterno, materno;
        int genero = 0;
        QString sector;
        bool moral = false;
        QString fecNac = {}, ident = {}, tel = {}, rfc = {};
        // Name and two surnames of the administrator. cliente() reads indexes 0 to 2 without a
        // check, so the list must hold three entries.
        QStringList admon{"", "", ""};
        // The default lies before 15/02/2024, so a customer that keeps it, such as 10000003, is
        // not listed by the incremental export test.
        QString fecUltAct = "2024-01-05";
    };
    // The bound list follows the question marks of the statement one for one, 16 in all, so a new
    // column must be added at the same place in both. An empty birth date is stored as NULL and
    // not as an empty text.
    void cliente(const Cliente &c)
    {
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, Genero, "
                "ClaveSector, PersonaMoral, Extranjero, FecNac, Ident, ClaveId, Tel, RFC, NombAdmon, ApPatAdmon, "
                "ApMatAdmon, ClaveNacion, ClavePais, CveEdoNac, ClaveCiudad, Domicilio, NumExt, Colonia, CP, "
                "Municipio, EMail, ClaveRiesgo, FechaAlta, FecUltAct, Observaciones) VALUES (1, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, '100', ?, ?, ?, ?, ?, '100', '100', '114', '0001', 'AV. JUAREZ', '10', 'CENTRO', '44100', "
                "'GUADALAJARA', 'correo@casa.mx', '100', '2020-01-15', ?, 'SIN NOTAS')",
                {c.clave, c.nombre, c.paterno, c.materno, c.genero, c.sector, int(c.moral), 0,
                 c.fecNac.isEmpty() ? QVariant() : QVariant(c.fecNac), c.ident, c.tel, c.rfc, c.admon[0], c.admon[1],
                 c.admon[2], c.fecUltAct});
    }
    // ASSERT_TRUE needs a function that returns void, and it ends only this helper, not the
    // calling test. The QFile closes on leaving, so the bytes are on disk before a caller reads
    // them.
    static void escribe(const QString &ruta, const QByteArray &bytes)
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Selects what optAllCltes selects in the window: both results are compared with the same
    // golden files.
    E::Seleccion todos() const { return {1, false, {}}; }

    QString destino;
};

TEST_F(ExportaClientesTest, TheThreeLayoutsAndThePhotoListAreByteExact)
{
    const E::Resultado propio = E::EscribePropio(*dm, destino + "/propio.csv", todos());
    ASSERT_TRUE(propio.escrito) << propio.error.toStdString();
    EXPECT_EQ(lee(destino + "/propio.csv"), lee(golden("Exp_Usuarios_1_20240310.csv")));

    const E::ResultadoFotos fotos = E::EscribeFotos(*dm, destino + "/propio.fot", destino + "/Imagenes", todos());
    EXPECT_TRUE(fotos.creada);
    EXPECT_EQ(fotos.resultado, 1);
    EXPECT_EQ(lee(destino + "/propio.fot"), lee(golden("Exp_Usuarios_1_20240310.fot")))
        << "only the picture whose file is there, never one outside the pictures folder";
    EXPECT_EQ(lee(destino + "/Imagenes/10000001_1.jpg"), "JPEGDATA");
    // Joined to the Imagenes target, the stored name \..\fuera.jpg would land one level up, which
    // is exactly this path.
    EXPECT_FALSE(QFile::exists(destino + "/fuera.jpg"));

    // The empty period sets no date limit: this fixture adds no operations, and the customers are
    // still written.
    const E::Resultado cnbv = E::EscribeCNBV(*dm, destino + "/cnbv.csv", todos(), {});
    ASSERT_TRUE(cnbv.escrito) << cnbv.error.toStdString();
    EXPECT_TRUE(cnbv.sinProveedores);
    EXPECT_EQ(lee(destino + "/cnbv.csv"), lee(golden("BD_Usuarios_1_20240310.csv")));

    const E::Resultado ebr = E::EscribeEBR(*dm, destino + "/ebr.csv", {});
    ASSERT_TRUE(ebr.escrito) << ebr.error.toStdString();
    EXPECT_EQ(lee(destino + "/ebr.csv"), lee(golden("EBR_Usuarios_1_20240310.csv")));
    // The counter runs over both writers. CNBV screens 10000001, 10000002 and 10000004, and EBR
    // screens those and the provider, which makes 7; the own layout and the photo list must add
    // nothing.
    EXPECT_EQ(cribado.cribados, 3 + 4) << "CNBV screens its three, EBR each customer once, never the general public";
}

TEST_F(ExportaClientesTest, ThePeriodKeepsOnlyCustomersWithAnOperationNotCancelled)
{
    // Adds one operation to the open or the processed table. The folio is the number of rows in
    // both tables plus one, so it does not repeat while rows are only added. tProces needs one
    // more column, FechaProceso, whose name and value are put in together through %2 and %3.
    const auto operacion = [&](const char *tabla, const char *clave, const char *tipo, const char *fecha,
                               bool cancelado) {
        const bool procesada = QLatin1String(tabla) == u"tProces";
        ejecuta(QStringLiteral("INSERT INTO %1 (NumEmp, Folio, NumeroDivisa, Tipo, Fecha, Hora, Cantidad, Cotizacion, "
                               "ClaveCliente, Cancelado%2) VALUES (1, ?, 1, ?, ?, '10:00:00', 100, 17, ?, ?%3)")
                    .arg(QLatin1String(tabla), procesada ? QStringLiteral(", FechaProceso") : QString(),
                         procesada ? QStringLiteral(", '2024-03-09'") : QString())
                    .toUtf8()
                    .constData(),
                {int(filas("SELECT 1 FROM tMovtos").size() + filas("SELECT 1 FROM tProces").size() + 1),
                 QLatin1String(tipo), QLatin1String(fecha), QLatin1String(clave), int(cancelado)});
    };
    operacion("tMovtos", "10000001", "C", "2024-03-05", true);  // cancelled
    operacion("tMovtos", "10000002", "V", "2024-02-28", false); // before the period
    operacion("tProces", "10000004", "V", "2024-03-09", false); // closed, in the period
    operacion("tMovtos", "10000000", "C", "2024-03-06", false); // the general public
    const E::Periodo marzo{true, QDate(2024, 3, 1), QDate(2024, 3, 31)};

    ASSERT_TRUE(E::EscribeCNBV(*dm, destino + "/cnbv.csv", todos(), marzo).escrito);
    QList<QByteArray> lineas = lee(destino + "/cnbv.csv").split('\n');
    // One customer gives three pieces: the header, its line, and the empty rest after the last
    // line end.
    ASSERT_EQ(lineas.size(), 3);
    EXPECT_TRUE(lineas[1].startsWith("\"10000004\",\"LOPEZ DIAZ MARIA \"\"LA GUERA\"\"\""));

    // EBR takes the customers of the period from its own statement: never the general public.
    ASSERT_TRUE(E::EscribeEBR(*dm, destino + "/ebr.csv", marzo).escrito);
    // The split ignores quotes, so it is good only for a field with no quoted comma before it, as
    // here the key in second place. The header is dropped by mid(1).
    QSet<QByteArray> claves;
    for (const QByteArray &l : lee(destino + "/ebr.csv").split('\n').mid(1))
        if (!l.isEmpty())
            claves << l.split(',').value(1);
    EXPECT_TRUE(claves.contains("\"10000004\""));
    EXPECT_FALSE(claves.contains("\"10000000\""));
    EXPECT_FALSE(claves.contains("\"10000002\""));

    // The earliest operation above is from 28 February, so January selects nobody and the writer
    // must refuse without creating the file.
    const E::Periodo enero{true, QDate(2024, 1, 1), QDate(2024, 1, 31)};
    const E::Resultado vacio = E::EscribeEBR(*dm, destino + "/vacio.csv", enero);
    EXPECT_FALSE(vacio.escrito);
    EXPECT_EQ(vacio.error, "La lista no contiene Usuarios,\rutilice otro criterio de selección.");
    EXPECT_FALSE(QFile::exists(destino + "/vacio.csv"));
}

TEST_F(ExportaClientesTest, AWriterThatCannotFinishLeavesNoFile)
{
    struct Caso
    {
        const char *nombre;
        std::function<E::Resultado(const QString &)> escribe;
    };
    const Caso casos[] = {
        {"cnbv", [&](const QString &r) { return E::EscribeCNBV(*dm, r, todos(), {}); }},
        {"ebr", [&](const QString &r) { return E::EscribeEBR(*dm, r, {}); }},
    };
    // A screening that cannot read its lists: never "NO" for a customer nobody screened.
    cribado.codigo = -4;
    // A failed screening must reach the caller as an error, and the target must not exist
    // afterwards, not even with the lines written before the failure.
    for (const Caso &c : casos) {
        const QString ruta = destino + "/" + c.nombre + ".csv";
        const E::Resultado r = c.escribe(ruta);
        EXPECT_FALSE(r.escrito) << c.nombre;
        EXPECT_EQ(r.error, "No se pudo buscar en la Lista KorvelDB.") << c.nombre;
        EXPECT_FALSE(QFile::exists(ruta)) << c.nombre;
    }
    // No screening installed at all answers the same way.
    cribado.codigo = 0;
    // The code was set back to 0 first, so only the absent service can stop the writers in this
    // round.
    dm->PonServicioListas(nullptr);
    for (const Caso &c : casos) {
        const QString ruta = destino + "/" + c.nombre + ".csv";
        EXPECT_FALSE(c.escribe(ruta).escrito) << c.nombre;
        EXPECT_FALSE(QFile::exists(ruta)) << c.nombre;
    }
    dm->PonServicioListas(&cribado);

    // A character Windows-1252 cannot hold stops the writer with the codec's text; an older file stays.
    ejecuta("UPDATE tCliente SET ApellidoMaterno = ? WHERE ClaveCliente = '10000004'", {QStringLiteral("DÍAZ Ł")});
    // The earlier content must survive the failure, so the writer may not empty the target before
    // all the lines have been encoded.
    escribe(destino + "/propio.csv", "ANTERIOR");
    const E::Resultado r = E::EscribePropio(*dm, destino + "/propio.csv", todos());
    EXPECT_FALSE(r.escrito);
    EXPECT_TRUE(r.error.contains(u"Ł")) << r.error.toStdString();
    EXPECT_EQ(lee(destino + "/propio.csv"), "ANTERIOR");
}

TEST_F(ExportaClientesTest, TheNamesFollowTheLayoutAndThePeriod)
{
    const QDate hoy(2024, 3, 10);
    EXPECT_EQ(E::NombreArchivo(E::Formato::Propio, 1, QDate(2024, 2, 29)), "Exp_Usuarios_1_20240229.csv");
    EXPECT_EQ(E::NombreArchivo(E::Formato::CNBV, 2, hoy), "BD_Usuarios_2_20240310.csv");
    // An active period takes the place of the day: its two dates end the name and hoy is not used.
    EXPECT_EQ(E::NombreArchivo(E::Formato::EBR, 1, hoy, {true, QDate(2024, 3, 1), QDate(2024, 3, 9)}),
              "EBR_Usuarios_1_20240301_20240309.csv");
    EXPECT_EQ(E::NombreFotos("Exp_Usuarios_1_20240310.csv"), "Exp_Usuarios_1_20240310.fot");
    // A name without the .csv ending gets .fot added, while one that has it gets it replaced.
    EXPECT_EQ(E::NombreFotos("/a/b/mio"), "/a/b/mio.fot");
}

class VentanaExportTest : public ExportaClientesTest
{
protected:
    // The target folder and the day are set before FormShow, so the window opens on fixed values
    // instead of the machine's. The lambda records the folder instead of opening it and holds the
    // fixture's pointer, so the window must not outlive the test.
    std::unique_ptr<TfrmExportCltes> ventana()
    {
        dm->Pref.CopyTarget = destino;
        auto v = std::make_unique<TfrmExportCltes>();
        v->PonHoy(QDate(2024, 3, 10));
        v->abreCarpeta = [this](const QString &c) { abiertas << c; };
        v->FormShow();
        return v;
    }
    QStringList abiertas;
};

TEST_F(VentanaExportTest, AnOwnExportStoresTheNextDayAndTheNextOneListsOnlyLaterChanges)
{
    // Must be set before ventana(), because the window takes its starting date from it when shown.
    dm->Pref.FecUltExportCltes = QDate(2024, 2, 15);
    auto v = ventana();
    EXPECT_EQ(v->edFecha->text(), "15/02/2024");
    EXPECT_EQ(v->modelo()->rowCount(), 2) << "changed since 15/02: 10000001 and 10000004";
    // In incremental mode the name carries the date the changes are counted from; with all
    // customers selected it carries today's date.
    EXPECT_EQ(v->nombre(), "Exp_Usuarios_1_20240215.csv");
    v->optAllCltes->setChecked(true);
    EXPECT_EQ(v->modelo()->rowCount(), 4) << "never the general public";
    EXPECT_EQ(v->nombre(), "Exp_Usuarios_1_20240310.csv");
    v->chkExpFotos->setChecked(true);
    // The questions are queued before the click, in the order the window asks them, each with its
    // answer and a piece of its text.
    dialogos.esperaConfirma(true, "Se exportará la información de Usuarios al archivo: \r");
    dialogos.esperaConfirma(true, "¿ Abrir carpeta ?");
    ASSERT_TRUE(v->btExportClick());
    EXPECT_EQ(lee(destino + "/Exp_Usuarios_1_20240310.csv"), lee(golden("Exp_Usuarios_1_20240310.csv")));
    EXPECT_EQ(lee(destino + "/Exp_Usuarios_1_20240310.fot"), lee(golden("Exp_Usuarios_1_20240310.fot")));
    EXPECT_TRUE(dialogos.textos().last().contains(
        "El archivo se generó correctamente.\r\rSe incluyeron las Fotos e Imagenes.\rUbicación: "));
    EXPECT_EQ(abiertas, QStringList{destino});
    // The day after the export is stored: exported on the 10th, the next list starts on the 11th.
    // That is why 10000004, changed on the 10th, drops out below.
    EXPECT_EQ(v->edFecha->text(), "11/03/2024");
    EXPECT_EQ(TIniFile(pravedb()).ReadString("Control", "FecUltExportCltes", ""), "11/03/2024");
    EXPECT_TRUE(avisos.contains("Cambio en Prefer"));

    // The next incremental export: 10000004, changed on the 10th, is no longer listed.
    v->optAct->setChecked(true);
    EXPECT_EQ(v->modelo()->rowCount(), 0);
    dialogos.verifica();
}

TEST_F(VentanaExportTest, RefusalsAndTheNotesOfTheClosingNotice)
{
    auto v = ventana();
    // Nothing changed since today: the empty list is refused.
    v->edFecha->setText("11/03/2024");
    v->FiltraUsuarios();
    EXPECT_FALSE(v->btExportClick());
    EXPECT_EQ(dialogos.mensajes().last(), "La lista no contiene Usuarios,\rutilice otro criterio de selección.");

    // A full target for the images: the first failed copy stops them with its note.
    v->optAllCltes->setChecked(true);
    v->chkExpFotos->setChecked(true);
    // A folder with content stands where the picture should be copied, so the copy fails on any
    // machine without filling a disk.
    QDir().mkpath(destino + "/Imagenes/10000001_1.jpg/lleno");
    dialogos.esperaConfirma(true, "Se exportará");
    dialogos.esperaConfirma(false, "¿ Abrir carpeta ?");
    // Failed pictures do not undo the export: the click still succeeds and only the closing notice
    // tells of them.
    ASSERT_TRUE(v->btExportClick());
    EXPECT_TRUE(dialogos.textos().last().contains(
        "\r\rAlgunas Fotos e Imagenes no se incluyeron\rverifique el espacio en el disco destino.\rUbicación: "));

    // CNBV: the note on providers; answering No to the question writes nothing.
    v->optFormatoCNBV->setChecked(true);
    EXPECT_FALSE(v->chkExpFotos->isEnabled());
    EXPECT_EQ(v->nombre(), "BD_Usuarios_1_20240310.csv");
    dialogos.esperaConfirma(false, "Se exportará");
    EXPECT_FALSE(v->btExportClick());
    EXPECT_FALSE(QFile::exists(destino + "/BD_Usuarios_1_20240310.csv"));
    dialogos.esperaConfirma(true, "Se exportará");
    dialogos.esperaConfirma(false, "\r\rNo se agregaron Proveedores.\rUbicación: ");
    EXPECT_TRUE(v->btExportClick());

    // EBR over a period: a wrong final date is refused before anything is asked.
    v->OptEBR->setChecked(true);
    v->chkPeriodo->setChecked(true);
    EXPECT_TRUE(v->edFecFin->isEnabled());
    // With no dates typed, the period runs from the first of the month to today, 1 to 10 March.
    EXPECT_EQ(v->nombre(), "EBR_Usuarios_1_20240301_20240310.csv");
    v->edFecFin->setText("31/02/2024");
    EXPECT_FALSE(v->btExportClick());
    EXPECT_EQ(dialogos.mensajes().last(), "Debe escribir una Fecha Final correcta.");
    dialogos.verifica();
}

} // namespace
