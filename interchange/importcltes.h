#pragma once
// TfrmImportCltes: the customers of another site's export read into the computer's temporary
// list, reviewed and pruned there, then registered in the customer file. The reading and the
// registration are ImportaClientes'.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDialog>
#include <memory>

class QPushButton;
class QTableView;
class TdmMain;

class TfrmImportCltes : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImportCltes(QWidget *duenio = nullptr);
    ~TfrmImportCltes() override;

    void FormShow();
    void btSelectClick();
    void btAplicarClick();
    void btBorrarClick();
    void btLimpiarClick();

    db::DatasetModel *modelo() const { return FModelo.get(); }

    QPushButton *btSelect, *btAplicar, *btBorrar, *btLimpiar, *btCerrar;
    QTableView *grdUsuarios;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void abreLista();
    QString pregunta(const QString &final) const;

    TdmMain &FDm;
    bool FMostrada = false;
    QString FArchivo, FArchivoFotos, FCarpetaImagenes;
    std::unique_ptr<db::Dataset> FLista;
    std::unique_ptr<db::DatasetModel> FModelo;
};
