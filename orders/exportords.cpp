/*
 * Lists one transfer company's paid orders of one day in a grid and writes them to a file in the
 * layout chosen. A choice of company, day or layout leads to FiltraOrdenes, which rebuilds the
 * grid, puts back the default folder and name, and sets FListada once the list has opened.
 * btExportarClick needs that flag, but it does not export the grid's rows: it reads the orders
 * again, asks for confirmation, builds the whole file in memory and then writes it. FCarpeta and
 * FNombre hold the destination shared by the label, the save dialog and the writing.
 */
#include "orders/exportords.h"

#include "cash/campofecha.h"
#include "cash/listaoperaciones.h"
#include "common/codec1252.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "orders/listasenvios.h"
#include "platform/rutas.h"
#include "shell/apoyodialogos.h"
#include "shell/carpetaexportacion.h"
#include "shell/mensaje.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using ExportaOrdenes::Formato;

TfrmExportOrds::TfrmExportOrds(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExportOrds"));
    setWindowTitle(QStringLiteral("Exportación de Información de Ordenes Pagadas"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);
    auto *datos = new QGridLayout;
    cbCompany = new QComboBox(this);
    cbCompany->setObjectName(QStringLiteral("cbCompany"));
    datos->addWidget(new QLabel(QStringLiteral("Compañía:"), this), 0, 0);
    datos->addWidget(cbCompany, 0, 1, 1, 2);
    CampoFecha::Crea(this, datos, 1, edFecha, btFecha);
    auto *formatos = new QGroupBox(QStringLiteral("Formato"), this);
    auto *lista = new QVBoxLayout(formatos);
    rbTavrin = new QRadioButton(QStringLiteral("&1 Formato Tavrin"), formatos);
    rbRia = new QRadioButton(QStringLiteral("&2 Formato Ria Envía"), formatos);
    rbOrderExpress = new QRadioButton(QStringLiteral("&3 Formato Order Express"), formatos);
    rbTavrin->setObjectName(QStringLiteral("rbTavrin"));
    rbRia->setObjectName(QStringLiteral("rbRia"));
    rbOrderExpress->setObjectName(QStringLiteral("rbOrderExpress"));
    // Checked before the toggled signals are connected further down; otherwise this call would run
    // FiltraOrdenes while grid has not been created yet.
    rbTavrin->setChecked(true);
    for (QRadioButton *rb : {rbTavrin, rbRia, rbOrderExpress})
        lista->addWidget(rb);
    datos->addWidget(formatos, 0, 3, 2, 1);
    principal->addLayout(datos);

    grid = new QTableView(this);
    ListaOperaciones::PreparaRejilla(grid);
    principal->addWidget(grid, 1);
    principal->addWidget(
        new QLabel(QStringLiteral("Disco, Carpeta y Archivo de Destino Seleccionados Actualmente:"), this));
    lbDestino = new QLabel(this);
    lbDestino->setObjectName(QStringLiteral("lbDestino"));
    principal->addWidget(lbDestino);
    btCarpeta = apoyo::boton(this, QStringLiteral("&Seleccionar otra carpeta..."), QStringLiteral("btCarpeta"));
    btExportar = apoyo::boton(this, QStringLiteral("&Exportar"), QStringLiteral("btExportar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btCarpeta, btExportar, btCerrar}));

    connect(btFecha, &QPushButton::clicked, this, &TfrmExportOrds::btFechaClick);
    connect(btCarpeta, &QPushButton::clicked, this, &TfrmExportOrds::btCarpetaClick);
    connect(btExportar, &QPushButton::clicked, this, &TfrmExportOrds::btExportarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    for (QRadioButton *rb : {rbTavrin, rbRia, rbOrderExpress})
        connect(rb, &QRadioButton::toggled, this, [this](bool marcado) {
            // A change of layout emits toggled twice, for the button turned off and for the one
            // turned on. Acting on the latter alone makes the list once per change.
            if (marcado)
                FiltraOrdenes();
        });
    cbCompany->installEventFilter(this);
    edFecha->installEventFilter(this);

    ListasEnvios::LlenaCompanias(cbCompany);
    CampoFecha::Pon(edFecha, hoy());
    // The list is made at the first choice of company, day or layout.
    connect(cbCompany, &QComboBox::activated, this, &TfrmExportOrds::FiltraOrdenes);
    adjustSize();
}

// Defaulted here and not in the header because the unique_ptr needs the full type of db::Dataset
// to delete it, and the header only declares that class.
TfrmExportOrds::~TfrmExportOrds() = default;

// Tavrin is the answer whenever neither of the other two buttons is checked.
Formato TfrmExportOrds::formato() const
{
    return rbRia->isChecked() ? Formato::Ria : rbOrderExpress->isChecked() ? Formato::OrderExpress : Formato::Tavrin;
}

QString TfrmExportOrds::destino() const
{
    return QDir(FCarpeta).filePath(FNombre);
}

// Gives -1 with nothing selected; FiltraOrdenes takes zero or less as no company.
int TfrmExportOrds::compania() const
{
    return cbCompany->currentIndex() < 0 ? -1 : cbCompany->currentData().toInt();
}

// A date that cannot be read counts as today, so the query, the file name and the export agree on
// the same fallback day.
QDate TfrmExportOrds::dia() const
{
    const QDate d = CampoFecha::Lee(edFecha);
    return d.isValid() ? d : hoy();
}

// Reads the folder from the setting again and derives the name from layout and day, so a name
// picked in btCarpetaClick lasts only until the next list.
void TfrmExportOrds::PonArchivoDestino()
{
    TdmMain &dm = *dmMain();
    FCarpeta = CarpetaExportacion::Actual(dm, documentos, CarpetaExportacion::TargetOrds);
    FNombre = ExportaOrdenes::NombrePredeterminado(formato(), dia());
    lbDestino->setText(rutas::aGuardada(FCarpeta) + QStringLiteral("\\") + FNombre);
}

// Takes the old list apart from the outside in: the view lets go of the model, the model is
// deleted, and only then the dataset it refers to. FListada drops at the start, so leaving early
// or failing to open keeps the export blocked.
void TfrmExportOrds::FiltraOrdenes()
{
    grid->setModel(nullptr);
    delete m_modelo;
    m_modelo = nullptr;
    m_ordenes.reset();
    FListada = false;
    if (compania() <= 0)
        return;
    PonArchivoDestino();
    TdmMain &dm = *dmMain();
    try {
        m_ordenes = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tOrdenes")));
        m_ordenes->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                             db::Filter::eq(QStringLiteral("NumeroBanco"), compania()) &&
                             db::Filter::eq(QStringLiteral("Pagado"), true) &&
                             db::Filter::eq(QStringLiteral("Cancelado"), false) &&
                             db::Filter::eq(QStringLiteral("FecPago"), dia()));
        // The customer is matched by company number and key together, so an equal key under
        // another company does not supply the name.
        const QStringList cliente{QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente")};
        m_ordenes->addLookupField(ListasEnvios::Columna(QStringLiteral("Nombre"), cliente, QStringLiteral("tCliente"),
                                                        cliente, QStringLiteral("Nombre")));
        m_ordenes->addLookupField(ListasEnvios::Columna(QStringLiteral("Simbolo"), {QStringLiteral("NumeroDivisa")},
                                                        QStringLiteral("tDivisas"), {QStringLiteral("NumeroDivisa")},
                                                        QStringLiteral("Simbolo")));
        m_ordenes->open();
        m_modelo = new db::DatasetModel(*m_ordenes, this);
        m_modelo->setColumns({QStringLiteral("Codigo"), QStringLiteral("Fecha"), QStringLiteral("Cantidad"),
                              QStringLiteral("Simbolo"), QStringLiteral("Nombre")},
                             {QStringLiteral("Código o No."), QStringLiteral("Fecha Recib."),
                              QStringLiteral("Cantidad"), QStringLiteral("Divisa"), QStringLiteral("Beneficiario")});
        grid->setModel(m_modelo);
        // Reached only if nothing above threw. A list without rows also counts as made;
        // btExportarClick deals with that case itself.
        FListada = true;
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}

void TfrmExportOrds::btFechaClick()
{
    if (CampoFecha::Elige(preguntas, edFecha))
        FiltraOrdenes();
}

// Enter walks from company to date to the export button. Returning true consumes the key, which
// would otherwise reach the dialog and could press its default button.
bool TfrmExportOrds::eventFilter(QObject *objeto, QEvent *evento)
{
    if (apoyo::esEnter(evento)) {
        if (objeto == cbCompany) {
            edFecha->setFocus();
            return true;
        }
        if (objeto == edFecha) {
            btExportar->setFocus();
            return true;
        }
    }
    // Moving on from the date with Enter also raises FocusOut, so a typed date refreshes the list
    // this way. Valida comes last in the chain and runs only when the earlier tests hold. The
    // event still goes on to the base class, so the field handles its own loss of focus.
    if (objeto == edFecha && evento->type() == QEvent::FocusOut && apoyo::dejaElControl(evento, btCerrar) &&
        CampoFecha::Valida(edFecha))
        FiltraOrdenes();
    return QDialog::eventFilter(objeto, evento);
}

void TfrmExportOrds::btCarpetaClick()
{
    const QString ruta = DialogService::actual().eligeArchivo(QStringLiteral("Guardar como"),
                                                              ExportaOrdenes::Filtro(formato()), destino());
    if (ruta.isEmpty())
        return;
    const QFileInfo fi(ruta);
    // An empty answer means the folder was accepted; any text is the reason for refusing it. The
    // members change only after this test, so a refused folder leaves the former destination in
    // force.
    if (const QString rechazo =
            CarpetaExportacion::Cambia(*dmMain(), fi.absolutePath(), CarpetaExportacion::TargetOrds);
        !rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        btCarpeta->setFocus();
        return;
    }
    FCarpeta = QDir::cleanPath(fi.absolutePath());
    FNombre = fi.fileName();
    lbDestino->setText(rutas::aGuardada(FCarpeta) + QStringLiteral("\\") + FNombre);
}

bool TfrmExportOrds::btExportarClick()
{
    if (!FListada || !m_ordenes) {
        apoyo::advierte(QStringLiteral("Debe seleccionar una Compañía."));
        cbCompany->setFocus();
        return false;
    }
    TdmMain &dm = *dmMain();
    QList<ExportaOrdenes::Orden> ordenes;
    try {
        // Read afresh with the company and day now in the fields, so payments or cancellations
        // made since the grid was filled are taken into account.
        ordenes = ExportaOrdenes::Lista(dm, compania(), dia());
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    // Stops before the confirmation, so no file is created for an empty list.
    if (ordenes.isEmpty()) {
        apoyo::advierte(QStringLiteral("La lista no contiene Ordenes Pagadas,\rutilice otro criterio de selección."));
        cbCompany->setFocus();
        return false;
    }
    if (!DialogService::actual().confirma(QStringLiteral("Se exportará la información de Ordenes Pagadas al archivo: "
                                                         "\r") +
                                          rutas::aGuardada(FCarpeta) + QStringLiteral("\\") + FNombre +
                                          QStringLiteral("\r\r") + QStringLiteral("¿Desea realizar la Operación?"))) {
        btCarpeta->setFocus();
        return false;
    }
    const QString noCreado = QStringLiteral("No es posible crear el Archivo\rpara exportar la información.\r\r");
    const QString otra = formato() == Formato::OrderExpress
                             ? QStringLiteral("Seleccione otra Carpeta.")
                             : QStringLiteral("Seleccione otra Carpeta y/o otro Nombre.");
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Generando archivo con la información..."));
    // Stays false if anything below throws or if Escribe reports failure. The user gets the same
    // warning in both cases; the text of an exception goes only to the log.
    bool hecho = false;
    try {
        // The bytes are complete before the disk is touched: a text that Windows-1252 cannot hold
        // throws here and leaves an existing file of that name as it was. The last argument is
        // today, not the day listed, since it dates the Order Express trailer.
        const QByteArray contenido =
            ExportaOrdenes::Contenido(formato(), ExportaOrdenes::DameCompania(dm, compania()), ordenes, hoy());
        QDir().mkpath(FCarpeta);
        hecho = ExportaOrdenes::Escribe(destino(), contenido);
    } catch (const std::exception &e) {
        qWarning().noquote() << "paid orders export:" << e.what();
    }
    // Closed ahead of both outcomes, so the progress notice does not stay up behind the next
    // message.
    progreso->close();
    if (!hecho) {
        apoyo::advierte(noCreado + otra);
        return false;
    }
    grid->setCurrentIndex(m_modelo ? m_modelo->index(0, 0) : QModelIndex());
    DialogService::actual().mensaje(QStringLiteral("El Archivo se generó correctamente."), TipoMensaje::Informacion);
    return true;
}
