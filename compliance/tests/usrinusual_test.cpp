// The unusual-operation capture on a started data module, with a clock of the test's own: the
// automatic countdown and its row, the options' effects, the blocked person's notice, the
// refusals by hand, the unknown customer, the officer's mail and the two callers it serves.

#include "compliance/lists/detecciones.h"
#include "compliance/servicioscumplimiento.h"
#include "compliance/usrinusual.h"
#include "core/serviciospld.h"
#include "core/tests/datamaintest.h"
#include "shell/mensaje.h"
#include "shell/tests/catalogo_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

const QString kCliente = QStringLiteral("10000123");
// A fixed moment makes the saved dates predictable: FecDict must be 17 May 2024 and the notice's
// formula Date(2024,5,17).
const QDateTime kMomento(QDate(2024, 5, 17), QTime(11, 30, 0));

// Stands in for the printer: it keeps each notice for the test to inspect and reports success.
class Avisos : public RegistroInusual::Impresion
{
public:
    QList<RegistroInusual::Aviso> trabajos;
    bool imprime(TdmMain &, const RegistroInusual::Aviso &a) override
    {
        trabajos << a;
        return true;
    }
};

// AgregaUsuario is static and returns only a bool, so a test reaches the window it opened by
// looking through the visible top-level widgets. Gives null when there is none.
TfrmUsrInusual *ventanaAbierta()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<TfrmUsrInusual *>(w); v && v->isVisible())
            return v;
    return nullptr;
}

// Replaces what the capture would take from outside (mail, printing, clock and the reason prompt)
// with members of this fixture, so that a test runs without a user and can read back what was
// sent, printed or asked.
class UsrInusualTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->EmpresaActiva = 1;
        // The company row may already exist, so it is inserted only when missing. The UPDATE that
        // follows sets its name and the officer's address in either case.
        if (cuenta("tEmpresa", "NumEmp = 1") == 0)
            inserta("tEmpresa", {{"NumEmp", 1}, {"Empresa", "CASA DE CAMBIO UNO"}});
        dm->dbMain().exec("UPDATE tEmpresa SET Empresa = ?, eMailOficial = ? WHERE NumEmp = 1",
                          {"CASA DE CAMBIO UNO", "oficial@casa.mx"});
        inserta("tCliente", {{"NumEmp", 1},
                             {"ClaveCliente", kCliente},
                             {"Nombre", "JUAN"},
                             {"ApellidoPaterno", "PEREZ"},
                             {"ApellidoMaterno", ""},
                             {"RFC", "PEPJ800101AAA"}});
        dm->Pref.DirMail = "caja@casa.mx";
        dm->Pref.SMTPDir = "127.0.0.1";
        dm->Pref.PassFrom = "x";
        DataMain::instalaEnvioCorreo(&correo);
        RegistroInusual::instalaImpresion(&impresos);
        // Time advances only when it is read, 250 ms per reading, so the countdown does not depend
        // on the machine's speed: three seconds go by in 12 readings.
        TfrmUsrInusual::ponReloj({[] { return kMomento; }, [this] { return milis += 250; }});
        // Replaces the reason prompt. It notes "title|message" in preguntas and answers with
        // respuestaMotivo; while that is empty it acts as a cancelled prompt and leaves texto
        // untouched.
        TfrmUsrInusual::ponPideMotivo(
            [this](QString &texto, const QString &titulo, const QString &mensaje, const QString &) {
                preguntas << titulo + u'|' + mensaje;
                const bool acepta = respuestaMotivo.has_value();
                if (acepta)
                    texto = *respuestaMotivo;
                // The step is queued, not called, so that it runs after this prompt has returned
                // to the window. The window is looked up at that point and the step is skipped if
                // it is no longer visible.
                if (despuesDelMotivo)
                    QTimer::singleShot(0, [this] {
                        if (TfrmUsrInusual *w = ventanaAbierta())
                            despuesDelMotivo(*w);
                    });
                return acepta;
            });
    }
    void TearDown() override
    {
        // The clock and the prompt hold this fixture's address, and the mail and print hooks point
        // at its members, so all four are withdrawn before the fixture is destroyed.
        TfrmUsrInusual::ponReloj({});
        TfrmUsrInusual::ponPideMotivo({});
        RegistroInusual::instalaImpresion(nullptr);
        DataMain::instalaEnvioCorreo(nullptr);
        CatalogoTest::TearDown();
    }
    // Reads one column of the newest row, the one with the highest NoRelevan. The column name goes
    // into the SQL text because a name cannot be bound as a parameter.
    QVariant alerta(const char *campo)
    {
        return dm->dbMain().scalar(
            QStringLiteral("SELECT %1 FROM tRelevan ORDER BY NoRelevan DESC LIMIT 1").arg(campo));
    }

    dmtest::CorreoGrabado correo;
    Avisos impresos;
    qint64 milis = 0;
    QStringList preguntas;
    std::optional<QString> respuestaMotivo;
    std::function<void(TfrmUsrInusual &)> despuesDelMotivo;
};

