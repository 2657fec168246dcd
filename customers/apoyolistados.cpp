/*
 * Builds the month and year row and the read-only grid of the listing windows, and passes their
 * progress text and company name through the main program's own objects.
 */
#include "customers/apoyolistados.h"

#include "core/datamain.h"
#include "customers/perfilesmes.h"
#include "shell/main.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>

namespace apoyolistados {

QHBoxLayout *selectorMes(QWidget *padre, QComboBox *&cbMes, QSpinBox *&edAnio)
{
    auto *fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Mes:"), padre));
    cbMes = new QComboBox(padre);
    cbMes->setObjectName(QStringLiteral("cbMes"));
    // Months go in from 1 to 12, so callers get the month as the current index plus 1.
    for (int m = 1; m <= 12; ++m)
        cbMes->addItem(PerfilesMes::NombreMes(m));
    fila->addWidget(cbMes);
    fila->addWidget(new QLabel(QStringLiteral("Año:"), padre));
    edAnio = new QSpinBox(padre);
    edAnio->setObjectName(QStringLiteral("edAnio"));
    edAnio->setRange(1990, 2100);
    fila->addWidget(edAnio);
    fila->addStretch();
    return fila;
}

QTableView *rejilla(QWidget *padre)
{
    auto *grid = new QTableView(padre);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    return grid;
}

void progreso(TdmMain &dm, const QString &texto)
{
    // The hook is optional; with none set the text is dropped.
    if (dm.Presentacion.progreso)
        dm.Presentacion.progreso(texto);
}

void cierraProgreso(TdmMain &dm)
{
    if (dm.Presentacion.cierraProgreso)
        dm.Presentacion.cierraProgreso();
}

QString textoEmpresa(const TdmMain &dm)
{
    const TfrmMain *principal = frmMain();
    // frmMain() can be null, and then the name held by dm stands in for the main window's text.
    return principal ? principal->TextoEmpresa() : dm.NombreEmpresaActiva;
}

} // namespace apoyolistados
