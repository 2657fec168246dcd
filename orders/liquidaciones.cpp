/*
 * Settles a company's received services and can undo that settlement, working across two
 * databases. The selection is kept in tTempServs of the local database, while services and their
 * settlement are written to the main one, so a selected number may have gone stale and Paga checks
 * it again. Paga writes the cash exit first, because its folio ties together the counterpart, the
 * ledger row and the services; Cancela follows the same ties back from the ledger row. The journal
 * is written only after the commit, so a settlement that is undone leaves no entry.
 */
#include "orders/liquidaciones.h"

#include "cash/listaoperaciones.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "orders/edocompany.h"
#include "orders/renglonesmovtos.h"
#include "orders/servicios.h"

#include <QDebug>
#include <QSet>
#include <QSqlQuery>

namespace Liquidaciones {

namespace {

const QString kTemp = QStringLiteral("tTempServs");
const QString kServicios = QStringLiteral("tServicios");

// The pending services of the company among `numeros`, with their amounts, read by their key
// in slices the engine's statements hold.
QList<QPair<int, double>> pendientesEntre(TdmMain &dm, int numeroCompany, const QList<int> &numeros)
{
    // Holds fewer rows than `numeros` when some are no longer pending; Paga compares the two sizes
    // to find out. An empty list runs no query.
    QList<QPair<int, double>> filas;
    const db::Database db = dm.dbMain();
    const QVariantList antes{dm.EmpresaActiva, numeroCompany, false, false, false};
    // The five fixed values of `antes` take their share of the statement's limit. With a limit of
    // 999, for instance, 994 numbers fit, and 2000 numbers take three queries of 994, 994 and 12.
    // The minimum of 1 keeps the loop advancing whatever the limit is.
    const int porSentencia = std::max(1, db::valuesPerStatement(db) - int(antes.size()));
    for (qsizetype desde = 0; desde < numeros.size(); desde += porSentencia) {
        QVariantList params = antes;
        QStringList marcas;
        for (const int n : numeros.mid(desde, porSentencia)) {
            params << n;
            marcas << QStringLiteral("?");
        }
        db.forEach(
            QStringLiteral("SELECT Numero, Cantidad FROM tServicios WHERE NumEmp = ? AND NumeroCompany = ? AND "
                           "Cancelado = ? AND Pagado = ? AND Procesado = ? AND Numero IN (%1)")
                .arg(marcas.join(QStringLiteral(", "))),
            params,
            [&](const QSqlQuery &q) {
                filas.append({q.value(0).toInt(), q.value(1).toDouble()});
            },
            kServicios);
    }
    return filas;
}

QString yaNoPendiente(int numero)
{
    return QStringLiteral("El Servicio No. %1 ya no se encuentra\rPendiente de Pago.\r\rEs probable que otra Persona "
                          "lo haya\rPagado o Cancelado.")
        .arg(numero);
}

// A settlement stopped by a service that is no longer pending: undone, its reason shown.
struct NoPendiente
{
    // The service's number, or -1 when only the count of updated rows gave it away and the one at
    // fault is not known.
    int numero;
};

// Finds the services by the payment type and folio that Paga has just stored in them, so it has to
// run after that update. The payment is already committed by then: a failure here only leaves a
// warning in the log, and a row that cannot be journaled does not stop the next ones.
void anotaServicios(TdmMain &dm, int folio)
{
    try {
        db::Dataset ds(dm.dbMain(), esquema::tabla(kServicios));
        ds.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                     db::Filter::eq(QStringLiteral("TipoPago"), QStringLiteral("E")) &&
                     db::Filter::eq(QStringLiteral("FolioPago"), folio));
        ds.open();
        for (; !ds.eof(); ds.next())
            if (!dm.GrabaBitacora(ds, 0, dm.ClaveEmpActual))
                qWarning().noquote() << "No se escribió en la bitácora el servicio"
                                     << ds.integer(QStringLiteral("Numero"));
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se escribieron en la bitácora los servicios liquidados:" << e.message();
    }
}

} // namespace

// The same five conditions are written out as SQL in pendientesEntre, copia and the update of
// Paga. A change in what counts as pending has to reach all four, or the list would offer services
// that the settlement refuses.
db::Filter Pendientes(TdmMain &dm, int numeroCompany)
{
    return db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
           db::Filter::eq(QStringLiteral("NumeroCompany"), numeroCompany) &&
           db::Filter::eq(QStringLiteral("Cancelado"), false) && db::Filter::eq(QStringLiteral("Pagado"), false) &&
           db::Filter::eq(QStringLiteral("Procesado"), false);
}

