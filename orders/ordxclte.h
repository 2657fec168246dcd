#pragma once
// TfrmOrdxClte: the orders of a period per customer, of every customer with at least a given
// number of them or of one customer.

#include "dayclose/ventanaperiodo.h"
#include "orders/reportesordenes.h"

class QCheckBox;
class QRadioButton;

class TfrmOrdxClte : public TfrmVentanaPeriodo
{
    Q_OBJECT
public:
    explicit TfrmOrdxClte(QWidget *parent = nullptr);
    void btImprimirClick();

    QRadioButton *rbTodos, *rbUno;
    QCheckBox *chPagadas, *chPendientes, *chDireccion, *chDetalle;
    QLineEdit *edMinimo;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void habilita();
};
