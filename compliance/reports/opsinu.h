#pragma once
// TfrmOpsInu: the review of unusual operations. The compliance officer rules on each alert of
// the chosen month (upper list), puts the unusual ones on the list to report (lower list) and
// writes that list into the unusual-operations file of the day. The rules live in
// RevisionInusuales; this window shows the lists and asks for the texts.

#include "compliance/reports/revisioninusuales.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDate>
#include <QDialog>
#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class TdmMain;

class TfrmOpsInu : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpsInu(QWidget *duenio = nullptr);
    ~TfrmOpsInu() override;

    // The day the window takes as today (tests set it before showing).
    void PonHoy(const QDate &hoy) { FHoy = hoy; }

    void FormShow();
    void FiltraPeriodo();
    int DamePeriodoActual() const;
    void btAgregarClick();
    void btQuitarClick();
    void btGrabarResultClick();
    void btGrabMotivoClick();
    // Leaving the ruling memo, or the reason memo, with a change not saved by its button.
    void edResultAnalisisExit();
    void edMotivoReportaExit();
    // Whether the memo (or the answer) differs from the row's saved values.
    bool CambiosDetectada() const;
    bool CambiosPorReportar() const;
    void btExportaClick();
    void btSelClteClick();
    void btImprimirClick();
    void btImprInuRepClick();
    // Where the printed lists go instead of the preview (tests).
    QString archivoPdf;

    // The alert selected in each list; 0 when the list is empty.
    int AlertaDetectada() const;
    int AlertaPorReportar() const;
    db::DatasetModel *modeloDetectadas() const { return FModeloDet.get(); }
    db::DatasetModel *modeloPorReportar() const { return FModeloRep.get(); }
    QString NombreArchivo() const;

    QComboBox *cbPerInusuales;
    QSpinBox *spYearInusuales;
    QLabel *pnDetect, *pnReport, *pnFecReporte, *pnArchivo;
    QTableView *grdRelevan, *grdInusReport;
    QPlainTextEdit *edResultAnalisis, *edMotivoReporta, *mmObservaciones;
    QRadioButton *rbSi, *rbNo;
    QPushButton *btGrabarResult, *btAgregar, *btQuitar, *btGrabMotivo, *btExporta, *btSelClte, *btCerrar, *btImprimir,
        *btImprInuRep;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // Both lists read again, each on its alert (the first row when it is not listed).
    void muestraListas(int alerta = 0);
    void muestraListas(int detectada, int porReportar);
    // The selected row's saved values into the memos.
    void cargaDetectada();
    void cargaPorReportar();
    // The save question of a list's pending change; true when it was saved, and the lists are
    // shown again. From the grid's change of row (`desdeLaRejilla`) that waits until the grid's signal has ended: the
    // models it is still working with must not be destroyed under it.
    bool actualiza(RevisionInusuales::Lista lista, bool desdeLaRejilla = false);
    void imprime(bool reportadas);
    void alCambiarDetectada();
    void alCambiarPorReportar();
    static int alertaDe(QTableView *rejilla, db::DatasetModel *modelo, db::Dataset *ds);

    TdmMain &FDm;
    QDate FHoy;
    bool FMostrada = false;
    bool FCargando = false; // the lists are being read again: a row change asks nothing
    // The row each memo shows and what it held when loaded.
    struct Cargada
    {
        int alerta = 0;
        QString motivo;
        bool reportar = false;
    } FDet, FRep;
    std::unique_ptr<db::Dataset> FDetect, FReport;
    std::unique_ptr<db::DatasetModel> FModeloDet, FModeloRep;
};

namespace OpsInu {
// Entry of the prevention menu and of the tax-authority list: the review, shown modally.
void Muestra(QWidget *duenio = nullptr);
} // namespace OpsInu
