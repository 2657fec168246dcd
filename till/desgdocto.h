#pragma once
// TfrmDesgDocto: "Selección de Documentos", where the cashier picks, one by one, the purchased
// documents of a currency he hands over in a sale. The pending documents above, the picks of
// the current user below with their total; "&Generar" accepts the picks and returns the
// total, which becomes the sale's quantity. The picks live in DocumentosVenta's work table.

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;

namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmDesgDocto : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDesgDocto(QWidget *parent = nullptr);
    ~TfrmDesgDocto() override;

    // Shows the choice modally for `divisa`; with `nuevo` the work table of this computer is
    // emptied first, otherwise the picks kept are shown again. The total, 0 when cancelled.
    bool SeleccionaDocumentos(double &total, int divisa, bool nuevo);

    // The choice prepared without showing it (SeleccionaDocumentos' first part).
    void prepara(int divisa, bool nuevo);
    double total() const { return m_total; }
    QString textoTotal() const;

    void btAgregarClick();
    void btAgrTodosClick();
    void btQuitarClick();
    void btQuitTodosClick();
    void btGenerarClick();
    void btCancelarClick();

    db::Dataset &pendientes() { return *m_pendientes; }
    db::Dataset &elegidos() { return *m_elegidos; }

    QLabel *txTipoDocto, *txTotal;
    QTableView *grdPendientes, *grdElegidos;
    QPushButton *btAgregar, *btAgrTodos, *btQuitar, *btQuitTodos, *btGenerar, *btCancelar;

protected:
    void closeEvent(QCloseEvent *evento) override;
    void reject() override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // Recomputes the total; with `aplica` every shown pick is marked applied first.
    void CalculaTotal(bool aplica);
    bool sinPendientes();
    bool agregaActual();
    void recarga();
    void cierraDatos();

    std::unique_ptr<db::Dataset> m_pendientes, m_elegidos;
    std::unique_ptr<db::DatasetModel> m_modeloPend, m_modeloEleg;
    double m_total = 0;
    bool m_enMasa = false;
    bool m_generado = false;
};
