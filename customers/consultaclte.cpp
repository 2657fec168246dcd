/*
 * Reads and writes the records that hang from a customer: telephones, addresses, activities,
 * identifications, related persons, partners, officers and beneficial owners. Inserts and updates
 * go through inserta and actualiza, which build the statement from column and value pairs, add the
 * active company and check the values against the schema. Single reads go through primeraFila, and
 * listings through abreListado, which leaves the query open for the caller. A partner or officer
 * takes several calls in order: the person, then the detail row, then the relation, as each needs
 * the id produced by the one before.
 */
#include "customers/consultaclte.h"

#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "core/db/tabledef.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace ConsultaClte {

namespace {

const QString Telefonos = QStringLiteral("tTelefonos");
const QString Domicilios = QStringLiteral("tDomicilios");
const QString Actividades = QStringLiteral("tActividades");
const QString Identificaciones = QStringLiteral("tIdentificaciones");
const QString Personas = QStringLiteral("tPersonas");
const QString RelCltesPers = QStringLiteral("tRelCltesPers");
const QString Socios = QStringLiteral("tSocios");
const QString EstrucCorp = QStringLiteral("tEstrucCorp");
const QString DetenCont = QStringLiteral("tDetenCont");
const QString RelCltes = QStringLiteral("tRelCltes");
const QString Cliente = QStringLiteral("tCliente");

// The sub-record windows' kinds of customer-to-person relation with a detail row.
constexpr int TipoSocio = 2;
constexpr int TipoEstructuraCorp = 4;

// The surname that stands for none.
const QString SinApellido = QStringLiteral("XXXX");

// Read again at each call, so a change of the active company takes effect from the next statement.
int empresa()
{
    return dmMain()->EmpresaActiva;
}

// A value for one column of a statement.
struct Valor
{
    QString columna;
    QVariant valor;
};
using Valores = QList<Valor>;

// An invalid QDate becomes an empty QVariant, which is bound as NULL, so a missing date is stored
// as no date.
QVariant fecha(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// An empty text is bound as an empty text: a null QString would go to the database as NULL,
// and a row written so would not compare equal to the same record later.
QVariantList enTexto(QVariantList params)
{
    // Only values that hold a QString are touched: QString() becomes '', while the empty QVariant
    // that fecha gives for a missing date has no string type and stays NULL.
    for (QVariant &v : params)
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            v = QStringLiteral("");
    return params;
}

// Failures caught before the statement reaches the database: logged and shown as the data
// layer's own refusals.
void muestraRechazo(const db::DbError &e, const QString &sql, const QString &tabla)
{
    // The statement text may be empty here, because some refusals come before any SQL has been
    // built.
    dmMain()->GrabaError(e.message(), sql);
    dmMain()->MuestraErrorBD(e, tabla);
}

// The table and column names a caller passes in are its constants; anything else is refused.
bool nombresValidos(const QString &tabla, const QStringList &columnas)
{
    // Names cannot be bound with ? and are pasted into the SQL text, so the functions that take a
    // table or column name from their caller run this check before building the statement.
    const QStringList nombres = QStringList(columnas) << tabla;
    for (const QString &n : nombres) {
        if (!db::isValidIdentifier(n)) {
            muestraRechazo(db::DbError(db::DbErrorKind::Usage, QStringLiteral("Nombre no válido: ") + n, tabla), {},
                           tabla);
            return false;
        }
    }
    return true;
}

// The values ready for binding, each checked against its column (type, range, width) so an
// over-long text is refused the same way on every backend; nothing when one is refused.
std::optional<QVariantList> revisa(const QString &tabla, const Valores &valores, const QString &sql)
{
    // The parameters come out in the order of valores, which must match the ? marks of sql; sql
    // itself is used here just for the error log. The conversion of null texts comes last, on the
    // storage values.
    try {
        const db::TableDef &def = esquema::tabla(db::names::Main, tabla);
        QVariantList params;
        for (const Valor &v : valores)
            params << db::toStorage(def.column(v.columna), v.valor, tabla);
        return enTexto(params);
    } catch (const db::DbError &e) {
        muestraRechazo(e, sql, tabla);
        return std::nullopt;
    }
}

// A row of the company, not removed, with the values; the new id (-1 on failure).
int inserta(const QString &tabla, const QString &campoId, const Valores &valores)
{
    // NumEmp and Eliminado are added here, so a caller must not list them, or the column would
    // appear twice. With ClaveCliente alone for tDetenCont the text is "INSERT INTO tDetenCont
    // (NumEmp, ClaveCliente, Eliminado) VALUES (?, ?, ?)".
    Valores todos{{QStringLiteral("NumEmp"), empresa()}};
    todos << valores << Valor{QStringLiteral("Eliminado"), false};
    QStringList columnas, marcas;
    for (const Valor &v : std::as_const(todos)) {
        columnas << v.columna;
        marcas << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") +
                        columnas.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                        marcas.join(QStringLiteral(", ")) + u')';
    const auto params = revisa(tabla, todos, sql);
    // When revisa refused a value its message has been shown, so -1 goes back without running the
    // statement.
    return params ? Consultas::InsertaYDameIdMain(sql, *params, tabla, campoId) : -1;
}

// Writes the values into the company's rows that match `donde`; true when one was written.
bool actualiza(const QString &tabla, const Valores &valores, const Valores &donde)
{
    // At least one value is needed for the SET part. A new telephone for the customer gives
    // "UPDATE tCliente SET Tel = ? WHERE NumEmp = ? AND ClaveCliente = ?". The conditions use
    // plain equality, so a NULL in donde would match no row.
    QStringList asigna, condicion{QStringLiteral("NumEmp = ?")};
    for (const Valor &v : valores)
        asigna << v.columna + QStringLiteral(" = ?");
    for (const Valor &v : donde)
        condicion << v.columna + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("UPDATE ") + tabla + QStringLiteral(" SET ") +
                        asigna.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                        condicion.join(QStringLiteral(" AND "));
    // The parameters follow the text: the new values, the company, then the conditions. A
    // different order would bind the company to a SET column without any change in the number of
    // marks.
    const auto params = revisa(tabla, Valores(valores) << Valor{QStringLiteral("NumEmp"), empresa()} << donde, sql);
    // No matching row gives false, just like a failed statement or a refused value.
    return params && Consultas::EjecutaConsultaMainFilas(sql, *params, tabla) > 0;
}

// Runs `lee` on the first row of the SELECT; false when it could not be opened (its box was
// shown) or has no row.
bool primeraFila(const QString &sql, const QVariantList &params, const QString &tabla,
                 const std::function<void(db::Dataset &)> &lee)
{
    Consultas::ConsultaPtr consulta;
    // The end of the rows is asked only once the opening succeeded, as the right side of && is
    // skipped otherwise.
    const bool hay = Consultas::PideConsultaMain(consulta, sql, enTexto(params), tabla) && !consulta->datos().eof();
    // Runs before the release below, so lee has to copy what it needs and not keep the dataset.
    if (hay)
        lee(consulta->datos());
    Consultas::LiberaConsulta(consulta);
    return hay;
}

// The count of a "SELECT COUNT(*) AS Cuenta ..."; -1 when it could not be read.
int cuenta(const QString &sql, const QVariantList &params, const QString &tabla)
{
    // A COUNT returns one row even when it counts nothing, so 0 means no records and -1 survives
    // only when the reading failed. The SELECT must name its column Cuenta.
    int n = -1;
    primeraFila(sql, params, tabla, [&](db::Dataset &d) { n = int(d.integer(QStringLiteral("Cuenta"))); });
    return n;
}

// The first row's id into datos.IdEncontrado (-1 without one).
bool buscaId(const QString &sql, const QVariantList &params, const QString &tabla, const QString &campoId,
             DatosBusqueda &datos)
{
    // Reset first, so an id from an earlier search cannot pass for a match. Several matches give
    // the first in the statement's order; the searches here sort by id, so that is the lowest.
    datos.IdEncontrado = -1;
    return primeraFila(sql, params, tabla, [&](db::Dataset &d) { datos.IdEncontrado = int(d.integer(campoId)); });
}

// Passes the parameters without the column check of revisa. The statements sent through here use
// them just in their WHERE, so no caller's value is stored this way; new values belong in inserta
// or actualiza.
bool ejecuta(const QString &sql, const QVariantList &params, const QString &tabla)
{
    return Consultas::EjecutaConsultaMain(sql, enTexto(params), tabla);
}

// A count that failed is -1 and so reads as false, the same as no record.
bool existe(const QString &sql, const QVariantList &params, const QString &tabla)
{
    return cuenta(sql, params, tabla) > 0;
}

// A listing read page by page in the order of `llaves` (result columns that are never null,
// the last one the row's id).
bool abreListado(Consultas::ConsultaPtr &consulta, const QString &sql, const QVariantList &params,
                 const QStringList &llaves, const QString &tabla)
{
    // Replaces any query the caller's pointer held. The key columns are set before opening, and
    // sql must return them under those names.
    consulta = std::make_unique<Consultas::Consulta>(db::names::Main);
    consulta->setColumnasLlave(llaves);
    return Consultas::PideConsulta(consulta, sql, enTexto(params), tabla);
}

// The order of a list of persons, as never-null result columns: the company mark, then the
// surnames and the name.
QString columnasOrdenPersona(const QString &alias)
{
    // The single argument replaces each %1, so alias "p" gives p.PersonaMoral, p.ApellidoPaterno
    // and so on. The aliases after AS must be those listed in LlavesOrdenPersona.
    return QStringLiteral("COALESCE(%1.PersonaMoral, 0) AS OrdenMoral, COALESCE(%1.ApellidoPaterno, '') AS "
                          "OrdenApPaterno, COALESCE(%1.ApellidoMaterno, '') AS OrdenApMaterno, "
                          "COALESCE(%1.Nombre, '') AS OrdenNombre")
        .arg(alias);
}

// Two persons may share the mark and the full name, so each listing adds the id of its row after
// these keys to make the position unique.
const QStringList LlavesOrdenPersona{QStringLiteral("OrdenMoral"), QStringLiteral("OrdenApPaterno"),
                                     QStringLiteral("OrdenApMaterno"), QStringLiteral("OrdenNombre")};

// Partners and officers: the customer's relations of one kind with the person and the
// detail row, none removed.
bool abreRelacionesConDetalle(Consultas::ConsultaPtr &consulta, const QString &claveCliente, int tipo,
                              const QString &tablaDetalle, const QString &idDetalle, const QString &columnasDetalle)
{
    // IdIdRelacion holds an id of a different table for each kind of relation, so tipo and
    // tablaDetalle have to go together: id 7 may exist both in tSocios and in tEstrucCorp, and
    // only IdRelTipo tells which is meant. For partners, %1 becomes IdSocio and %4 becomes
    // tSocios. The inner joins leave out a relation whose person or detail row is gone.
    const QString sql =
        QStringLiteral("SELECT r.IdRelCltePer, r.NumEmp, r.ClaveCliente, r.IdPersonaRel, r.IdIdRelacion, r.IdRelTipo, "
                       "p.Nombre, p.ApellidoPaterno, p.ApellidoMaterno, p.PersonaMoral, d.%1, %2, %3 "
                       "FROM tRelCltesPers r "
                       "INNER JOIN tCliente c ON c.NumEmp = r.NumEmp AND c.ClaveCliente = r.ClaveCliente "
                       "INNER JOIN tPersonas p ON p.IdPersona = r.IdPersonaRel "
                       "INNER JOIN %4 d ON d.%1 = r.IdIdRelacion "
                       "WHERE r.ClaveCliente = ? AND r.IdRelTipo = ? AND COALESCE(r.Eliminado, 0) = 0 "
                       "AND COALESCE(c.Eliminado, 0) = 0 AND COALESCE(p.Eliminado, 0) = 0 "
                       "AND COALESCE(d.Eliminado, 0) = 0")
            .arg(idDetalle, columnasDetalle, columnasOrdenPersona(QStringLiteral("p")), tablaDetalle);
    return abreListado(consulta, sql, {claveCliente, tipo}, LlavesOrdenPersona + QStringList{"IdRelCltePer"},
                       RelCltesPers);
}

QString sinXXXX(const QString &apellido)
{
    return apellido == SinApellido ? QString() : apellido;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Any sub-record table

bool DamePrincipal(const QString &tabla, const QString &claveCliente, const QString &campoId, DatosBusqueda &datos)
{
    // The -1 set here remains when the name is refused, the reading fails or no row is marked, and
    // HayPrincipal follows from it. If several rows are marked, the ORDER BY picks the lowest id.
    datos.IdPrincipal = -1;
    if (nombresValidos(tabla, {campoId}))
        primeraFila(QStringLiteral("SELECT %1 FROM %2 WHERE NumEmp = ? AND ClaveCliente = ? AND Principal = 1 "
                                   "AND COALESCE(Eliminado, 0) = 0 ORDER BY %1")
                        .arg(campoId, tabla),
                    {empresa(), claveCliente}, tabla,
                    [&](db::Dataset &d) { datos.IdPrincipal = int(d.integer(campoId)); });
    datos.HayPrincipal = datos.IdPrincipal != -1;
    return datos.HayPrincipal;
}

int CuentaRegistros(const QString &tabla, const QString &claveCliente)
{
    // A refused name gives -1, as a failed count does, so a caller can tell both from a customer
    // with no records.
    if (!nombresValidos(tabla, {}))
        return -1;
    return cuenta(QStringLiteral("SELECT COUNT(*) AS Cuenta FROM %1 WHERE NumEmp = ? AND ClaveCliente = ? "
                                 "AND COALESCE(Eliminado, 0) = 0")
                      .arg(tabla),
                  {empresa(), claveCliente}, tabla);
}

bool QuitaPrincipal(const QString &tabla, const QString &claveCliente, const QString &campoId, int id)
{
    // The row with this id is left as it is, not marked: its own mark comes from its insert or
    // update. The id must be known before this call; a new record gets it from its Agrega
    // function.
    return nombresValidos(tabla, {campoId}) &&
           ejecuta(QStringLiteral("UPDATE %1 SET Principal = 0 WHERE NumEmp = ? AND ClaveCliente = ? AND %2 <> ?")
                       .arg(tabla, campoId),
                   {empresa(), claveCliente, id}, tabla);
}

bool BorraRegistro(const QString &tabla, const QString &campoId, int id)
{
    // The row is really deleted, not marked with Eliminado, and only within the active company.
    return nombresValidos(tabla, {campoId}) &&
           ejecuta(QStringLiteral("DELETE FROM %1 WHERE NumEmp = ? AND %2 = ?").arg(tabla, campoId), {empresa(), id},
                   tabla);
}

bool BorraRegistrosCliente(const QString &tabla, const QString &claveCliente)
{
    // Takes the customer's rows of that table together, the ones marked Eliminado included.
    return nombresValidos(tabla, {}) &&
           ejecuta(QStringLiteral("DELETE FROM %1 WHERE NumEmp = ? AND ClaveCliente = ?").arg(tabla),
                   {empresa(), claveCliente}, tabla);
}

QVariant DameValorCampo1(const QString &sql, const QVariantList &params, const QString &tabla)
{
    // The caller's SELECT must name its column Campo1. Without a row, or when the reading failed,
    // the value stays an invalid QVariant.
    QVariant valor;
    primeraFila(sql, params, tabla, [&](db::Dataset &d) { valor = d.value(QStringLiteral("Campo1")); });
    return valor;
}

// ---------------------------------------------------------------------------------------
// Listings

bool AbreTelefonos(Consultas::ConsultaPtr &consulta, const QString &claveCliente)
{
    return abreListado(consulta,
                       QStringLiteral("SELECT t.* FROM tTelefonos t WHERE t.ClaveCliente = ? "
                                      "AND COALESCE(t.Eliminado, 0) = 0"),
                       {claveCliente}, {QStringLiteral("IdTelefono")}, Telefonos);
}

bool AbreDomicilios(Consultas::ConsultaPtr &consulta, const QString &claveCliente)
{
    // City, state and country are inner joins, so an address whose ClaveCiudad does not lead
    // through all three tables is not listed, although CuentaRegistros counts it.
    return abreListado(consulta,
                       QStringLiteral("SELECT d.*, c.Ciudad, c.ClaveEstado, e.Estado, e.ClavePais, p.Pais "
                                      "FROM tDomicilios d "
                                      "INNER JOIN tCiudad c ON c.ClaveCiudad = d.ClaveCiudad "
                                      "INNER JOIN tEstados e ON e.ClaveEstado = c.ClaveEstado "
                                      "INNER JOIN tPaises p ON p.ClavePais = e.ClavePais "
                                      "WHERE d.ClaveCliente = ? AND COALESCE(d.Eliminado, 0) = 0"),
                       {claveCliente}, {QStringLiteral("IdDomicilio")}, Domicilios);
}

bool AbreActividades(Consultas::ConsultaPtr &consulta, const QString &claveCliente)
{
    // An activity whose sector is not in tSector is left out by the inner join.
    return abreListado(consulta,
                       QStringLiteral("SELECT a.*, s.Sector, s.ClaveActividad, s.PermiteVtasGde, s.AltoRiesgo "
                                      "FROM tActividades a INNER JOIN tSector s ON s.ClaveSector = a.ClaveSector "
                                      "WHERE a.ClaveCliente = ? AND COALESCE(a.Eliminado, 0) = 0"),
                       {claveCliente}, {QStringLiteral("IdActividad")}, Actividades);
}

bool AbreIdentificaciones(Consultas::ConsultaPtr &consulta, const QString &claveCliente)
{
    // The customer is joined by company and key: two companies may share a key, and a
    // document must not come out once per company.
    return abreListado(
        consulta,
        QStringLiteral("SELECT i.*, t.TipoId, c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, c.PersonaMoral, c.RFC, "
                       "c.GblPersonId FROM tIdentificaciones i "
                       "INNER JOIN tTiposId t ON t.ClaveId = i.ClaveId "
                       "INNER JOIN tCliente c ON c.NumEmp = i.NumEmp AND c.ClaveCliente = i.ClaveCliente "
                       "WHERE i.ClaveCliente = ? AND COALESCE(i.Eliminado, 0) = 0"),
        {claveCliente}, {QStringLiteral("IdIdentificacion")}, Identificaciones);
}

// The owner is itself a customer, read from tCliente as "o" through NumEmpRel and ClaveClienteRel,
// so it may belong to another company than the base customer "b". IdRelacionado leads to the
// tDetenCont row with the forms of control.
bool AbrePropietariosReales(Consultas::ConsultaPtr &consulta, const QString &claveCliente)
{
    // Most forms of control first: the order runs on their count negated.
    const QString sql =
        QStringLiteral("SELECT r.IdRelClte, r.NumEmp, r.ClaveCliente, r.NumEmpRel, r.ClaveClienteRel, r.IdRelTipo, "
                       "r.Predeterminado, r.PR, r.IdRelacionado, o.Nombre, o.ApellidoPaterno, o.ApellidoMaterno, "
                       "o.PersonaMoral, d.IdDetenCont, d.Control1, d.Control2, d.Control3, d.Control4, d.Control5, "
                       "d.Control, d.Observaciones, 0 - COALESCE(d.Control, 0) AS OrdenControl, %1 "
                       "FROM tRelCltes r "
                       "INNER JOIN tCliente b ON b.NumEmp = r.NumEmp AND b.ClaveCliente = r.ClaveCliente "
                       "INNER JOIN tCliente o ON o.NumEmp = r.NumEmpRel AND o.ClaveCliente = r.ClaveClienteRel "
                       "INNER JOIN tDetenCont d ON d.IdDetenCont = r.IdRelacionado "
                       "WHERE r.ClaveCliente = ? AND COALESCE(b.Eliminado, 0) = 0 AND COALESCE(o.Eliminado, 0) = 0 "
                       "AND COALESCE(d.Eliminado, 0) = 0")
            .arg(columnasOrdenPersona(QStringLiteral("o")));
    // A Control of 5 gives -5 and comes before a 2, which gives -2; NULL counts as 0 and comes
    // after both. Owners with equal counts follow by name, then by id.
    return abreListado(consulta, sql, {claveCliente},
                       QStringList{QStringLiteral("OrdenControl")} + LlavesOrdenPersona +
                           QStringList{QStringLiteral("IdRelClte")},
                       RelCltes);
}

bool AbreSocios(Consultas::ConsultaPtr &consulta, const QString &claveCliente)
{
    return abreRelacionesConDetalle(consulta, claveCliente, TipoSocio, Socios, QStringLiteral("IdSocio"),
                                    QStringLiteral("d.Capital, d.Porcentaje, d.RFC, d.CURP, d.Observaciones"));
}

bool AbreEstructuraCorp(Consultas::ConsultaPtr &consulta, const QString &claveCliente)
{
    return abreRelacionesConDetalle(consulta, claveCliente, TipoEstructuraCorp, EstrucCorp,
                                    QStringLiteral("idEstrucCorp"), QStringLiteral("d.Cargo, d.Observaciones"));
}

// ---------------------------------------------------------------------------------------
// Telephones

bool BuscaTelefono(const QString &claveCliente, const TRCR_Telefono &telefono, DatosBusqueda &datos)
{
    // The number is compared as the exact text, so the same digits written with other spacing are
    // another telephone.
    return buscaId(QStringLiteral("SELECT IdTelefono FROM tTelefonos WHERE NumEmp = ? AND ClaveCliente = ? "
                                  "AND Tel = ? AND COALESCE(Eliminado, 0) = 0 ORDER BY IdTelefono"),
                   {empresa(), claveCliente, telefono.Tel.str()}, Telefonos, QStringLiteral("IdTelefono"), datos);
}

bool AgregaTelefono(const QString &claveCliente, TRCR_Telefono &telefono)
{
    // The new id is written into the caller's record, which can then be passed to
    // ModificaTelefono; after a failure it holds -1.
    telefono.IdTelefono = inserta(Telefonos, QStringLiteral("IdTelefono"),
                                  {{"ClaveCliente", claveCliente},
                                   {"Tel", telefono.Tel.str()},
                                   {"Descripcion", telefono.Descripcion.str()},
                                   {"Principal", telefono.Principal}});
    return telefono.IdTelefono > 0;
}

bool ModificaTelefono(const TRCR_Telefono &telefono)
{
    // The customer's key is not among the values: a change never moves the telephone to another
    // customer.
    return actualiza(
        Telefonos,
        {{"Tel", telefono.Tel.str()}, {"Descripcion", telefono.Descripcion.str()}, {"Principal", telefono.Principal}},
        {{"IdTelefono", telefono.IdTelefono}});
}

bool CopiaTelefonoPrincipal(const QString &claveCliente, const TRCR_Telefono &telefono)
{
    // Writes to the customer's own row, which keeps a copy of the main telephone. It does not look
    // at telefono.Principal, so the caller decides when to copy.
    return actualiza(Cliente, {{"Tel", telefono.Tel.str()}}, {{"ClaveCliente", claveCliente}});
}

// ---------------------------------------------------------------------------------------
// Addresses

namespace {

// The columns that tell one address from another, also copied into tCliente.
Valores columnasDomicilio(const TRCR_Domicilio &d)
{
    // The search, the insert, the update and the copy to the customer share this list, so a column
    // added here must exist in both tDomicilios and tCliente and becomes part of what makes two
    // addresses equal. Descripcion and Principal stay out for that reason.
    return {{"Domicilio", d.Domicilio.str()}, {"NumExt", d.NumExt.str()},
            {"NumInt", d.NumInt.str()},       {"CP", d.CP.str()},
            {"Colonia", d.Colonia.str()},     {"ClaveCiudad", d.ClaveCiudad.str()},
            {"Municipio", d.Municipio.str()}};
}

} // namespace

bool BuscaDomicilio(const QString &claveCliente, const TRCR_Domicilio &domicilio, DatosBusqueda &datos)
{
    // Rows carried over from older structures may hold NULL where an empty text was meant.
    QStringList iguales;
    // The company and the key fill the first two marks; the loop adds one condition and one
    // parameter per column in the same order.
    QVariantList params{empresa(), claveCliente};
    for (const Valor &v : columnasDomicilio(domicilio)) {
        // An address without NumInt is searched as '' and matches a row holding '' or NULL. A null
        // text in the parameter is turned into '' later by enTexto, so both sides agree.
        iguales << QStringLiteral("COALESCE(%1, '') = ?").arg(v.columna);
        params << v.valor;
    }
    return buscaId(QStringLiteral("SELECT IdDomicilio FROM tDomicilios WHERE NumEmp = ? AND ClaveCliente = ? AND ") +
                       iguales.join(QStringLiteral(" AND ")) +
                       QStringLiteral(" AND COALESCE(Eliminado, 0) = 0 ORDER BY IdDomicilio"),
                   params, Domicilios, QStringLiteral("IdDomicilio"), datos);
}

bool AgregaDomicilio(const QString &claveCliente, TRCR_Domicilio &domicilio)
{
    // The description and the main mark are added here and in ModificaDomicilio, as the shared
    // list leaves them out.
    domicilio.IdDomicilio =
        inserta(Domicilios, QStringLiteral("IdDomicilio"),
                Valores{{"ClaveCliente", claveCliente}}
                    << columnasDomicilio(domicilio)
                    << Valores{{"Descripcion", domicilio.Descripcion.str()}, {"Principal", domicilio.Principal}});
    return domicilio.IdDomicilio > 0;
}

bool ModificaDomicilio(const TRCR_Domicilio &domicilio)
{
    return actualiza(Domicilios,
                     columnasDomicilio(domicilio)
                         << Valores{{"Descripcion", domicilio.Descripcion.str()}, {"Principal", domicilio.Principal}},
                     {{"IdDomicilio", domicilio.IdDomicilio}});
}

bool CopiaDomicilioPrincipal(const QString &claveCliente, const TRCR_Domicilio &domicilio)
{
    return actualiza(Cliente, columnasDomicilio(domicilio), {{"ClaveCliente", claveCliente}});
}

// ---------------------------------------------------------------------------------------
// Activities

bool BuscaActividad(const QString &claveCliente, const TRCR_Actividad &actividad, DatosBusqueda &datos)
{
    // The sector alone decides: two activities in the same sector count as the same one, whatever
    // their description.
    return buscaId(QStringLiteral("SELECT IdActividad FROM tActividades WHERE NumEmp = ? AND ClaveCliente = ? "
                                  "AND ClaveSector = ? AND COALESCE(Eliminado, 0) = 0 ORDER BY IdActividad"),
                   {empresa(), claveCliente, actividad.ClaveSector.str()}, Actividades, QStringLiteral("IdActividad"),
                   datos);
}

bool AgregaActividad(const QString &claveCliente, TRCR_Actividad &actividad)
{
    actividad.IdActividad = inserta(Actividades, QStringLiteral("IdActividad"),
                                    {{"ClaveCliente", claveCliente},
                                     {"ClaveSector", actividad.ClaveSector.str()},
                                     {"Descripcion", actividad.Descripcion.str()},
                                     {"Principal", actividad.Principal}});
    return actividad.IdActividad > 0;
}

bool ModificaActividad(const TRCR_Actividad &actividad)
{
    // ClaveSector can change too, so a caller that wants one activity per sector has to run
    // BuscaActividad before this.
    return actualiza(Actividades,
                     {{"ClaveSector", actividad.ClaveSector.str()},
                      {"Descripcion", actividad.Descripcion.str()},
                      {"Principal", actividad.Principal}},
                     {{"IdActividad", actividad.IdActividad}});
}

bool CopiaActividadPrincipal(const QString &claveCliente, const TRCR_Actividad &actividad)
{
    // The customer's row takes just the sector; the description stays in tActividades.
    return actualiza(Cliente, {{"ClaveSector", actividad.ClaveSector.str()}}, {{"ClaveCliente", claveCliente}});
}

// ---------------------------------------------------------------------------------------
// Identifications

namespace {

// Shared by the insert, the update and the copy to tCliente, so these columns must exist in both
// tables. A document without an expiry date stores NULL.
Valores columnasIdentificacion(const TRCR_Identificacion &i)
{
    return {{"Ident", i.Ident.str()}, {"ClaveId", i.ClaveId.str()}, {"FecVencId", fecha(i.FecVencId)}};
}

} // namespace

bool BuscaIdentificacion(const TRCR_Identificacion &identificacion, DatosBusqueda &datos)
{
    // There is no condition on the customer: the search covers the whole company, so it also finds
    // the document under another customer. An empty ClaveId matches rows with '' or NULL, and the
    // expiry date plays no part.
    return buscaId(QStringLiteral("SELECT IdIdentificacion FROM tIdentificaciones WHERE NumEmp = ? AND Ident = ? "
                                  "AND COALESCE(ClaveId, '') = ? AND COALESCE(Eliminado, 0) = 0 "
                                  "ORDER BY IdIdentificacion"),
                   {empresa(), identificacion.Ident.str(), identificacion.ClaveId.str()}, Identificaciones,
                   QStringLiteral("IdIdentificacion"), datos);
}

bool AgregaIdentificacion(const QString &claveCliente, TRCR_Identificacion &identificacion)
{
    // Unlike the search, the insert ties the document to one customer.
    identificacion.IdIdentificacion =
        inserta(Identificaciones, QStringLiteral("IdIdentificacion"),
                Valores{{"ClaveCliente", claveCliente}} << columnasIdentificacion(identificacion)
                                                        << Valores{{"Descripcion", identificacion.Descripcion.str()},
                                                                   {"Principal", identificacion.Principal}});
    return identificacion.IdIdentificacion > 0;
}

bool ModificaIdentificacion(const TRCR_Identificacion &identificacion)
{
    return actualiza(
        Identificaciones,
        columnasIdentificacion(identificacion)
            << Valores{{"Descripcion", identificacion.Descripcion.str()}, {"Principal", identificacion.Principal}},
        {{"IdIdentificacion", identificacion.IdIdentificacion}});
}

bool CopiaIdentificacionPrincipal(const QString &claveCliente, const TRCR_Identificacion &identificacion)
{
    // When the customer's row could not be updated, the step below is skipped, as the row does not
    // carry the new document.
    if (!actualiza(Cliente, columnasIdentificacion(identificacion), {{"ClaveCliente", claveCliente}}))
        return false;
    // The customer is then found by the new document.
    try {
        // Receives only the company and the key, not the document, so it has to come after the
        // update.
        return SombrasCliente::Escribe(dmMain()->dbMain(), empresa(), claveCliente);
    } catch (const db::DbError &e) {
        // The UPDATE has already run at this point, so false does not mean that the customer's row
        // is unchanged.
        muestraRechazo(e, {}, Cliente);
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// Persons and their relations

bool AgregaPersona(TRCR_Persona &persona)
{
    // Comes first when a partner or officer is added: the detail row and the relation both store
    // the IdPersona set here.
    persona.IdPersona = inserta(Personas, QStringLiteral("IdPersona"),
                                {{"PersonaMoral", persona.PersonaMoral},
                                 {"Nombre", persona.Nombre.str()},
                                 {"ApellidoPaterno", persona.ApellidoPaterno.str()},
                                 {"ApellidoMaterno", persona.ApellidoMaterno.str()},
                                 {"Observaciones", persona.Observaciones}});
    return persona.IdPersona > 0;
}

bool ModificaPersona(const TRCR_Persona &persona)
{
    // PersonaMoral is not written, so the kind of person stays as it was when added.
    return actualiza(Personas,
                     {{"Nombre", persona.Nombre.str()},
                      {"ApellidoPaterno", persona.ApellidoPaterno.str()},
                      {"ApellidoMaterno", persona.ApellidoMaterno.str()},
                      {"Observaciones", persona.Observaciones}},
                     {{"IdPersona", persona.IdPersona}});
}

bool BorraPersona(int idPersona)
{
    // Removes just the row of tPersonas; the relation and the detail row have their own delete
    // functions.
    return BorraRegistro(Personas, QStringLiteral("IdPersona"), idPersona);
}

int CuentaRelaciones(const TRCR_Relaciones &relacion)
{
    // Counts one kind of relation, so IdRelTipo has to be set: 2 counts the partners and 4 the
    // officers. A failed reading gives -1.
    return cuenta(QStringLiteral("SELECT COUNT(*) AS Cuenta FROM tRelCltesPers WHERE NumEmp = ? AND ClaveCliente = ? "
                                 "AND IdRelTipo = ? AND COALESCE(Eliminado, 0) = 0"),
                  {empresa(), relacion.Cliente.ClaveCliente.str(), relacion.IdRelTipo}, RelCltesPers);
}

bool BuscaRelacionPersona(const TRCR_Relaciones &relacion, DatosBusqueda &datos)
{
    // The kind is part of the match: the same person as partner (2) and as officer (4) has two
    // relations, and asking for one does not find the other.
    return buscaId(QStringLiteral("SELECT IdRelCltePer FROM tRelCltesPers WHERE NumEmp = ? AND ClaveCliente = ? "
                                  "AND IdPersonaRel = ? AND IdRelTipo = ? AND COALESCE(Eliminado, 0) = 0 "
                                  "ORDER BY IdRelCltePer"),
                   {empresa(), relacion.Cliente.ClaveCliente.str(), relacion.Relacionado.IdPersona, relacion.IdRelTipo},
                   RelCltesPers, QStringLiteral("IdRelCltePer"), datos);
}

bool AgregaRelacionPersona(TRCR_Relaciones &relacion)
{
    // Needs IdPersona and IdIdRelacion already set, the second by AgregaSocio or
    // AgregaEstructuraCorp; otherwise the listings, which join on both, would not show the
    // relation. Observaciones is passed as a null text and stored as ''.
    relacion.IdRelCltePer = inserta(RelCltesPers, QStringLiteral("IdRelCltePer"),
                                    {{"ClaveCliente", relacion.Cliente.ClaveCliente.str()},
                                     {"IdPersonaRel", relacion.Relacionado.IdPersona},
                                     {"IdIdRelacion", relacion.IdIdRelacion},
                                     {"IdRelTipo", relacion.IdRelTipo},
                                     {"Observaciones", QString()}});
    return relacion.IdRelCltePer > 0;
}

bool BorraRelacionPersona(const TRCR_Relaciones &relacion)
{
    // The detail row is not touched, so IdIdRelacion is still needed for BorraSocio or
    // BorraEstructuraCorp.
    return BorraRegistro(RelCltesPers, QStringLiteral("IdRelCltePer"), relacion.IdRelCltePer);
}

// Starts from Relacionado.IdPersona alone. A person with several relations gives the one with the
// lowest IdRelCltePer. The kind is a LEFT JOIN, so a relation whose kind is not in tRelTipos is
// still found. Without a row, relacion keeps its contents.
bool DameRelacionPersona(TRCR_Relaciones &relacion)
{
    // The customer is joined by the relation's company as well as its key, so the name given
    // is that of the customer the relation was made for, not of a namesake key elsewhere.
    return primeraFila(
        QStringLiteral("SELECT r.IdRelCltePer, r.IdRelTipo, r.IdIdRelacion, t.Descripcion, p.Nombre, "
                       "p.ApellidoPaterno, p.ApellidoMaterno, p.PersonaMoral, c.ClaveCliente, "
                       "c.Nombre AS NombreCliente, c.ApellidoPaterno AS ApPaternoCliente, "
                       "c.ApellidoMaterno AS ApMaternoCliente, c.PersonaMoral AS MoralCliente "
                       "FROM tPersonas p "
                       "INNER JOIN tRelCltesPers r ON r.IdPersonaRel = p.IdPersona "
                       "LEFT JOIN tRelTipos t ON t.IdRelTipo = r.IdRelTipo "
                       "INNER JOIN tCliente c ON c.NumEmp = r.NumEmp AND c.ClaveCliente = r.ClaveCliente "
                       "WHERE p.IdPersona = ? ORDER BY r.IdRelCltePer"),
        {relacion.Relacionado.IdPersona}, QStringLiteral("tPersonas, tRelCltesPers, tRelTipos , tCliente"),
        [&](db::Dataset &d) {
            relacion.IdRelCltePer = int(d.integer(QStringLiteral("IdRelCltePer")));
            relacion.IdRelTipo = int(d.integer(QStringLiteral("IdRelTipo")));
            relacion.IdIdRelacion = int(d.integer(QStringLiteral("IdIdRelacion")));
            relacion.Descripcion = d.text(QStringLiteral("Descripcion"));
            TRCR_Persona &p = relacion.Relacionado;
            p.Nombre = d.text(QStringLiteral("Nombre"));
            // A stored "XXXX" is given back as an empty surname, here and for the customer below;
            // other texts pass unchanged.
            p.ApellidoPaterno = sinXXXX(d.text(QStringLiteral("ApellidoPaterno")));
            p.ApellidoMaterno = sinXXXX(d.text(QStringLiteral("ApellidoMaterno")));
            p.PersonaMoral = d.boolean(QStringLiteral("PersonaMoral"));
            TRCR_Persona &c = relacion.Cliente;
            c.ClaveCliente = d.text(QStringLiteral("ClaveCliente"));
            c.Nombre = d.text(QStringLiteral("NombreCliente"));
            c.ApellidoPaterno = sinXXXX(d.text(QStringLiteral("ApPaternoCliente")));
            c.ApellidoMaterno = sinXXXX(d.text(QStringLiteral("ApMaternoCliente")));
            c.PersonaMoral = d.boolean(QStringLiteral("MoralCliente"));
        });
}

bool DameNombreCliente(TRCR_Persona &persona)
{
    // Only the three name fields are filled, and they are left alone when the customer is not
    // found. The surnames come as stored, an "XXXX" included.
    return primeraFila(QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente "
                                      "WHERE NumEmp = ? AND ClaveCliente = ? AND COALESCE(Eliminado, 0) = 0"),
                       {empresa(), persona.ClaveCliente.str()}, Cliente, [&](db::Dataset &d) {
                           persona.Nombre = d.text(QStringLiteral("Nombre"));
                           persona.ApellidoPaterno = d.text(QStringLiteral("ApellidoPaterno"));
                           persona.ApellidoMaterno = d.text(QStringLiteral("ApellidoMaterno"));
                       });
}

// ---------------------------------------------------------------------------------------
// Partners, officers and beneficial owners

namespace {

// The person's id is not in the list: AgregaSocio adds it once, and ModificaSocio therefore cannot
// change whose record it is.
Valores columnasSocio(const TRCR_Socio &s)
{
    return {{"Capital", s.Capital},
            {"Porcentaje", s.Porcentaje},
            {"RFC", s.RFC.str()},
            {"CURP", s.CURP.str()},
            {"Observaciones", s.Observaciones}};
}

Valores columnasEstructura(const TRCR_EstructuraCorp &e)
{
    return {{"Cargo", e.Cargo}, {"Observaciones", e.Observaciones}};
}

// Control is stored as given, not worked out from Control1 to Control5, so the caller must keep it
// in step with them; AbrePropietariosReales sorts by it.
Valores columnasDetenCont(const TRCR_PropReal &p)
{
    return {{"Control1", p.Control1},          {"Control2", p.Control2}, {"Control3", p.Control3},
            {"Control4", p.Control4},          {"Control5", p.Control5}, {"Control", p.Control},
            {"Observaciones", p.Observaciones}};
}

} // namespace

bool AgregaSocio(TRCR_Socio &socio)
{
    // The new id goes into Relacion.IdIdRelacion, where AgregaRelacionPersona takes it from, so
    // the detail row has to be inserted before the relation.
    socio.Relacion.IdIdRelacion =
        inserta(Socios, QStringLiteral("IdSocio"),
                Valores{{"IdPersona", socio.Relacion.Relacionado.IdPersona}} << columnasSocio(socio));
    return socio.Relacion.IdIdRelacion > 0;
}

bool ModificaSocio(const TRCR_Socio &socio)
{
    return actualiza(Socios, columnasSocio(socio), {{"IdSocio", socio.Relacion.IdIdRelacion}});
}

bool BorraSocio(const TRCR_Relaciones &relacion)
{
    // The relation must be one of partners: IdIdRelacion is taken as an IdSocio without looking at
    // IdRelTipo, and the same number may be an officer's row in tEstrucCorp.
    return BorraRegistro(Socios, QStringLiteral("IdSocio"), relacion.IdIdRelacion);
}

bool AgregaEstructuraCorp(TRCR_EstructuraCorp &estructura)
{
    // Same order as for a partner: the person exists already, and the relation is added afterwards
    // with this id.
    estructura.Relacion.IdIdRelacion =
        inserta(EstrucCorp, QStringLiteral("idEstrucCorp"),
                Valores{{"IdPersona", estructura.Relacion.Relacionado.IdPersona}} << columnasEstructura(estructura));
    return estructura.Relacion.IdIdRelacion > 0;
}

bool ModificaEstructuraCorp(const TRCR_EstructuraCorp &estructura)
{
    return actualiza(EstrucCorp, columnasEstructura(estructura), {{"idEstrucCorp", estructura.Relacion.IdIdRelacion}});
}

bool BorraEstructuraCorp(const TRCR_Relaciones &relacion)
{
    // As with BorraSocio, the kind is not checked, so this is for relations of officers.
    return BorraRegistro(EstrucCorp, QStringLiteral("idEstrucCorp"), relacion.IdIdRelacion);
}

int AgregaDetenContVacio(const QString &claveDuenio)
{
    // Gives a row to point at before the forms of control are known; those columns are not named
    // and take what the database gives by default. The id is returned directly, -1 on failure, and
    // ModificaDetenCont can fill the row later.
    return inserta(DetenCont, QStringLiteral("IdDetenCont"), {{"ClaveCliente", claveDuenio}});
}

bool AgregaDetenCont(TRCR_PropReal &propReal)
{
    // The key stored is the owner's, from Relacionado, not that of the customer being owned, which
    // is in Relacion.Cliente.
    propReal.Relacion.IdIdRelacion = inserta(DetenCont, QStringLiteral("IdDetenCont"),
                                             Valores{{"ClaveCliente", propReal.Relacion.Relacionado.ClaveCliente.str()}}
                                                 << columnasDetenCont(propReal));
    return propReal.Relacion.IdIdRelacion > 0;
}

bool ModificaDetenCont(const TRCR_PropReal &propReal)
{
    // The owner's key is not rewritten; the row is found by IdIdRelacion, so that has to be loaded
    // or come from AgregaDetenCont.
    return actualiza(DetenCont, columnasDetenCont(propReal), {{"IdDetenCont", propReal.Relacion.IdIdRelacion}});
}

bool BorraDetenCont(int idDetenCont)
{
    return BorraRegistro(DetenCont, QStringLiteral("IdDetenCont"), idDetenCont);
}

// ---------------------------------------------------------------------------------------
// Customer-to-customer relations

int CuentaRelClientes(const TRCR_PropReal &propReal)
{
    // Counts the relations where the customer is the base, not those where it appears as the
    // related one.
    return cuenta(QStringLiteral("SELECT COUNT(*) AS Cuenta FROM tRelCltes WHERE NumEmp = ? AND ClaveCliente = ?"),
                  {empresa(), propReal.Relacion.Cliente.ClaveCliente.str()}, RelCltes);
}

bool ExisteRelCliente(const QString &claveBase, const QString &claveRelacionado)
{
    // Looks in one direction: a row with base A and related B is found for (A, B) and not for (B,
    // A).
    return existe(QStringLiteral("SELECT COUNT(*) AS Cuenta FROM tRelCltes WHERE NumEmp = ? AND ClaveCliente = ? "
                                 "AND ClaveClienteRel = ?"),
                  {empresa(), claveBase, claveRelacionado}, RelCltes);
}

bool ExisteRelClienteInversa(const QString &claveBase, const QString &claveRelacionado)
{
    // Swaps the two keys: asked for (A, B), it looks for a row with base B and related A.
    return ExisteRelCliente(claveRelacionado, claveBase);
}

} // namespace ConsultaClte
