// The compliance parameters: the checks of "&Aceptar", what the save writes to the dollar
// row and the settings file (the password protected, every change journalled without it),
// the level that may open the windows, the risk matrix's scores and places, and the risk
// levels of the system that stay as they are.

#include "common/inifile.h"
#include "compliance/nivriesgo.h"
#include "compliance/parametrospld.h"
#include "compliance/parampld.h"
#include "platform/clavesinstalacion.h"
#include "shell/comandos.h"
#include "shell/tests/catalogo_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

using ParametrosPLD::Aceptado;
using ParametrosPLD::Captura;
using ParametrosPLD::Rechazo;

// A capture that passes every check: the limits of a small branch and the defaults.
Captura valida()
{
    // The amounts hold the order the checks ask for: the reminder of 2000 lies between the
    // identification limit of 1000 and the reporting limit of 7500. Tests alter a field or two of
    // this capture, so a change to these amounts can turn an accepted case into a refused one.
    Captura c;
    c.limIdent = QStringLiteral("1000");
    c.alertaIdent = QStringLiteral("2000");
    c.consInu = QStringLiteral("500");
    c.limRelInu = QStringLiteral("7500");
    c.limMax = QStringLiteral("10000");
    c.porcPIni = QStringLiteral("30");
    c.porcPromClte = QStringLiteral("300");
    c.puntRsRef = QStringLiteral("5");
    c.pInu = QStringLiteral("60");
    c.rInu = QStringLiteral("3");
    c.rPreoc = QStringLiteral("3");
    c.recorDocExp = QStringLiteral("30");
    c.recorIdent = QStringLiteral("30");
    return c;
}

