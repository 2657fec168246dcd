/*
 * Builds the two SQL statements of the EBR listings, one for customers with their sub-records and
 * relations, one for operations, and turns the rows they return into records with ready-to-print
 * texts. A caller takes the statement and its positional parameters from a SentenciaEBR, runs it,
 * and hands each row to the matching Llena* routine; both statements share the column list and the
 * customer branch built here. Customer rows also need a ContextoEBR that lives for the whole run,
 * since it holds the activity catalogue and the screening result of the last customer seen. That
 * result is reused only while lines of one customer arrive together, so the ORDER BY of the
 * customer statement is part of the logic.
 */
#include "customers/consultaclteebr.h"

#include "core/datamain.h"
#include "core/db/database.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"

#include <QDebug>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace ConsultaClte {

namespace {

// The columns every branch of the customer statement yields, in order.
const QStringList &ColumnasEBR()
{
    // UNION ALL pairs columns by position, so this order binds all seven branches, and the result
    // takes its names from the first. A name added here is NULL in a branch that gives it no
    // value. EsPosiblePEP is NULL in all of them: the record's flag comes from the screening in
    // LlenaRegistroEBRUsuario.
    static const QStringList c{"NumEmp",
                               "ClaveCliente",
                               "Nombre",
                               "ApellidoPaterno",
                               "ApellidoMaterno",
                               "TipoRel",
                               "NombreRel",
                               "ApPatRel",
                               "ApMatRel",
                               "PM",
                               "Fideicomiso",
                               "Extranjero",
                               "PaisNacionalidad",
                               "CvePaisNacionalidad",
                               "EdoNacimiento",
                               "CveEdoNacim",
                               "PaisNacimiento",
                               "CvePaisNacimiento",
                               "EsPaisNacRiesgo",
                               "FecNacConst",
                               "TipoIdentificacion",
                               "CveId",
                               "Identificacion",
                               "VencimientoIdent",
                               "Genero",
                               "Domicilio",
                               "NumExt",
                               "NumInt",
                               "Colonia",
                               "CP",
                               "Municipio",
                               "Ciudad",
                               "CveCiudad",
                               "CveLocalidad",
                               "Estado",
                               "CveEstado",
                               "Pais",
                               "CvePais",
                               "Actividad",
                               "CveSector",
                               "CveActividad",
                               "EsSectorRiesgo",
                               "RFC",
                               "CURP",
                               "Tel",
                               "EMail",
                               "Riesgo",
                               "CveRiesgo",
                               "EsPosiblePEP",
                               "FechaAlta",
                               "FIEL",
                               "ClaveORegistro",
                               "FecActExp",
                               "ObjetoSocial",
                               "CapitalSocial"};
    return c;
}

// A date stored as 0 (the old engines' empty date) reads as none.
QString fechaOpcional(const QString &columna)
{
    // The argument is pasted three times into the text, so pass a plain column. A stored
    // '1899-12-30' yields NULL, while '2024-05-01' passes unchanged.
    return QStringLiteral("CASE WHEN %1 IS NULL OR %1 <= '1899-12-30' THEN NULL ELSE %1 END").arg(columna);
}

// A customer's own columns through `c` and the joins of joinsCliente().
QMap<QString, QString> columnasCliente()
{
    // NumEmp and ClaveCliente are missing on purpose: branch 1 takes them from the customer and
    // branch 7 from the relation, so each adds its own. State and country of the address hang from
    // the city (ci, then es, then pe), so a customer without a known city has neither. Three
    // aliases of tPaises keep birth (pn), nationality (n) and address (pe) apart.
    return {{"Nombre", "c.Nombre"},
            {"ApellidoPaterno", "c.ApellidoPaterno"},
            {"ApellidoMaterno", "c.ApellidoMaterno"},
            {"PM", "c.PersonaMoral"},
            {"Fideicomiso", "c.Fideicomiso"},
            {"Extranjero", "c.Extranjero"},
            {"PaisNacionalidad", "n.Pais"},
            {"CvePaisNacionalidad", "c.ClaveNacion"},
            {"EdoNacimiento", "en.Estado"},
            {"CveEdoNacim", "c.CveEdoNac"},
            {"PaisNacimiento", "pn.Pais"},
            {"CvePaisNacimiento", "c.ClavePais"},
            {"EsPaisNacRiesgo", "pn.AltoRiesgo"},
            {"FecNacConst", "c.FecNac"},
            {"TipoIdentificacion", "ti.TipoId"},
            {"CveId", "c.ClaveId"},
            {"Identificacion", "c.Ident"},
            {"VencimientoIdent", fechaOpcional("c.FecVencId")},
            {"Genero", "c.Genero"},
            {"Domicilio", "c.Domicilio"},
            {"NumExt", "c.NumExt"},
            {"NumInt", "c.NumInt"},
            {"Colonia", "c.Colonia"},
            {"CP", "c.CP"},
            {"Municipio", "c.Municipio"},
            {"Ciudad", "ci.Ciudad"},
            {"CveCiudad", "c.ClaveCiudad"},
            {"CveLocalidad", "ci.ClaveLocalidad"},
            {"Estado", "es.Estado"},
            {"CveEstado", "ci.ClaveEstado"},
            {"Pais", "pe.Pais"},
            {"CvePais", "es.ClavePais"},
            {"Actividad", "s.Sector"},
            {"CveSector", "c.ClaveSector"},
            {"CveActividad", "s.ClaveActividad"},
            {"EsSectorRiesgo", "s.AltoRiesgo"},
            {"RFC", "c.RFC"},
            {"CURP", "c.CURP"},
            {"Tel", "c.Tel"},
            {"EMail", "c.EMail"},
            {"Riesgo", "nr.NivelRiesgo"},
            {"CveRiesgo", "c.ClaveRiesgo"},
            {"FechaAlta", "c.FechaAlta"},
            {"FIEL", "c.FIEL"},
            {"ClaveORegistro", "c.ClaveORegistro"},
            {"FecActExp", fechaOpcional("c.FecActExp")},
            {"ObjetoSocial", "c.ObjetoSocial"},
            {"CapitalSocial", "c.CapitalSocial"}};
}

// LEFT JOIN keeps a customer whose catalogue keys are empty or unknown; an inner join would drop
// the whole line. The order matters at the end: es reads ci.ClaveEstado and pe reads es.ClavePais,
// so each must follow the alias it uses. The customer must be aliased `c` by whoever pastes this
// text.
QString joinsCliente()
{
    return QStringLiteral(" LEFT JOIN tSector s ON s.ClaveSector = c.ClaveSector"
                          " LEFT JOIN tPaises pn ON pn.ClavePais = c.ClavePais"
                          " LEFT JOIN tPaises n ON n.ClavePais = c.ClaveNacion"
                          " LEFT JOIN tNivRiesgo nr ON nr.ClaveNivel = c.ClaveRiesgo"
                          " LEFT JOIN tEstados en ON en.ClaveEstado = c.CveEdoNac"
                          " LEFT JOIN tCiudad ci ON ci.ClaveCiudad = c.ClaveCiudad"
                          " LEFT JOIN tEstados es ON es.ClaveEstado = ci.ClaveEstado"
                          " LEFT JOIN tPaises pe ON pe.ClavePais = es.ClavePais"
                          " LEFT JOIN tTiposId ti ON ti.ClaveId = c.ClaveId");
}

// One branch: every column in order, from `valores` or empty (the relation texts) or null.
QString rama(int numero, const QMap<QString, QString> &valores, const QString &desde)
{
    // These four are empty text instead of NULL, the same as branches 6 and 7 give through
    // COALESCE when a name is missing.
    static const QStringList relacion{"TipoRel", "NombreRel", "ApPatRel", "ApMatRel"};
    QStringList lista;
    // The loop follows the shared list, not `valores`, which keeps the order fixed; a key of
    // `valores` that is not in the list is silently ignored. For branch 5 the text holds "NULL AS
    // Nombre", "'' AS TipoRel" and "t.Tel AS Tel".
    for (const QString &c : ColumnasEBR()) {
        QString expr = valores.value(c);
        // A key that `valores` lacks comes back as an empty string, which selects the default.
        if (expr.isEmpty())
            expr = relacion.contains(c) ? QStringLiteral("''") : QStringLiteral("NULL");
        lista << expr + QStringLiteral(" AS ") + c;
    }
    // The branch number is the last sort key of the customer statement; it puts the customer's own
    // row (1) before its sub-records and relations.
    lista << QString::number(numero) + QStringLiteral(" AS RamaEBR");
    // `desde` closes the text, so a caller may append joins and a WHERE to the table name.
    return QStringLiteral("SELECT ") + lista.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + desde;
}

// A NULL mark counts as not removed; a bare `Eliminado = 0` would lose those rows.
QString sinBorrar(const QString &alias)
{
    return QStringLiteral("COALESCE(%1.Eliminado, 0) = 0").arg(alias);
}

// The first branch, every customer row, also the customer columns of the operations statement.
QString ramaClientes()
{
    // There is no WHERE here, so removed customers come through too. The operations statement
    // relies on this to name the customer of an old operation.
    QMap<QString, QString> v = columnasCliente();
    v.insert("NumEmp", "c.NumEmp");
    v.insert("ClaveCliente", "c.ClaveCliente");
    return rama(1, v, QStringLiteral("tCliente c") + joinsCliente());
}

// The raw value goes through db::fromStorage, which knows how the database stores a boolean,
// before it is read as one.
bool booleano(const QSqlQuery &q, const char *campo)
{
    return db::fromStorage(db::FieldType::Boolean, q.value(QString::fromLatin1(campo))).toBool();
}
// Columns are fetched by name, so the fill routines don't depend on their position in either
// statement. NULL reads as an empty string.
QString texto(const QSqlQuery &q, const char *campo)
{
    return q.value(QString::fromLatin1(campo)).toString();
}
// NULL is caught before the conversion and gives an invalid QDate, which textoFecha turns into
// empty text.
QDate fecha(const QSqlQuery &q, const char *campo)
{
    const QVariant v = q.value(QString::fromLatin1(campo));
    return v.isNull() ? QDate() : db::fromStorage(db::FieldType::Date, v).toDate();
}
// Day first, for the customer record. The operation record writes its date in another order and
// doesn't use this.
QString textoFecha(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
// Empty parts add no space: "Ana", "", "Ruiz" gives "Ana Ruiz", and a missing first name leaves no
// leading blank. A part made of blanks would count as text, so callers trim first.
QString unidos(const QString &nombre, const QString &paterno, const QString &materno)
{
    QString r = nombre;
    for (const QString &p : {paterno, materno})
        if (!p.isEmpty())
            r += (r.isEmpty() ? QString() : QStringLiteral(" ")) + p;
    return r;
}
// Fixed six decimals, trailing zeros included: 2.5 becomes "2.500000".
QString seis(double v)
{
    return QString::asprintf("%.6f", v);
}

} // namespace

// The catalogue is read once from the local database, so each customer line costs a lookup in
// memory and not a query. A failed read is logged and the listing goes on.
ContextoEBR::ContextoEBR(TdmMain &d) : dm(d)
{
    try {
        dm.dbLocal().forEach(
            QStringLiteral("SELECT Clave, Descripcion FROM tActividades"), {},
            [&](const QSqlQuery &q) {
                // Keys are stored trimmed, and LlenaRegistroEBRUsuario trims the key it looks up;
                // both sides must do so or padded keys stop matching.
                actividadesOficiales.insert(q.value(0).toString().trimmed(), q.value(1).toString());
            },
            QStringLiteral("tActividades"));
    } catch (const db::DbError &e) {
        // Without the catalogue the descriptions are empty, as for a key it does not hold.
        qWarning().noquote() << "EBR: the official activities cannot be read:" << e.message();
    }
}

// Joins seven branches into one result, each row carrying the company and customer it belongs to.
// The dates are used only with `soloConOperaciones`, which keeps the customers having an operation
// between them, both days included.
void DameSQLUsuariosEBR(bool soloConOperaciones, SentenciaEBR &sentencia, const QDate &desde, const QDate &hasta)
{
    QStringList ramas{ramaClientes()};
    // Branches 2 to 5 leave out the principal row, because the customer row of branch 1 already
    // carries those values in tCliente's own columns. A NULL Principal counts as not principal, so
    // the row is listed.
    ramas << rama(2,
                  {{"NumEmp", "i.NumEmp"},
                   {"ClaveCliente", "i.ClaveCliente"},
                   {"TipoIdentificacion", "ti.TipoId"},
                   {"CveId", "i.ClaveId"},
                   {"Identificacion", "i.Ident"},
                   {"VencimientoIdent", fechaOpcional("i.FecVencId")}},
                  QStringLiteral("tIdentificaciones i LEFT JOIN tTiposId ti ON ti.ClaveId = i.ClaveId WHERE ") +
                      sinBorrar("i") + QStringLiteral(" AND COALESCE(i.Principal, 0) = 0"));
    // Only address columns are filled; the names stay NULL, which is one reason the screening has
    // to use the first line of a customer. State and country are reached through the city, as for
    // the customer itself.
    ramas << rama(3,
                  {{"NumEmp", "d.NumEmp"},
                   {"ClaveCliente", "d.ClaveCliente"},
                   {"Domicilio", "d.Domicilio"},
                   {"NumExt", "d.NumExt"},
                   {"NumInt", "d.NumInt"},
                   {"Colonia", "d.Colonia"},
                   {"CP", "d.CP"},
                   {"Municipio", "d.Municipio"},
                   {"Ciudad", "ci.Ciudad"},
                   {"CveCiudad", "d.ClaveCiudad"},
                   {"CveLocalidad", "ci.ClaveLocalidad"},
                   {"Estado", "es.Estado"},
                   {"CveEstado", "ci.ClaveEstado"},
                   {"Pais", "pe.Pais"},
                   {"CvePais", "es.ClavePais"}},
                  QStringLiteral("tDomicilios d LEFT JOIN tCiudad ci ON ci.ClaveCiudad = d.ClaveCiudad LEFT JOIN "
                                 "tEstados es ON es.ClaveEstado = ci.ClaveEstado LEFT JOIN tPaises pe ON pe.ClavePais "
                                 "= es.ClavePais WHERE ") +
                      sinBorrar("d") + QStringLiteral(" AND COALESCE(d.Principal, 0) = 0"));
    // The sector's texts and its risk mark come from tSector; an activity with an unknown sector
    // keeps its line with only ClaveSector filled.
    ramas << rama(4,
                  {{"NumEmp", "a.NumEmp"},
                   {"ClaveCliente", "a.ClaveCliente"},
                   {"Actividad", "s.Sector"},
                   {"CveSector", "a.ClaveSector"},
                   {"CveActividad", "s.ClaveActividad"},
                   {"EsSectorRiesgo", "s.AltoRiesgo"}},
                  QStringLiteral("tActividades a LEFT JOIN tSector s ON s.ClaveSector = a.ClaveSector WHERE ") +
                      sinBorrar("a") + QStringLiteral(" AND COALESCE(a.Principal, 0) = 0"));
    // The shortest branch: besides the two keys, only Tel has a value.
    ramas << rama(5, {{"NumEmp", "t.NumEmp"}, {"ClaveCliente", "t.ClaveCliente"}, {"Tel", "t.Tel"}},
                  QStringLiteral("tTelefonos t WHERE ") + sinBorrar("t") +
                      QStringLiteral(" AND COALESCE(t.Principal, 0) = 0"));
    // The person is matched by company and id, since an id alone could belong to another company.
    // PM is the related person's mark, so ClasePersona classes that person on this line. A
    // relation whose person is gone still gives a line, with empty names.
    ramas << rama(6,
                  {{"NumEmp", "rp.NumEmp"},
                   {"ClaveCliente", "rp.ClaveCliente"},
                   {"TipoRel", "COALESCE(rt.Descripcion, '')"},
                   {"NombreRel", "COALESCE(p.Nombre, '')"},
                   {"ApPatRel", "COALESCE(p.ApellidoPaterno, '')"},
                   {"ApMatRel", "COALESCE(p.ApellidoMaterno, '')"},
                   {"PM", "p.PersonaMoral"}},
                  QStringLiteral("tRelCltesPers rp LEFT JOIN tPersonas p ON p.NumEmp = rp.NumEmp AND p.IdPersona = "
                                 "rp.IdPersonaRel LEFT JOIN tRelTipos rt ON rt.IdRelTipo = rp.IdRelTipo WHERE ") +
                      sinBorrar("rp"));
    // Here `c` is the related customer, so address, identification, activity and even Nombre are
    // that customer's. NumEmp and ClaveCliente are overridden with the base of the relation, which
    // is what sorts the line under the right customer.
    QMap<QString, QString> relacionado = columnasCliente();
    relacionado.insert("NumEmp", "r.NumEmp");
    relacionado.insert("ClaveCliente", "r.ClaveCliente");
    // ClasePersona compares against the exact text 'Propietario Real'; change both together.
    relacionado.insert("TipoRel", "CASE WHEN r.PR = 1 THEN 'Propietario Real' ELSE 'Usuario Asociado' END");
    relacionado.insert("NombreRel", "COALESCE(c.Nombre, '')");
    relacionado.insert("ApPatRel", "COALESCE(c.ApellidoPaterno, '')");
    relacionado.insert("ApMatRel", "COALESCE(c.ApellidoMaterno, '')");
    // The related customer is looked up in its own company, NumEmpRel, which may differ from the
    // base's. The last condition drops a customer related to itself: company 1 key A with company
    // 1 key A goes, but company 1 key A with company 2 key A stays.
    ramas << rama(7, relacionado,
                  QStringLiteral("tRelCltes r LEFT JOIN tCliente c ON c.NumEmp = r.NumEmpRel AND c.ClaveCliente = "
                                 "r.ClaveClienteRel") +
                      joinsCliente() + QStringLiteral(" WHERE ") + sinBorrar("r") +
                      QStringLiteral(" AND NOT (r.NumEmpRel = r.NumEmp AND r.ClaveClienteRel = r.ClaveCliente)"));

    // The union is wrapped as `u` so that the filter and the order apply to all branches through
    // the common names. UNION ALL keeps equal rows, such as the same telephone entered twice.
    sentencia.sql =
        QStringLiteral("SELECT * FROM (") + ramas.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") u");
    // The record may come from an earlier call; without the filter the statement has no `?`, so
    // nothing old can remain.
    sentencia.params.clear();
    if (soloConOperaciones) {
        // The customer of an operation is its company's: a key of another company is another customer.
        QStringList existe;
        // An operation in either table is enough. EXISTS stops at a match and never multiplies
        // lines, which a join to the operations would do.
        for (const char *t : {"tMovtos", "tProces"}) {
            existe << QStringLiteral("EXISTS (SELECT 1 FROM %1 o WHERE o.NumEmp = u.NumEmp AND o.ClaveCliente = "
                                     "u.ClaveCliente AND o.Fecha >= ? AND o.Fecha <= ?)")
                          .arg(QString::fromLatin1(t));
            // Each EXISTS adds its two dates in the order its marks appear in the text.
            sentencia.params << desde.toString(Qt::ISODate) << hasta.toString(Qt::ISODate);
        }
        // The parentheses keep the OR of the two tables from escaping the key conditions.
        sentencia.sql += QStringLiteral(" WHERE u.ClaveCliente <> ? AND u.ClaveCliente <> ? AND (") +
                         existe.join(QStringLiteral(" OR ")) + QStringLiteral(")");
        // The key conditions come before the EXISTS in the text, so their values go in front of
        // the dates already stored. The six parameters end up as two keys, then desde, hasta,
        // desde, hasta. LlenaRegistroEBRUsuario exempts this same key from screening.
        sentencia.params.prepend(QStringLiteral("10000000"));
        sentencia.params.prepend(QStringLiteral(""));
    }
    // Customer and company first keep all lines of one customer together; the branch then puts the
    // row with its name on top. Changing this order would make the screening run on lines without
    // a name.
    sentencia.sql += QStringLiteral(" ORDER BY u.ClaveCliente, u.NumEmp, u.RamaEBR");
}

