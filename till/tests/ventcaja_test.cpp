#include "caja_fixture.h"

#include "compliance/tests/cumplimientosinavisos.h"
#include "core/db/dataset.h"
#include "core/recibos.h"
#include "core/tests/listassincoincidencias.h"
#include "till/capturacompra.h"
#include "till/desgdocto.h"
#include "till/documentosventa.h"
#include "till/registracompra.h"
#include "till/ventcaja.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

// The two dates are kept apart on purpose: windows take the Sunday as today and the Monday as the
// working date, so a sale dated from the wrong one shows up.
const QDate kDomingo(2024, 3, 10);
const QDate kLunes(2024, 3, 11);
// The messages break lines with a carriage return, so the expected texts must carry the same \r
// characters to compare equal.
const QString kControl = QStringLiteral("Aviso de Control Interno\r\r");
const QString kPorLey = QStringLiteral("Por Ley solo se permite Vender Documento\ra Casas de Cambio e Instituciones "
                                       "Financieras.\r\r");

using Recibos = cajatest::RecibosDePrueba;

// The compliance's writers as installed, without their mails.
class Cumplimiento : public CumplimientoSinAvisos
{
public:
    void DamePerfilInicial(TdmMain &, const QString &, int &estado, double &importeUSD) override
    {
        // Both output arguments get a fixed zero for every client, so no result in these tests
        // depends on a stored or calculated profile.
        estado = 0;
        importeUSD = 0;
    }
};

