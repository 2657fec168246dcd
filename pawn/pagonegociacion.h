#pragma once
// PagoNegociacion: a payment of capital and interest on a loan against a document, without
// widgets. The interest accrues on the capital balance over the working days since the start
// of the running period, rounded up to the half peso; the checks and the settlement are worked
// in cents. The cash entries, the payment and the loan's new balances are written in one
// transaction with the payment's number and every folio drawn inside it, and the loan is
// changed only while its balances, period start and status are those the payment was worked
// from, so two tills paying one loan at once give one payment and a refusal. Only the loan's
// last payment is cancelled, and that restores the loan as it was before it.
// Database failures the routines do not expect reach the caller as db::DbError.

#include "pawn/negociacion.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariantMap>
#include <optional>
#include <variant>

class TdmMain;

namespace PagoNegociacion {

using Negociacion::Prestamo;

// What the loan owes today.
struct Calculo
{
    int DiasTransc = 0;
    double InteresDiario = 0;
    QString MensualTxt;
    double NewInteres = 0; // accrued since FecIniPlazo, to the half peso
    double TotIntereses = 0;
    double MaxPago = 0;
};
Calculo Calcula(const Prestamo &p, const QDate &hoy);

// The first refusal of starting a payment; `cierra` when the window then closes.
struct Rechazo
{
    QString texto;
    bool cierra = false;
};
std::optional<Rechazo> RevisaNuevo(TdmMain &dm, const Prestamo *p, bool capturando, const QDate &hoy);

// A payment checked: its total, the loan's interest and debt today, the new due date and the
// days of interest the interest part covers.
struct Aplicacion
{
    double capital = 0, interes = 0, total = 0;
    double totIntereses = 0, deuda = 0;
    QDate nuevoVenc;
    int dias = 0;
    bool liquida = false;
    int diasTransc = 0;
};
// Steps 2 to 6 of applying: the refusal's text, or the payment.
std::variant<Aplicacion, QString> Revisa(const Prestamo &p, const Calculo &c, double abonoCapital, double abonoInteres,
                                         const QDate &hoy);
QString TextoConfirmacion(const Prestamo &p, const Aplicacion &a);

enum class Resultado {
    Hecho,
    Falla, // nothing was written: the database refused, or the loan changed meanwhile
};
struct Aplicado
{
    int posicion = 0;
    int folioCapital = 0, folioInteres = 0;
};
// Writes the payment on the loan read as `p`, dated `hoy` at `hora`.
Resultado Aplica(TdmMain &dm, const Prestamo &p, const Aplicacion &a, const QDate &hoy, const QTime &hora,
                 Aplicado &out);
// "Se generó correctamente la Entrada en Caja." or, with both entries, its plural.
QString TextoHecho(const Aplicado &a);

// A payment row as the window and the cancellation read it.
struct Pago
{
    QString tipoNeg;
    int posicion = 0, numero = 0;
    QDate fecha;
    double abonoCapital = 0, abonoInteres = 0;
    bool impreso = false, cancelado = false;
};
std::optional<Pago> LeePago(TdmMain &dm, const QString &tipoNeg, int posicion);

// The first refusal of cancelling payment `posicion` (the authorization is the window's).
std::optional<QString> RevisaCancelacion(TdmMain &dm, const QString &tipoNeg, int posicion, bool capturando);
// Cancels the payment and its cash rows and restores the loan; only while it is the loan's
// last payment not cancelled.
Resultado Cancela(TdmMain &dm, const QString &tipoNeg, int posicion, const QDate &hoy);

// The receipt's row (the payment with its loan and customer) and its printing (form 12 of
// this computer, or "RPNEG102.RPT"); false when a copy failed.
QVariantMap FilaRecibo(TdmMain &dm, const QString &tipoNeg, int posicion);
bool ImprimeRecibo(TdmMain &dm, const QString &tipoNeg, int posicion);
// The receipt's and the payment reports' tax values: DesglosarIva, NombIVA and ValIva.
QList<QPair<QString, QVariant>> ValoresIva(TdmMain &dm);

// Writes the loan, then the payment, to the change journal, operation 0.
void Bitacora(TdmMain &dm, const QString &tipoNeg, int numero, int posicion);

} // namespace PagoNegociacion
