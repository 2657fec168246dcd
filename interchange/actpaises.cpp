/*
 * Lets the user watch the country catalogue while it is brought up to date. The constructor opens
 * the table and sets a read-only grid over it. The first show event queues Actualiza, which hands
 * the file to CatalogosArchivo, moves the bar from its callback, reloads the grid, gives the
 * resulting message and closes the dialog.
 */
#include "interchange/actpaises.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "core/schema/esquema.h"
#include "interchange/catalogosarchivo.h"

#include <QApplication>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableView>
#include <QVBoxLayout>

TfrmActPaises::TfrmActPaises(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmActPaises"));
    setWindowTitle(QStringLiteral("Actualización de Claves de Países"));
    resize(420, 420);
    auto *v = new QVBoxLayout(this);
    m_paises =
        std::make_unique<db::Dataset>(dmMain()->dbMain(), esquema::tabla(db::names::Main, QStringLiteral("tPaises")));
    // The model works on this dataset; m_paises is declared before m_modelo, so the model is
    // destroyed first.
    m_paises->open();
    m_modelo = std::make_unique<db::DatasetModel>(*m_paises);
    m_modelo->setColumns({QStringLiteral("Pais"), QStringLiteral("ClavePaisUIF")},
                         {QStringLiteral("País"), QStringLiteral("Clave UIF")});
    dbgPaises = new QTableView(this);
    dbgPaises->setObjectName(QStringLiteral("dbgPaises"));
    dbgPaises->setModel(m_modelo.get());
    dbgPaises->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgPaises->verticalHeader()->hide();
    dbgPaises->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(dbgPaises, 1);
    pbAvance = new QProgressBar(this);
    pbAvance->setObjectName(QStringLiteral("pbAvance"));
    v->addWidget(pbAvance);
}

TfrmActPaises::~TfrmActPaises() = default;

void TfrmActPaises::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Painted first, then the work.
    if (!m_iniciada) {
        // Set before queuing, so a second show event cannot start the import again.
        m_iniciada = true;
        QMetaObject::invokeMethod(this, &TfrmActPaises::Actualiza, Qt::QueuedConnection);
    }
}

void TfrmActPaises::Actualiza()
{
    TdmMain &dm = *dmMain();
    CatalogosArchivo::Paises r;
    try {
        r = CatalogosArchivo::ActualizaPaises(
            dm, dm.RutaAplicacion + QStringLiteral("Catalogo Paises.csv"),
            [this](int avance) {
                pbAvance->setValue(std::min(avance, 100));
                QApplication::processEvents();
            },
            [] { QApplication::beep(); });
    } catch (const db::DbError &e) {
        // A database error ends the dialog without the reload or the final message.
        dm.MuestraErrorBD(e, QStringLiteral("tPaises"));
        close();
        return;
    }
    // The import writes through its own statements, so the grid must read the table again.
    m_modelo->reload();
    pbAvance->setValue(100);
    const QString mensaje = CatalogosArchivo::MensajePaises(r);
    if (!mensaje.isEmpty())
        DialogService::actual().mensaje(mensaje, r.lectura == CatalogosArchivo::Lectura::Hecha
                                                     ? TipoMensaje::Informacion
                                                     : TipoMensaje::Advertencia);
    close();
}
