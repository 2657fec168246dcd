/*
 * Writes the cash rows that go with pawn operations and converts between pesos and stored money.
 * Graba fills and posts one tMovtos row under a folio from DameFolio; Enlaza later ties a posted
 * row to its counterpart, once both folios are known.
 */
#include "pawn/movtoempeno.h"

#include "cash/listaoperaciones.h"

#include "core/datamain.h"
#include "core/db/dataset.h"

#include <cmath>

namespace MovtoEmpeno {

db::Money Dinero(double pesos)
{
    // Rounds to the nearest ten-thousandth instead of truncating, because the product of a binary
    // double can land just below the whole number meant. 123.45 becomes 1234500, and Pesos turns
    // it back.
    return db::Money::fromRaw(std::llround(pesos * db::Money::Scale));
}

double Pesos(const QVariant &almacenado)
{
    return double(almacenado.toLongLong()) / db::Money::Scale;
}

int Graba(TdmMain &dm, const Movto &m, const QString &claveCliente, const QDate &dia, const QTime &hora,
          std::optional<bool> sistema)
{
    // Read before a folio is asked for. A null answer, from a missing row or an empty column,
    // selects conceptoOmision; either text is then cut to 60 characters.
    const QVariant texto = dm.dbMain().scalar(QStringLiteral("SELECT Concepto FROM tConcep WHERE ClaveConcepto = ?"),
                                              {m.claveConcepto}, QStringLiteral("tConcep"));
    const auto ds = ListaOperaciones::ParaAgregar(dm, QStringLiteral("tMovtos"));
    return dm.DameFolio(m.tipo, [&](int n) {
        ds->append();
        ds->setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
        ds->setValue(QStringLiteral("Tipo"), m.tipo);
        ds->setValue(QStringLiteral("Folio"), n);
        ds->setValue(QStringLiteral("NumeroDivisa"), m.divisa);
        ds->setValue(QStringLiteral("Fecha"), dia);
        ds->setValue(QStringLiteral("Hora"), hora);
        ds->setValue(QStringLiteral("Cantidad"), m.cantidad);
        ds->setValue(QStringLiteral("Cotizacion"), 1.0);
        ds->setValue(QStringLiteral("Concepto"), (texto.isNull() ? m.conceptoOmision : texto.toString()).left(60));
        ds->setValue(QStringLiteral("ClaveConcepto"), m.claveConcepto);
        ds->setValue(QStringLiteral("Observaciones"), m.observaciones.left(60));
        ds->setValue(QStringLiteral("ClaveEmp"), dm.ClaveEmpActual);
        ds->setValue(QStringLiteral("ClaveCliente"), claveCliente);
        ds->setValue(QStringLiteral("AfectaCaja"), m.caja);
        ds->setValue(QStringLiteral("Sistema"), sistema.value_or(m.caja));
        ds->setValue(QStringLiteral("Cancelado"), false);
        ds->setValue(QStringLiteral("Impreso"), false);
        ds->setValue(QStringLiteral("FormaCompl"), m.formaCompl);
        ds->setValue(QStringLiteral("EsCompl"), false);
        ds->setValue(QStringLiteral("FolioCompl"), m.folioCompl);
        ds->setValue(QStringLiteral("TipoCompl"), m.tipoCompl);
        try {
            // A failed post drops the pending row and passes the exception on, so DameFolio learns
            // that this folio was not used.
            ds->post();
        } catch (...) {
            ds->cancel();
            throw;
        }
    });
}

void Enlaza(TdmMain &dm, const QString &tipo, int folio, const QString &tipoCompl, int folioCompl)
{
    // Links one direction only: for two rows to point at each other it has to be called twice,
    // with the sides swapped.
    dm.dbMain().exec(QStringLiteral("UPDATE tMovtos SET FolioCompl = ?, TipoCompl = ?, EsCompl = ? WHERE NumEmp = ? "
                                    "AND Tipo = ? AND Folio = ?"),
                     {folioCompl, tipoCompl, true, dm.EmpresaActiva, tipo, folio}, QStringLiteral("tMovtos"));
}

} // namespace MovtoEmpeno