// Yields operations with their customer's columns under the same names as the customer statement,
// so one row can feed both LlenaRegistroEBROperacion and LlenaRegistroEBRUsuario.
void DameSQLOperacionesEBR(SentenciaEBR &sentencia, const QDate &desde, const QDate &hasta)
{
    // ImporteCalc is worked out row by row before any sum. Two rows of a folio with 100 and 50 at
    // 20 give a quantity of 150 and an amount of 2000 + 1000 = 3000, on one line as long as both
    // agree in every column of `detalle`.
    QStringList ops;
    for (const char *t : {"tMovtos", "tProces"})
        ops << QStringLiteral("SELECT NumEmp, Folio, NumeroDivisa, Tipo, Fecha, Hora, Cantidad, Cotizacion, "
                              "Cotizacion * Cantidad AS ImporteCalc, COALESCE(ImporteCaptura, 0) AS ImporteCaptura, "
                              "Cancelado, ClaveEmp, Observaciones, NumeroCheque, RemiteCheque, NumCuenta, ClteRel, "
                              "ClaveCliente, COALESCE(NumeroBanco, 0) AS NumeroBanco, COALESCE(TipoDocto, 0) AS "
                              "TipoDocto FROM %1 WHERE Fecha >= ? AND Fecha <= ? AND (Tipo = 'C' OR Tipo = 'V')")
                   .arg(QString::fromLatin1(t));
    // The two keys are skipped because the statement already selects them from the sums and the
    // detail; a second column of the same name would make reading by name ambiguous. An operation
    // without a matching customer keeps its line with these columns NULL.
    QStringList cliente;
    for (const QString &c : ColumnasEBR())
        if (c != u"NumEmp" && c != u"ClaveCliente")
            cliente << QStringLiteral("cl.") + c;
    // The sums per company, currency, type and folio; the detail without what depends on the
    // quantity, so two rows of a folio make one line and two currencies two lines.
    sentencia.sql =
        QStringLiteral("WITH ops AS (") + ops.join(QStringLiteral(" UNION ALL ")) +
        QStringLiteral(
            "), sumas AS (SELECT NumEmp, NumeroDivisa, Tipo, Folio, SUM(Cantidad) AS Cantidad, "
            "SUM(ImporteCalc) AS ImporteCalc, SUM(ImporteCaptura) AS ImporteCaptura FROM ops GROUP BY "
            "NumEmp, NumeroDivisa, Tipo, Folio), detalle AS (SELECT DISTINCT NumEmp, NumeroDivisa, Tipo, "
            "Folio, Cotizacion, Fecha, Hora, Cancelado, ClaveEmp, Observaciones, NumeroCheque, "
            "RemiteCheque, NumCuenta, ClteRel, ClaveCliente, NumeroBanco, TipoDocto FROM ops), clientes AS (") +
        ramaClientes() +
        QStringLiteral(") SELECT s.NumEmp, s.Tipo, s.Folio, s.NumeroDivisa, s.Cantidad, s.ImporteCalc, "
                       "s.ImporteCaptura, d.Cotizacion, d.Fecha, d.Hora, d.Cancelado, d.ClaveEmp, d.Observaciones, "
                       "d.NumeroCheque, d.RemiteCheque, d.NumCuenta, d.ClteRel, d.ClaveCliente, dv.Divisa, "
                       "dv.Simbolo, g.InstMonet, a.Nombre AS NombreAcude, a.ApellidoPaterno AS ApPatAcude, "
                       "a.ApellidoMaterno AS ApMatAcude, b.Banco, td.Descripcion AS DescDocto, ") +
        cliente.join(QStringLiteral(", ")) +
        QStringLiteral(" FROM sumas s LEFT JOIN detalle d ON d.NumEmp = s.NumEmp AND d.NumeroDivisa = s.NumeroDivisa "
                       "AND d.Tipo = s.Tipo AND d.Folio = s.Folio LEFT JOIN clientes cl ON cl.NumEmp = d.NumEmp AND "
                       "cl.ClaveCliente = d.ClaveCliente LEFT JOIN tDivisas dv ON dv.NumeroDivisa = s.NumeroDivisa "
                       "LEFT JOIN tGrupos g ON g.ClaveGrupo = dv.ClaveGrupo LEFT JOIN tBancos b ON b.NumeroBanco = "
                       "d.NumeroBanco LEFT JOIN tTiposDocto td ON td.NumTipo = d.TipoDocto LEFT JOIN tCliente a ON "
                       "a.NumEmp = d.NumEmp AND a.ClaveCliente = d.ClteRel ORDER BY s.Tipo, s.Folio, s.NumEmp, "
                       "s.NumeroDivisa");
    // Both halves of `ops` take desde and then hasta, so the pair goes in twice; the rest of the
    // statement has no marks.
    const QString d = desde.toString(Qt::ISODate), h = hasta.toString(Qt::ISODate);
    sentencia.params = {d, h, d, h};
}

