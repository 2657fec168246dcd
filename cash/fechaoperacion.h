#pragma once
// Which days a cash window may record on: from the company's start of operations to its
// business date (the first working day after the last close), never a closed or non-working
// day. The company's dates are read from tEmpresa at each check, so a close made on another
// computer counts at once.

#include <QDate>
#include <QString>

class TdmMain;

namespace FechaOperacion {

struct Fechas
{
    QDate inicio;    // FecIniOps
    QDate ultCierre; // invalid when the company was never closed
    QDate operacion; // the business date
};

// The active company's dates. Throws db::DbError.
Fechas DameFechas(TdmMain &dm);

// The refusal of an operation dated `fecha`, empty when it may be recorded. The transfers'
// wording of a non-working day ends with a full stop (`puntoFinal`).
QString Rechazo(TdmMain &dm, const QDate &fecha, bool puntoFinal = false);

// The day's refusal after the close.
QString DiaCerrado();

} // namespace FechaOperacion