TEST_F(UsrInusualTest, AutomaticoDe24HorasGrabaTrasTresSegundosSinRepetirLaLeyenda)
{
    // The legend is added only when missing: "ALERTA EN LISTA" becomes "ALERTA EN LISTA REPORTE 24
    // HORAS", while the second text already ends that way and is saved as it came.
    for (const QString &observacion : {QStringLiteral("ALERTA EN LISTA"), QStringLiteral("ALERTA REPORTE 24 HORAS")}) {
        // The clock's count is put back to zero so that the limits below measure this capture
        // alone.
        milis = 0;
        EXPECT_TRUE(TfrmUsrInusual::AgregaUsuario(kCliente, true, observacion, "COINCIDE CON LISTA", 1, false));
        // With steps of 250 ms, the two limits accept 3000, 3250 or 3500, that is, 12 to 14
        // readings of the clock.
        EXPECT_GE(milis, 3000) << "saved once three seconds had gone";
        EXPECT_LT(milis, 3600);
        EXPECT_EQ(frmMensaje()->pnMensaje->text(), "Agregando Operación Inusual (0)...");
        EXPECT_EQ(alerta("Observaciones").toString(),
                  observacion.endsWith("24 HORAS") ? observacion : observacion + " REPORTE 24 HORAS");
    }
    EXPECT_EQ(cuenta("tRelevan"), 2);
    EXPECT_EQ(alerta("TipoRelev").toString(), "I");
    EXPECT_EQ(alerta("SubTipoRelev").toInt(), 3);
    EXPECT_TRUE(alerta("Es24Horas").toBool());
    EXPECT_TRUE(alerta("Reportar").toBool());
    EXPECT_TRUE(alerta("Reportada").toBool());
    EXPECT_FALSE(alerta("Sistema").toBool());
    EXPECT_EQ(alerta("FecDict").toDate(), kMomento.date());
    EXPECT_EQ(alerta("Motivo").toString(), "COINCIDE CON LISTA");
    // Class 1 prints no notice; the next test shows that class 2 does, unless the person is a
    // related one.
    EXPECT_TRUE(impresos.trabajos.isEmpty());
    EXPECT_TRUE(bitacora().filter("tRelevan").size() == 2);

    ASSERT_EQ(correo.enviados.size(), 2) << "the officer is told of each";
    const DataMain::Correo &c = correo.enviados.last();
    EXPECT_EQ(c.destinatario, "oficial@casa.mx");
    EXPECT_EQ(c.asunto, "Tavrin - Deteccion Operacion.");
    EXPECT_TRUE(c.cuerpo.contains("Usuario: (10000123) JUAN PEREZ"));
    EXPECT_TRUE(c.cuerpo.contains("Registrada por: ADMIN"));
}

