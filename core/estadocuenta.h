#pragma once
// The statement of a cheque account, for the statement reports: its operations of a period
// in the report work table tTempMovtos, with the balance before the period as one more row.

#include <QDate>

class TdmMain;

namespace DataMain {

// The statement of the account on currency `divisa` (every company's rows of it): the
// operations from `inicio` to `fin`, processed parts summed onto their row, and with
// `conSaldo` the balance of the earlier rows as a row "Saldo Día Anterior" ("I" at 0 or
// more, "E" below) dated the working day before `inicio`; without it every row up to `fin`.
// Parts a close moved before `inicio` are not read: they are matched pairs that no longer
// count. 1 rows written, 0 none, 2 the work table is busy (already told to the user).
int CargaEstadoCuenta(TdmMain &dm, int divisa, bool conSaldo, const QDate &inicio, const QDate &fin, bool vaciar,
                      bool conCancelados);

} // namespace DataMain
