#pragma once
// The day close of the active company as one unit of work, apart from its window: the date it
// proposes, the checks that refuse it (none of which writes), and the close itself, which
// writes everything in one transaction of the main database: the close dates, every currency's
// matching, the peso entries and exits, the next day's initial transfers, the processed marks,
// the local position, the next day's initial entries and the close's history row. A stop, a
// database error or a killed process leaves the day as it was, and it can be closed again.
//
// The download of the official rate and the central copy of the position run once the outcome
// is known, outside the transaction. The rows themselves are written by CierreDia (core).

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class TdmMain;

namespace CierreDelDia {

// How the window shows a refusal.
enum class Presentacion {
    Mensaje,       // a message box with the warning icon
    AlertaCritica, // the notice "Alerta Crítica", white on red
    Notificacion   // the notice "Notificación", grey title, navy on white
};

struct Rechazo
{
    Presentacion como = Presentacion::Mensaje;
    QString texto;
};

// The first working day after `dia` (the day after it, or the next working day after that).
QDate SiguienteLaboral(TdmMain &dm, const QDate &dia);
// `dia` itself when it is a working day, else the next working day after it.
QDate LaboralDesde(TdmMain &dm, const QDate &dia);
// The day the close proposes: the day after the last close, or the start of operations, moved
// to a working day. Invalid when the start of operations is not set.
QDate FechaPropuesta(TdmMain &dm);

// The reading of CkSeFeRev (section Control of Pravedb.zel): a missing key is written as 1.
bool RevisionSellosActiva(TdmMain &dm);

// Before the warning of the close: a date before the start of operations, or one already closed
// (profit rows of the date, or on or before the last close). `dia` moves to the next working day
// when it is not one. Throws DbError.
std::optional<Rechazo> RevisaFecha(TdmMain &dm, QDate &dia);
// After the warning: the record seals, the unreported 24-hour unusual operations, the pending
// blocked-list detections and a negative stock. Throws DbError.
std::optional<Rechazo> RevisaControles(TdmMain &dm, const QDate &dia);

struct Avance
{
    // The wait window's text.
    std::function<void(const QString &)> espera;
    // Runs after each currency's rows are written (still inside the transaction), with how many
    // currencies are done; a test makes a failure or ends the process there.
    std::function<void(int divisa, int hechas)> trasDivisa;
};

struct Resultado
{
    enum Estado {
        Cerrado,
        Ocupado, // a work table is held by another computer: its message shown, nothing written
        Detenido // a row cannot be closed: `mensaje` names it; nothing written
    } estado = Cerrado;
    QString mensaje;
    QDate siguiente;          // the new business date, when closed
    qint64 msTransaccion = 0; // how long the write transaction held the database
};

// Closes `dia`. A database error is let through (DbError) after everything was rolled back and
// the company's dates were put back in memory.
Resultado Cierra(TdmMain &dm, const QDate &dia, const Avance &avance = {});

// After a close: whether the lists reminder is due (the last update of the blocked-persons and
// SDN/OFAC lists more than seven days before the new last close).
bool RecordatorioListas(const TdmMain &dm);

} // namespace CierreDelDia
