/*
 * Stores pawn tickets and carries them through their states: Nueva creates a pending ticket with
 * zero amounts, the item functions change it while it is pending, Emite makes it printed and
 * records its two movements, and Cancela cancels a printed one. Each change to the items
 * recomputes the ticket's loan and appraisal in the same transaction, so the totals agree with the
 * items. The writes repeat their conditions in the SQL and count the changed rows, because another
 * station may have acted since the ticket was read. Rates, rounding and texts are plain
 * calculations without database access.
 */
#include "pawn/boletaempeno.h"

#include "pawn/movtoempeno.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/money.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"

#include <QSqlQuery>
#include <cmath>

namespace BoletaEmpeno {

namespace {

const QString kEmpenos = QStringLiteral("tEmpenos");
const QString kPartidas = QStringLiteral("tPartidasEmpeno");
const QString kMovtos = QStringLiteral("tMovtos");
const QString kConcepto = QStringLiteral("10007");

using MovtoEmpeno::Dinero;
using MovtoEmpeno::Pesos;

// The dataset comes back open, and at eof when the active company has no such ticket, so callers
// test eof before reading fields.
std::unique_ptr<db::Dataset> boleta(TdmMain &dm, int numero)
{
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(kEmpenos));
    ds->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                  db::Filter::eq(QStringLiteral("Numero"), numero));
    ds->open();
    return ds;
}

int estado(TdmMain &dm, int numero)
{
    const QVariant v = dm.dbMain().scalar(QStringLiteral("SELECT Status FROM tEmpenos WHERE NumEmp = ? AND Numero = ?"),
                                          {dm.EmpresaActiva, numero}, kEmpenos);
    // A null would convert to 0 and look like a real status, so a missing ticket gets -1.
    return v.isNull() ? -1 : v.toInt();
}

// The ticket's loan and appraisal again from all its items, both from zero.
void recalcula(TdmMain &dm, int numero)
{
    db::Money importe, avaluo;
    dm.dbMain().forEach(
        QStringLiteral("SELECT p.Importe, p.PesoValor, p.PrecioBase, a.PrecioBase FROM tPartidasEmpeno p "
                       "LEFT JOIN tProds a ON a.ClaveProd = p.ClaveProd WHERE p.NumEmp = ? AND p.Numero = ?"),
        {dm.EmpresaActiva, numero},
        [&](const QSqlQuery &q) {
            importe += db::Money::fromRaw(q.value(0).toLongLong());
            // The left join keeps items whose article is not in tProds. Their own base price then
            // stands in for the article's, so the minimum inside AvaluoPartida is simply that
            // price.
            const double articulo = q.value(3).isNull() ? Pesos(q.value(2)) : Pesos(q.value(3));
            avaluo += Dinero(AvaluoPartida(q.value(1).toDouble(), Pesos(q.value(2)), articulo, dm.Pref.PorcAvaluo));
        },
        kPartidas);
    // With no items left both sums are still zero, so deleting the last item clears the ticket's
    // amounts.
    dm.dbMain().exec(QStringLiteral("UPDATE tEmpenos SET Importe = ?, Avaluo = ? WHERE NumEmp = ? AND Numero = ?"),
                     {QVariant::fromValue(importe), QVariant::fromValue(avaluo), dm.EmpresaActiva, numero}, kEmpenos);
}

} // namespace

// An unlisted number also reads as pending.
QString TextoEstado(int status)
{
    switch (status) {
    case Impreso:
        return QStringLiteral("IMPRESO");
    case Cancelado:
        return QStringLiteral("CANCELADO");
    case Pagado:
        return QStringLiteral("PAGADO");
    case Vencido:
        return QStringLiteral("VENCIDO");
    case ParaRemate:
        return QStringLiteral("PARA REMATE");
    case Rematado:
        return QStringLiteral("REMATADO");
    default:
        return QStringLiteral("PENDIENTE");
    }
}

