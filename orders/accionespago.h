#pragma once
// What "&Pagar", "Cancelar Pago" and "&Imprimir" of the order window do with the person at the
// till: the refusals, the screening's and the limits' notices, the authorizations and the
// confirmations, in their order, around the writes of PagoOrden. The program installs these
// as the window's actions (PagoOrdenes::instaladas).

#include "orders/pagoordenes.h"

#include <QDateTime>
#include <functional>

namespace AccionesPago {

// The three actions; `reloj` gives the moment of a payment (empty: now).
PagoOrdenes::Acciones Crea(std::function<QDateTime()> reloj = {});

} // namespace AccionesPago
