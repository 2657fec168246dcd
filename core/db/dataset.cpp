/*
 * Presents a table or a query as a cursor over a sliding window of rows in memory. Opening builds
 * the column list, order and filter texts, then pages are read by comparing order values with the
 * window's edge row instead of by row number. Navigation moves within the window and fetches more
 * at its edges, while readers convert stored values as they are asked for. Edits go to a separate
 * row buffer that reaches the database only on posting, and moving away posts or drops it first.
 * Derived fields must be added before opening, and rows can be read or changed only while open. A
 * query without key columns is instead read whole and paged from memory.
 */
#include "core/db/dataset.h"

#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace db {

// Folds case, so "Id" and "ID" hash alike and field names are found however they are written. Keys
// that compare equal must hash equal, so this folding and the comparison of FieldName have to
// change together.
size_t qHash(const FieldName &key, size_t seed) noexcept
{
    size_t h = seed;
    for (const QChar c : key.name)
        h = h * 31 + c.toCaseFolded().unicode();
    return h;
}

namespace {

// The most rows fetchMore leaves in the window; past it, rows are dropped from the side away from
// the movement. A query read whole is not trimmed.
constexpr int MaxWindow = 4096;
// Ceiling for the fetch size and for its doubling in fetchMore: starting at 100, the fetches go
// 100, 200, 400, 800, 1024, 1024.
constexpr int MaxFetch = 1024;
// Looked-up values kept per lookup field; a grid's pages refill it as they are read.
constexpr qsizetype MaxLookupCache = 4096;
// Keys per look-up statement, well inside both engines' limits on bound values.
constexpr int LookupBatch = 256;
// The page sizes of a grid's jump to a key are written into its text from here: PostgreSQL
// plans a statement whose LIMIT is a bound value again on every run, since its generic plan
// cannot know how many rows are wanted. Filtered walks keep the bound LIMIT: their custom
// plans see the filter's values, which a generic plan would not.
constexpr int PlannedLimits[] = {1, 10, 20, 25, 50, 64, 100, 128, 200, 250, 256, 500, 1000, 1024};

// Must agree with limitSql on which limits are written into the text: seekPage uses it to decide
// whether a reused statement has a mark for the limit, and a disagreement would leave the binds
// one too many or too few.
bool isPlanned(int limit)
{
    return std::find(std::begin(PlannedLimits), std::end(PlannedLimits), limit) != std::end(PlannedLimits);
}

// " LIMIT n" with n one of the constants above, else bound.
QString limitSql(int limit, QVariantList &binds)
{
    for (const int planned : PlannedLimits)
        if (planned == limit)
            return QStringLiteral(" LIMIT ") + QString::number(planned);
    // The mark is the last in the statement, so the limit has to be added after the binds of the
    // count, the filter and the key comparison.
    binds << limit;
    return QStringLiteral(" LIMIT ?");
}

// Being noreturn, it lets callers use an index right after checking it, with no else branch.
[[noreturn]] void usage(const QString &message, const QString &table, const QString &field = {})
{
    throw DbError(DbErrorKind::Usage, message, table, field);
}

} // namespace

// Leaving an edit the old way: a changed row is posted, an unchanged one dropped.
static void postOrCancel(Dataset &ds, const std::vector<bool> &modified)
{
    // The flags record assignments, not differences, so assigning the same value again still
    // posts. A new row holding only its defaults is dropped. When post() throws, the caller's move
    // is abandoned and the edit stays open with its values.
    if (std::find(modified.begin(), modified.end(), true) != modified.end())
        ds.post();
    else
        ds.cancel();
}

// Rows come in primary key order until setIndex chooses another index.
Dataset::Dataset(const Database &db, const TableDef &table) : m_db(db), m_table(table)
{
    m_table.validate();
    m_indexName = TableDef::PrimaryKeyIndex;
    m_indexFields = m_table.primaryKey;
}

// The columns of a query are not known here; prepareSource finds them when it opens. Until then
// the table definition only carries a name for error messages.
Dataset::Dataset(const Database &db, const QueryDef &query) : m_db(db), m_isQuery(true), m_query(query)
{
    m_table.name = query.tableForErrors;
    m_indexFields = query.keyColumns;
}

Dataset::~Dataset()
{
    // The callbacks are moved out before running, so one that calls removeFarewell does not alter
    // the container being walked.
    const auto farewells = std::move(m_farewells);
    for (const auto &[id, farewell] : farewells)
        farewell();
}

int Dataset::addFarewell(std::function<void()> farewell)
{
    // Numbers only go up and are not given out again, so an old id cannot remove a later callback.
    m_farewells.emplace(++m_lastFarewell, std::move(farewell));
    return m_lastFarewell;
}

void Dataset::removeFarewell(int id)
{
    m_farewells.erase(id);
}

// ---------------------------------------------------------------------------------------
// Source, order and filter

void Dataset::setFetchSize(int rows)
{
    // The floor of 1 matters for the doubling in fetchMore, which would stay at 0 for ever if it
    // started there.
    m_fetchSize = std::clamp(rows, 1, MaxFetch);
    m_nextFetch = m_fetchSize;
}

// Works out again all that the statements are built from: columns, source, select list, order and
// filter. The steps depend on each other: positions need the name map, and the filter needs the
// columns its resolver looks up. Runs at each open and at a change of index while open.
void Dataset::prepareSource()
{
    // A kept jump statement holds the old source and order in its text. The new generation makes
    // its shape differ, and the reset gives the statement up.
    ++m_sourceGeneration;
    m_seekStatement.reset();
    const Dialect &d = m_db.dialect();
    m_columns.clear();
    m_columnByName.clear();
    if (!m_isQuery) {
        for (const ColumnDef &c : m_table.columns) {
            const bool inKey = m_table.primaryKey.contains(c.name, Qt::CaseInsensitive);
            // The last member says whether the column can be null. keysetSql relies on it to
            // choose a plain row comparison, so a column wrongly taken as never null would lose
            // rows when paging.
            m_columns.push_back({c, d.quote(c.name), true, !c.required && !inKey && c.type != FieldType::AutoNumber});
        }
        m_source = d.quote(m_table.name);
        QStringList list;
        for (const Column &c : m_columns)
            list << c.quoted;
        m_selectList = list.join(QStringLiteral(", "));
    } else {
        // Without key columns there is no order that tells every row apart, so paging by key is
        // impossible and the rows are all read at open.
        m_wholeQuery = m_query.keyColumns.isEmpty();
        // The query becomes a subquery with a name, so filter, order and limit are added around it
        // without touching its own text. Its parameters therefore come before the binds of any
        // outer condition.
        m_source = u'(' + m_query.sql + QStringLiteral(") tv_q");
        m_selectList = QStringLiteral("tv_q.*");
        // The result's columns, from the statement itself without reading a row.
        Statement probe(m_db, QStringLiteral("SELECT tv_q.* FROM ") + m_source + QStringLiteral(" LIMIT 0"),
                        m_table.name);
        probe.exec(m_query.params);
        const QSqlRecord record = probe.query().record();
        m_table.columns.clear();
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i);
            Column col;
            // A result column with no declared type hands its values over as the driver gives
            // them. The Memo definition only fills the place.
            col.typed = false;
            col.def = ColumnDef::of(name, FieldType::Memo);
            for (const ColumnDef &declared : m_query.columnTypes) {
                if (declared.name.compare(name, Qt::CaseInsensitive) == 0) {
                    col.def = declared;
                    col.def.name = declared.name;
                    col.typed = true;
                }
            }
            // Quoted with the spelling of the result, not of the declaration, since PostgreSQL
            // minds the case of quoted names. A name that is not a valid identifier stays without
            // a quoted form: it can be read, but not ordered or filtered by.
            if (isValidIdentifier(name))
                col.quoted = d.quote(name);
            const bool inKey = m_query.keyColumns.contains(name, Qt::CaseInsensitive);
            // Nothing in a result says whether a column may be null, so all but the key columns
            // are taken as nullable.
            col.nullable = !inKey;
            m_table.columns.append(col.def);
            m_columns.push_back(col);
        }
        m_table.primaryKey = m_query.keyColumns;
    }
    for (int i = 0; i < int(m_columns.size()); ++i)
        m_columnByName.insert(FieldName{m_columns[i].def.name}, i);

    // Refuses a missing or unquotable column here, before its index or empty name could reach an
    // ORDER BY.
    auto positionOf = [this](const QString &name) {
        const int i = storedIndex(name);
        if (i < 0 || m_columns[i].quoted.isEmpty())
            usage(QStringLiteral("%1 no tiene la columna de orden %2").arg(m_table.name, name), m_table.name, name);
        return i;
    };
    m_keyPos.clear();
    for (const QString &k : m_table.primaryKey)
        m_keyPos.push_back(positionOf(k));
    m_orderPos.clear();
    for (const QString &f : m_indexFields)
        m_orderPos.push_back(positionOf(f));
    // The missing key columns are added at the end so that no two rows tie. Ordered by name alone,
    // "strictly after Ana" would jump over a second Ana; with the key Id added, the rows (Ana, 7)
    // and (Ana, 9) follow each other.
    for (int k : m_keyPos)
        if (std::find(m_orderPos.begin(), m_orderPos.end(), k) == m_orderPos.end())
            m_orderPos.push_back(k);

    m_filterBinds.clear();
    // Such a query is loaded with its own text, not the wrapped one, so a filter would have
    // nowhere to go.
    if (m_wholeQuery && !m_filter.isEmpty())
        usage(QStringLiteral("Una consulta sin columnas llave no admite filtro"), m_table.name);
    m_filterSql = m_filter.toSql(d, resolver(), m_filterBinds, m_table.name);
}

