#pragma once
// TfrmImportSAT: the tax authority's list of taxpayers with presumed non-existent operations,
// searched by name and RFC and brought up to date from its file (ImportaSAT); the customers
// named like a definitive case loaded today become alerts, and the review of unusual operations
// follows for a person of level 0.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDialog>
#include <functional>
#include <memory>

class CriteriosLista;
class QLabel;
class QPushButton;
class QTableView;
class TdmMain;

class TfrmImportSAT : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImportSAT(QWidget *duenio = nullptr);
    ~TfrmImportSAT() override;

    // Shows the window modally; true when the update alerted customers while a level-0 person works.
    bool MuestraLista();

    void FormShow();
    void AplicaCriterio();
    void btImportarClick();
    void btReimprimeClick();
    void ImprimeEvidencia();

    bool resultado() const { return FResultado; }
    db::DatasetModel *modelo() const { return FModelo.get(); }
    CriteriosLista *criterios() const { return FCriterios; }

    QLabel *pnArchivo, *pnNombre;
    QTableView *dbgContribuyentes;
    QPushButton *btImportar, *btMostrar, *btReimprime, *btCerrar;

public slots:
    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TdmMain &FDm;
    CriteriosLista *FCriterios;
    std::unique_ptr<db::Dataset> FLista;
    std::unique_ptr<db::DatasetModel> FModelo;
    bool FResultado = false;
    bool FPorPreparar = false;
};

namespace ImportSAT {
// The review of unusual operations (TfrmOpsInu) that follows an update which alerted customers;
// its unit installs it from app/. Without one nothing opens after the window.
using AbreRevision = std::function<void(QWidget *duenio)>;
void PonRevisionInusuales(AbreRevision abre);
const AbreRevision &RevisionInusuales();

// Entry of the main menu: the window, then the review when the window says so.
void MuestraLista(QWidget *duenio = nullptr);
} // namespace ImportSAT