// Each test gets a fresh fixture from GoogleTest, so the logs, the picks to make and the open
// windows never carry over from one test to the next.
class VentCajaTest : public cajatest::CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function. Without this
        // check the code below would go on to use a data module that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        const db::Database base = dm->dbMain();
        // Leaves no currency above number 1, so the ones added below are the whole set of higher
        // numbers and their rates are known.
        base.exec(QStringLiteral("DELETE FROM tDivisas WHERE NumeroDivisa > 1"));
        // The dollar's figures are the ones the tests calculate with: a sale of 10 at 18 gives 180
        // pesos, 17.5 is the rate below which a sale asks, and 7500 is the amount that raises the
        // alert.
        base.exec(QStringLiteral("UPDATE tDivisas SET TipCambOfic = 17, CotizCompra = 17.5, CotizVenta = 18, "
                                 "LimMinimo = 1000, LimRelevant = 7500, DivisaRel = 0, ClaveInterna = 'USD' WHERE "
                                 "NumeroDivisa = 1"));
        // Two document currencies that differ in DivisaRel: 5 points to currency 1, the dollar,
        // and 6 points to 2. The test of the required breakdown depends on that difference.
        divisa(5, QStringLiteral("CHEQUES"), {{"Pagare", true}, {"DivisaRel", 1}});
        divisa(6, QStringLiteral("GIROS EUROPEOS"), {{"Pagare", true}, {"DivisaRel", 2}});
        base.exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = '1000000' WHERE NumEmp = 1"));
        dm->FechaUltCierre = kLunes.addDays(-2);
        dm->FechaTrabajo = kLunes;
        dm->NivelEmpActual = 2;
        dm->PonServicioListas(&listas);
        // The services are handed over as plain pointers to members of this fixture, which is why
        // TearDown has to reset them before the members go.
        DataMain::instalaImpresionRecibos(&recibos);
        ServiciosPLD::instala(&pld);
        cliente(QStringLiteral("10000000"), QStringLiteral("PUBLICO"), QStringLiteral("EN GENERAL"));
        cliente(QStringLiteral("00000042"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"));
        // The last argument makes these two clients companies, while 00000042 stays a natural
        // person. The sectors set below then separate the company that may buy documents from the
        // one that may not.
        cliente(QStringLiteral("00000050"), QStringLiteral("CAMBIOS DEL NORTE"), {}, {}, true);
        cliente(QStringLiteral("00000051"), QStringLiteral("FINANCIERA DEL SUR"), {}, {}, true);
        base.exec(QStringLiteral("UPDATE tCliente SET ClaveSector = '1001' WHERE ClaveCliente = '00000050'"));
        base.exec(QStringLiteral("UPDATE tCliente SET ClaveSector = '1003' WHERE ClaveCliente = '00000051'"));
    }
    void TearDown() override
    {
        // Windows go first, while the data module and the installed services they work with are
        // still in place. The pointers are reset afterwards, before the members they refer to are
        // destroyed.
        ventanas.clear();
        // The data module can be absent when the base SetUp skipped or failed, and TearDown runs
        // after a skip as well.
        if (dm)
            dm->PonServicioListas(nullptr);
        ServiciosPLD::instala(nullptr);
        DataMain::instalaImpresionRecibos(nullptr);
        CajaTest::TearDown();
    }
    void divisa(qint64 numero, const QString &nombre, QVariantMap mas)
    {
        // Inserting a whole map replaces the values of keys already there, so `mas` can add
        // columns but cannot override the six given here. The internal key is the first three
        // letters, as in CHE for CHEQUES.
        mas.insert({{"NumeroDivisa", numero},
                    {"Divisa", nombre},
                    {"ClaveGrupo", QStringLiteral("1000")},
                    {"ClaveInterna", nombre.left(3)},
                    {"CotizCompra", 17.0},
                    {"CotizVenta", 17.5}});
        inserta(QStringLiteral("tDivisas"), mas);
    }
    // A purchased document of currency 5 still pending.
    void documento(int folio, double cantidad, const QVariantMap &mas = {})
    {
        QVariantMap campos{{"Folio", folio}, {"NumeroDivisa", 5}, {"Cantidad", cantidad}, {"Fecha", kLunes},
                           {"Cotizacion", 17.0}, {"ImporteCaptura", cantidad * 17}, {"NumeroCheque", "CH-" + QString::number(folio)}};
        // Here the caller's values win, the reverse of divisa(): a test can turn the pending
        // document into a sold, cancelled or differently typed one by naming just those columns.
        for (auto i = mas.begin(); i != mas.end(); ++i)
            campos.insert(i.key(), i.value());
        registra(campos);
    }
    // The sale window shown on the Sunday, its dialogs answered by the test.
    TfrmVentCaja &abre()
    {
        // Windows are held through unique_ptr, so a reference returned here stays valid when a
        // later call makes the vector grow. It ends when the vector is cleared.
        ventanas.push_back(std::make_unique<TfrmVentCaja>());
        TfrmVentCaja &w = *ventanas.back();
        w.hoy = [] { return kDomingo; };
        w.dialogos.buscaUsuario = [](QWidget *, const QString &, int, int &) { return QString(); };
        w.dialogos.seleccionaRelacionado = [](const QString &, bool) { return QString(); };
        // Logs currency, amount, receiving side, new flag and operation type, joined with bars.
        // "1|10|0|1|V" is 10 of currency 1, not received, new, in a sale.
        w.dialogos.desglose = [this](int divisa, double importe, bool recibiendo, bool nuevo, const QString &tipo,
                                     const QString &) {
            desgloses << QStringLiteral("%1|%2|%3|%4|%5").arg(divisa).arg(importe).arg(int(recibiendo)).arg(int(nuevo)).arg(tipo);
            return 0.0;
        };
        w.dialogos.formaPago = [](int, const QString &, const LigaFormaPago &) { return 0; };
        // The choice: the documents the test names are picked and generated. Every till has a
        // work table of its own; here the tills share one, so a fresh choice forgets only the
        // user's picks.
        w.seleccionaDocumentos = [this](int divisa, bool nuevo) {
            elecciones << QStringLiteral("%1|%2").arg(divisa).arg(int(nuevo));
            if (nuevo)
                DocumentosVenta::OlvidaDelUsuario(*dm);
            // With no documents named, the choice acts like a cancelled one: the call is logged,
            // the total is 0 and nothing is added.
            if (aElegir.isEmpty())
                return 0.0;
            // The quantity is read from the stored purchase rather than given by the test, so a
            // total such as 1234.57 really comes from the 1234.567 in the row.
            for (const int folio : aElegir)
                DocumentosVenta::Agrega(*dm, {1, QStringLiteral("C"), folio},
                                        dm->dbMain()
                                            .scalar(QStringLiteral("SELECT Cantidad FROM tMovtos WHERE Tipo = 'C' AND "
                                                                   "Folio = ?"),
                                                    {folio})
                                            .toDouble());
            return DocumentosVenta::Total(*dm, true);
        };
        // Logs the calls that arm (1) or disarm (0) the return to the purchase, in order, so a
        // test can check when they happen as well as how many there are.
        w.ponRegresoACompra = [this](bool armar) { regreso << int(armar); };
        w.preguntas.autoriza = [](const QString &, bool) { return Autorizacion{}; };
        w.preguntas.capturaTexto = [this](const QString &, const QString &, const QString &) { return motivo; };
        w.show();
        // Lets the show events be handled before the test goes on, since later checks read
        // visibility and focus.
        QCoreApplication::processEvents();
        return w;
    }
    // A new sale of `cantidad` of `divisa`, its currency chosen as with the mouse.
    TfrmVentCaja &nueva(qint64 divisa, double cantidad, TfrmVentCaja *ventana = nullptr)
    {
        TfrmVentCaja &w = ventana ? *ventana : abre();
        w.btNuevoClick();
        // A new sale already starts in currency 1, so choosing it again is not needed. A quantity
        // of 0 leaves the field untouched, for tests that let the document choice fill it in.
        if (divisa != 1)
            w.cbDivisaClick(w.cbDivisa->findData(divisa));
        if (cantidad > 0)
            w.captura.cambiaCantidad(cantidad);
        return w;
    }
    QString ultimo() const { return dialogos.mensajes().isEmpty() ? QString() : dialogos.mensajes().last(); }
    QString foco() const
    {
        // The focus widget is null when no window of the application has the focus, and the empty
        // name then makes the comparison fail instead of crashing.
        QWidget *w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    // Reads a column of the purchased document (Tipo C) with this folio, not of the sale. `campo`
    // becomes part of the SQL text because a column name cannot be bound.
    QString venta(int folio, const QString &campo)
    {
        return dm->dbMain()
            .scalar(QStringLiteral("SELECT %1 FROM tMovtos WHERE Tipo = 'C' AND Folio = ?").arg(campo), {folio})
            .toString();
    }
    // Counts the picks in the local work table. The condition is appended as it stands, with its
    // values bound through `params`; by default it counts the rows of all users.
    qint64 elegidos(const QString &donde = QStringLiteral("1 = 1"), const QVariantList &params = {})
    {
        return dm->dbLocal()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tTempDgDocto WHERE ") + donde, params)
            .toLongLong();
    }

    ListasSinCoincidencias listas;
    Recibos recibos;
    Cumplimiento pld;
    std::vector<std::unique_ptr<TfrmVentCaja>> ventanas;
    QStringList desgloses, elecciones;
    // Folios the replaced document choice will pick, to be set before the window's breakdown
    // button is clicked.
    QList<int> aElegir;
    QList<int> regreso;
    // The answer to a request for text, such as the reason for a cancellation. Left unset, the
    // window receives no text at all, which differs from an empty one.
    std::optional<QString> motivo;
};

} // namespace

