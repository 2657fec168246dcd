#pragma once
// PagoArticulos: what the house owes a consignor for the received articles it sold, without
// widgets. This computer keeps the articles chosen for payment (tTempArts, per computer) until
// they are paid; the payment checks each of them again in the shared stock (sold and not paid)
// as it marks it paid, and writes the cash exit, its counterpart on the consignor's account
// and the consignor's entry in the same transaction, so an article paid at another till or
// whose sale was cancelled meanwhile stops the payment with nothing written, and two tills
// paying one selection give one payment. Database failures the routines do not expect reach
// the caller as db::DbError.

#include "core/db/filter.h"

#include <QDate>
#include <QString>
#include <QTime>

class TdmMain;

namespace PagoArticulos {

// The consignor's received articles sold and not paid, in the shared stock.
db::Filter FiltroPendientes(const TdmMain &dm, const QString &claveCliente);
// This computer's chosen articles of the consignor.
db::Filter FiltroSeleccion(const TdmMain &dm, const QString &claveCliente);

// Chooses a pending article; false when it is not pending for that consignor (or not at all).
bool Agrega(TdmMain &dm, const QString &claveCliente, const QString &codigo);
// Chooses every pending article of the consignor; how many were added.
int AgregaTodos(TdmMain &dm, const QString &claveCliente);
void Quita(TdmMain &dm, const QString &codigo);
void QuitaTodos(TdmMain &dm, const QString &claveCliente);
// The cost of the chosen articles, and how many there are.
double Total(TdmMain &dm, const QString &claveCliente, int *cuantos = nullptr);

struct Pago
{
    bool hecho = false;
    QString mensaje; // the refusal or failure to show; empty when paid
    double total = 0;
    int folioSalida = 0, folioEntrada = 0;
};
// Pays the chosen articles of the consignor dated `fecha` at `hora`.
Pago Paga(TdmMain &dm, const QString &claveCliente, const QDate &fecha, const QTime &hora);

} // namespace PagoArticulos
