/*
 * Loads a day's operations into the shared work tables and describes, as Reporte values, the
 * statements that read them back. PreparaOperaciones fills the tables, the Describe functions only
 * compose texts and bound values, and Ejecuta runs the result. Statements over tTempMovtos are
 * built on FilasTemp. Since the tables are shared between computers, a caller takes them with a
 * Retencion before loading and keeps it alive until the report has run.
 */
#include "dayclose/reportesdia.h"

#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "shell/catalogo.h"

#include <QSqlQuery>

namespace ReportesDia {

namespace {

const QString kTempMovtos = QStringLiteral("tTempMovtos");

QVariant b(bool x)
{
    return db::toStorageUntyped(x);
}

// `donde` enters the statement as text, so callers give it fixed conditions and pass the values in
// `params`, one per question mark and in the same order.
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

} // namespace

// The text ends inside an open WHERE, so callers append AND conditions or an ORDER BY using the
// aliases t, d and c. `extra` must begin with a comma. The company binds first, then the cancelled
// flag, then what the caller adds. A purchase of 100 at 17.50 gives Importe 1750, CantEntrada 100,
// ImpEntrada 1750 and Neto 100; the same sale gives CantSalida 100, ImpSalida 1750 and Neto -100.
// The left joins keep rows whose currency or customer is not found.
QString FilasTemp(const QString &extra, bool conCancelados)
{
    return QStringLiteral(
               "SELECT t.NumeroDivisa, d.Divisa, t.Tipo, t.Folio, t.Cotizacion, t.Cantidad, t.Fecha, t.Hora, "
               "t.Concepto, t.ClaveEmp, t.ClaveCliente, t.LugarEnRpt, t.Cantidad * t.Cotizacion AS Importe, "
               "CASE WHEN t.Tipo IN ('C', 'I') THEN t.Cantidad ELSE 0 END AS CantEntrada, "
               "CASE WHEN t.Tipo IN ('C', 'I') THEN 0 ELSE t.Cantidad END AS CantSalida, "
               "CASE WHEN t.Tipo IN ('C', 'I') THEN t.Cantidad * t.Cotizacion ELSE 0 END AS ImpEntrada, "
               "CASE WHEN t.Tipo IN ('C', 'I') THEN 0 ELSE t.Cantidad * t.Cotizacion END AS ImpSalida, "
               "CASE WHEN t.Tipo IN ('C', 'I') THEN t.Cantidad ELSE -t.Cantidad END AS Neto, "
               "CASE t.Tipo WHEN 'C' THEN 'Compra' WHEN 'V' THEN 'Venta' WHEN 'I' THEN 'Entrada' ELSE 'Salida' END "
               "AS Operacion, "
               "TRIM(COALESCE(c.Nombre, '') || ' ' || COALESCE(c.ApellidoPaterno, '') || ' ' || "
               "COALESCE(c.ApellidoMaterno, '')) AS NombreCliente") +
           extra +
           QStringLiteral(" FROM tTempMovtos t LEFT JOIN tDivisas d ON d.NumeroDivisa = t.NumeroDivisa "
                          "LEFT JOIN tCliente c ON c.ClaveCliente = t.ClaveCliente AND c.NumEmp = t.NumEmp "
                          "WHERE t.NumEmp = ?") +
           (conCancelados ? QString() : QStringLiteral(" AND t.Cancelado = ?"));
}

QList<Divisa> DivisasDia(TdmMain &dm)
{
    return divisas(dm, QStringLiteral("Directo = ? AND Modulo = ? AND ClaveGrupo <> ?"),
                   {b(false), b(false), QStringLiteral("1003")});
}

QList<Divisa> DivisasConcentrado(TdmMain &dm)
{
    return divisas(dm, QStringLiteral("Bancos = ? AND Modulo = ? AND EsProducto = ?"), {b(false), b(false), b(false)});
}

QList<Empleado> Empleados(TdmMain &dm)
{
    QList<Empleado> r;
    dm.dbMain().forEach(
        QStringLiteral("SELECT ClaveEmp, Nombre, ApellidoPaterno, ApellidoMaterno FROM tEmps WHERE Nivel < 3 "
                       "ORDER BY ClaveEmp"),
        {},
        [&](const QSqlQuery &q) {
            r.append({q.value(0).toString(),
                      TdmMain::UneNombreCompleto(q.value(1).toString(), q.value(2).toString(), q.value(3).toString())});
        },
        QStringLiteral("tEmps"));
    return r;
}

// PreparaOperaciones and DescribeOperaciones both ask here, so the rows are loaded into the same
// table the statement reads. With `todas` set it is false whatever `detalle` says.
bool LeeExistencias(const EleccionOperaciones &e)
{
    return !e.todas && !e.detalle;
}

// An employee key is passed only for PorEmpleado and stays empty otherwise. `divisas` and
// `progreso` serve only the load of all currencies; for a single one the data module's result is
// returned as it comes.
int PreparaOperaciones(TdmMain &dm, const EleccionOperaciones &e, const QDate &fecha, const QList<Divisa> &divisas,
                       const std::function<void(const QString &)> &progreso)
{
    const QString emp = e.clase == PorEmpleado ? e.empleado.clave : QString();
    if (!e.todas) {
        if (LeeExistencias(e))
            return dm.CargaOperacionesCotizacion(e.divisa.numero, emp, fecha, QStringLiteral("*.*"), true);
        return dm.CargaOperacionesDia(e.divisa.numero, QString(), fecha, emp, QStringLiteral("*.*"), true, true);
    }
    // Emptied once, ahead of the loop, so that the rows of the successive currencies gather in one
    // table.
    dm.dbMain().exec(QStringLiteral("DELETE FROM tTempMovtos"), {}, kTempMovtos);
    bool hay = false;
    for (const Divisa &d : divisas) {
        progreso(QStringLiteral("Buscando operaciones de: ") + d.nombre + QStringLiteral("..."));
        const int r = dm.CargaOperacionesDia(d.numero, QString(), fecha, emp, QStringLiteral("*.*"), true, false);
        if (r == 2)
            return 2;
        // One currency with rows is enough: results 0, 1, 0 give 1, and an empty list gives 0.
        hay = hay || r == 1;
    }
    return hay ? 1 : 0;
}

QString SinOperaciones(const EleccionOperaciones &e)
{
    if (e.clase == PorEmpleado)
        return QStringLiteral("No existen operaciones de Compra/Venta registradas por: ") + e.empleado.nombre;
    return QStringLiteral("No existen operaciones de Compra/Venta para imprimir.");
}

// The employee decides the title, but the template depends on `todas`, `porCliente` and `detalle`.
// Neither date nor currency is a condition of the statements, so the table must have been loaded
// by PreparaOperaciones with the same `e`.
Reporte DescribeOperaciones(TdmMain &dm, const EleccionOperaciones &e)
{
    Reporte r;
    r.titulo = QStringLiteral("Operaciones de C/V Diarias");
    QString titulo;
    if (e.clase == PorEmpleado)
        titulo = QStringLiteral("RELACION DE OPERACIONES DE COMPRA / VENTA DEL DIA ") + e.fecha +
                 QStringLiteral(" REGISTRADAS POR: ") + e.empleado.nombre;
    else if (e.todas && e.porCliente)
        titulo = QStringLiteral("RELACION DE OPERACIONES DE COMPRA / VENTA CON INFO. DE USUARIOS DEL DIA ") + e.fecha;
    else if (e.todas || e.detalle)
        titulo = QStringLiteral("RELACION DE OPERACIONES DE COMPRA / VENTA DEL DIA ") + e.fecha;
    else
        titulo = QStringLiteral("RELACION DE OPERACIONES DE COMPRA / VENTA POR COTIZACION DEL DIA ") + e.fecha;
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                 {QStringLiteral("NombMN"), dm.DivisaMN},
                 {QStringLiteral("EmpleadoImpr"), dm.NombreEmpActual},
                 {QStringLiteral("Titulo"), titulo}};
    const bool porEmpleado = e.clase == PorEmpleado;
    // CotPromedio adds up the groups again in a window per side, so it repeats on each line of
    // that side: purchases of 100 at 17 and 300 at 18 give 7100 / 400 = 17.75 on both, not the
    // plain 17.50.
    if (LeeExistencias(e)) {
        r.archivo = QStringLiteral("OpDiaCot.Rpt");
        // One line per side and rate in the order the rates came in, each side with its
        // rate weighted by the quantities.
        r.sql = QStringLiteral(
                    "SELECT x.Tipo, CASE x.Tipo WHEN 'C' THEN 'Compras' ELSE 'Ventas' END AS Operacion, x.Cotizacion, "
                    "COUNT(*) AS Operaciones, SUM(x.Cantidad) AS Cantidad, SUM(x.Cantidad * x.Cotizacion) AS Importe, "
                    "SUM(SUM(x.Cantidad * x.Cotizacion)) OVER (PARTITION BY x.Tipo) / "
                    "SUM(SUM(x.Cantidad)) OVER (PARTITION BY x.Tipo) AS CotPromedio, MAX(d.Divisa) AS Divisa "
                    "FROM tTempExist x LEFT JOIN tDivisas d ON d.NumeroDivisa = x.NumeroDivisa WHERE x.NumEmp = ?") +
                (porEmpleado ? QStringLiteral(" AND x.ClaveEmp = ?") : QString()) +
                QStringLiteral(" GROUP BY x.Tipo, x.Cotizacion ORDER BY x.Tipo, MIN(x.Fecha), MIN(x.Hora)");
        r.parametros = {dm.EmpresaActiva};
        if (porEmpleado)
            r.parametros << e.empleado.clave;
        return r;
    }
    // The order must follow the question marks: company and cancelled flag from FilasTemp, then
    // the employee from `donde`.
    r.parametros = {dm.EmpresaActiva, b(false)};
    QString donde;
    if (porEmpleado) {
        donde = QStringLiteral(" AND t.ClaveEmp = ?");
        r.parametros << e.empleado.clave;
    }
    // Tested before `detalle`, so the split per customer wins when both are set. For a single
    // currency a kept `porCliente` has no effect.
    if (e.todas && e.porCliente) {
        r.archivo = QStringLiteral("OpsCltes.Rpt");
        r.sql = FilasTemp() + donde + QStringLiteral(" ORDER BY t.ClaveCliente, t.NumeroDivisa, t.Tipo, t.Folio");
    } else if (e.todas && e.detalle) {
        r.archivo = QStringLiteral("OpsConcDia.Rpt");
        r.sql = FilasTemp() + donde + QStringLiteral(" ORDER BY t.NumeroDivisa, t.Tipo, t.Folio");
    } else if (e.todas) {
        r.archivo = QStringLiteral("GenOpDia.Rpt");
        r.sql = QStringLiteral("SELECT NumeroDivisa, MAX(Divisa) AS Divisa, SUM(CantEntrada) AS CantEntrada, "
                               "SUM(ImpEntrada) AS ImpEntrada, SUM(CantSalida) AS CantSalida, "
                               "SUM(ImpSalida) AS ImpSalida, COUNT(*) AS Operaciones FROM (") +
                FilasTemp() + donde + QStringLiteral(") f GROUP BY NumeroDivisa ORDER BY NumeroDivisa");
    } else {
        r.archivo = QStringLiteral("OpDia.Rpt");
        r.sql = FilasTemp() + donde + QStringLiteral(" ORDER BY t.Tipo, t.Folio");
    }
    return r;
}

