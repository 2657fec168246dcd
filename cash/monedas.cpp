/*
 * Edits the symbol and currency name of the groups flagged `Bancos`, one at a time. The grid is
 * read-only; moving its current row fires muestraActual, which loads that group's values into the
 * two edit fields. Saving goes the other way: btGrabarClick takes the fields, has CuentasCheques
 * write them, then reloads the grid. Both directions find their group through claveActual, so the
 * grid's current row decides what is shown and what is written.
 */
#include "cash/monedas.h"

#include "cash/cuentas.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

TfrmMonedas::TfrmMonedas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMonedas"));
    setWindowTitle(QStringLiteral("Monedas para Cuentas de Cheques"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(460, 320);
    TdmMain &dm = *dmMain();
    auto *principal = new QVBoxLayout(this);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grdMonedas"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    principal->addWidget(grid, 1);
    auto *campos = new QFormLayout;
    edSimbolo = new QLineEdit(this);
    edSimbolo->setObjectName(QStringLiteral("edSimbolo"));
    edSimbolo->setMaxLength(5);
    edDescCorta = new QLineEdit(this);
    edDescCorta->setObjectName(QStringLiteral("edDescCorta"));
    edDescCorta->setMaxLength(20);
    campos->addRow(QStringLiteral("Símbolo:"), edSimbolo);
    campos->addRow(QStringLiteral("Moneda:"), edDescCorta);
    principal->addLayout(campos);
    btGrabar = apoyo::boton(this, QStringLiteral("&Grabar"), QStringLiteral("btGrabar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btGrabar, btCerrar}));
    // Levels 0 to 2 edit.
    for (QWidget *w : std::initializer_list<QWidget *>{edSimbolo, edDescCorta, btGrabar})
        w->setProperty("tag", 2);

    m_grupos = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tGrupos")));
    m_grupos->setFilter(db::Filter::eq(QStringLiteral("Bancos"), true));
    m_modelo = new db::DatasetModel(*m_grupos, this);
    grid->setModel(m_modelo);
    grid->horizontalHeader()->setStretchLastSection(true);
    // A database error is shown here and goes no further, so the window still gets its signals
    // connected and can be closed normally.
    try {
        m_grupos->open();
        m_modelo->setColumns({QStringLiteral("Simbolo"), QStringLiteral("DescCorta"), QStringLiteral("Grupo")},
                             {QStringLiteral("Símbolo"), QStringLiteral("Moneda"), QStringLiteral("Grupo")});
        m_modelo->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // Must follow setModel: the view has no selection model before it, and setting another model
    // later would replace the one connected here.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmMonedas::muestraActual);
    connect(btGrabar, &QPushButton::clicked, this, &TfrmMonedas::btGrabarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
}

// Defined here and not in the header because the unique_ptr needs the complete db::Dataset to
// delete it, and the header only declares that class forward.
TfrmMonedas::~TfrmMonedas() = default;

void TfrmMonedas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    dmMain()->AplicaNivelAcceso(this, dmMain()->NivelEmpActual);
    // Picking the first row here, once the signal is connected, makes muestraActual fill the
    // fields. A row that is already current is left alone when the window is shown again.
    if (m_modelo->rowCount() > 0 && !grid->currentIndex().isValid())
        grid->setCurrentIndex(m_modelo->index(0, 0));
}

// The first value of the model's key, which the queries use as `ClaveGrupo`; an empty string means
// there is no current group, and both callers stop on it.
QString TfrmMonedas::claveActual() const
{
    if (!grid->currentIndex().isValid())
        return {};
    const QVariantList clave = m_modelo->keyAt(grid->currentIndex().row());
    return clave.isEmpty() ? QString() : clave.at(0).toString();
}

void TfrmMonedas::muestraActual()
{
    const QString clave = claveActual();
    // Cleared before anything else, so that the previous group's text cannot stay on screen when
    // there is no current row or the query finds none.
    edSimbolo->clear();
    edDescCorta->clear();
    if (clave.isEmpty())
        return;
    // Reads the stored values by key and not the grid's cells, so the fields start from what the
    // table holds at that moment.
    dmMain()->dbMain().forEach(
        QStringLiteral("SELECT Simbolo, DescCorta FROM tGrupos WHERE ClaveGrupo = ?"), {clave},
        [&](const QSqlQuery &q) {
            edSimbolo->setText(q.value(0).toString());
            edDescCorta->setText(q.value(1).toString());
        },
        QStringLiteral("tGrupos"));
}

bool TfrmMonedas::btGrabarClick()
{
    const QString clave = claveActual();
    if (clave.isEmpty())
        return false;
    // Only the symbol is required, and one made of blanks counts as missing; the currency name may
    // be left empty.
    if (edSimbolo->text().trimmed().isEmpty()) {
        apoyo::advierte(QStringLiteral("Debe escribir el Símbolo de la Moneda."));
        edSimbolo->setFocus();
        return false;
    }
    // The row number is taken before the reload, to put the grid back on the same position
    // afterwards.
    const int fila = grid->currentIndex().row();
    try {
        CuentasCheques::GrabaGrupo(*dmMain(), clave, edSimbolo->text().trimmed(), edDescCorta->text().trimmed());
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, QStringLiteral("tGrupos"));
        // The typed texts stay in the fields after a failed write, so the user can correct them
        // and save again.
        return false;
    }
    // The dataset is read again before the model is rebuilt over it; in the opposite order the
    // grid would show the old symbol and name.
    m_grupos->refresh();
    m_modelo->reload();
    grid->setCurrentIndex(m_modelo->index(fila, 0));
    grid->setFocus();
    return true;
}
