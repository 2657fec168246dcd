/*
 * Runs the window where alerts of a chosen month are judged unusual or not and moved to or from
 * the list to be reported on the current day. Choosing a month or year goes through FiltraPeriodo
 * to muestraListas, which reopens both datasets, rebuilds the models and loads the panes beside
 * the lists. FDet and FRep keep the alert shown in each pane and its text as loaded, and edits are
 * found by comparing the controls with them. A save starts from a pane's own button, from leaving
 * its memo or from moving to another row, and is followed by a fresh load of both lists. The
 * database rules live in RevisionInusuales; this code picks the alert, calls them and shows their
 * errors.
 */
#include "compliance/reports/opsinu.h"

#include "common/dialogservice.h"
#include "compliance/reports/archivosuif.h"
#include "compliance/reports/listadosuif.h"
#include "compliance/reports/revisioninusuales.h"
#include "core/datamain.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Both lists share this setup: one whole row at a time and no editing in place, since edits go
// through the panes.
QTableView *rejilla(QWidget *padre, const char *nombre)
{
    auto *t = new QTableView(padre);
    t->setObjectName(QString::fromLatin1(nombre));
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->setWordWrap(false);
    // Each column as wide as what the first rows hold; the amount as "#,###,###,##0.00".
    t->horizontalHeader()->setResizeContentsPrecision(geometria::FilasGrid);
    // Column 6 counts from zero and is "Cantidad" in kCampos, so a change in the order of that
    // list must be carried here.
    apoyo::columnaNumerica(t, 6);
    return t;
}

QLabel *panel(QWidget *padre, const char *nombre, const char *estilo)
{
    auto *l = new QLabel(padre);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setStyleSheet(QString::fromLatin1(estilo));
    return l;
}

// Dataset fields in column order, used for both lists. The titles in kTitulos pair with them by
// position, so the two must keep the same length and order.
const QStringList kCampos{QStringLiteral("NoRelevan"),  QStringLiteral("FecDetCalc"), QStringLiteral("Fecha"),
                          QStringLiteral("Tipo"),       QStringLiteral("Folio"),      QStringLiteral("Divisa"),
                          QStringLiteral("Cantidad"),   QStringLiteral("FecDict"),    QStringLiteral("EsInusual"),
                          QStringLiteral("FecReporte"), QStringLiteral("MonTxt"),     QStringLiteral("CalleNumYCP")};
const QStringList kTitulos{
    QStringLiteral("No. Alerta"),   QStringLiteral("F. Detec."),   QStringLiteral("F. Oper."),
    QStringLiteral("Tipo"),         QStringLiteral("Folio"),       QStringLiteral("Divisa de Refer."),
    QStringLiteral("Monto Equiv."), QStringLiteral("F. Dictamen"), QStringLiteral("Es Inusual"),
    QStringLiteral("F. Reporte"),   QStringLiteral("Moneda"),      QStringLiteral("Calle, Núm. y C.P.")};

} // namespace