// Gives what was selected, without looking at whether the services are still pending in the main
// database; Paga does that.
QList<int> Seleccion(TdmMain &dm, int numeroCompany)
{
    QList<int> numeros;
    dm.dbLocal().forEach(
        QStringLiteral("SELECT Numero FROM tTempServs WHERE Uso = ? AND NumEmp = ? AND NumeroCompany "
                       "= ? ORDER BY Numero"),
        {Servicios::UsoSeleccion, dm.EmpresaActiva, numeroCompany},
        [&](const QSqlQuery &q) { numeros << q.value(0).toInt(); }, kTemp);
    return numeros;
}

namespace {

// Copies the pending services of `numeros` (all of the company when empty) that are not
// selected yet; returns how many.
int copia(TdmMain &dm, int numeroCompany, std::optional<int> numero)
{
    // Read before the insert so that a service already selected is skipped instead of being added
    // twice.
    const QList<int> elegidos = Seleccion(dm, numeroCompany);
    const QSet<int> ya(elegidos.cbegin(), elegidos.cend());
    QString sql = QStringLiteral("SELECT Numero, ClaveCliente, Fecha, Cantidad, ClaveConcepto FROM tServicios WHERE "
                                 "NumEmp = ? AND NumeroCompany = ? AND Cancelado = ? AND Pagado = ? AND Procesado = ?");
    QVariantList params{dm.EmpresaActiva, numeroCompany, false, false, false};
    if (numero) {
        if (ya.contains(*numero))
            return 0;
        sql += QStringLiteral(" AND Numero = ?");
        params << *numero;
    }
    // Covers the local inserts only; the services are read from the main database outside it. A
    // failure halfway leaves the selection as it was.
    db::Transaction t(dm.dbLocal());
    db::BatchInsert filas(dm.dbLocal(), kTemp,
                          {QStringLiteral("Uso"), QStringLiteral("NumEmp"), QStringLiteral("Numero"),
                           QStringLiteral("NumeroCompany"), QStringLiteral("ClaveCliente"), QStringLiteral("Fecha"),
                           QStringLiteral("Cantidad"), QStringLiteral("ClaveConcepto")});
    int copiados = 0;
    dm.dbMain().forEach(
        sql, params,
        [&](const QSqlQuery &q) {
            if (ya.contains(q.value(0).toInt()))
                return;
            filas.add({Servicios::UsoSeleccion, dm.EmpresaActiva, q.value(0), numeroCompany, q.value(1), q.value(2),
                       q.value(3), q.value(4)});
            ++copiados;
        },
        kServicios);
    // Has to come before the commit, so that rows still waiting in the batch enter the same
    // transaction.
    filas.finish();
    t.commit();
    return copiados;
}

} // namespace

bool Agrega(TdmMain &dm, int numeroCompany, int numero)
{
    return copia(dm, numeroCompany, numero) > 0;
}

// Without a number the query takes in all the pending services of the company, and the ones
// already selected are skipped; a second call with nothing new gives 0.
int AgregaTodos(TdmMain &dm, int numeroCompany)
{
    return copia(dm, numeroCompany, std::nullopt);
}

void Quita(TdmMain &dm, int numeroCompany, int numero)
{
    dm.dbLocal().exec(QStringLiteral("DELETE FROM tTempServs WHERE Uso = ? AND NumEmp = ? AND NumeroCompany = ? AND "
                                     "Numero = ?"),
                      {Servicios::UsoSeleccion, dm.EmpresaActiva, numeroCompany, numero}, kTemp);
}

void QuitaTodos(TdmMain &dm, int numeroCompany)
{
    dm.dbLocal().exec(QStringLiteral("DELETE FROM tTempServs WHERE Uso = ? AND NumEmp = ? AND NumeroCompany = ?"),
                      {Servicios::UsoSeleccion, dm.EmpresaActiva, numeroCompany}, kTemp);
}

// Adds the amounts as they were copied on selection, whereas Paga adds them again from tServicios.
// COALESCE turns the NULL sum of an empty selection into 0.
double Total(TdmMain &dm, int numeroCompany)
{
    return dm.dbLocal()
        .scalar(QStringLiteral("SELECT COALESCE(SUM(Cantidad), 0) FROM tTempServs WHERE Uso = ? AND NumEmp = ? AND "
                               "NumeroCompany = ?"),
                {Servicios::UsoSeleccion, dm.EmpresaActiva, numeroCompany}, kTemp)
        .toDouble();
}

QString TextoLiquidacion(const QString &compania)
{
    return QStringLiteral("Liq. Pago de Servicios, ") + compania;
}

