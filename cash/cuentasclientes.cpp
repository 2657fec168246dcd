/*
 * Books charges and credits on customers' accounts, cancels them and prints their receipts. Aplica
 * writes three linked rows in one transaction: a cash movement, its counterpart on the customer's
 * currency, and the account entry that remembers the cash movement. Cancela follows those links to
 * mark the rows as cancelled. RechazoAplicar and RechazoCancelar hold the rules, which Aplica and
 * Cancela do not test themselves, so they have to be asked first. Entries made by the system go
 * through GrabaEntradaSistema and are journalled by a separate call to AnotaEntradaSistema.
 */
#include "cash/cuentasclientes.h"

#include "cash/fechaoperacion.h"
#include "cash/listaoperaciones.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "core/db/filter.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"
#include "till/recibos.h"

#include <QDebug>
#include <QSqlQuery>

namespace CuentasClientes {

namespace {

const QString kEntradas = QStringLiteral("tIngEgrCltes");
const QString kMovtos = QStringLiteral("tMovtos");
const QString kFormato = QStringLiteral("dd/MM/yyyy");

// Any type other than "I" gives "I", so "E" and "I" swap.
QString opuesto(const QString &tipo)
{
    return tipo == u"I" ? QStringLiteral("E") : QStringLiteral("I");
}

QString textoConcepto(TdmMain &dm)
{
    // A missing concept row and an empty text look the same here, and both fall back to
    // kConceptoOmision.
    const QString texto = dm.dbMain()
                              .scalar(QStringLiteral("SELECT Concepto FROM tConcep WHERE ClaveConcepto = ?"),
                                      {kConcepto}, QStringLiteral("tConcep"))
                              .toString();
    return texto.isEmpty() ? kConceptoOmision : texto;
}

// Reads by position, so the order must match the columns of kColumnasCliente; a column added there
// has to go at the end or be renumbered here.
Cliente clienteDe(const QSqlQuery &q)
{
    Cliente c;
    c.clave = q.value(0).toString();
    c.ident = q.value(1).toString();
    c.nombre = q.value(2).toString();
    c.paterno = q.value(3).toString();
    c.materno = q.value(4).toString();
    // A null or negative currency number becomes 0.
    c.grupo = std::max(0, q.value(5).toInt());
    c.mesUltCierre = q.value(6).toInt();
    c.yearUltCierre = q.value(7).toInt();
    return c;
}

// Ends in an open WHERE with a trailing space: callers append their own "AND ..." and pass the
// company as the first value.
const QString kColumnasCliente = QStringLiteral(
    "SELECT ClaveCliente, Ident, Nombre, ApellidoPaterno, ApellidoMaterno, NumeroDivisa, MesUltCierre, YearUltCierre "
    "FROM tCliente WHERE NumEmp = ? ");

// One movement of an apply; `compl` is the other movement once it exists.
int graba(TdmMain &dm, const Entrada &e, const QString &tipo, int divisa, bool caja, const QString &concepto,
          const QTime &hora, int folioCompl, const QString &tipoCompl)
{
    // The row is filled and posted inside the callback because DameFolio supplies the folio there.
    // The dataset is opened once, outside, and cancelled when a post fails so that it is not left
    // in the middle of an append before the error goes on.
    const auto ds = ListaOperaciones::ParaAgregar(dm, kMovtos);
    return dm.DameFolio(tipo, [&](int folio) {
        ds->append();
        ds->setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
        ds->setValue(QStringLiteral("Tipo"), tipo);
        ds->setValue(QStringLiteral("Folio"), folio);
        ds->setValue(QStringLiteral("NumeroDivisa"), divisa);
        // The movement carries the converted amount at rate 1, not the entry's own figures: 100
        // units at 17.50 are saved as a quantity of 1750 with a rate of 1.
        ds->setValue(QStringLiteral("Cantidad"), e.importe());
        ds->setValue(QStringLiteral("Cotizacion"), 1.0);
        ds->setValue(QStringLiteral("Fecha"), e.fecha);
        ds->setValue(QStringLiteral("Hora"), hora);
        ds->setValue(QStringLiteral("ClaveConcepto"), kConcepto);
        // Texts are cut to 60 characters before saving; the cancel reason below is cut to 40.
        ds->setValue(QStringLiteral("Concepto"), concepto.left(60));
        ds->setValue(QStringLiteral("Observaciones"), e.concepto.left(60));
        ds->setValue(QStringLiteral("ClaveCliente"), e.claveCliente);
        ds->setValue(QStringLiteral("ClaveEmp"), dm.ClaveEmpActual);
        // `caja` tells the two sides apart: the cash movement affects the till and is marked as
        // the system's, while the other is marked as the complement and leaves the till alone.
        ds->setValue(QStringLiteral("AfectaCaja"), caja);
        ds->setValue(QStringLiteral("Sistema"), caja);
        ds->setValue(QStringLiteral("EsCompl"), !caja);
        ds->setValue(QStringLiteral("Impreso"), false);
        ds->setValue(QStringLiteral("Cancelado"), false);
        ds->setValue(QStringLiteral("FormaCompl"), QStringLiteral("F"));
        // The first movement is posted before its partner exists and arrives with -1, which is
        // stored as null until Aplica fills in the link.
        ds->setValue(QStringLiteral("FolioCompl"), folioCompl > 0 ? QVariant(folioCompl) : QVariant());
        ds->setValue(QStringLiteral("TipoCompl"), tipoCompl);
        try {
            ds->post();
        } catch (...) {
            ds->cancel();
            throw;
        }
    });
}

// The movement is marked and keeps its row and folio; nothing is deleted. A folio that does not
// exist updates no row and raises nothing here.
void cancelaMovimiento(TdmMain &dm, const QString &tipo, int folio, const QString &motivo)
{
    dm.dbMain().exec(QStringLiteral("UPDATE tMovtos SET Cancelado = ?, MotCancel = ? WHERE NumEmp = ? AND Tipo = ? "
                                    "AND Folio = ?"),
                     {true, motivo.left(40), dm.EmpresaActiva, tipo, folio});
}

// Posts the entry `e` (its FolMovto and TipoMovto as given) with the company's highest folio
// plus one, drawn again when another computer took it, inside the transaction in progress, and
// marks the customer as one with an account. Returns the folio.
int grabaEntrada(TdmMain &dm, const Entrada &e, bool sistema)
{
    // The filter on folio -1 opens the table for appending without bringing in the company's
    // entries.
    db::Dataset entrada(dm.dbMain(), esquema::tabla(kEntradas));
    entrada.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                      db::Filter::eq(QStringLiteral("Folio"), -1));
    entrada.open();
    entrada.append();
    entrada.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
    entrada.setValue(QStringLiteral("ClaveCliente"), e.claveCliente);
    entrada.setValue(QStringLiteral("Tipo"), e.tipo);
    entrada.setValue(QStringLiteral("Fecha"), e.fecha);
    entrada.setValue(QStringLiteral("NumeroDivisa"), QVariant(0));
    entrada.setValue(QStringLiteral("Cotizacion"), e.cotizacion);
    entrada.setValue(QStringLiteral("Cantidad"), e.cantidad);
    entrada.setValue(QStringLiteral("ClaveConcepto"), kConcepto);
    entrada.setValue(QStringLiteral("Concepto"), e.concepto.left(60));
    // New entries start unprocessed, which keeps them within FiltroEntradas until the customer's
    // monthly close marks them.
    entrada.setValue(QStringLiteral("Procesado"), false);
    entrada.setValue(QStringLiteral("FolMovto"), e.folMovto);
    entrada.setValue(QStringLiteral("TipoMovto"), e.tipoMovto);
    entrada.setValue(QStringLiteral("Sistema"), sistema);
    entrada.setValue(QStringLiteral("Cancelado"), false);
    entrada.setValue(QStringLiteral("ClaveEmp"), dm.ClaveEmpActual);
    entrada.setValue(QStringLiteral("Aplicado"), true);
    entrada.setValue(QStringLiteral("FecAplica"), e.fecha);
    // The number is counted within the company, so two companies can each have an entry with the
    // same folio.
    const int folio = int(db::postWithNextNumber(entrada, QStringLiteral("Folio"), {},
                                                 db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva)));
    // Part of the caller's transaction, like the entry: if that is rolled back, the customer's
    // mark goes with it.
    dm.dbMain().exec(QStringLiteral("UPDATE tCliente SET IncEnEdoCta = ? WHERE NumEmp = ? AND ClaveCliente = ?"),
                     {true, dm.EmpresaActiva, e.claveCliente});
    return folio;
}

