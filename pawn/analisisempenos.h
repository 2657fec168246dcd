#pragma once
// AnalisisEmpenos: the pawn tickets against the pawn capital account (currency 5). The tickets
// are counted and totalled by status with their payments not cancelled, and the account's
// rows of tMovtos and tProces by kind, each side in a few grouped statements, never row by
// row; the two sides are compared in cents. The correction posts, in one transaction, the
// rows that make the account agree with the tickets. Database failures the routines do not
// expect reach the caller as db::DbError.

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

class TdmMain;

namespace AnalisisEmpenos {

// Every amount in cents.
struct Cifras
{
    qint64 registrados = 0, activos = 0, pagados = 0, rematados = 0, paraRematar = 0, cancelados = 0, pendientes = 0,
           vencidos = 0;
    qint64 prestado = 0;       // status 1, 3, 4, 5 and 6
    qint64 abonosDirectos = 0; // capital repaid by payments, each ticket at most its loan
    qint64 abonosRemate = 0;   // capital left on tickets passed to the sale stock
    qint64 saldoBoletas = 0;   // capital still owed by tickets of status 1, 4 and 5
    qint64 entradasPrestamos = 0, entradasOtros = 0;
    qint64 salidasAbonos = 0, salidasRemates = 0, salidasOtros = 0;

    qint64 entradas() const { return entradasPrestamos + entradasOtros; }
    qint64 salidas() const { return salidasAbonos + salidasRemates + salidasOtros; }
    qint64 saldoContable() const { return entradas() - salidas(); }
    qint64 abonosEsperados() const { return abonosDirectos + abonosRemate; }
    // What an "I" and an "E" correction would post (0: none needed).
    qint64 diferenciaEntradas() const { return prestado - entradas(); }
    qint64 diferenciaSalidas() const { return abonosEsperados() - salidas(); }
    bool cuadra() const { return diferenciaEntradas() == 0 && diferenciaSalidas() == 0; }
};

// The active company's figures.
Cifras Analiza(TdmMain &dm);

// Why a correction cannot be dated `hoy`: the line that ends the differences' message
// ("a un día ..."); nothing when it can.
std::optional<QString> RevisaFecha(TdmMain &dm, const QDate &hoy);

// The message of the analysis: no difference, or the differences with the question to
// correct them (`fecha` empty) or the reason they cannot be corrected today.
QString Mensaje(const Cifras &c, const std::optional<QString> &fecha);

// Posts the correcting "I" and "E" rows the figures call for, dated `hoy` at `hora`, in one
// transaction; false when nothing could be written.
bool Corrige(TdmMain &dm, const Cifras &c, const QDate &hoy, const QTime &hora);

} // namespace AnalisisEmpenos
