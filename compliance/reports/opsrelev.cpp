#include "compliance/reports/opsrelev.h"

#include "compliance/reports/archivosuif.h"
#include "compliance/reports/listadosuif.h"
#include "compliance/reports/relevantes.h"
#include "core/datamain.h"
#include "shell/apoyodialogos.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

TfrmOpsRelev::TfrmOpsRelev(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmOpsRelev"));
    setWindowTitle(QStringLiteral("Consulta y Generación de Información de Operaciones Relevantes"));
    cbPeriodo = new QComboBox(this);
    cbPeriodo->setObjectName(QStringLiteral("cbPeriodo"));
    cbPeriodo->addItems(Relevantes::Periodos());
    spYear = new QSpinBox(this);
    spYear->setObjectName(QStringLiteral("spYear"));
    spYear->setRange(2000, 2100);
    chkNoIncCompDlls = new QCheckBox(QStringLiteral("No Incluir las Compras en Efectivo con Dólares de USA"), this);
    chkNoIncCompDlls->setObjectName(QStringLiteral("chkNoIncCompDlls"));
    lbInformacion = new QLabel(this);
    lbInformacion->setObjectName(QStringLiteral("lbInformacion"));
    lbInformacion->setWordWrap(true);
    pnArchivo = new QLabel(this);
    pnArchivo->setObjectName(QStringLiteral("pnArchivo"));
    pnArchivo->setStyleSheet(QStringLiteral("background:black;color:yellow;font-weight:bold;padding:3px"));
    grdRelevan = new QTableView(this);
    grdRelevan->setObjectName(QStringLiteral("grdRelevan"));
    grdRelevan->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRelevan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRelevan->verticalHeader()->hide();
    btExporta = apoyo::boton(this, QStringLiteral("&Generar Archivo..."), QStringLiteral("btExporta"));
    btIntegrar = apoyo::boton(this, QStringLiteral("&Agregar Archivo de Sucursal..."), QStringLiteral("btIntegrar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    btImprimir = apoyo::boton(this, QStringLiteral("Mostr / &Impr"), QStringLiteral("btImprimir"));

    auto *capas = new QVBoxLayout(this);
    auto *periodo = new QHBoxLayout;
    periodo->addWidget(new QLabel(QStringLiteral("Período:"), this));
    periodo->addWidget(cbPeriodo);
    periodo->addWidget(new QLabel(QStringLiteral("Año:"), this));
    periodo->addWidget(spYear);
    periodo->addWidget(chkNoIncCompDlls);
    periodo->addStretch();
    capas->addLayout(periodo);
    capas->addWidget(lbInformacion);
    capas->addWidget(grdRelevan, 1);
    auto *pie = new QHBoxLayout;
    pie->addWidget(pnArchivo, 1);
    pie->addWidget(btImprimir);
    pie->addWidget(btExporta);
    pie->addWidget(btIntegrar);
    pie->addWidget(btCerrar);
    capas->addLayout(pie);

    connect(cbPeriodo, &QComboBox::currentIndexChanged, this, [this] { FiltraPeriodo(); });
    connect(spYear, &QSpinBox::valueChanged, this, [this] { FiltraPeriodo(); });
    connect(btExporta, &QPushButton::clicked, this, &TfrmOpsRelev::btExportaClick);
    connect(btIntegrar, &QPushButton::clicked, this, &TfrmOpsRelev::btIntegrarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmOpsRelev::btImprimirClick);
    // The file and the merge need a person in charge; the check box full access; the rest anyone.
    for (QWidget *w : findChildren<QWidget *>())
        w->setProperty("tag", -1);
    btExporta->setProperty("tag", 1);
    btIntegrar->setProperty("tag", 1);
    chkNoIncCompDlls->setProperty("tag", 0);
    resize(1000, 600);
}

TfrmOpsRelev::~TfrmOpsRelev()
{
    FModelo.reset();
}

void TfrmOpsRelev::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FMostrada)
        FormShow();
}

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
    return ArchivosUIF::DamePeriodoActual(FDm.Pref.PeriodoReporteRelevantes, FHoy);
}

