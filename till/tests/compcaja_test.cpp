/*
 * Drives the purchase window as a cashier would, through its buttons, fields and keys, and checks
 * the outcome in the tables, the messages and the keyboard focus. CompCajaTest prepares
 * currencies, customers and dates and opens the window with its dialogs replaced by callbacks that
 * log the request and return an answer held in the fixture. Two fixtures build on it: one installs
 * a fake receipt printer for printing and the checks before a save, the other adds fake compliance
 * routines for cancelling. Saving is normally just counted; tests that need the real save clear
 * the `registra` callback.
 */
#include "caja_fixture.h"

#include "core/db/dataset.h"
#include "core/db/lease.h"
#include "core/recibos.h"
#include "core/serviciospld.h"
#include "core/tests/listassincoincidencias.h"
#include "till/compcaja.h"
#include "till/renglonoperacion.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// A Sunday the company does not work, and the Monday after it.
const QDate kDomingo(2024, 3, 10);
const QDate kLunes(2024, 3, 11);
// The last day closed: the purchases of the 8th are of a closed day.
const QDate kCierre(2024, 3, 8);

// The answers the dialogs give (`elegido`, `relacionado`, `autorizacion`, `motivoTecleado` and so
// on) and the logs of what they were asked are members, so they outlive any one window: a second
// abre() in a test goes on adding to the same logs, and a test that compares a whole log clears it
// first.
class CompCajaTest : public cajatest::CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const db::Database base = dm->dbMain();
        // Starts from the dollar alone, so that the four currencies of the tests are known: 1
        // dollars, 2 euros, 5 cheques (a document tied to the dollar) and 7 a coin that counts as
        // a product.
        base.exec(QStringLiteral("DELETE FROM tDivisas WHERE NumeroDivisa > 1"));
        // The numbers most tests compute with: 100 dollars at 17.5 make 1,750 pesos; 1,000 dollars
        // is the identification limit and 7,500 the relevant one. The official rate must be above
        // zero, or the window closes itself on opening.
        base.exec(QStringLiteral("UPDATE tDivisas SET TipCambOfic = 17, CotizCompra = 17.5, LimMinimo = 1000, "
                                 "LimRelevant = 7500, ClaveInterna = 'USD' WHERE NumeroDivisa = 1"));
        divisa(2, QStringLiteral("EUROS"), QStringLiteral("EUR"), {{"Simbolo", "EUR"}});
        divisa(5, QStringLiteral("CHEQUES"), QStringLiteral("CHQ"), {{"Pagare", true}, {"DivisaRel", 1}});
        divisa(7, QStringLiteral("ONZA LIBERTAD"), QStringLiteral("ONZ"), {{"EsProducto", true}});
        // Seven marks for the days of the week. With the first one on, the Sunday the window opens
        // on is not worked, so a new purchase is expected on the Monday.
        base.exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = '1000000' WHERE NumEmp = 1"));
        dm->FechaUltCierre = kCierre;
        dm->FechaTrabajo = kLunes;
        dm->NivelEmpActual = 2;
        // The data module receives a pointer to a member of this fixture, so TearDown has to take
        // it back before the member dies.
        dm->PonServicioListas(&listas);
        cliente(QStringLiteral("00000042"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"), QStringLiteral("LOPEZ"));
        cliente(QStringLiteral("00000043"), QStringLiteral("ANA"), QStringLiteral("RUIZ"));
    }
    void TearDown() override
    {
        // The window goes first, while the data module and the list service it uses still exist;
        // then the service is withdrawn, and last the base fixture closes the data module.
        ventana.reset();
        // GoogleTest runs TearDown even after SetUp was skipped or failed, so the data module may
        // not be there.
        if (dm)
            dm->PonServicioListas(nullptr);
        CajaTest::TearDown();
    }
    void divisa(qint64 numero, const QString &nombre, const QString &clave, QVariantMap mas)
    {
        // Here the values of this function win over keys of the same name in `mas`, the reverse of
        // operacion(): a caller can add columns but cannot change the 20.0 and 21.0 rates.
        mas.insert({{"NumeroDivisa", numero},
                    {"Divisa", nombre},
                    {"ClaveGrupo", QStringLiteral("1000")},
                    {"ClaveInterna", clave},
                    {"CotizCompra", 20.0},
                    {"CotizVenta", 21.0}});
        inserta(QStringLiteral("tDivisas"), mas);
    }
    // The window shown on the test's Sunday, its dialogs answered by the test.
    TfrmCompCaja &abre()
    {
        // Assigning the new window destroys the previous one, so a reference returned by an
        // earlier abre() is dead from here on. Preferences, level and rows a test wants the window
        // to open with must be set before this call.
        ventana = std::make_unique<TfrmCompCaja>();
        TfrmCompCaja &w = *ventana;
        // A fixed day instead of the clock's, so that the tests give the same result whenever they
        // run.
        w.hoy = [] { return kDomingo; };
        w.dialogos.pideCotizaciones = [this] { ++pedidas; };
        // Returns the key the test put in `elegido`, an empty one meaning that nobody was chosen,
        // and hands back 7 as the person's number, which the window is later expected to hold in
        // FPersonaCentral. The level asked for is logged in `niveles`.
        w.dialogos.buscaUsuario = [this](QWidget *, const QString &texto, int nivel, int &persona) {
            busquedas << texto;
            niveles << nivel;
            persona = 7;
            return elegido;
        };
        w.dialogos.seleccionaRelacionado = [this](const QString &, bool) { return relacionado; };
        w.dialogos.desglose = [this](int divisa, double importe, bool recibiendo, bool nuevo, const QString &,
                                     const QString &) {
            // Logged as currency, amount, whether money is being received, and whether the
            // breakdown starts afresh: "1|100|1|1" is a new breakdown of 100 dollars coming in.
            desgloses << QStringLiteral("%1|%2|%3|%4").arg(divisa).arg(importe).arg(int(recibiendo)).arg(int(nuevo));
            return totalDesglose;
        };
        w.dialogos.acceso = [this](QString &clave, int &nivel, QString &nombre) {
            clave = accesoClave;
            nivel = accesoNivel;
            nombre = accesoClave;
            // An empty key stands for the access dialog being given up.
            return !accesoClave.isEmpty();
        };
        w.dialogos.pagares = [this](int folio, const QString &tipo, const QString &clave) {
            pagaresAbiertos << QStringLiteral("%1|%2|%3").arg(tipo).arg(folio).arg(clave);
        };
        w.preguntas.autoriza = [this](const QString &motivo, bool pideMotivo) {
            // "|motivo" is added when the authorization must also bring a reason; a plain text is
            // an authorization alone.
            motivosAutorizacion << motivo + (pideMotivo ? QStringLiteral("|motivo") : QString());
            return autorizacion;
        };
        w.preguntas.capturaTexto = [this](const QString &titulo, const QString &, const QString &indicacion) {
            textosPedidos << titulo + u'|' + indicacion;
            return motivoTecleado;
        };
        // Takes the place of the save once the checks have passed: it counts, and no row is
        // written. The capture stays open afterwards, so a test cancels it or goes on with it.
        w.registra = [this] { ++registradas; };
        w.show();
        w.activateWindow();
        // Lets queued events run, among them the closing of a window that refuses to open; hence
        // the visibility test before waiting for it to become active. Without an active window the
        // focus checks would not work.
        QCoreApplication::processEvents();
        if (w.isVisible()) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        }
        return w;
    }
    static void escribe(QLineEdit *e, const QString &texto)
    {
        // Real keystrokes over a selected text, so each character fires the field's own
        // recalculation, as it does at the till. Typing "18" passes through a rate of 1 on its
        // way.
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
    // The dataset of the window now open; calling it with no window would follow a null pointer.
    db::Dataset &movtos() { return ventana->captura.movtos(); }
    // The focused widget by its object name, or an empty text when nothing has the focus, which
    // makes a failed comparison readable.
    QString foco() const
    {
        QWidget *w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }

    ListasConRespuesta listas;
    std::unique_ptr<TfrmCompCaja> ventana;
    int pedidas = 0;
    QString elegido;
    QString relacionado;
    QStringList busquedas;
    QList<int> niveles;
    QStringList desgloses;
    double totalDesglose = 0;
    QString accesoClave;
    int accesoNivel = -1;
    QStringList pagaresAbiertos;
    Autorizacion autorizacion;
    QStringList motivosAutorizacion;
    std::optional<QString> motivoTecleado;
    QStringList textosPedidos;
    int registradas = 0;
};

// A zero official rate must stop the window: one message, the window hidden again and the day's
// rates asked for exactly once. The wait gives the closing, which may come after the window is
// shown, time to happen.
TEST_F(CompCajaTest, SinTipoDeCambioOficialAvisaSeCierraYPideLasCotizacionesDelDia)
{
    dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET TipCambOfic = 0 WHERE NumeroDivisa = 1"));
    TfrmCompCaja &w = abre();
    QTest::qWait(20);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(pedidas, 1);
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_EQ(dialogos.mensajes().first(),
              QStringLiteral("Aviso de Control Interno\r\rNo es posible realizar Operaciones\rporque no se ha "
                             "establecido el Tipo de Cambio Oficial.\r\rPor Disposición Oficial es obligatorio.\r\r"
                             "Además es necesario para calcular Equivalentes y Perfiles."));
}

TEST_F(CompCajaTest, UnaCompraNuevaDeDomingoTomaElLunesYLosValoresDeUnaCompra)
{
    struct Caso
    {
        int nivel;
        int permCambCj;
        bool cotizacionEditable;
    };
    // A cashier (level 2) may edit the rate when PermCambCj is 1 and not when it is 0; for level 1
    // the field is open although the preference is 0.
    for (const Caso c : {Caso{2, 0, false}, Caso{2, 1, true}, Caso{1, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "nivel " << c.nivel << " PermCambCj " << c.permCambCj);
        dm->NivelEmpActual = c.nivel;
        dm->Pref.PermCambCj = c.permCambCj;
        TfrmCompCaja &w = abre();
        w.btNuevoClick();
        ASSERT_TRUE(w.captura.insertando());
        // The window opened on Sunday the 10th, yet the purchase is dated Monday the 11th: the
        // date comes from the working day, not from the calendar day.
        EXPECT_EQ(movtos().date(QStringLiteral("Fecha")), kLunes);
        EXPECT_EQ(movtos().integer(QStringLiteral("NumeroDivisa")), 1);
        EXPECT_EQ(movtos().text(QStringLiteral("Tipo")), QStringLiteral("C"));
        // The leading space is part of the text the row holds.
        EXPECT_EQ(movtos().text(QStringLiteral("Concepto")), QStringLiteral(" Compra de Divisa"));
        EXPECT_EQ(movtos().text(QStringLiteral("ClaveCliente")), QStringLiteral("10000000"));
        EXPECT_EQ(movtos().text(QStringLiteral("ClaveEmp")), QStringLiteral("CAJ1"));
        EXPECT_TRUE(movtos().boolean(QStringLiteral("AfectaCaja")));
        EXPECT_FALSE(movtos().boolean(QStringLiteral("Impreso")));
        // The preset buying rate of currency 1, copied into the row when the purchase starts.
        EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("Cotizacion")), 17.5);
        EXPECT_EQ(w.Estado(), QStringLiteral("NUEVA"));
        EXPECT_EQ(w.edFecha->text(), QStringLiteral("11/03/2024"));
        EXPECT_EQ(w.edCotizacion->isEnabled(), c.cotizacionEditable);
        EXPECT_FALSE(w.btNuevo->isEnabled());
        EXPECT_FALSE(w.btPago->isEnabled());
        EXPECT_EQ(foco(), QStringLiteral("edCantidad"));
        // Abandoning the capture must give the "new" button back, or the window would be stuck; it
        // also leaves the window clean for the next case.
        w.btCancelaInsercionClick();
        EXPECT_FALSE(w.captura.insertando());
        EXPECT_TRUE(w.btNuevo->isEnabled());
    }
}

TEST_F(CompCajaTest, CantidadCotizacionEImporteSeSiguenAlCentavo)
{
    // With this preference on, the amount field is shown and can be typed in, so the calculation
    // can run in both directions.
    dm->Pref.ImpCapComp = 1;
    TfrmCompCaja &w = abre();
    w.btNuevoClick();
    // Quantity and amount are checked together after each step, since a change in one field must
    // leave the other two agreeing with it.
    const auto vale = [&](double cantidad, double importe) {
        EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("Cantidad")), cantidad);
        EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("ImporteCaptura")), importe);
    };
    // 100 x 17.5 = 1,750.00, written into the amount field with its thousands comma.
    escribe(w.edCantidad, QStringLiteral("100"));
    vale(100, 1750);
    EXPECT_EQ(w.edImporte->text(), QStringLiteral("1,750.00"));
    // An amount typed with no rate leaves no quantity; the rate typed then goes by the quantity.
    escribe(w.edCotizacion, QStringLiteral("0"));
    // With a rate of 0 there is nothing to divide by: the quantity becomes 0 and the typed 1,000
    // stands. The rate of 18 then recalculates from the quantity, 0 x 18 = 0, and the amount is
    // lost.
    escribe(w.edImporte, QStringLiteral("1,000"));
    vale(0, 1000);
    escribe(w.edCotizacion, QStringLiteral("18"));
    vale(0, 0);
    escribe(w.edCantidad, QStringLiteral("3"));
    // 3 x 17.125 = 51.375, which goes up to 51.38. Then 100 / 17.125 = 5.839..., kept as 5.84,
    // while the typed 100 is left as it is and not turned into 5.84 x 17.125 = 100.01.
    escribe(w.edCotizacion, QStringLiteral("17.125"));
    vale(3, 51.38);
    escribe(w.edImporte, QStringLiteral("100"));
    vale(5.84, 100);
    // Choosing a currency brings its preset rate and a fresh quantity breakdown.
    w.captura.FNuevoDesgCant = false;
    // The quantity of 5.84 survives the change of currency and the amount follows the euro's rate:
    // 5.84 x 20 = 116.80.
    w.cbDivisaClick(w.cbDivisa->findData(2));
    EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("Cotizacion")), 20);
    vale(5.84, 116.8);
    EXPECT_TRUE(w.captura.FNuevoDesgCant);
}

