/*
 * Works out what a loan owes today, checks a payment split between capital and interest, and
 * books, cancels and prints that payment. Calcula gives the figures, Revisa turns the two amounts
 * into an Aplicacion or a refusal text, and Aplica writes that Aplicacion, so all three must be
 * given the same loan reading and the same day. Each payment row keeps the loan's balances and
 * dates from before it, and Cancela restores the loan from that row. Aplica and Cancela each work
 * in one transaction and return Falla, without committing, when a guarded update does not change
 * exactly one row or a db::DbError is thrown. Money is compared and added as whole cents.
 */
#include "pawn/pagonegociacion.h"

#include "pawn/movtoempeno.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"
#include "till/recibos.h"

#include <QLocale>
#include <QSqlQuery>
#include <cmath>

namespace PagoNegociacion {

namespace {

const QString kCheqNeg = QStringLiteral("tCheqNeg");
const QString kPagos = QStringLiteral("tPagCheqNeg");
const QString kMovtos = QStringLiteral("tMovtos");

// Rounds to the nearest cent instead of truncating: 19.99 * 100 is slightly under 1999 in binary,
// and a plain cast would give 1998. Comparing two amounts through this makes equality dependable.
qint64 centavos(double v)
{
    return std::llround(v * 100.0);
}

double deCentavos(qint64 c)
{
    return double(c) / 100.0;
}

// The language and country set the separators, but the symbol is fixed to a plain $ and the
// decimals to two.
QString moneda(double v)
{
    return QLocale(QLocale::Spanish, QLocale::Mexico).toCurrencyString(v, QStringLiteral("$"), 2);
}

// An invalid date is bound as SQL NULL, the counterpart of leeFecha, which turns a NULL column
// into an invalid date.
QVariant fecha(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// Reads the column through its ISO text; NULL or unreadable text comes out as an invalid QDate, so
// callers test isValid() where it matters.
QDate leeFecha(const QVariant &v)
{
    return QDate::fromString(v.toString(), Qt::ISODate);
}

// Zero means that no entry was made, and it is stored or bound as NULL. Cancela relies on this: a
// NULL folio matches no row of tMovtos, so a payment without one of its parts touches nothing for
// that part.
QVariant folio(int f)
{
    return f > 0 ? QVariant(f) : QVariant();
}

} // namespace

// Interest is simple: it runs on the capital balance alone, from the start of the current term.
// With 3000 of capital at 10 monthly, the day costs 3000 * 10 * 0.01 / 30 = 10; after 12 counted
// days the new interest is 120, and with 50 already owed the total is 170 and the most that can be
// paid is 3170.
Calculo Calcula(const Prestamo &p, const QDate &hoy)
{
    Calculo c;
    c.DiasTransc = TdmMain::CuentaDiasHabiles(false, p.fecIniPlazo, hoy);
    // A monthly rate is spread over a fixed 30 days whatever the month's length; a daily rate is
    // used as it is. The result stays unrounded, because Revisa divides by it to find how many
    // days an amount covers.
    c.InteresDiario = p.saldoCapital * p.porcComis * 0.01 * (p.esMensual ? 1.0 / 30.0 : 1.0);
    c.MensualTxt = p.esMensual ? QStringLiteral("Mensual") : QStringLiteral("Diario");
    // Rounding is applied once, to the whole new interest, and not to each day, so that daily
    // rounding differences do not pile up.
    c.NewInteres = DataMain::RedondeaImporte(false, true, c.DiasTransc * c.InteresDiario);
    c.TotIntereses = deCentavos(centavos(p.saldoInteres) + centavos(c.NewInteres));
    c.MaxPago = deCentavos(centavos(p.saldoCapital) + centavos(c.TotIntereses));
    return c;
}

// Returns the first refusal that applies, or nullopt when a payment may be captured. The order
// matters: p is dereferenced only after the null test. The flag in Rechazo is true for the
// refusals that depend on the day and false for those about the selection, the capture in progress
// or the loan's status.
std::optional<Rechazo> RevisaNuevo(TdmMain &dm, const Prestamo *p, bool capturando, const QDate &hoy)
{
    if (!p)
        return Rechazo{QStringLiteral("Debe seleccionar un Prestamo para registrar Pagos."), false};
    if (capturando)
        return Rechazo{QStringLiteral("Debe terminar de registrar el Pago actual\rantes de capturar uno Nuevo."),
                       false};
    if (p->status == Negociacion::Pagado)
        return Rechazo{QStringLiteral("No es posible registrar Pagos a un Empeño\rque ya ha sido Pagado."), false};
    const QString verifique = QStringLiteral("\r") + QStringLiteral("Verifique la Fecha de la computadora.");
    // The first day of operations itself is accepted; an invalid FechaIniOps means there is no
    // lower limit.
    if (dm.FechaIniOps.isValid() && hoy < dm.FechaIniOps)
        return Rechazo{QStringLiteral("No es posible registrar Pagos con Fecha\ranterior al Día de Inicio de "
                                      "Operaciones (") +
                           dm.FechaIniOps.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(").") + verifique,
                       true};
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, hoy, siguiente, descripcion))
        return Rechazo{QStringLiteral("No es posible registrar Pagos en un\rdía no laborable (") + descripcion +
                           QStringLiteral(").") + verifique,
                       true};
    // The day of the last closing counts as closed too, hence <=. RevisaCancelacion applies the
    // same limit to the payment's own date.
    if (dm.FechaUltCierre.isValid() && hoy <= dm.FechaUltCierre)
        return Rechazo{QStringLiteral("No es posible registrar Pagos en un día ya cerrado."), true};
    return std::nullopt;
}