// For 2.5 × 125 the product is 31250 cents: 312 whole pesos and a rest of 50. As 312 is even the
// result is 312, whereas 313.50 goes up to 314.
double ImportePartida(double pesoValor, double precioBase)
{
    // Whole pesos, halves to the even one; the product is taken to the cent first so that a
    // half that binary fractions miss by a hair (2.5 × 125) still counts as a half.
    const double centavos = std::round(pesoValor * precioBase * 100.0);
    const double entero = std::floor(centavos / 100.0);
    const double resto = centavos - entero * 100.0;
    if (resto > 50.0 || (resto == 50.0 && std::fmod(entero, 2.0) != 0.0))
        return entero + 1.0;
    return entero;
}

// Fixed widths of 3, 7 and 2 digits make every code 12 characters long: company 1, ticket 234,
// item 5 gives 001000023405. A number that would not fit its width yields an empty text instead of
// a longer code that could be split in more than one way.
QString CodigoPartida(int numEmp, int numero, int posicion)
{
    if (numEmp < 0 || numEmp > 999 || numero < 0 || numero > 9999999 || posicion < 0 || posicion > 99)
        return {};
    return QStringLiteral("%1%2%3")
        .arg(numEmp, 3, 10, QLatin1Char('0'))
        .arg(numero, 7, 10, QLatin1Char('0'))
        .arg(posicion, 2, 10, QLatin1Char('0'));
}

// Values the item at the lower of the two prices and raises it by the percentage. With 10 units,
// prices 100 and 90 and 20 percent, that is 1.2 × 10 × 90 = 1080.
double AvaluoPartida(double pesoValor, double precioPartida, double precioArticulo, int porcAvaluo)
{
    return (1.0 + porcAvaluo / 100.0) * pesoValor * std::min(precioPartida, precioArticulo);
}

// The second value tells whether the rate is monthly. With a plazoDM of 30, a term of 29 days
// takes the daily rate and one of 30 the monthly; a term of 0 carries no rate at all.
Tasa TasaDelPlazo(int diasPlazo, double porcComisDiaria, double porcComisMens, int plazoDM)
{
    if (diasPlazo == 0)
        return {0, false};
    if (diasPlazo < plazoDM)
        return {porcComisDiaria, false};
    return {porcComisMens, true};
}

// Turns a percentage into a fraction per day, counting a month as 30 days: 15 monthly gives 0.005,
// and 0.5 daily gives 0.005 too.
double PorcDiarioCalc(double porcComis, bool esMensual)
{
    return esMensual ? porcComis * 0.01 / 30.0 : porcComis * 0.01;
}

// No value means the amount is accepted. A price limit of zero or less sets no upper bound, and a
// loan of exactly zero passes.
std::optional<QString> RevisaImporte(double pesoValor, double importe, double precioTope)
{
    if (precioTope > 0) {
        // The limit is rounded like the item's amount. With 2.5 units at 125 it is 312, so 312.50
        // is refused.
        const double tope = ImportePartida(pesoValor, precioTope);
        if (importe > tope)
            return QStringLiteral("El Importe a prestar por el Artículo\rno puede ser mayor a ") +
                   QLocale(QLocale::Spanish, QLocale::Mexico).toCurrencyString(tope, QStringLiteral("$"), 2);
    }
    if (importe < 0)
        return QStringLiteral("El Importe a prestar por el Artículo\rno puede ser negativo.");
    return std::nullopt;
}