TEST_F(CompCajaTest, LaListaTieneLasComprasDeLosDiasAbiertosYDeUnCajeroSoloLasSuyas)
{
    // The day after the last close, the first one still open. Of the five rows, folio 3 is left
    // out for its closed day, 4 for being a sale and 5 for its company; folio 2 depends on who is
    // looking.
    const QDate abierto = kCierre.addDays(1);
    registra({{"Folio", 1}, {"Fecha", abierto}});
    registra({{"Folio", 2}, {"Fecha", abierto}, {"ClaveEmp", "CAJ2"}});
    registra({{"Folio", 3}, {"Fecha", kCierre}});
    registra({{"Folio", 4}, {"Fecha", abierto}, {"Tipo", "V"}});
    registra({{"Folio", 5}, {"Fecha", abierto}, {"NumEmp", 2}});
    struct Caso
    {
        int nivel;
        QList<int> folios;
    };
    for (const Caso &c : {Caso{2, {1}}, Caso{1, {1, 2}}}) {
        SCOPED_TRACE(testing::Message() << "nivel " << c.nivel);
        dm->NivelEmpActual = c.nivel;
        TfrmCompCaja &w = abre();
        QList<int> folios;
        // Walks the window's own dataset, so what is compared is the set of rows and also their
        // order.
        db::Dataset &m = movtos();
        for (m.first(); !m.eof(); m.next())
            folios << int(m.integer(QStringLiteral("Folio")));
        EXPECT_EQ(folios, c.folios);
        m.last();
        // Another cashier's folio and a closed day's are not found: the row stays.
        for (const char *folio : {"2", "3"}) {
            w.edFolioBusc->setText(QString::fromLatin1(folio));
            w.btBuscarClick();
        }
        // For the cashier neither folio is found and the row stays on 1. For level 1, folio 2 is
        // both found and the last row, and 3 is not found, so the row is on 2 whichever search
        // came last.
        EXPECT_EQ(w.txFolio->text(), QString::number(c.folios.last()));
    }
    // The window left by the last case, opened at level 1 and standing on folio 2, so finding
    // folio 1 is a real move.
    TfrmCompCaja &w = *ventana;
    w.edFolioBusc->setText(QStringLiteral("1"));
    w.btBuscarClick();
    EXPECT_EQ(w.txFolio->text(), QStringLiteral("1"));
    EXPECT_EQ(w.Estado(), QStringLiteral("IMPRESO"));
    // A text that is not a number is answered with a message, and the field is emptied for the
    // next try.
    w.edFolioBusc->setText(QStringLiteral("uno"));
    w.btBuscarClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Debe escribir un Número"));
    EXPECT_TRUE(w.edFolioBusc->text().isEmpty());
}

TEST_F(CompCajaTest, SinLaListaSoloLosSupervisoresUsanLaBarraDeFolios)
{
    // With the list hidden, the search field and the navigation buttons are the way to reach other
    // folios; they stay disabled for a cashier, while closing the window is possible for both
    // levels.
    dm->Pref.ShowListaCV = 0;
    for (const auto &[nivel, usable] : {std::pair{2, false}, std::pair{1, true}}) {
        dm->NivelEmpActual = nivel;
        TfrmCompCaja &w = abre();
        EXPECT_FALSE(w.grdMovtos->isVisible());
        EXPECT_EQ(w.edFolioBusc->isEnabled(), usable) << nivel;
        EXPECT_EQ(w.btBuscar->isEnabled(), usable) << nivel;
        EXPECT_EQ(w.btPrimero->isEnabled(), usable) << nivel;
        EXPECT_TRUE(w.btCerrar->isEnabled());
    }
}

TEST_F(CompCajaTest, LaTablaDelTecladoSaltaLosDestinosOcultosODeshabilitados)
{
    // The layouts the keys are tried in. The window skips a field that is hidden or disabled, so
    // the same key leads to different places: a document shows its cheque fields, a product its
    // remarks, ConImporte the amount field, and ConLimite sets a quantity at the identification
    // limit.
    enum Montaje { Divisa1, SinCotizacion, ConImporte, Documento, Producto, ConComision, ComisionEImporte, ConLimite };
    struct Caso
    {
        const char *campo;
        int tecla;
        Qt::KeyboardModifiers mods;
        Montaje montaje;
        const char *destino;
    };
    const Qt::KeyboardModifiers n = Qt::NoModifier, s = Qt::ShiftModifier, k = Qt::KeypadModifier;
    // Each row reads: focused field, key, modifiers, layout, field expected next. Enter on the
    // quantity, for instance, goes to the rate when the rate is 0, past it to the amount when that
    // field is shown, to the money received otherwise, and to the customer search for a document.
    // Shift+Enter goes back, and the plus and minus of the keypad have moves of their own.
    const Caso casos[] = {
        {"cbDivisa", Qt::Key_Return, n, Divisa1, "edCantidad"},
        {"cbDivisa", Qt::Key_Return, s, Divisa1, "edFecha"},
        {"edFecha", Qt::Key_Return, n, Divisa1, "btImprime"},
        {"edCantidad", Qt::Key_Return, n, SinCotizacion, "edCotizacion"},
        {"edCantidad", Qt::Key_Return, n, Divisa1, "edRecibido"},
        {"edCantidad", Qt::Key_Return, n, ConImporte, "edImporte"},
        {"edCantidad", Qt::Key_Return, n, Documento, "edBuscaClte"},
        {"edCantidad", Qt::Key_Return, s, Divisa1, "cbDivisa"},
        {"edCantidad", Qt::Key_Down, n, Divisa1, "edRecibido"},
        {"edCantidad", Qt::Key_Down, n, Documento, "edBuscaClte"},
        {"edCantidad", Qt::Key_Plus, k, Divisa1, "edCotizacion"},
        {"edCantidad", Qt::Key_Up, n, Divisa1, "cbDivisa"},
        {"edCantidad", Qt::Key_Minus, k, Divisa1, "cbDivisa"},
        {"edCotizacion", Qt::Key_Return, n, Divisa1, "edRecibido"},
        {"edCotizacion", Qt::Key_Return, n, ConComision, "edPorcComis"},
        {"edCotizacion", Qt::Key_Return, s, Divisa1, "edCantidad"},
        {"edCotizacion", Qt::Key_Down, n, ConImporte, "edImporte"},
        {"edCotizacion", Qt::Key_Plus, k, Divisa1, "edRecibido"},
        {"edCotizacion", Qt::Key_Up, n, Divisa1, "cbDivisa"},
        {"edImporte", Qt::Key_Return, n, ConImporte, "edRecibido"},
        {"edImporte", Qt::Key_Return, s, ConImporte, "edCantidad"},
        {"edImporte", Qt::Key_Down, n, ConImporte, "edRecibido"},
        {"edImporte", Qt::Key_Plus, k, ConImporte, "edRecibido"},
        {"edImporte", Qt::Key_Minus, k, ConImporte, "edCantidad"},
        {"edRecibido", Qt::Key_Return, n, Divisa1, "btImprime"},
        {"edRecibido", Qt::Key_Return, n, ConLimite, "edBuscaClte"},
        {"edRecibido", Qt::Key_Return, s, Divisa1, "edCantidad"},
        {"edRecibido", Qt::Key_Return, s, ConImporte, "edImporte"},
        {"edRecibido", Qt::Key_Down, n, Divisa1, "btImprime"},
        {"edRecibido", Qt::Key_Plus, k, Divisa1, "edBuscaClte"},
        {"edRecibido", Qt::Key_Up, n, Divisa1, "edCantidad"},
        {"edBuscaClte", Qt::Key_Return, n, Divisa1, "btImprime"},
        {"edBuscaClte", Qt::Key_Return, s, Divisa1, "edRecibido"},
        {"edBuscaClte", Qt::Key_Return, s, Documento, "edCotizacion"},
        {"edBuscaClte", Qt::Key_Down, n, Divisa1, "btImprime"},
        {"edBuscaClte", Qt::Key_Plus, k, Divisa1, "btImprime"},
        {"edBuscaClte", Qt::Key_Up, n, Documento, "edCantidad"},
        {"edNumCheque", Qt::Key_Return, n, Documento, "cbTipoDocto"},
        {"edNumCheque", Qt::Key_Return, s, Documento, "edCantidad"},
        {"edNumCheque", Qt::Key_Down, n, Documento, "edRemitente"},
        {"edNumCheque", Qt::Key_Plus, k, Documento, "edRemitente"},
        {"edNumCheque", Qt::Key_Up, n, Documento, "edCantidad"},
        {"cbTipoDocto", Qt::Key_Return, n, Documento, "edRemitente"},
        {"cbTipoDocto", Qt::Key_Return, s, Documento, "edCantidad"},
        {"edRemitente", Qt::Key_Return, n, Documento, "cbBanco"},
        {"edRemitente", Qt::Key_Return, s, Documento, "edNumCheque"},
        {"edRemitente", Qt::Key_Down, n, Documento, "cbBanco"},
        {"edRemitente", Qt::Key_Minus, k, Documento, "edNumCheque"},
        {"cbBanco", Qt::Key_Return, n, Documento, "edCuenta"},
        {"cbBanco", Qt::Key_Return, s, Documento, "edRemitente"},
        {"edCuenta", Qt::Key_Return, n, Documento, "edBuscaClte"},
        {"edCuenta", Qt::Key_Return, s, Documento, "cbBanco"},
        {"edCuenta", Qt::Key_Plus, k, Documento, "edBuscaClte"},
        {"edCuenta", Qt::Key_Up, n, Documento, "cbBanco"},
        {"edObservaciones", Qt::Key_Return, n, Producto, "btImprime"},
        {"edObservaciones", Qt::Key_Return, s, Producto, "cbDivisa"},
        {"edObservaciones", Qt::Key_Down, n, Producto, "edCantidad"},
        {"edObservaciones", Qt::Key_Up, n, Producto, "cbDivisa"},
        {"edPorcComis", Qt::Key_Return, n, ConComision, "edCantComis"},
        {"edPorcComis", Qt::Key_Return, s, ConComision, "edCotizacion"},
        {"edPorcComis", Qt::Key_Down, n, ConComision, "edCantComis"},
        {"edPorcComis", Qt::Key_Up, n, ComisionEImporte, "edImporte"},
        {"edCantComis", Qt::Key_Return, n, ConComision, "edRecibido"},
        {"edCantComis", Qt::Key_Return, s, ConComision, "edPorcComis"},
        {"edCantComis", Qt::Key_Down, n, ConComision, "edRecibido"},
        {"edCantComis", Qt::Key_Minus, k, ConComision, "edPorcComis"},
        {"btImprime", Qt::Key_Minus, k, Divisa1, "edRecibido"},
        {"btImprime", Qt::Key_Minus, k, Documento, "edBuscaClte"},
    };
    dm->Pref.ImpCapComp = 0;
    TfrmCompCaja &w = abre();
    for (const Caso &c : casos) {
        const QString campo = QString::fromLatin1(c.campo);
        SCOPED_TRACE(testing::Message() << c.campo << " " << QKeySequence(c.tecla | c.mods).toString().toStdString()
                                        << " montaje " << c.montaje);
        // Ends the capture of the previous case; without it btNuevoClick would find a purchase
        // already being captured.
        w.btCancelaInsercionClick();
        // Set for each case, because the two layouts with an amount field are mixed with the
        // others and the preference would otherwise carry over.
        dm->Pref.ImpCapComp = c.montaje == ConImporte || c.montaje == ComisionEImporte ? 1 : 0;
        w.btNuevoClick();
        if (c.montaje == Documento)
            w.cbDivisaClick(w.cbDivisa->findData(5));
        if (c.montaje == Producto)
            w.cbDivisaClick(w.cbDivisa->findData(7));
        if (c.montaje == SinCotizacion)
            w.captura.cambiaCotizacion(0);
        // 1,000 is exactly LimMinimo: from the money received, Enter then goes to the customer
        // search instead of the print button.
        if (c.montaje == ConLimite)
            w.captura.cambiaCantidad(1000);
        // The rate and the quantity were changed on the capture object, behind the window's
        // fields, so the window is told to bring itself up to date before a key is pressed.
        w.PonEstado();
        // The commission fields are shown by hand, after PonEstado so that it cannot hide them
        // again, and are hidden at the end of the case so that the next one does not pass through
        // them.
        if (c.montaje == ConComision || c.montaje == ComisionEImporte)
            for (QWidget *e : std::initializer_list<QWidget *>{w.edPorcComis, w.edCantComis})
                e->show();
        auto *origen = w.findChild<QWidget *>(campo);
        ASSERT_NE(origen, nullptr);
        origen->setFocus();
        // A hidden or disabled widget would not take the focus. Checking the start first tells a
        // wrong layout from a wrong move.
        ASSERT_EQ(foco(), campo);
        QTest::keyClick(origen, Qt::Key(c.tecla), c.mods);
        EXPECT_EQ(foco(), QString::fromLatin1(c.destino));
        for (QWidget *e : std::initializer_list<QWidget *>{w.edPorcComis, w.edCantComis})
            e->hide();
    }
}

