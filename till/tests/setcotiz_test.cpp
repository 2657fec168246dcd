/*
 * Checks the window that sets the day's exchange rates against a real database. The fixture
 * reduces tDivisas to a few currencies of different kinds and sets the working date to a Monday,
 * so the official rate belongs to the Friday before. The tests type or set rates, save, and then
 * compare the window with tDivisas, tCotizOficial, the change notices and the log. Abre must
 * succeed before the fields are used, and the official rate can be registered once for its date.
 */
#include "caja_fixture.h"

#include "till/setcotiz.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A Monday: its rates are the ones published on Friday 8 March 2024.
const QDate kLunes(2024, 3, 11);
const QDate kViernes(2024, 3, 8);

class SetCotizTest : public cajatest::CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        // Leaves currencies 0 and 1 alone, so that the lists depend only on the ones added below.
        dm->dbMain().exec(QStringLiteral("DELETE FROM tDivisas WHERE NumeroDivisa <> 0 AND NumeroDivisa <> 1"));
        // A zero in TipCambOfic means that the dollar has no official rate yet, the state from
        // which most of the tests start.
        dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET TipCambOfic = 0, CotizCompra = 17.5, "
                                         "CotizVenta = 18.1 WHERE NumeroDivisa = 1"));
        divisa(2, QStringLiteral("EUROS"), QStringLiteral("EUR"), {});
        divisa(5, QStringLiteral("CHEQUES"), QStringLiteral("CHQ"), {{"Pagare", true}});
        divisa(7, QStringLiteral("ONZA LIBERTAD"), QStringLiteral("ONZ"), {{"EsProducto", true}});
        divisa(8, QStringLiteral("DIRECTO"), QStringLiteral("DIR"), {{"Directo", true}});
        // The publication date is worked out from this date, so it must be set before a test calls
        // Abre.
        dm->FechaTrabajo = kLunes;
        // Drops the notices from the preparation, so that the tests count only their own.
        avisos.clear();
    }
    void divisa(qint64 numero, const QString &nombre, const QString &clave, QVariantMap mas)
    {
        // The fixed columns replace equal keys in the map received: a caller can add columns such
        // as Pagare but cannot change these.
        mas.insert({{"NumeroDivisa", numero},
                    {"Divisa", nombre},
                    {"ClaveGrupo", QStringLiteral("1000")},
                    {"ClaveInterna", clave},
                    {"CotizCompra", 20.0},
                    {"CotizVenta", 21.0}});
        inserta(QStringLiteral("tDivisas"), mas);
    }
    QVariant valor(qint64 numero, const QString &campo)
    {
        // The column name goes into the SQL text because it cannot be a bound parameter; the
        // currency number is bound.
        return dm->dbMain().scalar(QStringLiteral("SELECT %1 FROM tDivisas WHERE NumeroDivisa = ?").arg(campo),
                                   {numero});
    }
    qint64 oficiales(const QString &donde = QStringLiteral("1 = 1"), const QVariantList &params = {})
    {
        return cuenta(QStringLiteral("tCotizOficial"), donde, params);
    }
    QStringList lineasDivisas() const
    {
        QStringList r;
        for (const QString &l : bitacora())
            if (l.contains(QStringLiteral("tDivisas")))
                r << l;
        return r;
    }
    // Types with key events, which a line edit reports as the user's editing; setText does not
    // emit textEdited. Selecting everything first makes the typed text replace the old rate.
    static void escribe(QLineEdit *e, const QString &texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
};