// Uses the number given in the heading when it is positive, otherwise draws the next one for the
// active company. The amounts start at zero and are filled by recalcula as items are added.
// Returns the number used; database errors go to the caller.
int Nueva(TdmMain &dm, const Encabezado &e)
{
    db::Transaction t(dm.dbMain());
    db::Dataset ds(dm.dbMain(), esquema::tabla(kEmpenos));
    ds.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                 db::Filter::eq(QStringLiteral("Numero"), -1));
    ds.open();
    // Written as a function of the number so that the same code serves a given number and a drawn
    // one.
    const auto llena = [&](qint64 numero) {
        ds.append();
        ds.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
        ds.setValue(QStringLiteral("Numero"), numero);
        ds.setValue(QStringLiteral("Fecha"), e.fecha);
        ds.setValue(QStringLiteral("ClaveCliente"), e.claveCliente);
        ds.setValue(QStringLiteral("ClaveGrupo"), e.claveGrupo);
        ds.setValue(QStringLiteral("Importe"), db::Money());
        ds.setValue(QStringLiteral("Avaluo"), db::Money());
        ds.setValue(QStringLiteral("PorcComis"), e.porcComis);
        ds.setValue(QStringLiteral("EsMensual"), e.esMensual);
        ds.setValue(QStringLiteral("SeUsoComisMin"), false);
        ds.setValue(QStringLiteral("DiasPlazo"), e.diasPlazo);
        ds.setValue(QStringLiteral("ClaveEmpCapt"), dm.ClaveEmpActual);
        ds.setValue(QStringLiteral("Status"), int(Pendiente));
        ds.setValue(QStringLiteral("Procesado"), false);
        ds.setValue(QStringLiteral("Tipo"), QStringLiteral("E"));
        ds.setValue(QStringLiteral("TipoIngr"), QStringLiteral("I"));
        // The due date is counted from the ticket's date: 30 days from 1 March is 31 March.
        ds.setValue(QStringLiteral("FecVenc"), e.fecha.addDays(e.diasPlazo));
        ds.setValue(QStringLiteral("SaldoInteres"), db::Money());
        try {
            ds.post();
        } catch (...) {
            // Drops the failed row before the error goes on, so the dataset is not left in the
            // middle of an insertion and the function could append again with another number.
            ds.cancel();
            throw;
        }
    };
    int numero = e.numero;
    if (numero > 0) {
        llena(numero);
    } else {
        db::NumberDraw draw;
        draw.sources << db::NumberSource{esquema::tabla(kEmpenos), QStringLiteral("Numero"),
                                         db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva)};
        numero = int(db::insertWithNextNumber(dm.dbMain(), draw, llena));
    }
    t.commit();
    return numero;
}

// Returns the new item's position, or 0 when the ticket is missing or no longer pending. The state
// is read inside the transaction that also inserts the item and updates the totals.
int AgregaPartida(TdmMain &dm, int numero, const Partida &p)
{
    db::Transaction t(dm.dbMain());
    if (estado(dm, numero) != Pendiente)
        return 0;
    db::Dataset ds(dm.dbMain(), esquema::tabla(kPartidas));
    ds.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                 db::Filter::eq(QStringLiteral("Numero"), -1));
    ds.open();
    db::NumberDraw draw;
    // The filter includes the ticket number, so positions are counted separately within each
    // ticket.
    draw.sources << db::NumberSource{esquema::tabla(kPartidas), QStringLiteral("Posicion"),
                                     db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                                         db::Filter::eq(QStringLiteral("Numero"), numero)};
    const int posicion = int(db::insertWithNextNumber(dm.dbMain(), draw, [&](qint64 n) {
        ds.append();
        ds.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
        ds.setValue(QStringLiteral("Numero"), numero);
        ds.setValue(QStringLiteral("Posicion"), n);
        ds.setValue(QStringLiteral("ClaveProd"), p.claveProd);
        ds.setValue(QStringLiteral("Descripcion"), p.descripcion);
        ds.setValue(QStringLiteral("PrecioBase"), Dinero(p.precioBase));
        ds.setValue(QStringLiteral("PesoValor"), p.pesoValor);
        ds.setValue(QStringLiteral("Importe"), Dinero(p.importe));
        // Cost and price both start as the amount lent for the item.
        ds.setValue(QStringLiteral("Costo"), Dinero(p.importe));
        ds.setValue(QStringLiteral("Precio"), p.importe);
        // Built inside the callback because it contains the position, which is known only once the
        // number has been drawn.
        ds.setValue(QStringLiteral("Codigo"), CodigoPartida(dm.EmpresaActiva, numero, int(n)));
        ds.setValue(QStringLiteral("PesoTotal"), p.pesoTotal);
        try {
            ds.post();
        } catch (...) {
            ds.cancel();
            throw;
        }
    }));
    recalcula(dm, numero);
    t.commit();
    return posicion;
}

