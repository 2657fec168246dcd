/*
 * Lists the cheque-account deposits and withdrawals of the active company in a grid and captures,
 * applies, cancels and prints them from one window. FNueva splits the work in two states: while it
 * is set the data panel is enabled and holds a capture, otherwise the panel mirrors the row the
 * grid stands on. A capture goes from btNuevoClick through dependencias, which refills the lists
 * that hang on the account, to btAplicarClick, which hands an Operacion to DepositosRetiros. After
 * a row is applied, cancelled or printed as a cheque the order is recarga, IrA to find the row
 * again, then muestraEstado.
 */
#include "cash/cyactas.h"

#include "cash/campofecha.h"
#include "cash/fechaoperacion.h"
#include "cash/impresioncuentas.h"
#include "cash/listaoperaciones.h"
#include "cash/movtoscaja.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QComboBox *lista(QWidget *padre, const QString &nombre)
{
    auto *cb = new QComboBox(padre);
    cb->setObjectName(nombre);
    return cb;
}

QLineEdit *campo(QWidget *padre, const QString &nombre)
{
    auto *ed = new QLineEdit(padre);
    ed->setObjectName(nombre);
    return ed;
}

// Fills a list from a query whose columns have fixed places: column 0 becomes the item's data,
// columns 1 and 2 its text. A row (12, 0045, Norte) shows as "(0045) Norte" and carries 12. The
// list is emptied first, so a query that throws leaves no entries of the previous fill.
void llena(QComboBox *cb, const QString &sql, const QVariantList &params, const QString &tabla)
{
    cb->clear();
    dmMain()->dbMain().forEach(
        sql, params,
        [&](const QSqlQuery &q) {
            // Both values go into one arg call, so a "%2" inside the first value is kept as text
            // and not replaced.
            cb->addItem(QStringLiteral("(%1) %2").arg(q.value(1).toString(), q.value(2).toString()), q.value(0));
        },
        tabla);
}

} // namespace

// The function lives in a static shared by every window of this class and is handed out by
// reference so that it can be assigned. Until then it is empty, and btBuscarUsuarioClick tests for
// that before calling it.
std::function<QString(QWidget *, const QString &)> &TfrmCyACtas::buscaUsuario()
{
    static std::function<QString(QWidget *, const QString &)> f;
    return f;
}

