#include "core/db/datasetmodel.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <limits>

Q_LOGGING_CATEGORY(lcCuadricula, "tavrin.db.cuadricula")

namespace db {

namespace {
constexpr size_t MaxCachedRows = 20000;
constexpr size_t MaxAnchors = 4096;
// A jump in a grid not counted yet counts at most this many rows before the key in its own
// statement; a key further from the start gets its exact place afterwards.
constexpr qint64 CountedJump = 1000;
// A counted set this small has the rows before a key counted exactly in the jump's statement;
// in a larger one the jump counts nothing.
constexpr qint64 SmallSet = 10000;

DatasetModel::ErrorReporter &reporterSlot()
{
    static DatasetModel::ErrorReporter reporter;
    return reporter;
}

// The row nearest below (or at or above) `position` in a map keyed by position.
template <typename Map> auto nearestBelow(Map &map, qint64 position)
{
    auto it = map.lower_bound(position);
    return it == map.begin() ? map.end() : std::prev(it);
}

// Drops the entries farthest from where the grid looks until `most` are left.
template <typename Map> void keepNearest(Map &map, size_t most, qint64 looked)
{
    while (map.size() > most) {
        auto lowest = map.begin();
        auto highest = std::prev(map.end());
        if (looked - lowest->first > highest->first - looked)
            map.erase(lowest);
        else
            map.erase(highest);
    }
}

// Marks a change of the rows in flight for as long as it lives.
struct Changing
{
    explicit Changing(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Changing() { m_flag = m_was; }
    Changing(const Changing &) = delete;
    Changing &operator=(const Changing &) = delete;
    bool &m_flag;
    bool m_was;
};

const QVariantList &storedOf(const QVariantList &row)
{
    return row;
}

template <typename Row> const QVariantList &storedOf(const Row &row)
{
    return row.stored;
}
} // namespace

void DatasetModel::setErrorReporter(ErrorReporter reporter)
{
    reporterSlot() = std::move(reporter);
}

DatasetModel::DatasetModel(Dataset &dataset, QObject *parent) : QAbstractTableModel(parent), m_ds(&dataset)
{
    m_farewell = dataset.addFarewell([this] { datasetGone(); });
    setColumns(m_ds->fieldNames());
}

DatasetModel::~DatasetModel()
{
    if (m_ds)
        m_ds->removeFarewell(m_farewell);
}

void DatasetModel::datasetGone()
{
    const Changing changing(m_changing);
    m_ds = nullptr; // what the views ask on the reset is not read from it
    beginResetModel();
    m_fields.clear();
    m_captions.clear();
    m_stored.clear();
    m_derived.clear();
    m_rows.clear();
    m_anchors.clear();
    m_shown = 0;
    m_count = 0;
    m_floating = false;
    endResetModel();
}

void DatasetModel::setColumns(const QStringList &fields, const QStringList &captions)
{
    if (!m_ds)
        return;
    const Changing changing(m_changing);
    beginResetModel();
    m_fields = fields;
    m_captions = captions;
    for (const QString &f : fields)
        m_ds->fieldDef(f); // throws for an unknown field
    mapColumns();
    // Rows read before hold the derived values of the old columns' dataset state.
    m_rows.clear();
    endResetModel();
}

void DatasetModel::mapColumns() const
{
    m_stored.clear();
    m_derived.clear();
    m_mappedColumns = m_ds->storedColumnCount();
    const QStringList stored = m_ds->fieldNames().mid(0, m_mappedColumns);
    for (const QString &f : m_fields) {
        int index = -1;
        for (int i = 0; i < stored.size(); ++i)
            if (stored[i].compare(f, Qt::CaseInsensitive) == 0)
                index = i;
        m_stored.push_back(index);
        m_derived.push_back(index < 0 ? m_ds->derivedPosition(f) : -1);
    }
}

void DatasetModel::setPageSize(int rows)
{
    m_pageSize = std::clamp(rows, 10, 1000);
}

void DatasetModel::reload()
{
    const Changing changing(m_changing);
    beginResetModel();
    m_started = false;
    m_count = -1;
    m_shown = 0;
    m_rows.clear();
    m_anchors.clear();
    m_floating = false;
    m_floatProbe.clear();
    m_failed = false;
    endResetModel();
}

template <typename F> bool DatasetModel::guarded(F &&work) const
{
    if (m_failed)
        return false;
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        failed(e);
        return false;
    }
}

void DatasetModel::failed(const std::exception &error) const
{
    m_failed = true;
    const QString table = m_ds ? m_ds->tableName() : QString();
    qCWarning(lcCuadricula).noquote() << "La cuadrícula de" << table << "dejó de leer filas:" << error.what();
    const auto *dbError = dynamic_cast<const DbError *>(&error);
    const DbError copy = dbError ? *dbError : DbError(DbErrorKind::Other, QString::fromUtf8(error.what()), table);
    auto report = [copy, table] {
        if (reporterSlot())
            reporterSlot()(copy, table);
    };
    // Never a dialog from inside a redraw: the box comes once the view has painted.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, const_cast<DatasetModel *>(this), report);
    else
        report();
}

void DatasetModel::start() const
{
    if (m_started || !m_ds || !m_ds->isOpen())
        return;
    if (m_mappedColumns != m_ds->storedColumnCount())
        mapColumns();
    m_started = true;
    guarded([this] {
        Dataset::Page page = m_ds->fetchPage(nullptr, Dataset::Direction::Forward, m_pageSize);
        ++m_queries;
        m_shown = qint64(page.rows.size());
        if (page.reachedEnd)
            m_count = m_shown; // the whole set fitted in the first page: nothing to count
        if (!page.rows.empty())
            anchor(0, page.rows.front());
        remember(0, std::move(page.rows));
    });
    if (m_count < 0)
        scheduleSettle();
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_ds || !m_ds->isOpen())
        return 0;
    start();
    return int(std::min<qint64>(m_shown, std::numeric_limits<int>::max()));
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    // Not while rows are being added or moved: a view asking then would nest the changes.
    return !parent.isValid() && m_started && m_count < 0 && !m_failed && !m_changing && m_ds && m_ds->isOpen();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        guarded([this] { countNow(); });
}