TEST_F(CompCajaTest, LasTeclasDeImpresionYDeDesgloseLlamanASusAcciones)
{
    // The Saturday closed: a purchase of the Monday is of the operation date.
    dm->FechaUltCierre = kLunes.addDays(-2);
    TfrmCompCaja &w = abre();
    int registros = 0;
    bool desdeTeclado = false;
    // Replaces the counting callback of the fixture to look at FImprTeclado at the very moment of
    // the save.
    w.registra = [&] {
        ++registros;
        desdeTeclado = w.captura.FImprTeclado;
    };
    w.btNuevoClick();
    // The checks before the save ask for a quantity.
    w.captura.cambiaCantidad(100);
    // The keypad asterisk prints from inside a field. The flag is on during the save and off again
    // once the call returns, so a later click on the button is not taken for a keystroke.
    QTest::keyClick(w.edCantidad, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(registros, 1);
    EXPECT_TRUE(desdeTeclado);
    EXPECT_FALSE(w.captura.FImprTeclado);
    EXPECT_EQ(foco(), QStringLiteral("btImprime"));
    w.btCancelaInsercionClick();
    w.btNuevoClick();
    // With a rate of 0 the letter "I" must not save: the count stays at 1 and the focus goes to
    // the rate. The letter is an order, not text, so the quantity still reads "0.00".
    w.captura.cambiaCotizacion(0);
    w.edCantidad->setFocus();
    QTest::keyClicks(w.edCantidad, QStringLiteral("I"));
    EXPECT_EQ(registros, 1);
    EXPECT_EQ(foco(), QStringLiteral("edCotizacion"));
    EXPECT_EQ(w.edCantidad->text(), QStringLiteral("0.00"));
    QTest::keyClicks(w.edCotizacion, QStringLiteral("d"));
    QTest::keyClicks(w.edCotizacion, QStringLiteral("M"));
    // "d" opens the breakdown of the quantity, in currency 1 and receiving; "M" that of the
    // amount, in currency 0, the national one, and giving. Lower and upper case are both accepted
    // across the two keys.
    EXPECT_EQ(desgloses, (QStringList{QStringLiteral("1|0|1|1"), QStringLiteral("0|0|0|1")}));
}

TEST_F(CompCajaTest, ElDatasetDeLaVentanaBuscaYCalculaSusCampos)
{
    inserta(QStringLiteral("tCliente"), {{"NumEmp", 1},
                                         {"ClaveCliente", "00000044"},
                                         {"Nombre", "LUIS"},
                                         {"Ident", "IFE123"},
                                         {"ClaveSector", "1000"},
                                         {"ClaveRiesgo", "101"}});
    const QDate abierto = kCierre.addDays(1);
    // Two rows that differ where the calculated fields have a choice: folio 1 has a customer
    // without Ident and a related person; folio 2 a customer with Ident, no surnames and nobody
    // related.
    registra({{"Folio", 1},
              {"Fecha", abierto},
              {"NumeroDivisa", 2},
              {"ClaveCliente", "00000042"},
              {"ClteRel", "00000043"},
              {"Recibido", 90.0}});
    registra({{"Folio", 2},
              {"Fecha", abierto},
              {"ClaveCliente", "00000044"},
              {"Recibido", 150.0},
              {"Cotizacion", 17.125},
              {"Cantidad", 3.0}});
    // The window's dataset is built without the window, so its lookups and calculated fields are
    // tested alone. The index by key gives folio 1 before folio 2, the order of the expected
    // values below.
    auto ds = RenglonOperacion::DatasetVentana(*dm);
    ds->setIndex(QStringLiteral("CalculaKey"));
    ds->open();
    struct Esperado
    {
        QString divisa, monTxt, identYNomb, nomComp, clRel;
        double importe;
        QVariant entregado;
    };
    // Worked out by hand. Folio 1: 100 x 17.5 = 1,750 and 90 received less 100 = -10. Folio 2: 3 x
    // 17.125 = 51.375, kept as 51.38, and 150 less 3 = 147. The text in brackets is the customer's
    // Ident when he has one, otherwise his key.
    const Esperado esperados[] = {
        {"EUROS", "EUR", "(00000042) JUAN PEREZ LOPEZ", "JUAN PEREZ LOPEZ", "ANA RUIZ", 1750, -10.0},
        {QStringLiteral("Dólar Americano"), "2", "(IFE123) LUIS", "LUIS", "", 51.38, 147.0},
    };
    ds->first();
    for (const Esperado &e : esperados) {
        SCOPED_TRACE(ds->integer(QStringLiteral("Folio")));
        EXPECT_EQ(ds->text(QStringLiteral("Divisa")), e.divisa);
        EXPECT_EQ(ds->text(QStringLiteral("MonTxt")), e.monTxt);
        EXPECT_EQ(ds->text(QStringLiteral("IdentYNomb")), e.identYNomb);
        EXPECT_EQ(ds->text(QStringLiteral("NomComp")), e.nomComp);
        EXPECT_EQ(ds->text(QStringLiteral("ClRelNomCom")), e.clRel);
        EXPECT_DOUBLE_EQ(ds->number(QStringLiteral("Importe")), e.importe);
        EXPECT_DOUBLE_EQ(ds->number(QStringLiteral("Entregado")), e.entregado.toDouble());
        // A cashier does not see who recorded the row.
        EXPECT_TRUE(ds->text(QStringLiteral("ShowCveEmp")).isEmpty());
        ds->next();
    }
    // Back to folio 2, whose customer carries the risk and sector keys that LeeRelacionados turns
    // into texts; it reads them for the row the dataset stands on.
    ds->first();
    ds->next();
    const RenglonOperacion::Relacionados r = RenglonOperacion::LeeRelacionados(*dm, *ds);
    EXPECT_EQ(r.nivelRiesgo, QStringLiteral("Riesgo Medio"));
    EXPECT_EQ(r.sector, QStringLiteral("NO APLICA"));
    // The same open dataset: the level is looked at when the row is calculated, so moving to it
    // again is enough for a supervisor to see the cashier's key.
    dm->NivelEmpActual = 1;
    ds->first();
    EXPECT_EQ(ds->text(QStringLiteral("ShowCveEmp")), QStringLiteral("CAJ1"));
}

TEST_F(CompCajaTest, ElClienteElegidoSeCribaYElPublicoEnGeneralQuedaVacio)
{
    TfrmCompCaja &w = abre();
    w.btNuevoClick();
    // The general public chosen: no screening, the key left empty until the save.
    elegido = QStringLiteral("10000000");
    w.edBuscaClte->setText(QStringLiteral("PUBLICO"));
    w.btClientesClick();
    // What was typed in the search field is passed on to the search dialog as its starting text.
    EXPECT_EQ(busquedas, QStringList{QStringLiteral("PUBLICO")});
    EXPECT_TRUE(movtos().text(QStringLiteral("ClaveCliente")).isEmpty());
    EXPECT_TRUE(listas.consultas.isEmpty());
    // A listed customer: the code and the reason stay with the purchase, the related person too.
    elegido = QStringLiteral("00000042");
    relacionado = QStringLiteral("00000043");
    listas.codigo = 3;
    listas.motivo = QStringLiteral("Lista OFAC");
    w.btClientesClick();
    // Name and both surnames go to the list service separately. This is the one query so far,
    // since the general public is not screened.
    EXPECT_EQ(listas.consultas, QStringList{QStringLiteral("JUAN|PEREZ|LOPEZ||")});
    EXPECT_EQ(movtos().text(QStringLiteral("ClaveCliente")), QStringLiteral("00000042"));
    EXPECT_EQ(movtos().text(QStringLiteral("ClteRel")), QStringLiteral("00000043"));
    EXPECT_EQ(movtos().text(QStringLiteral("ClRelNomCom")), QStringLiteral("ANA RUIZ"));
    // A match does not stop the capture: customer and related person are set, and code, reason and
    // person number stay in the capture object for the save.
    EXPECT_TRUE(w.captura.FEnLista);
    EXPECT_EQ(w.captura.FCodLista, 3);
    EXPECT_EQ(w.captura.FDescLista, QStringLiteral("Lista OFAC"));
    EXPECT_EQ(w.captura.FPersonaCentral, 7);
    EXPECT_EQ(w.txIdentYNomb->text(), QStringLiteral("(00000042) JUAN PEREZ LOPEZ"));
    // Cleared: the general public again, the list code kept for the save to ignore.
    w.btQuitaClienteClick();
    EXPECT_EQ(movtos().text(QStringLiteral("ClaveCliente")), QStringLiteral("10000000"));
    EXPECT_EQ(w.captura.FCodLista, 3);
    // Nothing chosen: the focus back on the search.
    elegido.clear();
    w.btClientesClick();
    EXPECT_EQ(foco(), QStringLiteral("edBuscaClte"));
    // A search that ends with nobody chosen does clear the list code, unlike the button that
    // removes the customer.
    EXPECT_EQ(w.captura.FCodLista, 0);
}

TEST_F(CompCajaTest, ElNivelDeExigenciaSeCalculaUnaVezPorCompra)
{
    // Dollars: L = LimMinimo 1000, LimRelevant 7500; X the quantity.
    struct Caso
    {
        qint64 divisa;
        double cantidad;
        int nivel;
    };
    elegido = QStringLiteral("10000000");
    // Product 7 asks nothing (0) whatever its quantity. For dollars, 8,000 reaches the relevant
    // limit of 7,500 and gives 2; 1,000 equals the minimum and gives 1; 999 is under it and gives
    // -1.
    for (const Caso &c : {Caso{7, 50000, 0}, Caso{1, 8000, 2}, Caso{1, 1000, 1}, Caso{1, 999, -1}}) {
        SCOPED_TRACE(testing::Message() << c.divisa << " x " << c.cantidad);
        TfrmCompCaja &w = abre();
        w.btNuevoClick();
        w.cbDivisaClick(w.cbDivisa->findData(c.divisa));
        w.captura.cambiaCantidad(c.cantidad);
        niveles.clear();
        w.btClientesClick();
        // Far above both limits, so a level calculated again would come out as 2.
        w.captura.cambiaCantidad(100000);
        w.btClientesClick();
        // The first level found is kept for the rest of the purchase: 1 stays 1 even with 100,000.
        // Just -1 is not kept, and the second search asks for 2.
        EXPECT_EQ(niveles, (QList<int>{c.nivel, c.nivel == -1 ? 2 : c.nivel}));
    }
}

TEST_F(CompCajaTest, LosDesglosesRecuerdanSusFilasYElImporteTolera1Peso)
{
    TfrmCompCaja &w = abre();
    w.btNuevoClick();
    w.captura.cambiaCantidad(100);
    totalDesglose = 120;
    w.btDesgClick();
    w.btDesgClick();
    // The first call gets the quantity of 100 and a fresh breakdown; the second the 120 counted
    // before, and its last digit 0 says that the rows already entered are to be used again.
    EXPECT_EQ(desgloses, (QStringList{QStringLiteral("1|100|1|1"), QStringLiteral("1|120|1|0")}));
    EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("Cantidad")), 120);
    // The counted quantity replaces the typed one and the amount follows: 120 x 17.5 = 2,100.
    EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("ImporteCaptura")), 2100);
    EXPECT_TRUE(w.captura.FDesgCantTomado);
    desgloses.clear();
    w.captura.cambiaImporte(1000);
    // Half a peso over the 1,000 typed is within the tolerance, so the amount is left alone; 1,002
    // is two pesos away and replaces it.
    totalDesglose = 1000.5;
    w.btDesgImporteClick();
    EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("ImporteCaptura")), 1000);
    totalDesglose = 1002;
    w.btDesgImporteClick();
    EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("ImporteCaptura")), 1002);
    // Currency 0 is the national one and the third digit, 0, says that money is handed out. Both
    // calls got 1,000 because the first count did not change the amount.
    EXPECT_EQ(desgloses, (QStringList{QStringLiteral("0|1000|0|1"), QStringLiteral("0|1000|0|0")}));
    EXPECT_TRUE(w.captura.FDesgImpTomado);
    // Not capturing: refused.
    w.btCancelaInsercionClick();
    w.btDesgClick();
    EXPECT_TRUE(dialogos.mensajes().last().endsWith(
        QStringLiteral("Esta opción solo esta disponible para operaciones nuevas.")));
    // Still the two entries of before: the refusal comes before the dialog is opened.
    EXPECT_EQ(desgloses.size(), 2);
}

TEST_F(CompCajaTest, ElCambioDePersonaEsperaAQueSeGrabeYSeDeshaceAlCancelar)
{
    dm->NombreComputadora = QStringLiteral("CAJA1");
    TfrmCompCaja &w = abre();
    w.btNuevoClick();
    accesoClave = QStringLiteral("JEFE");
    accesoNivel = 1;
    // Refused in the middle of a capture although valid access data are waiting: the open row
    // already carries the key of the cashier who began it.
    w.btCambUsuarioClick();
    EXPECT_TRUE(dialogos.mensajes().last().endsWith(
        QStringLiteral("Debe grabar la Operación actual para poder cambiar de Persona.")));
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("CAJ1"));
    w.btCancelaInsercionClick();
    // The access dialog given up: key and level both stay as they were.
    accesoClave.clear();
    w.btCambUsuarioClick();
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("CAJ1"));
    EXPECT_EQ(dm->NivelEmpActual, 2);
    accesoClave = QStringLiteral("JEFE");
    w.btCambUsuarioClick();
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("JEFE"));
    EXPECT_EQ(dm->NivelEmpActual, 1);
    // The change is also recorded in tCompUsr, once: neither the refused attempt nor the abandoned
    // one left a row for this key.
    EXPECT_EQ(cuenta(QStringLiteral("tCompUsr"), QStringLiteral("ClaveEmp = ?"), {QStringLiteral("JEFE")}), 1);
}

