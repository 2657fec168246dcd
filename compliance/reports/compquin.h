#pragma once
// TfrmCompQuin: the quarterly report of cash purchases of US dollars: the gathering of a quarter
// with its customer checks, the printed list, the branch pass file, the merge of a branch's file
// and the XML file. The rules live in CompsQuin; this window reads like their steps.

#include "compliance/reports/compsquin.h"
#include "compliance/reports/apoyotrimestral.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDate>
#include <QDialog>
#include <memory>

class QTableView;
class TdmMain;

class TfrmCompQuin : public QDialog, public apoyotrimestral::ControlesTrimestrales
{
    Q_OBJECT
public:
    explicit TfrmCompQuin(QWidget *duenio = nullptr);
    ~TfrmCompQuin() override;

    void PonHoy(const QDate &hoy) { FHoy = hoy; }
    // The opening; false when a check failed and the window closes itself.
    bool FormShow();
    int DamePeriodoActual() const;
    void PonNombresArchivos();
    // Binds the XML writer to test it; false when it cannot be had.
    bool CargaFuncionesXML();
    bool ValidaOperacion(int numEmp, const QString &claveCliente, int folio, int anio);

    void btGeneraClick();
    void btExportaClick();
    void btGenArchTempClick();
    void btIntegrarClick();
    void btImprimirClick();

    int Trimestre() const;
    int Anio() const;
    db::DatasetModel *modelo() const { return FModelo.get(); }
    const CompsQuin::DatosEmpresa &Empresa() const { return FEmpresa; }
    // Where the printed list goes in a test (empty: the report component's own output), and
    // how the folder is opened (empty: the desktop's file manager).
    QString archivoPdf;
    std::function<void(const QString &)> abreCarpeta;
    // The error window (TfrmErrCompQuin.MuestraErrores unless a test puts another).
    std::function<void(int trimestre, int anio, const QString &resumen)> muestraErrores;

    QTableView *grdMovtos;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cierra();
    QString carpeta() const;

    TdmMain &FDm;
    QDate FHoy;
    bool FMostrada = false;
    bool FIniciando = false;
    CompsQuin::DatosEmpresa FEmpresa;
    std::unique_ptr<db::Dataset> FMovtos;
    std::unique_ptr<db::DatasetModel> FModelo;
};