// FHoy is read once, here. A window left open past midnight goes on listing and saving with the
// date on which it was created. The data module must exist already, because its pointer is
// dereferenced at once.
TfrmOpsInu::TfrmOpsInu(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmOpsInu"));
    setWindowTitle(
        QStringLiteral("Consulta de Operaciones que Generaron una Alerta y Selección para Reportar Inusuales"));
    cbPerInusuales = new QComboBox(this);
    cbPerInusuales->setObjectName(QStringLiteral("cbPerInusuales"));
    cbPerInusuales->addItems(ArchivosUIF::Meses());
    spYearInusuales = new QSpinBox(this);
    spYearInusuales->setObjectName(QStringLiteral("spYearInusuales"));
    spYearInusuales->setRange(2000, 2100);
    pnDetect = panel(this, "pnDetect", "background:#000080;color:white;font-weight:bold;padding:3px");
    pnReport = panel(this, "pnReport", "background:#800000;color:white;font-weight:bold;padding:3px");
    pnFecReporte = panel(this, "pnFecReporte", "font-weight:bold");
    pnArchivo = panel(this, "pnArchivo", "background:black;color:yellow;font-weight:bold;padding:3px");
    grdRelevan = rejilla(this, "grdRelevan");
    grdInusReport = rejilla(this, "grdInusReport");
    edResultAnalisis = new QPlainTextEdit(this);
    edResultAnalisis->setObjectName(QStringLiteral("edResultAnalisis"));
    edMotivoReporta = new QPlainTextEdit(this);
    edMotivoReporta->setObjectName(QStringLiteral("edMotivoReporta"));
    mmObservaciones = new QPlainTextEdit(this);
    mmObservaciones->setObjectName(QStringLiteral("mmObservaciones"));
    mmObservaciones->setReadOnly(true);
    rbSi = new QRadioButton(QStringLiteral("Si"), this);
    rbSi->setObjectName(QStringLiteral("rbSi"));
    rbNo = new QRadioButton(QStringLiteral("No"), this);
    rbNo->setObjectName(QStringLiteral("rbNo"));
    // The group makes the two buttons exclusive, so cargaDetectada needs to check just one of them
    // and rbSi alone tells the answer.
    auto *grupo = new QButtonGroup(this);
    grupo->addButton(rbSi);
    grupo->addButton(rbNo);
    btGrabarResult = apoyo::boton(this, QStringLiteral("Grab. Res. Dict."), QStringLiteral("btGrabarResult"));
    btAgregar = apoyo::boton(this, QStringLiteral("Agregar a Lista para Reportar"), QStringLiteral("btAgregar"));
    btQuitar = apoyo::boton(this, QStringLiteral("Quitar de la Lista para Reportar"), QStringLiteral("btQuitar"));
    btGrabMotivo = apoyo::boton(this, QStringLiteral("G&rab. Motivo"), QStringLiteral("btGrabMotivo"));
    btExporta = apoyo::boton(this, QStringLiteral("&Generar Archivo..."), QStringLiteral("btExporta"));
    btSelClte = apoyo::boton(this, QStringLiteral("L&ocalizar Usr..."), QStringLiteral("btSelClte"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    btImprimir = apoyo::boton(this, QStringLiteral("Mostr / &Impr"), QStringLiteral("btImprimir"));
    btImprInuRep = apoyo::boton(this, QStringLiteral("&Mostr / Impr Reportadas"), QStringLiteral("btImprInuRep"));

    auto *capas = new QVBoxLayout(this);
    auto *periodo = new QHBoxLayout;
    periodo->addWidget(new QLabel(QStringLiteral("Mes:"), this));
    periodo->addWidget(cbPerInusuales);
    periodo->addWidget(new QLabel(QStringLiteral("Año:"), this));
    periodo->addWidget(spYearInusuales);
    periodo->addStretch();
    periodo->addWidget(pnFecReporte);
    capas->addLayout(periodo);
    capas->addWidget(pnDetect);
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(grdRelevan, 3);
    auto *dictamen = new QVBoxLayout;
    dictamen->addWidget(new QLabel(QStringLiteral("Resultado del Dictamen:"), this));
    dictamen->addWidget(edResultAnalisis);
    auto *esInusual = new QHBoxLayout;
    esInusual->addWidget(new QLabel(QStringLiteral("¿Es Inusual?"), this));
    esInusual->addWidget(rbSi);
    esInusual->addWidget(rbNo);
    dictamen->addLayout(esInusual);
    dictamen->addWidget(btGrabarResult);
    dictamen->addWidget(btAgregar);
    arriba->addLayout(dictamen, 1);
    capas->addLayout(arriba, 1);
    capas->addWidget(pnReport);
    auto *abajo = new QHBoxLayout;
    abajo->addWidget(grdInusReport, 3);
    auto *motivo = new QVBoxLayout;
    motivo->addWidget(new QLabel(QStringLiteral("Descripción de la Alerta:"), this));
    motivo->addWidget(mmObservaciones);
    motivo->addWidget(new QLabel(QStringLiteral("Motivo por él que se Considera como Operación Inusual:"), this));
    motivo->addWidget(edMotivoReporta);
    motivo->addWidget(btGrabMotivo);
    motivo->addWidget(btQuitar);
    abajo->addLayout(motivo, 1);
    capas->addLayout(abajo, 1);
    auto *pie = new QHBoxLayout;
    pie->addWidget(pnArchivo, 1);
    pie->addWidget(btImprimir);
    pie->addWidget(btImprInuRep);
    pie->addWidget(btExporta);
    pie->addWidget(btSelClte);
    pie->addWidget(btCerrar);
    capas->addLayout(pie);

    // Connected after the combo was filled and the year range set, since both of those change the
    // current value and would otherwise load the lists during construction.
    connect(cbPerInusuales, &QComboBox::currentIndexChanged, this, [this] { FiltraPeriodo(); });
    connect(spYearInusuales, &QSpinBox::valueChanged, this, [this] { FiltraPeriodo(); });
    connect(btGrabarResult, &QPushButton::clicked, this, &TfrmOpsInu::btGrabarResultClick);
    connect(btAgregar, &QPushButton::clicked, this, &TfrmOpsInu::btAgregarClick);
    connect(btQuitar, &QPushButton::clicked, this, &TfrmOpsInu::btQuitarClick);
    connect(btGrabMotivo, &QPushButton::clicked, this, &TfrmOpsInu::btGrabMotivoClick);
    connect(btExporta, &QPushButton::clicked, this, &TfrmOpsInu::btExportaClick);
    connect(btSelClte, &QPushButton::clicked, this, &TfrmOpsInu::btSelClteClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmOpsInu::btImprimirClick);
    connect(btImprInuRep, &QPushButton::clicked, this, &TfrmOpsInu::btImprInuRepClick);
    // A double click does the same as the button under the pane, and takes the alert from the
    // list's current row, not from the index in the signal.
    connect(grdRelevan, &QTableView::doubleClicked, this, &TfrmOpsInu::btAgregarClick);
    connect(grdInusReport, &QTableView::doubleClicked, this, &TfrmOpsInu::btQuitarClick);
    edResultAnalisis->installEventFilter(this);
    edMotivoReporta->installEventFilter(this);
    // The period, the lists, the customer's file and closing are for everyone; the rest for full access.
    for (QLabel *l : findChildren<QLabel *>())
        l->setProperty("tag", -1);
    // These tags have to be in place before FormShow applies the access level to the window.
    for (QWidget *w : std::initializer_list<QWidget *>{cbPerInusuales, spYearInusuales, grdRelevan, grdInusReport,
                                                       btSelClte, btCerrar, btImprimir, btImprInuRep})
        w->setProperty("tag", -1);
    resize(1100, 720);
}

// Each model was built on a reference to its dataset. Resetting the models by hand keeps that
// order whatever the order in which the members are declared.
TfrmOpsInu::~TfrmOpsInu()
{
    // The models go before the datasets they read.
    FModeloDet.reset();
    FModeloRep.reset();
}

void TfrmOpsInu::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow sets FMostrada, so a window hidden and shown again keeps its size, period and
    // selected rows.
    if (!FMostrada) {
        geometria::maximizaOAjusta(this, parentWidget());
        FormShow();
    }
}

bool TfrmOpsInu::eventFilter(QObject *objeto, QEvent *evento)
{
    // Leaving a memo saves what was typed in it, asked first, unless the focus went to its own
    // button or to closing; closing the window asks nothing and drops what was not saved.
    if ((objeto == edResultAnalisis || objeto == edMotivoReporta) && apoyo::dejaElControl(evento) && isVisible()) {
        // When Qt reports the loss of focus, focusWidget already gives the widget that receives
        // it. It is null when the focus went to another application, and then nothing is asked and
        // the typed text stays.
        const QWidget *destino = QApplication::focusWidget();
        if (destino && destino != btCerrar) {
            if (objeto == edResultAnalisis && destino != btGrabarResult)
                edResultAnalisisExit();
            else if (objeto == edMotivoReporta && destino != btGrabMotivo)
                edMotivoReportaExit();
        }
    }
    // The event is passed on, so the memo still does its own handling of the lost focus.
    return QDialog::eventFilter(objeto, evento);
}

int TfrmOpsInu::DamePeriodoActual() const
{
    return ArchivosUIF::DamePeriodoActual(FDm.Pref.PeriodoReporteInusuales, FHoy);
}

// Sets the starting period and makes the first load. The access level is applied last, once the
// lists and panes are filled.
void TfrmOpsInu::FormShow()
{
    FMostrada = true;
    {
        // Without the blockers each of the two setters could load the lists, the first of them
        // with the new month and the old year.
        const QSignalBlocker b1(cbPerInusuales), b2(spYearInusuales);
        cbPerInusuales->setCurrentIndex(DamePeriodoActual());
        spYearInusuales->setValue(FHoy.year());
    }
    FiltraPeriodo();
    FDm.AplicaNivelAcceso(this, FDm.NivelEmpActual);
}

// The name is kept in the panel alone, so it is empty until FiltraPeriodo has run.
QString TfrmOpsInu::NombreArchivo() const
{
    return pnArchivo->text();
}

// Just the upper title and list follow the chosen period. The lower title, the report date and the
// file name follow FHoy: with 2023 chosen on 15/05/2024, the upper title ends in 2023 while the
// lower one ends in 15/05/2024.
void TfrmOpsInu::FiltraPeriodo()
{
    const QString mes = cbPerInusuales->currentText();
    const QString anio = QString::number(spYearInusuales->value());
    pnDetect->setText(QStringLiteral("Operaciones que Generaron una Alerta en ") + mes + QStringLiteral(" de ") + anio);
    const QString hoy = FHoy.toString(QStringLiteral("dd/MM/yyyy"));
    pnFecReporte->setText(hoy);
    pnReport->setText(QStringLiteral("Operaciones Inusuales a Reportar el día ") + hoy);
    pnArchivo->setText(
        ArchivosUIF::NombreArchivo(ArchivosUIF::TipoReporte::Inusuales, ArchivosUIF::LeeDatosEmpresa(FDm), FHoy));
    muestraListas();
}

// Looks for the same alert in both lists, for the calls that move it from one to the other. A list
// that doesn't hold it starts on its first row.
void TfrmOpsInu::muestraListas(int alerta)
{
    muestraListas(alerta, alerta);
}

// Rebuilds both lists and puts each on the alert given for it, where 0 means none in particular.
void TfrmOpsInu::muestraListas(int detectada, int porReportar)
{
    // Selecting rows below fires the row-change slots, which return at once while this is set, so
    // no half-built list is read and no question is asked. The old value comes back on every way
    // out.
    const QScopedValueRollback cargando(FCargando, true);
    try {
        // The views let go of the models first, then the models go, and just then are the datasets
        // they read replaced below.
        grdRelevan->setModel(nullptr);
        grdInusReport->setModel(nullptr);
        FModeloDet.reset();
        FModeloRep.reset();
        const ArchivosUIF::Periodo mes =
            ArchivosUIF::PeriodoDe(cbPerInusuales->currentIndex(), 1, spYearInusuales->value());
        FDetect = RevisionInusuales::AbreAlertas(FDm, RevisionInusuales::FiltroDetectadas(mes));
        FReport = RevisionInusuales::AbreAlertas(FDm, RevisionInusuales::FiltroPorReportar(FHoy));
        FModeloDet = std::make_unique<db::DatasetModel>(*FDetect);
        FModeloDet->setColumns(kCampos, kTitulos);
        FModeloRep = std::make_unique<db::DatasetModel>(*FReport);
        FModeloRep->setColumns(kCampos, kTitulos);
        grdRelevan->setModel(FModeloDet.get());
        grdInusReport->setModel(FModeloRep.get());
        grdRelevan->resizeColumnsToContents();
        grdInusReport->resizeColumnsToContents();
        // setModel gives the view a new selection model, so these connections have to be made
        // again after each rebuild.
        connect(grdRelevan->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &TfrmOpsInu::alCambiarDetectada);
        connect(grdInusReport->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &TfrmOpsInu::alCambiarPorReportar);
        for (auto [vista, modelo, alerta] : {std::tuple{grdRelevan, FModeloDet.get(), detectada},
                                             std::tuple{grdInusReport, FModeloRep.get(), porReportar}}) {
            // An alert found at row 7 selects row 7. One that is 0 or no longer in the list gives
            // -1, which becomes row 0 if there are rows; an empty list gets no current row.
            int renglon = alerta ? modelo->rowForKey({alerta}) : -1;
            if (renglon < 0 && modelo->rowCount() > 0)
                renglon = 0;
            if (renglon >= 0)
                vista->setCurrentIndex(modelo->index(renglon, 0));
        }
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
    // Done after an error too. If a dataset could not be opened there are no models, both alerts
    // come out as 0 and the panes are emptied.
    cargaDetectada();
    cargaPorReportar();
}

// Gives the alert of the view's current row, or 0 when there is no model, no dataset or no row. It
// also leaves the dataset on that row, and callers rely on this to read further fields straight
// afterwards.
int TfrmOpsInu::alertaDe(QTableView *rejilla, db::DatasetModel *modelo, db::Dataset *ds)
{
    if (!modelo || !ds)
        return 0;
    const int renglon = rejilla->currentIndex().row();
    if (renglon < 0 || !modelo->positionDataset(renglon))
        return 0;
    return int(ds->integer(QStringLiteral("NoRelevan")));
}

int TfrmOpsInu::AlertaDetectada() const
{
    return alertaDe(grdRelevan, FModeloDet.get(), FDetect.get());
}

int TfrmOpsInu::AlertaPorReportar() const
{
    return alertaDe(grdInusReport, FModeloRep.get(), FReport.get());
}

// Loads the upper pane from the current row and takes the new baseline for CambiosDetectada.
// AlertaDetectada must come first, because it places FDetect on the row read here.
void TfrmOpsInu::cargaDetectada()
{
    FDet = {AlertaDetectada(), {}, false};
    if (FDet.alerta != 0) {
        FDet.motivo = FDetect->text(QStringLiteral("Motivo"));
        // Only the exact text "Si" counts as yes; an empty or different value checks No, as does
        // having no alert.
        FDet.reportar = FDetect->text(QStringLiteral("EsInusual")) == u"Si";
    }
    edResultAnalisis->setPlainText(FDet.motivo);
    // Compared later with what the memo made of it: a stored CR LF is no change.
    FDet.motivo = edResultAnalisis->toPlainText();
    (FDet.reportar ? rbSi : rbNo)->setChecked(true);
}

// Same steps for the lower pane, with the alert's description in a read-only memo that takes no
// part in the comparison.
void TfrmOpsInu::cargaPorReportar()
{
    FRep = {AlertaPorReportar(), {}};
    if (FRep.alerta != 0)
        FRep.motivo = FReport->text(QStringLiteral("Motivo"));
    edMotivoReporta->setPlainText(FRep.motivo);
    // Read back from the memo because it normalises line ends: a stored "a\r\nb" comes back as
    // "a\nb" and would otherwise look edited as soon as it was loaded.
    FRep.motivo = edMotivoReporta->toPlainText();
    mmObservaciones->setPlainText(FRep.alerta != 0 ? FReport->text(QStringLiteral("Observaciones")) : QString());
}

// Either the text or the answer is enough: with "No" stored, checking Si is a change even if the
// text is untouched. Without an alert there is nothing to save, whatever was typed.
bool TfrmOpsInu::CambiosDetectada() const
{
    return FDet.alerta != 0 && (edResultAnalisis->toPlainText() != FDet.motivo || rbSi->isChecked() != FDet.reportar);
}

bool TfrmOpsInu::CambiosPorReportar() const
{
    return FRep.alerta != 0 && edMotivoReporta->toPlainText() != FRep.motivo;
}

// Moving to another row with a change not saved: asked as leaving the memo asks.
void TfrmOpsInu::alCambiarDetectada()
{
    if (FCargando)
        return;
    // The view is already on the new row, but FDet and the memo still belong to the one just left,
    // so the save goes to the right alert. When it succeeds, actualiza has loaded the panes
    // itself.
    if (CambiosDetectada() && actualiza(RevisionInusuales::Lista::Detectadas, true))
        return;
    // Reached when nothing had changed or the change was not saved; in the second case loading the
    // new row drops it.
    cargaDetectada();
}

void TfrmOpsInu::alCambiarPorReportar()
{
    if (FCargando)
        return;
    // As in the upper list, FRep still names the row just left while the view shows the new one.
    if (CambiosPorReportar() && actualiza(RevisionInusuales::Lista::PorReportar, true))
        return;
    cargaPorReportar();
}

// If the change is not saved, the pane goes back to the values of the current row, so the same
// edit is not asked about again.
void TfrmOpsInu::edResultAnalisisExit()
{
    if (CambiosDetectada() && !actualiza(RevisionInusuales::Lista::Detectadas))
        cargaDetectada();
}

void TfrmOpsInu::edMotivoReportaExit()
{
    if (CambiosPorReportar() && !actualiza(RevisionInusuales::Lista::PorReportar))
        cargaPorReportar();
}

// Saves the pane of one list through ActualizaCambios and tells whether it was written. An error
// is shown and counts as not written, so the callers then reload the pane and the typed text is
// lost. `desdeLaRejilla` says that the call comes from a row-change signal.
bool TfrmOpsInu::actualiza(RevisionInusuales::Lista lista, bool desdeLaRejilla)
{
    const bool arriba = lista == RevisionInusuales::Lista::Detectadas;
    bool grabado = false;
    try {
        grabado = arriba ? RevisionInusuales::ActualizaCambios(FDm, lista, FDet.alerta, edResultAnalisis->toPlainText(),
                                                               rbSi->isChecked())
                         : RevisionInusuales::ActualizaCambios(FDm, lista, FRep.alerta, edMotivoReporta->toPlainText());
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
    // A rebuild here would destroy the model and selection model whose signal is still being
    // delivered. The panes are loaded now for the new row, and the rebuild waits for the event
    // loop.
    if (grabado && desdeLaRejilla) {
        cargaDetectada();
        cargaPorReportar();
        // The alerts are captured now, after the move, so the rebuilt lists return to the rows the
        // person went to. With `this` as context the call is dropped if the window is destroyed
        // first.
        QTimer::singleShot(0, this, [this, detectada = AlertaDetectada(), porReportar = AlertaPorReportar()] {
            muestraListas(detectada, porReportar);
        });
    } else if (grabado) {
        // Leaving a memo involves no signal from the lists, so they can be rebuilt at once.
        muestraListas(AlertaDetectada(), AlertaPorReportar());
    }
    return grabado;
}

void TfrmOpsInu::btGrabarResultClick()
{
    // Only a change waits for this button.
    const int alerta = FDet.alerta;
    // With no alert FDet.alerta is 0 and this returns too, so GrabaDictamen gets a real alert
    // number.
    if (!CambiosDetectada())
        return;
    try {
        RevisionInusuales::GrabaDictamen(FDm, alerta, edResultAnalisis->toPlainText(), rbSi->isChecked(), FHoy);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
    // Runs after an error as well, so the pane then shows what is stored and not what was typed.
    // The other list's alert is read before the rebuild and keeps its row.
    muestraListas(alerta, AlertaPorReportar());
}

// Counterpart of btGrabarResultClick for the lower list: here the lower row is held by the saved
// alert and the upper one by its current row.
void TfrmOpsInu::btGrabMotivoClick()
{
    const int alerta = FRep.alerta;
    if (!CambiosPorReportar())
        return;
    try {
        RevisionInusuales::GrabaMotivo(FDm, alerta, edMotivoReporta->toPlainText(), FHoy);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
    muestraListas(AlertaDetectada(), alerta);
}

// Also reached by a double click on the upper list. When AgregaALista returns false or throws, the
// lists are left as they are.
void TfrmOpsInu::btAgregarClick()
{
    const int alerta = AlertaDetectada();
    if (alerta == 0) {
        DialogService::actual().mensaje(QStringLiteral("No existen registros a considerar,\rpara agregar a la Lista."),
                                        TipoMensaje::Advertencia);
        return;
    }
    try {
        // The upper list stays on the alert and the lower one moves to it once it appears there.
        if (RevisionInusuales::AgregaALista(FDm, alerta, FHoy))
            muestraListas(alerta);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
}

// Also reached by a double click on the lower list. Afterwards the removed alert is looked for in
// both lists: the upper one goes to it if the chosen month contains it, and the lower one falls
// back to its first row.
void TfrmOpsInu::btQuitarClick()
{
    const int alerta = AlertaPorReportar();
    if (alerta == 0) {
        DialogService::actual().mensaje(QStringLiteral("No existen registros en la Lista."), TipoMensaje::Advertencia);
        return;
    }
    try {
        if (RevisionInusuales::QuitaDeLista(FDm, alerta))
            muestraListas(alerta);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
}

void TfrmOpsInu::btExportaClick()
{
    // Off while Genera runs, so that a second click cannot start another run. The catch lets the
    // code go on to enable it again after an error.
    btExporta->setEnabled(false);
    RevisionInusuales::Resultado r;
    try {
        r = RevisionInusuales::Genera(FDm, cbPerInusuales->currentIndex(), spYearInusuales->value(), FHoy);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
    btExporta->setEnabled(true);
    // The lists are rebuilt on the alert that Genera returned before the focus is moved, so that
    // with F::Motivo the memo already shows that alert's text.
    muestraListas(r.noRelevan);
    using F = RevisionInusuales::Foco;
    switch (r.foco) {
    case F::Mes:
        cbPerInusuales->setFocus();
        break;
    case F::Cerrar:
        btCerrar->setFocus();
        break;
    case F::Quitar:
        btQuitar->setFocus();
        break;
    case F::Motivo:
        edMotivoReporta->setFocus();
        break;
    case F::Ninguno:
        break;
    }
}

void TfrmOpsInu::btSelClteClick()
{
    // Besides checking that there is a row, this call places FReport on it, which the reading of
    // ClaveCliente below depends on.
    if (AlertaPorReportar() == 0)
        return;
    RevisionInusuales::LocalizaUsuario(FReport->text(QStringLiteral("ClaveCliente")), this);
}

void TfrmOpsInu::btImprimirClick()
{
    imprime(false);
}

void TfrmOpsInu::btImprInuRepClick()
{
    imprime(true);
}

// Both print buttons end here and differ just in the list asked for. The chosen month is used in
// both cases, even for the reported ones, although the lower list on screen follows FHoy.
void TfrmOpsInu::imprime(bool reportadas)
{
    try {
        ListadosUIF::Muestra(
            FDm, reportadas ? ListadosUIF::Listado::InusualesReportadas : ListadosUIF::Listado::Inusuales,
            ArchivosUIF::PeriodoDe(cbPerInusuales->currentIndex(), 1, spYearInusuales->value()), archivoPdf);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
}

namespace OpsInu {
// Returns when the window is closed. The window is a local object, so its models and datasets are
// released before the caller goes on.
void Muestra(QWidget *duenio)
{
    TfrmOpsInu ventana(duenio);
    ventana.setWindowFlag(Qt::Window);
    ventana.exec();
}
} // namespace OpsInu
