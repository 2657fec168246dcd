/*
 * Runs the dialog that takes, reprints and cancels payments on loans against documents, one
 * customer at a time. Choosing a customer loads that customer's loans; a change of row in the
 * loans grid refreshes the balances panel and the payments grid. The loan and the payment being
 * worked on are not held in fields: they are found from the grids' current rows and the loan is
 * read again by its key at each use. FCapturando marks a payment being typed, and is set by the
 * new-payment button and cleared by terminaCaptura. The interest calculation, the checks and the
 * database writes are delegated to PagoNegociacion; this class keeps the order of confirmation,
 * writing, journal, reload and printing.
 */
#include "pawn/pagcheqneg.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "pawn/apoyonegociaciones.h"
#include "pawn/boletaempeno.h"
#include "shell/apoyodialogos.h"
#include "shell/confirma.h"
#include "shell/darcambio.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These colours carry red in the low byte: 255 is pure red and 65535 (255 + 255 * 256) is red plus
// green, hence yellow. QRgb has red and blue the other way round, so the values cannot be passed
// as one unchanged.
const int kBlanco = 16777215, kRojo = 255, kAmarillo = 65535;

QString fechaTexto(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

// Holds the customer search as a replaceable function: the returned reference lets other code
// assign it, and one holder serves every instance of the dialog. Being a local static, it is built
// on first use, so it does not depend on the initialization order of other files. While it is
// unset, btBuscaUsrClick beeps and gives the focus back to the edit.
TfrmPagCheqNeg::BuscaUsuario &TfrmPagCheqNeg::buscaUsuario()
{
    static BuscaUsuario f;
    return f;
}

TfrmPagCheqNeg::TfrmPagCheqNeg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPagCheqNeg"));
    setWindowTitle(QStringLiteral("Pagos de Negociaciones / Prestamos sobre Documento"));
    // The dialog deletes itself when closed, so it has to be created with new, and a pointer to it
    // must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // The controls and both datasets must exist before PonCliente, which writes the customer's
    // label and fills the grids.
    creaControles();
    TdmMain &dm = *dmMain();
    // The first customer in key order until one is chosen.
    try {
        const QVariant primero = dm.dbMain().scalar(
            QStringLiteral("SELECT ClaveCliente FROM tCliente WHERE ClaveCliente <> ? ORDER BY ClaveCliente LIMIT 1"),
            {QStringLiteral("10000000")}, QStringLiteral("tCliente"));
        // An empty key is accepted here: PonCliente then leaves the name blank and still runs the
        // load, which empties the panel when no loan matches.
        PonCliente(primero.toString());
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tCliente"));
    }
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
    edBuscaUsr->setFocus();
}

TfrmPagCheqNeg::~TfrmPagCheqNeg()
{
    // The datasets are members and go away right after this body, while the models and grids are
    // child objects that QObject deletes later. Detaching the grids first keeps them from asking a
    // model for rows whose dataset is already gone.
    grdNegs->setModel(nullptr);
    grdPagos->setModel(nullptr);
}