// The item keeps its position and therefore its code. False means that the ticket is not pending
// or that no such item exists; in both cases the function leaves before the commit.
bool CambiaPartida(TdmMain &dm, int numero, int posicion, const Partida &p)
{
    db::Transaction t(dm.dbMain());
    if (estado(dm, numero) != Pendiente)
        return false;
    const int cambiadas = dm.dbMain().exec(
        QStringLiteral("UPDATE tPartidasEmpeno SET ClaveProd = ?, Descripcion = ?, PrecioBase = ?, PesoValor = ?, "
                       "Importe = ?, Costo = ?, Precio = ?, PesoTotal = ? WHERE NumEmp = ? AND Numero = ? AND "
                       "Posicion = ?"),
        {p.claveProd, p.descripcion, QVariant::fromValue(Dinero(p.precioBase)), p.pesoValor,
         QVariant::fromValue(Dinero(p.importe)), QVariant::fromValue(Dinero(p.importe)), p.importe, p.pesoTotal,
         dm.EmpresaActiva, numero, posicion},
        kPartidas);
    if (cambiadas != 1)
        return false;
    recalcula(dm, numero);
    t.commit();
    return true;
}

// True says that the ticket was pending, not that a row went away: a position that does not exist
// also gives true. The remaining items keep their positions, so gaps can appear.
bool BorraPartida(TdmMain &dm, int numero, int posicion)
{
    db::Transaction t(dm.dbMain());
    if (estado(dm, numero) != Pendiente)
        return false;
    dm.dbMain().exec(QStringLiteral("DELETE FROM tPartidasEmpeno WHERE NumEmp = ? AND Numero = ? AND Posicion = ?"),
                     {dm.EmpresaActiva, numero, posicion}, kPartidas);
    recalcula(dm, numero);
    t.commit();
    return true;
}

QString MensajeFalla()
{
    return QStringLiteral("No fué posible generar la operación correspondiente.\r\rEs probable que la Base de Datos "
                          "se encuentre ocupada.\r\rPor favor intentelo mas tarde.");
}

// Tells beforehand whether Emite will apply the minimum commission, by the same comparison: a loan
// equal to the group's base still counts. Both columns hold amounts in the same raw integer scale,
// so they are compared without conversion. Without a ticket or its group the answer is false.
bool UsaComisionMinima(TdmMain &dm, int numero)
{
    bool usa = false;
    dm.dbMain().forEach(
        QStringLiteral("SELECT e.Importe, g.PrestamoBase FROM tEmpenos e JOIN tGrpProd g ON "
                       "g.ClaveGrupo = e.ClaveGrupo WHERE e.NumEmp = ? AND e.Numero = ?"),
        {dm.EmpresaActiva, numero},
        [&](const QSqlQuery &q) { usa = q.value(0).toLongLong() <= q.value(1).toLongLong(); }, kEmpenos);
    return usa;
}

