/*
 * Lists the customers in a grid and, once the user confirms, has DepuraClientes purge them. The
 * first showing queues Prepara, which needs a valid start-of-operations date and an opened list;
 * failing either, the window closes. The dataset in m_tabla and the model laid over it are
 * replaced together by abreLista, at the start and again after a purge. Progress goes out through
 * the optional callbacks in dm.Presentacion.
 */
#include "customers/frmdepuracltes.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/db/filter.h"
#include "core/schema/esquema.h"
#include "customers/depuracltes.h"
#include "shell/apoyodialogos.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kCliente = QStringLiteral("tCliente");
}

TfrmDepuraCltes::TfrmDepuraCltes(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDepuraCltes"));
    setWindowTitle(QStringLiteral("Depurar Usuarios que no tengan  Historial desde el Inicio de Operaciones"));
    // Closing destroys the window, so it must be created with new, and pointers to it are dangling
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 460);
    auto *capa = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Fecha de Inicio de Operaciones:"), this);
    lbFecha = new QLabel(this);
    lbFecha->setObjectName(QStringLiteral("lbFecha"));
    auto *fila = new QHBoxLayout;
    fila->addWidget(titulo);
    fila->addWidget(lbFecha);
    fila->addStretch();
    capa->addLayout(fila);
    grid = new QTableView(this);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    capa->addWidget(grid);
    btDepurar = apoyo::boton(this, QStringLiteral("&Realizar Depuración"), QStringLiteral("btDepurar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    capa->addLayout(apoyo::filaBotones({btDepurar, btCerrar}));
    connect(btDepurar, &QPushButton::clicked, this, &TfrmDepuraCltes::btDepurarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
}

// Defined here because db::Dataset is a complete type in this file, as deleting the one held by
// m_tabla requires.
TfrmDepuraCltes::~TfrmDepuraCltes() = default;

void TfrmDepuraCltes::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window gets a show event again whenever it is hidden and shown, so the flag keeps the
    // preparation to the first.
    if (m_preparada)
        return;
    m_preparada = true;
    // The zero timer runs once control is back in the event loop, so the warning and close() do
    // not happen inside the show event. With this as context, the call is dropped if the window is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!Prepara())
            close();
    });
}

bool TfrmDepuraCltes::Prepara()
{
    TdmMain &dm = *dmMain();
    if (!dm.FechaIniOps.isValid()) {
        apoyo::advierte(QStringLiteral("No se ha fijado la Fecha de Inicio de Operaciones,\rverifique que ya se haya "
                                       "establecido la Empresa pre-determinada."));
        return false;
    }
    lbFecha->setText(dm.FechaIniOps.toString(QStringLiteral("dd/MM/yyyy")));
    try {
        abreLista();
    } catch (const db::DbError &e) {
        // A dataset that failed to open is not kept; btDepurarClick takes a null m_tabla for an
        // empty list.
        m_tabla.reset();
        dm.MuestraErrorBD(e, kCliente);
        return false;
    }
    return true;
}

void TfrmDepuraCltes::abreLista()
{
    // The model was built on *m_tabla, so it is taken off the grid and deleted before the
    // assignment below destroys the old dataset.
    if (m_modelo) {
        grid->setModel(nullptr);
        delete m_modelo;
        m_modelo = nullptr;
    }
    m_tabla = std::make_unique<db::Dataset>(dmMain()->dbMain(), esquema::tabla(db::names::Main, kCliente));
    // The row with key 10000000 stays out of the list, so a table with that customer alone counts
    // as empty in btDepurarClick.
    m_tabla->setFilter(db::Filter::ne(QStringLiteral("ClaveCliente"), QStringLiteral("10000000")));
    m_tabla->addCalcField(db::ColumnDef::of(QStringLiteral("NombComp"), db::FieldType::Text));
    // NombComp is a calculated column; this handler composes it for a row from the surnames and
    // the name, and the grid shows it first.
    m_tabla->events.calcFields = [](db::Dataset &t) {
        t.setValue(QStringLiteral("NombComp"), DepuraClientes::NombreCompleto(t.text(QStringLiteral("ApellidoPaterno")),
                                                                              t.text(QStringLiteral("ApellidoMaterno")),
                                                                              t.text(QStringLiteral("Nombre"))));
    };
    m_tabla->open();
    m_modelo = new db::DatasetModel(*m_tabla, this);
    m_modelo->setColumns(
        {QStringLiteral("NombComp"), QStringLiteral("ClaveCliente"), QStringLiteral("Ident"), QStringLiteral("RFC")},
        {QStringLiteral("Nombre"), QStringLiteral("No. Usuario"), QStringLiteral("Identificación"),
         QStringLiteral("R.F.C.")});
    grid->setModel(m_modelo);
    grid->setColumnWidth(0, 320);
}

void TfrmDepuraCltes::btDepurarClick()
{
    TdmMain &dm = *dmMain();
    if (!m_tabla || m_tabla->isEmpty()) {
        DialogService::actual().mensaje(QStringLiteral("No existen Usuarios registrados."));
        btCerrar->setFocus();
        return;
    }
    btCerrar->setEnabled(false);
    // The guard enables btCerrar again on every way out from here, including the return when the
    // user declines.
    const auto alFinal = qScopeGuard([this] { btCerrar->setEnabled(true); });
    if (!DialogService::actual().confirma(
            QStringLiteral("Esta función elimina de la Base de Datos a todos aquellos\rUsuarios que nunca hayan "
                           "tenido alguna Operación.\r\r¿Está seguro de querer realizar la Depuración?")))
        return;
    // The callback may be unset, so it is tested at each use.
    const auto progreso = [&dm](const QString &texto) {
        if (dm.Presentacion.progreso)
            dm.Presentacion.progreso(texto);
    };
    progreso(QStringLiteral("Realizando la Depuración de Usuarios..."));
    int eliminados = 0;
    bool fallo = false;
    try {
        // Depura reports through this lambda, which puts the name it receives into the progress
        // text; its return value is the count for the final message.
        eliminados = DepuraClientes::Depura(dm, dm.ClaveEmpActual, [&](const QString &nombre) {
            progreso(QStringLiteral("Analizando a: ") + nombre + QStringLiteral("..."));
        });
    } catch (const db::DbError &e) {
        fallo = true;
        // The progress display is closed before the error is shown. The flag then keeps the code
        // below from closing it twice and from announcing a count.
        if (dm.Presentacion.cierraProgreso)
            dm.Presentacion.cierraProgreso();
        dm.GrabaError(e.message(), QStringLiteral("DELETE FROM tCliente"));
        // The error's own table is named when it has one, otherwise tCliente.
        dm.MuestraErrorBD(e, e.table().isEmpty() ? kCliente : e.table());
    }
    if (!fallo && dm.Presentacion.cierraProgreso)
        dm.Presentacion.cierraProgreso();
    // The list is reopened after a failed purge as well, so the grid shows what the table now
    // holds.
    try {
        abreLista();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kCliente);
    }
    if (!fallo)
        DialogService::actual().mensaje(DepuraClientes::MensajeFinal(eliminados));
}
