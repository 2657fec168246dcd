/*
 * Reads and writes the movements of tInEgCompany for the active house company. Agrega and Cancela
 * join a transaction in progress or open their own, and they call Anota themselves only in the
 * second case. Row lookups go through abre, which adds the house company to the filter, while
 * llena and lee convert between a Movimiento and a table row. Saldo adds the rows up in SQL
 * without loading them.
 */
#include "orders/edocompany.h"

#include "cash/listaoperaciones.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/fieldtype.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include <QDebug>

namespace EdoCompany {

namespace {

const QString kTabla = QStringLiteral("tInEgCompany");

// Puts the active company in front of the caller's filter, which matters because Numero is drawn
// per house company and can repeat in another. The dataset comes back open, so callers test eof to
// learn whether a row matched.
std::unique_ptr<db::Dataset> abre(TdmMain &dm, const db::Filter &filtro)
{
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(kTabla));
    ds->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) && filtro);
    ds->open();
    return ds;
}

std::unique_ptr<db::Dataset> fila(TdmMain &dm, int numero)
{
    return abre(dm, db::Filter::eq(QStringLiteral("Numero"), numero));
}

// Fills an appended row except for Numero, which Agrega sets from the number drawn. Procesado and
// Cancelado are written as false whatever m holds, so a new row starts out applied.
void llena(TdmMain &dm, db::Dataset &ds, const Movimiento &m)
{
    ds.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
    ds.setValue(QStringLiteral("NumeroCompany"), m.numeroCompany);
    ds.setValue(QStringLiteral("NumeroDivisa"), m.numeroDivisa);
    ds.setValue(QStringLiteral("Tipo"), m.tipo);
    ds.setValue(QStringLiteral("Cotizacion"), m.cotizacion);
    ds.setValue(QStringLiteral("Cantidad"), m.cantidad);
    ds.setValue(QStringLiteral("Fecha"), m.fecha);
    ds.setValue(QStringLiteral("ClaveConcepto"), m.claveConcepto);
    ds.setValue(QStringLiteral("Folio"), m.folio);
    ds.setValue(QStringLiteral("Procesado"), false);
    ds.setValue(QStringLiteral("Cancelado"), false);
    // An order's code may be longer than the ledger keeps.
    ds.setValue(QStringLiteral("Codigo"), m.codigo.left(20));
    ds.setValue(QStringLiteral("Sistema"), m.sistema);
    ds.setValue(QStringLiteral("ClaveCliente"), m.claveCliente);
    ds.setValue(QStringLiteral("Observaciones"), m.observaciones);
    ds.setValue(QStringLiteral("ClaveEmp"), m.claveEmp.isEmpty() ? dm.ClaveEmpActual : m.claveEmp);
    ds.setValue(QStringLiteral("AfectaEdoCta"), m.afectaEdoCta);
    // A missing folDif is stored as null and not as 0, so that lee can return an empty optional
    // again.
    ds.setValue(QStringLiteral("FolDif"), m.folDif ? QVariant(*m.folDif) : QVariant());
    ds.setValue(QStringLiteral("TipoDif"), m.tipoDif);
}

Movimiento lee(const db::Dataset &ds)
{
    Movimiento m;
    m.numero = int(ds.integer(QStringLiteral("Numero")));
    m.numeroCompany = int(ds.integer(QStringLiteral("NumeroCompany")));
    m.numeroDivisa = int(ds.integer(QStringLiteral("NumeroDivisa")));
    m.tipo = ds.text(QStringLiteral("Tipo"));
    m.cotizacion = ds.number(QStringLiteral("Cotizacion"));
    m.cantidad = ds.number(QStringLiteral("Cantidad"));
    m.fecha = ds.date(QStringLiteral("Fecha"));
    m.claveConcepto = ds.text(QStringLiteral("ClaveConcepto"));
    // A null folio comes back as -1, the same value a new Movimiento starts with.
    m.folio = ds.isNull(QStringLiteral("Folio")) ? -1 : int(ds.integer(QStringLiteral("Folio")));
    m.codigo = ds.text(QStringLiteral("Codigo"));
    m.sistema = ds.boolean(QStringLiteral("Sistema"));
    m.claveCliente = ds.text(QStringLiteral("ClaveCliente"));
    m.observaciones = ds.text(QStringLiteral("Observaciones"));
    m.claveEmp = ds.text(QStringLiteral("ClaveEmp"));
    m.afectaEdoCta = ds.boolean(QStringLiteral("AfectaEdoCta"));
    if (!ds.isNull(QStringLiteral("FolDif")))
        m.folDif = int(ds.integer(QStringLiteral("FolDif")));
    m.tipoDif = ds.text(QStringLiteral("TipoDif"));
    m.cancelado = ds.boolean(QStringLiteral("Cancelado"));
    return m;
}

} // namespace

