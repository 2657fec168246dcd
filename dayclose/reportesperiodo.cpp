/*
 * Builds the reports over a range of days, and some of a single day: profits, operations, incomes
 * and expenses, the origin of sold currency, exchanged cheques and documents. ReunePorDia gathers
 * rows by calling a loader for each currency and day, and the Describe functions then compose
 * statements over tTempMovtos with ReportesDia::FilasTemp. Profits, origins and cheques come from
 * permanent tables and need no load. In each description the bound values must follow the order of
 * the question marks in the finished text.
 */
#include "dayclose/reportesperiodo.h"

#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "core/entradassalidas.h"

#include <QSqlQuery>

namespace ReportesPeriodo {

namespace {

QVariant b(bool x)
{
    return db::toStorageUntyped(x);
}

QVariant f(const QDate &d)
{
    return db::toStorageUntyped(d);
}

QList<Divisa> divisas(TdmMain &dm, const QString &donde, const QVariantList &params)
{
    QList<Divisa> r;
    dm.dbMain().forEach(
        QStringLiteral("SELECT NumeroDivisa, Divisa, ClaveInterna FROM tDivisas WHERE ") + donde +
            QStringLiteral(" ORDER BY NumeroDivisa"),
        params,
        [&](const QSqlQuery &q) {
            r.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
        },
        QStringLiteral("tDivisas"));
    return r;
}

QString titulo(const QString &inicio, const Periodo &p)
{
    return inicio + p.textoInicio + QStringLiteral(" AL ") + p.textoFin;
}

QList<QPair<QString, QVariant>> comunes(TdmMain &dm, const QString &texto)
{
    return {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
            {QStringLiteral("NombMN"), dm.DivisaMN},
            {QStringLiteral("Titulo"), texto}};
}

// The customer of each row of the work table and the day, for the reports per customer.
const QString kConCliente = QStringLiteral(
    ", COALESCE(t.ClaveCliente, '') AS Cliente, '(' || COALESCE(c.Ident, '') || ') ' || TRIM(COALESCE(c.Nombre, '') "
    "|| ' ' || COALESCE(c.ApellidoPaterno, '') || ' ' || COALESCE(c.ApellidoMaterno, '')) AS ClaveYDesc");

} // namespace

QList<Divisa> DivisasSinModulo(TdmMain &dm)
{
    return divisas(dm, QStringLiteral("Modulo = ?"), {b(false)});
}

QList<Divisa> DivisasDocumento(TdmMain &dm)
{
    return divisas(dm, QStringLiteral("Pagare = ?"), {b(true)});
}

// Currency 1 counts only while it meets the same three conditions as in ReportesDia::DivisasDia;
// otherwise no row matches.
double LimiteIdentificacion(TdmMain &dm)
{
    return dm.dbMain()
        .scalar(QStringLiteral("SELECT LimMinimo FROM tDivisas WHERE NumeroDivisa = 1 AND Directo = ? AND Modulo = ? "
                               "AND ClaveGrupo <> ?"),
                {b(false), b(false), QStringLiteral("1003")}, QStringLiteral("tDivisas"))
        .toDouble();
}

// Wraps the data module's loader in the form ReunePorDia calls. The returned function keeps a
// reference to `dm`, which must outlive it, and its own copy of `ingresos`, which is passed on
// negated.
CargaDia CargaEntradasSalidas(TdmMain &dm, bool ingresos)
{
    return [&dm, ingresos](int divisa, const QDate &dia, bool gananciaNeta) {
        return DataMain::CargaEntradasSalidas(dm, divisa, false, dia, !ingresos, false, gananciaNeta, true);
    };
}

// Goes through the whole range for one currency before the next: 3 currencies over 5 days make up
// to 15 calls. Returns 1 when a call found rows, 0 when none did or there was nothing to go
// through, and 2 as soon as a call returns 2. The work table is not emptied here, so rows already
// in it stay.
int ReunePorDia(TdmMain &dm, const QList<Divisa> &divisas, QDate inicio, const QDate &fin, bool ingresos,
                const CargaDia &carga, const std::function<void(const QString &)> &progreso)
{
    QDate anterior, siguiente;
    QString descripcion;
    // Only the start of the range is moved to the next working day; later non-working days are
    // still asked for. If the new start falls after `fin`, no call is made and the result is 0.
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, inicio, siguiente, descripcion) && siguiente.isValid())
        inicio = siguiente;
    bool hay = false, primera = true;
    for (const Divisa &d : divisas)
        for (QDate dia = inicio; dia <= fin; dia = dia.addDays(1)) {
            progreso(QStringLiteral("Buscando operaciones de: ") + d.nombre + QStringLiteral(" (") +
                     dia.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" )..."));
            // The net profit is asked for in the very first call alone, and only for incomes.
            // Repeating it for each currency and day would count it again every time.
            const int r = carga(d.numero, dia, ingresos && primera);
            primera = false;
            if (r == 2)
                return 2;
            hay = hay || r == 1;
        }
    return hay ? 1 : 0;
}