TfrmCyACtas::TfrmCyACtas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCyACtas"));
    setWindowTitle(QStringLiteral("Depósitos y Retiros a Cuentas"));
    // Closing the window deletes it, so it has to be created with new, and a pointer to it must
    // not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 600);
    TdmMain &dm = *dmMain();
    auto *principal = new QVBoxLayout(this);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grdMovtos"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    principal->addWidget(grid, 1);

    auto *folio = new QHBoxLayout;
    edFolio = campo(this, QStringLiteral("edFolio"));
    optRetiro = new QRadioButton(QStringLiteral("&1 De Retiro"), this);
    optDeposito = new QRadioButton(QStringLiteral("&2 De Depósito"), this);
    // A folio is looked up among the withdrawals unless the user picks the other kind.
    optRetiro->setChecked(true);
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"));
    lbEstado = new QLabel(this);
    lbEstado->setObjectName(QStringLiteral("lbEstado"));
    folio->addWidget(new QLabel(QStringLiteral("Ir al Folio:"), this));
    for (QWidget *w : std::initializer_list<QWidget *>{edFolio, optRetiro, optDeposito, btBuscar})
        folio->addWidget(w);
    folio->addStretch();
    folio->addWidget(lbEstado);
    principal->addLayout(folio);

    pnDatos = new QWidget(this);
    pnDatos->setObjectName(QStringLiteral("pnDatos"));
    auto *datos = new QGridLayout(pnDatos);
    cbCuenta = lista(this, QStringLiteral("cbCuenta"));
    cbTipo = lista(this, QStringLiteral("cbTipo"));
    optCaja = new QRadioButton(QStringLiteral("CAJA, &Efectivo o Divisa Rel.:"), this);
    optCuenta = new QRadioButton(QStringLiteral("Cuenta Ch. C&omplementaria:"), this);
    optDiversos = new QRadioButton(QStringLiteral("Depósitos / Retiros &Diversos"), this);
    cbDivisaRel = lista(this, QStringLiteral("cbDivisaRel"));
    cbCuentaCompl = lista(this, QStringLiteral("cbCuentaCompl"));
    edCantidad = campo(this, QStringLiteral("edCantidad"));
    edCotizacion = campo(this, QStringLiteral("edCotizacion"));
    lbCotizacion = new QLabel(QStringLiteral("Tipo de Cambio:"), this);
    cbConcepto = lista(this, QStringLiteral("cbConcepto"));
    // A system concept cannot be chosen: a row that carries one shows its text instead.
    lbConcepto = new QLabel(this);
    lbConcepto->setObjectName(QStringLiteral("lbConcepto"));
    lbConcepto->hide();
    edFecha = campo(this, QStringLiteral("edFecha"));
    edFecha->setInputMask(QStringLiteral("99/99/0000;_"));
    btFecha = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFecha"));
    edCheque = campo(this, QStringLiteral("edCheque"));
    edCheque->setMaxLength(35);
    edObservaciones = campo(this, QStringLiteral("edObservaciones"));
    edObservaciones->setMaxLength(60);
    edBuscaUsuario = campo(this, QStringLiteral("edBuscaUsuario"));
    btBuscarUsuario = apoyo::boton(this, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBuscarUsuario"));
    // f is the grid row; the last widget of each row advances it with f++. A widget added after
    // that one lands on the next row.
    int f = 0;
    datos->addWidget(new QLabel(QStringLiteral("Cuenta:"), this), f, 0);
    datos->addWidget(cbCuenta, f, 1);
    datos->addWidget(new QLabel(QStringLiteral("Tipo Op.:"), this), f, 2);
    datos->addWidget(cbTipo, f++, 3);
    datos->addWidget(optCaja, f, 0);
    datos->addWidget(cbDivisaRel, f, 1);
    datos->addWidget(optCuenta, f, 2);
    datos->addWidget(cbCuentaCompl, f++, 3);
    datos->addWidget(optDiversos, f++, 0, 1, 2);
    datos->addWidget(new QLabel(QStringLiteral("Cantidad:"), this), f, 0);
    datos->addWidget(edCantidad, f, 1);
    datos->addWidget(lbCotizacion, f, 2);
    datos->addWidget(edCotizacion, f++, 3);
    datos->addWidget(new QLabel(QStringLiteral("Concepto:"), this), f, 0);
    auto *concepto = new QHBoxLayout;
    concepto->addWidget(cbConcepto, 1);
    concepto->addWidget(lbConcepto, 1);
    datos->addLayout(concepto, f, 1);
    datos->addWidget(new QLabel(QStringLiteral("Fecha:"), this), f, 2);
    auto *fecha = new QHBoxLayout;
    fecha->addWidget(edFecha, 1);
    fecha->addWidget(btFecha);
    datos->addLayout(fecha, f++, 3);
    datos->addWidget(new QLabel(QStringLiteral("No. Cheque:"), this), f, 0);
    datos->addWidget(edCheque, f, 1);
    datos->addWidget(new QLabel(QStringLiteral("Observaciones:"), this), f, 2);
    datos->addWidget(edObservaciones, f++, 3);
    datos->addWidget(edBuscaUsuario, f, 1);
    datos->addWidget(btBuscarUsuario, f++, 2);
    principal->addWidget(pnDatos);

    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btAplicar = apoyo::boton(this, QStringLiteral("Aplica&r"), QStringLiteral("btAplicar"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    btComprobante = apoyo::boton(this, QStringLiteral("Co&mprobante"), QStringLiteral("btComprobante"));
    btImpCheque = apoyo::boton(this, QStringLiteral("&Imp. Cheque"), QStringLiteral("btImpCheque"));
    btPolCheque = apoyo::boton(this, QStringLiteral("&Pol Cheque"), QStringLiteral("btPolCheque"));
    btCambUsuario = apoyo::boton(this, QStringLiteral("&z"), QStringLiteral("btCambUsuario"));
    btCambUsuario->setToolTip(QStringLiteral("Cambiar de Persona"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones(
        {btNuevo, btAplicar, btCancelar, btComprobante, btImpCheque, btPolCheque, btCambUsuario, btCerrar}));
    // The tags have to be in place before AplicaNivelAcceso goes over the window near the end of
    // the constructor.
    for (QWidget *w :
         std::initializer_list<QWidget *>{btNuevo, btAplicar, btCancelar, btComprobante, btImpCheque, btPolCheque})
        w->setProperty("tag", 2);

    // Collects the NumeroDivisa of each active account, the number that ties a movement to its
    // account. If the account query fails it stays empty and the grid's filter then matches on -1.
    QVariantList divisas;
    try {
        llena(cbCuenta,
              QStringLiteral("SELECT NumeroDivisa, NumCuenta, Nombre FROM tCuentas WHERE NumEmp = ? AND Activa = ? "
                             "ORDER BY NumCuenta"),
              {dm.EmpresaActiva, true}, QStringLiteral("tCuentas"));
        for (int i = 0; i < cbCuenta->count(); ++i)
            divisas << cbCuenta->itemData(i);
        // The type has a single text column, so it does not go through llena; its letter, "I" or
        // "E" in the rest of this code, is the item's data.
        dm.dbMain().forEach(
            QStringLiteral("SELECT Tipo, DescCargAbon FROM tTipos WHERE Directo = ? ORDER BY Tipo"), {false},
            [&](const QSqlQuery &q) { cbTipo->addItem(q.value(1).toString(), q.value(0)); }, QStringLiteral("tTipos"));
        // ClaveConcepto is selected twice because llena wants the key in column 0 and the code to
        // show in column 1. Concepts with Directo set are left out, which is why muestraOperacion
        // may not find a row's concept here.
        llena(cbConcepto,
              QStringLiteral("SELECT ClaveConcepto, ClaveConcepto, Concepto FROM tConcep WHERE Directo = ? ORDER BY "
                             "Concepto"),
              {false}, QStringLiteral("tConcep"));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    m_movtos = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tMovtos")));
    // With no active account the grid shows no row.
    m_movtos->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                        db::Filter::in(QStringLiteral("Tipo"), {QStringLiteral("I"), QStringLiteral("E")}) &&
                        (divisas.isEmpty() ? db::Filter::eq(QStringLiteral("NumeroDivisa"), -1)
                                           : db::Filter::in(QStringLiteral("NumeroDivisa"), divisas)));
    // The account number is its currency row's name; the type shows as a deposit or withdrawal.
    ListaOperaciones::AgregaNombres(dm, *m_movtos, QStringLiteral("CuentaCheques"), QStringLiteral("DescCargAbon"),
                                    QStringLiteral("DescCargAbon"));
    // Importe is worked out for each row and not read from the table: 100.00 at a rate of 18.50
    // gives 1850.00. The field and its handler are set before the dataset is opened.
    m_movtos->addCalcField(db::ColumnDef::of(QStringLiteral("Importe"), db::FieldType::Double));
    m_movtos->events.calcFields = [](db::Dataset &d) {
        d.setValue(QStringLiteral("Importe"),
                   d.number(QStringLiteral("Cantidad")) * d.number(QStringLiteral("Cotizacion")));
    };
    m_modelo = new db::DatasetModel(*m_movtos, this);
    // A failure to open is reported and the constructor goes on, so the window still gets its
    // connections and initial state.
    try {
        m_movtos->open();
        m_modelo->setColumns({QStringLiteral("Folio"), QStringLiteral("CuentaCheques"), QStringLiteral("DescCargAbon"),
                              QStringLiteral("Cantidad"), QStringLiteral("Cotizacion"), QStringLiteral("Fecha"),
                              QStringLiteral("Concepto"), QStringLiteral("Importe"), QStringLiteral("Sistema")},
                             {QStringLiteral("Folio"), QStringLiteral("Cuenta"), QStringLiteral("Tipo Op."),
                              QStringLiteral("Cantidad"), QStringLiteral("Cotización"), QStringLiteral("Fecha"),
                              QStringLiteral("Concepto"), QStringLiteral("Importe"), QStringLiteral("Sistema")});
        m_modelo->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // The view creates a new selection model when it receives its model, so the connection to
    // selectionModel() further down has to come after this line.
    grid->setModel(m_modelo);
    grid->horizontalHeader()->setStretchLastSection(true);

    connect(btNuevo, &QPushButton::clicked, this, &TfrmCyACtas::btNuevoClick);
    connect(btAplicar, &QPushButton::clicked, this, &TfrmCyACtas::btAplicarClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmCyACtas::btCancelarClick);
    connect(btComprobante, &QPushButton::clicked, this, &TfrmCyACtas::btComprobanteClick);
    connect(btImpCheque, &QPushButton::clicked, this, &TfrmCyACtas::btImpChequeClick);
    connect(btPolCheque, &QPushButton::clicked, this, &TfrmCyACtas::btPolChequeClick);
    connect(btBuscar, &QPushButton::clicked, this, &TfrmCyACtas::btBuscarFolioClick);
    connect(btBuscarUsuario, &QPushButton::clicked, this, &TfrmCyACtas::btBuscarUsuarioClick);
    connect(btFecha, &QPushButton::clicked, this, &TfrmCyACtas::btFechaClick);
    connect(btCambUsuario, &QPushButton::clicked, this, &TfrmCyACtas::btCambUsuarioClick);
    // Choosing the other kind of folio looks the typed folio up again.
    for (QRadioButton *o : {optRetiro, optDeposito})
        connect(o, &QRadioButton::clicked, this, [this] {
            // The signal is clicked, which setChecked does not emit, so only the user's own choice
            // starts a search. With an empty box there is nothing to look up.
            if (!edFolio->text().trimmed().isEmpty())
                btBuscarFolioClick();
        });
    // These are the widgets where eventFilter turns Enter into a move to the next field or a
    // search. A new capture field needs a place both here and in the order kept by siguienteCampo.
    for (QWidget *w : std::initializer_list<QWidget *>{cbCuenta, cbTipo, optCaja, optCuenta, optDiversos, cbDivisaRel,
                                                       cbCuentaCompl, edCantidad, edCotizacion, cbConcepto, edCheque,
                                                       edObservaciones, edBuscaUsuario, edFolio})
        w->installEventFilter(this);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    // Connected after the lists are filled, so filling them does not run dependencias and its
    // queries at each step.
    for (QComboBox *cb : {cbCuenta, cbTipo})
        connect(cb, &QComboBox::currentIndexChanged, this, &TfrmCyACtas::dependencias);
    // toggled comes from the button that loses the check and from the one that gains it, so one
    // change of option runs dependencias twice; it must give the same result when repeated.
    for (QRadioButton *o : {optCaja, optCuenta, optDiversos})
        connect(o, &QRadioButton::toggled, this, &TfrmCyACtas::dependencias);
    // Any move of the current row refreshes the panel. During a capture muestraEstado returns
    // before touching the fields, so walking the grid does not overwrite what was typed.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmCyACtas::muestraEstado);
    // The folio's kind and the complement's form are two separate choices.
    auto *folios = new QButtonGroup(this);
    folios->addButton(optRetiro);
    folios->addButton(optDeposito);
    auto *formas = new QButtonGroup(this);
    for (QRadioButton *o : {optCaja, optCuenta, optDiversos})
        formas->addButton(o);
    // Checked only now, with the signals connected, so that its toggled signal runs dependencias
    // for the first time.
    optCaja->setChecked(true);
    lbEstado->setMinimumWidth(200);
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
    muestraEstado();
    adjustSize();
}

bool TfrmCyACtas::Maximiza(const QSize &pantalla)
{
    // The two limits are not alike: a width of 1024 already maximizes, while a height of 600 does
    // not. A screen of 1280 by 600 gives false, 1280 by 599 gives true.
    return pantalla.width() <= 1024 || pantalla.height() < 600;
}

void TfrmCyACtas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A minimized window is restored first, so the test below starts from a window that is on
    // screen.
    if (isMinimized())
        showNormal();
    // The room the program has: the main window's frame, or the screen's working area without it.
    if (Maximiza(geometria::area().size()) && !isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
}

QWidget *TfrmCyACtas::siguienteCampo(QWidget *desde) const
{
    // The three options take one place in the order, held by the checked one, so Enter does not
    // walk through the other two.
    QRadioButton *opcion = optCaja->isChecked() ? optCaja : optCuenta->isChecked() ? optCuenta : optDiversos;
    const QList<QWidget *> orden{cbCuenta,     cbTipo,     opcion,   cbDivisaRel,     cbCuentaCompl,  edCantidad,
                                 edCotizacion, cbConcepto, edCheque, edObservaciones, edBuscaUsuario, btAplicar};
    qsizetype i = orden.indexOf(desde);
    // Focus may sit on an option that is not the checked one and so is not in the list; it counts
    // as position 2, the place of the group.
    if (i < 0 && (desde == optCaja || desde == optCuenta || desde == optDiversos))
        i = 2;
    // Skips what is hidden or disabled. With optDiversos checked, Enter there passes cbDivisaRel
    // and cbCuentaCompl, both disabled by dependencias, and lands on edCantidad. A widget outside
    // the order has index -1, so its search starts at cbCuenta.
    for (++i; i < orden.size(); ++i)
        if (orden.at(i)->isVisibleTo(this) && orden.at(i)->isEnabled())
            return orden.at(i);
    // Reached when nothing further on can take the focus; btAplicar is returned even if disabled,
    // so callers never get a null pointer.
    return btAplicar;
}

bool TfrmCyACtas::eventFilter(QObject *objeto, QEvent *evento)
{
    // Each branch returns true to consume the key; otherwise Enter would go on to the dialog,
    // which can press its default button.
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == edFolio) {
            if (edFolio->text().trimmed().isEmpty())
                btNuevo->setFocus();
            else
                btBuscarFolioClick();
            return true;
        }
        // Enter searches only when something is typed. With the box empty it falls through to the
        // next field, so a customer can be left out.
        if (objeto == edBuscaUsuario && !edBuscaUsuario->text().trimmed().isEmpty()) {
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

// Defined here because the header only forward declares db::Dataset, and the unique_ptr needs the
// complete type to delete it.
TfrmCyACtas::~TfrmCyACtas() = default;

QString TfrmCyACtas::grupoDe(int divisa) const
{
    return dmMain()
        ->dbMain()
        .scalar(QStringLiteral("SELECT ClaveGrupo FROM tDivisas WHERE NumeroDivisa = ?"), {divisa},
                QStringLiteral("tDivisas"))
        .toString();
}

// Brings the rate, the two complement lists and their enabling into line with the account, type
// and option. The signals of those widgets run it, but changing FNueva emits nothing, so the
// methods that change it must call it themselves.
void TfrmCyACtas::dependencias()
{
    const int divisa = cbCuenta->currentData().toInt();
    const QString grupo = cbCuenta->currentIndex() < 0 ? QString() : grupoDe(divisa);
    const QString tipo = cbTipo->currentData().toString();
    // The rate is asked only for a deposit of the third option on an account outside group 1003.
    // Group 1004 with type "I" and optDiversos shows it; switching to "E" hides it, and
    // btAplicarClick then takes 1.0 whatever the hidden text says.
    const bool rate = grupo != u"1003" && tipo == u"I" && optDiversos->isChecked();
    edCotizacion->setVisible(rate);
    lbCotizacion->setVisible(rate);
    // Only a capture is changed here; outside one the field holds the rate of the row on show.
    if (FNueva && grupo == u"1003")
        edCotizacion->setText(QStringLiteral("1"));
    try {
        const int base = DepositosRetiros::DivisaBase(grupo);
        // base is passed twice: the list offers the base currency itself and the ones related to
        // it.
        llena(cbDivisaRel,
              QStringLiteral("SELECT NumeroDivisa, ClaveInterna, Divisa FROM tDivisas WHERE Bancos = ? AND Activa = ? "
                             "AND Modulo = ? AND EsProducto = ? AND (NumeroDivisa = ? OR DivisaRel = ?) ORDER BY "
                             "NumeroDivisa"),
              {false, true, false, false, base, base}, QStringLiteral("tDivisas"));
        // The complement must be another active account of the same group, so the chosen account
        // is excluded by its own number.
        llena(cbCuentaCompl,
              QStringLiteral("SELECT NumeroDivisa, NumCuenta, Nombre FROM tCuentas WHERE NumEmp = ? AND Activa = ? "
                             "AND ClaveGrupo = ? AND NumeroDivisa <> ? ORDER BY NumCuenta"),
              {dmMain()->EmpresaActiva, true, grupo, divisa}, QStringLiteral("tCuentas"));
        // Looks for currency 1 in group 1004 and currency 0 in the others. If it is not in the
        // list findData gives -1 and nothing is selected, which also undoes the first entry the
        // list had selected by itself.
        const int rel = cbDivisaRel->findData(grupo == u"1004" ? 1 : 0);
        cbDivisaRel->setCurrentIndex(rel);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    // The currency can be changed only for a cash deposit. For a cash withdrawal the list is
    // disabled but keeps its preselected value, and btAplicarClick still reads it.
    cbDivisaRel->setEnabled(FNueva && optCaja->isChecked() && tipo == u"I");
    cbCuentaCompl->setEnabled(FNueva && optCuenta->isChecked());
}

// The dataset is read before the model rebuilds its rows from it. Callers remember type and folio
// and go back to the row with IrA afterwards.
void TfrmCyACtas::recarga()
{
    m_movtos->refresh();
    m_modelo->reload();
}

// The grid only supplies type and folio; the operation itself comes from DepositosRetiros::Lee,
// not from the row's cells. An empty type means that no row is selected.
std::optional<DepositosRetiros::Operacion> TfrmCyACtas::actual() const
{
    const auto [tipo, folio] = ListaOperaciones::Seleccion(m_modelo, grid);
    if (tipo.isEmpty())
        return std::nullopt;
    return DepositosRetiros::Lee(*dmMain(), tipo, folio);
}

// Runs only outside a capture, as it overwrites the fields. Setting the account, the type and the
// form can fire dependencias, which with FNueva unset leaves the text of the rate alone.
void TfrmCyACtas::muestraOperacion(const DepositosRetiros::Operacion &op)
{
    cbCuenta->setCurrentIndex(cbCuenta->findData(op.divisa));
    cbTipo->setCurrentIndex(cbTipo->findData(op.tipo));
    (op.forma == u"F" ? optCaja : op.forma == u"B" ? optCuenta : optDiversos)->setChecked(true);
    // Written with a decimal point and fixed decimals: 1234.5 shows as 1234.50 and a rate of 18.5
    // as 18.5000.
    edCantidad->setText(QString::number(op.cantidad, 'f', 2));
    edCotizacion->setText(QString::number(op.cotizacion, 'f', 4));
    CampoFecha::Pon(edFecha, op.fecha);
    edCheque->setText(op.numeroCheque);
    edObservaciones->setText(op.observaciones);
    // The list holds no Directo concepts, so a row with one gives -1; the label then takes the
    // place of the list. btNuevoClick puts the list back.
    const int concepto = cbConcepto->findData(op.claveConcepto);
    cbConcepto->setCurrentIndex(concepto);
    cbConcepto->setVisible(concepto >= 0);
    lbConcepto->setVisible(concepto < 0);
    lbConcepto->setText(op.concepto);
    // Emptied last, because the changes of account, type and form above can refill both lists with
    // candidates that say nothing about the saved row.
    cbDivisaRel->clear();
    cbCuentaCompl->clear();
}

// Has to be called after each change of FNueva or of the stored row, since IrA may land on the row
// that was already current and then no signal arrives.
void TfrmCyACtas::muestraEstado()
{
    pnDatos->setEnabled(FNueva);
    if (FNueva) {
        lbEstado->setText(QStringLiteral("NUEVA"));
        return;
    }
    const auto op = actual();
    if (!op) {
        lbEstado->clear();
        return;
    }
    muestraOperacion(*op);
    // Cancelled outranks printed: a system operation that was printed and later cancelled reads
    // "CANCELADO - SISTEMA".
    QString t = op->cancelado ? QStringLiteral("CANCELADO")
                : op->impreso ? QStringLiteral("IMPRESO")
                              : QStringLiteral("REGISTRADO");
    if (op->sistema)
        t += QStringLiteral(" - SISTEMA");
    lbEstado->setText(t);
}

void TfrmCyACtas::btNuevoClick()
{
    // A second press during a capture is ignored, so it does not wipe the typed data.
    if (FNueva)
        return;
    // Set before anything else, since dependencias and muestraEstado read it to enable the lists
    // and the panel.
    FNueva = true;
    // Without this the new operation would carry the customer found for the previous one.
    FClaveCliente.clear();
    // The operation keeps the time at which the capture began, not the time at which it is
    // applied.
    FHora = QTime::currentTime();
    CampoFecha::Pon(edFecha, QDate::currentDate());
    edCantidad->clear();
    edCotizacion->setText(QStringLiteral("1"));
    edCheque->clear();
    edObservaciones->clear();
    cbConcepto->show();
    lbConcepto->hide();
    optCaja->setChecked(true);
    // Called even though checking optCaja can already run it: if that option was checked before,
    // toggled is not emitted and the lists would stay as muestraOperacion left them, empty.
    dependencias();
    muestraEstado();
    cbCuenta->setFocus();
}

void TfrmCyACtas::btFechaClick()
{
    if (FNueva)
        CampoFecha::Elige(preguntas, edFecha);
}

void TfrmCyACtas::btCambUsuarioClick()
{
    if (FNueva) {
        Peticiones::AvisoControl(QStringLiteral("Debe grabar la Operación actual para poder cambiar de Persona."));
        return;
    }
    Peticiones::CambiaPersona(*dmMain(), preguntas, this);
}

// Ends in one of three ways. Missing data keeps the capture open for correction; a refused date, a
// denied authorization, another refusal or a database error discards it; success leaves the grid
// on the new row.
bool TfrmCyACtas::btAplicarClick()
{
    if (!FNueva)
        return false;
    TdmMain &dm = *dmMain();
    // Drops the capture: once FNueva is unset, muestraEstado fills the panel again from the grid's
    // row, if there is one.
    const auto descarta = [this] {
        FNueva = false;
        dependencias();
        muestraEstado();
    };
    DepositosRetiros::Operacion op;
    op.tipo = cbTipo->currentData().toString();
    op.divisa = cbCuenta->currentData().toInt();
    // Text that is not a number gives 0, and so does "1,500" with its comma; the test for a
    // quantity above zero then stops it.
    op.cantidad = edCantidad->text().toDouble();
    op.cotizacion = edCotizacion->isVisible() ? edCotizacion->text().toDouble() : 1.0;
    op.fecha = CampoFecha::Lee(edFecha);
    op.hora = FHora;
    op.claveConcepto = cbConcepto->currentData().toString();
    op.observaciones = edObservaciones->text().toUpper();
    op.numeroCheque = edCheque->text();
    op.claveCliente = FClaveCliente;
    // The codes match the ones muestraOperacion reads back, where any code other than "F" or "B"
    // checks optDiversos.
    op.forma = optCaja->isChecked()     ? QStringLiteral("F")
               : optCuenta->isChecked() ? QStringLiteral("B")
                                        : QStringLiteral("P");
    // -1 stands for no selection. Reading the data of an empty selection would give 0, which is a
    // number dependencias uses for a currency.
    op.divisaRel = cbDivisaRel->currentIndex() < 0 ? -1 : cbDivisaRel->currentData().toInt();
    op.divisaComplemento = cbCuentaCompl->currentIndex() < 0 ? -1 : cbCuentaCompl->currentData().toInt();
    if (cbCuenta->currentIndex() < 0 || op.cantidad <= 0) {
        apoyo::advierte(QStringLiteral("Debe indicar la Cuenta y la Cantidad."));
        return false;
    }
    try {
        // Group and bank are not captured; they are looked up from the chosen account, so they
        // agree with it.
        op.claveGrupo = grupoDe(op.divisa);
        op.numeroBanco = int(dm.dbMain()
                                 .scalar(QStringLiteral("SELECT NumeroBanco FROM tCuentas WHERE NumEmp = ? AND "
                                                        "NumeroDivisa = ?"),
                                         {dm.EmpresaActiva, op.divisa}, QStringLiteral("tCuentas"))
                                 .toInt());
        QString rechazo = FechaOperacion::Rechazo(dm, op.fecha);
        if (!rechazo.isEmpty()) {
            // Here each refusal says the row goes; the closed day's sentence runs on into it.
            if (rechazo == FechaOperacion::DiaCerrado())
                rechazo.back() = u',';
            Peticiones::AvisoControl(rechazo + QStringLiteral("\r\rEl registro será eliminado."));
            descarta();
            return false;
        }
        // Asked only once the date is accepted, so nobody has to authorize an operation that would
        // be refused anyway.
        if (!Peticiones::AutorizaAplicar(dm, preguntas)) {
            descarta();
            return false;
        }
        // Nothing above fills op.folio, so the IrA that follows success depends on the folio
        // Aplica leaves in op.
        const auto r = DepositosRetiros::Aplica(dm, op);
        // Only the complement is missing, so the capture stays open and the focus goes to the list
        // that has to be filled.
        if (r == DepositosRetiros::Resultado::FaltaDivisaRel || r == DepositosRetiros::Resultado::FaltaCuentaCompl) {
            apoyo::advierte(DepositosRetiros::Mensaje(r));
            (r == DepositosRetiros::Resultado::FaltaDivisaRel ? cbDivisaRel : cbCuentaCompl)->setFocus();
            return false;
        }
        if (r != DepositosRetiros::Resultado::Aplicada) {
            if (r == DepositosRetiros::Resultado::ConceptoResultados)
                Peticiones::AvisoControl(DepositosRetiros::Mensaje(r));
            else
                apoyo::advierte(DepositosRetiros::Mensaje(r));
            descarta();
            return false;
        }
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        descarta();
        return false;
    }
    // Cleared before the reload, so that row changes during recarga and IrA can already show saved
    // rows in the panel.
    FNueva = false;
    recarga();
    ListaOperaciones::IrA(m_modelo, grid, op.tipo, op.folio);
    dependencias();
    muestraEstado();
    btNuevo->setFocus();
    return true;
}

void TfrmCyACtas::btCancelarClick()
{
    if (FNueva)
        return;
    const auto op = actual();
    if (!op)
        return;
    TdmMain &dm = *dmMain();
    try {
        // Only the date and the two flags of the operation are handed to the check.
        MovtosCaja::Movimiento m;
        m.fecha = op->fecha;
        m.cancelado = op->cancelado;
        m.sistema = op->sistema;
        const QString rechazo = MovtosCaja::RechazoCancelacion(dm, m);
        if (!rechazo.isEmpty()) {
            // Refusals about a closed day go out as a control notice, the others as a warning. The
            // second test goes by the wording, so changing that text also changes which kind is
            // shown.
            if (rechazo == FechaOperacion::DiaCerrado() || rechazo.contains(QStringLiteral("día Cerrado")))
                Peticiones::AvisoControl(rechazo);
            else
                apoyo::advierte(rechazo);
            return;
        }
        if (dm.EstaProcesada(op->folio, op->tipo, QStringLiteral("No es posible cancelar la Operación")))
            return;
        // The reason is asked last, after the checks that can refuse, and leaving it out cancels
        // nothing.
        const auto motivo = Peticiones::MotivoCancelacion(dm, preguntas);
        if (!motivo)
            return;
        DepositosRetiros::Cancela(dm, *op, *motivo);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    recarga();
    ListaOperaciones::IrA(m_modelo, grid, op->tipo, op->folio);
    muestraEstado();
}

namespace {
// Sums up the state for ImpresionCuentas::Rechazo. A capture counts as an operation even when the
// grid has no row, with capturando telling the two cases apart; folio and type then come from the
// grid's row, if any, not from the capture.
ImpresionCuentas::Seleccion seleccion(bool nueva, const std::optional<DepositosRetiros::Operacion> &op)
{
    ImpresionCuentas::Seleccion s;
    s.hayOperacion = op.has_value() || nueva;
    s.capturando = nueva;
    if (op) {
        s.folio = op->folio;
        s.tipo = op->tipo;
        s.cancelado = op->cancelado;
    }
    return s;
}
} // namespace

void TfrmCyACtas::btComprobanteClick()
{
    const auto op = actual();
    // The later use of *op relies on Rechazo returning a text whenever there is no saved
    // operation, also during a capture, when hayOperacion is true though op may be empty. The
    // cheque and voucher methods lean on the same rule.
    const QString rechazo = ImpresionCuentas::Rechazo(ImpresionCuentas::Impresion::Comprobante, seleccion(FNueva, op));
    if (!rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        return;
    }
    ImpresionCuentas::ImprimeComprobante(*dmMain(), *op, dmMain()->NombreEmpresaActiva);
}

void TfrmCyACtas::btImpChequeClick()
{
    auto op = actual();
    const QString rechazo = ImpresionCuentas::Rechazo(ImpresionCuentas::Impresion::Cheque, seleccion(FNueva, op));
    if (!rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        return;
    }
    ImpresionCuentas::ImprimeCheque(*dmMain(), *op);
    // Reads the rows again after printing, so that a change to the stored operation reaches the
    // grid and lbEstado.
    recarga();
    ListaOperaciones::IrA(m_modelo, grid, op->tipo, op->folio);
    muestraEstado();
    grid->setFocus();
}

void TfrmCyACtas::btPolChequeClick()
{
    const auto op = actual();
    const QString rechazo = ImpresionCuentas::Rechazo(ImpresionCuentas::Impresion::Poliza, seleccion(FNueva, op));
    if (!rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        return;
    }
    // When the voucher is not shown the focus moves to the cheque button.
    if (!ImpresionCuentas::MuestraPoliza(*dmMain(), *op, archivoPdf))
        btImpCheque->setFocus();
}

void TfrmCyACtas::btBuscarFolioClick()
{
    const auto folio = ListaOperaciones::FolioTecleado(edFolio);
    if (!folio)
        return;
    // The same folio number can stand for a deposit and for a withdrawal, so the option supplies
    // the type: 25 with optDeposito checked looks for "I" 25.
    ListaOperaciones::IrA(m_modelo, grid, optDeposito->isChecked() ? QStringLiteral("I") : QStringLiteral("E"), *folio);
    muestraEstado();
}

void TfrmCyACtas::btBuscarUsuarioClick()
{
    if (!FNueva)
        return;
    const QString texto = edBuscaUsuario->text();
    // Emptied once the text is copied, so after a successful search the next Enter in this box
    // moves on instead of searching again.
    edBuscaUsuario->clear();
    const QString clave = buscaUsuario() ? buscaUsuario()(this, texto) : QString();
    // An uninstalled search and a search with no choice end alike: a beep, the focus back in the
    // box, and any customer found earlier in this capture is kept.
    if (clave.isEmpty()) {
        QApplication::beep();
        edBuscaUsuario->setFocus();
        return;
    }
    FClaveCliente = clave;
}
