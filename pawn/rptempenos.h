#pragma once
// TfrmRptEmpenos: the eleven listings of the pawn shop, the loans against documents and the
// sale stock (ReportesEmpenos), one kind per command: the dates the kind asks, its existence
// check and warning, for the active tickets and the interest of a period the work table built
// first, and the report.

#include "dayclose/ventanaperiodo.h"

class QCheckBox;

class TfrmRptEmpenos : public TfrmVentanaPeriodo
{
    Q_OBJECT
public:
    explicit TfrmRptEmpenos(QWidget *parent = nullptr);
    // Shows the window of kind `clase` (0 to 10) modally; its result.
    int MuestraReporte(int clase);
    void PonClase(int clase);
    void btImprimirClick();

    QCheckBox *chResumen;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool validaFechas();
    int FClase = 0;
};