// Both forms read the same rows, with the two ends of the period included. Only the order changes,
// by day or by currency, to suit the grouping of each template.
Reporte DescribeUtilidades(TdmMain &dm, bool diaPorDia, const Periodo &p)
{
    Reporte r;
    r.archivo = diaPorDia ? QStringLiteral("Utils.Rpt") : QStringLiteral("UtilGpo.Rpt");
    r.titulo = QStringLiteral("Relación de Utilidades por C/V");
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                 {QStringLiteral("FecIni"), p.inicio},
                 {QStringLiteral("FecFin"), p.fin}};
    r.sql = QStringLiteral("SELECT u.FechaBalance, u.NumeroDivisa, d.Divisa, u.Utilidad, u.TotalCompsDia, "
                           "u.NumCompsDia, u.TotalVtasDia, u.NumVtasDia FROM tUtils u LEFT JOIN tDivisas d ON "
                           "d.NumeroDivisa = u.NumeroDivisa WHERE u.NumEmp = ? AND u.FechaBalance >= ? AND "
                           "u.FechaBalance <= ? ORDER BY ") +
            (diaPorDia ? QStringLiteral("u.FechaBalance, u.NumeroDivisa")
                       : QStringLiteral("u.NumeroDivisa, u.FechaBalance"));
    r.parametros = {dm.EmpresaActiva, f(p.inicio), f(p.fin)};
    return r;
}

