#pragma once
// TfrmRevCierreClte: "Revertir último Cierre de Clientes", the reversal of the last monthly
// close of the customers' current accounts, one month each time.

#include "cash/ventanacierreclientes.h"

class TfrmRevCierreClte : public VentanaCierreClientes
{
    Q_OBJECT
public:
    explicit TfrmRevCierreClte(QWidget *parent = nullptr);

    void btReverClick();
};