void DatasetModel::scheduleSettle() const
{
    if (m_settleQueued || !QCoreApplication::instance())
        return;
    m_settleQueued = true;
    auto *self = const_cast<DatasetModel *>(this);
    QTimer::singleShot(0, self, [self] {
        self->m_settleQueued = false;
        self->settle();
    });
}

void DatasetModel::settle()
{
    if (!m_started || m_failed || !m_ds || !m_ds->isOpen())
        return;
    if (m_count < 0)
        guarded([this] { countNow(); });
    if (m_floating)
        guarded([this] { resolvePosition(); });
}

void DatasetModel::countNow()
{
    const qint64 count = m_ds->countRows();
    ++m_queries;
    m_count = count;
    setShown(count);
}

void DatasetModel::setShown(qint64 rows)
{
    const auto asInt = [](qint64 v) { return int(std::min<qint64>(v, std::numeric_limits<int>::max())); };
    const Changing changing(m_changing);
    if (rows > m_shown) {
        beginInsertRows({}, asInt(m_shown), asInt(rows - 1));
        m_shown = rows;
        endInsertRows();
    } else if (rows < m_shown) {
        beginRemoveRows({}, asInt(rows), asInt(m_shown - 1));
        m_rows.erase(m_rows.lower_bound(rows), m_rows.end());
        m_anchors.erase(m_anchors.lower_bound(rows), m_anchors.end());
        m_shown = rows;
        endRemoveRows();
    }
}

