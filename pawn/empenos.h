#pragma once
// TfrmEmpenos: "Recepción de Empeños", the capture of a pawn ticket (customer, group, term and
// rate, the items with their loans), its issue with the cash exit and the printed ticket, its
// reprint and its cancellation. The rules are CapturaEmpeno's and the writes BoletaEmpeno's,
// each one transaction.

#include "cash/peticiones.h"
#include "pawn/boletaempeno.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmEmpenos : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEmpenos(QWidget *parent = nullptr);
    ~TfrmEmpenos() override;

    // The customer search the program installs: the key chosen for the text typed, empty when none.
    static std::function<QString(QWidget *duenio, const QString &texto)> &buscaUsuario();
    // The article catalogue, shown modally.
    static std::function<void(QWidget *duenio)> &abreArticulos();

    void btNuevoClick();
    // True when the header was saved.
    bool btGrabarClick();
    // True when the ticket was issued or reprinted.
    bool btImprimirClick();
    void btCancelarClick();
    void btClientesClick();
    void btLimpiarClteClick();
    void btBuscarClick();
    void btAgregaArtClick();
    bool btGrabaArtClick();
    void btBorraArtClick();
    void btCambUsuarioClick();
    // The customer of the ticket being edited, with the screening's notice.
    void ponCliente(const QString &clave);
    // A change of the group, the term or the rate, as the fields do.
    void cbGrupoClick();
    void edDiasPlazoChange();
    // The item's fields as the cashier changes them.
    void cbArticuloClick();
    void edPesoPrecioChange();
    void edImporteChange();

    int numeroActual() const;
    bool editando() const { return FInsertando || FEditando; }

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();

    QTableView *grid, *grdPartidas;
    QTabWidget *paginas;
    QLineEdit *edNumero, *edFecha, *edBuscaUsuario, *edDiasPlazo, *edPorcComis, *edIrA;
    QLineEdit *edDescripcion, *edPrecioBase, *edPesoValor, *edImporte, *edPesoTotal;
    QComboBox *cbGrupo, *cbArticulo;
    QCheckBox *chkMensual;
    QLabel *lbUsuario, *lbStatus, *lbImporte, *lbAvaluo, *lbPorcDiario, *lbPComisSAvaluo, *lbInfoPrecios;
    QPushButton *btNuevo, *btGrabar, *btImprimir, *btCancelar, *btCerrar, *btCambUsuario, *btClientes, *btLimpiarClte,
        *btFecha, *btBuscar, *btAgregaArt, *btGrabaArt, *btBorraArt, *btArticulos;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void creaEncabezado(QWidget *pagina);
    void creaArticulos(QWidget *pagina);
    void llenaGrupos();
    void muestra();
    void muestraDerivados();
    void aplicaTasa();
    void recarga(int numero);
    void recargaPartidas();
    BoletaEmpeno::Encabezado leeEncabezado() const;
    double precioArticulo(const QString &campo) const;

    std::unique_ptr<db::Dataset> m_boletas, m_partidas;
    db::DatasetModel *m_modelo = nullptr, *m_modeloPartidas = nullptr;
    QString m_cliente;
    // The item whose fields are shown for a change (0: none).
    void muestraPartida();
    bool partidaEnEdicion() const { return FPartidaNueva || m_posicion > 0; }

    bool FInsertando = false, FEditando = false, FPartidaNueva = false;
    int m_posicion = 0;
};