TEST_F(UsrInusualTest, LaPersonaBloqueadaQueNoEsRelacionadaLlevaSuAvisoImpresoEnDosCopias)
{
    EXPECT_TRUE(TfrmUsrInusual::AgregaUsuario(kCliente, true, "EN LISTA", "LISTA DE BLOQUEADOS", 2, false));
    EXPECT_TRUE(alerta("Sistema").toBool());
    // The leading space matters: the legend is joined to the observation, not put in its place.
    EXPECT_TRUE(alerta("Observaciones").toString().endsWith(" LISTA DE PERSONAS BLOQUEADAS"));
    ASSERT_EQ(impresos.trabajos.size(), 1);
    const RegistroInusual::Aviso &a = impresos.trabajos.first();
    EXPECT_EQ(a.plantilla, "avisolstblq.Rpt");
    EXPECT_EQ(a.componente, "rptEscritos");
    EXPECT_EQ(a.copias, 2);
    // The month and day go without a leading zero.
    EXPECT_TRUE(a.formulas.contains("FechaDetec = Date(2024,5,17)"));
    EXPECT_TRUE(a.formulas.contains("Empresa = 'CASA DE CAMBIO UNO'"));
    // The order counts, since the values carry no names: first the company, then the customer key.
    EXPECT_EQ(a.parametros, (QVariantList{1, kCliente}));

    EXPECT_TRUE(TfrmUsrInusual::AgregaUsuario(kCliente, true, "EN LISTA", "PERSONA RELACIONADA", 2, true));
    // The count is still the 1 left by the first capture, while tRelevan does gain its second row.
    EXPECT_EQ(impresos.trabajos.size(), 1) << "a related person's row prints nothing";
    EXPECT_EQ(cuenta("tRelevan"), 2);
}

TEST_F(UsrInusualTest, PorManoSinMotivoOCerrandoNoSeGrabaNada)
{
    // respuestaMotivo is empty here, so the prompt counts as cancelled. Adding then only brings
    // the warning and leaves the window open; closing it is what ends the call, with false.
    despuesDelMotivo = [](TfrmUsrInusual &w) {
        EXPECT_TRUE(w.btAgregar->isVisible());
        w.btAgregarClick();
        w.btCerrarClick();
    };
    EXPECT_FALSE(TfrmUsrInusual::AgregaUsuario(kCliente, false, {}, {}, 0, false));
    ASSERT_EQ(preguntas.size(), 1);
    EXPECT_EQ(preguntas[0], "Registrar Motivo|\rSe va a agregar al Usuario:\r\rJUAN PEREZ\r\ra las Operaciones "
                            "Inusuales para Reportar.");
    EXPECT_EQ(dialogos.mensajes(), QStringList{"Debe registrar el Motivo\rpor él que se Considera como Operación "
                                               "Inusual."});
    EXPECT_EQ(cuenta("tRelevan"), 0);
    EXPECT_TRUE(correo.enviados.isEmpty());
}

TEST_F(UsrInusualTest, LaOpcionDeSesentaDiasFijaLaDescripcionYNoSeReporta)
{
    respuestaMotivo = QStringLiteral("CAMBIO DE PATRON");
    // The option is ticked before adding, because the click saves the row and ends the capture.
    despuesDelMotivo = [](TfrmUsrInusual &w) {
        w.optPosibleInusual->setChecked(true);
        w.btAgregarClick();
    };
    EXPECT_TRUE(TfrmUsrInusual::AgregaUsuario(kCliente, false, {}, {}, 0, false));
    // The description comes from the option: the caller passed an empty observation.
    EXPECT_EQ(alerta("Observaciones").toString(),
              "DETECCION DE POSIBLE OPERACION INUSUAL A PARTIR DE ANALISIS DE USUARIO");
    EXPECT_EQ(alerta("SubTipoRelev").toInt(), 8);
    EXPECT_FALSE(alerta("Reportada").toBool());
    EXPECT_FALSE(alerta("Reportar").toBool());
    // Unlike the automatic 24-hour row, which takes the clock's date, this one is saved with no
    // FecDict.
    EXPECT_TRUE(alerta("FecDict").isNull());
    EXPECT_EQ(alerta("Motivo").toString(), "CAMBIO DE PATRON");
}