void DatasetModel::resolvePosition()
{
    const qint64 position = m_ds->countBefore(m_floatProbe);
    ++m_queries;
    const qint64 delta = position - m_floatFirst;
    m_floating = false;
    if (delta != 0 && !m_rows.empty()) {
        const qint64 needed = m_rows.rbegin()->first + delta + 1;
        if (m_count < 0 && needed > m_shown)
            setShown(needed);
        const Changing changing(m_changing);
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::map<qint64, Row> moved;
        for (auto &[at, row] : m_rows)
            if (at + delta >= 0 && at + delta < m_shown)
                moved.emplace(at + delta, std::move(row));
        m_rows.swap(moved);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        for (const QModelIndex &i : from) {
            const qint64 r = i.row() + delta;
            to << (r >= 0 && r < m_shown ? index(int(r), i.column()) : QModelIndex());
        }
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    anchor(position, m_floatProbe);
    m_floatProbe.clear();
}

void DatasetModel::anchor(qint64 position, const QVariantList &row) const
{
    m_anchors[position] = row;
    keepNearest(m_anchors, MaxAnchors, m_lastRequested);
}

void DatasetModel::remember(qint64 first, std::vector<QVariantList> rows) const
{
    std::vector<QVariantList> derived =
        m_ds->hasDerivedFields() ? m_ds->derivedRows(rows) : std::vector<QVariantList>(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        m_rows[first + qint64(i)] = Row{std::move(rows[i]), std::move(derived[i])};
    keepNearest(m_rows, MaxCachedRows, m_lastRequested);
}

void DatasetModel::loadAround(qint64 row) const
{
    const qint64 start = std::max<qint64>(0, row - row % m_pageSize);
    const qint64 end = m_count >= 0 ? std::min<qint64>(m_count, start + m_pageSize) : start + m_pageSize;
    const int limit = int(end - start);
    if (limit <= 0)
        return;
    // Candidates: from the start, from the end, after the nearest row or anchor below,
    // before the nearest one above. The one that skips the fewest rows wins. Rows placed
    // by estimate can only be reached from the rows read with them.
    enum { FromStart, FromEnd, AfterRow, BeforeRow } how = FromStart;
    qint64 bestSkip = m_floating ? 4 * qint64(m_pageSize) : start;
    const QVariantList *from = nullptr;
    bool found = !m_floating;
    if (!m_floating && m_count >= 0 && m_count - end < bestSkip) {
        bestSkip = m_count - end;
        how = FromEnd;
    }
    auto consider = [&](auto &map) {
        const auto below = nearestBelow(map, start);
        if (below != map.end() && start - below->first - 1 < bestSkip) {
            bestSkip = start - below->first - 1;
            how = AfterRow;
            from = &storedOf(below->second);
            found = true;
        }
        const auto above = map.lower_bound(end);
        if (above != map.end() && above->first - end < bestSkip) {
            bestSkip = above->first - end;
            how = BeforeRow;
            from = &storedOf(above->second);
            found = true;
        }
    };
    consider(m_rows);
    if (!m_floating)
        consider(m_anchors);
    if (!found) {
        // Far from the stretch whose place is still being counted: shown once it is.
        scheduleSettle();
        return;
    }
    Dataset::Page page;
    switch (how) {
    case FromStart:
        page = m_ds->fetchPage(nullptr, Dataset::Direction::Forward, limit, bestSkip);
        break;
    case FromEnd:
        page = m_ds->fetchPage(nullptr, Dataset::Direction::Backward, limit, bestSkip);
        break;
    case AfterRow:
        page = m_ds->fetchPage(from, Dataset::Direction::Forward, limit, bestSkip);
        break;
    case BeforeRow:
        page = m_ds->fetchPage(from, Dataset::Direction::Backward, limit, bestSkip);
        break;
    }
    ++m_queries;
    if (page.rows.empty())
        return;
    if (!m_floating)
        anchor(start, page.rows.front());
    remember(start, std::move(page.rows));
}

const DatasetModel::Row *DatasetModel::rowAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    m_lastRequested = row;
    auto it = m_rows.find(row);
    if (it == m_rows.end()) {
        if (!guarded([&] { loadAround(row); }))
            return nullptr;
        it = m_rows.find(row);
        if (it == m_rows.end())
            return nullptr; // the table shrank since it was counted
    }
    return &it->second;
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= int(m_fields.size()) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row *row = rowAt(index.row());
    if (!row)
        return {};
    if (m_mappedColumns != m_ds->storedColumnCount())
        mapColumns();
    const int stored = m_stored[index.column()];
    const int derived = m_derived[index.column()];
    const QVariant v = stored >= 0 ? m_ds->storedToValue(stored, row->stored[stored]) : row->derived.value(derived);
    if (role == Qt::EditRole || v.isNull())
        return v;
    if (v.typeId() == qMetaTypeId<Money>())
        return v.value<Money>().toString(2);
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    default:
        return v;
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= int(m_fields.size()))
        return {};
    return section < m_captions.size() && !m_captions[section].isEmpty() ? m_captions[section] : m_fields[section];
}

