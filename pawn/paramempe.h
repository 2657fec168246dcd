#pragma once
// TfrmParamEmpe: the settings of the pawn tickets, their interest and payments, the pass to the
// sale stock, the loans against documents and the pawn rights of supervisors and cashiers.
// Anyone may look; only "Acceso Total" accepts. The checks and the write are ParametrosEmpenos'.

#include "pawn/parametrosempenos.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmParamEmpe : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmParamEmpe(QWidget *parent = nullptr);

    void FormShow();
    // True when the settings were written (the window then closes).
    bool btAceptarClick();
    void chkDescuentoClick();
    void chkPermRespClick();
    void btCalendarioClick();

    QLineEdit *edPlazoDM, *edDiasLiq, *edPorcAvaluo;
    QCheckBox *chkIncDiaIni, *chkForzaIntereses, *chkBoletasFoliadas, *chkContGenInt;
    QRadioButton *rbDiario, *rbSemanal, *rbQuincenal, *rbMensual;
    QCheckBox *chkDescuento;
    QLineEdit *edDescEmpe;
    QCheckBox *chkDiaSemana;
    QComboBox *cbDiaSemana;
    QCheckBox *chkPrimerMes;
    QLineEdit *edFecVigProm;
    QPushButton *btCalendario;
    QCheckBox *chkDesglosarIva, *chkPermResp, *chkPermCajero;
    QLineEdit *edPzoCheque, *edComDiaCheq, *edComMenCheq, *edPzoDMCheq;
    QPushButton *btAceptar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QWidget *creaPagos();
    QWidget *creaDescuento();
    QWidget *creaNegociaciones();
    void muestra(const ParametrosEmpenos::Captura &c);
    ParametrosEmpenos::Captura captura() const;
    void habilita();

    QList<QWidget *> m_orden; // where Enter moves next
    bool m_mostrada = false;
};
