/*
 * Lists the settlements and cancels the selected one. The constructor builds the grid over one
 * dataset, filtered by Liquidaciones, and the click handler turns the current row into an
 * operation number through the row's key. That number is read again from the database, passed
 * through the refusals, the authorization and the confirmation, and then given to
 * Liquidaciones::Cancela. The list is refreshed before the outcome is announced, so it already
 * shows the new state behind the message.
 */
#include "orders/cancliq.h"

#include "cash/listaoperaciones.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "orders/edocompany.h"
#include "orders/liquidaciones.h"
#include "orders/listasenvios.h"
#include "orders/servicios.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmCancLiq::TfrmCancLiq(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCancLiq"));
    setWindowTitle(QStringLiteral("Cancelación de Liquidaciones de Servicios"));
    // The window deletes itself on close, so it has to be created with new, and a pointer kept to
    // it is dead after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);
    grid = new QTableView(this);
    ListaOperaciones::PreparaRejilla(grid);
    principal->addWidget(grid, 1);
    principal->addLayout(apoyo::barraNavegacion(this, grid, false));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btCancelar, btCerrar}));
    btCancelar->setProperty("tag", 2);
    btCerrar->setProperty("tag", -1);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmCancLiq::btCancelarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);

    TdmMain &dm = *dmMain();
    m_liquidaciones = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tInEgCompany")));
    m_liquidaciones->setFilter(Liquidaciones::Liquidaciones(dm));
    m_liquidaciones->addLookupField(ListasEnvios::Columna(QStringLiteral("Compania"), {QStringLiteral("NumeroCompany")},
                                                          QStringLiteral("tBancos"), {QStringLiteral("NumeroBanco")},
                                                          QStringLiteral("Banco")));
    m_liquidaciones->addCalcField(db::ColumnDef::text(QStringLiteral("Estado"), 30));
    // The first argument is fixed at false, so the status shown here varies only with Cancelado
    // and Sistema.
    m_liquidaciones->events.calcFields = [](db::Dataset &d) {
        d.setValue(QStringLiteral("Estado"), EdoCompany::Estado(false, d.boolean(QStringLiteral("Cancelado")),
                                                                d.boolean(QStringLiteral("Sistema"))));
    };
    m_modelo = new db::DatasetModel(*m_liquidaciones, this);
    m_modelo->setColumns({QStringLiteral("Fecha"), QStringLiteral("Compania"), QStringLiteral("Cantidad"),
                          QStringLiteral("Observaciones"), QStringLiteral("Estado")},
                         {QStringLiteral("Fecha"), QStringLiteral("Compañía"), QStringLiteral("Cantidad"),
                          QStringLiteral("Observaciones"), QStringLiteral("Estado")});
    // A failed read is reported and the window is still built; the row selection below is guarded
    // by the row count.
    try {
        m_liquidaciones->open();
        m_modelo->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    grid->setModel(m_modelo);
    // Column 2 counts from zero in the list given to setColumns: Fecha 0, Compania 1, Cantidad 2.
    // Reordering those columns means changing this index too.
    apoyo::columnaNumerica(grid, 2);
    grid->horizontalHeader()->setStretchLastSection(true);
    if (m_modelo->rowCount() > 0)
        grid->selectRow(0);
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
    adjustSize();
}

// Defined here because the header only forward-declares db::Dataset, and the unique_ptr needs the
// complete type to delete it.
TfrmCancLiq::~TfrmCancLiq() = default;

bool TfrmCancLiq::btCancelarClick()
{
    if (m_modelo->rowCount() == 0 || !grid->currentIndex().isValid())
        return false;
    TdmMain &dm = *dmMain();
    const QVariantList clave = m_modelo->keyAt(grid->currentIndex().row());
    if (clave.size() < 2)
        return false;
    // The second part of the row's key is the operation number, hence the size check before it.
    const int numero = clave.at(1).toInt();
    int servicios = 0;
    try {
        // The checks use the operation as it is in the database now, not the grid's copy, which
        // may be older. If it can't be found, the click ends without a message.
        const auto m = EdoCompany::Lee(dm, numero);
        if (!m)
            return false;
        if (const QString rechazo = Liquidaciones::RechazoCancelar(m->cancelado, m->sistema); !rechazo.isEmpty()) {
            apoyo::advierte(rechazo);
            return false;
        }
        if (dm.EstaProcesada(m->folio, m->tipo, QStringLiteral("No es posible Cancelar la Operación")))
            return false;
        if (dm.NivelEmpActual >= 2) {
            // Level -1 means nobody authorized. Users at level 2 or above need someone of level 0
            // or 1: an answer of 1 goes on, 2 is refused, and so is a missing autoriza callback.
            int nivel = -1;
            QString motivo;
            if (!preguntas.autoriza ||
                !preguntas.autoriza(QStringLiteral("Cancelar una Operación."), false, nivel, motivo) || nivel < 0 ||
                nivel > 1) {
                apoyo::advierte(QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán "
                                               "autorizadas a Cancelar Operaciones."));
                return false;
            }
        }
        if (!DialogService::actual().confirma(
                QStringLiteral("¿Está seguro de querer CANCELAR la Operación seleccionada\rde la Compañía: ") +
                Servicios::NombreCompania(dm, m->numeroCompany)))
            return false;
        servicios = Liquidaciones::Cancela(dm, numero);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    // A separate try, because the cancellation has already been carried out: a failed refresh is
    // reported but doesn't change the result returned.
    try {
        m_liquidaciones->refresh();
        m_modelo->reload();
        // Found again by key, as the refreshed list may have the operation in another row or not
        // at all.
        if (const int fila = m_modelo->rowForKey(clave); fila >= 0)
            grid->selectRow(fila);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // A negative count means Cancela found it already cancelled, which can happen after the check
    // above while the questions were open. Zero is a success with no services to mention.
    if (servicios < 0) {
        apoyo::advierte(QStringLiteral("La Operación ya esta Cancelada."));
        return false;
    }
    QString texto = QStringLiteral("La Operación ha sido Cancelada.");
    if (servicios > 0)
        texto += QStringLiteral("\r\r") + QStringLiteral("Los Servicios liquidados quedaron") + QStringLiteral("\r") +
                 QStringLiteral("como solo Recibidos.");
    apoyo::advierte(texto);
    return true;
}
