/*
 * Splits a payment on a pawn ticket into interest and capital, posts it, and can undo the last
 * one. Lee reads the ticket, Calcula works out its interest, Reparte divides the amount or returns
 * the refusal text, and TextoConfirmacion words the result for the user; none of these writes.
 * Aplica then records the cash movements, the payment row and the ticket's new figures in one
 * transaction. The payment row also keeps the figures from before the payment, which is what
 * Cancela restores. Both writers update the ticket only if it still holds the values they read, so
 * work done at another till in between makes them fail.
 */
#include "pawn/pagoempeno.h"

#include "pawn/movtoempeno.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/money.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include <QLocale>
#include <QSqlQuery>
#include <cmath>

namespace PagoEmpeno {

namespace {

using MovtoEmpeno::Dinero;
using MovtoEmpeno::Pesos;

const QString kEmpenos = QStringLiteral("tEmpenos");
const QString kPagos = QStringLiteral("tPagEmpe");
const QString kMovtos = QStringLiteral("tMovtos");

// Amounts are compared and subtracted as whole cents, because doubles that look equal may differ:
// 0.1 + 0.2 is not 0.3 as a double, but both give 30 here.
qint64 centavos(double v)
{
    return std::llround(v * 100.0);
}

double deCentavos(qint64 c)
{
    return double(c) / 100.0;
}

// Binds an amount as Dinero, the type the balances are written with; the updates compare balances
// for equality, so both sides need the same form.
QVariant money(double v)
{
    return QVariant::fromValue(Dinero(v));
}

// Text for messages only, with two decimals: 1234.5 becomes $1,234.50.
QString moneda(double v)
{
    return QLocale(QLocale::Spanish, QLocale::Mexico).toCurrencyString(v, QStringLiteral("$"), 2);
}

QString fechaTexto(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The ticket's items' costs times `factor`, kept to the ten-thousandth.
void ajustaCostos(TdmMain &dm, int numero, double factor)
{
    dm.dbMain().exec(QStringLiteral("UPDATE tPartidasEmpeno SET Costo = CAST(ROUND(Costo * CAST(? AS DOUBLE "
                                    "PRECISION)) AS BIGINT) WHERE NumEmp = "
                                    "? AND Numero = ?"),
                     {factor, dm.EmpresaActiva, numero}, QStringLiteral("tPartidasEmpeno"));
}

// The status a ticket returns to from its due date: within it 1, within the grace days 4, else 5.
int estadoPorVencimiento(const QDate &hoy, const QDate &vence, int diasLiq)
{
    // With the due date on the 10th and 5 grace days, the 10th still gives 1, the 11th to the 15th
    // give 4, and the 16th gives 5.
    if (hoy <= vence)
        return 1;
    return hoy <= vence.addDays(diasLiq) ? 4 : 5;
}

// An invalid date is stored as NULL.
QVariant fecha(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

} // namespace

// Empty when the company has no ticket with that number. The result is a snapshot: Aplica later
// uses its status, balances and due date to detect a change, so it has to be passed on unaltered.
std::optional<Boleta> Lee(TdmMain &dm, int numero)
{
    std::optional<Boleta> b;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Status, Fecha, FecIniPlazo, FecVenc, SaldoCapital, SaldoInteres, "
                       "PorcComis, EsMensual, ClaveGrupo, ClaveCliente FROM tEmpenos WHERE NumEmp = "
                       "? AND Numero = ?"),
        {dm.EmpresaActiva, numero},
        [&](const QSqlQuery &q) {
            Boleta r;
            r.numero = numero;
            r.status = q.value(0).toInt();
            // A NULL date arrives as an empty text and gives an invalid QDate, which is why later
            // code tests fecIniPlazo with isValid().
            r.fecha = QDate::fromString(q.value(1).toString(), Qt::ISODate);
            r.fecIniPlazo = QDate::fromString(q.value(2).toString(), Qt::ISODate);
            r.fecVenc = QDate::fromString(q.value(3).toString(), Qt::ISODate);
            r.saldoCapital = Pesos(q.value(4));
            r.saldoInteres = Pesos(q.value(5));
            r.porcComis = q.value(6).toDouble();
            r.esMensual = q.value(7).toLongLong() != 0;
            r.claveGrupo = q.value(8).toString();
            r.claveCliente = q.value(9).toString();
            b = r;
        },
        kEmpenos);
    return b;
}

// Cancelled payments do not count, and neither does the one at position `excepto`, so a caller can
// ask whether there are others besides it.
bool TienePagos(TdmMain &dm, int numero, int excepto)
{
    return dm.dbMain()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM tPagEmpe WHERE NumEmp = ? AND Numero = ? AND Cancelado = "
                                      "? AND Posicion <> ?"),
                       {dm.EmpresaActiva, numero, false, excepto}, kPagos)
               .toLongLong() > 0;
}

