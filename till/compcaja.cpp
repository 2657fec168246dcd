/*
 * Builds and runs the till window where currency is bought or, with the sale's texts, sold. The
 * rules and the rows live in captura: typed values go into its row, muestraRenglon paints the row
 * back, and PonEstado sets what is visible and enabled for it. The first show runs Abre, which
 * loads the lists or closes the window when trading is impossible. The print button validates a
 * new operation and hands it to registraNueva to be saved. Most handlers ask captura.insertando()
 * first, because the same controls show saved rows and the one in capture.
 */
#include "till/compcaja.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "core/redondeo.h"
#include "customers/buscclte.h"
#include "customers/infoclte.h"
#include "customers/relcltes.h"
#include "shell/acceso.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/company.h"
#include "shell/confirma.h"
#include "shell/desgdivisa.h"
#include "shell/geometria.h"
#include "shell/main.h"
#include "shell/marquesina.h"
#include "shell/wait.h"
#include "till/cancelacompra.h"
#include "till/pagares.h"
#include "till/registracompra.h"
#include "till/renglonoperacion.h"
#include "till/validacompra.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Only a purchase window is stored here; QPointer turns null by itself if the window is destroyed.
QPointer<TfrmCompCaja> g_ventana;

// Colours of the notices, blue-green-red.
constexpr int kBlanco = 16777215;
// In that order 65535 is 0x00FFFF, full green and red, which is yellow; 8388608 is 0x800000, half
// blue alone, which is navy.
constexpr int kAmarillo = 65535;
constexpr int kMarino = 8388608;

// Must agree with the input mask of edFecha, since its text is parsed with this format.
const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");
// The key of the general public. A row that carries it counts as having no identified customer, so
// there is no file to open and no promissory note to register for it.
const QString kPublico = QStringLiteral("10000000");
const QColor kPlata(0xC0, 0xC0, 0xC0);

// Fixed English format, which numero can read back: 17.2 with four decimals is "17.2000", and 1735
// is "1,735.00".
QString cifra(double valor, int decimales = 2)
{
    return QLocale(QLocale::English).toString(valor, 'f', decimales);
}

// An amount as typed: "1,000.50" or "1000.5"; 0 for an empty field or anything else.
double numero(const QLineEdit *edit)
{
    QString t = edit->text().trimmed();
    t.remove(u',');
    t.remove(u'$');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

void colorDeFondo(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, color);
    w->setPalette(pal);
}

enum class Tecla { Ninguna, Enter, ShiftEnter, Abajo, Mas, Arriba, Menos, Asterisco, LetraI, LetraD, LetraM };

// Turns a key into one of the moves that tecla knows. Plus, minus and asterisk count only from the
// numeric keypad, so the same signs on the main keyboard can still be typed into a field.
Tecla clasifica(const QKeyEvent *e)
{
    const bool teclado = e->modifiers() & Qt::KeypadModifier;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return e->modifiers() & Qt::ShiftModifier ? Tecla::ShiftEnter : Tecla::Enter;
    case Qt::Key_Down:
        return Tecla::Abajo;
    case Qt::Key_Up:
        return Tecla::Arriba;
    case Qt::Key_Plus:
        return teclado ? Tecla::Mas : Tecla::Ninguna;
    case Qt::Key_Minus:
        return teclado ? Tecla::Menos : Tecla::Ninguna;
    case Qt::Key_Asterisk:
        return teclado ? Tecla::Asterisco : Tecla::Ninguna;
    default:
        break;
    }
    // The letters are taken from the text of the key and not its code, so upper and lower case do
    // the same.
    const QString t = e->text().toLower();
    if (t == u"i")
        return Tecla::LetraI;
    if (t == u"d")
        return Tecla::LetraD;
    if (t == u"m")
        return Tecla::LetraM;
    return Tecla::Ninguna;
}

} // namespace

// Null while no purchase window exists, even if a sale window is open.
TfrmCompCaja *frmCompCaja()
{
    return g_ventana;
}

// Fills the slots with the program's own windows. The handlers below open these windows through
// the slots alone, so another set of functions can take their place without touching the handlers.
TfrmCompCaja::Dialogos TfrmCompCaja::Dialogos::delPrograma()
{
    Dialogos d;
    d.formaPago = [](int folio, const QString &tipo, const LigaFormaPago &liga) {
        TfrmRelMovto forma(frmCompCaja());
        return forma.RegistraFormaPago(tipo, folio, 0, liga);
    };
    d.buscaUsuario = [](QWidget *duenio, const QString &texto, int nivel, int &persona) {
        TfrmBuscClte busca(duenio);
        // With a parent the search would be drawn inside this window; the flag makes it a window
        // of its own and keeps the owner.
        busca.setWindowFlag(Qt::Window);
        QString clave, ident, claveId;
        busca.BuscaUsuario(clave, ident, claveId, persona, texto, true, true, true, false, true, nivel);
        return clave;
    };
    d.seleccionaRelacionado = [](const QString &clave, bool personaMoral) {
        QString relacionado;
        TfrmRelCltes::SeleccionaRelacionado(clave, personaMoral, true, relacionado);
        return relacionado;
    };
    d.informacionCliente = [](const QString &clave, const QDate &fecha) {
        TfrmInfoClte info;
        info.MuestraInformacion(clave, 0, fecha);
    };
    d.desglose = [](int divisa, double importe, bool recibiendo, bool nuevo, const QString &tipo,
                    const QString &nombre) {
        // Stays 0 unless the breakdown window writes a total, and the callers read 0 as nothing
        // taken.
        double total = 0;
        (new TfrmDesgDivisa)->PideDesglose(total, divisa, importe, recibiendo, nuevo, tipo, nombre);
        return total;
    };
    d.acceso = [](QString &clave, int &nivel, QString &nombre) {
        return (new TfrmAcceso(nullptr))->PideAcceso(clave, nivel, nombre, false);
    };
    d.calendario = [](const QDate &inicial) { return EligeFecha(inicial); };
    d.bancos = [](QWidget *duenio) {
        auto *w = new TfrmCompany(duenio);
        w->setWindowFlag(Qt::Window);
        // The window is created with new and frees itself when it is closed.
        w->setAttribute(Qt::WA_DeleteOnClose);
        apoyo::muestraModal(w);
    };
    d.pagares = [](int folio, const QString &tipo, const QString &clave) {
        TfrmPagares::MuestraDocumento(folio, tipo, clave);
    };
    d.pideCotizaciones = [] {
        if (TfrmMain *principal = frmMain())
            principal->PostMensaje(TfrmMain::WM_PideCotizaciones);
    };
    return d;
}

TfrmCompCaja::TfrmCompCaja(QWidget *parent) : TfrmCompCaja(TextosOperacion::compra(), parent) {}

