/*
 * Runs the export from one window. The first show calls Prepara, which fills the dates, opens the
 * customer list into the grid and works out the target file; the buttons then change dates or
 * target, and btExportarClick checks the input and hands an open file to UsrRiesgo::Exporta. The
 * target lives in m_carpeta and m_nombre, and the label is built from them by muestraDestino.
 * m_hoy, set by Prepara, feeds the default file name, the calendar's fallback day and the export,
 * so Prepara has to run before the buttons are used.
 */
#include "customers/frmusrriesgo.h"

#include "common/dialogservice.h"
#include "common/inifile.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/db/filter.h"
#include "core/schema/esquema.h"
#include "customers/apoyolistados.h"
#include "customers/usrriesgo.h"
#include "platform/rutas.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/carpetaexportacion.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kCliente = QStringLiteral("tCliente");
const QString kFormato = QStringLiteral("dd/MM/yyyy");

} // namespace

TfrmUsrRiesgo::TfrmUsrRiesgo(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUsrRiesgo"));
    setWindowTitle(
        QStringLiteral("Exportación de Usuarios y Proveedores que pudieran representar un Riesgo y Políticamente "
                       "Expuestos"));
    // The window frees itself on close, so it must be created with new and no pointer to it may be
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 520);
    // documentos and pideFecha get defaults here and are public, so a caller can replace them
    // before the window is shown; leeCarpeta and eligeFecha read them at the time of use.
    documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    pideFecha = [](const QDate &d) { return EligeFecha(d); };

    auto *capa = new QVBoxLayout(this);
    grid = apoyolistados::rejilla(this);
    capa->addWidget(grid);

    auto *alcance = new QGridLayout;
    rbPeriodo = new QRadioButton(
        QStringLiteral("&1 Verificar solo a Usuarios que hayan realizado operaciones en el período:"), this);
    rbPeriodo->setObjectName(QStringLiteral("rbPeriodo"));
    rbTodos = new QRadioButton(QStringLiteral("&2 Verificar a Todos los Usuarios"), this);
    rbTodos->setObjectName(QStringLiteral("rbTodos"));
    edFechaIni = new QLineEdit(this);
    edFechaIni->setObjectName(QStringLiteral("edFechaIni"));
    edFechaFin = new QLineEdit(this);
    edFechaFin->setObjectName(QStringLiteral("edFechaFin"));
    for (QLineEdit *e : {edFechaIni, edFechaFin}) {
        // The mask takes digits only and keeps the slashes, so a box with nothing typed reads as
        // "//" and not as an empty text; fechaDe tests for both.
        e->setInputMask(QStringLiteral("99/99/9999"));
        e->setMaximumWidth(110);
        e->installEventFilter(this);
    }
    btCalIni = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btCalIni"));
    btCalFin = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btCalFin"));
    btCalIni->setFixedWidth(36);
    btCalFin->setFixedWidth(36);
    alcance->setColumnStretch(4, 1);
    alcance->addWidget(rbPeriodo, 0, 0, 1, 5);
    alcance->addWidget(edFechaIni, 1, 0);
    alcance->addWidget(btCalIni, 1, 1);
    alcance->addWidget(edFechaFin, 1, 2);
    alcance->addWidget(btCalFin, 1, 3);
    alcance->addWidget(rbTodos, 2, 0, 1, 5);
    capa->addLayout(alcance);

    capa->addWidget(
        new QLabel(QStringLiteral("Disco, Carpeta y Nombre de Archivo de Destino Seleccionados Actualmente:"), this));
    lbDestino = new QLabel(this);
    lbDestino->setObjectName(QStringLiteral("lbDestino"));
    capa->addWidget(lbDestino);

    btSeleccionar = apoyo::boton(this, QStringLiteral("&Seleccionar..."), QStringLiteral("btSeleccionar"));
    btExportar = apoyo::boton(this, QStringLiteral("&Exportar"), QStringLiteral("btExportar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    capa->addLayout(apoyo::filaBotones({btSeleccionar, btExportar, btCerrar}));

    // Connecting rbPeriodo alone is enough: the two radio buttons share this parent and exclude
    // each other, so checking rbTodos also toggles rbPeriodo.
    connect(rbPeriodo, &QRadioButton::toggled, this, &TfrmUsrRiesgo::alcanceCambio);
    connect(btCalIni, &QPushButton::clicked, this, [this] { eligeFecha(edFechaIni); });
    connect(btCalFin, &QPushButton::clicked, this, [this] { eligeFecha(edFechaFin); });
    connect(btSeleccionar, &QPushButton::clicked, this, &TfrmUsrRiesgo::btSeleccionarClick);
    connect(btExportar, &QPushButton::clicked, this, &TfrmUsrRiesgo::btExportarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
}

TfrmUsrRiesgo::~TfrmUsrRiesgo() = default;

void TfrmUsrRiesgo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window shown again after being hidden keeps its dates and target, and a caller that ran
    // Prepara itself with another day is not overruled.
    if (!m_preparada)
        Prepara(QDate::currentDate());
}

bool TfrmUsrRiesgo::Prepara(const QDate &hoy)
{
    // Set before anything can fail, so a list that cannot be opened is reported once and not again
    // at each show.
    m_preparada = true;
    m_hoy = hoy;
    TdmMain &dm = *dmMain();
    // The proposed period runs from 1 January of the year of hoy to hoy itself: for 5 March it is
    // 1 January to 5 March.
    edFechaIni->setText(QDate(hoy.year(), 1, 1).toString(kFormato));
    edFechaFin->setText(hoy.toString(kFormato));
    rbPeriodo->setChecked(true);
    // Called directly because setChecked emits toggled only on a change; a second Prepara with
    // rbPeriodo already checked would get no signal.
    alcanceCambio();
    // The old model was built on the old dataset, so it is taken off the grid and deleted before
    // m_clientes is replaced below.
    if (m_modelo) {
        grid->setModel(nullptr);
        delete m_modelo;
        m_modelo = nullptr;
    }
    try {
        m_clientes = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(db::names::Main, kCliente));
        m_clientes->setFilter(db::Field(QStringLiteral("NumEmp")) == dm.EmpresaActiva &&
                              db::Field(QStringLiteral("ClaveCliente")) != QStringLiteral("10000000"));
        // NombComp is no column of the table: the handler below joins the name and both surnames
        // into it for each row. The column and its handler are in place before open.
        m_clientes->addCalcField(db::ColumnDef::text(QStringLiteral("NombComp"), 255));
        m_clientes->events.calcFields = [](db::Dataset &t) {
            t.setValue(QStringLiteral("NombComp"),
                       TdmMain::UneNombreCompleto(t.text(QStringLiteral("Nombre")),
                                                  t.text(QStringLiteral("ApellidoPaterno")),
                                                  t.text(QStringLiteral("ApellidoMaterno"))));
        };
        m_clientes->open();
    } catch (const db::DbError &e) {
        // With the dataset gone, btExportarClick finds a null list and stops with its "No existen
        // Usuarios" message. The target is still worked out, so the label is not left empty.
        m_clientes.reset();
        dm.MuestraErrorBD(e, kCliente);
        leeCarpeta();
        return false;
    }
    m_modelo = new db::DatasetModel(*m_clientes, this);
    m_modelo->setColumns({QStringLiteral("ClaveCliente"), QStringLiteral("NombComp"), QStringLiteral("FechaAlta")},
                         {QStringLiteral("Clave"), QStringLiteral("Nombre"), QStringLiteral("Fecha de Alta")});
    grid->setModel(m_modelo);
    // Every heading shown whole, the list filled after the window took its size.
    grid->resizeColumnsToContents();
    // Column 1 is the full name. Its width is set after resizeColumnsToContents, which would
    // otherwise replace it.
    grid->setColumnWidth(1, 380);
    leeCarpeta();
    return true;
}

