#pragma once
// TfrmRemEmpe: the forfeited tickets of the active company ready to pass to the sale stock and
// those passed since, with the items of the one chosen; passes a ticket or cancels its pass
// through PaseRemate. The main window runs it as a one-user process of the company.

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmRemEmpe : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRemEmpe(QWidget *parent = nullptr);
    ~TfrmRemEmpe() override;

    void btRemateClick();
    void btCancelarClick();
    void btBuscarClick();
    // The ticket on the cursor; 0 when none.
    int NumeroActual() const;

    QTableView *grdEmpenos, *grdPartidas;
    QLineEdit *edBusca;
    QPushButton *btRemate, *btCancelar, *btBuscar, *btCerrar;
    db::DatasetModel *modeloEmpenos() const { return m_modeloEmpenos; }
    db::DatasetModel *modeloPartidas() const { return m_modeloPartidas; }

private:
    void creaTablas();
    void muestraPartidas();
    void recarga(int numero);

    std::unique_ptr<db::Dataset> m_empenos, m_partidas;
    db::DatasetModel *m_modeloEmpenos = nullptr, *m_modeloPartidas = nullptr;
};
