#pragma once
// TfrmPagoArts: a consignor's received articles sold and not yet paid, the ones chosen on this
// computer for payment and their total, and the payment through PagoArticulos.

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmPagoArts : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPagoArts(QWidget *parent = nullptr);
    ~TfrmPagoArts() override;

    // Shows the consignor's lists; an empty key keeps the current one.
    void MuestraUsuario(const QString &clave);
    void btBuscarClick();
    void btAgregarClick();
    void btAgregarTodosClick();
    void btQuitarClick();
    void btQuitarTodosClick();
    void btPagarClick();
    QString Usuario() const { return m_cliente; }

    QLabel *lbUsuario, *lbPendientes, *lbTotal;
    QLineEdit *edBusca;
    QTableView *grdPendientes, *grdSeleccion;
    QPushButton *btBuscar, *btAgregar, *btAgregarTodos, *btQuitar, *btQuitarTodos, *btPagar, *btCerrar;
    db::DatasetModel *modeloPendientes() const { return m_modeloPendientes; }
    db::DatasetModel *modeloSeleccion() const { return m_modeloSeleccion; }

private:
    void recarga();
    QString codigoEn(QTableView *grid, db::DatasetModel *modelo) const;

    std::unique_ptr<db::Dataset> m_pendientes, m_seleccion;
    db::DatasetModel *m_modeloPendientes = nullptr, *m_modeloSeleccion = nullptr;
    QString m_cliente, m_nombre;
};
