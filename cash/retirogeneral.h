#pragma once
// The general withdrawal: at the end of the day every other person's balance of each currency
// is brought to zero in favour of the person who runs it, one transfer row per person and
// currency ("R" for a balance held, "D" with the sign changed otherwise, the pesos row last).
// The rows are the system's own: no receipt, no cancellation by hand.

#include <QDate>
#include <QString>
#include <functional>

class TdmMain;

namespace RetiroGeneral {

// The refusal of running it on `fecha`, empty when it may run: a day already closed, or the
// working day before it not closed yet.
QString Rechazo(TdmMain &dm, const QDate &fecha);

struct Avance
{
    // Asked before each person and currency: false stops (the rows written stay).
    std::function<bool()> sigue;
    // The progress text.
    std::function<void(const QString &)> muestra;
};

// Writes the rows of `fecha` and gives how many; each is journalled as it is written.
// Throws db::DbError, which ends the process there.
int Genera(TdmMain &dm, const QDate &fecha, const Avance &avance = {});

} // namespace RetiroGeneral
