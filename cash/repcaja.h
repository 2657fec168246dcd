#pragma once
// TfrmRepCaja: the report of one cashier's day ("Reporte de Cajeros": summary, detailed, or on
// the receipt printer) and the consolidated report of every cash box. The rows and their rules
// are ReporteCajero's; the window takes the cashier and the date and says what went wrong.

#include "cash/peticiones.h"
#include "cash/reportecajero.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmRepCaja : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRepCaja(QWidget *parent = nullptr);

    // 0 the report of one cashier, 1 the consolidated one: set, then shown modally.
    void MuestraReporte(int clase);
    // The kind only, for a caller that shows the window itself.
    void PonClase(int clase);

    void btImprimirClick();
    void btReciboClick();
    void btFechaClick();
    void chDetalleClick();
    // False (the focus kept) when the date is empty or not a date.
    bool edFechaExit();

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();
    // The reports go to this PDF file instead of their preview when it is set.
    QString archivoPdf;

    QLabel *txEmpleado;
    QComboBox *cbEmpleados;
    QLineEdit *edFecha;
    QCheckBox *chDetalle;
    QPushButton *btFecha, *btImprimir, *btRecibo, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void abreDatos();
    // The date checks of printing: the non-working day asked about (the next working day put
    // in the field). False when the report must not go on.
    bool revisaFecha(QDate &fecha, bool conCierre);
    void genera(ReporteCajero::Clase clase, const QDate &fecha);

    int FClase = 0;
    bool FAbierta = false;
    QList<ReporteCajero::Cajero> FCajeros;
};
