#pragma once
// PagoEmpeno: a payment on a pawn ticket, without widgets. What the ticket owes today comes
// from InteresEmpeno::Calcula; the checks and the split between interest and capital are
// worked in cents; the payment, its cash entries, the ticket's new balances and the items'
// costs are written in one transaction with the payment's number and every folio drawn
// inside it. The ticket is changed only while its balances, due date and status are those
// the payment was worked from, so two tills paying one ticket at once give one payment and
// a refusal. Only the ticket's last payment is cancelled, and that restores the ticket.
// Database failures the routines do not expect reach the caller as db::DbError.

#include "pawn/interesempeno.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>
#include <variant>

class TdmMain;

namespace PagoEmpeno {

// The ticket as a payment reads it.
struct Boleta
{
    int numero = 0;
    int status = 0;
    QDate fecha, fecIniPlazo, fecVenc;
    double saldoCapital = 0, saldoInteres = 0, porcComis = 0;
    bool esMensual = false;
    QString claveGrupo, claveCliente;
};
std::optional<Boleta> Lee(TdmMain &dm, int numero);
// True when the ticket has a payment not cancelled (other than `excepto`).
bool TienePagos(TdmMain &dm, int numero, int excepto = 0);
// The figures of the ticket today.
InteresEmpeno::Calculo Calcula(TdmMain &dm, const Boleta &b, const QDate &hoy);

// How an amount is applied.
struct Reparto
{
    double importe = 0, descuento = 0;
    double interes = 0, capital = 0; // the interest part includes the discount
    double interesQueda = 0;         // interest left owed
    QDate nuevoVenc;                 // the due date after the payment (the old one for a settlement)
    bool liquida = false;
    bool soloInteresExacto = false; // interest only, and exactly the interest due
    int diasTransc = 0;
};
// Steps 3 to 7 of applying an amount: its refusal text, or the split.
std::variant<Reparto, QString> Reparte(const Boleta &b, const InteresEmpeno::Calculo &c, bool otrosPagos,
                                       const Preferencias &pref, double importe, const QDate &hoy);
// The confirmation's text for a split.
QString TextoConfirmacion(const Boleta &b, const Reparto &r);

enum class Resultado {
    Hecho,
    Falla, // nothing was written: the database refused, or the ticket changed meanwhile
};

struct Aplicado
{
    int posicion = 0;
    int folioInteres = 0, folioBonif = 0, folioCapital = 0;
};
// Applies the split to the ticket read as `b`, dated `hoy` at `hora`.
Resultado Aplica(TdmMain &dm, const Boleta &b, const Reparto &r, const QDate &hoy, const QTime &hora, Aplicado &out);

// The first refusal of cancelling payment `posicion` (the authorization is the window's).
std::optional<QString> RevisaCancelacion(TdmMain &dm, int posicion);
// Cancels the payment, its cash rows, and restores the ticket; only while it is the ticket's
// last payment not cancelled.
Resultado Cancela(TdmMain &dm, int posicion, const QDate &hoy);

} // namespace PagoEmpeno
