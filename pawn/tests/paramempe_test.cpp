// The pawn and negotiation parameters: what the window shows of the settings, each check of
// "&Aceptar" with its text and focus leaving the file as it was, the values it stores in the
// shared settings file (all seventeen or none) and the notice to every computer.

#include "pawn/paramempe.h"
#include "shell/tests/catalogo_fixture.h"

#include "common/inifile.h"
#include "core/datamain.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Drives TfrmParamEmpe through its own widgets and then compares the stored file, the settings
// held in dm->Pref, the dialogs shown and the notices sent. A window takes its starting values
// from the settings, so the tests change dm->Pref first and build the window afterwards. Edits
// stay in the window until btAceptarClick, whose result tells whether they were stored. archivo
// reads the file as raw bytes for the cases where nothing may change, and clave reads one key for
// those where something must. llenaValida gives a starting point from which a single change is
// enough to be refused.
class ParamEmpeTest : public cattest::CatalogoTest
{
protected:
    // Raw bytes also show a change of order or spacing, or in a key that no test names. A file
    // that cannot be opened gives an empty array.
    QByteArray archivo() const
    {
        QFile f(pravedb());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The default "?" keeps a missing key apart from one stored empty, as FecVigProm is when it
    // carries no date.
    QString clave(const char *nombre) const
    {
        return TIniFile(pravedb()).ReadString(QStringLiteral("Control"), QString::fromLatin1(nombre),
                                              QStringLiteral("?"));
    }
    // A window whose every field holds a value it accepts, with the first-month discount.
    void llenaValida(TfrmParamEmpe &w)
    {
        w.show();
        // click() emits clicked as the user's own click would; setChecked() does not. The window
        // opens with the stored choice, so the state is looked at first: a click on a checked box
        // would turn the discount off.
        if (!w.chkDescuento->isChecked())
            w.chkDescuento->click();
        w.edDescEmpe->setText(QStringLiteral("10"));
        // The day option goes off before the month one goes on, because the two together are
        // refused.
        w.chkDiaSemana->setChecked(false);
        w.chkPrimerMes->setChecked(true);
        w.edFecVigProm->setText(QStringLiteral("31/12/2026"));
    }
};

// Each case makes one adjustment to a valid window and expects exactly one message, which also
// shows that the values left alone pass the checks.
TEST_F(ParamEmpeTest, CadaRevisionRehusaConSuTextoYSuFoco)
{
    using Ajuste = void (*)(TfrmParamEmpe &);
    // The adjustments are lambdas without captures, so they convert to the plain function pointer
    // Ajuste.
    const struct
    {
        Ajuste ajusta;
        // objectName of the widget that must end with the focus. It need not be the one adjusted:
        // clearing chkPrimerMes sends the focus to chkDiaSemana.
        const char *control;
        const char *texto;
    } casos[] = {
        {[](TfrmParamEmpe &w) { w.edPlazoDM->setText("24a"); }, "edPlazoDM",
         "Los días de plazo para comisión mensual debe ser numérico."},
        {[](TfrmParamEmpe &w) { w.edPlazoDM->setText("-1"); }, "edPlazoDM",
         "Los días de plazo para comisión mensual debe ser mayor o igual a 0."},
        {[](TfrmParamEmpe &w) { w.edDiasLiq->setText(""); }, "edDiasLiq", "El límte de días debe ser numérico."},
        {[](TfrmParamEmpe &w) { w.edDiasLiq->setText("0"); }, "edDiasLiq", "El límte de días debe ser mayor que 0."},
        {[](TfrmParamEmpe &w) { w.edPorcAvaluo->setText("5.5"); }, "edPorcAvaluo",
         "El Porcentaje para el Avalúo\rdebe ser numérico."},
        {[](TfrmParamEmpe &w) { w.edPorcAvaluo->setText("65536"); }, "edPorcAvaluo",
         "El Porcentaje para el Avalúo\rdebe estar entre 0 y 65535."},
        {[](TfrmParamEmpe &w) { w.edPorcAvaluo->setText("-1"); }, "edPorcAvaluo",
         "El Porcentaje para el Avalúo\rdebe estar entre 0 y 65535."},
        {[](TfrmParamEmpe &w) { w.edPzoCheque->setText("x"); }, "edPzoCheque",
         "Los días de plazo base en Negociaciones\rdebe ser numérico."},
        {[](TfrmParamEmpe &w) { w.edPzoCheque->setText("0"); }, "edPzoCheque",
         "Los días de plazo base en Negociaciones\rdebe ser mayor que 0."},
        {[](TfrmParamEmpe &w) { w.edComDiaCheq->setText("x"); }, "edComDiaCheq",
         "La comisión diaria en Negociaciones\rdebe ser numérico."},
        {[](TfrmParamEmpe &w) { w.edComDiaCheq->setText("0"); }, "edComDiaCheq",
         "La comisión diaria en Negociaciones\rdebe ser mayor que 0."},
        {[](TfrmParamEmpe &w) { w.edComMenCheq->setText("x"); }, "edComMenCheq",
         "La comisión mensual en Negociaciones\rdebe ser numérico."},
        {[](TfrmParamEmpe &w) { w.edComMenCheq->setText("-3"); }, "edComMenCheq",
         "La comisión mensual en Negociaciones\rdebe ser mayor que 0."},
        {[](TfrmParamEmpe &w) { w.edPzoDMCheq->setText("x"); }, "edPzoDMCheq",
         "Los días de plazo para com. mens. en negs. debe ser numérico."},
        {[](TfrmParamEmpe &w) { w.edPzoDMCheq->setText("-1"); }, "edPzoDMCheq",
         "Los días de plazo para com. mens. en negs. debe ser mayor o igual a 0."},
        {[](TfrmParamEmpe &w) {
             // An exclusive QButtonGroup does not let its checked button be unchecked, so
             // exclusivity is lifted first to reach the state with no period chosen.
             w.rbDiario->group()->setExclusive(false);
             for (QRadioButton *r : {w.rbDiario, w.rbSemanal, w.rbQuincenal, w.rbMensual})
                 r->setChecked(false);
         },
         "rbDiario", "Debe seleccionar una opción de plazo para pagos."},
        {[](TfrmParamEmpe &w) { w.edDescEmpe->setText("10.5"); }, "edDescEmpe",
         "El Porcentaje de Descuendo por Promoción\rdebe ser numérico entero."},
        {[](TfrmParamEmpe &w) { w.edDescEmpe->setText("0"); }, "edDescEmpe",
         "El Porcentaje de Descuendo por Promoción\rdebe ser mayor que 0."},
        {[](TfrmParamEmpe &w) { w.chkDiaSemana->setChecked(true); }, "chkDiaSemana",
         "No es posible utilizar los dos\rde Descuento por Promoción a la vez.\rSeleccione solo uno."},
        {[](TfrmParamEmpe &w) { w.edFecVigProm->setText("31/02/2027"); }, "edFecVigProm",
         "Debe escribir una Fecha correcta\rpara la validez del Descuento por Promoción."},
        {[](TfrmParamEmpe &w) { w.chkPrimerMes->setChecked(false); }, "chkDiaSemana",
         "Si va a dar descuentos por Promoción\rDebe seleccionar alguno de las dos opciones."},
        {[](TfrmParamEmpe &w) {
             // With chkPrimerMes still on, the refusal of two options at once would answer instead
             // of this one. Index -1 is a combo box with nothing selected.
             w.chkPrimerMes->setChecked(false);
             w.chkDiaSemana->setChecked(true);
             w.cbDiaSemana->setCurrentIndex(-1);
         },
         "cbDiaSemana", "Debe seleccionar el día de la semana\rpara el Descuento por Promoción."},
    };
    // Taken once before the loop and compared after it, so a write made by any of the refused
    // cases fails the test.
    const QByteArray bytes = archivo();
    const Preferencias antes = dm->Pref;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        TfrmParamEmpe w;
        llenaValida(w);
        c.ajusta(w);
        // The dialog list keeps growing from case to case; mid(vistos) leaves only the messages of
        // this click.
        const qsizetype vistos = dialogos.mensajes().size();
        EXPECT_FALSE(w.btAceptarClick());
        EXPECT_EQ(dialogos.mensajes().mid(vistos), QStringList{QString::fromUtf8(c.texto)});
        // QWidget::focusWidget() gives the child that last asked for the focus, even if the window
        // is not the active one.
        ASSERT_NE(w.focusWidget(), nullptr);
        EXPECT_EQ(w.focusWidget()->objectName(), QLatin1String(c.control));
        EXPECT_TRUE(w.isVisible());
    }
    EXPECT_EQ(archivo(), bytes);
    EXPECT_TRUE(dm->Pref == antes);
    EXPECT_TRUE(avisos.isEmpty());
}

