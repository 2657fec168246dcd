/*
 * Runs the dialog where a movement on a transfer company's account is typed, applied and
 * cancelled, under a grid of the movements not yet processed. FNueva is the state the handlers
 * turn on: while true the panel edits a new row, while false it shows the row the grid stands on,
 * read through actual(). btNuevoClick starts m_nuevo, the option handlers set its kind, leeCampos
 * joins it with the typed fields, and btActualizaClick hands the result to Bonificaciones for the
 * checks and the writes. After an apply or a cancellation, recarga reads the grid again and
 * MuestraStatus redraws the panel.
 */
#include "orders/bonifs.h"

#include "cash/campofecha.h"
#include "cash/listaoperaciones.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "orders/bonificaciones.h"
#include "orders/listasenvios.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

using Bonificaciones::Clase;
using EdoCompany::Movimiento;

namespace {

// The text of the grid's TipoOperacion column. The switch has no default, so a compiler that warns
// on unhandled enum values points here when a kind is added; a value outside the enum gives an
// empty text.
QString textoClase(Clase c)
{
    switch (c) {
    case Clase::Bonificacion:
        return QStringLiteral("Bonificación");
    case Clase::DiferenciaCambiaria:
        return QStringLiteral("Util. Dif. Cam.");
    case Clase::Comision:
        return QStringLiteral("Comisión");
    }
    return {};
}

} // namespace