TEST_F(VentCajaTest, LaVentaTomaSusTextosSuCotizacionYSuCambioEnMonedas)
{
    TfrmVentCaja &w = nueva(1, 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Venta de Divisas"));
    EXPECT_EQ(w.pnBanner->text(), QStringLiteral("V E N T A"));
    EXPECT_EQ(w.btPago->text(), QStringLiteral("Form. Pago..."));
    db::Dataset &m = w.captura.movtos();
    EXPECT_EQ(m.text(QStringLiteral("Tipo")), QStringLiteral("V"));
    EXPECT_EQ(m.text(QStringLiteral("Concepto")), QStringLiteral(" Venta de Divisa"));
    EXPECT_EQ(m.number(QStringLiteral("Cotizacion")), 18.0);
    EXPECT_EQ(m.date(QStringLiteral("Fecha")), kLunes);
    // Recibido 1,300.00 against the peso amount.
    struct Caso
    {
        double importe, recibido;
        QVariant cambio;
    };
    // Change is rounded down to a multiple of 0.05. 1300 - 1234.57 is 65.43 and gives 65.40; 1300
    // - 1234.52 is 65.48 and gives 65.45, so rounding to the nearest would fail. With nothing
    // received the change stays null, not zero or negative.
    const Caso casos[] = {{1234.00, 1300, 66.00}, {1234.57, 1300, 65.40}, {1234.52, 1300, 65.45}, {1234.00, 0, {}}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.importe);
        w.captura.cambiaImporte(c.importe);
        m.setValue(QStringLiteral("Recibido"), c.recibido);
        const QVariant cambio = m.value(QStringLiteral("Entregado"));
        // A null read from the dataset may carry a type, so it is turned into a plain empty
        // QVariant to match the empty one in the table.
        EXPECT_EQ(cambio.isNull() ? QVariant() : QVariant(cambio.toDouble()), c.cambio);
    }
    // A document currency keeps received and change, and names its quantity a sum.
    w.cbDivisaClick(w.cbDivisa->findData(5));
    EXPECT_EQ(m.number(QStringLiteral("Cotizacion")), 17.5);
    for (QWidget *v : std::initializer_list<QWidget *>{w.lbRecibido, w.edRecibido, w.lbCambio, w.txCambio})
        EXPECT_TRUE(v->isVisible()) << v->objectName().toStdString();
    EXPECT_EQ(w.lbCantidad->text(), QStringLiteral("Monto:"));
    EXPECT_EQ(w.btDesg->text(), QStringLiteral("&Desg. Monto...:"));
    EXPECT_FALSE(w.edNumCheque->isVisible());
    EXPECT_FALSE(w.btInfoDocto->isVisible());
    w.cbDivisaClick(w.cbDivisa->findData(1));
    EXPECT_EQ(w.lbCantidad->text(), QStringLiteral("Cantidad:"));
    EXPECT_EQ(w.btDesg->text(), QStringLiteral("&Desg. Cant...:"));
    w.captura.cambiaCantidad(10);
    // The currency the house hands over is counted on the side it leaves by; the pesos on the
    // side they come in.
    w.btDesgClick();
    w.btDesgImporteClick();
    // 10 dollars leave the house (receiving 0) and 10 x 18 = 180 pesos come in (receiving 1).
    EXPECT_EQ(desgloses, (QStringList{QStringLiteral("1|10|0|1|V"), QStringLiteral("0|180|1|1|V")}));
}

