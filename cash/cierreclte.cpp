/*
 * Wires the process button of the monthly customer close: a click works out the month to close,
 * stops with an information message when that month is refused, and otherwise runs the close
 * inside ejecuta, calling termina only when ejecuta reports success.
 */
#include "cash/cierreclte.h"

#include "cash/cierreclientes.h"
#include "common/dialogservice.h"
#include "core/datamain.h"

#include <QPushButton>

TfrmCierreClte::TfrmCierreClte(QWidget *parent)
    : VentanaCierreClientes(QStringLiteral("frmCierreClte"), QStringLiteral("Cierre Mensual de Clientes"),
                            QStringLiteral("&Realizar Cierre"), true, parent)
{
    connect(btProceso, &QPushButton::clicked, this, &TfrmCierreClte::btCalculoClick);
}

void TfrmCierreClte::btCalculoClick()
{
    TdmMain &dm = *dmMain();
    const CierreClientes::Mes mes = CierreClientes::MesACerrar(dm, hoy);
    if (const QString rechazo = CierreClientes::RechazoMes(mes, hoy); !rechazo.isEmpty()) {
        DialogService::actual().mensaje(rechazo, TipoMensaje::Informacion);
        return;
    }
    if (ejecuta([&](const auto &avance) { CierreClientes::Cierra(dm, mes, avance); }))
        termina();
}