// The customer's and the entry's rows as saved, for the change journal.
void anotaEnBitacora(TdmMain &dm, const Entrada &e)
{
    // Both rows are read again by key, so of `e` only the folio and the customer key matter;
    // AnotaEntradaSistema relies on this. A row that is not found is skipped without an error.
    db::Dataset entrada(dm.dbMain(), esquema::tabla(kEntradas));
    entrada.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                      db::Filter::eq(QStringLiteral("Folio"), e.folio));
    entrada.open();
    if (!entrada.eof())
        dm.GrabaBitacora(entrada, 0, dm.ClaveEmpActual);
    db::Dataset cliente(dm.dbMain(), esquema::tabla(QStringLiteral("tCliente")));
    cliente.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                      db::Filter::eq(QStringLiteral("ClaveCliente"), e.claveCliente));
    cliente.open();
    if (!cliente.eof())
        dm.GrabaBitacora(cliente, 0, dm.ClaveEmpActual);
}

} // namespace

double Entrada::importe() const
{
    // The movements and the receipt both take their amount from here, so they agree to the last
    // decimal.
    return DataMain::Redondea(2, cantidad * cotizacion);
}

QString TipoTxt(const QString &tipo)
{
    // Only "E" reads as a charge; any other value is worded as a credit.
    return tipo == u"E" ? QStringLiteral("Cargo A Cltes. Diversos") : QStringLiteral("Abono A Cltes. Diversos");
}

