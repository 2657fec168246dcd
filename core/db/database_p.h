#pragma once
// The shared state behind a Database handle; only the data layer's own sources see it.

#include "core/db/database.h"

#include <QSqlQuery>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace db {

struct QStringHash
{
    size_t operator()(const QString &s) const noexcept { return qHash(s); }
};

struct Database::Impl
{
    QString name;
    QString qtName;
    ConnectionSpec spec;
    const Dialect *dialect = nullptr;
    QSqlDatabase qdb;
    bool closed = false;
    bool inTransaction = false;
    bool rollbackOnly = false;
    int savepoints = 0;
    // Prepared statements not in use, the most recently used first, at most kCacheBound of
    // them; `cache` finds them by SQL text.
    static constexpr std::size_t kCacheBound = 256;
    struct Cached
    {
        QString sql;
        std::unique_ptr<QSqlQuery> query;
    };
    std::list<Cached> recent;
    std::unordered_map<QString, std::vector<std::list<Cached>::iterator>, QStringHash> cache;

    ~Impl() { shutdown(); }

    void shutdown()
    {
        if (qtName.isEmpty())
            return;
        cache.clear();
        recent.clear();
        qdb.close();
        qdb = QSqlDatabase();
        QSqlDatabase::removeDatabase(qtName);
        qtName.clear();
        closed = true;
    }
};

} // namespace db