// Checks the total before the parts, so an amount over the whole debt is refused with the full
// balance and not with one part's. The parts still need their own limits: with 3000 of capital and
// 170 of interest, 3100 to capital and nothing to interest is within 3170 but above the capital.
std::variant<Aplicacion, QString> Revisa(const Prestamo &p, const Calculo &c, double abonoCapital, double abonoInteres,
                                         const QDate &hoy)
{
    const qint64 capitalC = centavos(abonoCapital), interesC = centavos(abonoInteres);
    const qint64 totalC = capitalC + interesC;
    if (totalC <= 0)
        return QStringLiteral("El Importe del Pago debe ser mayor que cero.");
    if (totalC > centavos(c.MaxPago))
        return QStringLiteral("El Importe del Pago no puede ser Mayor\rque el Saldo Total del Prestamo (") +
               moneda(c.MaxPago) + QStringLiteral(").");
    if (capitalC > centavos(p.saldoCapital))
        return QStringLiteral("El Abono a Capital no puede ser Mayor\rque el Saldo del mismo (") +
               moneda(p.saldoCapital) + QStringLiteral(").");
    if (interesC > centavos(c.TotIntereses))
        return QStringLiteral("El Abono a Intereses no puede ser Mayor\rque el Saldo total de los mismos (") +
               moneda(c.TotIntereses) + QStringLiteral(").");
    // The amounts are rebuilt from the cents just checked, so what Aplica stores is exactly what
    // passed the limits, without stray fractions from the capture.
    Aplicacion a;
    a.capital = deCentavos(capitalC);
    a.interes = deCentavos(interesC);
    a.total = deCentavos(totalC);
    a.totIntereses = c.TotIntereses;
    a.deuda = c.MaxPago;
    a.diasTransc = c.DiasTransc;
    a.nuevoVenc = p.fecVenc;
    // An interest payment buys whole days, counted from the old due date: 125 at 10 a day gives 12
    // days, and the remaining 5 buys none. The test on InteresDiario also prevents a division by
    // zero when the rate or the capital is zero.
    if (interesC > 0 && c.InteresDiario > 0) {
        a.dias = int(std::floor(a.interes / c.InteresDiario));
        a.nuevoVenc = TdmMain::SumaDiasHabiles(a.dias, p.fecVenc);
    }
    // Any payment to capital starts a full new term from today and replaces the extension computed
    // above, even when interest was paid too. a.dias keeps its value for the confirmation text.
    if (capitalC > 0)
        a.nuevoVenc = TdmMain::SumaDiasHabiles(p.diasPlazo, hoy);
    // Larger totals were refused above, so this holds only when the payment equals the whole debt
    // to the cent.
    a.liquida = totalC >= centavos(c.MaxPago);
    return a;
}

