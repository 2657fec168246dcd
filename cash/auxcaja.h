#pragma once
// TfrmAuxCaja: "Auxiliar o Corte Físico del Cajero", the physical count of the logged-in
// cashier's drawer, denomination by denomination, printed beside the system's cut. The grid
// shows the count of the chosen currency and day; the quantity of the row being added or
// chosen is typed below it. Rows are deleted only all at once ("Borrar Todos Divisa").

#include "cash/peticiones.h"
#include "cash/reportecajero.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDialog>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

class TfrmAuxCaja : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAuxCaja(QWidget *parent = nullptr);
    ~TfrmAuxCaja() override;

    void CargaAuxiliar();
    void btNuevoClick();
    void btActualizaClick();
    void btBorrarClick();
    void btImprimirClick();
    void btLiberarClick();
    void btFechaClick();
    // Enter on the quantity: the row is saved and the next denomination appended.
    void grdAuxCajaKeyDown();
    // False (the focus kept) when the date may not be left.
    bool edFechaExit();
    // 0 no count, 1 rows ready, 2 the work table is busy; the table stays held until printed.
    int PreparaAuxiliar(const QDate &fecha);

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();
    // The report goes to this PDF file instead of its preview or the printer when it is set.
    QString archivoPdf;

    QComboBox *cbDivisas;
    QLineEdit *edFecha, *edCantidad;
    QTableView *grdAuxCaja;
    QPushButton *btFecha, *btNuevo, *btActualiza, *btBorrar, *btImprimir, *btLiberar, *btCerrar;

    int siguienteDenominacion() const { return FSigDenom; }
    db::Dataset *tAuxCaja() const { return m_aux.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void abreDatos();
    void abreTabla();
    void tAuxCajaNewRecord();
    void tAuxCajaAfterPost();
    int divisaElegida() const;
    QDate fecha() const;
    bool editando() const;
    QString nombreCompleto() const;

    std::unique_ptr<db::Dataset> m_aux;
    std::unique_ptr<db::DatasetModel> m_modelo;
    std::optional<ReporteCajero::TablaReporte> FTabla;
    int FSigDenom = 1;
    bool FNuevo = false;
    bool FBorrando = false;
    bool FAbierta = false;
    QString FFechaAlEntrar;
};