TEST_F(CompCajaTest, FormaDePagoEInformacionDelDocumentoRechazanLoQueNoAplica)
{
    const QDate abierto = kCierre.addDays(1);
    // One purchase for each answer: 1 is cancelled, 2 not yet printed, 3 printed but of the
    // general public, 4 printed and with a customer. They are in currency 5, a document, and the
    // level 1 set below lets both buttons be tried on them.
    registra({{"Folio", 1}, {"Fecha", abierto}, {"Cancelado", true}, {"NumeroDivisa", 5}});
    registra({{"Folio", 2}, {"Fecha", abierto}, {"Impreso", false}, {"NumeroDivisa", 5}});
    registra({{"Folio", 3}, {"Fecha", abierto}, {"NumeroDivisa", 5}});
    registra({{"Folio", 4}, {"Fecha", abierto}, {"NumeroDivisa", 5}, {"ClaveCliente", "00000042"}});
    dm->NivelEmpActual = 1;
    TfrmCompCaja &w = abre();
    int formas = 0;
    // The comma counts the call and returns 0, meaning that the form of payment changed nothing.
    w.dialogos.formaPago = [&](int, const QString &, const LigaFormaPago &) { return ++formas, 0; };
    struct Caso
    {
        int folio;
        QString pago, documento;
    };
    const Caso casos[] = {
        {1, "La Operación está Cancelada.",
         "No es posible registrar la Información del Documento\rde una Operación Cancelada."},
        {2, "Debe imprimir la Operación para registrar\rinformación adicional.",
         "No es posible registrar un Información del Documento\rsin haber registrado al Usuario."},
        {3, "", "No es posible registrar un Información del Documento\rsin haber registrado al Usuario."},
        {4, "", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.folio);
        w.edFolioBusc->setText(QString::number(c.folio));
        w.btBuscarClick();
        ASSERT_EQ(w.txFolio->text(), QString::number(c.folio));
        // Pairs of a button's method and the text it must show, so both buttons are pressed on the
        // same row. An empty text means that the action goes through in silence.
        for (const auto &[accion, texto] :
             {std::pair{&TfrmCompCaja::btPagoClick, c.pago}, std::pair{&TfrmCompCaja::btInfoDoctoClick, c.documento}}) {
            const qsizetype antes = dialogos.mensajes().size();
            (w.*accion)();
            if (texto.isEmpty())
                EXPECT_EQ(dialogos.mensajes().size(), antes);
            else
                EXPECT_EQ(dialogos.mensajes().value(antes), QStringLiteral("Aviso de Control Interno\r\r") + texto);
        }
    }
    // Folios 3 and 4 reached the form of payment, but only 4 has the customer that the document's
    // information needs.
    EXPECT_EQ(formas, 2);
    EXPECT_EQ(pagaresAbiertos, QStringList{QStringLiteral("C|4|00000042")});
    EXPECT_TRUE(w.btInfoDocto->isEnabled());
}

TEST_F(CompCajaTest, ElAvisoDeCambioEnDivisasReleeElDolarSalvoDuranteUnaCaptura)
{
    TfrmCompCaja &w = abre();
    // The dollar's official rate and limits are held in the capture object, not read at each use,
    // which is why a change in the table has to be announced.
    EXPECT_DOUBLE_EQ(w.captura.dolar().oficial, 17);
    dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET TipCambOfic = 18.5, LimRelevant = 9000, MostrarBarra = ? "
                                     "WHERE NumeroDivisa = 1"),
                      {db::toStorageUntyped(true)});
    w.btNuevoClick();
    // Announced during a capture: the old 17 stays, so the limits and the equivalents of a
    // purchase cannot change halfway through. The next announcement, with no capture open, brings
    // 18.5 and 9,000.
    w.ActualizaDivisas();
    EXPECT_DOUBLE_EQ(w.captura.dolar().oficial, 17);
    w.btCancelaInsercionClick();
    w.ActualizaDivisas();
    EXPECT_DOUBLE_EQ(w.captura.dolar().oficial, 18.5);
    EXPECT_DOUBLE_EQ(w.captura.dolar().limRelevant, 9000);
    EXPECT_TRUE(w.TextoCotizaciones().contains(QStringLiteral("Compra 17.5")));
}

} // namespace

// ---- "&Imprimir": the reprint and the checks before the save --------------------------------

namespace {

// The receipts asked of the till's printer.
class ImpresoraDePrueba : public DataMain::ImpresionRecibos
{
public:
    QStringList recibos;
    // Logs type, folio, employee key, whether the operation is new and whether it is active: a
    // reprint reads "C|1||0|1" and a first print after the save "C|2||1|1". Returning 1 reports
    // one receipt printed.
    int ImprimeRecibo(TdmMain &, int folio, const QString &tipo, const QString &claveEmp, bool nueva, bool activa,
                      bool) override
    {
        recibos << QStringLiteral("%1|%2|%3|%4|%5").arg(tipo).arg(folio).arg(claveEmp).arg(int(nueva)).arg(int(activa));
        return 1;
    }
    bool ImprimeReciboTexto(TdmMain &, const QString &, const QString &, const RCR_DatosMovto &) override
    {
        return true;
    }
};

// Adds a fake printer and moves the last close to Saturday the 9th, one day later than in the base
// fixture, so that Monday the 11th is the next day to work and purchases of that date are
// accepted.
class ImprimeCompraTest : public CompCajaTest
{
protected:
    void SetUp() override
    {
        CompCajaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The Saturday closed: the operation date is the Monday.
        dm->FechaUltCierre = kLunes.addDays(-2);
        DataMain::instalaImpresionRecibos(&impresora);
    }
    void TearDown() override
    {
        // The printer is a member of this fixture, so it is taken out before the window and the
        // data module go.
        DataMain::instalaImpresionRecibos(nullptr);
        CompCajaTest::TearDown();
    }
    // A new purchase of `cantidad` dollars at the preset rate.
    TfrmCompCaja &nueva(double cantidad = 100)
    {
        // Uses the open window again if there is one. A test that changes rates or limits in the
        // table must first reset `ventana`, because the window keeps those it read on opening.
        TfrmCompCaja &w = ventana ? *ventana : abre();
        w.btNuevoClick();
        w.captura.cambiaCantidad(cantidad);
        return w;
    }
    // An empty text when nothing was said yet, so that a missing message shows as a failed
    // comparison.
    QString ultimo() const { return dialogos.mensajes().isEmpty() ? QString() : dialogos.mensajes().last(); }

    ImpresoraDePrueba impresora;
};

const QString kControl = QStringLiteral("Aviso de Control Interno\r\r");

// An authorization that was given, at that level and by that key; the reason is left for the test
// to fill in.
Autorizacion autoriza(int nivel, const QString &clave)
{
    Autorizacion a;
    a.dada = true;
    a.nivel = nivel;
    a.clave = clave;
    return a;
}

} // namespace

TEST_F(ImprimeCompraTest, LaReimpresionPideAutorizacionSegunElNivelYNoLaDelPropioCajero)
{
    registra({{"Folio", 1}, {"Fecha", kLunes}});
    struct Caso
    {
        int nivel, reImpResp;
        Autorizacion autorizacion;
        bool pide, imprime;
    };
    // A cashier needs a key that is not his own and has level 0 or 1: CAJ2 fails by its level,
    // CAJ1 by being himself even at level 1. A supervisor is not asked unless ReImpResp is 1, and
    // then his own key is refused in the same way.
    const Caso casos[] = {
        {2, 0, autoriza(1, QStringLiteral("SUP1")), true, true},
        {2, 0, autoriza(2, QStringLiteral("CAJ2")), true, false},
        {2, 0, autoriza(1, QStringLiteral("CAJ1")), true, false},
        {2, 0, autoriza(0, QString()), true, true},
        {1, 0, {}, false, true},
        {1, 1, autoriza(1, QStringLiteral("CAJ1")), true, false},
        {1, 1, autoriza(0, QStringLiteral("ADMIN2")), true, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << "nivel " << c.nivel << " ReImpResp " << c.reImpResp << " autoriza "
                                        << c.autorizacion.clave.toStdString());
        dm->NivelEmpActual = c.nivel;
        dm->Pref.ReImpResp = c.reImpResp;
        autorizacion = c.autorizacion;
        motivosAutorizacion.clear();
        impresora.recibos.clear();
        TfrmCompCaja &w = abre();
        // The confirmation must be announced before the press, since the question is asked and
        // answered inside btImprimeClick.
        dialogos.esperaConfirma(true, QStringLiteral("El Folio No. 1 de Compra\rya fué impreso,\r\r¿desea volver"));
        w.btImprimeClick();
        EXPECT_EQ(!motivosAutorizacion.isEmpty(), c.pide);
        if (c.pide) {
            EXPECT_EQ(motivosAutorizacion.first(), QStringLiteral("Re-impresión de una Operación."));
        }
        // Not new and active. A refused authorization must leave the printer untouched even though
        // the question was answered yes.
        EXPECT_EQ(impresora.recibos, c.imprime ? QStringList{QStringLiteral("C|1||0|1")} : QStringList{});
        if (!c.imprime) {
            EXPECT_EQ(ultimo(), kControl + QStringLiteral("La Persona CAJ1 requiere\rAutorización para Re-Imprimir "
                                                          "Recibos."));
        }
    }
    // No: nothing printed.
    dialogos.esperaConfirma(false);
    impresora.recibos.clear();
    ventana->btImprimeClick();
    EXPECT_TRUE(impresora.recibos.isEmpty());
}

TEST_F(ImprimeCompraTest, UnaCompraSinImprimirSeMarcaConSuSelloYSeImprimeUnaVezYUnaCanceladaNo)
{
    registra({{"Folio", 1}, {"Fecha", kLunes}, {"Cancelado", true}});
    registra({{"Folio", 2}, {"Fecha", kLunes}, {"Impreso", false}});
    TfrmCompCaja &w = abre();
    // The window opens on the last row, so folio 2 is current without a search.
    ASSERT_EQ(movtos().integer(QStringLiteral("Folio")), 2);
    w.btImprimeClick();
    EXPECT_EQ(impresora.recibos, QStringList{QStringLiteral("C|2||0|1")});
    // Printing an unprinted row first marks it as printed, and it does so without asking for
    // confirmation.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Folio = 2 AND Impreso = ?"), {true}), 1);
    // The seal is calculated from folio, customer, quantity, rate, date and time. Comparing it
    // with FolCen shows that the seal was saved for the values the row really holds.
    const int sello = dm->CalculaSello(2, QStringLiteral("10000000"), 100, 17.5, kLunes, QTime(10, 30));
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT FolCen FROM tMovtos WHERE Folio = 2")).toInt(), sello);
    EXPECT_EQ(w.Estado(), QStringLiteral("IMPRESO"));
    // Printed now: the next press asks whether to print again.
    dialogos.esperaConfirma(false, QStringLiteral("ya fué impreso"));
    w.btImprimeClick();
    EXPECT_EQ(impresora.recibos.size(), 1);
    w.edFolioBusc->setText(QStringLiteral("1"));
    w.btBuscarClick();
    w.btImprimeClick();
    EXPECT_EQ(ultimo(), kControl + QStringLiteral("No es posible imprimir un Folio cancelado."));
    // The count has not moved from 1: neither the answer No nor the cancelled folio reached the
    // printer.
    EXPECT_EQ(impresora.recibos.size(), 1);
}

TEST_F(ImprimeCompraTest, LosRechazosDeFechaYCamposEnSuOrdenConSuFoco)
{
    dm->FechaIniOps = QDate(2024, 3, 1);
    // Makes the document's fields compulsory; the cases from "documento" on depend on it.
    dm->Pref.ExigeDocto = 1;
    struct Caso
    {
        const char *nombre;
        QVariantMap valores;
        QString texto;
        const char *foco;
        // For a message whose ending is not compared: the text given has to be contained in it.
        bool contiene = false;
    };
    const QString debe;
    // One case for each check, in the order the save makes them. The document cases add one field
    // at a time, so each fails on the next one missing: number, then type, then sender, bank and
    // account. A quantity of 0.004 is above zero but is 0.00 to two decimals, and is refused as
    // zero.
    const Caso casos[] = {
        {"antes del inicio",
         {{"Fecha", QDate(2024, 2, 29)}},
         kControl + QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de Inicio de "
                                   "Operaciones (01/03/2024)."),
         "edFecha"},
        {"no laborable",
         {{"Fecha", kDomingo}},
         QStringLiteral("La fecha capturada es un día no laborable,\r\r"),
         "edFecha",
         true},
        {"cerrado",
         {{"Fecha", kLunes.addDays(-2)}},
         kControl + QStringLiteral("No es posible registrar Información en un día ya cerrado."),
         "edFecha"},
        {"posterior",
         {{"Fecha", kLunes.addDays(1)}},
         kControl + QStringLiteral("No es posible registrar Información\ren días posteriores a la Fecha de Operación: "
                                   "11/03/2024\r\r(Esta Fecha es controlada por el Inicio de Operaciones y el proceso "
                                   "de Cierre del Día)."),
         "edFecha"},
        {"divisa", {{"NumeroDivisa", 0}}, QStringLiteral("Debe indicar la Divisa."), "cbDivisa"},
        {"cantidad", {{"Cantidad", 0.0}}, QStringLiteral("Debe dar una Cantidad mayor que cero."), "edCantidad"},
        {"cantidad de 0.00 a dos decimales",
         {{"Cantidad", 0.004}},
         QStringLiteral("Debe dar una Cantidad mayor que cero."),
         "edCantidad"},
        {"cotizacion",
         {{"Cotizacion", 0.0}},
         QStringLiteral("Debe dar una Cotización mayor que cero."),
         "edCotizacion"},
        {"documento", {{"NumeroDivisa", 5}}, QStringLiteral("Debe escribir el No. del Documento."), "edNumCheque"},
        {"tipo",
         {{"NumeroDivisa", 5}, {"NumeroCheque", "77"}},
         QStringLiteral("Debe Indicar el Tipo de Documento."),
         "cbTipoDocto"},
        {"remitente",
         {{"NumeroDivisa", 5}, {"NumeroCheque", "77"}, {"TipoDocto", 1}},
         QStringLiteral("Debe escribir el Remitente o Girador del Documento."),
         "edRemitente"},
        {"banco",
         {{"NumeroDivisa", 5}, {"NumeroCheque", "77"}, {"TipoDocto", 1}, {"RemiteCheque", "JUAN"}},
         QStringLiteral("Debe registrar el Banco del Documento."),
         "cbBanco"},
        {"cuenta",
         {{"NumeroDivisa", 5}, {"NumeroCheque", "77"}, {"TipoDocto", 1}, {"RemiteCheque", "JUAN"}, {"NumeroBanco", 3}},
         QStringLiteral("Debe escribir el No. de Cuenta del Documento."),
         "edCuenta"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        TfrmCompCaja &w = nueva();
        // A document is chosen through the window, not just written in the row, so that its fields
        // are shown and can take the focus the case expects.
        if (c.valores.contains(QStringLiteral("NumeroDivisa")) && c.valores.value(QStringLiteral("NumeroDivisa")) == 5)
            w.cbDivisaClick(w.cbDivisa->findData(5));
        // Written straight into the row, past the fields, because some of these values could not
        // be reached by typing.
        for (auto i = c.valores.begin(); i != c.valores.end(); ++i)
            movtos().setValue(i.key(), i.value());
        w.btImprimeClick();
        if (c.contiene) {
            EXPECT_TRUE(ultimo().contains(c.texto)) << ultimo().toStdString();
        } else {
            EXPECT_EQ(ultimo(), c.texto);
        }
        EXPECT_EQ(foco(), QString::fromLatin1(c.foco));
        // A refusal leaves the purchase open and the print button usable, so that the cashier can
        // correct the field and try again.
        EXPECT_TRUE(w.captura.insertando());
        EXPECT_TRUE(w.btImprime->isEnabled());
        w.btCancelaInsercionClick();
    }
    // None of the refused cases reached the save, and the table has no row at all.
    EXPECT_EQ(registradas, 0);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QString(), {}), 0);
    // Everything in place: the save goes on, with the general public as the customer.
    TfrmCompCaja &w = nueva();
    // An empty customer key is accepted: the save turns it into the general public's key before
    // going on.
    movtos().setValue(QStringLiteral("ClaveCliente"), QString());
    w.btImprimeClick();
    EXPECT_EQ(registradas, 1);
    EXPECT_EQ(movtos().text(QStringLiteral("ClaveCliente")), QStringLiteral("10000000"));
}