// A settlement ends the text at once, since the due date in the split is not applied to a settled
// loan.
QString TextoConfirmacion(const Prestamo &p, const Aplicacion &a)
{
    QString t = QStringLiteral("Se registrará un Pago por: ") + moneda(a.total) + QStringLiteral("\r\r");
    if (a.liquida)
        return t + QStringLiteral("El Prestamo quedará Liquidado.");
    if (a.interes > 0) {
        // The comparison is with the interest balance carried by the loan, not with today's total.
        // With 50 carried and 10 a day, paying 50 covers the balance, 30 covers part of it, and
        // 125 is reported as 12 days.
        const qint64 interesC = centavos(a.interes), saldoC = centavos(p.saldoInteres);
        if (interesC == saldoC)
            t += QStringLiteral("Se cubrirá el Saldo de los Intereses.") + QStringLiteral("\r");
        else if (interesC < saldoC)
            t += QStringLiteral("Solo se cubrirá una parte del ") + QStringLiteral("\r") +
                 QStringLiteral("Saldo de los Intereses.") + QStringLiteral("\r");
        else
            t += QStringLiteral("Se cubrirá(n) ") + QString::number(a.dias) + QStringLiteral(" día(s) de Intereses.") +
                 QStringLiteral("\r");
    }
    if (a.capital > 0)
        t += QStringLiteral("Se Abonarán ") + moneda(a.capital) + QStringLiteral(" al Capital") + QStringLiteral("\r");
    if (a.nuevoVenc != p.fecVenc)
        t += QStringLiteral("El Plazo se ampliará hasta el ") + a.nuevoVenc.toString(QStringLiteral("dd/MM/yyyy")) +
             QStringLiteral(".");
    return t;
}

