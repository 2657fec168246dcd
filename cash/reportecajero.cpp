/*
 * Builds and prints the cashier reports in two phases over the shared table tTempMovtos. Prepara
 * loads the rows cashier by cashier and currency by currency, then Describe composes the template,
 * titles and statement that read them back, and Ejecuta or ImprimeEnRecibo prints that
 * description. A TablaReporte has to be alive and ok() from before Prepara until the printing
 * ends, since both phases depend on the same rows. The date checks come before all this: an empty
 * text or an empty optional means there is no objection.
 */
#include "cash/reportecajero.h"

#include "cash/fechaoperacion.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "dayclose/reportesdia.h"
#include "platform/reportes/componentereporte.h"
#include "till/recibos.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace ReporteCajero {

namespace {

const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");
const QString kTempMovtos = QStringLiteral("tTempMovtos");

struct Divisa
{
    int numero = 0;
    QString nombre, grupo;
    bool bancos = false;
};

// The currencies a report walks, in key order: every one for the detailed report, only the
// cash currencies for the others.
QList<Divisa> divisas(TdmMain &dm, bool todas)
{
    QList<Divisa> r;
    // The WHERE clause and its two bound values depend on the same flag, so that placeholders and
    // values agree: two of each for the cash currencies, none of either for the full list.
    dm.dbMain().forEach(
        QStringLiteral("SELECT NumeroDivisa, Divisa, ClaveGrupo, Bancos FROM tDivisas%1 ORDER BY NumeroDivisa")
            .arg(todas ? QString() : QStringLiteral(" WHERE Bancos = ? AND Modulo = ?")),
        todas ? QVariantList{} : QVariantList{db::toStorageUntyped(false), db::toStorageUntyped(false)},
        [&](const QSqlQuery &q) {
            // Bancos is converted with db::fromStorage, the counterpart of the
            // db::toStorageUntyped used for the bound values above. The order of the braces
            // follows the field order of Divisa.
            r.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                      db::fromStorage(db::FieldType::Boolean, q.value(3)).toBool()});
        },
        QStringLiteral("tDivisas"));
    return r;
}

} // namespace

QList<Cajero> Cajeros(TdmMain &dm)
{
    QList<Cajero> r;
    for (const ReportesDia::Empleado &e : ReportesDia::Empleados(dm))
        r.append({e.clave, e.nombre});
    return r;
}

QString SinCajeros()
{
    return QStringLiteral("No se encuentra ninguna Clave habilitada\rpara mostrar Cortes.\r\rRecuerde que las Claves "
                          "con Nivel \"Solo Consulta\"\rno pueden ser utilizadas en esta ventana.");
}

QString RechazoTextoFecha(const QString &texto)
{
    return ReportesDia::RechazoTextoFecha(texto);
}

QString RechazoCierreAnterior(TdmMain &dm, const QDate &fecha)
{
    const FechaOperacion::Fechas f = FechaOperacion::DameFechas(dm);
    QDate anterior, siguiente;
    QString descripcion;
    // Called here just for `anterior`, the working day before `fecha`. The returned flag and the
    // other two outputs are ignored; RevisaDiaNoLaboral is the one that uses them.
    dm.ChecaDiaNoLaboral(nullptr, anterior, fecha, siguiente, descripcion);
    // True when the previous working day is still open. With a last close of 04/03, a report of
    // 05/03 has 04/03 before it and passes, while one of 06/03 has 05/03 before it and is refused.
    // When no close exists yet, dates up to the start of operations pass and later ones are
    // refused.
    const bool abierto = f.ultCierre.isValid() ? anterior > f.ultCierre : fecha > f.inicio;
    if (!abierto)
        return {};
    return QStringLiteral("No es posible mostrar la información porque\rno ha efectuado el cierre del día anterior (") +
           anterior.toString(kFormatoFecha) + QStringLiteral(").");
}