TEST_F(ImprimeCompraTest, ElCajeroMueveLaCotizacionDentroDeMaxAutYLaCompraMasCaraQueLaVentaSePregunta)
{
    dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET CotizCompra = 19.5, CotizVenta = 21, MaxAut = 0.05 "
                                     "WHERE NumeroDivisa = 1"));
    dm->Pref.PermCambCj = 2;
    struct Caso
    {
        double maxAut, cotizacion;
        bool pide;
        Autorizacion autorizacion;
        bool registra;
    };
    // The preset rate is 19.50 and the margin 0.05, so 19.45 and 19.55 pass, both ends included,
    // while 19.56 needs an authorization from somebody other than CAJ1. With a margin of 0 even
    // 19.51 needs one.
    const Caso casos[] = {
        {0.05, 19.55, false, {}, true},
        {0.05, 19.45, false, {}, true},
        {0.05, 19.56, true, {}, false},
        {0.05, 19.56, true, autoriza(1, QStringLiteral("CAJ1")), false},
        {0.05, 19.56, true, autoriza(1, QStringLiteral("SUP1")), true},
        {0, 19.51, true, {}, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.maxAut << " " << c.cotizacion << " "
                                        << c.autorizacion.clave.toStdString());
        dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET MaxAut = ? WHERE NumeroDivisa = 1"), {c.maxAut});
        // A new window for each case, so that it reads the margin just written.
        ventana.reset();
        motivosAutorizacion.clear();
        autorizacion = c.autorizacion;
        // The counter runs through the whole test, so each case looks at the difference it made.
        const int antes = registradas;
        TfrmCompCaja &w = nueva();
        w.captura.cambiaCotizacion(c.cotizacion);
        w.btImprimeClick();
        EXPECT_EQ(motivosAutorizacion, c.pide ? QStringList{QStringLiteral("Modificar Cotización.")} : QStringList{});
        EXPECT_EQ(registradas - antes, c.registra ? 1 : 0);
        if (!c.registra) {
            EXPECT_EQ(ultimo(),
                      kControl +
                          QStringLiteral("Requiere Autorización para modificar\rla Cotización "
                                         "pre-establecida\rpara la Divisa: Dólar Americano.\r") +
                          (c.maxAut > 0 ? QStringLiteral("Solo se le permite un máximo de 0.05\r") : QString()) +
                          QStringLiteral("\rLa Compra no puede ser registrada,\rcambie la Cotización para "
                                         "poder Imprimr."));
            EXPECT_EQ(foco(), QStringLiteral("edCotizacion"));
        }
        w.btCancelaInsercionClick();
    }
    // Above the selling rate, for any user: asked; No goes back to the rate.
    dm->NivelEmpActual = 1;
    TfrmCompCaja &w = nueva();
    // Equal to the selling rate of 21: no question is asked. The count is 4, three saves from the
    // cases above and this one.
    w.captura.cambiaCotizacion(21);
    w.btImprimeClick();
    EXPECT_EQ(registradas, 4);
    w.btCancelaInsercionClick();
    // The window is still open, so nueva() starts another purchase in it and `w` remains valid.
    nueva();
    w.captura.cambiaCotizacion(21.01);
    // One cent above the selling rate. No puts the focus on the rate and saves nothing; Yes to the
    // same question lets the purchase through as the fifth save.
    dialogos.esperaConfirma(false, QStringLiteral("¿Esta seguro de querer Comprar mas caro que la Venta?"));
    w.btImprimeClick();
    EXPECT_EQ(foco(), QStringLiteral("edCotizacion"));
    dialogos.esperaConfirma(true);
    w.btImprimeClick();
    EXPECT_EQ(registradas, 5);
}

TEST_F(ImprimeCompraTest, ElPublicoEnGeneralPideClienteAntesDelLimiteMaximoYElCentralSeExige)
{
    // Writes the three limits and drops the window, so that the next nueva() opens one that reads
    // them. References to the earlier window must not be used after this call.
    const auto limites = [&](double minimo, double relevante, double maximo) {
        dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET LimMinimo = ?, LimRelevant = ?, LimMaximo = ? WHERE "
                                         "NumeroDivisa = 1"),
                          {minimo, relevante, maximo});
        ventana.reset();
    };
    limites(0, 0, 10000);
    // Exactly the daily maximum is already refused, while 9,999.99 passes. With the identification
    // limit at 0 no customer is asked for, so the search stays unused.
    TfrmCompCaja &w = nueva(10000);
    w.btImprimeClick();
    const QString alerta = QStringLiteral("Alerta\r\r\rLa Operación sobrepasa el Límite Máximo de \r10,000.00 por "
                                          "Usuario, por Día.\r\rNo puede registrar la Compra\ra menos que capture una "
                                          "Cantidad menor.");
    EXPECT_EQ(ultimo(), alerta);
    EXPECT_EQ(foco(), QStringLiteral("edCantidad"));
    EXPECT_TRUE(busquedas.isEmpty());
    w.captura.cambiaCantidad(9999.99);
    w.btImprimeClick();
    EXPECT_EQ(registradas, 1);
    // A positive identification limit comes first: the customer is asked for.
    limites(1000, 0, 10000);
    // The same quantity, now with an identification limit of 1,000: the search for the customer
    // comes before the daily maximum. Nobody is chosen, so the message is that of the missing
    // customer, and the level asked for is 1 because the relevant limit is 0.
    TfrmCompCaja &v = nueva(10000);
    elegido.clear();
    v.btImprimeClick();
    EXPECT_EQ(ultimo(),
              QStringLiteral("Notificación\r\r\r¡ Es necesario registrar la información del Usuario !\r\rLa "
                             "Cantidad capturada de Dólar Americano\res igual o superior al \"Límite para Exigir "
                             "Identificación\" de: 1,000.00"));
    EXPECT_EQ(niveles, QList<int>{1});
    EXPECT_EQ(foco(), QStringLiteral("btImprime"));
    EXPECT_TRUE(movtos().text(QStringLiteral("ClaveCliente")).isEmpty());
    // A limit of one cent means identification in every operation, and the message says so instead
    // of naming an amount.
    limites(0.01, 0, 0);
    nueva(1);
    ventana->btImprimeClick();
    EXPECT_TRUE(ultimo().endsWith(QStringLiteral("\"Exigir la Identificación en todas las Operaciones\", \rsin "
                                                 "importar el Monto de la misma")));
    EXPECT_EQ(registradas, 1);
    // The central link on: a customer the central database does not know is refused.
    dm->Pref.UseSQL = 1;
    limites(1000, 7500, 0);
    // 50 dollars, far below the limits, so what refuses the purchase is the central database
    // alone.
    TfrmCompCaja &u = nueva(50);
    movtos().setValue(QStringLiteral("ClaveCliente"), QStringLiteral("00000042"));
    // A person number of 0 means not found there: the customer is taken off the purchase and the
    // focus goes to the close button. Setting him again with number 7 lets the same purchase
    // through.
    u.captura.FPersonaCentral = 0;
    u.btImprimeClick();
    EXPECT_TRUE(ultimo().startsWith(QStringLiteral("Notificación\r\rNo es posible registrar la Operación del "
                                                   "Usuario:\rJUAN PEREZ LOPEZ\r\rPorque no se localizó")));
    EXPECT_EQ(foco(), QStringLiteral("btCerrar"));
    EXPECT_TRUE(movtos().text(QStringLiteral("ClaveCliente")).isEmpty());
    movtos().setValue(QStringLiteral("ClaveCliente"), QStringLiteral("00000042"));
    u.captura.FPersonaCentral = 7;
    u.btImprimeClick();
    EXPECT_EQ(registradas, 2);
}

namespace {

// The compliance routines as a test tells them to answer.
class PLDDePrueba : public ServiciosPLD
{
public:
    // What the fake routines answer; each test sets these before pressing the button. Each call is
    // added to `llamadas`, so a test can check which routines were used, in what order and with
    // which values.
    bool exigePerfil = true, expediente = true;
    QStringList llamadas;
    void DamePerfilInicial(TdmMain &, const QString &clave, int &estado, double &importe) override
    {
        // A fixed initial profile, state 2 and 500 dollars. The state comes back as the fourth
        // field of the "exige" entry, which shows that the window passes on what it was given.
        llamadas << QStringLiteral("perfil|") + clave;
        estado = 2;
        importe = 500;
    }
    bool ExigePerfilInicial(TdmMain &, const QString &clave, const QString &tipo, int estado, bool noProveedor,
                            double x, double, int persona) override
    {
        llamadas << QStringLiteral("exige|%1|%2|%3|%4|%5|%6")
                        .arg(clave, tipo)
                        .arg(estado)
                        .arg(int(noProveedor))
                        .arg(x)
                        .arg(persona);
        return exigePerfil;
    }
    bool ValidaExpedienteParaAlerta(TdmMain &, const QString &clave, const QString &, int modoIdent, int, int, int,
                                    bool, int, double x, double, double, int) override
    {
        llamadas << QStringLiteral("expediente|%1|%2|%3").arg(clave).arg(modoIdent).arg(x);
        return expediente;
    }
    bool fallaPerfil = false;
    void RecalculaPerfilMes(TdmMain &, const QString &clave, bool, const QDate &fecha, double, double, double) override
    {
        // Logged before the failure is thrown, so the log shows the attempt even when the
        // recalculation does not succeed.
        llamadas << QStringLiteral("recalcula|") + clave + u'|' + fecha.toString(Qt::ISODate);
        if (fallaPerfil)
            throw db::DbError(db::DbErrorKind::Busy, QStringLiteral("perfil ocupado"), QStringLiteral("tPerfilCltes"));
    }
    void ReactivaAlertaAcumulacion(TdmMain &, const QString &clave, const QDate &) override
    {
        llamadas << QStringLiteral("reactiva|") + clave;
    }
};

} // namespace

TEST_F(ImprimeCompraTest, ElExpedienteDelClienteSeRevisaConElPerfilYElLimiteDeIdentificacion)
{
    PLDDePrueba pld;
    ServiciosPLD::instala(&pld);
    // `pld` is a local object: the guard withdraws it on any way out of the test, including the
    // early return of a failed assertion, so that no pointer to it stays installed.
    const auto quita = qScopeGuard([] { ServiciosPLD::instala(nullptr); });
    struct Caso
    {
        double cantidad;
        bool exige, expediente;
        QStringList llamadas;
        bool registra;
    };
    // At 500 the profile rule alone decides. At 1,000, the identification limit, the file is
    // checked as well and may refuse.
    const Caso casos[] = {
        {500, false, true, {"perfil|00000042", "exige|00000042|C|2|1|500|7"}, false},
        {500, true, true, {"perfil|00000042", "exige|00000042|C|2|1|500|7"}, true},
        {1000, true, false, {"perfil|00000042", "exige|00000042|C|2|1|1000|7", "expediente|00000042|1|1000"}, false},
        // At the relevant limit the file is checked by the compliance chain, not here.
        {7500, true, false, {"perfil|00000042", "exige|00000042|C|2|1|7500|7"}, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cantidad);
        pld.exigePerfil = c.exige;
        pld.expediente = c.expediente;
        pld.llamadas.clear();
        const int antes = registradas;
        TfrmCompCaja &w = nueva(c.cantidad);
        movtos().setValue(QStringLiteral("ClaveCliente"), QStringLiteral("00000042"));
        w.captura.FPersonaCentral = 7;
        w.btImprimeClick();
        // The whole log is compared, so a routine called when it should not be fails the case just
        // like one that is missing.
        EXPECT_EQ(pld.llamadas, c.llamadas);
        EXPECT_EQ(registradas - antes, c.registra ? 1 : 0);
        if (!c.registra) {
            EXPECT_EQ(foco(), QStringLiteral("btImprime"));
        }
        w.btCancelaInsercionClick();
    }
}

TEST_F(ImprimeCompraTest, UnMovimientoDelNavegadorDuranteLaCapturaLaDescartaSinAviso)
{
    registra({{"Folio", 1}, {"Fecha", kLunes}});
    TfrmCompCaja &w = nueva();
    const int mensajes = int(dialogos.mensajes().size());
    // The capture disables this button; enabling it by hand lets the click move the dataset under
    // an open purchase.
    w.btPrimero->setEnabled(true);
    w.btPrimero->click();
    // Moving to another row drops the unsaved purchase: no message, no second row in the table,
    // and the window ready for a new one.
    EXPECT_FALSE(w.captura.insertando());
    EXPECT_EQ(int(dialogos.mensajes().size()), mensajes);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QString(), {}), 1);
    EXPECT_TRUE(w.btNuevo->isEnabled());
    // Nor is a saved purchase ever deleted.
    EXPECT_THROW(movtos().remove(), TdmMain::Abortado);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QString(), {}), 1);
}

// ---- "Cancelar" ------------------------------------------------------------------------------

