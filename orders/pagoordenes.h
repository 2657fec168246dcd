#pragma once
// What the order window's "&Pagar", "Cancelar Pago" and "&Imprimir" call: the payment of an
// order in cash, the cancellation of that payment and its receipt. The routines that carry
// them out belong to the payment of orders and are installed here when the program starts;
// until then the buttons do nothing. Each gets the window, the order the grid stands on (none
// when there is none), whether an order is being captured or changed, and the beneficiary's
// full name; it tells whether it changed the order, so the window reads it again.

#include "orders/registroordenes.h"

#include <functional>

class QWidget;

namespace PagoOrdenes {

using Accion = std::function<bool(QWidget *ventana, const std::optional<RegistroOrdenes::Orden> &orden, bool editando,
                                  const QString &beneficiario)>;

struct Acciones
{
    Accion paga;
    Accion cancelaPago;
    Accion imprime;
};

// The ones the program installed.
Acciones &instaladas();

} // namespace PagoOrdenes
