#include "orders/pagoordenes.h"

namespace PagoOrdenes {

Acciones &instaladas()
{
    static Acciones a;
    return a;
}

} // namespace PagoOrdenes
