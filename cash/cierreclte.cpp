#include "cash/cierreclte.h"

#include "cash/cierreclientes.h"
#include "common/dialogservice.h"
#include "common/inifile.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "shell/mensaje.h"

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
    TfrmMensaje *progreso = frmMensaje();
    try {
        CierreClientes::Cierra(dm, mes, [progreso](const QString &t) { progreso->MuestraMensaje(t); });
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
    termina();
}
