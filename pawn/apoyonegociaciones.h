#pragma once
// What the loan, payment and cheque windows share: their read-only grids, the bank list, the supervisor's
// authorization a cashier needs to cancel or reprint, and the change of person, refused while
// an operation is being captured.

#include "cash/peticiones.h"

#include <QString>

class QComboBox;
class QTableView;
class QWidget;

namespace ApoyoNegociaciones {

// A read-only grid of whole rows, one chosen at a time.
QTableView *Rejilla(QWidget *padre, const QString &nombre);
// The banks of the cheques ("(number) name", a first empty item for none); a database error is shown.
void LlenaBancos(QComboBox *lista);
// True when a person of level 0 or 1 authorized `motivo` (asking the reason with `pideMotivo`);
// otherwise `rechazo` was shown.
bool Autoriza(const Peticiones::Preguntas &p, const QString &motivo, bool pideMotivo, const QString &rechazo);
// The change of person of a working window; refused while `capturando`.
void CambiaPersona(bool capturando, const Peticiones::Preguntas &p, QWidget *ventana);

} // namespace ApoyoNegociaciones
