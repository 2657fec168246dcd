/*
 * Runs a dialog that gathers one quarter's dollar cash purchases, lists them in a grid and turns
 * them into files or a printout. On first show it checks that the XML functions and the opening
 * conditions hold, selects a starting period and loads the grid; a failed check closes the dialog.
 * The button handlers pass the selected quarter and year to the CompsQuin routines, which do the
 * work, and then use the result to decide on a reload and on where the focus goes.
 * PonNombresArchivos rebuilds both the grid and the two file names, so it runs after each change
 * of period and after rows are obtained or integrated.
 */
#include "compliance/reports/compquin.h"

#include "compliance/reports/apoyotrimestral.h"
#include "compliance/reports/archivosuif.h"
#include "compliance/reports/errcompquin.h"
#include "core/datamain.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// FHoy is read once here, so a dialog left open past midnight keeps working with the day on which
// it was created.
TfrmCompQuin::TfrmCompQuin(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmCompQuin"));
    setWindowTitle(QStringLiteral("Compras en Efectivo con Dólares de USA (Generación de Reporte)"));
    grdMovtos = CreaControles(this, QStringLiteral("grdMovtos"), QStringLiteral("Mostrar / &Imprimir..."));
    // Limits how many rows resizeColumnsToContents measures, so a long quarter does not slow down
    // each reload.
    grdMovtos->horizontalHeader()->setResizeContentsPrecision(geometria::FilasGrid);
    // Columns 4 and 5 are Monto and Importe, counted from 0 in the order PonNombresArchivos gives
    // to setColumns; moving a column there means changing these indexes.
    apoyo::columnaNumerica(grdMovtos, 4, 2);
    apoyo::columnaNumerica(grdMovtos, 5, 2);

    auto *capas = new QVBoxLayout(this);
    auto *periodo = apoyotrimestral::FilaPeriodo(this, cbPeriodo, spYear);
    periodo->addWidget(btGenera);
    periodo->addStretch();
    capas->addLayout(periodo);
    capas->addWidget(grdMovtos, 1);
    auto *archivos = new QHBoxLayout;
    archivos->addWidget(btGenArchTemp);
    archivos->addWidget(pnNomArTemp, 1);
    archivos->addWidget(btIntegrar);
    capas->addLayout(archivos);
    auto *pie = new QHBoxLayout;
    pie->addWidget(btExporta);
    pie->addWidget(pnNomArch, 1);
    pie->addWidget(btImprimir);
    pie->addWidget(btCerrar);
    capas->addLayout(pie);

    // This handler has no FIniciando test, so FormShow has to block the combo's signals while it
    // fills it; otherwise the grid would be queried before the opening checks have run.
    connect(cbPeriodo, &QComboBox::currentIndexChanged, this, [this] { PonNombresArchivos(); });
    connect(spYear, &QSpinBox::valueChanged, this, [this] {
        if (!FIniciando)
            PonNombresArchivos();
    });
    connect(btGenera, &QPushButton::clicked, this, &TfrmCompQuin::btGeneraClick);
    connect(btExporta, &QPushButton::clicked, this, &TfrmCompQuin::btExportaClick);
    connect(btGenArchTemp, &QPushButton::clicked, this, &TfrmCompQuin::btGenArchTempClick);
    connect(btIntegrar, &QPushButton::clicked, this, &TfrmCompQuin::btIntegrarClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmCompQuin::btImprimirClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    // The search is recursive and finds only widgets that already exist, so a control created
    // after this loop would not get the property.
    for (QWidget *w : findChildren<QWidget *>())
        w->setProperty("tag", -1);
    // The error window is reached through a replaceable callable; btGeneraClick tests it first, so
    // it may also be left empty.
    muestraErrores = [this](int trimestre, int anio, const QString &resumen) {
        TfrmErrCompQuin::MuestraErrores(trimestre, anio, resumen, this);
    };
    resize(1000, 560);
}

TfrmCompQuin::~TfrmCompQuin()
{
    // The model was built on a reference to the data set, so it has to go first.
    FModelo.reset();
    FMovtos.reset();
}

// A dialog can be shown more than once, for example after being hidden; FMostrada keeps the
// opening checks and the initial selection to the first time.
void TfrmCompQuin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FMostrada)
        FormShow();
}

// Closing is queued for the event loop because FormShow asks for it from inside showEvent, while
// the dialog is still being shown.
void TfrmCompQuin::cierra()
{
    QTimer::singleShot(0, this, &QDialog::close);
}

QString TfrmCompQuin::carpeta() const
{
    return FDm.RutaArchTexto;
}

