#pragma once
// What the order window's "&Pagar", "Cancelar Pago" and "&Imprimir" call: the payment of an
// order in cash, the cancellation of that payment and its receipt. The routines that carry
// them out belong to the payment of orders and are installed here when the program starts;
// until then the buttons do nothing. Each gets the window, the order the grid stands on (none
// when there is none), whether an order is being captured or changed, and the beneficiary's
// full name; it tells whether it changed the order, so the window reads it again.

#include "orders/registroordenes.h"

#include <functional>

class TfrmOrdenes;

namespace PagoOrdenes {

using Accion = std::function<bool(TfrmOrdenes &ventana, const std::optional<RegistroOrdenes::Orden> &orden,
                                  bool editando, const QString &beneficiario)>;

struct Acciones
{
    Accion paga;
    Accion cancelaPago;
    Accion imprime;
};

// The ones the program installed.
Acciones &instaladas();

// What the window reads once when it opens and the payment uses while it stays open: the text
// of the orders' concept and, from the US-dollar row, the dollar rate (the official one when
// above 0, else the buy rate) and the two limits (all 0 without that row).
struct Apertura
{
    QString concepto = QStringLiteral("Envíos de Dinero");
    double cotizDolar = 0;
    double limRelevant = 0;
    double limAleCpyIdent = 0;
};
// Throws db::DbError.
Apertura LeeApertura(TdmMain &dm);

} // namespace PagoOrdenes