TfrmBonifs::TfrmBonifs(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBonifs"));
    setWindowTitle(QStringLiteral("Bonificaciones y Comisiones de Compañías de Envío de Dinero"));
    // Closing the dialog deletes it, so it has to be created with new, and a pointer kept to it is
    // dangling once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);
    grid = new QTableView(this);
    ListaOperaciones::PreparaRejilla(grid);
    principal->addWidget(grid, 1);
    principal->addLayout(apoyo::barraNavegacion(this, grid, true));
    // The button is looked up by object name among the children, so this must follow the creation
    // of the navigation bar. It may be null, and its later uses check for that.
    nbCancel = findChild<QPushButton *>(QStringLiteral("nbCancel"));
    creaDatos();
    principal->addWidget(pnDatos);
    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btActualiza = apoyo::boton(this, QStringLiteral("Aplica&r"), QStringLiteral("btActualiza"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    btCambUsuario = apoyo::boton(this, QStringLiteral("&z"), QStringLiteral("btCambUsuario"));
    btCambUsuario->setToolTip(QStringLiteral("Cambiar de Persona"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btNuevo, btActualiza, btCancelar, btCambUsuario, btCerrar}));
    for (QWidget *w : std::initializer_list<QWidget *>{btNuevo, btActualiza, btCancelar})
        w->setProperty("tag", 2);
    btCambUsuario->setProperty("tag", -1);
    btCerrar->setProperty("tag", -1);

    connect(btNuevo, &QPushButton::clicked, this, &TfrmBonifs::btNuevoClick);
    connect(btActualiza, &QPushButton::clicked, this, &TfrmBonifs::btActualizaClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmBonifs::btCancelarClick);
    connect(btCambUsuario, &QPushButton::clicked, this, &TfrmBonifs::btCambUsuarioClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    if (nbCancel)
        connect(nbCancel, &QPushButton::clicked, this, &TfrmBonifs::abandona);

    // The lists are filled before the movements are opened: abreMovimientos selects the first row,
    // and showing that row looks up its company and currency in the two combos.
    llenaListas();
    abreMovimientos();
    dmMain()->AplicaNivelAcceso(this, dmMain()->NivelEmpActual);
    // Selecting the first row has already drawn the panel when there are rows. This call covers
    // the empty grid, where no row change is signalled and the panel would otherwise stay enabled.
    MuestraStatus();
    adjustSize();
}

// Defined here and not in the header because m_movtos is a unique_ptr to db::Dataset, which the
// header only declares; destroying it needs the complete type.
TfrmBonifs::~TfrmBonifs() = default;

void TfrmBonifs::creaDatos()
{
    pnDatos = new QWidget(this);
    pnDatos->setObjectName(QStringLiteral("pnDatos"));
    auto *datos = new QGridLayout(pnDatos);
    // Makes an edit of the panel with its name, its tag and this dialog as event filter, which is
    // what lets Enter move on from it in eventFilter.
    const auto edicion = [this](const QString &nombre) {
        auto *ed = new QLineEdit(pnDatos);
        ed->setObjectName(nombre);
        ed->setProperty("tag", 2);
        ed->installEventFilter(this);
        return ed;
    };
    edFecha = edicion(QStringLiteral("edFecha"));
    // In a Qt mask 9 is a required digit and 0 an optional one, so day and month need both digits
    // while the year may be left short. Blanks show as an underscore.
    edFecha->setInputMask(QStringLiteral("99/99/0000;_"));
    btFecha = apoyo::boton(pnDatos, QStringLiteral("..."), QStringLiteral("btFecha"));
    cbCompany = new QComboBox(pnDatos);
    cbCompany->setObjectName(QStringLiteral("cbCompany"));
    btCompanias = apoyo::boton(pnDatos, QStringLiteral("C&ompañías..."), QStringLiteral("btCompanias"));
    auto *tipo = new QGroupBox(QStringLiteral("Tipo de Operación"), pnDatos);
    auto *opciones = new QVBoxLayout(tipo);
    optBonif = new QRadioButton(QStringLiteral("&Bonificación"), tipo);
    optBonif->setObjectName(QStringLiteral("optBonif"));
    optDiferencial = new QRadioButton(QStringLiteral("&Util. o Perdida por Dif. Cambiaria"), tipo);
    optDiferencial->setObjectName(QStringLiteral("optDiferencial"));
    optComision = new QRadioButton(QStringLiteral("Co&misión"), tipo);
    optComision->setObjectName(QStringLiteral("optComision"));
    for (QRadioButton *o : {optBonif, optDiferencial, optComision}) {
        opciones->addWidget(o);
        o->setProperty("tag", 2);
        o->installEventFilter(this);
    }
    cbDivisas = new QComboBox(pnDatos);
    cbDivisas->setObjectName(QStringLiteral("cbDivisas"));
    for (QWidget *w : std::initializer_list<QWidget *>{cbCompany, cbDivisas, btFecha, btCompanias}) {
        w->setProperty("tag", 2);
        w->installEventFilter(this);
    }
    edCantidad = edicion(QStringLiteral("edCantidad"));
    edCotizacion = edicion(QStringLiteral("edCotizacion"));
    edObservaciones = edicion(QStringLiteral("edObservaciones"));
    edObservaciones->setMaxLength(60);
    lbImporte = new QLabel(pnDatos);
    lbImporte->setObjectName(QStringLiteral("lbImporte"));
    lbStatus = new QLabel(pnDatos);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setMinimumWidth(160);

    // f is the current grid row and moves on with the last widget of a row. The kind box takes
    // rows 0 to 3 of column 2 (date, company, currency, amount), which leaves that column free in
    // row 4 for the Importe label. A row added above the rate means a longer span here.
    int f = 0;
    const auto conBoton = [&](QWidget *w, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->addWidget(w, 1);
        h->addWidget(b);
        datos->addLayout(h, f, 1);
    };
    datos->addWidget(new QLabel(QStringLiteral("Fecha:"), pnDatos), f, 0);
    conBoton(edFecha, btFecha);
    datos->addWidget(tipo, f, 2, 4, 1);
    datos->addWidget(lbStatus, f++, 3);
    datos->addWidget(new QLabel(QStringLiteral("Compañía:"), pnDatos), f, 0);
    conBoton(cbCompany, btCompanias);
    ++f;
    datos->addWidget(new QLabel(QStringLiteral("Divisa:"), pnDatos), f, 0);
    datos->addWidget(cbDivisas, f++, 1);
    datos->addWidget(new QLabel(QStringLiteral("Cantidad:"), pnDatos), f, 0);
    datos->addWidget(edCantidad, f++, 1);
    datos->addWidget(new QLabel(QStringLiteral("Cotización:"), pnDatos), f, 0);
    datos->addWidget(edCotizacion, f, 1);
    datos->addWidget(new QLabel(QStringLiteral("Importe:"), pnDatos), f, 2);
    datos->addWidget(lbImporte, f++, 3);
    datos->addWidget(new QLabel(QStringLiteral("Obser.:"), pnDatos), f, 0);
    datos->addWidget(edObservaciones, f++, 1, 1, 3);

    auto *grupo = new QButtonGroup(this);
    for (QRadioButton *o : {optBonif, optDiferencial, optComision})
        grupo->addButton(o);
    // clicked and activated answer to the user alone, so filling the panel from a saved row does
    // not run these handlers. For the same reason, code that changes the currency itself has to
    // call AjustaCotizacion afterwards.
    connect(optBonif, &QRadioButton::clicked, this, &TfrmBonifs::optBonifClick);
    connect(optDiferencial, &QRadioButton::clicked, this, &TfrmBonifs::optDiferencialClick);
    connect(optComision, &QRadioButton::clicked, this, &TfrmBonifs::optComisionClick);
    connect(cbDivisas, &QComboBox::activated, this, &TfrmBonifs::AjustaCotizacion);
    // textChanged, unlike textEdited, also fires on setText, so the amount follows a rate written
    // by AjustaCotizacion as well as one typed.
    for (QLineEdit *ed : {edCantidad, edCotizacion})
        connect(ed, &QLineEdit::textChanged, this, &TfrmBonifs::muestraImporte);
    connect(btFecha, &QPushButton::clicked, this, &TfrmBonifs::btFechaClick);
    connect(btCompanias, &QPushButton::clicked, this, [this] { ListasEnvios::AbreCatalogo(this, cbCompany); });
}

void TfrmBonifs::llenaListas()
{
    ListasEnvios::LlenaCompanias(cbCompany);
    ListasEnvios::LlenaDivisas(cbDivisas);
}

void TfrmBonifs::abreMovimientos()
{
    TdmMain &dm = *dmMain();
    m_movtos = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tInEgCompany")));
    // The rows of the active company not yet processed, of the three kinds handled here. The
    // concept ConceptoEnvios counts only together with type I, while the commission and exchange
    // difference concepts are taken with whatever type they carry. The cancelled mark is not part
    // of the filter, so being cancelled does not by itself take a row out of the grid.
    m_movtos->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                        ((db::Filter::eq(QStringLiteral("Tipo"), QStringLiteral("I")) &&
                          db::Filter::eq(QStringLiteral("ClaveConcepto"), EdoCompany::ConceptoEnvios)) ||
                         db::Filter::in(QStringLiteral("ClaveConcepto"),
                                        {EdoCompany::ConceptoComision, EdoCompany::ConceptoDifCambio})) &&
                        db::Filter::eq(QStringLiteral("Procesado"), false));
    m_movtos->addLookupField(ListasEnvios::Columna(QStringLiteral("Compania"), {QStringLiteral("NumeroCompany")},
                                                   QStringLiteral("tBancos"), {QStringLiteral("NumeroBanco")},
                                                   QStringLiteral("Banco")));
    m_movtos->addLookupField(ListasEnvios::Columna(QStringLiteral("Divisa"), {QStringLiteral("NumeroDivisa")},
                                                   QStringLiteral("tDivisas"), {QStringLiteral("NumeroDivisa")},
                                                   QStringLiteral("Divisa")));
    m_movtos->addCalcField(db::ColumnDef::of(QStringLiteral("Importe"), db::FieldType::Double));
    m_movtos->addCalcField(db::ColumnDef::of(QStringLiteral("TipoOperacion"), db::FieldType::Text));
    // Works out the two calculated columns from the row's own fields. The temporary movement
    // carries just the amount and the rate, so Importe must go on depending on those two alone for
    // the grid to be right.
    m_movtos->events.calcFields = [](db::Dataset &d) {
        Movimiento m;
        m.cantidad = d.number(QStringLiteral("Cantidad"));
        m.cotizacion = d.number(QStringLiteral("Cotizacion"));
        d.setValue(QStringLiteral("Importe"), Bonificaciones::Importe(m));
        d.setValue(QStringLiteral("TipoOperacion"),
                   textoClase(Bonificaciones::ClaseDe(d.text(QStringLiteral("ClaveConcepto")))));
    };
    m_modelo = new db::DatasetModel(*m_movtos, this);
    m_modelo->setColumns(
        {QStringLiteral("Fecha"), QStringLiteral("Compania"), QStringLiteral("Divisa"), QStringLiteral("Cantidad"),
         QStringLiteral("Cotizacion"), QStringLiteral("Importe"), QStringLiteral("TipoOperacion")},
        {QStringLiteral("Fecha"), QStringLiteral("Compañía"), QStringLiteral("Divisa"), QStringLiteral("Cantidad"),
         QStringLiteral("Cotización"), QStringLiteral("Importe"), QStringLiteral("Tipo Operación")});
    try {
        m_movtos->open();
        m_modelo->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    grid->setModel(m_modelo);
    // The positions count from 0 in the list given to setColumns: 3 is Cantidad, 4 Cotizacion and
    // 5 Importe. Reordering that list means changing these too.
    apoyo::columnaNumerica(grid, 3);
    apoyo::columnaNumerica(grid, 4, 6);
    apoyo::columnaNumerica(grid, 5);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Connected after setModel, because the view gets a new selection model with each model it is
    // given. While a new row is being typed, moving in the grid must not overwrite the panel,
    // hence the test of FNueva.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!FNueva)
            MuestraStatus();
    });
    if (m_modelo->rowCount() > 0)
        grid->selectRow(0);
}

