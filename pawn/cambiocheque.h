#pragma once
// CambioCheque: the house buys a customer's cheque (tCheqCambio) for its value less a
// commission, paid in pesos or in the currency related to the kind of cheque at the stock's
// cost, and later collects it. Without widgets. The registration takes the stock work table
// first and writes the cash exit, the document entry, their link, the commission entry and the
// exchange row in one transaction, the exchange's number drawn per company inside it, so the
// cash, the document stock and the exchange agree or nothing was written. Each cancellation,
// mark and undo of a collection, and each cheque of a batch collection, is one transaction too.
// Database failures the routines do not expect reach the caller as db::DbError.

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

class TdmMain;
struct Preferencias;
namespace db {
class Dataset;
}

namespace CambioCheque {

// The general public: never the owner of an exchanged cheque.
inline const QString kPublicoGeneral = QStringLiteral("10000000");

// A kind of cheque: a document row of tDivisas and the currency it is paid in (0: pesos).
struct TipoDocto
{
    int numero = 0;
    QString claveInterna, divisa;
    int divisaRel = 0;
    QString texto() const { return QStringLiteral("(") + claveInterna + QStringLiteral(") ") + divisa; }
};
QList<TipoDocto> Tipos(TdmMain &dm);
// The setting's kind when it is 2 or more and listed; 0 otherwise.
int TipoPorOmision(const Preferencias &pref, const QList<TipoDocto> &tipos);

struct Cambio
{
    int numero = 0;
    int numeroDivisa = 0; // 0: no kind chosen
    QDate fecha;
    QString claveCliente;
    QString noDocto;
    int numeroBanco = 0;
    double valorDocto = 0;
    double porcComis = 0;
    double cantComis = 0;
    double cantidadPagar = 0;
    double cotizacion = 1;
    QString beneficiario;
    bool impreso = false, cancelado = false, cobrado = false, procesado = false;
    QString claveEmpCapt;
    int folioIng = -1, folioComis = -1;
    QString tipoCobro;
    int folioCobro = -1;
};

// A new exchange of `hoy` with the settings' commission and default kind.
Cambio Nuevo(const Preferencias &pref, const QList<TipoDocto> &tipos, const QString &claveEmp, const QDate &hoy);
// The commission rules, to cents; a commission typed gives the percentage unrounded.
void CambiaValor(Cambio &c, double valorDocto);
void CambiaPorcentaje(Cambio &c, double porcComis);
void CambiaComision(Cambio &c, double cantComis);

// The owner of the account, as the window shows him and the lists screen him.
struct Usuario
{
    QString nombre, paterno, materno, rfc, ident;
    QString direccion, colonia, ciudad, telefono;
    bool moral = false;
    QString completo() const;
};
// The active company's customer of key `clave`; nothing when there is none.
std::optional<Usuario> LeeUsuario(TdmMain &dm, const QString &clave);
// Screens the customer against the lists (neither bank nor document): the "Alerta Crítica"
// when an answer is not clean. The alert stops nothing and writes nothing.
std::optional<QString> CribaUsuario(TdmMain &dm, const Usuario &u);

// "No es posible seleccionar el Cliente: ..." for the general public; nothing for another key.
std::optional<QString> RechazaCliente(const QString &claveCliente);
// The "Alerta Crítica" of a customer on a list (code `codigo`, not 0); it does not stop the exchange.
QString AlertaCliente(const QString &nombre, int codigo, const QString &motivo, const QString &nombRFC);
// The "Alerta Crítica" of a cheque that may not be bought.
QString AlertaDocumento(const QString &noDocto);

// A refused check: its message and the object name of the control that takes the focus; an
// alert is shown as the "Alerta Crítica" instead of a warning.
struct Rechazo
{
    QString texto;
    QString control;
    bool alerta = false;
};
// The checks before a registration, in their order; the cheque's bank and number are screened
// against the lists, and a cheque that could not be screened is refused as a listed one.
std::optional<Rechazo> ValidaDatos(TdmMain &dm, const Cambio &c);

enum class Resultado {
    Hecho,
    Ocupada,        // another computer holds the stock work table
    SinExistencias, // the related currency's stock does not cover the payment
    BaseOcupada,    // a movement could not be written
    Falla,          // the exchange row could not be written, or it changed meanwhile
};
// The registration's message for a result that is not Hecho; `nombreDivisa` is the related
// currency's name (0 for pesos in `divisaRel`).
QString TextoResultado(Resultado r, int divisaRel, const QString &nombreDivisa);
// Registers the exchange at `hora`; `c` gets its number, rate and folios.
Resultado Registra(TdmMain &dm, Cambio &c, const QTime &hora);

std::optional<Cambio> Lee(TdmMain &dm, int numero);
// The panel's status: "Cobrado o Depositado", "CANCELADO", "IMPRESO", or empty.
QString TextoEstado(const Cambio &c);
// Gives a list of exchanges or of selected cheques (NumEmp, ClaveCliente, NumeroBanco and
// NumeroDivisa among its fields) the cheque's bank (`Banco`), its kind (`Divisa`) and the
// customer's full name (`Cliente`), looked up a page at a time in the main database.
void AgregaNombres(TdmMain &dm, db::Dataset &ds);
// The related currency's name of a kind ("Moneda Nacional" for pesos).
QString NombreDivisaRel(TdmMain &dm, int numeroDivisa);

// The first refusal of a cancellation, a mark as collected and the undo of a collection, in order.
std::optional<QString> RevisaCancelacion(TdmMain &dm, const Cambio &c);
std::optional<QString> RevisaMarca(TdmMain &dm, const Cambio &c);
std::optional<QString> RevisaCancelaCobro(TdmMain &dm, const Cambio &c);
// Each in one transaction, on the exchange as the checks above admit it; false when it changed
// meanwhile (nothing written).
bool Cancela(TdmMain &dm, int numero);
bool MarcaCobrado(TdmMain &dm, int numero);
bool CancelaCobro(TdmMain &dm, int numero);

// The amount paid in words, with the related currency's short description and symbol, or the
// national currency's texts for pesos.
QString CantLetra(TdmMain &dm, int numeroDivisa, double cantidadPagar);
// Prints the receipt "RCHCA102.RPT" on the printer of this computer's form 1; a first print
// waits first for the document to reach the database and opens the drawer after its copy.
// False when the copy failed (the problem shown).
bool ImprimeRecibo(TdmMain &dm, int numero, bool primera);

// Writes the exchange row to the change journal, operation 0.
void Bitacora(TdmMain &dm, int numero);

// ---- the batch collection (the selection in this computer's tTempCheqCamb) ----

// Adds the pending exchanges of the kind (all, or only `numero`) to the selection, each once.
void Agrega(TdmMain &dm, int numeroDivisa, std::optional<int> numero = std::nullopt);
// Removes from the selection the kind's rows (all, or only `numero`).
void Quita(TdmMain &dm, int numeroDivisa, std::optional<int> numero = std::nullopt);
double TotalSeleccion(TdmMain &dm, int numeroDivisa);

enum class Cobro {
    Cobrado,
    FallaMovimiento, // a movement could not be written: nothing of the cheque was
    NoDisponible     // collected, cancelled or closed meanwhile: nothing of the cheque was
};
// Collects one exchange of the active company on `fecha`: the document exit and the cash entry
// at the exchange's rate and full value, and the exchange marked collected.
Cobro CobraCheque(TdmMain &dm, int numero, const QDate &fecha, const QTime &hora);

struct Lote
{
    int cobrados = 0;
    bool completo = false;
    QString aviso; // the window's closing text
    QString falla; // the failed cheque's message, when one failed
};
// Collects the kind's selection, from the first; stops at the first cheque that fails.
Lote CobraSeleccion(TdmMain &dm, int numeroDivisa, const QDate &fecha, const QTime &hora);

} // namespace CambioCheque
