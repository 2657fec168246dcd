#pragma once
// TfrmErrsMonTot: the currencies and customers that the last gathering of the quarter's total
// amounts on this computer could not count (tTempDivNotFound), under the gathering's summary.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;
class TdmMain;

class TfrmErrsMonTot : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmErrsMonTot(QWidget *duenio = nullptr);
    ~TfrmErrsMonTot() override;

    // Fills the window with the summary and the error rows; false when the rows could not be read.
    bool Prepara(const QString &texto);
    // Shows the window modally with the summary at the top, then frees it.
    static void MuestraErrores(const QString &texto, QWidget *duenio = nullptr);

    db::DatasetModel *modelo() const { return FModelo.get(); }

    QLabel *lbErrores;
    QTableView *grdErrores;
    QPushButton *btCerrar;

private:
    TdmMain &FDm;
    std::unique_ptr<db::Dataset> FErrores;
    std::unique_ptr<db::DatasetModel> FModelo;
};
