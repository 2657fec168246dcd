#pragma once
// TfrmImpOrds: "Importación de Ordenes de Pago de Envío de Dinero", the orders of the transfer
// companies' files brought into the branch's staging list in one of six formats, then
// registered as pending orders of the active company.

#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db
namespace ArchivosOrdenes {
struct Lectura;
}

class TfrmImpOrds : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImpOrds(QWidget *parent = nullptr);
    ~TfrmImpOrds() override;

    // The format chosen, 1 to 6.
    int opcion() const;
    void btSeleccionarClick();
    // Reads `ruta` with the reader of the chosen format into the list.
    void Lee(const QString &ruta);
    // Empties the list; false when another computer has it in use.
    bool Limpia();
    void btBorrarClick();
    void btRegistrarClick();
    int renglones() const;

    // Now, for the registration's day, its register file and its stamps.
    std::function<QDateTime()> ahora = [] { return QDateTime::currentDateTime(); };

    QRadioButton *rbFormato[6];
    QLabel *lbArchivo;
    QTableView *grid;
    QPushButton *btSeleccionar, *btLimpiar, *btBorrar, *btRegistrar, *btCerrar;

protected:
    void done(int resultado) override;

private:
    void abreLista();
    // Asks whether to empty a list that has rows; false when the reading is to stop.
    bool preguntaLista();
    void agrega(const ArchivosOrdenes::Lectura &l);

    std::unique_ptr<db::Dataset> m_lista;
    db::DatasetModel *m_modelo = nullptr;
    QString FArchivoOrderExpress;
};