// captura is built from the data module at once, so dmMain() must exist before a window is
// created.
TfrmCompCaja::TfrmCompCaja(const TextosOperacion &t, QWidget *parent)
    : QWidget(parent), textos(t), captura(*dmMain(), t)
{
    if (!esVenta())
        g_ventana = this;
    setObjectName(esVenta() ? QStringLiteral("frmVentCaja") : QStringLiteral("frmCompCaja"));
    setWindowTitle(esVenta() ? QStringLiteral("Venta de Divisas") : QStringLiteral("Compras de Divisas"));
    setToolTip(esVenta() ? QStringLiteral("Venta de Divisas") : QStringLiteral("Compra de Divisas"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The controls come before the handlers, which use them.
    creaControles();
    // A post or a given-up insert leaves no caption highlighted: the field that had the focus
    // may not get it back before the next purchase.
    const auto restauraEtiquetas = [this] {
        TdmMain &dm = *dmMain();
        const QColor marino(0, 0, 0x80);
        for (QLabel *l : {lbCotizacion, lbRecibido, lbObs, lbDivisa, lbFecha, lbMayor, lbNombre})
            dm.RestauraEtiqueta(l, marino);
        for (QPushButton *b : {btDesg, btDesgImporte}) {
            QPalette pal = b->palette();
            pal.setColor(QPalette::ButtonText, marino);
            b->setPalette(pal);
        }
    };
    captura.alPostear = [this, restauraEtiquetas] {
        restauraEtiquetas();
        PonEstado();
    };
    // The insert is already gone when this runs. The buttons are enabled before the focus is asked
    // for, because enfoca passes over a disabled button.
    captura.alCancelar = [this, restauraEtiquetas] {
        restauraEtiquetas();
        for (QPushButton *b : {btNuevo, btImprime, btPago})
            b->setEnabled(capturaPermitida());
        PonEstado();
        enfoca({btNuevo});
    };
}

// captura is a member and is destroyed after this body, when the controls can no longer be used,
// so its calls back to the window are cut first.
TfrmCompCaja::~TfrmCompCaja()
{
    captura.alCancelar = {};
    captura.alPostear = {};
    if (g_ventana == this)
        g_ventana = nullptr;
}

// ---- layout ----------------------------------------------------------------------------------

void TfrmCompCaja::creaControles()
{
    TdmMain &dm = *dmMain();
    auto *principal = new QVBoxLayout(this);
    principal->setContentsMargins(4, 4, 4, 4);
    principal->setSpacing(3);

    pnBanner = new QLabel(esVenta() ? QStringLiteral("V E N T A") : QStringLiteral("C O M P R A"), this);
    pnBanner->setObjectName(QStringLiteral("pnBanner"));
    pnBanner->setAlignment(Qt::AlignCenter);
    pnBanner->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    principal->addWidget(pnBanner);

    auto *divisor = new QSplitter(Qt::Vertical, this);
    divisor->setChildrenCollapsible(false);
    pnLista = new QWidget(divisor);
    auto *lista = new QVBoxLayout(pnLista);
    lista->setContentsMargins(0, 0, 0, 0);
    grdMovtos = new QTableView(pnLista);
    grdMovtos->setObjectName(QStringLiteral("grdMovtos"));
    // The tag is the highest employee level that may use a control, and -1 stands for everybody.
    grdMovtos->setProperty("tag", -1);
    grdMovtos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMovtos->setSelectionMode(QAbstractItemView::SingleSelection);
    grdMovtos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMovtos->verticalHeader()->hide();
    {
        QPalette pal = grdMovtos->palette();
        pal.setColor(QPalette::Base, kPlata);
        grdMovtos->setPalette(pal);
        QFont titulos = grdMovtos->horizontalHeader()->font();
        titulos.setBold(true);
        grdMovtos->horizontalHeader()->setFont(titulos);
        grdMovtos->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    }
    lista->addWidget(grdMovtos);

    auto *abajo = new QWidget(divisor);
    auto *abajoLayout = new QVBoxLayout(abajo);
    abajoLayout->setContentsMargins(0, 0, 0, 0);
    abajoLayout->setSpacing(2);

    // The go-to bar and the navigator are for everybody while the list shows; without it, only
    // for supervisors.
    const bool conLista = dm.Pref.ShowListaCV == 1;
    const int tagIrA = conLista ? -1 : 1;
    pnIrA = new QWidget(abajo);
    auto *irA = new QHBoxLayout(pnIrA);
    irA->setContentsMargins(0, 0, 0, 0);
    lbIrA = new QLabel(QStringLiteral("Ir al Folio:"), pnIrA);
    irA->addWidget(lbIrA);
    edFolioBusc = new QLineEdit(pnIrA);
    edFolioBusc->setObjectName(QStringLiteral("edFolioBusc"));
    edFolioBusc->setProperty("tag", tagIrA);
    edFolioBusc->setMaximumWidth(120);
    // Its Enter key is handled in eventFilter, apart from the table of the capture fields.
    edFolioBusc->installEventFilter(this);
    irA->addWidget(edFolioBusc);
    btBuscar = new QPushButton(QStringLiteral("B&uscar"), pnIrA);
    btBuscar->setObjectName(QStringLiteral("btBuscar"));
    btBuscar->setToolTip(QStringLiteral("Buscar el Folio escrito| "));
    btBuscar->setProperty("tag", tagIrA);
    connect(btBuscar, &QPushButton::clicked, this, &TfrmCompCaja::btBuscarClick);
    irA->addWidget(btBuscar);
    // Takes the member pointer by reference so that the new button is stored in it. The captures
    // by reference serve only while this function runs; the action itself is moved into the
    // connection.
    const auto navega = [&](QToolButton *&b, const char *nombre, const QString &texto, std::function<void()> accion) {
        b = new QToolButton(pnIrA);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setText(texto);
        b->setProperty("tag", tagIrA);
        connect(b, &QToolButton::clicked, this, std::move(accion));
        irA->addWidget(b);
    };
    // Without a current row this is -1, so "next" goes to row 0 and "previous" is held at 0. On
    // the last of 10 rows "next" asks for row 10, which vaA ignores.
    const auto fila = [this] { return grdMovtos->currentIndex().isValid() ? grdMovtos->currentIndex().row() : -1; };
    navega(btPrimero, "btPrimero", QStringLiteral("|<"), [this] { vaA(0); });
    navega(btAnterior, "btAnterior", QStringLiteral("<"), [this, fila] { vaA(std::max(0, fila() - 1)); });
    navega(btSiguiente, "btSiguiente", QStringLiteral(">"), [this, fila] { vaA(fila() + 1); });
    navega(btUltimo, "btUltimo", QStringLiteral(">|"), [this] { vaA(m_modelo ? m_modelo->rowCount() - 1 : -1); });
    navega(btCancelaNav, "btCancelaNav", QStringLiteral("X"), [this] { btCancelaInsercionClick(); });
    irA->addStretch();
    abajoLayout->addWidget(pnIrA);

    auto *desplaza = new QScrollArea(abajo);
    desplaza->setWidgetResizable(true);
    desplaza->setFrameShape(QFrame::NoFrame);
    // Created without a parent because the scroll area takes ownership of it in setWidget.
    pnDatos = new QWidget;
    pnDatos->setObjectName(QStringLiteral("pnDatos"));
    creaDatos(pnDatos);
    desplaza->setWidget(pnDatos);
    abajoLayout->addWidget(desplaza, 1);
    divisor->addWidget(pnLista);
    divisor->addWidget(abajo);
    divisor->setStretchFactor(1, 1);
    principal->addWidget(divisor, 1);
    // The list is only hidden: its model and its current row still decide which operation the
    // panel shows.
    pnLista->setVisible(conLista);

    txCotizaciones = new Marquesina(this);
    txCotizaciones->setObjectName(QStringLiteral("txCotizaciones"));
    txCotizaciones->setText(QStringLiteral("Cotizaciones"));
    {
        int color = 0, tamano = 12;
        short estilo = 1;
        QString nombre;
        dm.DameFuenteBarra(color, nombre, estilo, tamano);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(19);
        f.setBold(true);
        txCotizaciones->setFont(f);
        QPalette pal = txCotizaciones->palette();
        pal.setColor(QPalette::Window, kPlata);
        // The colour number has red in its lowest byte, then green, then blue: 255 becomes
        // QColor(255, 0, 0) and 65280 becomes QColor(0, 255, 0).
        pal.setColor(QPalette::WindowText, QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
        txCotizaciones->setPalette(pal);
        txCotizaciones->setAutoFillBackground(true);
        QString texto;
        dm.ArmaTextoCotizaciones(false, texto);
        // With no rates to show the caption set above stays.
        if (!texto.isEmpty())
            txCotizaciones->setText(texto);
    }
    principal->addWidget(txCotizaciones);

    auto *barra = new QWidget(this);
    creaBotones(barra);
    principal->addWidget(barra);
}

void TfrmCompCaja::creaDatos(QWidget *area)
{
    auto *g = new QGridLayout(area);
    g->setContentsMargins(2, 2, 2, 2);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    const auto etiqueta = [area](const QString &texto, const char *nombre) {
        auto *l = new QLabel(texto, area);
        l->setObjectName(QString::fromLatin1(nombre));
        return l;
    };
    // Edits, buttons and combos made by these helpers get tag 2 and this window as event filter. A
    // field created without the filter would miss the keyboard table and the highlighting of its
    // caption.
    const auto edit = [this, area](const char *nombre) {
        auto *e = new QLineEdit(area);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setProperty("tag", 2);
        e->installEventFilter(this);
        return e;
    };
    const auto boton = [this, area](const QString &texto, const char *nombre, const QString &ayuda,
                                    void (TfrmCompCaja::*accion)()) {
        auto *b = new QPushButton(texto, area);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setToolTip(ayuda);
        b->setProperty("tag", 2);
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, accion);
        return b;
    };
    const auto combo = [this, area](const char *nombre) {
        auto *c = new QComboBox(area);
        c->setObjectName(QString::fromLatin1(nombre));
        c->setProperty("tag", 2);
        c->installEventFilter(this);
        return c;
    };

    lbFolio = etiqueta(QStringLiteral("Folio:"), "lbFolio");
    txFolio = etiqueta({}, "txFolio");
    lbFecha = etiqueta(QStringLiteral("Fecha:"), "lbFecha");
    edFecha = edit("edFecha");
    // The mask keeps the slashes in place, so a complete date parses with kFormatoFecha. One with
    // digits missing does not parse, and edFechaExit then brings back the date of the row.
    edFecha->setInputMask(QStringLiteral("99/99/9999;_"));
    edFecha->setMaximumWidth(110);
    btCalendario = boton(QStringLiteral("..."), "btCalendario", QStringLiteral("Utilizar el calendario| "),
                         &TfrmCompCaja::btCalendarioClick);
    pnEstado = etiqueta({}, "pnEstado");
    pnEstado->setAlignment(Qt::AlignCenter);
    pnEstado->setAutoFillBackground(true);
    {
        QPalette pal = pnEstado->palette();
        pal.setColor(QPalette::Window, Qt::black);
        pal.setColor(QPalette::WindowText, Qt::cyan);
        pnEstado->setPalette(pal);
        QFont f = pnEstado->font();
        f.setBold(true);
        pnEstado->setFont(f);
    }
    txCveEmp = etiqueta({}, "txCveEmp");
    // The folio holds its own room, so an empty one (a new operation) does not run "Folio:"
    // into "Fecha:".
    txFolio->setMinimumWidth(txFolio->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    auto *encabezado = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{lbFolio, txFolio})
        encabezado->addWidget(w);
    encabezado->addSpacing(12);
    for (QWidget *w : std::initializer_list<QWidget *>{lbFecha, edFecha, btCalendario})
        encabezado->addWidget(w);
    encabezado->addWidget(pnEstado, 1);
    encabezado->addWidget(txCveEmp);
    g->addLayout(encabezado, 0, 0, 1, 6);

    lbDivisa = etiqueta(QStringLiteral("Divisa:"), "lbDivisa");
    cbDivisa = combo("cbDivisa");
    // The activated signal comes only from a choice of the user. With currentIndexChanged,
    // muestraRenglon would set off this handler each time it selects the currency of a row.
    connect(cbDivisa, &QComboBox::activated, this, &TfrmCompCaja::cbDivisaClick);
    g->addWidget(lbDivisa, 1, 0);
    g->addWidget(cbDivisa, 1, 1, 1, 3);

    // The figures the cashier reads back to the customer, large.
    QFont grande = font();
    grande.setPointSize(18);
    grande.setBold(true);
    lbCantidad = etiqueta(QStringLiteral("Cantidad:"), "lbCantidad");
    edCantidad = edit("edCantidad");
    edCantidad->setToolTip(QStringLiteral("Presione [*] para Imprimir| "));
    btDesg = boton(QStringLiteral("&Desg. Cant...:"), "btDesg",
                   QStringLiteral("Registrar el Desglose de la Cantidad| "), &TfrmCompCaja::btDesgClick);
    lbCotizacion = etiqueta(QStringLiteral("Cotización:"), "lbCotizacion");
    edCotizacion = edit("edCotizacion");
    lbImporte = etiqueta(QStringLiteral("Importe:"), "lbImporte");
    txImporte = etiqueta({}, "txImporte");
    edImporte = edit("edImporte");
    btDesgImporte = boton(QStringLiteral("Desg. I&mporte...:"), "btDesgImporte",
                          QStringLiteral("Registrar el Desglose del Importe| "), &TfrmCompCaja::btDesgImporteClick);
    for (QWidget *w : std::initializer_list<QWidget *>{edCantidad, edCotizacion, txImporte, edImporte})
        w->setFont(grande);
    txImporte->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(lbCantidad, 2, 0);
    g->addWidget(edCantidad, 2, 1);
    g->addWidget(btDesg, 2, 2);
    g->addWidget(lbCotizacion, 2, 3);
    g->addWidget(edCotizacion, 2, 4, 1, 2);
    g->addWidget(lbImporte, 3, 0);
    g->addWidget(txImporte, 3, 1);
    // Label and edit share one cell; PonEstado shows one of them and hides the other.
    g->addWidget(edImporte, 3, 1);
    g->addWidget(btDesgImporte, 3, 2);

    lbRecibido = etiqueta(QStringLiteral("Recibido:"), "lbRecibido");
    edRecibido = edit("edRecibido");
    lbCambio = etiqueta(QStringLiteral("Cambio:"), "lbCambio");
    txCambio = etiqueta({}, "txCambio");
    g->addWidget(lbRecibido, 3, 3);
    g->addWidget(edRecibido, 3, 4);
    auto *cambio = new QHBoxLayout;
    cambio->addWidget(lbCambio);
    cambio->addWidget(txCambio, 1);
    g->addLayout(cambio, 3, 5);

    lbObs = etiqueta(QStringLiteral("Obs.:"), "lbObs");
    edObservaciones = edit("edObservaciones");
    edObservaciones->setMaxLength(60);
    g->addWidget(lbObs, 4, 0);
    g->addWidget(edObservaciones, 4, 1, 1, 5);

    lbNumDocto = etiqueta(QStringLiteral("No. del Documento:"), "lbNumDocto");
    edNumCheque = edit("edNumCheque");
    edNumCheque->setMaxLength(35);
    lbTipoDocto = etiqueta(QStringLiteral("Tipo de Docto:"), "lbTipoDocto");
    cbTipoDocto = combo("cbTipoDocto");
    lbRemitente = etiqueta(QStringLiteral("Remitente:"), "lbRemitente");
    edRemitente = edit("edRemitente");
    edRemitente->setMaxLength(255);
    btBanco = boton(QStringLiteral("B&anco...:"), "btBanco", {}, &TfrmCompCaja::btBancoClick);
    cbBanco = combo("cbBanco");
    lbCuenta = etiqueta(QStringLiteral("No. de Cuenta:"), "lbCuenta");
    edCuenta = edit("edCuenta");
    edCuenta->setMaxLength(30);
    g->addWidget(lbNumDocto, 5, 0);
    g->addWidget(edNumCheque, 5, 1);
    g->addWidget(lbTipoDocto, 5, 2);
    g->addWidget(cbTipoDocto, 5, 3);
    g->addWidget(lbRemitente, 5, 4);
    g->addWidget(edRemitente, 5, 5);
    g->addWidget(btBanco, 6, 0);
    g->addWidget(cbBanco, 6, 1, 1, 3);
    g->addWidget(lbCuenta, 6, 4);
    g->addWidget(edCuenta, 6, 5);

    lbPorcComis = etiqueta(QStringLiteral("Porc. Comisión:"), "lbPorcComis");
    edPorcComis = edit("edPorcComis");
    lbCantComis = etiqueta(QStringLiteral("Cant. Comisión:"), "lbCantComis");
    edCantComis = edit("edCantComis");
    lbAPagar =
        etiqueta(esVenta() ? QStringLiteral("Cantidad a Cobrar:") : QStringLiteral("Cantidad a Pagar:"), "lbAPagar");
    txAPagar = etiqueta({}, "txAPagar");
    g->addWidget(lbPorcComis, 7, 0);
    g->addWidget(edPorcComis, 7, 1);
    g->addWidget(lbCantComis, 7, 2);
    g->addWidget(edCantComis, 7, 3);
    g->addWidget(lbAPagar, 7, 4);
    g->addWidget(txAPagar, 7, 5);
    // The commission is not offered on purchases.
    for (QWidget *w :
         std::initializer_list<QWidget *>{lbPorcComis, edPorcComis, lbCantComis, edCantComis, lbAPagar, txAPagar})
        w->hide();

    gbUsuario = new QGroupBox(QStringLiteral("Identificación del Usuario"), area);
    gbUsuario->setObjectName(QStringLiteral("gbUsuario"));
    auto *u = new QGridLayout(gbUsuario);
    u->setContentsMargins(4, 2, 4, 2);
    lbNombre = new QLabel(QStringLiteral("Nombre:"), gbUsuario);
    txIdentYNomb = new QLabel(gbUsuario);
    txIdentYNomb->setObjectName(QStringLiteral("txIdentYNomb"));
    txIdentYNomb->setWordWrap(true);
    btQuitaCliente = new QPushButton(QStringLiteral("X"), gbUsuario);
    btQuitaCliente->setObjectName(QStringLiteral("btQuitaCliente"));
    btQuitaCliente->setToolTip(QStringLiteral("Quitar de la Operación al Usuario seleccionado"));
    lbMayor = new QLabel(QStringLiteral(">"), gbUsuario);
    edBuscaClte = new QLineEdit(gbUsuario);
    edBuscaClte->setObjectName(QStringLiteral("edBuscaClte"));
    edBuscaClte->setToolTip(esVenta()
                                ? QStringLiteral("Escriba la Identificación o el Apellido del Usuario para buscarlo")
                                : QStringLiteral("Escriba la Identificación o el Nombre completo del Usuario para "
                                                 "buscarlo"));
    edBuscaClte->setProperty("tag", 2);
    edBuscaClte->installEventFilter(this);
    btClientes = new QPushButton(QStringLiteral("&Buscar Usuario..."), gbUsuario);
    btClientes->setObjectName(QStringLiteral("btClientes"));
    btInfoClte = new QPushButton(QStringLiteral("Inf&o."), gbUsuario);
    btInfoClte->setObjectName(QStringLiteral("btInfoClte"));
    btInfoClte->setToolTip(QStringLiteral("Mostrar la ventana de Información del Usuario| "));
    // These three are created by hand inside the group box, so they get the tag and the filter
    // here and not from the helper.
    for (QPushButton *b : {btQuitaCliente, btClientes, btInfoClte}) {
        b->setProperty("tag", 2);
        b->installEventFilter(this);
    }
    connect(btQuitaCliente, &QPushButton::clicked, this, &TfrmCompCaja::btQuitaClienteClick);
    connect(btClientes, &QPushButton::clicked, this, &TfrmCompCaja::btClientesClick);
    connect(btInfoClte, &QPushButton::clicked, this, &TfrmCompCaja::btInfoClteClick);
    u->addWidget(lbNombre, 0, 0);
    u->addWidget(txIdentYNomb, 0, 1, 1, 5);
    u->addWidget(btQuitaCliente, 1, 0);
    u->addWidget(lbMayor, 1, 1);
    u->addWidget(edBuscaClte, 1, 2, 1, 2);
    u->addWidget(btClientes, 1, 4);
    u->addWidget(btInfoClte, 1, 5);
    u->setColumnStretch(2, 1);
    g->addWidget(gbUsuario, 8, 0, 1, 6);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(4, 1);
    g->setRowStretch(9, 1);

    // What the keyboard and the field rules follow.
    for (QLineEdit *e : {edCantidad, edCotizacion, edImporte, edRecibido, edPorcComis, edCantComis})
        connect(e, &QLineEdit::textEdited, this, [this, e] { capturaNumero(e); });
    // textEdited reports typing but not setText, so muestraRenglon can write into these fields
    // without the change coming back as captured input.
    for (QLineEdit *e : {edObservaciones, edNumCheque, edRemitente, edCuenta})
        connect(e, &QLineEdit::textEdited, this, [this, e] { capturaTexto(e); });
    // The item's data, the number of the type, goes into the row, not the text shown. The bank
    // below works the same way.
    connect(cbTipoDocto, &QComboBox::activated, this, [this] {
        if (captura.insertando())
            captura.movtos().setValue(QStringLiteral("TipoDocto"), cbTipoDocto->currentData());
    });
    connect(cbBanco, &QComboBox::activated, this, [this] {
        if (captura.insertando())
            captura.movtos().setValue(QStringLiteral("NumeroBanco"), cbBanco->currentData());
    });
}

// The bottom row of buttons. A tag of 2 ties a button to the employee's level; changing the person
// and closing carry -1, so they stay open to everybody.
void TfrmCompCaja::creaBotones(QWidget *barra)
{
    auto *fila = new QHBoxLayout(barra);
    fila->setContentsMargins(0, 0, 0, 0);
    const auto boton = [&](const QString &texto, const char *nombre, const QString &ayuda, int tag,
                           void (TfrmCompCaja::*accion)()) {
        auto *b = new QPushButton(texto, barra);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setToolTip(ayuda);
        b->setProperty("tag", tag);
        b->installEventFilter(this);
        // The close button passes no action: close belongs to QWidget and does not fit the member
        // pointer type, so it is connected on its own below.
        if (accion)
            connect(b, &QPushButton::clicked, this, accion);
        fila->addWidget(b);
        return b;
    };
    btNuevo = boton(QStringLiteral("Nue&vo"), "btNuevo", QStringLiteral("Agregar una Operación nueva| "), 2,
                    &TfrmCompCaja::btNuevoClick);
    btImprime = boton(QStringLiteral("&Imprimir"), "btImprime", QStringLiteral("Imprime la Operación seleccionada| "),
                      2, &TfrmCompCaja::btImprimeClick);
    btCancela = boton(QStringLiteral("Cancelar"), "btCancela", QStringLiteral("Cancelar la Operación seleccionada| "),
                      2, &TfrmCompCaja::btCancelarClick);
    btPago = boton(esVenta() ? QStringLiteral("Form. Pago...") : QStringLiteral("&Forma. Pago..."), "btPago",
                   QStringLiteral("Registrar Forma de Pago Alterna| "), 2, &TfrmCompCaja::btPagoClick);
    btInfoDocto = boton(QStringLiteral("I&nfo. Pagaré..."), "btInfoDocto",
                        QStringLiteral("Permite registrar la Info. del Docto e imprimir un Pagaré| "), 2,
                        &TfrmCompCaja::btInfoDoctoClick);
    fila->addStretch();
    btCambUsuario = boton(QStringLiteral("&z"), "btCambUsuario", QStringLiteral("Cambiar de Persona| "), -1,
                          &TfrmCompCaja::btCambUsuarioClick);
    btCerrar = boton(QStringLiteral("&Cerrar"), "btCerrar",
                     esVenta() ? QStringLiteral("Cerrar la Ventana de Venta de Divisas| ")
                               : QStringLiteral("Cerrar la Ventana de Compra de Divisas| "),
                     -1, nullptr);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
}

// ---- opening and closing ---------------------------------------------------------------------

void TfrmCompCaja::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    // Show events also come when the window is restored or shown again, and opening must happen
    // once. m_mostrando also covers events that arrive while Abre has a message on screen.
    if (m_abierta || m_mostrando)
        return;
    m_mostrando = true;
    Abre();
    m_mostrando = false;
}

void TfrmCompCaja::aviso(const QString &texto)
{
    AvisosCaja::Control(texto);
}

// Returns false when the window is about to close: the currencies could not be read, there are
// none, or the dollar has no usable rate.
bool TfrmCompCaja::Abre()
{
    TdmMain &dm = *dmMain();
    m_abierta = true;
    // The close is queued because this still runs inside the show event. m_cerrando keeps the date
    // check from running when the closing window takes the focus from edFecha.
    const auto seCierra = [this] {
        m_cerrando = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return false;
    };
    CapturaCompra::Apertura apertura = CapturaCompra::Apertura::Lista;
    try {
        apertura = captura.abre();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return seCierra();
    }
    if (apertura == CapturaCompra::Apertura::SinDivisas) {
        aviso(QStringLiteral("No existen Divisas para utilizar esta opción."));
        return seCierra();
    }
    if (apertura == CapturaCompra::Apertura::SinOficial) {
        aviso(QStringLiteral("No es posible realizar Operaciones\rporque no se ha establecido el Tipo de Cambio "
                             "Oficial.\r\rPor Disposición Oficial es obligatorio.\r\rAdemás es necesario para "
                             "calcular Equivalentes y Perfiles."));
        // The close is queued first and its result is not needed, because the request for new
        // rates still has to go out.
        seCierra();
        if (dialogos.pideCotizaciones)
            dialogos.pideCotizaciones();
        return false;
    }
    // A failure here is shown but does not stop the opening; the lists are left as far as they
    // were filled.
    try {
        llenaListas();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    AbreMovimientos();
    // Access by level goes first, so that PonEstado, which looks at the current row, has the last
    // word on the controls it touches.
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
    PonEstado();
    // The list's columns came only now: size the window to them.
    geometria::ajusta(this);
    if (btNuevo->isEnabled())
        btNuevo->setFocus();
    return true;
}

// Refills the currency, document type and bank combos, each item with its text and its number as
// data. Clearing them loses the selection, so a caller that wants to keep it must save the number
// and find it again, as ActualizaDivisas and btBancoClick do.
void TfrmCompCaja::llenaListas()
{
    TdmMain &dm = *dmMain();
    const db::Database base = dm.dbMain();
    cbDivisa->clear();
    db::Dataset &divisas = captura.divisas();
    if (divisas.isOpen()) {
        for (divisas.first(); !divisas.eof(); divisas.next())
            cbDivisa->addItem(RenglonOperacion::ClaveYDesc(divisas.text(QStringLiteral("ClaveInterna")),
                                                           divisas.text(QStringLiteral("Divisa"))),
                              divisas.integer(QStringLiteral("NumeroDivisa")));
        // The loop leaves the dataset past its last row.
        divisas.first();
    }
    cbTipoDocto->clear();
    // A type whose Eliminado was never written counts as not deleted.
    base.forEach(
        QStringLiteral("SELECT NumTipo, Descripcion FROM tTiposDocto WHERE Eliminado = ? OR Eliminado IS NULL "
                       "ORDER BY NumTipo"),
        {db::toStorageUntyped(false)},
        [&](const QSqlQuery &q) {
            cbTipoDocto->addItem(RenglonOperacion::ClaveYDesc(q.value(0).toString(), q.value(1).toString()),
                                 q.value(0).toInt());
        },
        QStringLiteral("tTiposDocto"));
    cbBanco->clear();
    // The bank number settles the order of two banks with the same name.
    base.forEach(
        QStringLiteral("SELECT NumeroBanco, Banco FROM tBancos WHERE EsBanco = ? ORDER BY Banco, NumeroBanco"),
        {db::toStorageUntyped(true)},
        [&](const QSqlQuery &q) {
            cbBanco->addItem(RenglonOperacion::ClaveYDesc(q.value(0).toString(), q.value(1).toString()),
                             q.value(0).toInt());
        },
        QStringLiteral("tBancos"));
}

// Opens the list again for the current employee and stands on its last row. The model is made the
// first time and only reloaded later, so the columns and the connection are set up once.
void TfrmCompCaja::AbreMovimientos()
{
    TdmMain &dm = *dmMain();
    try {
        captura.abreMovimientos();
        if (!m_modelo) {
            m_modelo = std::make_unique<db::DatasetModel>(captura.movtos());
            // The second list gives the titles in the order of the fields. Columns 4, 5 and 6
            // below are Cantidad, Cotizacion and ImporteCaptura, so a column added before them
            // moves those numbers.
            m_modelo->setColumns(
                {"Folio", "Fecha", "Hora", "Divisa", "Cantidad", "Cotizacion", "ImporteCaptura", "NomComp",
                 "ShowCveEmp"},
                {"Folio", "Fecha", "Hora", "Divisa", "Cantidad", "Cotización", "Importe", "Usuario", "Empleado"});
            grdMovtos->setModel(m_modelo.get());
            // Quantities and amounts with thousands and cents, rates with their four decimals.
            apoyo::columnaNumerica(grdMovtos, 4);
            apoyo::columnaNumerica(grdMovtos, 5, 4);
            apoyo::columnaNumerica(grdMovtos, 6);
            // Connected after setModel, because that call gives the view a new selection model and
            // a connection made earlier would stay with the old one.
            connect(grdMovtos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this] { alCambiarFila(); });
        } else {
            m_modelo->reload();
        }
        const int filas = m_modelo->rowCount();
        if (filas > 0) {
            m_modelo->settle();
            // The rows are counted again after settle and not taken from filas, so the last row is
            // the one the model has now.
            vaA(m_modelo->rowCount() - 1);
        }
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // Needed outside the try: with an empty list or after an error no row change paints the panel.
    muestraRenglon();
}

void TfrmCompCaja::closeEvent(QCloseEvent *evento)
{
    regresoACompra(false);
    // A purchase in capture is discarded here without a question. Its cancel calls back into the
    // window, which is why it happens while the controls still exist.
    captura.cierra();
    QWidget::closeEvent(evento);
}

void TfrmCompCaja::changeEvent(QEvent *evento)
{
    QWidget::changeEvent(evento);
    // A wait window still on screen is closed as soon as this one becomes active.
    if (evento->type() == QEvent::ActivationChange && isActiveWindow())
        if (TfrmWait *espera = frmWait())
            espera->close();
}

void TfrmCompCaja::ActualizaDivisas()
{
    try {
        if (captura.actualizaDivisas()) {
            // The currency is kept by its number, since its position may change when the list is
            // read again. If it is no longer offered findData gives -1 and the first item is
            // chosen.
            const QVariant elegida = cbDivisa->currentData();
            llenaListas();
            cbDivisa->setCurrentIndex(std::max(0, cbDivisa->findData(elegida)));
            muestraRenglon();
        }
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se leyeron de nuevo las divisas:" << e.message();
    }
    // The bar is refreshed even when a capture kept the currencies from being read again, or when
    // the reading failed.
    muestraBarra();
}

void TfrmCompCaja::muestraBarra()
{
    QString texto;
    dmMain()->ArmaTextoCotizaciones(true, texto);
    // An empty text leaves the former rates on the bar.
    if (!texto.isEmpty())
        txCotizaciones->setText(texto);
}

QString TfrmCompCaja::TextoCotizaciones() const
{
    return txCotizaciones->text();
}

// ---- the list --------------------------------------------------------------------------------

void TfrmCompCaja::vaA(int fila)
{
    // A move while a purchase is being captured would post it: the purchase is given up.
    if (captura.insertando())
        captura.postAjeno();
    // A row outside the list is ignored, which lets the navigator buttons ask for one past either
    // end. By now a purchase in capture has already been given up, even if the row asked for does
    // not exist.
    if (!m_modelo || captura.insertando() || fila < 0 || fila >= m_modelo->rowCount())
        return;
    grdMovtos->selectRow(fila);
    grdMovtos->setCurrentIndex(m_modelo->index(fila, 0));
    // Called directly because the grid sends no change when the row was already the current one,
    // and the panel may still show the discarded purchase.
    alCambiarFila();
}

// Carries the grid's current row to the dataset, and from there to the panel and the buttons. It
// does nothing during a capture, because moving the dataset would take it off the new row.
void TfrmCompCaja::alCambiarFila()
{
    if (!m_modelo || captura.insertando())
        return;
    const QModelIndex actual = grdMovtos->currentIndex();
    if (actual.isValid()) {
        try {
            m_modelo->positionDataset(actual.row());
        } catch (const db::DbError &e) {
            // Logged only: the panel then shows the row on which the dataset stayed.
            qWarning().noquote() << "No se leyó la compra:" << e.message();
        }
    }
    muestraRenglon();
    PonEstado();
}

QString TfrmCompCaja::Estado() const
{
    return pnEstado->text();
}

// The row shown in the data area: the purchase being captured or the list's current one. The
// edit the cashier is typing in keeps what he typed.
void TfrmCompCaja::muestraRenglon(QWidget *excepto)
{
    db::Dataset &m = captura.movtos();
    // A new row counts even when the list is empty, as with the first purchase of the day.
    const bool hay = m.isOpen() && (captura.insertando() || !m.isEmpty());
    // Skips the field being typed in. Without this, a 12 typed in the quantity would turn into
    // "12.00" under the cashier's fingers and the next digit would land after the cents.
    const auto pon = [excepto](QLineEdit *e, const QString &texto) {
        if (e != excepto)
            e->setText(texto);
    };
    if (!hay) {
        txFolio->clear();
        txCveEmp->clear();
        txImporte->clear();
        txCambio->clear();
        txIdentYNomb->clear();
        for (QLineEdit *e : {edFecha, edCantidad, edCotizacion, edImporte, edRecibido, edObservaciones, edNumCheque,
                             edRemitente, edCuenta})
            pon(e, {});
        return;
    }
    // A new operation may have no folio yet; a null one is shown blank and not as 0.
    txFolio->setText(m.isNull(QStringLiteral("Folio")) ? QString()
                                                       : QString::number(m.integer(QStringLiteral("Folio"))));
    if (edFecha != excepto)
        edFecha->setText(m.date(QStringLiteral("Fecha")).toString(kFormatoFecha));
    txCveEmp->setText(m.text(QStringLiteral("ShowCveEmp")));
    // A currency that is no longer offered has no item, and the combo then keeps its former
    // choice. Document type and bank below go blank in that case, because -1 is passed on to them.
    const int indice = cbDivisa->findData(m.integer(QStringLiteral("NumeroDivisa")));
    if (indice >= 0)
        cbDivisa->setCurrentIndex(indice);
    pon(edCantidad, cifra(m.number(QStringLiteral("Cantidad"))));
    pon(edCotizacion, cifra(m.number(QStringLiteral("Cotizacion")), 4));
    const QString importe = cifra(m.number(QStringLiteral("ImporteCaptura")));
    txImporte->setText(QStringLiteral("$ ") + importe);
    pon(edImporte, importe);
    pon(edRecibido, cifra(m.number(QStringLiteral("Recibido"))));
    // Null means there is no change to show and leaves the label blank; a change of exactly zero
    // reads 0.00.
    txCambio->setText(m.isNull(QStringLiteral("Entregado")) ? QString() : cifra(m.number(QStringLiteral("Entregado"))));
    pon(edObservaciones, m.text(QStringLiteral("Observaciones")));
    pon(edNumCheque, m.text(QStringLiteral("NumeroCheque")));
    pon(edRemitente, m.text(QStringLiteral("RemiteCheque")));
    pon(edCuenta, m.text(QStringLiteral("NumCuenta")));
    cbTipoDocto->setCurrentIndex(cbTipoDocto->findData(m.integer(QStringLiteral("TipoDocto"))));
    cbBanco->setCurrentIndex(cbBanco->findData(m.integer(QStringLiteral("NumeroBanco"))));
    const QString clave = m.text(QStringLiteral("ClaveCliente"));
    txIdentYNomb->setText(clave.isEmpty() ? QString() : m.text(QStringLiteral("IdentYNomb")));
}

// ---- status ----------------------------------------------------------------------------------

bool TfrmCompCaja::capturaPermitida() const
{
    // Whether the current employee may capture: with btNuevo's tag of 2, levels up to 2 pass and
    // level 3 does not.
    return btNuevo->property("tag").toInt() >= dmMain()->NivelEmpActual;
}

// Sets the controls for the row on show. Each step starts from the defaults of the first and may
// override an earlier one, so their order matters. It also empties the customer search, so a text
// needed from that field must be read before the call.
void TfrmCompCaja::PonEstado()
{
    TdmMain &dm = *dmMain();
    db::Dataset &m = captura.movtos();
    const bool insertando = captura.insertando();
    const bool hay = m.isOpen() && (insertando || !m.isEmpty());
    // 1.
    edBuscaClte->clear();
    btCancela->setEnabled(false);
    btInfoDocto->setEnabled(false);
    pnEstado->setText(QStringLiteral("REGISTRADA"));
    if (capturaPermitida())
        edCotizacion->setEnabled(true);
    colorDeFondo(edCotizacion, QApplication::palette(edCotizacion).color(QPalette::Base));
    txImporte->show();
    edImporte->hide();
    // 2.
    if (capturaPermitida())
        pnDatos->setEnabled(insertando);
    // The flags are read only when there is a row; without one both count as false.
    const bool documento = hay && m.boolean(QStringLiteral("Pagare"));
    const bool producto = hay && m.boolean(QStringLiteral("EsProducto"));
    // 3.
    if (hay && !insertando && m.boolean(QStringLiteral("Impreso"))) {
        pnEstado->setText(QStringLiteral("IMPRESO"));
        // Once the cashier's final cut is printed, an employee above level 0 is treated as level
        // 3. The cancel button's tag of 2 is then too low and it stays disabled; level 0 is not
        // affected.
        int nivel = dm.NivelEmpActual;
        try {
            if (nivel > 0 && dm.Pref.CorteDefinitivo == 1 && dm.CorteCajeroImpreso())
                nivel = 3;
        } catch (const db::DbError &e) {
            qWarning().noquote() << "No se revisó el corte del cajero:" << e.message();
        }
        const bool puede = btCancela->property("tag").toInt() >= nivel;
        btCancela->setEnabled(puede);
        // The promissory note data belongs only to a printed purchase paid with a document, and
        // only for someone who could also cancel it.
        if (puede && m.text(QStringLiteral("Tipo")) == u"C" && documento)
            btInfoDocto->setEnabled(true);
    }
    // 4. A sale keeps the received, change and breakdown inputs as they were created.
    lbCantidad->setText(documento ? QStringLiteral("Monto:") : QStringLiteral("Cantidad:"));
    if (esVenta()) {
        btDesg->setText(documento ? QStringLiteral("&Desg. Monto...:") : QStringLiteral("&Desg. Cant...:"));
    } else {
        // On a purchase the received and change fields need the preference and are hidden for
        // documents and products, while the document's own fields appear only for a document.
        const bool recepcion = dm.Pref.ShowRecepCambCV == 1;
        for (QWidget *w : std::initializer_list<QWidget *>{lbRecibido, edRecibido, lbCambio, txCambio})
            w->setVisible(!documento && !producto && recepcion);
        btDesg->setVisible(!documento && !producto);
        for (QWidget *w :
             std::initializer_list<QWidget *>{lbNumDocto, edNumCheque, lbTipoDocto, cbTipoDocto, lbRemitente,
                                              edRemitente, btBanco, cbBanco, lbCuenta, edCuenta})
            w->setVisible(documento);
    }
    // 5.
    if (insertando) {
        pnEstado->setText(QStringLiteral("NUEVA"));
        // The amount can be typed only during a capture and with the preference of this kind of
        // operation; otherwise the label set in the first step stays.
        if ((esVenta() ? dm.Pref.ImpCapVent : dm.Pref.ImpCapComp) == 1) {
            edImporte->show();
            txImporte->hide();
        }
    } else if (hay && m.boolean(QStringLiteral("Cancelado"))) {
        // Comes after the printed test, so an operation that is both printed and cancelled reads
        // CANCELADO.
        pnEstado->setText(QStringLiteral("CANCELADO"));
    }
    // 6.
    lbObs->setVisible(producto);
    edObservaciones->setVisible(producto);
    // The lock of a preset rate outlives the refresh of the purchase it was set for.
    if (insertando)
        ajustaCotizacion();
}

// Locks the rate and paints it silver when a cashier may not change a preset one. It goes by the
// rate in the row, so it must run again after another currency is chosen.
void TfrmCompCaja::ajustaCotizacion()
{
    if (!capturaPermitida())
        return;
    const bool bloqueada = captura.cotizacionBloqueada(captura.movtos().number(QStringLiteral("Cotizacion")));
    edCotizacion->setEnabled(!bloqueada);
    colorDeFondo(edCotizacion, bloqueada ? kPlata : QApplication::palette(edCotizacion).color(QPalette::Base));
}

// ---- a new purchase --------------------------------------------------------------------------

void TfrmCompCaja::btNuevoClick()
{
    // During a capture the click is ignored, so a second press cannot discard what was typed.
    if (captura.insertando())
        return;
    regresoACompra(false);
    try {
        if (!captura.nuevo(hoy()))
            return;
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
        return;
    }
    btNuevo->setEnabled(false);
    btPago->setEnabled(false);
    // The new row is not in the grid, and a selected row there would suggest that the panel shows
    // it.
    grdMovtos->clearSelection();
    muestraRenglon();
    PonEstado();
    // Comes after PonEstado, which enables the data area: a disabled field cannot take the focus.
    edCantidad->setFocus();
}

// Gives up the insert from the navigator's X. Unlike a new purchase started afterwards, it leaves
// the list where it was.
void TfrmCompCaja::btCancelaInsercionClick()
{
    if (!captura.insertando())
        return;
    captura.cancela();
    btNuevo->setEnabled(capturaPermitida());
    btPago->setEnabled(capturaPermitida());
    // The grid did not move during the capture, so this puts the dataset and the panel back on its
    // current row.
    alCambiarFila();
}

void TfrmCompCaja::cbDivisaClick(int indice)
{
    if (!captura.insertando() || indice < 0)
        return;
    try {
        captura.eligeDivisa(cbDivisa->itemData(indice).toLongLong());
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    // Repaints every field, none being typed in, so after an error the combo goes back to the
    // currency the row really has.
    muestraRenglon(nullptr);
    // The new currency may have a preset rate, and that can lock or free the rate field.
    PonEstado();
}

// Runs at each keystroke, so the other figures follow the typing: at 17.20, the quantity 250 shows
// amounts of 34.40, 430.00 and 4,300.00 as its digits go in. Text that is not a number counts as
// 0.
void TfrmCompCaja::capturaNumero(QLineEdit *edit)
{
    if (!captura.insertando())
        return;
    const double valor = numero(edit);
    db::Dataset &m = captura.movtos();
    try {
        if (edit == edCantidad) {
            captura.cambiaCantidad(valor);
        } else if (edit == edCotizacion) {
            captura.cambiaCotizacion(valor);
        } else if (edit == edImporte) {
            captura.cambiaImporte(valor);
        } else if (edit == edRecibido) {
            m.setValue(QStringLiteral("Recibido"), valor);
        } else if (edit == edPorcComis || edit == edCantComis) {
            // Percentage and quantity of the commission depend on each other, so the one not being
            // typed is written back to its field here; muestraRenglon does not paint them.
            RenglonOperacion::Comision comision;
            const double importe = m.number(QStringLiteral("ImporteCaptura"));
            if (edit == edPorcComis)
                comision.cambiaPorcentaje(valor, importe);
            else
                comision.cambiaCantidad(valor, importe);
            m.setValue(QStringLiteral("PorcComis"), comision.porcentaje());
            m.setValue(QStringLiteral("CantComis"), comision.cantidad());
            if (edit == edPorcComis)
                edCantComis->setText(cifra(comision.cantidad()));
            else
                edPorcComis->setText(cifra(comision.porcentaje()));
        }
    } catch (const db::DbError &e) {
        qWarning().noquote() << "Valor no aceptado:" << e.message();
    }
    // Leaves the edited field out, so the cashier's text and cursor stay as they are.
    muestraRenglon(edit);
}

void TfrmCompCaja::capturaTexto(QLineEdit *edit)
{
    if (!captura.insertando())
        return;
    db::Dataset &m = captura.movtos();
    try {
        if (edit == edObservaciones) {
            m.setValue(QStringLiteral("Observaciones"), edit->text());
        } else if (edit == edNumCheque) {
            m.setValue(QStringLiteral("NumeroCheque"), edit->text());
        } else if (edit == edRemitente) {
            // setText sends the cursor to the end, which would spoil a correction in the middle of
            // the name. It does not send textEdited, so this handler is not called again.
            const int cursor = edit->cursorPosition();
            edit->setText(edit->text().toUpper());
            edit->setCursorPosition(cursor);
            m.setValue(QStringLiteral("RemiteCheque"), edit->text());
        } else if (edit == edCuenta) {
            m.setValue(QStringLiteral("NumCuenta"), edit->text());
        }
    } catch (const db::DbError &e) {
        qWarning().noquote() << "Valor no aceptado:" << e.message();
    }
}

// Checks the date when the field loses the focus. True lets the focus go; false means the date was
// moved to a working day and the focus returned, so that the cashier sees it and accepts it by
// leaving again.
bool TfrmCompCaja::edFechaExit()
{
    TdmMain &dm = *dmMain();
    if (!captura.insertando())
        return true;
    const QDate fecha = QDate::fromString(edFecha->text(), kFormatoFecha);
    if (!fecha.isValid()) {
        // An incomplete or impossible date is replaced by the one in the row, without a message.
        edFecha->setText(captura.movtos().date(QStringLiteral("Fecha")).toString(kFormatoFecha));
        dm.RestauraEtiqueta(lbFecha, QColor(0, 0, 0x80));
        return true;
    }
    QString descripcion;
    const QDate laborable = captura.diaLaborable(fecha, &descripcion);
    // The row takes the working day before the message is shown, so it holds a valid date even
    // while the message waits.
    captura.movtos().setValue(QStringLiteral("Fecha"), laborable);
    if (laborable != fecha) {
        aviso(QStringLiteral("La fecha seleccionada es un día no laborable,\r\r") + descripcion +
              QStringLiteral("\r\rLa fecha sugerida es el siguiente día disponible."));
        edFecha->setText(laborable.toString(kFormatoFecha));
        edFecha->setFocus();
        return false;
    }
    // The caption is restored here because eventFilter leaves that of the date alone during a
    // capture, until the date is accepted.
    dm.RestauraEtiqueta(lbFecha, QColor(0, 0, 0x80));
    return true;
}

void TfrmCompCaja::btCalendarioClick()
{
    if (!captura.insertando())
        return;
    const QString texto = edFecha->text();
    QDate inicial = QDate::fromString(texto, kFormatoFecha);
    // An unreadable date opens the calendar on today.
    if (!inicial.isValid())
        inicial = hoy();
    if (const std::optional<QDate> elegida = dialogos.calendario(inicial)) {
        captura.movtos().setValue(QStringLiteral("Fecha"), *elegida);
        edFecha->setText(elegida->toString(kFormatoFecha));
        // The picked day goes into the row unchecked; with the focus in the field, leaving it runs
        // edFechaExit, which tests for a working day.
        edFecha->setFocus();
    }
}

// ---- go to a folio ---------------------------------------------------------------------------

void TfrmCompCaja::btBuscarClick()
{
    const QString texto = edFolioBusc->text().trimmed();
    if (texto.isEmpty()) {
        edFolioBusc->setFocus();
        return;
    }
    bool ok = false;
    const int folio = texto.toInt(&ok);
    // The whole text must be a number: "12a" is refused and the field emptied.
    if (!ok) {
        DialogService::actual().mensaje(QStringLiteral("Debe escribir un Número"), TipoMensaje::Advertencia);
        edFolioBusc->clear();
        edFolioBusc->setFocus();
        return;
    }
    try {
        // irAFolio moves only the dataset, so its key is looked up in the model and the grid
        // follows. A folio that is not listed changes nothing and gives no message.
        if (captura.irAFolio(folio) && m_modelo) {
            const int fila = m_modelo->rowForKey(captura.movtos().keyValues());
            if (fila >= 0)
                vaA(fila);
        }
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

// ---- printing --------------------------------------------------------------------------------

void TfrmCompCaja::btImprimeClick()
{
    TdmMain &dm = *dmMain();
    const bool nueva = captura.insertando();
    // Asked before the button is disabled, because a disabled widget loses the focus and it is
    // returned only if it was there.
    const bool conFoco = btImprime->hasFocus();
    if (nueva)
        btImprime->setEnabled(false);
    ValidaCompra::Resultado r;
    try {
        ValidaCompra valida(dm, captura, preguntas);
        // The validation is told whether the amount can be typed, since the amount field may be
        // hidden or locked.
        r = valida.revisa(usable(edImporte));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        // A database error counts as a refusal, so nothing is saved and the operation stays in
        // capture.
        r.fin = ValidaCompra::Fin::Rechazada;
    }
    using Fin = ValidaCompra::Fin;
    btImprime->setEnabled(true);
    // The validation may have changed the row, so it is painted before the outcome is handled.
    muestraRenglon();
    switch (r.fin) {
    case Fin::Registra:
        if (conFoco)
            btImprime->setFocus();
        // A function set from outside takes the place of the normal save.
        if (registra)
            registra();
        else
            registraNueva();
        return;
    case Fin::Impresa:
        PonEstado();
        return;
    case Fin::PideDesglose:
        // Queued so that the breakdown window opens once this click has finished, with the button
        // and the focus settled.
        QMetaObject::invokeMethod(
            this, [this] { PideDesgloseDiferido(); }, Qt::QueuedConnection);
        break;
    case Fin::PideCliente:
        // The search opens at once; after it the focus still goes where the result asks, by the
        // table below.
        btClientesClick();
        btImprime->setEnabled(true);
        break;
    default:
        break;
    }
    using Foco = ValidaCompra::Foco;
    // Ties each focus named by the rules to its control, so the rules need no knowledge of
    // widgets. A value without an entry moves nothing, and enfoca ignores a control that is hidden
    // or disabled.
    const std::pair<Foco, QWidget *> focos[] = {
        {Foco::Fecha, edFecha},           {Foco::Divisa, cbDivisa},       {Foco::Cantidad, edCantidad},
        {Foco::Cotizacion, edCotizacion}, {Foco::NumCheque, edNumCheque}, {Foco::TipoDocto, cbTipoDocto},
        {Foco::Remitente, edRemitente},   {Foco::Banco, cbBanco},         {Foco::Cuenta, edCuenta},
        {Foco::BotonDesglose, btDesg},    {Foco::Importe, edImporte},     {Foco::BotonDesgImporte, btDesgImporte},
        {Foco::Imprime, btImprime},       {Foco::Cerrar, btCerrar},       {Foco::BuscaCliente, edBuscaClte}};
    for (const auto &[foco, w] : focos)
        if (foco == r.foco)
            enfoca({w});
}

void TfrmCompCaja::registraNueva()
{
    TdmMain &dm = *dmMain();
    ValidaCompra::Resultado r;
    // The receipt's pauses let events through: a second Enter or click must not print again,
    // nor a function key close the window, while the operation is being saved.
    btImprime->setEnabled(false);
    setProperty("ocupada", true);
    try {
        RegistraCompra registro(dm, captura, preguntas);
        preparaRegistro(registro);
        // Saves and prints the operation; Impresa is the one outcome treated as done, and any
        // other leaves the focus where the result says.
        r = registro.registra();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        // After an error the cashier lands on the print button, ready to try again.
        r.fin = ValidaCompra::Fin::Rechazada;
        r.foco = ValidaCompra::Foco::Imprime;
    }
    setProperty("ocupada", false);
    btImprime->setEnabled(true);
    // Goes before the panel is painted, so the panel shows the saved row as the list has it.
    if (r.fin == ValidaCompra::Fin::Impresa)
        muestraGrabada();
    muestraRenglon();
    if (r.fin == ValidaCompra::Fin::Impresa) {
        PonEstado();
        btNuevo->setEnabled(true);
        btPago->setEnabled(true);
        enfoca({btNuevo});
        regresoACompra(true);
        return;
    }
    using Foco = ValidaCompra::Foco;
    const std::pair<Foco, QWidget *> focos[] = {{Foco::Cantidad, edCantidad},
                                                {Foco::Imprime, btImprime},
                                                {Foco::Nuevo, btNuevo},
                                                {Foco::BuscaCliente, edBuscaClte}};
    for (const auto &[foco, w] : focos)
        if (foco == r.foco)
            enfoca({w});
}

// Reloads the list and stands on the operation just saved, or on the last row when its key is
// empty or not found.
void TfrmCompCaja::muestraGrabada()
{
    if (!m_modelo)
        return;
    try {
        // The list reads the saved row and stands on it: the panel, a reprint and a
        // cancellation then speak of it.
        const QVariantList clave = captura.movtos().keyValues();
        m_modelo->reload();
        m_modelo->settle();
        const int fila = clave.isEmpty() ? -1 : m_modelo->rowForKey(clave);
        vaA(fila >= 0 ? fila : m_modelo->rowCount() - 1);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

// Printing from a key inside a field. With no rate the focus goes to the rate instead; with a rate
// but the print button disabled nothing happens. FImprTeclado is raised only for the length of the
// click, so the steps it runs can tell a key from the mouse.
void TfrmCompCaja::imprimeDesdeTeclado()
{
    if (captura.movtos().number(QStringLiteral("Cotizacion")) != 0 && btImprime->isEnabled()) {
        btImprime->setFocus();
        captura.FImprTeclado = true;
        btImprimeClick();
        captura.FImprTeclado = false;
    } else if (captura.movtos().number(QStringLiteral("Cotizacion")) == 0) {
        edCotizacion->setFocus();
    }
}

// Runs from the event queue. btDesgClick checks again that a purchase is in capture, since it may
// have ended in the meantime.
void TfrmCompCaja::PideDesgloseDiferido()
{
    btDesgClick();
}

// ---- the customer ----------------------------------------------------------------------------

void TfrmCompCaja::btClientesClick()
{
    if (!captura.insertando())
        return;
    TdmMain &dm = *dmMain();
    db::Dataset &m = captura.movtos();
    // Cleared before the search, so a match found for a former customer is not carried over to the
    // next one.
    captura.FEnLista = false;
    captura.FSatSinPreAlerta = false;
    captura.FCodLista = 0;
    try {
        // The level depends on the amount captured so far and goes to the search with the text.
        const int nivel = captura.nivelExigencia();
        const QString texto = edBuscaClte->text();
        // The text is copied first, as the field is emptied before the search opens.
        edBuscaClte->clear();
        int persona = -1;
        const QString clave = dialogos.buscaUsuario(this, texto, nivel, persona);
        captura.FPersonaCentral = persona;
        // An empty key means nobody was chosen: the customer already in the row stays and the
        // field is ready for another search.
        if (clave.isEmpty()) {
            edBuscaClte->setFocus();
            return;
        }
        m.setValue(QStringLiteral("ClaveCliente"), clave);
        if (m.boolean(QStringLiteral("EsProducto")) || clave == kPublico) {
            // The save turns an empty key back into the general public.
            m.setValue(QStringLiteral("ClaveCliente"), QString());
        } else {
            // Read from the file as it stands now: the search may have just changed it.
            QString nombre, paterno, materno, rfc, ident;
            bool moral = false;
            dm.dbMain().forEach(
                QStringLiteral(
                    "SELECT Nombre, ApellidoPaterno, ApellidoMaterno, RFC, PersonaMoral, Ident FROM tCliente "
                    "WHERE NumEmp = ? AND ClaveCliente = ?"),
                {dm.EmpresaActiva, clave},
                [&](const QSqlQuery &q) {
                    nombre = q.value(0).toString();
                    paterno = q.value(1).toString();
                    materno = q.value(2).toString();
                    rfc = q.value(3).toString();
                    moral = q.value(4).toInt() != 0;
                    ident = q.value(5).toString();
                },
                QStringLiteral("tCliente"));
            QString motivo;
            // Any code other than 0 counts as a match, and the reason is kept with it for the
            // steps that follow.
            captura.FCodLista =
                dm.BuscaEnListas(nombre, paterno, materno, rfc, moral, ident, 0, QString(), true, motivo);
            captura.FEnLista = captura.FCodLista != 0;
            captura.FDescLista = motivo;
            const QString rel = dialogos.seleccionaRelacionado(clave, moral);
            // No related person is stored as null and not as an empty text.
            m.setValue(QStringLiteral("ClteRel"), rel.isEmpty() ? QVariant() : QVariant(rel));
        }
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    muestraRenglon();
    if (btImprime->isEnabled())
        btImprime->setFocus();
}

void TfrmCompCaja::btQuitaClienteClick()
{
    if (!captura.insertando())
        return;
    // The customer is replaced by the general public's key; the row is not left without one.
    captura.movtos().setValue(QStringLiteral("ClaveCliente"), kPublico);
    muestraRenglon();
    btImprime->setFocus();
}

void TfrmCompCaja::btInfoClteClick()
{
    if (!captura.insertando())
        return;
    db::Dataset &m = captura.movtos();
    const QString clave = m.text(QStringLiteral("ClaveCliente"));
    if (clave.isEmpty() || clave == kPublico)
        return;
    dialogos.informacionCliente(clave, m.date(QStringLiteral("Fecha")));
    btImprime->setFocus();
}

void TfrmCompCaja::btDesgClick()
{
    if (!captura.insertando()) {
        aviso(QStringLiteral("Esta opción solo esta disponible para operaciones nuevas."));
        btNuevo->setFocus();
        return;
    }
    db::Dataset &m = captura.movtos();
    // A sale of documents has no notes to count: its quantity comes from the documents chosen.
    if (esVenta() && m.boolean(QStringLiteral("Pagare"))) {
        eligeDocumentos();
        muestraRenglon();
        enfoca({edCantidad});
        return;
    }
    // Documents and products have no denominations, so there is nothing to break down.
    if (m.boolean(QStringLiteral("Pagare")) || m.boolean(QStringLiteral("EsProducto"))) {
        if (!esVenta())
            edCantidad->setFocus();
        return;
    }
    // The currency the house receives on a purchase and hands over on a sale.
    const double cantidad = m.number(QStringLiteral("Cantidad"));
    // FNuevoDesgCant tells the breakdown window whether to start afresh or go on with the one
    // already taken for this operation.
    const double total = dialogos.desglose(int(m.integer(QStringLiteral("NumeroDivisa"))), cantidad, !esVenta(),
                                           captura.FNuevoDesgCant, textos.tipo, m.text(QStringLiteral("Divisa")));
    // A total of 0 means the window was left without a breakdown: the quantity stays and the next
    // one still starts afresh.
    if (total > 0) {
        // The quantity is set only when it differs, because setting it recomputes the amount: a
        // typed 1,000.00 at 17.50 with quantity 57.14 would drop to 999.95 for nothing.
        if (DataMain::Redondea(2, cantidad) != total)
            captura.cambiaCantidad(total);
        captura.FNuevoDesgCant = false;
        captura.FDesgCantTomado = true;
    }
    muestraRenglon();
    edCantidad->setFocus();
}

void TfrmCompCaja::btDesgImporteClick()
{
    if (!captura.insertando()) {
        aviso(QStringLiteral("Esta opción solo esta disponible para operaciones nuevas."));
        btNuevo->setFocus();
        return;
    }
    db::Dataset &m = captura.movtos();
    const double importe = m.number(QStringLiteral("ImporteCaptura"));
    // The amount is broken down as currency 0, and the direction is the reverse of the quantity's:
    // received on a sale, handed over on a purchase.
    const double total =
        dialogos.desglose(0, importe, esVenta(), captura.FNuevoDesgImp, textos.tipo, m.text(QStringLiteral("Divisa")));
    // Lowered even when nothing was taken, unlike the flag of the quantity.
    captura.FNuevoDesgImp = false;
    if (total > 0) {
        // A difference of up to 1 is accepted, because cash may not add up to the cents: 1,735.00
        // counted for 1,735.35 keeps the amount, while 1,740.00 replaces it and the quantity
        // follows.
        if (std::abs(total - importe) > 1)
            captura.cambiaImporte(total);
        captura.FDesgImpTomado = true;
    }
    muestraRenglon();
    // The amount field is hidden when the preference shows only the label, and then the focus
    // stays where it is.
    if (usable(edImporte))
        edImporte->setFocus();
}

// ---- side actions on a saved purchase --------------------------------------------------------

void TfrmCompCaja::btPagoClick()
{
    TdmMain &dm = *dmMain();
    db::Dataset &m = captura.movtos();
    // A row in capture or being edited cannot take a payment; it must be saved first.
    if (!m.isOpen() || m.isEmpty() || m.state() != db::Dataset::State::Browse)
        return;
    if (m.boolean(QStringLiteral("Cancelado"))) {
        aviso(QStringLiteral("La Operación está Cancelada."));
        return;
    }
    if (!m.boolean(QStringLiteral("Impreso"))) {
        aviso(QStringLiteral("Debe imprimir la Operación para registrar\rinformación adicional."));
        return;
    }
    // The day of the last close is itself closed: after closing the 14th, an operation of the 14th
    // is refused and one of the 15th goes on.
    if (dm.FechaUltCierre.isValid() && m.date(QStringLiteral("Fecha")) <= dm.FechaUltCierre) {
        aviso(QStringLiteral("No es posible modificar la Forma de Pago\ren una Operación de un día Cerrado."));
        return;
    }
    const int folio = int(m.integer(QStringLiteral("Folio")));
    const QString tipo = m.text(QStringLiteral("Tipo"));
    try {
        // True means the operation is already processed and the payment must not change; the text
        // passed opens the explanation.
        if (dm.EstaProcesada(folio, tipo, QStringLiteral("No es posible registrar información en la ") + textos.nombre))
            return;
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    // The operation's link is posted inside the transaction that writes the payment's row.
    const LigaFormaPago liga = [this](int resultado, int folioCompl, const QString &tipoCompl, const QString &forma) {
        db::Dataset &o = captura.movtos();
        o.edit();
        // Only result 1 ties the operation to its complement and takes it out of the cash drawer.
        // Any other result clears the three link fields, so an old link does not survive.
        o.setValue(QStringLiteral("AfectaCaja"), resultado != 1);
        o.setValue(QStringLiteral("FolioCompl"), resultado == 1 ? QVariant(folioCompl) : QVariant());
        o.setValue(QStringLiteral("TipoCompl"), resultado == 1 ? QVariant(tipoCompl) : QVariant());
        o.setValue(QStringLiteral("FormaCompl"), resultado == 1 ? QVariant(forma) : QVariant());
        try {
            captura.postPropio();
        } catch (...) {
            // The edit is dropped so the row does not stay half changed, and the exception goes on
            // so that the transaction around it fails too.
            o.cancel();
            throw;
        }
    };
    regresoACompra(false);
    if (dialogos.formaPago) {
        try {
            // Result 0 rereads the row, so the panel shows what is stored and not what was tried.
            if (dialogos.formaPago(folio, tipo, liga) == 0)
                m.refresh();
        } catch (const db::DbError &e) {
            // The link may have been posted to the list before the transaction failed, so the row
            // is read again before the error is shown.
            m.refresh();
            dm.MuestraErrorBD(e, e.table());
        }
    }
    muestraRenglon();
    PonEstado();
    btNuevo->setFocus();
}

void TfrmCompCaja::btCancelarClick()
{
    if (captura.insertando())
        return;
    CancelaCompra cancelacion(*dmMain(), captura, preguntas);
    CancelaCompra::Resultado r;
    // Disabled while the cancellation asks its questions, so no other operation can start in
    // between. They come back by level below, after a database error too.
    for (QPushButton *b : {btNuevo, btImprime, btPago})
        b->setEnabled(false);
    try {
        r = cancelacion.cancela();
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    for (QPushButton *b : {btNuevo, btImprime, btPago})
        b->setEnabled(capturaPermitida());
    muestraRenglon();
    PonEstado();
    // The cancellation may ask for the payment form to be opened. The focus goes to the button
    // first, as with a click, and afterwards back to cancel if that is still possible.
    if (r.abreFormaPago && usable(btPago)) {
        btPago->setFocus();
        btPagoClick();
        enfoca({btCancela});
        return;
    }
    if (r.foco == CancelaCompra::Foco::Nuevo)
        enfoca({btNuevo});
}

void TfrmCompCaja::btInfoDoctoClick()
{
    TdmMain &dm = *dmMain();
    db::Dataset &m = captura.movtos();
    if (!m.isOpen() || m.isEmpty() || captura.insertando())
        return;
    const int folio = int(m.integer(QStringLiteral("Folio")));
    const QString tipo = m.text(QStringLiteral("Tipo"));
    if (folio <= 0) {
        DialogService::actual().mensaje(QStringLiteral("Debe seleccionar una Operación."), TipoMensaje::Advertencia);
        return;
    }
    if (m.boolean(QStringLiteral("Cancelado"))) {
        aviso(QStringLiteral("No es posible registrar la Información del Documento\rde una Operación Cancelada."));
        return;
    }
    try {
        // As with the payment form, an operation already processed is left alone and an error in
        // the check counts as a refusal.
        if (dm.EstaProcesada(folio, tipo,
                             QStringLiteral("No es posible registrar la Información del Documento de la Compra")))
            return;
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    const QString clave = m.text(QStringLiteral("ClaveCliente"));
    // The note needs a known debtor, so an operation of the general public is turned away.
    if (clave.isEmpty() || clave == kPublico) {
        aviso(QStringLiteral("No es posible registrar un Información del Documento\rsin haber registrado al Usuario."));
        return;
    }
    dialogos.pagares(folio, tipo, clave);
    btNuevo->setFocus();
}

// Lets another employee take over without closing the window. The old registration of the computer
// is removed while the old employee is still current, and the new one is written at the end for
// whoever is current then. If either fails it is only logged and the change goes on.
void TfrmCompCaja::btCambUsuarioClick()
{
    TdmMain &dm = *dmMain();
    if (captura.movtos().isOpen() && captura.movtos().state() != db::Dataset::State::Browse) {
        aviso(QStringLiteral("Debe grabar la Operación actual para poder cambiar de Persona."));
        btImprime->setFocus();
        return;
    }
    const QString clave = dm.ClaveEmpActual, nombre = dm.NombreEmpActual;
    const int nivel = dm.NivelEmpActual;
    try {
        dm.RegistraComputadora(true, false);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se quitó el registro de la computadora:" << e.message();
    }
    QString nuevaClave, nuevoNombre;
    int nuevoNivel = -1;
    if (dialogos.acceso(nuevaClave, nuevoNivel, nuevoNombre)) {
        dm.ClaveEmpActual = nuevaClave;
        dm.NivelEmpActual = nuevoNivel;
        dm.NombreEmpActual = nuevoNombre;
        dm.AplicaNivelAcceso(this, nuevoNivel);
        // The list is opened again because a cashier sees only his own operations.
        AbreMovimientos();
        PonEstado();
    } else {
        // When the login is refused or given up, the former employee stays in charge with the same
        // key, level and name.
        dm.ClaveEmpActual = clave;
        dm.NivelEmpActual = nivel;
        dm.NombreEmpActual = nombre;
    }
    if (TfrmMain *principal = frmMain())
        principal->MuestraUsuario();
    try {
        dm.RegistraComputadora(true, true);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se registró la computadora:" << e.message();
    }
    btNuevo->setFocus();
}

// Opens the bank window and refills the combos afterwards, so a bank just added can be chosen. The
// chosen bank is found again by its number; if it is gone the combo is left blank.
void TfrmCompCaja::btBancoClick()
{
    if (dialogos.bancos)
        dialogos.bancos(this);
    const QVariant elegido = cbBanco->currentData();
    try {
        llenaListas();
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    cbBanco->setCurrentIndex(cbBanco->findData(elegido));
    cbBanco->setFocus();
}

// ---- the keyboard ----------------------------------------------------------------------------

bool TfrmCompCaja::usable(const QWidget *w) const
{
    // Both tests include the parents: a field inside a disabled data area or a hidden panel is not
    // usable, whatever its own state.
    return w && w->isVisible() && w->isEnabled();
}

// The list is in order of preference and the first usable control wins; with none, the focus does
// not move.
void TfrmCompCaja::enfoca(std::initializer_list<QWidget *> candidatos)
{
    for (QWidget *w : candidatos)
        if (usable(w)) {
            w->setFocus();
            return;
        }
}

// The keyboard table of the capture inputs: where each key sends the focus. A key of the
// table is always consumed, even when none of its targets can take the focus.
bool TfrmCompCaja::tecla(QWidget *campo, QKeyEvent *evento)
{
    // Unknown keys go back to the field as normal typing. The shortcuts for printing and breakdown
    // are tried first, then the moves, one branch per field.
    const Tecla t = clasifica(evento);
    if (t == Tecla::Ninguna)
        return false;
    const bool enter = t == Tecla::Enter, atras = t == Tecla::ShiftEnter, abajo = t == Tecla::Abajo,
               mas = t == Tecla::Mas, arriba = t == Tecla::Arriba || t == Tecla::Menos;
    // The three number fields, where a letter cannot be part of the value and so can serve as a
    // shortcut.
    const bool captura3 = campo == edCantidad || campo == edCotizacion || campo == edImporte;
    if (t == Tecla::Asterisco && (captura3 || campo == edRecibido || campo == edPorcComis || campo == edCantComis)) {
        imprimeDesdeTeclado();
        return true;
    }
    if (t == Tecla::LetraI && (captura3 || campo == edRecibido)) {
        imprimeDesdeTeclado();
        return true;
    }
    // A sale also breaks the amounts down from the received field.
    const bool conDesglose = captura3 || (esVenta() && campo == edRecibido);
    if (t == Tecla::LetraD && conDesglose) {
        if (usable(btDesg))
            btDesgClick();
        return true;
    }
    if (t == Tecla::LetraM && conDesglose) {
        if (btDesgImporte->isEnabled())
            btDesgImporteClick();
        return true;
    }
    // In other fields these letters and the asterisk are text, as in a name being searched, so
    // they are left to the field.
    if (t == Tecla::LetraI || t == Tecla::LetraD || t == Tecla::LetraM || t == Tecla::Asterisco)
        return false;

    // A combo keeps the arrow keys for moving through its own items; only Enter and Shift+Enter
    // leave it. The document type and bank combos below do the same.
    if (campo == cbDivisa) {
        if (enter)
            enfoca({edCantidad, btCerrar});
        else if (atras)
            enfoca({edFecha});
        else
            return false;
    } else if (campo == edFecha) {
        if (!enter)
            return false;
        // Leaving the date this way still runs edFechaExit through the loss of focus, which may
        // bring the focus back.
        enfoca({btImprime});
    } else if (campo == edCantidad) {
        if (enter) {
            // A rate still at 0 must be typed, so it comes first; with a rate set, Enter skips it.
            // The later names serve when a field is hidden, and the close button is the last
            // resort.
            if (captura.movtos().number(QStringLiteral("Cotizacion")) <= 0)
                enfoca({edCotizacion, edImporte, edRecibido, edBuscaClte, btImprime, btCerrar});
            else
                enfoca({edImporte, edRecibido, edBuscaClte, btImprime, btCerrar});
        } else if (atras) {
            enfoca({cbDivisa});
        } else if (abajo) {
            enfoca({edImporte, edRecibido, edBuscaClte});
        } else if (mas) {
            enfoca({edCotizacion, edImporte, edRecibido, edBuscaClte});
        } else if (arriba) {
            enfoca({cbDivisa});
        }
    } else if (campo == edCotizacion) {
        if (enter)
            enfoca({edImporte, edPorcComis, edRecibido, edBuscaClte, btImprime});
        else if (atras)
            enfoca({edCantidad});
        else if (abajo || mas)
            enfoca({edImporte, edRecibido, edBuscaClte});
        else if (arriba)
            enfoca({cbDivisa});
    } else if (campo == edImporte) {
        if (enter)
            enfoca({edPorcComis, edRecibido, edNumCheque, edBuscaClte, btImprime});
        else if (atras)
            enfoca({edCantidad});
        else if (abajo || mas)
            enfoca({edRecibido, edBuscaClte, btImprime});
        else if (arriba)
            enfoca({edCantidad});
    } else if (campo == edRecibido) {
        if (enter) {
            // Enter goes to the customer search only when identification is required: a limit of
            // 1000 with an equivalent of 1028.57 goes there, one of 900 goes straight to print.
            const LimiteIdentificacion l = captura.dameLimiteIdentificacion();
            if (l.limite > 0 && l.limite <= l.equivalente)
                enfoca({edBuscaClte, btImprime});
            else
                enfoca({btImprime});
        } else if (atras || arriba) {
            enfoca({edImporte, edCantidad});
        } else if (abajo) {
            enfoca({btImprime});
        } else if (mas) {
            enfoca({edBuscaClte});
        }
    } else if (campo == edBuscaClte) {
        if (enter) {
            // With text Enter starts the search; empty, it goes on to print without a customer.
            if (!edBuscaClte->text().isEmpty())
                btClientesClick();
            else
                enfoca({btImprime});
        } else if (atras) {
            enfoca({edRecibido, edImporte, edCotizacion, edCantidad});
        } else if (abajo || mas) {
            // The plus key or the arrow skips the search even when there is text in the field.
            enfoca({btImprime});
        } else if (arriba) {
            enfoca({edRecibido, edImporte, edCantidad});
        }
    } else if (campo == edNumCheque) {
        if (enter)
            enfoca({cbTipoDocto, edBuscaClte, btImprime});
        else if (atras || arriba)
            enfoca({edCantidad});
        else if (abajo || mas)
            enfoca({edRemitente, edBuscaClte, btImprime});
    } else if (campo == cbTipoDocto) {
        if (enter)
            enfoca({edRemitente, edBuscaClte, btImprime});
        else if (atras)
            enfoca({edCantidad});
        else
            return false;
    } else if (campo == edRemitente) {
        // The bank combo comes next; outside a document it is hidden and the search or the print
        // button takes its place.
        if (enter || abajo || mas)
            enfoca({cbBanco, edBuscaClte, btImprime});
        else if (atras || arriba)
            enfoca({edNumCheque});
    } else if (campo == cbBanco) {
        if (enter)
            enfoca({edCuenta, btCerrar});
        else if (atras)
            enfoca({edRemitente});
        else
            return false;
    } else if (campo == edCuenta) {
        if (enter || abajo || mas)
            enfoca({edBuscaClte, btImprime});
        else if (atras || arriba)
            enfoca({cbBanco});
    } else if (campo == edObservaciones) {
        if (enter)
            enfoca({btImprime});
        else if (atras || arriba)
            enfoca({cbDivisa});
        else if ((abajo || mas) && esVenta())
            enfoca({edCotizacion});
        else if (abajo || mas)
            enfoca({edImporte, edCantidad});
    } else if (campo == edPorcComis) {
        if (enter)
            enfoca({edCantComis, edRecibido, edBuscaClte, btImprime, btCerrar});
        else if (atras || arriba)
            enfoca({edImporte, edCotizacion});
        else if (abajo)
            enfoca({edCantComis, edRecibido, edBuscaClte});
        else
            return false;
    } else if (campo == edCantComis) {
        if (enter)
            enfoca({edRecibido, edBuscaClte, btImprime, btCerrar});
        else if (atras || arriba)
            enfoca({edPorcComis});
        else if (abajo)
            enfoca({edRecibido, edBuscaClte});
        else
            return false;
    } else if (campo == btImprime) {
        // Only the keypad minus is taken here, to go back up; Enter and the rest stay with the
        // button, which has its own way of being pressed.
        if (t != Tecla::Menos)
            return false;
        enfoca({edRecibido, edBuscaClte});
    } else {
        return false;
    }
    return true;
}

// Receives the events of the controls that installed this window as filter. A key is swallowed
// when it was handled; focus events are only watched and always go on to the control.
bool TfrmCompCaja::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *w = qobject_cast<QWidget *>(objeto);
    if (!w)
        return QWidget::eventFilter(objeto, evento);
    if (evento->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(evento);
        if (w == edFolioBusc) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                if (edFolioBusc->text().isEmpty()) {
                    btNuevo->setFocus();
                } else {
                    btBuscarClick();
                    // The focus stays in the folio field, so another folio can be searched right
                    // away.
                    edFolioBusc->setFocus();
                }
                return true;
            }
            return false;
        }
        if (tecla(w, k))
            return true;
    } else if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut) {
        const bool entra = evento->type() == QEvent::FocusIn;
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            // The button with the focus is shown in bold, so a cashier working without the mouse
            // can see where he is.
            QFont f = b->font();
            f.setBold(entra);
            b->setFont(f);
        }
        // The caption of the field with the focus, while a purchase is captured.
        static const QColor marino(0, 0, 0x80);
        const std::pair<QWidget *, QLabel *> etiquetas[] = {
            {edFecha, lbFecha},           {cbDivisa, lbDivisa},      {edCantidad, lbCantidad},
            {edCotizacion, lbCotizacion}, {edImporte, lbImporte},    {edRecibido, lbRecibido},
            {edObservaciones, lbObs},     {edNumCheque, lbNumDocto}, {cbTipoDocto, lbTipoDocto},
            {edRemitente, lbRemitente},   {edCuenta, lbCuenta},      {edPorcComis, lbPorcComis},
            {edCantComis, lbCantComis},   {edBuscaClte, lbNombre}};
        for (const auto &[campo, etiqueta] : etiquetas) {
            if (campo != w)
                continue;
            // Highlighted only during a capture. When the focus leaves, the caption is restored,
            // except that of the date, which edFechaExit restores once it accepts the date.
            if (entra && captura.insertando())
                dmMain()->ResaltaEtiqueta(etiqueta, Qt::yellow);
            else if (!entra && !(w == edFecha && captura.insertando()))
                dmMain()->RestauraEtiqueta(etiqueta, marino);
        }
        // Quantity and amount also colour their breakdown button, so the cashier sees which one
        // belongs to the field.
        const auto rojo = [entra](QPushButton *b) {
            QPalette pal = b->palette();
            pal.setColor(QPalette::ButtonText, entra ? Qt::red : Qt::black);
            b->setPalette(pal);
        };
        if (w == edCantidad)
            rojo(btDesg);
        else if (w == edImporte)
            rojo(btDesgImporte);
        else if (w == cbBanco) {
            QPalette pal = btBanco->palette();
            pal.setColor(QPalette::ButtonText, entra ? QColor(Qt::red) : marino);
            btBanco->setPalette(pal);
        }
        // The date is checked whichever way the focus leaves, by key or mouse. While the window
        // closes it is skipped, or its message would appear over a window on its way out.
        if (w == edFecha && !entra && captura.insertando() && !m_cerrando)
            edFechaExit();
    }
    return QWidget::eventFilter(objeto, evento);
}
