/*
 * Keeps the internal worrying operations of a chosen month: it lists them, loads the current one
 * into the fields below the grid, and registers, changes, deletes, exports or prints them through
 * Preocupantes and ListadosUIF. FiltraPeriodo is the hub: a change of month or year, a successful
 * save, a deletion and an export all lead to it, and it rebuilds the dataset and its model and
 * ends a pending new record. A row change then runs alCambiarRenglon, which fills the fields and
 * calls MuestraStatus. FInsertando decides whether the fields belong to a new record or to the
 * current row.
 */
#include "compliance/reports/opspreoc.h"

#include "compliance/reports/archivosuif.h"
#include "compliance/reports/listadosuif.h"
#include "compliance/reports/preocupantes.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

// Builds the widgets and leaves the employee and operation lists to FormShow, so PonHoy can still
// replace FHoy after construction. dmMain() is dereferenced at once, so the data module must exist
// before the window does.
TfrmOpsPreoc::TfrmOpsPreoc(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmOpsPreoc"));
    setWindowTitle(QStringLiteral("Registro y Reporte de Operaciones Internas Preocupantes"));
    cbPerPreoc = new QComboBox(this);
    cbPerPreoc->setObjectName(QStringLiteral("cbPerPreoc"));
    cbPerPreoc->addItems(ArchivosUIF::Meses());
    spYearPreoc = new QSpinBox(this);
    spYearPreoc->setObjectName(QStringLiteral("spYearPreoc"));
    spYearPreoc->setRange(2000, 2100);
    pnPreoc = new QLabel(this);
    pnPreoc->setObjectName(QStringLiteral("pnPreoc"));
    pnPreoc->setStyleSheet(QStringLiteral("background:#800000;color:white;font-weight:bold;padding:3px"));
    pnStatus = new QLabel(this);
    pnStatus->setObjectName(QStringLiteral("pnStatus"));
    pnStatus->setStyleSheet(QStringLiteral("font-weight:bold;color:#000080"));
    grdRelevan = new QTableView(this);
    grdRelevan->setObjectName(QStringLiteral("grdRelevan"));
    grdRelevan->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRelevan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRelevan->verticalHeader()->hide();
    cbEmpleados = new QComboBox(this);
    cbEmpleados->setObjectName(QStringLiteral("cbEmpleados"));
    edFechaDetec = new QDateEdit(this);
    edFechaDetec->setObjectName(QStringLiteral("edFechaDetec"));
    edFechaDetec->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    mmObservaciones = new QPlainTextEdit(this);
    mmObservaciones->setObjectName(QStringLiteral("mmObservaciones"));
    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btActualiza = apoyo::boton(this, QStringLiteral("&Grabar"), QStringLiteral("btActualiza"));
    btBorrar = apoyo::boton(this, QStringLiteral("Borrar"), QStringLiteral("btBorrar"));
    btExporta = apoyo::boton(this, QStringLiteral("&Generar Archivo..."), QStringLiteral("btExporta"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    btImprimir = apoyo::boton(this, QStringLiteral("Mostr / &Impr"), QStringLiteral("btImprimir"));

    auto *capas = new QVBoxLayout(this);
    auto *periodo = new QHBoxLayout;
    periodo->addWidget(new QLabel(QStringLiteral("Mes:"), this));
    periodo->addWidget(cbPerPreoc);
    periodo->addWidget(new QLabel(QStringLiteral("Año:"), this));
    periodo->addWidget(spYearPreoc);
    periodo->addStretch();
    capas->addLayout(periodo);
    capas->addWidget(pnPreoc);
    capas->addWidget(grdRelevan, 1);
    auto *datos = new QFormLayout;
    datos->addRow(QStringLiteral("Fecha de Detección:"), edFechaDetec);
    datos->addRow(QStringLiteral("Persona a Reportar:"), cbEmpleados);
    datos->addRow(QStringLiteral("Motivo por el que se Considera Interna Preocupante:"), mmObservaciones);
    datos->addRow(QString(), pnStatus);
    capas->addLayout(datos);
    capas->addLayout(apoyo::filaBotones({btNuevo, btActualiza, btBorrar, btImprimir, btExporta, btCerrar}));

    // Joined only once the boxes are filled: addItems moves the combo from -1 to 0 and setRange
    // lifts the year from 0 to 2000, and either signal would have run FiltraPeriodo on a
    // half-built window.
    connect(cbPerPreoc, &QComboBox::currentIndexChanged, this, [this] { FiltraPeriodo(); });
    connect(spYearPreoc, &QSpinBox::valueChanged, this, [this] { FiltraPeriodo(); });
    connect(btNuevo, &QPushButton::clicked, this, &TfrmOpsPreoc::btNuevoClick);
    connect(btActualiza, &QPushButton::clicked, this, &TfrmOpsPreoc::btActualizaClick);
    connect(btBorrar, &QPushButton::clicked, this, &TfrmOpsPreoc::btBorrarClick);
    connect(btExporta, &QPushButton::clicked, this, &TfrmOpsPreoc::btExportaClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmOpsPreoc::btImprimirClick);
    cbEmpleados->installEventFilter(this);
    // What browsing needs (month, year, grid, close button) gets the mark that TfrmOpsRelev gives
    // to the controls anyone may use. AplicaNivelAcceso runs later, in FormShow, so the marks have
    // to be in place by then.
    for (QWidget *w : {static_cast<QWidget *>(cbPerPreoc), static_cast<QWidget *>(spYearPreoc),
                       static_cast<QWidget *>(grdRelevan), static_cast<QWidget *>(btCerrar)})
        w->setProperty("tag", -1);
    resize(900, 640);
}

TfrmOpsPreoc::~TfrmOpsPreoc()
{
    // The model was built over *FRelevan, so it is released while the dataset still exists.
    FModelo.reset();
}

void TfrmOpsPreoc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing loads the window; a later show event would put month and year back to
    // the current ones and drop a record being typed.
    if (!FMostrada)
        FormShow();
}

bool TfrmOpsPreoc::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter in the employee box goes on to the reason.
    if (objeto == cbEmpleados && apoyo::esEnter(evento)) {
        mmObservaciones->setFocus();
        // The key is consumed here; passed on, Enter could press the dialog's default button.
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

// Each entry shows the key and the full name and carries the key alone as its data, which is what
// the save and the row lookup work with.
void TfrmOpsPreoc::llenaEmpleados()
{
    cbEmpleados->clear();
    // The blank entry has to stay at index 0: btNuevoClick selects it for a new record, and
    // alCambiarRenglon falls back to it.
    cbEmpleados->addItem(QString(), QString());
    // The staff list never offers the administrators.
    FDm.dbMain().forEach(
        QStringLiteral("SELECT ClaveEmp, Nombre, ApellidoPaterno, ApellidoMaterno FROM tEmps WHERE Admin = ? "
                       "ORDER BY ClaveEmp"),
        {false},
        [&](const QSqlQuery &q) {
            QString nombre = q.value(1).toString();
            // Only surnames with text add a space: key 12 with Ana, Ruiz and no second surname
            // gives "(12) Ana Ruiz", with nothing trailing.
            for (int i : {2, 3})
                if (!q.value(i).toString().isEmpty())
                    nombre += u' ' + q.value(i).toString();
            cbEmpleados->addItem(u'(' + q.value(0).toString() + QStringLiteral(") ") + nombre, q.value(0).toString());
        },
        QStringLiteral("tEmps"));
}

void TfrmOpsPreoc::FormShow()
{
    FMostrada = true;
    {
        // Both boxes are set with their signals blocked, otherwise each change would read the
        // list; the single FiltraPeriodo further down does it once, with both values final.
        const QSignalBlocker b1(cbPerPreoc), b2(spYearPreoc);
        cbPerPreoc->setCurrentIndex(ArchivosUIF::DamePeriodoActual(FDm.Pref.PeriodoReporteInusuales, FHoy));
        spYearPreoc->setValue(FHoy.year());
    }
    try {
        // A failure is reported and the opening goes on, so the operations are listed even when
        // the staff could not be read.
        llenaEmpleados();
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tEmps"));
    }
    FiltraPeriodo();
    FDm.AplicaNivelAcceso(this, FDm.NivelEmpActual);
}

// Reads the month again from the database, goes to its first row and leaves insertion mode.
// Callers use it as the last step of an action, so a record still being typed ends here, also when
// only the month or year was changed.
void TfrmOpsPreoc::FiltraPeriodo()
{
    const ArchivosUIF::Periodo mes = ArchivosUIF::PeriodoDe(cbPerPreoc->currentIndex(), 1, spYearPreoc->value());
    pnPreoc->setText(QStringLiteral("Operaciones Internas Preocupantes Agregadas en ") + cbPerPreoc->currentText() +
                     QStringLiteral(" de ") + QString::number(spYearPreoc->value()));
    try {
        // The order matters: the grid lets go of the model, then the model goes, and only then is
        // the dataset it refers to replaced.
        grdRelevan->setModel(nullptr);
        FModelo.reset();
        db::QueryDef q;
        // The left join keeps operations whose employee is not in tEmps; the COALESCE calls then
        // make the name empty instead of null, since joining text with one null part would give
        // null for the whole name.
        q.sql = QStringLiteral(
            "SELECT r.NoRelevan, r.Fecha, r.FechaDetec, r.Observaciones, COALESCE(e.Nombre, '') || CASE WHEN "
            "COALESCE(e.ApellidoPaterno, '') <> '' THEN ' ' || e.ApellidoPaterno ELSE '' END || CASE WHEN "
            "COALESCE(e.ApellidoMaterno, '') <> '' THEN ' ' || e.ApellidoMaterno ELSE '' END AS NombComp, "
            "r.FecReporte, r.ClaveEmp, r.Reportada, r.TipoRelev, r.EliminXAnt FROM tRelevan r LEFT JOIN tEmps e ON "
            "e.ClaveEmp = r.ClaveEmp");
        q.keyColumns = {QStringLiteral("NoRelevan")};
        using db::ColumnDef;
        using db::FieldType;
        q.columnTypes = {ColumnDef::of(QStringLiteral("NoRelevan"), FieldType::Integer),
                         ColumnDef::of(QStringLiteral("Fecha"), FieldType::Date),
                         ColumnDef::of(QStringLiteral("FechaDetec"), FieldType::Date),
                         ColumnDef::of(QStringLiteral("FecReporte"), FieldType::Date),
                         ColumnDef::of(QStringLiteral("Reportada"), FieldType::Boolean),
                         ColumnDef::of(QStringLiteral("EliminXAnt"), FieldType::Boolean)};
        q.tableForErrors = QStringLiteral("tRelevan");
        FRelevan = std::make_unique<db::Dataset>(FDm.dbMain(), q);
        // The query itself has no condition; the month and the kind of operation come from this
        // filter, set before the dataset is opened.
        FRelevan->setFilter(Preocupantes::Filtro(mes));
        FRelevan->open();
        FModelo = std::make_unique<db::DatasetModel>(*FRelevan);
        FModelo->setColumns({QStringLiteral("FechaDetec"), QStringLiteral("Observaciones"), QStringLiteral("NombComp"),
                             QStringLiteral("FecReporte")},
                            {QStringLiteral("Fec. Detec."),
                             QStringLiteral("Motivo por el que se Considera Interna Preocupante"),
                             QStringLiteral("Nombre Completo"), QStringLiteral("F. Reporte")});
        grdRelevan->setModel(FModelo.get());
        // The reason takes the room the other columns leave.
        grdRelevan->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        // The section numbers follow the order given to setColumns (1 is Observaciones, 2 is
        // NombComp), and the header only has sections once the model is set, so this stays after
        // setModel.
        grdRelevan->horizontalHeader()->resizeSection(2, 220);
        // setModel gives the grid a new selection model, so the signal is joined again on each
        // reading, and before the first row is chosen so that this choice is noticed.
        connect(grdRelevan->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &TfrmOpsPreoc::alCambiarRenglon);
        if (FModelo->rowCount() > 0)
            grdRelevan->setCurrentIndex(FModelo->index(0, 0));
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
    // While the first row was being chosen a pending insertion still kept alCambiarRenglon from
    // loading it. With the flag cleared, the explicit call loads that row, and it also refreshes
    // the status when the list is empty or the reading failed.
    FInsertando = false;
    alCambiarRenglon();
}

// Number of the current operation, 0 when there is none. It also moves FRelevan to that row, so
// callers must run it before reading any field from the dataset.
int TfrmOpsPreoc::actual() const
{
    const int renglon = grdRelevan->currentIndex().row();
    if (!FModelo || renglon < 0 || !FModelo->positionDataset(renglon))
        return 0;
    return int(FRelevan->integer(QStringLiteral("NoRelevan")));
}

void TfrmOpsPreoc::alCambiarRenglon()
{
    // During an insertion a click on another row leaves the typed fields alone. Without a current
    // row they also keep what they held.
    if (!FInsertando && actual() != 0) {
        edFechaDetec->setDate(FRelevan->date(QStringLiteral("FechaDetec")));
        // findData gives -1 for an employee the box does not offer, such as an administrator; max
        // turns that into 0, the blank entry.
        cbEmpleados->setCurrentIndex(std::max(0, cbEmpleados->findData(FRelevan->text(QStringLiteral("ClaveEmp")))));
        mmObservaciones->setPlainText(FRelevan->text(QStringLiteral("Observaciones")));
    }
    MuestraStatus();
}

void TfrmOpsPreoc::MuestraStatus()
{
    const bool vacia = !FModelo || FModelo->rowCount() == 0;
    // The order of the conditions counts: actual() must have placed the dataset on the row before
    // Reportada is read.
    const bool reportada = !vacia && actual() != 0 && FRelevan->boolean(QStringLiteral("Reportada"));
    pnStatus->setText(Preocupantes::Status(vacia, FInsertando, reportada));
    // New and delete are off until the pending record is saved or the list is read again.
    btNuevo->setEnabled(!FInsertando);
    btBorrar->setEnabled(!FInsertando);
}

void TfrmOpsPreoc::btNuevoClick()
{
    if (FInsertando)
        return;
    // Set before the fields are emptied, so that from here on a row change cannot overwrite them.
    // Nothing is written to the database until btActualizaClick.
    FInsertando = true;
    edFechaDetec->setDate(FHoy);
    cbEmpleados->setCurrentIndex(0);
    mmObservaciones->clear();
    MuestraStatus();
    cbEmpleados->setFocus();
}

// Saves the fields as a new record or over the current one, depending on FInsertando. When
// Preocupantes refuses or the database fails, it returns before the list is read, so the typed
// text and the insertion mode survive for another try.
void TfrmOpsPreoc::btActualizaClick()
{
    const QString empleado = cbEmpleados->currentData().toString();
    try {
        if (FInsertando) {
            if (!Preocupantes::Registra(FDm, empleado, mmObservaciones->toPlainText(), edFechaDetec->date()))
                return;
        } else if (const int n = actual()) {
            // With no current row neither branch runs and the list is merely read again.
            if (!Preocupantes::Actualiza(FDm, n, empleado, mmObservaciones->toPlainText(), edFechaDetec->date()))
                return;
        }
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
        return;
    }
    FiltraPeriodo();
}

void TfrmOpsPreoc::btBorrarClick()
{
    if (FInsertando)
        return;
    if (const int n = actual()) {
        try {
            Preocupantes::Borra(FDm, n);
        } catch (const std::exception &e) {
            FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
        }
        // Read again after a failure too, so the grid shows what the table really holds.
        FiltraPeriodo();
    }
}

void TfrmOpsPreoc::btExportaClick()
{
    btExporta->setEnabled(false);
    try {
        Preocupantes::Genera(FDm, cbPerPreoc->currentIndex(), spYearPreoc->value(), FHoy);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
    // Errors are caught above, so the button comes back after a failed export as well. The list is
    // then read again to show the report date and the reported state as stored.
    btExporta->setEnabled(true);
    FiltraPeriodo();
}

void TfrmOpsPreoc::btImprimirClick()
{
    try {
        ListadosUIF::Muestra(FDm, ListadosUIF::Listado::Preocupantes,
                             ArchivosUIF::PeriodoDe(cbPerPreoc->currentIndex(), 1, spYearPreoc->value()), archivoPdf);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
    }
}

namespace OpsPreoc {
// exec returns only when the window is closed, so the local object lives exactly as long as it is
// in use.
void Muestra(QWidget *duenio)
{
    TfrmOpsPreoc ventana(duenio);
    ventana.setWindowFlag(Qt::Window);
    ventana.exec();
}
} // namespace OpsPreoc
