/*
 * Moves a forfeited pawn ticket into the sale stock and takes it back out. A caller first asks
 * RevisaPase or RevisaCancelacion, which only read and return a refusal text, and then calls Pasa
 * or Cancela, which read the ticket again and do not rely on that earlier answer. Both work inside
 * one db::Transaction, and a return or exception before commit abandons the whole step. The
 * ticket's TipoRem and FolioRem carry the state between the two: Pasa stores the stock entry there
 * and Cancela finds the movements through it. Ticket log entries come after the commit, so their
 * failure only produces a warning.
 */
#include "pawn/paseremate.h"

#include "pawn/boletaempeno.h"
#include "pawn/movtoempeno.h"
#include "pawn/pagoempeno.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"

#include <QDebug>
#include <QSqlQuery>
#include <cmath>

namespace PaseRemate {

namespace {

using MovtoEmpeno::Pesos;

const QString kEmpenos = QStringLiteral("tEmpenos");
const QString kPartidas = QStringLiteral("tPartidasEmpeno");
const QString kRemates = QStringLiteral("tRemates");
const QString kMovtos = QStringLiteral("tMovtos");

// Avance defaults to an empty std::function, and calling an empty one throws, so progress texts go
// through this test.
void paso(const Avance &avance, const QString &texto)
{
    if (avance)
        avance(texto);
}

// A NULL or empty column gives an invalid QDate, which the callers test with isValid() before
// calculating.
QDate fechaDe(const QVariant &v)
{
    return QDate::fromString(v.toString(), Qt::ISODate);
}

// An item as the pass copies it into the stock.
struct Partida
{
    int posicion = 0;
    QString codigo, claveProd, descripcion;
    double pesoValor = 0, pesoTotal = 0, costo = 0, precio = 0;
    // toString() turns a NULL code into an empty text; this flag keeps the difference so that the
    // stock row gets NULL back.
    bool codigoNulo = false;
};

// Reads the items into a list before the pass writes anything, so the price updates on
// tPartidasEmpeno do not run while a query over the same table is still open.
QList<Partida> partidas(TdmMain &dm, int numero)
{
    QList<Partida> r;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Posicion, Codigo, ClaveProd, Descripcion, PesoValor, PesoTotal, Costo, Precio FROM "
                       "tPartidasEmpeno WHERE NumEmp = ? AND Numero = ? ORDER BY NumEmp, Numero, Posicion"),
        {dm.EmpresaActiva, numero},
        [&](const QSqlQuery &q) {
            Partida p;
            p.posicion = q.value(0).toInt();
            p.codigoNulo = q.value(1).isNull();
            p.codigo = q.value(1).toString();
            p.claveProd = q.value(2).toString();
            p.descripcion = q.value(3).toString();
            p.pesoValor = q.value(4).toDouble();
            p.pesoTotal = q.value(5).toDouble();
            p.costo = Pesos(q.value(6));
            p.precio = q.value(7).toDouble();
            r << p;
        },
        kPartidas);
    return r;
}

// Logs the stock row as it stands in the table, so the row must exist at the time of the call:
// Pasa calls it after the rows are posted, with operation 0, and Cancela before they are deleted,
// with operation 1. A code without a row logs nothing.
void anotaStock(TdmMain &dm, const QString &codigo, int operacion)
{
    db::Dataset r(dm.dbMain(), esquema::tabla(kRemates));
    r.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                db::Filter::eq(QStringLiteral("Codigo"), codigo));
    r.open();
    if (!r.eof())
        dm.GrabaBitacora(r, operacion, dm.ClaveEmpActual);
}

} // namespace

