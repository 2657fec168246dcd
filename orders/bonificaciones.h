#pragma once
// The bonuses and commissions the transfer companies grant the house, and the profits or
// losses by exchange difference on their accounts: the ledger row of each kind, its amount in
// national currency, the checks of an apply and of a cancellation, and the writes. An apply
// writes the operation rows, their links and the ledger row in one transaction with their
// folios and number, so either all of them exist or none; a cancellation marks them all at once.

#include "orders/edocompany.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

class TdmMain;

namespace Bonificaciones {

enum class Clase { Bonificacion, DiferenciaCambiaria, Comision };

// The kind of a ledger row by its concept key ("10005" bonus, "10029" exchange difference,
// any other a commission).
Clase ClaseDe(const QString &claveConcepto);
// The kind's type, concept key and whether it counts in the company's statement.
void PonClase(EdoCompany::Movimiento &m, Clase c);

// A new row of the active company: a bonus in pesos at rate 1, dated today.
EdoCompany::Movimiento Nuevo(TdmMain &dm);

// The row's amount in national currency, to the cent.
double Importe(const EdoCompany::Movimiento &m);

// The text of a concept for the operation rows, with the system's own text when the concept
// row is missing.
QString Concepto(TdmMain &dm, const QString &claveConcepto);

// The first refusal of an apply and the field it points at; empty when it may be applied.
struct Rechazo
{
    enum class Campo { Ninguno, Cantidad, Compania, Fecha };
    QString texto;
    Campo campo = Campo::Ninguno;
    explicit operator bool() const { return !texto.isEmpty(); }
};
Rechazo RechazoAplicar(TdmMain &dm, const EdoCompany::Movimiento &m);

// Applies the new row at `hora`: the operation rows of its kind, then the ledger row with its
// folios. False when any of them could not be written: then none was. `m` gets its number,
// folio and difference folio.
bool Aplica(TdmMain &dm, EdoCompany::Movimiento &m, const QTime &hora);
// The message of an apply that could not write its rows.
QString FallaAplicar();

// The refusal of a cancellation by the row's own state and day; empty when those allow it
// (a day close that took its operation is told by TdmMain::EstaProcesada).
QString RechazoCancelar(TdmMain &dm, const EdoCompany::Movimiento &m);
// Marks the operation rows and the ledger row cancelled, in one transaction.
void Cancela(TdmMain &dm, const EdoCompany::Movimiento &m);

} // namespace Bonificaciones