// Expects a split that Revisa accepted for this same reading of the loan; the limits are not
// checked again here. Cash entries come first because the payment row stores their folios, and the
// loan is updated last. Failure at any step returns before the commit and leaves out as the caller
// passed it.
Resultado Aplica(TdmMain &dm, const Prestamo &p, const Aplicacion &a, const QDate &hoy, const QTime &hora,
                 Aplicado &out)
{
    const QString numero = QString::number(p.numero);
    Aplicado r;
    try {
        db::Transaction t(dm.dbMain());
        // Capital makes two cash entries for the same amount, an "I" and an "E" that names it as
        // its complement. The "I" has to be written first, as its folio is an argument of the
        // second.
        if (a.capital > 0) {
            const QString obs = QStringLiteral("Abono a Capital del Préstamo No. ") + numero;
            r.folioCapital =
                MovtoEmpeno::Graba(dm,
                                   {QStringLiteral("I"), 0, QStringLiteral("10008"), QStringLiteral("Negociaciones"),
                                    obs, QStringLiteral("F"), a.capital, true, QVariant(), QString()},
                                   p.claveCliente, hoy, hora);
            const int cuenta =
                MovtoEmpeno::Graba(dm,
                                   {QStringLiteral("E"), 6, QStringLiteral("10008"), QStringLiteral("Negociaciones"),
                                    obs, QStringLiteral("F"), a.capital, false, r.folioCapital, QStringLiteral("I")},
                                   p.claveCliente, hoy, hora);
            if (r.folioCapital <= 0 || cuenta <= 0)
                return Resultado::Falla;
            // Completes the link in the other direction, now that the second folio exists. Cancela
            // starts from the "I" entry and finds the "E" through its TipoCompl and FolioCompl, so
            // without this link the complement would not be cancelled.
            MovtoEmpeno::Enlaza(dm, QStringLiteral("I"), r.folioCapital, QStringLiteral("E"), cuenta);
        }
        // Interest is a single entry with no complement, so there is nothing to link.
        if (a.interes > 0) {
            r.folioInteres = MovtoEmpeno::Graba(dm,
                                                {QStringLiteral("I"), 0, QStringLiteral("10027"),
                                                 QStringLiteral("*Intereses por Prestamo sobre Negociación"),
                                                 QStringLiteral("Pago de Intereses del Préstamo No. ") + numero,
                                                 QString(), a.interes, true, QVariant(), QString()},
                                                p.claveCliente, hoy, hora);
            if (r.folioInteres <= 0)
                return Resultado::Falla;
        }

        // The filter asks for position -1, which is not a payment's number, so the dataset opens
        // for appending without loading existing payments.
        db::Dataset ds(dm.dbMain(), esquema::tabla(kPagos));
        ds.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                     db::Filter::eq(QStringLiteral("Posicion"), -1));
        ds.open();
        db::NumberDraw draw;
        // Numbers run separately for each company and TipoNeg, not for each loan. A position
        // therefore identifies a payment only together with its TipoNeg, and one loan's payments
        // may have gaps between them.
        draw.sources << db::NumberSource{esquema::tabla(kPagos), QStringLiteral("Posicion"),
                                         db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                                             db::Filter::eq(QStringLiteral("TipoNeg"), p.tipoNeg)};
        r.posicion = int(db::insertWithNextNumber(dm.dbMain(), draw, [&](qint64 n) {
            ds.append();
            ds.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
            ds.setValue(QStringLiteral("TipoNeg"), p.tipoNeg);
            ds.setValue(QStringLiteral("Posicion"), n);
            ds.setValue(QStringLiteral("Numero"), p.numero);
            ds.setValue(QStringLiteral("Fecha"), hoy);
            ds.setValue(QStringLiteral("Hora"), hora);
            ds.setValue(QStringLiteral("AbonoCapital"), a.capital);
            ds.setValue(QStringLiteral("AbonoInteres"), a.interes);
            // The balances and dates stored here are those from before the payment, not after it.
            // Cancela writes SaldoCapital, SaldoInteres, FecIniPzAnt and InfoFecVenc back to the
            // loan, so changing what they hold would break cancellation.
            ds.setValue(QStringLiteral("SaldoCapital"), p.saldoCapital);
            ds.setValue(QStringLiteral("SaldoInteres"), p.saldoInteres);
            ds.setValue(QStringLiteral("SaldoToIntDiaPago"), a.totIntereses);
            ds.setValue(QStringLiteral("FecIniPzAnt"), fecha(p.fecIniPlazo));
            ds.setValue(QStringLiteral("DiasTransc"), a.diasTransc);
            ds.setValue(QStringLiteral("InfoFecVenc"), fecha(p.fecVenc));
            ds.setValue(QStringLiteral("Impreso"), true);
            ds.setValue(QStringLiteral("Cancelado"), false);
            ds.setValue(QStringLiteral("ClaveEmpCapt"), dm.ClaveEmpActual);
            ds.setValue(QStringLiteral("Tipo"), QStringLiteral("I"));
            // Either folio is NULL when its part of the payment is zero, although the type beside
            // it is still written.
            ds.setValue(QStringLiteral("Folio"), folio(r.folioCapital));
            ds.setValue(QStringLiteral("TipoComis"), QStringLiteral("I"));
            ds.setValue(QStringLiteral("FolioComis"), folio(r.folioInteres));
            try {
                ds.post();
            } catch (...) {
                // Drops the pending row before passing the error on, so the dataset is not left in
                // the middle of an append; insertWithNextNumber must still see the failure.
                ds.cancel();
                throw;
            }
        }));

        // The loan's new figures, written only over those the payment was worked from.
        int status = p.status;
        // These starting values are what a settlement writes: both balances at zero and the dates
        // as they were.
        QDate inicio = p.fecIniPlazo, vence = p.fecVenc;
        double saldoCapital = 0, saldoInteres = 0;
        if (a.liquida) {
            status = Negociacion::Pagado;
        } else {
            // The term restarts today, so the interest accrued until now must move into the
            // balance or it would be lost. With 50 carried and 120 new, paying 125 leaves 170 -
            // 125 = 45 as the balance, and the next calculation counts days from today.
            inicio = hoy;
            vence = a.nuevoVenc;
            saldoCapital = deCentavos(centavos(p.saldoCapital) - centavos(a.capital));
            saldoInteres = a.interes > 0 ? deCentavos(centavos(a.totIntereses) - centavos(a.interes)) : a.totIntereses;
        }
        // The WHERE repeats the status, balances and start date that were read. If another till
        // has changed any of them meanwhile, no row matches and the entries and payment written
        // above are not committed.
        const int cambiadas = dm.dbMain().exec(
            QStringLiteral("UPDATE tCheqNeg SET Status = ?, FecIniPlazo = ?, FecVenc = ?, SaldoCapital = ?, "
                           "SaldoInteres = ? WHERE NumEmp = ? AND TipoNeg = ? AND Numero = ? AND Status = ? AND "
                           "SaldoCapital = ? AND SaldoInteres = ? AND FecIniPlazo = ?"),
            {status, fecha(inicio), fecha(vence), saldoCapital, saldoInteres, dm.EmpresaActiva, p.tipoNeg, p.numero,
             p.status, p.saldoCapital, p.saldoInteres, fecha(p.fecIniPlazo)},
            kCheqNeg);
        if (cambiadas != 1)
            return Resultado::Falla;
        t.commit();
    } catch (const db::DbError &) {
        return Resultado::Falla;
    }
    // Handed over only after the commit, so the caller never receives folios of a payment that was
    // not kept.
    out = r;
    return Resultado::Hecho;
}