void TfrmBonifs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (geometria::area().height() < 600 && !isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
    btNuevo->setFocus();
}

// The control Enter leads to. With a bonus in pesos the way is company, the checked option,
// currency, amount, observations and apply: the rate is skipped while it is read-only, and the
// currency while it is disabled. The date goes straight to apply. A control without a successor,
// or whose successor is disabled, leads to btCerrar.
QWidget *TfrmBonifs::siguiente(QWidget *desde) const
{
    QWidget *destino = nullptr;
    if (desde == edFecha || desde == edObservaciones)
        destino = btActualiza;
    else if (desde == cbCompany)
        destino = optBonif->isChecked() ? optBonif : optDiferencial->isChecked() ? optDiferencial : optComision;
    else if (desde == optBonif || desde == optDiferencial || desde == optComision)
        destino = cbDivisas->isEnabled() ? static_cast<QWidget *>(cbDivisas) : edCantidad;
    else if (desde == cbDivisas)
        destino = edCantidad;
    else if (desde == edCantidad)
        destino = edCotizacion->isReadOnly() ? edObservaciones : edCotizacion;
    else if (desde == edCotizacion)
        destino = edObservaciones;
    if (!destino || !destino->isEnabled())
        return btCerrar;
    return destino;
}

bool TfrmBonifs::eventFilter(QObject *objeto, QEvent *evento)
{
    // The two "..." style buttons keep their own Enter. For the other watched controls the key is
    // consumed here; passed on, it could reach QDialog, which answers Enter by clicking the
    // default button.
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento))
        if (auto *w = qobject_cast<QWidget *>(objeto); w && w != btFecha && w != btCompanias) {
            siguiente(w)->setFocus();
            return true;
        }
    return QDialog::eventFilter(objeto, evento);
}

