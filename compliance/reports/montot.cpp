/*
 * Puts the window for one quarter's totals on screen and hands each button's work to the functions
 * of MontosTotales. FormShow must run first: it fills the period controls and FEmpresa, and
 * refuses the window when the XML writer, the registration or the postal code is not there. From
 * then on PonNombresArchivos derives the two file names from the chosen quarter and reopens the
 * grid over tTempMonTot. Generating and merging change that table, so both end in
 * PonNombresArchivos; the XML and pass files are written from its rows, while printing goes back
 * to the operations themselves.
 */
#include "compliance/reports/montot.h"

#include "common/dialogservice.h"
#include "compliance/reports/apoyoexportacion.h"
#include "compliance/reports/apoyotrimestral.h"
#include "compliance/reports/errsmontot.h"
#include "compliance/reports/orbanel.h"
#include "compliance/reports/relevantes.h"
#include "compliance/reports/selarchsuc.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace apoyoexportacion::colores;

void aviso(const QString &texto)
{
    frmConfirma()->MuestraAviso(QStringLiteral("Aviso de Control Interno"), texto, QString(), true, false, kBlanco,
                                kMarino, kRojo);
}

const QString kSinLibreria = QStringLiteral(
    "No es posible cargar las funciones para generar los Archivos XML.\r\rFavor de consultar con Soporte Técnico.\r\r"
    "No podrá utilizar esta opción hasta que se haya corregido el problema.");
// Holds just the first half of the notice: btExportaClick, btGenArchTempClick and btIntegrarClick
// each append the sentence that says what needs an earlier period.
const QString kActivo =
    QStringLiteral("El Período seleccionado aun está Activo\ry es probable que todavía se registren mas Operaciones.");

} // namespace

// FHoy starts as the computer's date and decides both the quarter offered first and whether the
// chosen one is still active; PonHoy can replace it before FormShow runs.
TfrmMonTot::TfrmMonTot(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmMonTot"));
    setWindowTitle(QStringLiteral("Montos Totales del Trimestre (Generación de Reporte)"));
    grdMonTot = CreaControles(this, QStringLiteral("grdMonTot"), QStringLiteral("Mostrar / &Imprimir, Info. Local"));

    auto *capas = new QVBoxLayout(this);
    auto *periodo = apoyotrimestral::FilaPeriodo(this, cbPeriodo, spYear);
    periodo->addStretch();
    periodo->addWidget(btGenera);
    periodo->addWidget(btImprimir);
    capas->addLayout(periodo);
    capas->addWidget(grdMonTot, 1);
    auto *xml = new QHBoxLayout;
    xml->addWidget(pnNomArch, 1);
    xml->addWidget(btExporta);
    capas->addLayout(xml);
    auto *paso = new QHBoxLayout;
    paso->addWidget(pnNomArTemp, 1);
    paso->addWidget(btGenArchTemp);
    paso->addWidget(btIntegrar);
    capas->addLayout(paso);
    capas->addLayout(apoyo::filaBotones({btCerrar}));

    connect(cbPeriodo, &QComboBox::currentIndexChanged, this, [this] { PonNombresArchivos(); });
    // Without FMostrada, a year set before FormShow would build names from an FEmpresa that has
    // not been read and open the grid too early.
    connect(spYear, &QSpinBox::valueChanged, this, [this] {
        if (FMostrada)
            PonNombresArchivos();
    });
    connect(btGenera, &QPushButton::clicked, this, &TfrmMonTot::btGeneraClick);
    connect(btExporta, &QPushButton::clicked, this, &TfrmMonTot::btExportaClick);
    connect(btGenArchTemp, &QPushButton::clicked, this, &TfrmMonTot::btGenArchTempClick);
    connect(btIntegrar, &QPushButton::clicked, this, &TfrmMonTot::btIntegrarClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmMonTot::btImprimirClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    resize(1040, 600);
}

TfrmMonTot::~TfrmMonTot()
{
    // The model was built on the dataset in FMonTot, so it goes first, while that dataset still
    // exists.
    FModelo.reset();
}

void TfrmMonTot::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FMostrada)
        FormShow();
}

int TfrmMonTot::DamePeriodoActual() const
{
    return ArchivosUIF::DamePeriodoActual(FDm.Pref.PeriodoReporteRelevantes, FHoy);
}

int TfrmMonTot::Trimestre() const
{
    // The combo counts from 0 and the stored Trimestre from 1: index 2 is quarter 3. With nothing
    // selected the index is -1 and the result 0.
    return cbPeriodo->currentIndex() + 1;
}