// The plural is used when both capital and interest were paid. The complementary "E" entry of a
// capital payment is not counted.
QString TextoHecho(const Aplicado &a)
{
    return a.folioCapital > 0 && a.folioInteres > 0 ? QStringLiteral("Se generaron correctamente las Entradas en Caja.")
                                                    : QStringLiteral("Se generó correctamente la Entrada en Caja.");
}

// Returns nullopt when the active company has no payment with that type and position. Cancelled
// payments are returned too, marked as such.
std::optional<Pago> LeePago(TdmMain &dm, const QString &tipoNeg, int posicion)
{
    std::optional<Pago> r;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Numero, Fecha, AbonoCapital, AbonoInteres, Impreso, Cancelado FROM tPagCheqNeg WHERE "
                       "NumEmp = ? AND TipoNeg = ? AND Posicion = ?"),
        {dm.EmpresaActiva, tipoNeg, posicion},
        [&](const QSqlQuery &q) {
            Pago p;
            p.tipoNeg = tipoNeg;
            p.posicion = posicion;
            p.numero = q.value(0).toInt();
            p.fecha = leeFecha(q.value(1));
            p.abonoCapital = q.value(2).toDouble();
            p.abonoInteres = q.value(3).toDouble();
            p.impreso = q.value(4).toLongLong() != 0;
            p.cancelado = q.value(5).toLongLong() != 0;
            r = p;
        },
        kPagos);
    return r;
}

// The first two tests together guarantee that p holds a payment from there on: without one, either
// the first or the second returns. A position of zero or less counts as no selection and is not
// looked up.
std::optional<QString> RevisaCancelacion(TdmMain &dm, const QString &tipoNeg, int posicion, bool capturando)
{
    const auto p = posicion > 0 ? LeePago(dm, tipoNeg, posicion) : std::nullopt;
    if (!p && !capturando)
        return QStringLiteral("Debe seleccionar un Pago para poder Cancelarlo.");
    if (capturando)
        return QStringLiteral("Debe terminar de registrar el Pago actual\rantes de intentar Cancelarlo.");
    if (p->cancelado)
        return QStringLiteral("El Pago ya esta Cancelado.");
    if (dm.FechaUltCierre.isValid() && p->fecha <= dm.FechaUltCierre)
        return QStringLiteral("No es posible Cancelar Pagos que\rpertenecen a un día ya cerrado\rporque sus "
                              "operaciones relacionadas con Caja\rya no estan disponibles.");
    // Position order stands for payment order within a loan. If a loan has payments 12, 15 and 18,
    // cancelling 15 is refused while 18 is still in force, because the balances saved in 15 are
    // older than those 18 worked from.
    if (dm.dbMain()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tPagCheqNeg WHERE NumEmp = ? AND TipoNeg = ? AND Numero = ? "
                                   "AND Cancelado = ? AND Posicion > ?"),
                    {dm.EmpresaActiva, tipoNeg, p->numero, false, posicion}, kPagos)
            .toLongLong() > 0)
        return QStringLiteral("Solo es posible Cancelar el último Pago.");
    return std::nullopt;
}