class ParamPLDTest : public cattest::CatalogoTest
{
protected:
    // Opens the file anew on each call, so the answer is what the save left on disk and not what
    // dm->Pref holds in memory. An absent key reads as an empty string.
    QString control(const QString &clave) const
    {
        return TIniFile(pravedb()).ReadString(QStringLiteral("Control"), clave, QString());
    }
    // The column name is pasted into the statement because a bound parameter cannot stand for an
    // identifier; pass literals from the tests and nothing else.
    QVariant dolar(const char *campo)
    {
        return dm->dbMain().scalar(QStringLiteral("SELECT %1 FROM tDivisas WHERE NumeroDivisa = 1").arg(campo));
    }
    // A file that cannot be opened reads as empty text. A check that something is absent would
    // then pass by itself, so pair it with one that finds an expected entry, as the save test
    // does.
    QString ajustes() const
    {
        QFile f(ParametrosPLD::ArchivoAjustes(*dm, QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

// Runs the rules through Valida alone, with no window and no database. A refusal carries the
// message and the name of the control at fault, and both are compared.
TEST(ParametrosPLDReglas, LosValoresFueraDeSuRangoSeRechazanConSuMensajeYCampo)
{
    struct Caso
    {
        const char *nombre;
        std::function<void(Captura &)> cambia;
        const char *mensaje; // empty: accepted
        const char *campo;
    };
    // Both ends of the reminder's range are allowed: 1000 and 7,500.00 pass, while 999.99 and
    // 7500.01 fail, and the comma shows that thousands separators are read. Some values are
    // checked only under their switch: the days of unusual operations matter when the month box is
    // off, and the report days "x" is refused with the reminder on but accepted with it off.
    const QList<Caso> casos{
        {"porcentaje 35", [](Captura &c) { c.porcPIni = "35"; },
         "Los únicos valores permitidos en el\rporcentaje de variación\rpara comparar el Perfil Inicial,\rson: 10, 20, "
         "30, 40 o 50",
         "edPorcPIni"},
        {"porcentaje 50", [](Captura &c) { c.porcPIni = "50"; }, "", ""},
        {"porcentaje vacío", [](Captura &c) { c.porcPIni = ""; },
         "Debe registrar un porcentaje de variación\rpara comparar el Perfil Inicial.\r\r(Valores permitidos: 10, 20, "
         "30, 40 o 50)",
         "edPorcPIni"},
        {"recordatorio igual a la identificación", [](Captura &c) { c.alertaIdent = "1000"; }, "", ""},
        {"recordatorio igual al relevante", [](Captura &c) { c.alertaIdent = "7,500.00"; }, "", ""},
        {"recordatorio un centavo abajo", [](Captura &c) { c.alertaIdent = "999.99"; },
         "El valor del Límite para enviar Recordatorio para\rexigir Copia de la Identificación\rdebe estar entre el "
         "Límite para Exigir Identificaión\rpara registrar en el sistema y el Límite para\rreportar Relevantes o "
         "Inusuales por Acumulación",
         "edAlertaIdent"},
        {"recordatorio un centavo arriba", [](Captura &c) { c.alertaIdent = "7500.01"; },
         "El valor del Límite para enviar Recordatorio para\rexigir Copia de la Identificación\rdebe estar entre el "
         "Límite para Exigir Identificaión\rpara registrar en el sistema y el Límite para\rreportar Relevantes o "
         "Inusuales por Acumulación",
         "edAlertaIdent"},
        {"identificación negativa", [](Captura &c) { c.limIdent = "-1"; },
         "El Límite para Exigir la Identificación\rno puede ser negativo.", "edLimIdent"},
        {"considerar no numérico", [](Captura &c) { c.consInu = "abc"; },
         "El Límite a considerar para Posibles\rOperaciones Inusuales\rdebe ser numérico.", "edConsInu"},
        {"días con el mes apagado", [](Captura &c) { c.opsInuMes = false, c.diasInu = "-2"; },
         "Los días para detectar Ops. Inusuales debe ser mayor o igual que 0.", "edDiasInu"},
        {"puntuación 11", [](Captura &c) { c.puntRsRef = "11"; },
         "El Valor de Referencia para la Puntuación del\rGrado de Riesgo debe ser de 0 a 10.", "edPuntRsRef"},
        {"días de reporte de inusuales", [](Captura &c) { c.rInu = "x"; },
         "Los días para generar el reporte de  Ops. Inusuales debe ser numérico.", "edRInu"},
        {"sin días con el recordatorio apagado", [](Captura &c) { c.recorOp = false, c.rInu = "x"; }, "", ""},
        {"usuario de QeQ vacío en producción", [](Captura &c) { c.buscarQeQ = true; },
         "Deberá asignar un valor al campo Usuario asignado por Quién es Quién.", "edUserQeQ"},
    };
    // Left at its defaults on purpose: the last case needs them to demand a user as soon as
    // buscarQeQ is on. The next test sets SvrQeQ to 0 to get the other behaviour.
    const Preferencias pref;
    for (const Caso &caso : casos) {
        // A fresh capture for each case keeps one case's change from leaking into the next.
        Captura c = valida();
        caso.cambia(c);
        const auto r = ParametrosPLD::Valida(c, pref);
        // get_if gives null when the result holds Aceptado, so a null pointer here means the
        // capture was accepted.
        const auto *rechazo = std::get_if<Rechazo>(&r);
        if (QByteArray(caso.mensaje).isEmpty()) {
            EXPECT_EQ(rechazo, nullptr) << caso.nombre << ": " << (rechazo ? rechazo->texto.toStdString() : "");
        } else {
            // Must be an ASSERT, since the next lines read through the pointer. It ends the whole
            // test, so the cases after a wrongly accepted one are not run.
            ASSERT_NE(rechazo, nullptr) << caso.nombre;
            // The messages hold accented letters and \r line breaks; both are part of the
            // comparison, so rewording or re-wrapping a message breaks its case.
            EXPECT_EQ(rechazo->texto, QString::fromUtf8(caso.mensaje)) << caso.nombre;
            EXPECT_EQ(rechazo->campo, QString::fromLatin1(caso.campo)) << caso.nombre;
        }
    }
}

// Each switch below is paired with a typed value that must be ignored, and the typed value differs
// from the stored one, so a rule that let it through would show.
TEST(ParametrosPLDReglas, LasOpcionesFijanLosValoresQueNoSeEscriben)
{
    Captura c = valida();
    // With unPorc off the typed 25 is dropped: PorcPromClte becomes 300 and NivelUnPorc 0.
    c.unPorc = false;
    c.porcPromClte = "25";
    // With the month box on the typed 9 is dropped and DiasOpsInu is stored as 5.
    c.opsInuMes = true;
    c.diasInu = "9";
    // The first switch rules the second: perIniIdent is on, yet PedirPerfilIni is stored as 0
    // because no initial profile is created.
    c.creaPerfilIni = false;
    c.perIniIdent = true;
    // With the reminder off, the typed 1 gives way to 60 in DiaPInu.
    c.recorOp = false;
    c.pInu = "1";
    // Same pattern: the typed 2 gives way to 30 in VencExp.
    c.recorExpedientes = false;
    c.recorDocExp = "2";
    // Two boxes share one stored number; both on give an AddDeclaraCV of 3.
    c.decEnCed = true;
    c.declara = true;
    // Test mode of the PEP service: the account is taken as typed, box or no box.
    Preferencias pref;
    pref.SvrQeQ = 0;
    // The blanks around the user and the password are there to be trimmed, as the checks on UsrQeQ
    // and PassQeQ expect.
    c.usrQeQ = " usuario ";
    c.cveQeQ = " clave ";
    const auto r = ParametrosPLD::Valida(c, pref);
    ASSERT_TRUE(std::holds_alternative<Aceptado>(r));
    // This reference points into r, so r must stay alive and unchanged while it is used; the
    // second run below stores its result in another variable.
    const Preferencias &p = std::get<Aceptado>(r).pref;
    EXPECT_EQ(p.PorcPromClte, 300);
    EXPECT_EQ(p.NivelUnPorc, 0);
    EXPECT_EQ(p.DiasOpsInu, 5);
    EXPECT_EQ(p.PedirPerfilIni, 0);
    EXPECT_EQ(p.DiaPInu, 60);
    EXPECT_EQ(p.VencExp, 30);
    EXPECT_EQ(p.AddDeclaraCV, 3);
    EXPECT_EQ(p.UsrQeQ, "usuario");
    EXPECT_EQ(p.PassQeQ, "clave");
    // Nothing but the server mode changes. The account is still typed in the capture, and the box
    // was not switched on, so the blank password must come from the rule.
    pref.SvrQeQ = 1;
    const auto produccion = ParametrosPLD::Valida(c, pref);
    EXPECT_EQ(std::get<Aceptado>(produccion).pref.PassQeQ, QString()) << "production, box off: stored empty";
}

// Follows one save through the window: a refusal, the corrected save, then its traces in the
// dollar row, the settings file, the values in memory, the notices, the log and the journal of
// settings.
TEST_F(ParamPLDTest, AceptarEscribeLimitesYClavesAvisaATodosYAnotaCadaCambioSinLaClave)
{
    TfrmParamPLD w;
    w.show();
    EXPECT_TRUE(w.chkDllsXValor->isHidden());
    EXPECT_EQ(w.edCveQeQ->echoMode(), QLineEdit::Password);
    // Enter walks the limits and goes on to the next page's first control, skipping the hidden days.
    QTest::keyClick(w.edLimMax, Qt::Key_Return);
    EXPECT_EQ(w.pcParametros->currentWidget(), w.tsParametros);
    EXPECT_EQ(w.focusWidget(), w.chkPedAut);
    QTest::keyClick(w.chkOpsInuMes, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.edPorcPIni) << "the days are off while the month box is on";
    w.edLimIdent->setText("1000");
    w.edAlertaIdent->setText("1000");
    w.edLimRelInu->setText("7500");
    w.edPorcPIni->setText("35");
    // The refused save returns false, brings forward the page that holds the field and puts the
    // focus on it. The field is the one Valida names in campo.
    EXPECT_FALSE(w.btAceptaClick());
    EXPECT_EQ(w.pcParametros->currentWidget(), w.tsInusuales);
    EXPECT_EQ(w.focusWidget(), w.edPorcPIni);
    w.edPorcPIni->setText("50");
    // Choosing the levels makes the typed 12 irrelevant, so 300 is what reaches the file.
    w.optNiveles->setChecked(true);
    w.edPorcPromClte->setText("12");
    w.chkOpsInuMes->setChecked(true);
    // click() toggles the box from the state loaded and emits clicked, which setChecked() does
    // not. The outcome therefore depends on how the box starts.
    w.chkCreaPInicial->click();
    w.chkBuscarQeQ->click();
    w.edUserQeQ->setText("CASA01");
    w.edCveQeQ->setText("Qeq$Secreta7");
    // Each report's days beside the label that names its kind of report.
    w.edRInu->setText("4");
    w.edRPreoc->setText("6");
    ASSERT_TRUE(w.btAceptaClick()) << dialogos.mensajes().join(u'|').toStdString();

    // The window's names differ from the columns: edLimIdent ends in LimMinimo and edLimRelInu in
    // LimRelevant.
    EXPECT_DOUBLE_EQ(dolar("LimMinimo").toDouble(), 1000);
    EXPECT_DOUBLE_EQ(dolar("LimRelevant").toDouble(), 7500);
    EXPECT_EQ(control("PorcPIni"), "50");
    EXPECT_EQ(control("PorcPromClte"), "300");
    EXPECT_EQ(control("DiasOpsInu"), "5");
    EXPECT_EQ(control("PedirPerfilIni"), "0");
    EXPECT_EQ(control("DiaRInu"), "4");
    EXPECT_EQ(control("DiaRPre"), "6");
    EXPECT_EQ(control("UsrQeQ"), "CASA01");
    // Checks the mark in front of the stored password and leaves the protected text after it
    // uncompared.
    EXPECT_TRUE(control("PassQeQ").startsWith(QLatin1String(ClaveInstalacion::Prefijo)));
    // Searches the raw bytes of the whole file, so the plain password would be found under
    // whatever key it had been written.
    QFile f(pravedb());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("Qeq$Secreta7"));
    // Protection applies to the file; the value in memory stays readable for the running program.
    EXPECT_EQ(dm->Pref.PassQeQ, "Qeq$Secreta7");
    // One save changes two things, the currency row and the preferences, and each has its own
    // notice.
    EXPECT_TRUE(avisos.contains("Cambio en Divisas"));
    EXPECT_TRUE(avisos.contains("Cambio en Prefer"));
    EXPECT_TRUE(bitacora().join(u'\n').contains("tDivisas"));

    const QString diario = ajustes();
    // The old value is 30, not 35, which also shows that the refused attempt stored nothing.
    EXPECT_TRUE(diario.contains("\"PorcPIni\",\"30\",\"50\"")) << diario.toStdString();
    // The change of password is recorded with both the old and the new value masked.
    EXPECT_TRUE(diario.contains("\"PassQeQ\",\"***\",\"***\""));
    EXPECT_FALSE(diario.contains("Qeq$Secreta7"));
    EXPECT_FALSE(diario.contains("PuntRsRef")) << "unchanged keys are not journalled";
    EXPECT_EQ(w.focusWidget(), w.btCerrar);
}

TEST_F(ParamPLDTest, SoloElNivelCeroAbreLasVentanasDeParametros)
{
    for (const char *comando : {"mnuParamPLD", "mnuNivRiesgo"}) {
        const comandos::Comando *c = comandos::busca(QString::fromLatin1(comando));
        ASSERT_NE(c, nullptr);
        // A value in the optional is the refusal and an empty optional is permission, hence TRUE
        // for level 1 and FALSE for level 0.
        EXPECT_TRUE(comandos::rechazoDerecho(c->derecho, 1, dm->Pref).has_value()) << comando;
        EXPECT_FALSE(comandos::rechazoDerecho(c->derecho, 0, dm->Pref).has_value()) << comando;
    }
    // Here the window is built directly, without its command, so the refusal has to come from the
    // window itself.
    dm->NivelEmpActual = 1;
    TfrmParamPLD w;
    w.show();
    // Runs the event loop for a moment so that a close left pending by show() can take effect
    // before the check.
    QTest::qWait(20);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dialogos.mensajes().value(0), "Esta opción solo está disponible\rpara Personas con Nivel Acceso Total.");
}

TEST_F(ParamPLDTest, LaMatrizAceptaPuntuacionesDeUnoADiezYAgregaPlazasConEstadosNumericos)
{
    // The pair tells a numeric comparison from one of text: as text "99" sorts after "150", yet 99
    // must be left out of the list and 150 offered.
    inserta("tEstados", {{"ClaveEstado", "99"}, {"Estado", "VIEJO"}, {"ClavePais", "100"}});
    inserta("tEstados", {{"ClaveEstado", "150"}, {"Estado", "NUEVO"}, {"ClavePais", "100"}});
    TfrmParamPLD w;
    w.show();
    ASSERT_NE(w.tMatrizRiesgo(), nullptr);
    // The number of rows before adding serves twice: as the base for the later counts and as the
    // position of the added row.
    const qint64 filas = cuenta("tMatrizRiesgo");
    w.IrAMatriz(0);
    // Read before editing, so the query below finds this same row by its key whatever the window
    // does after saving.
    const int numero = int(w.tMatrizRiesgo()->integer("Numero"));
    w.edCodigo->setText("11");
    w.btGrabarValorRiesgoClick();
    EXPECT_EQ(dialogos.mensajes().value(0), "El Valor de Puntuación debe ser entre 1 y 10.");
    EXPECT_EQ(w.focusWidget(), w.edCodigo);
    w.IrAMatriz(0);
    w.edCodigo->setText("7");
    w.btGrabarValorRiesgoClick();
    EXPECT_EQ(dm->dbMain().scalar("SELECT ValorRiesgo FROM tMatrizRiesgo WHERE Numero = ?", {numero}).toInt(), 7);
    EXPECT_FALSE(w.btBorrar->isEnabled()) << "an O row cannot be deleted";

    // Built after the two states are inserted, so that its list can include them. It is not shown;
    // its handlers are called directly.
    TfrmAddValMat agrega;
    QStringList estados;
    for (int i = 0; i < agrega.lstEstados->count(); ++i)
        estados << agrega.lstEstados->item(i)->text();
    EXPECT_FALSE(estados.contains("(99) VIEJO"));
    EXPECT_TRUE(estados.contains("(150) NUEVO"));
    agrega.optEstado->click();
    // If the state were missing, indexOf would give -1 and no row would be selected.
    agrega.lstEstados->setCurrentRow(int(estados.indexOf("(150) NUEVO")));
    agrega.edValor->setText("0");
    agrega.btAgregarClick();
    // The list of messages keeps growing through the test: position 0 belongs to the matrix window
    // and this is the second refusal.
    EXPECT_EQ(dialogos.mensajes().value(1), "El Valor de Puntuación debe ser entre 1 y 10.");
    agrega.edValor->setText("4");
    agrega.btAgregarClick();
    ASSERT_GT(agrega.agregado, 0);
    EXPECT_EQ(cuenta("tMatrizRiesgo"), filas + 1);
    EXPECT_EQ(dm->dbMain()
                  .scalar("SELECT ClaveEstado FROM tMatrizRiesgo WHERE Numero = ? AND TipoVal = 'E'", {agrega.agregado})
                  .toString(),
              "150");
    // The added row must have the highest key, because it is looked up further down as the last
    // row of the matrix.
    const qint64 mayor = dm->dbMain().scalar("SELECT MAX(Numero) FROM tMatrizRiesgo").toLongLong();
    EXPECT_EQ(agrega.agregado, mayor);

    // The state's row, last in key order, may be deleted once confirmed.
    QTimer::singleShot(0, [] {
        // Has to be scheduled before the button is pressed, since the dialog holds the call until
        // it is closed. The visibility test passes over agrega, which is still alive but was not
        // shown.
        for (QWidget *d : QApplication::topLevelWidgets())
            if (auto *otra = qobject_cast<TfrmAddValMat *>(d); otra && otra->isVisible())
                otra->btCancelarClick();
    });
    w.btAddMValorClick(); // the matrix is read again after the dialog
    // Positions start at 0: with 15 rows before the addition they ran from 0 to 14, and the new
    // one sits at 15.
    w.IrAMatriz(int(filas));
    EXPECT_EQ(w.tMatrizRiesgo()->integer("Numero"), agrega.agregado);
    EXPECT_TRUE(w.btBorrar->isEnabled());
    // The answer must be queued before the click that asks the question. The text names the state,
    // not its code.
    dialogos.esperaConfirma(true, "¿Está seguro de querer BORRAR el Estado\rNUEVO?");
    w.btBorrarClick();
    EXPECT_EQ(cuenta("tMatrizRiesgo"), filas);
}

TEST_F(ParamPLDTest, LosNivelesDelSistemaNoSeCambianNiSeBorranYUnoNuevoTomaElSiguiente)
{
    TfrmNivRiesgo w;
    w.show();
    ASSERT_TRUE(w.localiza("ClaveNivel", "100"));
    // Types into the level's name and then marks the row as changed, so that the save has
    // something to refuse.
    QTest::keyClicks(w.edNivelRiesgo, "X");
    w.marcaCambio();
    w.btActualizaClick();
    EXPECT_EQ(dialogos.mensajes().value(0),
              "No es posible modificar el Nivel de Riesgo\rRiesgo Bajo\rporque es básico para el Sistema.");
    EXPECT_EQ(dm->dbMain().scalar("SELECT NivelRiesgo FROM tNivRiesgo WHERE ClaveNivel = '100'").toString(),
              "Riesgo Bajo");
    // Goes back to the same level so that the deletion is tried on it whatever row the refused
    // save left current.
    ASSERT_TRUE(w.localiza("ClaveNivel", "100"));
    w.btBorrarClick();
    EXPECT_EQ(dialogos.mensajes().value(1),
              "No es posible borrar el Nivel de Riesgo\rRiesgo Bajo\rporque es básico para el Sistema.");
    EXPECT_EQ(cuenta("tNivRiesgo"), 3);

    // The key is not typed: the window gives the new row 103, and the name is found under it.
    w.btNuevaClick();
    QTest::keyClicks(w.edNivelRiesgo, "Riesgo Vigilado");
    ASSERT_TRUE(w.btActualizaClick());
    EXPECT_EQ(dm->dbMain().scalar("SELECT NivelRiesgo FROM tNivRiesgo WHERE ClaveNivel = '103'").toString(),
              "Riesgo Vigilado");
    // A level added by the user is not marked as the system's, and that is why the deletion below
    // goes through.
    EXPECT_FALSE(dm->dbMain().scalar("SELECT Sistema FROM tNivRiesgo WHERE ClaveNivel = '103'").toBool());
    dialogos.esperaConfirma(true, "¿ Esta seguro de querer borrar el Nivel de Riesgo: \rRiesgo Vigilado ?");
    ASSERT_TRUE(w.localiza("ClaveNivel", "103"));
    w.btBorrarClick();
    EXPECT_EQ(cuenta("tNivRiesgo"), 3);
    // Exactly two entries also proves that the refused change and the refused deletion of level
    // 100 wrote nothing to the log.
    EXPECT_EQ(bitacora().filter("tNivRiesgo").size(), 2) << "the save and the delete";

    w.btNuevaClick();
    QTest::keyClicks(w.edNivelRiesgo, "A MEDIAS");
    w.btCerrarClick();
    EXPECT_EQ(cuenta("tNivRiesgo"), 3) << "closing drops the row being edited, unasked";
}

} // namespace