ArchivosUIF::Periodo TfrmMonTot::Periodo() const
{
    return ArchivosUIF::PeriodoDe(cbPeriodo->currentIndex(), FDm.Pref.PeriodoReporteRelevantes, spYear->value());
}

bool TfrmMonTot::PeriodoActivo() const
{
    return ArchivosUIF::PeriodoActivo(cbPeriodo->currentIndex(), FDm.Pref.PeriodoReporteRelevantes, spYear->value(),
                                      FHoy);
}

// Copies what the rules need out of the controls, so that GeneraXML and GeneraPaso work without
// touching the window. Both get FNombreXML in nombre; the pass file's name travels as a separate
// argument.
MontosTotales::Generacion TfrmMonTot::Generacion() const
{
    MontosTotales::Generacion g;
    g.trimestre = Trimestre();
    g.anio = spYear->value();
    g.nombrePeriodo = cbPeriodo->currentText();
    g.carpeta = FDm.RutaArchTexto;
    g.nombre = FNombreXML;
    g.empresa = FEmpresa;
    g.claveSector = FDm.Pref.ClaveSector;
    return g;
}

void TfrmMonTot::Rehusa(const QString &texto)
{
    aviso(texto);
    // FormShow runs inside the show event, before exec() has entered its own loop; the zero timer
    // leaves the reject waiting until events are processed again. Callers must still return by
    // themselves, since Rehusa comes back to them after the notice.
    QTimer::singleShot(0, this, &QDialog::reject);
}

// An empty line is the agreed sign that the work is over and closes the message window; the
// functions of MontosTotales send it through `cierra`.
void TfrmMonTot::Progreso(const QString &linea)
{
    if (linea.isEmpty())
        frmMensaje()->close();
    else
        frmMensaje()->MuestraMensaje(linea);
}

std::unique_ptr<Orbanel> TfrmMonTot::CargaFuncionesXML()
{
    std::unique_ptr<Orbanel> orbanel = Orbanel::Carga();
    if (!orbanel)
        Rehusa(kSinLibreria);
    return orbanel;
}

void TfrmMonTot::FormShow()
{
    FMostrada = true;
    // The writer is bound once to know it is there, and let go.
    if (!CargaFuncionesXML())
        return;
    {
        // With signals on, clearing and filling the combo would call PonNombresArchivos before
        // FEmpresa is read.
        const QSignalBlocker b1(cbPeriodo), b2(spYear);
        cbPeriodo->clear();
        cbPeriodo->addItems(Relevantes::Periodos());
        cbPeriodo->setCurrentIndex(std::min(DamePeriodoActual(), 3));
        spYear->setValue(FHoy.year());
    }
    // LeeEmpresa swallows a read error and returns empty fields, so an unreadable company row also
    // ends in the refusal below.
    FEmpresa = MontosTotales::LeeEmpresa(FDm);
    if (FEmpresa.RegistroCC.isEmpty()) {
        Rehusa(QStringLiteral("No ha capturado el Registro del Centro Cambiario\rasignado por el Organo Supervisor.\r\r"
                              "Debe escribir dicho Registro en la ventana\rde los datos de la Empresa.\r\rNo podrá "
                              "utilizar esta opción hasta que se haya corregido el problema."));
        return;
    }
    if (FEmpresa.CodigoPostal.isEmpty()) {
        Rehusa(QStringLiteral("No ha capturado el Código Postal de la Matriz\r\rDebe escribirlo en la ventana de los "
                              "datos de la Empresa.\r\rNo podrá utilizar esta opción hasta que se haya corregido el "
                              "problema."));
        return;
    }
    // The tables the actions read: a failure is shown with the table's name.
    const std::pair<QString, std::function<void()>> tablas[] = {
        {QStringLiteral("tDivisas"), [this] { MontosTotales::Divisas(FDm); }},
        {QStringLiteral("tMonedas"),
         [this] {
             FDm.dbLocal().scalar(QStringLiteral("SELECT COUNT(*) FROM tMonedas"), {}, QStringLiteral("tMonedas"));
         }},
        {QStringLiteral("tTempDivNotFound"), [this] {
             FDm.dbLocal().scalar(QStringLiteral("SELECT COUNT(*) FROM tTempDivNotFound"), {},
                                  QStringLiteral("tTempDivNotFound"));
         }}};
    for (const auto &[tabla, abre] : tablas) {
        // Each table has its own try: one that fails is reported and the others are still checked,
        // and the window stays open.
        try {
            abre();
        } catch (const std::exception &e) {
            FDm.MuestraErrorBD(e, tabla);
        }
    }
    PonNombresArchivos();
}

