#pragma once
// Dataset: the cursor the routines and windows work with, in place of the old table and
// query components: open/close, filter, index order, first/next/prior/last with eof/bof,
// locate and find-key, insert/append/edit/post/cancel/delete, typed field access, events,
// calculated and lookup fields, record count.
//
// Rows are read in pages by keyset: every order is the index's columns followed by the
// primary key, and the next page starts after the last row read, so a table of any size
// costs a few small queries to walk and one to jump anywhere. Nothing reads a whole table.

#include "core/db/database.h"
#include "core/db/filter.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace db {

// A field name as a hash key that compares and hashes regardless of case, without making
// a lower-case copy of the name on every look-up.
struct FieldName
{
    QString name;
    friend bool operator==(const FieldName &a, const FieldName &b)
    {
        return a.name.compare(b.name, Qt::CaseInsensitive) == 0;
    }
};
size_t qHash(const FieldName &key, size_t seed = 0) noexcept;

// A query as a dataset's source: a SELECT written in the code with `?` parameters.
struct QueryDef
{
    QString sql;
    QVariantList params;
    // Result columns whose values order the rows and tell each apart. With them the rows
    // are read in pages and the dataset can be filtered; without them the whole result is
    // read at open (for queries that return few rows).
    QStringList keyColumns;
    // Declared types of result columns, by name; columns not listed are read as they come.
    QList<ColumnDef> columnTypes;
    // The table named in error messages.
    QString tableForErrors;
};

struct LocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false; // text fields match when they start with the value
};

// A field whose value comes from another table's row, found by key.
struct LookupField
{
    QString name;
    QStringList keyFields;  // fields of this dataset
    TableDef lookupTable;   // the table looked in
    QStringList lookupKeys; // its fields matched with keyFields, in order
    QString resultField;    // its field whose value is shown
    Database database;      // where lookupTable lives; the dataset's own when not set
};

class Dataset
{
public:
    enum class State { Inactive, Browse, Edit, Insert, CalcFields };

    using Handler = std::function<void(Dataset &)>;
    // A handler that throws stops the operation (as Abort did): a before-post handler
    // that throws leaves the row unposted and the dataset still editing.
    struct Events
    {
        Handler afterOpen, beforeClose;
        Handler beforeInsert, newRecord, beforeEdit, beforePost, afterPost, afterCancel;
        Handler beforeDelete, afterDelete;
        Handler afterScroll;
        Handler calcFields; // sets calculated fields with setValue
    };

    Dataset(const Database &db, const TableDef &table);
    Dataset(const Database &db, const QueryDef &query);
    ~Dataset();
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    Events events;

    const Database &database() const { return m_db; }
    QString tableName() const { return m_table.name; }
    // For a table: its definition; for a query: the result's columns once open.
    const TableDef &definition() const { return m_table; }
    bool isQuery() const { return m_isQuery; }

    // --- order, filter, paging; changing them while open keeps the current row when it
    // still qualifies, else goes to the first.
    void setFilter(const Filter &filter);
    const Filter &filter() const { return m_filter; }
    // An index of the definition by name; "PrimaryKey" (or empty) is the primary key.
    void setIndex(const QString &indexName);
    QString indexName() const { return m_indexName; }
    // The columns of the current index order (without the key added as tie-breaker).
    QStringList indexFields() const { return m_indexFields; }
    void setFetchSize(int rows);

    // What shows the dataset (a grid's model) is told when it is destroyed, before any of its
    // state goes: a window's members die before its widgets, which may still ask for rows.
    // Returns an id for removeFarewell.
    int addFarewell(std::function<void()> farewell);
    void removeFarewell(int id);

    // --- open and close
    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    // Reads the current row again (or the first when it is gone) and forgets cached counts.
    void refresh();

    // --- navigation (old semantics: next on the last row sets eof and stays there)
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    // Rows that pass the filter: one COUNT query, kept until the data or the filter changes.
    qint64 recordCount();
    // The same, counted again now.
    qint64 countRows() const;

    // The first row in index order whose fields hold the values; stays put when none does.
    bool locate(const QStringList &fields, const QVariantList &values, LocateOptions options = {});
    bool locate(const QString &field, const QVariant &value, LocateOptions options = {});
    // The first row whose leading index fields equal the values (fewer values than index
    // fields match on the leading ones); stays put when none does.
    bool findKey(const QVariantList &values);

    // --- editing (tables only)
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void remove();

