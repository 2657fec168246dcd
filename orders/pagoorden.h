#pragma once
// PagoOrden: the payment of a transfer order in cash, the cancellation of that payment and
// the receipt's data, without widgets. A payment is the exit of the order's currency at the
// stock's cost, its counterpart entry on the transfer companies' currency, the company's
// ledger row, the order marked paid and, when the amount is relevant, the compliance alert:
// all written in one transaction while this computer holds the stock work table, so two
// tills never pay one order twice and a failure leaves nothing. A cancellation undoes them
// the same way. The texts the order window shows for each step are built here too.

#include "orders/pagoordenes.h"
#include "orders/registroordenes.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariantMap>
#include <functional>
#include <optional>

class TdmMain;

namespace PagoOrden {

// The transfer companies' account row among the currencies.
constexpr int DivisaEnvios = 3;
inline const QString TipoSalida = QStringLiteral("E");
inline const QString TipoEntrada = QStringLiteral("I");

// ---- the texts of the payment's steps (B the beneficiary's full name) ----
// An order already paid or cancelled; empty when it may be paid.
QString RechazoEstado(const RegistroOrdenes::Orden &o, const QString &beneficiario);
// The payment date: the order's date, or today when that is later. The refusal of an order
// dated after today, of a payment day not worked or already closed; empty when it may be paid.
QDate FechaPago(const RegistroOrdenes::Orden &o, const QDate &hoy);
QString RechazoFecha(TdmMain &dm, const RegistroOrdenes::Orden &o, const QDate &hoy);
// The notice of a screening result other than 0 (an error code included).
QString TextoCribado(int codigo, const QString &beneficiario, const QString &motivo, const QString &nombRFC);
// The question asked before paying a blocked order, and the refusal of an authorizer.
QString PreguntaBloqueada(const RegistroOrdenes::Orden &o, const QString &beneficiario, int nivel);
QString RechazoBloqueada();

// The dollar equivalent of an amount (TfrmOrdenes.CalculaEquivalente): the amount itself in
// dollars, else divided by the dollar rate, 0 without a rate.
double Equivalente(const PagoOrdenes::Apertura &a, int divisa, double cantidad);

// What the dollar equivalent raises: the identification reminder, the relevant-operation
// notice and the alert's text; each empty when it does not apply.
struct Avisos
{
    QString recordatorio;
    QString relevante;
    QString alerta;
};
Avisos AvisosDe(const PagoOrdenes::Apertura &a, int divisa, double equivalente, const QString &beneficiario);

// ---- the payment ----
struct Pago
{
    QDate fecha; // P
    QTime hora;  // T
    QString concepto;
    QString nombreCompania;
    QString alerta; // the alert's text when the payment is relevant, else empty
};

enum class Resultado {
    Pagada,
    Ocupada,        // another computer holds the stock work table
    SinExistencias, // not enough of the currency
    BaseOcupada,    // a row could not be written
    YaNoPendiente   // another till paid or cancelled it meanwhile
};

struct Hecho
{
    Resultado resultado = Resultado::BaseOcupada;
    int folioSalida = -1;
    int folioEntrada = -1;
    double cotizacion = 1;
    double importe = 0; // V, the pesos paid
    int noRelevan = -1; // the alert written, -1 when none
};

// Pays the order as `pago` says; `avance` is told each step. Nothing is written unless the
// result is Pagada; the change journal is written after the commit.
Hecho Paga(TdmMain &dm, const RegistroOrdenes::Orden &o, const Pago &pago,
           const std::function<void(const QString &)> &avance = {});
// The message of a result other than Pagada, and the one of a payment made.
QString TextoResultado(Resultado r, const QString &nombreDivisa);
QString TextoPagada(const QString &nombreDivisa);

// Test seam: runs inside the payment's transaction just before the alert row.
extern std::function<void()> antesDeAlerta;

// ---- the cancellation ----
// The exits the payment made: every link row of the order and its own exit.
QList<int> FoliosSalida(TdmMain &dm, const RegistroOrdenes::Orden &o);
// Cancels every exit of the payment with its entry and ledger row, returns the order to
// pending and deletes its alerts not yet reported, in one transaction. The count of exits
// and ledger rows cancelled; nothing when the order was no longer paid as `o` says (then
// nothing changed). Throws db::DbError (nothing changed either).
std::optional<int> CancelaPago(TdmMain &dm, const RegistroOrdenes::Orden &o);
QString PreguntaCancelar(const RegistroOrdenes::Orden &o, const QString &beneficiario);
QString TextoCancelada(int cuenta); // empty for 0

// ---- the receipt ----
// The order's row as the receipt shows it, read with bound values. Throws db::DbError.
QVariantMap FilaComprobante(TdmMain &dm, const RegistroOrdenes::Clave &clave);
QString PreguntaReimpresion(const RegistroOrdenes::Orden &o);
// Marks the receipt printed and journals the order. Throws db::DbError.
void MarcaImpreso(TdmMain &dm, const RegistroOrdenes::Clave &clave);

// The name of a currency and of a company, for the messages.
QString NombreDivisa(TdmMain &dm, int divisa);
QString NombreCompania(TdmMain &dm, int numeroBanco);

} // namespace PagoOrden
