#pragma once
// TfrmRptExp: the customer-files report ("expdte.rpt") of a customer or of all of them, with
// the days before a file's expiry as the settings hold them at each run.

#include "customers/reporteclientes.h"

class TfrmRptExp : public VentanaReporteClientes
{
    Q_OBJECT
public:
    explicit TfrmRptExp(QWidget *parent = nullptr);

    // `mostrar` 1: shown modally for the choice; 0: printed at once for all customers.
    void MuestraReporte(int mostrar);

protected:
    QString rechazoPublico() const override;
    void imprime(const QString &clave) override;
};