class CancelaCompraTest : public ImprimeCompraTest
{
protected:
    void SetUp() override
    {
        ImprimeCompraTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->NombreComputadora = QStringLiteral("CAJA1");
        // The fake compliance routines are in place for all the cancelling tests, because
        // cancelling a customer's purchase recalculates his profile.
        ServiciosPLD::instala(&pld);
    }
    void TearDown() override
    {
        // Withdrawn first, as `pld` belongs to this fixture; the rest is left to the fixture below
        // it.
        ServiciosPLD::instala(nullptr);
        ImprimeCompraTest::TearDown();
    }
    // Purchase `folio` of the Monday by the customer, with an accumulation alert, another alert
    // and a breakdown row; folio 9's rows beside them.
    void compraConAlertas(int folio)
    {
        registra({{"Folio", folio}, {"Fecha", kLunes}, {"ClaveCliente", "00000042"}});
        // The number follows from the count of rows, which is unique as long as the table holds
        // rows numbered this way from 1 and none was deleted.
        int numero = int(cuenta(QStringLiteral("tRelevan"))) + 1;
        // Two alerts of the purchase and one of folio 9. The last must survive a cancellation, so
        // `folio` has to be other than 9.
        for (const auto &[f, sub] : {std::pair{folio, 1}, std::pair{folio, 0}, std::pair{9, 1}})
            inserta(QStringLiteral("tRelevan"), {{"NoRelevan", numero++},
                                                 {"NumEmp", 1},
                                                 {"Tipo", "C"},
                                                 {"Folio", f},
                                                 {"Fecha", kLunes},
                                                 {"ClaveCliente", "00000042"},
                                                 {"TipoRelev", "I"},
                                                 {"SubTipoRelev", sub}});
        for (const int f : {folio, 9})
            inserta(QStringLiteral("tDesglose"), {{"NumEmp", 1},
                                                  {"Tipo", "C"},
                                                  {"Folio", f},
                                                  {"Fecha", kLunes},
                                                  {"NumDesg", f},
                                                  {"NumeroDivisa", 1},
                                                  {"Cantidad", 100.0}});
    }
    // A cheque account of the company, in euros.
    void cuentaDeCheques(const char *numero)
    {
        // The account is in currency 2; a payment made from it is therefore expected to carry that
        // currency and not the purchase's.
        inserta(QStringLiteral("tCuentas"), {{"NumEmp", 1},
                                             {"NumCuenta", numero},
                                             {"NumeroBanco", 1},
                                             {"NumeroDivisa", 2},
                                             {"Nombre", "BANCO"},
                                             {"ClaveGrupo", "1003"}});
    }
    PLDDePrueba pld;
};

TEST_F(CancelaCompraTest, LosRechazosEnSuOrdenDejanLaCompraActiva)
{
    struct Caso
    {
        const char *nombre;
        QVariantMap campos;
        QString texto;
    };
    // Most cases also carry the mark of the check that follows, and this shows which one goes
    // first: the cancelled row is a system one too, the system row is already on a CFDI, and that
    // one has a form of payment.
    const Caso casos[] = {
        {"cancelada", {{"Cancelado", true}, {"Sistema", true}}, QStringLiteral("La Operación ya está Cancelada.")},
        {"sistema",
         {{"Sistema", true}, {"FolioComprob", 15}},
         QStringLiteral("No es posible cancelar una Operación\rgenerada por el Sistema.")},
        {"cfdi",
         {{"FolioComprob", 15}, {"FolioCompl", 3}},
         QStringLiteral("No es posible cancelar la Operación\rporque ya fué agregada al CFDI No. 15.\r\rDeberá primero "
                        "cancelar dicho Comprobante.")},
        {"forma de pago",
         {{"FolioCompl", 3}, {"TipoVtaEgr", "V"}},
         QStringLiteral("No es posible cancelar la Compra\rporque se generó una \"Forma de Pago\".\r\rDebe Cancelar "
                        "primero la Operación Relacionada.")},
        {"vendido",
         {{"TipoVtaEgr", "V"}, {"FolioVtaEgr", 8}},
         QStringLiteral("No es posible Cancelar una Compra de Documento\rque ya se Vendió en la Operación: T:V, F:8")},
        {"salido",
         {{"TipoVtaEgr", "E"}, {"FolioVtaEgr", 4}},
         QStringLiteral("No es posible Cancelar una Compra de Documento\rque ya Salió Directamente en la Operación: "
                        "T:E, F:4")},
    };
    int folio = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QVariantMap campos = c.campos;
        // Folios run from 1 to 6 with the cases, and each window opens on the last row, the one
        // just added. Folio 4 is thus the case with a form of payment.
        campos.insert(QStringLiteral("Folio"), ++folio);
        campos.insert(QStringLiteral("Fecha"), kLunes);
        registra(campos);
        ventana.reset();
        TfrmCompCaja &w = abre();
        // Set again on each window, since the callbacks belong to the window and go with it.
        w.dialogos.formaPago = [&](int f, const QString &, const LigaFormaPago &) {
            pagaresAbiertos << QString::number(f);
            return 0;
        };
        w.btCancelarClick();
        EXPECT_EQ(ultimo(), kControl + c.texto);
        // These refusals come before anybody is asked for an authorization.
        EXPECT_TRUE(motivosAutorizacion.isEmpty());
    }
    // Only the case with a form of payment opens that window, to let the user cancel the related
    // operation first.
    EXPECT_EQ(pagaresAbiertos, QStringList{QStringLiteral("4")});
    // A day close took part of it.
    registra({{"Folio", 20}, {"Fecha", kLunes}});
    // The same row in tProces is the sign that a day close has already worked on part of the
    // purchase.
    registra({{"Folio", 20}, {"Fecha", kLunes}}, QStringLiteral("tProces"));
    ventana.reset();
    abre().btCancelarClick();
    EXPECT_TRUE(ultimo().endsWith(QStringLiteral("No es posible cancelar la Compra\rporque una parte ya fue "
                                                 "procesada.")));
    // The day closed while the window was open.
    registra({{"Folio", 21}, {"Fecha", kLunes}});
    ventana.reset();
    TfrmCompCaja &w = abre();
    // Changed after the window opened with folio 21 still in its list: the close is looked at when
    // the button is pressed, not just when the rows are read.
    dm->FechaUltCierre = kLunes;
    w.btCancelarClick();
    EXPECT_EQ(ultimo(), kControl + QStringLiteral("No es posible Cancelar una Operación\rde un día Cerrado."));
    // The one cancelled row is the first case, inserted that way: none of the refusals cancelled
    // anything.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cancelado = ?"), {true}), 1);
}

TEST_F(CancelaCompraTest, LaExistenciaDebeEstarEnteraYLaTablaLibre)
{
    registra({{"Folio", 1}, {"Fecha", kLunes}});
    // A later sale of 30 leaves 70 of the 100 dollars bought, so the purchase is no longer whole
    // in the stock.
    registra({{"Folio", 2}, {"Fecha", kLunes}, {"Tipo", "V"}, {"Cantidad", 30.0}, {"Hora", QTime(11, 0)}});
    dm->NivelEmpActual = 1;
    TfrmCompCaja &w = abre();
    ASSERT_TRUE(w.captura.irAFolio(1));
    w.btCancelarClick();
    EXPECT_EQ(ultimo(), kControl + QStringLiteral("No es posible Cancelar la Compra\rde Dólar Americano\rporque la "
                                                  "totalidad ya no forma parte de las Existencias"));
    EXPECT_EQ(foco(), QStringLiteral("btNuevo"));
    // The stock is checked before the reason is asked for, so nobody types one in vain.
    EXPECT_TRUE(textosPedidos.isEmpty());
    // The sale given up: whole again, but another computer holds the stock table.
    dm->dbMain().exec(QStringLiteral("UPDATE tMovtos SET Cancelado = ? WHERE Tipo = 'V'"), {true});
    {
        // Another computer's lease on the stock table. It lasts as long as this block, and the
        // press after the block finds the table free.
        db::ExclusiveLease otra(dm->dbMain(), QStringLiteral("tTempExist"), QStringLiteral("OTRA"));
        ASSERT_TRUE(otra.acquire());
        w.btCancelarClick();
        EXPECT_EQ(ultimo(), kControl + QStringLiteral("La Base de Datos se encuentra bloqueada.\r\rPor favor "
                                                      "intentelo mas tarde."));
    }
    motivoTecleado = QStringLiteral("ERROR DE CAPTURA");
    w.btCancelarClick();
    // One request over the three presses: neither the missing stock nor the locked table got as
    // far as asking for the reason.
    EXPECT_EQ(textosPedidos, QStringList{QStringLiteral("Registrar Motivo|Motivo de la Cancelación: ")});
    EXPECT_EQ(w.Estado(), QStringLiteral("CANCELADO"));
}

TEST_F(CancelaCompraTest, LaAutorizacionDependeDelNivelYNoVieneDelPropioCajero)
{
    struct Caso
    {
        int nivel, autorResCanc;
        Autorizacion autorizacion;
        std::optional<QString> tecleado;
        bool pide, teclea, cancela;
        QString rechazo;
    };
    const QString cajero = QStringLiteral("Las Personas con Nivel Cajero\rrequieren Autorización para Cancelar "
                                          "Operaciones.");
    const QString responsable = QStringLiteral("El sistema está configurado para requerir\rAutorización para "
                                               "Cancelar Operaciones\ra las Personas con Nivel Responsable.");
    // A cashier needs another person's key with level 0 or 1. A supervisor types the reason unless
    // AutorResCanc is 1, and then he needs an authorization too. No reason typed means that the
    // purchase stays active, which differs from a refused authorization in its message.
    const Caso casos[] = {
        {2, 0, {}, {}, true, false, false, cajero},
        {2, 0, autoriza(1, QStringLiteral("CAJ1")), {}, true, false, false, cajero},
        {2, 0, autoriza(2, QStringLiteral("CAJ2")), {}, true, false, false, cajero},
        {2, 0, autoriza(1, QStringLiteral("SUP1")), {}, true, false, true, {}},
        {1,
         0,
         {},
         std::nullopt,
         false,
         true,
         false,
         QStringLiteral("No indicó el Motivo de la Cancelación\r\rLa Operación continuará Activa.")},
        {1, 0, {}, QStringLiteral("DUPLICADA"), false, true, true, {}},
        {1, 1, {}, {}, true, false, false, responsable},
        {1, 1, autoriza(0, QString()), {}, true, false, true, {}},
    };
    int folio = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << "nivel " << c.nivel << " AutorResCanc " << c.autorResCanc << " "
                                        << c.autorizacion.clave.toStdString());
        dm->NivelEmpActual = c.nivel;
        dm->Pref.AutorResCanc = c.autorResCanc;
        autorizacion = c.autorizacion;
        // An authorization brings its own reason, so the typed one is not asked for in those
        // cases.
        autorizacion.motivo = QStringLiteral("AUTORIZADA");
        motivoTecleado = c.tecleado;
        motivosAutorizacion.clear();
        textosPedidos.clear();
        // A new purchase for each case, because a cancelled one could not be used again.
        registra({{"Folio", ++folio}, {"Fecha", kLunes}});
        ventana.reset();
        TfrmCompCaja &w = abre();
        ASSERT_TRUE(w.captura.irAFolio(folio));
        w.btCancelarClick();
        EXPECT_EQ(motivosAutorizacion,
                  c.pide ? QStringList{QStringLiteral("Cancelar una Operación.|motivo")} : QStringList{});
        EXPECT_EQ(!textosPedidos.isEmpty(), c.teclea);
        EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Folio = ? AND Cancelado = ?"), {folio, true}),
                  c.cancela ? 1 : 0);
        if (!c.cancela) {
            EXPECT_EQ(ultimo(), kControl + c.rechazo);
        }
    }
}

