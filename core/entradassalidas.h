#pragma once
// The entries and exits of one day for the period reports and the commissions invoice.

#include <QDate>

class TdmMain;

namespace DataMain {

// The entries and exits of `dia` (currency `divisa`, -1 every one) copied into tTempMovtos
// with their processed parts added back; with `todoConcepto` off only concepts that count for
// the results, and then for currency 0 the close's profit rows and, with `gananciaNeta`, the
// next day's net profit as currency -1. 1 even when every row read was left out, 0 none read,
// 2 the work table is busy (told to the user).
int CargaEntradasSalidas(TdmMain &dm, int divisa, bool vaciar, const QDate &dia, bool todoConcepto, bool soloEntradas,
                         bool gananciaNeta, bool conCancelados);

} // namespace DataMain
