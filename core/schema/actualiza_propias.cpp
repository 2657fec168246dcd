// Structure changes of this version that the inherited groups do not make.

#include "core/schema/actualiza_p.h"
#include "core/schema/esquema.h"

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
    agregaIndicesDelCribado();
    return c;
}

void Upgrader::agregaIndicesDelCribado()
{
    // The screening of every operation reads these; a database made before them gets them
    // here, from the current definitions. An index is no reason to restart.
    const std::tuple<Base, const char *, const char *> indices[] = {{Base::Main, "tBoletin", "NombreMinKey"},
                                                                    {Base::Main, "tRelevan", "ClienteKey"},
                                                                    {Base::Main, "tUsrDetecBloq", "ClienteKey"},
                                                                    {Base::Main, "tTempQeQ", "ClaveEmpKey"},
                                                                    {Base::PSR, "tPersonasRiesgo", "NombreMinKey"}};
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
