#pragma once
// TfrmRepEdoCta: "Estados de Cuenta", the statements of one cheque account or of all the
// active accounts (optionally of one currency) for a period.

#include "cash/peticiones.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmRepEdoCta : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRepEdoCta(QWidget *parent = nullptr);

    void btImprimirClick();
    // The account list under the chosen bank and currency (or the all-accounts currency).
    void aplicaRestriccion();

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();
    // The report goes to this PDF file instead of its preview when it is set.
    QString archivoPdf;

    QLineEdit *edFechaIni, *edFechaFin;
    QRadioButton *optTodas, *optUna;
    QComboBox *cbMonedaTodas, *cbBanco, *cbMoneda, *cbCuenta;
    QCheckBox *chDetalle;
    QPushButton *btFechaIni, *btFechaFin, *btImprimir, *btCerrar;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QComboBox *listaDe(QObject *objeto) const;
    // A text typed in the list chooses the first item that holds it, or is refused.
    void validaLista(QComboBox *lista);
    void llenaListas();
    void eligeOpcion();
    bool validaFecha(QLineEdit *ed, const QString &cual);
};
