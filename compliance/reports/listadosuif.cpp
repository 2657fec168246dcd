/*
 * Builds and prints the lists of unusual, reported, relevant and worrying operations of the active
 * company. Arma turns the kind of list and the period into a Trabajo, which carries the template,
 * the titles, the header values, the SQL text and its bound values. TieneFilas and Imprime both
 * run that same query, so the check for rows and the printed report use the same conditions.
 * Muestra ties the three together and builds the job a second time when the user accepts a blank
 * report. Nothing is kept between calls.
 */
#include "compliance/reports/listadosuif.h"

#include "common/dialogservice.h"
#include "compliance/lists/evidencialistas.h"
#include "core/datamain.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/rowsource.h"

namespace ListadosUIF {

namespace {

using EvidenciaListas::Formula;

QString fecha(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The date as the selection text writes it, without leading zeros: 5 March 2024 gives "Date( 2024,
// 3, 5)".
QString fechaFormula(const QDate &d)
{
    return QStringLiteral("Date( %1, %2, %3)").arg(d.year()).arg(d.month()).arg(d.day());
}

// The full name as an SQL expression; the query around it must alias tCliente as c. COALESCE is
// needed because joining text to NULL yields NULL and would lose the whole name. The blank goes in
// only before a surname that has text: Ana, no first surname, Ruiz gives "Ana Ruiz". A row without
// a customer gets an empty name.
const QString kNombre = QStringLiteral(
    "COALESCE(c.Nombre, '') || CASE WHEN COALESCE(c.ApellidoPaterno, '') <> '' THEN ' ' || c.ApellidoPaterno ELSE "
    "'' END || CASE WHEN COALESCE(c.ApellidoMaterno, '') <> '' THEN ' ' || c.ApellidoMaterno ELSE '' END");

} // namespace

Trabajo Arma(TdmMain &dm, Listado listado, const ArchivosUIF::Periodo &p, bool enBlanco)
{
    Trabajo t;
    // The common header values come first; the cases and the closing lines append to this list and
    // must not replace it.
    t.formulas = EvidenciaListas::FormulasEncabezado(dm);
    const QString rango = fecha(p.primero) + QStringLiteral(" AL ") + fecha(p.ultimo);
    t.seleccion = QStringLiteral("{trelevan.NumEmp} = ") + QString::number(dm.EmpresaActiva) +
                  QStringLiteral(" And {trelevan.Fecha} >= ") + fechaFormula(p.primero) +
                  QStringLiteral(" And {trelevan.Fecha} <= ") + fechaFormula(p.ultimo);
    // Bound by position: company, first day, last day, in the order of the marks in `periodo`. A
    // condition added later with its own marks must append its values in the same order.
    t.parametros = {dm.EmpresaActiva, p.primero.toString(Qt::ISODate), p.ultimo.toString(Qt::ISODate)};
    // The closing blank lets each case append its own "AND ..." directly.
    const QString periodo = QStringLiteral(" WHERE r.NumEmp = ? AND r.Fecha >= ? AND r.Fecha <= ? ");
    QString titulo, vacio;
    switch (listado) {
    case Listado::Inusuales:
    case Listado::InusualesReportadas: {
        const bool reportadas = listado == Listado::InusualesReportadas;
        t.plantilla = QStringLiteral("OpsInusu.Rpt");
        t.tituloVentana = reportadas ? QStringLiteral("Operaciones Inusuales a Reportar")
                                     : QStringLiteral("Posibles Operaciones Inusuales");
        titulo = reportadas ? QStringLiteral("RELACION DE OPERACIONES INUSUALES REPORTADAS DEL ")
                            : QStringLiteral("RELACION DE ALERTAS DE POSIBLES OPERACIONES INUSUALES DEL ");
        vacio = reportadas
                    ? QStringLiteral("NO SE CONSIDERARON OPERACIONES INUSUALES REPORTADAS EN EL PERIODO")
                    : QStringLiteral("NO SE PRESENTARON ALERTAS DE POSIBLES OPERACIONES INUSUALES EN EL PERIODO");
        t.seleccion += QStringLiteral(" And {trelevan.TipoRelev} = 'I'");
        // Rows without a detection date show the operation's date instead. The LEFT JOINs keep an
        // alert whose customer or currency row is missing. Rows with EliminXAnt set stay out, a
        // condition that only the query holds, not `seleccion`.
        t.consulta = QStringLiteral("SELECT r.NoRelevan, COALESCE(r.FechaDetec, r.Fecha) AS FecDetCalc, r.Fecha, "
                                    "r.Tipo, r.Folio, ") +
                     kNombre +
                     QStringLiteral(" AS Cliente, d.Divisa, r.Cantidad, r.Motivo, r.FecDict, CASE WHEN r.Reportar = "
                                    "1 THEN 'Si' ELSE 'No' END AS EsInusual, r.FecReporte FROM tRelevan r LEFT JOIN "
                                    "tCliente c ON c.NumEmp = r.NumEmp AND c.ClaveCliente = r.ClaveCliente LEFT "
                                    "JOIN tDivisas d ON d.NumeroDivisa = r.NumeroDivisa") +
                     periodo + QStringLiteral("AND r.TipoRelev = 'I' AND r.EliminXAnt = 0");
        // The reported list narrows the same query, so a row needs both Fecha and FecReporte
        // within the period. The period's days are bound a second time for the two new marks,
        // which makes five values in all.
        if (reportadas) {
            t.seleccion += QStringLiteral(" And {trelevan.Reportada} = True And {trelevan.FecReporte} >= ") +
                           fechaFormula(p.primero) + QStringLiteral(" And {trelevan.FecReporte} <= ") +
                           fechaFormula(p.ultimo);
            t.consulta += QStringLiteral(" AND r.Reportada = 1 AND r.FecReporte >= ? AND r.FecReporte <= ?");
            t.parametros << p.primero.toString(Qt::ISODate) << p.ultimo.toString(Qt::ISODate);
        }
        // Written without quotes, unlike the text values, so Imprime passes True or False on just
        // as it stands.
        t.formulas << (QStringLiteral("ShowReportadas = ") +
                       (reportadas ? QStringLiteral("True") : QStringLiteral("False")));
        break;
    }
    case Listado::Relevantes:
        t.plantilla = QStringLiteral("Relevan.Rpt");
        t.tituloVentana = QStringLiteral("Operaciones Relevantes");
        titulo = QStringLiteral("RELACION DE OPERACIONES RELEVANTES DEL ");
        vacio = QStringLiteral("NO SE PRESENTARON OPERACIONES RELEVANTES EN EL PERIODO");
        t.seleccion += QStringLiteral(" And ( {trelevan.TipoRelev} = 'R' Or        {trelevan.TipoRelev} = '' )");
        // A Tipo outside the five codes prints as an empty text. An empty TipoRelev counts as
        // relevant here, but a NULL one matches neither comparison and is left out.
        t.consulta = QStringLiteral("SELECT r.Fecha, CASE r.Tipo WHEN 'C' THEN 'COMPRA' WHEN 'V' THEN 'VENTA' WHEN "
                                    "'I' THEN 'ENTRADA' WHEN 'E' THEN 'SALIDA' WHEN 'O' THEN 'ORDEN' ELSE '' END AS "
                                    "TipoTxt, r.Folio, ") +
                     kNombre +
                     QStringLiteral(" AS Cliente, d.Divisa, r.Cantidad, r.Observaciones, r.ClaveEmp FROM tRelevan r "
                                    "LEFT JOIN tCliente c ON c.NumEmp = r.NumEmp AND c.ClaveCliente = "
                                    "r.ClaveCliente LEFT JOIN tDivisas d ON d.NumeroDivisa = r.NumeroDivisa") +
                     periodo + QStringLiteral("AND (r.TipoRelev = 'R' OR r.TipoRelev = '') AND r.EliminXAnt = 0");
        break;
    case Listado::Preocupantes:
        t.plantilla = QStringLiteral("OpsPreoc.Rpt");
        t.tituloVentana = QStringLiteral("Operaciones Internas Preocupantes");
        titulo = QStringLiteral("RELACION DE OPERACIONES INTERNAS PREOCUPANTES DEL ");
        vacio = QStringLiteral("NO SE DETECTARON OPERACIONES INTERNAS PREOCUPANTES EN EL PERIODO");
        t.seleccion += QStringLiteral(" And {trelevan.TipoRelev} = 'P'");
        // The name here is the employee's, found through ClaveEmp, not a customer's. It repeats
        // the blank rule of kNombre with the alias e, so a change to one has to be made in the
        // other as well.
        t.consulta = QStringLiteral("SELECT r.FechaDetec, COALESCE(e.Nombre, '') || CASE WHEN "
                                    "COALESCE(e.ApellidoPaterno, '') <> '' THEN ' ' || e.ApellidoPaterno ELSE '' "
                                    "END || CASE WHEN COALESCE(e.ApellidoMaterno, '') <> '' THEN ' ' || "
                                    "e.ApellidoMaterno ELSE '' END AS NombComp, r.Observaciones, r.FecReporte FROM "
                                    "tRelevan r LEFT JOIN tEmps e ON e.ClaveEmp = r.ClaveEmp") +
                     periodo + QStringLiteral("AND r.TipoRelev = 'P' AND r.EliminXAnt = 0");
        break;
    }
    // Added after the switch because a case may still extend the WHERE part; nothing may be
    // appended to the conditions after this point.
    t.consulta += QStringLiteral(" ORDER BY r.NoRelevan");
    // RepVacio is set in both situations, with an empty value when the report is not a blank one.
    // For January 2024 the title ends in "DEL 01/01/2024 AL 31/01/2024".
    t.formulas << Formula(QStringLiteral("Titulo"), titulo + rango)
               << Formula(QStringLiteral("RepVacio"), enBlanco ? vacio : QString());
    return t;
}

bool TieneFilas(TdmMain &dm, const Trabajo &t)
{
    bool hay = false;
    dm.dbMain().forEach(
        t.consulta, t.parametros, [&](const QSqlQuery &) { hay = true; }, QStringLiteral("tRelevan"));
    return hay;
}

// Prints any Trabajo, not only those of Arma: the list of anonymous messages comes through here
// too. The rows are selected by `consulta` and `parametros` alone; `seleccion` is not read.
bool Imprime(TdmMain &dm, const Trabajo &t, const QString &archivoPdf)
{
    ComponenteReporte rpt(QStringLiteral("rptMain"));
    rpt.setReportName(t.plantilla);
    rpt.setTitulo(t.tituloVentana);
    rpt.setArchivoPdf(archivoPdf);
    for (const QString &f : t.formulas) {
        // Splits at the first " = ", so a value may itself contain that text, but each formula
        // must have one after its name.
        const qsizetype igual = f.indexOf(QStringLiteral(" = "));
        QString valor = f.mid(igual + 3);
        // Takes off the outer quotes and turns each doubled quote back into one: "Titulo =
        // 'D''ANGELO'" sets Titulo to D'ANGELO.
        if (valor.startsWith(u'\'') && valor.endsWith(u'\''))
            valor = valor.mid(1, valor.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        rpt.ponValor(f.left(igual), valor);
    }
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm.RutaBaseDatos;
    carpetas.aplicacion = dm.RutaAplicacion;
    SqlRowSource filas(dm.dbMain().qt(), t.consulta, t.parametros);
    const bool ok = rpt.ejecuta(filas, carpetas, dm.Pref.PausaShowRpt);
    // Every value and the selection go with the run.
    rpt.limpiaValores();
    return ok;
}

// False covers both the user's No and a print that did not happen; the caller cannot tell them
// apart.
bool Muestra(TdmMain &dm, Listado listado, const ArchivosUIF::Periodo &periodo, const QString &archivoPdf)
{
    Trabajo t = Arma(dm, listado, periodo, false);
    if (!TieneFilas(dm, t)) {
        if (!DialogService::actual().confirma(QStringLiteral("No existen registros a considerar\rpara Mostrar la "
                                                             "Consulta.\r\r¿Desea presentarla en blanco?")))
            return false;
        // Built again because the first job left RepVacio empty; only this one carries the
        // empty-report text.
        t = Arma(dm, listado, periodo, true);
    }
    return Imprime(dm, t, archivoPdf);
}

} // namespace ListadosUIF
