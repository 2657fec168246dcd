/*
 * Checks what the user typed for two pawn ticket reports, reads their rows and runs them.
 * LeeFecha, RevisaPeriodo and RevisaNumero are meant to come before the printing functions and
 * return either a usable value or the text of a refusal. Both printing functions read through
 * ImpresionEmpeno::LeeFilas, add derived fields to the rows and hand them to ejecuta, which fills
 * an in-memory source for the template. Nothing is kept between calls; the company, folders and
 * preview setting come from the TdmMain passed in.
 */
#include "pawn/relacionempenos.h"

#include "pawn/boletaempeno.h"
#include "pawn/impresionempeno.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/rowsource.h"

namespace RelacionEmpenos {

namespace {

using T = db::FieldType;
using ImpresionEmpeno::Columna;

// Payment columns shared by both reports: the field name in the rows, the SQL expression and the
// type. The expressions need tPagEmpe joined under the alias `p`.
const QList<Columna> kPagos = {
    {"Posicion", "p.Posicion", T::Integer},          {"FechaPago", "p.Fecha", T::Date},
    {"ImportePago", "p.ImportePago", T::Currency},   {"AbonoCapital", "p.AbonoCapital", T::Currency},
    {"AbonoInteres", "p.AbonoInteres", T::Currency}, {"BonifPorDesc", "p.BonifPorDesc", T::Currency},
};

bool ejecuta(TdmMain &dm, const QString &plantilla, const QString &titulo, const QList<QVariantMap> &filas,
             const QList<QPair<QString, QVariant>> &valores, const QString &archivoPdf)
{
    ComponenteReporte rpt(QStringLiteral("rptMain"));
    rpt.setReportName(plantilla);
    rpt.setTitulo(titulo);
    rpt.setArchivoPdf(archivoPdf);
    for (const auto &[nombre, valor] : valores)
        rpt.ponValor(nombre, valor);
    // The names are gathered from all the rows because they need not be alike: in
    // ImprimeInformacion the items carry ClaveProd and the payments ImportePago. Taking them from
    // the first row alone would leave out the payment columns.
    QStringList nombres;
    for (const QVariantMap &f : filas)
        for (auto it = f.keyBegin(); it != f.keyEnd(); ++it)
            if (!nombres.contains(*it))
                nombres << *it;
    MemoryRowSource fuente(nombres);
    for (const QVariantMap &f : filas)
        fuente.agregaFila(f);
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm.RutaBaseDatos;
    carpetas.aplicacion = dm.RutaAplicacion;
    // The outcome is kept so that the values can be cleared whether or not the report ran.
    const bool ok = rpt.ejecuta(fuente, carpetas, dm.Pref.PausaShowRpt);
    rpt.limpiaValores();
    return ok;
}

} // namespace

std::variant<QDate, QString> LeeFecha(const QString &texto, bool inicial)
{
    const QString cual = inicial ? QStringLiteral("Inicial") : QStringLiteral("Final");
    // An untouched mask "__/__/____" is left empty by this and counts as blank. A text with
    // digits, such as 31/02 of some year, goes on to the parse below and gets the other refusal.
    QString limpio = texto;
    limpio.remove(u'/').remove(u'_');
    if (limpio.trimmed().isEmpty())
        return QStringLiteral("Debe escribir una Fecha ") + cual + u'.';
    // Parses the original text, since the stripped copy has lost the slashes the format requires.
    const QDate d = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return QStringLiteral("Debe escribir una Fecha ") + cual + QStringLiteral(" correcta.");
    return d;
}

std::optional<QString> RevisaPeriodo(TdmMain &dm, const QDate &inicial, const QDate &final, const QString &claveCliente,
                                     const QString &nombreCliente)
{
    QString sql = QStringLiteral("SELECT 1 FROM tEmpenos WHERE NumEmp = ? AND Fecha >= ? AND Fecha <= ? AND Status "
                                 "<> ? AND Status <> ?");
    // The order is that of the question marks; the customer is appended last, together with its
    // condition.
    QVariantList params{dm.EmpresaActiva, inicial, final, int(BoletaEmpeno::Pendiente), int(BoletaEmpeno::Cancelado)};
    // An empty key stands for every customer, both in the query and in the wording of the refusal.
    if (!claveCliente.isEmpty()) {
        sql += QStringLiteral(" AND ClaveCliente = ?");
        params << claveCliente;
    }
    bool hay = false;
    // One row is enough to answer, so the query stops at the first and the callback only notes
    // that it came. A DbError is not caught here and goes up to the caller.
    dm.dbMain().forEach(
        sql + QStringLiteral(" LIMIT 1"), params, [&](const QSqlQuery &) { hay = true; }, QStringLiteral("tEmpenos"));
    if (hay)
        return std::nullopt;
    QString t = QStringLiteral("No existen Empeños en el período");
    if (!claveCliente.isEmpty())
        t += QStringLiteral("\rdel Usuario: ") + nombreCliente;
    return t;
}

bool ImprimePorCliente(TdmMain &dm, const QDate &inicial, const QDate &final, const QString &textoInicial,
                       const QString &textoFinal, const QString &claveCliente, const QString &archivoPdf)
{
    // The period's tickets neither pending nor cancelled, each with its payments not cancelled.
    QString donde = QStringLiteral("WHERE e.NumEmp = ? AND e.Fecha >= ? AND e.Fecha <= ? AND e.Status <> ? AND "
                                   "e.Status <> ?");
    // The leading false belongs to "p.Cancelado = ?" in the join, which comes before the WHERE in
    // the final text. That condition sits in the join so that a ticket with no valid payments
    // still gives a row; in the WHERE it would drop the ticket.
    QVariantList params{
        false, dm.EmpresaActiva, inicial, final, int(BoletaEmpeno::Pendiente), int(BoletaEmpeno::Cancelado)};
    if (!claveCliente.isEmpty()) {
        donde += QStringLiteral(" AND e.ClaveCliente = ?");
        params << claveCliente;
    }
    QList<QVariantMap> filas;
    try {
        // The order keeps the rows of a customer, and within it those of a ticket, next to each
        // other.
        filas = ImpresionEmpeno::LeeFilas(
            dm, kPagos,
            QStringLiteral("FROM tEmpenos e LEFT JOIN tPagEmpe p ON p.NumEmp = e.NumEmp AND p.Numero = e.Numero AND "
                           "p.Cancelado = ?"),
            donde + QStringLiteral(" ORDER BY e.ClaveCliente, e.Numero, p.Posicion"), params,
            QStringLiteral("tEmpenos"));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    for (QVariantMap &f : filas)
        f.insert(QStringLiteral("StatusTxt"), BoletaEmpeno::TextoEstado(f.value(QStringLiteral("Status")).toInt()));
    // The heading shows the dates as typed, while FecIni and FecFin carry the real dates that
    // filtered the rows.
    return ejecuta(dm, QStringLiteral("EmpeXClte.rpt"), QStringLiteral("Relación de Empeños por Usuario"), filas,
                   {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                    {QStringLiteral("Titulo"), QStringLiteral("RELACION DE EMPEÑOS POR USUARIO REGISTRADOS DEL ") +
                                                   textoInicial + QStringLiteral(" AL ") + textoFinal},
                    {QStringLiteral("FecIni"), inicial},
                    {QStringLiteral("FecFin"), final}},
                   archivoPdf);
}

std::variant<int, QString> RevisaNumero(TdmMain &dm, const QString &texto)
{
    bool ok = false;
    const int numero = texto.trimmed().toInt(&ok);
    // Refuses text such as "12a" and numbers too large for an int; zero and negatives have their
    // own message below.
    if (!ok)
        return QStringLiteral("Debe escribir un Número de Empeño válido.");
    if (numero < 1)
        return QStringLiteral("El Número de Empeño debe ser mayor que cero.");
    // Only pending tickets are left out, so a cancelled one can be consulted here although the
    // report by customer omits it. A null result means no such ticket.
    const QVariant hay = dm.dbMain().scalar(
        QStringLiteral("SELECT Numero FROM tEmpenos WHERE NumEmp = ? AND Numero = ? AND Status <> ?"),
        {dm.EmpresaActiva, numero, int(BoletaEmpeno::Pendiente)}, QStringLiteral("tEmpenos"));
    if (hay.isNull())
        return QStringLiteral("El Número de Empeño: ") + QString::number(numero) +
               QStringLiteral("\rNo se encuentra en la Base de Datos.\r\r(Asegurese de que no este Pendiente de "
                              "Imprimir\ren la ventana de Recepción de Empeños).");
    return numero;
}

bool ImprimeInformacion(TdmMain &dm, int numero, const QDate &hoy, const QString &archivoPdf)
{
    // The items first and then the payments, each row telling which it is.
    const QList<Columna> partidas = {
        {"Posicion", "p.Posicion", T::Integer},  {"ClaveProd", "p.ClaveProd", T::Text},
        {"Producto", "a.Producto", T::Text},     {"Descripcion", "p.Descripcion", T::Text},
        {"PesoValor", "p.PesoValor", T::Double}, {"Importe", "p.Importe", T::Currency},
        {"Costo", "p.Costo", T::Currency},
    };
    QList<QVariantMap> filas;
    try {
        // The left join to tProds keeps an item whose article is not in the catalogue, with an
        // empty Producto; the inner join means a ticket without items gives no rows here.
        filas = ImpresionEmpeno::LeeFilas(
            dm, partidas,
            QStringLiteral("FROM tEmpenos e JOIN tPartidasEmpeno p ON p.NumEmp = e.NumEmp AND p.Numero = e.Numero "
                           "LEFT JOIN tProds a ON a.ClaveProd = p.ClaveProd"),
            QStringLiteral("WHERE e.NumEmp = ? AND e.Numero = ? ORDER BY p.Posicion"), {dm.EmpresaActiva, numero},
            QStringLiteral("tEmpenos"));
        for (QVariantMap &f : filas)
            f.insert(QStringLiteral("Clase"), 1);
        // Cancelled payments are included, unlike in the other report, and the added Cancelado
        // column tells them apart. Adding to kPagos builds a new list and leaves the shared one as
        // it was.
        QList<QVariantMap> pagos = ImpresionEmpeno::LeeFilas(
            dm, kPagos + QList<Columna>{{"Cancelado", "p.Cancelado", T::Boolean}},
            QStringLiteral("FROM tEmpenos e JOIN tPagEmpe p ON p.NumEmp = e.NumEmp AND p.Numero = e.Numero"),
            QStringLiteral("WHERE e.NumEmp = ? AND e.Numero = ? ORDER BY p.Posicion"), {dm.EmpresaActiva, numero},
            QStringLiteral("tPagEmpe"));
        for (QVariantMap &f : pagos)
            f.insert(QStringLiteral("Clase"), 2);
        // Appending after both reads puts all the items before all the payments, each part already
        // sorted by Posicion.
        filas += pagos;
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    for (QVariantMap &f : filas) {
        f.insert(QStringLiteral("StatusTxt"), BoletaEmpeno::TextoEstado(f.value(QStringLiteral("Status")).toInt()));
        // Gives the template a yes or no for the kind of row: Clase 1 is an item and gives true,
        // Clase 2 a payment and gives false.
        f.insert(QStringLiteral("EsPartida"), f.value(QStringLiteral("Clase")).toInt() == 1);
    }
    return ejecuta(dm, QStringLiteral("EmpeInfo.rpt"), QStringLiteral("Información de Empeño"), filas,
                   {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                    {QStringLiteral("FechaRef"), hoy},
                    {QStringLiteral("EmpleadoImpr"), dm.NombreEmpActual}},
                   archivoPdf);
}

} // namespace RelacionEmpenos
