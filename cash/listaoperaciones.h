#pragma once
// What the cash windows share about their rows, each identified by company, type and folio:
// the read-only grid over them, the row of one folio opened for an edit, a table opened for
// an append without reading it, the folio the grid stands on and the folio typed to go to.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QPair>
#include <QString>
#include <memory>
#include <optional>

class QLineEdit;
class QTableView;
class TdmMain;

namespace ListaOperaciones {

// A grid that selects whole rows and edits nothing.
void PreparaRejilla(QTableView *grid);

// The currency's name (field `divisa`) and the type's text of tTipos `textoTipo` (field
// `tipo`) of each row, for the grid; before open.
void AgregaNombres(TdmMain &dm, db::Dataset &filas, const QString &divisa = QStringLiteral("NomDivisa"),
                   const QString &tipo = QStringLiteral("DescTipo"),
                   const QString &textoTipo = QStringLiteral("Descripcion"));

// The active company's row `tipo`/`folio` of `tabla` (main database), open; eof when none.
std::unique_ptr<db::Dataset> Fila(TdmMain &dm, const QString &tabla, const QString &tipo, int folio);
// `tabla` opened on no row, ready for an append.
std::unique_ptr<db::Dataset> ParaAgregar(TdmMain &dm, const QString &tabla);

// The type and folio of the grid's current row; folio 0 when none.
QPair<QString, int> Seleccion(const db::DatasetModel *modelo, const QTableView *grid);
// Puts the grid on the active company's `tipo`/`folio`; false when it is not listed.
bool IrA(db::DatasetModel *modelo, QTableView *grid, const QString &tipo, int folio);

// The folio typed in `edit`: nothing when empty; a text that is not a number shows "Debe
// escribir un Número" and clears the field.
std::optional<int> FolioTecleado(QLineEdit *edit);

} // namespace ListaOperaciones
