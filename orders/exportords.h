#pragma once
// TfrmExportOrds: "Exportación de Información de Ordenes Pagadas", the orders of one transfer
// company paid on one day written to a file for that company in one of three layouts, into the
// folder of the setting TargetOrds.

#include "cash/peticiones.h"
#include "orders/exportaordenes.h"

#include <QDialog>
#include <QStandardPaths>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmExportOrds : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExportOrds(QWidget *parent = nullptr);
    ~TfrmExportOrds() override;

    // The list of the company, day and layout chosen.
    void FiltraOrdenes();
    void PonArchivoDestino();
    void btFechaClick();
    void btCarpetaClick();
    // True when the file was written.
    bool btExportarClick();

    ExportaOrdenes::Formato formato() const;
    QString destino() const;

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();
    // The folder that stands for the old default when the setting is empty.
    QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Today, for the day the window starts on and the Order Express trailer.
    std::function<QDate()> hoy = [] { return QDate::currentDate(); };

    QComboBox *cbCompany;
    QLineEdit *edFecha;
    QPushButton *btFecha;
    QRadioButton *rbTavrin, *rbRia, *rbOrderExpress;
    QTableView *grid;
    QLabel *lbDestino;
    QPushButton *btCarpeta, *btExportar, *btCerrar;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    int compania() const;
    QDate dia() const;

    std::unique_ptr<db::Dataset> m_ordenes;
    db::DatasetModel *m_modelo = nullptr;
    QString FCarpeta;
    QString FNombre;
    bool FListada = false;
};
