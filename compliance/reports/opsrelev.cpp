/*
 * Shows the relevant operations of a chosen period with the details of the current one, and starts
 * the report file, the merge of a branch's file, the printed list and the search for a row or a
 * user. FiltraPeriodo rebuilds dataset and model whenever period or year changes; each row change
 * then runs muestraDetalle, which goes through Actual to place the dataset on the row before
 * reading it. The operations are not edited here: the one thing the window itself saves is the
 * check box about dollar purchases, on closing. The rules for the file, the merge and the search
 * are in Relevantes.
 */
#include "compliance/reports/opsrelev.h"

#include "compliance/reports/apoyotrimestral.h"
#include "compliance/reports/archivosuif.h"
#include "compliance/reports/listadosuif.h"
#include "compliance/reports/relevantes.h"
#include "compliance/reports/revisioninusuales.h"
#include "core/datamain.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

// Creates and lays out the widgets; the data waits for FormShow, so FHoy can still be changed
// before the first showing. The data module must already exist, as dmMain() is dereferenced here.
TfrmOpsRelev::TfrmOpsRelev(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmOpsRelev"));
    setWindowTitle(QStringLiteral("Consulta y Generación de Información de Operaciones Relevantes"));
    cbPeriodo = apoyotrimestral::CajaPeriodo(this);
    cbPeriodo->addItems(Relevantes::Periodos());
    cbPeriodo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    spYear = apoyotrimestral::CajaAnio(this);
    chkNoIncCompDlls = new QCheckBox(QStringLiteral("No Incluir las Compras en Efectivo con Dólares de USA"), this);
    chkNoIncCompDlls->setObjectName(QStringLiteral("chkNoIncCompDlls"));
    // One exchange house only: the option stays chosen and reads the period again.
    optSelCC = new QRadioButton(QStringLiteral("&1 Centro Cambiario"), this);
    optSelCC->setObjectName(QStringLiteral("optSelCC"));
    optSelCC->setChecked(true);
    // Without auto exclusion a click can uncheck even this lone option, which is why optSelCCClick
    // checks it again.
    optSelCC->setAutoExclusive(false);
    edIrA = new QLineEdit(this);
    edIrA->setObjectName(QStringLiteral("edIrA"));
    edIrA->setMaximumWidth(90);
    // Makes a detail label that starts empty; muestraDetalle fills it.
    const auto dato = [this](const char *nombre) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nombre));
        l->setStyleSheet(QStringLiteral("font-weight:bold;color:#000080"));
        return l;
    };
    lbUsuario = dato("lbUsuario");
    lbNoUsuario = dato("lbNoUsuario");
    lbTipo = dato("lbTipo");
    lbFolio = dato("lbFolio");
    lbDivisa = dato("lbDivisa");
    lbCantidad = dato("lbCantidad");
    lbFecha = dato("lbFecha");
    mmDescripcion = new QPlainTextEdit(this);
    mmDescripcion->setObjectName(QStringLiteral("mmDescripcion"));
    mmDescripcion->setReadOnly(true);
    mmDescripcion->setMaximumHeight(90);
    lbInformacion = new QLabel(this);
    lbInformacion->setObjectName(QStringLiteral("lbInformacion"));
    lbInformacion->setWordWrap(true);
    pnArchivo = apoyotrimestral::PanelArchivo(this, QStringLiteral("pnArchivo"));
    grdRelevan = apoyotrimestral::Rejilla(this, QStringLiteral("grdRelevan"));
    grdRelevan->setWordWrap(false);
    // Sets how many rows resizeColumnsToContents measures in FiltraPeriodo, so that the cost of a
    // reading need not grow with the length of the period.
    grdRelevan->horizontalHeader()->setResizeContentsPrecision(geometria::FilasGrid);
    // Column 3 is Cantidad in the order FiltraPeriodo gives to setColumns (Fecha 0, TipoTxt 1,
    // Divisa 2); moving a column there means changing this number.
    apoyo::columnaNumerica(grdRelevan, 3);
    btExporta = apoyo::boton(this, QStringLiteral("&Generar Archivo..."), QStringLiteral("btExporta"));
    btIntegrar = apoyo::boton(this, QStringLiteral("&Agregar Archivo de Sucursal..."), QStringLiteral("btIntegrar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    btImprimir = apoyo::boton(this, QStringLiteral("Mostr / &Impr"), QStringLiteral("btImprimir"));
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"));
    btSelClte = apoyo::boton(this, QStringLiteral("L&ocalizar Usr..."), QStringLiteral("btSelClte"));

    auto *capas = new QVBoxLayout(this);
    auto *periodo = apoyotrimestral::FilaPeriodo(this, cbPeriodo, spYear);
    periodo->addWidget(optSelCC);
    periodo->addStretch();
    periodo->addWidget(new QLabel(QStringLiteral("Ir a la Operación No.:"), this));
    periodo->addWidget(edIrA);
    periodo->addWidget(btBuscar);
    capas->addLayout(periodo);
    capas->addWidget(chkNoIncCompDlls);
    capas->addWidget(lbInformacion);
    capas->addWidget(grdRelevan, 1);
    auto *detalle = new QHBoxLayout;
    auto *usuario = new QFormLayout;
    usuario->addRow(QStringLiteral("Usuario:"), lbUsuario);
    usuario->addRow(QStringLiteral("No. de Usuario:"), lbNoUsuario);
    usuario->addRow(QStringLiteral("Descripción de la Operación:"), mmDescripcion);
    detalle->addLayout(usuario, 2);
    auto *operacion = new QGroupBox(QStringLiteral("Información de la Operación Relevante"), this);
    auto *datosOp = new QFormLayout(operacion);
    datosOp->addRow(QStringLiteral("Tipo:"), lbTipo);
    datosOp->addRow(QStringLiteral("Folio que la generó:"), lbFolio);
    datosOp->addRow(QStringLiteral("Divisa:"), lbDivisa);
    datosOp->addRow(QStringLiteral("Monto:"), lbCantidad);
    datosOp->addRow(QStringLiteral("Fecha:"), lbFecha);
    detalle->addWidget(operacion, 1);
    capas->addLayout(detalle);
    auto *pie = new QHBoxLayout;
    pie->addWidget(pnArchivo, 1);
    pie->addWidget(btSelClte);
    pie->addWidget(btImprimir);
    pie->addWidget(btExporta);
    pie->addWidget(btIntegrar);
    pie->addWidget(btCerrar);
    capas->addLayout(pie);

    // Joined after the period box has its entries, since filling an empty combo moves its index
    // from -1 to 0 and would have read the list before the window was complete.
    connect(cbPeriodo, &QComboBox::currentIndexChanged, this, [this] { FiltraPeriodo(); });
    connect(spYear, &QSpinBox::valueChanged, this, [this] { FiltraPeriodo(); });
    connect(btExporta, &QPushButton::clicked, this, &TfrmOpsRelev::btExportaClick);
    connect(btIntegrar, &QPushButton::clicked, this, &TfrmOpsRelev::btIntegrarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmOpsRelev::btImprimirClick);
    connect(btBuscar, &QPushButton::clicked, this, &TfrmOpsRelev::btBuscarClick);
    connect(btSelClte, &QPushButton::clicked, this, &TfrmOpsRelev::btSelClteClick);
    connect(optSelCC, &QRadioButton::clicked, this, &TfrmOpsRelev::optSelCCClick);
    edIrA->installEventFilter(this);
    // The file and the merge need a person in charge; the option, the check box and the search
    // full access; the rest anyone.
    for (QWidget *w : findChildren<QWidget *>())
        w->setProperty("tag", -1);
    // These marks replace the -1 that the loop has just put on every child, so they must stay
    // after it; a widget created after the loop would carry no mark at all.
    btExporta->setProperty("tag", 1);
    btIntegrar->setProperty("tag", 1);
    for (QWidget *w : std::initializer_list<QWidget *>{chkNoIncCompDlls, optSelCC, edIrA, btBuscar})
        w->setProperty("tag", 0);
    resize(1000, 600);
}

TfrmOpsRelev::~TfrmOpsRelev()
{
    // The model refers to *FRelevan, so it is released first.
    FModelo.reset();
}

void TfrmOpsRelev::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Size and data are set on the first showing only; showing the window again keeps the period,
    // the row and the size the user left.
    if (!FMostrada) {
        geometria::maximizaOAjusta(this, parentWidget());
        FormShow();
    }
}

