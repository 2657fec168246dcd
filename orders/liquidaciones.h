#pragma once
// The settlement of the received services with their company: this computer's selection of
// the company's pending services (its own use of tTempServs, so typed offline receipts never
// show in it), the payment that takes their total out of the cash with its counterpart,
// writes the company's ledger row and marks each service paid, all in one transaction that a
// service cancelled or settled elsewhere meanwhile undoes whole; and the cancellation of a
// settlement, which gives its services back as received.

#include "core/db/filter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

class TdmMain;

namespace Liquidaciones {

// The active company's services of the company that wait for their settlement.
db::Filter Pendientes(TdmMain &dm, int numeroCompany);
// The numbers of this computer's selection for the company. Throws db::DbError.
QList<int> Seleccion(TdmMain &dm, int numeroCompany);
// Copies the pending service into the selection; false when it is already there or no
// longer pending. Throws db::DbError.
bool Agrega(TdmMain &dm, int numeroCompany, int numero);
// Every pending service of the company that is not selected yet; returns how many. Throws.
int AgregaTodos(TdmMain &dm, int numeroCompany);
void Quita(TdmMain &dm, int numeroCompany, int numero);
void QuitaTodos(TdmMain &dm, int numeroCompany);
// The sum of the selected services' amounts (the house's commissions are not paid).
double Total(TdmMain &dm, int numeroCompany);

struct Pago
{
    int folio = -1; // the cash exit that names the settlement
    double total = 0;
    QString concepto; // the text of the rows' concept
    QString rechazo;  // what stopped it; nothing was written then
    explicit operator bool() const { return folio > 0; }
};
// Settles the services `numeros` of the company on `fecha` at `hora`, then takes them out of
// this computer's selection. A service that is no longer pending stops it with its number
// named; a write that fails stops it with the message of a failed write. Never throws.
Pago Paga(TdmMain &dm, int numeroCompany, const QList<int> &numeros, const QDate &fecha, const QTime &hora);
// The settlement text of the company's rows.
QString TextoLiquidacion(const QString &compania);

// The active company's settlements (cancelled ones too) for the list of the cancellation.
db::Filter Liquidaciones(TdmMain &dm);
// The refusal of a cancellation by the ledger row's own state; empty when it may go on (a day
// close that took its cash exit is told by TdmMain::EstaProcesada).
QString RechazoCancelar(bool cancelado, bool sistema);
// Cancels the settlement of ledger row `numero`: the row, its cash exit and counterpart, and
// its services back to received, in one transaction. Returns how many services went back.
// Throws db::DbError (then nothing changed).
int Cancela(TdmMain &dm, int numero);

} // namespace Liquidaciones
