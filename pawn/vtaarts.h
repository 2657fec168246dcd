#pragma once
// TfrmVtaArts: the remate and remission documents of the active company, their header, lines
// and prices, and their apply and cancellation through VentaArts; the articles come from the
// sale stock through TfrmArtsRemate.

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmVtaArts : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmVtaArts(QWidget *parent = nullptr);
    ~TfrmVtaArts() override;

    void btNuevoClick();
    void btActualizaClick();
    void btCancelarClick();
    void btBuscarUsuarioClick();
    void btSelArticuloClick();
    void btGrabaArticuloClick();
    void btBorraArticuloClick();
    void btBuscarClick();
    void btImprReciboClick();
    void btImprimeClick();
    // The document on the cursor; 0 when none.
    int FolioActual() const;

    QTableView *grdDocumentos, *grdLineas;
    QLabel *lbFolio, *lbTotCosto, *lbTotImporte, *lbUsuario, *pnStatus;
    QLineEdit *edFecha, *edCliente, *edArticulo, *edPrecio, *edBusca;
    QRadioButton *rbRemate, *rbRemision;
    QPushButton *btBuscarUsuario, *btPublico, *btSelArticulo, *btGrabaArticulo, *btBorraArticulo, *btNuevo,
        *btActualiza, *btImprRecibo, *btImprime, *btCancelar, *btBuscar, *btCerrar;
    db::DatasetModel *modeloDocumentos() const { return m_modeloDocumentos; }
    db::DatasetModel *modeloLineas() const { return m_modeloLineas; }

protected:
    void changeEvent(QEvent *evento) override;

private:
    void creaTablas();
    void muestraDocumento();
    void recarga(int folio);
    void avisa(const QStringList &textos);

    std::unique_ptr<db::Dataset> m_documentos, m_lineas;
    db::DatasetModel *m_modeloDocumentos = nullptr, *m_modeloLineas = nullptr;
};
