#pragma once
// The definition of a table: its columns with type, size, required flag and default, its
// primary key and its indexes. Datasets take each column's type and size from here, and
// the DDL of every backend is generated from it (Dialect::createTableSql).

#include "core/db/fieldtype.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace db {

struct ColumnDefault
{
    enum class Kind { None, Value, Today, Now };
    Kind kind = Kind::None;
    QVariant value; // for Kind::Value, in the column's natural type (bool, qint64, Money, QString, ...)

    bool isNone() const { return kind == Kind::None; }
    // The value a new row takes in the program (today and now as of the call).
    QVariant resolve() const;
};

struct ColumnDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // characters, for Text only
    bool required = false;
    ColumnDefault defaultValue;

    static ColumnDef of(const QString &name, FieldType type, int size = 0);
    static ColumnDef text(const QString &name, int size) { return of(name, FieldType::Text, size); }

    ColumnDef &setRequired(bool on = true)
    {
        required = on;
        return *this;
    }
    ColumnDef &setDefault(const QVariant &value);
    ColumnDef &setDefaultToday();
    ColumnDef &setDefaultNow();
};

struct IndexDef
{
    QString name;
    QStringList columns;
    bool unique = false;
    // Per column: the index holds the column's text folded to lower case (the dialect's
    // folding), so case-insensitive equality and prefix searches can read it. Shorter
    // than `columns` (usually empty) means the remaining columns are plain.
    QList<bool> folded = {};

    bool isFolded(qsizetype i) const { return i < folded.size() && folded[i]; }
    // The column list as the table files write it: "lower(Nombre)" for a folded column.
    QStringList spelled() const;
};

struct TableDef
{
    // The name under which the primary key is chosen as a dataset's index order.
    static inline const QString PrimaryKeyIndex = QStringLiteral("PrimaryKey");

    QString name;
    QList<ColumnDef> columns;
    QStringList primaryKey;
    QList<IndexDef> indexes;
    // Text columns searched for any part of their text: each gets a trigram index (the
    // dialect's own kind, kept in step by the database on every write of the column), which
    // Dialect::containsSql reads.
    QStringList trigramColumns;

    TableDef() = default;
    explicit TableDef(const QString &tableName) : name(tableName) {}

    // Builders, so a definition reads as one expression.
    TableDef &add(const ColumnDef &column);
    TableDef &add(const QString &column, FieldType type, int size = 0, bool required = false);
    TableDef &key(const QStringList &columnNames);
    // A column written "lower(<column>)" is indexed folded to lower case (IndexDef::folded).
    TableDef &index(const QString &indexName, const QStringList &columnNames);
    TableDef &unique(const QString &indexName, const QStringList &columnNames);
    TableDef &trigram(const QString &column);

    // Column lookups ignore letter case, as the old engine did and as PostgreSQL folds.
    int indexOf(const QString &column) const;
    const ColumnDef *find(const QString &column) const;
    // Throws DbError(Usage) naming the table when there is no such column.
    const ColumnDef &column(const QString &column) const;
    // An index by name ("PrimaryKey" gives the primary key); nullptr when unknown.
    std::optional<IndexDef> findIndex(const QString &indexName) const;
    // The autonumber column, or nullptr.
    const ColumnDef *autoNumber() const;

    // Checks names, sizes, keys and indexes; throws DbError(Usage) describing the first fault.
    void validate() const;
};

// Names that may appear in SQL text: letters, digits and '_', not starting with a digit,
// at most 63 characters. Everything that names a table or column passes this check.
bool isValidIdentifier(const QString &name);

} // namespace db
