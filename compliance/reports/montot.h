#pragma once
// TfrmMonTot: the quarter's total amounts per currency and per counterpart institution, their
// branch pass file, the merge of the branches' files at the head office, the XML file and the
// printed local operations. The rules live in MontosTotales; this window shows the quarter's rows.

#include "compliance/reports/montotales.h"
#include "compliance/reports/apoyotrimestral.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>

class QTableView;
class TdmMain;

class TfrmMonTot : public QDialog, public apoyotrimestral::ControlesTrimestrales
{
    Q_OBJECT
public:
    explicit TfrmMonTot(QWidget *duenio = nullptr);
    ~TfrmMonTot() override;

    void PonHoy(const QDate &hoy) { FHoy = hoy; }
    void FormShow();
    int DamePeriodoActual() const;
    void PonNombresArchivos();
    // Binds the XML writer: null (after the notice) when it cannot be had.
    std::unique_ptr<Orbanel> CargaFuncionesXML();

    void btGeneraClick();
    void btExportaClick();
    void btGenArchTempClick();
    void btIntegrarClick();
    void btImprimirClick();

    // Where the printed list goes instead of the preview (tests).
    QString archivoPdf;
    // Where a written file's folder is opened; empty: the desktop's file manager.
    std::function<void(const QString &)> abreCarpeta;
    db::DatasetModel *modelo() const { return FModelo.get(); }
    QString NombreXML() const { return FNombreXML; }
    QString NombrePaso() const { return FNombrePaso; }

    QTableView *grdMonTot;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int Trimestre() const;
    ArchivosUIF::Periodo Periodo() const;
    bool PeriodoActivo() const;
    MontosTotales::Generacion Generacion() const;
    // Tells that the window cannot be used and closes it once it is on screen.
    void Rehusa(const QString &texto);
    void Progreso(const QString &linea);

    TdmMain &FDm;
    QDate FHoy;
    bool FMostrada = false;
    MontosTotales::Empresa FEmpresa;
    QString FNombreXML, FNombrePaso;
    std::unique_ptr<db::Dataset> FMonTot;
    std::unique_ptr<db::DatasetModel> FModelo;
};

namespace MonTot {
// Entry of the prevention menu: the window, shown modally.
void Muestra(QWidget *duenio = nullptr);
} // namespace MonTot