// Gives the filter the quoted name of a field and its definition, or null when the column has no
// declared type. It reads m_columns at the time of the call, so the columns must be filled before
// a filter is turned into SQL.
Filter::Resolver Dataset::resolver() const
{
    return [this](const QString &field, QString &quoted) -> const ColumnDef * {
        const int i = storedIndex(field);
        if (i < 0 || m_columns[i].quoted.isEmpty()) {
            // Derived values are worked out in memory, so there is no column the engine could
            // compare; the separate message tells this from a misspelt name.
            if (derivedIndex(field) >= 0)
                usage(QStringLiteral("El campo %1 es calculado y no puede filtrarse").arg(field), m_table.name, field);
            usage(QStringLiteral("%1 no tiene el campo \"%2\"").arg(m_table.name, field), m_table.name, field);
        }
        quoted = m_columns[i].quoted;
        return m_columns[i].typed ? &m_columns[i].def : nullptr;
    };
}

void Dataset::setFilter(const Filter &filter)
{

    const Filter previous = m_filter;
    m_filter = filter;
    // On a closed dataset the filter is only kept; prepareSource checks it against the columns at
    // open.
    if (!isOpen())
        return;
    if (m_state == State::Edit || m_state == State::Insert)
        postOrCancel(*this, m_modified);
    // The filter's text is part of a kept jump statement but not of its shape, so only the new
    // generation shows that the statement is out of date.
    ++m_sourceGeneration;
    m_seekStatement.reset();
    try {
        m_filterBinds.clear();
        m_filterSql = m_filter.toSql(m_db.dialect(), resolver(), m_filterBinds, m_table.name);
    } catch (...) {
        // A refused filter may already have added some binds. Text and binds are rebuilt together
        // from the previous filter, so the marks and their values still match and the dataset
        // stays usable.
        m_filter = previous;
        m_filterBinds.clear();
        m_filterSql = m_filter.toSql(m_db.dialect(), resolver(), m_filterBinds, m_table.name);
        throw;
    }
    // The cached count belongs to the old filter.
    invalidateCounts();
    first();
}

void Dataset::setIndex(const QString &indexName)
{
    if (m_isQuery)
        usage(QStringLiteral("Una consulta no tiene índices"), m_table.name);
    const std::optional<IndexDef> ix = m_table.findIndex(indexName);
    if (!ix)
        usage(QStringLiteral("La tabla %1 no tiene el índice %2").arg(m_table.name, indexName), m_table.name);
    // Taken from the definition, so the name kept is spelt as the table declares it, not as the
    // caller wrote it.
    m_indexName = ix->name;
    m_indexFields = ix->columns;
    if (!isOpen())
        return;
    if (m_state == State::Edit || m_state == State::Insert)
        postOrCancel(*this, m_modified);
    const QVariantList *row = currentRow();
    // A copy, because currentRow points into the window and positionOn replaces the window.
    const QVariantList keep = row ? *row : QVariantList();
    prepareSource();
    // The user stays on the same row: it becomes a window of one, and its neighbours in the new
    // order are read when the cursor moves.
    if (!keep.isEmpty())
        positionOn(keep);
    else
        first();
}

// A backward page runs the same order with every term reversed. The null flag goes along because
// keysetSql counts on nulls coming first going forward and last going backward; changing one side
// alone would skip or repeat rows.
QString Dataset::orderBySql(bool descending) const
{
    QStringList terms;
    for (int i : m_orderPos)
        terms << m_db.dialect().orderTerm(m_columns[i].quoted, m_columns[i].nullable, descending);
    return terms.join(QStringLiteral(", "));
}

// Ordered by Name (nullable) and Id, the rows after (Ana, 7) are (Name >= ? AND (Name > ? OR (Name
// = ? AND Id > ?))), bound to Ana, Ana, Ana, 7. With bindsOnly it returns no text and only adds
// those values, for a statement already prepared; both halves must take the same branches or
// values land on the wrong marks.
QString Dataset::keysetSql(const QVariantList &values, Direction direction, QVariantList &binds, bool inclusive,
                           bool bindsOnly) const
{
    // Rows strictly after (or before) `values` in the order, nulls sorting first. The
    // longest tail of columns that cannot be null becomes one row-value comparison,
    // which both engines read straight from the index.
    const int n = int(m_orderPos.size());
    const bool forward = direction == Direction::Forward;
    if (bindsOnly) {
        // The binds in the order the text below takes them.
        for (int i = 0; i < n; ++i) {
            bool tailNotNull = true;
            for (int j = i; j < n; ++j)
                tailNotNull = tailNotNull && !m_columns[m_orderPos[j]].nullable;
            if (tailNotNull) {
                for (int j = i; j < n; ++j)
                    binds << values[m_orderPos[j]];
                // The row comparison takes all the columns that are left, so nothing follows it.
                break;
            }
            const QVariant &v = values[m_orderPos[i]];
            // A null value is written as IS NULL or IS NOT NULL and has no mark. A value has three
            // marks going forward, because of the extra lower bound, and two going backward.
            if (!v.isNull() && v.isValid())
                for (int k = forward ? 3 : 2; k > 0; --k)
                    binds << v;
        }
        return {};
    }
    std::function<QString(int)> pred = [&](int i) -> QString {
        // Reached past the last column when that one may be null. Every column is then equal, so
        // this is the row itself: kept when inclusive, left out otherwise.
        if (i == n)
            return inclusive ? QStringLiteral("1 = 1") : QStringLiteral("1 = 0");
        bool tailNotNull = true;
        for (int j = i; j < n; ++j)
            tailNotNull = tailNotNull && !m_columns[m_orderPos[j]].nullable;
        // With A and B never null, the rows after (3, 5) are simply (A, B) > (?, ?). A row
        // comparison involving a null yields null in SQL and would drop the row, hence the
        // condition on the whole tail.
        if (tailNotNull) {
            QStringList cols, marks;
            for (int j = i; j < n; ++j) {
                cols << m_columns[m_orderPos[j]].quoted;
                marks << QStringLiteral("?");
                binds << values[m_orderPos[j]];
            }
            const QString op = forward ? (inclusive ? QStringLiteral(" >= ") : QStringLiteral(" > "))
                                       : (inclusive ? QStringLiteral(" <= ") : QStringLiteral(" < "));
            if (cols.size() == 1)
                return cols.front() + op + marks.front();
            return u'(' + cols.join(QStringLiteral(", ")) + u')' + op + u'(' + marks.join(QStringLiteral(", ")) + u')';
        }
        const Column &c = m_columns[m_orderPos[i]];
        const QVariant &v = values[m_orderPos[i]];
        const bool vNull = v.isNull() || !v.isValid();
        QString out;
        if (forward) {
            // Nulls sort first, so every row with a value comes later, and rows that are also null
            // are decided by the next column.
            if (vNull) {
                out = QStringLiteral("(%1 IS NOT NULL OR (%1 IS NULL AND ").arg(c.quoted);
                out += pred(i + 1) + QStringLiteral("))");
            } else {
                // The redundant lower bound lets the engine start the index scan there.
                out = QStringLiteral("(%1 >= ? AND (%1 > ? OR (%1 = ? AND ").arg(c.quoted);
                // Bound before the recursive call, so the values stand in the order of their marks
                // from left to right.
                binds << v << v << v;
                out += pred(i + 1) + QStringLiteral(")))");
            }
        } else {
            // Nothing sorts before null, so only rows that are null too can come earlier, by their
            // next columns.
            if (vNull) {
                out = QStringLiteral("(%1 IS NULL AND ").arg(c.quoted) + pred(i + 1) + u')';
            } else {
                // Rows with null come before any value and must be let in by name, since NULL < ?
                // is not true. A column that cannot be null goes without that term.
                out = QStringLiteral("(%1 < ? OR %2(%1 = ? AND ")
                          .arg(c.quoted, c.nullable ? c.quoted + QStringLiteral(" IS NULL OR ") : QString());
                binds << v << v;
                out += pred(i + 1) + QStringLiteral("))");
            }
        }
        return out;
    };
    return pred(0);
}

