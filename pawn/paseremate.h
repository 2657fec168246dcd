#pragma once
// PaseRemate: a forfeited pawn ticket (status 5) taken out of the pawn books into the sale
// stock, and that pass undone while the day is open and none of its articles left the stock;
// without widgets. The pass writes the stock entry and the pawn-capital exit, one stock row
// per item and the ticket at status 6 in one transaction, with both folios drawn inside it,
// so a failure at any row leaves the ticket at status 5 and nothing written. Its cancellation
// deletes the stock rows, restores the ticket and marks both movements cancelled the same
// way. The ticket changes only from the status the step read, so two tills give one pass.
// Database failures the routines do not expect reach the caller as db::DbError.

#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

class TdmMain;

namespace PaseRemate {

// The ticket as the pass reads it (tEmpenos).
struct Boleta
{
    int numero = 0;
    int status = 0;
    double importe = 0, saldoCapital = 0, saldoInteres = 0, porcComis = 0;
    bool esMensual = false;
    QDate fecIniPlazo, fecVenc, fecLiquida;
    QString claveGrupo, tipoRem;
    int folioRem = -1;
};
std::optional<Boleta> Lee(TdmMain &dm, int numero);

// The interest the ticket still owes on `hoy`: its SaldoInteres plus what ran since its period
// began (to its due date when `contGenInt` is 0 and the date has passed), to the half peso.
double InteresNoCobrado(const Boleta &b, bool tienePagos, int contGenInt, int incDiaIni, const QDate &hoy);
// The same with the ticket's payments and the settings read from the data module.
double InteresNoCobrado(TdmMain &dm, const Boleta &b, const QDate &hoy);

// The progress texts of each step.
using Avance = std::function<void(const QString &)>;

// The first refusal of passing ticket `numero` on `hoy`, in the window's order.
std::optional<QString> RevisaPase(TdmMain &dm, int numero, const QDate &hoy);
// "No fué posible generar la operación correspondiente..." of a pass that could not be written.
QString MensajeFalla();

enum class Resultado { Hecho, Falla };
// Passes ticket `numero`, read in status 5, to the stock dated `hoy` at `hora`.
Resultado Pasa(TdmMain &dm, int numero, const QDate &hoy, const QTime &hora, const Avance &avance = {});

// The first refusal of cancelling the pass, before the supervisor's authorization (the window's).
std::optional<QString> RevisaCancelacion(TdmMain &dm, int numero);
// Undoes the pass of ticket `numero`, read in status 6.
Resultado Cancela(TdmMain &dm, int numero, const Avance &avance = {});

} // namespace PaseRemate