// Empty when the active company has no ticket with that number. Pasa and Cancela keep this result
// as their picture of the ticket before the change.
std::optional<Boleta> Lee(TdmMain &dm, int numero)
{
    std::optional<Boleta> b;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Status, Importe, SaldoCapital, SaldoInteres, PorcComis, EsMensual, FecIniPlazo, "
                       "FecVenc, FecLiquida, ClaveGrupo, TipoRem, FolioRem FROM tEmpenos WHERE NumEmp = ? AND "
                       "Numero = ?"),
        {dm.EmpresaActiva, numero},
        [&](const QSqlQuery &q) {
            Boleta r;
            r.numero = numero;
            r.status = q.value(0).toInt();
            r.importe = Pesos(q.value(1));
            r.saldoCapital = Pesos(q.value(2));
            r.saldoInteres = Pesos(q.value(3));
            r.porcComis = q.value(4).toDouble();
            r.esMensual = q.value(5).toLongLong() != 0;
            r.fecIniPlazo = fechaDe(q.value(6));
            r.fecVenc = fechaDe(q.value(7));
            r.fecLiquida = fechaDe(q.value(8));
            r.claveGrupo = q.value(9).toString();
            r.tipoRem = q.value(10).toString();
            // NULL becomes -1, the same value Pasa stores when it wrote no movements, so Cancela
            // needs a single test, folioRem > 0.
            r.folioRem = q.value(11).isNull() ? -1 : q.value(11).toInt();
            b = r;
        },
        kEmpenos);
    return b;
}

// Works from its arguments alone, without database or settings. Example: capital 2000, a monthly
// 12 percent, period begun on 1 March, today 11 March, no payments and incDiaIni 1 give 11 days at
// 0.004 a day, that is 88, added to saldoInteres before rounding.
double InteresNoCobrado(const Boleta &b, bool tienePagos, int contGenInt, int incDiaIni, const QDate &hoy)
{
    QDate fin = hoy;
    // With contGenInt 0 the count stops at the due date; any other value lets it run to today. A
    // ticket without a valid due date is not capped.
    if (contGenInt == 0 && b.fecVenc.isValid() && hoy > b.fecVenc)
        fin = b.fecVenc;
    double acumulado = 0;
    if (b.fecIniPlazo.isValid()) {
        const qint64 transcurridos = b.fecIniPlazo.daysTo(fin);
        // The initial-day setting counts only while the ticket has no payments. Ten days elapsed
        // with incDiaIni 1 count as 11 before the first payment and as 10 after it.
        const qint64 dias = tienePagos ? std::max<qint64>(0, transcurridos) : transcurridos + incDiaIni;
        // Both branches give a daily fraction: a monthly 12 becomes 0.12 / 30 = 0.004, while a
        // daily 0.5 becomes 0.005.
        const double tasa = b.esMensual ? b.porcComis * 0.01 / 30.0 : b.porcComis * 0.01;
        // A period that starts after the end date, or has no whole day yet, adds nothing, and only
        // saldoInteres remains.
        if (dias >= 1)
            acumulado = double(dias) * b.saldoCapital * tasa;
    }
    return DataMain::RedondeaImporte(false, true, b.saldoInteres + acumulado);
}

double InteresNoCobrado(TdmMain &dm, const Boleta &b, const QDate &hoy)
{
    return InteresNoCobrado(b, PagoEmpeno::TienePagos(dm, b.numero), dm.Pref.ContGenInt, dm.Pref.IncDiaIni, hoy);
}

