#pragma once
// TfrmGrfHistClte ("Gráfica del Historial de Operaciones de un Usuario Determinado"): one
// customer's purchases and sales of a period as a line of amounts over time with the period's
// average, the same operations in a grid, and the printed chart. The gathering and the print
// are GrafHistClte's.

#include "customers/grafhistclte.h"

#include <QDialog>

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

class TfrmGrfHistClte : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmGrfHistClte(QWidget *owner = nullptr);

    // Shows the window modally for the key (may be empty: any customer may be searched).
    static void MuestraGrafica(const QString &claveCliente, QWidget *owner = nullptr);
    // The opening steps without showing the window.
    void Prepara(const QString &claveCliente);

    // The customer shown (empty when none).
    QString Clave() const { return FClave; }
    // The chart as the print receives it.
    QImage Imagen() const;

    QLineEdit *edBusca, *edFecIni, *edFecFin;
    QLabel *lbUsuario, *lbClave;
    QPushButton *btBusca, *btCalIni, *btCalFin, *btMostrar, *btImprime, *btCerrar;
    QChartView *grafica;
    QTableView *grid;
    // Where the print goes instead of the preview (tests and exports).
    QString FArchivoPdf;

public slots:
    void btBuscaClick();
    void btMostrarClick();
    void btImprimeClick();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // Positions the customer of the key; false when it is not one that may be charted.
    bool posiciona(const QString &clave);
    // Leaving a date field: false after its warning.
    bool dejaFecha(QLineEdit *edit);
    void dibuja(const QList<GrafHistClte::Punto> &puntos);

    QString FClave, FNombComp;
    QStandardItemModel *m_modelo;
};
