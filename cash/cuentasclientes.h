#pragma once
// The customers' current accounts ("Usuarios Diversos"): an entry of tIngEgrCltes is a
// charge (the customer takes cash and owes it) or a credit (the customer hands cash in).
// Applying one writes the till's cash movement, its counterpart on the customer's group, the
// entry with its folio and the customer's mark in one transaction, so a failure or a retry
// never leaves cash moved without its entry; cancelling marks the entry and both movements in
// another. The window decides the steps the person sees; every write of the entries goes
// through here.

#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

class TdmMain;
namespace db {
class Filter;
}

namespace CuentasClientes {

// The system concept of the customers' accounts and its text when the concept is missing.
inline const QString kConcepto = QStringLiteral("10009");
inline const QString kConceptoOmision = QStringLiteral("Usuarios Diversos");
// The general public has no account.
inline const QString kPublicoGeneral = QStringLiteral("10000000");

struct Entrada
{
    int folio = 0; // 0 until applied
    QString claveCliente;
    QString tipo = QStringLiteral("E"); // "E" charge, "I" credit
    QDate fecha;
    double cantidad = 0;
    double cotizacion = 1;
    QString concepto; // the observations typed
    bool sistema = false;
    bool cancelado = false;
    bool aplicado = false;
    int folMovto = -1;
    QString tipoMovto;
    QString claveEmp;

    // Cantidad × Cotizacion to the cent, as every account reads it.
    double importe() const;
};

// "Cargo A Cltes. Diversos" for a charge, "Abono A Cltes. Diversos" for a credit.
QString TipoTxt(const QString &tipo);

struct Cliente
{
    QString clave, ident, nombre, paterno, materno;
    int grupo = 0; // NumeroDivisa: the customer's group, 0 when none
    int mesUltCierre = 0, yearUltCierre = 0;
    // "(" Ident ") " Nombre " " ApellidoPaterno " " ApellidoMaterno.
    QString descripcion() const;
};
// The active company's customer `clave`; nothing when there is none. Throws db::DbError.
std::optional<Cliente> LeeCliente(TdmMain &dm, const QString &clave);
// The first customer of the active company's catalogue in key order, the general public left
// out; nothing when there is none. Throws db::DbError.
std::optional<Cliente> PrimerCliente(TdmMain &dm);

// The day after the last day close; the start of operations when nothing is closed; today
// when neither is set. Throws db::DbError.
QDate PrimerDiaAbierto(TdmMain &dm);
// The entries the window lists for a customer: the active company's, not processed by a
// monthly close, and not applied or applied on an open day.
db::Filter FiltroEntradas(TdmMain &dm, const QString &claveCliente);

// A refusal of the apply: its text, whether it is the internal-control notice (else a plain
// message box) and the field the focus goes back to.
struct Rechazo
{
    enum class Foco { Nuevo, Cantidad, Fecha, Ninguno };
    QString texto;
    bool aviso = true;
    Foco foco = Foco::Ninguno;
    bool vacio() const { return texto.isEmpty(); }
};
// Steps 1 to 5 of the apply: applied, cancelled, the amount, the date against the company's
// dates, and the month the customer already closed. Throws db::DbError.
Rechazo RechazoAplicar(TdmMain &dm, const Entrada &e, const Cliente &c);

// The message of an apply that could not be written.
QString FallaAplicar();

// Writes the entry (given its folio), its cash movement on currency 0 and the counterpart on
// the customer's group, linked both ways, and marks the customer as one with an account, all
// in one transaction; `hora` is the movements' time. True with `e` applied and its folio; false
// when nothing could be written (the reason logged). `avance` hears the name of each step.
bool Aplica(TdmMain &dm, Entrada &e, const Cliente &c, const QTime &hora,
            const std::function<void(const QString &)> &avance = {});

// The active company's entry `folio`; nothing when there is none. Throws db::DbError.
std::optional<Entrada> Lee(TdmMain &dm, int folio);

// Steps 3 and 4 of a cancellation: already cancelled, written by the system, of a closed day.
// Whether the text goes in the notice is told by `aviso`. Throws db::DbError.
Rechazo RechazoCancelar(TdmMain &dm, const Entrada &e);

// Marks the entry, its cash movement and that movement's complement cancelled with the reason
// (40 characters) in one transaction; `avance` hears the name of each step. Throws db::DbError.
void Cancela(TdmMain &dm, const Entrada &e, const QString &motivo,
             const std::function<void(const QString &)> &avance = {});

// A lone entry the system writes for a customer without a cash movement of its own (a
// reception or a remission of articles, a payment to a consignor): FolMovto -1, applied on
// `fecha`, concept 10009 with `concepto` as its text, and the customer marked as one with an
// account. Its folio, the company's last plus one, is drawn inside the caller's transaction
// (refused without one), so the entry goes or stays with the caller's rows. Returns the
// folio. Throws db::DbError.
int GrabaEntradaSistema(TdmMain &dm, const QString &claveCliente, const QString &tipo, const QDate &fecha,
                        double cantidad, const QString &concepto);
// The change journal of such an entry and its customer, once the caller has committed.
void AnotaEntradaSistema(TdmMain &dm, int folio, const QString &claveCliente);

// The entry's voucher: this computer's form 5 or "RCLTE100.RPT". True when every copy printed.
bool ImprimeComprobante(TdmMain &dm, const Entrada &e, const QString &empresa);

} // namespace CuentasClientes
