#pragma once
// TfrmRptResumen: "Posición Actual", the position of a day or the general existences of every
// currency, asked for a date or printed at once for today without showing the window (the main
// window's Shift-F2 and Shift-F3).

#include "cash/peticiones.h"

#include <QDateTime>
#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TfrmRptResumen : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRptResumen(QWidget *parent = nullptr);

    // `pregunta`: the window is shown for the date; otherwise today's report is printed (the
    // position broken down when ShwPosDesglosada is 1) and the window closes unseen. `clase`:
    // 0 the position, 1 the existences.
    void MuestraReporte(bool pregunta, int clase);

    void btImprimirClick();
    void btFechaClick();
    bool edFechaExit();

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();
    // The report goes to this PDF file instead of its preview when it is set.
    QString archivoPdf;
    // Today's date and time (tests give their own).
    std::function<QDateTime()> ahora = [] { return QDateTime::currentDateTime(); };

    QLineEdit *edFecha;
    QCheckBox *chDesglose;
    QPushButton *btFecha, *btImprimir, *btCerrar;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool FPregunta = true;
    int FClase = 0;
};
