#pragma once
// TfrmCierreComp: "Cierre Mensual de Compañías", the monthly close of the companies' ledgers,
// once the month to close is over; TfrmRevCrComp: "Revertir último Cierre de Compañías", which
// takes the last one back. Both list the transfer and service companies with the last closed
// month.

#include "cash/ventanacierreclientes.h"

#include <QDate>

class TfrmCierreComp : public VentanaCierreClientes
{
    Q_OBJECT
public:
    explicit TfrmCierreComp(QWidget *parent = nullptr);

    void btCalculoClick();
    // The day the close takes as today (tests set it).
    QDate hoy = QDate::currentDate();
};

class TfrmRevCrComp : public VentanaCierreClientes
{
    Q_OBJECT
public:
    explicit TfrmRevCrComp(QWidget *parent = nullptr);

    void btReverClick();
};
