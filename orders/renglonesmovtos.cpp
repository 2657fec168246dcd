/*
 * Updates the tMovtos rows of the active company that match a type and folio, with bound values
 * and no transaction of its own.
 */
#include "orders/renglonesmovtos.h"

#include "core/datamain.h"

namespace RenglonesMovtos {

// Writes one side of the link; linking the complement back takes a second call with both keys
// swapped.
void Enlaza(TdmMain &dm, const QString &tipo, int folio, const QString &tipoCompl, int folioCompl, bool esCompl)
{
    dm.dbMain().exec(QStringLiteral("UPDATE tMovtos SET FolioCompl = ?, TipoCompl = ?, EsCompl = ? WHERE NumEmp = ? "
                                    "AND Tipo = ? AND Folio = ?"),
                     {folioCompl, tipoCompl, esCompl, dm.EmpresaActiva, tipo, folio}, QStringLiteral("tMovtos"));
}

void MarcaCancelado(TdmMain &dm, const QString &tipo, int folio)
{
    dm.dbMain().exec(QStringLiteral("UPDATE tMovtos SET Cancelado = ? WHERE NumEmp = ? AND Tipo = ? AND Folio = ?"),
                     {true, dm.EmpresaActiva, tipo, folio}, QStringLiteral("tMovtos"));
}

} // namespace RenglonesMovtos