std::optional<Movimiento> TfrmBonifs::actual() const
{
    if (!grid->currentIndex().isValid())
        return std::nullopt;
    // The key is company and number, in the order recarga uses for rowForKey, so element 1 is the
    // movement's number. The row is then read through EdoCompany::Lee, not taken from the grid; a
    // read error is shown and counts as no row.
    const QVariantList clave = m_modelo->keyAt(grid->currentIndex().row());
    if (clave.size() < 2)
        return std::nullopt;
    try {
        return EdoCompany::Lee(*dmMain(), clave.at(1).toInt());
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
        return std::nullopt;
    }
}

// Fills the panel from a saved or a new movement. A company or currency missing from its combo
// gives findData -1, which leaves that combo without a selection.
void TfrmBonifs::muestraMovimiento(const Movimiento &m)
{
    CampoFecha::Pon(edFecha, m.fecha);
    cbCompany->setCurrentIndex(cbCompany->findData(m.numeroCompany));
    const Clase c = Bonificaciones::ClaseDe(m.claveConcepto);
    (c == Clase::Bonificacion          ? optBonif
     : c == Clase::DiferenciaCambiaria ? optDiferencial
                                       : optComision)
        ->setChecked(true);
    cbDivisas->setCurrentIndex(cbDivisas->findData(m.numeroDivisa));
    // A new row with amount 0 shows an empty field ready for typing, while a saved one shows 0.00.
    // FNueva must therefore be set before this is called for a new row.
    edCantidad->setText(m.cantidad == 0 && FNueva ? QString() : QString::number(m.cantidad, 'f', 2));
    edCotizacion->setText(QString::number(m.cotizacion, 'f', 6));
    edObservaciones->setText(m.observaciones);
    // Needed even though setText signals changes: when both texts equal the ones already shown,
    // textChanged does not fire.
    muestraImporte();
}