// Gathers the rates of the ticket's group, the ticket's own figures and whether it has payments,
// and leaves the arithmetic to InteresEmpeno. A group that is not found leaves `g` as its type
// initialises it.
InteresEmpeno::Calculo Calcula(TdmMain &dm, const Boleta &b, const QDate &hoy)
{
    InteresEmpeno::Grupo g;
    dm.dbMain().forEach(
        QStringLiteral("SELECT PorcComisDiaria, ImpIntMin FROM tGrpProd WHERE ClaveGrupo = ?"), {b.claveGrupo},
        [&](const QSqlQuery &q) {
            g.PorcComisDiaria = q.value(0).toDouble();
            g.ImpIntMin = Pesos(q.value(1));
        },
        QStringLiteral("tGrpProd"));
    InteresEmpeno::Boleta e;
    e.SaldoCapital = b.saldoCapital;
    e.SaldoInteres = b.saldoInteres;
    e.PorcComis = b.porcComis;
    e.EsMensual = b.esMensual;
    e.FecIniPlazo = b.fecIniPlazo;
    e.Fecha = b.fecha;
    e.Status = b.status;
    return InteresEmpeno::Calcula(e, g, TienePagos(dm, b.numero), dm.Pref, hoy);
}

// Works only from its arguments. The checks run from the simplest to the most specific, zero
// amount, more than the maximum, less than the minimum, and the first that fails supplies the text
// shown.
std::variant<Reparto, QString> Reparte(const Boleta &b, const InteresEmpeno::Calculo &c, bool otrosPagos,
                                       const Preferencias &pref, double importe, const QDate &hoy)
{
    const qint64 pagoC = centavos(importe);
    if (pagoC <= 0)
        return QStringLiteral("El Importe del Pago debe ser mayor que cero.");
    if (pagoC > centavos(c.MaxPago))
        return QStringLiteral("El Importe del Pago no puede ser Mayor\rque el Saldo del Empeño mas los Intereses (") +
               moneda(c.MaxPago) + QStringLiteral(").");
    const QDate inicio = b.fecIniPlazo.isValid() ? b.fecIniPlazo : b.fecha;
    // With earlier payments and a term that does not start before today, no new day has passed, so
    // only the interest left on the ticket is owed. This is the case of a second payment on one
    // day when PzoPagos is 1, since Aplica moved the start to today.
    const double acumulado = otrosPagos && !(inicio < hoy) ? 0 : c.MasIntereses;
    const qint64 interesDebeC = centavos(b.saldoInteres + acumulado);
    const qint64 totalC = centavos(b.saldoCapital) + interesDebeC;
    // The minimum applies only when the payment falls short of the total interest. With 20 of
    // pending interest, 5 a day, PzoPagos 7 and a discount of 5, it is 20 + 35 - 5 = 50: 49.99 is
    // refused and 50 passes.
    if (pref.PzoPagos > 1 && centavos(c.TotIntereses) > pagoC) {
        const double minimo = b.saldoInteres + c.InteresDiario * pref.PzoPagos - c.DescEnPago;
        if (pagoC < centavos(minimo))
            return QStringLiteral("Por lo menos se deben cubrir\rel mínimo de Intereses de (") + moneda(minimo) +
                   QStringLiteral(").");
    }
    Reparto r;
    r.importe = deCentavos(pagoC);
    r.diasTransc = c.DiasTransc;
    const qint64 descuentoC = c.DescEnPago > 0 ? centavos(c.DescEnPago) : 0;
    r.descuento = deCentavos(descuentoC);
    // The discount settles debt just like money received, so the interest and capital parts add up
    // to payment plus discount. Aplica relies on this when it posts the discount as a negative
    // movement.
    const qint64 pagadoC = pagoC + descuentoC;
    // A rate of 0 charges nothing a day: the due date then stays where it is.
    const auto dias = [&](qint64 montoC) {
        // Whole days only: 52 of interest at 5 a day is 10.4 and buys 10 days.
        return c.InteresDiario > 0 ? int(std::floor(deCentavos(montoC) / c.InteresDiario)) : 0;
    };
    // Compared in cents, so that settling does not depend on binary residue. A settled ticket
    // keeps its due date.
    if (pagadoC == totalC) {
        r.liquida = true;
        r.interes = deCentavos(interesDebeC);
        r.capital = b.saldoCapital;
        r.nuevoVenc = b.fecVenc;
    } else if (pagadoC > interesDebeC) {
        // Interest is covered first and the rest lowers the capital. Paying 250 against 50 of
        // interest at 5 a day gives 50 to interest, 200 to capital and 10 more days; the capital
        // part buys no time.
        r.interes = deCentavos(interesDebeC);
        r.capital = deCentavos(pagadoC - interesDebeC);
        r.nuevoVenc = b.fecVenc.addDays(dias(interesDebeC));
    } else {
        // Everything goes to interest. Paying 30 of 50 at 5 a day adds 6 days and leaves 20 owed;
        // paying exactly 50 leaves nothing and sets soloInteresExacto, which changes only the
        // wording of the confirmation.
        r.interes = deCentavos(pagadoC);
        r.nuevoVenc = b.fecVenc.addDays(dias(pagadoC));
        r.interesQueda = deCentavos(std::max<qint64>(0, interesDebeC - pagadoC));
        r.soloInteresExacto = pagadoC == interesDebeC;
    }
    return r;
}