// Each row pairs an exit with an entry, and Utilidad is the margin on the paired quantity: 200
// units sold at 18.50 and bought at 18.00 give 100. The date is bound from `fecha`; `textoFecha`
// is only shown.
Reporte DescribeBalance(TdmMain &dm, int divisa, const QDate &fecha, const QString &textoFecha)
{
    Reporte r;
    r.archivo = QStringLiteral("BalDet.Rpt");
    r.titulo = QStringLiteral("Balance Detallado");
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva}, {QStringLiteral("DiaBalance"), textoFecha}};
    r.sql = QStringLiteral("SELECT b.TipoVentEgr, b.FolioVenta, b.FechaVenta, b.CotVenta, b.CantVenta, "
                           "b.CantidadDivisa, b.TipoCompIngr, b.FolioCompra, b.FechaCompra, b.CotCompra, "
                           "b.CantCompra, (b.CotVenta - b.CotCompra) * b.CantidadDivisa AS Utilidad, d.Divisa "
                           "FROM tBalance b LEFT JOIN tDivisas d ON d.NumeroDivisa = b.NumeroDivisa "
                           "WHERE b.NumEmp = ? AND b.FechaBalance = ? AND b.NumeroDivisa = ? ORDER BY b.IdRenglon");
    r.parametros = {dm.EmpresaActiva, db::toStorageUntyped(fecha), divisa};
    return r;
}

