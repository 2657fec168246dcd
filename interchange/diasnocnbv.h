#pragma once
// The regulator's official non-business days: the import of "DiasNoCNBV.csv" from the
// program folder at start-up, and the list of the days with a search by date.

#include <QDialog>
#include <memory>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmActDiasNoCNBV : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmActDiasNoCNBV(QWidget *owner = nullptr);
    ~TfrmActDiasNoCNBV() override;

    // Shown without blocking; the file (a name in the program folder) is imported once the
    // window is painted, and the window closes itself.
    static void ActualizaDesdeArchivo(const QString &archivo, QWidget *owner = nullptr);
    void Importa();

    QTableView *dbgDias;
    QProgressBar *pbAvance;

private:
    QString m_archivo;
    std::unique_ptr<db::Dataset> m_dias;
    std::unique_ptr<db::DatasetModel> m_modelo;
};

class TfrmDiasNoCBNV : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDiasNoCBNV(QWidget *owner = nullptr);
    ~TfrmDiasNoCBNV() override;

    // Modal.
    static void MuestraDias(QWidget *owner = nullptr);
    // The search of the "Buscar:" field: the grid moves to the date or a message says it is
    // not listed; the field is cleared.
    void btBuscarClick();

    QLineEdit *edBuscar;
    QPushButton *btBuscar, *btCerrar;
    QTableView *dbgDias;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    std::unique_ptr<db::Dataset> m_dias;
    std::unique_ptr<db::DatasetModel> m_modelo;
};