void TfrmBonifs::muestraImporte()
{
    Movimiento m;
    m.cantidad = edCantidad->text().trimmed().toDouble();
    m.cotizacion = edCotizacion->text().trimmed().toDouble();
    lbImporte->setText(apoyo::formatoN(Bonificaciones::Importe(m)));
}

// Puts the panel in line with FNueva. For a new row it enables the fields and sets the status
// without touching what has been typed; otherwise it disables them and shows the current row, or
// clears the status when there is none.
void TfrmBonifs::MuestraStatus()
{
    pnDatos->setEnabled(FNueva);
    if (nbCancel)
        nbCancel->setEnabled(FNueva);
    if (FNueva) {
        lbStatus->setText(EdoCompany::Estado(true, false, false));
        return;
    }
    const auto m = actual();
    if (!m) {
        lbStatus->clear();
        return;
    }
    muestraMovimiento(*m);
    lbStatus->setText(EdoCompany::Estado(false, m->cancelado, m->sistema));
}

void TfrmBonifs::btNuevoClick()
{
    if (FNueva) {
        btActualiza->setFocus();
        return;
    }
    m_nuevo = Bonificaciones::Nuevo(*dmMain());
    // Set before the calls below, which depend on it: muestraMovimiento leaves the zero amount
    // blank, AjustaCotizacion does nothing without it, and MuestraStatus enables the panel by it.
    // The focus comes last because a disabled control cannot take it.
    FNueva = true;
    cbCompany->setCurrentIndex(-1);
    muestraMovimiento(m_nuevo);
    cbDivisas->setEnabled(true);
    AjustaCotizacion();
    MuestraStatus();
    cbCompany->setFocus();
}

// Drops the new row. Nothing of it has been written yet, so clearing the flag and showing the
// grid's row again is enough.
void TfrmBonifs::abandona()
{
    if (!FNueva)
        return;
    FNueva = false;
    MuestraStatus();
}

void TfrmBonifs::optBonifClick()
{
    if (!FNueva)
        return;
    // The kind lives in m_nuevo, not in the radio buttons: leeCampos starts from that row and
    // never asks which option is checked. Without this call the movement would be applied as its
    // previous kind.
    Bonificaciones::PonClase(m_nuevo, Clase::Bonificacion);
    cbDivisas->setEnabled(true);
    cbDivisas->setFocus();
    AjustaCotizacion();
}

void TfrmBonifs::optDiferencialClick()
{
    if (!FNueva)
        return;
    Bonificaciones::PonClase(m_nuevo, Clase::DiferenciaCambiaria);
    // This kind is held in the currency whose key is 0, with the combo locked. Changing the index
    // from code does not raise activated, so AjustaCotizacion is called by hand to put the rate
    // back to 1.
    cbDivisas->setCurrentIndex(cbDivisas->findData(0));
    cbDivisas->setEnabled(false);
    AjustaCotizacion();
}

