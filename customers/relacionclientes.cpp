/*
 * Reads and writes tRelCltes, where two related customers have one row in each direction. Agrega
 * and Quita handle both directions, and the control row of an owner, inside one EnTransaccion, so
 * a step that fails takes the earlier ones back with it. The lists are opened as data sets with a
 * calculated name, while CuentaRelaciones and RelacionadosDeVuelta query directly and turn a
 * database error into an empty optional. The active company is read again at each call, so a
 * change applies to the company active at that moment, not to the one a list was opened under.
 */
#include "customers/relacionclientes.h"

#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "customers/busquedaclientes.h"
#include "customers/consultaclte.h"
#include "customers/reglassubregistro.h"

#include <QSqlQuery>
#include <functional>

namespace C = ConsultaClte;

namespace RelacionClientes {

namespace {

const QString RelCltes = QStringLiteral("tRelCltes");

int empresa()
{
    return dmMain()->EmpresaActiva;
}

db::Database base()
{
    return dmMain()->dbMain();
}

void muestra(const db::DbError &e)
{
    // Meant for the reads that run outside a transaction. EnTransaccion already shows the errors
    // of its own steps, so calling this there as well would show two boxes. An error without a
    // table name is put down to tRelCltes.
    dmMain()->GrabaError(e.message(), {});
    dmMain()->MuestraErrorBD(e, e.table().isEmpty() ? RelCltes : e.table());
}

using ReglasSubregistro::EnTransaccion;

// A row of the active company from `clave` to the customer `numEmpRel`, `claveRel`.
bool inserta(const QString &clave, int numEmpRel, const QString &claveRel, bool pr, int idRelacionado)
{
    // `pr` settles three columns together: kind 3 with PR set and the control row's id, or kind 1
    // with PR clear and a null IdRelacionado. The default mark starts clear, and
    // MarcaPredeterminado is what sets it.
    base().exec(QStringLiteral("INSERT INTO tRelCltes (NumEmp, ClaveCliente, NumEmpRel, ClaveClienteRel, IdRelTipo, "
                               "Predeterminado, PR, IdRelacionado, Eliminado) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {empresa(), clave, numEmpRel, claveRel, pr ? TipoPropReal : TipoAsociado, false, pr,
                 pr ? QVariant(idRelacionado) : QVariant(), false},
                RelCltes);
    return true;
}

void ponNombComp(db::Dataset &d, const QString &campo)
{
    d.setValue(campo,
               NombreApellidosPrimero(d.text(QStringLiteral("Nombre")), d.text(QStringLiteral("ApellidoPaterno")),
                                      d.text(QStringLiteral("ApellidoMaterno"))));
}

} // namespace

QString NombreApellidosPrimero(const QString &nombre, const QString &paterno, const QString &materno)
{
    // Each part is trimmed and a blank one is dropped, so "Ana", " Ruiz" and " " give "Ruiz Ana".
    // Blanks inside a part stay as they are.
    QStringList partes;
    for (const QString &p : {paterno, materno, nombre})
        if (!p.trimmed().isEmpty())
            partes << p.trimmed();
    return partes.join(u' ');
}

std::unique_ptr<db::Dataset> AbreRelaciones(const FiltroRelaciones &filtro)
{
    db::QueryDef q;
    // The LEFT JOIN keeps a relation whose related customer has no row in tCliente; its name
    // columns are then null. The join needs company and key together, because the related customer
    // may belong to another company.
    q.sql = QStringLiteral("SELECT r.IdRelClte, r.NumEmp, r.ClaveCliente, r.NumEmpRel, r.ClaveClienteRel, "
                           "r.Predeterminado, r.PR, r.IdRelacionado, c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno "
                           "FROM tRelCltes r LEFT JOIN tCliente c ON c.NumEmp = r.NumEmpRel AND "
                           "c.ClaveCliente = r.ClaveClienteRel");
    // IdRelClte settles rows that tie on company and key. MarcaPredeterminado sorts its SELECT by
    // the same columns to find the first row, so the two orders must change together.
    q.keyColumns = {QStringLiteral("NumEmpRel"), QStringLiteral("ClaveClienteRel"), QStringLiteral("IdRelClte")};
    q.columnTypes = {db::ColumnDef::of(QStringLiteral("IdRelClte"), db::FieldType::Integer),
                     db::ColumnDef::of(QStringLiteral("NumEmp"), db::FieldType::Integer),
                     db::ColumnDef::text(QStringLiteral("ClaveCliente"), 8),
                     db::ColumnDef::of(QStringLiteral("NumEmpRel"), db::FieldType::Integer),
                     db::ColumnDef::text(QStringLiteral("ClaveClienteRel"), 8),
                     db::ColumnDef::of(QStringLiteral("Predeterminado"), db::FieldType::Boolean),
                     db::ColumnDef::of(QStringLiteral("PR"), db::FieldType::Boolean),
                     db::ColumnDef::of(QStringLiteral("IdRelacionado"), db::FieldType::Integer)};
    q.tableForErrors = RelCltes;
    auto ds = std::make_unique<db::Dataset>(base(), q);
    // 222 holds the longest name by the widths of TRCR_Persona: two surnames of 60, a name of 100
    // and two blanks.
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("NombreRel"), 222));
    ds->events.calcFields = [](db::Dataset &d) { ponNombComp(d, QStringLiteral("NombreRel")); };
    db::Filter f = db::Field(QStringLiteral("NumEmp")) == empresa() &&
                   db::Field(QStringLiteral("ClaveCliente")) == filtro.ClaveCliente;
    // Compares the key alone, without NumEmpRel, so rows to that key in any company drop out.
    if (!filtro.ExcluyeRelacionado.isEmpty())
        f &= db::Field(QStringLiteral("ClaveClienteRel")) != filtro.ExcluyeRelacionado;
    ds->setFilter(f);
    ds->open();
    return ds;
}

std::unique_ptr<db::Dataset> AbreCandidatos(const QString &claveBase)
{
    auto ds = std::make_unique<db::Dataset>(base(), esquema::tabla(db::names::Main, QStringLiteral("tCliente")));
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("NombComp"), 222));
    ds->events.calcFields = [](db::Dataset &d) { ponNombComp(d, QStringLiteral("NombComp")); };
    ds->setIndex(QStringLiteral("ApsNombKey"));
    // The key is compared without its company, so a customer of another company with the same key
    // as the base is left out too.
    ds->setFilter(db::Field(QStringLiteral("ClaveCliente")) != claveBase &&
                  db::Field(QStringLiteral("ClaveCliente")) != PublicoGeneral);
    ds->open();
    return ds;
}

Hallado BuscaCandidato(const QString &texto, const QString &claveBase, int fillCveClt)
{
    BusquedaClientes::Ambito ambito;
    // These must be the keys that AbreCandidatos filters out, or a search could find a customer
    // that the list does not hold.
    ambito.Excluidas = {claveBase, PublicoGeneral};
    const BusquedaClientes::Hallazgo h = BusquedaClientes::BuscaCandidato(base(), ambito, texto, fillCveClt);
    return {h.encontrado(), h.exacto(), h.NumEmp, h.ClaveCliente};
}

std::optional<int> CuentaRelaciones(const QString &claveBase, bool esEmpresa)
{
    try {
        QString sql = QStringLiteral("SELECT COUNT(*) FROM tRelCltes WHERE NumEmp = ? AND ClaveCliente = ?");
        // RelacionadosDeVuelta leaves out the same rows, so both answers speak of the same set.
        // Zero means that no row was found; a failed count gives nullopt instead.
        if (esEmpresa)
            sql += QStringLiteral(" AND ClaveClienteRel <> ClaveCliente");
        return base().scalar(sql, {empresa(), claveBase}, RelCltes).toInt();
    } catch (const db::DbError &e) {
        muestra(e);
        return std::nullopt;
    }
}

std::optional<QStringList> RelacionadosDeVuelta(const QString &claveBase, bool esEmpresa)
{
    // The EXISTS looks for the mirrored row within the same NumEmp: with A to B and A to C stored
    // but only B to A in return, A gets just B. A row from A to A is its own mirror, so a person's
    // own key is returned as well.
    QString sql = QStringLiteral("SELECT r.ClaveClienteRel FROM tRelCltes r WHERE r.NumEmp = ? AND r.ClaveCliente = ? "
                                 "AND EXISTS (SELECT 1 FROM tRelCltes v WHERE v.NumEmp = r.NumEmp AND "
                                 "v.ClaveCliente = r.ClaveClienteRel AND v.ClaveClienteRel = r.ClaveCliente)");
    if (esEmpresa)
        sql += QStringLiteral(" AND r.ClaveClienteRel <> r.ClaveCliente");
    sql += QStringLiteral(" ORDER BY r.NumEmpRel, r.ClaveClienteRel");
    try {
        QStringList claves;
        base().forEach(
            sql, {empresa(), claveBase}, [&](const QSqlQuery &q) { claves << q.value(0).toString(); }, RelCltes);
        return claves;
    } catch (const db::DbError &e) {
        // An error part way discards the keys gathered so far, so the caller gets nullopt and not
        // a shortened list.
        muestra(e);
        return std::nullopt;
    }
}

Resultado Agrega(const QString &claveBase, bool baseEsEmpresa, const Candidato &candidato, bool propietario)
{
    const QString &rel = candidato.ClaveCliente;
    // Only the row from the base to the candidate is tested. A reverse row alone does not stop the
    // addition; it is kept and completed below.
    if (C::ExisteRelCliente(claveBase, rel))
        return Resultado::YaExiste;
    const bool hecho = EnTransaccion([&] {
        int idControl = 0;
        if (propietario) {
            // The control row comes first because the relation row stores its id. Zero or less
            // means that there is none, and false then rolls back.
            idControl = C::AgregaDetenContVacio(rel);
            if (idControl <= 0)
                return false;
        }
        // For company E adding person P as owner, the rows are E to P of kind 3, P to E of kind 1
        // and P to P of kind 1.
        inserta(claveBase, candidato.NumEmp, rel, propietario, idControl);
        // The reverse row is a plain associate even for an owner, as the control row belongs to
        // the base's row alone. One that exists keeps its kind and marks.
        if (!C::ExisteRelClienteInversa(claveBase, rel))
            inserta(rel, empresa(), claveBase, false, 0);
        // The person of the two acts on its own behalf too.
        if (baseEsEmpresa && !candidato.PersonaMoral && !C::ExisteRelCliente(rel, rel))
            inserta(rel, candidato.NumEmp, rel, false, 0);
        // A person as base gets its own row whatever the candidate is.
        if (!baseEsEmpresa && !C::ExisteRelCliente(claveBase, claveBase))
            inserta(claveBase, empresa(), claveBase, false, 0);
        return true;
    });
    return hecho ? Resultado::Hecho : Resultado::Error;
}

bool Quita(const QString &claveBase, const QString &claveRel, int idRelacionado)
{
    return EnTransaccion([&] {
        base().exec(
            QStringLiteral("DELETE FROM tRelCltes WHERE NumEmp = ? AND ClaveCliente = ? AND ClaveClienteRel = ?"),
            {empresa(), claveBase, claveRel}, RelCltes);
        // An associate's row has a null IdRelacionado, which reads as 0, so no control row is
        // looked for.
        if (idRelacionado > 0 && !C::BorraDetenCont(idRelacionado))
            return false;
        // Only the rows between the two customers go; a person's row to itself stays.
        if (C::ExisteRelClienteInversa(claveBase, claveRel))
            base().exec(
                QStringLiteral("DELETE FROM tRelCltes WHERE NumEmp = ? AND ClaveCliente = ? AND ClaveClienteRel = ?"),
                {empresa(), claveRel, claveBase}, RelCltes);
        return true;
    });
}

bool MarcaPredeterminado(const FiltroRelaciones &filtro, const QString &claveRel)
{
    return EnTransaccion([&] {
        // Both the clearing and the search below use this condition, so each placeholder added
        // here needs its value in `params`, in the same order.
        QString donde = QStringLiteral(" WHERE NumEmp = ? AND ClaveCliente = ?");
        QVariantList params{empresa(), filtro.ClaveCliente};
        if (!filtro.ExcluyeRelacionado.isEmpty()) {
            donde += QStringLiteral(" AND ClaveClienteRel <> ?");
            params << filtro.ExcluyeRelacionado;
        }
        // Clearing must come first, or it would wipe the mark set below. `false` goes ahead of the
        // other values because the placeholder of SET precedes those of WHERE.
        base().exec(QStringLiteral("UPDATE tRelCltes SET Predeterminado = ?") + donde, QVariantList{false} + params,
                    RelCltes);
        // The first row of the list's order to that customer.
        const QVariant id = base().scalar(QStringLiteral("SELECT IdRelClte FROM tRelCltes") + donde +
                                              QStringLiteral(" AND ClaveClienteRel = ? ORDER BY NumEmpRel, IdRelClte"),
                                          params + QVariantList{claveRel}, RelCltes);
        // Without a row to `claveRel` in the filter, for instance when it is the excluded key, the
        // id is null: the rows stay without a mark and the answer is still true.
        if (!id.isNull())
            base().exec(QStringLiteral("UPDATE tRelCltes SET Predeterminado = ? WHERE IdRelClte = ?"), {true, id},
                        RelCltes);
        return true;
    });
}

} // namespace RelacionClientes
