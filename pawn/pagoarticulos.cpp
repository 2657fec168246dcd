/*
 * Turns a consignor's sold articles into one cash payment in two stages. Agrega and AgregaTodos
 * copy pending rows of the shared tRemates into the local tTempArts, Quita and QuitaTodos drop
 * them, and Total adds up what is chosen. Paga then reads the codes back from the local table, but
 * takes state and cost from tRemates again, so the local copy decides which articles are paid and
 * not for how much. The shared writes form one transaction; the local list is emptied only after
 * its commit, because the two tables lie in different databases.
 */
#include "pawn/pagoarticulos.h"

#include "pawn/boletaempeno.h"
#include "pawn/movtoempeno.h"

#include "cash/cuentasclientes.h"

#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include <QDebug>
#include <QSqlQuery>

namespace PagoArticulos {

namespace {

// These names go along with the calls beside the SQL, which spells the table out itself, so
// changing a constant alone does not redirect a statement.
const QString kRemates = QStringLiteral("tRemates");
const QString kSeleccion = QStringLiteral("tTempArts");
const QString kConceptoEntrada = QStringLiteral("Pago de Artículos vendidos");

// Gives the placeholders of an IN list: 3 gives "?, ?, ?", and 0 gives an empty text, which
// porPartes never asks for because its loop does not run without codes.
QString marcas(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// The chosen codes of the consignor on this computer, in key order.
QVariantList seleccion(TdmMain &dm, const QString &claveCliente)
{
    QVariantList codigos;
    dm.dbLocal().forEach(
        QStringLiteral("SELECT Codigo FROM tTempArts WHERE NumEmp = ? AND ClaveCliente = ? ORDER BY "
                       "NumEmp, Codigo"),
        {dm.EmpresaActiva, claveCliente}, [&](const QSqlQuery &q) { codigos << q.value(0); }, kSeleccion);
    return codigos;
}

// Runs `sql` ("%1" the marks of the codes) once per slice of the codes.
void porPartes(TdmMain &dm, const QString &sql, const QVariantList &antes, const QVariantList &codigos,
               const std::function<void(const QSqlQuery &)> &fila)
{
    // The values in `antes` are bound again in each slice, so they come off the room a statement
    // has. With room for 999 values and 4 fixed ones, 995 codes fit, and 2000 codes take three
    // statements: 995, 995 and 10. The floor of 1 keeps the loop advancing.
    const int porSentencia = std::max(1, db::valuesPerStatement(dm.dbMain()) - int(antes.size()));
    for (qsizetype desde = 0; desde < codigos.size(); desde += porSentencia) {
        // The codes must follow `antes`, since the marks of the IN list come last in the SQL;
        // mid() cuts the last slice short by itself.
        const QVariantList parte = codigos.mid(desde, porSentencia);
        dm.dbMain().forEach(sql.arg(marcas(parte.size())), antes + parte, fila, kRemates);
    }
}

} // namespace

// Agrega, AgregaTodos and Paga write these same four conditions in their own SQL; a change to what
// counts as pending has to be made in all of them.
db::Filter FiltroPendientes(const TdmMain &dm, const QString &claveCliente)
{
    return db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
           db::Filter::eq(QStringLiteral("ClaveCliente"), claveCliente) &&
           db::Filter::eq(QStringLiteral("Vendido"), true) && db::Filter::eq(QStringLiteral("Pagado"), false);
}

db::Filter FiltroSeleccion(const TdmMain &dm, const QString &claveCliente)
{
    return db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
           db::Filter::eq(QStringLiteral("ClaveCliente"), claveCliente);
}

// Choosing an article twice is harmless: the second call finds the row in tTempArts, inserts
// nothing and still returns true. False means only that the shared stock has no such pending
// article.
bool Agrega(TdmMain &dm, const QString &claveCliente, const QString &codigo)
{
    bool pendiente = false;
    QVariantList fila;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Codigo, ClaveProd, Descripcion, Costo, Precio, ClaveCliente FROM "
                       "tRemates WHERE NumEmp = ? AND Codigo = ? AND ClaveCliente = ? AND Vendido = ? "
                       "AND Pagado = ?"),
        {dm.EmpresaActiva, codigo, claveCliente, true, false},
        [&](const QSqlQuery &q) {
            pendiente = true;
            // The order must match the column list of the INSERT below, with the company first.
            // The values are kept here because the insert runs after the reading has ended.
            fila = {dm.EmpresaActiva,      q.value(0), q.value(1), q.value(2), q.value(3).toDouble(),
                    q.value(4).toDouble(), q.value(5)};
        },
        kRemates);
    if (!pendiente)
        return false;
    if (dm.dbLocal()
            .scalar(QStringLiteral("SELECT 1 FROM tTempArts WHERE NumEmp = ? AND Codigo = ?"),
                    {dm.EmpresaActiva, codigo}, kSeleccion)
            .isNull())
        dm.dbLocal().exec(QStringLiteral("INSERT INTO tTempArts (NumEmp, Codigo, ClaveProd, Descripcion, Costo, "
                                         "Precio, ClaveCliente) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          fila, kSeleccion);
    return true;
}

// Returns only what was new: with five pending articles of which two were already chosen, three
// are added and the result is 3.
int AgregaTodos(TdmMain &dm, const QString &claveCliente)
{
    // Read before the batch starts, so that codes already chosen are skipped and not inserted a
    // second time.
    QSet<QString> elegidos;
    for (const QVariant &c : seleccion(dm, claveCliente))
        elegidos.insert(c.toString());
    db::Transaction t(dm.dbLocal());
    db::BatchInsert filas(dm.dbLocal(), kSeleccion,
                          {QStringLiteral("NumEmp"), QStringLiteral("Codigo"), QStringLiteral("ClaveProd"),
                           QStringLiteral("Descripcion"), QStringLiteral("Costo"), QStringLiteral("Precio"),
                           QStringLiteral("ClaveCliente")});
    int agregados = 0;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Codigo, ClaveProd, Descripcion, Costo, Precio FROM tRemates WHERE "
                       "NumEmp = ? AND ClaveCliente = ? AND Vendido = ? AND Pagado = ? ORDER BY "
                       "NumEmp, Codigo"),
        {dm.EmpresaActiva, claveCliente, true, false},
        [&](const QSqlQuery &q) {
            if (elegidos.contains(q.value(0).toString()))
                return;
            filas.add({dm.EmpresaActiva, q.value(0), q.value(1), q.value(2), q.value(3).toDouble(),
                       q.value(4).toDouble(), claveCliente});
            ++agregados;
        },
        kRemates);
    // The batch is finished before the commit so that its rows fall within the local transaction.
    filas.finish();
    t.commit();
    return agregados;
}