// `forma` is 0 for totals, 1 for totals per day and 2 for the detail; it indexes both lists and
// picks the statement, so the three must change together.
Reporte DescribeOperacionesCliente(TdmMain &dm, int forma, const Periodo &p, double tipoCambio, double limite)
{
    static const QStringList archivos{"OpsXClTot.Rpt", "OpsXClte.Rpt", "OpXClDet.Rpt"};
    static const QStringList sufijos{"", " (Por Día)", " (Detalle)"};
    Reporte r;
    r.archivo = archivos.value(forma);
    r.titulo = QStringLiteral("Operaciones");
    r.valores =
        comunes(dm, titulo(QStringLiteral("RELACION DE OPERACIONES POR USUARIO DEL "), p) + sufijos.value(forma));
    // kConCliente starts with a comma and uses the aliases t and c, as FilasTemp requires of its
    // extra columns.
    const QString filas = ReportesDia::FilasTemp(kConCliente);
    // With a rate of 18 and a limit of 10000, an operation of 180000 pesos is worth 10000 dollars
    // and counts in SobreLimite, as the comparison includes the limit. Each operation is measured
    // alone: two of 90000 add 10000 to Dolares but nothing to SobreLimite.
    if (forma == 0) {
        r.valores << QPair<QString, QVariant>{QStringLiteral("TipoCambOf"), tipoCambio}
                  << QPair<QString, QVariant>{QStringLiteral("LimiteIdentDlls"), limite};
        // Per customer and currency, and how many operations reach the identification limit
        // in dollars at the reference rate.
        r.sql = QStringLiteral("SELECT Cliente, MAX(ClaveYDesc) AS ClaveYDesc, NumeroDivisa, MAX(Divisa) AS Divisa, "
                               "SUM(CantEntrada) AS CantEntrada, SUM(ImpEntrada) AS ImpEntrada, SUM(CantSalida) AS "
                               "CantSalida, SUM(ImpSalida) AS ImpSalida, COUNT(*) AS Operaciones, SUM(Importe) / ? AS "
                               "Dolares, SUM(CASE WHEN Importe / ? >= ? THEN 1 ELSE 0 END) AS SobreLimite FROM (") +
                filas + QStringLiteral(") x GROUP BY Cliente, NumeroDivisa ORDER BY Cliente, NumeroDivisa");
        // The rate, the rate again and the limit come first because their question marks stand in
        // the outer SELECT, ahead of those in the subquery.
        r.parametros = {tipoCambio, tipoCambio, limite, dm.EmpresaActiva, b(false)};
    } else if (forma == 1) {
        r.sql = QStringLiteral("SELECT Cliente, MAX(ClaveYDesc) AS ClaveYDesc, Fecha, NumeroDivisa, MAX(Divisa) AS "
                               "Divisa, SUM(CantEntrada) AS CantEntrada, SUM(ImpEntrada) AS ImpEntrada, "
                               "SUM(CantSalida) AS CantSalida, SUM(ImpSalida) AS ImpSalida FROM (") +
                filas +
                QStringLiteral(") x GROUP BY Cliente, Fecha, NumeroDivisa ORDER BY Cliente, Fecha, NumeroDivisa");
        r.parametros = {dm.EmpresaActiva, b(false)};
    } else {
        r.sql = filas + QStringLiteral(" ORDER BY t.ClaveCliente, t.Fecha, t.Hora, t.Tipo, t.Folio");
        r.parametros = {dm.EmpresaActiva, b(false)};
    }
    return r;
}

// The form without days shares GenOpDia.Rpt with ReportesDia::DescribeOperaciones, so both
// statements must keep returning the same columns. Fecha is added to the columns, the grouping and
// the order together.
Reporte DescribeOperacionesPeriodo(TdmMain &dm, bool diaPorDia, const Periodo &p)
{
    Reporte r;
    r.archivo = diaPorDia ? QStringLiteral("OpDiaRgo.Rpt") : QStringLiteral("GenOpDia.Rpt");
    r.titulo = QStringLiteral("Operaciones de C/V Diarias");
    r.valores = comunes(dm, titulo(QStringLiteral("RELACION DE OPERACIONES DE COMPRA / VENTA DEL "), p));
    r.valores << QPair<QString, QVariant>{QStringLiteral("EmpleadoImpr"), dm.NombreEmpActual};
    r.sql = QStringLiteral("SELECT ") + (diaPorDia ? QStringLiteral("Fecha, ") : QString()) +
            QStringLiteral("NumeroDivisa, MAX(Divisa) AS Divisa, SUM(CantEntrada) AS CantEntrada, SUM(ImpEntrada) AS "
                           "ImpEntrada, SUM(CantSalida) AS CantSalida, SUM(ImpSalida) AS ImpSalida, COUNT(*) AS "
                           "Operaciones FROM (") +
            ReportesDia::FilasTemp() + QStringLiteral(") x GROUP BY ") +
            (diaPorDia ? QStringLiteral("Fecha, NumeroDivisa ORDER BY Fecha, NumeroDivisa")
                       : QStringLiteral("NumeroDivisa ORDER BY NumeroDivisa"));
    r.parametros = {dm.EmpresaActiva, b(false)};
    return r;
}

