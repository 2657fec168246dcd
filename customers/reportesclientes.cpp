/*
 * Turns a report request into a Reporte: layout, title, SQL text, bound parameters and named
 * values. Nothing is queried for rows here; Imprime later passes the whole to the main listing
 * printer. The customer reports start from alcance, which writes the WHERE clause and its first
 * parameters, and then add their own conditions. Placeholders are positional, so the order of
 * `parametros` must follow the order of the question marks in the finished SQL.
 */
#include "customers/reportesclientes.h"

#include "core/acumuladosclientes.h"
#include "core/datamain.h"
#include "customers/perfilesmes.h"
#include "shell/catalogo.h"

#include <QLocale>

namespace ReportesClientes {

namespace {

const QString kPublico = QStringLiteral("10000000");

// The customer columns every report prints, as named in the layouts.
const QString kCliente = QStringLiteral("c.ClaveCliente, c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, c.Ident, "
                                        "c.PersonaMoral");

// The rows of the active company but the general public, or of one customer.
void alcance(Reporte &r, const TdmMain &dm, const QString &clave, QString &donde)
{
    // Company 5 and customer 20000001 give three placeholders and the parameters {5, 10000000,
    // 20000001}; an empty key leaves off the last of each. The list is assigned, not appended to,
    // so this has to run before a report adds parameters of its own. Asking for the general
    // public's key yields no rows, as the two conditions exclude each other.
    donde = QStringLiteral(" WHERE c.NumEmp = ? AND c.ClaveCliente <> ?");
    r.parametros = {dm.EmpresaActiva, kPublico};
    if (!clave.isEmpty()) {
        donde += QStringLiteral(" AND c.ClaveCliente = ?");
        r.parametros << clave;
    }
}

} // namespace

// Kinds 1 to 4 describe a company. Relacionados uses this to add the PersonaMoral condition, so a
// new company-only kind must be covered here too.
bool SoloEmpresas(int tipo)
{
    return tipo >= 1 && tipo <= 4;
}

// The wording differs from the `titulo` set in Relacionados for kinds 1 and 4, so the two are
// changed separately. Unknown kinds fall back to the general customer-to-customer text.
QString Leyenda(int tipo)
{
    switch (tipo) {
    case 1:
        return QStringLiteral("Personas Relacionadas con Personas Morales");
    case 2:
        return QStringLiteral("Socios de la Persona Moral");
    case 3:
        return QStringLiteral("Estructura Corporativa de la Persona Moral");
    case 4:
        return QStringLiteral("Carta Propietarios Reales");
    default:
        return QStringLiteral("Usuarios Relacionados");
    }
}

// Two base queries serve the five kinds: customer to customer and customer to person. Relations
// marked Eliminado are dropped in the join, a null mark counting as not removed. A related
// customer whose own row is missing still appears, with null names, because that join is a LEFT
// JOIN.
Reporte Relacionados(const TdmMain &dm, int tipo, const QString &clave)
{
    Reporte r;
    QString donde;
    alcance(r, dm, clave, donde);
    // The comma operator puts both actions under the `if`: the condition and its parameter must be
    // added together or the later placeholders would shift.
    if (SoloEmpresas(tipo))
        donde += QStringLiteral(" AND c.PersonaMoral = ?"), r.parametros << 1;
    // The sort uses column aliases that both queries define, which lets one ORDER BY serve either.
    const QString orden = QStringLiteral(" ORDER BY c.ClaveCliente, NombreRel, ApPatRel, ApMatRel");
    // Customer to customer (kinds 0 and 4): the related customer's names.
    const QString clientes =
        QStringLiteral("SELECT %1, CASE WHEN r.PR = 1 THEN 'Propietario Real' ELSE 'Usuario Asociado' END AS TipoRel, "
                       "r.ClaveClienteRel, rc.Nombre AS NombreRel, rc.ApellidoPaterno AS ApPatRel, rc.ApellidoMaterno "
                       "AS ApMatRel, rc.RFC AS RFCRel FROM tCliente c JOIN tRelCltes r ON r.NumEmp = c.NumEmp AND "
                       "r.ClaveCliente = c.ClaveCliente AND COALESCE(r.Eliminado, 0) = 0 LEFT JOIN tCliente rc ON "
                       "rc.NumEmp = r.NumEmpRel AND "
                       "rc.ClaveCliente = r.ClaveClienteRel")
            .arg(kCliente);
    // Customer to person (kinds 1 to 3), with what the partner's or officer's row adds.
    const QString personas =
        QStringLiteral("SELECT %1, t.Descripcion AS TipoRel, p.Nombre AS NombreRel, p.ApellidoPaterno AS ApPatRel, "
                       "p.ApellidoMaterno AS ApMatRel, s.Porcentaje, s.Capital, s.RFC AS RFCRel, e.Cargo FROM tCliente "
                       "c JOIN tRelCltesPers rp ON rp.NumEmp = c.NumEmp AND rp.ClaveCliente = c.ClaveCliente AND "
                       "COALESCE(rp.Eliminado, 0) = 0 JOIN tPersonas p ON p.NumEmp = rp.NumEmp AND p.IdPersona = "
                       "rp.IdPersonaRel LEFT JOIN tRelTipos t "
                       "ON t.IdRelTipo = rp.IdRelTipo LEFT JOIN tSocios s ON rp.IdRelTipo = 2 AND s.NumEmp = "
                       "rp.NumEmp AND s.IdSocio = rp.IdIdRelacion LEFT JOIN tEstrucCorp e ON rp.IdRelTipo = 4 AND "
                       "e.NumEmp = rp.NumEmp AND e.idEstrucCorp = rp.IdIdRelacion")
            .arg(kCliente);
    // In the person query IdIdRelacion points into tSocios or tEstrucCorp depending on IdRelTipo,
    // so each join tests the type as well. A type 2 relation with id 7 matches partner 7 and never
    // officer 7, and its Cargo is null.
    switch (tipo) {
    case 1:
        r.plantilla = QStringLiteral("UsrRelPer.rpt");
        r.titulo = QStringLiteral("Personas Relacionadas");
        // No condition on the relation type: partners, officers and other related persons are
        // listed together, told apart by TipoRel.
        r.sql = personas + donde + orden;
        break;
    case 2:
    case 3:
        r.plantilla = tipo == 2 ? QStringLiteral("Soc.rpt") : QStringLiteral("EstrucCorp.rpt");
        r.titulo = tipo == 2 ? QStringLiteral("Socios de la Persona Moral")
                             : QStringLiteral("Estructura Corporativa de la Persona Moral");
        r.sql = personas + donde + QStringLiteral(" AND rp.IdRelTipo = ?") + orden;
        // The report kind is not the relation type: kind 3 binds type 4. For all customers of
        // company 5 it gives {5, 10000000, 1, 4}, where the 1 belongs to PersonaMoral.
        r.parametros << (tipo == 2 ? 2 : 4);
        break;
    case 4:
        r.plantilla = QStringLiteral("DetentCont.rpt");
        r.titulo = QStringLiteral("PROPIETARIOS REALES");
        // The beneficial owners other than the customer itself.
        r.sql = clientes + donde + QStringLiteral(" AND r.PR = ? AND r.ClaveClienteRel <> r.ClaveCliente") + orden;
        // Binds r.PR, whose placeholder is the last in the text; the comparison of the two
        // customer keys takes no parameter.
        r.parametros << 1;
        break;
    // Kind 0 and any unlisted kind: persons and companies alike, with owners and ordinary
    // associates in one list.
    default:
        r.plantilla = QStringLiteral("UsrRelUsr.rpt");
        r.titulo = QStringLiteral("Usuarios Relacionados");
        r.sql = clientes + donde + orden;
        break;
    }
    return r;
}

// With `todas` false the report keeps the identifications that have an expiry date, whether past
// or still to come, and sorts them by that date. It does not limit itself to expired ones; the
// Vencida column marks those. The comparison is strict, so one that expires on `hoy` is not yet
// marked.
Reporte Identificaciones(const TdmMain &dm, bool todas, const QString &clave, const QDate &hoy)
{
    Reporte r;
    QString donde;
    alcance(r, dm, clave, donde);
    r.plantilla = todas ? QStringLiteral("Ident.rpt") : QStringLiteral("VencIdent.rpt");
    r.titulo = todas ? QStringLiteral("Identificaciones") : QStringLiteral("Vencimiento de Identificaciones");
    r.sql =
        QStringLiteral("SELECT %1, i.Ident AS Identificacion, i.Descripcion, t.TipoId, i.FecVencId, CASE WHEN "
                       "i.FecVencId IS NOT NULL AND i.FecVencId < ? THEN 'VENCIDA' ELSE '' END AS Vencida FROM "
                       "tCliente c JOIN tIdentificaciones i ON i.NumEmp = c.NumEmp AND i.ClaveCliente = "
                       "c.ClaveCliente AND COALESCE(i.Eliminado, 0) = 0 LEFT JOIN tTiposId t ON t.ClaveId = i.ClaveId")
            .arg(kCliente) +
        donde + (todas ? QString() : QStringLiteral(" AND i.FecVencId IS NOT NULL")) +
        (todas ? QStringLiteral(" ORDER BY c.ClaveCliente, i.Ident")
               : QStringLiteral(" ORDER BY i.FecVencId, c.ClaveCliente"));
    // The date's placeholder sits in the SELECT list, ahead of the WHERE clause that alcance
    // filled earlier, so its value has to go in front: {hoy, company, general public}. Appending
    // it would bind each value to the wrong place.
    r.parametros.prepend(hoy.toString(Qt::ISODate));
    r.valores = {{QStringLiteral("FechaCorte"), hoy}};
    return r;
}

// Lists the file dates of the chosen scope without filtering by age.
Reporte Expedientes(const TdmMain &dm, const QString &clave)
{
    Reporte r;
    QString donde;
    alcance(r, dm, clave, donde);
    r.plantilla = QStringLiteral("expdte.rpt");
    r.titulo = QStringLiteral("Expedientes");
    r.sql = QStringLiteral("SELECT %1, c.FechaAlta, c.FecActExp, c.FecUltAct FROM tCliente c").arg(kCliente) + donde +
            QStringLiteral(" ORDER BY c.ClaveCliente");
    // The number of days goes to the layout as a named value; the SQL does not use it.
    r.valores = {{QStringLiteral("DiasVenc"), DataMain::LeeVencExp(dm)}};
    return r;
}

// Takes three parameters in this order: company, date and minimum amount, the amount itself
// included. Customers whose sector has PermiteVtasGde set are left out, while one with no matching
// sector stays, since the LEFT JOIN gives null and COALESCE turns it into 0.
QString SqlOpsMayores()
{
    return QStringLiteral(
        "SELECT p.NumEmp, p.ClaveCliente, p.Fecha, p.NumOps, p.MontoAcEqDll, p.MontoAcumMN, c.Nombre, "
        "c.ApellidoPaterno, c.ApellidoMaterno FROM tPerfilCltes p JOIN tCliente c ON c.NumEmp = "
        "p.NumEmp AND c.ClaveCliente = p.ClaveCliente LEFT JOIN tSector s ON s.ClaveSector = "
        "c.ClaveSector WHERE p.NumEmp = ? AND p.Fecha = ? AND p.MontoAcEqDll >= ? AND "
        "COALESCE(s.PermiteVtasGde, 0) = 0");
}

// `ultimoDia` serves twice: it is compared for equality with the profile's date, and its month and
// year form the heading. A different day of the same month would print the same heading over other
// rows or none.
Reporte OpsMayores(const TdmMain &dm, const QDate &ultimoDia, bool vacio)
{
    Reporte r;
    r.plantilla = QStringLiteral("OpsMayores.Rpt");
    // The amount here is fixed text, while the heading below formats MontoRef; a change to that
    // constant has to be carried over by hand.
    r.titulo = QStringLiteral("Usuarios con 100,000.00 o más");
    const QString mes = PerfilesMes::NombreMes(ultimoDia.month());
    // The English locale fixes the separators whatever the machine's settings, so 1234.5 would
    // read 1,234.50. RepVacio carries its notice only if the caller says there are no rows; the
    // query is filled in either way.
    r.valores = {{QStringLiteral("EmpleadoImpr"), dm.NombreEmpActual},
                 {QStringLiteral("MontoRef"), MontoRef},
                 {QStringLiteral("Titulo"), QStringLiteral("USUARIOS QUE ACUMULARON POR LO MENOS ") +
                                                QLocale(QLocale::English).toString(MontoRef, 'f', 2) +
                                                QStringLiteral(" DLLS EN ") + mes + QStringLiteral(" DE ") +
                                                QString::number(ultimoDia.year())},
                 {QStringLiteral("RepVacio"),
                  vacio ? QStringLiteral("NO HUBO USUARIOS QUE ACUMULARAN EN EL PERIODO") : QString()}};
    r.sql = SqlOpsMayores() + QStringLiteral(" ORDER BY p.ClaveCliente");
    r.parametros = {dm.EmpresaActiva, ultimoDia.toString(Qt::ISODate), MontoRef};
    return r;
}

// The company name is put ahead of the report's own values, so builders need not supply it.
// `archivoPdf` is handed on unchanged, and the printer's result is the return value.
bool Imprime(const Reporte &r, const QString &empresa, const QString &archivoPdf)
{
    QList<QPair<QString, QVariant>> valores{{QStringLiteral("Empresa"), empresa}};
    valores += r.valores;
    return ImprimeListadoMain(r.plantilla, r.titulo, valores, r.sql, r.parametros, archivoPdf);
}

} // namespace ReportesClientes
