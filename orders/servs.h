#pragma once
// TfrmServs: "Recepción de Pago de Servicios", the bills of service companies the till
// collects: each service typed is applied with its cash rows, commission and ledger row, and
// cancelled while it is neither settled nor in a closed day.

#include "cash/peticiones.h"
#include "orders/servicios.h"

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

class TfrmServs : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmServs(QWidget *parent = nullptr);
    ~TfrmServs() override;

    // The customer search the program installs (TfrmBuscClte.BuscaUsuario): the key chosen for
    // the typed text, empty when none was.
    static std::function<QString(QWidget *duenio, const QString &texto)> &buscaUsuario();
    // The change window over the total received (TfrmDarCambio.PideCantidadRecibida).
    static std::function<void(QWidget *duenio, double importe, const QString &divisa)> &darCambio();

    void btNuevoClick();
    // True when the service was applied.
    bool btActualizaClick();
    void btCancelarClick();
    // True when the receipt printed.
    bool btImprimirClick();
    void btClientesClick();
    void btLimpiarClteClick();
    void btFechaClick();
    void btCambUsuarioClick();
    void cbBancosClick();
    void MuestraStatus();
    // The saved service the grid stands on.
    std::optional<Servicios::Servicio> actual() const;

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();

    QTableView *grid;
    QLineEdit *edFecha, *edCantidad, *edObservaciones, *edBuscaUsuario;
    QComboBox *cbBancos;
    QLabel *lbComision, *lbPorcentaje, *lbUsuario, *lbDatosUsuario, *lbComisCalc, *lbImporte, *lbFecPago, *lbStatus;
    QWidget *pnDatos;
    QPushButton *btNuevo, *btActualiza, *btCancelar, *btImprimir, *btCerrar, *btCambUsuario, *btFecha, *btCompanias,
        *btClientes, *btLimpiarClte, *nbCancel;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void creaDatos();
    void llenaCompanias();
    void abreServicios();
    Servicios::Servicio leeCampos() const;
    void muestraServicio(const Servicios::Servicio &s);
    void muestraUsuario(const QString &clave);
    void muestraImporte();
    void recarga(int numero = 0);
    void abandona();
    QWidget *siguiente(QWidget *desde) const;

    std::unique_ptr<db::Dataset> m_servicios;
    db::DatasetModel *m_modelo = nullptr;
    Servicios::Servicio m_nuevo;
    bool FNueva = false;
};