// The tests run from the most specific to the most general and the first match wins: a foreign
// company that is also a trust gets "F.", not "P.M.E.".
QString ClasePersona(const QString &tipoRel, bool pm, bool fideicomiso, bool extranjero, const QString &actividad,
                     const QString &cveActividad)
{
    // Only lines of branch 7 can carry this text; other relations go on to the tests below.
    if (tipoRel == u"Propietario Real")
        return QStringLiteral("P.R.");
    // The trust mark counts only with the company mark; on a natural person it is ignored.
    if (pm && fideicomiso)
        return QStringLiteral("F.");
    // Either the sector's name or its activity key is enough. The name is compared in capitals and
    // the key trimmed, so case and padding don't matter.
    static const QStringList gobierno{"9400003", "9411018", "9411026", "9411034"};
    if (pm && (actividad.toUpper().contains(QLatin1String("GOBIERNO")) || gobierno.contains(cveActividad.trimmed())))
        return QStringLiteral("S.D.E.");
    if (pm && extranjero)
        return QStringLiteral("P.M.E.");
    // Foreign companies have already left, so this is a foreign natural person.
    if (extranjero)
        return QStringLiteral("P.F.E.");
    return pm ? QStringLiteral("P.M.M.") : QStringLiteral("P.F.M.");
}

