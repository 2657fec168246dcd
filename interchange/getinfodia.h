#pragma once
// TfrmGetInfoDia: the day package of another site taken from a folder (a removable disk or
// a shared folder) that holds its reference file, its transfer database and its journal.

#include <QDialog>

class QLabel;
class QPushButton;
class TdmMain;

class TfrmGetInfoDia : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGetInfoDia(QWidget *duenio = nullptr);

    void FormShow();
    void btSelecClick();
    // "&Obtener": true when the day was applied.
    bool btAceptarClick();

    QString carpeta() const { return FCarpeta; }
    QString referencia() const { return FReferencia; }

    // The documents folder that stands for the old default; the system's by default.
    QString documentos;

    QLabel *lbCarpeta;
    QPushButton *btSelec, *btAceptar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void leeCarpeta();

    TdmMain &FDm;
    bool FMostrada = false;
    QString FCarpeta;
    QString FReferencia;
};
