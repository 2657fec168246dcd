#pragma once
// Everything that differs between SQLite and PostgreSQL: identifier quoting, column types
// and DDL, null ordering, transaction start, case folding, clock expressions. Statements
// elsewhere are written once in the subset both engines share and ask the dialect for the rest.

#include "core/db/dberror.h"
#include "core/db/tabledef.h"

#include <QString>
#include <QStringList>

namespace db {

class Dialect
{
public:
    virtual ~Dialect() = default;
    virtual Backend backend() const = 0;

    // A checked identifier in quotes. PostgreSQL gets it in lower case, as it folds names
    // written without quotes, so hand-written statements without quotes reach the same
    // tables and columns. Throws DbError(Usage) for anything that is not a plain name.
    virtual QString quote(const QString &identifier) const = 0;

    // The column's type with its NOT NULL, DEFAULT and CHECK parts (not its name).
    virtual QString columnSql(const ColumnDef &column) const = 0;
    // The rule of the column's CHECK part: what its type and size let it hold, so a value
    // written by a statement that skipped the data layer's checks is refused, not stored
    // as something else. Empty when the engine's own type already refuses the rest.
    virtual QString checkSql(const ColumnDef &column) const = 0;
    // CREATE TABLE and CREATE INDEX statements for the definition, in order.
    QStringList createTableSql(const TableDef &table, bool ifNotExists = false) const;
    QString dropTableSql(const QString &table) const;
    // Only the CREATE TABLE, and only the CREATE INDEX statements, of the definition.
    QString createTableOnlySql(const TableDef &table, bool ifNotExists = false) const;
    QStringList createIndexesSql(const TableDef &table, bool ifNotExists = false) const;
    QString addColumnSql(const TableDef &table, const ColumnDef &column) const;
    QString renameTableSql(const QString &from, const QString &to) const;
    // An old column's value as the new column's type, for copying rows into a rebuilt table.
    virtual QString copyExpression(const QString &quotedOld, const ColumnDef &target) const = 0;
    // After rows were copied in with their own identity values: the next identity drawn
    // follows the highest one. Empty when the engine keeps track by itself.
    virtual QString resetIdentitySql(const TableDef &table) const = 0;
    // The name a table's index gets in the database (PostgreSQL's index names are global).
    QString physicalIndexName(const TableDef &table, const IndexDef &index) const;

    // One ORDER BY term. Nulls sort first on both engines, as they did in the old engine;
    // the indexes are created to match, so the order can be read from the index.
    virtual QString orderTerm(const QString &quotedColumn, bool nullable, bool descending) const = 0;

    virtual QString beginTransactionSql() const = 0;
    // A function that folds text to lower case for case-insensitive comparison,
    // non-ASCII letters included.
    virtual QString lowerFunction() const = 0;
    // A column's text folded to lower case, written as the folded columns of indexes are
    // (`lower(<column>)` in the table files), so a comparison with it can read such an
    // index. It compares code point by code point on both engines, so a range on it (a
    // prefix search) means the same whatever collation the database was made with.
    virtual QString foldedSql(const QString &quotedColumn) const = 0;
    // A text column as a range in code point order compares it: the column itself where
    // the database sorts text that way (so the column's own index serves the range), else
    // the column in the C collation (the range stays exact; no plain index serves it).
    virtual QString codePointSql(const QString &quotedColumn) const = 0;
    // The position of a bound text (`?`) inside a column's text, 0 when absent; case-sensitive.
    virtual QString positionSql(const QString &quotedColumn) const = 0;
    // The statements that give each of the table's trigram columns its index, made anew from
    // the rows the table holds: on PostgreSQL a pg_trgm index; on SQLite an FTS5 table of
    // trigrams with its map to the table's key, which the table's triggers keep in step with
    // every insert, delete and change of the column or the key.
    virtual QStringList trigramSql(const TableDef &table) const = 0;
    // Rows of the table (its columns unqualified) whose trigram column holds `text`,
    // case-sensitive: `from` takes the place of the table in a statement's FROM and `where` is
    // the condition to add, each with its values (`fromBinds` go before any other value of the
    // statement's WHERE). Read from the trigram index when the text is long enough to have a
    // trigram (three characters); a shorter one is a plain test of each row.
    struct Contains
    {
        QString from;
        QVariantList fromBinds;
        QString where;
        QVariantList whereBinds;
    };
    virtual Contains containsSql(const TableDef &table, const QString &column, const QString &text) const = 0;
    // The name of a column's trigram index, and a statement with that name bound that returns
    // a row when the index is there whole (on SQLite, with the triggers that keep it in step).
    QString trigramIndexName(const TableDef &table, const QString &column) const;
    virtual QString trigramExistsSql() const = 0;
    // The value of a text column read as a whole number, or NULL when it is not one.
    virtual QString integerOfTextSql(const QString &quotedColumn) const = 0;
    // A statement with one bound 64-bit key that holds a lock on that key until the
    // transaction ends, so drawers of the same number queue instead of colliding; empty
    // where the transaction itself already excludes other writers (SQLite).
    virtual QString transactionLockSql() const = 0;
    // The database's clock as ISO date-time text in UTC, plus the seconds of a bound
    // parameter (`?`) for the second form.
    virtual QString utcNowSql() const = 0;
    virtual QString utcNowPlusSecondsSql() const = 0;

    // Statements with one bound parameter, the table name: whether a table exists; its
    // column names in order.
    virtual QString tableExistsSql() const = 0;
    virtual QString tableColumnsSql() const = 0;

    // A constant of the column's type for DDL (defaults only; never data).
    QString literal(const ColumnDef &column, const QVariant &value) const;

protected:
    virtual QString defaultSql(const ColumnDef &column) const;
};

// How a database orders text: by code point (SQLite; PostgreSQL made with the C or
// C.UTF-8 collation) or by a language's rules (PostgreSQL made with another locale).
enum class TextOrder { CodePoint, Language };

const Dialect &dialectFor(Backend backend, TextOrder order = TextOrder::CodePoint);

} // namespace db
