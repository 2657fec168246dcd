/*
 * Two windows over one shared base: one closes the month, the other takes the last close back.
 * Both give the base the same company list and the same last-close date, and connect its process
 * button to their own handler. Each handler asks CierreCompanias for a refusal first, then runs
 * the work inside ejecuta, which supplies the progress callback.
 */
#include "orders/cierrecomp.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/schema/esquema.h"
#include "orders/cierrecompanias.h"
#include "shell/apoyodialogos.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

VentanaCierreClientes::Lista companias(VentanaCierreClientes &ventana)
{
    VentanaCierreClientes::Lista l;
    l.datos = std::make_unique<db::Dataset>(dmMain()->dbMain(), esquema::tabla(QStringLiteral("tBancos")));
    l.datos->setFilter(db::Filter::eq(QStringLiteral("EsPagoEnvios"), true) ||
                       db::Filter::eq(QStringLiteral("EsServicios"), true));
    l.datos->addCalcField(db::ColumnDef::text(QStringLiteral("MesTxt"), 30));
    // The text comes from the window, not from the row, so every company shows the same month. The
    // window is captured by reference and must outlive the dataset's use of this function; the cut
    // at 30 matches the column's width.
    l.datos->events.calcFields = [&ventana](db::Dataset &d) {
        d.setValue(QStringLiteral("MesTxt"), ventana.MesUltCierre().left(30));
    };
    l.campos = QStringList{QStringLiteral("NumeroBanco"), QStringLiteral("Banco"), QStringLiteral("MesTxt")};
    l.titulos = QStringList{QStringLiteral("Número"), QStringLiteral("Compañía"), QStringLiteral("Mes Ult. Cierre")};
    return l;
}

} // namespace

TfrmCierreComp::TfrmCierreComp(QWidget *parent)
    : VentanaCierreClientes(QStringLiteral("frmCierreComp"), QStringLiteral("Cierre Mensual de Compañías"),
                            QStringLiteral("&Realizar Cierre"), &Preferencias::FecUltCierreCompany, companias, parent)
{
    grid->setObjectName(QStringLiteral("grdCompany"));
    connect(btProceso, &QPushButton::clicked, this, &TfrmCierreComp::btCalculoClick);
}

void TfrmCierreComp::btCalculoClick()
{
    TdmMain &dm = *dmMain();
    // Worked out at each click, from the last close date as it stands then.
    const CierreClientes::Mes mes = CierreCompanias::MesACerrar(dm, hoy);
    if (const QString rechazo = CierreCompanias::RechazoMes(mes, hoy); !rechazo.isEmpty()) {
        DialogService::actual().mensaje(rechazo, TipoMensaje::Informacion);
        return;
    }
    // The label names the month being closed before the work starts, so when ejecuta reports
    // failure Muestra is called to show the window's data again.
    lbMesUltCierre->setText(CierreClientes::TextoMes(dm, mes.ultimo.month(), mes.ultimo.year()));
    if (ejecuta([&](const auto &avance) { CierreCompanias::Cierra(dm, mes, avance); }))
        termina();
    else
        Muestra();
}

TfrmRevCrComp::TfrmRevCrComp(QWidget *parent)
    : VentanaCierreClientes(QStringLiteral("frmRevCrComp"), QStringLiteral("Revertir último Cierre de Compañías"),
                            QStringLiteral("&Revertir"), &Preferencias::FecUltCierreCompany, companias, parent)
{
    grid->setObjectName(QStringLiteral("grdCompany"));
    connect(btProceso, &QPushButton::clicked, this, &TfrmRevCrComp::btReverClick);
}

void TfrmRevCrComp::btReverClick()
{
    TdmMain &dm = *dmMain();
    if (const QString rechazo = CierreCompanias::RechazoReversion(dm); !rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        return;
    }
    // After a failed reversal the window stays as it was, since nothing on it was changed
    // beforehand.
    if (!ejecuta([&](const auto &avance) { CierreCompanias::Revierte(dm, avance); }))
        return;
    Muestra();
    termina();
}
