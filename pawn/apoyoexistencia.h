#pragma once
// What the sale stock's windows share: a read-only grid over a dataset, the customer search,
// the article's shown name and the supervisor's authorization of a cancellation.

#include <QString>
#include <functional>

class QTableView;
class QWidget;
class TdmMain;

namespace ApoyoExistencia {

// Runs a command of a window; a database failure it did not expect is shown with the table's
// name and the window goes on.
void protege(const std::function<void()> &comando);

// A read-only grid of whole rows, named `nombre`.
QTableView *grilla(QWidget *padre, const QString &nombre);
// The customer chosen for the typed text; empty when none.
QString buscaCliente(QWidget *duenio, const QString &texto);
// The generic article's name, then ", " and the description when there is one.
QString nombreArticulo(TdmMain &dm, const QString &claveProd, const QString &descripcion);
// The customer's name (Nombre and the surnames there are, joined by single blanks), preceded
// by "(" Ident ") " with `conIdent`; empty when there is no such customer.
QString nombreCliente(TdmMain &dm, const QString &clave, bool conIdent);
// A user of level 2 or above needs a person of level 0 or 1 to cancel; false (told) when the
// authorization was refused or insufficient.
bool autorizaCancelacion(TdmMain &dm);

} // namespace ApoyoExistencia
