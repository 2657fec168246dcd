#pragma once
// TfrmChqCamb: "Cambio de Cheques con Comisión". The grid lists the active company's exchanges
// not yet taken by a day close; a new exchange is held by the window until "&Imprimir" registers
// it through CambioCheque (its exit, entries and row in one transaction) and prints its receipt.
// The same button reprints a registered exchange; the other buttons cancel it, mark it collected
// and undo a collection, each through CambioCheque's checks and writes.

#include "cash/peticiones.h"
#include "pawn/cambiocheque.h"

#include <QDialog>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TdmMain;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmChqCamb : public QDialog
{
    Q_OBJECT
public:
    // The customer search with select, new and edit (the customer files' BuscaUsuario): the key
    // chosen, empty when none. The program installs it.
    using BuscaUsuario = std::function<QString(QWidget *duenio, const QString &texto)>;
    static BuscaUsuario &buscaUsuario();

    explicit TfrmChqCamb(QWidget *parent = nullptr);
    ~TfrmChqCamb() override;

    bool ValidaDatos();
    bool ImprimeRecibo(bool primera);
    void MuestraStatus();
    void MuestraFotos();

    void btNuevoClick();
    void btImprimirClick();
    void btCancelarClick();
    void btMarcarClick();
    void btCancCobroClick();
    void btBuscarClick();
    void btBuscaUsrClick();
    void btQuitaUsrClick();
    void btCambiaClick();

    // The exchange shown: the one being captured, else the grid's current one.
    std::optional<CambioCheque::Cambio> Actual() const;
    bool Insertando() const { return FNuevo.has_value(); }
    db::DatasetModel *modelo() const { return FModelo; }

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();

    QTableView *grdCambios;
    QLineEdit *edBuscaFolio;
    QPushButton *btBuscar;
    QWidget *pnDatos;
    QLabel *txFolio, *txStatus, *txCantidadPagar;
    QLineEdit *edFecha, *edValorDocto, *edPorcComis, *edCantComis, *edNoDocto, *edBeneficiario, *edBuscaUsr;
    QComboBox *cbTipoDocto, *cbBancos;
    QPushButton *btFecha, *btBancos, *btBuscaUsr, *btQuitaUsr;
    QLabel *txNombre, *txIdent, *txDireccion, *txColonia, *txCiudad, *txTelefono, *lbRFC, *txRFC, *imgFoto, *imgFirma;
    QPushButton *btNuevo, *btImprimir, *btCancelar, *btMarcar, *btCancCobro, *btCerrar, *btCambia;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void creaRejilla();
    void creaDatos();
    void creaBotones();
    void creaRecorrido();
    void cargaTipos();
    void cargaBancos();
    void recarga(int numero = 0);
    void muestraDatos(const CambioCheque::Cambio &c);
    void muestraImportes(const CambioCheque::Cambio &c, const QLineEdit *tecleado);
    void muestraCliente(const QString &clave);
    void muestraFotos(const QString &clave);
    void tomaImporte(QLineEdit *origen);
    // True when the exchange was registered.
    bool registra();
    void reimprime(const CambioCheque::Cambio &c);
    // The control's level admits the current person.
    bool admite(const QWidget *control) const;
    void recuerdaNivel();
    using Revision = std::optional<QString> (*)(TdmMain &, const CambioCheque::Cambio &);
    // After a write of the exchange: journaled and `aviso` shown; when the write found the row
    // changed meanwhile, the refusal it has now (or the database message).
    void concluye(int numero, bool escrito, Revision revisa, const QString &aviso);
    // A mark as collected or its undo: the refusals in order, then the write.
    void cambiaCobro(const QString &sinFilas, Revision revisa, bool (*escribe)(TdmMain &, int), const QString &aviso);

    std::unique_ptr<db::Dataset> FCambios;
    db::DatasetModel *FModelo = nullptr;
    std::optional<CambioCheque::Cambio> FNuevo;
    QList<CambioCheque::TipoDocto> FTipos;
    bool FMostrada = false;
    // The governed controls the person's level shuts.
    QSet<const QWidget *> FVedados;
};