TEST_F(UsrInusualTest, AutomaticoSinClienteOSinMotivoNoSeQuedaEsperando)
{
    // A key that is not in the active company: a warning naming it, and the caller goes on.
    EXPECT_FALSE(TfrmUsrInusual::AgregaUsuario("99999999", true, "EN LISTA", "MOTIVO", 1, false));
    // Stops here if the list is empty, since the next line reads its first element.
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_TRUE(dialogos.mensajes()[0].contains("99999999"));

    // No reason: the buttons and the prompt, as by hand.
    respuestaMotivo = QStringLiteral("LO INDICA EL OFICIAL");
    // A reason of two blanks counts as none, so even an automatic call waits for the user. Class 1
    // still preselects the 24-hour option, which is why the row ends up with subtype 3.
    despuesDelMotivo = [](TfrmUsrInusual &w) {
        EXPECT_TRUE(w.btAgregar->isVisible());
        EXPECT_TRUE(w.optOp24Horas->isChecked());
        w.btAgregarClick();
    };
    EXPECT_TRUE(TfrmUsrInusual::AgregaUsuario(kCliente, true, "EN LISTA", "  ", 1, false));
    EXPECT_EQ(preguntas.size(), 1);
    EXPECT_EQ(alerta("Motivo").toString(), "LO INDICA EL OFICIAL");
    EXPECT_EQ(alerta("SubTipoRelev").toInt(), 3);
}

// Both callers must end in the same capture: each call below adds one row to tRelevan.
TEST_F(UsrInusualTest, LaDeteccionYLasVentanasDeClientesCapturanPorLaVentana)
{
    AltaInusualVentana alta;
    ServiciosCumplimiento servicios;
    Detecciones::AltaInusual::instala(&alta);
    ServiciosPLD::instala(&servicios);
    EXPECT_TRUE(Detecciones::AltaInusual::actual()->AgregaUsuario(kCliente, true, "EN LISTA", "M", 0, false));
    EXPECT_TRUE(ServiciosPLD::actual().AgregaUsuario(*dm, kCliente, true, "EN LISTA", "M", 0, false));
    // Both objects are locals of this test, so they are withdrawn before they go out of scope.
    Detecciones::AltaInusual::instala(nullptr);
    ServiciosPLD::instala(nullptr);
    EXPECT_EQ(cuenta("tRelevan"), 2);
    // Class 0 saves an automatic row without the 24-hour mark.
    EXPECT_FALSE(alerta("Es24Horas").toBool());
}

TEST_F(UsrInusualTest, LasImagenesSeBuscanSoloEnSuCarpeta)
{
    dm->RutaImagenes = "/datos/Imagenes";
    // Stored names use backslashes: "\Fotos\123.JPG" loses its leading one and is joined to
    // RutaImagenes with forward slashes. An empty name gives the default photo or signature
    // according to foto, and a name that climbs out with ".." gives the default too.
    const struct
    {
        const char *guardado;
        bool foto;
        const char *ruta;
    } casos[] = {{"\\Fotos\\123.JPG", true, "/datos/Imagenes/Fotos/123.JPG"},
                 {"firma 123.bmp", false, "/datos/Imagenes/firma 123.bmp"},
                 {"", true, "/datos/Imagenes/Foto_Cred.bmp"},
                 {"", false, "/datos/Imagenes/Firma_Gen.bmp"},
                 {"..\\..\\etc\\passwd", true, "/datos/Imagenes/Foto_Cred.bmp"}};
    for (const auto &c : casos)
        EXPECT_EQ(RegistroInusual::RutaImagen(*dm, c.guardado, c.foto), c.ruta) << c.guardado;
}

} // namespace