// Takes both parts of the target afresh, the folder from CarpetaExportacion and the file name from
// m_hoy, in place of whatever the two members held.
void TfrmUsrRiesgo::leeCarpeta()
{
    m_carpeta = CarpetaExportacion::Actual(*dmMain(), documentos);
    m_nombre = UsrRiesgo::NombreArchivo(m_hoy);
    muestraDestino();
}

void TfrmUsrRiesgo::muestraDestino()
{
    // Only the label uses this form of the path; the file itself is opened from m_carpeta with a
    // forward slash.
    lbDestino->setText(rutas::aGuardada(m_carpeta) + QStringLiteral("\\") + m_nombre);
}

void TfrmUsrRiesgo::alcanceCambio()
{
    const bool periodo = rbPeriodo->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{edFechaIni, edFechaFin, btCalIni, btCalFin})
        w->setEnabled(periodo);
}

// Gives the date only when the text is a real day in the dd/MM/yyyy format. An untouched box and
// an impossible date get different messages: a 31 February fits the mask but fails to parse, so it
// ends in the "correcta" one. With avisa false the result is the same, without message or focus
// change.
std::optional<QDate> TfrmUsrRiesgo::fechaDe(QLineEdit *campo, bool inicial, bool avisa)
{
    const QString texto = campo->text().trimmed();
    const QString cual = inicial ? QStringLiteral("Inicial") : QStringLiteral("Final");
    QString mensaje;
    if (texto.isEmpty() || texto == QLatin1String("//"))
        mensaje = QStringLiteral("Debe escribir una Fecha ") + cual + QStringLiteral(".");
    else if (const QDate d = QDate::fromString(texto, kFormato); d.isValid())
        return d;
    else
        mensaje = QStringLiteral("Debe escribir una Fecha ") + cual + QStringLiteral(" correcta.");
    if (avisa) {
        apoyo::advierte(mensaje);
        campo->setFocus();
    }
    return std::nullopt;
}

