#pragma once
// TfrmCyACltes: "Cargos y Abonos a Usuarios Diversos", the charges and credits of the
// customers' current accounts recorded by hand, with their voucher and their cancellation.
// An entry exists in the table only once applied; until then it is the window's pending one.

#include "cash/cuentasclientes.h"
#include "cash/peticiones.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmCyACltes : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCyACltes(QWidget *parent = nullptr);
    ~TfrmCyACltes() override;

    // The customer search the program installs (the customer files' BuscaUsuario: select, new
    // and edit, level 1): the key chosen, empty when none.
    static std::function<QString(QWidget *duenio, const QString &texto)> &buscaUsuario();

    // What the window does when first shown: false when there is no customer (told; the
    // window closes).
    bool Abre();
    void CargaOperaciones();
    void MuestraStatus();

    void btNuevoClick();
    // True when the entry was applied.
    bool btActualizaClick();
    void btCancelarClick();
    void btImprimirClick();
    void btBuscarUsuarioClick();
    void btFechaClick();
    void btCambUsuarioClick();

    // The entry the grid stands on.
    std::optional<CuentasClientes::Entrada> actual() const;
    const std::optional<CuentasClientes::Cliente> &cliente() const { return FCliente; }
    bool nueva() const { return FNueva; }

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();

    QTableView *grid;
    QLabel *lbCliente, *lbStatus;
    QWidget *pnDatos;
    QRadioButton *optCargo, *optAbono;
    QLineEdit *edBuscar, *edCantidad, *edObservaciones, *edFecha;
    QPushButton *btBuscarUsuario, *btFecha, *btNuevo, *btActualiza, *btImprimir, *btCancelar, *btCambUsuario, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void eligeCliente(const CuentasClientes::Cliente &c);
    void muestraEntrada(const CuentasClientes::Entrada &e);
    void descartaNueva();
    void habilitaAplicar();
    bool hayEntradas() const;

    std::unique_ptr<db::Dataset> m_entradas;
    db::DatasetModel *m_modelo = nullptr;
    std::optional<CuentasClientes::Cliente> FCliente;
    QString FPrimerCliente;
    bool FNueva = false;
    bool FPoniendoOpcion = false; // the window itself sets the radio buttons
    bool FAbierta = false;
};