QString Cliente::descripcion() const
{
    // Gives "(15) ANA LOPEZ RUIZ". An empty surname leaves its space in place, which is why the
    // receipt calls simplified() on the result.
    return QStringLiteral("(") + ident + QStringLiteral(") ") + nombre + u' ' + paterno + u' ' + materno;
}

std::optional<Cliente> LeeCliente(TdmMain &dm, const QString &clave)
{
    // Stays empty when the active company has no customer with that key, so callers have to test
    // it before use.
    std::optional<Cliente> c;
    dm.dbMain().forEach(
        kColumnasCliente + QStringLiteral("AND ClaveCliente = ?"), {dm.EmpresaActiva, clave},
        [&](const QSqlQuery &q) { c = clienteDe(q); }, QStringLiteral("tCliente"));
    return c;
}

std::optional<Cliente> PrimerCliente(TdmMain &dm)
{
    // The first in key order once the general public is left out; empty when the company has no
    // other customer.
    std::optional<Cliente> c;
    dm.dbMain().forEach(
        kColumnasCliente + QStringLiteral("AND ClaveCliente <> ? ORDER BY ClaveCliente LIMIT 1"),
        {dm.EmpresaActiva, kPublicoGeneral}, [&](const QSqlQuery &q) { c = clienteDe(q); }, QStringLiteral("tCliente"));
    return c;
}

QDate PrimerDiaAbierto(TdmMain &dm)
{
    // With a last close on 31 March the first open day is 1 April. Without a close it is the start
    // of operations, and today when that is not set either.
    const FechaOperacion::Fechas f = FechaOperacion::DameFechas(dm);
    if (f.ultCierre.isValid())
        return f.ultCierre.addDays(1);
    return f.inicio.isValid() ? f.inicio : QDate::currentDate();
}

db::Filter FiltroEntradas(TdmMain &dm, const QString &claveCliente)
{
    // Unprocessed entries are kept if they are not applied yet or were applied on an open day.
    // With a last day close on 10 March, an entry applied on the 10th drops out and one applied on
    // the 11th stays.
    const QDate abierto = PrimerDiaAbierto(dm);
    return db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
           db::Filter::eq(QStringLiteral("ClaveCliente"), claveCliente) &&
           db::Filter::eq(QStringLiteral("Procesado"), false) &&
           (db::Filter::eq(QStringLiteral("Aplicado"), false) || db::Filter::ge(QStringLiteral("FecAplica"), abierto));
}

