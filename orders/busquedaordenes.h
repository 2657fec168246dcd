#pragma once
// The order search of the order window: every order of the set the window chooses whose
// beneficiary, beneficiary's identification, sender, origin city or code holds a piece of
// text, in any case, found by one statement over the orders with their customers and cities;
// the results go to this computer's tOrdFound, one row per order, each with the first of
// those fields that held the text.

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class TdmMain;
namespace db {
class Dialect;
}

namespace BusquedaOrdenes {

// The field that decided, in the order they are compared.
enum class Campo { Beneficiario = 1, Ident, Remitente, CiudadOrigen, Codigo };

// "Se encontró Beneficiario..." and the others, as the message window shows them.
QString Aviso(Campo c);

// The orders searched: those of the company not processed, paid and cancelled ones only when asked.
struct Filtro
{
    int empresa = 0;
    bool incPagadas = false;
    bool incCanceladas = false;
};

// Empties tOrdFound and fills it with the orders found, in key order, calling `encontrada`
// for each with its deciding field; the fields, in that order. Nothing when the result table
// could not be emptied (another program holds it). Reading the orders throws db::DbError.
std::optional<QList<Campo>> Busca(TdmMain &dm, const QString &texto, const Filtro &filtro,
                                  const std::function<void(Campo)> &encontrada = {});

// The search's statement and its values in order, as Busca runs it.
QString Consulta(const db::Dialect &d, const Filtro &filtro);
QVariantList Parametros(const QString &texto, const Filtro &filtro);

// The list's status text: "CANCELADO", "IMPRESO", "PAGADO", "BLOQUEADA", else "** PEND. PAGO **".
QString Estado(bool cancelado, bool impreso, bool pagado, bool bloqueada);

} // namespace BusquedaOrdenes
