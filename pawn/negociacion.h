#pragma once
// Negociacion: a loan against a document (tCheqNeg), without widgets. The loan is held by the
// window until it is registered; the registration writes the cash exit, its entry on the
// negotiation account and the loan row in one transaction, the loan's number and both folios
// drawn inside it, so the cash and the loans agree or nothing was written. The cancellation
// marks both cash rows and the loan the same way, and only while the loan has no payment: its
// repayments would otherwise stay in the cash with nothing to repay.
// Database failures the routines do not expect reach the caller as db::DbError.

#include "core/datamain_preferencias.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariantMap>
#include <optional>

class QSqlQuery;
class TdmMain;

namespace Negociacion {

// Loan statuses (tCheqNeg.Status).
enum Estado { Pendiente = 0, Impreso = 1, Cancelado = 2, Pagado = 3, Vencido = 4 };
QString TextoEstado(int status);
// "Negociado" for "D", "Retenido" for any other kind.
QString TextoTipo(const QString &tipoNeg);

struct Prestamo
{
    QString tipoNeg = QStringLiteral("D");
    int numero = 0;
    QDate fecha;
    QString claveCliente;
    QString noDocto;
    int numeroBanco = 0;
    double porcComis = 0;
    bool esMensual = false;
    double prestSolic = 0;
    double valorDocto = 0;
    QDate fecIniPlazo;
    int diasPlazo = 0;
    QDate fecVenc;
    double saldoCapital = 0;
    double saldoInteres = 0;
    QString claveEmpCapt;
    int status = Pendiente;
    int folio = 0;
};

// The daily fraction of the loan's rate (PorcDiarioCalc).
double PorcDiario(const Prestamo &p);
// A new loan of today with the settings' term and its rate and due date.
Prestamo Nuevo(const Preferencias &pref, const QString &claveEmp, const QDate &hoy);
// The term rule: a term below PzoDMCheq takes the daily rate, the others the monthly one; the
// due date moves to the term's working days from the loan's date and the document's value follows.
void CambiaPlazo(Prestamo &p, int diasPlazo, const Preferencias &pref);
// The document's value from the loan, and the loan from a value typed, to tenths of a peso.
void CambiaPrestamo(Prestamo &p, double prestSolic);
void CambiaPorcentaje(Prestamo &p, double porcComis);
void CambiaValor(Prestamo &p, double valorDocto);

// A refused check: its message and the object name of the control that takes the focus.
struct Rechazo
{
    QString texto;
    QString control;
};
// The checks before a registration, in their order.
std::optional<Rechazo> ValidaDatos(TdmMain &dm, const Prestamo &p);

enum class Resultado {
    Hecho,
    Falla, // nothing was written (or changed): the database refused, or the loan changed meanwhile
};
// Registers the loan at `hora`: the exit "E" in pesos and the entry "I" on account 6, linked,
// and the loan at status 1 with its balance; `p` gets its number and the exit's folio.
Resultado Registra(TdmMain &dm, Prestamo &p, const QTime &hora);

std::optional<Prestamo> Lee(TdmMain &dm, const QString &tipoNeg, int numero);

// The first refusal of a cancellation, in order (the authorization is the window's); an empty
// text when EstaProcesada has already told why.
std::optional<QString> RevisaCancelacion(TdmMain &dm, const Prestamo &p);
// Marks both cash rows and the loan cancelled; only a registered loan without payments.
Resultado Cancela(TdmMain &dm, const QString &tipoNeg, int numero);

// The search "Ir al Folio:": the loan, or the refusal's text (empty text for an empty edit).
struct Busqueda
{
    std::optional<Prestamo> prestamo;
    QString rechazo;
};
Busqueda Busca(TdmMain &dm, const QString &texto, const QString &tipoNeg);

// The loan in words for the voucher, with the national currency's description and symbol
// ("M.N." for "MXN"); empty when it cannot be worded.
QString CantLetra(TdmMain &dm, double importe);
// The voucher's row: the loan with its customer, bank and kind, read by its key.
QVariantMap FilaComprobante(TdmMain &dm, const QString &tipoNeg, int numero);
// A row read, each column under the name given in `nombres` (PostgreSQL folds unquoted aliases
// to lower case, so the record's own names do not serve a layout).
QVariantMap Campos(const QSqlQuery &q, const QStringList &nombres);
// Prints the voucher (form 11 of this computer, or "CHNEG102.RPT"); false when a copy failed.
bool ImprimeComprobante(TdmMain &dm, const QString &tipoNeg, int numero);

// Writes the loan row to the change journal, operation 0.
void Bitacora(TdmMain &dm, const QString &tipoNeg, int numero);

} // namespace Negociacion
