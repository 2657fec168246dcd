/*
 * Runs the dialog that lists unprocessed payment orders and lets a person enter, edit, pay, lock,
 * print and delete them. The grid shows a filtered dataset, while the fields below it come from a
 * fresh read of the current row's order, kept in m_orden. FNueva marks a new order not yet saved
 * and FEditando a changed existing one; while either is set, muestraEstado leaves the fields alone
 * so that typed text survives. Saving gathers the fields with leeCampos, checks and writes them,
 * then recarga rereads the grid and muestraEstado the fields. Payment, printing and the customer
 * search go through callbacks installed from elsewhere.
 */
#include "orders/ordenes.h"

#include "cash/campofecha.h"
#include "cash/listaoperaciones.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "customers/fotoscliente.h"
#include "customers/geografia.h"
#include "orders/buscord.h"
#include "orders/listasenvios.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

using RegistroOrdenes::Orden;

namespace {

// Gives the field tag 1; a caller that needs another value overwrites the property afterwards, as
// creaDatos does for edBuscaUsuario and the constructor for its own search box.
QLineEdit *campo(QWidget *padre, const QString &nombre, int largo)
{
    auto *ed = new QLineEdit(padre);
    ed->setObjectName(nombre);
    ed->setMaxLength(largo);
    ed->setProperty("tag", 1);
    return ed;
}

QPushButton *boton(QWidget *padre, const QString &texto, const QString &nombre, int tag)
{
    QPushButton *b = apoyo::boton(padre, texto, nombre);
    b->setProperty("tag", tag);
    return b;
}

QString ciudad(const QString &clave)
{
    // An empty key gives an empty name without a query, which matters because this runs while the
    // person types.
    if (clave.isEmpty())
        return {};
    return dmMain()
        ->dbMain()
        .scalar(QStringLiteral("SELECT Ciudad FROM tCiudad WHERE ClaveCiudad = ?"), {clave}, QStringLiteral("tCiudad"))
        .toString();
}

} // namespace

// Returns a reference to a function-local static, so one callback is shared by all instances of
// the window and can be assigned from outside before any of them exists. It starts empty, and
// callers test it before the call.
std::function<QString(QWidget *, const QString &)> &TfrmOrdenes::buscaUsuario()
{
    static std::function<QString(QWidget *, const QString &)> f;
    return f;
}

std::function<void(QWidget *, const QString &)> &TfrmOrdenes::abreUsuario()
{
    static std::function<void(QWidget *, const QString &)> f;
    return f;
}