TEST_F(CancelaCompraTest, CancelarMarcaElRenglonYQuitaSusAlertasYDesglosesEnUnaSolaTransaccion)
{
    // Leaves three alerts and two breakdown rows in all, counting those of folio 9: the totals
    // that the failed attempt must keep.
    compraConAlertas(1);
    dm->NivelEmpActual = 1;
    motivoTecleado = QStringLiteral("EL CLIENTE SE ARREPINTIO DE LA OPERACION POR EL TIPO DE CAMBIO");
    // A profile that cannot be recomputed leaves everything as it was.
    pld.fallaPerfil = true;
    TfrmCompCaja &w = abre();
    w.btCancelarClick();
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cancelado = ?"), {true}), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tRelevan")), 3);
    EXPECT_EQ(cuenta(QStringLiteral("tDesglose")), 2);
    EXPECT_EQ(w.Estado(), QStringLiteral("IMPRESO"));
    pld.fallaPerfil = false;
    pld.llamadas.clear();
    w.btCancelarClick();
    EXPECT_EQ(w.Estado(), QStringLiteral("CANCELADO"));
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT MotCancel FROM tMovtos WHERE Folio = 1")).toString(),
              motivoTecleado->left(40));
    EXPECT_EQ(cuenta(QStringLiteral("tRelevan"), QStringLiteral("Folio = 1")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tRelevan"), QStringLiteral("Folio = 9")), 1);
    EXPECT_EQ(cuenta(QStringLiteral("tDesglose"), QStringLiteral("Folio = 1")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tDesglose"), QStringLiteral("Folio = 9")), 1);
    // The month's profile is recalculated first and the accumulation alert reactivated after, once
    // each, for this customer and the purchase's date.
    EXPECT_EQ(pld.llamadas,
              (QStringList{QStringLiteral("recalcula|00000042|2024-03-11"), QStringLiteral("reactiva|00000042")}));
    // Cancelling saves the seal as well, calculated with the customer's key and the row's own
    // quantity, rate, date and time.
    const int sello = dm->CalculaSello(1, QStringLiteral("00000042"), 100, 17.5, kLunes, QTime(10, 30));
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT FolCen FROM tMovtos WHERE Folio = 1")).toInt(), sello);
    EXPECT_EQ(foco(), QStringLiteral("btNuevo"));
    // Cancelled once: again is refused, and it cannot be printed.
    w.btCancelarClick();
    EXPECT_EQ(ultimo(), kControl + QStringLiteral("La Operación ya está Cancelada."));
    w.btImprimeClick();
    EXPECT_EQ(ultimo(), kControl + QStringLiteral("No es posible imprimir un Folio cancelado."));
}

// ---- the alternate form of payment -----------------------------------------------------------

TEST_F(CancelaCompraTest, LaFormaDePagoConChequeGeneraSuSalidaYLaLigaEnUnaTransaccionYSeCancela)
{
    // Two accounts, so that the payment has to take the right one and not just the one there is.
    for (const char *cuenta : {"0200", "0100"})
        cuentaDeCheques(cuenta);
    registra({{"Folio", 1}, {"Fecha", kLunes}});
    dm->NivelEmpActual = 1;
    TfrmCompCaja &w = abre();
    QString registrado;
    // Stands in for the payment window and works on the payment object directly. With no payment
    // yet it generates one and returns 1; with one it asks for the reason, returning 0 if there is
    // none and -1 once cancelled. `liga` is the window's own callback that ties the purchase to
    // its payment.
    w.dialogos.formaPago = [&](int folio, const QString &tipo, const LigaFormaPago &liga) {
        FormaPago forma(*dm, tipo, folio, 0);
        EXPECT_TRUE(forma.lee());
        if (!forma.registrada()) {
            forma.generaCheque(QStringLiteral("0200"), liga);
            return 1;
        }
        registrado = forma.textoRegistrado();
        const std::optional<QString> motivo = forma.motivoCancelacion(w.preguntas);
        if (!motivo)
            return 0;
        forma.cancela(*motivo, liga);
        return -1;
    };
    w.btPagoClick();
    // The chosen columns of one row as a list; an empty list means that the row does not exist,
    // which the size check below catches before any element is read.
    const auto fila = [&](const QString &tipo, int folio, const QString &columnas) {
        QVariantList v;
        dm->dbMain().forEach(QStringLiteral("SELECT %1 FROM tMovtos WHERE Tipo = ? AND Folio = ?").arg(columnas),
                             {tipo, folio}, [&](const QSqlQuery &q) {
                                 for (int i = 0; i < q.record().count(); ++i)
                                     v << q.value(i);
                             });
        return v;
    };
    const QVariantList salida = fila(QStringLiteral("E"), 1,
                                     QStringLiteral("Cantidad, Cotizacion, NumeroDivisa, Concepto, Sistema, EsCompl, "
                                                    "AfectaCaja, FolioCompl, TipoCompl, FormaCompl, Fecha"));
    ASSERT_EQ(salida.size(), 11);
    // The outgoing operation carries the purchase's amount, 1,750 at a rate of 1, in the account's
    // currency 2. It does not affect the cash drawer, and its link names purchase C-1.
    EXPECT_DOUBLE_EQ(salida[0].toDouble(), 1750);
    EXPECT_DOUBLE_EQ(salida[1].toDouble(), 1);
    EXPECT_EQ(salida[2].toInt(), 2);
    EXPECT_EQ(salida[3].toString(), QStringLiteral("Compra de Dólar Americano"));
    EXPECT_TRUE(salida[4].toBool());
    EXPECT_TRUE(salida[5].toBool());
    EXPECT_FALSE(salida[6].toBool());
    EXPECT_EQ(salida[7].toInt(), 1);
    EXPECT_EQ(salida[8].toString(), QStringLiteral("C"));
    EXPECT_EQ(salida[9].toString(), QStringLiteral("B"));
    const QVariantList liga =
        fila(QStringLiteral("C"), 1, QStringLiteral("AfectaCaja, FolioCompl, TipoCompl, FormaCompl"));
    // The link runs both ways: the purchase now names exit E-1 and has stopped affecting the
    // drawer, since it was paid from the bank.
    EXPECT_FALSE(liga[0].toBool());
    EXPECT_EQ(liga[1].toInt(), 1);
    EXPECT_EQ(liga[2].toString(), QStringLiteral("E"));
    EXPECT_EQ(liga[3].toString(), QStringLiteral("B"));
    // Now the purchase cannot be cancelled before its form of payment.
    // it opens the form of payment, which the supervisor leaves without a reason.
    w.btCancelarClick();
    const QStringList vistos = dialogos.mensajes();
    ASSERT_GE(vistos.size(), 2);
    EXPECT_TRUE(vistos[vistos.size() - 2].contains(QStringLiteral("Debe Cancelar primero la Operación Relacionada.")));
    EXPECT_TRUE(vistos.last().endsWith(QStringLiteral("La Operación continuará Activa.")));
    EXPECT_EQ(registrado, QStringLiteral("Pago realizado con Retiro de Cta.: 0100"));
    // A cashier's own key does not cancel it; the supervisor's reason does.
    dm->NivelEmpActual = 2;
    // Level 1 but the current cashier's own key, so the authorization does not count and the
    // payment stays.
    autorizacion = autoriza(1, QStringLiteral("CAJ1"));
    w.btPagoClick();
    EXPECT_EQ(ultimo(), QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán autorizadas a "
                                       "Cancelar Formas de Pago."));
    dm->NivelEmpActual = 1;
    motivoTecleado = QStringLiteral("PAGO EN EFECTIVO");
    w.btPagoClick();
    // The first element is compared with itself, so this line checks the reason; the next one
    // checks the cancelled flag.
    EXPECT_EQ(fila(QStringLiteral("E"), 1, QStringLiteral("Cancelado, MotCancel")),
              (QVariantList{fila(QStringLiteral("E"), 1, QStringLiteral("Cancelado"))[0],
                            QStringLiteral("PAGO EN EFECTIVO")}));
    EXPECT_TRUE(fila(QStringLiteral("E"), 1, QStringLiteral("Cancelado"))[0].toBool());
    const QVariantList limpia =
        fila(QStringLiteral("C"), 1, QStringLiteral("AfectaCaja, FolioCompl, TipoCompl, FormaCompl"));
    // Back to a cash purchase: it affects the drawer again and its link fields are NULL, not zero.
    EXPECT_TRUE(limpia[0].toBool());
    EXPECT_TRUE(limpia[1].isNull());
    EXPECT_TRUE(limpia[3].isNull());
}

namespace {

// The officer's mails the alert rows ask for.
class PLDConCorreo : public PLDDePrueba
{
public:
    QStringList correos;
    void EnviaAvisoAlerta(TdmMain &, const QString &asunto, int numero, const QString &clave,
                          const QString &nombre) override
    {
        correos << QStringLiteral("%1|%2|%3|%4").arg(asunto).arg(numero).arg(clave, nombre);
    }
};

} // namespace

TEST_F(ImprimeCompraTest, LosDesglosesSeNumeranAlGrabarseYLaAlertaInusualSeAvisa)
{
    PLDConCorreo pld;
    ServiciosPLD::instala(&pld);
    const auto quita = qScopeGuard([] { ServiciosPLD::instala(nullptr); });
    // An alert of another company with a high number, already in the table when the new ones are
    // given theirs.
    inserta(QStringLiteral("tRelevan"), {{"NoRelevan", 41}, {"NumEmp", 2}, {"TipoRelev", "R"}});
    TfrmCompCaja &w = abre();
    // The capture's own alert dataset, used directly: numbering, default marks and mail happen as
    // its rows are posted, so no purchase is needed to test them.
    db::Dataset &r = w.captura.relevan();
    r.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), 1));
    r.open();
    for (const char *tipo : {"R", "I"}) {
        r.append();
        r.setValue(QStringLiteral("NumEmp"), 1);
        r.setValue(QStringLiteral("TipoRelev"), tipo);
        r.setValue(QStringLiteral("ClaveCliente"), QStringLiteral("00000042"));
        r.post();
    }
    // Neither column is set above: posting fills in that the system made the alert and that it has
    // not been reported.
    EXPECT_EQ(cuenta(QStringLiteral("tRelevan"), QStringLiteral("NumEmp = 1 AND Sistema = ? AND Reportada = ?"),
                     {true, false}),
              2);
    // The number assigned on posting is read back from the table, so the test does not depend on
    // how it is chosen; the mail must name that same number.
    const int inusual =
        dm->dbMain().scalar(QStringLiteral("SELECT NoRelevan FROM tRelevan WHERE TipoRelev = 'I'")).toInt();
    // One mail for two alerts: type "I" is announced and type "R" is not.
    EXPECT_EQ(pld.correos, QStringList{QStringLiteral("Tavrin - Deteccion Operacion.|%1|00000042|JUAN").arg(inusual)});
    db::Dataset &d = w.captura.desglose();
    d.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), 1));
    d.open();
    for (int i = 0; i < 2; ++i) {
        d.append();
        // NumDesg goes in as 0 in both rows and posting replaces it, giving 1 and 2.
        for (const auto &[campo, valor] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"NumEmp", 1}, {"Tipo", "C"}, {"Folio", 5}, {"Fecha", kLunes}, {"NumDesg", 0}, {"NumeroDivisa", 1}})
            d.setValue(QString::fromLatin1(campo), valor);
        d.post();
    }
    EXPECT_EQ(cuenta(QStringLiteral("tDesglose"), QStringLiteral("NumDesg IN (1, 2)")), 2);
}

TEST_F(CancelaCompraTest, LaVentanaDeFormaDePagoEnEfectivoAvisaYConCuentaGenera)
{
    cuentaDeCheques("0100");
    registra({{"Folio", 1}, {"Fecha", kLunes}});
    int ligas = 0;
    const LigaFormaPago liga = [&](int, int, const QString &, const QString &) { ++ligas; };
    {
        TfrmRelMovto v;
        // RegistraFormaPago keeps control until its window closes. The call queued beforehand runs
        // inside that wait and presses the button; with `v` as its context it would be dropped if
        // the window were gone.
        QTimer::singleShot(0, &v, [&] { v.btGenerarClick(); });
        // Cash is what the window opens with: pressing the button explains that nothing needs
        // registering and returns 0, without calling the link.
        EXPECT_EQ(v.RegistraFormaPago(QStringLiteral("C"), 1, 0, liga), 0);
        EXPECT_EQ(ultimo(), QStringLiteral("La operación en efectivo es la pre-determinada\rdel sistema, no es "
                                           "necesario utilizar esta opción."));
        EXPECT_EQ(v.txImporte->text(), QStringLiteral("1,750.00"));
    }
    TfrmRelMovto v;
    QTimer::singleShot(0, &v, [&] {
        v.rbCheque->setChecked(true);
        // With the cheque chosen and no account, the window complains and stays open, so the same
        // queued call can choose the account and press again.
        v.btGenerarClick();
        EXPECT_EQ(ultimo(), QStringLiteral("Debe seleccionar una Cuenta."));
        v.cbCuenta->setCurrentIndex(0);
        v.btGenerarClick();
    });
    EXPECT_EQ(v.RegistraFormaPago(QStringLiteral("C"), 1, 0, liga), 1);
    // One call over both windows, the one that generated the payment.
    EXPECT_EQ(ligas, 1);
    EXPECT_EQ(ultimo(), QStringLiteral("La operación se generó correctamente."));
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Tipo = 'E' AND FormaCompl = 'B'")), 1);
}

TEST_F(ImprimeCompraTest, TrasGrabarOAbandonarLaCapturaNingunaEtiquetaQuedaResaltada)
{
    const QColor marino(0, 0, 0x80);
    const auto etiquetas = [](TfrmCompCaja &w) {
        return QList<QLabel *>{w.lbCotizacion, w.lbRecibido, w.lbObs, w.lbDivisa, w.lbFecha, w.lbMayor, w.lbNombre};
    };
    const auto resaltadas = [&](TfrmCompCaja &w) {
        // Counts the captions whose colour is not the navy they rest in, and the buttons whose
        // text is red.
        int n = 0;
        for (QLabel *l : etiquetas(w))
            n += l->palette().color(QPalette::WindowText) != marino;
        for (QPushButton *b : {w.btDesg, w.btDesgImporte})
            n += b->palette().color(QPalette::ButtonText) == Qt::red;
        return n;
    };
    // The fields of these captions never lose the focus before the post: only the post's
    // own reset puts them back.
    for (const bool graba : {true, false}) {
        SCOPED_TRACE(graba ? "grabada" : "abandonada");
        TfrmCompCaja &w = nueva();
        // All are highlighted by hand, seven captions and two buttons, so the assertion below
        // expects 9 before the capture ends.
        for (QLabel *l : etiquetas(w))
            dm->ResaltaEtiqueta(l, Qt::yellow);
        for (QPushButton *b : {w.btDesg, w.btDesgImporte}) {
            QPalette pal = b->palette();
            pal.setColor(QPalette::ButtonText, Qt::red);
            b->setPalette(pal);
        }
        ASSERT_EQ(resaltadas(w), 9);
        if (graba) {
            // The real save is wanted here, since the reset under test belongs to the post; the
            // receipt printed proves that it was reached.
            w.registra = nullptr;
            w.btImprimeClick();
            ASSERT_EQ(impresora.recibos.size(), 1);
        } else {
            w.btCancelaInsercionClick();
        }
        EXPECT_FALSE(w.captura.insertando());
        EXPECT_EQ(resaltadas(w), 0);
    }
}

TEST_F(ImprimeCompraTest, UnDesgloseDelImporteQueNoCoincideLlevaAlImporteVisibleOAlBoton)
{
    // Four notes of 500 pesos counted: 2,000.00 against the 1,750.00 of 100 dollars.
    dm->dbMain().exec(
        QStringLiteral("INSERT INTO tDenomin (NumeroDivisa, NumDenomin, Denominacion) VALUES (0, 99, 500)"));
    // Rows left in the breakdown table would be added to the four notes, so it is emptied first.
    dm->dbLocal().exec(QStringLiteral("DELETE FROM tTempDgDivisa"));
    dm->dbLocal().exec(
        QStringLiteral("INSERT INTO tTempDgDivisa (Numero, NumeroDivisa, NumDenomin, Cantidad, Aplicado) "
                       "VALUES (1, 0, 99, 4, ?)"),
        {db::toStorageUntyped(true)});
    const std::pair<int, const char *> casos[] = {{1, "edImporte"}, {0, "btDesgImporte"}};
    for (const auto &[impCapComp, destino] : casos) {
        SCOPED_TRACE(impCapComp);
        dm->Pref.ImpCapComp = impCapComp;
        ventana.reset();
        TfrmCompCaja &w = nueva(100);
        // Tells the capture that an amount breakdown was taken; this is what makes the save
        // compare it with the amount.
        w.captura.FDesgImpTomado = true;
        w.btImprimeClick();
        EXPECT_EQ(ultimo(),
                  kControl + QStringLiteral("Usted agregó el Desglose del Importe\ry no coincide con el valor "
                                            "registrado.\r\rCambie dicho Importe o el Desglose "
                                            "correspondiente\rpara poder Imprimr."));
        // The focus goes to the amount field if it is shown, and otherwise to the breakdown
        // button, because a hidden field cannot receive it.
        EXPECT_EQ(foco(), QString::fromLatin1(destino));
        EXPECT_EQ(registradas, 0);
        // Within a peso of the count it goes on.
        w.captura.cambiaImporte(1999);
        w.btImprimeClick();
        EXPECT_EQ(registradas, 1);
        registradas = 0;
    }
}

