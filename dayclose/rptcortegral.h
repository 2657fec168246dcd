#pragma once
// TfrmRptCorteGral: the general detail of every movement of a day (kind 0) or the
// concentrate of one currency with the currencies related to it (kind 1), with the balances
// carried from the previous close. A day whose previous working day is not closed is refused.

#include "dayclose/reportesdia.h"
#include "dayclose/ventanadia.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmRptCorteGral : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRptCorteGral(QWidget *parent = nullptr);

    void MuestraReporte(int clase);
    void PonClase(int clase);

    void btImprimirClick();
    void btFechaClick();

    VentanaDia::Calendario calendario;
    QString archivoPdf;
    // The last report run, as it was handed to the report component.
    ReportesDia::Reporte UltimoReporte;

    QLabel *txDivisa;
    QComboBox *cbDivisas;
    QLineEdit *edFecha;
    QPushButton *btFecha, *btImprimir, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void ejecuta(const ReportesDia::Reporte &r);
    int FClase = 0;
    QList<ReportesDia::Divisa> FDivisas;
};
