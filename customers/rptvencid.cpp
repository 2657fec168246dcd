/*
 * Prints customers' identifications, either the full list or the expiring ones, with the choice
 * kept in the window between MuestraReporte and the print.
 */
#include "customers/rptvencid.h"

#include "core/datamain.h"
#include "customers/reportesclientes.h"

TfrmRptVencId::TfrmRptVencId(QWidget *parent) : VentanaReporteClientes(parent)
{
    setObjectName(QStringLiteral("frmRptVencId"));
    setWindowTitle(QStringLiteral("Reporte de Identificaciones"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    abreLista(false);
}

void TfrmRptVencId::MuestraReporte(int mostrar, int todas)
{
    // Set before muestraOImprime, as imprime reads it; a value other than 1 selects the expiring
    // ones.
    m_todas = todas == 1;
    muestraOImprime(mostrar);
}

QString TfrmRptVencId::rechazoPublico() const
{
    return QStringLiteral("Usuario Publico en General no tiene Identificacion asignada");
}

void TfrmRptVencId::imprime(const QString &clave)
{
    ReportesClientes::Imprime(ReportesClientes::Identificaciones(*dmMain(), m_todas, clave, hoy), textoEmpresa(),
                              archivoPdf);
}