// The values grow along with the conditions: leaving out both cancelled and system rows binds
// company, False, False; including both binds the company alone. The cancelled flag goes first
// because FilasTemp writes its condition before the one added here.
Reporte DescribeEntradasSalidas(TdmMain &dm, bool conCancelados, bool conSistema, const Periodo &p)
{
    Reporte r;
    r.archivo = QStringLiteral("EntSalDir.Rpt");
    r.titulo = QStringLiteral("Entradas y Salidas, Depósitos y Retiros");
    r.valores = comunes(dm, titulo(QStringLiteral("ENTRADAS Y SALIDAS DIRECTAS, DEPOSITOS Y RETIROS, DEL "), p));
    r.sql = ReportesDia::FilasTemp(QStringLiteral(", t.Cancelado AS EsCancelado"), conCancelados);
    r.parametros = {dm.EmpresaActiva};
    if (!conCancelados)
        r.parametros << b(false);
    if (!conSistema) {
        r.sql += QStringLiteral(" AND t.Sistema = ?");
        r.parametros << b(false);
    }
    r.sql += QStringLiteral(" ORDER BY t.NumeroDivisa, t.Fecha, t.Tipo, t.Folio, t.IdRenglon");
    return r;
}

// In the detail a row's own concept text comes first, with the catalogue's name as the substitute
// for an empty one. The summary prefers the catalogue's name, since its lines gather many rows
// under one key.
Reporte DescribeIngresosEgresos(TdmMain &dm, bool detalle, const Periodo &p)
{
    Reporte r;
    r.archivo = detalle ? QStringLiteral("IngEgrDet.Rpt") : QStringLiteral("IngEgr.Rpt");
    r.titulo = QStringLiteral("Relación de Ingresos y Egresos");
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                 {QStringLiteral("Titulo"), titulo(QStringLiteral("RELACION DE INGRESOS Y EGRESOS DEL "), p)}};
    // In pesos, the incomes and expenses on their sides; the net profit carried over as currency -1
    // has no currency row.
    const QString filas = ReportesDia::FilasTemp(
        QStringLiteral(", t.ClaveConcepto, CASE WHEN t.Tipo = 'I' THEN 'Ingresos' ELSE 'Egresos' END AS Lado, "
                       "COALESCE(d.Divisa, 'Ganancia Neta') AS NombreDivisa, ") +
        (detalle ? QStringLiteral("COALESCE(NULLIF(t.Concepto, ''), k.Concepto) AS NombreConcepto")
                 : QStringLiteral("COALESCE(k.Concepto, t.Concepto) AS NombreConcepto")));
    // The join to tConcep is slipped in by replacing this fragment of the FilasTemp text. The
    // fragment must match that text to the letter: if the wording there changes, nothing is
    // replaced and the alias k used in the columns stays undefined.
    const QString desde = QStringLiteral("FROM tTempMovtos t LEFT JOIN tDivisas d");
    QString sql = filas;
    sql.replace(desde, QStringLiteral("FROM tTempMovtos t LEFT JOIN tConcep k ON k.ClaveConcepto = t.ClaveConcepto "
                                      "LEFT JOIN tDivisas d"));
    if (detalle)
        r.sql = sql + QStringLiteral(" ORDER BY t.Tipo DESC, t.NumeroDivisa, t.Fecha, t.Folio, t.IdRenglon");
    else
        r.sql = QStringLiteral("SELECT Tipo, MAX(Lado) AS Lado, ClaveConcepto, MAX(NombreConcepto) AS NombreConcepto, "
                               "SUM(ImpEntrada) AS ImpEntrada, SUM(ImpSalida) AS ImpSalida FROM (") +
                sql + QStringLiteral(") x GROUP BY Tipo, ClaveConcepto ORDER BY Tipo DESC, ClaveConcepto");
    r.parametros = {dm.EmpresaActiva, b(false)};
    return r;
}

// With the last close on the 10th, the 10th passes and the 11th is refused. A company with no
// close yet gets the refusal for any date.
QString RechazoSinCierre(TdmMain &dm, const QDate &fecha)
{
    if (dm.FechaUltCierre.isValid() && fecha <= dm.FechaUltCierre)
        return {};
    return QStringLiteral("La fecha seleccionada es un día que no ha sido cerrado,\rpor lo tanto no existe "
                          "información procesada.\r\rDeberá realizar el Cierre y Cálculo de Utilidades.");
}

