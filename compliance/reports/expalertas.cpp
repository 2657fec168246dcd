/*
 * Shows the alerts of a date range in a grid and exports them to CSV, leaving the query, the
 * filter and the file itself to ExportaAlertas. The first show proposes a range, and later date
 * changes, by picker or by leaving a box, go through AplicaFechas, which renews the target and the
 * list together. FCarpeta and FNombre hold that target: btSelecClick changes them and
 * btExportClick hands them on. The grid reads FModelo, which is built on FAlertas, so they have to
 * be taken down in that order.
 */
#include "compliance/reports/expalertas.h"

#include "common/dialogservice.h"
#include "compliance/reports/apoyoexportacion.h"
#include "compliance/reports/exportaalertas.h"
#include "core/datamain.h"
#include "platform/rutas.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/carpetaexportacion.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kFormato = QStringLiteral("dd/MM/yyyy");
}

// FDm is bound by dereferencing dmMain(), so the data module must exist before the dialog. FHoy,
// documentos and pideFecha receive defaults here and are first used later, which lets a caller
// replace them before the window is shown.
TfrmExpAlertas::TfrmExpAlertas(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmExpAlertas"));
    setWindowTitle(QStringLiteral("Exportación de Alertas de Posibles Operaciones Inusuales Generadas"));
    documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    pideFecha = [](const QDate &d) { return EligeFecha(d); };
    edFecIni = apoyoexportacion::CajaFecha(this, QStringLiteral("edFecIni"));
    edFecFin = apoyoexportacion::CajaFecha(this, QStringLiteral("edFecFin"));
    btFecIni = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFecIni"));
    btFecFin = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFecFin"));
    grdAlertas = new QTableView(this);
    grdAlertas->setObjectName(QStringLiteral("grdAlertas"));
    grdAlertas->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAlertas->setSelectionMode(QAbstractItemView::SingleSelection);
    grdAlertas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAlertas->verticalHeader()->hide();
    lbDestino = new QLabel(this);
    lbDestino->setObjectName(QStringLiteral("lbDestino"));
    btSelec = apoyo::boton(this, QStringLiteral("&Seleccionar..."), QStringLiteral("btSelec"));
    btExport = apoyo::boton(this, QStringLiteral("&Exportar"), QStringLiteral("btExport"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    auto *fechas = apoyoexportacion::FilaFechas(this, edFecIni, btFecIni, edFecFin, btFecFin);
    capas->addLayout(fechas);
    capas->addWidget(grdAlertas, 1);
    capas->addWidget(
        new QLabel(QStringLiteral("Disco, Carpeta y Nombre de Archivo de Destino Seleccionados Actualmente:"), this));
    capas->addWidget(lbDestino);
    capas->addLayout(apoyo::filaBotones({btSelec, btExport, btCerrar}));

    for (QLineEdit *e : {edFecIni, edFecFin})
        e->installEventFilter(this);
    connect(btFecIni, &QPushButton::clicked, this, &TfrmExpAlertas::btFecIniClick);
    connect(btFecFin, &QPushButton::clicked, this, &TfrmExpAlertas::btFecFinClick);
    connect(btSelec, &QPushButton::clicked, this, &TfrmExpAlertas::btSelecClick);
    connect(btExport, &QPushButton::clicked, this, [this] { btExportClick(); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    resize(980, 560);
}

TfrmExpAlertas::~TfrmExpAlertas()
{
    // The model goes before the dataset it is built on, which is destroyed with the members
    // afterwards. The grid, a child widget, outlives both until the base destructor; Qt's view
    // lets go of a model that is destroyed.
    FModelo.reset();
}

void TfrmExpAlertas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show event comes again whenever a hidden window is shown; running FormShow a second time
    // would overwrite the dates the user had typed.
    if (!FMostrada)
        FormShow();
}

void TfrmExpAlertas::FormShow()
{
    // Set here rather than in showEvent, so that a direct call before the window appears also
    // counts as the first show.
    FMostrada = true;
    // With FHoy on the 17th, the range runs from the 1st to the 17th of that month. Setting the
    // text raises no focus event, hence the explicit call to AplicaFechas.
    edFecIni->setText(QDate(FHoy.year(), FHoy.month(), 1).toString(kFormato));
    edFecFin->setText(FHoy.toString(kFormato));
    AplicaFechas();
}

std::optional<QDate> TfrmExpAlertas::fechaDe(QLineEdit *caja, bool avisa)
{
    return apoyoexportacion::LeeFechaDelRango(caja, caja == edFecIni, avisa);
}

void TfrmExpAlertas::muestraDestino()
{
    // The converted path is for the label alone; FCarpeta keeps the form used to build file paths.
    lbDestino->setText(rutas::aGuardada(FCarpeta) + QStringLiteral("\\") + FNombre);
}

// Works in the order folder, name, list. If the folder can't be read, the earlier one stays and
// the failure is logged. If a date is unusable, the earlier name and list stay, though the label
// is still refreshed. Applying valid dates replaces a file name picked with btSelecClick by the
// standard one.
void TfrmExpAlertas::AplicaFechas()
{
    const auto primero = fechaDe(edFecIni, false);
    const auto ultimo = fechaDe(edFecFin, false);
    try {
        FCarpeta = CarpetaExportacion::Actual(FDm, documentos);
    } catch (const std::exception &e) {
        qWarning() << "alerts export: no target folder:" << e.what();
    }
    if (primero && ultimo)
        FNombre = ExportaAlertas::NombreArchivo(FDm.EmpresaActiva, *primero, *ultimo);
    muestraDestino();
    if (!primero || !ultimo)
        return;
    try {
        // The grid drops the model, then the model is destroyed, then the dataset is replaced.
        // Replacing FAlertas first would leave the old model on a deleted dataset.
        grdAlertas->setModel(nullptr);
        FModelo.reset();
        FAlertas = std::make_unique<db::Dataset>(FDm.dbMain(), ExportaAlertas::Consulta());
        // Consulta has no WHERE of its own: the range and the kind of alert come from this filter,
        // set before the dataset opens.
        FAlertas->setFilter(ExportaAlertas::Filtro(*primero, *ultimo));
        FAlertas->open();
        FModelo = std::make_unique<db::DatasetModel>(*FAlertas);
        FModelo->setColumns({QStringLiteral("NomComp"), QStringLiteral("ClaveCliente"), QStringLiteral("FechaDetec"),
                             QStringLiteral("Fecha"), QStringLiteral("Cantidad"), QStringLiteral("Divisa"),
                             QStringLiteral("Observaciones"), QStringLiteral("Motivo")},
                            {QStringLiteral("Usuario / Proveedor"), QStringLiteral("Cve Interna"),
                             QStringLiteral("Fecha Detección"), QStringLiteral("Fecha Op."), QStringLiteral("Cantidad"),
                             QStringLiteral("Divisa de Referencia"), QStringLiteral("Observaciones"),
                             QStringLiteral("Motivo del Reporte")});
        grdAlertas->setModel(FModelo.get());
        // Every heading shown whole, the list filled after the window took its size.
        grdAlertas->resizeColumnsToContents();
    } catch (const std::exception &e) {
        // When opening fails the grid is already without a model, so rows of the earlier range do
        // not remain under the new dates.
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
}

bool TfrmExpAlertas::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *caja = qobject_cast<QLineEdit *>(objeto);
    if (caja && (caja == edFecIni || caja == edFecFin)) {
        // Enter moves from the first date to the second, and from there to the export button.
        // Returning true consumes the key; otherwise it would reach the dialog and could press its
        // default button.
        if (apoyo::esEnter(evento)) {
            (caja == edFecIni ? static_cast<QWidget *>(edFecFin) : btExport)->setFocus();
            return true;
        }
        // The date is read last, so its warning can come up only on a focus loss that
        // dejaElControl accepts. The event is not consumed: the box still receives it through the
        // call below.
        if (evento->type() == QEvent::FocusOut && apoyo::dejaElControl(evento, btCerrar) && fechaDe(caja, true))
            AplicaFechas();
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmExpAlertas::eligeFecha(QLineEdit *caja)
{
    // A picker left without a date changes nothing. Otherwise the text was set by code, perhaps
    // with the focus elsewhere, so the range is applied directly instead of waiting for the box to
    // lose the focus.
    if (!apoyoexportacion::EligeFecha(caja, FHoy, pideFecha))
        return;
    (caja == edFecIni ? static_cast<QWidget *>(edFecFin) : btExport)->setFocus();
    AplicaFechas();
}

void TfrmExpAlertas::btFecIniClick()
{
    eligeFecha(edFecIni);
}

void TfrmExpAlertas::btFecFinClick()
{
    eligeFecha(edFecFin);
}

void TfrmExpAlertas::btSelecClick()
{
    const QString ruta = DialogService::actual().eligeArchivo(QStringLiteral("Guardar como"),
                                                              QStringLiteral("Delimitado por Comas (*.csv)|*.csv"),
                                                              FCarpeta + QStringLiteral("/") + FNombre);
    // An empty path means the choice was cancelled; the target stays as it was.
    if (ruta.isEmpty())
        return;
    // "alertas" becomes "alertas.csv", while "alertas.txt" keeps its own extension.
    QFileInfo fi(ruta);
    if (fi.suffix().isEmpty())
        fi.setFile(ruta + QStringLiteral(".csv"));
    FNombre = fi.fileName();
    // The name above is kept even when the folder is refused; it then joins the earlier FCarpeta,
    // and the label shows that pair.
    const QString rechazo = CarpetaExportacion::Cambia(FDm, fi.absolutePath());
    if (!rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        btSelec->setFocus();
    } else {
        FCarpeta = QDir::cleanPath(fi.absolutePath());
    }
    muestraDestino();
}

std::optional<int> TfrmExpAlertas::btExportClick()
{
    // The dates are read again with warnings on, because AplicaFechas reads them silently and may
    // have left an older list on view. A refused first date ends the export before the second is
    // looked at.
    const auto primero = fechaDe(edFecIni, true);
    if (!primero)
        return std::nullopt;
    const auto ultimo = fechaDe(edFecFin, true);
    if (!ultimo)
        return std::nullopt;
    using ExportaAlertas::Resultado;
    Resultado r = Resultado::NoCreado;
    try {
        r = ExportaAlertas::Exporta(FDm, FCarpeta, FNombre, *primero, *ultimo, abreCarpeta);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
        return std::nullopt;
    }
    // The focus goes to the likely next step: the dates after an export or when there was nothing
    // to write, the target when it was declined, the close button after a blank file. NoCreado
    // leaves it alone.
    switch (r) {
    case Resultado::SinAlertas:
    case Resultado::Exportado:
        edFecIni->setFocus();
        break;
    case Resultado::NoExportado:
        btSelec->setFocus();
        break;
    case Resultado::EnBlanco:
        btCerrar->setFocus();
        break;
    case Resultado::NoCreado:
        break;
    }
    return int(r);
}