std::optional<QString> RevisaPase(TdmMain &dm, int numero, const QDate &hoy)
{
    const auto b = Lee(dm, numero);
    if (!b)
        return QStringLiteral("Debe seleccionar un Empeño");
    const QString n = QString::number(numero);
    // Only a ticket already passed is refused by status here. Pasa itself demands ParaRemate, so a
    // ticket in another status ends there as Resultado::Falla.
    if (b->status == BoletaEmpeno::Rematado)
        return QStringLiteral("El Empeño No.: ") + n + QStringLiteral("\rya está Rematado.");
    if (dm.dbMain()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tPartidasEmpeno WHERE NumEmp = ? AND Numero = ?"),
                    {dm.EmpresaActiva, numero}, kPartidas)
            .toLongLong() == 0)
        return QStringLiteral("El Empeño No. ") + n + QStringLiteral("\rno contiene Artículos.");
    // The call needs both dates as outputs, but only the description is used, to tell the user
    // which day it is.
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, hoy, siguiente, descripcion))
        return QStringLiteral("No es posible Pasar un Empeño a Remate en un día no laborable.\r\r") + descripcion;
    // Today must be strictly later than the last closed day: with the 10th closed, a pass on the
    // 10th is refused and one on the 11th goes on. Without a valid closing date there is nothing
    // to compare.
    if (dm.FechaUltCierre.isValid() && !(hoy > dm.FechaUltCierre))
        return QStringLiteral("No es posible Pasar un Empeño a Remate en un día ya cerrado.");
    return std::nullopt;
}

QString MensajeFalla()
{
    return BoletaEmpeno::MensajeFalla();
}