// Follows the same three outcomes as Reparte, so a new outcome there needs its text here. Nothing
// is computed again: the figures shown are the ones Aplica will write.
QString TextoConfirmacion(const Boleta &b, const Reparto &r)
{
    QString t = QStringLiteral("Se registrará un Pago por: ") + moneda(r.importe) + QStringLiteral("\r\r");
    if (r.descuento > 0)
        t += QStringLiteral("Se considerará la Bonificación por Descuento de: ") + moneda(r.descuento) +
             QStringLiteral("\r\r");
    const QString numero = QString::number(b.numero);
    // False when the interest paid does not reach one whole day, and then no new date is
    // announced.
    const bool amplia = r.nuevoVenc > b.fecVenc;
    if (r.liquida) {
        t += QStringLiteral("El Empeño No. ") + numero + QStringLiteral(" quedará Liquidado.");
    } else if (r.capital <= 0) {
        if (r.soloInteresExacto)
            t += QStringLiteral("Solo los Intereses hasta la fecha del Empeño No. ") + numero + QStringLiteral(",\r") +
                 QStringLiteral("quedarán cubiertos");
        else
            t += QStringLiteral("En el Empeño No.: ") + numero +
                 QStringLiteral("\rQuedará un Saldo de Intereses de: ") + moneda(r.interesQueda);
        if (amplia)
            t += QStringLiteral("\r\rSe ampliará el plazo hasta el ") + fechaTexto(r.nuevoVenc);
    } else {
        t += QStringLiteral("Se Abonarán ") + moneda(r.interes) + QStringLiteral(" a Intereses y ") +
             moneda(r.capital) + QStringLiteral(" al Saldo del Empeño No. ") + numero + QStringLiteral("\r");
        if (amplia)
            t += QStringLiteral("\rSe ampliará el plazo hasta el ") + fechaTexto(r.nuevoVenc);
    }
    return t;
}