// Checks for itself that the payment is in force and is the last, since things may have changed
// after RevisaCancelacion. The closed-day rule is not repeated here, so RevisaCancelacion has to
// be called first.
Resultado Cancela(TdmMain &dm, const QString &tipoNeg, int posicion, const QDate &hoy)
{
    try {
        db::Transaction t(dm.dbMain());
        int numero = 0, folioCapital = 0, folioInteres = 0;
        // Kept as read, so the balances go back to the loan without passing through a conversion.
        QVariant saldoCapital, saldoInteres, inicio, vence;
        bool hallado = false;
        dm.dbMain().forEach(
            QStringLiteral("SELECT Numero, Folio, FolioComis, SaldoCapital, SaldoInteres, FecIniPzAnt, InfoFecVenc "
                           "FROM tPagCheqNeg WHERE NumEmp = ? AND TipoNeg = ? AND Posicion = ? AND Cancelado = ?"),
            {dm.EmpresaActiva, tipoNeg, posicion, false},
            [&](const QSqlQuery &q) {
                hallado = true;
                numero = q.value(0).toInt();
                folioCapital = q.value(1).toInt();
                folioInteres = q.value(2).toInt();
                saldoCapital = q.value(3);
                saldoInteres = q.value(4);
                inicio = q.value(5);
                vence = q.value(6);
            },
            kPagos);
        if (!hallado)
            return Resultado::Falla;
        // Marked only while it is still the loan's last payment not cancelled.
        const int marcadas = dm.dbMain().exec(
            QStringLiteral("UPDATE tPagCheqNeg SET Cancelado = ? WHERE NumEmp = ? AND TipoNeg = ? AND Posicion = ? AND "
                           "Cancelado = ? AND NOT EXISTS (SELECT 1 FROM tPagCheqNeg o WHERE o.NumEmp = "
                           "tPagCheqNeg.NumEmp AND o.TipoNeg = tPagCheqNeg.TipoNeg AND o.Numero = tPagCheqNeg.Numero "
                           "AND o.Cancelado = ? AND o.Posicion > tPagCheqNeg.Posicion)"),
            {true, dm.EmpresaActiva, tipoNeg, posicion, false, false}, kPagos);
        // Zero rows means that the payment was cancelled in the meantime or that a later one is in
        // force; the cash entries and the loan are then left alone.
        if (marcadas != 1)
            return Resultado::Falla;
        // The interest entry, the capital entry and the complement the capital entry names.
        dm.dbMain().exec(
            QStringLiteral("UPDATE tMovtos SET Cancelado = ? WHERE NumEmp = ? AND ((Tipo = ? AND Folio IN (?, ?)) OR "
                           "(Tipo = (SELECT TipoCompl FROM tMovtos WHERE NumEmp = ? AND Tipo = ? AND Folio = ?) AND "
                           "Folio = (SELECT FolioCompl FROM tMovtos WHERE NumEmp = ? AND Tipo = ? AND Folio = ?)))"),
            {true, dm.EmpresaActiva, QStringLiteral("I"), folio(folioInteres), folio(folioCapital), dm.EmpresaActiva,
             QStringLiteral("I"), folio(folioCapital), dm.EmpresaActiva, QStringLiteral("I"), folio(folioCapital)},
            kMovtos);
        const QDate venceD = leeFecha(vence);
        // The earlier status is not stored in the payment, so it is worked out from the restored
        // due date. The due day itself is still in time: a loan due on the 10th returns as Impreso
        // on the 10th and as Vencido on the 11th. Without a due date it returns as Impreso.
        const int status = venceD.isValid() && hoy > venceD ? Negociacion::Vencido : Negociacion::Impreso;
        // Restoring the start date along with the old interest balance makes the next calculation
        // accrue the same days again: the loan gets back its 50, not the 170 owed on the payment
        // day. A loan in a status outside the three listed matches no row, and the whole
        // cancellation fails.
        const int cambiadas = dm.dbMain().exec(
            QStringLiteral("UPDATE tCheqNeg SET SaldoCapital = ?, SaldoInteres = ?, FecIniPlazo = ?, FecVenc = ?, "
                           "Status = ? WHERE NumEmp = ? AND TipoNeg = ? AND Numero = ? AND Status IN (?, ?, ?)"),
            {saldoCapital, saldoInteres, fecha(leeFecha(inicio)), fecha(venceD), status, dm.EmpresaActiva, tipoNeg,
             numero, int(Negociacion::Impreso), int(Negociacion::Pagado), int(Negociacion::Vencido)},
            kCheqNeg);
        if (cambiadas != 1)
            return Resultado::Falla;
        t.commit();
    } catch (const db::DbError &) {
        return Resultado::Falla;
    }
    return Resultado::Hecho;
}

