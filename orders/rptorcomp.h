#pragma once
// TfrmRptOrComp: the orders per transfer company, registered in a period (kind 0), paid on a
// day (1) or still pending on a day (2).

#include "dayclose/ventanaperiodo.h"
#include "orders/reportesordenes.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;

class TfrmRptOrComp : public TfrmVentanaPeriodo
{
    Q_OBJECT
public:
    explicit TfrmRptOrComp(QWidget *parent = nullptr);

    // Takes the kind and shows the window modally; the modal result.
    int MuestraReporte(int clase);
    void PonClase(int clase);
    void btImprimirClick();

    QGroupBox *gbCompanias;
    QRadioButton *rbTodas, *rbUna;
    QComboBox *cbCompany;
    QCheckBox *chMostrarCompany;
    QCheckBox *chPagadas, *chCanceladas, *chPendientes, *chTotales;
    QGroupBox *gbCiudades;
    QRadioButton *rbTodasCiudades, *rbUnaCiudad;
    QComboBox *cbCiudad;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void llenaCiudades();
    ReportesOrdenes::EleccionCompanias eleccion() const;
    int FClase = ReportesOrdenes::Registradas;
};
