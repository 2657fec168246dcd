#pragma once
// The rate at which a currency leaves the house outside a sale: the cost of the oldest units
// still on hand (first in, first out), from the stock batches TdmMain::CalculaExistencias
// leaves in tTempExist. The day close reads the exit rows at this rate, so the cost here and
// the cost the close matches against must be the same: the batches are weighed by
// DataMain::CostoDeSalida, as the system's own exits are.

#include <QDate>
#include <QString>
#include <vector>

class TdmMain;

namespace CostoSalida {

// One stock batch: the units it still holds and the rate they were bought or entered at.
struct Lote
{
    double cantidad = 0;
    double cotizacion = 0;
};

// The average rate of the `cantidad` oldest units of `lotes` (oldest first): the first
// batch's rate when it holds them all, else each batch's rate weighted by the units it gives
// (the last one only those still needed). 1 when the quantity or the cost is not above 0.
// Batches that do not cover `cantidad` are weighed as far as they go.
double CostoUnidadesAntiguas(const std::vector<Lote> &lotes, double cantidad);

// Whether an exit of the currency leaves at the stock's cost: a foreign currency or product
// (number above 0) that is not one of the system's counterpart currencies (3 transfer
// companies, 4 service companies, 5 pawn capital, 6 document negotiations, 8 article stock)
// nor in the groups "1003" (peso cheque accounts) or "1009" (sundry users).
bool SaleAlCosto(int divisa, const QString &claveGrupo);

enum class Resultado {
    Calculada,     // `cotizacion` holds the cost
    Ocupada,       // another computer holds the stock work table
    SinExistencias // no stock, or less than the quantity
};

// Rebuilds the stock of `divisa` up to `fecha` and gives the cost of `cantidad` units of
// it in `cotizacion`. Throws db::DbError.
Resultado CotizacionDeSalida(TdmMain &dm, int divisa, const QDate &fecha, double cantidad, double &cotizacion);

// Whether the stock of `divisa` up to `fecha` still holds every unit the entry `folio`
// brought in (`cantidad`): false is Resultado::SinExistencias.
Resultado EntradaCompletaEnExistencias(TdmMain &dm, int divisa, const QDate &fecha, int folio, double cantidad);

} // namespace CostoSalida
