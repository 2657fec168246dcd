#pragma once
// TfrmCuentas: "Cuentas", the cheque accounts of the active company. A new account gets its
// currency row when saved; a saved account is never edited, and is deleted only while it has
// no operation.

#include <QDialog>
#include <memory>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmCuentas : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCuentas(QWidget *parent = nullptr);
    ~TfrmCuentas() override;

    void btNuevoClick();
    // False when the account was not saved (the reason was shown).
    bool btGrabarClick();
    void btBorrarClick();
    void btBancosClick();
    bool nueva() const { return FNueva; }

    QTableView *grid;
    QLineEdit *edNumCuenta, *edNombre;
    QComboBox *cbBanco, *cbMoneda;
    QPushButton *btNuevo, *btGrabar, *btBorrar, *btBancos, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void llenaBancos();
    void estado(bool nueva);
    void recarga();

    std::unique_ptr<db::Dataset> m_cuentas;
    db::DatasetModel *m_modelo = nullptr;
    QFormLayout *m_campos = nullptr;
    bool FNueva = false;
};
