#pragma once
// TfrmOpsPreoc: the internal worrying operations of a month, registered, changed and deleted
// here, and their file of report type 3. The rules live in Preocupantes.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDate>
#include <QDialog>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class TdmMain;

class TfrmOpsPreoc : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpsPreoc(QWidget *duenio = nullptr);
    ~TfrmOpsPreoc() override;

    void PonHoy(const QDate &hoy) { FHoy = hoy; }
    void FormShow();
    void FiltraPeriodo();
    void MuestraStatus();
    void btNuevoClick();
    void btActualizaClick();
    void btBorrarClick();
    void btExportaClick();
    void btImprimirClick();
    QString archivoPdf;
    db::DatasetModel *modelo() const { return FModelo.get(); }
    bool Insertando() const { return FInsertando; }

    QComboBox *cbPerPreoc, *cbEmpleados;
    QSpinBox *spYearPreoc;
    QDateEdit *edFechaDetec;
    QPlainTextEdit *mmObservaciones;
    QLabel *pnPreoc, *pnStatus;
    QTableView *grdRelevan;
    QPushButton *btNuevo, *btActualiza, *btBorrar, *btExporta, *btCerrar, *btImprimir;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    int actual() const;
    void alCambiarRenglon();
    void llenaEmpleados();

    TdmMain &FDm;
    QDate FHoy;
    bool FMostrada = false, FInsertando = false;
    std::unique_ptr<db::Dataset> FRelevan;
    std::unique_ptr<db::DatasetModel> FModelo;
};

namespace OpsPreoc {
// Entry of the prevention menu: the window, shown modally.
void Muestra(QWidget *duenio = nullptr);
} // namespace OpsPreoc
