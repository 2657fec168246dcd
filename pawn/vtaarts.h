#pragma once
// TfrmVtaArts: the remate and remission documents of the active company, their header, lines
// and prices, and their apply and cancellation through VentaArts; the articles come from the
// sale stock through TfrmArtsRemate. A remate's price is typed in its line's cell, or in the
// price box and posted with "Grab. &Artic"; either way the price rule decides.

#include "cash/peticiones.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class PrecioEnCelda;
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
    void btFechaClick();
    void btCambUsuarioClick();
    // The document on the cursor; 0 when none.
    int FolioActual() const;

    QTableView *grdDocumentos, *grdLineas;
    QLabel *lbFolio, *lbTotCosto, *lbTotImporte, *lbUsuario, *pnStatus;
    QLineEdit *edFecha, *edCliente, *edArticulo, *edPrecio, *edBusca;
    QRadioButton *rbRemate, *rbRemision;
    QPushButton *btBuscarUsuario, *btPublico, *btSelArticulo, *btGrabaArticulo, *btBorraArticulo, *btNuevo,
        *btActualiza, *btImprRecibo, *btImprime, *btCancelar, *btBuscar, *btCerrar, *btFecha, *btCambUsuario;
    // The login of the change of person and the calendar of the date (tests answer them).
    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();
    db::DatasetModel *modeloDocumentos() const { return m_modeloDocumentos; }
    db::DatasetModel *modeloLineas() const { return m_modeloLineas; }

protected:
    void changeEvent(QEvent *evento) override;

private:
    void creaTablas();
    void muestraDocumento();
    void recarga(int folio);
    void avisa(const QStringList &textos);
    // The price typed for line `partida` of document `folio`, through the price rule.
    void grabaPrecio(int folio, int partida, const QString &texto);

    std::unique_ptr<db::Dataset> m_documentos, m_lineas;
    db::DatasetModel *m_modeloDocumentos = nullptr, *m_modeloLineas = nullptr;
    PrecioEnCelda *m_precios = nullptr;
    bool m_preciosEditables = false, m_remision = false;
};