void TfrmPagCheqNeg::creaControles()
{
    TdmMain &dm = *dmMain();
    auto *principal = new QVBoxLayout(this);
    auto *barra = new QHBoxLayout;
    txUsuario = new QLabel(this);
    txUsuario->setObjectName(QStringLiteral("txUsuario"));
    edBuscaUsr = new QLineEdit(this);
    edBuscaUsr->setObjectName(QStringLiteral("edBuscaUsr"));
    btBuscaUsr = apoyo::boton(this, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBuscaUsr"));
    // The list's heading goes beside the customer, so that both grids fit in the main window.
    barra->addWidget(new QLabel(QStringLiteral("Relación de Prestamos sobre Documento Pendientes"), this));
    barra->addSpacing(24);
    barra->addWidget(new QLabel(QStringLiteral("Usuario:"), this));
    barra->addWidget(txUsuario, 1);
    barra->addWidget(edBuscaUsr);
    barra->addWidget(btBuscaUsr);
    principal->addLayout(barra);

    grdNegs = ApoyoNegociaciones::Rejilla(this, QStringLiteral("grdNegs"));
    FNegs = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tCheqNeg")));
    FNegs->setIndex(QStringLiteral("ClienteKey"));
    // The loan row stores only the bank's number; this lookup adds a "Banco" field with the name
    // from tBancos, which the column list below can then use like a field of the loan.
    db::LookupField banco;
    banco.name = QStringLiteral("Banco");
    banco.keyFields = {QStringLiteral("NumeroBanco")};
    banco.lookupTable = esquema::tabla(QStringLiteral("tBancos"));
    banco.lookupKeys = {QStringLiteral("NumeroBanco")};
    banco.resultField = QStringLiteral("Banco");
    FNegs->addLookupField(banco);
    FModeloNegs = new db::DatasetModel(*FNegs, this);
    // The two lists pair by position, twelve fields with twelve headings, so a column added or
    // moved in one needs the same change in the other.
    FModeloNegs->setColumns({QStringLiteral("Numero"), QStringLiteral("TipoNeg"), QStringLiteral("Fecha"),
                             QStringLiteral("NoDocto"), QStringLiteral("Banco"), QStringLiteral("PrestSolic"),
                             QStringLiteral("ValorDocto"), QStringLiteral("PorcComis"), QStringLiteral("DiasPlazo"),
                             QStringLiteral("FecVenc"), QStringLiteral("SaldoCapital"), QStringLiteral("SaldoInteres")},
                            {QStringLiteral("Folio"), QStringLiteral("Tipo"), QStringLiteral("Fecha"),
                             QStringLiteral("Documento"), QStringLiteral("Banco"), QStringLiteral("Prestamo"),
                             QStringLiteral("Valor"), QStringLiteral("% Comis."), QStringLiteral("Plazo"),
                             QStringLiteral("Vence"), QStringLiteral("Saldo Capital"), QStringLiteral("Saldo Int.")});
    grdNegs->setModel(FModeloNegs);
    // Connected after setModel, because setModel is what gives the view its selection model. A
    // change of loan drops the capture first: the amounts typed were meant for the loan that was
    // current before, and would otherwise be applied to the new one.
    connect(grdNegs->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        terminaCaptura();
        muestraPrestamo();
        cargaPagos();
    });
    principal->addWidget(grdNegs, 1);

    auto *panel = new QGridLayout;
    // Puts a caption at `col` and its value label at `col + 1`, so the next pair in the same row
    // starts two columns further on: 0, 2, 4. The label is returned for the field that
    // muestraPrestamo fills.
    const auto dato = [&](const QString &texto, const char *nombre, int fila, int col) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nombre));
        panel->addWidget(new QLabel(texto, this), fila, col);
        panel->addWidget(l, fila, col + 1);
        return l;
    };
    // Four rows in four columns of captions and values, the payment's two parts in the last, for
    // the same reason.
    txFolio = dato(QStringLiteral("Folio:"), "txFolio", 0, 0);
    txFecha = dato(QStringLiteral("Fecha:"), "txFecha", 1, 0);
    txImporte = dato(QStringLiteral("Importe Original del Prestamo:"), "txImporte", 2, 0);
    txComision = dato(QStringLiteral("Comisión:"), "txComision", 3, 0);
    txDiasPlazo = dato(QStringLiteral("Días Plazo:"), "txDiasPlazo", 0, 2);
    txFecVenc = dato(QStringLiteral("Fecha Vencimiento Actual:"), "txFecVenc", 1, 2);
    txDias = dato(QStringLiteral("Días:"), "txDias", 2, 2);
    pnVencido = new QLabel(QStringLiteral("Vencido"), this);
    pnVencido->setObjectName(QStringLiteral("pnVencido"));
    pnVencido->setStyleSheet(QStringLiteral("QLabel { background: red; color: white; font-weight: bold; }"));
    panel->addWidget(pnVencido, 3, 2, 1, 2);
    txSaldoCap = dato(QStringLiteral("Saldo del Capital (Prestamo):"), "txSaldoCap", 0, 4);
    txNuevoInt = dato(QStringLiteral("Intereses adicionales al día de hoy:"), "txNuevoInt", 1, 4);
    txSaldoInt = dato(QStringLiteral("Saldo Actual de Intereses:"), "txSaldoInt", 2, 4);
    txTotInt = dato(QStringLiteral("Total de Intereses al día de hoy:"), "txTotInt", 3, 4);
    edAbonoCapital = new QLineEdit(this);
    edAbonoCapital->setObjectName(QStringLiteral("edAbonoCapital"));
    edAbonoInteres = new QLineEdit(this);
    edAbonoInteres->setObjectName(QStringLiteral("edAbonoInteres"));
    panel->addWidget(new QLabel(QStringLiteral("Abono a Capital"), this), 0, 6);
    panel->addWidget(edAbonoCapital, 0, 7);
    panel->addWidget(new QLabel(QStringLiteral("Abono a Intereses"), this), 1, 6);
    panel->addWidget(edAbonoInteres, 1, 7);
    principal->addLayout(panel);

    grdPagos = ApoyoNegociaciones::Rejilla(this, QStringLiteral("grdPagos"));
    FPagos = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tPagCheqNeg")));
    // Payments are listed in this index's order, and cargaPagos makes the last row the current
    // one.
    FPagos->setIndex(QStringLiteral("CheqNegKey"));
    FModeloPagos = new db::DatasetModel(*FPagos, this);
    FModeloPagos->setColumns(
        {QStringLiteral("Posicion"), QStringLiteral("Fecha"), QStringLiteral("Hora"), QStringLiteral("AbonoCapital"),
         QStringLiteral("AbonoInteres"), QStringLiteral("SaldoCapital"), QStringLiteral("SaldoToIntDiaPago"),
         QStringLiteral("Cancelado")},
        {QStringLiteral("Folio"), QStringLiteral("Fecha"), QStringLiteral("Hora"), QStringLiteral("Abono a Capital"),
         QStringLiteral("Abono a Intereses"), QStringLiteral("Saldo Capital el día del Pago"),
         QStringLiteral("Sald. Tot. Inter. el día del Pago"), QStringLiteral("Cancelado")});
    grdPagos->setModel(FModeloPagos);
    principal->addWidget(grdPagos, 1);

    // The amounts stay closed until btNuevoClick opens them; terminaCaptura closes them again. The
    // event filter gives Enter its own path through them.
    for (QLineEdit *e : {edAbonoCapital, edAbonoInteres}) {
        e->setEnabled(false);
        e->installEventFilter(this);
    }

    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btImprimir = apoyo::boton(this, QStringLiteral("&Imprimir"), QStringLiteral("btImprimir"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    btCambia = apoyo::boton(this, QStringLiteral("&z"), QStringLiteral("btCambia"));
    // A lower level number means more rights. btNuevoClick compares the employee's level with this
    // tag: levels up to 2 can type in the amounts, while level 3 finds them disabled.
    btNuevo->setProperty("tag", 2);
    btCancelar->setProperty("tag", 2);
    principal->addLayout(apoyo::filaBotones({btNuevo, btImprimir, btCancelar, btCambia, btCerrar}));
    connect(btNuevo, &QPushButton::clicked, this, &TfrmPagCheqNeg::btNuevoClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmPagCheqNeg::btImprimirClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmPagCheqNeg::btCancelarClick);
    connect(btCambia, &QPushButton::clicked, this, &TfrmPagCheqNeg::btCambiaClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(btBuscaUsr, &QPushButton::clicked, this, &TfrmPagCheqNeg::btBuscaUsrClick);
    edBuscaUsr->installEventFilter(this);
}

// Makes `clave` the current customer and reloads all that hangs from it. FCliente is set first
// because CargaNegociaciones filters by it. The name comes from the row with the lowest NumEmp
// that has this key, whichever company is active, whereas the loans are limited to the active
// company.
void TfrmPagCheqNeg::PonCliente(const QString &clave)
{
    FCliente = clave;
    txUsuario->clear();
    if (!clave.isEmpty())
        dmMain()->dbMain().forEach(
            QStringLiteral("SELECT Ident, Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente WHERE ClaveCliente "
                           "= ? ORDER BY NumEmp LIMIT 1"),
            {clave},
            [&](const QSqlQuery &q) {
                txUsuario->setText(
                    QStringLiteral("(") + q.value(0).toString() + QStringLiteral(") ") +
                    TdmMain::UneNombreCompleto(q.value(1).toString(), q.value(2).toString(), q.value(3).toString()));
            },
            QStringLiteral("tCliente"));
    CargaNegociaciones();
}

// Reloads the loans of FCliente in the active company. A capture in progress is dropped after a
// notice that offers no way back, so the question whether to go on belongs before this call.
void TfrmPagCheqNeg::CargaNegociaciones()
{
    if (FCapturando)
        apoyo::advierte(QStringLiteral("El Pago Pendiente será eliminado."));
    terminaCaptura();
    TdmMain &dm = *dmMain();
    try {
        FNegs->close();
        // Of the five statuses, the two exclusions let through Impreso (1), Pagado (3) and Vencido
        // (4); the rows must also be unprocessed.
        FNegs->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                         db::Filter::eq(QStringLiteral("ClaveCliente"), FCliente) &&
                         db::Filter::ne(QStringLiteral("Status"), int(Negociacion::Pendiente)) &&
                         db::Filter::ne(QStringLiteral("Status"), int(Negociacion::Cancelado)) &&
                         db::Filter::eq(QStringLiteral("Procesado"), false));
        FNegs->open();
        FModeloNegs->reload();
        // Selecting the first row normally fires currentRowChanged, which fills the panel and the
        // payments by itself.
        if (FModeloNegs->rowCount() > 0)
            grdNegs->setCurrentIndex(FModeloNegs->index(0, 0));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tCheqNeg"));
    }
    // Repeated for the cases in which no row change arrives, such as an empty list or a failed
    // load; without it the previous customer's figures could stay on view.
    muestraPrestamo();
    cargaPagos();
}

// The loan of the current row, or nothing when no row is current, the key is short or the read
// finds none. Elements 1 and 2 of the row's key are the kind and the number. The loan is read from
// the database and not from the grid, so its balances include payments made since the list was
// loaded. A database failure passes to the caller as db::DbError.
std::optional<Negociacion::Prestamo> TfrmPagCheqNeg::PrestamoActual() const
{
    const int fila = grdNegs->currentIndex().row();
    if (fila < 0)
        return std::nullopt;
    const QVariantList clave = FModeloNegs->keyAt(fila);
    if (clave.size() < 3)
        return std::nullopt;
    return Negociacion::Lee(*dmMain(), clave.at(1).toString(), clave.at(2).toInt());
}

// The current payment's position, taken from element 2 of its key; 0 stands for no payment, and
// callers test for a value above 0.
int TfrmPagCheqNeg::PosicionActual() const
{
    const int fila = grdPagos->currentIndex().row();
    if (fila < 0)
        return 0;
    const QVariantList clave = FModeloPagos->keyAt(fila);
    return clave.size() < 3 ? 0 : clave.at(2).toInt();
}

// Labels are cleared before the loan is tested, so with no loan the panel is left blank instead of
// showing the last one. The red "Vencido" label follows the stored status, not a comparison of the
// due date with today.
void TfrmPagCheqNeg::muestraPrestamo()
{
    const auto p = PrestamoActual();
    for (QLabel *l : {txFolio, txFecha, txImporte, txComision, txDiasPlazo, txFecVenc, txDias, txSaldoCap, txNuevoInt,
                      txSaldoInt, txTotInt})
        l->clear();
    pnVencido->setVisible(p && p->status == Negociacion::Vencido);
    if (!p)
        return;
    // Interest depends on the day: the days elapsed, the additional interest and the total are
    // worked out for today, while the two balances shown beside them are the stored ones.
    const auto c = PagoNegociacion::Calcula(*p, QDate::currentDate());
    txFolio->setText(QString::number(p->numero));
    txFecha->setText(fechaTexto(p->fecha));
    txImporte->setText(apoyo::formatoM(p->prestSolic));
    txComision->setText(QString::number(p->porcComis, 'f', 2) + QStringLiteral("% ") + c.MensualTxt);
    txDiasPlazo->setText(QString::number(p->diasPlazo));
    txFecVenc->setText(fechaTexto(p->fecVenc));
    txDias->setText(QString::number(c.DiasTransc));
    txSaldoCap->setText(apoyo::formatoM(p->saldoCapital));
    txNuevoInt->setText(apoyo::formatoM(c.NewInteres));
    txSaldoInt->setText(apoyo::formatoM(p->saldoInteres));
    txTotInt->setText(apoyo::formatoM(c.TotIntereses));
}

// With no current loan the filter asks for an empty kind and number -1, so the grid is reloaded
// without the previous loan's payments instead of keeping them.
void TfrmPagCheqNeg::cargaPagos()
{
    const auto p = PrestamoActual();
    TdmMain &dm = *dmMain();
    try {
        FPagos->close();
        FPagos->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                          db::Filter::eq(QStringLiteral("TipoNeg"), p ? p->tipoNeg : QString()) &&
                          db::Filter::eq(QStringLiteral("Numero"), p ? p->numero : -1));
        FPagos->open();
        FModeloPagos->reload();
        // The last row becomes current, and aplica depends on it: the receipt printed after a
        // payment is that of the current row.
        if (FModeloPagos->rowCount() > 0)
            grdPagos->setCurrentIndex(FModeloPagos->index(FModeloPagos->rowCount() - 1, 0));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tPagCheqNeg"));
    }
}

