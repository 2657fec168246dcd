#pragma once
// TfrmRptOpsDocto: for one day, the purchases and sales of the document-type currencies
// (kind 0) or the cheques exchanged with commission (kind 1).

#include "dayclose/ventanaperiodo.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

class TfrmRptOpsDocto : public TfrmVentanaPeriodo
{
    Q_OBJECT
public:
    explicit TfrmRptOpsDocto(QWidget *parent = nullptr);
    int MuestraReporte(int clase);
    void PonClase(int clase);
    void btImprimirClick();

    QRadioButton *rbTodas, *rbUna;
    QComboBox *cbDivisas;
    QCheckBox *chTabular, *chCobrados, *chNoCobrados;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int FClase = 0;
    QList<ReportesDia::Divisa> FDivisas;
};
