#pragma once
// TfrmOrdenes: "Ordenes de Pago de Envíos", the money-transfer orders the companies send the
// house: captured by hand, found by a piece of text, blocked and unblocked, deleted while
// unpaid, and handed to the payment, its cancellation and its receipt.

#include "cash/peticiones.h"
#include "orders/pagoordenes.h"
#include "orders/registroordenes.h"

#include <QDialog>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmOrdenes : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOrdenes(QWidget *parent = nullptr);
    ~TfrmOrdenes() override;

    // The customer search the program installs (TfrmBuscClte.BuscaUsuario): the key chosen for
    // the typed text, empty when none was.
    static std::function<QString(QWidget *duenio, const QString &texto)> &buscaUsuario();
    // The customer file of a beneficiary (TfrmClientes.AbreUsuario), to edit it.
    static std::function<void(QWidget *duenio, const QString &clave)> &abreUsuario();

    void btNuevoClick();
    // True when the order was saved.
    bool btGrabarClick();
    void btBorrarClick();
    void btPagarClick();
    void btCancelarPagoClick();
    void btImprimirClick();
    void btBloquearClick();
    void btBuscarClick();
    void btBuscarUsuarioClick();
    void btQuitarUsuarioClick();
    void btCompaniasClick();
    void btCiudadesClick();
    void btFechaClick();
    void btCambUsuarioClick();
    void MuestraFoto();
    static bool Maximiza(const QSize &pantalla);

    // The saved order the grid stands on.
    std::optional<RegistroOrdenes::Orden> actual() const;
    // An order being captured or changed and not saved yet.
    bool editando() const { return FNueva || FEditando; }

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();
    // Read when the window opened; the payments made while it is open use these.
    PagoOrdenes::Apertura apertura;

    QTableView *grid;
    QLineEdit *edCodigo, *edFecha, *edCantidad, *edIdSecuencia, *edIdOrdenPago, *edBuscaUsuario, *edCdOrigen,
        *edCdDestino, *edRemitente, *edObservaciones, *edBusca;
    QComboBox *cbDivisa, *cbCompany;
    QCheckBox *chkIncPagadas, *chkIncCancel;
    QLabel *lbStatus, *lbBeneficiario, *lbDatosBenef, *lbCdOrigen, *lbCdDestino, *imgFoto;
    QWidget *pnDatos;
    QPushButton *btNuevo, *btGrabar, *btBorrar, *btPagar, *btCancelarPago, *btBloquear, *btImprimir, *btBuscar,
        *btBuscarUsuario, *btQuitarUsuario, *btCompanias, *btCiudades, *btFecha, *btCambUsuario, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void creaDatos();
    void creaBotones();
    void llenaListas();
    void abreOrdenes();
    void aplicaNivel();
    void muestraEstado();
    void muestraOrden(const RegistroOrdenes::Orden &o);
    void muestraBeneficiario();
    void muestraCiudades();
    RegistroOrdenes::Orden leeCampos() const;
    // A change typed into an order already saved: refused for those who may not change one.
    void alEditar();
    // The changes of the order shown are dropped.
    void descarta();
    // The person left a changed order: saved (with the checks) or dropped, as he says.
    void dejaCambios();
    void recarga(const std::optional<RegistroOrdenes::Clave> &ir = {});
    bool tieneAgencia() const;
    QWidget *siguienteCampo(QWidget *desde) const;
    // Posts an order the window itself changed, without the checks of a save the person starts.
    bool grabaPropia(const RegistroOrdenes::Orden &o);
    void llamaPago(const PagoOrdenes::Accion &accion);

    std::unique_ptr<db::Dataset> m_ordenes;
    db::DatasetModel *m_modelo = nullptr;
    std::optional<RegistroOrdenes::Orden> m_orden; // the saved order shown
    RegistroOrdenes::Orden m_nueva;                // the values of a new order not typed
    QString FClaveCliente;
    bool FNueva = false;
    bool FEditando = false;
    bool FMostrando = false; // the fields are being filled by the window, not typed
    bool FDejando = false;
};
