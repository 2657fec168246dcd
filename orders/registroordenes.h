#pragma once
// The transfer orders the companies send the house to pay (tOrdenes): a new order's values,
// its status, who may change it by hand, the checks of a save the person starts, the
// refusals of a deletion and a block, and the writes with their journal lines. The order
// window calls these; the payment of an order works on the same rows.

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

class TdmMain;

namespace RegistroOrdenes {

struct Orden
{
    int numEmp = 0;
    QString codigo;
    QString claveCliente;
    int numeroBanco = -1;
    QDate fecha;
    int numeroDivisa = 0;
    double cantidad = 0;
    QString remitente;
    bool pagado = false;
    bool impreso = false;
    bool cancelado = false;
    bool procesado = false;
    bool bloqueada = false;
    QString cdOrigen;
    QString cdDestino;
    QString observaciones;
    QDate fecPago;
    QTime horaPago;
    QString claveEmpCapt;
    QString claveEmpPag;
    QString idSecuencia;
    QString idOrdenPago;
    double importe = 0;
    QString tipoEgr;
    int folioEgr = -1;
};

// An order's key.
struct Clave
{
    int numEmp = 0;
    int numeroBanco = -1;
    QString codigo;
};
Clave ClaveDe(const Orden &o);

// A new order of the active company: today, in pesos, payable in the company's city, captured
// by the person logged in.
Orden Nueva(TdmMain &dm);

// The status panel's text: "NUEVA" while it is captured, then the first of "IMPRESO",
// "CANCELADO", "PAGADO", "BLOQUEADA" its flags give, else "PEND. PAGO".
QString Estado(const Orden &o, bool nueva);

// The level the window's controls are set for: 1 when the preference CapOrdCajero is 1 (every
// person captures orders), else the person's own.
int NivelAplicado(const TdmMain &dm);
// Whether the person may change an order already saved by hand: never a cashier or a
// read-only person, whatever CapOrdCajero says.
bool PuedeEditar(const TdmMain &dm);

// What a save the person starts refuses, empty when the order may be saved, and whether the
// refusal cancels the changes (all but the missing beneficiary do). Throws db::DbError.
struct Rechazo
{
    QString texto;
    bool cancela = false;
    explicit operator bool() const { return !texto.isEmpty(); }
};
Rechazo RechazoGrabar(TdmMain &dm, const Orden &o);

// The refusal of a deletion of a paid or a blocked order; empty when it may be deleted.
QString RechazoBorrado(const Orden &o);
// The confirmation asked before deleting.
QString PreguntaBorrado(const Orden &o, const QString &beneficiario);
// The refusal of a block or unblock of a saved order; empty when it may be done.
QString RechazoBloqueo(const Orden &o, const QString &beneficiario);
QString PreguntaBloqueo(const Orden &o, const QString &beneficiario);

// The beneficiary's full name: first name, then each surname that is not empty, one blank apart.
QString NombreBeneficiario(TdmMain &dm, const QString &claveCliente);

// Reads an order; nothing when it is not there.
std::optional<Orden> Lee(TdmMain &dm, const Clave &clave);

// Writes the order: a new row, or the row of `anterior` (its key may change). Journals it
// afterwards unless `anota` is false (a writer inside its own transaction journals with Anota
// once that committed). Throws db::DbError (a duplicate key when the company already has that code).
void Graba(TdmMain &dm, const Orden &o, const std::optional<Clave> &anterior, bool anota = true);
// Journals the order as it stands (operation 0), for the writers that change it inside a
// transaction of their own and journal once that committed.
void Anota(TdmMain &dm, const Clave &clave);
// Journals the order, then deletes it. Throws db::DbError.
void Borra(TdmMain &dm, const Clave &clave);

} // namespace RegistroOrdenes
