#pragma once
// TfrmCambPass: the person logged in changes his own password, after typing the one he has.
// The new one is kept as its hash under a new salt.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmCambPass : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCambPass(QWidget *parent = nullptr);

    QLabel *lbClaveEmp;
    QLabel *lbNombre;
    QLineEdit *edAnterior;
    QLineEdit *edNuevo;
    QLineEdit *edConfirmacion;
    QPushButton *btAceptar;
    QPushButton *btCancelar;

    void btAceptarClick();
    void btCancelarClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *event) override;
};