void TfrmBonifs::optComisionClick()
{
    if (!FNueva)
        return;
    Bonificaciones::PonClase(m_nuevo, Clase::Comision);
    cbDivisas->setCurrentIndex(cbDivisas->findData(0));
    cbDivisas->setEnabled(false);
    AjustaCotizacion();
}

// Sets the rate that goes with the chosen currency. Currency 1 gets its purchase rate from
// tDivisas and stays editable; another one, or none, gets 1.000000 read-only. Persons with a level
// above 2 keep the field as it stands.
void TfrmBonifs::AjustaCotizacion()
{
    if (!FNueva || dmMain()->NivelEmpActual > 2)
        return;
    const int divisa = cbDivisas->currentIndex() < 0 ? 0 : cbDivisas->currentData().toInt();
    if (divisa == 1) {
        double compra = 0;
        try {
            compra = dmMain()
                         ->dbMain()
                         .scalar(QStringLiteral("SELECT CotizCompra FROM tDivisas WHERE NumeroDivisa = 1"), {},
                                 QStringLiteral("tDivisas"))
                         .toDouble();
        } catch (const db::DbError &e) {
            dmMain()->MuestraErrorBD(e, e.table());
        }
        // With no rate above zero, or after a read error, the field is left empty for typing and
        // not filled with 0.000000.
        edCotizacion->setText(compra > 0 ? QString::number(compra, 'f', 6) : QString());
        edCotizacion->setReadOnly(false);
    } else {
        edCotizacion->setText(QString::number(1.0, 'f', 6));
        edCotizacion->setReadOnly(true);
    }
}

// Copies m_nuevo, which brings the kind, and puts the typed fields over it; m_nuevo itself stays
// unchanged. No company chosen becomes -1, and no currency becomes 0.
Movimiento TfrmBonifs::leeCampos() const
{
    Movimiento m = m_nuevo;
    m.fecha = CampoFecha::Lee(edFecha);
    m.numeroCompany = cbCompany->currentIndex() < 0 ? -1 : cbCompany->currentData().toInt();
    m.numeroDivisa = cbDivisas->currentIndex() < 0 ? 0 : cbDivisas->currentData().toInt();
    m.cantidad = edCantidad->text().trimmed().toDouble();
    // The rate field counts for currency 1 alone. For the others the rate is 1 whatever the field
    // shows, so an amount of 250 is kept at rate 1.
    m.cotizacion = m.numeroDivisa == 1 ? edCotizacion->text().trimmed().toDouble() : 1.0;
    m.observaciones = edObservaciones->text().trimmed();
    return m;
}

