/*
 * Lets a person pick a customer, look through that customer's entries in a grid, and record,
 * apply, cancel or print one. FNueva splits the window in two states: while it is true the fields
 * hold a pending entry that exists just in memory, otherwise they mirror the stored entry under
 * the grid's current row. MuestraStatus brings fields and status text in line with that state, so
 * it follows each change of customer, row or entry. Abre has to succeed first, since it creates
 * the dataset and model the rest relies on; applying and cancelling go through CuentasClientes,
 * after which CargaOperaciones reads the list again.
 */
#include "cash/cyacltes.h"

#include "cash/campofecha.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using CuentasClientes::Entrada;

namespace {

const QString kEntradas = QStringLiteral("tIngEgrCltes");

// With `largo` at 0 the field keeps the default length limit of QLineEdit; the parent owns the
// widget.
QLineEdit *campo(QWidget *padre, const QString &nombre, int largo = 0)
{
    auto *ed = new QLineEdit(padre);
    ed->setObjectName(nombre);
    if (largo > 0)
        ed->setMaxLength(largo);
    return ed;
}

} // namespace

// The function-local static is one slot shared by every instance of the window, and the reference
// lets the program assign to it. It starts out empty, so callers must test it before calling it.
std::function<QString(QWidget *, const QString &)> &TfrmCyACltes::buscaUsuario()
{
    static std::function<QString(QWidget *, const QString &)> f;
    return f;
}

