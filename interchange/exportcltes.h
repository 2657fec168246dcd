#pragma once
// TfrmExportCltes: the export of the customer file in the site's own layout (with the photos and
// images another site takes back), the supervisor's CNBV layout or the risk-based EBR layout.
// The window keeps the options, the dates and the target; the files are ExportaClientes'.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TdmMain;

class TfrmExportCltes : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExportCltes(QWidget *duenio = nullptr);
    ~TfrmExportCltes() override;

    void PonHoy(const QDate &hoy) { FHoy = hoy; }
    void FormShow();
    // The list for the options and the date, then the names.
    void FiltraUsuarios();
    void ArmaNombreArchivo();
    void btSelecClick();
    // "&Exportar": true when a file was written.
    bool btExportClick();
    void eligeFecha(QLineEdit *caja);

    QString carpeta() const { return FCarpeta; }
    QString nombre() const { return FNombre; }
    QString nombreFotos() const { return FNombreFotos; }
    db::DatasetModel *modelo() const { return FModelo.get(); }

    // The documents folder that stands for the old default; the system's by default.
    QString documentos;
    // The date picker; the shared one by default. The folder opener; the desktop's by default.
    std::function<std::optional<QDate>(const QDate &)> pideFecha;
    std::function<void(const QString &)> abreCarpeta;

    QRadioButton *optAct, *optAllCltes, *OptEBR, *optFormatoCNBV;
    QLineEdit *edFecha, *edFecIni, *edFecFin;
    QPushButton *btFecha, *btFecIni, *btFecFin, *btSelec, *btExport, *btCerrar;
    QCheckBox *chkPeriodo, *chkExpFotos;
    QLabel *lbDestino;
    QTableView *grdUsuarios;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void opcionCambio();
    std::optional<QDate> fechaDe(QLineEdit *caja, bool avisa);
    void muestraDestino();
    bool formatoPropio() const;
    // The export's closing notice and the offer to open the folder.
    void avisaFinal(const QString &detalle);

    TdmMain &FDm;
    QDate FHoy;
    bool FMostrada = false;
    bool FNombreElegido = false;
    QString FCarpeta, FNombre, FNombreFotos;
    QHash<QString, bool> FProveedores; // the sector's PermiteVtasGde, read once per sector
    std::unique_ptr<db::Dataset> FClientes;
    std::unique_ptr<db::DatasetModel> FModelo;
};
