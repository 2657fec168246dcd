#pragma once
// TfrmRelCxV: for one closed day, the purchases and entries the currency of a sale came from,
// as the day's close paired them, for one sale by its folio or for every sale of a customer.

#include "dayclose/ventanaperiodo.h"

class QCheckBox;
class QRadioButton;

class TfrmRelCxV : public TfrmVentanaPeriodo
{
    Q_OBJECT
public:
    explicit TfrmRelCxV(QWidget *parent = nullptr);
    void btImprimirClick();

    QRadioButton *rbFolio, *rbUsuario;
    QLineEdit *edFolio;
    QCheckBox *chCotizacion;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void habilita();
};