Rechazo RechazoAplicar(TdmMain &dm, const Entrada &e, const Cliente &c)
{
    using Foco = Rechazo::Foco;
    // The first rule that fails gives the answer: the entry's own state and quantity, then the
    // date, then the customer's closed month. An empty Rechazo at the end means it may be applied.
    if (e.aplicado)
        return {QStringLiteral("La Operación ya se encuentra Aplicada."), true, Foco::Nuevo};
    if (e.cancelado)
        return {QStringLiteral("No es posible Aplicar una Operación Cancelada."), true, Foco::Ninguno};
    if (e.cantidad <= 0)
        return {QStringLiteral("La Cantidad debe ser Mayor que Cero."), false, Foco::Cantidad};
    // The window's own wording of a non-working day; the other date rules read as in every
    // cash window.
    const FechaOperacion::Fechas f = FechaOperacion::DameFechas(dm);
    QDate anterior, siguiente;
    QString descripcion;
    // A date before the start of operations skips this test, so that FechaOperacion::Rechazo below
    // judges it. The dates filled in by ChecaDiaNoLaboral are not used, just the description.
    if (!(f.inicio.isValid() && e.fecha < f.inicio) &&
        dm.ChecaDiaNoLaboral(nullptr, anterior, e.fecha, siguiente, descripcion))
        return {QStringLiteral("No es posible registrar información\ren un día no laborable,\r") + descripcion +
                    QStringLiteral("."),
                true, Foco::Fecha};
    if (const QString fecha = FechaOperacion::Rechazo(dm, e.fecha); !fecha.isEmpty())
        return {fecha, true, Foco::Fecha};
    // Year and month become one running number: a last close of March 2024 is 2024 * 12 + 3 =
    // 24291, so 31 March is refused and 1 April (24292) passes. A customer without a close has 0
    // and lets any date through.
    if (e.fecha.year() * 12 + e.fecha.month() <= c.yearUltCierre * 12 + c.mesUltCierre)
        return {QStringLiteral("No es posible registrar Información en un período ya cerrado."), true, Foco::Fecha};
    return {};
}

QString FallaAplicar()
{
    return QStringLiteral("No fué posible generar la operación correspondiente.\r\rEs probable que la Base de Datos "
                          "se encuentre ocupada.\r\rPor favor intentelo mas tarde.");
}

bool Aplica(TdmMain &dm, Entrada &e, const Cliente &c, const QTime &hora,
            const std::function<void(const QString &)> &avance)
{
    // The progress callback is optional; calling an empty std::function would throw.
    const auto paso = [&avance](const QString &texto) {
        if (avance)
            avance(texto);
    };
    try {
        const QString concepto = textoConcepto(dm);
        db::Transaction t(dm.dbMain());
        const QString tipoCaja = e.tipo;
        const QString tipoCuenta = opuesto(e.tipo);
        // For an entry of type "I" this posts an "I" in currency 0 that affects the till, then an
        // "E" in the customer's currency. The second already names the first as its complement.
        const int folioCaja = graba(dm, e, tipoCaja, 0, true, concepto, hora, -1, {});
        const int folioCuenta = graba(dm, e, tipoCuenta, c.grupo, false, concepto, hora, folioCaja, tipoCaja);
        // Leaves without a commit, so neither movement is kept when a folio could not be had.
        if (folioCaja <= 0 || folioCuenta <= 0)
            return false;
        paso(QStringLiteral("Relacionando Movimientos..."));
        // Completes the link from the cash side, whose partner's folio was not known when it was
        // posted. Cancela needs it to reach the second movement.
        dm.dbMain().exec(QStringLiteral("UPDATE tMovtos SET FolioCompl = ?, TipoCompl = ? WHERE NumEmp = ? AND "
                                        "Tipo = ? AND Folio = ?"),
                         {folioCuenta, tipoCuenta, dm.EmpresaActiva, tipoCaja, folioCaja});

        paso(QStringLiteral("Actualizando Operación..."));
        // Works on a copy so that `e` stays as the caller gave it if the posting or the commit
        // fails; its fields are filled in after the commit.
        Entrada fila = e;
        fila.folMovto = folioCaja;
        fila.tipoMovto = tipoCaja;
        const int folio = grabaEntrada(dm, fila, false);
        t.commit();
        e.folio = folio;
        e.folMovto = folioCaja;
        e.tipoMovto = tipoCaja;
        e.aplicado = true;
        e.claveEmp = dm.ClaveEmpActual;
    } catch (const db::DbError &error) {
        // Database errors end here as a log line and false; FallaAplicar has the text for the
        // user. Other kinds of exception pass through.
        qWarning().noquote() << "No se aplicó el movimiento del usuario" << e.claveCliente << ":" << error.message();
        return false;
    }
    // Journalled after the commit and with its own catch: the operation is already saved, so a
    // journal failure is logged and the result is still true. Returning false would invite the
    // user to enter it twice.
    try {
        anotaEnBitacora(dm, e);
    } catch (const db::DbError &error) {
        qWarning().noquote() << "No se anotó en la bitácora el movimiento" << e.folio << ":" << error.message();
    }
    return true;
}