TEST_F(SetCotizTest, AbreConLasDivisasDeTasaYLaFechaDePublicacionDelDiaHabilAnterior)
{
    TfrmSetCotiz w;
    ASSERT_TRUE(w.Abre());
    EXPECT_EQ(w.cotizaciones.fechaPublicacion(), kViernes);
    QStringList lista;
    for (int i = 0; i < w.cbDivisa->count(); ++i)
        lista << w.cbDivisa->itemText(i);
    // Documents are traded at rates too; products and direct currencies are not set here.
    EXPECT_TRUE(lista.contains(QStringLiteral("(EUR) EUROS")));
    EXPECT_TRUE(lista.contains(QStringLiteral("(CHQ) CHEQUES")));
    EXPECT_FALSE(lista.contains(QStringLiteral("(ONZ) ONZA LIBERTAD")));
    EXPECT_FALSE(lista.contains(QStringLiteral("(DIR) DIRECTO")));
    EXPECT_TRUE(w.lbInformacion->text().contains(QStringLiteral("Cotización Correspondiente al dia: 08-Mar-2024")));
    EXPECT_TRUE(w.lbInformacion->text().contains(QStringLiteral("correspondiente al día: 11-Mar-2024")));
    EXPECT_EQ(w.edOficial->text(), QStringLiteral("0"));
    EXPECT_TRUE(w.cotizaciones.puedeRegistrar());
}

TEST_F(SetCotizTest, ElPrimerGrabadoRegistraLaOficialYLosSiguientesNoLaTocan)
{
    TfrmSetCotiz w;
    ASSERT_TRUE(w.Abre());
    w.edOficial->setText(QStringLiteral("16.9876"));
    w.btGrabarClick();
    // The rate is stored under Friday, its publication date, and marked as entered by hand.
    EXPECT_EQ(oficiales(QStringLiteral("Fecha = ? AND NumeroDivisa = 1 AND Manual = ?"), {kViernes, true}), 1);
    EXPECT_DOUBLE_EQ(valor(1, QStringLiteral("TipCambOfic")).toDouble(), 16.9876);
    EXPECT_EQ(w.edOficial->text(), QStringLiteral("16.9876"));
    EXPECT_EQ(avisos.size(), 1);
    EXPECT_EQ(lineasDivisas().size(), 1);

    // A rate for that date already exists, so 17.5 must be ignored without a message: still one
    // row, and 16.9876 in both tables.
    w.edOficial->setText(QStringLiteral("17.5"));
    w.btGrabarClick();
    EXPECT_EQ(oficiales(), 1);
    EXPECT_DOUBLE_EQ(dm->dbMain().scalar(QStringLiteral("SELECT CotizOfic FROM tCotizOficial")).toDouble(), 16.9876);
    EXPECT_DOUBLE_EQ(valor(1, QStringLiteral("TipCambOfic")).toDouble(), 16.9876);
    EXPECT_TRUE(dialogos.mensajes().isEmpty());
}

TEST_F(SetCotizTest, UnaOficialEnCeroNoGrabaNadaNiLaCompraCambiada)
{
    TfrmSetCotiz w;
    w.show();
    ASSERT_TRUE(w.Abre());
    w.cbDivisa->setCurrentIndex(w.cbDivisa->findData(2));
    // Changing the index from code does not emit activated, so the currency is also chosen
    // directly.
    w.cotizaciones.eligeDivisa(2);
    escribe(w.edCompra, QStringLiteral("19.25"));
    w.edOficial->setText(QStringLiteral("0"));
    w.btGrabarClick();
    // The zero stops the whole save: the purchase rate typed just before, 19.25, must not reach
    // the table either.
    EXPECT_EQ(oficiales(), 0);
    EXPECT_DOUBLE_EQ(valor(2, QStringLiteral("CotizCompra")).toDouble(), 20.0);
    EXPECT_TRUE(avisos.isEmpty());

    // Not a number: refused with its own message, nothing saved.
    w.edOficial->setText(QStringLiteral("diecisiete"));
    w.btGrabarClick();
    EXPECT_EQ(dialogos.mensajes(), QStringList{QStringLiteral("La valor de Cotización Oficial debe ser numérico.")});
    EXPECT_EQ(oficiales(), 0);
    EXPECT_DOUBLE_EQ(valor(2, QStringLiteral("CotizCompra")).toDouble(), 20.0);
    // The typed rate is still an open edit; it is dropped so that the window does not close with
    // it.
    w.cotizaciones.divisas().cancel();
}

