// The relevant-operations file: the period's name and text, the US-dollar cash purchases left
// out, the zero record, and the merge of a branch's file that keeps its bytes.
#include "common/testing/scripteddialogs.h"
#include "compliance/reports/opsrelev.h"
#include "compliance/reports/relevantes.h"
#include "compliance/reports/revisioninusuales.h"
#include "cumplimiento_fixture.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

namespace {

// The file is opened without text translation, so CR LF and bytes above 127 reach the disk as
// given. A failed ASSERT leaves only this helper, and the calling test goes on.
void escribe(const QString &ruta, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a comparison with expected content fails without
// a crash. It can't tell a missing file from an empty one.
QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class RelevantesTest : public cumtest::CumplimientoTest
{
protected:
    void SetUp() override
    {
        CumplimientoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The registration ABC12 becomes part of the file's name, which archivo() spells out.
        ejecuta("UPDATE tEmpresa SET RegistroCC = 'ABC12' WHERE NumEmp = 1");
        // Currency 2 is replaced by the euro so the tests have a known currency that is not the
        // dollar beside currency 1.
        ejecuta("DELETE FROM tDivisas WHERE NumeroDivisa = 2");
        ejecuta("INSERT INTO tDivisas (NumeroDivisa, Divisa, Simbolo, ClaveGrupo) VALUES (2, 'Euro', 'EUR', '1000')");
    }
    // The folio is 500 plus the alert number, so a record in the file can be traced to its alert:
    // alert 2 has folio 502 and appears as 0000000000000502.
    void relevante(int no, int divisa, const char *tipoOp, const char *fecha)
    {
        ejecuta("INSERT INTO tRelevan (NoRelevan, NumEmp, Tipo, Folio, Fecha, NumeroDivisa, Cantidad, ClaveEmp, "
                "TipoRelev, SubTipoRelev, TipoOperacion) VALUES (?, 1, 'C', ?, ?, ?, 9000, 'ANA', 'R', 1, ?)",
                {no, 500 + no, QString::fromLatin1(fecha), divisa, QString::fromLatin1(tipoOp)});
    }
    // The name is 1, the registration ABC12, then 2312 for December 2023, the last month of the
    // quarter, and the extension.
    QString archivo() const { return QDir(dm->RutaArchTexto).filePath(QStringLiteral("1ABC122312.002")); }
    // The window at full access, on 1 February 2024, shown and active.
    std::unique_ptr<TfrmOpsRelev> abreVentana()
    {
        dm->NivelEmpActual = 0;
        auto v = std::make_unique<TfrmOpsRelev>();
        // The date is set before the window is shown, so it opens on the quarter of that day,
        // January to March, whatever the real date is.
        v->PonHoy(QDate(2024, 2, 1));
        v->show();
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(v.get()));
        return v;
    }
    // Quarters count from 0, so 3 is October to December, and the run date of 1 February 2024 puts
    // that quarter in the past. The folder question comes last in a run, so a test must script the
    // earlier questions before calling this.
    bool genera(ScriptedDialogs &d, bool sinCompras)
    {
        d.esperaConfirma(false, QStringLiteral("¿ Abrir carpeta ?"));
        return Relevantes::Genera(*dm, 3, 2023, sinCompras, QDate(2024, 2, 1), nullptr, [](const QString &) {});
    }
};

TEST_F(RelevantesTest, ElTrimestreSinLasComprasDeDolaresYElRegistroEnCero)
{
    // Alert 1 is the dollar purchase (currency 1, type 03) that the option leaves out. Alert 2 has
    // another currency, alert 3 another type, and alert 4 falls after the quarter. The first file
    // therefore holds folios 502 and 503.
    relevante(1, 1, "03", "2023-11-10");
    relevante(2, 2, "04", "2023-12-01");
    relevante(3, 1, "04", "2023-12-31");
    relevante(4, 2, "04", "2024-01-05");
    ScriptedDialogs d;
    ScopedDialogService s(d);
    d.esperaConfirma(true, QStringLiteral("! No se incluiran las Compras en Efectivo con Dólares de USA ¡"));
    ASSERT_TRUE(genera(d, true));
    // Two records ending in a line feed split into three pieces, the last one empty.
    QList<QByteArray> lineas = lee(archivo()).split('\n');
    ASSERT_EQ(lineas.size(), 3);
    EXPECT_TRUE(lineas[0].startsWith("1;202312;000001;001002;"));
    // Alert 2 opens the file as record 000001, so the records are numbered by their place in the
    // file and not by alert number.
    EXPECT_TRUE(lineas[0].contains(";0000000000000502;"));
    EXPECT_TRUE(lineas[1].startsWith("1;202312;000002;"));
    EXPECT_TRUE(lineas[1].contains(";0000000000000503;"));

    d.esperaConfirma(true, QStringLiteral("será reemplazado"));
    ASSERT_TRUE(genera(d, false));
    // Without the option alert 1 comes back, which makes three records. Alert 4 stays out because
    // of its date.
    EXPECT_EQ(lee(archivo()).count('\n'), 3);

    // Only a dollar cash purchase in the quarter: the officer is told why it is empty.
    ejecuta("DELETE FROM tRelevan WHERE NoRelevan IN (2, 3)");
    d.esperaConfirma(true, QStringLiteral("Probablemente porque no está incluyendo"));
    d.esperaConfirma(true, QStringLiteral("será reemplazado"));
    ASSERT_TRUE(genera(d, true));
    EXPECT_EQ(lee(archivo()), QByteArray("0\r\n"));

    // A quarter still running is refused.
    EXPECT_FALSE(Relevantes::Genera(*dm, 3, 2023, false, QDate(2023, 11, 2)));
    EXPECT_TRUE(d.mensajes().last().startsWith(QStringLiteral("El Período seleccionado aun está Activo")));
}

TEST_F(RelevantesTest, LaIntegracionRenumeraElCampoTresYConservaLosDemasBytes)
{
    const QString principal = archivo();
    // The branch's file has the same name as the main one and differs only in its folder, so the
    // two can't be told apart by name.
    const QString sucursal = QDir(dm->RutaBaseDatos).filePath(QStringLiteral("suc/1ABC122312.002"));
    escribe(principal, "1;202312;000001;001002;089ABC12;X;\r\n");
    // The literal is split after \xD1 because the letter A is also a hexadecimal digit and would
    // be read as part of the escape. That byte followed by A is not valid UTF-8, so decoding and
    // encoding the line again would change it.
    escribe(sucursal, "1;202312;000001;001002;08911;PE\xD1"
                      "A; dos  espacios ;\r\n1;202312;000002;a;;;\r\n");
    QString error;
    int total = 0;
    QStringList avance;
    // The return value counts the records added and total counts those in the merged file: 1
    // already there plus 2 from the branch gives 3.
    EXPECT_EQ(Relevantes::Integra(principal, sucursal, error, total, [&](const QString &t) { avance << t; }), 2);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(avance, (QStringList{QStringLiteral("Leyendo el Archivo Principal: 1ABC122312.002..."),
                                   QStringLiteral("Leyendo el Archivo de Sucursal: 1ABC122312.002..."),
                                   QStringLiteral("Agregando el Archivo de Sucursal: 1ABC122312.002..."),
                                   QStringLiteral("Agregando el Registro No.: 000002..."),
                                   QStringLiteral("Agregando el Registro No.: 000003...")}));
    // The branch's records 000001 and 000002 become 000002 and 000003, continuing after the main
    // file's last. The lone byte, the double spaces and the empty fields come through untouched.
    EXPECT_EQ(lee(principal), QByteArray("1;202312;000001;001002;089ABC12;X;\r\n"
                                         "1;202312;000002;001002;08911;PE\xD1"
                                         "A; dos  espacios ;\r\n"
                                         "1;202312;000003;a;;;\r\n"));

    struct Caso
    {
        QByteArray principal, sucursal;
        const char *error;
    };
    // Either file may be empty or hold just the zero record, and each case stops the merge. The
    // main file is then reported as having errors, the branch's as having no records.
    for (const Caso &c : {Caso{"0\r\n", "1;x;000001;\r\n", "El Archivo Principal contiene errores"},
                          Caso{"", "1;x;000001;\r\n", "El Archivo Principal contiene errores"},
                          Caso{"1;x;000001;\r\n", "0\r\n", "no contiene registros"},
                          Caso{"1;x;000001;\r\n", "", "no contiene registros"}}) {
        escribe(principal, c.principal);
        escribe(sucursal, c.sucursal);
        EXPECT_EQ(Relevantes::Integra(principal, sucursal, error, total), 0);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        // A refused merge must leave the main file byte for byte as it was.
        EXPECT_EQ(lee(principal), c.principal);
    }
    // The main file under another spelling of its path is the same file.
    EXPECT_EQ(Relevantes::Integra(principal, dm->RutaArchTexto + QStringLiteral("/../ArchTexto//1ABC122312.002"), error,
                                  total),
              0);
    EXPECT_TRUE(error.startsWith(QStringLiteral("El Archivo de la Sucursal no puede ser el mismo")));

    // From the window's button: the branch's folder picked, the count told, no progress window left.
    escribe(principal, "1;202312;000001;\r\n");
    escribe(sucursal, "1;202312;000001;\r\n");
    ScriptedDialogs d;
    ScopedDialogService s(d);
    d.esperaArchivo(sucursal);
    // The quarter and year give the main file's name, and the scripted file dialog supplies the
    // branch's. The result is the number of records added.
    EXPECT_EQ(Relevantes::IntegraSucursal(*dm, 3, 2023, QDate(2024, 2, 1)), 1);
    EXPECT_EQ(d.mensajes(), QStringList{QStringLiteral("Se agregaron 1 operaciones.\r\rEl Archivo Principal quedó con "
                                                       "un total de 2 registros.")});
    EXPECT_FALSE(frmMensaje()->isVisible());
}

TEST(RelevantesBusqueda, IrALaOperacionPorSuPosicion)
{
    // The row wanted is the position less one, and -1 means that there is no row to go to. An
    // empty box or an empty list is passed over in silence.
    struct Caso
    {
        const char *texto;
        qint64 filas;
        int renglon;
        const char *mensaje; // nullptr: none
        bool limpia;
    };
    // 99999999999 does not fit in 32 bits, yet it is answered as a position not found and not as
    // text that is no number. Only real non-numbers, such as "dos", ask for the box to be cleared.
    const Caso casos[] = {
        {"2", 3, 1, nullptr, false},
        {" 3 ", 3, 2, nullptr, false},
        {"", 3, -1, nullptr, false},
        {"2", 0, -1, nullptr, false},
        {"dos", 3, -1, "Debe escribir un Número", true},
        {"0", 3, -1, "La Operación No.: 0 no se encuentra.", false},
        {"4", 3, -1, "La Operación No.: 4 no se encuentra.", false},
        {"99999999999", 3, -1, "La Operación No.: 99999999999 no se encuentra.", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        ScriptedDialogs d;
        ScopedDialogService s(d);
        // Reset for each case, so a value left by an earlier one cannot pass for this one's.
        bool limpia = false;
        EXPECT_EQ(Relevantes::Busca(QString::fromUtf8(c.texto), c.filas, limpia), c.renglon);
        EXPECT_EQ(d.mensajes(), c.mensaje ? QStringList{QString::fromUtf8(c.mensaje)} : QStringList());
        EXPECT_EQ(limpia, c.limpia);
    }
}

} // namespace

namespace {

TEST_F(RelevantesTest, LaVentanaNombraElArchivoDelTrimestreYGuardaLaCasillaAlCerrar)
{
    relevante(1, 1, "03", "2023-11-10");
    ScriptedDialogs d;
    ScopedDialogService s(d);
    const auto v = abreVentana();
    TfrmOpsRelev &ventana = *v;
    EXPECT_EQ(ventana.cbPeriodo->currentText(), u"ENERO-MARZO");
    // The window opened on the first quarter of 2024. Year and quarter are changed one after the
    // other, and the file name and the list must follow both.
    ventana.spYear->setValue(2023);
    ventana.cbPeriodo->setCurrentIndex(3);
    EXPECT_EQ(ventana.NombreArchivo(), u"1ABC122312.002");
    EXPECT_EQ(ventana.modelo()->rowCount(), 1);
    EXPECT_TRUE(ventana.lbInformacion->text().contains(QStringLiteral(" como Relevantes porque se reportan en las "
                                                                      "mayores a ")));
    ventana.grab().save(QStringLiteral(TAVRIN_BINARY_DIR "/opsrelev.png"));
    EXPECT_TRUE(ventana.isMaximized()) << "the offscreen screen is smaller than 1280x768";
    // Ticking the box is not what is checked here: the preference in memory and the ini file are
    // both read after the window closes.
    ventana.chkNoIncCompDlls->setChecked(true);
    ventana.close();
    EXPECT_EQ(dm->Pref.IncCompDllsRelev, 1);
    QFile ini(dm->RutaPravedb);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("IncCompDllsRelev=1"));
}

TEST_F(RelevantesTest, LaVentanaBuscaPorPosicionMuestraElDetalleYAbreAlUsuario)
{
    ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ClaveNacion, ClaveSector, "
            "ClaveRiesgo) VALUES (1, '00000007', 'Ana', 'Peña', '100', '1000', '100')");
    // The dates run from 11 to 13 November 2023, and only alert 2 is in euros. Positions and alert
    // numbers agree, so position 2 is alert 2.
    for (int no : {1, 2, 3})
        relevante(no, no == 2 ? 2 : 1, "03", ("2023-11-1" + QByteArray::number(no)).constData());
    // Only alert 2 gets a customer, a kind and a description, so labels still showing another row
    // would fail the checks below.
    ejecuta("UPDATE tRelevan SET ClaveCliente = '00000007', Tipo = 'V', Observaciones = 'VENTA MAYOR' "
            "WHERE NoRelevan = 2");
    ScriptedDialogs d;
    ScopedDialogService s(d);
    const auto v = abreVentana();
    TfrmOpsRelev &ventana = *v;
    // Keyboard focus works only in an active window. Without this wait, the focus checks below
    // could fail for reasons unrelated to the window's code.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    ventana.spYear->setValue(2023);
    ventana.cbPeriodo->setCurrentIndex(3);
    ASSERT_EQ(ventana.modelo()->rowCount(), 3);
    EXPECT_EQ(ventana.Actual(), 1);

