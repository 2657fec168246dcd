#pragma once
// TfrmCyACtas: "Depósitos y Retiros a Cuentas", the deposits to and withdrawals from the
// active company's cheque accounts with their complement, their cancellation and their
// prints.

#include "cash/depositosretiros.h"
#include "cash/peticiones.h"

#include <QDialog>
#include <QSize>
#include <functional>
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

class TfrmCyACtas : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCyACtas(QWidget *parent = nullptr);
    ~TfrmCyACtas() override;

    // The customer search the program installs (the customer files' BuscaUsuario): the
    // customer's key for the typed text, empty when none was chosen.
    static std::function<QString(QWidget *duenio, const QString &texto)> &buscaUsuario();

    void btNuevoClick();
    // True when the operation was applied.
    bool btAplicarClick();
    void btCancelarClick();
    void btComprobanteClick();
    void btImpChequeClick();
    void btPolChequeClick();
    void btBuscarFolioClick();
    void btBuscarUsuarioClick();
    void btFechaClick();
    void btCambUsuarioClick();
    // Whether the window opens maximized on a screen of that size (at most 1024 wide or less
    // than 600 high).
    static bool Maximiza(const QSize &pantalla);
    // The operation shown in the grid, when there is one.
    std::optional<DepositosRetiros::Operacion> actual() const;

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();
    QString archivoPdf; // the voucher goes here instead of the preview when set

    QTableView *grid;
    QComboBox *cbCuenta, *cbTipo, *cbDivisaRel, *cbCuentaCompl, *cbConcepto;
    QRadioButton *optCaja, *optCuenta, *optDiversos, *optRetiro, *optDeposito;
    QLineEdit *edCantidad, *edCotizacion, *edFecha, *edCheque, *edObservaciones, *edBuscaUsuario, *edFolio;
    QLabel *lbEstado, *lbCotizacion, *lbConcepto;
    QWidget *pnDatos;
    QPushButton *btNuevo, *btAplicar, *btCancelar, *btComprobante, *btImpCheque, *btPolCheque, *btBuscar,
        *btBuscarUsuario, *btFecha, *btCambUsuario, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void dependencias();
    // The saved operation the grid stands on, in the data panel.
    void muestraOperacion(const DepositosRetiros::Operacion &op);
    // The next field of the capture order after `desde` that is shown and enabled.
    QWidget *siguienteCampo(QWidget *desde) const;
    void recarga();
    void muestraEstado();
    QString grupoDe(int divisa) const;

    std::unique_ptr<db::Dataset> m_movtos;
    db::DatasetModel *m_modelo = nullptr;
    bool FNueva = false;
    QString FClaveCliente;
    QTime FHora;
};