TEST_F(SetCotizTest, CambiarDeDivisaTrasUnCambioGrabaUnaVezConUnAvisoYUnaLinea)
{
    TfrmSetCotiz w;
    w.show();
    ASSERT_TRUE(w.Abre());
    w.cotizaciones.eligeDivisa(2);
    w.cbDivisa->setCurrentIndex(w.cbDivisa->findData(2));
    escribe(w.edCompra, QStringLiteral("19.25"));
    escribe(w.edVenta, QStringLiteral("20.75"));
    // Counted just before the change of currency, so only the line written by that change is
    // measured.
    const int antes = int(lineasDivisas().size());
    w.cbDivisa->setCurrentIndex(w.cbDivisa->findData(5));
    // Emitted by hand because setCurrentIndex does not do so; this is the signal a user's choice
    // would give.
    emit w.cbDivisa->activated(w.cbDivisa->currentIndex());
    EXPECT_DOUBLE_EQ(valor(2, QStringLiteral("CotizCompra")).toDouble(), 19.25);
    EXPECT_DOUBLE_EQ(valor(2, QStringLiteral("CotizVenta")).toDouble(), 20.75);
    // Two rates were changed, but they are saved together, with one notice.
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Cambio en Divisas")});
    EXPECT_EQ(lineasDivisas().size(), antes + 1);
    EXPECT_EQ(w.edCompra->text(), QStringLiteral("20.0000"));
}

TEST_F(SetCotizTest, UnaSentenciaFallidaSePuedeReintentar)
{
    TfrmSetCotiz w;
    ASSERT_TRUE(w.Abre());
    // Renaming the table makes the statement that records the official rate fail. The name is put
    // back right after the press, because the checks and the retry need it.
    dm->dbMain().exec(QStringLiteral("ALTER TABLE tCotizOficial RENAME TO tCotizOficialAparte"));
    w.edOficial->setText(QStringLiteral("16.5"));
    w.btGrabarClick();
    dm->dbMain().exec(QStringLiteral("ALTER TABLE tCotizOficialAparte RENAME TO tCotizOficial"));
    EXPECT_FALSE(dialogos.mensajes().isEmpty());
    // The dollar row must not keep a rate that tCotizOficial failed to record, and registering
    // must still be possible.
    EXPECT_DOUBLE_EQ(valor(1, QStringLiteral("TipCambOfic")).toDouble(), 0.0);
    EXPECT_TRUE(w.cotizaciones.puedeRegistrar());

    w.edOficial->setText(QStringLiteral("16.5"));
    w.btGrabarClick();
    EXPECT_EQ(oficiales(), 1);
    EXPECT_DOUBLE_EQ(valor(1, QStringLiteral("TipCambOfic")).toDouble(), 16.5);
}

TEST_F(SetCotizTest, LaOficialDelAlimentadorSeMuestraNoSeReescribeYPasaAlDolar)
{
    // A rate already recorded for Friday and not entered by hand, while the dollar row still holds
    // 0.
    inserta(QStringLiteral("tCotizOficial"),
            {{"NumeroDivisa", 1}, {"Fecha", kViernes}, {"CotizOfic", 16.75}, {"Manual", false}});
    TfrmSetCotiz w;
    ASSERT_TRUE(w.Abre());
    EXPECT_EQ(w.edOficial->text(), QStringLiteral("16.75"));
    EXPECT_FALSE(w.cotizaciones.puedeRegistrar());
    w.edOficial->setText(QStringLiteral("18"));
    w.btGrabarClick();
    EXPECT_EQ(oficiales(QStringLiteral("CotizOfic = ? AND Manual = ?"), {16.75, false}), 1);
    // The recorded rate, not the typed one, is what the dollar row lacked.
    EXPECT_DOUBLE_EQ(valor(1, QStringLiteral("TipCambOfic")).toDouble(), 16.75);
    EXPECT_EQ(w.edOficial->text(), QStringLiteral("16.75"));
}