// Returns an empty map when the payment is not found. SaldoCapital and SaldoInteres are the
// payment's figures from before it was applied, while SaldoActual and FecVenc are the loan's
// present ones, so a reprint can differ from the first print. The client is a LEFT JOIN so that a
// loan whose client row is absent still gives a receipt, with empty names.
QVariantMap FilaRecibo(TdmMain &dm, const QString &tipoNeg, int posicion)
{
    QVariantMap fila;
    dm.dbMain().forEach(
        QStringLiteral(
            "SELECT p.Posicion, p.TipoNeg, p.Numero, p.Fecha, p.Hora, p.AbonoCapital, p.AbonoInteres, "
            "p.AbonoCapital + p.AbonoInteres AS Total, p.SaldoCapital, p.SaldoInteres, p.SaldoToIntDiaPago, "
            "p.DiasTransc, p.ClaveEmpCapt, p.Cancelado, n.NoDocto, n.PrestSolic, n.PorcComis, n.EsMensual, "
            "n.SaldoCapital AS SaldoActual, n.FecVenc, n.ClaveCliente, COALESCE(c.Ident, '') AS Ident, "
            "COALESCE(c.Nombre, '') AS Nombre, COALESCE(c.ApellidoPaterno, '') AS ApellidoPaterno, "
            "COALESCE(c.ApellidoMaterno, '') AS ApellidoMaterno FROM tPagCheqNeg p JOIN tCheqNeg n ON n.NumEmp = "
            "p.NumEmp AND n.TipoNeg = p.TipoNeg AND n.Numero = p.Numero LEFT JOIN tCliente c ON c.NumEmp = n.NumEmp "
            "AND c.ClaveCliente = n.ClaveCliente WHERE p.NumEmp = ? AND p.TipoNeg = ? AND p.Posicion = ?"),
        {dm.EmpresaActiva, tipoNeg, posicion},
        [&](const QSqlQuery &q) {
            // The names follow the order of the SELECT, and the numeric indexes used below depend
            // on that order as well: 3 is Fecha, 7 is Total, 19 is FecVenc and 22 to 24 are the
            // name parts. A column added in the middle shifts them.
            fila = Negociacion::Campos(q, {QStringLiteral("Posicion"),
                                           QStringLiteral("TipoNeg"),
                                           QStringLiteral("Numero"),
                                           QStringLiteral("Fecha"),
                                           QStringLiteral("Hora"),
                                           QStringLiteral("AbonoCapital"),
                                           QStringLiteral("AbonoInteres"),
                                           QStringLiteral("Total"),
                                           QStringLiteral("SaldoCapital"),
                                           QStringLiteral("SaldoInteres"),
                                           QStringLiteral("SaldoToIntDiaPago"),
                                           QStringLiteral("DiasTransc"),
                                           QStringLiteral("ClaveEmpCapt"),
                                           QStringLiteral("Cancelado"),
                                           QStringLiteral("NoDocto"),
                                           QStringLiteral("PrestSolic"),
                                           QStringLiteral("PorcComis"),
                                           QStringLiteral("EsMensual"),
                                           QStringLiteral("SaldoActual"),
                                           QStringLiteral("FecVenc"),
                                           QStringLiteral("ClaveCliente"),
                                           QStringLiteral("Ident"),
                                           QStringLiteral("Nombre"),
                                           QStringLiteral("ApellidoPaterno"),
                                           QStringLiteral("ApellidoMaterno")});
            // Inserting under an existing key replaces its value, so the report receives real
            // dates and times in place of the raw column values.
            fila.insert(QStringLiteral("Fecha"), leeFecha(q.value(3)));
            fila.insert(QStringLiteral("FecVenc"), leeFecha(q.value(19)));
            fila.insert(QStringLiteral("Hora"), QTime::fromString(q.value(4).toString(), Qt::ISODate));
            fila.insert(QStringLiteral("TipoNegTxt"), Negociacion::TextoTipo(tipoNeg));
            fila.insert(
                QStringLiteral("NombreCompleto"),
                TdmMain::UneNombreCompleto(q.value(22).toString(), q.value(23).toString(), q.value(24).toString()));
            fila.insert(QStringLiteral("ImporteLetra"), Negociacion::CantLetra(dm, q.value(7).toDouble()));
        },
        kPagos);
    return fila;
}

