#pragma once
// Amounts in Spanish words, one set of word tables for the whole system: the printed
// invoice's line ("UN PESO (50/100) M.N.") and, through common/valmeno3.h, the receipts'
// and promissory notes' amounts in any currency.

#include <QString>

namespace ImporteLetra {

// The line for an amount text with "." as decimal separator, or "ERROR" when the text is
// not a non-negative whole or decimal number, or when its whole part reaches a billion
// (10^12), which the word tables cannot name.
QString ImporteEnLetra(const QString &sImporte);

// Words of a whole number (below 10^12) as the invoice prints them, blanks included.
QString NumeroEnLetra(qint64 n);

// Words of 0 to 999.
QString CentenasEnLetra(int n);

// A plain non-negative decimal text taken to the nearest hundredth, halves up, worked on its
// digits ("1.005" -> "1.01"), as "###0.00"; empty when the text is not such a number.
QString DosDecimales(const QString &texto);

} // namespace ImporteLetra
