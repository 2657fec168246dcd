/*
 * Lists the customers whose accumulated amount in a chosen month reaches a reference figure, and
 * prints the same selection as a report. The first show calls Prepara, which sets the selectors to
 * the current month; from then on each change of month or year runs muestraMes again. That method
 * rebuilds m_lista and the model over it from a query dated by UltimoDiaElegido. Printing passes
 * the same date to the report and looks at m_lista only to learn whether the list is empty.
 */
#include "customers/opscltesgdes.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "customers/apoyolistados.h"
#include "customers/perfilesmes.h"
#include "customers/reportesclientes.h"
#include "shell/apoyodialogos.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

TfrmOpsCltesGdes::TfrmOpsCltesGdes(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmOpsCltesGdes"));
    setWindowTitle(QStringLiteral("Consulta de Usuarios que hayan Acumulado por lo Menos 100,0000.00 Dlls en un Mes"));
    // Closing destroys the window, so it must be created with new and not used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 460);
    auto *capa = new QVBoxLayout(this);
    // This call supplies cbMes and edAnio, so it has to come before the connections that use them.
    capa->addLayout(apoyolistados::selectorMes(this, cbMes, edAnio));
    grid = apoyolistados::rejilla(this);
    capa->addWidget(grid);
    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    capa->addLayout(apoyo::filaBotones({btImprimir, btCerrar}));
    connect(btImprimir, &QPushButton::clicked, this, &TfrmOpsCltesGdes::btImprimirClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    // Changes made by Prepara itself are ignored; only the user's own reload the list from here.
    connect(cbMes, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_llenando)
            muestraMes();
    });
    connect(edAnio, &QSpinBox::valueChanged, this, [this] {
        if (!m_llenando)
            muestraMes();
    });
}

// Defined here because the header only forward-declares db::Dataset, and unique_ptr needs the
// complete type to delete it.
TfrmOpsCltesGdes::~TfrmOpsCltesGdes() = default;

void TfrmOpsCltesGdes::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows keep the month the user chose, and a direct call to Prepara beforehand also
    // counts as the first.
    if (!m_preparada)
        Prepara(QDate::currentDate());
}

void TfrmOpsCltesGdes::Prepara(const QDate &hoy)
{
    m_preparada = true;
    // Without the flag, setting the month would query the new month with the old year, and setting
    // the year would query again. The explicit call afterwards loads once, even when neither value
    // changed and no signal came.
    m_llenando = true;
    cbMes->setCurrentIndex(hoy.month() - 1);
    edAnio->setValue(hoy.year());
    m_llenando = false;
    muestraMes();
    cbMes->setFocus();
}

QDate TfrmOpsCltesGdes::UltimoDiaElegido() const
{
    // The combo counts from 0 and the helper receives months from 1, so index 1 is sent as 2,
    // February.
    return PerfilesMes::UltimoDia(edAnio->value(), cbMes->currentIndex() + 1);
}

void TfrmOpsCltesGdes::muestraMes()
{
    TdmMain &dm = *dmMain();
    if (m_modelo) {
        grid->setModel(nullptr);
        delete m_modelo;
        m_modelo = nullptr;
    }
    // Dropped before the query, so after an error m_lista stays null and printing treats the month
    // as empty.
    m_lista.reset();
    db::QueryDef q;
    q.sql = ReportesClientes::SqlOpsMayores();
    // The values are bound by position and must keep the order of the placeholders in
    // SqlOpsMayores.
    q.params = {dm.EmpresaActiva, UltimoDiaElegido().toString(Qt::ISODate), ReportesClientes::MontoRef};
    q.keyColumns = {QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente"), QStringLiteral("Fecha")};
    q.columnTypes = {db::ColumnDef::of(QStringLiteral("NumEmp"), db::FieldType::Integer),
                     db::ColumnDef::text(QStringLiteral("ClaveCliente"), 8),
                     db::ColumnDef::of(QStringLiteral("Fecha"), db::FieldType::Date)};
    q.tableForErrors = QStringLiteral("tPerfilCltes");
    try {
        auto ds = std::make_unique<db::Dataset>(dm.dbMain(), q);
        for (const char *c : {"NombComp", "MontoDllTxt", "MontoMNTxt"})
            ds->addCalcField(db::ColumnDef::text(QString::fromLatin1(c), 255));
        // Runs on the dataset it is given and captures nothing, so it stays valid when the dataset
        // is moved into m_lista. It builds the full name and the two formatted amounts from the
        // columns of the row.
        ds->events.calcFields = [](db::Dataset &d) {
            d.setValue(QStringLiteral("NombComp"),
                       PerfilesMes::NombreCompleto(d.text(QStringLiteral("Nombre")),
                                                   d.text(QStringLiteral("ApellidoPaterno")),
                                                   d.text(QStringLiteral("ApellidoMaterno"))));
            d.setValue(QStringLiteral("MontoDllTxt"),
                       apoyo::formatoN(d.value(QStringLiteral("MontoAcEqDll")).toDouble()));
            d.setValue(QStringLiteral("MontoMNTxt"),
                       apoyo::formatoN(d.value(QStringLiteral("MontoAcumMN")).toDouble()));
        };
        ds->open();
        // Stored only once open() has succeeded, so m_lista never holds a half-opened query.
        m_lista = std::move(ds);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tPerfilCltes"));
        return;
    }
    m_modelo = new db::DatasetModel(*m_lista, this);
    m_modelo->setColumns({QStringLiteral("ClaveCliente"), QStringLiteral("NombComp"), QStringLiteral("NumOps"),
                          QStringLiteral("MontoDllTxt"), QStringLiteral("MontoMNTxt")},
                         {QStringLiteral("Clave"), QStringLiteral("Nombre"), QStringLiteral("NumOps"),
                          QStringLiteral("MontoAcEqDll"), QStringLiteral("MontoAcumMN")});
    grid->setModel(m_modelo);
    // Every heading shown whole, the list filled after the window took its size.
    grid->resizeColumnsToContents();
    // Column 1 is the name; its width is set last because fitting to contents would replace it.
    grid->setColumnWidth(1, 300);
}

void TfrmOpsCltesGdes::btImprimirClick()
{
    TdmMain &dm = *dmMain();
    const bool vacio = !m_lista || m_lista->isEmpty();
    // The question appears only for an empty list; refusing returns to the month selector,
    // accepting prints a blank report.
    if (vacio && !DialogService::actual().confirma(
                     QStringLiteral("No existen Usuarios que hayan acumulado\r100,000.00 Dlls o su equivalente en el "
                                    "Mes seleccionado.\r\r¿Desea mostrar el Reporte en blanco?"))) {
        cbMes->setFocus();
        return;
    }
    apoyolistados::progreso(dm, QStringLiteral("Preparando Información..."));
    ReportesClientes::Imprime(ReportesClientes::OpsMayores(dm, UltimoDiaElegido(), vacio),
                              apoyolistados::textoEmpresa(dm), archivoPdf);
    apoyolistados::cierraProgreso(dm);
}
