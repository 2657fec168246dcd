#pragma once
// The commission invoice of a day (TfrmSelOpFactura): the income entries whose concept counts
// for the results are chosen from the day's pending ones and become one printed invoice "F"
// of the register, grouped by concept and currency.

#include "till/facturacomisiones.h"
#include "till/seleccionops.h"

class QLabel;

class TfrmSelOpFactura : public SeleccionOperaciones
{
    Q_OBJECT

public:
    explicit TfrmSelOpFactura(QWidget *owner = nullptr);

    QLabel *labSubTotal, *txSubTotal, *labIVA, *txIVA, *labTotal, *txTotal;

    // Prints the invoice of the active company; false when the printing failed (told).
    bool ImprimeFactura(const QString &tipo, int folio);

    const FacturaComisiones::Totales &totales() const { return m_totales; }

protected:
    void showEvent(QShowEvent *event) override;
    int cargaDia() override;
    void CalculaTotales() override;
    QString noEncontrado(int folio) const override;
    QWidget *focoSinPendientes() override;
    void genera() override;

private:
    void FormShow();
    QList<FacturaComisiones::Entrada> entradas();

    double m_tasa = 0;
    FacturaComisiones::Totales m_totales;
    bool m_mostrada = false;
};
