#pragma once
// TfrmDepuraCltes: the purge of the customers that never had an operation, for the full-access
// level. The window shows the start-of-operations date and the customers of every company; the
// purge itself is DepuraClientes.

#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;

namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmDepuraCltes : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmDepuraCltes(QWidget *parent = nullptr);
    ~TfrmDepuraCltes() override;

    // On show: the date guard and the list. False when the window closes.
    bool Prepara();
    // "&Realizar Depuración".
    void btDepurarClick();

    QLabel *lbFecha;
    QTableView *grid;
    QPushButton *btDepurar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void abreLista();
    bool m_preparada = false;
    std::unique_ptr<db::Dataset> m_tabla;
    db::DatasetModel *m_modelo = nullptr;
};