// LugarEnRpt leads the sort so that the opening stock, the day's operations and the closing stock
// stay together as blocks. The statement has no condition on date or currency, so tTempMovtos must
// hold just the wanted rows.
Reporte DescribeUtilidad(TdmMain &dm, const QString &textoFecha)
{
    Reporte r;
    r.archivo = QStringLiteral("DetUtil.Rpt");
    r.titulo = QStringLiteral("Determinación de Utilidad");
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                 {QStringLiteral("DiaOperaciones"), textoFecha},
                 {QStringLiteral("NombMN"), dm.DivisaMN}};
    r.sql = FilasTemp(QStringLiteral(", CASE t.LugarEnRpt WHEN 0 THEN 'Existencia Inicial' WHEN 1 THEN "
                                     "'Procesado en el Día' ELSE 'Existencia Final' END AS Grupo")) +
            QStringLiteral(" ORDER BY t.LugarEnRpt, t.Fecha, t.Hora, t.Tipo, t.Folio");
    r.parametros = {dm.EmpresaActiva, b(false)};
    return r;
}

// Any kind other than PolizaCaja counts as the general voucher. The kind changes only title and
// template, so the rows loaded beforehand must be those of the voucher asked for.
Reporte DescribePoliza(TdmMain &dm, int clase, bool detalle, const QString &textoFecha)
{
    Reporte r;
    const bool caja = clase == PolizaCaja;
    r.titulo = caja ? QStringLiteral("Póliza de Caja") : QStringLiteral("Póliza General");
    r.archivo = caja ? (detalle ? QStringLiteral("PolCajDt.Rpt") : QStringLiteral("PolCaja.Rpt"))
                     : (detalle ? QStringLiteral("PolGDet.Rpt") : QStringLiteral("PolGen.Rpt"));
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva}, {QStringLiteral("DiaOperaciones"), textoFecha}};
    r.parametros = {dm.EmpresaActiva, b(false)};
    // In the detail, IdRenglon comes last to settle the order of rows sharing a folio. In the
    // summary, currencies without a group gather under an empty key, and the left join keeps
    // groups that tGrupos does not have.
    if (detalle) {
        r.sql = FilasTemp() + QStringLiteral(" ORDER BY t.NumeroDivisa, t.LugarEnRpt, t.Tipo, t.Folio, t.IdRenglon");
        return r;
    }
    // One line per currency group, side and concept, in pesos: a group's currencies are not
    // added up in their own units.
    r.sql = QStringLiteral("SELECT f.ClaveGrupo, MAX(g.Grupo) AS Grupo, f.Operacion, f.Concepto, SUM(f.ImpEntrada) AS "
                           "ImpEntrada, SUM(f.ImpSalida) AS ImpSalida FROM (") +
            FilasTemp(QStringLiteral(", COALESCE(d.ClaveGrupo, '') AS ClaveGrupo")) +
            QStringLiteral(") f LEFT JOIN tGrupos g ON g.ClaveGrupo = f.ClaveGrupo GROUP BY f.ClaveGrupo, f.Operacion, "
                           "f.Concepto ORDER BY f.ClaveGrupo, f.Operacion, f.Concepto");
    return r;
}

