#pragma once
// The documents a sale takes: the purchases and entries of a document currency that no sale
// or exit took yet, the picks of the current user in this computer's work table until the sale
// is saved, and their relation to the sale. Nothing reserves a pick: the sale relates a
// document only while it is still pending, inside its own save, so that two tills that chose
// the same document never both take it, and a till that stops half-way leaves neither the sale
// nor its documents.

#include "core/db/filter.h"

#include <QString>
#include <functional>
#include <vector>

class TdmMain;

namespace DocumentosVenta {

// A document row of tMovtos.
struct Documento
{
    int numEmp = 0;
    QString tipo;
    int folio = 0;
};

// The active company's purchases and entries of `divisa` still pending and not cancelled.
db::Filter FiltroPendientes(const TdmMain &dm, qint64 divisa);
// The current user's picks of the active company (the rows the choice shows).
db::Filter FiltroElegidos(const TdmMain &dm);

// The work table emptied for this computer (a choice that starts afresh).
void Vacia(TdmMain &dm);
// The current user's picks forgotten (a sale started or given up).
void OlvidaDelUsuario(TdmMain &dm);
// The document picked with its amount at 2 decimals; false when it was already picked.
bool Agrega(TdmMain &dm, const Documento &d, double cantidad);
void Quita(TdmMain &dm, const Documento &d);
void QuitaTodos(TdmMain &dm);
// The total of the current user's picks; with `aplica` each is first marked applied.
double Total(TdmMain &dm, bool aplica);
// The current user's applied picks.
std::vector<Documento> Aplicados(TdmMain &dm);

// Inside the sale's transaction: each document still pending of `divisa` gets the sale's type
// and folio; one already taken is skipped. The documents related. `avance` hears the step and
// each document related.
int Relaciona(TdmMain &dm, const std::vector<Documento> &documentos, const QString &tipoVenta, int folioVenta,
              qint64 divisa, const std::function<void(const QString &)> &avance = {});
// The picks removed from the work table once the sale is committed.
void Borra(TdmMain &dm, const std::vector<Documento> &documentos);

} // namespace DocumentosVenta
