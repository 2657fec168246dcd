#pragma once
// TfrmServLin: "Registro de Servicios Fuera de Línea", the receipts of a service company taken
// by hand while the till was not recording, typed one per line and registered together as one
// reception of the general public.

#include "orders/servicioslinea.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmServLin : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmServLin(QWidget *parent = nullptr);
    ~TfrmServLin() override;

    // False when the window cannot be used (its message was shown; it closes).
    bool FormShow();
    void FiltraCompany();
    void CalculaTotales();
    void btNuevoClick();
    // True when the receipt was saved.
    bool btActualizaClick();
    void btBorrarClick();
    void btLimpiarClick();
    // True when the receipts were registered.
    bool btAplicarClick();

    QComboBox *cbBancos;
    QLineEdit *edFecha, *edCantidad, *edComision;
    QTableView *grid;
    QLabel *lbTotRecibos, *lbTotCantidad, *lbTotComision, *lbTotImporte;
    QPushButton *btNuevo, *btActualiza, *btBorrar, *btLimpiar, *btAplicar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    int compania() const;
    // The receipt the grid stands on, when there is one.
    std::optional<ServiciosLinea::Recibo> actual() const;
    void muestraRecibo();
    // Runs a write of the receipts, then shows them and their totals again.
    void cambia(const std::function<void()> &escritura);

    std::unique_ptr<db::Dataset> m_recibos;
    db::DatasetModel *m_modelo = nullptr;
    bool m_porcentaje = false;
    bool m_abierta = false;
    // The receipt being entered or edited.
    std::optional<ServiciosLinea::Recibo> m_edicion;
};