// Checks the ticket, settles the rate and interest, then writes both movements and the new state
// in one transaction. Database errors in that transaction become Falla, while those of the earlier
// reads go to the caller. emision is filled only after the commit, so on any other result it keeps
// what the caller had in it.
Resultado Emite(TdmMain &dm, int numero, const QTime &hora, Emision &emision)
{
    const auto ds = boleta(dm, numero);
    if (ds->eof())
        return Resultado::NoExiste;
    if (int(ds->integer(QStringLiteral("Status"))) != Pendiente)
        return Resultado::NoPendiente;
    if (dm.dbMain()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tPartidasEmpeno WHERE NumEmp = ? AND Numero = ?"),
                    {dm.EmpresaActiva, numero}, kPartidas)
            .toLongLong() == 0)
        return Resultado::SinPartidas;

    const db::Money importe = ds->money(QStringLiteral("Importe"));
    double porcComis = ds->number(QStringLiteral("PorcComis"));
    bool esMensual = ds->boolean(QStringLiteral("EsMensual"));
    const int diasPlazo = int(ds->integer(QStringLiteral("DiasPlazo")));
    const QDate fecha = ds->date(QStringLiteral("Fecha"));
    const QString cliente = ds->text(QStringLiteral("ClaveCliente"));
    double porcMin = 0;
    db::Money prestamoBase;
    dm.dbMain().forEach(
        QStringLiteral("SELECT PorcComisMin, PrestamoBase FROM tGrpProd WHERE ClaveGrupo = ?"),
        {ds->text(QStringLiteral("ClaveGrupo"))},
        [&](const QSqlQuery &q) {
            porcMin = q.value(0).toDouble();
            prestamoBase = db::Money::fromRaw(q.value(1).toLongLong());
        },
        QStringLiteral("tGrpProd"));
    // If the group is not found the base stays zero, and a ticket with a positive loan keeps its
    // own rate.
    const bool minima = importe <= prestamoBase;
    if (minima) {
        // The minimum commission is a daily percentage. When the group has none, the ticket's own
        // rate is turned into its daily equivalent: 15 monthly becomes 0.005 × 100 = 0.5 daily.
        // The flag must then be cleared, or the interest below would divide by 30 once more.
        porcComis = porcMin > 0 ? porcMin : PorcDiarioCalc(porcComis, esMensual) * 100.0;
        esMensual = false;
    }
    // Simple interest over the whole term: 1000 at 15 monthly for 30 days is 30 × (1000 × 0.005) =
    // 150, before Redondea is applied.
    const double intereses =
        DataMain::Redondea(1, diasPlazo * (importe.toDouble() * PorcDiarioCalc(porcComis, esMensual)));

    const QString observaciones = QStringLiteral("Préstamo por el Empeño No. %1").arg(numero);
    // The fields are given by position, so their order must follow the struct. A movement with no
    // counterpart folio gets an empty counterpart type too.
    const auto movto = [&](const QString &tipo, int divisa, bool caja, const QVariant &folioCompl) {
        return MovtoEmpeno::Movto{tipo,
                                  divisa,
                                  kConcepto,
                                  QStringLiteral("Empeños"),
                                  observaciones,
                                  QStringLiteral("F"),
                                  importe.toDouble(),
                                  caja,
                                  folioCompl,
                                  folioCompl.isNull() ? QString() : QStringLiteral("E")};
    };
    try {
        db::Transaction t(dm.dbMain());
        const int folioE =
            MovtoEmpeno::Graba(dm, movto(QStringLiteral("E"), 0, true, QVariant()), cliente, fecha, hora);
        const int folioI = MovtoEmpeno::Graba(dm, movto(QStringLiteral("I"), 5, false, folioE), cliente, fecha, hora);
        if (folioE <= 0 || folioI <= 0)
            return Resultado::Falla;
        MovtoEmpeno::Enlaza(dm, QStringLiteral("E"), folioE, QStringLiteral("I"), folioI);
        // The status and amount conditions make this fail if another station issued the ticket or
        // changed its loan after it was read above, since the movements and the interest were
        // computed from that amount. No row changed then means leaving before the commit,
        // movements included.
        const int cambiadas = dm.dbMain().exec(
            QStringLiteral("UPDATE tEmpenos SET Folio = ?, FolioIngr = ?, Status = ?, PorcComis = ?, EsMensual = ?, "
                           "SeUsoComisMin = ?, Intereses = ?, FecIniPlazo = Fecha, SaldoCapital = Importe "
                           "WHERE NumEmp = ? AND Numero = ? AND Status = ? AND Importe = ?"),
            {folioE, folioI, int(Impreso), porcComis, esMensual, minima, QVariant::fromValue(Dinero(intereses)),
             dm.EmpresaActiva, numero, int(Pendiente), QVariant::fromValue(importe)},
            kEmpenos);
        if (cambiadas != 1)
            return Resultado::Falla;
        t.commit();
        emision = {folioE, folioI, minima, porcComis, intereses, prestamoBase.toDouble()};
    } catch (const db::DbError &) {
        return Resultado::Falla;
    }
    return Resultado::Hecho;
}