// The combo index starts at 0, so the first entry gives 1; with nothing selected the index is -1
// and the result is 0.
int TfrmCompQuin::Trimestre() const
{
    return cbPeriodo->currentIndex() + 1;
}

int TfrmCompQuin::Anio() const
{
    return spYear->value();
}

int TfrmCompQuin::DamePeriodoActual() const
{
    return ArchivosUIF::DamePeriodoActual(FDm.Pref.PeriodoReporteRelevantes, FHoy);
}

bool TfrmCompQuin::CargaFuncionesXML()
{
    return TrevassoFabrica::Crea() != nullptr;
}

bool TfrmCompQuin::ValidaOperacion(int numEmp, const QString &claveCliente, int folio, int anio)
{
    return CompsQuin::ValidaOperacion(FDm, numEmp, claveCliente, folio, QStringLiteral("C"), anio);
}

bool TfrmCompQuin::FormShow()
{
    // Set before any check, so a failed opening is not tried again if another show event arrives
    // before the queued close.
    FMostrada = true;
    if (!CargaFuncionesXML()) {
        CompsQuin::Aviso(QStringLiteral("No es posible cargar las funciones para generar los Archivos XML.\r\rFavor de "
                                        "consultar con Soporte Técnico.\r\rNo podrá utilizar esta opción hasta que "
                                        "se haya corregido el problema."));
        cierra();
        return false;
    }
    FIniciando = true;
    {
        const QSignalBlocker b1(cbPeriodo), b2(spYear);
        cbPeriodo->clear();
        cbPeriodo->addItems(CompsQuin::Periodos());
        // The index depends on a configurable period length and can pass the last quarter:
        // one-month periods in December give 11, which is cut to 3.
        cbPeriodo->setCurrentIndex(std::min(DamePeriodoActual(), 3));
        spYear->setValue(FHoy.year());
    }
    FIniciando = false;
    std::optional<QString> falla;
    try {
        // A returned text is the reason to refuse the opening, while an empty optional lets it go
        // on. The call comes before PonNombresArchivos, which reads FEmpresa for the file names.
        falla = CompsQuin::RevisaApertura(FDm, FEmpresa);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tDivisas"));
        cierra();
        return false;
    }
    if (falla) {
        CompsQuin::Aviso(*falla);
        cierra();
        return false;
    }
    PonNombresArchivos();
    FDm.AplicaNivelAcceso(this, FDm.NivelEmpActual);
    return true;
}

void TfrmCompQuin::PonNombresArchivos()
{
    pnNomArch->clear();
    pnNomArTemp->clear();
    const int q = Trimestre(), y = Anio();
    try {
        // The order matters: the view lets go of the model, the model is destroyed, and only then
        // is the data set under it replaced.
        grdMovtos->setModel(nullptr);
        FModelo.reset();
        db::QueryDef d;
        // Consecutivo joins year and number, so 2024 and 15 show as "2024-15". A legal entity
        // shows RazonSoc; a person's surnames each bring their own leading blank, so an empty one
        // adds none.
        d.sql = QStringLiteral(
            "SELECT Year, Numero, Year || '-' || Numero AS Consecutivo, NumEmp, Fecha, Folio, Monto, Importe, CASE "
            "WHEN PersonaMoral = 1 THEN COALESCE(RazonSoc, '') ELSE COALESCE(Nombre, '') || CASE WHEN "
            "COALESCE(ApPaterno, '') <> '' THEN ' ' || ApPaterno ELSE '' END || CASE WHEN COALESCE(ApMaterno, '') <> "
            "'' THEN ' ' || ApMaterno ELSE '' END END AS NombYApellidos, CASE WHEN VerifOk = 1 THEN 'OK' ELSE 'Error' "
            "END AS ErrorTxt FROM tCompsQuin WHERE Trimestre = ? AND Year = ?");
        // Bound by position: the quarter goes to the first "?" and the year to the second.
        d.params = {q, y};
        d.keyColumns = {QStringLiteral("Year"), QStringLiteral("Numero")};
        d.columnTypes = {db::ColumnDef::of(QStringLiteral("Year"), db::FieldType::Integer),
                         db::ColumnDef::of(QStringLiteral("Numero"), db::FieldType::Integer),
                         db::ColumnDef::of(QStringLiteral("Fecha"), db::FieldType::Date),
                         db::ColumnDef::of(QStringLiteral("Monto"), db::FieldType::Double),
                         db::ColumnDef::of(QStringLiteral("Importe"), db::FieldType::Double)};
        d.tableForErrors = QStringLiteral("tCompsQuin");
        FMovtos = std::make_unique<db::Dataset>(FDm.dbMain(), d);
        FMovtos->open();
        FModelo = std::make_unique<db::DatasetModel>(*FMovtos);
        FModelo->setColumns({QStringLiteral("Consecutivo"), QStringLiteral("NumEmp"), QStringLiteral("Fecha"),
                             QStringLiteral("Folio"), QStringLiteral("Monto"), QStringLiteral("Importe"),
                             QStringLiteral("NombYApellidos"), QStringLiteral("ErrorTxt")},
                            {QStringLiteral("Consecutivo"), QStringLiteral("Sucursal"), QStringLiteral("Fecha"),
                             QStringLiteral("Folio"), QStringLiteral("Monto"), QStringLiteral("Importe"),
                             QStringLiteral("Usuario / Proveedor"), QStringLiteral("Verificado")});
        grdMovtos->setModel(FModelo.get());
        grdMovtos->resizeColumnsToContents();
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tCompsQuin"));
    }
    // The names depend only on the company and the period, so they are shown even when reading the
    // rows failed.
    pnNomArch->setText(CompsQuin::NombreXml(FEmpresa.RegistroCC, q, y));
    pnNomArTemp->setText(CompsQuin::NombrePaso(FEmpresa.RegistroCC, FDm.EmpresaActiva, q, y));
}