// Builds and wires the widgets without touching the database; loading waits for showEvent.
// WA_DeleteOnClose makes Qt delete the window once it closes, so it must be created on the heap
// and no pointer to it kept past that point.
TfrmCyACltes::TfrmCyACltes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCyACltes"));
    setWindowTitle(QStringLiteral("Cargos y Abonos a Usuarios Diversos"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(860, 560);
    auto *principal = new QVBoxLayout(this);

    auto *busqueda = new QHBoxLayout;
    edBuscar = campo(this, QStringLiteral("edBuscar"));
    edBuscar->setPlaceholderText(QStringLiteral("Escriba la Identificación o el Apellido del Usuario para buscarlo"));
    btBuscarUsuario = apoyo::boton(this, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBuscarUsuario"));
    busqueda->addWidget(edBuscar, 1);
    busqueda->addWidget(btBuscarUsuario);
    principal->addLayout(busqueda);
    lbCliente = new QLabel(this);
    lbCliente->setObjectName(QStringLiteral("lbCliente"));
    principal->addWidget(lbCliente);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grdMovtos"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    principal->addWidget(grid, 1);

    pnDatos = new QWidget(this);
    pnDatos->setObjectName(QStringLiteral("pnDatos"));
    auto *datos = new QGridLayout(pnDatos);
    optCargo = new QRadioButton(QStringLiteral("Cargo a Usuario &Diverso"), pnDatos);
    optCargo->setObjectName(QStringLiteral("optCargo"));
    optAbono = new QRadioButton(QStringLiteral("&Abono a Usuario Diverso"), pnDatos);
    optAbono->setObjectName(QStringLiteral("optAbono"));
    auto *tipos = new QButtonGroup(this);
    tipos->addButton(optCargo);
    tipos->addButton(optAbono);
    edCantidad = campo(pnDatos, QStringLiteral("edCantidad"));
    edObservaciones = campo(pnDatos, QStringLiteral("edObservaciones"), 60);
    apoyo::mayusculas(edObservaciones);
    edFecha = campo(pnDatos, QStringLiteral("edFecha"));
    // The slashes belong to the mask and stay in text(), so an untouched field reads "//" and not
    // empty. Testing isEmpty() would miss a blank date; the field is read and written through
    // CampoFecha.
    edFecha->setInputMask(QStringLiteral("99/99/0000;_"));
    btFecha = apoyo::boton(pnDatos, QStringLiteral("..."), QStringLiteral("btFecha"));
    datos->addWidget(optCargo, 0, 0);
    datos->addWidget(optAbono, 0, 1);
    datos->addWidget(new QLabel(QStringLiteral("Cantidad:"), pnDatos), 1, 0);
    datos->addWidget(edCantidad, 1, 1);
    datos->addWidget(new QLabel(QStringLiteral("Fecha:"), pnDatos), 1, 2);
    datos->addWidget(edFecha, 1, 3);
    datos->addWidget(btFecha, 1, 4);
    datos->addWidget(new QLabel(QStringLiteral("Observaciones:"), pnDatos), 2, 0);
    datos->addWidget(edObservaciones, 2, 1, 1, 4);
    principal->addWidget(pnDatos);

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    principal->addWidget(lbStatus);

    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btActualiza = apoyo::boton(this, QStringLiteral("Aplica&r"), QStringLiteral("btActualiza"));
    btImprimir = apoyo::boton(this, QStringLiteral("&Imp. Comprobante"), QStringLiteral("btImprimir"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    // The caption exists for its Alt+Z shortcut; the tooltip is what tells the person what the
    // button does.
    btCambUsuario = apoyo::boton(this, QStringLiteral("&z"), QStringLiteral("btCambUsuario"));
    btCambUsuario->setToolTip(QStringLiteral("Cambiar de Persona"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btNuevo, btActualiza, btImprimir, btCancelar, btCambUsuario, btCerrar}));
    // Level 3 only looks.
    for (QWidget *w : std::initializer_list<QWidget *>{btNuevo, btActualiza, btCancelar, pnDatos})
        w->setProperty("tag", 2);

    connect(btNuevo, &QPushButton::clicked, this, &TfrmCyACltes::btNuevoClick);
    connect(btActualiza, &QPushButton::clicked, this, &TfrmCyACltes::btActualizaClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmCyACltes::btCancelarClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmCyACltes::btImprimirClick);
    connect(btBuscarUsuario, &QPushButton::clicked, this, &TfrmCyACltes::btBuscarUsuarioClick);
    connect(btFecha, &QPushButton::clicked, this, &TfrmCyACltes::btFechaClick);
    connect(btCambUsuario, &QPushButton::clicked, this, &TfrmCyACltes::btCambUsuarioClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    // Choosing the type moves on to the amount while an entry is being typed; FPoniendoOpcion
    // keeps the focus still when the window itself sets the option.
    for (QRadioButton *o : {optCargo, optAbono})
        connect(o, &QRadioButton::clicked, this, [this] {
            if (!FPoniendoOpcion && FNueva)
                edCantidad->setFocus();
        });
    // eventFilter recognises these six by pointer, so a field added to the Enter sequence has to
    // be listed here as well as handled there.
    for (QWidget *w :
         std::initializer_list<QWidget *>{optCargo, optAbono, edCantidad, edObservaciones, edFecha, edBuscar})
        w->installEventFilter(this);
}

// Defined here and not in the header because unique_ptr needs the complete db::Dataset to destroy
// it, and the header just forward-declares that class.
TfrmCyACltes::~TfrmCyACltes() = default;

void TfrmCyACltes::showEvent(QShowEvent *event)
{
    // The exchange sets FAbierta on the first show, so hiding and showing the window again does
    // not run Abre twice. When Abre fails, the zero timer puts off the close until control is back
    // in the event loop, after the show event has finished.
    QDialog::showEvent(event);
    if (!std::exchange(FAbierta, true) && !Abre())
        QTimer::singleShot(0, this, &QWidget::close);
}

// Order matters: the dataset gets its calculated fields, the model wraps it, the grid takes the
// model, and then eligeCliente opens the data. It returns false, with the reason already shown, on
// a database error or an empty catalogue, leaving m_entradas and m_modelo null.
bool TfrmCyACltes::Abre()
{
    TdmMain &dm = *dmMain();
    std::optional<CuentasClientes::Cliente> primero;
    try {
        primero = CuentasClientes::PrimerCliente(dm);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    if (!primero) {
        DialogService::actual().mensaje(QStringLiteral("No existen Usuarios para utilizar esta opción."),
                                        TipoMensaje::Advertencia);
        return false;
    }
    // Kept so that btNuevoClick can tell the customer the window opened on from one the person
    // searched for.
    FPrimerCliente = primero->clave;
    m_entradas = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(kEntradas));
    m_entradas->addCalcField(db::ColumnDef::text(QStringLiteral("TipoTxt"), 25));
    m_entradas->addCalcField(db::ColumnDef::of(QStringLiteral("Importe"), db::FieldType::Double));
    // Neither value is stored in the table; both are worked out from the row. A Cantidad of 150.25
    // at a Cotizacion of 2 shows an Importe of 300.5.
    m_entradas->events.calcFields = [](db::Dataset &d) {
        d.setValue(QStringLiteral("TipoTxt"), CuentasClientes::TipoTxt(d.text(QStringLiteral("Tipo"))));
        d.setValue(QStringLiteral("Importe"),
                   d.number(QStringLiteral("Cantidad")) * d.number(QStringLiteral("Cotizacion")));
    };
    m_modelo = new db::DatasetModel(*m_entradas, this);
    grid->setModel(m_modelo);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Connected after setModel, because that call gives the view its selection model. Moving to
    // another row abandons a pending entry before MuestraStatus fills the fields from the row.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (FNueva)
            descartaNueva();
        MuestraStatus();
    });
    eligeCliente(*primero);
    // The MuestraStatus that follows has the last word on pnDatos, which must stay disabled until
    // an entry is being typed, whatever the access level grants.
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
    MuestraStatus();
    return true;
}

// Switching customer drops a pending entry without asking. FNueva is cleared before the load
// because MuestraStatus, called from there, would otherwise stop at PENDIENTE and not show the new
// customer's first entry.
void TfrmCyACltes::eligeCliente(const CuentasClientes::Cliente &c)
{
    FCliente = c;
    // An empty surname leaves doubled or trailing blanks in the description; simplified() removes
    // them.
    lbCliente->setText(c.descripcion().simplified());
    FNueva = false;
    CargaOperaciones();
}

// The filter is rebuilt on each load, so a changed customer or day close takes effect; the first
// load opens the dataset and later ones refresh it. It does nothing until Abre has created the
// dataset and a customer is chosen.
void TfrmCyACltes::CargaOperaciones()
{
    if (!m_entradas || !FCliente)
        return;
    TdmMain &dm = *dmMain();
    try {
        m_entradas->setFilter(CuentasClientes::FiltroEntradas(dm, FCliente->clave));
        if (!m_entradas->isOpen())
            m_entradas->open();
        else
            m_entradas->refresh();
        m_modelo->setColumns(
            {QStringLiteral("Folio"), QStringLiteral("TipoTxt"), QStringLiteral("Fecha"), QStringLiteral("Cantidad"),
             QStringLiteral("Cotizacion"), QStringLiteral("Importe"), QStringLiteral("Concepto")},
            {QStringLiteral("Folio"), QStringLiteral("Tipo. Op."), QStringLiteral("Fecha"), QStringLiteral("Cantidad"),
             QStringLiteral("Cotización"), QStringLiteral("Importe"), QStringLiteral("Observaciones")});
        m_modelo->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kEntradas);
    }
    // The first row becomes current after each load, so a caller that wants another row must
    // select it afterwards. The explicit MuestraStatus also covers an empty list, where no row
    // change arrives to clear the fields.
    if (m_modelo->rowCount() > 0)
        grid->setCurrentIndex(m_modelo->index(0, 0));
    MuestraStatus();
}

bool TfrmCyACltes::hayEntradas() const
{
    return m_modelo && m_modelo->rowCount() > 0;
}

// Takes the folio from the model's key, whose parts are company and folio, and reads the entry
// from the database again instead of trusting the grid's copy. Each call is therefore a query.
// Nothing comes back without a current row, when the entry is gone, or after a database error,
// which is shown here.
std::optional<Entrada> TfrmCyACltes::actual() const
{
    if (!m_modelo || !grid->currentIndex().isValid())
        return std::nullopt;
    const QVariantList clave = m_modelo->keyAt(grid->currentIndex().row());
    if (clave.size() < 2)
        return std::nullopt;
    try {
        return CuentasClientes::Lee(*dmMain(), clave.at(1).toInt());
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, kEntradas);
        return std::nullopt;
    }
}

