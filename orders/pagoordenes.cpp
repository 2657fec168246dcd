/*
 * Keeps the one set of actions the order window calls, and reads with two queries the concept text
 * and dollar figures that a payment uses.
 */
#include "orders/pagoordenes.h"

#include "core/datamain.h"
#include "orders/edocompany.h"

#include <QSqlQuery>

namespace PagoOrdenes {

// The set is built on the first call and returned by reference, so what the program assigns to it
// is what later callers get.
Acciones &instaladas()
{
    static Acciones a;
    return a;
}

Apertura LeeApertura(TdmMain &dm)
{
    Apertura a;
    const QVariant concepto = dm.dbMain().scalar(QStringLiteral("SELECT Concepto FROM tConcep WHERE ClaveConcepto = ?"),
                                                 {EdoCompany::ConceptoEnvios}, QStringLiteral("tConcep"));
    // A null result leaves the struct's default text in place.
    if (!concepto.isNull())
        a.concepto = concepto.toString();
    dm.dbMain().forEach(
        QStringLiteral("SELECT TipCambOfic, CotizCompra, LimRelevant, LimAleCpyIdent FROM tDivisas WHERE "
                       "NumeroDivisa = 1"),
        {},
        [&](const QSqlQuery &q) {
            // A null rate reads as 0, so it also falls back: official 0 and buy 17.5 give 17.5.
            const double oficial = q.value(0).toDouble();
            a.cotizDolar = oficial > 0 ? oficial : q.value(1).toDouble();
            a.limRelevant = q.value(2).toDouble();
            a.limAleCpyIdent = q.value(3).toDouble();
        },
        QStringLiteral("tDivisas"));
    return a;
}

} // namespace PagoOrdenes
