#pragma once
// TfrmEdoCompany: the statements of the transfer or the service companies (kinds 0 and 1), the
// payments made to a service company (2) and the services received for one (3), over a period.

#include "dayclose/ventanaperiodo.h"
#include "orders/estadoscompanias.h"

class QComboBox;
class QLabel;
class QRadioButton;

class TfrmEdoCompany : public TfrmVentanaPeriodo
{
    Q_OBJECT
public:
    explicit TfrmEdoCompany(QWidget *parent = nullptr);

    // Takes the kind and shows the window modally.
    void MuestraReporte(int clase);
    void PonClase(int clase);
    void btImprimirClick();

    QRadioButton *rbTodas, *rbUna;
    QLabel *lbCompania;
    QComboBox *cbCompany;

protected:
    void showEvent(QShowEvent *event) override;

private:
    EstadosCompanias::Eleccion eleccion() const;
    int FClase = EstadosCompanias::EdoEnvios;
};
