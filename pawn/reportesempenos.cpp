/*
 * Serves eleven pawnshop reports, each picked by a number from 0 to 10 that must mean the same
 * report in the caption list, the existence queries, the titles and the layout statements. Datos
 * and Aviso give the texts, Existe probes for data, and Describe returns the layout, its values
 * and its bound SQL. Kinds 3 and 10 also need Construye to run first: it computes interest ticket
 * by ticket through Activo or Intereses and writes the rows to tTempMovtos, where the SQL from
 * Describe reads them. Construye adds rows without clearing, so rows left there for the company
 * would show up in the report too.
 */
#include "pawn/reportesempenos.h"

#include "pawn/movtoempeno.h"
#include "pawn/pagonegociacion.h"

#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/fieldtype.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"

#include <QHash>
#include <QSqlQuery>
#include <QTime>
#include <limits>

namespace ReportesEmpenos {

namespace {

// Null or unparsable text gives an invalid QDate, not an error; the interest builders test isValid
// on the settlement date for that reason.
QDate leeFecha(const QVariant &v)
{
    return QDate::fromString(v.toString(), Qt::ISODate);
}

// Turns the ticket's percentage into a fraction per day; a monthly rate is spread over a fixed 30
// days whatever the month. For example, 15 monthly gives 0.15 / 30 = 0.005, so a capital of 1000
// earns 5 a day, while a non-monthly rate is taken as already daily.
double tasaDiaria(const Boleta &b)
{
    return b.porcComis * 0.01 * (b.esMensual ? 1.0 / 30.0 : 1.0);
}

// Whole days from `desde` to `hasta`.
int dias(const QDate &desde, const QDate &hasta)
{
    // The start day is not counted, so 1 to 11 March gives 10, and the result is negative when
    // `hasta` comes first. Callers add Pref.IncDiaIni once where the first day has to count.
    return int(desde.daysTo(hasta));
}

// Needs tEmpenos under the alias `e`. A status outside 1 to 6, including 0 and null, reads as
// PENDIENTE.
const QString kEstado = QStringLiteral(
    "CASE e.Status WHEN 1 THEN 'IMPRESO' WHEN 2 THEN 'CANCELADO' WHEN 3 THEN 'PAGADO' WHEN 4 THEN 'VENCIDO' WHEN 5 "
    "THEN 'PARA REMATE' WHEN 6 THEN 'REMATADO' ELSE 'PENDIENTE' END AS EstadoTxt");
// Needs the alias `c` that conCliente joins. Each part is coalesced because one null would turn
// the whole concatenation null; a ticket whose client is not found shows empty parentheses.
const QString kCliente = QStringLiteral(
    "'(' || COALESCE(c.Ident, '') || ') ' || TRIM(COALESCE(c.Nombre, '') || ' ' || COALESCE(c.ApellidoPaterno, '') "
    "|| ' ' || COALESCE(c.ApellidoMaterno, '')) AS Usuario");
// The column holds ten-thousandths of a peso, so 1234500 comes out as 123.45. The cast comes
// before the division to keep integer division from dropping the cents. The caller adds its own
// column name.
QString pesos(const QString &columna)
{
    return QStringLiteral("CAST(%1 AS DOUBLE PRECISION) / 10000").arg(columna);
}
// Clients are keyed by company and client key together, so both must match. The left join keeps
// rows whose client does not exist.
QString conCliente(const QString &alias)
{
    return QStringLiteral(" LEFT JOIN tCliente c ON c.NumEmp = %1.NumEmp AND c.ClaveCliente = %1.ClaveCliente")
        .arg(alias);
}

// The ticket columns the interest builders read, in the order `boleta` takes them.
const QString kColumnasBoleta = QStringLiteral(
    "e.Numero, e.Status, e.DiasPlazo, e.Fecha, e.FecVenc, e.FecLiquida, e.Importe, e.PorcComis, e.EsMensual, "
    "e.ClaveEmpCapt, e.ClaveCliente");
// Reads by position, so any change to kColumnasBoleta has to be made here too. A ticket not yet
// settled has a null FecLiquida and ends up with an invalid fecLiquida.
Boleta boleta(const QSqlQuery &q)
{
    Boleta b;
    b.numero = q.value(0).toInt();
    b.status = q.value(1).toInt();
    b.diasPlazo = q.value(2).toInt();
    b.fecha = leeFecha(q.value(3));
    b.fecVenc = leeFecha(q.value(4));
    b.fecLiquida = leeFecha(q.value(5));
    b.importe = MovtoEmpeno::Pesos(q.value(6));
    b.porcComis = q.value(7).toDouble();
    b.esMensual = q.value(8).toLongLong() != 0;
    b.claveEmpCapt = q.value(9).toString();
    b.claveCliente = q.value(10).toString();
    return b;
}

// A ticket's row of generated interest, the interest to the half peso.
Renglon renglon(const Boleta &b, double capital, double generado, int total, double cobrado)
{
    // Fills the fields both builders share. Activo then sets the due date, capital paid, days
    // overdue and last days itself, while Intereses leaves those at their defaults.
    Renglon r;
    r.folio = b.numero;
    r.capital = capital;
    // Rounding happens once on the finished sum, not on each stretch of days, so the rounding
    // errors do not add up.
    r.generado = DataMain::RedondeaImporte(false, true, generado);
    r.fecha = b.fecha;
    r.dias = total;
    r.concepto = QStringLiteral("Intereses Generados");
    r.claveEmp = b.claveEmpCapt;
    r.claveCliente = b.claveCliente;
    r.cobrado = cobrado;
    return r;
}

} // namespace

// The position in the list is the kind's number, so a new kind goes at the end and needs its case
// in Existe and Describe and its title there as well.
const Clase &Datos(int clase)
{
    // Built on the first call and kept for the life of the program, so the reference returned
    // stays valid.
    static const QList<Clase> clases = {
        {QStringLiteral("Relación de Empeños Recibidos"), QStringLiteral("Relación de Empeños Recibidos"), Periodo,
         QStringLiteral("Fecha Inicial:"), QStringLiteral("Fecha Final:"),
         QStringLiteral("No existen Empeños en el período."), false, QStringLiteral("EmpeRes.rpt"),
         QStringLiteral("Empenos.rpt"), false},
        {QStringLiteral("Relación de Pagos a Empeños"), QStringLiteral("Relación de Pagos a Empeños"), Periodo,
         QStringLiteral("Fecha Inicial:"), QStringLiteral("Fecha Final:"),
         QStringLiteral("No existen Pagos a Empeños en el período."), false, QStringLiteral("PgEmpRes.rpt"),
         QStringLiteral("PgEmpRes.rpt"), false},
        {QStringLiteral("Relación de Empeños Vencidos"),
         QStringLiteral("Relación de Empeños Vencidos"),
         ReferenciaOculta,
         QStringLiteral("Fecha Ref.:"),
         {},
         QStringLiteral("No existen Empeños Vencidos al Día."),
         true,
         QStringLiteral("EmpVcRes.rpt"),
         QStringLiteral("EmpeVenc.rpt"),
         false},
        {QStringLiteral("Relación de Empeños Activos"),
         QStringLiteral("Relación de Empeños Activos"),
         Referencia,
         QStringLiteral("Fecha Ref.:"),
         {},
         QStringLiteral("No existen Empeños Activos al día: "),
         true,
         QStringLiteral("EmpeActiv.rpt"),
         QStringLiteral("EmpeActiv.rpt"),
         false},
        {QStringLiteral("Relación de Negociaciones Recibidas"), QStringLiteral("Relación de Negociaciones Recibidas"),
         Periodo, QStringLiteral("Fecha Inicial:"), QStringLiteral("Fecha Final:"),
         QStringLiteral("No existen Negociaciones en el período."), false, QStringLiteral("ChNegRes.rpt"),
         QStringLiteral("ChNegRes.rpt"), false},
        {QStringLiteral("Relación de Pagos a Negociaciones"), QStringLiteral("Relación de Pagos a Negociaciones"),
         Periodo, QStringLiteral("Fecha Inicial:"), QStringLiteral("Fecha Final:"),
         QStringLiteral("No existen Pagos a Negociaciones en el período."), false, QStringLiteral("PagNegRes.rpt"),
         QStringLiteral("PagNegRes.rpt"), false},
        {QStringLiteral("Existencia de Artículos"),
         QStringLiteral("Relación de Artículos para Remate o Remisión"),
         ReferenciaOculta,
         QStringLiteral("Fecha Ref.:"),
         {},
         QStringLiteral("No existen Artículos al día de hoy."),
         true,
         QStringLiteral("Remates.rpt"),
         QStringLiteral("Remates.rpt"),
         true},
        {QStringLiteral("Relación de Remates y Remisiones de Artículos."),
         QStringLiteral("Relación de Remates y Remisiones de Artículos"), Periodo, QStringLiteral("Fecha Inicial:"),
         QStringLiteral("Fecha Final:"), QStringLiteral("No existen Remates o Remisiones de Artículos en el período."),
         false, QStringLiteral("VtaArtRes.rpt"), QStringLiteral("VtaArts.rpt"), true},
        {QStringLiteral("Relación de Artículos Contenidos en Empeños Activos"),
         QStringLiteral("Relación de Artículos en Empeños Activos"),
         Referencia,
         QStringLiteral("Fecha Ref.:"),
         {},
         QStringLiteral("No existen Empeños Activos al día seleccionado."),
         false,
         QStringLiteral("EmpeActivArts.rpt"),
         QStringLiteral("EmpeActivArts.rpt"),
         false},
        {QStringLiteral("Relación de Empeños Rematados"), QStringLiteral("Relación de Empeños Rematados"), Periodo,
         QStringLiteral("Fec. Rem. Ini.:"), QStringLiteral("Fec. Rem. Fin.:"),
         QStringLiteral("No existen Empeños Rematados en el período."), false, QStringLiteral("EmpeRemat.rpt"),
         QStringLiteral("EmpRemDet.rpt"), false},
        {QStringLiteral("Relación de Intereses Generados y Cobrados"), QStringLiteral("Relación de Intereses"), Periodo,
         QStringLiteral("Fecha Inicial:"), QStringLiteral("Fecha Final:"),
         QStringLiteral("No existen Empeños hasta el día: "), true, QStringLiteral("EmpeInts.rpt"),
         QStringLiteral("EmpeInts.rpt"), false},
    };
    // A number out of range falls to the nearest end: -1 gives kind 0 and 50 gives kind 10.
    // Describe does not clamp when it picks its title, so it needs a number from 0 to 10.
    return clases.at(std::clamp(clase, 0, int(clases.size()) - 1));
}

QString Aviso(int clase, const QString &textoFecha)
{
    const QString aviso = Datos(clase).aviso;
    // The notices of these two kinds end in "día: " and are completed with the date and a full
    // stop; the others are whole sentences already.
    return clase == 3 || clase == 10 ? aviso + textoFecha + QStringLiteral(".") : aviso;
}

// Tells whether a kind has anything to print, by looking for a single matching row. Kinds 2, 3, 6,
// 8 and 10 look at `fin` alone and ignore `inicio`. An unknown kind answers false.
bool Existe(TdmMain &dm, int clase, const QDate &inicio, const QDate &fin)
{
    QString sql;
    // The company goes first because every statement below opens its WHERE with NumEmp; each case
    // then appends its values in the order of its placeholders.
    QVariantList p = {dm.EmpresaActiva};
    switch (clase) {
    case 0:
        sql = QStringLiteral("SELECT 1 FROM tEmpenos WHERE NumEmp = ? AND Fecha BETWEEN ? AND ? AND Status <> ?");
        p << inicio << fin << 0;
        break;
    case 1:
        sql = QStringLiteral("SELECT 1 FROM tPagEmpe WHERE NumEmp = ? AND Fecha BETWEEN ? AND ?");
        p << inicio << fin;
        break;
    case 2:
        // Statuses 4 and 5 are overdue and ready for auction. The comparison is strict: a ticket
        // due on the reference day itself is not yet overdue.
        sql = QStringLiteral("SELECT 1 FROM tEmpenos WHERE NumEmp = ? AND Status IN (?, ?) AND FecVenc < ?");
        p << 4 << 5 << fin;
        break;
    case 3:
    case 8:
    case 10:
        // Kind 10 also ignores `inicio`, because a ticket pawned before the period can still earn
        // interest within it. The filter matches the ticket read in Construye, which may still
        // find no row worth writing and return 0.
        sql = QStringLiteral("SELECT 1 FROM tEmpenos WHERE NumEmp = ? AND Fecha <= ? AND Status <> ? AND Status <> ?");
        p << fin << 0 << 2;
        break;
    case 4:
        sql = QStringLiteral("SELECT 1 FROM tCheqNeg WHERE NumEmp = ? AND Fecha BETWEEN ? AND ? AND Status <> ?");
        p << inicio << fin << 0;
        break;
    case 5:
        sql = QStringLiteral("SELECT 1 FROM tPagCheqNeg WHERE NumEmp = ? AND Fecha BETWEEN ? AND ?");
        p << inicio << fin;
        break;
    case 6:
        // Goods still in stock: not sold, not sent and not paid. The coalesce makes a null flag
        // count as false; without it such articles would drop out.
        sql = QStringLiteral("SELECT 1 FROM tRemates WHERE NumEmp = ? AND FechaReg <= ? AND COALESCE(Vendido, 0) = ? "
                             "AND COALESCE(Enviado, 0) = ? AND COALESCE(Pagado, 0) = ?");
        p << fin << false << false << false;
        break;
    case 7:
        sql = QStringLiteral("SELECT 1 FROM tVtasArts WHERE NumEmp = ? AND Fecha BETWEEN ? AND ? AND Impreso = ?");
        p << inicio << fin << true;
        break;
    case 9:
        sql = QStringLiteral("SELECT 1 FROM tEmpenos WHERE NumEmp = ? AND Status = ? AND FecLiquida BETWEEN ? AND ?");
        p << 6 << inicio << fin;
        break;
    default:
        return false;
    }
    // The statement selects the constant 1, so a null scalar means that no row matched.
    return !dm.dbMain().scalar(sql + QStringLiteral(" LIMIT 1"), p).isNull();
}

// State of a ticket on the reference day. Each payment closes a stretch of days charged on the
// capital owed before it. With 1000 at 0.005 a day, IncDiaIni 1, pawned on 1 March, 200 of capital
// paid on the 11th and the reference on the 21st, before the due date: 11 days × 5 = 55, then 10
// days × 4 = 40, in all 95 over 21 days. Payments must come in order and none later than the
// reference.
std::optional<Renglon> Activo(const Boleta &b, const QList<Pago> &pagos, const QDate &referencia,
                              const Preferencias &pref)
{
    // A ticket paid or auctioned by the reference day is no longer active; one settled after it
    // still counts as active on that day.
    if ((b.status == 3 || b.status == 6) && b.fecLiquida.isValid() && b.fecLiquida <= referencia)
        return std::nullopt;
    const double diaria = tasaDiaria(b);
    QDate inicio = b.fecha;
    double capital = b.importe, pagado = 0, generado = 0, cobrado = 0;
    int total = 0, ultimos = 0;
    bool primero = true;
    for (const Pago &p : pagos) {
        const int d = dias(inicio, p.fecha) + (primero ? pref.IncDiaIni : 0);
        primero = false;
        // A second payment on the same day gives 0 days and adds no interest, though its capital
        // and interest are still applied below.
        if (d >= 1) {
            generado += d * capital * diaria;
            ultimos = d;
            total += d;
        }
        inicio = p.fecha;
        if (p.abonoCapital > 0) {
            // A payment above the capital owed settles the ticket and the paid total is capped at
            // the loan: with 1000 lent and 300 paid, a further 800 leaves 1000 paid, not 1100.
            if (p.abonoCapital > capital) {
                pagado = b.importe;
                capital = 0;
            } else {
                pagado += p.abonoCapital;
                capital -= p.abonoCapital;
            }
        }
        // Added before the break below, so the interest in the payment that settles the capital is
        // not lost.
        cobrado += p.abonoInteres;
        if (capital <= 0)
            break;
    }
    if (capital > 0) {
        // The open stretch runs to the reference day, but with ContGenInt at 0 interest stops at
        // the due date.
        const QDate fin = referencia > b.fecVenc && pref.ContGenInt == 0 ? b.fecVenc : referencia;
        const int d = dias(inicio, fin) + (primero ? pref.IncDiaIni : 0);
        // Kept even when below 1. It turns negative when the last payment came after the due date
        // and interest stops there; Construye then stores a null.
        ultimos = d;
        if (d >= 1) {
            generado += d * capital * diaria;
            total += d;
        }
    }
    // Leaves out a ticket with nothing owed, generated or collected, such as one paid back the
    // same day without interest.
    if (!(capital > 0 || generado > 0 || cobrado > 0))
        return std::nullopt;
    Renglon r = renglon(b, capital, generado, total, cobrado);
    r.fecVenc = b.fecVenc;
    r.recibido = pagado;
    r.diasVencido = b.fecVenc.isValid() && b.fecVenc < referencia ? dias(b.fecVenc, referencia) : 0;
    r.ultimos = ultimos;
    return r;
}

// Interest a ticket generates and collects within the period. Earlier payments just lower the
// capital. With 1000 at 0.005 a day, 400 of capital paid on 10 February and a period of 1 to 31
// March before the due date, the charge is 30 days × 600 × 0.005 = 90.
std::optional<Renglon> Intereses(const Boleta &b, const QList<Pago> &pagos, const QDate &inicio, const QDate &fin,
                                 const Preferencias &pref)
{
    // Settled before the period began, so it cannot earn anything in it. A settlement on the first
    // day still goes through.
    if ((b.status == 3 || b.status == 6) && b.fecLiquida.isValid() && b.fecLiquida < inicio)
        return std::nullopt;
    if (b.porcComis <= 0 || b.diasPlazo < 1)
        return std::nullopt;
    const double diaria = tasaDiaria(b);
    // A ticket pawned inside the period starts on its own date, an older one on the first day of
    // the period.
    QDate desde = std::max(b.fecha, inicio);
    double capital = b.importe, generado = 0, cobrado = 0;
    int total = 0;
    bool contado = false; // the start day already counted
    // Charges from `desde` to `hasta` on the capital as it stands at the call, so it must run
    // before a payment is deducted. The IncDiaIni extra goes to the first stretch and to no later
    // one, even if that stretch came to no days.
    const auto cuenta = [&](const QDate &hasta) {
        const int d = dias(desde, hasta) + (contado ? 0 : pref.IncDiaIni);
        contado = true;
        if (d >= 1) {
            generado += d * capital * diaria;
            total += d;
        }
    };
    for (const Pago &p : pagos) {
        if (p.fecha < inicio) {
            // With a payment before the period the extra starting day is taken as already charged,
            // so the period's first stretch does not add it again.
            contado = true;
        } else {
            cuenta(p.fecha < fin ? p.fecha : fin);
            if (p.fecha <= fin)
                desde = p.fecha;
        }
        // Applies to payments before the period too, since they set the capital the period starts
        // with. An excess payment leaves 0, never a negative capital.
        capital = p.abonoCapital > capital ? 0 : capital - p.abonoCapital;
        if (p.fecha >= inicio)
            cobrado += p.abonoInteres;
        if (capital <= 0)
            break;
    }
    if (capital > 0) {
        // The last stretch ends at the settlement or at the end of the period, whichever comes
        // first, and with ContGenInt at 0 no later than the due date. If that falls before
        // `desde`, the days are negative and nothing is charged.
        QDate hasta = !b.fecLiquida.isValid() ? fin : std::min(b.fecLiquida, fin);
        if (b.fecVenc.isValid() && hasta > b.fecVenc && pref.ContGenInt == 0)
            hasta = b.fecVenc;
        cuenta(hasta);
    }
    // Capital still owed is not enough to keep the row here, unlike in Activo.
    if (!(generado > 0 || cobrado > 0))
        return std::nullopt;
    return renglon(b, capital, generado, total, cobrado);
}

// Builds the rows of kind 3, or for another number those of the interest report, and returns 1 if
// it wrote any and 0 if none. Everything is worked out in memory first, so the table is touched in
// a single short transaction at the end.
int Construye(TdmMain &dm, int clase, const QDate &inicio, const QDate &fin,
              const std::function<void(const QString &)> &progreso)
{
    const bool activos = clase == 3;
    // The tickets of the existence check and their payments, each in one ordered read, walked
    // side by side by ticket number.
    QList<Boleta> boletas;
    // The order by number is what lets the payments be matched in one pass. It excludes statuses 0
    // and 2, pending and cancelled.
    dm.dbMain().forEach(
        QStringLiteral("SELECT ") + kColumnasBoleta +
            QStringLiteral(" FROM tEmpenos e WHERE e.NumEmp = ? AND e.Fecha <= ? AND e.Status <> ? "
                           "AND e.Status <> ? ORDER BY e.Numero"),
        {dm.EmpresaActiva, fin, 0, 2}, [&](const QSqlQuery &q) { boletas << boleta(q); }, QStringLiteral("tEmpenos"));
    QList<Renglon> renglones;
    // Ticket number to its index in `renglones`; an index stays good while the list grows, which a
    // pointer would not.
    QHash<int, qsizetype> porBoleta;
    qsizetype siguiente = 0; // the next ticket to analyse
    QList<Pago> pagos;       // those of ticket `actual`
    // Matches no ticket, so the first payment read always counts as a change of ticket.
    int actual = -1;
    // Every ticket numbered below `hasta`, with its payments when they are the ones read.
    const auto analiza = [&](qint64 hasta) {
        // `siguiente` carries over between calls, so each ticket is analysed once. With tickets
        // 10, 11 and 12 and payments for 10 and 12, the first payment of 12 triggers 10 with its
        // payments and 11 with none; 12 waits for the closing call.
        for (; siguiente < boletas.size() && boletas.at(siguiente).numero < hasta; ++siguiente) {
            const Boleta &b = boletas.at(siguiente);
            if (siguiente % 500 == 0)
                progreso(QStringLiteral("Analizando el Empeño No.: ") + QString::number(b.numero) +
                         QStringLiteral("..."));
            const QList<Pago> ninguno;
            // Tickets between two paid ones have no payments, and must not take those of `actual`.
            // Payments whose ticket was filtered out match nobody and are dropped.
            const QList<Pago> &suyos = b.numero == actual ? pagos : ninguno;
            const auto r = activos ? Activo(b, suyos, fin, dm.Pref) : Intereses(b, suyos, inicio, fin, dm.Pref);
            if (r) {
                porBoleta.insert(b.numero, renglones.size());
                renglones << *r;
            }
        }
    };
    dm.dbMain().forEach(
        QStringLiteral("SELECT p.Numero, p.Fecha, p.AbonoCapital, p.AbonoInteres FROM tPagEmpe p WHERE p.NumEmp = ? "
                       "AND p.Cancelado = ? AND p.Fecha <= ? ORDER BY p.Numero, p.Posicion"),
        {dm.EmpresaActiva, false, fin},
        [&](const QSqlQuery &q) {
            const int numero = q.value(0).toInt();
            if (numero != actual) {
                // Must run before `actual` and `pagos` change: the payments of the previous ticket
                // are complete now and are about to be cleared.
                analiza(numero);
                actual = numero;
                pagos.clear();
            }
            pagos << Pago{leeFecha(q.value(1)), MovtoEmpeno::Pesos(q.value(2)), MovtoEmpeno::Pesos(q.value(3))};
        },
        QStringLiteral("tPagEmpe"));
    // Analyses the last ticket with payments and all those after it. The limit is 64 bits wide so
    // that it exceeds any int ticket number.
    analiza(std::numeric_limits<qint64>::max());

    if (!activos) {
        // The margin of the own articles sold in the period goes to their ticket's row.
        dm.dbMain().forEach(
            QStringLiteral(
                "SELECT r.NumeroEmpeno, r.Precio, r.Costo, e.Numero, e.Fecha, e.ClaveEmpCapt, e.ClaveCliente "
                "FROM tRemates r LEFT JOIN tEmpenos e ON e.NumEmp = r.NumEmp AND e.Numero = "
                "r.NumeroEmpeno WHERE r.NumEmp = ? AND r.NEmpOrig = ? AND r.Vendido = ? AND r.FechaReg "
                "BETWEEN ? AND ? AND r.Precio > r.Costo ORDER BY r.NumeroEmpeno, r.Codigo"),
            {dm.EmpresaActiva, dm.EmpresaActiva, true, inicio, fin},
            [&](const QSqlQuery &q) {
                const int numero = q.value(0).toInt();
                progreso(QStringLiteral("Analizando Remate de Empeño No.: ") + QString::number(numero) +
                         QStringLiteral("..."));
                const double margen = q.value(1).toDouble() - q.value(2).toDouble();
                // The ticket already has a row, from its interest or from an earlier article, so
                // the margin is added to it. Articles sold at 1200 and 500 that cost 1000 and 450
                // leave 250 in one row.
                if (const auto it = porBoleta.constFind(numero); it != porBoleta.constEnd()) {
                    renglones[*it].recibido += margen;
                    return;
                }
                Renglon r;
                r.folio = numero;
                r.concepto = QStringLiteral("Intereses en Remate");
                r.recibido = margen;
                // The left join found no ticket for the article. The row still needs a date, an
                // employee and a client, so it takes today, the current employee and a fixed
                // client key.
                if (q.value(3).isNull()) {
                    r.fecha = QDate::currentDate();
                    r.claveEmp = dm.ClaveEmpActual;
                    r.claveCliente = QStringLiteral("10000000");
                } else {
                    r.fecha = leeFecha(q.value(4));
                    r.claveEmp = q.value(5).toString();
                    r.claveCliente = q.value(6).toString();
                }
                // Registers the new row so that the next article of the same ticket adds to it
                // instead of making another.
                porBoleta.insert(numero, renglones.size());
                renglones << r;
            },
            QStringLiteral("tRemates"));
    }
    if (renglones.isEmpty())
        return 0;

    db::Transaction t(dm.dbMain());
    // The values added below must follow this column order. The table's columns are reused:
    // Cotizacion holds the capital, Cantidad the interest generated, LugarEnRpt the days,
    // ImporteCaptura the interest collected, FolioComprob the days overdue and FolioCompl the days
    // of the last stretch. Describe renames those it reads.
    db::BatchInsert filas(
        dm.dbMain(), QStringLiteral("tTempMovtos"),
        {QStringLiteral("NumEmp"),         QStringLiteral("Tipo"),          QStringLiteral("Folio"),
         QStringLiteral("NumeroDivisa"),   QStringLiteral("Cotizacion"),    QStringLiteral("Cantidad"),
         QStringLiteral("Fecha"),          QStringLiteral("Hora"),          QStringLiteral("FechaProceso"),
         QStringLiteral("LugarEnRpt"),     QStringLiteral("Concepto"),      QStringLiteral("Sistema"),
         QStringLiteral("Impreso"),        QStringLiteral("Cancelado"),     QStringLiteral("ClaveEmp"),
         QStringLiteral("ClaveCliente"),   QStringLiteral("ClaveConcepto"), QStringLiteral("AfectaCaja"),
         QStringLiteral("ImporteCaptura"), QStringLiteral("Recibido"),      QStringLiteral("FolioComprob"),
         QStringLiteral("FolioCompl")});
    // Taken once, so all the rows of a run carry the same time. The rows of active tickets leave
    // it null.
    const QVariant ahora = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    // Negative counts are stored as null; 0 is kept as a real value.
    const auto entero = [](int v) { return v >= 0 ? QVariant(v) : QVariant(); };
    for (const Renglon &r : renglones)
        filas.add({dm.EmpresaActiva,
                   QStringLiteral("E"),
                   r.folio,
                   0,
                   r.capital,
                   r.generado,
                   r.fecha,
                   activos ? QVariant() : ahora,
                   r.fecVenc.isValid() ? QVariant(r.fecVenc) : QVariant(),
                   r.dias,
                   r.concepto,
                   true,
                   false,
                   false,
                   r.claveEmp,
                   r.claveCliente,
                   QStringLiteral("10007"),
                   true,
                   r.cobrado,
                   r.recibido,
                   entero(r.diasVencido),
                   entero(r.ultimos)});
    // The batch is finished before the commit so that its rows belong to this transaction.
    filas.finish();
    t.commit();
    return 1;
}

// Puts together what the report viewer needs for a kind: layout, title, named values, statement
// and parameters. It runs no row query of its own for the layout, and the filters mirror those in
// Existe.
ReportesDia::Reporte Describe(TdmMain &dm, int clase, bool resumen, const Textos &t)
{
    const Clase &c = Datos(clase);
    ReportesDia::Reporte r;
    r.archivo = resumen ? c.resumen : c.detalle;
    r.titulo = c.tituloVista;
    const auto valor = [&](const QString &n, const QVariant &v) { r.valores << QPair<QString, QVariant>{n, v}; };
    const QString del = t.textoInicio + QStringLiteral(" AL ") + t.textoFin;
    // In order of kind. Titles of period kinds end in "DEL " and take "start AL end"; the rest
    // take the final date alone, so a title's ending must agree with `fechas` in Datos.
    static const QStringList titulos = {
        QStringLiteral("RELACION DE EMPEÑOS RECIBIDOS DEL "),
        QStringLiteral("RELACION DE PAGOS A EMPEÑOS REGISTRADOS DEL "),
        QStringLiteral("RELACION DE EMPEÑOS VENCIDOS AL DIA "),
        QStringLiteral("RELACION DE EMPEÑOS ACTIVOS AL "),
        QStringLiteral("RELACION DE NEGOCIACIONES RECIBIDAS DEL "),
        QStringLiteral("RELACION DE PAGOS A NEGOCIACIONES REGISTRADOS DEL "),
        QStringLiteral("RELACION DE ARTICULOS PARA REMATE O REMISION AL "),
        QStringLiteral("RELACION DE REMATES Y REMISIONES DE ARTICULOS DEL "),
        QStringLiteral("RELACION DE ARTICULOS EN EMPEÑOS ACTIVOS AL DIA "),
        QStringLiteral("RELACION DE EMPEÑOS REMATADOS DEL "),
        QStringLiteral("RELACION DE INTERESES GENERADOS Y COBRADOS EN EL PERIODO DEL "),
    };
    valor(QStringLiteral("Empresa"), dm.NombreEmpresaActiva);
    valor(QStringLiteral("Titulo"), titulos.at(clase) + (c.fechas == Periodo ? del : t.textoFin));
    if (c.fechas == Periodo)
        valor(QStringLiteral("FecIni"), t.inicio);
    // Kind 2 passes its date as FecRef, the others as FecFin; the name has to be the one used by
    // the layout.
    valor(clase == 2 ? QStringLiteral("FecRef") : QStringLiteral("FecFin"), t.fin);
    if (clase == 1 || clase == 5)
        r.valores += PagoNegociacion::ValoresIva(dm);
    if (clase == 0 || clase == 1 || clase == 3 || clase == 8 || clase == 9 || clase == 10)
        valor(QStringLiteral("EmpleadoImpr"), dm.NombreEmpActual);

    // Each layout's rows: the active company and the kind's dates, bound.
    const QString boletas = QStringLiteral("SELECT e.Numero, e.Fecha, e.ClaveCliente, ") + kCliente +
                            QStringLiteral(", ") + pesos(QStringLiteral("e.Importe")) +
                            QStringLiteral(" AS Importe, ") + pesos(QStringLiteral("e.Avaluo")) +
                            QStringLiteral(" AS Avaluo, e.PorcComis, e.DiasPlazo, e.FecVenc, e.FecLiquida, ") +
                            pesos(QStringLiteral("e.SaldoCapital")) + QStringLiteral(" AS SaldoCapital, ") + kEstado +
                            QStringLiteral(" FROM tEmpenos e") + conCliente(QStringLiteral("e"));
    // Gives the columns filled by Construye their report names. The amounts were written in pesos,
    // so they are not divided by 10000 here. There is no filter by date or run: all the company's
    // rows are returned.
    const QString temporal =
        QStringLiteral("SELECT t.Folio AS Numero, t.Fecha, t.FechaProceso AS FecVenc, t.ClaveCliente, ") + kCliente +
        QStringLiteral(", t.Cotizacion AS Capital, t.Cantidad AS Generado, t.LugarEnRpt AS Dias, t.Concepto, "
                       "t.ImporteCaptura AS Cobrado, t.Recibido, COALESCE(t.FolioComprob, 0) AS DiasVencido FROM "
                       "tTempMovtos t") +
        conCliente(QStringLiteral("t")) + QStringLiteral(" WHERE t.NumEmp = ? ORDER BY t.Folio, t.IdRenglon");
    const int emp = dm.EmpresaActiva;
    switch (clase) {
    case 0:
        r.sql = boletas + QStringLiteral(" WHERE e.NumEmp = ? AND e.Fecha BETWEEN ? AND ? AND e.Status <> ? ORDER BY "
                                         "e.Numero");
        r.parametros = {emp, t.inicio, t.fin, 0};
        break;
    case 1:
        // Cancelled payments are listed and marked, but count 0 in Vigente, so a total over that
        // column leaves them out.
        r.sql = QStringLiteral("SELECT p.Posicion, p.Numero, p.Fecha, e.ClaveCliente, ") + kCliente +
                QStringLiteral(", ") + pesos(QStringLiteral("p.ImportePago")) + QStringLiteral(" AS ImportePago, ") +
                pesos(QStringLiteral("p.AbonoCapital")) + QStringLiteral(" AS AbonoCapital, ") +
                pesos(QStringLiteral("p.AbonoInteres")) + QStringLiteral(" AS AbonoInteres, ") +
                QStringLiteral("CASE WHEN p.Cancelado = ? THEN 'CANCELADO' ELSE '' END AS Estado, CASE WHEN "
                               "p.Cancelado = ? THEN 0 ELSE ") +
                pesos(QStringLiteral("p.ImportePago")) +
                QStringLiteral(" END AS Vigente FROM tPagEmpe p LEFT JOIN tEmpenos e ON e.NumEmp = p.NumEmp AND "
                               "e.Numero = p.Numero") +
                conCliente(QStringLiteral("e")) +
                QStringLiteral(" WHERE p.NumEmp = ? AND p.Fecha BETWEEN ? AND ? ORDER BY p.Posicion");
        // Placeholders bind in text order: the two `true` belong to the CASE expressions in the
        // select list, ahead of the company and dates in the WHERE.
        r.parametros = {true, true, emp, t.inicio, t.fin};
        break;
    case 2:
        r.sql = boletas + QStringLiteral(" WHERE e.NumEmp = ? AND e.Status IN (?, ?) AND e.FecVenc < ? ORDER BY "
                                         "e.Numero");
        r.parametros = {emp, 4, 5, t.fin};
        break;
    case 3:
    case 10:
        r.sql = temporal;
        r.parametros = {emp};
        break;
    case 4:
        // The amounts of negotiations are used as stored, without the division that ticket amounts
        // need. A cancelled one counts 0 in Vigente.
        r.sql =
            QStringLiteral("SELECT n.TipoNeg, n.Numero, n.Fecha, n.ClaveCliente, ") + kCliente +
            QStringLiteral(", n.NoDocto, COALESCE(b.Banco, '') AS Banco, n.PrestSolic, n.ValorDocto, n.PorcComis, "
                           "n.DiasPlazo, n.FecVenc, n.SaldoCapital, CASE n.Status WHEN 1 THEN 'IMPRESO' WHEN 2 THEN "
                           "'CANCELADO' WHEN 3 THEN 'PAGADO' WHEN 4 THEN 'VENCIDO' ELSE 'PENDIENTE' END AS "
                           "EstadoTxt, CASE WHEN n.Status = 2 THEN 0 ELSE n.PrestSolic END AS Vigente FROM "
                           "tCheqNeg n LEFT JOIN tBancos b ON b.NumeroBanco = n.NumeroBanco") +
            conCliente(QStringLiteral("n")) +
            QStringLiteral(" WHERE n.NumEmp = ? AND n.Fecha BETWEEN ? AND ? AND n.Status <> ? ORDER BY n.TipoNeg, "
                           "n.Numero");
        r.parametros = {emp, t.inicio, t.fin, 0};
        break;
    case 5:
        // A negotiation is found by company, type and number together; joining by number alone
        // could mix types.
        r.sql = QStringLiteral("SELECT p.TipoNeg, p.Posicion, p.Numero, p.Fecha, n.ClaveCliente, ") + kCliente +
                QStringLiteral(", p.AbonoCapital, p.AbonoInteres, p.AbonoCapital + p.AbonoInteres AS Total, CASE WHEN "
                               "p.Cancelado = ? THEN 'CANCELADO' ELSE '' END AS Estado, CASE WHEN p.Cancelado = ? THEN "
                               "0 ELSE p.AbonoCapital + p.AbonoInteres END AS Vigente FROM tPagCheqNeg p LEFT JOIN "
                               "tCheqNeg n ON n.NumEmp = p.NumEmp AND n.TipoNeg = p.TipoNeg AND n.Numero = p.Numero") +
                conCliente(QStringLiteral("n")) +
                QStringLiteral(" WHERE p.NumEmp = ? AND p.Fecha BETWEEN ? AND ? ORDER BY p.TipoNeg, p.Posicion");
        r.parametros = {true, true, emp, t.inicio, t.fin};
        break;
    case 6:
        r.sql = QStringLiteral("SELECT r.Codigo, r.NumeroEmpeno, r.FechaReg, r.Descripcion, r.PesoValor, r.Costo, "
                               "r.Precio, r.ClaveGrupo FROM tRemates r WHERE r.NumEmp = ? AND r.FechaReg <= ? AND "
                               "COALESCE(r.Vendido, 0) = ? AND COALESCE(r.Enviado, 0) = ? AND COALESCE(r.Pagado, 0) = "
                               "? ORDER BY r.ClaveGrupo, r.Codigo");
        r.parametros = {emp, t.fin, false, false, false};
        break;
    case 7:
        // Cancelled sales stay in the list with their full amount and margin, told apart by Estado
        // alone.
        r.sql = QStringLiteral("SELECT v.Folio, v.Fecha, v.ClaveCliente, ") + kCliente +
                QStringLiteral(", v.Importe, v.TotCosto, v.Importe - v.TotCosto AS Margen, v.TipoOperacion, CASE WHEN "
                               "v.Cancelado = ? THEN 'CANCELADO' ELSE '' END AS Estado FROM tVtasArts v") +
                conCliente(QStringLiteral("v")) +
                QStringLiteral(" WHERE v.NumEmp = ? AND v.Fecha BETWEEN ? AND ? AND v.Impreso = ? ORDER BY v.Folio");
        r.parametros = {true, emp, t.inicio, t.fin, true};
        break;
    case 8:
        // One row per article. The inner join means a ticket without articles gives no row,
        // although Existe counts it.
        r.sql = QStringLiteral("SELECT e.Numero, e.Fecha, e.ClaveCliente, ") + kCliente +
                QStringLiteral(", p.Posicion, p.Descripcion, p.PesoValor, ") + pesos(QStringLiteral("p.Importe")) +
                QStringLiteral(" AS Importe, p.Codigo FROM tEmpenos e JOIN tPartidasEmpeno p ON p.NumEmp = e.NumEmp "
                               "AND p.Numero = e.Numero") +
                conCliente(QStringLiteral("e")) +
                QStringLiteral(" WHERE e.NumEmp = ? AND e.Fecha <= ? AND e.Status <> ? AND e.Status <> ? ORDER BY "
                               "e.Numero, p.Posicion");
        r.parametros = {emp, t.fin, 0, 2};
        break;
    case 9:
        // For auctioned tickets FecLiquida serves as the auction date, so the period is applied to
        // it and not to the pawn date.
        r.sql = boletas + QStringLiteral(" WHERE e.NumEmp = ? AND e.Status = ? AND e.FecLiquida BETWEEN ? AND ? ORDER "
                                         "BY e.Numero");
        r.parametros = {emp, 6, t.inicio, t.fin};
        break;
    }
    // The layouts' statements bind the values as the tables store them.
    for (QVariant &v : r.parametros)
        v = db::toStorageUntyped(v);
    return r;
}

} // namespace ReportesEmpenos
