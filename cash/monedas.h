#pragma once
// TfrmMonedas: "Monedas para Cuentas de Cheques", the symbol and currency name of each bank
// currency group; the group's name and its concept's text follow the currency name. Groups
// are neither added nor deleted here.

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmMonedas : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMonedas(QWidget *parent = nullptr);
    ~TfrmMonedas() override;

    // Saves the symbol and name typed for the current group; false when nothing was saved.
    bool btGrabarClick();

    QTableView *grid;
    QLineEdit *edSimbolo, *edDescCorta;
    QPushButton *btGrabar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void muestraActual();
    QString claveActual() const;

    std::unique_ptr<db::Dataset> m_grupos;
    db::DatasetModel *m_modelo = nullptr;
};