TfrmOrdenes::TfrmOrdenes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOrdenes"));
    setWindowTitle(QStringLiteral("Ordenes de Pago de Envíos"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);
    grid = new QTableView(this);
    ListaOperaciones::PreparaRejilla(grid);
    principal->addWidget(grid, 1);

    auto *busqueda = new QHBoxLayout;
    edBusca = new QLineEdit(this);
    edBusca->setObjectName(QStringLiteral("edBusca"));
    edBusca->setProperty("tag", -1);
    btBuscar = boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"), -1);
    chkIncPagadas = new QCheckBox(QStringLiteral("I&nc. Pagadas"), this);
    chkIncPagadas->setObjectName(QStringLiteral("chkIncPagadas"));
    chkIncCancel = new QCheckBox(QStringLiteral("Inc. C&ancel."), this);
    chkIncCancel->setObjectName(QStringLiteral("chkIncCancel"));
    for (QWidget *w : std::initializer_list<QWidget *>{chkIncPagadas, chkIncCancel})
        w->setProperty("tag", -1);
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setMinimumWidth(120);
    busqueda->addWidget(new QLabel(QStringLiteral("Buscar:"), this));
    for (QWidget *w : std::initializer_list<QWidget *>{edBusca, btBuscar, chkIncPagadas, chkIncCancel})
        busqueda->addWidget(w);
    busqueda->addStretch();
    busqueda->addWidget(lbStatus);
    principal->addLayout(busqueda);

    // The order of the next steps matters. The panel, the buttons and the filled combos must all
    // exist before abreOrdenes, because selecting its first row already runs muestraEstado, which
    // looks up the order's company and currency in the combos and sets the text of btBloquear.
    creaDatos();
    principal->addWidget(pnDatos);
    creaBotones();
    principal->addLayout(apoyo::filaBotones(
        {btNuevo, btGrabar, btBorrar, btPagar, btCancelarPago, btBloquear, btImprimir, btCambUsuario, btCerrar}));

    llenaListas();
    try {
        // A failed read is reported and the window still opens, with apertura left as it was.
        apertura = PagoOrdenes::LeeApertura(*dmMain());
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    abreOrdenes();
    aplicaNivel();
    // Runs even when the grid is empty and no row was selected, so the label, the panel and the
    // photo still get a defined state.
    muestraEstado();
    adjustSize();
}

TfrmOrdenes::~TfrmOrdenes() = default;

void TfrmOrdenes::creaDatos()
{
    pnDatos = new QWidget(this);
    pnDatos->setObjectName(QStringLiteral("pnDatos"));
    auto *datos = new QGridLayout(pnDatos);
    edCodigo = campo(pnDatos, QStringLiteral("edCodigo"), 40);
    edFecha = campo(pnDatos, QStringLiteral("edFecha"), 10);
    // In a Qt mask 9 is a required digit and 0 an optional one, so day and month must be complete
    // while the year digits may be missing. The underscore is drawn in the places not yet filled.
    edFecha->setInputMask(QStringLiteral("99/99/0000;_"));
    btFecha = boton(pnDatos, QStringLiteral("..."), QStringLiteral("btFecha"), 1);
    cbDivisa = new QComboBox(pnDatos);
    cbDivisa->setObjectName(QStringLiteral("cbDivisa"));
    cbCompany = new QComboBox(pnDatos);
    cbCompany->setObjectName(QStringLiteral("cbCompany"));
    for (QWidget *w : std::initializer_list<QWidget *>{cbDivisa, cbCompany})
        w->setProperty("tag", 1);
    edCantidad = campo(pnDatos, QStringLiteral("edCantidad"), 20);
    btCompanias = boton(pnDatos, QStringLiteral("C&ompañías..."), QStringLiteral("btCompanias"), 1);
    edIdSecuencia = campo(pnDatos, QStringLiteral("edIdSecuencia"), 20);
    edIdOrdenPago = campo(pnDatos, QStringLiteral("edIdOrdenPago"), 20);
    edBuscaUsuario = campo(pnDatos, QStringLiteral("edBuscaUsuario"), 100);
    // Typing here is a search and no change to the order, which is why this field is also left out
    // of the textEdited connections below. Only choosing or removing a beneficiary marks the order
    // as edited.
    edBuscaUsuario->setProperty("tag", 2);
    btBuscarUsuario = boton(pnDatos, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBuscarUsuario"), 2);
    btQuitarUsuario = boton(pnDatos, QStringLiteral("X"), QStringLiteral("btQuitarUsuario"), 1);
    btQuitarUsuario->setToolTip(QStringLiteral("Quitar de la Orden al Usuario seleccionado"));
    lbBeneficiario = new QLabel(pnDatos);
    lbBeneficiario->setObjectName(QStringLiteral("lbBeneficiario"));
    lbDatosBenef = new QLabel(pnDatos);
    lbDatosBenef->setObjectName(QStringLiteral("lbDatosBenef"));
    edCdOrigen = campo(pnDatos, QStringLiteral("edCdOrigen"), 4);
    lbCdOrigen = new QLabel(pnDatos);
    btCiudades = boton(pnDatos, QStringLiteral("Ciu&dades..."), QStringLiteral("btCiudades"), 2);
    edCdDestino = campo(pnDatos, QStringLiteral("edCdDestino"), 4);
    lbCdDestino = new QLabel(pnDatos);
    edRemitente = campo(pnDatos, QStringLiteral("edRemitente"), 60);
    edObservaciones = campo(pnDatos, QStringLiteral("edObservaciones"), 60);
    imgFoto = new QLabel(pnDatos);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgFoto->setFixedSize(96, 112);
    imgFoto->setScaledContents(true);

    // f is the current layout row. Both lambdas capture it by reference and place their widgets in
    // the row it holds at the time of the call, so the call that carries f++ has to be the last
    // one of its row.
    int f = 0;
    const auto etiqueta = [&](const QString &texto, int columna) {
        datos->addWidget(new QLabel(texto, pnDatos), f, columna);
    };
    const auto conBoton = [&](QWidget *w, QWidget *b, int columna) {
        auto *h = new QHBoxLayout;
        h->addWidget(w, 1);
        h->addWidget(b);
        datos->addLayout(h, f, columna);
    };
    etiqueta(QStringLiteral("Código o No.:"), 0);
    datos->addWidget(edCodigo, f, 1);
    etiqueta(QStringLiteral("Fecha:"), 2);
    conBoton(edFecha, btFecha, 3);
    // The photo starts in row 0, column 4 and spans six rows, so it stands beside rows 0 to 5, and
    // the row with the destination city, row 6, runs below it.
    datos->addWidget(imgFoto, f++, 4, 6, 1);
    etiqueta(QStringLiteral("Divisa:"), 0);
    datos->addWidget(cbDivisa, f, 1);
    etiqueta(QStringLiteral("Cantidad:"), 2);
    datos->addWidget(edCantidad, f++, 3);
    etiqueta(QStringLiteral("Compañía:"), 0);
    conBoton(cbCompany, btCompanias, 1);
    etiqueta(QStringLiteral("Id. Sec.:"), 2);
    auto *ids = new QHBoxLayout;
    ids->addWidget(edIdSecuencia);
    ids->addWidget(new QLabel(QStringLiteral("Id. Orden:"), pnDatos));
    ids->addWidget(edIdOrdenPago);
    datos->addLayout(ids, f++, 3);
    etiqueta(QStringLiteral("Beneficiario:"), 0);
    auto *benef = new QHBoxLayout;
    benef->addWidget(edBuscaUsuario, 1);
    benef->addWidget(btBuscarUsuario);
    benef->addWidget(btQuitarUsuario);
    datos->addLayout(benef, f, 1);
    datos->addWidget(lbBeneficiario, f++, 2, 1, 2);
    datos->addWidget(lbDatosBenef, f++, 0, 1, 4);
    etiqueta(QStringLiteral("Cd. Origen:"), 0);
    auto *origen = new QHBoxLayout;
    origen->addWidget(edCdOrigen);
    origen->addWidget(lbCdOrigen, 1);
    origen->addWidget(btCiudades);
    datos->addLayout(origen, f, 1);
    etiqueta(QStringLiteral("Remitente:"), 2);
    datos->addWidget(edRemitente, f++, 3);
    etiqueta(QStringLiteral("Cd. Destino:"), 0);
    auto *destino = new QHBoxLayout;
    destino->addWidget(edCdDestino);
    destino->addWidget(lbCdDestino, 1);
    datos->addLayout(destino, f, 1);
    etiqueta(QStringLiteral("Observaciones:"), 2);
    datos->addWidget(edObservaciones, f++, 3);

    // textEdited and activated fire for the person's own input and not for setText or
    // setCurrentIndex, so filling the fields from an order does not count as an edit.
    for (QLineEdit *ed : {edCodigo, edFecha, edCantidad, edIdSecuencia, edIdOrdenPago, edCdOrigen, edCdDestino,
                          edRemitente, edObservaciones})
        connect(ed, &QLineEdit::textEdited, this, &TfrmOrdenes::alEditar);
    for (QComboBox *cb : {cbDivisa, cbCompany})
        connect(cb, &QComboBox::activated, this, &TfrmOrdenes::alEditar);
    // textChanged is used here because it also fires for setText, so the city names follow when
    // muestraOrden loads another order.
    for (QLineEdit *ed : {edCdOrigen, edCdDestino})
        connect(ed, &QLineEdit::textChanged, this, &TfrmOrdenes::muestraCiudades);
    // The filter gives Enter its meaning in these widgets. edFecha is not among them, and
    // siguienteCampo does not stop there either, so Enter goes from the code straight to the
    // currency.
    for (QWidget *w : std::initializer_list<QWidget *>{edCodigo, cbDivisa, edCantidad, cbCompany, edIdSecuencia,
                                                       edIdOrdenPago, edBuscaUsuario, edCdOrigen, edRemitente,
                                                       edCdDestino, edObservaciones, edBusca})
        w->installEventFilter(this);
    connect(btFecha, &QPushButton::clicked, this, &TfrmOrdenes::btFechaClick);
    connect(btCompanias, &QPushButton::clicked, this, &TfrmOrdenes::btCompaniasClick);
    connect(btCiudades, &QPushButton::clicked, this, &TfrmOrdenes::btCiudadesClick);
    connect(btBuscarUsuario, &QPushButton::clicked, this, &TfrmOrdenes::btBuscarUsuarioClick);
    connect(btQuitarUsuario, &QPushButton::clicked, this, &TfrmOrdenes::btQuitarUsuarioClick);
    connect(btBuscar, &QPushButton::clicked, this, &TfrmOrdenes::btBuscarClick);
}

void TfrmOrdenes::creaBotones()
{
    btNuevo = boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"), 1);
    btGrabar = boton(this, QStringLiteral("&Grabar"), QStringLiteral("btGrabar"), 1);
    btBorrar = boton(this, QStringLiteral("Borrar"), QStringLiteral("btBorrar"), 1);
    btPagar = boton(this, QStringLiteral("&Pagar"), QStringLiteral("btPagar"), 2);
    btCancelarPago = boton(this, QStringLiteral("Cancelar Pago"), QStringLiteral("btCancelarPago"), 1);
    btBloquear = boton(this, QStringLiteral("Bloquear"), QStringLiteral("btBloquear"), 1);
    btImprimir = boton(this, QStringLiteral("&Imprimir"), QStringLiteral("btImprimir"), 2);
    btCambUsuario = boton(this, QStringLiteral("&z"), QStringLiteral("btCambUsuario"), -1);
    btCambUsuario->setToolTip(QStringLiteral("Cambiar de Persona"));
    btCerrar = boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"), -1);
    connect(btNuevo, &QPushButton::clicked, this, &TfrmOrdenes::btNuevoClick);
    connect(btGrabar, &QPushButton::clicked, this, &TfrmOrdenes::btGrabarClick);
    connect(btBorrar, &QPushButton::clicked, this, &TfrmOrdenes::btBorrarClick);
    connect(btPagar, &QPushButton::clicked, this, &TfrmOrdenes::btPagarClick);
    connect(btCancelarPago, &QPushButton::clicked, this, &TfrmOrdenes::btCancelarPagoClick);
    connect(btBloquear, &QPushButton::clicked, this, &TfrmOrdenes::btBloquearClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmOrdenes::btImprimirClick);
    connect(btCambUsuario, &QPushButton::clicked, this, &TfrmOrdenes::btCambUsuarioClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmOrdenes::llenaListas()
{
    ListasEnvios::LlenaCompanias(cbCompany);
    ListasEnvios::LlenaDivisas(cbDivisa);
}

void TfrmOrdenes::abreOrdenes()
{
    TdmMain &dm = *dmMain();
    m_ordenes = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tOrdenes")));
    // The list holds orders with Procesado false, so an order disappears from the grid at the next
    // refresh after that flag is set. btBuscarClick depends on this to tell that an order it found
    // is no longer pending.
    m_ordenes->setFilter(db::Filter::eq(QStringLiteral("Procesado"), false));
    // Both key fields are needed to find a customer, and the same two names serve as the order's
    // own fields and as the keys in tCliente.
    const QStringList cliente{QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente")};
    m_ordenes->addLookupField(ListasEnvios::Columna(QStringLiteral("Banco"), {QStringLiteral("NumeroBanco")},
                                                    QStringLiteral("tBancos"), {QStringLiteral("NumeroBanco")},
                                                    QStringLiteral("Banco")));
    m_ordenes->addLookupField(ListasEnvios::Columna(QStringLiteral("Nombre"), cliente, QStringLiteral("tCliente"),
                                                    cliente, QStringLiteral("Nombre")));
    m_ordenes->addLookupField(ListasEnvios::Columna(QStringLiteral("ApellidoPaterno"), cliente,
                                                    QStringLiteral("tCliente"), cliente,
                                                    QStringLiteral("ApellidoPaterno")));
    m_ordenes->addLookupField(ListasEnvios::Columna(QStringLiteral("Divisa"), {QStringLiteral("NumeroDivisa")},
                                                    QStringLiteral("tDivisas"), {QStringLiteral("NumeroDivisa")},
                                                    QStringLiteral("Divisa")));
    m_modelo = new db::DatasetModel(*m_ordenes, this);
    // The first list names the fields and the second their headings, matched by position. A column
    // added or moved here must be moved in both, and the index given to columnaNumerica below must
    // follow: Codigo is 0, so Cantidad is 5.
    m_modelo->setColumns({QStringLiteral("Codigo"), QStringLiteral("Fecha"), QStringLiteral("Banco"),
                          QStringLiteral("Nombre"), QStringLiteral("ApellidoPaterno"), QStringLiteral("Cantidad"),
                          QStringLiteral("Divisa"), QStringLiteral("Remitente")},
                         {QStringLiteral("Código o No."), QStringLiteral("Fecha"), QStringLiteral("Compañía"),
                          QStringLiteral("Beneficiario"), QStringLiteral("Ap. Paterno"), QStringLiteral("Cantidad"),
                          QStringLiteral("Divisa"), QStringLiteral("Remitente")});
    try {
        m_ordenes->open();
        m_modelo->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    grid->setModel(m_modelo);
    apoyo::columnaNumerica(grid, 5);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Has to come after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // Set while the window itself moves the grid in recarga or dejaCambios. Without this test,
        // saving from here would reselect a row, enter this handler again and ask about the
        // changes a second time.
        if (FDejando)
            return;
        // The grid is already on the new row at this point, but m_orden is still the order being
        // left, because muestraEstado has not run yet. That is what lets dejaCambios save the
        // right one.
        if (editando())
            dejaCambios();
        muestraEstado();
    });
    if (m_modelo->rowCount() > 0)
        grid->selectRow(0);
}

// True for any screen lower than 600, and for those within 1024 by 768. So 1024x768 and 1920x580
// maximize, while 1280x720 does not, as it is wide enough and not under 600 high.
bool TfrmOrdenes::Maximiza(const QSize &pantalla)
{
    return pantalla.height() < 600 || (pantalla.width() <= 1024 && pantalla.height() <= 768);
}

void TfrmOrdenes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (isMinimized())
        showNormal();
    if (Maximiza(geometria::area().size()) && !isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
    // Level 2 starts in the search box, other levels on the button for a new order.
    if (dmMain()->NivelEmpActual == 2)
        edBusca->setFocus();
    else
        btNuevo->setFocus();
}

void TfrmOrdenes::aplicaNivel()
{
    dmMain()->AplicaNivelAcceso(this, RegistroOrdenes::NivelAplicado(*dmMain()));
}

bool TfrmOrdenes::tieneAgencia() const
{
    // Without a selected company the answer is false, so the two identifier fields are then
    // skipped by Enter.
    return cbCompany->currentIndex() >= 0 && cbCompany->currentData(ListasEnvios::RolAgencia).toBool();
}

// Walks the fixed entry order from the place after desde and returns the first enabled widget.
// With cbCompany, index 3, and a company without agency, indexes 4 and 5 are passed over and the
// result is edBuscaUsuario at 6. A widget not in the list has index -1, so the search begins at 0
// with edCodigo. If nothing further on is enabled, the save button is returned.
QWidget *TfrmOrdenes::siguienteCampo(QWidget *desde) const
{
    const QList<QWidget *> orden{edCodigo,       cbDivisa,   edCantidad,  cbCompany,   edIdSecuencia,   edIdOrdenPago,
                                 edBuscaUsuario, edCdOrigen, edRemitente, edCdDestino, edObservaciones, btGrabar};
    for (qsizetype i = orden.indexOf(desde) + 1; i < orden.size(); ++i) {
        QWidget *w = orden.at(i);
        if ((w == edIdSecuencia || w == edIdOrdenPago) && !tieneAgencia())
            continue;
        if (w->isEnabled())
            return w;
    }
    return btGrabar;
}

bool TfrmOrdenes::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter is consumed in each of the cases below. If it went on to QDialog it could press a
    // default button while the person only means to move on.
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == edBusca) {
            if (edBusca->text().trimmed().isEmpty())
                btNuevo->setFocus();
            else
                btBuscarClick();
            return true;
        }
        // Enter on an empty search beeps and stays, since the customer search is opened with the
        // text typed here.
        if (objeto == edBuscaUsuario) {
            if (edBuscaUsuario->text().trimmed().isEmpty())
                QApplication::beep();
            else
                btBuscarUsuarioClick();
            return true;
        }
        if (auto *w = qobject_cast<QWidget *>(objeto)) {
            siguienteCampo(w)->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// Reads the current row's order from the database again, so decisions about deleting, locking or
// paying rest on its present state and not on what the grid loaded earlier. No row, an incomplete
// key and a database error, which is shown, all give nullopt, so callers treat them alike as no
// order.
std::optional<Orden> TfrmOrdenes::actual() const
{
    if (!m_modelo || !grid->currentIndex().isValid())
        return std::nullopt;
    // The key holds company, bank and code in this order, the same order in which recarga and
    // btBuscarClick build theirs for rowForKey.
    const QVariantList clave = m_modelo->keyAt(grid->currentIndex().row());
    if (clave.size() < 3)
        return std::nullopt;
    try {
        return RegistroOrdenes::Lee(*dmMain(), {clave.at(0).toInt(), clave.at(1).toInt(), clave.at(2).toString()});
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
        return std::nullopt;
    }
}

// Copies an order into the fields. It does not touch the photo, the status label or the buttons;
// those belong to muestraEstado, which callers run as well when they change.
void TfrmOrdenes::muestraOrden(const Orden &o)
{
    FMostrando = true;
    edCodigo->setText(o.codigo);
    CampoFecha::Pon(edFecha, o.fecha);
    cbDivisa->setCurrentIndex(cbDivisa->findData(o.numeroDivisa));
    // A new order shows an empty amount instead of a zero to be erased, so FNueva must be set
    // before this is called. An existing order with 0 shows "0.00", and 12.5 shows "12.50".
    edCantidad->setText(o.cantidad == 0 && FNueva ? QString() : QString::number(o.cantidad, 'f', 2));
    cbCompany->setCurrentIndex(cbCompany->findData(o.numeroBanco));
    edIdSecuencia->setText(o.idSecuencia);
    edIdOrdenPago->setText(o.idOrdenPago);
    edCdOrigen->setText(o.cdOrigen);
    edCdDestino->setText(o.cdDestino);
    edRemitente->setText(o.remitente);
    edObservaciones->setText(o.observaciones);
    // The beneficiary has no editable field of its own; FClaveCliente holds it, and leeCampos puts
    // it back into the order. It must be set before muestraBeneficiario, which reads it.
    FClaveCliente = o.claveCliente;
    FMostrando = false;
    muestraBeneficiario();
}

void TfrmOrdenes::muestraBeneficiario()
{
    TdmMain &dm = *dmMain();
    lbBeneficiario->clear();
    lbDatosBenef->clear();
    // With no beneficiary, or with the key 10000000, both labels stay blank and nothing is
    // queried.
    if (FClaveCliente.isEmpty() || FClaveCliente == u"10000000")
        return;
    try {
        lbBeneficiario->setText(RegistroOrdenes::NombreBeneficiario(dm, FClaveCliente));
        // The left joins keep the customer's row even when the city, state or country is not
        // found; the missing names come back null.
        dm.dbMain().forEach(
            QStringLiteral("SELECT c.Domicilio, c.Colonia, c.Tel, c.RFC, c.Ident, ci.Ciudad, e.Estado, p.Pais FROM "
                           "tCliente c LEFT JOIN tCiudad ci ON ci.ClaveCiudad = c.ClaveCiudad LEFT JOIN tEstados e ON "
                           "e.ClaveEstado = ci.ClaveEstado LEFT JOIN tPaises p ON p.ClavePais = e.ClavePais WHERE "
                           "c.NumEmp = ? AND c.ClaveCliente = ?"),
            {dm.EmpresaActiva, FClaveCliente},
            [&](const QSqlQuery &q) {
                QStringList partes;
                // Eight columns, matching the SELECT. Empty ones are dropped before joining, so an
                // address "Calle 5", no Colonia and a phone "123" give "Calle 5 123" without a
                // double blank.
                for (int i = 0; i < 8; ++i)
                    if (const QString t = q.value(i).toString().simplified(); !t.isEmpty())
                        partes << t;
                lbDatosBenef->setText(partes.join(u' '));
            },
            QStringLiteral("tCliente"));
    } catch (const db::DbError &e) {
        dm.GrabaError(e.message(), e.table());
    }
}

// Looks up both cities whichever field changed. It runs on each change of text, including the ones
// made by muestraOrden, and its errors go to GrabaError where most other handlers here call
// MuestraErrorBD.
void TfrmOrdenes::muestraCiudades()
{
    try {
        lbCdOrigen->setText(ciudad(edCdOrigen->text().trimmed()));
        lbCdDestino->setText(ciudad(edCdDestino->text().trimmed()));
    } catch (const db::DbError &e) {
        dmMain()->GrabaError(e.message(), e.table());
    }
}

// Brings the whole window in line with the flags and the current row. Handlers that reload the
// grid call it afterwards, because recarga mutes the row-change handler that would otherwise do
// so.
void TfrmOrdenes::muestraEstado()
{
    // The order is reread only when nothing is pending. With a new or edited order, this would
    // overwrite what the person has typed.
    if (!FNueva && !FEditando) {
        m_orden = actual();
        if (m_orden) {
            muestraOrden(*m_orden);
        } else {
            // No current order: the fields are emptied, and the beneficiary key too, so that the
            // previous order's customer and photo do not stay on screen.
            FMostrando = true;
            for (QLineEdit *ed : {edCodigo, edFecha, edCantidad, edIdSecuencia, edIdOrdenPago, edCdOrigen, edCdDestino,
                                  edRemitente, edObservaciones})
                ed->clear();
            FClaveCliente.clear();
            FMostrando = false;
            muestraBeneficiario();
        }
    }
    // A new order takes its state from the draft made by RegistroOrdenes::Nueva, and without
    // either the status label is left empty.
    const Orden o = FNueva ? m_nueva : m_orden.value_or(Orden{});
    lbStatus->setText(FNueva || m_orden ? RegistroOrdenes::Estado(o, FNueva) : QString());
    btBloquear->setText(!FNueva && m_orden && m_orden->bloqueada ? QStringLiteral("Desbloquear")
                                                                 : QStringLiteral("Bloquear"));
    // Paid and cancelled orders can be looked at but not changed. A locked order does not disable
    // the panel by itself.
    pnDatos->setEnabled(FNueva || (m_orden && !m_orden->pagado && !m_orden->cancelado));
    MuestraFoto();
}

void TfrmOrdenes::MuestraFoto()
{
    const QStringList imagenes = FClaveCliente.isEmpty() ? QStringList() : FotosCliente::Imagenes(FClaveCliente);
    // value(0) gives an empty string when the list is empty, so a customer without pictures and an
    // order without beneficiary both end with the default photo.
    const QString guardada = imagenes.value(0);
    imgFoto->setPixmap(
        FotosCliente::Carga(guardada.isEmpty() ? FotosCliente::FotoDefecto : guardada, FotosCliente::FotoDefecto));
}

// Starts from the draft or the order as it was read and overwrites what the fields hold, so
// members without a field, such as the company key and the lock, keep their values.
Orden TfrmOrdenes::leeCampos() const
{
    Orden o = FNueva ? m_nueva : m_orden.value_or(Orden{});
    o.codigo = edCodigo->text().trimmed();
    o.fecha = CampoFecha::Lee(edFecha);
    // No selected currency counts as 0, which is one of the two currencies LlenaDivisas offers. A
    // missing company becomes -1 instead, and btGrabarClick refuses to save that.
    o.numeroDivisa = cbDivisa->currentIndex() < 0 ? 0 : cbDivisa->currentData().toInt();
    o.cantidad = edCantidad->text().trimmed().toDouble();
    o.numeroBanco = cbCompany->currentIndex() < 0 ? -1 : cbCompany->currentData().toInt();
    o.idSecuencia = edIdSecuencia->text().trimmed();
    o.idOrdenPago = edIdOrdenPago->text().trimmed();
    o.cdOrigen = edCdOrigen->text().trimmed();
    o.cdDestino = edCdDestino->text().trimmed();
    o.remitente = edRemitente->text().trimmed();
    o.observaciones = edObservaciones->text().trimmed();
    o.claveCliente = FClaveCliente;
    return o;
}

void TfrmOrdenes::alEditar()
{
    // A new order is already pending, so typing in it needs no further mark, and changes made
    // while muestraOrden fills the fields are not the person's.
    if (FMostrando || FNueva)
        return;
    if (!m_orden || !RegistroOrdenes::PuedeEditar(*dmMain())) {
        // Not a change this person may make: the order stays as it is, without a word.
        if (m_orden)
            muestraOrden(*m_orden);
        return;
    }
    FEditando = true;
    lbStatus->setText(RegistroOrdenes::Estado(*m_orden, false));
}

// Both flags must be cleared first, as muestraEstado rereads the grid's order only when neither is
// set.
void TfrmOrdenes::descarta()
{
    FNueva = false;
    FEditando = false;
    muestraEstado();
}

// Asks whether to save what is pending. A yes goes through btGrabarClick with all its checks; a no
// just drops the flags, and the row-change handler then reloads the fields through muestraEstado.
void TfrmOrdenes::dejaCambios()
{
    FDejando = true;
    if (DialogService::actual().confirma(QStringLiteral("Hizo cambios, ¿desea actualizarlos?"))) {
        // Saving moves the grid to the saved order, so the row the person was heading for is
        // remembered here and selected again afterwards.
        const auto seleccion = grid->currentIndex();
        const bool grabada = btGrabarClick();
        if (grabada && seleccion.isValid())
            grid->selectRow(seleccion.row());
    } else {
        FNueva = false;
        FEditando = false;
    }
    FDejando = false;
}

// Rereads the dataset and then the model built on it, and selects the order ir if it is still
// listed. When it is not, for example because it has been processed meanwhile, rowForKey gives a
// negative row and nothing is selected here.
void TfrmOrdenes::recarga(const std::optional<RegistroOrdenes::Clave> &ir)
{
    // Moving the grid here is the window's own doing, not the person leaving an order.
    const bool dejando = FDejando;
    FDejando = true;
    try {
        m_ordenes->refresh();
        m_modelo->reload();
        if (ir) {
            const int fila = m_modelo->rowForKey({ir->numEmp, ir->numeroBanco, ir->codigo});
            if (fila >= 0)
                grid->selectRow(fila);
        }
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    // Puts back the former value and not simply false: when dejaCambios is saving, it still has a
    // row to select after this returns, and the handler must stay muted until then.
    FDejando = dejando;
}

// Leaves the window untouched until the draft exists: FNueva is set only after Nueva has
// succeeded, so a database error keeps the current order on screen.
void TfrmOrdenes::btNuevoClick()
{
    if (editando()) {
        apoyo::advierte(QStringLiteral("Debe grabar la Orden actual para poder registrar una Nueva."));
        btGrabar->setFocus();
        return;
    }
    try {
        m_nueva = RegistroOrdenes::Nueva(*dmMain());
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
        return;
    }
    FNueva = true;
    muestraOrden(m_nueva);
    muestraEstado();
    edCodigo->setFocus();
}

// Returns true only when the order was written. On a plain refusal or a database error the flags
// stay set, so the typed data remain and the person can correct them; a refusal with cancela
// discards them instead.
bool TfrmOrdenes::btGrabarClick()
{
    if (!editando())
        return false;
    TdmMain &dm = *dmMain();
    const Orden o = leeCampos();
    try {
        // This check comes before the ones on code and company because it may end the whole entry.
        // When it does not, the focus goes to the beneficiary search.
        if (const auto r = RegistroOrdenes::RechazoGrabar(dm, o)) {
            apoyo::advierte(r.texto);
            if (r.cancela) {
                descarta();
            } else {
                edBuscaUsuario->setFocus();
            }
            return false;
        }
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    if (o.codigo.isEmpty()) {
        apoyo::advierte(QStringLiteral("Debe indicar el Código o No. de la Orden."));
        edCodigo->setFocus();
        return false;
    }
    if (o.numeroBanco < 0) {
        apoyo::advierte(QStringLiteral("Debe indicar la Compañía."));
        cbCompany->setFocus();
        return false;
    }
    try {
        // The last argument is the key the order had when it was read, or nullopt for a new one.
        // Company and code are part of the key and can be edited: if code A1 is changed to A2, the
        // write is given A1's key to find the order, while recarga below looks for A2.
        RegistroOrdenes::Graba(dm, o,
                               FNueva ? std::nullopt : std::optional(RegistroOrdenes::ClaveDe(m_orden.value_or(o))));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    // Cleared before recarga and muestraEstado, which otherwise would keep the fields as typed and
    // not show the order as it was stored.
    FNueva = false;
    FEditando = false;
    recarga(RegistroOrdenes::ClaveDe(o));
    muestraEstado();
    btNuevo->setFocus();
    return true;
}

// Writes an order the window has changed itself, where the key stays the same, so the old key and
// the new one are both taken from o.
bool TfrmOrdenes::grabaPropia(const Orden &o)
{
    try {
        RegistroOrdenes::Graba(*dmMain(), o, RegistroOrdenes::ClaveDe(o));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
        return false;
    }
    recarga(RegistroOrdenes::ClaveDe(o));
    muestraEstado();
    return true;
}

void TfrmOrdenes::btBorrarClick()
{
    if (editando()) {
        apoyo::advierte(QStringLiteral("Debe grabar la Orden para poder borrarla."));
        return;
    }
    // Read again after the test for pending changes, so that RechazoBorrado judges the order as it
    // is stored now.
    const auto o = actual();
    if (!o) {
        apoyo::advierte(QStringLiteral("Debe seleccionar una Orden."));
        return;
    }
    if (const QString rechazo = RegistroOrdenes::RechazoBorrado(*o); !rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        return;
    }
    TdmMain &dm = *dmMain();
    try {
        // The name in the question needs a query, which is why the question sits inside the try
        // block.
        if (!DialogService::actual().confirma(
                RegistroOrdenes::PreguntaBorrado(*o, RegistroOrdenes::NombreBeneficiario(dm, o->claveCliente))))
            return;
        RegistroOrdenes::Borra(dm, RegistroOrdenes::ClaveDe(*o));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    recarga();
    muestraEstado();
}

// Shared path of paying, cancelling a payment and printing. The action also receives an empty
// order when no row is current, and whether changes are pending, so refusing those cases is left
// to it. The window reloads only if the action returns true and there was an order. With no action
// installed the button does nothing.
void TfrmOrdenes::llamaPago(const PagoOrdenes::Accion &accion)
{
    if (!accion)
        return;
    const auto o = actual();
    QString beneficiario;
    try {
        if (o)
            beneficiario = RegistroOrdenes::NombreBeneficiario(*dmMain(), o->claveCliente);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
        return;
    }
    if (accion(*this, o, editando(), beneficiario) && o) {
        recarga(RegistroOrdenes::ClaveDe(*o));
        muestraEstado();
    }
}

void TfrmOrdenes::btPagarClick()
{
    llamaPago(PagoOrdenes::instaladas().paga);
}

void TfrmOrdenes::btCancelarPagoClick()
{
    llamaPago(PagoOrdenes::instaladas().cancelaPago);
}

void TfrmOrdenes::btImprimirClick()
{
    llamaPago(PagoOrdenes::instaladas().imprime);
}

void TfrmOrdenes::btBloquearClick()
{
    if (editando()) {
        apoyo::advierte(QStringLiteral("Debe grabar la Orden para poder bloquearla/desbloquearla."));
        btGrabar->setFocus();
        return;
    }
    auto o = actual();
    if (!o) {
        apoyo::advierte(QStringLiteral("Debe seleccionar una Orden."));
        return;
    }
    TdmMain &dm = *dmMain();
    try {
        const QString beneficiario = RegistroOrdenes::NombreBeneficiario(dm, o->claveCliente);
        if (const QString rechazo = RegistroOrdenes::RechazoBloqueo(*o, beneficiario); !rechazo.isEmpty()) {
            apoyo::advierte(rechazo);
            return;
        }
        // Only locking asks for confirmation; unlocking goes ahead at once. RechazoBloqueo is
        // consulted in both directions.
        if (!o->bloqueada && !DialogService::actual().confirma(RegistroOrdenes::PreguntaBloqueo(*o, beneficiario)))
            return;
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    // o is a local copy, so if the write fails m_orden and the screen keep the old state.
    o->bloqueada = !o->bloqueada;
    grabaPropia(*o);
}

void TfrmOrdenes::btBuscarClick()
{
    if (editando())
        dejaCambios();
    BusquedaOrdenes::Filtro filtro;
    filtro.empresa = dmMain()->EmpresaActiva;
    filtro.incPagadas = chkIncPagadas->isChecked();
    filtro.incCanceladas = chkIncCancel->isChecked();
    const auto [banco, codigo] = TfrmBuscOrd::BuscaOrden(edBusca->text(), filtro, this);
    // An empty code or a bank that is not positive means nothing usable was chosen, and the grid
    // stays where it is.
    if (codigo.isEmpty() || banco <= 0)
        return;
    // The grid may be older than the search result, so it is reread before looking for the row; an
    // order added since then would otherwise be reported as no longer pending.
    recarga();
    const int fila = m_modelo->rowForKey({dmMain()->EmpresaActiva, banco, codigo});
    if (fila < 0) {
        apoyo::advierte(QStringLiteral("La Orden seleccionada ya no se encuentra\rPendiente de Pago.\r\rEs probable "
                                       "que otra Persona la haya.\rPagado o Cancelado."));
        return;
    }
    grid->selectRow(fila);
    // Needed although selectRow can trigger the same refresh: if the row was already the current
    // one, no row change is signalled.
    muestraEstado();
}

// Works in two ways. With CapOrdCajero at 1, or at any level other than 2, it searches a customer
// and makes that person the order's beneficiary. At level 2 without that preference it opens the
// file of the present beneficiary and changes nothing in the order here.
void TfrmOrdenes::btBuscarUsuarioClick()
{
    TdmMain &dm = *dmMain();
    if (dm.Pref.CapOrdCajero == 1 || dm.NivelEmpActual != 2) {
        if (!FNueva && (!m_orden || !RegistroOrdenes::PuedeEditar(dm)))
            return;
        const QString texto = edBuscaUsuario->text();
        edBuscaUsuario->clear();
        // An empty key means that the search was given up or that no search is installed. The
        // former beneficiary then stays, and the beep sounds only if there was none.
        const QString clave = buscaUsuario() ? buscaUsuario()(this, texto) : QString();
        if (clave.isEmpty()) {
            if (FClaveCliente.isEmpty())
                QApplication::beep();
            edBuscaUsuario->setFocus();
        } else {
            // A new order keeps its own flag, so only an existing one becomes edited. The two
            // flags are not both set this way.
            FEditando = !FNueva;
            FClaveCliente = clave;
            muestraBeneficiario();
            edCdOrigen->setFocus();
        }
        MuestraFoto();
        return;
    }
    // A cashier works on the file of the order's beneficiary instead.
    if (FClaveCliente.isEmpty() || !abreUsuario())
        return;
    abreUsuario()(this, FClaveCliente);
    // The customer's data may have changed in that window, and the grid shows name and surname
    // through lookups, so it is read again on the same order.
    if (m_orden)
        recarga(RegistroOrdenes::ClaveDe(*m_orden));
    muestraEstado();
}

void TfrmOrdenes::btQuitarUsuarioClick()
{
    // Removing the beneficiary is a change like any other, so it needs a new order or an existing
    // one this person may edit.
    if (!FNueva && (!m_orden || !RegistroOrdenes::PuedeEditar(*dmMain())))
        return;
    FEditando = !FNueva;
    FClaveCliente.clear();
    muestraBeneficiario();
    MuestraFoto();
    edBuscaUsuario->setFocus();
}

void TfrmOrdenes::btCompaniasClick()
{
    // The combo is refilled and the same company selected again by code, which does not emit
    // activated, so visiting the catalogue does not mark the order as edited.
    ListasEnvios::AbreCatalogo(this, cbCompany);
}

void TfrmOrdenes::btCiudadesClick()
{
    TfrmCiudades::Muestra();
    // A city may have been renamed in the catalogue while its key in the field stayed the same;
    // textChanged does not fire then, so the names are looked up here.
    muestraCiudades();
    edCdOrigen->setFocus();
}

void TfrmOrdenes::btFechaClick()
{
    if (!FNueva && (!m_orden || !RegistroOrdenes::PuedeEditar(*dmMain())))
        return;
    // alEditar listens for typed text only, so a date picked in the dialog has to mark the order
    // as edited here, and just when one was really chosen.
    if (CampoFecha::Elige(preguntas, edFecha))
        FEditando = !FNueva;
}

void TfrmOrdenes::btCambUsuarioClick()
{
    if (editando()) {
        apoyo::advierte(QStringLiteral("Debe grabar la Orden actual para poder cambiar de Persona."));
        return;
    }
    Peticiones::CambiaPersona(*dmMain(), preguntas, this);
    // The level depends on the person, so it is applied anew. muestraEstado follows, so that the
    // panel ends enabled or disabled according to the order shown.
    aplicaNivel();
    muestraEstado();
    btNuevo->setFocus();
}