// Any type other than "E" is shown as a credit. The amount gets two decimals and no thousands
// separator: 1234.5 appears as "1234.50".
void TfrmCyACltes::muestraEntrada(const Entrada &e)
{
    FPoniendoOpcion = true;
    (e.tipo == u"E" ? optCargo : optAbono)->setChecked(true);
    FPoniendoOpcion = false;
    edCantidad->setText(QString::number(e.cantidad, 'f', 2));
    edObservaciones->setText(e.concepto);
    CampoFecha::Pon(edFecha, e.fecha);
}

// Each call also empties the search box, so its text must be read beforehand.
void TfrmCyACltes::MuestraStatus()
{
    edBuscar->clear();
    pnDatos->setEnabled(FNueva && dmMain()->NivelEmpActual <= 2);
    // Returning here protects what the person has typed; going on would overwrite it with the
    // entry of the current row.
    if (FNueva) {
        lbStatus->setText(QStringLiteral("PENDIENTE"));
        return;
    }
    const std::optional<Entrada> e = actual();
    if (!e) {
        lbStatus->clear();
        edCantidad->clear();
        edObservaciones->clear();
        return;
    }
    muestraEntrada(*e);
    // Cancelled is tested first, so an entry carrying both marks reads CANCELADO. An applied one
    // written by the system reads "APLICADO - SISTEMA".
    QString t = e->cancelado  ? QStringLiteral("CANCELADO")
                : e->aplicado ? QStringLiteral("APLICADO")
                              : QStringLiteral("PENDIENTE");
    if (e->sistema)
        t += QStringLiteral(" - SISTEMA");
    lbStatus->setText(t);
}

