/*
 * Loads the trades of a date range into the work table tTempMovtos, keeps a row of rates per
 * traded currency in tTempCotiz, and describes the printed job that joins both. ObtenInformacion
 * comes first, since it takes the work table and fills the two tables. Cotizaciones and
 * GrabaCotizacion then read and write the rates, RevisaCotizaciones judges them, and the query set
 * up by Arma finds them in the database when the job runs. The state lives in those tables, not in
 * this namespace. No path of ObtenInformacion lets the work table go, so the sequence has to end
 * with LiberaOperaciones.
 */
#include "compliance/reports/estadisticacnbv.h"

#include "common/dialogservice.h"
#include "compliance/lists/evidencialistas.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "customers/apoyolistados.h"

#include <QSqlQuery>

namespace EstadisticaCNBV {

namespace {

const QString kTempMovtos = QStringLiteral("tTempMovtos");
const QString kTempCotiz = QStringLiteral("tTempCotiz");

// An empty rate becomes a null QVariant, which is bound as SQL NULL. A typed 0 stays 0, so "not
// typed" and "zero" remain distinct in tTempCotiz.
QVariant opcional(std::optional<double> v)
{
    return v ? QVariant(*v) : QVariant();
}

} // namespace

QList<Divisa> Divisas(TdmMain &dm)
{
    QList<Divisa> r;
    // One converted value serves the four placeholders. A currency with NULL in one of the flags
    // fails the comparison and is left out.
    const QVariant no = db::toStorageUntyped(false);
    dm.dbMain().forEach(
        QStringLiteral("SELECT NumeroDivisa, Divisa FROM tDivisas WHERE Directo = ? AND Pagare = ? AND Bancos = ? AND "
                       "Modulo = ? ORDER BY NumeroDivisa"),
        {no, no, no, no},
        [&](const QSqlQuery &q) {
            r.append({q.value(0).toInt(), q.value(1).toString()});
        },
        QStringLiteral("tDivisas"));
    return r;
}

void VaciaCotizaciones(TdmMain &dm)
{
    dm.dbMain().exec(QStringLiteral("DELETE FROM tTempCotiz"), {}, kTempCotiz);
}

Resultado ObtenInformacion(TdmMain &dm, const QDate &primero, const QDate &ultimo, const Carga &carga)
{
    const Carga cargaDm = [&dm](int divisa, const QDate &p, const QDate &u) {
        return dm.CargaOperacionesPeriodo(divisa, QString(), p, u, QString(), false, true, true);
    };
    // An empty std::function tests false and selects the data module's load. Both operands are
    // const lvalues of the same type, so the reference binds without a copy.
    const Carga &cargaDivisa = carga ? carga : cargaDm;
    apoyolistados::progreso(dm, QStringLiteral("Preparando Información..."));
    // Taken before the deletes below: clearing first would wipe rows that another computer is
    // still using.
    if (!dm.TomaTablaTrabajo(kTempMovtos)) {
        apoyolistados::cierraProgreso(dm);
        DialogService::actual().mensaje(QStringLiteral("Otra Persona no permite utilizar\resta opción por el "
                                                       "momento.\r\rDeberá intentarlo mas tarde."),
                                        TipoMensaje::Advertencia);
        return Resultado::Ocupada;
    }
    bool completa = true;
    try {
        dm.dbMain().exec(QStringLiteral("DELETE FROM tTempMovtos"), {}, kTempMovtos);
        // A second load starts a fresh list: rates typed for the earlier range do not carry over.
        VaciaCotizaciones(dm);
        for (const Divisa &d : Divisas(dm)) {
            apoyolistados::progreso(dm, QStringLiteral("Buscando operaciones de: ") + d.nombre + QStringLiteral("..."));
            // A 2 marks the run as incomplete without stopping it, and no later result clears the
            // mark. With results 1, 2 and 0 for three currencies, the first is listed, the other
            // two are not, and the outcome is Incompleta.
            const int r = cargaDivisa(d.numero, primero, ultimo);
            if (r == 2)
                completa = false;
            else if (r == 1)
                dm.dbMain().exec(QStringLiteral("INSERT INTO tTempCotiz (NumeroDivisa) VALUES (?)"), {d.numero},
                                 kTempCotiz);
        }
    } catch (...) {
        // Closes the progress display before the error travels on; the caller still has the work
        // table to release.
        apoyolistados::cierraProgreso(dm);
        throw;
    }
    apoyolistados::cierraProgreso(dm);
    // What was loaded before or after the failing currency stays in both tables; the result is
    // what tells the caller that they are partial.
    if (!completa) {
        DialogService::actual().mensaje(
            QStringLiteral("No fué posible obtener la Consulta,\res probable que la base de "
                           "datos se encuentre ocupada.\rPor favor intentelo mas tarde."),
            TipoMensaje::Advertencia);
        return Resultado::Incompleta;
    }
    return Resultado::Hecha;
}

void LiberaOperaciones(TdmMain &dm)
{
    dm.LiberaTablaTrabajo(kTempMovtos);
}

QList<Cotizacion> Cotizaciones(TdmMain &dm)
{
    QList<Cotizacion> r;
    dm.dbMain().forEach(
        QStringLiteral("SELECT t.NumeroDivisa, d.Divisa, t.CotizCompra, t.CotizVenta FROM tTempCotiz t LEFT JOIN "
                       "tDivisas d ON d.NumeroDivisa = t.NumeroDivisa ORDER BY t.NumeroDivisa"),
        {},
        [&](const QSqlQuery &q) {
            Cotizacion c;
            c.numeroDivisa = q.value(0).toInt();
            c.divisa = q.value(1).toString();
            if (!q.value(2).isNull())
                c.compra = q.value(2).toDouble();
            if (!q.value(3).isNull())
                c.venta = q.value(3).toDouble();
            r << c;
        },
        kTempCotiz);
    return r;
}

void GrabaCotizacion(TdmMain &dm, int numeroDivisa, std::optional<double> compra, std::optional<double> venta)
{
    // Both columns are overwritten, so a caller changing one rate must pass the other as well: an
    // empty optional erases the stored value.
    dm.dbMain().exec(QStringLiteral("UPDATE tTempCotiz SET CotizCompra = ?, CotizVenta = ? WHERE NumeroDivisa = ?"),
                     {opcional(compra), opcional(venta), numeroDivisa}, kTempCotiz);
}

QString RevisaCotizaciones(const QList<Cotizacion> &cotizaciones)
{
    if (cotizaciones.isEmpty())
        return QStringLiteral("No se encontraron Divisas Operadas en el Período.\r\rAsegúrese de generar la "
                              "Información correcatemente.");
    // Presence is tested before the value is dereferenced. A purchase rate of 17.05 with an empty
    // or zero sale rate is refused.
    for (const Cotizacion &c : cotizaciones)
        if (!c.compra || !c.venta || *c.compra <= 0 || *c.venta <= 0)
            return QStringLiteral("Debe registrar los Tipos de Cambio\rde todas las Divisas Operadas\ren el Período.");
    return {};
}

ListadosUIF::Trabajo Arma(TdmMain &dm, const QString &empresa, const QString &primero, const QString &ultimo)
{
    using EvidenciaListas::Formula;
    ListadosUIF::Trabajo t;
    t.plantilla = QStringLiteral("CuestCnbv.Rpt");
    t.tituloVentana = QStringLiteral("Estadística");
    t.formulas = {Formula(QStringLiteral("Empresa"), empresa),
                  Formula(QStringLiteral("Titulo"),
                          QStringLiteral("INFORMACIÓN ESTADÍSTICA DEL ") + primero + QStringLiteral(" AL ") + ultimo)};
    // The conditions on m belong to the join, not to a WHERE, so a listed currency without
    // matching trades still gives a row with zeros. CASE without ELSE yields NULL, which COUNT and
    // SUM skip. Two 'C' rows of 100 and 50 at a CotizCompra of 17 give NumCompras 2, MontoCompras
    // 150 and PesosCompras 2550.
    t.consulta = QStringLiteral(
        "SELECT t.NumeroDivisa, d.Divisa, t.CotizCompra, t.CotizVenta, COUNT(CASE WHEN m.Tipo = 'C' THEN 1 END) AS "
        "NumCompras, COALESCE(SUM(CASE WHEN m.Tipo = 'C' THEN m.Cantidad END), 0) AS MontoCompras, "
        "COALESCE(SUM(CASE WHEN m.Tipo = 'C' THEN m.Cantidad END), 0) * t.CotizCompra AS PesosCompras, COUNT(CASE "
        "WHEN m.Tipo = 'V' THEN 1 END) AS NumVentas, COALESCE(SUM(CASE WHEN m.Tipo = 'V' THEN m.Cantidad END), 0) AS "
        "MontoVentas, COALESCE(SUM(CASE WHEN m.Tipo = 'V' THEN m.Cantidad END), 0) * t.CotizVenta AS PesosVentas "
        "FROM tTempCotiz t LEFT JOIN tDivisas d ON d.NumeroDivisa = t.NumeroDivisa LEFT JOIN tTempMovtos m ON "
        "m.NumeroDivisa = t.NumeroDivisa AND m.NumEmp = ? AND m.Cancelado = ? GROUP BY t.NumeroDivisa, d.Divisa, "
        "t.CotizCompra, t.CotizVenta ORDER BY t.NumeroDivisa");
    // Same order as the placeholders: m.NumEmp, then m.Cancelado.
    t.parametros = {dm.EmpresaActiva, db::toStorageUntyped(false)};
    return t;
}

} // namespace EstadisticaCNBV
