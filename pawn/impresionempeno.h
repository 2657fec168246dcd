#pragma once
// The pawn shop's two printed documents, both report templates on the receipt printer through
// ImpresoraRecibos::ImprimeComprobante: the ticket of an issued loan (this computer's form 9,
// else "BOLET100.RPT") and the receipt of a payment (form 10, else "RPEMP102.RPT"). Each row
// the template gets is read here with parameters; the settings go as named values. A document
// printed right after it was saved waits PausaShowRpt first; a reprint does not.

#include "cash/peticiones.h"
#include "core/datamain_preferencias.h"
#include "core/db/fieldtype.h"
#include "till/recibos.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

class TdmMain;

namespace ImpresionEmpeno {

// The discount a ticket prints: DescEmpe while the promotion of the first month (TipoBonifPromo
// -1) runs on the ticket's date, else 0 (also when FecVigProm is not a date).
// A column a template reads: its name there, its expression over the ticket `e` (and the
// tables the caller joins) and its type; money comes in pesos.
struct Columna
{
    const char *nombre;
    const char *expresion;
    db::FieldType tipo;
};
// The rows of "SELECT ... `desde` ... `resto`": the ticket's and company's columns every pawn
// document shows, its customer's (with NombreCliente, the full name) and `propias`. `desde`
// names tEmpenos as e; the customer, the group and the company are joined here.
QList<QVariantMap> LeeFilas(TdmMain &dm, const QList<Columna> &propias, const QString &desde, const QString &resto,
                            const QVariantList &parametros, const QString &tabla);

int DescBonif(const Preferencias &pref, const QDate &fechaBoleta);

// The ticket of company `EmpresaActiva` numbered `numero`: one row per item, each with the
// ticket, its customer and the company. Throws db::DbError.
ImpresoraRecibos::Comprobante Boleta(TdmMain &dm, int numero, bool pausa);
// The receipt of payment `posicion`: one row with the payment, its ticket, the customer and the
// company. Throws db::DbError.
ImpresoraRecibos::Comprobante Recibo(TdmMain &dm, int posicion, bool tieneMasPagos, bool pausa);

// Prints one of them: with EmpenosArranque 1 nothing prints (a beep) and the answer is true.
// False when a copy failed (the printing problem was shown) or the rows could not be read.
bool Imprime(TdmMain &dm, const ImpresoraRecibos::Comprobante &c);
bool ImprimeBoleta(TdmMain &dm, int numero, bool pausa);
bool ImprimeRecibo(TdmMain &dm, int posicion, bool tieneMasPagos, bool pausa);

// A reprint under AutorReImp 1 by a cashier or a read-only person needs a supervisor of level
// 0 or 1 for `motivo`; without one `negativa` is shown and the answer is false.
bool AutorizaReimpresion(TdmMain &dm, const Peticiones::Preguntas &p, const QString &motivo, const QString &negativa);

} // namespace ImpresionEmpeno
