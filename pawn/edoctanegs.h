#pragma once
// TfrmEdoCtaNegs: the account statement of one customer, or of every customer, with loans
// against documents for a period, built by EdoCtaNegociaciones into the held work table and
// shown through "negsedocta.rpt".

#include "dayclose/ventanaperiodo.h"

class QCheckBox;
class QRadioButton;

class TfrmEdoCtaNegs : public TfrmVentanaPeriodo
{
    Q_OBJECT
public:
    explicit TfrmEdoCtaNegs(QWidget *parent = nullptr);
    void btImprimirClick();

    QRadioButton *rbTodos, *rbUno;
    QCheckBox *chDetalle;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void habilita();
};
