#pragma once
// PosicionSQL: the daily position of the active company, the per-currency totals of a closed
// day kept in tPosicion of the main database and mirrored, per branch and date, in the central
// server's tPosicion. The close writes the local rows inside its own transaction and the central
// ones after it committed; the reversal removes them the same way.
//
// The local routines let the data layer's DbError through (the caller's transaction decides);
// the central ones never throw: a statement the server does not take waits in the re-send
// queue, and everything that follows it for the position waits behind it, so the replay keeps
// the order in which the statements were made.

#include <QDate>

class TdmMain;

namespace PosicionSQL {

// The totals of `fecha` (TdmMain::GeneraTotalesDivisas) and the local copy: 2 when a work
// table is busy (its message shown, nothing removed or written), else what the totals gave
// (1 rows, 0 no operation up to the date; the local rows are replaced either way).
int GeneraPosicion(TdmMain &dm, const QDate &fecha);
// Replaces the local rows of the active company and `fecha` by the rows of tTempPosicion.
void GrabaPosicionLocal(TdmMain &dm, const QDate &fecha);
// Removes the local rows of the active company and `fecha`.
void BorraPosicionLocal(TdmMain &dm, const QDate &fecha);

// Replaces the central rows of the branch and `fecha` by the local rows; with UseSQL 0 it does
// nothing. True when every statement reached the server; otherwise what did not is queued and
// the central-server notice is shown once.
bool GrabaPosicionCentral(TdmMain &dm, const QDate &fecha);
// Deletes the central rows of the branch and `fecha` (queued when it cannot go, with the
// notice). True with UseSQL 0.
bool BorraPosicion(TdmMain &dm, const QDate &fecha);

// The single statements, without the notice: true when the server took it, false when it was
// queued.
bool BorraPosicionCentral(TdmMain &dm, const QDate &fecha);
bool InsertaPosicionCentral(TdmMain &dm, const QDate &fecha, int divisa);

// The central form of a date: the whole number yyyymmdd.
int FechaCentral(const QDate &fecha);

} // namespace PosicionSQL
