#pragma once
// TfrmCfgRecibos: on which printer, paper size and how many copies at once each kind of
// receipt of this computer comes out (tRecibos of the computer's own database). The
// receipts of the transfer, service and pawn modules are not configured here.

#include "shell/catalogo.h"

#include <QMap>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmCfgRecibos : public VentanaCatalogo
{
    Q_OBJECT
public:
    explicit TfrmCfgRecibos(QWidget *parent = nullptr);

    // The window, modal; returns once it was closed (and freed).
    static void Muestra(QWidget *duenio);

    // The printer dialog; empty: TfrmImprs::SeleccionaImpresora.
    std::function<QString()> seleccionaImpresora;

    void btSeleccionarClick();
    void btPredeterminadaClick();

    QLabel *txRecibo, *txMedida, *txImpresora;
    QComboBox *cbMedida;
    QLineEdit *edVeces;
    QPushButton *btSeleccionar, *btPredeterminada;

    // Paper sizes of tMedReci: key and description.
    using Medidas = QMap<QString, QString>;

protected:
    void antesDeGrabar(bool nuevo) override;
    QString preguntaBorrado() override { return {}; }
    void estadoCampos() override;

private:
    TfrmCfgRecibos(const std::shared_ptr<const Medidas> &medidas, QWidget *parent);
    // Writes the printer (empty: the system's default) to the receipt shown and stores it.
    bool grabaImpresora(const QString &impresora);
    // The same printer for every text receipt that has none; false when one could not be stored.
    bool copiaATextoSinImpresora(const QString &impresora);

    std::shared_ptr<const Medidas> m_medidas;
};