Resultado Pasa(TdmMain &dm, int numero, const QDate &hoy, const QTime &hora, const Avance &avance)
{
    const auto b = Lee(dm, numero);
    // The status is checked again because the ticket may have changed since RevisaPase ran. Lee
    // and partidas stand outside the try, so their database errors reach the caller instead of
    // becoming Falla.
    if (!b || b->status != BoletaEmpeno::ParaRemate)
        return Resultado::Falla;
    const QString n = QString::number(numero);
    const QList<Partida> items = partidas(dm, numero);
    QStringList agregados;
    try {
        const double interes = InteresNoCobrado(dm, *b, hoy);
        db::Transaction t(dm.dbMain());
        // The movements carry the capital still owed, never more than was lent: 1000 lent with 800
        // outstanding moves 800.
        const double monto = std::min(b->importe, b->saldoCapital);
        int folio = -1;
        // With no capital outstanding no movement is written and folio stays -1, yet the articles
        // still enter the stock and the ticket still changes status.
        if (monto > 0) {
            paso(avance, QStringLiteral("Generando operación..."));
            // The stock entry goes first because the exit below takes its folio as an argument.
            // The exit's folio is unknown until then, so Enlaza relates the pair afterwards.
            folio = MovtoEmpeno::Graba(dm,
                                       {QStringLiteral("I"), 8, QStringLiteral("10010"),
                                        QStringLiteral("Existencia de Artículos"), QStringLiteral("Remate de Empeños"),
                                        QStringLiteral("F"), monto, false, QVariant(), QString()},
                                       QString(), hoy, hora, true);
            const int salida =
                MovtoEmpeno::Graba(dm,
                                   {QStringLiteral("E"), 5, QStringLiteral("10007"), QStringLiteral("Empeños"),
                                    QStringLiteral("Abono a Empeños por Remate"), QStringLiteral("F"), monto, false,
                                    folio, QStringLiteral("I")},
                                   QString(), hoy, hora, true);
            // A folio of zero or less counts as a failed movement. Returning here leaves the
            // transaction uncommitted, so neither movement stays.
            if (folio <= 0 || salida <= 0)
                return Resultado::Falla;
            paso(avance, QStringLiteral("Relacionando operaciones..."));
            MovtoEmpeno::Enlaza(dm, QStringLiteral("I"), folio, QStringLiteral("E"), salida);
        }
        // This dataset serves only to append; the loop never reads a row from it.
        db::Dataset stock(dm.dbMain(), esquema::tabla(kRemates));
        stock.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                        db::Filter::eq(QStringLiteral("Codigo"), QString()));
        stock.open();
        for (const Partida &p : items) {
            paso(avance, QStringLiteral("Agregando Artículo: ") + p.codigo + QStringLiteral("..."));
            // Each item bears interest in proportion to its cost within the outstanding capital.
            // With capital 1000 and interest 90, an item of cost 250 has a share of 0.25 and bears
            // 22.50. Zero capital would divide by zero, so the share is then 0.
            const double parte = b->saldoCapital > 0 ? p.costo / b->saldoCapital : 0;
            const double intNoCob = interes * parte;
            double precio = p.precio;
            // With the setting at 1 the item's own price gives way to cost plus its interest, 250
            // + 22.50 = 272.50 in the example above. The new price is written to the ticket's item
            // as well as used for the stock row, so the two agree.
            if (dm.Pref.ForzaInteresesNoCob == 1) {
                precio = p.costo + intNoCob;
                dm.dbMain().exec(QStringLiteral("UPDATE tPartidasEmpeno SET Precio = ? WHERE NumEmp = ? AND Numero "
                                                "= ? AND Posicion = ?"),
                                 {precio, dm.EmpresaActiva, numero, p.posicion}, kPartidas);
            }
            // An item whose code the company already has in stock is not appended again, nor added
            // to the list to be logged. A NULL code cannot be matched by equality, so it skips
            // this test.
            if (!p.codigoNulo && !dm.dbMain()
                                      .scalar(QStringLiteral("SELECT 1 FROM tRemates WHERE NumEmp = ? AND Codigo = ?"),
                                              {dm.EmpresaActiva, p.codigo}, kRemates)
                                      .isNull())
                continue;
            stock.append();
            stock.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
            stock.setValue(QStringLiteral("Codigo"), p.codigoNulo ? QVariant() : QVariant(p.codigo));
            stock.setValue(QStringLiteral("NEmpOrig"), dm.EmpresaActiva);
            stock.setValue(QStringLiteral("NumeroEmpeno"), numero);
            stock.setValue(QStringLiteral("NumeroPartida"), p.posicion);
            stock.setValue(QStringLiteral("ClaveProd"), p.claveProd);
            stock.setValue(QStringLiteral("ClaveGrupo"), b->claveGrupo);
            stock.setValue(QStringLiteral("FechaReg"), hoy);
            stock.setValue(QStringLiteral("Descripcion"), p.descripcion);
            stock.setValue(QStringLiteral("PesoValor"), p.pesoValor);
            stock.setValue(QStringLiteral("PesoTotal"), p.pesoTotal);
            stock.setValue(QStringLiteral("Costo"), p.costo);
            stock.setValue(QStringLiteral("Precio"), precio);
            stock.setValue(QStringLiteral("IntNoCob"), intNoCob);
            // RevisaCancelacion and Cancela read PendVta, Vendido and Enviado to decide whether
            // the pass can be undone, so a new row must start with them false.
            for (const char *campo : {"PendVta", "Vendido", "Enviado", "Pagado"})
                stock.setValue(QString::fromLatin1(campo), false);
            try {
                stock.post();
            } catch (...) {
                // Takes the dataset out of its pending insert before the error travels on; a
                // db::DbError then ends in the outer catch as Falla.
                stock.cancel();
                throw;
            }
            agregados << p.codigo;
        }

        paso(avance, QStringLiteral("Afectando Empeño: ") + n + QStringLiteral("..."));
        // The status in the WHERE decides between two tills: the second finds no row in
        // ParaRemate, changes 0 rows and returns without commit, which also discards its movements
        // and stock rows. FecLiquida takes the pass date, which RevisaCancelacion later compares
        // with the last closing.
        const int cambiadas = dm.dbMain().exec(
            QStringLiteral("UPDATE tEmpenos SET Status = ?, FecLiquida = ?, TipoRem = ?, FolioRem = ? WHERE NumEmp = "
                           "? AND Numero = ? AND Status = ?"),
            {int(BoletaEmpeno::Rematado), hoy, QStringLiteral("I"), folio, dm.EmpresaActiva, numero,
             int(BoletaEmpeno::ParaRemate)},
            kEmpenos);
        if (cambiadas != 1)
            return Resultado::Falla;
        t.commit();
    } catch (const db::DbError &error) {
        qWarning().noquote() << "No se pasó a remate el empeño" << numero << ":" << error.message();
        return Resultado::Falla;
    }
    // The pass is already committed, so a log error must not be reported as Falla; the user would
    // take a finished pass for a failed one. The flag given to Bitacora is true exactly when the
    // setting made the loop rewrite item prices.
    try {
        BoletaEmpeno::Bitacora(dm, numero, dm.Pref.ForzaInteresesNoCob == 1);
        for (const QString &codigo : agregados)
            anotaStock(dm, codigo, 0);
    } catch (const db::DbError &error) {
        qWarning().noquote() << "No se anotó en la bitácora el pase del empeño" << numero << ":" << error.message();
    }
    return Resultado::Hecho;
}

