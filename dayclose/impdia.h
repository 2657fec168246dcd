#pragma once
// TfrmImpDia ("Impresión Diaria"): the reports of one day by kind: the purchases and sales of
// the day (all currencies or one, per employee), the balance and the profit determination of
// a currency, the cash and general vouchers and the current stock of a currency. The main
// window makes one and keeps it; closing it hides it. The rows and templates are ReportesDia's.

#include "dayclose/reportesdia.h"
#include "dayclose/ventanadia.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmImpDia : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImpDia(QWidget *parent = nullptr);

    // Lays the window out for `clase` (1 to 4, 6 to 8) and shows it modally.
    int MuestraReporte(int clase);
    // The layout alone, for a caller that shows the window itself.
    void PonClase(int clase);
    int Clase() const { return FClase; }

    void btImprimirClick();
    void btFechaClick();
    bool edFechaExit();

    VentanaDia::Calendario calendario;
    // The reports go to this PDF file instead of their preview when it is set.
    QString archivoPdf;
    // The last report run, as it was handed to the report component.
    ReportesDia::Reporte UltimoReporte;

    QGroupBox *grpDivisa;
    QRadioButton *optTodasDivisa, *optUnaDivisa;
    QCheckBox *chkInfoCltes, *chkGrupo, *chkDetalle;
    QComboBox *cbDivisas, *cbEmps;
    QLabel *txDivisa, *txEmpleado;
    QLineEdit *edFecha;
    QPushButton *btFecha, *btImprimir, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void ejecuta(const ReportesDia::Reporte &r);
    void aplicaEleccion();
    void opuestas(QCheckBox *marcada);
    ReportesDia::EleccionOperaciones eleccion() const;
    void ImprimeOperaciones(const QDate &fecha);
    void ImprimeBalance(const QDate &fecha);
    void ImprimeUtilidad(const QDate &fecha);
    void ImprimePoliza(const QDate &fecha);
    void ImprimeExistencias();

    int FClase = 1;
    bool FCambiando = false;
    QList<ReportesDia::Divisa> FDivisas;
    QList<ReportesDia::Empleado> FEmpleados;
};
