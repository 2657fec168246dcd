#include "core/db/datasetmodel.h"

#include <limits>

namespace db {

namespace {
constexpr size_t MaxCachedRows = 20000;
}

DatasetModel::DatasetModel(Dataset &dataset, QObject *parent) : QAbstractTableModel(parent), m_ds(dataset)
{
    setColumns(m_ds.fieldNames());
}

void DatasetModel::setColumns(const QStringList &fields, const QStringList &captions)
{
    beginResetModel();
    m_fields = fields;
    m_captions = captions;
    m_stored.clear();
    const QStringList stored = m_ds.fieldNames().mid(0, m_ds.storedColumnCount());
    for (const QString &f : fields) {
        m_ds.fieldDef(f); // throws for an unknown field
        int index = -1;
        for (int i = 0; i < stored.size(); ++i)
            if (stored[i].compare(f, Qt::CaseInsensitive) == 0)
                index = i;
        m_stored.push_back(index);
    }
    endResetModel();
}

void DatasetModel::setPageSize(int rows)
{
    m_pageSize = std::clamp(rows, 10, 1000);
}

void DatasetModel::reload()
{
    beginResetModel();
    m_count = -1;
    m_rows.clear();
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_ds.isOpen())
        return 0;
    if (m_count < 0) {
        m_count = m_ds.countRows();
        ++m_queries;
    }
    return int(std::min<qint64>(m_count, std::numeric_limits<int>::max()));
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

void DatasetModel::remember(qint64 first, std::vector<QVariantList> rows) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        m_rows[first + qint64(i)] = std::move(rows[i]);
    // Keep the rows nearest to where the grid looks.
    while (m_rows.size() > MaxCachedRows) {
        auto lowest = m_rows.begin();
        auto highest = std::prev(m_rows.end());
        if (m_lastRequested - lowest->first > highest->first - m_lastRequested)
            m_rows.erase(lowest);
        else
            m_rows.erase(highest);
    }
}

void DatasetModel::loadAround(qint64 row) const
{
    const qint64 count = m_count;
    const qint64 start = std::max<qint64>(0, row - row % m_pageSize);
    const qint64 end = std::min<qint64>(count, start + m_pageSize); // exclusive
    const int limit = int(end - start);
    if (limit <= 0)
        return;
    // Candidates: from the start, from the end, after the nearest row below, before the
    // nearest row above. The one that skips the fewest rows wins.
    qint64 bestSkip = start;
    enum { FromStart, FromEnd, AfterRow, BeforeRow } how = FromStart;
    qint64 anchor = -1;
    if (count - end < bestSkip) {
        bestSkip = count - end;
        how = FromEnd;
    }
    auto above = m_rows.lower_bound(start);
    if (above != m_rows.begin()) {
        auto below = std::prev(above);
        const qint64 skip = start - below->first - 1;
        if (skip < bestSkip) {
            bestSkip = skip;
            how = AfterRow;
            anchor = below->first;
        }
    }
    auto next = m_rows.lower_bound(end);
    if (next != m_rows.end()) {
        const qint64 skip = next->first - end;
        if (skip < bestSkip) {
            bestSkip = skip;
            how = BeforeRow;
            anchor = next->first;
        }
    }
    Dataset::Page page;
    switch (how) {
    case FromStart:
        page = m_ds.fetchPage(nullptr, Dataset::Direction::Forward, limit, bestSkip);
        break;
    case FromEnd:
        page = m_ds.fetchPage(nullptr, Dataset::Direction::Backward, limit, bestSkip);
        break;
    case AfterRow:
        page = m_ds.fetchPage(&m_rows.at(anchor), Dataset::Direction::Forward, limit, bestSkip);
        break;
    case BeforeRow:
        page = m_ds.fetchPage(&m_rows.at(anchor), Dataset::Direction::Backward, limit, bestSkip);
        break;
    }
    ++m_queries;
    remember(start, std::move(page.rows));
}

const QVariantList *DatasetModel::rowAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    m_lastRequested = row;
    auto it = m_rows.find(row);
    if (it == m_rows.end()) {
        loadAround(row);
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
    const QVariantList *row = rowAt(index.row());
    if (!row)
        return {};
    const int stored = m_stored[index.column()];
    const QVariant v =
        stored >= 0 ? m_ds.storedToValue(stored, (*row)[stored]) : m_ds.derivedValue(*row, m_fields[index.column()]);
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
    const auto &order = m_ds.orderPositions();
    if (orderValues.size() != int(order.size()))
        throw DbError(DbErrorKind::Usage,
                      QStringLiteral("El orden de %1 tiene %2 campos").arg(m_ds.tableName()).arg(order.size()),
                      m_ds.tableName());
    // The keyset compares whole rows: put the stored order values where a row has them.
    QVariantList probe;
    for (int i = 0; i < m_ds.storedColumnCount(); ++i)
        probe.append(QVariant());
    const TableDef &def = m_ds.definition();
    for (size_t i = 0; i < order.size(); ++i) {
        const ColumnDef &c = def.columns[order[i]];
        probe[order[i]] = m_ds.isColumnTyped(order[i]) ? toStorage(c, orderValues[int(i)], def.name, false)
                                                       : toStorageUntyped(orderValues[int(i)]);
    }
    auto [position, page] = m_ds.seekPage(probe, m_pageSize);
    ++m_queries;
    if (position < 0 || page.rows.empty())
        return -1;
    rowCount();
    remember(position, std::move(page.rows));
    return int(position);
}

int DatasetModel::rowForKey(const QVariantList &keyValues)
{
    // With the key as the order the key is the position; otherwise the row's order
    // values are read first.
    const TableDef &def = m_ds.definition();
    const auto &order = m_ds.orderPositions();
    QVariantList orderValues;
    if (m_ds.indexFields().isEmpty() || m_ds.indexFields() == def.primaryKey) {
        orderValues = keyValues;
    } else {
        QVariantList storedKey;
        Dataset::Page page;
        QStringList conds;
        QVariantList binds;
        const Dialect &d = m_ds.database().dialect();
        for (int i = 0; i < def.primaryKey.size(); ++i) {
            const ColumnDef &c = def.column(def.primaryKey[i]);
            conds << d.quote(c.name) + QStringLiteral(" = ?");
            binds << toStorage(c, keyValues.value(i), def.name, false);
        }
        QStringList cols;
        for (int pos : order)
            cols << d.quote(def.columns[pos].name);
        bool found = false;
        m_ds.database().forEach(
            QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + d.quote(def.name) +
                QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND ")),
            binds,
            [&](const QSqlQuery &q) {
                found = true;
                for (size_t i = 0; i < order.size(); ++i)
                    orderValues << m_ds.storedToValue(order[i], q.value(int(i)));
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
    const QVariantList *r = rowAt(row);
    QVariantList out;
    if (!r)
        return out;
    const TableDef &def = m_ds.definition();
    for (const QString &k : def.primaryKey) {
        const int i = def.indexOf(k);
        out << m_ds.storedToValue(i, (*r)[i]);
    }
    return out;
}

bool DatasetModel::positionDataset(int row)
{
    const QVariantList key = keyAt(row);
    return !key.isEmpty() && m_ds.gotoKey(key);
}

} // namespace db
