#pragma once
// VentaArts: the documents that take articles out of the sale stock, without widgets: a
// remate sells them for cash (cost to the cash, the margin as a commission), a remission
// charges them at cost to a customer's account. A document is created empty, filled and
// priced while pending, applied and possibly cancelled; each of those steps is one
// transaction. An article joins a document only while no other document holds it (its
// PendVta is set on condition it was clear), so two tills cannot put one article on two
// documents; applying and cancelling change the articles only from the flags they expect,
// and a miss writes nothing. Database failures the routines do not expect reach the caller
// as db::DbError.

#include "core/db/filter.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantList>
#include <functional>
#include <optional>
#include <variant>

class TdmMain;

namespace VentaArts {

// The general public: a remate may go to it, a remission may not.
inline const QString kPublicoGeneral = QStringLiteral("10000000");

struct Documento
{
    int folio = 0;
    QDate fecha;
    QString claveCliente;
    double importe = 0, totCosto = 0;
    QString claveEmp;
    bool impreso = false, cancelado = false, aplicado = false;
    int folIngr = -1, folComis = -1;
    QString tipoIng, tipoComis;
    QString tipoOperacion = QStringLiteral("R"); // "R" remate, "E" remisión
    bool esRemate() const { return tipoOperacion != u"E"; }
};
std::optional<Documento> Lee(TdmMain &dm, int folio);
// "CANCELADO", "APLICADO" (with " - IMPRESO"), "IMPRESO" or "PENDIENTE".
QString TextoEstado(const Documento &d);

// The stock list: the active company's articles on no document and neither sold nor sent,
// of one group (empty: every group) and of one origin.
struct Criterios
{
    enum class Origen { Todos, Propios, Recibidos };
    QString grupo;
    Origen origen = Origen::Todos;
};
db::Filter FiltroLista(const TdmMain &dm, const Criterios &c);

// A new document dated `hoy` for the general public; refused with the text of the last
// document not printed, whose folio goes to `pendiente`.
std::variant<int, QString> Nuevo(TdmMain &dm, const QDate &hoy, int *pendiente = nullptr);
// The header of a pending document; false when it is applied or cancelled.
bool PonTipo(TdmMain &dm, int folio, const QString &tipo);
bool PonCliente(TdmMain &dm, int folio, const QString &claveCliente);
bool PonFecha(TdmMain &dm, int folio, const QDate &fecha);

// The price rule of a remate line: `texto` is shown (empty: nothing), `acepta` tells whether
// the price stands.
struct Regla
{
    QString texto;
    bool acepta = true;
};
Regla ReglaPrecio(double costo, double precio, double intNoCob, bool forzaIntereses);

// What adding articles did: lines appended, and the price rule's texts of the articles it
// refused or warned about (in the order they came).
struct Agregado
{
    int lineas = 0;
    QStringList avisos;
    bool ocupado = false; // an article was taken by another document meanwhile: nothing added
};
// Adds the listed article `codigo` to pending document `folio`.
Agregado Agrega(TdmMain &dm, int folio, const QString &codigo);
// Adds every article of the list `c` (the selection's "*.*"), in one statement of each kind.
Agregado AgregaTodos(TdmMain &dm, int folio, const Criterios &c);
// Changes a line's price of a pending remate; the rule's refusal leaves it unchanged.
Regla CambiaPrecio(TdmMain &dm, int folio, int partida, double precio);
// Deletes a line of a pending document and frees its article.
bool BorraLinea(TdmMain &dm, int folio, int partida);

// The first refusal of applying document `folio`.
std::optional<QString> RevisaAplicacion(TdmMain &dm, int folio);
QString MensajeFallaAplicar();
struct Aplicacion
{
    bool hecho = false;
    int folIngr = -1, folComis = -1;
};
// Applies a pending document at `hora`: its movements (and for a remission the account
// entry), its articles sold, and the document applied.
Aplicacion Aplica(TdmMain &dm, int folio, const QTime &hora);

// The first refusal of cancelling document `folio`, before the supervisor's authorization.
std::optional<QString> RevisaCancelacion(TdmMain &dm, int folio);
// Cancels it: its articles back in the stock at the price they had, its movements and entry
// marked cancelled; false when an article changed meanwhile (nothing written).
bool Cancela(TdmMain &dm, int folio);

} // namespace VentaArts
