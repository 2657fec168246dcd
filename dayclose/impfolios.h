#pragma once
// The reprint of the receipts of a range of purchase or sale folios, optionally only those of
// one employee: the range gathered whole into the work table, each folio printed from there by
// the till's receipt printer, the person able to stop between receipts.

#include "dayclose/reimpresion.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmImpFolios : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImpFolios(QWidget *parent = nullptr);

    void btImprimirClick();
    void btCancelarClick();
    // `tipo` "C" or "V"; `claveEmp` empty for every employee.
    void ImprimeFolios(const QString &tipo, int primero, int ultimo, const QString &claveEmp);
    bool Imprimiendo() const { return FImprimiendo; }
    // Closing (the close button, Escape, the title bar) is refused while printing.
    void reject() override;

    // The wait after each printed receipt (PausaShowRpt); tests give it their clock.
    ReimpresionFolios::Pausa pausa;

    QGroupBox *gbTipo, *gbEmpleado;
    QRadioButton *rbCompra, *rbVenta, *rbTodos, *rbEmpleado;
    QLineEdit *edFolioIni, *edFolioFin;
    QComboBox *cbEmpleado;
    QPushButton *btImprimir, *btCancelar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void habilita(bool imprimiendo);
    void eligeEmpleados(bool uno);
    bool FImprimiendo = false;
};