// Tries one client of each kind against a sale of currency 5. A refused sale must stop before
// saving, explain itself, put the focus on the client search and leave the print button usable for
// another try.
TEST_F(VentCajaTest, LosDocumentosSoloSeVendenACasasDeCambioEInstituciones)
{
    struct Caso
    {
        QString cliente, texto;
    };
    const Caso casos[] = {
        {QStringLiteral("10000000"), QStringLiteral("No es posible realizar la Operación con: PUBLICO EN GENERAL")},
        {QStringLiteral("00000042"), QStringLiteral("No es posible realizar la Operación con una Persona Física.")},
        {QStringLiteral("00000051"), QStringLiteral("No es posible realizar la Operación con una Empresa\rcon "
                                                    "Actividad: SOCIEDADES FINANCIERAS DE OBJETO MULTIPLE NO REGUL")},
        {QStringLiteral("00000050"), {}},
    };
    int registradas = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cliente.toStdString());
        TfrmVentCaja &w = nueva(5, 500);
        // Replaces the saving step with a counter, so the test sees whether the checks let the
        // sale through without writing anything.
        w.registra = [&registradas] { ++registradas; };
        w.captura.movtos().setValue(QStringLiteral("ClaveCliente"), c.cliente);
        const int antes = registradas;
        w.btImprimeClick();
        if (c.texto.isEmpty()) {
            EXPECT_EQ(registradas, antes + 1);
        } else {
            EXPECT_EQ(registradas, antes);
            EXPECT_EQ(ultimo(), kControl + kPorLey + c.texto);
            EXPECT_EQ(foco(), QStringLiteral("edBuscaClte"));
            EXPECT_TRUE(w.btImprime->isEnabled());
        }
        // Drops the window before the next client, so the focus and the print button checked next
        // belong to the new one.
        ventanas.clear();
    }
}

TEST_F(VentCajaTest, VenderMasBaratoQueLaCompraSePreguntaYElDesgloseDelDocumentoSeExige)
{
    int registradas = 0;
    // The buying rate itself asks nothing; a cent below asks.
    TfrmVentCaja &w = nueva(1, 100);
    w.registra = [&registradas] { ++registradas; };
    // The dollar is bought at 17.5, so this sale sits exactly on the limit and the comparison must
    // be strict.
    w.captura.cambiaCotizacion(17.5);
    w.btImprimeClick();
    EXPECT_EQ(registradas, 1);
    w.captura.cambiaCotizacion(17.49);
    // The expected question is answered with no, which must leave the count at 1 and take the user
    // back to the rate.
    dialogos.esperaConfirma(false, QStringLiteral("La Cotización de la Venta es menor que\rla Cotización de Compra "
                                                  "establecida.\r\r¿Esta seguro de querer Vender mas barato que la "
                                                  "Compra?"));
    w.btImprimeClick();
    EXPECT_EQ(registradas, 1);
    EXPECT_EQ(foco(), QStringLiteral("edCotizacion"));
    dialogos.verifica();

    // ExigDesDoc: the documents of a currency related to the dollar must be chosen.
    dm->Pref.ExigDesDoc = 1;
    dm->Pref.ExigeDesgl = 0;
    ventanas.clear();
    TfrmVentCaja &v = nueva(1, 100);
    v.registra = [&registradas] { ++registradas; };
    v.btImprimeClick();
    EXPECT_EQ(registradas, 2) << "currency 1 is not related to itself";
    TfrmVentCaja &d = nueva(5, 500);
    d.registra = [&registradas] { ++registradas; };
    // This client passes the check on who may buy documents, and the 17.5 sale rate is above the
    // 17.0 purchase rate, so the missing breakdown is the one reason left to refuse.
    d.captura.movtos().setValue(QStringLiteral("ClaveCliente"), QStringLiteral("00000050"));
    elecciones.clear();
    d.btImprimeClick();
    EXPECT_EQ(registradas, 2);
    EXPECT_EQ(ultimo(), QStringLiteral("Notificación\r\rEstá establecido el Parámetro para Exigir\rel Desglose del "
                                       "Documento.\r\rDebe Registrarlo Obligatoriamente para poder Imprimr."));
    // Pending events run first, so a document choice opened through the event loop is in the log
    // before it is read. The refusal must lead straight to that choice, for currency 5 and as a
    // new one.
    QCoreApplication::processEvents();
    EXPECT_EQ(elecciones, QStringList{QStringLiteral("5|1")});
    // A currency not related to the dollar is not required.
    TfrmVentCaja &e = nueva(6, 500);
    e.registra = [&registradas] { ++registradas; };
    e.captura.movtos().setValue(QStringLiteral("ClaveCliente"), QStringLiteral("00000050"));
    e.btImprimeClick();
    EXPECT_EQ(registradas, 3);
}