// A sale may be paired with several purchases and so have several rows; one is enough.
bool VentaEnBalance(TdmMain &dm, const QDate &fecha, int folio)
{
    return dm.dbMain()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM tBalance WHERE FechaBalance = ? AND FolioVenta = ? AND "
                                      "TipoVentEgr = ?"),
                       {f(fecha), folio, QStringLiteral("V")}, QStringLiteral("tBalance"))
               .toInt() > 0;
}

// Each row is a part of a sale with the purchase or entry that supplied it: 200 units bought at 18
// give an ImporteCompra of 3600. The subquery reduces tProces to one line per type, folio and
// process date; without it, a sale with several processed lines would repeat its pairings.
Reporte DescribeProcedencia(TdmMain &dm, const QDate &fecha, const QString &textoFecha, int folio,
                            const QString &claveCliente, bool mostrarCotizacion)
{
    Reporte r;
    r.archivo = QStringLiteral("RelVxC.Rpt");
    r.titulo = QStringLiteral("Compras/Entradas vs. Ventas");
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                 {QStringLiteral("DiaBalance"), textoFecha},
                 {QStringLiteral("ShowCotiz"), mostrarCotizacion}};
    // The customer of a sale is the one of its processed row of that close.
    r.sql = QStringLiteral(
        "SELECT b.NumeroDivisa, d.Divisa, b.TipoVentEgr, b.FolioVenta, b.FechaVenta, b.CotVenta, b.CantVenta, "
        "b.CantidadDivisa, b.TipoCompIngr, b.FolioCompra, b.FechaCompra, b.CotCompra, b.CantCompra, "
        "b.CantidadDivisa * b.CotCompra AS ImporteCompra, COALESCE(v.ClaveCliente, '') AS ClaveCliente, "
        "'(' || COALESCE(c.Ident, '') || ') ' || TRIM(COALESCE(c.Nombre, '') || ' ' || COALESCE(c.ApellidoPaterno, "
        "'') || ' ' || COALESCE(c.ApellidoMaterno, '')) AS ClaveYDesc "
        "FROM tBalance b LEFT JOIN tDivisas d ON d.NumeroDivisa = b.NumeroDivisa "
        "LEFT JOIN (SELECT Tipo, Folio, FechaProceso, MAX(ClaveCliente) AS ClaveCliente FROM tProces "
        "GROUP BY Tipo, Folio, FechaProceso) v ON v.Tipo = b.TipoVentEgr AND v.Folio = b.FolioVenta AND "
        "v.FechaProceso = b.FechaBalance "
        "LEFT JOIN tCliente c ON c.ClaveCliente = v.ClaveCliente AND c.NumEmp = b.NumEmp "
        "WHERE b.NumEmp = ? AND b.FechaBalance = ? AND b.TipoVentEgr = ?");
    r.parametros = {dm.EmpresaActiva, f(fecha), QStringLiteral("V")};
    // A folio above 0 decides alone and `claveCliente` is ignored. Otherwise the customer is
    // compared after the join, where a sale without one counts as an empty key.
    if (folio > 0) {
        r.sql += QStringLiteral(" AND b.FolioVenta = ?");
        r.parametros << folio;
    } else {
        r.sql += QStringLiteral(" AND COALESCE(v.ClaveCliente, '') = ?");
        r.parametros << claveCliente;
    }
    r.sql += QStringLiteral(" ORDER BY b.NumeroDivisa, b.FolioVenta, b.IdRenglon");
    return r;
}

namespace {

// The kind's conditions on the exchanged cheques of the company and the day.
QString condicionesCheques(TdmMain &dm, const QDate &fecha, const EleccionCheques &e, QVariantList &params)
{
    // Conditions and values are added in pairs, so their order always agrees. `params` is
    // overwritten, not extended, so callers add their own values only afterwards.
    QString donde = QStringLiteral("x.NumEmp = ? AND x.Fecha = ?");
    params = {dm.EmpresaActiva, f(fecha)};
    // A negative `tipo` means every kind of cheque, while 0 is a currency number like the others.
    if (e.tipo >= 0) {
        donde += QStringLiteral(" AND x.NumeroDivisa = ?");
        params << e.tipo;
    }
    // The cashed state filters only the tabular form, and only when one was chosen; left unset,
    // both states come out.
    if (e.tabular && e.cobrado) {
        donde += QStringLiteral(" AND x.Cobrado = ?");
        params << b(*e.cobrado);
    }
    return donde;
}

} // namespace

