#pragma once
// TfrmCompCaja: "Compras de Divisas", the cashier's window for buying foreign currency,
// documents and products against pesos. It lists the purchases of the open days, captures a
// new one from the keyboard with quantity, rate and amount kept in step, names its customer
// (screened against the lists at the pick) and offers the side actions of the row. The rules
// live in CapturaCompra; the window shows them and moves the focus. With the sale's texts it is
// also the sale window's body (TfrmVentCaja).

#include "till/capturacompra.h"
#include "till/registracompra.h"
#include "till/relmovto.h"
#include "till/validacompra.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class Marquesina;

namespace db {
class DatasetModel;
}

class TfrmCompCaja : public QWidget
{
    Q_OBJECT
public:
    // The dialogs and windows of other units the window opens; the program's by default, a
    // test's in their place.
    struct Dialogos
    {
        // TfrmBuscClte.BuscaUsuario with select, new and edit allowed, delete not, the chosen
        // customer registered centrally: the key (empty when none) and the central person number.
        std::function<QString(QWidget *duenio, const QString &texto, int nivel, int &persona)> buscaUsuario;
        // TfrmRelCltes.SeleccionaRelacionado in select mode: the related key, empty when none.
        std::function<QString(const QString &clave, bool personaMoral)> seleccionaRelacionado;
        // TfrmInfoClte.MuestraInformacion in the mode of the date's month.
        std::function<void(const QString &clave, const QDate &fecha)> informacionCliente;
        // TfrmDesgDivisa.PideDesglose: the total counted (0 when given up).
        std::function<double(int divisa, double importe, bool recibiendo, bool nuevo, const QString &tipo,
                             const QString &nombreDivisa)>
            desglose;
        // TfrmAcceso.PideAcceso: true and the person's key, level and name on a good login.
        std::function<bool(QString &clave, int &nivel, QString &nombre)> acceso;
        // TfrmCalendar on the date given: the date chosen, nothing when cancelled.
        std::function<std::optional<QDate>(const QDate &inicial)> calendario;
        // TfrmCompany, modal.
        std::function<void(QWidget *duenio)> bancos;
        // TfrmPagares on the operation.
        std::function<void(int folio, const QString &tipo, const QString &claveCliente)> pagares;
        // TfrmRelMovto.RegistraFormaPago in purchase mode: 1 generated, -1 cancelled, 0 nothing;
        // `liga` writes the operation's link inside the transaction of the change.
        std::function<int(int folio, const QString &tipo, const LigaFormaPago &liga)> formaPago;
        // The main window's message 1026 (the day's rates for levels 0 and 1).
        std::function<void()> pideCotizaciones;

        static Dialogos delPrograma();
    };

    explicit TfrmCompCaja(QWidget *parent = nullptr);
    ~TfrmCompCaja() override;

    const TextosOperacion &textos;

    Dialogos dialogos = Dialogos::delPrograma();
    // The day a new purchase starts from; today by default.
    std::function<QDate()> hoy = [] { return QDate::currentDate(); };
    // The authorizations and the typed reasons the rules ask; the program's dialogs by default.
    PreguntasCaja preguntas = PreguntasCaja::delPrograma();
    // Replaces the save of a new purchase once its checks passed (RegistraCompra by default).
    std::function<void()> registra;

    CapturaCompra captura;

    // ---- the window's routines and handlers, callable from tests as from the controls ----
    // The show's steps; false when the window closes itself (no currency, no official rate).
    bool Abre();
    void ActualizaDivisas();
    void PideDesgloseDiferido();
    void PonEstado();
    void AbreMovimientos();
    void btNuevoClick();
    void btImprimeClick();
    // Steps 9 to 16 of a new purchase whose checks passed.
    void registraNueva();
    void btBuscarClick();
    void btCalendarioClick();
    void cbDivisaClick(int indice);
    void btClientesClick();
    void btQuitaClienteClick();
    void btInfoClteClick();
    void btDesgClick();
    void btDesgImporteClick();
    void btPagoClick();
    void btCancelarClick();
    void btInfoDoctoClick();
    void btCambUsuarioClick();
    void btBancoClick();
    void btCancelaInsercionClick();
    // Leaving the date edit while capturing: false when the date was not a working day.
    bool edFechaExit();

    QString Estado() const;
    QString TextoCotizaciones() const;

    QLabel *pnBanner, *lbFolio, *txFolio, *lbFecha, *pnEstado, *txCveEmp, *lbDivisa, *lbCantidad, *lbCotizacion,
        *lbImporte, *txImporte, *lbRecibido, *lbCambio, *txCambio, *lbObs, *lbNumDocto, *lbTipoDocto, *lbRemitente,
        *lbCuenta, *lbPorcComis, *lbCantComis, *lbAPagar, *txAPagar, *lbNombre, *txIdentYNomb, *lbMayor, *lbIrA;
    QLineEdit *edFolioBusc, *edFecha, *edCantidad, *edCotizacion, *edImporte, *edRecibido, *edObservaciones,
        *edNumCheque, *edRemitente, *edCuenta, *edPorcComis, *edCantComis, *edBuscaClte;
    QComboBox *cbDivisa, *cbTipoDocto, *cbBanco;
    QPushButton *btBuscar, *btCalendario, *btDesg, *btDesgImporte, *btBanco, *btQuitaCliente, *btClientes, *btInfoClte,
        *btNuevo, *btImprime, *btCancela, *btPago, *btInfoDocto, *btCambUsuario, *btCerrar;
    QToolButton *btPrimero, *btAnterior, *btSiguiente, *btUltimo, *btCancelaNav;
    QTableView *grdMovtos;
    QWidget *pnLista, *pnIrA, *pnDatos;
    QGroupBox *gbUsuario;
    Marquesina *txCotizaciones;

protected:
    // The window of a purchase or, with the sale's texts, its twin for a sale.
    TfrmCompCaja(const TextosOperacion &textos, QWidget *parent);
    bool esVenta() const { return textos.esVenta(); }
    // The choice of the documents a sale hands over (the quantity breakdown of a document
    // currency); a purchase has none.
    virtual void eligeDocumentos() {}
    // The return to the purchase window after a sale: armed after a new sale saved and
    // printed, disarmed when a new one starts, before the form of payment and at closing.
    virtual void regresoACompra(bool armar) { Q_UNUSED(armar); }
    // What the save of a new operation adds of its own (the documents a sale relates).
    virtual void preparaRegistro(RegistraCompra &registro) { Q_UNUSED(registro); }

    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void changeEvent(QEvent *evento) override;

private:
    void creaControles();
    void creaDatos(QWidget *area);
    void creaBotones(QWidget *barra);
    void llenaListas();
    void muestraRenglon(QWidget *excepto = nullptr);
    void vaA(int fila);
    void alCambiarFila();
    bool tecla(QWidget *campo, QKeyEvent *evento);
    void enfoca(std::initializer_list<QWidget *> candidatos);
    // The list read again after a save, standing on the saved row.
    void muestraGrabada();
    void imprimeDesdeTeclado();
    void aviso(const QString &texto);
    bool usable(const QWidget *w) const;
    bool capturaPermitida() const;
    void ajustaCotizacion();
    void capturaNumero(QLineEdit *edit);
    void capturaTexto(QLineEdit *edit);
    void muestraBarra();

    std::unique_ptr<db::DatasetModel> m_modelo;
    bool m_abierta = false;
    bool m_mostrando = false;
    bool m_cerrando = false;
};

// The purchase window while it exists; null otherwise.
TfrmCompCaja *frmCompCaja();
