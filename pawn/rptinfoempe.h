#pragma once
// TfrmRptInfoEmpe: "Información General de Boletas", the general information of one issued
// ticket; the checks and the report are RelacionEmpenos's.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmRptInfoEmpe : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRptInfoEmpe(QWidget *parent = nullptr);

    // True when the report ran.
    bool btImprimirClick();

    // The pages go to this PDF instead of the preview (tests).
    QString archivoPdf;
    QLineEdit *edNumero;
    QPushButton *btImprimir, *btCerrar;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
};
