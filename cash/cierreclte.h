#pragma once
// TfrmCierreClte: "Cierre Mensual de Clientes", the monthly close of the customers' current
// accounts, once the month to close is over.

#include "cash/ventanacierreclientes.h"

#include <QDate>

class TfrmCierreClte : public VentanaCierreClientes
{
    Q_OBJECT
public:
    explicit TfrmCierreClte(QWidget *parent = nullptr);

    void btCalculoClick();
    // The day the close takes as today (tests set it).
    QDate hoy = QDate::currentDate();
};