// `b` and `r` must come from the same reading of the ticket. `out` is touched only on success; any
// refusal or database error returns Falla with the transaction uncommitted.
Resultado Aplica(TdmMain &dm, const Boleta &b, const Reparto &r, const QDate &hoy, const QTime &hora, Aplicado &out)
{
    const QString numero = QString::number(b.numero);
    Aplicado a;
    try {
        db::Transaction t(dm.dbMain());
        // Each part is posted only if it has an amount.
        if (r.interes > 0)
            a.folioInteres = MovtoEmpeno::Graba(dm,
                                                {QStringLiteral("I"), 0, QStringLiteral("10026"),
                                                 QStringLiteral("*Intereses por Prestamo sobre Empeño"),
                                                 QStringLiteral("Pago de Intereses del Empeño No. ") + numero,
                                                 QString(), r.interes, true, QVariant(), QString()},
                                                b.claveCliente, hoy, hora);
        // Negative because the interest was posted in full. With 50 of interest, a discount of 5
        // and 45 received, the movements are 50 and -5, which add up to the 45 in the till.
        if (r.descuento > 0)
            a.folioBonif = MovtoEmpeno::Graba(dm,
                                              {QStringLiteral("I"), 0, QStringLiteral("10031"),
                                               QStringLiteral("*Descuento por Promoción en Empeños"),
                                               QStringLiteral("Bonificación por Descuento al Empeño No. ") + numero,
                                               QStringLiteral("F"), -r.descuento, true, QVariant(), QString()},
                                              b.claveCliente, hoy, hora);
        if (r.capital > 0) {
            const QString obs = QStringLiteral("Abono a Capital del Empeño No. ") + numero;
            a.folioCapital =
                MovtoEmpeno::Graba(dm,
                                   {QStringLiteral("I"), 0, QStringLiteral("10007"), QStringLiteral("Empeños"), obs,
                                    QStringLiteral("F"), r.capital, true, QVariant(), QString()},
                                   b.claveCliente, hoy, hora);
            // Counterpart of the capital payment for the same amount, carrying the folio of the
            // first movement, which therefore has to exist already. Cancela later reaches this
            // movement through FolioCompl.
            const int cuenta =
                MovtoEmpeno::Graba(dm,
                                   {QStringLiteral("E"), 5, QStringLiteral("10007"), QStringLiteral("Empeños"), obs,
                                    QStringLiteral("F"), r.capital, false, a.folioCapital, QStringLiteral("I")},
                                   b.claveCliente, hoy, hora);
            MovtoEmpeno::Enlaza(dm, QStringLiteral("I"), a.folioCapital, QStringLiteral("E"), cuenta);
        }

        // The dataset serves only to append, so it is filtered on a position of -1 instead of
        // loading the company's payments.
        db::Dataset p(dm.dbMain(), esquema::tabla(kPagos));
        p.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                    db::Filter::eq(QStringLiteral("Posicion"), -1));
        p.open();
        db::NumberDraw draw;
        // Positions are numbered per company, not per ticket. The check for the last payment
        // relies on later payments having higher positions.
        draw.sources << db::NumberSource{esquema::tabla(kPagos), QStringLiteral("Posicion"),
                                         db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva)};
        // A part that was not posted has no folio and is stored as NULL, which Cancela skips.
        const auto folio = [](int f) { return f > 0 ? QVariant(f) : QVariant(); };
        a.posicion = int(db::insertWithNextNumber(dm.dbMain(), draw, [&](qint64 n) {
            p.append();
            p.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
            p.setValue(QStringLiteral("Posicion"), n);
            p.setValue(QStringLiteral("Numero"), b.numero);
            p.setValue(QStringLiteral("Fecha"), hoy);
            p.setValue(QStringLiteral("Hora"), hora);
            // The balances, the due date and the start of the term are saved as they were before
            // the payment. Cancela restores the ticket from these columns, so writing the new
            // values here would make a payment impossible to undo.
            p.setValue(QStringLiteral("CapitalSaldo"), Dinero(b.saldoCapital));
            p.setValue(QStringLiteral("InteresSaldo"), Dinero(b.saldoInteres));
            p.setValue(QStringLiteral("ImportePago"), Dinero(r.importe));
            p.setValue(QStringLiteral("AbonoCapital"), Dinero(r.capital));
            p.setValue(QStringLiteral("AbonoInteres"), Dinero(r.interes));
            p.setValue(QStringLiteral("InfoFecVenc"), fecha(b.fecVenc));
            p.setValue(QStringLiteral("IniPzoAnt"), fecha(b.fecIniPlazo));
            p.setValue(QStringLiteral("ClaveEmpCapt"), dm.ClaveEmpActual);
            p.setValue(QStringLiteral("Impreso"), true);
            p.setValue(QStringLiteral("Cancelado"), false);
            // Matches the type the three movements were posted with; Cancela looks for their
            // folios under the same "I".
            for (const char *tipo : {"Tipo", "TipoComis", "TipoBonif"})
                p.setValue(QString::fromLatin1(tipo), QStringLiteral("I"));
            p.setValue(QStringLiteral("Folio"), folio(a.folioCapital));
            p.setValue(QStringLiteral("FolioComis"), folio(a.folioInteres));
            p.setValue(QStringLiteral("FolioBonif"), folio(a.folioBonif));
            p.setValue(QStringLiteral("InfoDiasTransc"), r.diasTransc);
            p.setValue(QStringLiteral("BonifPorDesc"), Dinero(r.descuento));
            p.setValue(QStringLiteral("IntNoPagados"), Dinero(r.interesQueda));
            p.setValue(QStringLiteral("FecVencDespPg"), fecha(r.nuevoVenc));
            try {
                // A failed post must be cancelled before the error goes on, so that the dataset is
                // not left in the middle of an insert.
                p.post();
            } catch (...) {
                p.cancel();
                throw;
            }
        }));

        // The ticket's new figures, written only over the figures the payment was worked from.
        int status = b.status;
        QDate inicio, vence = b.fecVenc;
        double saldoCapital = 0, saldoInteres = 0;
        QVariant liquida;
        // Settling leaves both balances at the 0 they start with and records today as the
        // settlement date.
        if (r.liquida) {
            status = 3;
            inicio = hoy;
            liquida = hoy;
        } else {
            // With PzoPagos at 1 the term starts again today. Otherwise it advances by the days
            // already charged, so a start on the 1st with 10 days elapsed becomes the 11th; a
            // ticket without a term start counts from its own date.
            inicio =
                dm.Pref.PzoPagos == 1 ? hoy : (b.fecIniPlazo.isValid() ? b.fecIniPlazo : b.fecha).addDays(r.diasTransc);
            // The due date only moves forward.
            if (r.nuevoVenc > vence)
                vence = r.nuevoVenc;
            saldoCapital = deCentavos(centavos(b.saldoCapital) - centavos(r.capital));
            saldoInteres = r.interesQueda;
            // The longer term can bring an overdue ticket back. With the new due date on the 11th
            // and 5 grace days, on the 8th a status of 4 or 5 becomes 1; on the 14th a 5 becomes
            // 4, because the 16th has not passed.
            if ((status == 4 || status == 5) && hoy <= vence)
                status = 1;
            else if (status == 5 && !(vence.addDays(dm.Pref.DiasLiq) < hoy))
                status = 4;
        }
        // The WHERE repeats the status, balances and due date that were read. If another till has
        // changed one of them, no row matches and the movements and the payment row above are
        // abandoned too.
        const int cambiadas = dm.dbMain().exec(
            QStringLiteral("UPDATE tEmpenos SET Status = ?, FecIniPlazo = ?, FecVenc = ?, SaldoCapital = ?, "
                           "SaldoInteres = ?, FecLiquida = ? WHERE NumEmp = ? AND Numero = ? AND Status = ? AND "
                           "SaldoCapital = ? AND SaldoInteres = ? AND FecVenc = ?"),
            {status, fecha(inicio), fecha(vence), money(saldoCapital), money(saldoInteres), liquida, dm.EmpresaActiva,
             b.numero, b.status, money(b.saldoCapital), money(b.saldoInteres), fecha(b.fecVenc)},
            kEmpenos);
        if (cambiadas != 1)
            return Resultado::Falla;
        // Lowers the cost of the items in the same proportion as the capital: from 1000 to 800 the
        // factor is 0.8 and an item of 300 becomes 240. The test for a positive balance also
        // avoids dividing by zero.
        if (!r.liquida && r.capital > 0 && b.saldoCapital > 0)
            ajustaCostos(dm, b.numero, saldoCapital / b.saldoCapital);
        t.commit();
    } catch (const db::DbError &) {
        return Resultado::Falla;
    }
    // Handed over only after the commit, so the caller never receives folios that were not kept.
    out = a;
    return Resultado::Hecho;
}

