#pragma once
// TfrmErrCompQuin: the failed customer-data rules of the last gathering of the cash-purchases
// report (tTempErrCQuin), their export for whoever corrects the data, and the customer file of
// a failing customer. ErrCompQuin holds what the window does without widgets.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TdmMain;

namespace ErrCompQuin {
// The customer's name and each non-empty surname after one blank.
QString NombreCompleto(TdmMain &dm, int numEmp, const QString &clave);
// Writes every error row to `ruta` (replaced): the header and one line per row, in Id order.
// False when the file could not be written.
bool Exporta(TdmMain &dm, const QString &ruta);
} // namespace ErrCompQuin

class TfrmErrCompQuin : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmErrCompQuin(QWidget *duenio = nullptr);
    ~TfrmErrCompQuin() override;

    // Creates the window and shows it modally.
    static void MuestraErrores(int trimestre, int anio, const QString &resumen, QWidget *duenio = nullptr);
    // The entry steps without showing it.
    void Prepara(int trimestre, int anio, const QString &resumen);

    void btLocalizaClick();
    void btExportaClick();
    QString Archivo() const { return FArchivo; }
    db::DatasetModel *modelo() const { return FModelo.get(); }

    QLabel *lbResumen, *pnArchivo;
    QTableView *grdErrores;
    QPlainTextEdit *mmObservaciones, *mmComentarios;
    QPushButton *btLocaliza, *btExporta, *btCerrar;

private:
    void muestraActual();

    TdmMain &FDm;
    QString FArchivo;
    std::unique_ptr<db::Dataset> FErrores;
    std::unique_ptr<db::DatasetModel> FModelo;
};