// No value means the ticket may be cancelled, and a non-empty text is the reason for the window to
// show. It only reads; Cancela checks the state and the payments again when it writes.
std::optional<QString> RevisaCancelacion(TdmMain &dm, int numero)
{
    const auto ds = boleta(dm, numero);
    if (ds->eof())
        return QStringLiteral("No existen Empeños activos para Cancelar.");
    const int status = int(ds->integer(QStringLiteral("Status")));
    if (status == Cancelado)
        return QStringLiteral("El Empeño ya esta Cancelado.");
    if (status != Impreso) {
        // Indexed by the status number; the two empty entries keep the later texts in their
        // places. Status 5 gives the auction text, and a number outside 3 to 6 falls back to the
        // first one.
        static const QStringList motivos = {QStringLiteral(" Pendiente de Impresión."),
                                            {},
                                            {},
                                            QStringLiteral(" Pagado."),
                                            QStringLiteral(" Vencido."),
                                            QStringLiteral(" en proceso de Remate."),
                                            QStringLiteral(" Rematado.")};
        const QString motivo = status >= 3 && status <= 6 ? motivos.at(status) : motivos.at(0);
        return QStringLiteral("No es posible cancelar un Empeño") + motivo;
    }
    // The closing day itself counts as closed: after closing the 10th, a ticket of the 10th is
    // refused and one of the 11th goes on. With no closing date the check is skipped.
    if (!dm.FechaUltCierre.isNull() && ds->date(QStringLiteral("Fecha")) <= dm.FechaUltCierre)
        return QStringLiteral("No es posible Cancelar Empeños que\rpertenecen a un día ya cerrado\rporque sus "
                              "operaciones relacionadas con Caja\rya no estan disponibles.");
    // The routine tells why itself; the empty text says the refusal was already shown.
    if (dm.EstaProcesada(int(ds->integer(QStringLiteral("Folio"))), QStringLiteral("E"),
                         QStringLiteral("No es posible cancelar el Empeño")))
        return QString();
    // Only payments not cancelled count, so a ticket whose payments were all cancelled can still
    // be cancelled itself.
    if (dm.dbMain()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tPagEmpe WHERE NumEmp = ? AND Numero = ? AND Cancelado = ?"),
                    {dm.EmpresaActiva, numero, false}, QStringLiteral("tPagEmpe"))
            .toLongLong() > 0)
        return QStringLiteral("No es posible Cancelar un Empeño que tiene Pagos");
    return std::nullopt;
}

// Changes the ticket and its two movements together. Falla covers both a database error and a
// ticket that no longer meets the conditions, so the caller cannot tell them apart.
Resultado Cancela(TdmMain &dm, int numero)
{
    try {
        db::Transaction t(dm.dbMain());
        // The state and the absence of live payments are tested in the update itself, so a payment
        // already recorded since RevisaCancelacion stops the cancellation.
        const int cambiadas = dm.dbMain().exec(
            QStringLiteral("UPDATE tEmpenos SET Status = ? WHERE NumEmp = ? AND Numero = ? AND Status = ? AND NOT "
                           "EXISTS (SELECT 1 FROM tPagEmpe p WHERE p.NumEmp = tEmpenos.NumEmp AND p.Numero = "
                           "tEmpenos.Numero AND p.Cancelado = ?)"),
            {int(Cancelado), dm.EmpresaActiva, numero, int(Impreso), false}, kEmpenos);
        if (cambiadas != 1)
            return Resultado::Falla;
        dm.dbMain().exec(
            QStringLiteral("UPDATE tMovtos SET Cancelado = ? WHERE NumEmp = ? AND ((Tipo = ? AND Folio = "
                           "(SELECT Folio FROM tEmpenos WHERE NumEmp = ? AND Numero = ?)) OR (Tipo = ? "
                           "AND Folio = (SELECT FolioIngr FROM tEmpenos WHERE NumEmp = ? AND Numero = ?)))"),
            {true, dm.EmpresaActiva, QStringLiteral("E"), dm.EmpresaActiva, numero, QStringLiteral("I"),
             dm.EmpresaActiva, numero},
            kMovtos);
        t.commit();
    } catch (const db::DbError &) {
        return Resultado::Falla;
    }
    return Resultado::Hecho;
}

// Reads the rows again and passes them to GrabaBitacora as they stand at the time of the call, so
// its place before or after a change decides which values are recorded. A missing ticket is
// skipped without an error.
void Bitacora(TdmMain &dm, int numero, bool partidas)
{
    const auto ds = boleta(dm, numero);
    if (!ds->eof())
        dm.GrabaBitacora(*ds, 0, dm.ClaveEmpActual);
    if (!partidas)
        return;
    db::Dataset p(dm.dbMain(), esquema::tabla(kPartidas));
    p.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                db::Filter::eq(QStringLiteral("Numero"), numero));
    p.open();
    for (; !p.eof(); p.next())
        dm.GrabaBitacora(p, 0, dm.ClaveEmpActual);
}

} // namespace BoletaEmpeno