int GrabaEntradaSistema(TdmMain &dm, const QString &claveCliente, const QString &tipo, const QDate &fecha,
                        double cantidad, const QString &concepto)
{
    // No transaction is opened and no cash movement is made: the entry joins the transaction the
    // caller has in progress, and database errors reach that caller. The link to a movement keeps
    // the defaults of Entrada.
    Entrada e;
    e.claveCliente = claveCliente;
    e.tipo = tipo;
    e.fecha = fecha;
    e.cantidad = cantidad;
    e.concepto = concepto;
    return grabaEntrada(dm, e, true);
}

void AnotaEntradaSistema(TdmMain &dm, int folio, const QString &claveCliente)
{
    // Meant to be called once the caller's transaction is committed, since it reads the saved rows
    // back. A failure is logged and not thrown.
    Entrada e;
    e.folio = folio;
    e.claveCliente = claveCliente;
    try {
        anotaEnBitacora(dm, e);
    } catch (const db::DbError &error) {
        qWarning().noquote() << "No se anotó en la bitácora el movimiento" << folio << ":" << error.message();
    }
}

std::optional<Entrada> Lee(TdmMain &dm, int folio)
{
    // Stays empty when the company has no entry with that folio.
    std::optional<Entrada> r;
    dm.dbMain().forEach(
        QStringLiteral("SELECT ClaveCliente, Tipo, Fecha, Cantidad, Cotizacion, Concepto, Sistema, Cancelado, "
                       "Aplicado, FolMovto, TipoMovto, ClaveEmp FROM tIngEgrCltes WHERE NumEmp = ? AND Folio = ?"),
        {dm.EmpresaActiva, folio},
        [&](const QSqlQuery &q) {
            Entrada e;
            e.folio = folio;
            e.claveCliente = q.value(0).toString();
            e.tipo = q.value(1).toString();
            e.fecha = db::fromStorage(db::FieldType::Date, q.value(2)).toDate();
            e.cantidad = q.value(3).toDouble();
            // A missing rate counts as 1, so the amount equals the quantity rather than 0.
            e.cotizacion = q.value(4).isNull() ? 1.0 : q.value(4).toDouble();
            e.concepto = q.value(5).toString();
            e.sistema = q.value(6).toLongLong() != 0;
            e.cancelado = q.value(7).toLongLong() != 0;
            e.aplicado = q.value(8).toLongLong() != 0;
            // Null becomes -1, which Cancela takes as an entry without a movement.
            e.folMovto = q.value(9).isNull() ? -1 : q.value(9).toInt();
            e.tipoMovto = q.value(10).toString();
            e.claveEmp = q.value(11).toString();
            r = e;
        },
        kEntradas);
    return r;
}

Rechazo RechazoCancelar(TdmMain &dm, const Entrada &e)
{
    if (e.cancelado)
        return {QStringLiteral("La Operación ya está Cancelada."), false, Rechazo::Foco::Ninguno};
    if (e.sistema)
        return {QStringLiteral("No es posible cancelar una Operación\rgenerada por el Sistema."), false,
                Rechazo::Foco::Ninguno};
    const FechaOperacion::Fechas f = FechaOperacion::DameFechas(dm);
    // The last closed day itself counts as closed: with a close on 10 March, an entry of the 10th
    // is refused and one of the 11th can be cancelled.
    if (f.ultCierre.isValid() && e.fecha <= f.ultCierre)
        return {QStringLiteral("No es posible Cancelar una Operación\rde un día Cerrado."), true,
                Rechazo::Foco::Ninguno};
    return {};
}