void Quita(TdmMain &dm, const QString &codigo)
{
    dm.dbLocal().exec(QStringLiteral("DELETE FROM tTempArts WHERE NumEmp = ? AND Codigo = ?"),
                      {dm.EmpresaActiva, codigo}, kSeleccion);
}

void QuitaTodos(TdmMain &dm, const QString &claveCliente)
{
    dm.dbLocal().exec(QStringLiteral("DELETE FROM tTempArts WHERE NumEmp = ? AND ClaveCliente = ?"),
                      {dm.EmpresaActiva, claveCliente}, kSeleccion);
}

// Adds the costs copied when the articles were chosen. COALESCE is needed because SUM over no rows
// is NULL; an empty selection gives 0 and a count of 0.
double Total(TdmMain &dm, const QString &claveCliente, int *cuantos)
{
    double total = 0;
    int n = 0;
    dm.dbLocal().forEach(
        QStringLiteral("SELECT COALESCE(SUM(Costo), 0), COUNT(*) FROM tTempArts WHERE NumEmp = ? AND "
                       "ClaveCliente = ?"),
        {dm.EmpresaActiva, claveCliente},
        [&](const QSqlQuery &q) {
            total = q.value(0).toDouble();
            n = q.value(1).toInt();
        },
        kSeleccion);
    if (cuantos)
        *cuantos = n;
    return total;
}

