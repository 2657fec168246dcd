/*
 * Fills in the shared customer report window for the customer-files report: a run builds the
 * report for the given key and prints it under the window's company text.
 */
#include "customers/rptexp.h"

#include "core/datamain.h"
#include "customers/reportesclientes.h"

TfrmRptExp::TfrmRptExp(QWidget *parent) : VentanaReporteClientes(parent)
{
    setObjectName(QStringLiteral("frmRptExp"));
    setWindowTitle(QStringLiteral("Reporte de Expedientes"));
    // Closing the window deletes it, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    abreLista(false);
}

void TfrmRptExp::MuestraReporte(int mostrar)
{
    muestraOImprime(mostrar);
}

QString TfrmRptExp::rechazoPublico() const
{
    return QStringLiteral("Usuario Publico en General no tiene Fecha de Expediente asignada");
}

void TfrmRptExp::imprime(const QString &clave)
{
    ReportesClientes::Imprime(ReportesClientes::Expedientes(*dmMain(), clave), textoEmpresa(), archivoPdf);
}
