#pragma once
// TfrmImpPolizas: one policy per closed working day of a range, straight to the printer: the
// journal entry (numbered from the number typed, the saved policy number untouched), or the
// day's cash or general voucher of the day reports, optionally broken down by currency and
// account.

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TdmMain;

class TfrmImpPolizas : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImpPolizas(QWidget *duenio = nullptr);

    void FormShow();
    // "&Imprimir": true when the loop reached the end of the range.
    bool btImprimirClick();
    void eligeFecha(QLineEdit *caja);

    QString CtaContCaja;
    // Tests: each job's pages to "yyyyMMdd.pdf" in this folder instead of the printer; each job
    // as "template|day|number"; the date picker.
    QString carpetaPdf;
    QStringList impresos;
    std::function<std::optional<QDate>(const QDate &)> pideFecha;

    QLineEdit *edFecIni, *edFecFin, *edNumPoliza;
    QPushButton *btFecIni, *btFecFin, *btImprimir, *btCerrar;
    QGroupBox *grpTipo;
    QRadioButton *optDiario, *optCaja, *optGeneral;
    QCheckBox *chkDesglose;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool imprime();
    void opcionCambio();
    // The day's job; false when a work table was busy (the loop ends).
    bool imprimeDia(const QDate &dia, int numero, bool &impreso);

    TdmMain &FDm;
    bool FMostrada = false;
};
