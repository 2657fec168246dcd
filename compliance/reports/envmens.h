#pragma once
// TfrmMsgInterno: an employee writes an anonymous message for the compliance officer. The
// rules (the stored text, the number, the notice by mail) live in MensajesAnonimos.

#include <QDate>
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TdmMain;

class TfrmMsgInterno : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMsgInterno(QWidget *duenio = nullptr);

    void FormShow();
    void btEnviarClick();
    // The number of the message written, 0 while none was.
    int Numero() const { return FNumero; }

    QLabel *pnFecha;
    QPlainTextEdit *mmMensaje;
    QPushButton *btEnviar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void limitaLargo();

    TdmMain &FDm;
    bool FMostrada = false;
    int FNumero = 0;
};