// Must run after any change of period and after any action that changes tTempMonTot. It makes a
// new dataset each time, with the quarter in its filter, instead of refreshing the old one.
void TfrmMonTot::PonNombresArchivos()
{
    const int q = Trimestre(), anio = spYear->value();
    FNombreXML = MontosTotales::NombreXML(FEmpresa.RegistroCC, q, anio);
    FNombrePaso = MontosTotales::NombrePaso(FEmpresa.RegistroCC, FDm.EmpresaActiva, q, anio);
    pnNomArch->setText(FNombreXML);
    pnNomArTemp->setText(FNombrePaso);
    try {
        // View, model and dataset are let go in that order, each before what it reads from. If the
        // opening then fails, the grid stays empty and does not show another quarter's rows under
        // the new names.
        grdMonTot->setModel(nullptr);
        FModelo.reset();
        FMonTot =
            std::make_unique<db::Dataset>(FDm.dbMain(), esquema::tabla(db::names::Main, QStringLiteral("tTempMonTot")));
        FMonTot->addCalcField(db::ColumnDef::text(QStringLiteral("TipoRegTxt"), 20));
        FMonTot->addCalcField(db::ColumnDef::text(QStringLiteral("DivisaTxt"), 3));
        FMonTot->addCalcField(db::ColumnDef::text(QStringLiteral("AcCompTxt"), 30));
        FMonTot->addCalcField(db::ColumnDef::text(QStringLiteral("AcVentTxt"), 30));
        FMonTot->events.calcFields = [](db::Dataset &d) {
            // A G row keeps its figures in Divisa, MonAcCompra and MonAcVenta, a C row in
            // DivInstFin, MonCompInstFin and MonVentInstFin. The calculated fields bring both into
            // the same columns: a G row with MonAcCompra 500 and a C row with MonCompInstFin 200
            // show 500 and 200 under Ac. Compra.
            const bool general = d.text(QStringLiteral("TipoReg")) == u"G";
            d.setValue(QStringLiteral("TipoRegTxt"),
                       general ? QStringLiteral("General") : QStringLiteral("Contraparte"));
            d.setValue(QStringLiteral("DivisaTxt"),
                       d.text(general ? QStringLiteral("Divisa") : QStringLiteral("DivInstFin")));
            d.setValue(
                QStringLiteral("AcCompTxt"),
                apoyo::formatoN(d.number(general ? QStringLiteral("MonAcCompra") : QStringLiteral("MonCompInstFin"))));
            d.setValue(
                QStringLiteral("AcVentTxt"),
                apoyo::formatoN(d.number(general ? QStringLiteral("MonAcVenta") : QStringLiteral("MonVentInstFin"))));
        };
        // No branch is filtered, so rows merged from pass files appear beside the office's own,
        // told apart by NumEmp.
        FMonTot->setFilter(db::Filter::eq(QStringLiteral("Trimestre"), q) &&
                           db::Filter::eq(QStringLiteral("Year"), anio));
        FMonTot->open();
        FModelo = std::make_unique<db::DatasetModel>(*FMonTot);
        FModelo->setColumns(
            {QStringLiteral("NumEmp"), QStringLiteral("TipoRegTxt"), QStringLiteral("DivisaTxt"),
             QStringLiteral("NumOpsCompra"), QStringLiteral("AcCompTxt"), QStringLiteral("NumOpsVenta"),
             QStringLiteral("AcVentTxt"), QStringLiteral("NombInstFin"), QStringLiteral("ClaveInstFin")},
            {QStringLiteral("Suc."), QStringLiteral("Registro"), QStringLiteral("Divisa"),
             QStringLiteral("Ops. Compra"), QStringLiteral("Ac. Compra"), QStringLiteral("Ops. Venta"),
             QStringLiteral("Ac. Venta"), QStringLiteral("Nomb. Inst."), QStringLiteral("Clave o Registro")});
        grdMonTot->setModel(FModelo.get());
        grdMonTot->horizontalHeader()->setStretchLastSection(true);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tTempMonTot"));
    }
}

void TfrmMonTot::btGeneraClick()
{
    MontosTotales::Reunion r = MontosTotales::Reunion::Cancelado;
    try {
        r = MontosTotales::Reune(
            FDm, Trimestre(), spYear->value(), Periodo(), [this](const QString &l) { Progreso(l); },
            [this](const QString &texto) { TfrmErrsMonTot::MuestraErrores(texto, this); });
    } catch (const std::exception &e) {
        Progreso(QString());
        FDm.MuestraErrorBD(e, QStringLiteral("tTempMonTot"));
    }
    // Runs whatever the result was, since Reune may have deleted the quarter's rows even when it
    // found nothing to add.
    PonNombresArchivos();
    if (r == MontosTotales::Reunion::Cancelado)
        cbPeriodo->setFocus();
}

