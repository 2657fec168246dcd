#pragma once
// The close history tHistCierre: what a day close changed that its reversal cannot read back
// from the rows themselves, namely the company's close dates just before it and the folios of
// the system rows it wrote for the next working day. Every routine joins the caller's
// transaction and lets DbError through.

#include <QDate>
#include <QList>
#include <optional>

class TdmMain;

namespace HistorialCierre {

// Folios of the next day's system rows: initial transfers ("D" of tDotsRets) and initial
// entries (" Capital Inicial", " Ganancia Neta Inicial", "I" of tMovtos).
struct Filas
{
    QList<int> traspasos;
    QList<int> entradas;
};
Filas FilasSistema(TdmMain &dm, const QDate &siguiente);

struct Registro
{
    QDate ultCierre; // UltCierre before the close (invalid: none)
    QDate antCierre; // AntCierre before the close
    QDate siguiente; // the business date the close set
    Filas filas;     // the rows the close wrote
};

// Records the close of `dia`: the rows of `siguiente` now there that were not there `antes`.
void Graba(TdmMain &dm, const QDate &dia, const QDate &ultCierre, const QDate &antCierre, const QDate &siguiente,
           const Filas &antes);
// The close of `dia` of the active company; nothing for a close made before the history.
std::optional<Registro> Lee(TdmMain &dm, const QDate &dia);
void Borra(TdmMain &dm, const QDate &dia);

} // namespace HistorialCierre