TEST_F(ImprimeCompraTest, UnProductoNoPasaPorLosLimitesNiElDesgloseNiPideCliente)
{
    dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET LimMaximo = 10000 WHERE NumeroDivisa = 1"));
    // Demands the breakdown, from which a product must be exempt; so is it from the dollar's
    // maximum of 10,000 set above.
    dm->Pref.ExigeDesgl = 1;
    TfrmCompCaja &w = nueva();
    w.cbDivisaClick(w.cbDivisa->findData(7));
    // 200,000 pesos: some 11,765 dollars, above the identification, relevant and daily limits.
    w.captura.cambiaCantidad(10000);
    ASSERT_DOUBLE_EQ(movtos().number(QStringLiteral("ImporteCaptura")), 200000);
    const qsizetype antes = dialogos.mensajes().size();
    w.btImprimeClick();
    EXPECT_EQ(registradas, 1);
    EXPECT_EQ(dialogos.mensajes().size(), antes);
    EXPECT_TRUE(busquedas.isEmpty());
    // The same amount in dollars is refused.
    w.btCancelaInsercionClick();
    // Off again, so that the dollar purchase is stopped by the limits and not by a missing
    // breakdown.
    dm->Pref.ExigeDesgl = 0;
    nueva();
    w.cbDivisaClick(w.cbDivisa->findData(1));
    w.captura.cambiaCantidad(11765);
    w.btImprimeClick();
    // The count is still 1: the customer was searched for once, nobody was chosen, and the
    // purchase did not go on.
    EXPECT_EQ(registradas, 1);
    EXPECT_EQ(busquedas.size(), 1) << ultimo().toStdString();
}

TEST_F(CancelaCompraTest, UnaCuentaPorPagarSeMuestraConSuClienteYSeCancelaConSuMovimientoDeCuenta)
{
    // An Ident that differs from the customer's key, so a look-up of his account rows by the wrong
    // one of the two would find nothing.
    dm->dbMain().exec(QStringLiteral("UPDATE tCliente SET Ident = 'INE42' WHERE ClaveCliente = '00000042'"));
    // Purchase C-1 and exit E-7 name each other, with form "P": an amount still owed to the
    // customer and not a payment from the bank.
    registra({{"Folio", 1},
              {"Fecha", kLunes},
              {"FolioCompl", 7},
              {"TipoCompl", "E"},
              {"FormaCompl", "P"},
              {"AfectaCaja", false},
              {"ClaveCliente", "00000042"}});
    registra({{"Folio", 7},
              {"Tipo", "E"},
              {"Fecha", kLunes},
              {"ClaveCliente", "00000042"},
              {"Sistema", true},
              {"EsCompl", true},
              {"FormaCompl", "P"},
              {"FolioCompl", 1},
              {"TipoCompl", "C"},
              {"Impreso", false}});
    // Two account rows name the same exit E-7, of two customers. Just the one of the purchase's
    // customer may be cancelled.
    for (const auto &[folio, clave] : {std::pair{3, "00000042"}, std::pair{4, "00000043"}})
        inserta(QStringLiteral("tIngEgrCltes"), {{"NumEmp", 1},
                                                 {"ClaveCliente", clave},
                                                 {"Folio", folio},
                                                 {"Tipo", "P"},
                                                 {"Fecha", kLunes},
                                                 {"FolMovto", 7},
                                                 {"TipoMovto", "E"},
                                                 {"Cancelado", false}});
    dm->NivelEmpActual = 1;
    motivoTecleado = QStringLiteral("SE LE PAGA EN EFECTIVO");
    TfrmCompCaja &w = abre();
    QList<int> ligas;
    // On a cancellation the link callback gets -1 for result and folio, and empty type and form,
    // which is how the window is told to clear the purchase's link.
    const LigaFormaPago liga = [&](int resultado, int folio, const QString &tipo, const QString &forma) {
        ligas << resultado << folio;
        EXPECT_TRUE(tipo.isEmpty());
        EXPECT_TRUE(forma.isEmpty());
    };
    TfrmRelMovto v;
    QString panel;
    bool generar = true, grupo = true;
    // The texts and states are copied while the window is open and checked after it closes. The
    // first values of `generar` and `grupo` are the opposite of those expected, so a call that
    // never ran would fail the test.
    QTimer::singleShot(0, &v, [&] {
        panel = v.pnRegistrado->text();
        generar = v.btGenerar->isEnabled();
        grupo = v.gbFormaPago->isVisible();
        v.btCancelarClick();
    });
    EXPECT_EQ(v.RegistraFormaPago(QStringLiteral("C"), 1, 0, liga, w.preguntas), -1);
    EXPECT_EQ(panel, QStringLiteral("Cuenta por Pagar a: JUAN"));
    EXPECT_FALSE(generar);
    EXPECT_FALSE(grupo);
    EXPECT_EQ(ligas, (QList<int>{-1, -1}));
    EXPECT_EQ(textosPedidos, QStringList{QStringLiteral("Registrar Motivo|Motivo de la Cancelación: ")});
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"),
                     QStringLiteral("Tipo = 'E' AND Folio = 7 AND Cancelado = ? AND MotCancel = ?"),
                     {true, *motivoTecleado}),
              1);
    // One row cancelled in all, and the next check shows that it is customer 42's.
    EXPECT_EQ(cuenta(QStringLiteral("tIngEgrCltes"), QStringLiteral("Cancelado = ?"), {true}), 1);
    EXPECT_EQ(
        cuenta(QStringLiteral("tIngEgrCltes"), QStringLiteral("ClaveCliente = '00000042' AND Cancelado = ?"), {true}),
        1);
}

TEST_F(CancelaCompraTest, LaVentanaDeFormaDePagoSeAjustaALoQueMuestraYEnterEnLaCuentaLlevaAGenerar)
{
    cuentaDeCheques("0100");
    registra({{"Folio", 1}, {"Fecha", kLunes}});
    // Writes the link into the purchase as the till's window would; without it the second window
    // would find no payment registered.
    const LigaFormaPago liga = [&](int, int folio, const QString &tipo, const QString &forma) {
        dm->dbMain().exec(QStringLiteral("UPDATE tMovtos SET FolioCompl = ?, TipoCompl = ?, FormaCompl = ? WHERE "
                                         "Tipo = 'C' AND Folio = 1"),
                          {folio, tipo, forma});
    };
    int conGrupo = 0;
    {
        TfrmRelMovto v;
        QTimer::singleShot(0, &v, [&] {
            // The height with the payment group shown, kept to compare with the second window,
            // where the group gives way to the registered text.
            conGrupo = v.height();
            EXPECT_EQ(conGrupo, v.sizeHint().height());
            EXPECT_FALSE(v.pnRegistrado->isVisible());
            // Choosing the cheque moves the focus to the account list, and Enter there moves on to
            // the button, so the payment can be made from the keyboard.
            v.rbCheque->setChecked(true);
            EXPECT_EQ(v.focusWidget(), v.cbCuenta);
            v.cbCuenta->setCurrentIndex(0);
            QTest::keyClick(v.cbCuenta, Qt::Key_Return);
            EXPECT_EQ(v.focusWidget(), v.btGenerar);
            v.btGenerarClick();
        });
        ASSERT_EQ(v.RegistraFormaPago(QStringLiteral("C"), 1, 0, liga), 1);
    }
    TfrmRelMovto v;
    QTimer::singleShot(0, &v, [&] {
        EXPECT_TRUE(v.pnRegistrado->isVisible());
        EXPECT_EQ(v.pnRegistrado->text(), QStringLiteral("Pago realizado con Retiro de Cta.: 0100"));
        EXPECT_EQ(v.height(), v.sizeHint().height());
        EXPECT_LT(v.height(), conGrupo);
        // Nothing is pressed in this window, so it has to be closed here, or the call below would
        // not return; it gives 0.
        v.reject();
    });
    EXPECT_EQ(v.RegistraFormaPago(QStringLiteral("C"), 1, 0, liga), 0);
}

TEST_F(ImprimeCompraTest, UnNoALaReglaDelPerfilInicialDejaElFocoEnLaBusquedaDelCliente)
{
    // An initial profile of 500 dollars: a purchase of 1,000 is above it by more than 30 %.
    PLDDePrueba pld;
    ServiciosPLD::instala(&pld);
    const auto quita = qScopeGuard([] { ServiciosPLD::instala(nullptr); });
    // Against the profile of 500 that the fake routine returns, 30 % more is 650, so 1,000 is
    // clearly above it.
    TfrmCompCaja &w = nueva(1000);
    // The rule belongs to the real save, which the counting callback would replace.
    w.registra = nullptr;
    movtos().setValue(QStringLiteral("ClaveCliente"), QStringLiteral("00000042"));
    w.captura.FPersonaCentral = 7;
    dialogos.esperaConfirma(false, QStringLiteral("establecido en el Perfil Inicial de: "));
    w.btImprimeClick();
    // The answer No leaves the purchase open with the focus on the customer search, the print
    // button usable and no row written.
    EXPECT_EQ(foco(), QStringLiteral("edBuscaClte"));
    EXPECT_TRUE(w.captura.insertando());
    EXPECT_TRUE(w.btImprime->isEnabled());
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
}

TEST_F(ImprimeCompraTest, ElTecladoLlevaLaCompraAlReciboYDejaLaVentanaListaConElFolioNuevo)
{
    // A row already there, so that the new purchase must take folio 2 and the list has another row
    // to click on.
    registra({{"Folio", 1}, {"Fecha", kLunes}});
    TfrmCompCaja &w = abre();
    w.registra = nullptr;
    ASSERT_EQ(foco(), QStringLiteral("btNuevo"));
    // Enter presses the focused button; what is typed replaces the quantity shown.
    QTest::keyClick(w.btNuevo, Qt::Key_Return);
    ASSERT_TRUE(w.captura.insertando());
    ASSERT_EQ(foco(), QStringLiteral("edCantidad"));
    QTest::keyClicks(w.edCantidad, QStringLiteral("100"));
    EXPECT_EQ(movtos().number(QStringLiteral("Cantidad")), 100);
    EXPECT_EQ(movtos().number(QStringLiteral("ImporteCaptura")), 1750);
    EXPECT_EQ(w.txImporte->text(), QStringLiteral("$ 1,750.00"));
    // Enter twice: from the quantity to the money received and from there to the print button. The
    // rate is skipped because it already has a value, and the amount field because it is not
    // shown.
    for (const char *siguiente : {"edRecibido", "btImprime"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(foco(), QString::fromLatin1(siguiente));
    }
    QTest::keyClick(w.btImprime, Qt::Key_Return);
    // Folio 2, new and active: the receipt was asked for after the save had given the purchase its
    // number.
    EXPECT_EQ(impresora.recibos, QStringList{QStringLiteral("C|2||1|1")});

    // Ready for the next one, the new folio listed, current and shown.
    EXPECT_FALSE(w.captura.insertando());
    EXPECT_TRUE(w.btNuevo->isEnabled());
    EXPECT_TRUE(w.btPago->isEnabled());
    EXPECT_EQ(foco(), QStringLiteral("btNuevo"));
    EXPECT_EQ(w.Estado(), QStringLiteral("IMPRESO"));
    EXPECT_EQ(w.txFolio->text(), QStringLiteral("2"));
    const QAbstractItemModel *lista = w.grdMovtos->model();
    // Two rows exactly; the click further down relies on it, as 1 - nueva is the other row
    // whichever way the list is sorted.
    ASSERT_EQ(lista->rowCount(), 2);
    const int nueva = w.grdMovtos->currentIndex().row();
    ASSERT_GE(nueva, 0);
    // Its numbers as the till writes them.
    const auto celda = [&](int fila, int columna) {
        const QModelIndex i = lista->index(fila, columna);
        const auto *d = qobject_cast<const QStyledItemDelegate *>(w.grdMovtos->itemDelegateForIndex(i));
        return d ? d->displayText(i.data(), QLocale()) : QString();
    };
    EXPECT_EQ((QStringList{celda(nueva, 0), celda(nueva, 4), celda(nueva, 5), celda(nueva, 6)}),
              (QStringList{"2", "100.00", "17.5000", "1,750.00"}));

    // A click on the other row moves the panel, and so what a reprint would print.
    const QRect otra = w.grdMovtos->visualRect(lista->index(1 - nueva, 1));
    QTest::mouseClick(w.grdMovtos->viewport(), Qt::LeftButton, {}, otra.center());
    EXPECT_EQ(w.txFolio->text(), QStringLiteral("1"));
    EXPECT_EQ(movtos().integer(QStringLiteral("Folio")), 1);
    // The question must name folio 1, the row clicked and not the one just saved. verifica()
    // checks that the expected question was really asked.
    dialogos.esperaConfirma(false, QStringLiteral("El Folio No. 1 de Compra"));
    w.btImprimeClick();
    dialogos.verifica();
    const QRect suya = w.grdMovtos->visualRect(lista->index(nueva, 1));
    // Back to the new row, which shows that the panel follows the clicks in both directions.
    QTest::mouseClick(w.grdMovtos->viewport(), Qt::LeftButton, {}, suya.center());
    EXPECT_EQ(w.txFolio->text(), QStringLiteral("2"));
}