void TfrmMonTot::btExportaClick()
{
    std::unique_ptr<Orbanel> orbanel = CargaFuncionesXML();
    if (!orbanel)
        return;
    if (PeriodoActivo()) {
        DialogService::actual().mensaje(kActivo + QStringLiteral("\r\rSolo es posible generar Archivos de Períodos "
                                                                 "Anteriores."),
                                        TipoMensaje::Advertencia);
        cbPeriodo->setFocus();
        return;
    }
    btExporta->setEnabled(false);
    bool focoPeriodo = false;
    MontosTotales::ResultadoXML r = MontosTotales::ResultadoXML::Fallido;
    try {
        r = MontosTotales::GeneraXML(FDm, *orbanel, Generacion(), &focoPeriodo, abreCarpeta);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tTempMonTot"));
    }
    // Enabled again before the focus is placed: a disabled button cannot take it.
    btExporta->setEnabled(true);
    // focoPeriodo is true when the question about the file was refused; a refusal to write a blank
    // period leaves it false and the focus returns to btExporta.
    if (r == MontosTotales::ResultadoXML::Cancelado)
        (focoPeriodo ? static_cast<QWidget *>(cbPeriodo) : btExporta)->setFocus();
}

void TfrmMonTot::btGenArchTempClick()
{
    if (PeriodoActivo()) {
        aviso(kActivo + QStringLiteral("\r\rSolo es posible generar Archivos de Períodos Anteriores."));
        cbPeriodo->setFocus();
        return;
    }
    btGenArchTemp->setEnabled(false);
    MontosTotales::ResultadoPaso r = MontosTotales::ResultadoPaso::NoCreado;
    try {
        r = MontosTotales::GeneraPaso(
            FDm, Generacion(), FNombrePaso, [this](const QString &l) { Progreso(l); }, abreCarpeta);
    } catch (const std::exception &e) {
        Progreso(QString());
        FDm.MuestraErrorBD(e, QStringLiteral("tTempMonTot"));
    }
    btGenArchTemp->setEnabled(true);
    switch (r) {
    case MontosTotales::ResultadoPaso::SinFilas:
        btGenera->setFocus();
        break;
    case MontosTotales::ResultadoPaso::Cancelado:
        cbPeriodo->setFocus();
        break;
    // Generado and NoCreado both end here, and so does an exception, because NoCreado is the
    // starting value.
    default:
        btCerrar->setFocus();
    }
}

void TfrmMonTot::btIntegrarClick()
{
    if (PeriodoActivo()) {
        DialogService::actual().mensaje(kActivo + QStringLiteral("\r\rSolo es posible realizar esta función en "
                                                                 "Períodos Anteriores."),
                                        TipoMensaje::Advertencia);
        cbPeriodo->setFocus();
        return;
    }
    btIntegrar->setEnabled(false);
    // The files are written ".CSV"; the picker's masks match whatever the case.
    QString elegido;
    // An empty elegido is not tested here: IntegraPaso answers it with its own notice.
    SelArchSuc::PideArchivo(FDm.RutaArchTexto, SelArchSuc::ArchivoEnCarpeta, QStringLiteral("Paso_MT_*.csv"), elegido);
    try {
        MontosTotales::IntegraPaso(FDm, Trimestre(), spYear->value(), elegido,
                                   QDir(FDm.RutaArchTexto).filePath(FNombrePaso));
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tTempMonTot"));
    }
    btIntegrar->setEnabled(true);
    PonNombresArchivos();
}

// An active period is accepted here, unlike in the export, pass file and merge, and the grid is
// not reopened because Imprime writes nothing to tTempMonTot.
void TfrmMonTot::btImprimirClick()
{
    try {
        MontosTotales::Imprime(FDm, Periodo(), archivoPdf, [this](const QString &l) { Progreso(l); });
    } catch (const std::exception &e) {
        Progreso(QString());
        FDm.MuestraErrorBD(e, QStringLiteral("tTempMovtos"));
    }
}

namespace MonTot {
void Muestra(QWidget *duenio)
{
    TfrmMonTot ventana(duenio);
    ventana.setWindowFlag(Qt::Window);
    ventana.exec();
}
} // namespace MonTot
