#pragma once
// TfrmGastos: the house's general expenses paid from the till, each a direct exit ("E")
// under the system concept "10061"; the list holds every direct exit of the open days.

#include "cash/ventanamovtos.h"

class TfrmGastos : public VentanaMovtosCaja
{
    Q_OBJECT
public:
    explicit TfrmGastos(QWidget *parent = nullptr);
};