// Reads the row the query stands on, without moving it. Lines must be passed in the order of the
// statement, because `ctx` remembers the previous customer.
void LlenaRegistroEBRUsuario(RCR_EBR_USR &r, const QSqlQuery &q, ContextoEBR &ctx)
{
    // The caller may reuse one record for all rows; starting from a blank one keeps values of the
    // previous line out.
    r = RCR_EBR_USR{};
    r.NumEmp = q.value(QStringLiteral("NumEmp")).toInt();
    r.ClaveCliente = texto(q, "ClaveCliente");
    r.Nombre = texto(q, "Nombre").trimmed();
    r.ApellidoPaterno = texto(q, "ApellidoPaterno").trimmed();
    r.ApellidoMaterno = texto(q, "ApellidoMaterno").trimmed();
    r.NombreCompleto = unidos(r.Nombre, r.ApellidoPaterno, r.ApellidoMaterno);
    // Trimmed because ClasePersona tests it by exact equality.
    r.TipoRel = texto(q, "TipoRel").trimmed();
    r.NombreRel = texto(q, "NombreRel").trimmed();
    r.ApPatRel = texto(q, "ApPatRel").trimmed();
    r.ApMatRel = texto(q, "ApMatRel").trimmed();
    r.NombreCompletoRel = unidos(r.NombreRel, r.ApPatRel, r.ApMatRel);
    r.PM = booleano(q, "PM");
    r.Fideicomiso = booleano(q, "Fideicomiso");
    r.Extranjero = booleano(q, "Extranjero");
    r.PaisNacionalidad = texto(q, "PaisNacionalidad");
    r.CvePaisNacionalidad = texto(q, "CvePaisNacionalidad");
    r.EdoNacimiento = texto(q, "EdoNacimiento");
    r.CveEdoNacim = texto(q, "CveEdoNacim");
    r.PaisNacimiento = texto(q, "PaisNacimiento");
    r.CvePaisNacimiento = texto(q, "CvePaisNacimiento");
    r.EsPaisNacRiesgo = booleano(q, "EsPaisNacRiesgo");
    r.FecNacConst = fecha(q, "FecNacConst");
    r.FecNacConstTxt = textoFecha(r.FecNacConst);
    r.TipoIdentificacion = texto(q, "TipoIdentificacion");
    r.CveId = texto(q, "CveId");
    r.Identificacion = texto(q, "Identificacion");
    r.VencimientoIdent = fecha(q, "VencimientoIdent");
    r.VencimientoIdentTxt = textoFecha(r.VencimientoIdent);
    r.Genero = q.value(QStringLiteral("Genero")).toInt();
    // The stored code comes first, then the company mark: a company with code 0 reads "N/A" and a
    // person with code 0 stays empty.
    r.GeneroTxt = r.Genero == 1   ? QStringLiteral("Masculino")
                  : r.Genero == 2 ? QStringLiteral("Femenino")
                  : r.PM          ? QStringLiteral("N/A")
                                  : QString();
    r.Domicilio = texto(q, "Domicilio");
    r.NumExt = texto(q, "NumExt");
    r.NumInt = texto(q, "NumInt");
    r.Colonia = texto(q, "Colonia");
    r.CP = texto(q, "CP");
    r.Municipio = texto(q, "Municipio");
    r.Ciudad = texto(q, "Ciudad");
    r.CveCiudad = texto(q, "CveCiudad");
    r.CveLocalidad = texto(q, "CveLocalidad");
    r.Estado = texto(q, "Estado");
    r.CveEstado = texto(q, "CveEstado");
    r.Pais = texto(q, "Pais");
    r.CvePais = texto(q, "CvePais");
    // Each part brings its own leading space, so a non-empty address starts with one. The
    // municipality is skipped when it equals the city: "Hidalgo", "12", Puebla and Puebla give "
    // Hidalgo 12 Puebla".
    QString completo = r.Domicilio.isEmpty() ? QString() : QStringLiteral(" ") + r.Domicilio;
    for (const QString &parte :
         {r.NumExt, r.NumInt, r.Colonia, r.CP, r.Municipio.trimmed() == r.Ciudad.trimmed() ? QString() : r.Municipio,
          r.Ciudad, r.Estado, r.Pais})
        if (!parte.isEmpty())
            completo += QStringLiteral(" ") + parte;
    r.DomicilioCompleto = completo;
    r.Actividad = texto(q, "Actividad");
    r.CveSector = texto(q, "CveSector");
    r.CveActividad = texto(q, "CveActividad");
    // A key the catalogue lacks gives an empty description.
    r.DescActividadOficial = ctx.actividadesOficiales.value(r.CveActividad.trimmed());
    r.EsSectorRiesgo = booleano(q, "EsSectorRiesgo");
    r.RFC = texto(q, "RFC");
    r.CURP = texto(q, "CURP");
    r.Tel = texto(q, "Tel");
    r.EMail = texto(q, "EMail");
    r.Riesgo = texto(q, "Riesgo");
    r.CveRiesgo = texto(q, "CveRiesgo");
    // Must come after the fields it reads, TipoRel, the three marks and the activity, have been
    // filled.
    r.ClasePersona = ClasePersona(r.TipoRel, r.PM, r.Fideicomiso, r.Extranjero, r.Actividad, r.CveActividad);

    // One screening per customer: its first line (the main one) is screened, the rest reuse it.
    const QString llave = QString::number(r.NumEmp) + QLatin1Char('/') + r.ClaveCliente;
    // Only the last key is remembered. In the operations order a customer may come back after
    // another one, and is then screened again. The slash keeps company 1 with key 23 ("1/23")
    // apart from company 12 with key 3 ("12/3").
    if (llave != ctx.claveCribada) {
        ctx.claveCribada = llave;
        // The previous customer's result is wiped before the key test below, so a customer that is
        // not screened shows no match and no reason.
        ctx.riesgo = ctx.pep = false;
        ctx.motivo.clear();
        ctx.codigoLista = 0;
        if (r.ClaveCliente != u"10000000") {
            // Counts the screenings made, not the lines.
            ++ctx.cribados;
            // The return value is the risk, while the reason, the list match and the list code
            // come back through the last arguments. Names, sector and birth country are those of
            // the line that opens the customer.
            ctx.riesgo = ctx.dm.EvaluaRiesgoCliente(r.Nombre, r.ApellidoPaterno, r.ApellidoMaterno, QString(),
                                                    QString(), r.EsSectorRiesgo, r.CveActividad, r.EsPaisNacRiesgo,
                                                    r.PM, false, ctx.motivo, ctx.pep, &ctx.codigoLista);
            // A negative code with no reason of its own gets its error text, so the failure shows
            // in the MotivoRiesgo of the customer's lines.
            if (ctx.codigoLista < 0 && ctx.motivo.isEmpty())
                TdmMain::DameErrorLista(ctx.codigoLista, ctx.motivo);
            // A list match of a customer not marked as foreign doesn't count as risk by itself;
            // the match and its reason are still reported.
            if (ctx.pep && !r.Extranjero)
                ctx.riesgo = false;
        }
    }
    // Copied on each line, screened now or not, so sub-records and relations repeat the result of
    // their customer.
    r.EsPosiblePEP = ctx.pep;
    r.EsPosiblePEPTxt = ctx.pep ? QStringLiteral("COINCIDENCIA EN LISTAS") : QStringLiteral("NO");
    r.EsRiesgo = ctx.riesgo;
    r.MotivoRiesgo = ctx.motivo;

    r.FechaAlta = fecha(q, "FechaAlta");
    r.FechaAltaTxt = textoFecha(r.FechaAlta);
    r.FIEL = texto(q, "FIEL");
    r.ClaveORegistro = texto(q, "ClaveORegistro");
    r.FecActExp = fecha(q, "FecActExp");
    r.FecActExpTxt = textoFecha(r.FecActExp);
    r.ObjetoSocial = texto(q, "ObjetoSocial");
    const QVariant capital = q.value(QStringLiteral("CapitalSocial"));
    // No capital gives empty text and a stored zero gives "0.00", so the two can be told apart.
    r.CapitalSocial = capital.isNull() ? QString() : QString::number(capital.toDouble(), 'f', 2);
}

