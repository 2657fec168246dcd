/*
 * Shows the internal anonymous messages of one month, with the selected one spelled out below the
 * grid and a button that lists the period. A change of month or year rebuilds the dataset and its
 * model from the period's first and last day, and each change of current row moves that same
 * dataset before the detail fields are read. The model works on the dataset by reference, so it
 * has to be dropped before the dataset is replaced or destroyed.
 */
#include "compliance/reports/consmsgint.h"

#include "compliance/reports/archivosuif.h"
#include "compliance/reports/mensajesanonimos.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

// The data module must exist by now, as its pointer is dereferenced here. Today's date is taken
// once and serves for the window's whole life.
TfrmConsMsgInt::TfrmConsMsgInt(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmConsMsgInt"));
    setWindowTitle(QStringLiteral("Consultas de Mensajes Anónimos Internos"));
    cbPerMens = new QComboBox(this);
    cbPerMens->setObjectName(QStringLiteral("cbPerMens"));
    cbPerMens->addItems(ArchivosUIF::Meses());
    spYearMens = new QSpinBox(this);
    spYearMens->setObjectName(QStringLiteral("spYearMens"));
    spYearMens->setRange(2000, 2100);
    grdMensajes = new QTableView(this);
    grdMensajes->setObjectName(QStringLiteral("grdMensajes"));
    grdMensajes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMensajes->setSelectionMode(QAbstractItemView::SingleSelection);
    grdMensajes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMensajes->verticalHeader()->hide();
    lbNumero = new QLabel(this);
    lbNumero->setObjectName(QStringLiteral("lbNumero"));
    lbFecha = new QLabel(this);
    lbFecha->setObjectName(QStringLiteral("lbFecha"));
    mmMensaje = new QPlainTextEdit(this);
    mmMensaje->setObjectName(QStringLiteral("mmMensaje"));
    mmMensaje->setReadOnly(true);
    mmMensaje->setMaximumHeight(70);
    btImprimir = apoyo::boton(this, QStringLiteral("Mostr / &Impr"), QStringLiteral("btImprimir"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    auto *periodo = new QHBoxLayout;
    periodo->addWidget(new QLabel(QStringLiteral("Mes:"), this));
    periodo->addWidget(cbPerMens);
    periodo->addWidget(new QLabel(QStringLiteral("Año:"), this));
    periodo->addWidget(spYearMens);
    periodo->addStretch();
    capas->addLayout(periodo);
    capas->addWidget(grdMensajes, 1);
    auto *datos = new QFormLayout;
    datos->addRow(QStringLiteral("Número:"), lbNumero);
    datos->addRow(QStringLiteral("Fecha:"), lbFecha);
    datos->addRow(QStringLiteral("Mensaje:"), mmMensaje);
    capas->addLayout(datos);
    capas->addLayout(apoyo::filaBotones({btImprimir, btCerrar}));

    // Connected only after the controls are filled: setRange alone moves the year from 0 to 2000,
    // which would already run a query here.
    connect(cbPerMens, &QComboBox::currentIndexChanged, this, [this] { FiltraPeriodo(); });
    connect(spYearMens, &QSpinBox::valueChanged, this, [this] { FiltraPeriodo(); });
    connect(btImprimir, &QPushButton::clicked, this, &TfrmConsMsgInt::btImprimirClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    resize(760, 520);
}

TfrmConsMsgInt::~TfrmConsMsgInt()
{
    // The model refers to the dataset, so it goes first, whatever order the fields are declared
    // in.
    FModelo.reset();
}

void TfrmConsMsgInt::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing sets the period; a window hidden and shown again keeps the month and
    // year chosen by the user.
    if (!FMostrada)
        FormShow();
}

int TfrmConsMsgInt::DamePeriodoActual() const
{
    return ArchivosUIF::DamePeriodoActual(FDm.Pref.PeriodoReporteInusuales, FHoy);
}

void TfrmConsMsgInt::FormShow()
{
    FMostrada = true;
    {
        // Without the blockers, month and year would each trigger a query, the first one for a
        // mixed period. The single call below also covers values that did not change and so would
        // give no signal.
        const QSignalBlocker b1(cbPerMens), b2(spYearMens);
        cbPerMens->setCurrentIndex(DamePeriodoActual());
        spYearMens->setValue(FHoy.year());
    }
    FiltraPeriodo();
}

QDate TfrmConsMsgInt::PrimerDia() const
{
    return ArchivosUIF::PeriodoDe(cbPerMens->currentIndex(), 1, spYearMens->value()).primero;
}

QDate TfrmConsMsgInt::UltimoDia() const
{
    return ArchivosUIF::PeriodoDe(cbPerMens->currentIndex(), 1, spYearMens->value()).ultimo;
}

void TfrmConsMsgInt::FiltraPeriodo()
{
    try {
        // The grid lets go of the model before it is destroyed, and the model goes before its
        // dataset is replaced. If opening fails afterwards, the grid stays empty.
        grdMensajes->setModel(nullptr);
        FModelo.reset();
        FMensajes =
            std::make_unique<db::Dataset>(FDm.dbMain(), esquema::tabla(db::names::Main, QStringLiteral("tMsgInterno")));
        FMensajes->setFilter(MensajesAnonimos::FiltroMes(PrimerDia(), UltimoDia()));
        FMensajes->open();
        FModelo = std::make_unique<db::DatasetModel>(*FMensajes);
        FModelo->setColumns({QStringLiteral("Numero"), QStringLiteral("Fecha"), QStringLiteral("Mensaje")},
                            {QStringLiteral("Número"), QStringLiteral("Fecha"), QStringLiteral("Mensaje")});
        grdMensajes->setModel(FModelo.get());
        // Column 2 is the message; its section exists only once the grid has the model.
        grdMensajes->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
        // setModel gives the grid a new selection model, so this connection has to be made again
        // on every reload.
        connect(grdMensajes->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &TfrmConsMsgInt::alCambiarRenglon);
        if (FModelo->rowCount() > 0)
            grdMensajes->setCurrentIndex(FModelo->index(0, 0));
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tMsgInterno"));
    }
    // Needed for a month without rows or a failed load, where no row change arrives and the
    // previous message would stay on view.
    alCambiarRenglon();
}

void TfrmConsMsgInt::alCambiarRenglon()
{
    const int renglon = grdMensajes->currentIndex().row();
    // Without a current row the index gives -1. positionDataset comes last because it needs a
    // model and a valid row, and the reads below depend on the record it leaves current.
    if (!FModelo || renglon < 0 || !FModelo->positionDataset(renglon)) {
        lbNumero->clear();
        lbFecha->clear();
        mmMensaje->clear();
        return;
    }
    lbNumero->setText(QString::number(FMensajes->integer(QStringLiteral("Numero"))));
    lbFecha->setText(FMensajes->date(QStringLiteral("Fecha")).toString(QStringLiteral("dd/MM/yyyy")));
    mmMensaje->setPlainText(FMensajes->text(QStringLiteral("Mensaje")));
}

void TfrmConsMsgInt::btImprimirClick()
{
    try {
        // The listing takes its bounds from the month and year controls, not from the grid's rows
        // or selection.
        MensajesAnonimos::MuestraListado(FDm, PrimerDia(), UltimoDia(), archivoPdf);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tMsgInterno"));
    }
}
