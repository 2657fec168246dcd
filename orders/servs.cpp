/*
 * Dialog that lists the active company's service payments not yet processed and takes in new ones.
 * FNueva switches the whole window: while it is set, m_nuevo is the service being entered and the
 * grid cursor does not change the fields; otherwise the fields mirror the row under the cursor,
 * read again by actual. btNuevoClick starts an entry, cbBancosClick and btClientesClick put
 * company and customer straight into m_nuevo, and btActualizaClick adds date, amount and remarks
 * through leeCampos before checking and applying. Applying or abandona clears FNueva, and
 * MuestraStatus then brings the window in line.
 */
#include "orders/servs.h"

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
#include "shell/main.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

using Servicios::Servicio;

// Hook for the customer search, shared by all windows of this class and assignable through the
// returned reference. It starts empty, so btClientesClick tests it before the call and takes an
// unset hook as nothing found.
std::function<QString(QWidget *, const QString &)> &TfrmServs::buscaUsuario()
{
    static std::function<QString(QWidget *, const QString &)> f;
    return f;
}

std::function<void(QWidget *, double, const QString &)> &TfrmServs::darCambio()
{
    static std::function<void(QWidget *, double, const QString &)> f;
    return f;
}

TfrmServs::TfrmServs(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmServs"));
    setWindowTitle(QStringLiteral("Recepción de Pago de Servicios"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);
    grid = new QTableView(this);
    ListaOperaciones::PreparaRejilla(grid);
    principal->addWidget(grid, 1);
    principal->addLayout(apoyo::barraNavegacion(this, grid, true));
    // barraNavegacion makes this button and it is found by its object name, so the lookup must
    // come after that call. It can be null, hence the tests before it is used.
    nbCancel = findChild<QPushButton *>(QStringLiteral("nbCancel"));
    creaDatos();
    principal->addWidget(pnDatos);
    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btActualiza = apoyo::boton(this, QStringLiteral("Aplica&r"), QStringLiteral("btActualiza"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    btImprimir = apoyo::boton(this, QStringLiteral("&Imp. Comprobante"), QStringLiteral("btImprimir"));
    btCambUsuario = apoyo::boton(this, QStringLiteral("&z"), QStringLiteral("btCambUsuario"));
    btCambUsuario->setToolTip(QStringLiteral("Cambiar de Persona"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btNuevo, btActualiza, btCancelar, btImprimir, btCambUsuario, btCerrar}));
    for (QWidget *w : std::initializer_list<QWidget *>{btNuevo, btActualiza, btCancelar, btImprimir})
        w->setProperty("tag", 2);
    btCambUsuario->setProperty("tag", -1);
    btCerrar->setProperty("tag", -1);

    connect(btNuevo, &QPushButton::clicked, this, &TfrmServs::btNuevoClick);
    connect(btActualiza, &QPushButton::clicked, this, &TfrmServs::btActualizaClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmServs::btCancelarClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmServs::btImprimirClick);
    connect(btCambUsuario, &QPushButton::clicked, this, &TfrmServs::btCambUsuarioClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    if (nbCancel)
        connect(nbCancel, &QPushButton::clicked, this, &TfrmServs::abandona);

    // The companies come first because abreServicios selects a row, which at once shows its
    // service and looks its company up in cbBancos.
    llenaCompanias();
    abreServicios();
    dmMain()->AplicaNivelAcceso(this, dmMain()->NivelEmpActual);
    MuestraStatus();
    adjustSize();
}

TfrmServs::~TfrmServs() = default;

void TfrmServs::creaDatos()
{
    pnDatos = new QWidget(this);
    pnDatos->setObjectName(QStringLiteral("pnDatos"));
    auto *datos = new QGridLayout(pnDatos);
    const auto edicion = [this](const QString &nombre) {
        auto *ed = new QLineEdit(pnDatos);
        ed->setObjectName(nombre);
        ed->setProperty("tag", 2);
        ed->installEventFilter(this);
        return ed;
    };
    const auto etiqueta = [this](const QString &nombre) {
        auto *lb = new QLabel(pnDatos);
        lb->setObjectName(nombre);
        return lb;
    };
    edFecha = edicion(QStringLiteral("edFecha"));
    edFecha->setInputMask(QStringLiteral("99/99/0000;_"));
    btFecha = apoyo::boton(pnDatos, QStringLiteral("..."), QStringLiteral("btFecha"));
    cbBancos = new QComboBox(pnDatos);
    cbBancos->setObjectName(QStringLiteral("cbBancos"));
    btCompanias = apoyo::boton(pnDatos, QStringLiteral("C&ompañías..."), QStringLiteral("btCompanias"));
    lbComision = etiqueta(QStringLiteral("lbComision"));
    lbPorcentaje = etiqueta(QStringLiteral("lbPorcentaje"));
    auto *usuario = new QGroupBox(QStringLiteral("Info. Usuario"), pnDatos);
    auto *info = new QGridLayout(usuario);
    edBuscaUsuario = new QLineEdit(usuario);
    edBuscaUsuario->setObjectName(QStringLiteral("edBuscaUsuario"));
    edBuscaUsuario->installEventFilter(this);
    btClientes = apoyo::boton(usuario, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btClientes"));
    btLimpiarClte = apoyo::boton(usuario, QStringLiteral("X"), QStringLiteral("btLimpiarClte"));
    lbUsuario = new QLabel(usuario);
    lbUsuario->setObjectName(QStringLiteral("lbUsuario"));
    lbDatosUsuario = new QLabel(usuario);
    lbDatosUsuario->setObjectName(QStringLiteral("lbDatosUsuario"));
    info->addWidget(edBuscaUsuario, 0, 0);
    info->addWidget(btClientes, 0, 1);
    info->addWidget(btLimpiarClte, 0, 2);
    info->addWidget(lbUsuario, 1, 0, 1, 3);
    info->addWidget(lbDatosUsuario, 2, 0, 1, 3);
    for (QWidget *w :
         std::initializer_list<QWidget *>{cbBancos, btFecha, btCompanias, edBuscaUsuario, btClientes, btLimpiarClte}) {
        w->setProperty("tag", 2);
        w->installEventFilter(this);
    }
    edCantidad = edicion(QStringLiteral("edCantidad"));
    edObservaciones = edicion(QStringLiteral("edObservaciones"));
    edObservaciones->setMaxLength(60);
    lbComisCalc = etiqueta(QStringLiteral("lbComisCalc"));
    lbImporte = etiqueta(QStringLiteral("lbImporte"));
    lbFecPago = etiqueta(QStringLiteral("lbFecPago"));
    lbStatus = etiqueta(QStringLiteral("lbStatus"));
    lbStatus->setMinimumWidth(160);

    int f = 0;
    // Adds a caption and its widget on row f and moves f on. Date takes row 0 and company row 1,
    // which is why lbStatus and the commission labels use those numbers directly; the customer box
    // fills row 2 and the amount lands on row 3.
    const auto fila = [&](const QString &texto, QWidget *w, QWidget *extra = nullptr) {
        datos->addWidget(new QLabel(texto, pnDatos), f, 0);
        auto *h = new QHBoxLayout;
        h->addWidget(w, 1);
        if (extra)
            h->addWidget(extra);
        datos->addLayout(h, f++, 1);
    };
    fila(QStringLiteral("Fecha:"), edFecha, btFecha);
    datos->addWidget(lbStatus, 0, 2);
    fila(QStringLiteral("Compañía:"), cbBancos, btCompanias);
    auto *comision = new QHBoxLayout;
    comision->addWidget(lbComision);
    comision->addWidget(lbPorcentaje);
    datos->addLayout(comision, 1, 2);
    datos->addWidget(usuario, f++, 0, 1, 3);
    fila(QStringLiteral("Cantidad:"), edCantidad);
    fila(QStringLiteral("Obser.:"), edObservaciones);
    fila(QStringLiteral("Comisión:"), lbComisCalc);
    fila(QStringLiteral("Importe:"), lbImporte);
    fila(QStringLiteral("Fec. Pagado:"), lbFecPago);

    connect(cbBancos, &QComboBox::activated, this, &TfrmServs::cbBancosClick);
    // textChanged also fires for setText, so filling edCantidad from code recalculates commission
    // and total just as typing does.
    connect(edCantidad, &QLineEdit::textChanged, this, &TfrmServs::muestraImporte);
    connect(btFecha, &QPushButton::clicked, this, &TfrmServs::btFechaClick);
    connect(btClientes, &QPushButton::clicked, this, &TfrmServs::btClientesClick);
    connect(btLimpiarClte, &QPushButton::clicked, this, &TfrmServs::btLimpiarClteClick);
    connect(btCompanias, &QPushButton::clicked, this, [this] {
        ListasEnvios::AbreCatalogo(this, cbBancos);
        llenaCompanias();
    });
}

// Keeps the choice by company number and not by position, which may shift when the list is
// refilled. With nothing chosen before, or a company no longer listed, the index ends at -1, the
// value findData gives when it finds nothing.
void TfrmServs::llenaCompanias()
{
    const QVariant elegida = cbBancos->currentData();
    ListasEnvios::LlenaCompaniasServicios(cbBancos);
    cbBancos->setCurrentIndex(elegida.isValid() ? cbBancos->findData(elegida) : -1);
}

void TfrmServs::abreServicios()
{
    TdmMain &dm = *dmMain();
    m_servicios = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tServicios")));
    m_servicios->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                           db::Filter::eq(QStringLiteral("Procesado"), false));
    m_servicios->addLookupField(ListasEnvios::Columna(QStringLiteral("Compania"), {QStringLiteral("NumeroCompany")},
                                                      QStringLiteral("tBancos"), {QStringLiteral("NumeroBanco")},
                                                      QStringLiteral("Banco")));
    m_servicios->addLookupField(ListasEnvios::Columna(QStringLiteral("Usuario"), {QStringLiteral("ClaveCliente")},
                                                      QStringLiteral("tCliente"), {QStringLiteral("ClaveCliente")},
                                                      QStringLiteral("Nombre")));
    m_servicios->addCalcField(db::ColumnDef::of(QStringLiteral("ComisCalc"), db::FieldType::Double));
    m_servicios->addCalcField(db::ColumnDef::of(QStringLiteral("Importe"), db::FieldType::Double));
    // The percentage flag is read from the row itself, so services with a flat commission and with
    // a percentage can stand in the same grid.
    m_servicios->events.calcFields = [](db::Dataset &d) {
        Servicio s;
        s.cantidad = d.number(QStringLiteral("Cantidad"));
        s.comision = d.number(QStringLiteral("Comision"));
        s.esPorcentaje = d.boolean(QStringLiteral("EsPorcentaje"));
        d.setValue(QStringLiteral("ComisCalc"), Servicios::ComisCalc(s));
        d.setValue(QStringLiteral("Importe"), Servicios::Importe(s));
    };
    m_modelo = new db::DatasetModel(*m_servicios, this);
    m_modelo->setColumns({QStringLiteral("Fecha"), QStringLiteral("Compania"), QStringLiteral("Usuario"),
                          QStringLiteral("Cantidad"), QStringLiteral("ComisCalc"), QStringLiteral("Importe")},
                         {QStringLiteral("Fecha"), QStringLiteral("Compañía"), QStringLiteral("Usuario"),
                          QStringLiteral("Cantidad"), QStringLiteral("Comisión"), QStringLiteral("Importe")});
    try {
        m_servicios->open();
        m_modelo->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    grid->setModel(m_modelo);
    for (int c = 3; c <= 5; ++c)
        apoyo::columnaNumerica(grid, c);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Connected after setModel, which installs the selection model. During an entry a change of
    // row is ignored, because MuestraStatus would clear the search text being typed in
    // edBuscaUsuario.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!FNueva)
            MuestraStatus();
    });
    if (m_modelo->rowCount() > 0)
        grid->selectRow(0);
}

void TfrmServs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (geometria::area().height() < 600 && !isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
    btNuevo->setFocus();
}

// Chooses where Enter leads. From edFecha or edObservaciones, or when the next field is disabled,
// it is btActualiza, or btCerrar if that is disabled too. The enabled test is needed because a
// disabled widget does not take the focus.
QWidget *TfrmServs::siguiente(QWidget *desde) const
{
    const auto usable = [](QWidget *w) { return w && w->isEnabled(); };
    QWidget *destino = nullptr;
    if (desde == cbBancos)
        destino = usable(edBuscaUsuario) ? edBuscaUsuario : nullptr;
    else if (desde == edCantidad)
        destino = usable(edObservaciones) ? edObservaciones : nullptr;
    if (!destino)
        destino = usable(btActualiza) ? btActualiza : btCerrar;
    return destino;
}

// Enter in edBuscaUsuario starts the search, or just beeps on blank text; in four other fields it
// moves the focus. Returning true keeps the key from QDialog, which could press its default
// button. The buttons of pnDatos also come through here but are left to the base class.
bool TfrmServs::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == edBuscaUsuario) {
            if (edBuscaUsuario->text().trimmed().isEmpty())
                QApplication::beep();
            else
                btClientesClick();
            return true;
        }
        if (auto *w = qobject_cast<QWidget *>(objeto);
            w && (w == cbBancos || w == edCantidad || w == edObservaciones || w == edFecha)) {
            siguiente(w)->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// Reads the service of the current row again from the database. The key is company and number, as
// recarga builds it, so at(1) is the number and a shorter key is refused. A failed read is shown
// here and gives nothing.
std::optional<Servicio> TfrmServs::actual() const
{
    if (!grid->currentIndex().isValid())
        return std::nullopt;
    const QVariantList clave = m_modelo->keyAt(grid->currentIndex().row());
    if (clave.size() < 2)
        return std::nullopt;
    try {
        return Servicios::Lee(*dmMain(), clave.at(1).toInt());
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
        return std::nullopt;
    }
}

// The labels are emptied first so that a failed read does not leave the previous customer beside
// another service. Empty parts are skipped before joining: an address A, no colonia and a place B
// give "A - B", without a doubled dash.
void TfrmServs::muestraUsuario(const QString &clave)
{
    lbUsuario->clear();
    lbDatosUsuario->clear();
    try {
        const Servicios::Usuario u = Servicios::DatosUsuario(*dmMain(), clave);
        lbUsuario->setText(u.nombre);
        QStringList datos;
        for (const QString &d : {u.domicilio, u.colonia, u.lugar, u.tel, u.ident})
            if (!d.isEmpty())
                datos << d;
        lbDatosUsuario->setText(datos.join(QStringLiteral(" - ")));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

// Reads FNueva, which must therefore be set beforehand. An amount of 0 leaves edCantidad blank for
// a new service, ready to type, and shows 0.00 for a stored one.
void TfrmServs::muestraServicio(const Servicio &s)
{
    CampoFecha::Pon(edFecha, s.fecha);
    cbBancos->setCurrentIndex(cbBancos->findData(s.numeroCompany));
    lbComision->setText(s.comision == 0 && FNueva ? QString() : apoyo::formatoN(s.comision));
    lbPorcentaje->setText(s.esPorcentaje ? QStringLiteral("%") : QString());
    edCantidad->setText(s.cantidad == 0 && FNueva ? QString() : QString::number(s.cantidad, 'f', 2));
    edObservaciones->setText(s.observaciones);
    lbFecPago->setText(s.fecPago.isValid() ? s.fecPago.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    muestraUsuario(s.claveCliente);
    muestraImporte();
}

// A new service takes its amount from edCantidad as typed, on a copy that leaves m_nuevo alone;
// text that is not a number counts as 0. Otherwise the stored service is read again, or an empty
// one is used when there is no current row.
void TfrmServs::muestraImporte()
{
    Servicio s = FNueva ? m_nuevo : actual().value_or(Servicio{});
    if (FNueva)
        s.cantidad = edCantidad->text().trimmed().toDouble();
    // Shown as computed: the commission is not rounded to cents.
    lbComisCalc->setText(QString::number(Servicios::ComisCalc(s), 'f', 5));
    lbImporte->setText(QString::number(Servicios::Importe(s), 'f', 5));
}

// The panel opens for a new service when the level is 2 or less. During an entry this stops after
// the status text, because btNuevoClick has already filled the fields.
void TfrmServs::MuestraStatus()
{
    edBuscaUsuario->clear();
    pnDatos->setEnabled(FNueva && dmMain()->NivelEmpActual <= 2);
    if (nbCancel)
        nbCancel->setEnabled(FNueva);
    if (FNueva) {
        lbStatus->setText(Servicios::Estado(true, m_nuevo));
        return;
    }
    const auto s = actual();
    if (!s) {
        lbStatus->clear();
        return;
    }
    muestraServicio(*s);
    lbStatus->setText(Servicios::Estado(false, *s));
}

void TfrmServs::btNuevoClick()
{
    if (FNueva)
        return;
    m_nuevo = Servicios::Nuevo(*dmMain());
    // Set before muestraServicio, which blanks the zeros of a new service. MuestraStatus in turn
    // must run before setFocus, because cbBancos sits in pnDatos, which is disabled until then.
    FNueva = true;
    muestraServicio(m_nuevo);
    MuestraStatus();
    cbBancos->setFocus();
}

// Drops the new service without writing anything. m_nuevo is not cleared, since btNuevoClick
// replaces it whole; MuestraStatus puts the service under the cursor back into the fields.
void TfrmServs::abandona()
{
    if (!FNueva)
        return;
    FNueva = false;
    btActualiza->setEnabled(dmMain()->NivelEmpActual <= 2);
    MuestraStatus();
}

// Company and commission go into m_nuevo at the moment of the choice; leeCampos later copies them
// from there and does not look at cbBancos.
void TfrmServs::cbBancosClick()
{
    if (!FNueva || cbBancos->currentIndex() < 0)
        return;
    try {
        Servicios::PonCompania(*dmMain(), m_nuevo, cbBancos->currentData().toInt());
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    lbComision->setText(apoyo::formatoN(m_nuevo.comision));
    lbPorcentaje->setText(m_nuevo.esPorcentaje ? QStringLiteral("%") : QString());
    muestraImporte();
}

void TfrmServs::btClientesClick()
{
    if (!FNueva)
        return;
    const QString texto = edBuscaUsuario->text();
    edBuscaUsuario->clear();
    // An unset hook and a search without a result both give an empty key, and the customer chosen
    // before then stays in m_nuevo.
    const QString clave = buscaUsuario() ? buscaUsuario()(this, texto) : QString();
    if (clave.isEmpty()) {
        QApplication::beep();
        edBuscaUsuario->setFocus();
        return;
    }
    m_nuevo.claveCliente = clave;
    muestraUsuario(clave);
    edCantidad->setFocus();
}

void TfrmServs::btLimpiarClteClick()
{
    if (!FNueva)
        return;
    m_nuevo.claveCliente.clear();
    muestraUsuario({});
    edBuscaUsuario->setFocus();
}

void TfrmServs::btFechaClick()
{
    if (!FNueva)
        return;
    if (CampoFecha::Elige(preguntas, edFecha))
        cbBancos->setFocus();
}

// Starts from m_nuevo, which already has company, commission and customer, and adds what the
// fields hold now. Working on a copy leaves m_nuevo as it was if the service is refused.
Servicio TfrmServs::leeCampos() const
{
    Servicio s = m_nuevo;
    s.fecha = CampoFecha::Lee(edFecha);
    s.cantidad = edCantidad->text().trimmed().toDouble();
    s.observaciones = edObservaciones->text().trimmed();
    return s;
}

// Reads the list again and goes to service numero; 0 or less just reloads. For company 1 and
// service 25 the key looked up is {1, 25}. A service that the filter no longer lets in has no row,
// and none is selected for it.
void TfrmServs::recarga(int numero)
{
    try {
        m_servicios->refresh();
        m_modelo->reload();
        if (numero > 0) {
            const int fila = m_modelo->rowForKey({dmMain()->EmpresaActiva, numero});
            if (fila >= 0)
                grid->selectRow(fila);
        }
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

// A refusal or a failed write returns with FNueva still set and the typed fields in place, so the
// entry can be corrected and applied again.
bool TfrmServs::btActualizaClick()
{
    if (!FNueva)
        return false;
    TdmMain &dm = *dmMain();
    // Disabled while the service is being applied so that a second click cannot apply it twice;
    // the guard enables it again on whichever return is taken.
    btActualiza->setEnabled(false);
    const auto fin = qScopeGuard([this] { btActualiza->setEnabled(true); });
    Servicio s = leeCampos();
    try {
        if (const auto r = Servicios::RechazoAplicar(dm, s)) {
            apoyo::advierte(r.texto);
            using C = Servicios::Rechazo::Campo;
            // The cast gives the choice one type, which a QComboBox and a QLineEdit pointer do not
            // share by themselves. A refusal tied to none of these fields gives nullptr, and the
            // focus is not moved.
            QWidget *foco = r.campo == C::Compania   ? static_cast<QWidget *>(cbBancos)
                            : r.campo == C::Usuario  ? edBuscaUsuario
                            : r.campo == C::Cantidad ? edCantidad
                            : r.campo == C::Fecha    ? edFecha
                                                     : nullptr;
            if (foco)
                foco->setFocus();
            return false;
        }
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Generando Movimientos..."));
    const bool aplicado = Servicios::Aplica(dm, s, QTime::currentTime());
    progreso->close();
    if (!aplicado) {
        QApplication::beep();
        apoyo::advierte(Servicios::FallaAplicar());
        btActualiza->setFocus();
        return false;
    }
    // Cleared before recarga: the row selected there then reaches MuestraStatus through
    // currentRowChanged, and the stored service replaces the entry in the fields.
    FNueva = false;
    recarga(s.numero);
    MuestraStatus();
    if (dm.Pref.ShowVentanaCambio == 1 && darCambio())
        darCambio()(this, Servicios::Importe(s), dm.DivisaMN);
    DialogService::actual().mensaje(QStringLiteral("La Operación se Aplicó correctamente."), TipoMensaje::Informacion);
    btNuevo->setFocus();
    return true;
}

// Cancels the service under the cursor once the checks have passed in turn: RechazoCancelar, the
// folio already processed, the person's authority and the confirmation. A stop at one of them
// returns before Cancela.
void TfrmServs::btCancelarClick()
{
    if (FNueva)
        return;
    if (m_modelo->rowCount() == 0) {
        apoyo::advierte(QStringLiteral("No existen operaciones para Cancelar."));
        btCerrar->setFocus();
        return;
    }
    auto s = actual();
    if (!s)
        return;
    TdmMain &dm = *dmMain();
    try {
        if (const QString rechazo = Servicios::RechazoCancelar(dm, *s); !rechazo.isEmpty()) {
            apoyo::advierte(rechazo);
            return;
        }
        if (dm.EstaProcesada(s->folio, QStringLiteral("I"), QStringLiteral("No es posible cancelar la operación")))
            return;
        // Levels 0 and 1 cancel on their own. From level 2 on somebody has to authorise, and the
        // level obtained must be 0 or 1; nivel starts at -1, so an authorisation that sets no
        // level is refused.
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
        // Fills lbUsuario, whose text the question below quotes.
        muestraUsuario(s->claveCliente);
        const QString compania = dm.dbMain()
                                     .scalar(QStringLiteral("SELECT Banco FROM tBancos WHERE NumeroBanco = ?"),
                                             {s->numeroCompany}, QStringLiteral("tBancos"))
                                     .toString();
        if (!DialogService::actual().confirma(
                QStringLiteral("¿Está seguro de querer CANCELAR la Operación seleccionada\rdel Usuario: ") +
                lbUsuario->text() + QStringLiteral("\r") + QStringLiteral("de la Compañía: ") + compania))
            return;
        TfrmMensaje *progreso = frmMensaje();
        progreso->MuestraMensaje(QStringLiteral("Cancelando Movimientos..."));
        // The inner catch closes the progress window before an error is shown and passes the
        // exception on unchanged, so a db::DbError still reaches the outer catch.
        try {
            Servicios::Cancela(dm, *s);
        } catch (...) {
            progreso->close();
            throw;
        }
        progreso->close();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    recarga(s->numero);
    MuestraStatus();
    DialogService::actual().mensaje(QStringLiteral("La Operación se Canceló correctamente."), TipoMensaje::Informacion);
}

void TfrmServs::btCambUsuarioClick()
{
    // Refused during an entry; otherwise a service begun by one person could be applied under
    // another.
    if (FNueva) {
        Peticiones::AvisoControl(QStringLiteral("Debe grabar la Operación actual para poder cambiar de Persona."));
        return;
    }
    Peticiones::CambiaPersona(*dmMain(), preguntas, this);
    MuestraStatus();
}

bool TfrmServs::btImprimirClick()
{
    // During an entry no service counts as selected, so what has not been applied yet is not
    // printed.
    const auto s = FNueva ? std::nullopt : actual();
    if (m_modelo->rowCount() == 0 || !s || s->numero <= 0) {
        apoyo::advierte(QStringLiteral("Debe seleccionar una operación."));
        return false;
    }
    if (s->cancelado) {
        apoyo::advierte(QStringLiteral("No es posible imprimir una operación Cancelada."));
        return false;
    }
    Servicio servicio = *s;
    TfrmMain *principal = frmMain();
    try {
        return Servicios::ImprimeComprobante(*dmMain(), servicio,
                                             principal ? principal->TextoEmpresa() : dmMain()->NombreEmpresaActiva);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
        return false;
    }
}