bool TfrmOpsRelev::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter in the number box works like the search button. It is consumed so that it cannot also
    // press the dialog's default button.
    if (objeto == edIrA && apoyo::esEnter(evento)) {
        btBuscarClick();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

// Saves the state of the check box on closing, which the close button also reaches because it
// calls close(). A failed save is reported and does not keep the window open.
void TfrmOpsRelev::closeEvent(QCloseEvent *event)
{
    try {
        Relevantes::GrabaSinComprasDolares(FDm, chkNoIncCompDlls->isChecked());
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("InfoReportes"));
    }
    QDialog::closeEvent(event);
}

int TfrmOpsRelev::DamePeriodoActual() const
{
    // FHoy is used instead of the system date, so a day set from outside also decides the period
    // proposed.
    return ArchivosUIF::DamePeriodoActual(FDm.Pref.PeriodoReporteRelevantes, FHoy);
}

void TfrmOpsRelev::FormShow()
{
    FMostrada = true;
    {
        // With the signals blocked, period and year change without reading the list twice;
        // FiltraPeriodo runs once below.
        const QSignalBlocker b1(cbPeriodo), b2(spYear);
        // The index is capped at 3, the fourth entry: a result of 2 stays 2, while 5 would become
        // 3.
        cbPeriodo->setCurrentIndex(std::min(DamePeriodoActual(), 3));
        spYear->setValue(FHoy.year());
    }
    // A preference of 1 checks the box, and the box's caption says that the purchases are not
    // included; keep that sense in mind when touching either side.
    chkNoIncCompDlls->setChecked(FDm.Pref.IncCompDllsRelev == 1);
    try {
        // A failure costs only the information text: it is reported and the list is still read.
        lbInformacion->setText(Relevantes::TextoInformacion(FDm));
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tDivisas"));
    }
    FiltraPeriodo();
    FDm.AplicaNivelAcceso(this, FDm.NivelEmpActual);
}