// The sign is left out: 100 units at 17.5 give 1750 for either side, and the caller looks at tipo
// to know whether it adds or subtracts.
double Valor(const Movimiento &m)
{
    return m.cantidad * m.cotizacion;
}

int Agrega(TdmMain &dm, Movimiento &m)
{
    db::Transaction t(dm.dbMain(), db::Transaction::Nesting::Join);
    const auto ds = ListaOperaciones::ParaAgregar(dm, kTabla);
    db::NumberDraw sorteo;
    sorteo.sources.append(
        {esquema::tabla(kTabla), QStringLiteral("Numero"), db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva)});
    m.numero = int(db::insertWithNextNumber(dm.dbMain(), sorteo, [&](qint64 n) {
        ds->append();
        llena(dm, *ds, m);
        ds->setValue(QStringLiteral("Numero"), n);
        try {
            ds->post();
        } catch (...) {
            // Drops the pending row before the error travels on, so the dataset is not left in the
            // middle of an append.
            ds->cancel();
            throw;
        }
    }));
    m.cancelado = false;
    // Asked before the commit and used after it. In a joined transaction the outer owner can still
    // roll back, so the row is not final here and journaling it is left to that owner.
    const bool propia = t.ownsTransaction();
    t.commit();
    if (propia)
        Anota(dm, m.numero);
    return m.numero;
}

bool Cancela(TdmMain &dm, int numero)
{
    db::Transaction t(dm.dbMain(), db::Transaction::Nesting::Join);
    const auto ds = fila(dm, numero);
    // Nothing has been written at this point, so leaving without a commit loses nothing. A row
    // already cancelled does not stop here: its flag is set again and the result is true.
    if (ds->eof())
        return false;
    ds->edit();
    ds->setValue(QStringLiteral("Cancelado"), true);
    ds->post();
    const bool propia = t.ownsTransaction();
    t.commit();
    if (propia)
        Anota(dm, numero);
    return true;
}

// Does not let a db::DbError out, because the movement is already committed and a journal failure
// must not look like a failed movement. Only a successful write returns early; a row not found, a
// false from GrabaBitacora and a database error all reach the final warning.
void Anota(TdmMain &dm, int numero)
{
    try {
        const auto ds = fila(dm, numero);
        if (!ds->eof() && dm.GrabaBitacora(*ds, 0, dm.ClaveEmpActual))
            return;
    } catch (const db::DbError &e) {
        qWarning().noquote() << e.message();
    }
    qWarning().noquote() << "No se escribió en la bitácora el movimiento de compañía" << numero;
}

std::optional<Movimiento> Lee(TdmMain &dm, int numero)
{
    const auto ds = fila(dm, numero);
    if (ds->eof())
        return std::nullopt;
    return lee(*ds);
}

// Cancelled rows are found too, so a caller that needs a live movement checks cancelado in the
// result.
std::optional<Movimiento> LeePorFolio(TdmMain &dm, const QString &tipo, int folio)
{
    const auto ds =
        abre(dm, db::Filter::eq(QStringLiteral("Tipo"), tipo) && db::Filter::eq(QStringLiteral("Folio"), folio));
    if (ds->eof())
        return std::nullopt;
    return lee(*ds);
}

double Saldo(TdmMain &dm, int numeroCompany, int numeroDivisa, const QDate &desde, const QDate &hasta)
{
    QString sql = QStringLiteral(
        "SELECT SUM(CASE WHEN Tipo = 'I' THEN Cantidad * Cotizacion ELSE -(Cantidad * Cotizacion) END) FROM "
        "tInEgCompany WHERE NumEmp = ? AND NumeroCompany = ? AND NumeroDivisa = ? AND (Cancelado = ? OR Cancelado "
        "IS NULL) AND AfectaEdoCta = ?");
    QVariantList params{dm.EmpresaActiva, numeroCompany, numeroDivisa, db::toStorageUntyped(false),
                        db::toStorageUntyped(true)};
    // Each date adds its condition and its value together, so the values keep the order of the
    // question marks. Both ends are inclusive.
    if (desde.isValid()) {
        sql += QStringLiteral(" AND Fecha >= ?");
        params << db::toStorageUntyped(desde);
    }
    if (hasta.isValid()) {
        sql += QStringLiteral(" AND Fecha <= ?");
        params << db::toStorageUntyped(hasta);
    }
    return dm.dbMain().scalar(sql, params, kTabla).toDouble();
}

QString Estado(bool nueva, bool cancelado, bool sistema)
{
    // A new row wins over the cancelled flag, and the suffix is independent of both: a cancelled
    // system row reads "CANCELADO - SISTEMA".
    QString t = nueva       ? QStringLiteral("PENDIENTE")
                : cancelado ? QStringLiteral("CANCELADO")
                            : QStringLiteral("APLICADO");
    if (sistema)
        t += QStringLiteral(" - SISTEMA");
    return t;
}

} // namespace EdoCompany