void TfrmCompQuin::btGeneraClick()
{
    CompsQuin::Obtencion o;
    try {
        o = CompsQuin::Obtiene(FDm, FEmpresa, Trimestre(), Anio(), FHoy);
    } catch (const std::exception &e) {
        // An exception can leave the progress window open, so it is closed before the error is
        // shown.
        if (FDm.Presentacion.cierraProgreso)
            FDm.Presentacion.cierraProgreso();
        FDm.MuestraErrorBD(e, QStringLiteral("tCompsQuin"));
    }
    if (o.foco == CompsQuin::Obtencion::Foco::Periodo)
        cbPeriodo->setFocus();
    // Runs after a failure too, so the grid shows what the table now holds before the error window
    // opens over it.
    PonNombresArchivos();
    if (!o.resumen.isEmpty() && muestraErrores)
        muestraErrores(Trimestre(), Anio(), o.resumen);
}

void TfrmCompQuin::btExportaClick()
{
    btExporta->setEnabled(false);
    CompsQuin::FocoXml foco = CompsQuin::FocoXml::Ninguno;
    try {
        CompsQuin::GeneraXml(FDm, FEmpresa, Trimestre(), Anio(), FHoy, carpeta(), foco, abreCarpeta);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tCompsQuin"));
    }
    // Enabled again before the switch because a disabled button cannot take the focus that the
    // Exporta case gives it.
    btExporta->setEnabled(true);
    switch (foco) {
    case CompsQuin::FocoXml::Cerrar:
        cierra();
        break;
    case CompsQuin::FocoXml::Periodo:
        cbPeriodo->setFocus();
        break;
    case CompsQuin::FocoXml::Genera:
        btGenera->setFocus();
        break;
    case CompsQuin::FocoXml::Exporta:
        btExporta->setFocus();
        break;
    case CompsQuin::FocoXml::Ninguno:
        break;
    }
}

// On success the focus moves to the close button; on a false result or an exception `hecho` stays
// false and it goes to btGenera, whose button obtains the rows.
void TfrmCompQuin::btGenArchTempClick()
{
    btGenArchTemp->setEnabled(false);
    bool hecho = false;
    try {
        hecho = CompsQuin::GeneraPaso(FDm, FEmpresa, Trimestre(), Anio(), FHoy, carpeta(), abreCarpeta);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tCompsQuin"));
    }
    btGenArchTemp->setEnabled(true);
    (hecho ? static_cast<QWidget *>(btCerrar) : static_cast<QWidget *>(btGenera))->setFocus();
}

void TfrmCompQuin::btIntegrarClick()
{
    btIntegrar->setEnabled(false);
    try {
        // Only a positive result reloads the grid; with zero, a negative value or an exception the
        // list stays as it was.
        if (CompsQuin::IntegraSucursal(FDm, FEmpresa, Trimestre(), Anio(), FHoy, carpeta()) > 0)
            PonNombresArchivos();
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tCompsQuin"));
    }
    btIntegrar->setEnabled(true);
}

void TfrmCompQuin::btImprimirClick()
{
    try {
        // A false result sends the user back to the button that obtains the quarter's rows.
        if (!CompsQuin::Imprime(FDm, Trimestre(), Anio(), archivoPdf))
            btGenera->setFocus();
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tCompsQuin"));
    }
}