    // --- fields
    bool hasField(const QString &field) const;
    QStringList fieldNames() const;
    const ColumnDef &fieldDef(const QString &field) const;
    // The value in its natural type (qint64, double, Money, QDate, QTime, QDateTime, bool,
    // QString, QByteArray); null QVariant for NULL.
    QVariant value(const QString &field) const;
    bool isNull(const QString &field) const;
    QString text(const QString &field) const;   // NULL gives ""
    qint64 integer(const QString &field) const; // NULL gives 0
    double number(const QString &field) const;  // NULL gives 0
    Money money(const QString &field) const;    // NULL gives 0
    QDate date(const QString &field) const;     // NULL gives an invalid date
    QTime time(const QString &field) const;
    QDateTime dateTime(const QString &field) const;
    bool boolean(const QString &field) const; // NULL gives false
    QByteArray bytes(const QString &field) const;

    // In Edit or Insert state (calculated fields also while computing them). The value is
    // checked against the column at once: wrong type, out of range or longer than the
    // size is refused with DbError(InvalidValue) naming the field.
    void setValue(const QString &field, const QVariant &value);
    void setValue(const QString &field, Money value) { setValue(field, QVariant::fromValue(value)); }
    void setValue(const QString &field, const char *value) { setValue(field, QVariant(QString::fromUtf8(value))); }
    void setValue(const QString &field, const QByteArray &value) { setValue(field, QVariant(value)); }
    void setNull(const QString &field) { setValue(field, QVariant()); }
    bool isModified(const QString &field) const;

    // Extra fields, added before open.
    void addCalcField(const ColumnDef &field);
    void addLookupField(const LookupField &field);

    // The current row's primary key (or a query's key columns), natural types.
    QVariantList keyValues() const;
    // Positions on the row with this primary key (no filter applies); false when absent.
    bool gotoKey(const QVariantList &keyValues);

    // Used by the grid model: reads rows of this dataset's source, order and filter.
    struct Page
    {
        std::vector<QVariantList> rows;
        bool reachedEnd = false;
    };
    enum class Direction { Forward, Backward };
    // Rows after (or before) the row with the given stored values, nothing meaning from
    // the start (or the end); `offset` rows skipped first.
    Page fetchPage(const QVariantList *after, Direction direction, int limit, qint64 offset = 0) const;
    // The position (0-based) of the first row at or after these order values, and the page
    // from there, in one statement. With `countUpTo` >= 0 the rows before are counted only
    // up to that many: a position of countUpTo + 1 then means "further than that" (with 0,
    // nothing is counted).
    std::pair<qint64, Page> seekPage(const QVariantList &orderValues, int limit, qint64 countUpTo = -1) const;
    // The number of rows (passing the filter) before this stored row in the order.
    qint64 countBefore(const QVariantList &row) const;
    // Which stored columns carry the order (index fields then key), by position in a row.
    const std::vector<int> &orderPositions() const { return m_orderPos; }
    // Which stored columns carry the primary (or query) key, by position in a row.
    const std::vector<int> &keyPositions() const { return m_keyPos; }
    QVariant storedToValue(int column, const QVariant &stored) const;
    int storedColumnCount() const { return int(m_columns.size()); }
    // A query's column read as it comes (no declared type): its values are stored as they are.
    bool isColumnTyped(int storedColumn) const { return m_columns[size_t(storedColumn)].typed; }
    // The calculated and lookup values of a row read by fetchPage, by field name.
    QVariant derivedValue(const QVariantList &row, const QString &field) const;
    // The position of a calculated or lookup field among them; -1 for any other name.
    int derivedPosition(const QString &field) const { return derivedIndex(field); }
    bool hasDerivedFields() const { return !m_derived.empty(); }
    // Every calculated and lookup value of each row, by derivedPosition: the lookups of all
    // the rows read with one query per lookup field, each calculated field computed once.
    std::vector<QVariantList> derivedRows(const std::vector<QVariantList> &rows) const;

private:
    std::map<int, std::function<void()>> m_farewells;
    int m_lastFarewell = 0;

    struct Column
    {
        ColumnDef def;
        QString quoted;
        bool typed = true;
        bool nullable = true;
    };
    struct Derived
    {
        ColumnDef def;
        bool isLookup = false;
        LookupField lookup;
    };