// Ends a capture without saving it. It can be called when none is open, as the row change and the
// reload do.
void TfrmPagCheqNeg::terminaCaptura()
{
    FCapturando = false;
    for (QLineEdit *e : {edAbonoCapital, edAbonoInteres}) {
        e->clear();
        e->setEnabled(false);
    }
}

void TfrmPagCheqNeg::btNuevoClick()
{
    const auto p = PrestamoActual();
    // RevisaNuevo receives a null pointer when there is no loan, so that case is refused there
    // with its own text, like a capture already open.
    const auto r = PagoNegociacion::RevisaNuevo(*dmMain(), p ? &*p : nullptr, FCapturando, QDate::currentDate());
    if (r) {
        apoyo::advierte(r->texto);
        // The close is queued for the event loop, so this click handler has returned before the
        // window, which deletes itself on closing, goes away. Tying the timer to `this` drops the
        // call if the dialog is destroyed earlier.
        if (r->cierra)
            QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    FCapturando = true;
    for (QLineEdit *e : {edAbonoCapital, edAbonoInteres}) {
        e->setText(QStringLiteral("0.00"));
        e->setEnabled(dmMain()->NivelEmpActual <= btNuevo->property("tag").toInt());
    }
    edAbonoCapital->setFocus();
    edAbonoCapital->selectAll();
}

// One button with two uses: during a capture it registers the typed payment and prints it;
// otherwise it reprints the selected payment, unless that one is cancelled. It is disabled
// meanwhile because the dialogs opened below let events run, and a second click could start the
// same work again.
void TfrmPagCheqNeg::btImprimirClick()
{
    btImprimir->setEnabled(false);
    if (FCapturando) {
        aplica();
    } else if (const int posicion = PosicionActual(); posicion > 0) {
        const auto pago = PagoNegociacion::LeePago(*dmMain(), PrestamoActual()->tipoNeg, posicion);
        if (pago && pago->cancelado)
            apoyo::advierte(QStringLiteral("No es posible imprimir un Pago cancelado."));
        else if (pago)
            reimprime(posicion);
    }
    btImprimir->setEnabled(true);
}

// Registers the typed payment: check, confirmation, write, journal, reload, receipt and change, in
// that order. Leaving before the write, or a failed write, keeps the capture open with its
// amounts, so the user can correct them or try again.
void TfrmPagCheqNeg::aplica()
{
    TdmMain &dm = *dmMain();
    const auto p = PrestamoActual();
    if (!p)
        return;
    // Text that cannot be read as a number counts as 0, so a payment to only one of the two parts
    // can leave the other empty. Whether the resulting pair is acceptable is for Revisa to decide.
    double capital = 0, interes = 0;
    if (!apoyo::leeNumero(edAbonoCapital->text(), capital))
        capital = 0;
    if (!apoyo::leeNumero(edAbonoInteres->text(), interes))
        interes = 0;
    // The same date serves the calculation, the check and the write, so a confirmation left open
    // past midnight does not register interest for a day other than the one shown.
    const QDate hoy = QDate::currentDate();
    // The result holds either the text of a refusal or the accepted split of the payment; from
    // here on the accepted one is used, not the typed amounts.
    const auto revisado = PagoNegociacion::Revisa(*p, PagoNegociacion::Calcula(*p, hoy), capital, interes, hoy);
    if (const auto *rechazo = std::get_if<QString>(&revisado)) {
        apoyo::advierte(*rechazo);
        edAbonoCapital->setFocus();
        return;
    }
    const auto &a = std::get<PagoNegociacion::Aplicacion>(revisado);
    if (!frmConfirma()->MuestraAviso(QStringLiteral("Confirmación"), PagoNegociacion::TextoConfirmacion(*p, a),
                                     QStringLiteral("¿ Es correcto ?"), false, true, kBlanco, kRojo, kAmarillo))
        return;
    frmMensaje()->MuestraMensaje(QStringLiteral("Generando Movimientos..."));
    PagoNegociacion::Aplicado hecho;
    if (PagoNegociacion::Aplica(dm, *p, a, hoy, QTime::currentTime(), hecho) != PagoNegociacion::Resultado::Hecho) {
        frmMensaje()->close();
        QApplication::beep();
        apoyo::advierte(BoletaEmpeno::MensajeFalla());
        return;
    }
    // The capture is closed as soon as the payment is written and before the steps that can still
    // fail, so that pressing the button again cannot register it twice.
    terminaCaptura();
    try {
        // The journal is written after the payment and separately from it: a failure here is
        // reported, but the payment stands and its receipt is still printed.
        PagoNegociacion::Bitacora(dm, p->tipoNeg, p->numero, hecho.posicion);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // Must come before the receipt: it brings the new payment into the grid and selects the last
    // row, which ImprimeRecibo then reads.
    cargaPagos();
    ImprimeRecibo(true);
    frmMensaje()->close();
    // Only the lowest bit of the setting matters here: 1 and 3 open the change window, 2 does not.
    if (dm.Pref.ShowVentanaCambio & 1) {
        double recibido = 0, cambio = 0;
        (new TfrmDarCambio(this))->PideCantidadRecibida(recibido, cambio, a.total, false, dm.DivisaMN);
    }
    apoyo::advierte(PagoNegociacion::TextoHecho(hecho));
    // Reads the loan again for the panel, since `p` still holds the balances from before the
    // payment.
    muestraPrestamo();
}

// Prints the receipt of the payment that is current in the grid, so the caller must have the right
// row selected. The argument has no effect on the printing. False means that there was no loan or
// payment selected, or that the print routine reported failure.
bool TfrmPagCheqNeg::ImprimeRecibo(bool primeraImpresion)
{
    Q_UNUSED(primeraImpresion);
    TdmMain &dm = *dmMain();
    // With this setting at 1 nothing is printed: a beep takes the receipt's place and the result
    // still counts as success.
    if (dm.Pref.EmpenosArranque == 1) {
        QApplication::beep();
        return true;
    }
    const auto p = PrestamoActual();
    const int posicion = PosicionActual();
    return p && posicion > 0 && PagoNegociacion::ImprimeRecibo(dm, p->tipoNeg, posicion);
}

// Prints a payment again after a confirmation that shows its amount, capital plus interest.
// `posicion` must belong to the current loan's kind and be the selected row, because ImprimeRecibo
// takes the position from the grid.
void TfrmPagCheqNeg::reimprime(int posicion)
{
    TdmMain &dm = *dmMain();
    const auto pago = PagoNegociacion::LeePago(dm, PrestamoActual()->tipoNeg, posicion);
    if (!DialogService::actual().confirma(QStringLiteral("El Pago por: ") +
                                          apoyo::formatoM(pago->abonoCapital + pago->abonoInteres) +
                                          QStringLiteral("\r") + QStringLiteral("ya fué impreso,") +
                                          QStringLiteral("\r\r") + QStringLiteral("¿desea volver a imprimirlo?")))
        return;
    // Authorization is asked for only when the setting is 1 and the employee's level is 2 or
    // higher; levels 0 and 1 go straight to the printing.
    if (dm.Pref.AutorReImp == 1 && dm.NivelEmpActual >= 2) {
        if (!ApoyoNegociaciones::Autoriza(
                preguntas, QStringLiteral("Re-imprmir Operación."), false,
                QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán "
                               "autorizadas a Re-Imprimir Recibos.")))
            return;
    }
    ImprimeRecibo(false);
}

// Cancels the selected payment: refusals first, then authorization, confirmation, cancellation,
// journal and reload. Nothing is changed before the confirmation, so each earlier exit leaves the
// payment as it was.
void TfrmPagCheqNeg::btCancelarClick()
{
    TdmMain &dm = *dmMain();
    const auto p = PrestamoActual();
    const int posicion = PosicionActual();
    try {
        // With nothing selected the check receives an empty kind or position 0. It runs before the
        // authorization, so nobody is asked to authorize a cancellation that would be refused
        // anyway.
        if (const auto rechazo =
                PagoNegociacion::RevisaCancelacion(dm, p ? p->tipoNeg : QString(), posicion, FCapturando)) {
            apoyo::advierte(*rechazo);
            return;
        }
        // Unlike a reprint, this does not depend on a setting: any level above 1 needs the
        // authorization.
        if (dm.NivelEmpActual > 1) {
            if (!ApoyoNegociaciones::Autoriza(
                    preguntas, QStringLiteral("Cancelar una Operación."), true,
                    QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán "
                                   "autorizadas a Cancelar Operaciones.")))
                return;
        }
        const auto pago = PagoNegociacion::LeePago(dm, p->tipoNeg, posicion);
        if (!DialogService::actual().confirma(QStringLiteral("¿Está seguro de querer CANCELAR el Pago por: ") +
                                              apoyo::formatoM(pago->abonoCapital + pago->abonoInteres) +
                                              QStringLiteral(" ?")))
            return;
        frmMensaje()->MuestraMensaje(QStringLiteral("Cancelando Movimientos..."));
        const auto r = PagoNegociacion::Cancela(dm, p->tipoNeg, posicion, QDate::currentDate());
        frmMensaje()->close();
        if (r != PagoNegociacion::Resultado::Hecho) {
            apoyo::advierte(BoletaEmpeno::MensajeFalla());
            return;
        }
        PagoNegociacion::Bitacora(dm, p->tipoNeg, p->numero, posicion);
        apoyo::advierte(
            QStringLiteral("El Pago y la(s) Operación(es) en Caja\rha(n) sido cancelado(s) correctamente."));
        muestraPrestamo();
        cargaPagos();
    } catch (const db::DbError &e) {
        // The failure may have come while the progress message was showing; it is closed here so
        // that it does not stay on the screen with the error.
        frmMensaje()->close();
        dm.MuestraErrorBD(e, e.table());
    }
}