// Returns the reason a payment cannot be cancelled, or nothing when it can. Call it before
// Cancela, which checks again for the mark and for later payments, but not for the closed day.
std::optional<QString> RevisaCancelacion(TdmMain &dm, int posicion)
{
    bool existe = false, cancelado = false;
    QDate dia;
    int numero = 0;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Cancelado, Fecha, Numero FROM tPagEmpe WHERE NumEmp = ? AND Posicion = ?"),
        {dm.EmpresaActiva, posicion},
        [&](const QSqlQuery &q) {
            existe = true;
            cancelado = q.value(0).toLongLong() != 0;
            dia = QDate::fromString(q.value(1).toString(), Qt::ISODate);
            numero = q.value(2).toInt();
        },
        kPagos);
    if (!existe)
        return QStringLiteral("Debe seleccionar un Pago para poder Cancelarlo.");
    if (cancelado)
        return QStringLiteral("El Pago ya esta Cancelado.");
    // The closing day itself counts as closed. Without any closing yet there is no limit.
    if (!dm.FechaUltCierre.isNull() && dia <= dm.FechaUltCierre)
        return QStringLiteral("No es posible Cancelar Pagos que\rpertenecen a un día ya cerrado\rporque sus "
                              "operaciones relacionadas con Caja\rya no estan disponibles.");
    // Later means a higher position on the same ticket; payments already cancelled do not stand in
    // the way, so several can be undone one by one from the newest back.
    if (dm.dbMain()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tPagEmpe WHERE NumEmp = ? AND Numero = ? AND Cancelado = ? "
                                   "AND Posicion > ?"),
                    {dm.EmpresaActiva, numero, false, posicion}, kPagos)
            .toLongLong() > 0)
        return QStringLiteral("Solo es posible Cancelar el último Pago.");
    return std::nullopt;
}

