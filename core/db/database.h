#pragma once
// Named database connections (in place of the DAO databases and BDE aliases): each of the
// system's databases is opened once under its name, from a connection description that
// says SQLite file or PostgreSQL server, and used from the thread that opened it.

#include "core/db/dberror.h"
#include "core/db/dialect.h"
#include "core/db/tabledef.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace db {

// The connection names of the system's databases.
namespace names {
inline const QString Main = QStringLiteral("dbMain");
inline const QString Local = QStringLiteral("dbLocal");
inline const QString Trans = QStringLiteral("dbTrans");
inline const QString ListaPSR = QStringLiteral("dbListaPSR");
inline const QString ListaPEPs = QStringLiteral("dbListaPEPs");
inline const QString ListaSAT = QStringLiteral("dbListaSAT");
inline const QString ListaCPs = QStringLiteral("dbListaCPs");
} // namespace names

struct ConnectionSpec
{
    Backend backend = Backend::SQLite;
    // SQLite: the database file. A missing file is "cannot open" unless createIfMissing.
    QString path;
    bool createIfMissing = false;
    // PostgreSQL: the server and database. The password never comes from the alias value.
    QString host;
    int port = 5432;
    QString user;
    QString database;
    QString password;
    // How long a statement waits for another user's lock before failing as Busy.
    int busyTimeoutMs = 10000;
    // SQLite: the most the connection keeps of the file's pages in memory, in KiB. The
    // engine's own 2 MB holds a few thousand customers; a branch's main database and its
    // lists are searched and closed over far more. The pages are taken only as they are read.
    int cacheKiB = DefaultCacheKiB;
    static constexpr int DefaultCacheKiB = 65536;

    static ConnectionSpec sqlite(const QString &file, bool create = false);
    static ConnectionSpec postgres(const QString &host, int port, const QString &user, const QString &database,
                                   const QString &password = {});
    // The alias store's value: a file path, or "postgresql://user@host:port/dbname" (no
    // password in it; `password` comes from the protected settings). Throws
    // DbError(CannotOpen) naming `connectionName` for a malformed value.
    static ConnectionSpec fromAlias(const QString &value, const QString &password = {},
                                    const QString &connectionName = {});
    // For messages and logs: never shows the password.
    QString describe() const;
};

class Statement;

class Database
{
public:
    Database() = default;

    // Opens and registers the connection `name`; a name already open is closed first.
    // Throws DbError(CannotOpen) carrying the connection's name as its table.
    static Database open(const QString &name, const ConnectionSpec &spec);
    // A connection opened before; throws DbError(Usage) when it is not open.
    static Database get(const QString &name);
    static bool isOpen(const QString &name);
    static void close(const QString &name);
    static void closeAll();

    bool isValid() const { return d != nullptr; }
    QString name() const;
    Backend backend() const;
    const Dialect &dialect() const;
    const ConnectionSpec &spec() const;
    QSqlDatabase qt() const;

    // Statements written in the code, every value bound in order to a `?` in its stored
    // form (Money as its integer, dates and times as ISO texts, yes/no as 0/1), as a
    // dataset stores it. Queries and row changes stay prepared in the connection's cache,
    // with or without values. `table` names the table for error messages. Failures throw
    // DbError; a value its column cannot hold is refused by the column's CHECK or type
    // (kind Constraint on both engines).
    int exec(const QString &sql, const QVariantList &params = {}, const QString &table = {}) const;
    QVariant scalar(const QString &sql, const QVariantList &params = {}, const QString &table = {}) const;
    void forEach(const QString &sql, const QVariantList &params, const std::function<void(const QSqlQuery &)> &row,
                 const QString &table = {}) const;

    bool tableExists(const QString &table) const;
    QStringList columnNames(const QString &table) const;
    void createTable(const TableDef &table, bool ifNotExists = false) const;
    void dropTable(const QString &table) const;
    // Schema changes for the upgrade steps; run them inside a Transaction so a failure
    // leaves the old structure. A new column that is required needs a default.
    void addColumn(const TableDef &table, const QString &column) const;
    // Gives an existing table the structure of `target` (what SQLite cannot alter in
    // place: a column's type, size, key or required flag): a new table is made, the rows
    // are copied, the old table goes and the new one takes its name and indexes.
    // `sources` maps a target column to the old column it is filled from (a rename); a
    // target column not in the map is filled from the old column of the same name when
    // there is one, else from its default. A value that does not fit its new type or
    // size fails the rebuild instead of being cut or turned into something else.
    void rebuildTable(const TableDef &target, const QMap<QString, QString> &sources = {}) const;

    bool inTransaction() const;
    // Whether the engine still holds the transaction a Transaction began: SQLite ends it by
    // itself on some failures (a full disk, an I/O error), PostgreSQL keeps it until its end.
    bool transactionAlive() const;

    bool operator==(const Database &other) const { return d == other.d; }

    struct Impl; // shared state, defined in database_p.h

private:
    friend class Statement;
    friend class Transaction;
    friend class Savepoint;
    explicit Database(std::shared_ptr<Impl> impl) : d(std::move(impl)) {}
    Impl &impl() const;
    std::shared_ptr<Impl> d;
};

// A prepared statement borrowed from the connection's cache for as long as it lives, so
// the statements that run most (fetch a page, find a key) are parsed once per connection.
// The cache keeps the 256 used most recently.
class Statement
{
public:
    Statement(const Database &db, const QString &sql, const QString &table = {});
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binds the values in order and runs; throws DbError.
    void exec(const QVariantList &params = {});
    bool next() { return m_query->next(); }
    QVariant value(int column) const { return m_query->value(column); }
    int columnCount() const;
    int rowsAffected() const { return m_query->numRowsAffected(); }
    QSqlQuery &query() { return *m_query; }

private:
    Database m_db;
    QString m_sql;
    QString m_table;
    std::unique_ptr<QSqlQuery> m_query;
};

} // namespace db