// The moment goes into the title and filters nothing: the stock is what tTempExist holds. In the
// summary, lots of 100 at 17 and 300 at 18 give a CotPromedio of 17.75.
Reporte DescribeExistencias(TdmMain &dm, bool detalle, const QDate &fecha, const QTime &hora)
{
    Reporte r;
    r.titulo = QStringLiteral("Existencias Actuales");
    r.archivo = detalle ? QStringLiteral("ExistDet.Rpt") : QStringLiteral("Existen.Rpt");
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                 {QStringLiteral("SimbMN"), dm.SimboloMN},
                 {QStringLiteral("Titulo"), QStringLiteral("EXISTENCIAS ACTUALES A LAS ") +
                                                hora.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" DEL ") +
                                                fecha.toString(QStringLiteral("dd/MM/yyyy")) +
                                                (detalle ? QStringLiteral(" (Detalle)") : QString())}};
    const QString base = QStringLiteral("FROM tTempExist x LEFT JOIN tDivisas d ON d.NumeroDivisa = x.NumeroDivisa "
                                        "WHERE x.NumEmp = ?");
    r.parametros = {dm.EmpresaActiva};
    if (detalle)
        r.sql = QStringLiteral("SELECT x.NumeroDivisa, d.Divisa, x.Tipo, x.Folio, x.Fecha, x.Hora, x.Cotizacion, "
                               "x.Cantidad, x.Cantidad * x.Cotizacion AS Importe ") +
                base + QStringLiteral(" ORDER BY x.NumeroDivisa, x.Fecha, x.Hora, x.Tipo, x.Folio");
    else
        r.sql = QStringLiteral("SELECT x.NumeroDivisa, MAX(d.Divisa) AS Divisa, COUNT(*) AS Lotes, SUM(x.Cantidad) AS "
                               "Cantidad, SUM(x.Cantidad * x.Cotizacion) AS Importe, SUM(x.Cantidad * x.Cotizacion) / "
                               "SUM(x.Cantidad) AS CotPromedio ") +
                base + QStringLiteral(" GROUP BY x.NumeroDivisa ORDER BY x.NumeroDivisa");
    return r;
}

