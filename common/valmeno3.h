#pragma once
// Valmeno3, the amount-in-words library of the receipts and promissory notes, as two routines
// over the same word tables the printed invoice uses (common/importeletra.h). The old library
// wrote into a 256-character output area and took texts of at most 32 characters; the result
// and the names are cut the same way here, so a layout sized for them still holds them.
//
// The wording: the whole part in words, the currency name in capitals when one is given, the
// cents as "NN/100" and last the symbol, each part only when asked for:
//     TLibCantALetraWithSimbol(1750.5, "Pesos", "M.N.", true, true)
//         -> "MIL SETECIENTOS CINCUENTA PESOS 50/100 M.N."
// The amount is taken to the nearest cent (halves up) before it is worded. A negative amount,
// one that is not a number or one of a billion millions or more cannot be worded: nothing.

#include <QString>
#include <optional>

namespace Valmeno3 {

// `centavos` adds the cents, `conSimbolo` the symbol.
std::optional<QString> TLibCantALetraWithSimbol(double importe, const QString &moneda, const QString &simbolo,
                                                bool centavos, bool conSimbolo);

// `centavos` adds the cents, `conMoneda` the currency name.
std::optional<QString> TLibCantidadALetras(double importe, const QString &moneda, bool centavos, bool conMoneda);

} // namespace Valmeno3
