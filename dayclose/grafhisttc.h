#pragma once
// The chart of the rates at which the house bought a currency over a range of days, with a grid
// of the same points, printed through the chart layout.

#include "dayclose/tiposcompra.h"
#include "dayclose/ventanaperiodo.h"

class QChartView;
class QComboBox;
class QStandardItemModel;
class QTableView;
class QToolButton;

class TfrmGrafHistTC : public TfrmVentanaPeriodo
{
    Q_OBJECT
public:
    explicit TfrmGrafHistTC(QWidget *parent = nullptr);

    void btMostrarClick();
    void btImprGraficaClick();

    // The points shown, empty until the first "&Mostrar Gráfica".
    const QList<TiposCompra::Punto> &Puntos() const { return FPuntos; }

    QComboBox *cbDivisa;
    // The run button of the family (btImprimir) is "&Mostrar Gráfica" here.
    QPushButton *btMostrar, *btImprGrafica;
    QTableView *grid;
    QList<QToolButton *> navegador; // first, prior, next, last, cancel
    QChartView *vista;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    ReportesDia::Divisa divisa() const;
    void muestra(const QList<TiposCompra::Punto> &puntos);
    QList<ReportesDia::Divisa> FDivisas;
    QList<TiposCompra::Punto> FPuntos;
    QStandardItemModel *FModelo;
};
