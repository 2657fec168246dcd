#pragma once
// TfrmCalculo: "Cierre del Día", the window that proposes the day to close, refuses it while a
// check fails and runs the close (CierreDelDia) with its wait window; the purchases and entries
// still to process are shown in the grid.

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmCalculo : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCalculo(QWidget *parent = nullptr);
    ~TfrmCalculo() override;

    void FormShow();
    void btCalculoClick();
    void btCerrarClick();
    void AplicaFiltros(const QDate &dia);
    bool RevisionSellosActiva();
    bool EnProceso() const { return FEnProceso; }
    QDate Fecha() const { return FFecha; }

    // Runs after each currency's rows are written, inside the close's transaction.
    std::function<void(int divisa, int hechas)> trasDivisa;

    QLabel *pnFecCierre;
    QTableView *grdConsidera;
    QPushButton *btCalculo, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    // Closing (the button, the window's close box, Escape) asks FormCloseQuery first.
    void reject() override;

private:
    bool FormCloseQuery();
    void ponFecha(const QDate &dia);
    // Back to idle after a refusal, a stop or an error.
    void recupera();

    QDate FFecha;
    bool FEnProceso = false;
    std::unique_ptr<db::Dataset> tCompras;
    std::unique_ptr<db::DatasetModel> m_modelo;
};