// The checks and writes run inside one transaction, and leaving it by an exception before the
// commit undoes them. The outcome is told by the result: `folio` is set only after the commit, so
// a refused settlement keeps -1 and converts to false, with `rechazo` saying why.
Pago Paga(TdmMain &dm, int numeroCompany, const QList<int> &numeros, const QDate &fecha, const QTime &hora)
{
    Pago p;
    if (numeros.isEmpty()) {
        p.rechazo = QStringLiteral("No se agregaron Servicios para liquidar.");
        return p;
    }
    // Declared outside the try because the journal needs it once the transaction is over.
    int numeroLedger = 0;
    try {
        const QString compania = Servicios::NombreCompania(dm, numeroCompany);
        QString concepto = dm.dbMain()
                               .scalar(QStringLiteral("SELECT Concepto FROM tConcep WHERE ClaveConcepto = ?"),
                                       {EdoCompany::ConceptoServicios}, QStringLiteral("tConcep"))
                               .toString();
        // A missing concept row does not stop the settlement: this text is used in its place.
        if (concepto.isEmpty())
            concepto = QStringLiteral("Recepción de Servicios");
        const QString texto = TextoLiquidacion(compania);

        db::Transaction t(dm.dbMain());
        // Every selected service must still wait for its settlement: one cancelled or settled on
        // another computer since it was selected stops the whole settlement.
        const auto pendientes = pendientesEntre(dm, numeroCompany, numeros);
        // Names the first missing number in the order of `numeros`. A number repeated in the list
        // is not missing, so it gets past this loop; for 5, 5, 7 the update below then marks two
        // rows against three numbers, and the settlement is undone there.
        if (pendientes.size() != numeros.size()) {
            QSet<int> hallados;
            for (const auto &[n, cantidad] : pendientes)
                hallados.insert(n);
            for (const int n : numeros)
                if (!hallados.contains(n))
                    throw NoPendiente{n};
        }
        for (const auto &[n, cantidad] : pendientes)
            p.total += cantidad;

        // The values go by position, so a field added or moved in Servicios::Renglon shifts them.
        const Servicios::Renglon salida{QStringLiteral("E"),
                                        0,
                                        EdoCompany::ConceptoServicios,
                                        concepto,
                                        p.total,
                                        true,
                                        QStringLiteral("F"),
                                        texto,
                                        fecha,
                                        QString(),
                                        numeroCompany};
        const int folio = Servicios::Escribe(dm, salida, hora);
        // The counterpart repeats the exit's amount, date and text, but as an entry in the
        // services' own currency that leaves the cash alone.
        Servicios::Renglon contra = salida;
        contra.tipo = QStringLiteral("I");
        contra.divisa = Servicios::DivisaServicios;
        contra.afectaCaja = false;
        const int folioCompl = Servicios::Escribe(dm, contra, hora);
        // Linked in both directions. Cancela relies on the exit's link to reach the counterpart.
        RenglonesMovtos::Enlaza(dm, QStringLiteral("E"), folio, QStringLiteral("I"), folioCompl, true);
        RenglonesMovtos::Enlaza(dm, QStringLiteral("I"), folioCompl, QStringLiteral("E"), folio, false);

        EdoCompany::Movimiento m;
        m.numeroCompany = numeroCompany;
        m.tipo = QStringLiteral("E");
        m.cantidad = p.total;
        m.fecha = fecha;
        m.claveConcepto = EdoCompany::ConceptoServicios;
        // The ledger row keeps the exit's folio: with it and the type, Cancela finds the cash exit
        // and the services.
        m.folio = folio;
        m.sistema = false;
        m.afectaEdoCta = true;
        m.observaciones = texto;
        numeroLedger = EdoCompany::Agrega(dm, m);

        // Paid on the condition they are still pending, so a settlement another computer
        // committed since the check above leaves this one short, and it is undone.
        QVariantList keys;
        for (const int n : numeros)
            keys << n;
        // TipoPago and FolioPago tie the service to its cash exit; anotaServicios and Cancela look
        // services up by this pair. FecPago takes the computer's current date, while the movements
        // carry `fecha`.
        const int pagados = db::inBatches(
            dm.dbMain(),
            QStringLiteral(
                "UPDATE tServicios SET Pagado = ?, FecPago = ?, TipoPago = ?, FolioPago = ?, ClaveEmpPag = ? "
                "WHERE NumEmp = ? AND NumeroCompany = ? AND Cancelado = ? AND Pagado = ? AND Procesado = ? "
                "AND Numero IN (%1)"),
            {true, QDate::currentDate(), QStringLiteral("E"), folio, dm.ClaveEmpActual, dm.EmpresaActiva, numeroCompany,
             false, false, false},
            keys, kServicios);
        // With three services selected and one settled elsewhere in between, two rows are updated,
        // 2 differs from 3, and the exit, counterpart and ledger row already written are undone
        // too.
        if (pagados != numeros.size())
            throw NoPendiente{-1};
        t.commit();
        p.folio = folio;
        p.concepto = concepto;
    } catch (const NoPendiente &n) {
        // The total may have been added up before the stop, so it is cleared to keep a refusal
        // from showing an amount.
        p.total = 0;
        p.rechazo = n.numero > 0 ? yaNoPendiente(n.numero)
                                 : QStringLiteral("Otra Persona liquidó o canceló alguno de los Servicios "
                                                  "seleccionados.\r\rNo se generó la Liquidación.");
        return p;
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se liquidaron los servicios de la compañía" << numeroCompany << ":" << e.message();
        p.total = 0;
        p.rechazo = Servicios::FallaAplicar();
        return p;
    }
    EdoCompany::Anota(dm, numeroLedger);
    anotaServicios(dm, p.folio);
    // The selection is in the other database, beyond the reach of the transaction above, so it is
    // cleared separately and only once the payment stands. Its failure does not change the result
    // returned.
    try {
        QVariantList keys;
        for (const int n : numeros)
            keys << n;
        db::inBatches(dm.dbLocal(),
                      QStringLiteral("DELETE FROM tTempServs WHERE Uso = ? AND NumEmp = ? AND Numero IN (%1)"),
                      {Servicios::UsoSeleccion, dm.EmpresaActiva}, keys, kTemp);
    } catch (const db::DbError &e) {
        // Paid services left selected are refused by the next settlement: nothing is paid twice.
        qWarning().noquote() << "No se quitaron de la selección los servicios liquidados:" << e.message();
    }
    return p;
}

