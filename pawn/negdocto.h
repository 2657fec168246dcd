#pragma once
// TfrmNegDocto: the loans against documents of the active company. The grid lists the loans
// not yet processed; a new loan is held by the window until "&Imprimir" registers it through
// Negociacion (one transaction with its cash exit and complement) and prints its voucher; the
// same button reprints a registered loan, and "Cancelar" cancels one without payments.

#include "cash/peticiones.h"
#include "pawn/negociacion.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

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

class TfrmNegDocto : public QDialog
{
    Q_OBJECT
public:
    // The customer search in selection-only mode (the customer files' BuscaUsuario): the key
    // chosen, empty when none. The program installs it.
    using BuscaUsuario = std::function<QString(QWidget *duenio, const QString &texto, int nivel)>;
    static BuscaUsuario &buscaUsuario();

    explicit TfrmNegDocto(QWidget *parent = nullptr);
    ~TfrmNegDocto() override;

    bool ValidaDatos();
    bool ImprimeComprobante(bool primeraImpresion);
    void MuestraStatus();

    void btNuevoClick();
    void btImprimirClick();
    void btCancelarClick();
    void btBuscarClick();
    void btBuscaUsrClick();
    void btCambiaClick();

    // The loan shown: the one being captured, else the grid's current one.
    std::optional<Negociacion::Prestamo> Actual() const;
    bool Insertando() const { return FNuevo.has_value(); }

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();

    QTableView *grdNegs;
    QLineEdit *edBuscaFolio;
    QPushButton *btBuscar;
    QRadioButton *rbBuscNeg, *rbBuscRet;
    QLabel *txFolio, *txStatus, *txNombre, *txIdent, *txDireccion, *txColonia, *txCiudad, *txTelefono, *txTipoComis,
        *txFecVenc;
    QLineEdit *edFecha, *edBuscaUsr, *edPrestSolic, *edDiasPlazo, *edPorcComis, *edNoDocto, *edValorDocto;
    QRadioButton *rbNegociado, *rbRetenido;
    QPushButton *btFecha, *btBuscaUsr, *btQuitaUsr, *btBancos;
    QComboBox *cbBancos;
    QWidget *pnDatos;
    QPushButton *btNuevo, *btImprimir, *btCancelar, *btCerrar, *btCambia;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void creaRejilla();
    void creaDatos();
    void creaBotones();
    void cargaBancos();
    void recarga(const QString &tipoNeg = {}, int numero = 0);
    void muestraDatos(const Negociacion::Prestamo &p);
    void muestraCliente(const QString &clave);
    void tomaImportes(QObject *origen);
    void registra();
    void reimprime(const Negociacion::Prestamo &p);

    std::unique_ptr<db::Dataset> FNegs;
    db::DatasetModel *FModelo = nullptr;
    std::optional<Negociacion::Prestamo> FNuevo;
    // Keeps the loan and the document value from updating each other in turn.
    bool FCalculando = false;
};