// Leaves the typed values in the fields; the caller follows with MuestraStatus, which replaces
// them.
void TfrmCyACltes::descartaNueva()
{
    FNueva = false;
    habilitaAplicar();
}

// Levels 1 and 2 may apply; at level 3 the button stays disabled, even when the guard in
// btActualizaClick runs this after an attempt.
void TfrmCyACltes::habilitaAplicar()
{
    btActualiza->setEnabled(dmMain()->NivelEmpActual <= 2);
}

void TfrmCyACltes::btNuevoClick()
{
    if (!FCliente)
        return;
    if (FNueva) {
        btActualiza->setFocus();
        return;
    }
    // Abre selects the first customer by itself, so an entry for that one needs a confirmation
    // that it was really meant. Declining leaves FNueva false and goes to the search box.
    if (FCliente->clave == FPrimerCliente &&
        !DialogService::actual().confirma(QStringLiteral("Va a registrar una operación con el primer\rUsuario del "
                                                         "Catálogo: ") +
                                          FCliente->descripcion() + QStringLiteral(".") + QStringLiteral("\r\r") +
                                          QStringLiteral("¿ Es correcto ?"))) {
        edBuscar->setFocus();
        return;
    }
    FNueva = true;
    FPoniendoOpcion = true;
    optCargo->setChecked(true);
    FPoniendoOpcion = false;
    edCantidad->clear();
    edObservaciones->clear();
    CampoFecha::Pon(edFecha, QDate::currentDate());
    // Must come before setFocus: it enables pnDatos, and a disabled widget cannot take the focus.
    MuestraStatus();
    optCargo->setFocus();
}