int DatasetModel::rowForOrderValues(const QVariantList &orderValues)
{
    if (!m_ds)
        return -1;
    const auto &order = m_ds->orderPositions();
    if (orderValues.size() != int(order.size()))
        throw DbError(DbErrorKind::Usage,
                      QStringLiteral("El orden de %1 tiene %2 campos").arg(m_ds->tableName()).arg(order.size()),
                      m_ds->tableName());
    // The keyset compares whole rows: put the stored order values where a row has them.
    QVariantList probe(m_ds->storedColumnCount());
    const TableDef &def = m_ds->definition();
    for (size_t i = 0; i < order.size(); ++i) {
        const ColumnDef &c = def.columns[order[i]];
        probe[order[i]] = m_ds->isColumnTyped(order[i]) ? toStorage(c, orderValues[int(i)], def.name, false)
                                                        : toStorageUntyped(orderValues[int(i)]);
    }
    // The key's page, and with it the rows before it counted when that is cheap.
    const qint64 countUpTo = m_count < 0 ? CountedJump : m_count <= SmallSet ? -1 : 0;
    auto [position, page] = m_ds->seekPage(probe, m_pageSize, countUpTo);
    ++m_queries;
    if (position < 0 || page.rows.empty())
        return -1;
    const qint64 rows = qint64(page.rows.size());
    bool known = countUpTo < 0 || position <= countUpTo;
    if (!known && !m_floating) {
        // Far, but maybe among the rows read: their place is known.
        const QVariantList &first = page.rows.front();
        for (const auto &entry : m_rows) {
            const QVariantList &stored = entry.second.stored;
            if (std::all_of(order.begin(), order.end(), [&](int c) { return stored[c] == first[c]; })) {
                position = entry.first;
                known = true;
                break;
            }
        }
    }
    if (!m_started) {
        // A jump is the grid's first read: its count comes afterwards, as for a first page.
        m_started = true;
        m_failed = false;
        scheduleSettle();
    }
    if (known) {
        if (m_floating) {
            const Changing changing(m_changing);
            beginResetModel();
            m_rows.clear();
            m_floating = false;
            m_shown = m_count >= 0 ? m_count : 0;
            endResetModel();
        }
        if (m_count < 0 && page.reachedEnd)
            m_count = position + rows; // the page reached the end: the count is known too
        setShown(m_count >= 0 ? m_count : std::max(m_shown, position + rows));
        anchor(position, page.rows.front());
        remember(position, std::move(page.rows));
        return int(position);
    }
    // Far from the start: the rows stand just past the counted stretch until their place
    // is counted, after the view has shown them.
    const Changing changing(m_changing);
    beginResetModel();
    m_rows.clear();
    m_floating = true;
    m_floatProbe = page.rows.front();
    m_floatFirst = CountedJump + 1;
    if (m_count >= 0)
        m_floatFirst = std::max<qint64>(0, std::min(m_floatFirst, m_count - rows));
    m_shown = m_count >= 0 ? m_count : m_floatFirst + rows;
    endResetModel();
    remember(m_floatFirst, std::move(page.rows));
    scheduleSettle();
    return int(m_floatFirst);
}

int DatasetModel::rowForKey(const QVariantList &keyValues)
{
    if (!m_ds)
        return -1;
    // With the key as the order the key is the position; otherwise the row's order
    // values are read first.
    const TableDef &def = m_ds->definition();
    const auto &order = m_ds->orderPositions();
    QVariantList orderValues;
    if (m_ds->indexFields().isEmpty() || m_ds->indexFields() == def.primaryKey) {
        orderValues = keyValues;
    } else {
        QStringList conds;
        QVariantList binds;
        const Dialect &d = m_ds->database().dialect();
        for (int i = 0; i < def.primaryKey.size(); ++i) {
            const ColumnDef &c = def.column(def.primaryKey[i]);
            conds << d.quote(c.name) + QStringLiteral(" = ?");
            binds << toStorage(c, keyValues.value(i), def.name, false);
        }
        QStringList cols;
        for (int pos : order)
            cols << d.quote(def.columns[pos].name);
        bool found = false;
        m_ds->database().forEach(
            QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + d.quote(def.name) +
                QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND ")),
            binds,
            [&](const QSqlQuery &q) {
                found = true;
                for (size_t i = 0; i < order.size(); ++i)
                    orderValues << m_ds->storedToValue(order[i], q.value(int(i)));
            },
            def.name);
        ++m_queries;
        if (!found)
            return -1;
    }
    const int row = rowForOrderValues(orderValues);
    if (row < 0 || keyAt(row) != keyValues)
        return -1;
    return row;
}

QVariantList DatasetModel::keyAt(int row) const
{
    const Row *r = rowAt(row);
    QVariantList out;
    if (!r)
        return out;
    const std::vector<int> &key = m_ds->keyPositions();
    out.reserve(qsizetype(key.size()));
    for (const int i : key)
        out << m_ds->storedToValue(i, r->stored[i]);
    return out;
}

bool DatasetModel::positionDataset(int row)
{
    const QVariantList key = keyAt(row);
    return !key.isEmpty() && m_ds->gotoKey(key);
}

} // namespace db
