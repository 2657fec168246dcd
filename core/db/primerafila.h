#pragma once
// The first row a statement returns, its columns in order; nothing when it returns none.
// Later rows are read past and ignored: a statement that should give one row says LIMIT 1.

#include "core/db/database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantList>
#include <optional>

namespace db {

inline std::optional<QVariantList> primeraFila(const Database &db, const QString &sql, const QVariantList &params,
                                               const QString &tabla)
{
    std::optional<QVariantList> fila;
    db.forEach(
        sql, params,
        [&](const QSqlQuery &q) {
            if (fila)
                return;
            QVariantList f;
            for (int i = 0; i < q.record().count(); ++i)
                f << q.value(i);
            fila = std::move(f);
        },
        tabla);
    return fila;
}

} // namespace db
