#pragma once
// TfrmExpAlertas: the export of the unusual-operation alerts raised in a date range to a CSV
// file for the officer's records and the supervisor's requests. The lines, the folder rules and
// the steps live in ExportaAlertas.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TdmMain;

class TfrmExpAlertas : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExpAlertas(QWidget *duenio = nullptr);
    ~TfrmExpAlertas() override;

    void PonHoy(const QDate &hoy) { FHoy = hoy; }
    void FormShow();
    // The target and the list for the dates in the boxes.
    void AplicaFechas();
    void btFecIniClick();
    void btFecFinClick();
    void btSelecClick();
    // "&Exportar": the result of the steps, nothing when a date was refused.
    std::optional<int> btExportClick();

    QString carpeta() const { return FCarpeta; }
    QString nombre() const { return FNombre; }
    db::DatasetModel *modelo() const { return FModelo.get(); }

    // The documents folder that stands for the old default; the system's by default.
    QString documentos;
    // The date picker; the shared one by default. The folder opener; the desktop's by default.
    std::function<std::optional<QDate>(const QDate &)> pideFecha;
    std::function<void(const QString &)> abreCarpeta;

    QLineEdit *edFecIni, *edFecFin;
    QPushButton *btFecIni, *btFecFin, *btSelec, *btExport, *btCerrar;
    QLabel *lbDestino;
    QTableView *grdAlertas;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    std::optional<QDate> fechaDe(QLineEdit *caja, bool avisa);
    void eligeFecha(QLineEdit *caja);
    void muestraDestino();

    TdmMain &FDm;
    QDate FHoy;
    bool FMostrada = false;
    QString FCarpeta, FNombre;
    std::unique_ptr<db::Dataset> FAlertas;
    std::unique_ptr<db::DatasetModel> FModelo;
};
