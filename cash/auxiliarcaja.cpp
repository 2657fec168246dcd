/*
 * Reads and marks the cashier's counted denominations and prepares their printed comparison with
 * the system's cut. PreparaRenglones fills tTempMovtos for one cashier and day, and Describe then
 * gives the query that reads those rows back, so the two must agree on what each column of an "A"
 * row means. The link between them is the work table alone: Describe returns text and parameters
 * and runs nothing itself. MarcaImpreso handles its own database errors, while the other functions
 * let them reach the caller.
 */
#include "cash/auxiliarcaja.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "platform/reportes/formatos.h"

#include <QDebug>
#include <QSqlQuery>

namespace AuxiliarCaja {

namespace {

const QString kAuxCaja = QStringLiteral("tAuxCaja");

// Dates and booleans go through the storage conversion before they are bound, so that they compare
// equal to what the table holds.
QVariant v(const QVariant &valor)
{
    return db::toStorageUntyped(valor);
}

} // namespace

std::optional<Denominacion> BuscaDenominacion(TdmMain &dm, int divisa, int numero)
{
    // Stays empty unless the query finds a row, which is how the caller learns that the number is
    // missing.
    std::optional<Denominacion> d;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Denominacion, Paquete FROM tDenomin WHERE NumeroDivisa = ? AND NumDenomin = ?"),
        {divisa, numero},
        [&](const QSqlQuery &q) {
            d = Denominacion{numero, q.value(0).toDouble(),
                             db::fromStorage(db::FieldType::Boolean, q.value(1)).toBool()};
        },
        QStringLiteral("tDenomin"));
    return d;
}

QString DescBillPaq(double valor, bool paquete)
{
    return (paquete ? QStringLiteral("Paquete de ") : QStringLiteral("Billete de ")) +
           formatos::numero(valor, QStringLiteral("#,##0.00"));
}

int SiguienteNumero(TdmMain &dm, const QString &cajero, const QDate &fecha, int divisa)
{
    // MAX gives NULL when nothing is counted yet, which toInt turns into 0, so the first number is
    // 1. With rows 1, 2 and 3 the result is 4.
    return dm.dbMain()
               .scalar(QStringLiteral("SELECT MAX(NumDenomin) FROM tAuxCaja WHERE ClaveEmp = ? AND Fecha = ? AND "
                                      "NumeroDivisa = ?"),
                       {cajero, v(fecha), divisa}, kAuxCaja)
               .toInt() +
           1;
}

bool HayConteo(TdmMain &dm, const QString &cajero, const QDate &fecha)
{
    // One row is enough to answer, hence LIMIT 1; a null scalar means that no row matched.
    return !dm.dbMain()
                .scalar(
                    QStringLiteral("SELECT 1 FROM tAuxCaja WHERE NumEmp = ? AND ClaveEmp = ? AND Fecha = ? LIMIT 1"),
                    {dm.EmpresaActiva, cajero, v(fecha)}, kAuxCaja)
                .isNull();
}

void PreparaRenglones(TdmMain &dm, const QString &cajero, const QDate &fecha, bool conCorte,
                      const std::function<void(const QString &)> &progreso)
{
    const db::Database db = dm.dbMain();
    progreso(QStringLiteral("Agregando Auxiliar..."));
    // Folio carries the denomination number and Cotizacion its face value; Describe joins and
    // multiplies on exactly these columns. The LEFT JOIN keeps a counted row whose denomination
    // has left the catalogue, valued at 0 instead of dropped. The first two parameters fill the
    // inserted company and cashier, the last three choose the rows.
    db.exec(QStringLiteral("INSERT INTO tTempMovtos (NumEmp, NumeroDivisa, Tipo, Folio, Cantidad, Cotizacion, Fecha, "
                           "ClaveEmp) SELECT ?, a.NumeroDivisa, 'A', a.NumDenomin, COALESCE(a.Cantidad, 0), "
                           "COALESCE(d.Denominacion, 0), a.Fecha, ? FROM tAuxCaja a LEFT JOIN tDenomin d ON "
                           "d.NumeroDivisa = a.NumeroDivisa AND d.NumDenomin = a.NumDenomin WHERE a.NumEmp = ? AND "
                           "a.ClaveEmp = ? AND a.Fecha = ? ORDER BY a.NumeroDivisa, a.NumDenomin"),
            {dm.EmpresaActiva, cajero, dm.EmpresaActiva, cajero, v(fecha)}, QStringLiteral("tTempMovtos"));
    if (!conCorte)
        return;
    // Every currency, cheque accounts and modules too; the report sets each beside its count.
    struct Divisa
    {
        int numero;
        QString nombre, grupo;
        bool bancos;
    };
    // The currencies are collected first, so that their query has finished before
    // CargaReporteCajero runs for each one.
    QList<Divisa> divisas;
    db.forEach(
        QStringLiteral("SELECT NumeroDivisa, Divisa, ClaveGrupo, Bancos FROM tDivisas ORDER BY NumeroDivisa"), {},
        [&](const QSqlQuery &q) {
            divisas.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                            db::fromStorage(db::FieldType::Boolean, q.value(3)).toBool()});
        },
        QStringLiteral("tDivisas"));
    for (const Divisa &d : divisas) {
        progreso(QStringLiteral("Buscando operaciones de: ") + d.nombre + QStringLiteral("..."));
        dm.CargaReporteCajero(d.numero, cajero, fecha, d.grupo, false, false, d.bancos, false);
    }
}