std::optional<QString> RevisaCancelacion(TdmMain &dm, int numero)
{
    const auto b = Lee(dm, numero);
    if (!b)
        return QStringLiteral("Debe seleccionar un Empeño");
    if (b->status != BoletaEmpeno::Rematado)
        return QStringLiteral("El Empeño No.: ") + QString::number(numero) + QStringLiteral("\rno ha sido Rematado.");
    std::optional<QString> rechazo;
    // The WHERE admits only articles with at least one flag set, which is why the last branch can
    // assume PendVta without testing it.
    dm.dbMain().forEach(
        QStringLiteral("SELECT p.Codigo, r.Vendido, r.Enviado, r.PendVta FROM tPartidasEmpeno p JOIN tRemates r ON "
                       "r.NumEmp = p.NumEmp AND r.Codigo = p.Codigo WHERE p.NumEmp = ? AND p.Numero = ? AND "
                       "(r.Vendido = ? OR r.Enviado = ? OR r.PendVta = ?) ORDER BY p.NumEmp, p.Numero, p.Posicion"),
        {dm.EmpresaActiva, numero, true, true, true},
        [&](const QSqlQuery &q) {
            // The query keeps delivering rows, so this keeps the first refusal in item order.
            if (rechazo)
                return;
            const QString inicio = QStringLiteral("No es posible Cancelar el Pase a Remate porque\rel Artículo: ") +
                                   q.value(0).toString() + QStringLiteral("\r");
            if (q.value(1).toLongLong() != 0)
                rechazo = inicio + QStringLiteral("ya fué Vendido.");
            else if (q.value(2).toLongLong() != 0)
                rechazo = inicio + QStringLiteral("ya fué Enviado.");
            else
                // Deleting it would leave a line of a pending sale without its article.
                rechazo = inicio + QStringLiteral("está en un Remate o Remisión pendiente.");
        },
        kRemates);
    if (rechazo)
        return rechazo;
    // fecLiquida is the day Pasa ran. A pass of the 5th can be cancelled while the last closing is
    // the 4th, but not once the 5th is closed.
    if (dm.FechaUltCierre.isValid() && !(b->fecLiquida > dm.FechaUltCierre))
        return QStringLiteral("No es posible Cancelar un Pase a Remate\rque se aplicó en un Día ya cerrado.\rporque "
                              "sus operaciones Contables\rya no estan disponibles.");
    return std::nullopt;
}

