/*
 * Opens the shared cash movement window with the title and banner of direct entries and exits;
 * VentanaMovtosCaja supplies the rest.
 */
#include "cash/entsal.h"

namespace {

VentanaMovtosCaja::Configuracion configuracion()
{
    VentanaMovtosCaja::Configuracion c;
    c.titulo = QStringLiteral("Entradas y Salidas Directas de Caja o Efectivo y Productos");
    c.banner = QStringLiteral("ENTRADAS Y SALIDAS");
    return c;
}

} // namespace

TfrmEntSal::TfrmEntSal(QWidget *parent) : VentanaMovtosCaja(configuracion(), parent)
{
    setObjectName(QStringLiteral("frmEntSal"));
}
