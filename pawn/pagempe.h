#pragma once
// TfrmPagEmpe: "Pago de Empeños", the payments on a customer's pawn tickets: a new payment is
// applied, posted and printed by PagoEmpeno, the ticket's figures come from InteresEmpeno, and
// only the ticket's last payment is cancelled. The window asks and shows; every write is one
// transaction of the unit.

#include "cash/peticiones.h"
#include "pawn/pagoempeno.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmPagEmpe : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPagEmpe(QWidget *parent = nullptr);
    ~TfrmPagEmpe() override;

    // The customer search the program installs: the key chosen for the text typed, empty when none.
    static std::function<QString(QWidget *duenio, const QString &texto)> &buscaUsuario();
    // The change window over the amount received (TfrmDarCambio.PideCantidadRecibida).
    static std::function<void(QWidget *duenio, double importe, const QString &divisa)> &darCambio();

    void btClientesClick();
    void btBuscaEmpClick();
    void btArticulosClick();
    void btNuevoClick();
    // True when a payment was applied (or reprinted).
    bool btImprimirClick();
    void btCancelarClick();
    void btCambUsuarioClick();
    // Shows the customer's tickets; false when the key is not a customer of the list.
    bool ponCliente(const QString &clave);
    // The ticket and the payment the grids stand on (0: none).
    int numeroActual() const;
    int pagoActual() const;
    bool pagoPendiente() const { return FNuevo; }

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();
    // Today's date for the payments (tests give their own).
    QDate hoy = QDate::currentDate();

    QLineEdit *edBuscaUsuario, *edBuscaEmpeno, *edImporte;
    QLabel *imgFoto, *lbRelacion, *lbStatus, *lbFiguras, *lbAvisos;
    QTableView *grdEmpenos, *grdPagos;
    QPushButton *btClientes, *btBuscaEmp, *btArticulos, *btNuevo, *btImprimir, *btCancelar, *btCambUsuario, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void muestraBoleta();
    void recargaPagos();
    void recarga(int numero);
    void descarta();
    std::optional<QString> revisaFecha() const;

    std::unique_ptr<db::Dataset> m_boletas, m_pagos;
    db::DatasetModel *m_modeloBoletas = nullptr, *m_modeloPagos = nullptr;
    QString m_cliente, m_nombre;
    bool FNuevo = false;
};