void TfrmPagCheqNeg::btBuscaUsrClick()
{
    // An empty key covers both a search that has not been assigned and one that returned no
    // customer; in either case the current customer and the loans stay as they are.
    const QString clave = buscaUsuario() ? buscaUsuario()(this, edBuscaUsr->text(), -1) : QString();
    if (clave.isEmpty()) {
        QApplication::beep();
        edBuscaUsr->setFocus();
        return;
    }
    PonCliente(clave);
    grdNegs->setFocus();
}

void TfrmPagCheqNeg::btCambiaClick()
{
    ApoyoNegociaciones::CambiaPersona(FCapturando, preguntas, this);
}

// Leads Enter through the window: a typed search runs, an empty one goes on to the new-payment
// button if there are loans, and capital passes to interest and then to the print button, which
// registers the payment. Returning true swallows the key; otherwise QDialog could press its
// default button with the same Enter. Other keys and objects take the normal path.
bool TfrmPagCheqNeg::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() != QEvent::KeyPress || !apoyo::esEnter(evento))
        return QDialog::eventFilter(objeto, evento);
    if (objeto == edBuscaUsr) {
        if (!edBuscaUsr->text().trimmed().isEmpty())
            btBuscaUsrClick();
        else if (FModeloNegs->rowCount() == 0)
            QApplication::beep();
        else
            btNuevo->setFocus();
        return true;
    }
    if (objeto == edAbonoCapital) {
        edAbonoInteres->setFocus();
        edAbonoInteres->selectAll();
        return true;
    }
    if (objeto == edAbonoInteres) {
        (btImprimir->isEnabled() ? btImprimir : btCerrar)->setFocus();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}
