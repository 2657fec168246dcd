#pragma once
// ImportaOrdenes: the orders read from the companies' files wait in the branch's staging list
// (tTempOrd) until they are registered as pending orders of the active company. The program's
// own comma-separated format is read here; the companies' formats are in ArchivosOrdenes.
// The registration creates the companies, beneficiaries and cities that are missing, leaves in
// the list the orders already there and the ones whose beneficiary could not be saved, and
// writes what it registered to a register file.

#include "orders/archivosordenes.h"

#include <QDateTime>
#include <QString>
#include <functional>

class TdmMain;

namespace ImportaOrdenes {

// The program's own format: a header of at least 13 fields, then one order per line. An empty
// date is the day of reading; one that is not "dd/mm/yyyy" refuses the whole file, naming its line.
ArchivosOrdenes::Lectura LeeTavrin(const QByteArray &archivo, const QDate &hoy);

// Appends the rows to the staging list in one transaction; gives how many were left out for a
// value the list cannot hold. Throws db::DbError, and then adds none.
int Agrega(TdmMain &dm, const QList<ArchivosOrdenes::Renglon> &renglones);
// The staged rows, in the order they were read.
QList<ArchivosOrdenes::Renglon> Pendientes(TdmMain &dm);

// The day the orders are registered with: today, or the day after the last close when today
// is already closed, moved forward to a working day.
QDate FechaRegistro(TdmMain &dm, const QDate &hoy);
QString PreguntaRegistro(const QString &empresa, const QDate &fecha);

// Where the register goes: a CSV file, or the fixed lines Order Express takes back (".SAL").
enum class Registro { Csv, OrderExpress };

// The Order Express register's lines: one per order (its position from 1), and the trailer.
QString LineaOrderExpress(int posicion, double cantidad, const QString &idOrdenPago, const QString &codigo,
                          const QDateTime &ahora);
QString TrailerOrderExpress(int ordenes, qint64 centavos, const QDate &hoy);

struct Resumen
{
    int generadas = 0;
    int repetidas = 0;
    int clientesFallidos = 0;
    QString archivo; // the register file's path; empty when it could not be created
};
QString TextoResumen(const Resumen &r);

// Registers every staged row with date `fecha` in one transaction: companies, beneficiaries,
// cities, orders and their removal from the list. The register file `archivo` (none when
// empty or when it cannot be created) appears only once that committed, and the journal is
// written then. Throws db::DbError when a company, city or order cannot be saved: then nothing
// is registered and no register file is left.
Resumen Registra(TdmMain &dm, const QDate &fecha, Registro registro, const QString &archivo, const QDateTime &ahora);
// Test seam: runs inside the registration before the n-th order (from 1) is written.
extern std::function<void(int)> antesDeOrden;

} // namespace ImportaOrdenes