bool TfrmUsrRiesgo::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *campo = qobject_cast<QLineEdit *>(objeto);
    if (campo && (campo == edFechaIni || campo == edFechaFin)) {
        // Enter moves on as Tab would: from the first date to the second, from the second to the
        // export button. When that widget is disabled the focus goes to btExportar, or to btCerrar
        // if that one is disabled too. Returning true keeps the key from reaching the box.
        if (apoyo::esEnter(evento)) {
            QWidget *siguiente = campo == edFechaIni ? static_cast<QWidget *>(edFechaFin) : btExportar;
            if (!siguiente->isEnabled())
                siguiente = btExportar->isEnabled() ? static_cast<QWidget *>(btExportar) : btCerrar;
            siguiente->setFocus();
            return true;
        }
        // The enabled test matters because a box that alcanceCambio switches off also loses the
        // focus, and its date no longer counts then. The event still goes on to the base class, so
        // the box finishes its own handling.
        if (evento->type() == QEvent::FocusOut && apoyo::dejaElControl(evento, btCerrar) && campo->isEnabled())
            fechaDe(campo, campo == edFechaIni, true);
    }
    return QWidget::eventFilter(objeto, evento);
}

void TfrmUsrRiesgo::eligeFecha(QLineEdit *campo)
{
    const QDate actual = QDate::fromString(campo->text().trimmed(), kFormato);
    // The picker opens on the box's date, or on m_hoy when the text is not a valid one. An empty
    // pideFecha acts like a cancelled picker and leaves the box alone.
    const std::optional<QDate> elegida = pideFecha ? pideFecha(actual.isValid() ? actual : m_hoy) : std::nullopt;
    if (elegida) {
        campo->setText(elegida->toString(kFormato));
        (campo == edFechaIni ? static_cast<QWidget *>(edFechaFin) : btExportar)->setFocus();
    }
    leeCarpeta();
}