// Builds the entry from the fields, or takes the stored one under the grid, then checks it, asks
// for authorisation and writes it. Each failure returns false with FNueva unchanged, so a pending
// entry stays on screen to be corrected and tried again.
bool TfrmCyACltes::btActualizaClick()
{
    if (!FCliente || !btActualiza->isEnabled())
        return false;
    TdmMain &dm = *dmMain();
    // The disabled button blocks a second apply while the dialogs below are open, since a new call
    // returns at the isEnabled test. The guard restores it on every way out.
    btActualiza->setEnabled(false);
    const auto alFinal = qScopeGuard([this] { habilitaAplicar(); });
    Entrada e;
    if (FNueva) {
        e.claveCliente = FCliente->clave;
        e.tipo = optAbono->isChecked() ? QStringLiteral("I") : QStringLiteral("E");
        e.fecha = CampoFecha::Lee(edFecha);
        double cantidad = 0;
        // Text that is not a number becomes 0, which leaves the refusal to the amount check in
        // RechazoAplicar.
        e.cantidad = apoyo::leeNumero(edCantidad->text(), cantidad) ? cantidad : 0;
        e.concepto = edObservaciones->text().toUpper();
        e.claveEmp = dm.ClaveEmpActual;
    } else if (const std::optional<Entrada> guardada = actual()) {
        e = *guardada;
    } else {
        return false;
    }
    try {
        // The customer's closed month as it stands now.
        if (const auto leido = CuentasClientes::LeeCliente(dm, FCliente->clave))
            FCliente = leido;
        // Checked before the authorisation, so nobody is asked to approve an entry that would be
        // refused anyway.
        const CuentasClientes::Rechazo r = CuentasClientes::RechazoAplicar(dm, e, *FCliente);
        if (!r.vacio()) {
            if (r.aviso)
                Peticiones::AvisoControl(r.texto);
            else
                apoyo::advierte(r.texto);
            using Foco = CuentasClientes::Rechazo::Foco;
            if (r.foco == Foco::Nuevo)
                btNuevo->setFocus();
            else if (r.foco == Foco::Cantidad)
                edCantidad->setFocus();
            else if (r.foco == Foco::Fecha)
                edFecha->setFocus();
            return false;
        }
    } catch (const db::DbError &ex) {
        dm.MuestraErrorBD(ex, ex.table());
        return false;
    }
    if (!Peticiones::AutorizaAplicar(dm, preguntas))
        return false;
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Generando Movimientos..."));
    const bool aplicada = CuentasClientes::Aplica(dm, e, *FCliente, QTime::currentTime(),
                                                  [progreso](const QString &paso) { progreso->PonPaso(paso); });
    progreso->close();
    if (!aplicada) {
        Peticiones::AvisoControl(CuentasClientes::FallaAplicar());
        return false;
    }
    // Cleared before the reload, or the row change it causes would treat the entry just applied as
    // a pending one to discard.
    FNueva = false;
    CargaOperaciones();
    // Aplica has put the new folio in `e`. A negative row means the entry is not in the filtered
    // list, and the first row stays selected.
    const int fila = m_modelo->rowForKey({dm.EmpresaActiva, e.folio});
    if (fila >= 0)
        grid->setCurrentIndex(m_modelo->index(fila, 0));
    MuestraStatus();
    DialogService::actual().mensaje(QStringLiteral("La Operación se Aplicó correctamente."), TipoMensaje::Informacion);
    btNuevo->setFocus();
    return true;
}

