#pragma once
// TfrmUsrBloq: the customers found in the blocked-persons, UN or SDN/OFAC lists and not yet
// reported (tUsrDetecBloq of the active company), each added one by one as an unusual
// operation of 24 hours through the unusual-operation capture and then marked as done; and
// the search of all customers of the active company in the blocked-persons side of the list.
// While a detection stays pending the day close refuses to run.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class TdmMain;

class TfrmUsrBloq : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUsrBloq(QWidget *duenio = nullptr);
    ~TfrmUsrBloq() override;

    void FormShow();
    void MuestraDetectados();
    void btAgregarClick();
    void btBuscarClick();
    void AlCambiarRenglon();

    db::Dataset *detecciones() const { return FDetecciones.get(); }
    db::DatasetModel *modeloDetecciones() const { return FModeloDet.get(); }

    QLabel *pnDetectados;
    QTableView *dbgDetectados, *dbgClientes;
    QCheckBox *chkTodos;
    QPushButton *btAgregar, *btBuscar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TdmMain &FDm;
    std::unique_ptr<db::Dataset> FDetecciones, FClientes;
    std::unique_ptr<db::DatasetModel> FModeloDet, FModeloCltes;
};

namespace UsrBloq {
// Entry of the main menu, the list windows and the day close: the detection window, shown modally.
void Muestra(QWidget *duenio = nullptr);
} // namespace UsrBloq