TEST_F(SetCotizTest, CerrarSinOficialAvisaYSeQuedaAbierta)
{
    TfrmSetCotiz w;
    w.show();
    ASSERT_TRUE(w.Abre());
    w.btCerrarClick();
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(dialogos.textos().size(), 1);
    const QString aviso = dialogos.textos().first();
    EXPECT_TRUE(aviso.contains(QStringLiteral("Aviso de Control Interno")));
    EXPECT_TRUE(aviso.contains(QStringLiteral("Debe establecer el Tipo de Cambio Oficial.")));
    EXPECT_TRUE(aviso.contains(QStringLiteral("Además es necesario para calcular Equivalentes y Perfiles.")));
    // A test platform may give the window no focus at all, so that case is accepted too.
    EXPECT_TRUE(w.edOficial->hasFocus() || !QApplication::focusWidget());

    w.edOficial->setText(QStringLiteral("16.9"));
    w.btGrabarClick();
    w.btCerrarClick();
    EXPECT_FALSE(w.isVisible());
    // Still the one dialog from the first attempt: with the rate recorded, closing asks nothing.
    EXPECT_EQ(dialogos.textos().size(), 1);
}

TEST_F(SetCotizTest, SinDivisasAvisaYNoAbre)
{
    // Marks every currency, so none is left to offer and Abre returns false.
    dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET Modulo = ?"), {true});
    TfrmSetCotiz w;
    EXPECT_FALSE(w.Abre());
    EXPECT_EQ(dialogos.mensajes(), QStringList{QStringLiteral("No existen Divisas para utilizar esta opción.")});
}

TEST_F(SetCotizTest, EnterYFlechasRecorrenLosCamposSaltandoLosOcultos)
{
    TfrmSetCotiz w;
    w.show();
    ASSERT_TRUE(w.Abre());
    // Without an active window, focusWidget() could not report where the keys lead.
    QApplication::setActiveWindow(&w);
    struct Caso
    {
        QWidget *desde;
        int tecla;
        Qt::KeyboardModifiers mods;
        QWidget *hacia;
    } casos[] = {
        {w.cbDivisa, Qt::Key_Return, Qt::NoModifier, w.edCompra},
        {w.edCompra, Qt::Key_Down, Qt::NoModifier, w.edVenta},
        {w.edVenta, Qt::Key_Return, Qt::NoModifier, w.edOficial},
        {w.edOficial, Qt::Key_Return, Qt::NoModifier, w.btGrabar},
        // The hidden "Grabar y Cerrar" is skipped.
        {w.btGrabar, Qt::Key_Down, Qt::NoModifier, w.btCerrar},
        {w.btCerrar, Qt::Key_Return, Qt::ShiftModifier, w.btGrabar},
        {w.edVenta, Qt::Key_Up, Qt::NoModifier, w.edCompra},
        {w.edCompra, Qt::Key_Return, Qt::ShiftModifier, w.cbDivisa},
    };
    for (const Caso &c : casos) {
        // Each row sets its own starting point, so a wrong jump does not spoil the rows after it.
        c.desde->setFocus();
        QTest::keyClick(c.desde, Qt::Key(c.tecla), c.mods);
        EXPECT_EQ(QApplication::focusWidget(), c.hacia) << c.desde->objectName().toStdString() << " " << c.tecla;
    }
    // On the list the Down arrow chooses a currency and does not leave.
    w.cbDivisa->setFocus();
    QTest::keyClick(w.cbDivisa, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), w.cbDivisa);
    // Drops any edit left open by moving through the currencies before the official rate is saved.
    w.cotizaciones.divisas().cancel();
    w.edOficial->setText(QStringLiteral("16.9"));
    w.btGrabarClick();
    // Keeps a picture of the window for a person to look at; nothing is compared with it.
    w.grab().save(carpeta.archivo(QStringLiteral("setcotiz.png")));
}

} // namespace