TEST_F(VentCajaTest, LaEleccionDeDocumentosGuardaUnaFilaPorDocumentoYSuTotalAlCentavo)
{
    // Of these five, two are pending for currency 5: 20, and 21 although its type is I. Document
    // 22 already belongs to a sale, 23 is cancelled and 24 is of another currency.
    documento(20, 1234.567);
    documento(21, 100.001, {{"Tipo", "I"}});
    documento(22, 50, {{"TipoVtaEgr", "V"}, {"FolioVtaEgr", 3}});
    documento(23, 60, {{"Cancelado", true}});
    documento(24, 70, {{"NumeroDivisa", 6}});
    DocumentosVenta::Vacia(*dm);
    {
        TfrmDesgDocto eleccion;
        eleccion.prepara(5, true);
        EXPECT_EQ(eleccion.txTipoDocto->text(), QStringLiteral("CHEQUES"));
        ASSERT_EQ(eleccion.grdPendientes->model()->rowCount(), 2);
        eleccion.btAgregarClick();
        // Adding the same document again must not create a second row, which would count its
        // amount twice.
        eleccion.btAgregarClick();
        EXPECT_EQ(elegidos(), 1);
        eleccion.btAgrTodosClick();
        EXPECT_EQ(elegidos(), 2);
        // 1234.567 + 100.001 is 1334.568, shown and returned as 1334.57.
        EXPECT_EQ(eleccion.textoTotal(), QStringLiteral("1,334.57"));
        // Picks stay unapplied until they are generated; after that both rows are marked and carry
        // the user's key.
        EXPECT_EQ(elegidos(QStringLiteral("Aplicado = ?"), {true}), 0);
        eleccion.btGenerarClick();
        EXPECT_EQ(eleccion.result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(eleccion.total(), 1334.57);
        EXPECT_EQ(elegidos(QStringLiteral("Aplicado = ? AND ClaveEmp = 'CAJ1'"), {true}), 2);
    }
    {
        // Reopened within the sale: the picks and their total; "&Quitar" takes one off.
        TfrmDesgDocto eleccion;
        eleccion.prepara(5, false);
        EXPECT_EQ(eleccion.grdElegidos->model()->rowCount(), 2);
        EXPECT_EQ(eleccion.textoTotal(), QStringLiteral("1,334.57"));
        // The second row holds document 21, so taking it off leaves 1234.567, shown as 1,234.57.
        eleccion.grdElegidos->setCurrentIndex(eleccion.grdElegidos->model()->index(1, 0));
        eleccion.btQuitarClick();
        EXPECT_EQ(eleccion.textoTotal(), QStringLiteral("1,234.57"));
        // Cancelled (or closed by its box): 0, the picks kept.
        eleccion.close();
        EXPECT_EQ(eleccion.total(), 0);
        EXPECT_EQ(elegidos(), 1);
    }
    {
        TfrmDesgDocto eleccion;
        // Preparing as new discards the pick left by the previous dialog, while preparing with
        // false, as above, keeps it.
        eleccion.prepara(5, true);
        EXPECT_EQ(eleccion.grdElegidos->model()->rowCount(), 0);
        EXPECT_EQ(eleccion.textoTotal(), QStringLiteral("0.00"));
        // Nothing chosen.
        eleccion.btGenerarClick();
        EXPECT_EQ(ultimo(), QStringLiteral("No Seleccionó Documentos."));
        eleccion.btAgregarClick();
        // Every document taken meanwhile: "&Generar" says so and stays open.
        dm->dbMain().exec(QStringLiteral("UPDATE tMovtos SET TipoVtaEgr = 'V', FolioVtaEgr = 9"));
        TfrmDesgDocto otra;
        otra.prepara(5, false);
        // The dialog has to be shown first, otherwise the later check that it is still visible
        // would say nothing about whether it closed.
        otra.show();
        otra.btGenerarClick();
        EXPECT_EQ(ultimo(), QStringLiteral("No existen Documentos pendientes para seleccionar."));
        EXPECT_TRUE(otra.isVisible());
        EXPECT_EQ(elegidos(QStringLiteral("Aplicado = ?"), {true}), 0);
    }
    // The user's picks belong to one sale: a new sale and a discarded one forget them.
    DocumentosVenta::Agrega(*dm, {1, QStringLiteral("C"), 20}, 1);
    // Picks are stored under the current user's key. Switching it leaves one row for each of two
    // users, so the new sale can be seen to clear just its own.
    dm->ClaveEmpActual = QStringLiteral("CAJ2");
    DocumentosVenta::Agrega(*dm, {1, QStringLiteral("C"), 20}, 1);
    dm->ClaveEmpActual = QStringLiteral("CAJ1");
    TfrmVentCaja &w = nueva(5, 0);
    EXPECT_EQ(elegidos(QStringLiteral("ClaveEmp = 'CAJ1'")), 0);
    EXPECT_EQ(elegidos(QStringLiteral("ClaveEmp = 'CAJ2'")), 1);
    DocumentosVenta::Agrega(*dm, {1, QStringLiteral("C"), 20}, 1);
    w.btCancelaInsercionClick();
    EXPECT_EQ(elegidos(QStringLiteral("ClaveEmp = 'CAJ1'")), 0);
}

TEST_F(VentCajaTest, UnaVentaDeDocumentosLosTomaAlGrabarseYOtraCajaQueLosEligioLosSalta)
{
    documento(20, 1234.567);
    // Picks do not reserve a document: both tills can choose number 20, and it goes to the sale
    // that is saved first.
    documento(21, 100.001);
    // Till 2 chose document 20 before till 1 saved its sale.
    dm->ClaveEmpActual = QStringLiteral("CAJ2");
    aElegir = {20};
    TfrmVentCaja &caja2 = nueva(5, 0);
    // For a document currency this button opens the document choice, and its total becomes the
    // quantity: 1234.567 is taken as 1234.57.
    caja2.btDesgClick();
    caja2.captura.movtos().setValue(QStringLiteral("ClaveCliente"), QStringLiteral("00000050"));
    EXPECT_EQ(caja2.captura.movtos().number(QStringLiteral("Cantidad")), 1234.57);

    dm->ClaveEmpActual = QStringLiteral("CAJ1");
    aElegir = {20, 21};
    TfrmVentCaja &caja1 = nueva(5, 0);
    caja1.btDesgClick();
    EXPECT_EQ(caja1.captura.movtos().number(QStringLiteral("Cantidad")), 1334.57);
    caja1.captura.movtos().setValue(QStringLiteral("ClaveCliente"), QStringLiteral("00000050"));
    // A quantity changed after the choice no longer matches it.
    caja1.captura.cambiaCantidad(1300);
    caja1.btImprimeClick();
    EXPECT_EQ(ultimo(), kControl + QStringLiteral("Usted agregó el Desglose de la Cantidad\ry no coincide con el "
                                                  "valor registrado.\r\rCambie dicha Cantidad o el Desglose "
                                                  "correspondiente\rpara poder Imprimr."));
    EXPECT_TRUE(caja1.captura.insertando());
    caja1.captura.cambiaCantidad(1334.57);
    caja1.btImprimeClick();
    ASSERT_FALSE(caja1.captura.insertando());
    const int folio = int(caja1.captura.movtos().integer(QStringLiteral("Folio")));
    EXPECT_EQ(recibos.impresos, QStringList{QStringLiteral("V|%1|1").arg(folio)});
    // Saving writes the type and folio of the sale into each document, which is what takes them
    // out of the pending list, and then clears the user's picks.
    for (const int documento : {20, 21}) {
        EXPECT_EQ(venta(documento, QStringLiteral("TipoVtaEgr")), QStringLiteral("V"));
        EXPECT_EQ(venta(documento, QStringLiteral("FolioVtaEgr")).toInt(), folio);
    }
    EXPECT_EQ(elegidos(QStringLiteral("ClaveEmp = 'CAJ1'")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Tipo = 'C' AND (TipoVtaEgr IS NULL OR TipoVtaEgr = '')")),
              0);

    // Till 2's sale is saved with its quantity, and the document stays with the first sale.
    dm->ClaveEmpActual = QStringLiteral("CAJ2");
    // Document 20 already carries the first sale's folio, so this save passes over it instead of
    // taking it away. The quantity of 1234.57 is kept even though no document is tied to this
    // sale.
    caja2.btImprimeClick();
    ASSERT_FALSE(caja2.captura.insertando());
    const int otro = int(caja2.captura.movtos().integer(QStringLiteral("Folio")));
    EXPECT_NE(otro, folio);
    EXPECT_EQ(venta(20, QStringLiteral("FolioVtaEgr")).toInt(), folio);
    EXPECT_EQ(elegidos(QStringLiteral("ClaveEmp = 'CAJ2'")), 0);
    EXPECT_EQ(dm->dbMain()
                  .scalar(QStringLiteral("SELECT Cantidad FROM tMovtos WHERE Tipo = 'V' AND Folio = ?"), {otro})
                  .toDouble(),
              1234.57);
}

TEST_F(VentCajaTest, LasAlertasDeUnaVentaLlevan04YSoloUnaVentaImpresaArmaElRegresoALaCompra)
{
    dm->Pref.TimeRetCompra = 30;
    dm->Pref.PedirAutoriz = 0;
    // 7500 equals the dollar's LimRelevant exactly, so the alert must already be raised on
    // reaching the limit, with the text that says the sale equals it.
    TfrmVentCaja &w = nueva(1, 7500);
    EXPECT_EQ(regreso, QList<int>{0});
    w.captura.movtos().setValue(QStringLiteral("ClaveCliente"), QStringLiteral("00000042"));
    w.btImprimeClick();
    ASSERT_FALSE(w.captura.insertando());
    // Starting the sale logged a 0 and printing it added the 1.
    EXPECT_EQ(regreso, (QList<int>{0, 1}));
    QStringList filas;
    dm->dbMain().forEach(QStringLiteral("SELECT Tipo, TipoRelev, TipoOperacion, Observaciones FROM tRelevan"), {},
                         [&](const QSqlQuery &q) {
                             filas << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                  q.value(3).toString().left(33)}
                                          .join(u'|');
                         });
    EXPECT_EQ(filas, QStringList{QStringLiteral("V|R|04|LA VENTA IGUALA EL LIMITE DE 7500")});
    // A reprint does not arm it; the form of payment and the close disarm it.
    dialogos.esperaConfirma(true, QStringLiteral(" de Venta\rya fué impreso,"));
    dm->NivelEmpActual = 1;
    w.btImprimeClick();
    EXPECT_EQ(regreso, (QList<int>{0, 1}));
    w.btPagoClick();
    EXPECT_EQ(regreso, (QList<int>{0, 1, 0}));
    w.close();
    EXPECT_EQ(regreso, (QList<int>{0, 1, 0, 0}));
    // Without the setting nothing is armed or disarmed.
    dm->Pref.TimeRetCompra = 0;
    regreso.clear();
    TfrmVentCaja &v = nueva(1, 10);
    v.btImprimeClick();
    ASSERT_FALSE(v.captura.insertando());
    v.close();
    EXPECT_TRUE(regreso.isEmpty());
}

TEST_F(VentCajaTest, CancelarUnaVentaDevuelveSusDocumentosYConservaSusDesgloses)
{
    // Sale 3 owns 20 and 21. Document 22 belongs to sale 7, and 25 has the same folio 3 but type
    // S, so releasing documents has to match both type and folio.
    documento(20, 1000, {{"TipoVtaEgr", "V"}, {"FolioVtaEgr", 3}});
    documento(21, 200, {{"TipoVtaEgr", "V"}, {"FolioVtaEgr", 3}, {"Tipo", "I"}});
    documento(22, 300, {{"TipoVtaEgr", "V"}, {"FolioVtaEgr", 7}});
    documento(25, 400, {{"TipoVtaEgr", "S"}, {"FolioVtaEgr", 3}});
    registra({{"Tipo", "V"}, {"Folio", 3}, {"NumeroDivisa", 5}, {"Cantidad", 1200.0}, {"Fecha", kLunes}});
    // More dollars sold than the till ever held.
    registra({{"Tipo", "V"}, {"Folio", 4}, {"Cantidad", 90000.0}, {"Fecha", kLunes}});
    inserta(QStringLiteral("tDesglose"), {{"NumEmp", 1}, {"Tipo", "V"}, {"Folio", 4}, {"Fecha", kLunes},
                                          {"NumDesg", 1}, {"NumeroDivisa", 1}, {"Cantidad", 100.0}});
    // Two sales that must not be cancelled: 5 has a related operation in FolioCompl, and 6 also
    // has a row in tProces.
    registra({{"Tipo", "V"}, {"Folio", 5}, {"Fecha", kLunes}, {"FolioCompl", 2}});
    registra({{"Tipo", "V"}, {"Folio", 6}, {"Fecha", kLunes}});
    registra(cajatest::operacion({{"Tipo", "V"}, {"Folio", 6}, {"Fecha", kLunes}}), QStringLiteral("tProces"));
    dm->NivelEmpActual = 1;
    motivo = QStringLiteral("ERROR DE CAPTURA");
    TfrmVentCaja &w = abre();
    const auto cancela = [&](int folio) {
        w.edFolioBusc->setText(QString::number(folio));
        w.btBuscarClick();
        w.btCancelarClick();
    };
    cancela(5);
    EXPECT_EQ(ultimo(), kControl + QStringLiteral("No es posible cancelar la Venta\rporque se generó una \"Forma de "
                                                  "Pago\".\r\rDebe Cancelar primero la Operación Relacionada."));
    cancela(6);
    // This heading ends in a single carriage return, so kControl, which ends in two, cannot be
    // used here.
    EXPECT_EQ(ultimo(), QStringLiteral("Aviso de Control Interno\rNo es posible cancelar la Venta\rporque una parte ya "
                                       "fue procesada."));
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Tipo = 'V' AND Cancelado = ?"), {true}), 0);

    cancela(3);
    EXPECT_EQ(w.Estado(), QStringLiteral("CANCELADO"));
    for (const int documento : {20, 21}) {
        EXPECT_EQ(venta(documento, QStringLiteral("TipoVtaEgr")), QString());
        EXPECT_EQ(venta(documento, QStringLiteral("FolioVtaEgr")).toInt(), 0);
    }
    EXPECT_EQ(venta(22, QStringLiteral("FolioVtaEgr")).toInt(), 7);
    EXPECT_EQ(venta(25, QStringLiteral("TipoVtaEgr")), QStringLiteral("S"));
    {
        TfrmDesgDocto eleccion;
        eleccion.prepara(5, true);
        // The released documents, 20 and 21, are offered again for a new sale.
        EXPECT_EQ(eleccion.grdPendientes->model()->rowCount(), 2);
    }
    cancela(4);
    EXPECT_EQ(w.Estado(), QStringLiteral("CANCELADO"));
    EXPECT_EQ(cuenta(QStringLiteral("tDesglose"), QStringLiteral("Tipo = 'V' AND Folio = 4")), 1);
    // Document 22 is the one purchase still tied to a sale, so neither cancellation touched the
    // documents of others.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Tipo = 'C' AND TipoVtaEgr = 'V'")), 1);
    EXPECT_EQ(foco(), QStringLiteral("btNuevo"));
}

TEST_F(VentCajaTest, LosDesglosesSeGuardanDelLadoQueRecibeYDelQueEntrega)
{
    dm->dbMain().exec(QStringLiteral("DELETE FROM tDenomin"));
    // One denomination per currency keeps the sums simple: one piece of 100 makes 100 dollars, and
    // three of 500 make 1500 pesos.
    inserta(QStringLiteral("tDenomin"), {{"NumeroDivisa", 1}, {"NumDenomin", 1}, {"Denominacion", 100.0}});
    inserta(QStringLiteral("tDenomin"), {{"NumeroDivisa", 0}, {"NumDenomin", 1}, {"Denominacion", 500.0}});
    const db::Database local = dm->dbLocal();
    local.exec(QStringLiteral("DELETE FROM tTempDgDivisa"));
    for (const auto &[numero, divisa, piezas] : {std::tuple{1, 1, 1}, std::tuple{2, 0, 3}})
        local.exec(QStringLiteral("INSERT INTO tTempDgDivisa (Numero, NumeroDivisa, NumDenomin, Cantidad, Aplicado) "
                                  "VALUES (?, ?, 1, ?, ?)"),
                   {numero, divisa, piezas, db::toStorageUntyped(true)});
    double totalDivisa = 0, totalPesos = 0;
    QString pesos, dolares;
    // The expected texts come from the data module itself, so the test checks which side each one
    // is saved on and not how it is written. They must not be empty, or two blank columns would
    // pass as equal.
    dm->DameDesglose(totalDivisa, totalPesos, false, pesos, dolares);
    ASSERT_FALSE(pesos.isEmpty());
    ASSERT_FALSE(dolares.isEmpty());
    // The house receives the dollars of a purchase and the pesos of a sale.
    for (const TextosOperacion *t : {&TextosOperacion::compra(), &TextosOperacion::venta()}) {
        SCOPED_TRACE(t->tipo.toStdString());
        CapturaCompra captura(*dm, *t);
        ASSERT_EQ(captura.abre(), CapturaCompra::Apertura::Lista);
        captura.abreMovimientos();
        ASSERT_TRUE(captura.nuevo(kLunes));
        // 100 matches the single 100 piece in the work table. No window is open here to record
        // that the quantity's breakdown was taken, so the flag is set by hand on the next line.
        captura.cambiaCantidad(100);
        captura.FDesgCantTomado = true;
        PreguntasCaja preguntas;
        ASSERT_EQ(RegistraCompra(*dm, captura, preguntas).registra().fin, ValidaCompra::Fin::Impresa);
        const int folio = int(captura.movtos().integer(QStringLiteral("Folio")));
        QString recibe, entrega;
        dm->dbMain().forEach(QStringLiteral("SELECT DesgloseRecibe, DesgloseEntrega FROM tMovtos WHERE Tipo = ? AND "
                                            "Folio = ?"),
                             {t->tipo, folio}, [&](const QSqlQuery &q) {
                                 recibe = q.value(0).toString();
                                 entrega = q.value(1).toString();
                             });
        // In a sale the pesos come in and the dollars go out; in a purchase it is the other way
        // round. The same work rows serve both passes, so the operation type alone decides the
        // side.
        EXPECT_EQ(recibe, t->esVenta() ? pesos : dolares);
        EXPECT_EQ(entrega, t->esVenta() ? dolares : pesos);
    }
}

TEST_F(VentCajaTest, LosAjustesYElTecladoDeLaVenta)
{
    divisa(7, QStringLiteral("ONZA LIBERTAD"), {{"EsProducto", true}});
    // Settings are changed before the window is opened, and a second window is built after
    // changing them again. The amount field must ignore the purchase's ImpCapComp and appear with
    // ImpCapVent.
    dm->Pref.ShowRecepCambCV = 0;
    dm->Pref.ImpCapComp = 1;
    {
        TfrmVentCaja &w = nueva(1, 10);
        for (QWidget *v : std::initializer_list<QWidget *>{w.lbRecibido, w.edRecibido, w.lbCambio, w.txCambio})
            EXPECT_FALSE(v->isVisible()) << v->objectName().toStdString();
        EXPECT_FALSE(w.edImporte->isVisible()) << "the purchase's setting";
        ventanas.clear();
    }
    dm->Pref.ShowRecepCambCV = 1;
    dm->Pref.ImpCapVent = 1;
    TfrmVentCaja &w = nueva(1, 10);
    w.activateWindow();
    // Focus and simulated keys need an active window, and activation can take a moment on some
    // platforms.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(w.edImporte->isVisible());
    // The breakdowns open from the received field as from the quantity.
    w.edRecibido->setFocus();
    // D opens the quantity's breakdown and M the one for the amount: first 10 dollars, then 10 x
    // 18 = 180 pesos.
    QTest::keyClick(w.edRecibido, Qt::Key_D);
    QTest::keyClick(w.edRecibido, Qt::Key_M);
    EXPECT_EQ(desgloses, (QStringList{QStringLiteral("1|10|0|1|V"), QStringLiteral("0|180|1|1|V")}));
    // A product's observations go down to the rate.
    w.cbDivisaClick(w.cbDivisa->findData(7));
    // A hidden field cannot take the focus, so without this the Down key would test nothing.
    // Currency 7 is flagged as a product, which is what brings the field up.
    ASSERT_TRUE(w.edObservaciones->isVisible());
    w.edObservaciones->setFocus();
    QTest::keyClick(w.edObservaciones, Qt::Key_Down);
    EXPECT_EQ(foco(), QStringLiteral("edCotizacion"));
}
