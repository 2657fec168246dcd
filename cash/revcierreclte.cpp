/*
 * Runs the reversal of the last customers' close from the window's process button, with the layout
 * and the run itself provided by VentanaCierreClientes.
 */
#include "cash/revcierreclte.h"

#include "cash/cierreclientes.h"
#include "common/dialogservice.h"
#include "core/datamain.h"

#include <QPushButton>

TfrmRevCierreClte::TfrmRevCierreClte(QWidget *parent)
    : VentanaCierreClientes(QStringLiteral("frmRevCierreClte"), QStringLiteral("Revertir último Cierre de Clientes"),
                            QStringLiteral("&Revertir"), false, parent)
{
    connect(btProceso, &QPushButton::clicked, this, &TfrmRevCierreClte::btReverClick);
}

void TfrmRevCierreClte::btReverClick()
{
    TdmMain &dm = *dmMain();
    // Asked at each click, before anything is changed; a non-empty text is the reason for refusing
    // and nothing is reverted.
    if (const QString rechazo = CierreClientes::RechazoReversion(dm); !rechazo.isEmpty()) {
        DialogService::actual().mensaje(rechazo, TipoMensaje::Informacion);
        return;
    }
    if (!ejecuta([&](const auto &avance) { CierreClientes::Revierte(dm, avance); }))
        return;
    // Reached only when ejecuta answers true, so a run that did not finish skips both calls.
    Muestra();
    termina();
}
