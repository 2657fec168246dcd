#pragma once
// TfrmCobroCheq: the exchanged cheques of one kind still pending, the ones chosen on this
// computer for collection and their total, and the batch collection through CambioCheque.

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmCobroCheq : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCobroCheq(QWidget *parent = nullptr);
    ~TfrmCobroCheq() override;

    // Reloads both lists for the kind that is current in the list of kinds.
    void CargaCheques();
    void CalculaTotal();
    void btAgregarClick();
    void btAgregarTodosClick();
    void btQuitarClick();
    void btQuitarTodosClick();
    void btCobrarClick();
    int Tipo() const;

    QComboBox *cbTipos;
    QLabel *lbTotal;
    QTableView *grdPendientes, *grdSeleccion;
    QPushButton *btAgregar, *btAgregarTodos, *btQuitar, *btQuitarTodos, *btCobrar, *btCerrar;
    db::DatasetModel *modeloPendientes() const { return m_modeloPendientes; }
    db::DatasetModel *modeloSeleccion() const { return m_modeloSeleccion; }

private:
    int numeroEn(QTableView *grid, db::DatasetModel *modelo) const;

    std::unique_ptr<db::Dataset> m_pendientes, m_seleccion;
    db::DatasetModel *m_modeloPendientes = nullptr, *m_modeloSeleccion = nullptr;
};