// A pending entry has no row to mark, so it is turned away first. Then come the refusal check, the
// reason and the write; giving no reason ends it with nothing changed.
void TfrmCyACltes::btCancelarClick()
{
    if (!FCliente)
        return;
    TdmMain &dm = *dmMain();
    if (FNueva) {
        apoyo::advierte(QStringLiteral("Debe grabar la Operación para poder Cancelarla."));
        btActualiza->setFocus();
        return;
    }
    const std::optional<Entrada> e = actual();
    if (!hayEntradas() || !e) {
        apoyo::advierte(QStringLiteral("No existen operaciones activas del Usuario: ") + FCliente->descripcion());
        edBuscar->setFocus();
        return;
    }
    try {
        const CuentasClientes::Rechazo r = CuentasClientes::RechazoCancelar(dm, *e);
        if (!r.vacio()) {
            if (r.aviso)
                Peticiones::AvisoControl(r.texto);
            else
                apoyo::advierte(r.texto);
            return;
        }
        const std::optional<QString> motivo = Peticiones::MotivoCancelacion(dm, preguntas);
        if (!motivo)
            return;
        TfrmMensaje *progreso = frmMensaje();
        progreso->MuestraMensaje(QStringLiteral("Cancelando Movimientos..."));
        CuentasClientes::Cancela(dm, *e, *motivo, [progreso](const QString &paso) { progreso->PonPaso(paso); });
        progreso->close();
    } catch (const db::DbError &ex) {
        // `progreso` is out of scope here, so the progress window is reached through frmMensaje()
        // and closed before the error is shown.
        frmMensaje()->close();
        dm.MuestraErrorBD(ex, kEntradas);
        return;
    }
    CargaOperaciones();
    // The reload went back to the first row; this returns to the cancelled entry so that its new
    // status is what the person sees.
    const int fila = m_modelo->rowForKey({dm.EmpresaActiva, e->folio});
    if (fila >= 0)
        grid->setCurrentIndex(m_modelo->index(fila, 0));
    MuestraStatus();
    DialogService::actual().mensaje(QStringLiteral("La Operación se Canceló correctamente."), TipoMensaje::Informacion);
}

void TfrmCyACltes::btImprimirClick()
{
    if (FNueva) {
        apoyo::advierte(QStringLiteral("Debe grabar la operación."));
        btActualiza->setFocus();
        return;
    }
    const std::optional<Entrada> e = actual();
    // An entry has folio 0 until it is applied, so there is nothing to print a voucher for.
    if (!e || e->folio <= 0) {
        apoyo::advierte(QStringLiteral("Debe seleccionar una operación."));
        return;
    }
    try {
        CuentasClientes::ImprimeComprobante(*dmMain(), *e, dmMain()->NombreEmpresaActiva);
    } catch (const db::DbError &ex) {
        dmMain()->MuestraErrorBD(ex, ex.table());
    }
}

// With no search installed, no choice made, an unknown key or a database error, `c` stays empty:
// the window beeps and keeps the current customer and list.
void TfrmCyACltes::btBuscarUsuarioClick()
{
    const QString texto = edBuscar->text();
    const QString clave = buscaUsuario() ? buscaUsuario()(this, texto) : QString();
    std::optional<CuentasClientes::Cliente> c;
    try {
        if (!clave.isEmpty())
            c = CuentasClientes::LeeCliente(*dmMain(), clave);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    if (!c) {
        QApplication::beep();
        edBuscar->setFocus();
        return;
    }
    eligeCliente(*c);
    btNuevo->setFocus();
}

void TfrmCyACltes::btFechaClick()
{
    // The date of a stored entry is for display, so the picker opens just for a pending one.
    if (FNueva)
        CampoFecha::Elige(preguntas, edFecha);
}

void TfrmCyACltes::btCambUsuarioClick()
{
    if (FNueva) {
        Peticiones::AvisoControl(QStringLiteral("Debe grabar la Operación actual para poder cambiar de Persona."));
        return;
    }
    Peticiones::CambiaPersona(*dmMain(), preguntas, this);
    // pnDatos depends on the level of whoever is active, so it is worked out again after the
    // change of person.
    MuestraStatus();
}

// Enter walks the form: type, amount, observations, then Aplicar, or Cerrar when applying is
// disabled. In the search box it searches if there is text, goes to Nuevo if the customer has
// entries, and otherwise beeps. Returning true keeps the key from QDialog, which could press its
// default button.
bool TfrmCyACltes::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == edBuscar) {
            if (!edBuscar->text().trimmed().isEmpty())
                btBuscarUsuarioClick();
            else if (!hayEntradas())
                QApplication::beep();
            else
                btNuevo->setFocus();
            return true;
        }
        if (objeto == optCargo || objeto == optAbono) {
            edCantidad->setFocus();
            return true;
        }
        if (objeto == edCantidad) {
            edObservaciones->setFocus();
            return true;
        }
        if (objeto == edObservaciones || objeto == edFecha) {
            (btActualiza->isEnabled() ? btActualiza : btCerrar)->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