// Mixes values typed here with others left as the window showed them, and checks the file, the
// settings in memory and the notice after a single accept.
TEST_F(ParamEmpeTest, GrabaLasDiecisieteClavesYAvisaATodas)
{
    // A key the window does not edit. It must come through the save untouched, which the last
    // expected pair checks.
    TIniFile(pravedb()).WriteString(QStringLiteral("Control"), QStringLiteral("Leyenda"), QStringLiteral("CASA DEMO"));
    dm->Pref.PzoPagos = 45; // no period of the window: shown as the monthly one
    dm->Pref.PlazoDM = 24;
    TfrmParamEmpe w;
    w.show();
    EXPECT_TRUE(w.rbMensual->isChecked());
    EXPECT_FALSE(w.edDescEmpe->isEnabled());
    // Both ends of the accepted ranges: 0 is the lowest term and 65535 the highest percentage,
    // while -1 and 65536 are refused in the previous test.
    w.edPlazoDM->setText(QStringLiteral("0"));
    w.edPorcAvaluo->setText(QStringLiteral("65535"));
    w.chkIncDiaIni->setChecked(true);
    w.chkDescuento->click();
    w.edDescEmpe->setText(QStringLiteral("15"));
    w.chkDiaSemana->setChecked(true);
    // The index is stored as it stands in TipoBonifPromo. Days take 0 to 6, with -1 for the first
    // month and -2 for no discount.
    w.cbDiaSemana->setCurrentIndex(6);
    ASSERT_TRUE(w.btAceptarClick()) << dialogos.textos().join(u'|').toStdString();
    // DiasLiq, PzoCheque and PermsEmpenos were not touched and keep the values shown. PzoPagos
    // goes from 45 to 30 just by accepting, since the monthly button was the one checked.
    // FecVigProm is empty because the day option carries no date.
    const struct
    {
        const char *clave;
        const char *valor;
    } esperadas[] = {{"PlazoDM", "0"},    {"DiasLiq", "5"},      {"PorcAvaluo", "65535"}, {"IncDiaIni", "1"},
                     {"PzoCheque", "10"}, {"DescEmpe", "15"},    {"TipoBonifPromo", "6"}, {"FecVigProm", ""},
                     {"PzoPagos", "30"},  {"PermsEmpenos", "3"}, {"ContGenInt", "1"},     {"Leyenda", "CASA DEMO"}};
    for (const auto &e : esperadas)
        EXPECT_EQ(clave(e.clave), QString::fromLatin1(e.valor)) << e.clave;
    // The settings in memory must change with the file, without waiting for another reading.
    EXPECT_EQ(dm->Pref.TipoBonifPromo, 6);
    EXPECT_EQ(dm->Pref.PlazoDM, 0);
    EXPECT_EQ(dm->Pref.PzoPagos, 30);
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Cambio en Prefer")});
    // What was stored is what the next reading finds.
    const auto grabadas = ParametrosEmpenos::Claves(dm->Pref);
    // Replaces the settings in memory with those read from the file; equal keys before and after
    // mean that no value changes on its way through the text.
    dm->LeePreferencias();
    EXPECT_EQ(ParametrosEmpenos::Claves(dm->Pref), grabadas);
}