    void checkOpen() const;
    void checkEditable() const;
    void prepareSource();
    int storedIndex(const QString &field) const; // -1 when not stored
    int derivedIndex(const QString &field) const;
    const QVariantList *currentRow() const;
    QString selectSql(const QString &where, const QString &orderBy) const;
    QString orderBySql(bool descending) const;
    // Rows after (or before) `values` in the order; `inclusive` takes the row itself too.
    // With `bindsOnly` only the binds are appended (the text is known already).
    QString keysetSql(const QVariantList &values, Direction direction, QVariantList &binds, bool inclusive = false,
                      bool bindsOnly = false) const;
    // A scalar subquery counting the rows before `row` (at most countUpTo + 1 of them when
    // countUpTo >= 0); its binds are appended.
    QString countBeforeSql(const QVariantList &row, qint64 countUpTo, QVariantList &binds,
                           bool bindsOnly = false) const;
    Filter::Resolver resolver() const;
    std::vector<QVariantList> run(const QString &sql, const QVariantList &binds) const;
    QVariantList fetchByPrimaryKey(const QVariantList &storedKey) const;
    bool fetchFirstMatching(const Filter &condition);
    void setWindow(std::vector<QVariantList> rows, int pos, bool atStart, bool atEnd);
    void positionOn(QVariantList row);
    void scrolled();
    void calcCurrent();
    void invalidateCounts() { m_count = -1; }
    bool fetchMore(Direction direction);
    void loadWholeQuery();
    QVariant lookupValue(int derived, const QVariantList &row) const;
    // The lookup cache's key of a row for a lookup field, its key values in the looked-up
    // table's storage form; false when a key is null (no lookup). `exact` tells whether every
    // value took that form (else a batch read could not match its row back).
    bool lookupKey(const Derived &d, const QVariantList &row, QString &cacheKey, QVariantList &key, bool &exact) const;
    void prefetchLookups(const std::vector<QVariantList> &rows) const;
    void calcInto(const QVariantList &row, QVariantList &values) const;
    QVariantList storedKeyOf(const QVariantList &row) const;
    bool rowMatchesLocally(const QVariantList &row, const QStringList &fields, const QVariantList &values,
                           LocateOptions options) const;

    Database m_db;
    TableDef m_table;
    bool m_isQuery = false;
    QueryDef m_query;
    Filter m_filter;
    QString m_indexName;
    QStringList m_indexFields;
    int m_fetchSize = 64;
    int m_nextFetch = 64;

    std::vector<Column> m_columns;
    QHash<FieldName, int> m_columnByName; // -> stored index
    std::vector<Derived> m_derived;
    QHash<FieldName, int> m_derivedByName;
    std::vector<int> m_orderPos; // order columns (index then key) as stored indexes
    std::vector<int> m_keyPos;   // primary key (or query key) as stored indexes
    QString m_source;            // table name or (query) alias
    QString m_selectList;
    QString m_filterSql;
    QVariantList m_filterBinds;
    quint64 m_sourceGeneration = 0; // changes whenever the source, order or filter does

    // The statement of the last jump to a key, kept prepared with its text while the
    // source, order and filter stay the same and the jump has the same form: a grid's
    // jumps then cost no more than the seek itself.
    struct SeekShape
    {
        quint64 generation = ~quint64(0);
        int counting = 0;  // nothing, a capped count, an exact count
        quint64 nulls = 0; // which order values are null
        int limit = 0;
        friend bool operator==(const SeekShape &, const SeekShape &) = default;
    };
    mutable SeekShape m_seekShape;
    mutable std::unique_ptr<Statement> m_seekStatement;

    State m_state = State::Inactive;
    std::vector<QVariantList> m_rows; // the window of rows read
    int m_pos = -1;
    bool m_atStart = false; // no rows before the window
    bool m_atEnd = false;   // no rows after the window
    bool m_eof = true;
    bool m_bof = true;
    bool m_wholeQuery = false; // a query read whole at open

    QVariantList m_editRow; // the row being edited or inserted, stored form
    std::vector<bool> m_modified;
    std::vector<QVariantList> m_savedRows; // window kept while inserting, for cancel
    int m_savedPos = -1;
    bool m_savedAtStart = false, m_savedAtEnd = false;

    QVariantList m_derivedValues;            // calculated values of the current row
    const QVariantList *m_viewRow = nullptr; // the row derived values are computed for
    QVariantList *m_calcTarget = nullptr;
    // Looked-up values by derived field, then by key; bounded, emptied when it grows past
    // its size.
    mutable std::vector<QHash<QString, QVariant>> m_lookupCache;
    qint64 m_count = -1;
};

} // namespace db