QString TfrmOpsRelev::NombreArchivo() const
{
    // The name is taken from the panel, so it belongs to the period FiltraPeriodo last worked on.
    return pnArchivo->text();
}

// Reads the operations of the chosen period and goes to the first one. The name of the file
// depends on the end of the period, so it is renewed along with the list.
void TfrmOpsRelev::FiltraPeriodo()
{
    const ArchivosUIF::Periodo p =
        ArchivosUIF::PeriodoDe(cbPeriodo->currentIndex(), FDm.Pref.PeriodoReporteRelevantes, spYear->value());
    pnArchivo->setText(
        ArchivosUIF::NombreArchivo(ArchivosUIF::TipoReporte::Relevantes, ArchivosUIF::LeeDatosEmpresa(FDm), p.ultimo));
    try {
        // The grid drops the model and the model is destroyed before AbreLista's result replaces
        // the dataset it refers to; in another order the model would be left pointing at a dataset
        // that is gone.
        grdRelevan->setModel(nullptr);
        FModelo.reset();
        FRelevan = Relevantes::AbreLista(FDm, p);
        FModelo = std::make_unique<db::DatasetModel>(*FRelevan);
        // Fields and headings are matched by position, so both lists need the same length and
        // order.
        FModelo->setColumns(
            {QStringLiteral("Fecha"), QStringLiteral("TipoTxt"), QStringLiteral("Divisa"), QStringLiteral("Cantidad"),
             QStringLiteral("Cliente"), QStringLiteral("Observaciones"), QStringLiteral("ClaveEmp"),
             QStringLiteral("MonTxt"), QStringLiteral("CalleNumYCP")},
            {QStringLiteral("Fecha"), QStringLiteral("Tipo"), QStringLiteral("Divisa"), QStringLiteral("Monto Equiv."),
             QStringLiteral("Usuario"), QStringLiteral("Descripción"), QStringLiteral("Empleado"),
             QStringLiteral("Moneda"), QStringLiteral("Calle, Núm. y C.P.")});
        grdRelevan->setModel(FModelo.get());
        grdRelevan->resizeColumnsToContents();
        // Each setModel brings a new selection model, so the connection is made again every time,
        // and before the first row is chosen.
        connect(grdRelevan->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &TfrmOpsRelev::muestraDetalle);
        if (FModelo->rowCount() > 0)
            grdRelevan->setCurrentIndex(FModelo->index(0, 0));
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
    // An empty list or a failed reading gives no row change, so this call is what clears the
    // details of the previous period.
    muestraDetalle();
}

// Returns the number of the current operation, or 0 without a model, without a current row or when
// the dataset cannot be placed on it. Placing the dataset is a side effect that muestraDetalle and
// btSelClteClick depend on.
int TfrmOpsRelev::Actual() const
{
    const int renglon = grdRelevan->currentIndex().row();
    if (!FModelo || renglon < 0 || !FModelo->positionDataset(renglon))
        return 0;
    return int(FRelevan->integer(QStringLiteral("NoRelevan")));
}

void TfrmOpsRelev::muestraDetalle()
{
    // Actual comes first because it places the dataset; when it gives 0, every field is emptied
    // and the dataset is not read.
    const bool hay = Actual() != 0;
    const auto texto = [&](const char *campo) { return hay ? FRelevan->text(QString::fromLatin1(campo)) : QString(); };
    lbUsuario->setText(texto("Cliente"));
    lbNoUsuario->setText(texto("ClaveCliente"));
    lbTipo->setText(texto("TipoTxt"));
    lbFolio->setText(texto("Folio"));
    lbDivisa->setText(texto("Divisa"));
    // The English locale fixes the separators whatever the system uses: 1234567.5 is shown as
    // 1,234,567.50.
    lbCantidad->setText(hay ? QLocale(QLocale::English).toString(FRelevan->number(QStringLiteral("Cantidad")), 'f', 2)
                            : QString());
    lbFecha->setText(hay ? FRelevan->date(QStringLiteral("Fecha")).toString(QStringLiteral("dd/MM/yyyy")) : QString());
    mmDescripcion->setPlainText(texto("Observaciones"));
}

void TfrmOpsRelev::optSelCCClick()
{
    // The click may have unchecked the option, so it is checked again. setChecked does not emit
    // clicked, so this handler is not called a second time.
    optSelCC->setChecked(true);
    FiltraPeriodo();
}

void TfrmOpsRelev::btBuscarClick()
{
    if (!FModelo)
        return;
    FModelo->settle();
    bool limpiar = false;
    // Busca gets the typed text and the number of rows and answers with a row counted from 0, or a
    // negative number when there is nowhere to go; through limpiar it also says whether the text
    // should be wiped.
    const int renglon = Relevantes::Busca(edIrA->text(), FModelo->rowCount(), limpiar);
    if (limpiar)
        edIrA->clear();
    // On a miss the focus goes back to the box for another number and the current row stays.
    if (renglon < 0) {
        edIrA->setFocus();
        return;
    }
    // Making the row current raises the row change signal, which brings the details up to date.
    grdRelevan->setCurrentIndex(FModelo->index(renglon, 0));
    grdRelevan->setFocus();
}

void TfrmOpsRelev::btSelClteClick()
{
    // The test also places the dataset on the current row, so ClaveCliente is that row's; with an
    // empty list nothing happens.
    if (Actual() != 0)
        RevisionInusuales::LocalizaUsuario(FRelevan->text(QStringLiteral("ClaveCliente")), this);
}

void TfrmOpsRelev::btExportaClick()
{
    btExporta->setEnabled(false);
    // Genera can set this to ask for the focus on the period box. The focus moves only at the end,
    // once the button is enabled again.
    bool focoPeriodo = false;
    try {
        Relevantes::Genera(FDm, cbPeriodo->currentIndex(), spYear->value(), chkNoIncCompDlls->isChecked(), FHoy,
                           &focoPeriodo);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
    btExporta->setEnabled(true);
    if (focoPeriodo)
        cbPeriodo->setFocus();
}

void TfrmOpsRelev::btIntegrarClick()
{
    btIntegrar->setEnabled(false);
    Relevantes::IntegraSucursal(FDm, cbPeriodo->currentIndex(), spYear->value(), FHoy);
    btIntegrar->setEnabled(true);
}

void TfrmOpsRelev::btImprimirClick()
{
    try {
        const ArchivosUIF::Periodo p =
            ArchivosUIF::PeriodoDe(cbPeriodo->currentIndex(), FDm.Pref.PeriodoReporteRelevantes, spYear->value());
        // A false result sends the user back to the period box to choose another one.
        if (!ListadosUIF::Muestra(FDm, ListadosUIF::Listado::Relevantes, p, archivoPdf))
            cbPeriodo->setFocus();
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
}

namespace OpsRelev {
// Runs the window modally: exec holds the caller until it is closed, and the window is destroyed
// on return.
void Muestra(QWidget *duenio)
{
    TfrmOpsRelev ventana(duenio);
    ventana.setWindowFlag(Qt::Window);
    ventana.exec();
}
} // namespace OpsRelev
