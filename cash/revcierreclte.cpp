#include "cash/revcierreclte.h"

#include "cash/cierreclientes.h"
#include "common/dialogservice.h"
#include "common/inifile.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "shell/mensaje.h"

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
    if (const QString rechazo = CierreClientes::RechazoReversion(dm); !rechazo.isEmpty()) {
        DialogService::actual().mensaje(rechazo, TipoMensaje::Informacion);
        return;
    }
    TfrmMensaje *progreso = frmMensaje();
    try {
        CierreClientes::Revierte(dm, [progreso](const QString &t) { progreso->MuestraMensaje(t); });
    } catch (const db::DbError &e) {
        progreso->close();
        dm.MuestraErrorBD(e, e.table());
        return;
    } catch (const IniFileError &e) {
        progreso->close();
        DialogService::actual().mensaje(e.mensaje(), TipoMensaje::Error);
        return;
    }
    progreso->close();
    Muestra();
    termina();
}
