#pragma once
// The commission invoice of a day: income entries ("I") whose concept counts for the results,
// grouped by concept and currency into the lines of one invoice "F" of the register, the tax
// taken out of the amounts (they include it). The invoice, its lines and the marks on the
// entries are one write: an invoice never stays without its lines.

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

class TdmMain;

namespace FacturaComisiones {

// One selected entry.
struct Entrada
{
    int numEmp = 0;
    int folio = 0;
    int numeroDivisa = 0;
    QString claveConcepto;
    double cantidad = 0;
    double cotizacion = 0;
    QDate fecha;
    QTime hora;
    QString claveCliente;
    // Its amount in pesos, brought to 2 decimals.
    double importe() const;
};

// The amount without the tax it includes, brought to 2 decimals; the amount itself at 0 %.
double Neto(double importe, double tasa);

struct Totales
{
    int numero = 0;
    int primerFolio = -1, ultimoFolio = -1;
    double bruto = 0, neto = 0, impuesto = 0;
};
Totales CalculaTotales(const QList<Entrada> &entradas, double tasa);

// One line of the invoice: the entries of one concept and currency.
struct Grupo
{
    int numeroDivisa = 0;
    QString claveConcepto;
    QString conceptoTxt; // "<concept>, <currency>"
    double cantidad = 0;
    double importe = 0;
};
// The groups in concept-key order (then currency).
QList<Grupo> Agrupa(TdmMain &dm, const QList<Entrada> &entradas);

// The tPartFactura values of a group.
struct Partida
{
    double cantidad = 1;
    QString concepto;
    double pUnitario = 0, importe = 0, cantDivisa = 0, cotizacion = 1, totalOrdPago = 0;
};
Partida PartidaDe(const Grupo &g, double tasa);

// "Recibo Ingreso: 5", "Recibos Ingresos dentro del 5 al 9", or empty.
QString TextoRecibos(const Totales &t);

struct Factura
{
    QDate fecha;
    QString claveCliente;
    double tasa = 0;
    QList<Entrada> entradas;
};
// Writes the invoice "F" of the active company with its lines and marks its entries, in one
// transaction whose folio is one more than the highest "F" of any company; then journals the
// rows. Returns the folio. Throws db::DbError (nothing written).
int Registra(TdmMain &dm, const Factura &f);

} // namespace FacturaComisiones