// Thirty-four texts in a fixed order; whoever reads the list by position depends on it, so add or
// move values on both sides. Call it after LlenaRegistroEBRUsuario, which prepares the *Txt
// fields. Names, relation and risk level are not part of it.
QStringList CamposUsuarioEBR(const RCR_EBR_USR &u)
{
    return {u.ClasePersona,
            u.PaisNacionalidad,
            u.EdoNacimiento,
            u.PaisNacimiento,
            u.FecNacConstTxt,
            u.TipoIdentificacion,
            u.Identificacion,
            u.VencimientoIdentTxt,
            u.GeneroTxt,
            u.Domicilio,
            u.NumExt,
            u.NumInt,
            u.Colonia,
            u.CP,
            u.Municipio,
            u.Ciudad,
            u.Estado,
            u.Pais,
            u.DomicilioCompleto,
            u.CveActividad,
            u.Actividad,
            u.DescActividadOficial,
            u.RFC,
            u.CURP,
            u.Tel,
            u.EMail,
            u.MotivoRiesgo,
            u.EsPosiblePEPTxt,
            u.FechaAltaTxt,
            u.FIEL,
            u.ClaveORegistro,
            u.FecActExpTxt,
            u.ObjetoSocial,
            u.CapitalSocial};
}

// Needs no context: it only converts what the row holds. The customer's own data in the same row
// is left to LlenaRegistroEBRUsuario.
void LlenaRegistroEBROperacion(RCR_EBR_OPS &r, const QSqlQuery &q)
{
    r = RCR_EBR_OPS{};
    r.NumEmp = q.value(QStringLiteral("NumEmp")).toInt();
    r.NumEmpTxt = QString::number(r.NumEmp);
    r.Tipo = texto(q, "Tipo");
    r.Folio = q.value(QStringLiteral("Folio")).toLongLong();
    r.FolioTxt = QString::number(r.Folio);
    // Quantity and both amounts are the sums of the folio in this currency; the rate is the one of
    // the detail and is not summed.
    r.Cantidad = q.value(QStringLiteral("Cantidad")).toDouble();
    r.Cotizacion = q.value(QStringLiteral("Cotizacion")).toDouble();
    r.ImporteCaptura = q.value(QStringLiteral("ImporteCaptura")).toDouble();
    r.ImporteCalc = q.value(QStringLiteral("ImporteCalc")).toDouble();
    r.CantidadTxt = seis(r.Cantidad);
    r.CotizacionTxt = seis(r.Cotizacion);
    r.ImporteCapturaTxt = seis(r.ImporteCaptura);
    r.ImporteCalcTxt = seis(r.ImporteCalc);
    r.Fecha = fecha(q, "Fecha");
    // Month first, unlike textoFecha: 5 March 2024 is "03/05/2024" here and "05/03/2024" in the
    // customer record.
    r.FechaTxt = r.Fecha.isValid() ? r.Fecha.toString(QStringLiteral("MM/dd/yyyy")) : QString();
    const QVariant hora = q.value(QStringLiteral("Hora"));
    // A NULL hour gives an invalid QTime and so an empty text, not midnight.
    r.Hora = hora.isNull() ? QTime() : db::fromStorage(db::FieldType::Time, hora).toTime();
    r.HoraTxt = r.Hora.isValid() ? r.Hora.toString(QStringLiteral("HH:mm:ss")) : QString();
    r.Cancelado = booleano(q, "Cancelado");
    r.CanceladoTxt = r.Cancelado ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    r.ClaveEmp = texto(q, "ClaveEmp");
    r.Observaciones = texto(q, "Observaciones");
    r.NumeroCheque = texto(q, "NumeroCheque");
    r.RemiteCheque = texto(q, "RemiteCheque");
    r.NumCuenta = texto(q, "NumCuenta");
    r.ClteRel = texto(q, "ClteRel");
    r.ClaveCliente = texto(q, "ClaveCliente");
    r.Divisa = texto(q, "Divisa");
    r.Simbolo = texto(q, "Simbolo");
    r.InstMonet = texto(q, "InstMonet");
    // These names come from tCliente through ClteRel within the operation's company; they are
    // empty when ClteRel matches no customer.
    r.NombreAcude = texto(q, "NombreAcude").trimmed();
    r.ApPatAcude = texto(q, "ApPatAcude").trimmed();
    r.ApMatAcude = texto(q, "ApMatAcude").trimmed();
    r.NombreCompAcude = unidos(r.NombreAcude, r.ApPatAcude, r.ApMatAcude);
    r.Banco = texto(q, "Banco");
    r.DescDocto = texto(q, "DescDocto");
}

} // namespace ConsultaClte
