#pragma once
// TfrmPagoComps: "Selección de Servicios para Liquidación", the services of one company chosen
// on this computer and handed over to the company: the cash exit of their total with its
// counterpart, the company's ledger row and the services marked paid.

#include "cash/peticiones.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmPagoComps : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPagoComps(QWidget *parent = nullptr);
    ~TfrmPagoComps() override;

    // The settlement's date (TfrmCapFecha.PideFecha with its checks): true and the date chosen.
    static std::function<bool(QWidget *duenio, QDate &fecha)> &pideFecha();

    void FiltraServicios();
    void CalculaTotal();
    void btAddClick();
    void btAllClick();
    void btQuitarClick();
    void btQuitAllClick();
    // True when the settlement was made.
    bool btPagarClick();

    QComboBox *cbCompany;
    QTableView *gridPendientes, *gridSeleccion;
    QLabel *lbTotal;
    QPushButton *btAdd, *btAll, *btQuitar, *btQuitAll, *btPagar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    int compania() const;
    static int numeroEn(const QTableView *grid, const db::DatasetModel *modelo);
    std::unique_ptr<db::Dataset> abre(db::DatasetModel *&modelo, QTableView *grid);

    std::unique_ptr<db::Dataset> m_pendientes, m_seleccion;
    db::DatasetModel *m_modeloPendientes = nullptr, *m_modeloSeleccion = nullptr;
    double m_total = 0;
};
