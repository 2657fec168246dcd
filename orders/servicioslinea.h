#pragma once
// Service receipts collected while the till was not recording them, typed afterwards and
// registered as one reception of the general public: the receipts wait in this computer's
// tTempServs (their own use of it, so a settlement selection on this computer is never
// touched), numbered per computer and company; the registration writes one service with its
// cash rows, commission and ledger row in one transaction on a day the reception could be
// recorded on, and only then forgets the company's receipts.

#include "orders/servicios.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

class TdmMain;

namespace ServiciosLinea {

struct Recibo
{
    int idRenglon = 0; // 0 until saved
    int numero = 0;    // drawn when first saved
    int numeroCompany = -1;
    QDate fecha;
    double cantidad = 0;
    double comision = 0; // a percentage when the company's commission is one
};

// The receipt's commission and its amount with it; neither is rounded.
double CantComis(const Recibo &r, bool esPorcentaje);
double Importe(const Recibo &r, bool esPorcentaje);

// The first date of the capture: today, or the next working day when today is not worked.
QDate FechaInicial(TdmMain &dm);

// Forgets every receipt of this computer (the settlement selection stays). Throws db::DbError.
void Vacia(TdmMain &dm);
// A new receipt of the company on `fecha`, starting with the company's commission. Throws.
Recibo Nuevo(TdmMain &dm, int numeroCompany, const QDate &fecha);
// Saves the receipt; a new one gets the next number of this computer's receipts of the active
// company. Throws db::DbError.
void Graba(TdmMain &dm, Recibo &r);
void Borra(TdmMain &dm, int idRenglon);
// Forgets the company's receipts. Throws db::DbError.
void Limpia(TdmMain &dm, int numeroCompany);
// The company's receipts in their order. Throws db::DbError.
QList<Recibo> Recibos(TdmMain &dm, int numeroCompany);

struct Totales
{
    int recibos = 0;
    double cantidad = 0;
    double comision = 0; // the sum of the receipts' commissions
    double importe = 0;
};
// The company's receipts summed. Throws db::DbError.
Totales CalculaTotales(TdmMain &dm, int numeroCompany, bool esPorcentaje);
// The commission the batch's service carries: a percentage that gives back the total
// commission on the total amount, or that total for a flat commission.
double Tasa(const Totales &t, bool esPorcentaje);

struct Registro
{
    QString rechazo;    // the refusal shown, when nothing was written
    bool falla = false; // the writes failed: nothing was written
    Servicios::Servicio servicio;
    explicit operator bool() const { return rechazo.isEmpty() && !falla; }
};
// Registers the company's receipts as one service dated `fecha` at `hora`. Throws db::DbError
// only when the receipts could not be read.
Registro Registra(TdmMain &dm, int numeroCompany, const QDate &fecha, const QTime &hora);

} // namespace ServiciosLinea