void TfrmOpsRelev::FormShow()
{
    FMostrada = true;
    {
        const QSignalBlocker b1(cbPeriodo), b2(spYear);
        cbPeriodo->setCurrentIndex(std::min(DamePeriodoActual(), 3));
        spYear->setValue(FHoy.year());
    }
    chkNoIncCompDlls->setChecked(FDm.Pref.IncCompDllsRelev == 1);
    try {
        lbInformacion->setText(Relevantes::TextoInformacion(FDm));
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tDivisas"));
    }
    FiltraPeriodo();
    FDm.AplicaNivelAcceso(this, FDm.NivelEmpActual);
}

QString TfrmOpsRelev::NombreArchivo() const
{
    return pnArchivo->text();
}

void TfrmOpsRelev::FiltraPeriodo()
{
    const ArchivosUIF::Periodo p =
        ArchivosUIF::PeriodoDe(cbPeriodo->currentIndex(), FDm.Pref.PeriodoReporteRelevantes, spYear->value());
    pnArchivo->setText(
        ArchivosUIF::NombreArchivo(ArchivosUIF::TipoReporte::Relevantes, ArchivosUIF::LeeDatosEmpresa(FDm), p.ultimo));
    try {
        grdRelevan->setModel(nullptr);
        FModelo.reset();
        db::QueryDef q;
        q.sql = QStringLiteral(
            "SELECT r.NoRelevan, r.Fecha, CASE r.Tipo WHEN 'C' THEN 'COMPRA' WHEN 'V' THEN 'VENTA' WHEN 'I' THEN "
            "'ENTRADA' WHEN 'E' THEN 'SALIDA' WHEN 'O' THEN 'ORDEN' ELSE '' END AS TipoTxt, d.Divisa, r.Cantidad, "
            "COALESCE(c.Nombre, '') || CASE WHEN COALESCE(c.ApellidoPaterno, '') <> '' THEN ' ' || c.ApellidoPaterno "
            "ELSE '' END || CASE WHEN COALESCE(c.ApellidoMaterno, '') <> '' THEN ' ' || c.ApellidoMaterno ELSE '' END "
            "AS Cliente, r.Observaciones, r.ClaveEmp, r.ClaveCliente, r.TipoRelev, r.EliminXAnt FROM tRelevan r "
            "LEFT JOIN tCliente c ON c.NumEmp = r.NumEmp AND c.ClaveCliente = r.ClaveCliente AND c.ClaveCliente <> "
            "'10000000' LEFT JOIN tDivisas d ON d.NumeroDivisa = r.NumeroDivisa");
        q.keyColumns = {QStringLiteral("NoRelevan")};
        q.columnTypes = {db::ColumnDef::of(QStringLiteral("NoRelevan"), db::FieldType::Integer),
                         db::ColumnDef::of(QStringLiteral("Fecha"), db::FieldType::Date),
                         db::ColumnDef::of(QStringLiteral("Cantidad"), db::FieldType::Double),
                         db::ColumnDef::of(QStringLiteral("EliminXAnt"), db::FieldType::Boolean)};
        q.tableForErrors = QStringLiteral("tRelevan");
        FRelevan = std::make_unique<db::Dataset>(FDm.dbMain(), q);
        FRelevan->setFilter(Relevantes::Filtro(p));
        FRelevan->open();
        FModelo = std::make_unique<db::DatasetModel>(*FRelevan);
        FModelo->setColumns(
            {QStringLiteral("Fecha"), QStringLiteral("TipoTxt"), QStringLiteral("Divisa"), QStringLiteral("Cantidad"),
             QStringLiteral("Cliente"), QStringLiteral("Observaciones"), QStringLiteral("ClaveEmp")},
            {QStringLiteral("Fecha"), QStringLiteral("Tipo"), QStringLiteral("Divisa"), QStringLiteral("Monto Equiv."),
             QStringLiteral("Usuario"), QStringLiteral("Descripción"), QStringLiteral("Empleado")});
        grdRelevan->setModel(FModelo.get());
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
}

void TfrmOpsRelev::btExportaClick()
{
    btExporta->setEnabled(false);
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
        if (!ListadosUIF::Muestra(FDm, ListadosUIF::Listado::Relevantes, p, archivoPdf))
            cbPeriodo->setFocus();
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
}

namespace OpsRelev {
void Muestra(QWidget *duenio)
{
    TfrmOpsRelev ventana(duenio);
    ventana.setWindowFlag(Qt::Window);
    ventana.exec();
}
} // namespace OpsRelev
