#pragma once
// TfrmDenomin: "Denominaciones y Paquetes", the bills, coins and packages of each currency.
// A new denomination takes the next number of its currency, drawn when it is stored; numbers
// are never reused while higher ones exist.

#include "shell/catalogo.h"

class QCheckBox;
class QComboBox;

class TfrmDenomin : public VentanaCatalogo
{
    Q_OBJECT
public:
    explicit TfrmDenomin(QWidget *parent = nullptr);

    void cbDivisasClick();
    void btNuevoClick();
    // The package column's ellipsis button and a double click: the flag switches.
    void grdDenominDblClick();
    // Shows the currency's denominations.
    void FiltraDenominaciones();

    QComboBox *cbDivisas;
    QLineEdit *edDenominacion, *edPorcComis;
    QCheckBox *chPaquete;

protected:
    void showEvent(QShowEvent *event) override;
    void nuevoRegistro() override;
    QString preguntaBorrado() override;

private:
    int divisaElegida() const;
    bool FListas = false;
};
