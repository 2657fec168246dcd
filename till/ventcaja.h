#pragma once
// TfrmVentCaja: "Venta de Divisas", the twin of the purchase window for selling foreign
// currency, and the documents the house bought, against pesos. It is the purchase window with
// the sale's texts, rates and change; what is its own is the choice of the documents handed
// over and the return to the purchase window after a sale.

#include "till/compcaja.h"

class TfrmVentCaja : public TfrmCompCaja
{
    Q_OBJECT
public:
    explicit TfrmVentCaja(QWidget *parent = nullptr);
    ~TfrmVentCaja() override;

    // TfrmDesgDocto.SeleccionaDocumentos for the currency: the total chosen, 0 when cancelled.
    std::function<double(int divisa, bool nuevo)> seleccionaDocumentos;
    // TfrmMain.PonRegresoACompra.
    std::function<void(bool armar)> ponRegresoACompra;

protected:
    void eligeDocumentos() override;
    void regresoACompra(bool armar) override;
    void preparaRegistro(RegistraCompra &registro) override;
};

// The sale window while it exists; null otherwise.
TfrmVentCaja *frmVentCaja();
