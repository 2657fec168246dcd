#pragma once
// The bills of service companies the till collects from the public (tServicios): the house's
// commission on each, the checks of a reception, and the writes. A reception writes the cash
// entry, its counterpart on the companies' currency, the commission entry, the company's
// ledger row and the service row in one transaction, with their folios and numbers drawn
// inside it, so either the whole reception exists or nothing does; a cancellation marks them
// all at once.

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

class TdmMain;

namespace Servicios {

// Concept of the house's commission entry.
inline const QString ConceptoComision = QStringLiteral("10025");
// Account row of the service companies among the currencies.
constexpr int DivisaServicios = 4;
// The two uses of this computer's work table tTempServs (its column Uso): the receipts typed
// by the offline capture, and the services selected for the next settlement.
constexpr int UsoCaptura = 1;
constexpr int UsoSeleccion = 2;

struct Servicio
{
    int numEmp = 0;
    int numero = 0; // drawn by the reception
    int numeroCompany = -1;
    QString claveCliente;
    QDate fecha;
    double cantidad = 0;
    int folio = -1; // the cash entry "I"
    bool pagado = false;
    QDate fecPago;
    int folioPago = -1;
    bool impreso = false;
    bool cancelado = false;
    QString observaciones;
    QString claveEmpCapt;
    double comision = 0; // a percentage when esPorcentaje, else an amount
    bool esPorcentaje = false;
    int folioComis = -1; // -1 when no commission was charged
};

// One cash row of a service company: the reception's entry, counterpart and commission, the
// settlement's exit and counterpart.
struct Renglon
{
    QString tipo;
    int divisa = 0;
    QString claveConcepto;
    QString concepto;
    double cantidad = 0;
    bool afectaCaja = false; // also the row's Sistema
    QString forma;
    QString observaciones;
    QDate fecha;
    QString claveCliente;
    int numeroCompany = -1;
};
// Writes the row of the active company with the next folio of its type, inside the
// transaction in progress; returns the folio. Throws db::DbError, also for a folio of 0 or
// less.
int Escribe(TdmMain &dm, const Renglon &r, const QTime &hora);

// The house's commission and the total the customer pays; neither is rounded.
double ComisCalc(const Servicio &s);
double Importe(const Servicio &s);

// The text of the commission concept, with the system's own when its row is missing.
QString ConceptoDeComision(TdmMain &dm);

// A new service of the active company, dated today, entered by the logged-in person.
Servicio Nuevo(TdmMain &dm);
// The company's commission terms onto the service. Throws db::DbError.
void PonCompania(TdmMain &dm, Servicio &s, int numeroCompany);

// The service of the active company by number.
std::optional<Servicio> Lee(TdmMain &dm, int numero);

// The first refusal of a reception and the field it points at; empty when it may be applied.
struct Rechazo
{
    enum class Campo { Ninguno, Compania, Usuario, Cantidad, Fecha };
    QString texto;
    Campo campo = Campo::Ninguno;
    explicit operator bool() const { return !texto.isEmpty(); }
};
Rechazo RechazoAplicar(TdmMain &dm, const Servicio &s);
// The refusal of a day to record on: before the start of operations, not worked, or closed.
QString RechazoFecha(TdmMain &dm, const QDate &fecha);

// Applies the new service at `hora`. False when any row could not be written: then none was.
// `s` gets its number and folios.
bool Aplica(TdmMain &dm, Servicio &s, const QTime &hora);
// The same writes with the commission entry's amount (none at 0 or less) and the cash rows'
// text given: a batch of receipts charges the sum of their commissions, which its rate only
// approximates, and its cash rows never carry the batch's observation.
bool Aplica(TdmMain &dm, Servicio &s, const QTime &hora, double comisionEntrada, const QString &textoCaja);
// The text of the cash rows of a reception that carries no observation of its own.
QString TextoRecepcion(const QString &compania);
// The company's name (tBancos), empty when it has none. Throws db::DbError.
QString NombreCompania(TdmMain &dm, int numeroCompany);
// The message of a write that could not be made.
QString FallaAplicar();

// The refusal of a cancellation by the service's own state and day; empty when those allow it
// (a day close that took its cash entry is told by TdmMain::EstaProcesada).
QString RechazoCancelar(TdmMain &dm, const Servicio &s);
// Marks the cash entry, its counterpart, the commission, the ledger row and the service
// cancelled in one transaction, then takes the service out of this computer's settlement
// selection. Throws db::DbError (then nothing changed).
void Cancela(TdmMain &dm, Servicio &s);

// Marks the receipt printed.
void MarcaImpreso(TdmMain &dm, Servicio &s);

// "PENDIENTE" while a new service is entered, else "CANCELADO", "PAGADO" or "RECIBIDO".
QString Estado(bool nuevo, const Servicio &s);

// The company's city and state as the receipt heads its date: "city, state a:".
QString CiudadEstado(TdmMain &dm);

// The customer as the reception shows him and his receipt prints him: the full name, and the
// city, state and country trimmed and joined by single blanks.
struct Usuario
{
    QString nombre, domicilio, colonia, lugar, tel, ident;
};
// The active company's customer; empty when there is none. Throws db::DbError.
Usuario DatosUsuario(TdmMain &dm, const QString &clave);

// Prints the receipt of a saved service (this computer's form 7, else "RSERV100.RPT" once on
// the default printer) under the company label `empresa`, then marks it printed, also when a
// copy failed (the problem was shown). True when every copy printed. Throws db::DbError.
bool ImprimeComprobante(TdmMain &dm, Servicio &s, const QString &empresa);

} // namespace Servicios