// Type and concept are the ones Paga gives its ledger row; if they change there, new settlements
// stop showing here.
db::Filter Liquidaciones(TdmMain &dm)
{
    return db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
           db::Filter::eq(QStringLiteral("Tipo"), QStringLiteral("E")) &&
           db::Filter::eq(QStringLiteral("ClaveConcepto"), EdoCompany::ConceptoServicios) &&
           db::Filter::eq(QStringLiteral("Procesado"), false);
}

QString RechazoCancelar(bool cancelado, bool sistema)
{
    // Tested first, so a row that is both cancelled and generated by the system gets this message.
    if (cancelado)
        return QStringLiteral("La Operación ya esta Cancelada.");
    if (sistema)
        return QStringLiteral("No es posible Cancelar una Operación\rgenerada por el Sistema.");
    return {};
}

// Gives -1 when the ledger row does not exist or is already cancelled, which differs from 0, a
// cancellation that found no services to give back. Database errors are left to the caller.
int Cancela(TdmMain &dm, int numero)
{
    int servicios = 0;
    {
        db::Transaction t(dm.dbMain());
        // Read inside the transaction, so the decision rests on the row's present state and not on
        // what a list showed earlier.
        const auto m = EdoCompany::Lee(dm, numero);
        if (!m || m->cancelado)
            return -1;
        EdoCompany::Cancela(dm, numero);
        const auto salida = ListaOperaciones::Fila(dm, QStringLiteral("tMovtos"), m->tipo, m->folio);
        // When the cash exit is not found its marking is skipped, yet the ledger row is still
        // cancelled and the services still go back.
        if (!salida->eof()) {
            RenglonesMovtos::MarcaCancelado(dm, m->tipo, m->folio);
            // A folio of 0 means there is no linked counterpart to mark.
            if (salida->integer(QStringLiteral("FolioCompl")) > 0)
                RenglonesMovtos::MarcaCancelado(dm, salida->text(QStringLiteral("TipoCompl")),
                                                int(salida->integer(QStringLiteral("FolioCompl"))));
        }
        // Clearing the payment fields makes the services meet the conditions of Pendientes again,
        // so they can be selected for another settlement. The pair of type and folio picks exactly
        // those that Paga marked with this exit.
        servicios = dm.dbMain().exec(
            QStringLiteral("UPDATE tServicios SET Pagado = ?, FecPago = NULL, TipoPago = NULL, FolioPago = NULL, "
                           "ClaveEmpPag = NULL WHERE NumEmp = ? AND TipoPago = ? AND FolioPago = ?"),
            {false, dm.EmpresaActiva, m->tipo, m->folio}, kServicios);
        t.commit();
    }
    // Outside the block above, so the journal is written once the cancellation is committed.
    EdoCompany::Anota(dm, numero);
    return servicios;
}

} // namespace Liquidaciones
