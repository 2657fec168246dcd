/*
 * Opens the shared cash movement window for general expenses, setting the gastos flag along with
 * its title and banner.
 */
#include "cash/gastos.h"

namespace {

VentanaMovtosCaja::Configuracion configuracion()
{
    VentanaMovtosCaja::Configuracion c;
    c.titulo = QStringLiteral("Gastos Generales");
    c.banner = QStringLiteral("G A S T O S");
    c.gastos = true;
    return c;
}

} // namespace

TfrmGastos::TfrmGastos(QWidget *parent) : VentanaMovtosCaja(configuracion(), parent)
{
    setObjectName(QStringLiteral("frmGastos"));
}
