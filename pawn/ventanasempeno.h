#pragma once
// What the pawn shop's working windows share: their read-only grids, the reload of a grid's
// rows, the article of an item, the customer as the windows show it, and the supervisor a cancellation needs.

#include "cash/peticiones.h"

#include <QString>
#include <optional>

class QTableView;
class QWidget;
class TdmMain;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

namespace VentanasEmpeno {

// A read-only grid of whole rows, one selected at a time.
QTableView *Rejilla(QWidget *padre, const char *nombre);
// The grid navigator's buttons of `ventana` (apoyo::barraNavegacion) serve every level.
void NavegacionLibre(QWidget *ventana);
// Opens the rows (again when open) and reloads the grid; a database error is shown.
void Recarga(db::Dataset &filas, db::DatasetModel &modelo);
// Gives the ticket items `filas` their article as "(key) name" (`Articulo`) and its purity
// (`Kilataje`), read for each shown item by its key.
void ArticuloDePartida(TdmMain &dm, db::Dataset &filas);

// A customer of the active company as the windows name it.
struct Cliente
{
    QString ident, nombre, paterno, materno, rfc;
    bool moral = false;
    // "name surnames"
    QString completo() const;
    // "(identification) name surnames"
    QString conIdent() const;
};
// The customer of key `clave`; nothing for none (nor for the general public). Throws db::DbError.
std::optional<Cliente> LeeCliente(TdmMain &dm, const QString &clave);

// A cancellation by a cashier or a read-only person needs a supervisor of level 0 or 1; without
// one the refusal is shown and the answer is false.
bool AutorizaCancelacion(TdmMain &dm, const Peticiones::Preguntas &p);

} // namespace VentanasEmpeno
