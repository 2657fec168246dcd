#pragma once
// TfrmEntSal: direct entries ("I") and exits ("E") of cash, foreign currency and products
// that are neither purchases nor sales. An exit of a currency in stock leaves at the cost of
// the oldest units on hand.

#include "cash/ventanamovtos.h"

class TfrmEntSal : public VentanaMovtosCaja
{
    Q_OBJECT
public:
    explicit TfrmEntSal(QWidget *parent = nullptr);
};