void TfrmUsrRiesgo::btSeleccionarClick()
{
    TdmMain &dm = *dmMain();
    const QString ruta = DialogService::actual().eligeArchivo(QStringLiteral("Guardar como"),
                                                              QStringLiteral("Delimitado por Comas (*.csv)|*.csv"),
                                                              m_carpeta + QStringLiteral("/") + m_nombre);
    if (ruta.isEmpty())
        return;
    QFileInfo fi(ruta);
    // A name without an extension gets .csv, so "lista" becomes "lista.csv", while "lista.txt"
    // stays as typed.
    if (fi.suffix().isEmpty())
        fi.setFile(ruta + QStringLiteral(".csv"));
    const QString carpeta = fi.absolutePath();
    // An empty answer means the folder was accepted. The members change only after that, so a
    // rejected choice leaves the former target in force.
    const QString rechazo = CarpetaExportacion::Cambia(dm, carpeta);
    if (!rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        return;
    }
    m_carpeta = QDir::cleanPath(carpeta);
    m_nombre = fi.fileName();
    muestraDestino();
}

void TfrmUsrRiesgo::btExportarClick()
{
    TdmMain &dm = *dmMain();
    // The checks run from cheap to lasting: list, dates, confirmation, and only then the file. A
    // return before the file is opened has touched nothing on disk.
    if (!m_clientes || m_clientes->isEmpty()) {
        DialogService::actual().mensaje(QStringLiteral("No existen Usuarios registrados."));
        btCerrar->setFocus();
        return;
    }
    UsrRiesgo::Alcance alcance;
    alcance.periodo = rbPeriodo->isChecked();
    // The two dates are read only for the period scope; with rbTodos whatever is in the disabled
    // boxes is ignored.
    if (alcance.periodo) {
        const auto ini = fechaDe(edFechaIni, true, true);
        if (!ini)
            return;
        const auto fin = fechaDe(edFechaFin, false, true);
        if (!fin)
            return;
        alcance.inicial = *ini;
        alcance.final = *fin;
    }
    const QString mostrado = lbDestino->text();
    if (!DialogService::actual().confirma(QStringLiteral("Se exportará la información de Usuarios al archivo: \r") +
                                          mostrado + QStringLiteral("\r\r¿Desea realizar el Proceso?"))) {
        btSeleccionar->setFocus();
        return;
    }
    // Written aside and put in place at the end: a file that could not be made, or a walk that
    // failed, leaves nothing behind.
    QSaveFile archivo(m_carpeta + QStringLiteral("/") + m_nombre);
    // mkpath comes first because the open creates a temporary file in that same folder and fails
    // if the folder is missing. Constructing the QSaveFile above only recorded the name.
    if (!QDir().mkpath(m_carpeta) || !archivo.open(QIODevice::WriteOnly)) {
        apoyo::advierte(QStringLiteral("No es posible crear el Archivo\rpara exportar la información.\r\rSeleccione "
                                       "otra Carpeta y/o otro Nombre."));
        return;
    }
    apoyolistados::progreso(dm, QStringLiteral("Analizando Usuarios y Proveedores..."));
    int escritos = 0;
    try {
        escritos = UsrRiesgo::Exporta(dm, archivo, alcance, m_hoy, [&](const QString &nombre) {
            apoyolistados::progreso(dm, QStringLiteral("Analizando a ") + nombre + QStringLiteral("..."));
        });
    } catch (const db::DbError &e) {
        // An earlier file of the same name also survives, since QSaveFile replaces it only on
        // commit.
        archivo.cancelWriting();
        apoyolistados::cierraProgreso(dm);
        dm.MuestraErrorBD(e, e.table().isEmpty() ? kCliente : e.table());
        return;
    }
    m_clientes->first();
    apoyolistados::cierraProgreso(dm);
    // commit also fails when an earlier write did, for example on a full disk, so a short file is
    // never announced as done.
    if (!archivo.commit()) {
        apoyo::advierte(QStringLiteral("No es posible crear el Archivo\rpara exportar la información.\r\rSeleccione "
                                       "otra Carpeta y/o otro Nombre."));
        return;
    }
    DialogService::actual().mensaje(UsrRiesgo::MensajeFinal(escritos));
    btCerrar->setFocus();
}