Resultado Cancela(TdmMain &dm, int numero, const Avance &avance)
{
    const auto b = Lee(dm, numero);
    if (!b || b->status != BoletaEmpeno::Rematado)
        return Resultado::Falla;
    const QString n = QString::number(numero);
    try {
        db::Transaction t(dm.dbMain());
        // The articles are deleted only while none has left the stock or sits on a document.
        QStringList codigos;
        // The flags are read again inside the transaction, since an article may have been sold or
        // sent after RevisaCancelacion answered. One occupied article stops the whole
        // cancellation.
        bool ocupado = false;
        dm.dbMain().forEach(
            QStringLiteral("SELECT r.Codigo, r.Vendido, r.Enviado, r.PendVta FROM tPartidasEmpeno p JOIN tRemates r "
                           "ON r.NumEmp = p.NumEmp AND r.Codigo = p.Codigo WHERE p.NumEmp = ? AND p.Numero = ? "
                           "ORDER BY p.NumEmp, p.Numero, p.Posicion"),
            {dm.EmpresaActiva, numero},
            [&](const QSqlQuery &q) {
                codigos << q.value(0).toString();
                ocupado = ocupado || q.value(1).toLongLong() != 0 || q.value(2).toLongLong() != 0 ||
                          q.value(3).toLongLong() != 0;
            },
            kRemates);
        if (ocupado)
            return Resultado::Falla;
        for (const QString &codigo : codigos) {
            paso(avance, QStringLiteral("Eliminando Artículo: ") + codigo + QStringLiteral("..."));
            // Logged before the DELETE, while the row can still be read. Unlike the ticket's log
            // below, a database error here stops the cancellation.
            anotaStock(dm, codigo, 1);
        }
        // The flags are repeated in the condition, so the statement itself cannot remove an
        // article that is sold, sent or on a pending document.
        dm.dbMain().exec(QStringLiteral("DELETE FROM tRemates WHERE NumEmp = ? AND Codigo IN (SELECT Codigo FROM "
                                        "tPartidasEmpeno WHERE NumEmp = ? AND Numero = ? AND Codigo IS NOT NULL) AND "
                                        "Vendido = ? AND Enviado = ? AND PendVta = ?"),
                         {dm.EmpresaActiva, dm.EmpresaActiva, numero, false, false, false}, kRemates);
        paso(avance, QStringLiteral("Actualizando Empeño: ") + n + QStringLiteral("..."));
        const int cambiadas = dm.dbMain().exec(
            QStringLiteral("UPDATE tEmpenos SET Status = ?, FecLiquida = NULL, FolioRem = NULL, TipoRem = NULL "
                           "WHERE NumEmp = ? AND Numero = ? AND Status = ?"),
            {int(BoletaEmpeno::ParaRemate), dm.EmpresaActiva, numero, int(BoletaEmpeno::Rematado)}, kEmpenos);
        if (cambiadas != 1)
            return Resultado::Falla;
        paso(avance, QStringLiteral("Cancelando Operaciones..."));
        // The folio comes from the ticket as read at the start, because the UPDATE above has just
        // set the column to NULL. Zero or less means the pass wrote no movements.
        if (b->folioRem > 0) {
            // Cancels the movement named by the ticket and the one it names as its complement. If
            // the ticket holds I 120 and that row has E 57 in TipoCompl and FolioCompl, both are
            // marked.
            dm.dbMain().exec(QStringLiteral("UPDATE tMovtos SET Cancelado = ? WHERE NumEmp = ? AND ((Tipo = ? AND "
                                            "Folio = ?) OR EXISTS (SELECT 1 FROM tMovtos m WHERE m.NumEmp = "
                                            "tMovtos.NumEmp AND m.Tipo = ? AND m.Folio = ? AND m.TipoCompl = "
                                            "tMovtos.Tipo AND m.FolioCompl = tMovtos.Folio))"),
                             {true, dm.EmpresaActiva, b->tipoRem, b->folioRem, b->tipoRem, b->folioRem}, kMovtos);
        }
        t.commit();
    } catch (const db::DbError &error) {
        qWarning().noquote() << "No se canceló el pase a remate del empeño" << numero << ":" << error.message();
        return Resultado::Falla;
    }
    try {
        // False because the cancellation changes no item of the ticket.
        BoletaEmpeno::Bitacora(dm, numero, false);
    } catch (const db::DbError &error) {
        qWarning().noquote() << "No se anotó en la bitácora la cancelación del empeño" << numero << ":"
                             << error.message();
    }
    return Resultado::Hecho;
}

} // namespace PaseRemate