std::optional<DiaNoLaboral> RevisaDiaNoLaboral(TdmMain &dm, const QDate &fecha)
{
    QDate anterior, siguiente;
    QString descripcion;
    // A true answer means `fecha` is not a working day; only then are `siguiente` and
    // `descripcion` used for the notice.
    if (!dm.ChecaDiaNoLaboral(nullptr, anterior, fecha, siguiente, descripcion))
        return std::nullopt;
    return DiaNoLaboral{siguiente, QStringLiteral("La fecha seleccionada es un día no laborable,\r\r") + descripcion +
                                       QStringLiteral("\r\rLa fecha sugerida es el siguiente día disponible.")};
}

// Takes the table first and empties it second, so the emptying never touches rows another computer
// is using. When the table is not obtained, m_ok keeps its initial false.
TablaReporte::TablaReporte(TdmMain &dm) : m_dm(dm)
{
    if (!dm.TomaTablaTrabajo(kTempMovtos))
        return;
    // BorraTempMovtos answers true on failure, hence the negation. In that case the table is given
    // back at once, because the destructor releases nothing while m_ok is false.
    m_ok = !dm.BorraTempMovtos();
    if (!m_ok)
        dm.LiberaTablaTrabajo(kTempMovtos);
}

TablaReporte::~TablaReporte()
{
    // m_ok doubles as the mark of ownership: when it is false the table was either never taken or
    // already released by the constructor, and a second release must not happen.
    if (m_ok)
        m_dm.LiberaTablaTrabajo(kTempMovtos);
}

Resultado Prepara(TdmMain &dm, Clase clase, const QString &cajero, const QDate &fecha,
                  const std::function<void(const QString &)> &progreso)
{
    const bool detalle = clase == Clase::Detalle;
    const QList<Divisa> lista = divisas(dm, detalle);
    // The single-cashier reports become a list of one, so the same loop serves every class. The
    // name is left empty there because the loop reads just the key.
    QList<Cajero> cajeros;
    if (clase == Clase::Consolidado)
        cajeros = Cajeros(dm);
    else
        cajeros.append({cajero, {}});
    bool hay = false;
    for (const Cajero &c : cajeros) {
        if (clase == Clase::Consolidado)
            progreso(QStringLiteral("Buscando operaciones de: ") + c.clave + QStringLiteral("..."));
        for (const Divisa &d : lista) {
            progreso(clase == Clase::Consolidado
                         ? QStringLiteral("Buscando operaciones de: ") + c.clave + QStringLiteral(" en: ") + d.nombre +
                               QStringLiteral("...")
                         : QStringLiteral("Buscando operaciones de: ") + d.nombre + QStringLiteral("..."));
            // The answer is a code: 2 means a busy table and ends the whole preparation, 1 means
            // rows were found, and anything else counts as nothing for this currency. The call is
            // made before `hay` is updated, so an earlier find never skips a later currency:
            // answers 0, 1, 0 still load all three and give Listo.
            const int r = dm.CargaReporteCajero(d.numero, c.clave, fecha, d.grupo, false, false, d.bancos, detalle);
            if (r == 2)
                return Resultado::Ocupada;
            hay = hay || r == 1;
        }
    }
    return hay ? Resultado::Listo : Resultado::SinOperaciones;
}

QString SinOperaciones(Clase clase, const QString &nombre)
{
    if (clase == Clase::Consolidado)
        return QStringLiteral("No existen operaciones. ");
    return QStringLiteral("No existen operaciones registradas por: ") + nombre;
}

