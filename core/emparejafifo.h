#pragma once
// The first-in-first-out matching of one currency: the day close runs it on the open rows
// and writes what it says; the per-currency totals replay it on the copies of a past date.
// Rows in, matches and remainders out: nothing here reads or writes a table or asks anyone.

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace EmparejaFifo {

// One purchase or entry ("C", "I"), or one sale or exit ("V", "E"), in the order of the
// matching: date, time and folio, then type.
struct Renglon
{
    QString tipo;
    int folio = 0;
    double cotizacion = 0;
    double cantidad = 0; // as stored; the matching takes it to whole cents
    bool cancelado = false;
    // A purchase bought for a sold document carries the sale's type and folio.
    QString tipoVtaEgr;
    int folioVtaEgr = 0;
    // For the totals only.
    QDate fecha;
    bool afectaCaja = false;
    bool resultados = false; // its concept counts in the profit and loss
};

struct Opciones
{
    bool modulo = false;     // a module's currency: every rate difference counts 0
    bool documentos = false; // a sale ("V") first takes the purchases bought for it
};

// One sale or exit against one purchase or entry; quantities in cents.
struct Pareja
{
    size_t venta = 0;
    size_t compra = 0;
    qint64 cantVenta = 0;  // the sale's whole quantity
    qint64 cantCompra = 0; // the purchase's open quantity just before this match
    qint64 emparejado = 0;
};

// A row whose quantity the matching cannot take (not above 0).
struct Invalido
{
    bool esVenta = false;
    size_t indice = 0;
};

struct Resultado
{
    std::vector<Pareja> parejas;
    // Per row, in cents: what stays open, and what goes to the processed parts (the matched
    // part, or the whole row when it is cancelled).
    std::vector<qint64> restoCompras, procesadoCompras;
    std::vector<qint64> restoVentas, procesadoVentas;
    // Sum of matched quantity times (sale rate - purchase rate), not rounded.
    double utilidad = 0;
    // When set nothing was matched.
    std::optional<Invalido> invalido;
};

// The quantity of a row as the matching compares it: whole cents of its 2-decimal value.
qint64 centavos(double cantidad);

Resultado Empareja(const std::vector<Renglon> &compras, const std::vector<Renglon> &ventas, const Opciones &opciones);

// What a currency's open rows total, for its profit row and the close's running totals.
struct Totales
{
    double total = 0; // rate x quantity of the rows not cancelled, to 2 decimals
    int numero = 0;
    double totalDia = 0; // the same for the rows dated the close day
    int numeroDia = 0;
    double caja = 0;     // purchases (or sales) of the day that move cash, not rounded
    double ganancia = 0; // entries (or exits, negative) of the day whose concept has profit and loss
    // The first row whose amount is not a finite number: the totals are worthless.
    std::optional<size_t> excedido;
};
// `divisa` 0 counts no entry or exit in the profit.
Totales Totaliza(const std::vector<Renglon> &renglones, int divisa, const QDate &dia);

// The messages that stop the close for a row: its amount overflows, or its quantity is not valid.
QString MensajeImporteExcedido(const Renglon &renglon);
QString MensajeCantidadInvalida(const Renglon &renglon);

} // namespace EmparejaFifo