// The breakdown flag is normalised to 1 or 0: any setting other than 1 counts as off.
QList<QPair<QString, QVariant>> ValoresIva(TdmMain &dm)
{
    const bool sinNombre = dm.Pref.NombIVA.isEmpty();
    // With no name the rate shown is 15 whatever the setting holds, as it always was.
    return {{QStringLiteral("DesglosarIva"), dm.Pref.DesglosarIvaPagos == 1 ? 1 : 0},
            {QStringLiteral("NombIVA"), sinNombre ? QStringLiteral("I.V.A.") : dm.Pref.NombIVA},
            {QStringLiteral("ValIva"), sinNombre ? 15.0 : dm.Pref.IVA}};
}

// Builds the row afresh from the database, so it must run after Aplica has committed, with the
// position Aplica returned.
bool ImprimeRecibo(TdmMain &dm, const QString &tipoNeg, int posicion)
{
    ImpresoraRecibos::Comprobante c;
    c.numero = 12;
    c.porOmision = QStringLiteral("RPNEG102.RPT");
    c.titulo = QStringLiteral("Comprobante");
    c.valores = {{QStringLiteral("txtRFC"), dm.Pref.NombRFC.isEmpty() ? QStringLiteral("R.F.C.") : dm.Pref.NombRFC}};
    c.valores += ValoresIva(dm);
    c.fila = FilaRecibo(dm, tipoNeg, posicion);
    return ImpresoraRecibos::enUso().ImprimeComprobante(dm, c);
}

// Logs the loan first and then the payment, reading the payment row again from the table. If the
// position does not exist, only the loan is logged.
void Bitacora(TdmMain &dm, const QString &tipoNeg, int numero, int posicion)
{
    Negociacion::Bitacora(dm, tipoNeg, numero);
    db::Dataset ds(dm.dbMain(), esquema::tabla(kPagos));
    ds.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                 db::Filter::eq(QStringLiteral("TipoNeg"), tipoNeg) &&
                 db::Filter::eq(QStringLiteral("Posicion"), posicion));
    ds.open();
    if (!ds.eof())
        dm.GrabaBitacora(ds, 0, dm.ClaveEmpActual);
}

} // namespace PagoNegociacion
