/*
 * Composes the SQL of the order reports and hands it over, with its bound values and layout name,
 * as a ReportesDia::Reporte; no query runs here. Each condition, column list or join is a small
 * Sql piece that carries its own values, and the pieces are chained with << in the order they
 * stand in the statement, so placeholders and values stay in step. The two Describe functions are
 * the entry points, one per customer and one per transfer company. The Rechazo functions and
 * LeeMinimo hold the checks on the choices; the Describe functions do not repeat them.
 */
#include "orders/reportesordenes.h"

#include "cash/cuentasclientes.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"

namespace ReportesOrdenes {

namespace {

// Flags compared in a statement are bound through here, so they have the form toStorageUntyped
// gives for storage.
QVariant b(bool x)
{
    return db::toStorageUntyped(x);
}

// For dates bound in a statement; the named values that go with a report carry the plain QDate
// instead.
QVariant f(const QDate &d)
{
    return db::toStorageUntyped(d);
}

// A piece of a statement with its bound values, in the order of its placeholders.
struct Sql
{
    QString texto;
    QVariantList valores;

    // Changes the left operand in place, so a piece that is used several times must stand on the
    // right, as `pagada` does in registradas. Text and values are appended together; adding one
    // without the other would shift the values of the placeholders after it.
    Sql &operator<<(const Sql &otra)
    {
        texto += otra.texto;
        valores += otra.valores;
        return *this;
    }
};

// `valores` needs one value for each ? in `texto`, in the same order. The text is read as Latin-1.
Sql sql(const char *texto, const QVariantList &valores = {})
{
    return {QString::fromLatin1(texto), valores};
}

// Paid by the end of `dia`: an order paid with no date of payment counts as paid.
Sql pagadaAl(const QDate &dia)
{
    // The payment date is compared with `dia`, not with today: an order paid on 2 April is not yet
    // paid for a `dia` of 31 March. The missing date is tested first, so with a known flag the
    // result is true or false, not NULL, and pendienteAl can negate it.
    return sql("(o.Pagado = ? AND (o.FecPago IS NULL OR o.FecPago <= ?))", {b(true), f(dia)});
}

// Not paid by then; a missing flag is an order never paid.
Sql pendienteAl(const QDate &dia)
{
    // The NULL test is needed because NOT of an unknown value is still unknown, and the row would
    // drop out. With it, each order is either paid or pending on a given day.
    return sql("(o.Pagado IS NULL OR NOT ") << pagadaAl(dia) << sql(")");
}

Sql noCancelada()
{
    // A plain comparison with false would lose the orders whose flag is NULL; they count as not
    // cancelled.
    return sql("(o.Cancelado IS NULL OR o.Cancelado = ?)", {b(false)});
}

// The order's state on `dia` as the order windows name it.
Sql estadoAl(const QDate &dia)
{
    // The first match wins: a cancelled order shows CANCELADO even if it was paid, and a blocked
    // one shows BLOQUEADA while it is unpaid on that day. The text starts with a comma because it
    // continues a column list.
    return sql(", CASE WHEN o.Cancelado = ? THEN 'CANCELADO' WHEN ", {b(true)})
           << pagadaAl(dia)
           << sql(" THEN 'PAGADO' WHEN o.Bloqueada = ? THEN 'BLOQUEADA' ELSE 'PEND. PAGO' END AS Estado", {b(true)});
}

// The aliases o, c, b, d and cd are used by the other pieces, so they cannot be renamed here
// alone. LEFT JOIN keeps an order in the report when its customer, company, currency or city row
// is missing. Here cd is the city of payment, not the customer's.
const char *const kOrigen =
    " FROM tOrdenes o LEFT JOIN tCliente c ON c.NumEmp = o.NumEmp AND c.ClaveCliente = o.ClaveCliente LEFT JOIN "
    "tBancos b ON b.NumeroBanco = o.NumeroBanco LEFT JOIN tDivisas d ON d.NumeroDivisa = o.NumeroDivisa LEFT JOIN "
    "tCiudad cd ON cd.ClaveCiudad = o.CdDestino";

// What a line of an order shows, beside its company and its currency.
const char *const kOrden = ", o.Codigo, o.Fecha, o.ClaveCliente, c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, "
                           "o.Remitente, o.CdDestino, cd.Ciudad AS CiudadPago, o.Cantidad, o.Importe, o.FecPago, "
                           "o.HoraPago, o.ClaveEmpPag";

// "(number) name" of the company, or nothing when the names are not shown: then the companies'
// orders make one list.
Sql compania(const EleccionCompanias &e, bool agrupada)
{
    // The column Compania exists in both cases, so the layout finds the same field.
    if (!e.mostrarCompany)
        return sql("SELECT '' AS Compania");
    // COALESCE keeps the number visible when the company row is missing, since joining text with
    // NULL gives NULL. In the grouped form the label is not in GROUP BY, so it has to be wrapped
    // in MAX; its value is the same throughout one company's group.
    const QString etiqueta = QStringLiteral("'(' || o.NumeroBanco || ') ' || COALESCE(b.Banco, '')");
    return {QStringLiteral("SELECT ") + (agrupada ? QStringLiteral("MAX(") + etiqueta + u')' : etiqueta) +
                QStringLiteral(" AS Compania"),
            {}};
}

QString porCompania(const EleccionCompanias &e)
{
    // Serves both GROUP BY and ORDER BY. With two companies that each have orders in pesos and
    // dollars, the totals give four rows with the names shown and two without them, one per
    // currency.
    return e.mostrarCompany ? QStringLiteral("o.NumeroBanco, o.NumeroDivisa") : QStringLiteral("o.NumeroDivisa");
}

// One line per order, its company and currency first.
Sql lineas(const EleccionCompanias &e)
{
    // Must open the statement, because compania brings the SELECT; further columns may follow
    // until deCompanias adds the FROM.
    return compania(e, false) << sql(", o.NumeroBanco, o.NumeroDivisa, COALESCE(d.Divisa, '') AS Divisa")
                              << sql(kOrden);
}

// One line per company and currency.
Sql totales(const EleccionCompanias &e)
{
    // The sums do not mix currencies, since porCompania groups by NumeroDivisa in both of its
    // forms.
    return compania(e, true) << sql(", o.NumeroDivisa, MAX(COALESCE(d.Divisa, '')) AS Divisa, COUNT(*) AS Ordenes, "
                                    "SUM(o.Cantidad) AS Cantidad");
}

// The orders of the house company (of one transfer company) as `filtro` picks them, ordered by
// company and currency, then by `orden`; or grouped by them with `orden` empty.
Sql deCompanias(TdmMain &dm, const EleccionCompanias &e, const Sql &filtro, const char *orden)
{
    // The company's value is bound first, then the transfer company's, then those of `filtro`, as
    // their placeholders appear. `filtro` must begin with AND, because WHERE is already open.
    Sql r = sql(kOrigen) << sql(" WHERE o.NumEmp = ?", {dm.EmpresaActiva});
    if (!e.todas)
        r << sql(" AND o.NumeroBanco = ?", {e.numeroBanco});
    r << filtro;
    if (!*orden)
        r << sql(" GROUP BY ") << Sql{porCompania(e), {}};
    // `orden` begins with a comma, as it continues the list that porCompania starts.
    return r << sql(" ORDER BY ") << Sql{porCompania(e), {}} << sql(orden);
}

ReportesDia::Reporte reporte(const QString &archivo, const QString &titulo,
                             const QList<QPair<QString, QVariant>> &valores, const Sql &s)
{
    return {archivo, titulo, valores, s.texto, s.valores};
}

// For the one-day kinds, which is why only the start date is passed.
QList<QPair<QString, QVariant>> valoresDia(const EleccionCompanias &e, const QString &empresa)
{
    return {{QStringLiteral("Empresa"), empresa},
            {QStringLiteral("FechaCompara"), e.inicio},
            {QStringLiteral("FechaTxt"), e.textoInicio},
            {QStringLiteral("MostrarCompany"), e.mostrarCompany}};
}

// Picks orders by their registration date but judges payment as of the end date. An order
// registered on 28 March and paid on 2 April is pending in a report that ends on 31 March.
ReportesDia::Reporte registradas(TdmMain &dm, const EleccionCompanias &e, const QString &empresa)
{
    const QList<QPair<QString, QVariant>> valores{
        {QStringLiteral("Empresa"), empresa},       {QStringLiteral("FecIni"), e.inicio},
        {QStringLiteral("FecFin"), e.fin},          {QStringLiteral("FecIniTxt"), e.textoInicio},
        {QStringLiteral("FecFinTxt"), e.textoFin},  {QStringLiteral("MostrarCompany"), e.mostrarCompany},
        {QStringLiteral("ShowPagadas"), e.pagadas}, {QStringLiteral("ShowPendientes"), e.pendientes}};
    // Both ends of the period are included.
    Sql filtro = sql(" AND o.Fecha >= ? AND o.Fecha <= ?", {f(e.inicio), f(e.fin)});
    // Totals, or the cancelled ones asked for (even while "&2" is disabled), keep the
    // cancelled orders in.
    if (!e.totales && !e.canceladas)
        filtro << sql(" AND ") << noCancelada();
    if (e.unaCiudad && !e.claveCiudad.isEmpty())
        filtro << sql(" AND o.CdDestino = ?", {e.claveCiudad});
    // With both marks no test is added, because paid and pending together cover each order.
    if (!e.pagadas || !e.pendientes)
        filtro << sql(" AND ") << (e.pagadas ? pagadaAl(e.fin) : e.pendientes ? pendienteAl(e.fin) : sql("1 = 0"));
    // A NULL flag falls to ELSE in these CASE tests and so counts as pending, the same as in
    // pendienteAl. An order of 500 unpaid at the end date gives CantPagada 0 and CantPendiente
    // 500; the two add up to Cantidad.
    const Sql pagada = pagadaAl(e.fin);
    const Sql partes = sql(", CASE WHEN ") << pagada << sql(" THEN o.Cantidad ELSE 0.0 END AS CantPagada, CASE WHEN ")
                                           << pagada << sql(" THEN 0.0 ELSE o.Cantidad END AS CantPendiente");
    // `pagada` goes in four times with its two values, so eight values precede those of the
    // filter, just as the SELECT list precedes WHERE.
    if (e.totales)
        return reporte(
            QStringLiteral("TotOrds.Rpt"), QStringLiteral("Totales por Compañía"), valores,
            totales(e) << sql(", SUM(CASE WHEN ") << pagada << sql(" THEN 1 ELSE 0 END) AS NumPagadas, SUM(CASE WHEN ")
                       << pagada << sql(" THEN o.Cantidad ELSE 0.0 END) AS CantPagada, SUM(CASE WHEN ") << pagada
                       << sql(" THEN 0 ELSE 1 END) AS NumPendientes, SUM(CASE WHEN ") << pagada
                       << sql(" THEN 0.0 ELSE o.Cantidad END) AS CantPendiente") << deCompanias(dm, e, filtro, ""));
    return reporte(
        QStringLiteral("OrdxComp.Rpt"), QStringLiteral("Relación de Ordenes Recibidas por Compañía"), valores,
        lineas(e) << estadoAl(e.fin) << partes << deCompanias(dm, e, filtro, ", o.Fecha, o.NumeroBanco, o.Codigo"));
}

ReportesDia::Reporte pagadasDia(TdmMain &dm, const EleccionCompanias &e, const QString &empresa)
{
    // Needs a payment date equal to the day, so an order marked paid without a date is not listed
    // here, although pagadaAl counts it as paid.
    const Sql filtro = sql(" AND o.Pagado = ? AND o.FecPago = ?", {b(true), f(e.inicio)});
    if (e.totales)
        return reporte(QStringLiteral("OrdPgRes.Rpt"), Titulo(Pagadas), valoresDia(e, empresa),
                       totales(e) << sql(", SUM(o.Importe) AS Importe") << deCompanias(dm, e, filtro, ""));
    return reporte(QStringLiteral("OrdPags.Rpt"), Titulo(Pagadas), valoresDia(e, empresa),
                   lineas(e) << deCompanias(dm, e, filtro, ", o.HoraPago, o.NumeroBanco, o.Codigo"));
}

ReportesDia::Reporte pendientesDia(TdmMain &dm, const EleccionCompanias &e, const QString &empresa)
{
    // There is no lower limit on the date, so old unpaid orders stay in the list. An order paid
    // after the day is still included, and the state column can give only BLOQUEADA or PEND. PAGO
    // here.
    const Sql filtro = sql(" AND o.Fecha <= ? AND ", {f(e.inicio)})
                       << noCancelada() << sql(" AND ") << pendienteAl(e.inicio);
    return reporte(QStringLiteral("OrdsPend.Rpt"), Titulo(Pendientes), valoresDia(e, empresa),
                   lineas(e) << estadoAl(e.inicio) << deCompanias(dm, e, filtro, ", o.Fecha, o.NumeroBanco, o.Codigo"));
}

} // namespace

QString Titulo(int clase)
{
    // An unknown kind falls to the registered orders, as in DescribeCompanias; keep both switches
    // alike so title and content match.
    switch (clase) {
    case Pagadas:
        return QStringLiteral("Relación de Ordenes Pagadas en un Día");
    case Pendientes:
        return QStringLiteral("Relación de Ordenes Pendientes hasta un Día");
    default:
        return QStringLiteral("Relación de Ordenes Registradas por Compañía");
    }
}

QString RechazoClientes(const EleccionClientes &e)
{
    if (!e.pagadas && !e.pendientes)
        return QStringLiteral("Debe seleccionar \"Mostrar Ordenes Pagadas\",\r\"Ordenes Pendientes de Pago\" o Ambas.");
    return {};
}

QString LeeMinimo(const QString &texto, int &minimo)
{
    // `minimo` is written only on success, so the caller's number survives a refusal. " 12 " gives
    // 12; an empty text or "2.5" gets the first message, and "0" or "-3" the second.
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        return QStringLiteral("Debe escribir un número de mínimo de Ordenes\rregistradas por Usuario para hacer la "
                              "selección.");
    if (n <= 0)
        return QStringLiteral("El número mínimo de Ordenes registradas\rpor Usuario debe ser mayor que cero.");
    minimo = n;
    return {};
}

// The conditions in `donde` are used twice, in the count per customer and in the outer query, so
// the minimum counts the same orders that are listed. With a minimum of 3 and only the paid ones
// marked, a customer with 2 paid and 2 pending orders is left out.
ReportesDia::Reporte DescribeClientes(TdmMain &dm, const EleccionClientes &e, const QString &empresa)
{
    ReportesDia::Reporte r;
    r.titulo = QStringLiteral("Relación de Ordenes por Usuario");
    r.valores = {{QStringLiteral("Empresa"), empresa},
                 {QStringLiteral("FecIni"), e.inicio},
                 {QStringLiteral("FecFin"), e.fin},
                 {QStringLiteral("ShowDireccion"), e.direccion},
                 {QStringLiteral("MinOrdenes"), e.minimo}};
    // The orders of the period of the choice; the general public is nobody's customer here.
    Sql donde = sql(" WHERE o.NumEmp = ? AND o.Fecha >= ? AND o.Fecha <= ? AND o.ClaveCliente <> ?",
                    {dm.EmpresaActiva, f(e.inicio), f(e.fin), CuentasClientes::kPublicoGeneral});
    if (e.unCliente)
        donde << sql(" AND o.ClaveCliente = ?", {e.claveCliente});
    // Payment is taken here from the flag alone, without a date, so an order paid after the period
    // counts as paid. Both marks add no condition.
    if (e.pagadas && !e.pendientes)
        donde << sql(" AND o.Pagado = ?", {b(true)});
    else if (e.pendientes && !e.pagadas)
        donde << sql(" AND (o.Pagado IS NULL OR o.Pagado = ?)", {b(false)});
    // The customers with at least the minimum of those orders.
    const Sql conMinimo = sql(" JOIN (SELECT o.ClaveCliente, COUNT(*) AS Ordenes FROM tOrdenes o")
                          << donde
                          << sql(" GROUP BY o.ClaveCliente HAVING COUNT(*) >= ?) n ON n.ClaveCliente = "
                                 "o.ClaveCliente",
                                 {e.minimo});
    // Has three placeholders, so three flags must be bound wherever it is added.
    const char *const estado = ", CASE WHEN o.Cancelado = ? THEN 'CANCELADO' WHEN o.Pagado = ? THEN 'PAGADO' WHEN "
                               "o.Bloqueada = ? THEN 'BLOQUEADA' ELSE 'PEND. PAGO' END AS Estado";
    const char *const cliente = "o.ClaveCliente, c.Ident, c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, "
                                "c.Domicilio, c.Colonia, c.Tel, cc.Ciudad AS CiudadCliente";
    // Joins tCiudad a second time, for the customer's own city.
    const QString origen =
        QString::fromLatin1(kOrigen) + QStringLiteral(" LEFT JOIN tCiudad cc ON cc.ClaveCiudad = c.ClaveCiudad");
    Sql s;
    if (e.detalle) {
        r.archivo = QStringLiteral("OrdxClte.Rpt");
        // The values follow the text: the state's flags, then those of the subquery with its
        // minimum, then those of the outer WHERE. ClaveCliente in the order keeps two customers
        // with the same name from being mixed line by line.
        s << Sql{QStringLiteral("SELECT ") + QString::fromLatin1(cliente), {}}
          << sql(", n.Ordenes, o.Codigo, o.Fecha, COALESCE(b.Banco, '') AS Banco, o.NumeroDivisa, COALESCE(d.Divisa, "
                 "'') AS Divisa, o.Cantidad, o.Importe, o.Remitente, o.FecPago")
          << sql(estado, {b(true), b(true), b(true)}) << Sql{origen, {}} << conMinimo << donde
          << sql(" ORDER BY COALESCE(c.ApellidoPaterno, ''), COALESCE(c.ApellidoMaterno, ''), COALESCE(c.Nombre, ''), "
                 "o.ClaveCliente, o.Fecha, o.NumeroBanco, o.Codigo");
    } else {
        r.archivo = QStringLiteral("OrdCltRes.Rpt");
        // One row per customer and currency. Ordenes counts the customer's orders in every
        // currency and OrdenesDivisa those of the row: 3 in pesos and 2 in dollars give two rows,
        // both with Ordenes 5, and with OrdenesDivisa 3 and 2. MAX only satisfies the grouping, as
        // the customer's data do not vary within a group.
        s << sql("SELECT o.ClaveCliente, MAX(c.Ident) AS Ident, MAX(c.Nombre) AS Nombre, MAX(c.ApellidoPaterno) AS "
                 "ApellidoPaterno, MAX(c.ApellidoMaterno) AS ApellidoMaterno, MAX(c.Domicilio) AS Domicilio, "
                 "MAX(c.Colonia) AS Colonia, MAX(c.Tel) AS Tel, MAX(cc.Ciudad) AS CiudadCliente, MAX(n.Ordenes) AS "
                 "Ordenes, o.NumeroDivisa, MAX(COALESCE(d.Divisa, '')) AS Divisa, COUNT(*) AS OrdenesDivisa, "
                 "SUM(o.Cantidad) AS Cantidad, SUM(CASE WHEN o.Pagado = ? THEN 1 ELSE 0 END) AS NumPagadas, "
                 "SUM(CASE WHEN o.Pagado = ? THEN 0 ELSE 1 END) AS NumPendientes, MAX(COALESCE(c.ApellidoPaterno, "
                 "'')) AS OrdenPaterno, MAX(COALESCE(c.ApellidoMaterno, '')) AS OrdenMaterno, MAX(COALESCE(c.Nombre, "
                 "'')) AS OrdenNombre",
                 {b(true), b(true)})
          << Sql{origen, {}} << conMinimo << donde
          << sql(" GROUP BY o.ClaveCliente, o.NumeroDivisa ORDER BY OrdenPaterno, OrdenMaterno, OrdenNombre, "
                 "o.ClaveCliente, o.NumeroDivisa");
    }
    r.sql = s.texto;
    r.parametros = s.valores;
    return r;
}

QString RechazoCompanias(const EleccionCompanias &e)
{
    // Only the registered kind has these marks on its window, so the one-day kinds pass.
    if (e.clase == Registradas && !e.pagadas && !e.pendientes && !e.canceladas)
        return QStringLiteral("Debe seleccionar por lo menos alguno de\rlos tres primeros criterio para Mostrar.");
    return {};
}

ReportesDia::Reporte DescribeCompanias(TdmMain &dm, const EleccionCompanias &e, const QString &empresa)
{
    switch (e.clase) {
    case Pagadas:
        return pagadasDia(dm, e, empresa);
    case Pendientes:
        return pendientesDia(dm, e, empresa);
    default:
        return registradas(dm, e, empresa);
    }
}

} // namespace ReportesOrdenes