// Diferencia is signed so that a plain sum per currency gives counted minus expected: 5 bills of
// 200 add 1,000, a system row of 950 adds -950, and the total of 50 is what the drawer holds over
// the cut. Paquete is joined for "A" rows alone, because in other rows Folio is not a denomination
// number.
ReporteCajero::Reporte Describe(TdmMain &dm, const QString &cajero, const QString &nombre, const QDate &fecha,
                                bool conCorte)
{
    ReporteCajero::Reporte r;
    r.archivo = QStringLiteral("AuxCaja.Rpt");
    r.titulo = QStringLiteral("Auxiliar Físico");
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                 {QStringLiteral("Titulo"), QStringLiteral("AUXILIAR DEL CAJERO: ") + nombre +
                                                QStringLiteral(" DEL DIA ") +
                                                fecha.toString(QStringLiteral("dd/MM/yyyy"))},
                 {QStringLiteral("ShowCorte"), conCorte},
                 {QStringLiteral("EmpleadoImpr"), dm.NombreEmpActual}};
    // Per currency the counted rows first; what was counted and what the system expects side
    // by side, so the template only adds them up.
    r.sql = QStringLiteral(
        "SELECT t.NumeroDivisa, t.Tipo, t.Folio, t.Cantidad, t.Cotizacion, t.Concepto, d.Divisa, "
        "CASE WHEN t.Tipo = 'A' THEN 1 ELSE 0 END AS EsConteo, "
        "CASE WHEN t.Tipo = 'A' THEN t.Cantidad * t.Cotizacion ELSE 0 END AS Contado, "
        "CASE WHEN t.Tipo = 'A' THEN 0 ELSE t.Cantidad END AS Sistema, "
        "CASE WHEN t.Tipo = 'A' THEN t.Cantidad * t.Cotizacion ELSE -t.Cantidad END AS Diferencia, "
        "n.Paquete FROM tTempMovtos t LEFT JOIN tDivisas d ON d.NumeroDivisa = t.NumeroDivisa "
        "LEFT JOIN tDenomin n ON t.Tipo = 'A' AND n.NumeroDivisa = t.NumeroDivisa AND n.NumDenomin = t.Folio "
        "WHERE t.NumEmp = ? AND t.ClaveEmp = ? "
        "ORDER BY t.NumeroDivisa, CASE WHEN t.Tipo = 'A' THEN 0 ELSE 1 END, t.IdRenglon");
    // In the order of the two marks in the WHERE. The day is not among them, so the work table
    // must hold this cashier's rows for a single day when the report runs.
    r.parametros = {dm.EmpresaActiva, cajero};
    return r;
}

// One statement covers all the currencies of the day. True means that the statement ran, not that
// it found rows to mark.
bool MarcaImpreso(TdmMain &dm, const QString &cajero, const QDate &fecha, bool impreso)
{
    try {
        dm.dbMain().exec(QStringLiteral("UPDATE tAuxCaja SET Impreso = ? WHERE ClaveEmp = ? AND Fecha = ?"),
                         {v(impreso), cajero, v(fecha)}, kAuxCaja);
        return true;
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se pudo" << (impreso ? "marcar impreso" : "liberar") << "el corte de" << cajero
                             << "del" << fecha.toString(Qt::ISODate) << ":" << e.message();
        // Logged before the error box is shown, so the record does not wait for the user to close
        // it.
        dm.GrabaError(e.message(), QStringLiteral("UPDATE tAuxCaja SET Impreso"));
        dm.MuestraErrorBD(e, kAuxCaja);
        return false;
    }
}

QString SoloAccesoTotal()
{
    // The escape is only the \r that breaks the line; the second line begins with "están".
    return QStringLiteral("Solo las Personas con Nivel Acceso Total\restán autorizadas a Liberar el Corte.");
}

} // namespace AuxiliarCaja