void TfrmBonifs::recarga(int numero)
{
    try {
        m_movtos->refresh();
        m_modelo->reload();
        // A number above 0 asks for that movement to be selected. It may no longer pass the
        // filter, and then rowForKey finds nothing and no row is chosen here.
        if (numero > 0) {
            const int fila = m_modelo->rowForKey({dmMain()->EmpresaActiva, numero});
            if (fila >= 0)
                grid->selectRow(fila);
        }
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

bool TfrmBonifs::btActualizaClick()
{
    if (!FNueva)
        return false;
    TdmMain &dm = *dmMain();
    btActualiza->setEnabled(false);
    // Turns the button back on at whichever return ends the method, so a refused or failed apply
    // can be corrected and tried again. FNueva stays true in those cases and the typed fields
    // remain.
    const auto fin = qScopeGuard([this] { btActualiza->setEnabled(true); });
    Movimiento m = leeCampos();
    try {
        if (const auto r = Bonificaciones::RechazoAplicar(dm, m)) {
            apoyo::advierte(r.texto);
            using C = Bonificaciones::Rechazo::Campo;
            if (r.campo == C::Cantidad)
                edCantidad->setFocus();
            else if (r.campo == C::Compania)
                cbCompany->setFocus();
            else if (r.campo == C::Fecha)
                edFecha->setFocus();
            return false;
        }
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Generando Movimientos..."));
    const bool aplicada = Bonificaciones::Aplica(dm, m, QTime::currentTime());
    progreso->close();
    if (!aplicada) {
        QApplication::beep();
        apoyo::advierte(Bonificaciones::FallaAplicar());
        return false;
    }
    // Cleared before recarga, because selecting the applied row signals a row change that is
    // ignored while FNueva is true. The number comes from m, the local copy that Aplica completed;
    // m_nuevo does not have it.
    FNueva = false;
    recarga(m.numero);
    MuestraStatus();
    DialogService::actual().mensaje(QStringLiteral("La Operación se Aplicó correctamente."), TipoMensaje::Informacion);
    btNuevo->setFocus();
    return true;
}

void TfrmBonifs::btCancelarClick()
{
    if (FNueva)
        return;
    if (m_modelo->rowCount() == 0) {
        apoyo::advierte(QStringLiteral("No existen operaciones para Cancelar."));
        btCerrar->setFocus();
        return;
    }
    const auto m = actual();
    if (!m)
        return;
    TdmMain &dm = *dmMain();
    // The checks go from the row's own state to the day close, then to the person's level, and the
    // confirmation comes last, so nobody is asked to authorize or confirm a cancellation already
    // known to be refused.
    try {
        if (const QString rechazo = Bonificaciones::RechazoCancelar(dm, *m); !rechazo.isEmpty()) {
            apoyo::advierte(rechazo);
            return;
        }
        if (dm.EstaProcesada(m->folio, m->tipo, QStringLiteral("No es posible Cancelar la Operación")))
            return;
        // Persons of level 0 or 1 go on directly. From level 2 up somebody of level 0 or 1 has to
        // authorize: an answer of 1 passes, while 2, a refused request or the initial -1 ends here
        // with the warning.
        if (dm.NivelEmpActual >= 2) {
            int nivel = -1;
            QString motivo;
            if (!preguntas.autoriza(QStringLiteral("Cancelar una Operación."), false, nivel, motivo) || nivel < 0 ||
                nivel > 1) {
                apoyo::advierte(QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán "
                                               "autorizadas a Cancelar Operaciones."));
                return;
            }
        }
        const QString compania = dm.dbMain()
                                     .scalar(QStringLiteral("SELECT Banco FROM tBancos WHERE NumeroBanco = ?"),
                                             {m->numeroCompany}, QStringLiteral("tBancos"))
                                     .toString();
        if (!DialogService::actual().confirma(
                QStringLiteral("¿Está seguro de querer CANCELAR la Operación seleccionada\rde la Compañía: ") +
                compania))
            return;
        TfrmMensaje *progreso = frmMensaje();
        progreso->MuestraMensaje(QStringLiteral("Cancelando Movimientos..."));
        // The progress window is closed before the error goes on to the outer catch, so it does
        // not stay open behind the message.
        try {
            Bonificaciones::Cancela(dm, *m);
        } catch (...) {
            progreso->close();
            throw;
        }
        progreso->close();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    recarga(m->numero);
    MuestraStatus();
    DialogService::actual().mensaje(QStringLiteral("La Operación se Canceló correctamente."), TipoMensaje::Informacion);
}

void TfrmBonifs::btFechaClick()
{
    if (!FNueva)
        return;
    // The focus moves on to the amount when a date was picked; otherwise it is left where it is.
    if (CampoFecha::Elige(preguntas, edFecha))
        edCantidad->setFocus();
}

void TfrmBonifs::btCambUsuarioClick()
{
    // A row being typed must be applied or abandoned first, so that it is not begun by one person
    // and applied by another.
    if (FNueva) {
        Peticiones::AvisoControl(QStringLiteral("Debe grabar la Operación actual para poder cambiar de Persona."));
        return;
    }
    Peticiones::CambiaPersona(*dmMain(), preguntas, this);
    MuestraStatus();
}
