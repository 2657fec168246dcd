#pragma once
// Cancellation of a voucher or invoice of the register inside the system: its files go aside
// into "Cancelados", the operations it covered become pending again, the register row is marked
// cancelled with its reason and the central database is told. The tax authority is not: the
// person cancels there. Every step works on the row's own company, whichever is active.

#include <QDate>
#include <QString>

class TdmMain;
namespace db {
class Dataset;
}

namespace CancelaComprobante {

struct Comprobante
{
    int numEmp = 0;
    QString tipo;
    int folio = 0;
    QDate fecha;
    bool cancelado = false;
    bool impreso = false;
    double subTotal = 0, impuesto = 0, impImpuesto = 0;
};
// The comprobante of the register's current row.
Comprobante DeLaFila(const db::Dataset &ds);
// The register row; numEmp 0 when there is none. Throws db::DbError.
Comprobante Lee(TdmMain &dm, int numEmp, const QString &tipo, int folio);

// "de Compra de Divisas", "de Venta de Divisas", "de Factura".
QString TextoClase(const QString &tipo);
// "Compra de Divisas", "Venta de Divisas", "Factura".
QString TipoTxt(const QString &tipo);

struct Totales
{
    double impuesto = 0, total = 0;
};
Totales CalculaTotales(const Comprobante &c);

// Why the row cannot be cancelled (the message); empty when it can.
QString Rechazo(TdmMain &dm, const Comprobante &c);

// Moves the XML (and with CFDIUsarPAC 1 the PDF) into "Cancelados"; true when the XML was copied.
bool MueveArchivos(TdmMain &dm, const Comprobante &c);

// Frees the operations and marks the row cancelled with the reason (cut to 40), in one
// transaction, then journals the row and, with the central link on, cancels it centrally.
// Throws db::DbError (nothing written).
void Cancela(TdmMain &dm, const Comprobante &c, const QString &motivo);

// The closing message.
QString MensajeFinal(TdmMain &dm, const Comprobante &c, bool movidos);

} // namespace CancelaComprobante