// The marks run in the order source, filter, where, so callers bind the query's parameters first,
// then the filter's values, then those of the condition, and the limit last.
QString Dataset::selectSql(const QString &where, const QString &orderBy) const
{
    QString sql = QStringLiteral("SELECT ") + m_selectList + QStringLiteral(" FROM ") + m_source;
    QStringList conditions;
    if (!m_filterSql.isEmpty())
        conditions << m_filterSql;
    if (!where.isEmpty())
        conditions << where;
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

// Values are taken by position, so the statement must select the same columns in the same order as
// m_columns. They stay in stored form: the window, the key comparisons and the binds all use that
// form, and storedToValue converts on reading.
std::vector<QVariantList> Dataset::run(const QString &sql, const QVariantList &binds) const
{
    Statement st(m_db, sql, m_table.name);
    st.exec(binds);
    const int n = int(m_columns.size());
    std::vector<QVariantList> rows;
    while (st.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(st.value(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Returns up to limit rows beyond the given one, or from the start or end when there is none. Rows
// come back in forward order in both directions, and reachedEnd speaks of the direction read: for
// a backward page it means the start of the data.
Dataset::Page Dataset::fetchPage(const QVariantList *after, Direction direction, int limit, qint64 offset) const
{
    checkOpen();
    if (m_wholeQuery) {
        // Read whole at open: the page comes from the rows in memory, in their order.
        const qint64 size = qint64(m_rows.size());
        // With no row given, the anchor is the place just before the first row or just after the
        // last.
        qint64 anchor = direction == Direction::Forward ? -1 : size;
        if (after) {
            // Without a key, a row is known only by all its values, so of several equal rows the
            // first is taken.
            const auto it = std::find(m_rows.begin(), m_rows.end(), *after);
            if (it == m_rows.end())
                return {{}, true};
            anchor = it - m_rows.begin();
        }
        Page page;
        qint64 from, to; // [from, to)
        // The row itself is left out. With ten rows and the anchor at index 3, a forward page of 4
        // is [4, 8); with the anchor at 6, a backward page of 4 is [2, 6).
        if (direction == Direction::Forward) {
            from = anchor + 1 + offset;
            to = std::min(size, from + limit);
        } else {
            to = anchor - offset;
            from = std::max<qint64>(0, to - limit);
        }
        for (qint64 i = std::max<qint64>(0, from); i < to; ++i)
            page.rows.push_back(m_rows[size_t(i)]);
        page.reachedEnd = int(page.rows.size()) < limit;
        return page;
    }
    // Binds are positional: query parameters, filter, key comparison, limit, offset, as the marks
    // appear in the text.
    QVariantList binds = m_isQuery ? m_query.params : QVariantList();
    binds += m_filterBinds;
    const QString where = after ? keysetSql(*after, direction, binds) : QString();
    QString sql = selectSql(where, orderBySql(direction == Direction::Backward)) + QStringLiteral(" LIMIT ?");
    binds << limit;
    if (offset > 0) {
        sql += QStringLiteral(" OFFSET ?");
        binds << offset;
    }
    Page page;
    page.rows = run(sql, binds);
    // A last page that is exactly full does not count as the end; the next fetch finds it by
    // coming back empty.
    page.reachedEnd = int(page.rows.size()) < limit;
    // The engine gave the rows nearest to the anchor first.
    if (direction == Direction::Backward)
        std::reverse(page.rows.begin(), page.rows.end());
    return page;
}

// Gives a subquery in parentheses that can stand as a column of another SELECT. A negative
// countUpTo counts everything; with 1000 the count stops at 1001, which tells the caller "more
// than 1000". The binds begin with the query's parameters, since the source appears again inside.
QString Dataset::countBeforeSql(const QVariantList &row, qint64 countUpTo, QVariantList &binds, bool bindsOnly) const
{
    if (m_isQuery)
        binds += m_query.params;
    binds += m_filterBinds;
    const QString before = keysetSql(row, Direction::Backward, binds, false, bindsOnly);
    if (bindsOnly) {
        if (countUpTo >= 0)
            binds << countUpTo + 1;
        return {};
    }
    QString rows = QStringLiteral(" FROM ") + m_source + QStringLiteral(" WHERE ");
    rows += (m_filterSql.isEmpty() ? QString() : m_filterSql + QStringLiteral(" AND ")) + before;
    if (countUpTo < 0)
        return QStringLiteral("(SELECT COUNT(*)") + rows + u')';
    // Read at most countUpTo + 1 index entries, however far the row is from the start.
    binds << countUpTo + 1;
    return QStringLiteral("(SELECT COUNT(*) FROM (SELECT 1") + rows + QStringLiteral(" LIMIT ?) tv_c)");
}

// Gives the row's position from 0 in the current order and filter. Only the order values are
// compared, so the row itself need not exist.
qint64 Dataset::countBefore(const QVariantList &row) const
{
    checkOpen();
    if (m_wholeQuery)
        usage(QStringLiteral("Una consulta sin columnas llave no tiene orden por llave"), m_table.name);
    QVariantList binds;
    const QString sql = QStringLiteral("SELECT ") + countBeforeSql(row, -1, binds);
    Statement st(m_db, sql, m_table.name);
    st.exec(binds);
    return st.next() ? st.value(0).toLongLong() : 0;
}

// The page starts at the given values, with a row equal to them included. The first of the pair is
// -1 when no row lies there or beyond, because the count travels as a column of the rows. With
// countUpTo 0 that column is the constant 1, which holds its place and is not a position.
std::pair<qint64, Dataset::Page> Dataset::seekPage(const QVariantList &orderValues, int limit, qint64 countUpTo) const
{
    checkOpen();
    if (m_wholeQuery)
        usage(QStringLiteral("Una consulta sin columnas llave no tiene orden por llave"), m_table.name);
    // One statement: the number of rows before the position, and the page from there. Its
    // text depends only on the source, the form of the count, which order values are null
    // and the limit: a jump of the same form reuses the statement it kept.
    SeekShape shape;
    shape.generation = m_sourceGeneration;
    // No count, a bounded one and a full one give three different texts.
    shape.counting = countUpTo == 0 ? 0 : countUpTo > 0 ? 1 : 2;
    for (size_t i = 0; i < m_orderPos.size() && i < 64; ++i) {
        const QVariant &v = orderValues[m_orderPos[i]];
        // A null changes both the text and the number of marks, so each combination of nulls needs
        // its own statement.
        if (v.isNull() || !v.isValid())
            shape.nulls |= quint64(1) << i;
    }
    shape.limit = limit;
    // The null marks have 64 bits; with more order columns two different forms could look the
    // same, so the statement is then built each time.
    const bool reuse = m_seekStatement && shape == m_seekShape && m_orderPos.size() <= 64;
    QVariantList binds;
    binds.reserve(8 + m_filterBinds.size());
    if (reuse) {
        // These binds must repeat the order of the branch below: count, query parameters, filter,
        // key comparison, limit. The parameters and filter values go in twice when counting, once
        // for each appearance of the source.
        if (countUpTo != 0)
            countBeforeSql(orderValues, countUpTo, binds, true);
        if (m_isQuery)
            binds += m_query.params;
        binds += m_filterBinds;
        keysetSql(orderValues, Direction::Forward, binds, true, true);
        if (!isPlanned(limit))
            binds << limit;
    } else {
        m_seekStatement.reset();
        // Built first because the count stands in the select list, ahead of the marks of the outer
        // FROM and WHERE.
        const QString count = countUpTo == 0 ? QStringLiteral("1") : countBeforeSql(orderValues, countUpTo, binds);
        if (m_isQuery)
            binds += m_query.params;
        binds += m_filterBinds;
        const QString notBefore = keysetSql(orderValues, Direction::Forward, binds, true);
        QString sql = QStringLiteral("SELECT ") + count + QStringLiteral(", ") + m_selectList +
                      QStringLiteral(" FROM ") + m_source + QStringLiteral(" WHERE ");
        if (!m_filterSql.isEmpty())
            sql += m_filterSql + QStringLiteral(" AND ");
        sql += notBefore + QStringLiteral(" ORDER BY ") + orderBySql(false) + limitSql(limit, binds);
        // Kept between calls, so scrolling by jumps runs one prepared statement again and again
        // with new values.
        m_seekStatement = std::make_unique<Statement>(m_db, sql, m_table.name);
        m_seekShape = shape;
    }
    Statement &st = *m_seekStatement;
    try {
        st.exec(binds);
    } catch (...) {
        m_seekStatement.reset(); // back to the connection's cache, prepared afresh next time
        throw;
    }
    const int n = int(m_columns.size());
    Page page;
    qint64 position = -1;
    while (st.next()) {
        // Each row repeats the same count, so the first is enough.
        if (position < 0)
            position = st.value(0).toLongLong();
        QVariantList row;
        row.reserve(n);
        // Column 0 is the count; the row's own columns start at 1.
        for (int i = 0; i < n; ++i)
            row.append(st.value(i + 1));
        page.rows.push_back(std::move(row));
    }
    st.query().finish(); // no read left open between jumps
    page.reachedEnd = int(page.rows.size()) < limit;
    return {position, std::move(page)};
}

QVariantList Dataset::storedKeyOf(const QVariantList &row) const
{
    QVariantList key;
    for (int k : m_keyPos)
        key << row[k];
    return key;
}

// Looks the row up by key alone, without the filter, so gotoKey and refresh can stand on a row
// outside it. An empty list means there is no such row.
QVariantList Dataset::fetchByPrimaryKey(const QVariantList &storedKey) const
{
    QStringList conds;
    QVariantList binds = m_isQuery ? m_query.params : QVariantList();
    for (size_t i = 0; i < m_keyPos.size(); ++i) {
        conds << m_columns[m_keyPos[i]].quoted + QStringLiteral(" = ?");
        binds << storedKey[int(i)];
    }
    const QString sql = QStringLiteral("SELECT ") + m_selectList + QStringLiteral(" FROM ") + m_source +
                        QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    auto rows = run(sql, binds);
    return rows.empty() ? QVariantList() : rows.front();
}

// ---------------------------------------------------------------------------------------
// State

void Dataset::checkOpen() const
{
    if (m_state == State::Inactive)
        usage(QStringLiteral("El conjunto de datos %1 no está abierto").arg(m_table.name), m_table.name);
}

// A query's source is a subquery, which no INSERT, UPDATE or DELETE could name.
void Dataset::checkEditable() const
{
    checkOpen();
    if (m_isQuery)
        usage(QStringLiteral("Una consulta no se puede modificar"), m_table.name);
}

// Chooses what the field readers see: the row a calculation is working on, else the edit buffer,
// else the window's row, else nothing. The pointer goes into those containers, so copy the row
// before anything that replaces the window or the buffer.
const QVariantList *Dataset::currentRow() const
{
    if (m_viewRow)
        return m_viewRow;
    if (m_state == State::Edit || m_state == State::Insert)
        return &m_editRow;
    if (m_pos >= 0 && m_pos < int(m_rows.size()))
        return &m_rows[m_pos];
    return nullptr;
}

int Dataset::storedIndex(const QString &field) const
{
    return m_columnByName.value(FieldName{field}, -1);
}

// Positions here count within m_derived and have nothing to do with those of storedIndex.
int Dataset::derivedIndex(const QString &field) const
{
    return m_derivedByName.value(FieldName{field}, -1);
}

// Every jump comes through here. It also sets the next fetch back to the base size, so the
// doubling starts over when a new run of rows begins.
void Dataset::setWindow(std::vector<QVariantList> rows, int pos, bool atStart, bool atEnd)
{
    // A single row gains nothing from a batch; its look-ups are made when they are read.
    if (rows.size() > 1)
        prefetchLookups(rows);
    m_rows = std::move(rows);
    m_pos = m_rows.empty() ? -1 : pos;
    m_atStart = atStart;
    m_atEnd = atEnd;
    m_nextFetch = m_fetchSize;
}

void Dataset::positionOn(QVariantList row)
{
    std::vector<QVariantList> rows;
    rows.push_back(std::move(row));
    // Neither end is known around a lone row, so next() and prior() will ask the database for its
    // neighbours.
    setWindow(std::move(rows), 0, false, false);
    m_eof = m_bof = false;
}

void Dataset::scrolled()
{
    // Calculated values are renewed first, so the handler sees those of the new row.
    calcCurrent();
    if (events.afterScroll)
        events.afterScroll(*this);
}

// Fills one slot per derived field for the current row. Look-up slots stay null here, because
// value() finds those on demand.
void Dataset::calcCurrent()
{
    m_derivedValues.clear();
    bool anyCalc = false;
    for (const Derived &d : m_derived) {
        m_derivedValues.append(QVariant());
        anyCalc = anyCalc || !d.isLookup;
    }
    if (!anyCalc || !events.calcFields || !currentRow())
        return;
    const State saved = m_state;
    // In this state setValue accepts calculated fields and refuses stored ones, so a handler
    // cannot change the row it is computing.
    m_state = State::CalcFields;
    m_calcTarget = &m_derivedValues;
    // Puts state and target back even when the handler throws; otherwise the dataset would stay
    // stuck in the calculating state.
    struct Restore
    {
        Dataset *ds;
        State state;
        ~Restore()
        {
            ds->m_state = state;
            ds->m_calcTarget = nullptr;
        }
    } restore{this, saved};
    // Reads inside the handler see the row being computed (the edit buffer while editing).
    const QVariantList *row = saved == State::Edit || saved == State::Insert ? &m_editRow : &m_rows[m_pos];
    const QVariantList *previousView = m_viewRow;
    m_viewRow = row;
    try {
        events.calcFields(*this);
    } catch (...) {
        m_viewRow = previousView;
        throw;
    }
    m_viewRow = previousView;
}

// ---------------------------------------------------------------------------------------
// Open, close, navigation

void Dataset::open()
{
    if (isOpen())
        return;
    prepareSource();
    // Set before the first fetch, because fetchPage refuses a dataset that is not open. A failure
    // below turns it back.
    m_state = State::Browse;
    // One cache per derived field, sized now that no more fields can be added.
    m_lookupCache.assign(m_derived.size(), {});
    invalidateCounts();
    try {
        if (m_wholeQuery)
            loadWholeQuery();
        else {
            Page page = fetchPage(nullptr, Direction::Forward, m_fetchSize);
            const bool end = page.reachedEnd;
            setWindow(std::move(page.rows), 0, true, end);
            // A fresh cursor stands at the beginning even with rows present; it is at the end too
            // only when there are none.
            m_bof = true;
            m_eof = m_rows.empty();
        }
    } catch (...) {
        m_state = State::Inactive;
        throw;
    }
    // Runs before scrolled(), which is where the calculated fields of the first row are worked
    // out.
    if (events.afterOpen)
        events.afterOpen(*this);
    scrolled();
}

void Dataset::loadWholeQuery()
{
    // Runs the query as written rather than wrapped, so its own ORDER BY decides the order of the
    // rows.
    auto rows = run(m_query.sql, m_query.params);
    setWindow(std::move(rows), 0, true, true);
    m_bof = true;
    m_eof = m_rows.empty();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    // Closing drops an unfinished edit, while moving to another row would post it.
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    // Called while the dataset is still open, so the handler can read the current row.
    if (events.beforeClose)
        events.beforeClose(*this);
    m_state = State::Inactive;
    m_seekStatement.reset();
    m_rows.clear();
    m_pos = -1;
    m_eof = m_bof = true;
    m_derivedValues.clear();
    m_lookupCache.assign(m_derived.size(), {});
}

// Reads the current row again by its key and stays on it, as a window of one so that its
// neighbours are read afresh too. If the row is gone, or the query has no key to find it by, the
// cursor goes to the first row.
void Dataset::refresh()
{
    checkOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        postOrCancel(*this, m_modified);
    invalidateCounts();
    m_lookupCache.assign(m_derived.size(), {});
    if (m_wholeQuery) {
        loadWholeQuery();
        scrolled();
        return;
    }
    const QVariantList *row = currentRow();
    if (row) {
        QVariantList again = fetchByPrimaryKey(storedKeyOf(*row));
        if (!again.isEmpty()) {
            positionOn(std::move(again));
            scrolled();
            return;
        }
    }
    first();
}

void Dataset::first()
{
    checkOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        postOrCancel(*this, m_modified);
    if (m_wholeQuery) {
        m_pos = m_rows.empty() ? -1 : 0;
    } else {
        Page page = fetchPage(nullptr, Direction::Forward, m_fetchSize);
        const bool end = page.reachedEnd;
        setWindow(std::move(page.rows), 0, true, end);
    }
    // Set after the window, for moving to the first row counts as the beginning without a further
    // prior().
    m_bof = true;
    m_eof = m_rows.empty();
    scrolled();
}

void Dataset::last()
{
    checkOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        postOrCancel(*this, m_modified);
    if (m_wholeQuery) {
        m_pos = int(m_rows.size()) - 1;
    } else {
        // Reads back from the end, so the cost does not grow with the table. The page arrives in
        // forward order, with the last record as its last element.
        Page page = fetchPage(nullptr, Direction::Backward, m_fetchSize);
        const bool start = page.reachedEnd;
        const int pos = int(page.rows.size()) - 1;
        setWindow(std::move(page.rows), pos, start, true);
    }
    m_eof = true;
    m_bof = m_rows.empty();
    scrolled();
}

// Widens the window beyond one edge and says whether rows were added. The current row stays the
// same, though its index may change.
bool Dataset::fetchMore(Direction direction)
{
    if (m_wholeQuery || m_rows.empty())
        return false;
    const int want = m_nextFetch;
    // Doubling makes a long walk take few statements while a short one reads little.
    m_nextFetch = std::min(MaxFetch, m_nextFetch * 2);
    if (direction == Direction::Forward) {
        Page page = fetchPage(&m_rows.back(), Direction::Forward, want);
        m_atEnd = page.reachedEnd;
        if (page.rows.empty())
            return false;
        prefetchLookups(page.rows);
        for (auto &r : page.rows)
            m_rows.push_back(std::move(r));
        if (int(m_rows.size()) > MaxWindow) {
            // With 4000 rows and 1024 more, 928 leave the front and the position moves back by as
            // many. next() calls this from the last old row, which is well behind the part
            // dropped.
            const int drop = int(m_rows.size()) - MaxWindow;
            m_rows.erase(m_rows.begin(), m_rows.begin() + drop);
            m_pos -= drop;
            m_atStart = false;
        }
    } else {
        Page page = fetchPage(&m_rows.front(), Direction::Backward, want);
        m_atStart = page.reachedEnd;
        if (page.rows.empty())
            return false;
        prefetchLookups(page.rows);
        const int added = int(page.rows.size());
        m_rows.insert(m_rows.begin(), std::make_move_iterator(page.rows.begin()),
                      std::make_move_iterator(page.rows.end()));
        // The rows put in front push the current one along.
        m_pos += added;
        if (int(m_rows.size()) > MaxWindow) {
            // The far end is cut, so it has to be fetched again on the way back. prior() calls
            // this from row 0, now at an index of at most 1024, so the current row survives.
            m_rows.resize(MaxWindow);
            m_atEnd = false;
        }
    }
    return true;
}

void Dataset::next()
{
    checkOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        postOrCancel(*this, m_modified);
    if (m_rows.empty()) {
        m_eof = true;
        return;
    }
    // The database is asked only when the window's end is not known to be the end of the data. At
    // the end the cursor stays on the last row and only the flag changes.
    if (m_pos + 1 >= int(m_rows.size()) && (m_atEnd || !fetchMore(Direction::Forward))) {
        m_eof = true;
        return;
    }
    // Uses the position as fetchMore left it, already corrected for rows dropped in front.
    ++m_pos;
    m_eof = m_bof = false;
    scrolled();
}

void Dataset::prior()
{
    checkOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        postOrCancel(*this, m_modified);
    if (m_rows.empty()) {
        m_bof = true;
        return;
    }
    if (m_pos == 0 && (m_atStart || !fetchMore(Direction::Backward))) {
        m_bof = true;
        return;
    }
    // After a backward fetch the old first row sits right behind the new ones, so one step back
    // lands on its true predecessor.
    --m_pos;
    m_eof = m_bof = false;
    scrolled();
}

bool Dataset::isEmpty() const
{
    // The window is set aside during an insert, yet there is a current row: the new one.
    if (m_state == State::Insert)
        return false;
    return m_rows.empty();
}

qint64 Dataset::recordCount()
{
    checkOpen();
    if (m_wholeQuery)
        return qint64(m_rows.size());
    // A negative value means not counted yet. Posting, deleting, filtering and refreshing reset
    // it.
    if (m_count < 0)
        m_count = countRows();
    return m_count;
}

qint64 Dataset::countRows() const
{
    checkOpen();
    if (m_wholeQuery)
        return qint64(m_rows.size());
    QVariantList binds = m_isQuery ? m_query.params : QVariantList();
    binds += m_filterBinds;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + m_source;
    if (!m_filterSql.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_filterSql;
    Statement st(m_db, sql, m_table.name);
    st.exec(binds);
    return st.next() ? st.value(0).toLongLong() : 0;
}

// Finds the first row in the current order that meets both the filter and the condition, searching
// from the start and not from the cursor. With no match the cursor and the window stay as they
// were.
bool Dataset::fetchFirstMatching(const Filter &condition)
{
    QVariantList binds = m_isQuery ? m_query.params : QVariantList();
    binds += m_filterBinds;
    const QString where = condition.toSql(m_db.dialect(), resolver(), binds, m_table.name);
    binds << 1;
    auto rows = run(selectSql(where, orderBySql(false)) + QStringLiteral(" LIMIT ?"), binds);
    if (rows.empty())
        return false;
    positionOn(std::move(rows.front()));
    scrolled();
    return true;
}

bool Dataset::rowMatchesLocally(const QVariantList &row, const QStringList &fields, const QVariantList &values,
                                LocateOptions options) const
{
    for (int i = 0; i < fields.size(); ++i) {
        const int c = storedIndex(fields[i]);
        // Converted first, so the comparison is made on field values and not on their stored form.
        const QVariant have = storedToValue(c, row[c]);
        const QVariant &want = values[i];
        // A null asked for matches only a null.
        if (want.isNull() || !want.isValid()) {
            if (!have.isNull())
                return false;
            continue;
        }
        if (have.isNull())
            return false;
        if (have.typeId() == QMetaType::QString) {
            const QString a = have.toString();
            const QString b = want.toString();
            const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if (options.partialKey ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                return false;
        } else if (toStorageUntyped(have) != toStorageUntyped(want)) {
            // Both sides go to stored form, so values of different types that stand for the same
            // thing can be equal.
            return false;
        }
    }
    return true;
}

bool Dataset::locate(const QStringList &fields, const QVariantList &values, LocateOptions options)
{
    checkOpen();
    if (fields.size() != values.size() || fields.isEmpty())
        usage(QStringLiteral("Locate necesita un valor por campo"), m_table.name);
    if (m_state == State::Edit || m_state == State::Insert)
        postOrCancel(*this, m_modified);
    // Checked before the search, which uses these positions as indexes without looking again.
    for (const QString &f : fields)
        if (storedIndex(f) < 0)
            usage(QStringLiteral("%1 no tiene el campo \"%2\"").arg(m_table.name, f), m_table.name, f);
    if (m_wholeQuery) {
        for (int i = 0; i < int(m_rows.size()); ++i) {
            if (rowMatchesLocally(m_rows[i], fields, values, options)) {
                m_pos = i;
                m_eof = m_bof = false;
                scrolled();
                return true;
            }
        }
        return false;
    }
    Filter condition;
    for (int i = 0; i < fields.size(); ++i) {
        const Column &c = m_columns[storedIndex(fields[i])];
        const bool isText = !c.typed || c.def.type == FieldType::Text || c.def.type == FieldType::Memo;
        const QVariant &v = values[i];
        // The options change only the search for text; any other value, null included, is compared
        // for equality.
        if (isText && !v.isNull() && v.isValid() && (options.caseInsensitive || options.partialKey) &&
            v.typeId() == QMetaType::QString) {
            const CaseSensitivity cs =
                options.caseInsensitive ? CaseSensitivity::Insensitive : CaseSensitivity::Sensitive;
            condition &= options.partialKey ? Filter::startsWith(fields[i], v.toString(), cs)
                                            : Filter::equalsText(fields[i], v.toString(), cs);
        } else {
            condition &= Filter::eq(fields[i], v);
        }
    }
    return fetchFirstMatching(condition);
}

bool Dataset::locate(const QString &field, const QVariant &value, LocateOptions options)
{
    return locate(QStringList{field}, QVariantList{value}, options);
}

// Takes values for the first fields of the index, all or only some of them: on an index of three
// fields, two values find the first row that has both. Key columns added to the order by
// prepareSource do not count as index fields.
bool Dataset::findKey(const QVariantList &values)
{
    checkOpen();
    if (m_wholeQuery)
        usage(QStringLiteral("Una consulta sin columnas llave no tiene índice"), m_table.name);
    if (values.isEmpty() || values.size() > m_indexFields.size())
        usage(QStringLiteral("FindKey con %1 valores sobre un índice de %2 campos")
                  .arg(values.size())
                  .arg(m_indexFields.size()),
              m_table.name);
    if (m_state == State::Edit || m_state == State::Insert)
        postOrCancel(*this, m_modified);
    Filter condition;
    for (int i = 0; i < values.size(); ++i)
        condition &= Filter::eq(m_indexFields[i], values[i]);
    return fetchFirstMatching(condition);
}

bool Dataset::gotoKey(const QVariantList &keyValues)
{
    checkOpen();
    if (keyValues.size() != int(m_keyPos.size()))
        usage(QStringLiteral("La llave de %1 tiene %2 campos").arg(m_table.name).arg(m_keyPos.size()), m_table.name);
    if (m_state == State::Edit || m_state == State::Insert)
        postOrCancel(*this, m_modified);
    QVariantList stored;
    for (size_t i = 0; i < m_keyPos.size(); ++i) {
        const Column &c = m_columns[m_keyPos[i]];
        // Rows are held and bound in stored form, so the key has to be brought to it before any
        // comparison.
        stored << (c.typed ? toStorage(c.def, keyValues[int(i)], m_table.name, false)
                           : toStorageUntyped(keyValues[int(i)]));
    }
    if (m_wholeQuery) {
        for (int i = 0; i < int(m_rows.size()); ++i) {
            if (storedKeyOf(m_rows[i]) == stored) {
                m_pos = i;
                m_eof = m_bof = false;
                scrolled();
                return true;
            }
        }
        return false;
    }
    QVariantList row = fetchByPrimaryKey(stored);
    if (row.isEmpty())
        return false;
    positionOn(std::move(row));
    scrolled();
    return true;
}

// Gives field values rather than stored ones, which is what gotoKey expects, so a place can be
// remembered and found again. While editing, it is the key in the buffer.
QVariantList Dataset::keyValues() const
{
    QVariantList out;
    const QVariantList *row = currentRow();
    if (!row)
        return out;
    for (int k : m_keyPos)
        out << storedToValue(k, (*row)[k]);
    return out;
}

// ---------------------------------------------------------------------------------------
// Editing

void Dataset::insert()
{
    checkEditable();
    if (m_state == State::Edit || m_state == State::Insert)
        postOrCancel(*this, m_modified);
    // Called while the window is still in place, so a handler that throws leaves everything as it
    // was.
    if (events.beforeInsert)
        events.beforeInsert(*this);
    // The window is set aside, not copied: while inserting only the new row is current.
    m_savedRows = std::move(m_rows);
    m_rows.clear();
    m_savedPos = m_pos;
    m_savedAtStart = m_atStart;
    m_savedAtEnd = m_atEnd;
    m_editRow.clear();
    for (const Column &c : m_columns) {
        QVariant v;
        // An auto-number stays null until the engine assigns it. Defaults are not marked as
        // modified, so a row the user never touched is dropped on leaving.
        if (c.def.type != FieldType::AutoNumber && !c.def.defaultValue.isNone())
            v = toStorage(c.def, c.def.defaultValue.resolve(), m_table.name);
        m_editRow.append(v);
    }
    m_modified.assign(m_columns.size(), false);
    // The state changes before the newRecord handler runs, because that handler fills in fields
    // through setValue.
    m_state = State::Insert;
    try {
        if (events.newRecord)
            events.newRecord(*this);
        calcCurrent();
    } catch (...) {
        // Brings the set-aside window back.
        cancel();
        throw;
    }
}

void Dataset::append()
{
    // Where a row appears depends on the order alone, so adding at the end is the same as
    // inserting.
    insert();
}

void Dataset::edit()
{
    checkEditable();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    // Editing with no current row begins a new one.
    if (m_rows.empty() || m_pos < 0) {
        insert();
        return;
    }
    if (events.beforeEdit)
        events.beforeEdit(*this);
    // The window keeps the original row, which post() needs to find the record by its old key and
    // cancel() to show it again.
    m_editRow = m_rows[m_pos];
    m_modified.assign(m_columns.size(), false);
    m_state = State::Edit;
}

void Dataset::setValue(const QString &field, const QVariant &value)
{
    checkOpen();
    // Derived names are tried first; a calculated field takes a value only while its handler runs.
    const int di = derivedIndex(field);
    if (di >= 0) {
        if (m_derived[di].isLookup)
            usage(QStringLiteral("El campo de búsqueda %1 no se asigna").arg(field), m_table.name, field);
        if (m_state != State::CalcFields || !m_calcTarget)
            usage(QStringLiteral("El campo calculado %1 solo se asigna al calcular").arg(field), m_table.name, field);
        (*m_calcTarget)[di] = value;
        return;
    }
    const int i = storedIndex(field);
    if (i < 0)
        usage(QStringLiteral("%1 no tiene el campo \"%2\"").arg(m_table.name, field), m_table.name, field);
    if (m_state != State::Edit && m_state != State::Insert)
        usage(QStringLiteral("%1 no está en edición: no se puede asignar %2").arg(m_table.name, field), m_table.name,
              field);
    const ColumnDef &c = m_columns[i].def;
    if (c.type == FieldType::AutoNumber)
        usage(QStringLiteral("El campo %1 es autonumérico").arg(c.name), m_table.name, c.name);
    // A value the conversion refuses throws here, before the buffer or the flag is touched.
    m_editRow[i] = toStorage(c, value, m_table.name);
    m_modified[i] = true;
    // Calculated fields may depend on the one just assigned.
    calcCurrent();
}

bool Dataset::isModified(const QString &field) const
{
    const int i = storedIndex(field);
    return i >= 0 && (m_state == State::Edit || m_state == State::Insert) && m_modified[i];
}

static std::vector<QVariantList> runReturning(const Database &db, const QString &sql, const QVariantList &binds,
                                              const QString &table, int columns)
{
    Statement st(db, sql, table);
    st.exec(binds);
    std::vector<QVariantList> rows;
    while (st.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row.append(st.value(i));
        rows.push_back(std::move(row));
    }
    // Reading to the end lets SQLite finish the statement; a failure there is real.
    if (st.query().lastError().isValid())
        throw translateError(db.backend(), st.query().lastError(), table);
    return rows;
}

// Writes the buffer with one INSERT or UPDATE and takes back the row as the engine stored it. The
// state changes only once the statement has succeeded, so after any failure the edit is still open
// and can be corrected or cancelled.
void Dataset::post()
{
    checkOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // The handler may still assign fields: checks and statement come after it.
    if (events.beforePost)
        events.beforePost(*this);
    for (int i = 0; i < int(m_columns.size()); ++i) {
        const ColumnDef &c = m_columns[i].def;
        const bool inKey = m_table.primaryKey.contains(c.name, Qt::CaseInsensitive);
        // Checked here so the error names the field. A null auto-number is expected, as the engine
        // gives the number.
        if ((c.required || inKey) && c.type != FieldType::AutoNumber && m_editRow[i].isNull())
            throw DbError(DbErrorKind::InvalidValue, QStringLiteral("El campo %1 es requerido").arg(c.name),
                          m_table.name, c.name);
    }
    std::vector<QVariantList> rows;
    if (m_state == State::Insert) {
        QStringList cols, marks;
        QVariantList binds;
        for (int i = 0; i < int(m_columns.size()); ++i) {
            if (m_columns[i].def.type == FieldType::AutoNumber)
                continue;
            cols << m_columns[i].quoted;
            marks << QStringLiteral("?");
            binds << m_editRow[i];
        }
        // The row comes back from the insert itself, identity and defaults included.
        const QString sql = QStringLiteral("INSERT INTO ") + m_source + QStringLiteral(" (") +
                            cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                            marks.join(QStringLiteral(", ")) + QStringLiteral(") RETURNING ") + m_selectList;
        rows = runReturning(m_db, sql, binds, m_table.name, int(m_columns.size()));
    } else {
        QStringList sets;
        QVariantList binds;
        for (int i = 0; i < int(m_columns.size()); ++i) {
            // Only assigned columns are written, so two users changing different fields of one
            // record do not undo each other's work.
            if (!m_modified[i])
                continue;
            sets << m_columns[i].quoted + QStringLiteral(" = ?");
            binds << m_editRow[i];
        }
        // With nothing assigned no statement is sent, yet afterPost still runs.
        if (sets.isEmpty()) {
            m_state = State::Browse;
            if (events.afterPost)
                events.afterPost(*this);
            return;
        }
        QStringList conds;
        // The key itself may have been edited, so the record is found by the key it had when read.
        const QVariantList &original = m_rows[m_pos];
        for (int k : m_keyPos) {
            conds << m_columns[k].quoted + QStringLiteral(" = ?");
            binds << original[k];
        }
        const QString sql = QStringLiteral("UPDATE ") + m_source + QStringLiteral(" SET ") +
                            sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                            conds.join(QStringLiteral(" AND ")) + QStringLiteral(" RETURNING ") + m_selectList;
        rows = runReturning(m_db, sql, binds, m_table.name, int(m_columns.size()));
        // An update that returns nothing found no record with that key.
        if (rows.empty())
            throw DbError(DbErrorKind::Other,
                          QStringLiteral("El registro de %1 ya no existe: otro usuario lo borró").arg(m_table.name),
                          m_table.name);
    }
    m_state = State::Browse;
    // After an insert the old window is not restored; the posted row starts a new one.
    m_savedRows.clear();
    invalidateCounts();
    // The row may now belong elsewhere in the order, so the old neighbours cannot be kept around
    // it. It stands alone until the cursor moves.
    if (!rows.empty())
        positionOn(std::move(rows.front()));
    calcCurrent();
    if (events.afterPost)
        events.afterPost(*this);
}

void Dataset::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // An edit left the window untouched, so only an insert has something to put back.
    if (m_state == State::Insert) {
        m_rows = std::move(m_savedRows);
        m_pos = m_savedPos;
        m_atStart = m_savedAtStart;
        m_atEnd = m_savedAtEnd;
        m_savedRows.clear();
    }
    m_state = State::Browse;
    m_editRow.clear();
    // Calculated values go back to those of the stored row.
    calcCurrent();
    if (events.afterCancel)
        events.afterCancel(*this);
}

void Dataset::remove()
{
    checkEditable();
    // The new row is not in the database yet, so deleting it is only dropping it.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_rows.empty() || m_pos < 0)
        usage(QStringLiteral("No hay registro que borrar en %1").arg(m_table.name), m_table.name);
    if (events.beforeDelete)
        events.beforeDelete(*this);
    // A copy, since it serves as the anchor for both fetches below after the record itself is
    // gone. Paging by values needs no row to be there.
    const QVariantList row = m_rows[m_pos];
    QStringList conds;
    QVariantList binds;
    for (int k : m_keyPos) {
        conds << m_columns[k].quoted + QStringLiteral(" = ?");
        binds << row[k];
    }
    const int affected = m_db.exec(QStringLiteral("DELETE FROM ") + m_source + QStringLiteral(" WHERE ") +
                                       conds.join(QStringLiteral(" AND ")),
                                   binds, m_table.name);
    if (affected == 0)
        throw DbError(DbErrorKind::Other,
                      QStringLiteral("El registro de %1 ya no existe: otro usuario lo borró").arg(m_table.name),
                      m_table.name);
    invalidateCounts();
    // Go to the row that followed, or the one before when it was the last.
    Page after = fetchPage(&row, Direction::Forward, m_fetchSize);
    if (!after.rows.empty()) {
        const bool end = after.reachedEnd;
        // Rows may come before this one, so the start is left unknown and prior() will ask.
        setWindow(std::move(after.rows), 0, false, end);
        m_eof = m_bof = false;
    } else {
        Page before = fetchPage(&row, Direction::Backward, m_fetchSize);
        const bool start = before.reachedEnd;
        const int pos = int(before.rows.size()) - 1;
        setWindow(std::move(before.rows), pos, start, true);
        m_eof = true;
        m_bof = m_rows.empty();
    }
    if (events.afterDelete)
        events.afterDelete(*this);
    scrolled();
}

// ---------------------------------------------------------------------------------------
// Fields

bool Dataset::hasField(const QString &field) const
{
    // Before the first open the name map is empty, so a table answers from its definition. A query
    // cannot, as its columns come from running it.
    return storedIndex(field) >= 0 || derivedIndex(field) >= 0 ||
           (!isOpen() && !m_isQuery && m_table.find(field) != nullptr);
}

QStringList Dataset::fieldNames() const
{
    QStringList out;
    if (m_columns.empty() && !m_isQuery)
        for (const ColumnDef &c : m_table.columns)
            out << c.name;
    for (const Column &c : m_columns)
        out << c.def.name;
    for (const Derived &d : m_derived)
        out << d.def.name;
    return out;
}

// The reference points into lists that a new opening or an added field rebuilds, so it should not
// be kept across those.
const ColumnDef &Dataset::fieldDef(const QString &field) const
{
    const int i = storedIndex(field);
    if (i >= 0)
        return m_columns[i].def;
    const int d = derivedIndex(field);
    if (d >= 0)
        return m_derived[d].def;
    return m_table.column(field);
}

QVariant Dataset::storedToValue(int column, const QVariant &stored) const
{
    const Column &c = m_columns[column];
    // Turns a null that carries a type into a plain empty value, so nulls look the same for every
    // column.
    if (!c.typed)
        return stored.isNull() ? QVariant() : stored;
    return fromStorage(c.def.type, stored);
}

// Builds the key to look up from the row, both as binds and as text for the cache. Returns false
// when a part is null: no search is made then and the field is null.
bool Dataset::lookupKey(const Derived &d, const QVariantList &row, QString &cacheKey, QVariantList &key,
                        bool &exact) const
{
    const TableDef &lt = d.lookup.lookupTable;
    cacheKey.clear();
    key.clear();
    exact = true;
    for (int i = 0; i < d.lookup.keyFields.size(); ++i) {
        const int column = storedIndex(d.lookup.keyFields[i]);
        const QVariant &v = row[column];
        if (v.isNull())
            return false;
        // Both sides in the looked-up column's form, so a row read back matches its key;
        // a value that form refuses is bound as it is and looked up on its own.
        QVariant stored;
        try {
            stored = toStorage(lt.column(d.lookup.lookupKeys[i]), storedToValue(column, v), lt.name, false);
        } catch (const DbError &) {
            stored = v;
            exact = false;
        }
        cacheKey += stored.toString();
        // The separator keeps composite keys apart: 1 with 23 and 12 with 3 would otherwise both
        // give 123.
        cacheKey += QChar(0x1f);
        key << stored;
    }
    return true;
}

QVariant Dataset::lookupValue(int derived, const QVariantList &row) const
{
    const Derived &d = m_derived[derived];
    QString cacheKey;
    QVariantList key;
    bool exact = true;
    if (!lookupKey(d, row, cacheKey, key, exact))
        return {};
    if (m_lookupCache.size() != m_derived.size())
        m_lookupCache.assign(m_derived.size(), {});
    QHash<QString, QVariant> &cache = m_lookupCache[derived];
    const auto hit = cache.constFind(cacheKey);
    // A null found here is an answer too: the key was searched and has no row, so it is not asked
    // again.
    if (hit != cache.cend())
        return *hit;
    // The looked-up table may live in another database; without one of its own the dataset's is
    // used.
    const Database &ldb = d.lookup.database.isValid() ? d.lookup.database : m_db;
    const Dialect &dl = ldb.dialect();
    const TableDef &lt = d.lookup.lookupTable;
    QStringList conds;
    for (const QString &k : d.lookup.lookupKeys)
        conds << dl.quote(lt.column(k).name) + QStringLiteral(" = ?");
    const ColumnDef &result = lt.column(d.lookup.resultField);
    const QString sql = QStringLiteral("SELECT ") + dl.quote(result.name) + QStringLiteral(" FROM ") +
                        dl.quote(lt.name) + QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND ")) +
                        QStringLiteral(" LIMIT 1");
    Statement st(ldb, sql, lt.name);
    st.exec(key);
    const QVariant value = st.next() ? fromStorage(result.type, st.value(0)) : QVariant();
    // A full cache is emptied at once rather than entry by entry, which bounds memory; values
    // still needed are looked up again.
    if (cache.size() >= MaxLookupCache)
        cache.clear();
    cache.insert(cacheKey, value);
    return value;
}

// Fetches the look-up values of a whole page together instead of one statement per row. With 600
// distinct unknown keys, three statements bring 256, 256 and 88. Keys marked as not exact are left
// to lookupValue.
void Dataset::prefetchLookups(const std::vector<QVariantList> &rows) const
{
    if (m_lookupCache.size() != m_derived.size())
        m_lookupCache.assign(m_derived.size(), {});
    for (int di = 0; di < int(m_derived.size()); ++di) {
        const Derived &d = m_derived[di];
        if (!d.isLookup)
            continue;
        QHash<QString, QVariant> &cache = m_lookupCache[di];
        // The distinct keys of these rows not known yet.
        QHash<QString, QVariantList> wanted;
        QString cacheKey;
        QVariantList key;
        bool exact = true;
        for (const QVariantList &row : rows)
            if (lookupKey(d, row, cacheKey, key, exact) && exact && !cache.contains(cacheKey))
                wanted.insert(cacheKey, key);
        if (wanted.isEmpty())
            continue;
        // Room for this page's keys: the rows being shown keep theirs.
        if (cache.size() + wanted.size() > MaxLookupCache)
            cache.clear();
        const Database &ldb = d.lookup.database.isValid() ? d.lookup.database : m_db;
        const Dialect &dl = ldb.dialect();
        const TableDef &lt = d.lookup.lookupTable;
        const ColumnDef &result = lt.column(d.lookup.resultField);
        QStringList keyCols;
        for (const QString &k : d.lookup.lookupKeys)
            keyCols << dl.quote(lt.column(k).name);
        const int nkeys = int(keyCols.size());
        const QString head = QStringLiteral("SELECT ") + keyCols.join(QStringLiteral(", ")) + QStringLiteral(", ") +
                             dl.quote(result.name) + QStringLiteral(" FROM ") + dl.quote(lt.name) +
                             QStringLiteral(" WHERE ");
        const QStringList pending = wanted.keys();
        for (qsizetype from = 0; from < pending.size(); from += LookupBatch) {
            const qsizetype to = std::min<qsizetype>(pending.size(), from + LookupBatch);
            QVariantList binds;
            QString where;
            // One key column fits an IN list. Composite keys become one parenthesised term each,
            // joined by OR, with as many binds per term as key columns.
            if (nkeys == 1) {
                QStringList marks;
                for (qsizetype i = from; i < to; ++i) {
                    marks << QStringLiteral("?");
                    binds << wanted.value(pending[i]).front();
                }
                where = keyCols.front() + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + u')';
            } else {
                QStringList one;
                for (const QString &c : keyCols)
                    one << c + QStringLiteral(" = ?");
                const QString term = u'(' + one.join(QStringLiteral(" AND ")) + u')';
                QStringList terms;
                for (qsizetype i = from; i < to; ++i) {
                    terms << term;
                    binds += wanted.value(pending[i]);
                }
                where = terms.join(QStringLiteral(" OR "));
            }
            // Keys with no row stay null, as a single look-up would leave them.
            for (qsizetype i = from; i < to; ++i)
                cache.insert(pending[i], QVariant());
            Statement st(ldb, head + where, lt.name);
            st.exec(binds);
            while (st.next()) {
                QString found;
                for (int k = 0; k < nkeys; ++k) {
                    const ColumnDef &kc = lt.column(d.lookup.lookupKeys[k]);
                    // The key read back goes through the same conversion and separator as in
                    // lookupKey, so its text matches the one stored in the cache.
                    found += toStorage(kc, fromStorage(kc.type, st.value(k)), lt.name, false).toString();
                    found += QChar(0x1f);
                }
                const auto slot = cache.find(found);
                // Fills only slots still null, so of several rows with the same key the first with
                // a value stays.
                if (slot != cache.end() && slot->isNull())
                    *slot = fromStorage(result.type, st.value(nkeys));
            }
        }
    }
}

QVariant Dataset::value(const QString &field) const
{
    const int i = storedIndex(field);
    if (i >= 0) {
        const QVariantList *row = currentRow();
        return row ? storedToValue(i, (*row)[i]) : QVariant();
    }
    const int d = derivedIndex(field);
    if (d < 0)
        usage(QStringLiteral("%1 no tiene el campo \"%2\"").arg(m_table.name, field), m_table.name, field);
    // Looked up from the current row at the moment of reading, so a changed key in the edit buffer
    // shows its new value at once.
    if (m_derived[d].isLookup) {
        const QVariantList *row = currentRow();
        return row ? lookupValue(d, *row) : QVariant();
    }
    // While the handler runs, a calculated field gives what has been assigned so far, so one
    // calculation can build on another.
    if (m_state == State::CalcFields && m_calcTarget)
        return (*m_calcTarget)[d];
    return d < m_derivedValues.size() ? m_derivedValues[d] : QVariant();
}

// Does for any row what calcCurrent does for the current one, writing to the caller's list and
// leaving the current row's values alone. The dataset takes on the calculating state meanwhile and
// gets it back on leaving, also when the handler throws.
void Dataset::calcInto(const QVariantList &row, QVariantList &values) const
{
    values.clear();
    for (size_t j = 0; j < m_derived.size(); ++j)
        values.append(QVariant());
    if (!events.calcFields)
        return;
    // The handler reads the row through the dataset, as it does for the current row.
    auto *self = const_cast<Dataset *>(this);
    const State saved = m_state;
    const QVariantList *previousView = m_viewRow;
    self->m_state = State::CalcFields;
    self->m_calcTarget = &values;
    self->m_viewRow = &row;
    struct Restore
    {
        Dataset *ds;
        State state;
        const QVariantList *view;
        ~Restore()
        {
            ds->m_state = state;
            ds->m_calcTarget = nullptr;
            ds->m_viewRow = view;
        }
    } restore{self, saved, previousView};
    self->events.calcFields(*self);
}

// The handler computes all the calculated fields to return one, so derivedRows is cheaper for
// several fields or rows.
QVariant Dataset::derivedValue(const QVariantList &row, const QString &field) const
{
    const int d = derivedIndex(field);
    if (d < 0)
        usage(QStringLiteral("%1 no tiene el campo \"%2\"").arg(m_table.name, field), m_table.name, field);
    if (m_derived[d].isLookup)
        return lookupValue(d, row);
    QVariantList values;
    calcInto(row, values);
    return values[d];
}

// Gives one list per row, in the order of the rows, each with the values in the order the derived
// fields were added. With no derived fields the lists are empty.
std::vector<QVariantList> Dataset::derivedRows(const std::vector<QVariantList> &rows) const
{
    std::vector<QVariantList> out(rows.size());
    if (m_derived.empty())
        return out;
    // Fills the cache in batches, so the look-ups in the loop mostly find their value there.
    prefetchLookups(rows);
    const bool anyCalc = events.calcFields &&
                         std::any_of(m_derived.begin(), m_derived.end(), [](const Derived &d) { return !d.isLookup; });
    for (size_t r = 0; r < rows.size(); ++r) {
        QVariantList &values = out[r];
        if (anyCalc)
            calcInto(rows[r], values);
        else
            values.resize(qsizetype(m_derived.size()));
        // Comes after calcInto, which clears the list it is given.
        for (int d = 0; d < int(m_derived.size()); ++d)
            if (m_derived[d].isLookup)
                values[d] = lookupValue(d, rows[r]);
    }
    return out;
}

bool Dataset::isNull(const QString &field) const
{
    return value(field).isNull();
}

// Gives a fixed text form that does not follow the user's locale; null gives an empty text.
QString Dataset::text(const QString &field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return {};
    if (v.typeId() == qMetaTypeId<Money>())
        return v.value<Money>().toString(0);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QLatin1String(DateFormat));
    if (v.typeId() == QMetaType::QTime)
        return v.toTime().toString(QLatin1String(TimeFormat));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QLatin1String(DateTimeFormat));
    return v.toString();
}

qint64 Dataset::integer(const QString &field) const
{
    const QVariant v = value(field);
    // Drops the decimals toward zero: 12.75 gives 12 and -12.75 gives -12.
    if (v.typeId() == qMetaTypeId<Money>())
        return v.value<Money>().raw() / Money::Scale;
    return v.toLongLong();
}

double Dataset::number(const QString &field) const
{
    const QVariant v = value(field);
    if (v.typeId() == qMetaTypeId<Money>())
        return v.value<Money>().toDouble();
    return v.toDouble();
}

// A plain whole number is taken as already scaled, not as whole units: in ten-thousandths, 127500
// is 12.75. The bound on doubles stays below 2 to the 53rd, up to which a double holds every
// integer exactly; beyond it the amount could be off.
Money Dataset::money(const QString &field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return {};
    if (v.typeId() == qMetaTypeId<Money>())
        return v.value<Money>();
    // An untyped query column holding a sum of ten-thousandths.
    if (isIntegralValue(v))
        return Money::fromRaw(v.toLongLong());
    // PostgreSQL gives the sum of an integer column as numeric, which arrives as a double.
    if (v.typeId() == QMetaType::Double && std::abs(v.toDouble()) < 9.0e15 && v.toDouble() == std::floor(v.toDouble()))
        return Money::fromRaw(qint64(v.toDouble()));
    // Last try, for a sum that arrives as text. It must be a whole number: a text such as 12.5 is
    // refused rather than read as units.
    bool ok = false;
    const qint64 raw = v.toString().toLongLong(&ok);
    if (ok)
        return Money::fromRaw(raw);
    usage(QStringLiteral("El campo %1 no es un importe").arg(field), m_table.name, field);
}

QDate Dataset::date(const QString &field) const
{
    const QVariant v = value(field);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // A text with a time after the date is cut to its first ten characters, the length of an ISO
    // date. A text that cannot be read gives an invalid date, not an error.
    return QDate::fromString(v.toString().left(10), QLatin1String(DateFormat));
}

QTime Dataset::time(const QString &field) const
{
    const QVariant v = value(field);
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    return QTime::fromString(v.toString(), QLatin1String(TimeFormat));
}

QDateTime Dataset::dateTime(const QString &field) const
{
    const QVariant v = value(field);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // A date alone becomes the first moment of that day.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return QDateTime::fromString(v.toString(), QLatin1String(DateTimeFormat));
}

bool Dataset::boolean(const QString &field) const
{
    const QVariant v = value(field);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Columns without a type hold yes/no as 1 and 0; null reads as false.
    return v.toLongLong() != 0;
}

QByteArray Dataset::bytes(const QString &field) const
{
    return value(field).toByteArray();
}

// Only before opening, since opening sizes the look-up caches by the number of derived fields. The
// name must not repeat a derived field or a column of the table.
void Dataset::addCalcField(const ColumnDef &field)
{
    if (isOpen())
        usage(QStringLiteral("Los campos calculados se agregan antes de abrir"), m_table.name, field.name);
    if (!isValidIdentifier(field.name) || derivedIndex(field.name) >= 0 || m_table.find(field.name))
        usage(QStringLiteral("Nombre de campo calculado no válido: %1").arg(field.name), m_table.name, field.name);
    m_derivedByName.insert(FieldName{field.name}, int(m_derived.size()));
    m_derived.push_back({field, false, {}});
}

void Dataset::addLookupField(const LookupField &field)
{
    if (isOpen())
        usage(QStringLiteral("Los campos de búsqueda se agregan antes de abrir"), m_table.name, field.name);
    if (!isValidIdentifier(field.name) || derivedIndex(field.name) >= 0 || m_table.find(field.name))
        usage(QStringLiteral("Nombre de campo de búsqueda no válido: %1").arg(field.name), m_table.name, field.name);
    // Fields and keys are paired by position: the first key field of this dataset is compared with
    // the first key of the looked-up table.
    if (field.keyFields.isEmpty() || field.keyFields.size() != field.lookupKeys.size())
        usage(QStringLiteral("El campo de búsqueda %1 necesita tantas llaves como campos").arg(field.name),
              m_table.name, field.name);
    field.lookupTable.validate();
    for (const QString &k : field.lookupKeys)
        field.lookupTable.column(k);
    const ColumnDef &result = field.lookupTable.column(field.resultField);
    // A query's columns are not known until it opens, so its key fields are not checked here.
    if (!m_isQuery)
        for (const QString &k : field.keyFields)
            m_table.column(k);
    // The field takes its type from the result column but its own name. It is never written, so it
    // has no default and is not required.
    ColumnDef def = result;
    def.name = field.name;
    def.required = false;
    def.defaultValue = {};
    m_derivedByName.insert(FieldName{field.name}, int(m_derived.size()));
    m_derived.push_back({def, true, field});
}

} // namespace db
