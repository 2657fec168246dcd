#pragma once
// TfrmPerfilClte: the capture of the customer's declared initial profile (how many operations
// a month, the usual and the maximum amount, the kind, the instrument, where the money comes
// from and goes to). The rules and the write are PerfilInicial's.

#include "customers/perfilinicial.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

class TfrmPerfilClte : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPerfilClte(QWidget *owner = nullptr);

    // Shows the customer's initial profile modally; with `captura` a profile the system made
    // is shown empty so that the user captures the declared one, and is replaced only when
    // that one is saved.
    static void MuestraPerfilInicial(const QString &claveCliente, bool captura, QWidget *owner = nullptr);
    // Fills the window without showing it; false when the customer is not there.
    bool Abre(const QString &claveCliente, bool captura);

    QLabel *lbCliente;
    QLineEdit *edNumOps, *edPromedio, *edMaximo, *edOtroOrigen, *edOtroDestino;
    QGroupBox *gbTipo, *gbInstrumento;
    QRadioButton *rbCompra, *rbVenta, *rbAmbas;
    QRadioButton *rbInst[5];
    QRadioButton *rbOrigenActiv, *rbOtroOrigen, *rbDestinoActiv, *rbOtroDestino;
    QPushButton *btGrabar, *btCerrar;

public slots:
    void btGrabarClick();

private:
    bool rechaza(const QString &texto, QWidget *foco);
    void muestra(const PerfilInicial::Datos &d);

    QString FClave, FNombre;
    bool FCaptura = false;
    std::optional<PerfilInicial::Existente> FExistente;
};
