#pragma once
// TfrmOpsRelev: the relevant operations of a period, their file of report type 1 and the merge
// of a branch's file into it. The rules live in Relevantes; this window never changes a row.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDate>
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class TdmMain;

class TfrmOpsRelev : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpsRelev(QWidget *duenio = nullptr);
    ~TfrmOpsRelev() override;

    void PonHoy(const QDate &hoy) { FHoy = hoy; }
    void FormShow();
    void FiltraPeriodo();
    int DamePeriodoActual() const;
    void btExportaClick();
    void btIntegrarClick();
    void btImprimirClick();
    void btBuscarClick();
    void btSelClteClick();
    void optSelCCClick();
    QString archivoPdf;
    db::DatasetModel *modelo() const { return FModelo.get(); }
    // The selected row's NoRelevan; 0 on an empty list.
    int Actual() const;
    QString NombreArchivo() const;

    QComboBox *cbPeriodo;
    QSpinBox *spYear;
    QCheckBox *chkNoIncCompDlls;
    QRadioButton *optSelCC;
    QLabel *pnArchivo, *lbInformacion;
    QTableView *grdRelevan;
    QLineEdit *edIrA;
    // The selected row: customer, its number, and the operation's kind, folio, currency,
    // amount, date and description.
    QLabel *lbUsuario, *lbNoUsuario, *lbTipo, *lbFolio, *lbDivisa, *lbCantidad, *lbFecha;
    QPlainTextEdit *mmDescripcion;
    QPushButton *btExporta, *btIntegrar, *btCerrar, *btImprimir, *btBuscar, *btSelClte;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void muestraDetalle();

    TdmMain &FDm;
    QDate FHoy;
    bool FMostrada = false;
    std::unique_ptr<db::Dataset> FRelevan;
    std::unique_ptr<db::DatasetModel> FModelo;
};

namespace OpsRelev {
// Entry of the prevention menu: the window, shown modally.
void Muestra(QWidget *duenio = nullptr);
} // namespace OpsRelev
