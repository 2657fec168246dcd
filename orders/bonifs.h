#pragma once
// TfrmBonifs: "Bonificaciones y Comisiones de Compañías de Envío de Dinero", the bonuses and
// commissions the transfer companies grant the house and the exchange differences on their
// accounts: each movement typed is applied with its operation rows, and cancelled while its
// day is open.

#include "cash/peticiones.h"
#include "orders/edocompany.h"

#include <QDialog>
#include <QTime>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmBonifs : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBonifs(QWidget *parent = nullptr);
    ~TfrmBonifs() override;

    void btNuevoClick();
    // True when the movement was applied.
    bool btActualizaClick();
    void btCancelarClick();
    void btFechaClick();
    void btCambUsuarioClick();
    void optBonifClick();
    void optDiferencialClick();
    void optComisionClick();
    void AjustaCotizacion();
    void MuestraStatus();
    // The saved movement the grid stands on.
    std::optional<EdoCompany::Movimiento> actual() const;

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();

    QTableView *grid;
    QLineEdit *edFecha, *edCantidad, *edCotizacion, *edObservaciones;
    QComboBox *cbCompany, *cbDivisas;
    QRadioButton *optBonif, *optDiferencial, *optComision;
    QLabel *lbImporte, *lbStatus;
    QWidget *pnDatos;
    QPushButton *btNuevo, *btActualiza, *btCancelar, *btCerrar, *btCambUsuario, *btFecha, *btCompanias, *nbCancel;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void creaDatos();
    void llenaListas();
    void abreMovimientos();
    EdoCompany::Movimiento leeCampos() const;
    void muestraMovimiento(const EdoCompany::Movimiento &m);
    void muestraImporte();
    void recarga(int numero = 0);
    void abandona();
    QWidget *siguiente(QWidget *desde) const;

    std::unique_ptr<db::Dataset> m_movtos;
    db::DatasetModel *m_modelo = nullptr;
    EdoCompany::Movimiento m_nuevo;
    bool FNueva = false;
};
