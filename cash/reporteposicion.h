#pragma once
// The position of the day and the general existences of every currency: the per-currency
// totals of a date (TdmMain::GeneraTotalesDivisas into tTempPosicion) printed through their
// templates. The totals table is held from its build to the end of the report, so another
// computer's build never prints under this date's title.

#include "cash/reportecajero.h"

#include <QDateTime>

class TdmMain;

namespace ReportePosicion {

enum class Clase { Posicion = 0, Existencias = 1 };

// The totals of `fecha` built and held: only the cash currencies for the existences. 1 built,
// 0 no operation up to the date, 2 a work table is busy (each told by the totals routine).
// Throws db::DbError.
int Genera(TdmMain &dm, Clase clase, const QDate &fecha);

// The report of `clase` for `fecha`, `ahora` giving today's date and the time of the titles;
// the position `desglosada` by currency group.
ReporteCajero::Reporte Describe(TdmMain &dm, Clase clase, const QDate &fecha, bool desglosada, const QDateTime &ahora);

} // namespace ReportePosicion
