#pragma once
// BoletaEmpeno: a pawn ticket from its capture to its issue or its cancellation, without
// widgets. The ticket and its items are saved while the ticket is pending; the issue writes
// the loan's cash exit, its entry on the pawn account and the ticket's new figures in one
// transaction with both folios drawn inside it, so the ticket, the pawn account and the cash
// agree or nothing was written. The cancellation marks both rows and the ticket the same way.
// Database failures the routines do not expect reach the caller as db::DbError.

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

class TdmMain;

namespace BoletaEmpeno {

// Ticket statuses (tEmpenos.Status).
enum Estado { Pendiente = 0, Impreso = 1, Cancelado = 2, Pagado = 3, Vencido = 4, ParaRemate = 5, Rematado = 6 };
QString TextoEstado(int status);

// An item's loan: weight times price to a whole peso, halves to the even peso (312.5 lends 312).
double ImportePartida(double pesoValor, double precioBase);
// The item's code: company in 3 digits, ticket in 7 and item in 2; empty when one does not fit.
QString CodigoPartida(int numEmp, int numero, int posicion);
// What one item adds to the appraisal: the lower of its own base price and the article's,
// times its weight, raised by the appraisal percentage.
double AvaluoPartida(double pesoValor, double precioPartida, double precioArticulo, int porcAvaluo);

// The rate a term takes: none for 0 days, the group's daily rate below `plazoDM` days, else
// its monthly rate.
struct Tasa
{
    double porcComis = 0;
    bool esMensual = false;
};
Tasa TasaDelPlazo(int diasPlazo, double porcComisDiaria, double porcComisMens, int plazoDM);
// The daily fraction of a rate (PorcDiarioCalc).
double PorcDiarioCalc(double porcComis, bool esMensual);

// The loan typed for an item, against the article's ceiling: the refusal's text when it is
// negative or above the ceiling (the item then goes back to the base-price loan).
std::optional<QString> RevisaImporte(double pesoValor, double importe, double precioTope);

// A new ticket's header. `numero` 0: the company's last number plus one, drawn as it is saved.
struct Encabezado
{
    int numero = 0;
    QDate fecha;
    QString claveCliente;
    QString claveGrupo;
    int diasPlazo = 0;
    double porcComis = 0;
    bool esMensual = false;
};
// Saves a pending ticket of the active company; returns its number.
int Nueva(TdmMain &dm, const Encabezado &e);

struct Partida
{
    QString claveProd;
    QString descripcion;
    double precioBase = 0;
    double pesoValor = 0;
    double importe = 0;
    double pesoTotal = 0;
};
// Adds an item to a pending ticket (its position the last plus one) and recomputes the
// ticket's loan and appraisal, in one transaction. Returns the position; 0 when the ticket is
// not pending.
int AgregaPartida(TdmMain &dm, int numero, const Partida &p);
// Writes the changed fields of item `posicion` of a pending ticket (its cost and price become
// its loan again) and recomputes the ticket, in one transaction; false when it is not pending.
bool CambiaPartida(TdmMain &dm, int numero, int posicion, const Partida &p);
// Removes an item of a pending ticket and recomputes the ticket; false when it is not pending.
bool BorraPartida(TdmMain &dm, int numero, int posicion);

enum class Resultado {
    Hecho,
    NoExiste,
    SinPartidas,
    NoPendiente,
    Falla, // the rows could not be written: nothing was
};
// The message of "No fué posible generar la operación correspondiente." that a failed write shows.
QString MensajeFalla();

// What the issue gave.
struct Emision
{
    int folioE = 0;
    int folioI = 0;
    bool comisionMinima = false;
    double porcComis = 0;
    double intereses = 0;
    double prestamoBase = 0;
};
// Whether the loan takes the group's minimum rate (the loan does not exceed PrestamoBase).
bool UsaComisionMinima(TdmMain &dm, int numero);
// Issues a pending ticket at `hora`: the exit "E" of the loan in the local currency and its
// entry "I" on the pawn account, linked; the ticket at status 1 with its rate, interest and
// balances. Only a ticket still pending when the write runs is issued.
Resultado Emite(TdmMain &dm, int numero, const QTime &hora, Emision &emision);

// The first refusal of a cancellation, in order; nothing when the ticket may be cancelled.
// The supervisor's authorization is the window's.
std::optional<QString> RevisaCancelacion(TdmMain &dm, int numero);
// Marks both cash rows and the ticket cancelled in one transaction; only an issued ticket
// without payments is cancelled, otherwise Falla and nothing changed.
Resultado Cancela(TdmMain &dm, int numero);

// Writes the ticket (and with `partidas` each item) to the change journal, operation 0.
void Bitacora(TdmMain &dm, int numero, bool partidas);

} // namespace BoletaEmpeno
