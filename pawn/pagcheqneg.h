#pragma once
// TfrmPagCheqNeg: the payments of a customer's loans against documents. The list shows the
// customer's open loans with what each owes today; a payment is captured as its capital and
// interest parts, checked, and applied through PagoNegociacion in one transaction before its
// receipt prints; the last payment of a loan can be cancelled, which restores the loan.

#include "cash/peticiones.h"
#include "pawn/pagonegociacion.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmPagCheqNeg : public QDialog
{
    Q_OBJECT
public:
    // The customer search in selection-only mode; the program installs it.
    using BuscaUsuario = std::function<QString(QWidget *duenio, const QString &texto, int nivel)>;
    static BuscaUsuario &buscaUsuario();

    explicit TfrmPagCheqNeg(QWidget *parent = nullptr);
    ~TfrmPagCheqNeg() override;

    void CargaNegociaciones();
    bool ImprimeRecibo(bool primeraImpresion);

    void btNuevoClick();
    void btImprimirClick();
    void btCancelarClick();
    void btBuscaUsrClick();
    void btCambiaClick();
    // Shows `clave`'s loans (the customer chosen).
    void PonCliente(const QString &clave);

    std::optional<Negociacion::Prestamo> PrestamoActual() const;
    // The payment chosen in the payments grid (0 when none).
    int PosicionActual() const;
    bool Capturando() const { return FCapturando; }

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();

    QLabel *txUsuario, *txFolio, *txFecha, *txImporte, *txComision, *txDiasPlazo, *txFecVenc, *txDias, *txSaldoCap,
        *txNuevoInt, *txSaldoInt, *txTotInt, *pnVencido;
    QLineEdit *edBuscaUsr, *edAbonoCapital, *edAbonoInteres;
    QPushButton *btBuscaUsr;
    QTableView *grdNegs, *grdPagos;
    QPushButton *btNuevo, *btImprimir, *btCancelar, *btCerrar, *btCambia;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void creaControles();
    void muestraPrestamo();
    void cargaPagos();
    void aplica();
    void reimprime(int posicion);
    void terminaCaptura();

    QString FCliente;
    std::unique_ptr<db::Dataset> FNegs, FPagos;
    db::DatasetModel *FModeloNegs = nullptr, *FModeloPagos = nullptr;
    bool FCapturando = false;
};