Reporte Describe(TdmMain &dm, Clase clase, const Cajero &cajero, const QDate &fecha)
{
    const QString dia = fecha.toString(kFormatoFecha);
    Reporte r;
    r.valores.append({QStringLiteral("Empresa"), dm.NombreEmpresaActiva});
    QString titulo;
    // Summary and receipt share title and template. ImprimeEnRecibo does not read `archivo`, so
    // for the receipt the template matters only if the description is given to Ejecuta.
    switch (clase) {
    case Clase::Resumen:
    case Clase::Recibo:
        r.archivo = QStringLiteral("RepCajer.Rpt");
        titulo = QStringLiteral("REPORTE DEL CAJERO: ") + cajero.nombre + QStringLiteral(" DEL DIA ") + dia;
        break;
    case Clase::Detalle:
        r.archivo = QStringLiteral("RepCajerDet.Rpt");
        titulo = QStringLiteral("REPORTE DEL CAJERO ") + cajero.nombre + QStringLiteral(" DEL DIA ") + dia;
        break;
    case Clase::Consolidado:
        r.archivo = QStringLiteral("RepCajas.Rpt");
        titulo = QStringLiteral("REPORTE CONSOLIDADO DE CAJAS DEL DIA ") + dia;
        break;
    }
    r.valores.append({QStringLiteral("Titulo"), titulo});
    r.titulo = clase == Clase::Consolidado ? QStringLiteral("Reporte de Cajas") : QStringLiteral("Reporte de Cajero");
    // The rows of the one cashier (of every cashier, grouped, for the consolidated report),
    // currency by currency in the order they were built.
    const QString columnas = QStringLiteral(
        "SELECT t.NumeroDivisa, t.Tipo, t.Folio, t.Cotizacion, t.Cantidad, t.Fecha, t.Hora, t.Concepto, t.ClaveEmp, "
        "t.ClaveCliente, t.Impreso, d.Divisa, d.Simbolo, e.Nombre AS NombreEmp FROM tTempMovtos t "
        "LEFT JOIN tDivisas d ON d.NumeroDivisa = t.NumeroDivisa LEFT JOIN tEmps e ON e.ClaveEmp = t.ClaveEmp "
        "WHERE t.NumEmp = ?");
    // Bound values follow the order of the placeholders: the company first, then the cashier's key
    // where the statement asks for it. The LEFT JOINs above keep a movement whose currency or
    // employee is not in its catalogue, with nulls in the joined columns.
    r.parametros = {dm.EmpresaActiva};
    if (clase == Clase::Consolidado) {
        // Without the cashier filter, ClaveEmp has to lead the order so that each cashier's rows
        // come out together; IdRenglon then keeps the order inside each currency.
        r.sql = columnas + QStringLiteral(" ORDER BY t.ClaveEmp, t.NumeroDivisa, t.IdRenglon");
    } else {
        r.sql = columnas + QStringLiteral(" AND t.ClaveEmp = ? ORDER BY t.NumeroDivisa, t.IdRenglon");
        r.parametros.append(cajero.clave);
    }
    return r;
}

bool Ejecuta(TdmMain &dm, const Reporte &r, bool impresora, const QString &archivoPdf)
{
    // A copy of the configuration, so that switching the output to the printer lasts for this run
    // only.
    ComponenteReporte::Configuracion config = *ComponenteReporte::configuracion(QStringLiteral("rptMain"));
    if (impresora)
        config.salida = ComponenteReporte::Salida::Impresora;
    ComponenteReporte rpt(config);
    rpt.setReportName(r.archivo);
    for (const auto &[nombre, valor] : r.valores)
        rpt.ponValor(nombre, valor);
    rpt.setTitulo(r.titulo);
    rpt.setArchivoPdf(archivoPdf);
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm.RutaBaseDatos;
    carpetas.aplicacion = dm.RutaAplicacion;
    SqlRowSource filas(dm.dbMain().qt(), r.sql, r.parametros);
    const bool hecho = rpt.ejecuta(filas, carpetas, dm.Pref.PausaShowRpt);
    rpt.limpiaValores();
    return hecho;
}

bool ImprimeEnRecibo(TdmMain &dm, const Reporte &r)
{
    ImpresoraRecibos::Comprobante c;
    c.numero = 18;
    c.porOmision = QStringLiteral("RCAJA100.RPT");
    c.titulo = r.titulo;
    c.valores = r.valores;
    dm.dbMain().forEach(
        r.sql, r.parametros,
        [&](const QSqlQuery &q) {
            QVariantMap fila;
            const QSqlRecord registro = q.record();
            // Each row becomes a map keyed by column name, so the names in the statement must be
            // distinct or a later column would replace an earlier one. This is why Describe gives
            // the employee's name the alias NombreEmp.
            for (int i = 0; i < registro.count(); ++i)
                fila.insert(registro.fieldName(i), q.value(i));
            c.filas.append(fila);
        },
        kTempMovtos);
    return ImpresoraRecibos::enUso().ImprimeComprobante(dm, c);
}

} // namespace ReporteCajero
