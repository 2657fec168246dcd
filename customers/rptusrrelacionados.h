#pragma once
// TfrmRptUsrRelacionados: the related-persons reports of a customer or of all of them, by kind
// (0 related customers, 1 persons related to companies, 2 partners, 3 corporate structure,
// 4 beneficial owners; kinds 1 to 4 offer companies only). What each prints is
// ReportesClientes's.

#include "customers/reporteclientes.h"

class TfrmRptUsrRelacionados : public VentanaReporteClientes
{
    Q_OBJECT
public:
    explicit TfrmRptUsrRelacionados(QWidget *parent = nullptr);

    // `mostrar` 1: the window shown modally for the operator to choose; 0: the report of `clave`
    // printed at once, without the window. Returns once done.
    void MuestraReporte(const QString &clave, int mostrar, int tipo);
    // Sets the kind: caption and list, without showing anything.
    void PonTipo(int tipo);
    int tipo() const { return m_tipo; }

protected:
    QString rechazoPublico() const override;
    void imprime(const QString &clave) override;

private:
    int m_tipo = 0;
};

// The window of the run, created on first use and kept for the later calls.
TfrmRptUsrRelacionados *frmRptUsrRelacionados();
