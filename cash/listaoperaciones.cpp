/*
 * Serves windows that list rows keyed by company, type and folio. Fila opens one such row through
 * a filter on the three values, and ParaAgregar reuses it with values meant to match nothing.
 * Seleccion and IrA are opposites over the grid: one turns the current row into a type and folio,
 * the other turns a type and folio into the current row. Both rely on the model's key holding
 * company, type and folio in that order.
 */
#include "cash/listaoperaciones.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

namespace ListaOperaciones {

void PreparaRejilla(QTableView *grid)
{
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setProperty("tag", -1);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
}

// Neither name is stored in the row: the type's text is looked up in tTipos by matching `Tipo` on
// both sides, and shows up in the dataset as a field called `tipo`.
void AgregaNombres(TdmMain &dm, db::Dataset &filas, const QString &divisa, const QString &tipo,
                   const QString &textoTipo)
{
    dm.AgregaCampoDivisa(filas, divisa, QStringLiteral("Divisa"));
    db::LookupField descripcion;
    descripcion.name = tipo;
    descripcion.keyFields = {QStringLiteral("Tipo")};
    descripcion.lookupTable = esquema::tabla(QStringLiteral("tTipos"));
    descripcion.lookupKeys = {QStringLiteral("Tipo")};
    descripcion.resultField = textoTipo;
    filas.addLookupField(descripcion);
}

std::unique_ptr<db::Dataset> Fila(TdmMain &dm, const QString &tabla, const QString &tipo, int folio)
{
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(tabla));
    ds->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                  db::Filter::eq(QStringLiteral("Tipo"), tipo) && db::Filter::eq(QStringLiteral("Folio"), folio));
    ds->open();
    return ds;
}

std::unique_ptr<db::Dataset> ParaAgregar(TdmMain &dm, const QString &tabla)
{
    return Fila(dm, tabla, QString(), -1);
}

QPair<QString, int> Seleccion(const db::DatasetModel *modelo, const QTableView *grid)
{
    if (!modelo || !grid->currentIndex().isValid())
        return {{}, 0};
    // Position 0 of the key is the company, so the type is at 1 and the folio at 2; a shorter key
    // counts as no selection.
    const QVariantList clave = modelo->keyAt(grid->currentIndex().row());
    if (clave.size() < 3)
        return {{}, 0};
    return {clave.at(1).toString(), clave.at(2).toInt()};
}

bool IrA(db::DatasetModel *modelo, QTableView *grid, const QString &tipo, int folio)
{
    if (!modelo)
        return false;
    const int fila = modelo->rowForKey({dmMain()->EmpresaActiva, tipo, folio});
    if (fila < 0)
        return false;
    // selectRow also makes the row current, which is what Seleccion reads.
    grid->selectRow(fila);
    return true;
}

std::optional<int> FolioTecleado(QLineEdit *edit)
{
    const QString texto = edit->text().trimmed();
    if (texto.isEmpty())
        return std::nullopt;
    bool ok = false;
    // " 12 " gives 12, while "12a" or a number too large for an int, such as 3000000000, gets the
    // warning.
    const int folio = texto.toInt(&ok);
    if (!ok) {
        DialogService::actual().mensaje(QStringLiteral("Debe escribir un Número"), TipoMensaje::Advertencia);
        edit->clear();
        return std::nullopt;
    }
    return folio;
}

} // namespace ListaOperaciones