// `hoy` decides only the status the ticket returns to.
Resultado Cancela(TdmMain &dm, int posicion, const QDate &hoy)
{
    try {
        db::Transaction t(dm.dbMain());
        std::optional<db::Dataset> p(std::in_place, dm.dbMain(), esquema::tabla(kPagos));
        p->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                     db::Filter::eq(QStringLiteral("Posicion"), posicion));
        p->open();
        if (p->eof() || p->boolean(QStringLiteral("Cancelado")))
            return Resultado::Falla;
        const int numero = int(p->integer(QStringLiteral("Numero")));
        // The balance before the payment, also used to undo the cut in costs: with 1000 here and
        // 800 on the ticket now, the factor is 1.25 and an item of 240 returns to 300. A ticket in
        // status 3 is left out, because settling did not change the costs.
        const double capitalSaldo = p->number(QStringLiteral("CapitalSaldo"));
        const QDate vence = p->date(QStringLiteral("InfoFecVenc"));
        const auto b = Lee(dm, numero);
        if (!b)
            return Resultado::Falla;
        // Marked only while it is still the ticket's last payment not cancelled.
        const int marcadas = dm.dbMain().exec(
            QStringLiteral("UPDATE tPagEmpe SET Cancelado = ? WHERE NumEmp = ? AND Posicion = ? AND Cancelado = ? AND "
                           "NOT EXISTS (SELECT 1 FROM tPagEmpe o WHERE o.NumEmp = tPagEmpe.NumEmp AND o.Numero = "
                           "tPagEmpe.Numero AND o.Cancelado = ? AND o.Posicion > tPagEmpe.Posicion)"),
            {true, dm.EmpresaActiva, posicion, false, false}, kPagos);
        // No row is marked if the payment was cancelled since it was read or a later one has been
        // added.
        if (marcadas != 1)
            return Resultado::Falla;
        // The order matters: position 2 is the capital folio, the only one whose counterpart has
        // to be cancelled as well.
        const QVariantList folios = {p->value(QStringLiteral("FolioComis")), p->value(QStringLiteral("FolioBonif")),
                                     p->value(QStringLiteral("Folio"))};
        for (const QVariant &f : folios) {
            if (f.isNull())
                continue;
            dm.dbMain().exec(
                QStringLiteral("UPDATE tMovtos SET Cancelado = ? WHERE NumEmp = ? AND Tipo = ? AND Folio = ?"),
                {true, dm.EmpresaActiva, QStringLiteral("I"), f}, kMovtos);
        }
        // The counterpart on the account is of type "E", so the loop above does not reach it; it
        // is found through the folio noted on the capital movement.
        if (!folios.at(2).isNull())
            dm.dbMain().exec(
                QStringLiteral("UPDATE tMovtos SET Cancelado = ? WHERE NumEmp = ? AND Tipo = ? AND Folio = "
                               "(SELECT FolioCompl FROM tMovtos WHERE NumEmp = ? AND Tipo = ? AND Folio = ?)"),
                {true, dm.EmpresaActiva, QStringLiteral("E"), dm.EmpresaActiva, QStringLiteral("I"), folios.at(2)},
                kMovtos);
        // Worked out from the restored due date and not taken from before the payment, since days
        // may have passed: a ticket that was in term then can come back as 4 or 5.
        const int status = estadoPorVencimiento(hoy, vence, dm.Pref.DiasLiq);
        // Written only if the status and the capital are still those Lee returned. Clearing
        // FecLiquida reopens a ticket that this payment had settled.
        const int cambiadas = dm.dbMain().exec(
            QStringLiteral(
                "UPDATE tEmpenos SET SaldoCapital = ?, SaldoInteres = ?, FecLiquida = NULL, FecVenc = ?, "
                "FecIniPlazo = ?, Status = ? WHERE NumEmp = ? AND Numero = ? AND Status = ? AND SaldoCapital "
                "= ?"),
            {QVariant::fromValue(p->money(QStringLiteral("CapitalSaldo"))),
             QVariant::fromValue(p->money(QStringLiteral("InteresSaldo"))), fecha(vence),
             fecha(p->date(QStringLiteral("IniPzoAnt"))), status, dm.EmpresaActiva, numero, b->status,
             money(b->saldoCapital)},
            kEmpenos);
        if (cambiadas != 1)
            return Resultado::Falla;
        // The balance before the restore says how much the payment had cut the costs.
        if (b->status != 3 && b->saldoCapital > 0 && centavos(b->saldoCapital) < centavos(capitalSaldo))
            ajustaCostos(dm, numero, capitalSaldo / b->saldoCapital);
        t.commit();
    } catch (const db::DbError &) {
        return Resultado::Falla;
    }
    return Resultado::Hecho;
}

} // namespace PagoEmpeno