Reporte DescribeCorteGral(TdmMain &dm, int clase, const Divisa &divisa, const QString &textoFecha)
{
    Reporte r;
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva}, {QStringLiteral("DiaOperaciones"), textoFecha}};
    r.parametros = {dm.EmpresaActiva, b(false)};
    const QString orden = QStringLiteral(" ORDER BY t.NumeroDivisa, t.LugarEnRpt, t.Tipo, t.Folio, t.IdRenglon");
    const QString grupo = QStringLiteral(
        ", CASE t.LugarEnRpt WHEN 0 THEN 'Saldos del cierre anterior' ELSE 'Movimientos del día' END AS Grupo");
    if (clase == 0) {
        r.archivo = QStringLiteral("DetGral.Rpt");
        r.titulo = QStringLiteral("Detalle General");
        r.sql = FilasTemp(grupo) + orden;
        return r;
    }
    r.titulo = QStringLiteral("Concentrado de Operaciones");
    r.valores.append({QStringLiteral("NombreDivisa"), divisa.nombre});
    // Number 0 takes its own template and no currency condition, so it covers the company's
    // uncancelled rows of every currency loaded.
    if (divisa.numero == 0) {
        r.archivo = QStringLiteral("DetGralMN.Rpt");
        r.sql = FilasTemp(grupo) + orden;
        return r;
    }
    r.archivo = QStringLiteral("DetGralDiv.Rpt");
    // The brackets keep the OR inside the AND chain; without them, related currencies would bring
    // in cancelled rows and other companies' rows. The number is bound twice, once per question
    // mark.
    r.sql = FilasTemp(grupo) + QStringLiteral(" AND (d.NumeroDivisa = ? OR d.DivisaRel = ?)") + orden;
    r.parametros << divisa.numero << divisa.numero;
    return r;
}

QString RechazoTextoFecha(const QString &texto, const QString &cual)
{
    const QString fecha = cual.isEmpty() ? QStringLiteral("Fecha") : QStringLiteral("Fecha ") + cual;
    // The slashes go first, so a field holding only its separators counts as blank. "31/02/2024"
    // passes this test, fails the next one and gets the "correcta" message.
    if (QString(texto).remove(u'/').trimmed().isEmpty())
        return QStringLiteral("Debe escribir una ") + fecha + QStringLiteral(".");
    if (!QDate::fromString(texto, QStringLiteral("dd/MM/yyyy")).isValid())
        return QStringLiteral("Debe escribir una ") + fecha + QStringLiteral(" correcta.");
    return {};
}

QString RechazoSinCierreAnterior(TdmMain &dm, const QDate &fecha)
{
    QDate anterior, siguiente;
    QString descripcion;
    dm.ChecaDiaNoLaboral(nullptr, anterior, fecha, siguiente, descripcion);
    // With the last close on the 10th, a date whose `anterior` is the 10th may be shown, and one
    // whose `anterior` is the 11th is refused. With no close yet, only dates after FechaIniOps are
    // refused.
    const bool sinCierre = dm.FechaUltCierre.isValid() ? anterior > dm.FechaUltCierre : fecha > dm.FechaIniOps;
    if (!sinCierre)
        return {};
    return QStringLiteral("No es posible mostrar la información porque\rno ha efectuado el cierre del día anterior (") +
           anterior.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(").");
}

// Tables already held are skipped and not noted, so an inner Retencion does not release those of
// an outer one. It stops at the first failure, keeping what it took until its destruction; callers
// must test ok() before touching the tables.
Retencion::Retencion(TdmMain &dm, const QStringList &tablas) : m_dm(dm)
{
    for (const QString &t : tablas) {
        if (dm.TieneTablaTrabajo(t))
            continue;
        if (!dm.TomaTablaTrabajo(t)) {
            m_ok = false;
            return;
        }
        m_tomadas << t;
    }
}

// Releases only what this object took, also after a partial failure or when an exception leaves
// the scope.
Retencion::~Retencion()
{
    for (const QString &t : m_tomadas)
        m_dm.LiberaTablaTrabajo(t);
}

bool Ejecuta(const Reporte &r, const QString &archivoPdf)
{
    return ImprimeListadoMain(r.archivo, r.titulo, r.valores, r.sql, r.parametros, archivoPdf);
}

} // namespace ReportesDia