    // Enter in the box goes to the second row and gives the grid the focus.
    ventana.edIrA->setFocus();
    QTest::keyClicks(ventana.edIrA, QStringLiteral("2"));
    QTest::keyClick(ventana.edIrA, Qt::Key_Return);
    EXPECT_TRUE(d.mensajes().isEmpty());
    EXPECT_EQ(ventana.Actual(), 2);
    EXPECT_EQ(QApplication::focusWidget(), ventana.grdRelevan);
    EXPECT_EQ(ventana.lbUsuario->text(), u"Ana Peña");
    EXPECT_EQ(ventana.lbNoUsuario->text(), u"00000007");
    EXPECT_EQ(ventana.lbTipo->text(), u"VENTA");
    EXPECT_EQ(ventana.lbFolio->text(), u"502");
    EXPECT_EQ(ventana.lbDivisa->text(), u"Euro");
    EXPECT_EQ(ventana.lbCantidad->text(), u"9,000.00");
    EXPECT_EQ(ventana.lbFecha->text(), u"12/11/2023");
    EXPECT_EQ(ventana.mmDescripcion->toPlainText(), u"VENTA MAYOR");
    // The grid shows the currency's symbol, while the detail label above shows its name.
    EXPECT_EQ(ventana.modelo()->index(1, 7).data().toString(), u"EUR");
    ventana.grab().save(QStringLiteral(TAVRIN_BINARY_DIR "/opsrelev_detalle.png"));

    // A position beyond the list: told, the box keeps the focus.
    ventana.edIrA->setText(QStringLiteral("9"));
    QTest::mouseClick(ventana.btBuscar, Qt::LeftButton);
    EXPECT_EQ(d.mensajes().value(0), u"La Operación No.: 9 no se encuentra.");
    // The failed search does not move the current row off alert 2.
    EXPECT_EQ(ventana.Actual(), 2);

    QStringList abiertos;
    // The function set here replaces the opening of the customer and notes the key it is given. It
    // holds a reference to a local list, so it must be cleared before the test ends.
    RevisionInusuales::PonLocalizaUsuario([&](const QString &clave) { abiertos << clave; });
    QTest::mouseClick(ventana.btSelClte, Qt::LeftButton);
    RevisionInusuales::PonLocalizaUsuario({});
    EXPECT_EQ(abiertos, QStringList{QStringLiteral("00000007")});

    // The one exchange house stays chosen and its click reads the period again.
    QTest::mouseClick(ventana.optSelCC, Qt::LeftButton);
    EXPECT_TRUE(ventana.optSelCC->isChecked());
    EXPECT_EQ(ventana.Actual(), 1);
}

} // namespace