void Cancela(TdmMain &dm, const Entrada &e, const QString &motivo, const std::function<void(const QString &)> &avance)
{
    // The movements and the entry are marked in one transaction, so a failure halfway does not
    // leave the till and the account telling different stories. Unlike Aplica, errors are thrown
    // to the caller.
    db::Transaction t(dm.dbMain());
    // An entry without a linked movement skips this block and just has its own row marked.
    if (e.folMovto > 0 && !e.tipoMovto.isEmpty()) {
        QString tipoCompl;
        int folioCompl = -1;
        // The entry stores only the cash movement, so the partner's type and folio are read from
        // that movement's row. If it names no partner, the cash movement is cancelled alone.
        dm.dbMain().forEach(
            QStringLiteral("SELECT TipoCompl, FolioCompl FROM tMovtos WHERE NumEmp = ? AND Tipo = ? AND Folio = ?"),
            {dm.EmpresaActiva, e.tipoMovto, e.folMovto},
            [&](const QSqlQuery &q) {
                tipoCompl = q.value(0).toString();
                folioCompl = q.value(1).isNull() ? -1 : q.value(1).toInt();
            },
            kMovtos);
        cancelaMovimiento(dm, e.tipoMovto, e.folMovto, motivo);
        if (folioCompl > 0 && !tipoCompl.isEmpty())
            cancelaMovimiento(dm, tipoCompl, folioCompl, motivo);
    }
    if (avance)
        avance(QStringLiteral("Actualizando Operación..."));
    dm.dbMain().exec(QStringLiteral("UPDATE tIngEgrCltes SET Cancelado = ? WHERE NumEmp = ? AND Folio = ?"),
                     {true, dm.EmpresaActiva, e.folio});
    t.commit();
}

bool ImprimeComprobante(TdmMain &dm, const Entrada &e, const QString &empresa)
{
    // Filled in by DameCiudadEmpresa and joined below as "city, state a:" for the receipt's
    // heading.
    QString ciudad, estado, pais;
    dm.DameCiudadEmpresa(ciudad, estado, pais);
    ImpresoraRecibos::Comprobante c;
    c.numero = 5;
    c.porOmision = QStringLiteral("RCLTE100.RPT");
    c.titulo = QStringLiteral("Comprobante");
    c.valores = {{QStringLiteral("Empresa"), empresa},
                 {QStringLiteral("CiudadEstado"), ciudad + QStringLiteral(", ") + estado + QStringLiteral(" a:")}};
    // The entry holds just the customer's key, so the name is looked up at printing time. If the
    // customer is not found the receipt still prints, with the name blank.
    const std::optional<Cliente> cliente = LeeCliente(dm, e.claveCliente);
    // The receipt's single row is built from `e` as passed, not read from the table, so it must
    // already hold the saved folio and employee. The amount in words comes from the same importe()
    // as the figure.
    c.fila = {{QStringLiteral("NumEmp"), dm.EmpresaActiva},
              {QStringLiteral("Folio"), e.folio},
              {QStringLiteral("Tipo"), e.tipo},
              {QStringLiteral("TipoTxt"), TipoTxt(e.tipo)},
              {QStringLiteral("Fecha"), e.fecha},
              {QStringLiteral("Cantidad"), e.cantidad},
              {QStringLiteral("Cotizacion"), e.cotizacion},
              {QStringLiteral("Importe"), e.importe()},
              {QStringLiteral("ImporteLetra"), dm.DameCantidadEnLetra(e.importe())},
              {QStringLiteral("Concepto"), e.concepto},
              {QStringLiteral("ClaveCliente"), e.claveCliente},
              {QStringLiteral("Cliente"), cliente ? cliente->descripcion().simplified() : QString()},
              {QStringLiteral("ClaveEmp"), e.claveEmp},
              {QStringLiteral("Cancelado"), e.cancelado}};
    return ImpresoraRecibos::enUso().ImprimeComprobante(dm, c);
}

} // namespace CuentasClientes