// Cancelled cheques do not count here, although DescribeCheques lists them: a day with nothing but
// cancelled ones is reported as having none.
bool HayCheques(TdmMain &dm, const QDate &fecha, const EleccionCheques &e)
{
    QVariantList params;
    const QString donde = condicionesCheques(dm, fecha, e, params);
    params << b(false);
    return dm.dbMain()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM tCheqCambio x WHERE ") + donde +
                           QStringLiteral(" AND x.Cancelado = ?"),
                       params, QStringLiteral("tCheqCambio"))
               .toInt() > 0;
}

// A cancelled cheque keeps its ValorDocto but has 0 as ValorVigente, so adding up that column
// leaves it out of a total.
Reporte DescribeCheques(TdmMain &dm, const QDate &fecha, const QString &textoFecha, const EleccionCheques &e)
{
    Reporte r;
    r.archivo = e.tabular ? QStringLiteral("ChCaXBn.Rpt") : QStringLiteral("CheqCamb.Rpt");
    r.titulo = QStringLiteral("Cambio de Cheques con Comisión.");
    r.valores = comunes(dm, (e.tabular ? QStringLiteral("RELACION DE CHEQUES CAMBIADOS DEL DIA ")
                                       : QStringLiteral("RELACION DE CHEQUES CAMBIADOS CON COMISION DEL DIA ")) +
                                textoFecha);
    // The template's selection has no condition on the cancelled cheques: they show marked.
    const QString donde = condicionesCheques(dm, fecha, e, r.parametros);
    r.sql =
        QStringLiteral("SELECT x.Numero, x.NumeroDivisa, d.Divisa, x.NoDocto, x.NumeroBanco, COALESCE(bn.Banco, '') AS "
                       "Banco, x.ValorDocto, x.PorcComis, x.CantComis, x.CantidadPagar, x.Beneficiario, x.Cobrado, "
                       "x.Cancelado, CASE WHEN x.Cancelado = ? THEN 'CANCELADO' ELSE '' END AS Estado, "
                       "CASE WHEN x.Cancelado = ? THEN 0 ELSE x.ValorDocto END AS ValorVigente "
                       "FROM tCheqCambio x LEFT JOIN tDivisas d ON d.NumeroDivisa = x.NumeroDivisa "
                       "LEFT JOIN tBancos bn ON bn.NumeroBanco = x.NumeroBanco WHERE ") +
        donde + QStringLiteral(" ORDER BY x.NumeroDivisa, x.NumeroBanco, x.Numero");
    // The two CASE expressions stand in the SELECT, before the WHERE, so their values must go
    // ahead of those from condicionesCheques: True, True, company, date and then the optional
    // ones.
    r.parametros.prepend(b(true));
    r.parametros.prepend(b(true));
    return r;
}

// Nothing here limits the rows to document currencies or to the day; that depends on what was
// loaded into tTempMovtos beforehand, and `textoFecha` only completes the title.
Reporte DescribeDocumentos(TdmMain &dm, const QString &textoFecha)
{
    Reporte r;
    r.archivo = QStringLiteral("OpDiaDoctos.Rpt");
    r.titulo = QStringLiteral("Operaciones de C/V Diarias.");
    r.valores = comunes(dm, QStringLiteral("RELACION DE OPERACIONES DE COMPRA / VENTA DEL DIA ") + textoFecha);
    r.sql = ReportesDia::FilasTemp() + QStringLiteral(" ORDER BY t.NumeroDivisa, t.Tipo, t.Folio");
    r.parametros = {dm.EmpresaActiva, b(false)};
    return r;
}

} // namespace ReportesPeriodo
