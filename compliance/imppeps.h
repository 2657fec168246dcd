#pragma once
// TfrmImpPEPs: the house's own list of politically exposed persons, searched by name, city and
// country, and brought up to date from a delimited file in which each line adds, updates or
// removes a person (ImportaPEPs). The screening looks names up in this list.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDialog>
#include <memory>

class CriteriosLista;
class QLabel;
class QPushButton;
class QTableView;
class TdmMain;

class TfrmImpPEPs : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImpPEPs(QWidget *duenio = nullptr);
    ~TfrmImpPEPs() override;

    void MuestraLista();
    void FormShow();
    void AplicaCriterio();
    void btImportarClick();

    db::DatasetModel *modelo() const { return FModelo.get(); }
    CriteriosLista *criterios() const { return FCriterios; }

    QLabel *pnArchivo, *pnNombre;
    QTableView *dbgPEPs;
    QPushButton *btImportar, *btMostrar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TdmMain &FDm;
    CriteriosLista *FCriterios;
    std::unique_ptr<db::Dataset> FLista;
    std::unique_ptr<db::DatasetModel> FModelo;
};
