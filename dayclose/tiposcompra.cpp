/*
 * Feeds a chart of purchase rates in two stages over the work table tTempMovtos. Reune empties and
 * refills the table for one currency and range. Puntos reads the chart's points from it, and
 * Describe builds a report that carries the same query and bound values. Both need an earlier
 * Reune for the same currency and dates, with nothing else refilling the table in between.
 */
#include "dayclose/tiposcompra.h"

#include "core/datamain.h"
#include "core/db/fieldtype.h"

#include <QSqlQuery>

namespace TiposCompra {

namespace {

// Bound values: company, currency, first and last day, and False for the cancelled rows other
// reports copy into the same table.
const QString kPuntos = QStringLiteral(
    "SELECT DISTINCT NumEmp, Tipo, NumeroDivisa, Fecha, Cotizacion FROM tTempMovtos WHERE NumEmp = ? AND Tipo = 'C' "
    "AND NumeroDivisa = ? AND Fecha >= ? AND Fecha <= ? AND Cancelado = ? ORDER BY Fecha, Cotizacion");

QVariantList parametros(TdmMain &dm, int divisa, const QDate &inicio, const QDate &fin)
{
    // The order must follow the placeholders of kPuntos; dates and the boolean go in storage form
    // to compare equal to stored values.
    return {dm.EmpresaActiva, divisa, db::toStorageUntyped(inicio), db::toStorageUntyped(fin),
            db::toStorageUntyped(false)};
}

} // namespace

QList<ReportesDia::Divisa> Divisas(TdmMain &dm)
{
    QList<ReportesDia::Divisa> r;
    // One stored False serves the three flag conditions of the query: Directo, Modulo and
    // EsProducto.
    const QVariant no = db::toStorageUntyped(false);
    dm.dbMain().forEach(
        QStringLiteral("SELECT NumeroDivisa, Divisa, ClaveInterna FROM tDivisas WHERE Directo = ? AND ClaveGrupo <> ? "
                       "AND Modulo = ? AND EsProducto = ? ORDER BY NumeroDivisa"),
        {no, QStringLiteral("1003"), no, no},
        [&](const QSqlQuery &q) { r.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()}); },
        QStringLiteral("tDivisas"));
    return r;
}

Reunion Reune(TdmMain &dm, const ReportesDia::Divisa &divisa, const QDate &inicio, const QDate &fin,
              const std::function<void(const QString &)> &progreso)
{
    const ReportesDia::Retencion tabla(dm, {QStringLiteral("tTempMovtos")});
    // Checked before the DELETE, so rows that another computer is using are not wiped.
    if (!tabla.ok())
        return Reunion::Ocupada;
    dm.dbMain().exec(QStringLiteral("DELETE FROM tTempMovtos"), {}, QStringLiteral("tTempMovtos"));
    progreso(QStringLiteral("Buscando operaciones de: ") + divisa.nombre + QStringLiteral("..."));
    const int r = dm.CargaOperacionesPeriodo(divisa.numero, QString(), inicio, fin, QString(), false, true, true);
    // Every result but 2 becomes Hecha, so Hecha does not promise that Puntos will find rows.
    return r == 2 ? Reunion::Fallo : Reunion::Hecha;
}

QList<Punto> Puntos(TdmMain &dm, int divisa, const QDate &inicio, const QDate &fin)
{
    QList<Punto> r;
    dm.dbMain().forEach(
        kPuntos, parametros(dm, divisa, inicio, fin),
        [&](const QSqlQuery &q) {
            // Columns 3 and 4 of kPuntos are Fecha and Cotizacion; reordering its SELECT breaks
            // this reading.
            r.append({db::fromStorage(db::FieldType::Date, q.value(3)).toDate(), q.value(4).toDouble()});
        },
        QStringLiteral("tTempMovtos"));
    return r;
}

QString Titulo(const QString &nombreDivisa, const ReportesPeriodo::Periodo &p)
{
    return QStringLiteral("HISTORIAL DE TIPOS DE CAMBIO DE COMPRA DE ") + nombreDivisa.toUpper() +
           QStringLiteral(",  DEL ") + p.textoInicio + QStringLiteral(" AL ") + p.textoFin;
}

ReportesDia::Reporte Describe(TdmMain &dm, const ReportesDia::Divisa &divisa, const ReportesPeriodo::Periodo &p)
{
    ReportesDia::Reporte r;
    r.archivo = QStringLiteral("GrafTiposComp.Rpt");
    r.titulo = QStringLiteral("Gráfica de Tipos de Cambio de Compra");
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                 {QStringLiteral("Titulo"), Titulo(divisa.nombre, p)}};
    // Sharing the SQL and parameters with Puntos keeps the printed report on the same rows as the
    // chart.
    r.sql = kPuntos;
    r.parametros = parametros(dm, divisa.numero, p.inicio, p.fin);
    return r;
}

} // namespace TiposCompra
