/*
 * Prints the related-persons reports through one window whose kind can change between runs.
 * MuestraReporte sets the kind first, then either prints at once or opens the window modally, and
 * imprime reads the stored kind when it builds the report.
 */
#include "customers/rptusrrelacionados.h"

#include "core/datamain.h"
#include "customers/reportesclientes.h"
#include "shell/apoyodialogos.h"

#include <QPointer>
#include <QRadioButton>

TfrmRptUsrRelacionados::TfrmRptUsrRelacionados(QWidget *parent) : VentanaReporteClientes(parent)
{
    setObjectName(QStringLiteral("frmRptUsrRelacionados"));
    PonTipo(0);
}

void TfrmRptUsrRelacionados::PonTipo(int tipo)
{
    m_tipo = tipo;
    setWindowTitle(ReportesClientes::Leyenda(tipo));
    // A change of kind goes back to the choice of everyone.
    rbTodos->setChecked(true);
    abreLista(ReportesClientes::SoloEmpresas(tipo));
}

void TfrmRptUsrRelacionados::MuestraReporte(const QString &clave, int mostrar, int tipo)
{
    PonTipo(tipo);
    if (mostrar == 0) {
        imprime(clave);
        return;
    }
    apoyo::muestraModal(this);
}

QString TfrmRptUsrRelacionados::rechazoPublico() const
{
    return QStringLiteral("El Usuario Publico en General no puede relacionarse con otro Usuario");
}

void TfrmRptUsrRelacionados::imprime(const QString &clave)
{
    ReportesClientes::Imprime(ReportesClientes::Relacionados(*dmMain(), m_tipo, clave), textoEmpresa(), archivoPdf);
}

TfrmRptUsrRelacionados *frmRptUsrRelacionados()
{
    // QPointer turns null if the window is destroyed elsewhere, so the next call creates a new one
    // instead of returning a dangling pointer.
    static QPointer<TfrmRptUsrRelacionados> ventana;
    if (!ventana) {
        ventana = new TfrmRptUsrRelacionados;
        ventana->setWindowFlag(Qt::Window);
    }
    return ventana;
}
