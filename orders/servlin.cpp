/*
 * Dialog in which a company's service receipts are typed one per line and then registered
 * together. The first showing runs FormShow, which empties this computer's capture, fills the
 * company list and lets FiltraCompany open the grid. m_edicion holds the receipt in the entry
 * fields: an idRenglon of 0 marks one not saved yet, which muestraRecibo leaves alone until a
 * save, a write through cambia or a change of company drops it. Saving, deleting, clearing and
 * registering reload the model and then call CalculaTotales and muestraRecibo, so that grid,
 * totals and fields agree.
 */
#include "orders/servlin.h"

#include "cash/campofecha.h"
#include "cash/listaoperaciones.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "orders/listasenvios.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using ServiciosLinea::Recibo;

// The dataset is prepared here but left closed: no company is chosen until FormShow has filled
// cbBancos, and FiltraCompany then sets the filter and opens it.
TfrmServLin::TfrmServLin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmServLin"));
    setWindowTitle(QStringLiteral("Registro de Servicios Fuera de Línea"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);

    auto *arriba = new QGridLayout;
    cbBancos = new QComboBox(this);
    cbBancos->setObjectName(QStringLiteral("cbBancos"));
    edFecha = new QLineEdit(this);
    edFecha->setObjectName(QStringLiteral("edFecha"));
    edFecha->setInputMask(QStringLiteral("99/99/0000;_"));
    arriba->addWidget(new QLabel(QStringLiteral("Compañía:"), this), 0, 0);
    arriba->addWidget(cbBancos, 0, 1);
    arriba->addWidget(new QLabel(QStringLiteral("Fecha de Captura:"), this), 0, 2);
    arriba->addWidget(edFecha, 0, 3);
    principal->addLayout(arriba);

    grid = new QTableView(this);
    ListaOperaciones::PreparaRejilla(grid);
    principal->addWidget(grid, 1);
    principal->addLayout(apoyo::barraNavegacion(this, grid, false));

    // The receipt under the cursor, typed here: its amount and commission.
    auto *captura = new QGridLayout;
    edCantidad = new QLineEdit(this);
    edCantidad->setObjectName(QStringLiteral("edCantidad"));
    edComision = new QLineEdit(this);
    edComision->setObjectName(QStringLiteral("edComision"));
    captura->addWidget(new QLabel(QStringLiteral("Cantidad:"), this), 0, 0);
    captura->addWidget(edCantidad, 0, 1);
    captura->addWidget(new QLabel(QStringLiteral("Comisión:"), this), 0, 2);
    captura->addWidget(edComision, 0, 3);
    principal->addLayout(captura);

    auto *totales = new QGridLayout;
    // Puts a caption and its value label in neighbouring columns, so the callers step by 2: column
    // 4 gives the caption in 4 and the value in 5. The value label is returned for CalculaTotales
    // to fill.
    const auto total = [&](const QString &texto, const QString &nombre, int columna) {
        auto *lb = new QLabel(this);
        lb->setObjectName(nombre);
        totales->addWidget(new QLabel(texto, this), 0, columna);
        totales->addWidget(lb, 0, columna + 1);
        return lb;
    };
    lbTotRecibos = total(QStringLiteral("Total Recibos:"), QStringLiteral("lbTotRecibos"), 0);
    lbTotCantidad = total(QStringLiteral("Total Cantidad:"), QStringLiteral("lbTotCantidad"), 2);
    lbTotComision = total(QStringLiteral("Comisión:"), QStringLiteral("lbTotComision"), 4);
    lbTotImporte = total(QStringLiteral("Total Importe:"), QStringLiteral("lbTotImporte"), 6);
    principal->addLayout(totales);

    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btActualiza = apoyo::boton(this, QStringLiteral("&Grabar"), QStringLiteral("btActualiza"));
    btBorrar = apoyo::boton(this, QStringLiteral("Borrar"), QStringLiteral("btBorrar"));
    btLimpiar = apoyo::boton(this, QStringLiteral("&Limpiar"), QStringLiteral("btLimpiar"));
    btAplicar = apoyo::boton(this, QStringLiteral("&Registrar"), QStringLiteral("btAplicar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btNuevo, btActualiza, btBorrar, btLimpiar, btAplicar, btCerrar}));
    for (QWidget *w : std::initializer_list<QWidget *>{btNuevo, btActualiza, btBorrar, btLimpiar, btAplicar, edCantidad,
                                                       edComision, grid})
        w->setProperty("tag", 2);
    btCerrar->setProperty("tag", -1);
    for (QWidget *w : std::initializer_list<QWidget *>{cbBancos, edFecha, edCantidad, edComision})
        w->installEventFilter(this);

    // activated comes from a choice by the user and not from setCurrentIndex, which is why
    // FormShow calls FiltraCompany itself.
    connect(cbBancos, &QComboBox::activated, this, &TfrmServLin::FiltraCompany);
    connect(btNuevo, &QPushButton::clicked, this, &TfrmServLin::btNuevoClick);
    connect(btActualiza, &QPushButton::clicked, this, &TfrmServLin::btActualizaClick);
    connect(btBorrar, &QPushButton::clicked, this, &TfrmServLin::btBorrarClick);
    connect(btLimpiar, &QPushButton::clicked, this, &TfrmServLin::btLimpiarClick);
    connect(btAplicar, &QPushButton::clicked, this, &TfrmServLin::btAplicarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);

    // FormCreate: the capture starts on today, or on the next working day.
    try {
        CampoFecha::Pon(edFecha, ServiciosLinea::FechaInicial(*dmMain()));
    } catch (const db::DbError &e) {
        CampoFecha::Pon(edFecha, QDate::currentDate());
        dmMain()->MuestraErrorBD(e, e.table());
    }

    m_recibos = std::make_unique<db::Dataset>(dmMain()->dbLocal(),
                                              esquema::tabla(db::names::Local, QStringLiteral("tTempServs")));
    m_recibos->addCalcField(db::ColumnDef::of(QStringLiteral("EsPorc"), db::FieldType::Text));
    m_recibos->addCalcField(db::ColumnDef::of(QStringLiteral("CantComis"), db::FieldType::Double));
    m_recibos->addCalcField(db::ColumnDef::of(QStringLiteral("Importe"), db::FieldType::Double));
    // Whether the commission is a percentage is taken from the window and not from the row.
    // m_porcentaje must therefore be right before the rows are read; FiltraCompany sets it ahead
    // of open and reload.
    m_recibos->events.calcFields = [this](db::Dataset &d) {
        Recibo r;
        r.cantidad = d.number(QStringLiteral("Cantidad"));
        r.comision = d.number(QStringLiteral("Comision"));
        d.setValue(QStringLiteral("EsPorc"), m_porcentaje ? QStringLiteral("Sí") : QStringLiteral("No"));
        d.setValue(QStringLiteral("CantComis"), ServiciosLinea::CantComis(r, m_porcentaje));
        d.setValue(QStringLiteral("Importe"), ServiciosLinea::Importe(r, m_porcentaje));
    };
    m_modelo = new db::DatasetModel(*m_recibos, this);
    m_modelo->setColumns({QStringLiteral("Cantidad"), QStringLiteral("Comision"), QStringLiteral("EsPorc"),
                          QStringLiteral("CantComis"), QStringLiteral("Importe")},
                         {QStringLiteral("Cantidad"), QStringLiteral("Comisión"), QStringLiteral("¿Es Porcentaje?"),
                          QStringLiteral("Cant. Comis."), QStringLiteral("Importe")});
    grid->setModel(m_modelo);
    for (const int c : {0, 1, 3, 4})
        apoyo::columnaNumerica(grid, c, c == 1 ? 4 : 2);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Has to follow setModel, which gives the view a new selection model; connected earlier, the
    // slot would not hear the grid's row changes.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmServLin::muestraRecibo);
    dmMain()->AplicaNivelAcceso(this, dmMain()->NivelEmpActual);
    adjustSize();
}

TfrmServLin::~TfrmServLin() = default;

void TfrmServLin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (geometria::area().height() < 600 && !isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
    // Qt can send more than one show event, for example after the window was hidden. m_abierta
    // keeps FormShow to the first, because a second run would forget the receipts typed so far.
    if (!m_abierta) {
        m_abierta = true;
        // The close is queued for the event loop, so the window is not closed in the middle of
        // being shown.
        if (!FormShow())
            QTimer::singleShot(0, this, &QWidget::close);
    }
}

// Empties the capture before the first FiltraCompany, so receipts left from an earlier session do
// not appear in the grid. A failed Vacia or an empty company list gives false, and showEvent then
// closes the window.
bool TfrmServLin::FormShow()
{
    TdmMain &dm = *dmMain();
    // Only this window's own receipts are forgotten: a settlement selection stays.
    try {
        ServiciosLinea::Vacia(dm);
    } catch (const db::DbError &e) {
        qWarning().noquote() << e.message();
        apoyo::advierte(QStringLiteral("Otra Persona no permite utilizar\resta opción por el momento.\r\rDeberá "
                                       "intentarlo mas tarde."));
        return false;
    }
    ListasEnvios::LlenaCompaniasServicios(cbBancos);
    if (cbBancos->count() == 0) {
        apoyo::advierte(QStringLiteral("No existen Compañías registradas\rpara utilizar esta opción."));
        return false;
    }
    cbBancos->setCurrentIndex(0);
    FiltraCompany();
    return true;
}

int TfrmServLin::compania() const
{
    return cbBancos->currentIndex() < 0 ? -1 : cbBancos->currentData().toInt();
}

// Moves the window to the company chosen in cbBancos. m_edicion is dropped first: an unsaved
// receipt would make the muestraRecibo at the end return early, and its text would stay on screen
// under another company.
void TfrmServLin::FiltraCompany()
{
    TdmMain &dm = *dmMain();
    m_edicion.reset();
    try {
        // This service is just a carrier: PonCompania puts the company's commission data in it,
        // and esPorcentaje is taken from there.
        Servicios::Servicio s;
        Servicios::PonCompania(dm, s, compania());
        m_porcentaje = s.esPorcentaje;
        m_recibos->close();
        m_recibos->setFilter(db::Filter::eq(QStringLiteral("Uso"), Servicios::UsoCaptura) &&
                             db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                             db::Filter::eq(QStringLiteral("NumeroCompany"), compania()));
        m_recibos->open();
        m_modelo->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    if (m_modelo->rowCount() > 0)
        grid->selectRow(0);
    CalculaTotales();
    muestraRecibo();
}

void TfrmServLin::CalculaTotales()
{
    // Kept outside the try so that a failed read leaves its zeros, and the labels do not go on
    // showing the figures of the company before.
    ServiciosLinea::Totales t;
    try {
        t = ServiciosLinea::CalculaTotales(*dmMain(), compania(), m_porcentaje);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    lbTotRecibos->setText(QString::number(t.recibos));
    lbTotCantidad->setText(apoyo::formatoM(t.cantidad));
    lbTotComision->setText(apoyo::formatoM(t.comision));
    lbTotImporte->setText(apoyo::formatoM(t.importe));
}

// Takes the key of the current grid row and reads the receipt again from the table, so text typed
// but not saved is not in it. A failed read is shown here and gives nothing, the same answer as no
// row.
std::optional<Recibo> TfrmServLin::actual() const
{
    if (!grid->currentIndex().isValid())
        return std::nullopt;
    const QVariantList clave = m_modelo->keyAt(grid->currentIndex().row());
    if (clave.isEmpty())
        return std::nullopt;
    try {
        for (const Recibo &r : ServiciosLinea::Recibos(*dmMain(), compania()))
            if (r.idRenglon == clave.first().toInt())
                return r;
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    return std::nullopt;
}

void TfrmServLin::muestraRecibo()
{
    if (m_edicion && m_edicion->idRenglon == 0)
        return;
    m_edicion = actual();
    edCantidad->setText(m_edicion ? QString::number(m_edicion->cantidad, 'f', 2) : QString());
    edComision->setText(m_edicion ? QString::number(m_edicion->comision) : QString());
}

void TfrmServLin::btNuevoClick()
{
    if (m_edicion && m_edicion->idRenglon == 0)
        return;
    try {
        m_edicion = ServiciosLinea::Nuevo(*dmMain(), compania(), CampoFecha::Lee(edFecha));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
        return;
    }
    edCantidad->clear();
    edComision->setText(QString::number(m_edicion->comision));
    edCantidad->setFocus();
}

// Saves a copy of m_edicion with the typed values. If Graba throws, m_edicion and the fields stay
// as they were and the user can try again. Text that leeNumero does not accept counts as 0.
bool TfrmServLin::btActualizaClick()
{
    if (!m_edicion)
        return false;
    Recibo r = *m_edicion;
    double valor = 0;
    r.cantidad = apoyo::leeNumero(edCantidad->text(), valor) ? valor : 0;
    r.comision = apoyo::leeNumero(edComision->text(), valor) ? valor : 0;
    try {
        ServiciosLinea::Graba(*dmMain(), r);
        // Dropped before the reload: with a new receipt still held, muestraRecibo would return
        // early and the saved row would not be loaded. The row is found by the idRenglon that r
        // has after Graba.
        m_edicion.reset();
        m_modelo->reload();
        const int fila = m_modelo->rowForKey({r.idRenglon});
        if (fila >= 0)
            grid->selectRow(fila);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
        return false;
    }
    CalculaTotales();
    muestraRecibo();
    btNuevo->setFocus();
    return true;
}

// When escritura throws, m_edicion is kept and the reload is skipped, yet totals and fields are
// shown again in both cases.
void TfrmServLin::cambia(const std::function<void()> &escritura)
{
    try {
        escritura();
        m_edicion.reset();
        m_modelo->reload();
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    CalculaTotales();
    muestraRecibo();
}

void TfrmServLin::btBorrarClick()
{
    // Acts on the row under the grid cursor, not on m_edicion. An unsaved receipt being typed is
    // discarded too once the deletion succeeds, because cambia resets m_edicion.
    if (const auto r = actual())
        cambia([&] { ServiciosLinea::Borra(*dmMain(), r->idRenglon); });
}

void TfrmServLin::btLimpiarClick()
{
    if (m_modelo->rowCount() == 0)
        return;
    cambia([&] {
        if (DialogService::actual().confirma(
                QStringLiteral("Esta seguro de querer eliminar todos los\rregistros capturados para la Compañía:\r") +
                Servicios::NombreCompania(*dmMain(), compania())))
            ServiciosLinea::Limpia(*dmMain(), compania());
    });
}

// Registers what has been saved. A receipt still being typed has no row in the grid, so with
// nothing else captured the registration is refused.
bool TfrmServLin::btAplicarClick()
{
    TdmMain &dm = *dmMain();
    if (m_modelo->rowCount() == 0) {
        apoyo::advierte(QStringLiteral("No se han capturado Servicios para Registrar."));
        grid->setFocus();
        return false;
    }
    QString nombre;
    try {
        nombre = Servicios::NombreCompania(dm, compania());
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    if (!DialogService::actual().confirma(QStringLiteral("Se van a registrar Servicios de la Compañía:\r") + nombre +
                                          QStringLiteral("\r\r") + QStringLiteral("¿Desea continuar?")))
        return false;
    // The rows are dated on the receipt under the cursor.
    const auto bajoCursor = actual();
    const QDate fecha = bajoCursor ? bajoCursor->fecha : CampoFecha::Lee(edFecha);
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Registrando los Servicios..."));
    ServiciosLinea::Registro r;
    try {
        r = ServiciosLinea::Registra(dm, compania(), fecha, QTime::currentTime());
    } catch (const db::DbError &e) {
        progreso->close();
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    progreso->close();
    // r is false for a refusal and for a failed write alike. falla tells them apart: it adds a
    // beep and chooses the general failure text over rechazo.
    if (!r) {
        if (r.falla)
            QApplication::beep();
        apoyo::advierte(r.falla ? Servicios::FallaAplicar() : r.rechazo);
        return false;
    }
    // There is nothing to write here: Registra has already forgotten the receipts, and the empty
    // step borrows cambia's reload, totals and cleared fields.
    cambia([] {});
    DialogService::actual().mensaje(QStringLiteral("Los Servicios se Aplicaron correctamente."),
                                    TipoMensaje::Informacion);
    btCerrar->setFocus();
    return true;
}

bool TfrmServLin::eventFilter(QObject *objeto, QEvent *evento)
{
    // Returning true swallows Enter, which QDialog would otherwise use to press its default
    // button.
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == cbBancos)
            edFecha->setFocus();
        else if (objeto == edFecha)
            (m_modelo->rowCount() > 0 || btNuevo->isEnabled() ? static_cast<QWidget *>(grid) : btCerrar)->setFocus();
        else if (objeto == edCantidad)
            edComision->setFocus();
        else if (objeto == edComision) {
            // The last column: a receipt with an amount is saved and the next one started.
            double cantidad = 0;
            // With 150 typed, Enter saves the receipt and opens an empty one: after a save
            // m_edicion holds no unsaved receipt, so btNuevoClick does not return early. With the
            // amount blank or 0 the capture counts as finished and the focus goes to btAplicar.
            if (apoyo::leeNumero(edCantidad->text(), cantidad) && cantidad != 0) {
                if (btActualizaClick())
                    btNuevoClick();
            } else {
                btAplicar->setFocus();
            }
        } else
            return QDialog::eventFilter(objeto, evento);
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}
