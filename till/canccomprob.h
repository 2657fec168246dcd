#pragma once
// The cancellation of vouchers and invoices inside the system (TfrmCancComprob): the register's
// rows of days not yet closed, every company's, with the one chosen cancelled under its own
// company.

#include "till/validacompra.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class TdmMain;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmCancComprob : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCancComprob(QWidget *owner = nullptr, const PreguntasCaja &preguntas = PreguntasCaja::delPrograma());
    ~TfrmCancComprob() override;

    QTableView *grdFacturas, *grdPartidas;
    QTabWidget *pgDatos;
    QLabel *txFolio, *txFecha, *txTipo, *pnStatus, *pnStatus2, *labSubTotal, *txSubTotal, *labIVA, *txIVA, *txTotal;
    QLabel *txNombre, *txIdent, *txDomicilio, *txColonia, *txCP, *txTel, *txCiudad, *labRFC, *txRFC;
    QLineEdit *edIrA;
    QRadioButton *optCompras, *optVentas, *optFactura;
    QPushButton *btBuscar, *btCancelar, *btCambUsuario, *btCerrar;

    void MuestraStatus();
    void btCancelarClick();
    void btBuscarClick();
    void btCambUsuarioClick();

    db::Dataset &facturas() { return *m_facturas; }

private:
    void AbreTablas();
    // Moves the register to the grid's current row.
    void sigueGrid();

    TdmMain &m_dm;
    PreguntasCaja m_preguntas;
    std::unique_ptr<db::Dataset> m_facturas, m_partidas;
    std::unique_ptr<db::DatasetModel> m_modelo, m_modeloPartidas;
};