// Refusals and failures of the main transaction come back in `mensaje` with `hecho` false. Every
// return before the commit abandons the transaction, marks and movements included.
Pago Paga(TdmMain &dm, const QString &claveCliente, const QDate &fecha, const QTime &hora)
{
    Pago p;
    const QVariantList codigos = seleccion(dm, claveCliente);
    if (codigos.isEmpty()) {
        p.mensaje = QStringLiteral("No se agregaron Artículos para pagar.");
        return p;
    }
    const auto cliente = CuentasClientes::LeeCliente(dm, claveCliente);
    if (!cliente) {
        p.mensaje = BoletaEmpeno::MensajeFalla();
        return p;
    }
    try {
        db::Transaction t(dm.dbMain());
        // Each chosen article must still be sold and unpaid: the first that is not names the refusal.
        QSet<QString> pendientes;
        double total = 0;
        porPartes(dm,
                  QStringLiteral("SELECT Codigo, Costo FROM tRemates WHERE NumEmp = ? AND ClaveCliente = ? AND "
                                 "Vendido = ? AND Pagado = ? AND Codigo IN (%1)"),
                  {dm.EmpresaActiva, claveCliente, true, false}, codigos, [&](const QSqlQuery &q) {
                      pendientes.insert(q.value(0).toString());
                      total += q.value(1).toDouble();
                  });
        // Walks the codes in key order, so with several articles no longer pending the message
        // names the lowest code.
        for (const QVariant &c : codigos)
            if (!pendientes.contains(c.toString())) {
                p.mensaje = QStringLiteral("No es posible pagar el Artículo: ") + c.toString() +
                            QStringLiteral("\rporque ya fué Pagado o su Venta fué Cancelada.");
                return p;
            }
        // The conditions are repeated in the UPDATE so that the count tells what was really
        // marked: with 3 codes chosen and one paid elsewhere after the reading, 2 rows change, 2
        // is not 3, and nothing is committed.
        const int pagados = db::inBatches(dm.dbMain(),
                                          QStringLiteral("UPDATE tRemates SET Pagado = ? WHERE NumEmp = ? AND "
                                                         "ClaveCliente = ? AND Vendido = ? AND Pagado = ? AND Codigo "
                                                         "IN (%1)"),
                                          {true, dm.EmpresaActiva, claveCliente, true, false}, codigos, kRemates);
        // Another till paid or released one of them between the reading and the update.
        if (pagados != codigos.size()) {
            p.mensaje = BoletaEmpeno::MensajeFalla();
            return p;
        }
        // Clears the binary residue of the sum to four decimals: 0.1 + 0.2 gives
        // 0.30000000000000004, which becomes 3000 / 10000 = 0.3.
        total = std::round(total * 10000) / 10000;
        const QString obs = QStringLiteral("Pago de Artículos vendidos, ") + cliente->nombre;
        // The exit goes first because its counterpart carries the exit's folio; Enlaza then ties
        // the exit to the counterpart once that one has a folio too.
        p.folioSalida =
            MovtoEmpeno::Graba(dm,
                               {QStringLiteral("E"), 0, CuentasClientes::kConcepto, CuentasClientes::kConceptoOmision,
                                obs, QStringLiteral("F"), total, true, QVariant(), QString()},
                               claveCliente, fecha, hora);
        const int cuenta = MovtoEmpeno::Graba(dm,
                                              {QStringLiteral("I"), cliente->grupo, CuentasClientes::kConcepto,
                                               CuentasClientes::kConceptoOmision, obs, QStringLiteral("F"), total,
                                               false, p.folioSalida, QStringLiteral("E")},
                                              claveCliente, fecha, hora);
        if (p.folioSalida <= 0 || cuenta <= 0) {
            p.mensaje = BoletaEmpeno::MensajeFalla();
            return p;
        }
        MovtoEmpeno::Enlaza(dm, QStringLiteral("E"), p.folioSalida, QStringLiteral("I"), cuenta);
        p.folioEntrada =
            CuentasClientes::GrabaEntradaSistema(dm, claveCliente, QStringLiteral("E"), fecha, total, kConceptoEntrada);
        t.commit();
        p.total = total;
    } catch (const db::DbError &error) {
        qWarning().noquote() << "No se pagaron los artículos de" << claveCliente << ":" << error.message();
        // Starts from a blank result, since folios may already have been set for movements that
        // were not committed.
        p = Pago();
        p.mensaje = BoletaEmpeno::MensajeFalla();
        return p;
    }
    // From here the money is paid, so a database failure in the block below is logged and does not
    // turn the result into a refusal.
    p.hecho = true;
    try {
        // Deletes by code and not by consignor, so only what was paid leaves the list. If this
        // fails, the codes left behind are refused by the next Paga, because they are no longer
        // unpaid in tRemates.
        db::inBatches(dm.dbLocal(), QStringLiteral("DELETE FROM tTempArts WHERE NumEmp = ? AND Codigo IN (%1)"),
                      {dm.EmpresaActiva}, codigos, kSeleccion);
        // Opened after the commit, so the rows handed to GrabaBitacora already carry the paid
        // mark.
        db::Dataset stock(dm.dbMain(), esquema::tabla(kRemates));
        stock.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                        db::Filter::in(QStringLiteral("Codigo"), codigos));
        stock.open();
        for (; !stock.eof(); stock.next())
            dm.GrabaBitacora(stock, 0, dm.ClaveEmpActual);
    } catch (const db::DbError &error) {
        qWarning().noquote() << "No se terminó de anotar el pago a" << claveCliente << ":" << error.message();
    }
    CuentasClientes::AnotaEntradaSistema(dm, p.folioEntrada, claveCliente);
    return p;
}

} // namespace PagoArticulos