// The order of the cases matters: the last one leaves the first-month discount stored, and the
// window opened after the loop expects to find it.
TEST_F(ParamEmpeTest, ValoresDelDescuentoSegunLaOpcion)
{
    const struct
    {
        const char *nombre;
        void (*ajusta)(TfrmParamEmpe &);
        const char *descEmpe, *tipo, *fecha;
    } casos[] = {
        {"sin descuento", [](TfrmParamEmpe &w) { w.chkDescuento->click(); }, "0", "-2", ""},
        {"domingo",
         [](TfrmParamEmpe &w) {
             // llenaValida had typed a date, yet the day option stores none: the expected date is
             // empty although the field was filled.
             w.chkPrimerMes->setChecked(false);
             w.chkDiaSemana->setChecked(true);
             w.cbDiaSemana->setCurrentIndex(0);
         },
         "10", "0", ""},
        {"primer mes", [](TfrmParamEmpe &) {}, "10", "-1", "31/12/2026"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        TfrmParamEmpe w;
        llenaValida(w);
        c.ajusta(w);
        ASSERT_TRUE(w.btAceptarClick()) << dialogos.textos().join(u'|').toStdString();
        EXPECT_EQ(clave("DescEmpe"), QString::fromLatin1(c.descEmpe));
        EXPECT_EQ(clave("TipoBonifPromo"), QString::fromLatin1(c.tipo));
        EXPECT_EQ(clave("FecVigProm"), QString::fromLatin1(c.fecha));
    }

    // Shown again: the first-month option with its date.
    TfrmParamEmpe w;
    w.show();
    EXPECT_TRUE(w.chkDescuento->isChecked());
    EXPECT_TRUE(w.chkPrimerMes->isChecked());
    EXPECT_FALSE(w.chkDiaSemana->isChecked());
    EXPECT_EQ(w.edFecVigProm->text(), QStringLiteral("31/12/2026"));
    EXPECT_EQ(w.edDescEmpe->text(), QStringLiteral("10"));
    // Unchecking the discount clears and disables its controls.
    w.chkDescuento->click();
    EXPECT_TRUE(w.edDescEmpe->text().isEmpty());
    EXPECT_FALSE(w.chkPrimerMes->isChecked());
    EXPECT_FALSE(w.chkPrimerMes->isEnabled());
    // The day goes back to no selection, so turning the discount on again does not bring an old
    // choice with it.
    EXPECT_EQ(w.cbDiaSemana->currentIndex(), -1);
}

// The cashiers' permission depends on the other one: it is cleared and disabled when that goes
// off, and comes back enabled but unchecked. The stored number is 3 with both, 1 with chkPermResp
// alone and 0 with neither.
TEST_F(ParamEmpeTest, ElPermisoDeCajerosVaConElDeResponsables)
{
    TfrmParamEmpe w;
    w.show();
    ASSERT_TRUE(w.chkPermResp->isChecked());
    ASSERT_TRUE(w.chkPermCajero->isChecked());
    w.chkPermResp->click();
    EXPECT_FALSE(w.chkPermCajero->isChecked());
    EXPECT_FALSE(w.chkPermCajero->isEnabled());
    ASSERT_TRUE(w.btAceptarClick());
    EXPECT_EQ(clave("PermsEmpenos"), QStringLiteral("0"));

    // Opens with the 0 just stored, so this click turns the permission on instead of off.
    TfrmParamEmpe otra;
    otra.show();
    otra.chkPermResp->click();
    EXPECT_TRUE(otra.chkPermCajero->isEnabled());
    EXPECT_FALSE(otra.chkPermCajero->isChecked());
    ASSERT_TRUE(otra.btAceptarClick());
    EXPECT_EQ(clave("PermsEmpenos"), QStringLiteral("1"));
}

TEST_F(ParamEmpeTest, SoloAccesoTotalAceptaYElImpuestoLlevaSuNombre)
{
    dm->Pref.NombIVA = QStringLiteral("I.V.A. 16%");
    // The level is set before each window is built. Only level 0 enables the accept button; the
    // field checked stays enabled at every level tried.
    for (int nivel : {0, 1, 2, 3}) {
        dm->NivelEmpActual = nivel;
        TfrmParamEmpe w;
        w.show();
        EXPECT_EQ(w.btAceptar->isEnabled(), nivel == 0) << nivel;
        EXPECT_TRUE(w.edPlazoDM->isEnabled()) << nivel;
        EXPECT_EQ(w.chkDesglosarIva->text(),
                  QStringLiteral("Desglosar I.V.A. 16% en Recibos de Pago y Relaciones de Pagos"));
    }
}

// The typed values are valid, so the refusal can only come from the write.
TEST_F(ParamEmpeTest, UnArchivoQueNoSePuedeEscribirDejaCadaClaveComoEstaba)
{
    TfrmParamEmpe w;
    w.show();
    w.edPlazoDM->setText(QStringLiteral("30"));
    w.edDiasLiq->setText(QStringLiteral("9"));
    const QByteArray bytes = archivo();
    const Preferencias antes = dm->Pref;
    // Takes the write permission from everybody, the owner included, so the file can still be read
    // for the comparison below but not written.
    ASSERT_TRUE(QFile::setPermissions(pravedb(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_FALSE(w.btAceptarClick());
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_TRUE(dialogos.mensajes()[0].contains(QStringLiteral("solo lectura")))
        << dialogos.mensajes()[0].toStdString();
    EXPECT_EQ(archivo(), bytes);
    EXPECT_TRUE(dm->Pref == antes);
    EXPECT_TRUE(avisos.isEmpty());
    EXPECT_TRUE(w.isVisible());
    // Gives the owner the write permission back, so the file can be changed or replaced after the
    // test.
    QFile::setPermissions(pravedb(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace
