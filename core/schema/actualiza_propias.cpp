// Structure changes of this version that the inherited groups do not make.

#include "core/db/lease.h"
#include "core/schema/actualiza_p.h"
#include "core/schema/esquema.h"
#include "core/schema/revision.h"
#include "core/sombrascliente.h"

#include <QSqlQuery>

#include <algorithm>

namespace esquema::detail {

bool Upgrader::ActualizaEstructuraPropia()
{
    bool c = false;
    // The re-send queue keeps each statement whole (long texts) with its values typed apart,
    // numbers its rows by the database's identity and ties the rows that go together. The
    // table is rebuilt to the current structure, keeping the statements already queued.
    if (!columna(Base::Main, QStringLiteral("tNoEnvSQL"), QStringLiteral("ValLocate")) &&
        tabla(Base::Main, QStringLiteral("tNoEnvSQL"))) {
        c |= paso(Base::Main, QStringLiteral("P.1"), [](const db::Database &db) {
            db.rebuildTable(esquema::tabla(db::names::Main, QStringLiteral("tNoEnvSQL")));
        });
    }
    // The published programs and names are wider than the old columns, which refused them and
    // stopped a list import.
    c |= cambiaTam(Base::PSR, QStringLiteral("P.2"), QStringLiteral("tPersonasRiesgo"), QStringLiteral("PrgSancionado"),
                   200, QStringLiteral("VARCHAR(200)"));
    c |= cambiaTam(Base::PSR, QStringLiteral("P.3"), QStringLiteral("tTempPersonas"), QStringLiteral("PrgSancionado"),
                   200, QStringLiteral("VARCHAR(200)"));
    c |= cambiaTam(Base::PSR, QStringLiteral("P.4"), QStringLiteral("tTempPersonas"), QStringLiteral("NombreSDN"), 255,
                   QStringLiteral("VARCHAR(255) NOT NULL"));
    // The close history, which lets a reversal give back the exact close dates and rows of its
    // close. Closes made before it have no row: their reversal estimates as it always did.
    creaTabla(Base::Main, QStringLiteral("P.5"), esquema::tabla(db::names::Main, QStringLiteral("tHistCierre")), false);
    // The errors of the quarter's total amounts were keyed by a number that currencies and
    // customers share, so one hid another. It holds only the last gathering's rows, which the
    // next gathering writes again: made anew.
    if (tabla(Base::Local, QStringLiteral("tTempDivNotFound")) &&
        !columna(Base::Local, QStringLiteral("tTempDivNotFound"), QStringLiteral("Id")))
        conversion(Base::Local, QStringLiteral("P.MT"), [](const db::Database &db) {
            db.dropTable(QStringLiteral("tTempDivNotFound"));
            db.createTable(esquema::tabla(db::names::Local, QStringLiteral("tTempDivNotFound")));
        });
    creaTabla(Base::Local, QStringLiteral("P.MT"), esquema::tabla(db::names::Local, QStringLiteral("tTempDivNotFound")),
              false);
    // The work tables' leases, which the first lease used to make on the spot.
    creaTabla(Base::Main, QStringLiteral("P.6"), db::ExclusiveLease::tableDef(), false);
    c |= agregaUsoServicios();
    c |= agregaSombrasCliente();
    agregaIndicesNuevos();
    agregaTrigramas();
    quitaIndicesRedundantes();
    for (const Base b : {Base::Main, Base::Local, Base::PSR})
        agregaReglasDeTipos(b);
    return c;
}

void Upgrader::agregaReglasDeTipos(Base b)
{
    // Tables made before each column's CHECK held it to its type ("abc" or 1.5 in a money
    // column, "2024-02-31" in a date) get those rules. SQLite cannot add a rule to a column:
    // a table of the current columns whose declarations differ only in their rules is
    // rebuilt; a table of another structure is left to the steps that bring it there.
    // PostgreSQL adds each missing rule. Rows that break a rule keep the table as it was
    // (the failure is logged) until they are mended.
    if (!disponible(b))
        return;
    const db::Database db = base(b);
    const db::Dialect &d = db.dialect();
    const bool sqlite = db.backend() == db::Backend::SQLite;
    const auto sinRegla = [](const QString &declaracion) {
        const qsizetype i = declaracion.indexOf(QLatin1String(" CHECK ("));
        return i < 0 ? declaracion : declaracion.left(i);
    };
    // "table.column" in lower case -> its declaration as the schema check reads it
    // (SQLite), or whether it has a CHECK (PostgreSQL, read from the catalogue at once).
    QHash<QString, QString> declaradas;
    try {
        if (sqlite)
            declaradas = esquema::columnasEnBase(db);
        else
            db.forEach(QStringLiteral("SELECT c.relname, a.attname, EXISTS (SELECT 1 FROM pg_constraint k WHERE "
                                      "k.conrelid = c.oid AND k.contype = 'c' AND a.attnum = ANY (k.conkey)) FROM "
                                      "pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_attribute a ON "
                                      "a.attrelid = c.oid WHERE n.nspname = current_schema() AND c.relkind = 'r' AND "
                                      "a.attnum > 0 AND NOT a.attisdropped"),
                       {}, [&](const QSqlQuery &q) {
                           declaradas.insert(q.value(0).toString().toLower() + u'.' + q.value(1).toString().toLower(),
                                             q.value(2).toBool() ? QStringLiteral("CHECK") : QString());
                       });
    } catch (const db::DbError &e) {
        log(QStringLiteral("Actualización de la estructura: no se pudieron leer las columnas: %1").arg(e.message()));
        return;
    }
    for (const db::TableDef &definida : esquema::tablas(conexion(b))) {
        const auto def = actual(b, definida.name);
        if (!def)
            continue;
        const QString prefijo = def->name.toLower() + u'.';
        const auto columnas = std::count_if(declaradas.keyBegin(), declaradas.keyEnd(),
                                            [&](const QString &k) { return k.startsWith(prefijo); });
        if (columnas == 0)
            continue;
        if (sqlite) {
            if (columnas != def->columns.size())
                continue;
            bool falta = false, otra = false;
            for (const db::ColumnDef &c : def->columns) {
                const QString tiene = declaradas.value(prefijo + c.name.toLower());
                const QString espera = esquema::columnaEsperada(db, *def, c);
                falta |= tiene != espera;
                otra |= tiene.isEmpty() || sinRegla(tiene) != sinRegla(espera);
            }
            if (falta && !otra)
                conversion(b, QStringLiteral("reglas de tipo de %1").arg(def->name),
                           [&](const db::Database &bd) { bd.rebuildTable(*def); });
            continue;
        }
        QStringList reglas;
        for (const db::ColumnDef &c : def->columns)
            if (declaradas.value(prefijo + c.name.toLower(), QStringLiteral("CHECK")).isEmpty() &&
                !d.checkSql(c).isEmpty())
                reglas << QStringLiteral("ALTER TABLE %1 ADD CHECK (%2)").arg(d.quote(def->name), d.checkSql(c));
        if (!reglas.isEmpty())
            conversion(b, QStringLiteral("reglas de tipo de %1").arg(def->name), [&](const db::Database &bd) {
                for (const QString &sql : reglas)
                    bd.exec(sql, {}, def->name);
            });
    }
}

bool Upgrader::agregaUsoServicios()
{
    // The services' work table held the offline receipts and the settlement selection side by
    // side, told apart by nothing. The rows already there are sorted by what each use writes:
    // a captured receipt carries its commission, a selected service none.
    const QString temp = QStringLiteral("tTempServs");
    if (!tabla(Base::Local, temp) || columna(Base::Local, temp, QStringLiteral("Uso")))
        return false;
    const bool conComision = columna(Base::Local, temp, QStringLiteral("Comision")).has_value();
    return paso(Base::Local, QStringLiteral("P.7"), [&](const db::Database &db) {
        agregaColumnas(db, Base::Local, temp, QStringLiteral("Uso SMALLINT"));
        db.exec(conComision ? QStringLiteral("UPDATE tTempServs SET Uso = CASE WHEN Comision IS NULL THEN 2 ELSE 1 END")
                            : QStringLiteral("UPDATE tTempServs SET Uso = 2"),
                {}, temp);
    });
}

bool Upgrader::agregaSombrasCliente()
{
    // The customers' search forms: the columns, their indexes and the forms of the rows
    // already there, all in one step, so that no search ever meets a row without them.
    const QString cliente = QStringLiteral("tCliente");
    if (!tabla(Base::Main, cliente) || columna(Base::Main, cliente, QStringLiteral("BusApsNomb")))
        return false;
    // The forms are made of these; a table of an older structure gets them from its own steps first.
    for (const char *c : {"Nombre", "ApellidoPaterno", "ApellidoMaterno", "Ident", "RFC"})
        if (!columna(Base::Main, cliente, QString::fromLatin1(c)))
            return false;
    return paso(Base::Main, QStringLiteral("P.6"), [&](const db::Database &db) {
        agregaColumnas(
            db, Base::Main, cliente,
            QStringLiteral("BusNombre TEXT(100), BusApPaterno TEXT(60), BusApMaterno TEXT(60), "
                           "BusApsNomb TEXT(222), BusNombAps TEXT(222), BusIdent TEXT(30), BusRFC TEXT(15)"));
        db::TableDef indices = esquema::tabla(db::names::Main, cliente);
        indices.indexes.erase(std::remove_if(indices.indexes.begin(), indices.indexes.end(),
                                             [](const db::IndexDef &ix) { return !ix.name.startsWith(u"Bus"); }),
                              indices.indexes.end());
        for (const QString &sql : db.dialect().createIndexesSql(indices))
            db.exec(sql, {}, cliente);
        SombrasCliente::EscribeTodas(db);
    });
}

void Upgrader::quitaIndicesRedundantes()
{
    // Indexes over exactly a table's primary key: the key's own index serves every search
    // they could, and each write paid for them again. The customers' indexes of the plain
    // names serve no statement (the searches read the search forms'), and the name's search
    // index became one that also carries the surnames.
    const std::pair<const char *, const char *> indices[] = {
        {"tCliente", "idx_IdClaveCliente"}, {"tCliente", "NombreKey"},    {"tCliente", "ApPaterKey"},
        {"tCliente", "ApMaterKey"},         {"tCliente", "NomCompKey"},   {"tCliente", "BusNombreKey"},
        {"tIdentificaciones", "index_Id"},  {"tDomicilios", "index_Id"},  {"tTelefonos", "index_Id"},
        {"tActividades", "index_Id"},       {"tPersonas", "IdPersona"},   {"tSocios", "IdSocio"},
        {"tEstrucCorp", "idEstrucCorp"},    {"tDetenCont", "IdDetenCont"}};
    for (const auto &[t, ix] : indices)
        quitaIndice(Base::Main, QString::fromLatin1(t), QString::fromLatin1(ix));
}

void Upgrader::agregaTrigramas()
{
    // The trigram indexes of "contains" searches, made from the rows already there. They are
    // looked for at every start: a table rebuilt by an older step loses what kept its index
    // in step, and gets it again here.
    for (const Base b : {Base::Main, Base::Local, Base::PSR}) {
        if (!disponible(b))
            continue;
        for (const db::TableDef &def : esquema::tablas(conexion(b))) {
            if (def.trigramColumns.isEmpty())
                continue;
            const auto existente = tabla(b, def.name);
            if (!existente || !std::all_of(def.trigramColumns.cbegin(), def.trigramColumns.cend(),
                                           [&](const QString &c) { return existente->find(c) != nullptr; }))
                continue;
            const db::Database db = base(b);
            const bool falta =
                std::any_of(def.trigramColumns.cbegin(), def.trigramColumns.cend(), [&](const QString &c) {
                    try {
                        return db
                            .scalar(db.dialect().trigramExistsSql(), {db.dialect().trigramIndexName(def, c)}, def.name)
                            .isNull();
                    } catch (const db::DbError &e) {
                        log(QStringLiteral("Actualización de la estructura: %1").arg(e.message()));
                        return false;
                    }
                });
            if (falta)
                conversion(b, QStringLiteral("trigramas de %1").arg(def.name), [&](const db::Database &bd) {
                    for (const QString &sql : bd.dialect().trigramSql(def))
                        bd.exec(sql, {}, def.name);
                });
        }
    }
}

void Upgrader::agregaIndicesNuevos()
{
    // The screening of every operation and the catalogues' searches read these; a database
    // made before them gets them here, from the current definitions. An index is no reason
    // to restart.
    const std::tuple<Base, const char *, const char *> indices[] = {
        {Base::Main, "tBoletin", "NombreMinKey"},       {Base::Main, "tRelevan", "ClienteKey"},
        {Base::Main, "tUsrDetecBloq", "ClienteKey"},    {Base::Main, "tTempQeQ", "ClaveEmpKey"},
        {Base::PSR, "tPersonasRiesgo", "NombreMinKey"}, {Base::Main, "tDivisas", "ClaveInternaKey"},
        {Base::Main, "tDivisas", "DivisaMinKey"},       {Base::Main, "tConcep", "ConceptoMinKey"},
        {Base::Local, "tMonedas", "NombMonedaMinKey"},  {Base::PSR, "tPersonasRiesgo", "SuListaKey"},
        {Base::PSR, "tTempPersonas", "SuListaKey"},     {Base::PSR, "tPaises", "PaisKey"},
        {Base::PSR, "tCiudades", "CiudadKey"},          {Base::Main, "tTempNombresComp", "NombreCompKey"},
        {Base::PSR, "tTempPersonas", "ClaveKey"},       {Base::Main, "tProces", "FechaDivisaKey"},
        {Base::Main, "tCliente", "EmpApsNombKey"},      {Base::Main, "tMovtos", "ClteRelKey"},
        {Base::Main, "tProces", "ClteRelKey"},          {Base::Main, "tDivisas", "GrupoKey"},
        {Base::Main, "tMovtos", "DivisaKey"},           {Base::Main, "tTempMonTot", "PeriodoKey"},
        {Base::Main, "tMovtos", "TipoFolioKey"},        {Base::Main, "tGrpProd", "GrupoMinKey"},
        {Base::Main, "tOrdenes", "FechaKey"},           {Base::Main, "tOrdenes", "FecPagoKey"},
        {Base::Main, "tProds", "ProductoMinKey"},       {Base::Main, "tProds", "GrupoKey"},
        {Base::Main, "tGrpProd", "UnidadKey"},          {Base::Main, "tRemates", "ConsignatarioKey"},
        {Base::Main, "tCheqNeg", "ClienteKey"},         {Base::Main, "tCiudad", "CiudadMinKey"},
        {Base::Main, "tBalance", "FechaBalanceKey"},
        {Base::Main, "tCliente", "BusNombreApsKey"}};
    for (const auto &[b, nombreTabla, nombreIndice] : indices) {
        const QString t = QString::fromLatin1(nombreTabla), ix = QString::fromLatin1(nombreIndice);
        const auto def = actual(b, t);
        const auto indice = def ? def->findIndex(ix) : std::nullopt;
        const auto existente = tabla(b, t);
        if (!indice || !existente || tieneIndice(b, t, ix))
            continue;
        // A table of an older structure without the column gets the index once it has it.
        if (!std::all_of(indice->columns.cbegin(), indice->columns.cend(),
                         [&](const QString &c) { return existente->find(c) != nullptr; }))
            continue;
        conversion(b, QStringLiteral("índice %1 de %2").arg(ix, t), [&](const db::Database &db) {
            db::TableDef solo = *def;
            solo.indexes = {*indice};
            for (const QString &sql : db.dialect().createIndexesSql(solo))
                db.exec(sql, {}, t);
        });
    }
}

} // namespace esquema::detail
