#pragma once
// A grid's view of a dataset: a read-only table model that reads the rows it is asked for
// in pages, in the dataset's order (index fields, then the key), never the whole table.
//
// The first page is shown before anything is counted: the count of the rows runs
// afterwards (on the next turn of the event loop, or when the view asks to fetch more), so
// a grid of a million rows paints as fast as one of a hundred. A page is found from the
// nearest row already read, from the start or from the end, or from the sparse anchors
// kept of every page read, so a positional jump near an earlier one starts from there. A
// jump to a key is one keyset query around the key; when the key lies far from the start
// its exact row number is counted afterwards too, and the rows move there when it is known.
//
// A database failure while the view asks for rows (a redraw) is caught here: it is logged,
// told to the user once through the error reporter, and the rows already read stay shown.

#include "core/db/dataset.h"

#include <QAbstractTableModel>
#include <functional>
#include <map>

namespace db {

class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // How a failure during a redraw reaches the user; the data module installs its error
    // box. Called once per failure, after the redraw, never from inside it.
    using ErrorReporter = std::function<void(const std::exception &error, const QString &table)>;
    static void setErrorReporter(ErrorReporter reporter);

    // The model follows the dataset's filter and order as they are when reload() runs. It
    // shows nothing while the dataset is closed, and nothing at all once the dataset is
    // destroyed: a view that outlives it (a window's members die before its widgets) then
    // reads no rows of it.
    explicit DatasetModel(Dataset &dataset, QObject *parent = nullptr);
    ~DatasetModel() override;

    // The fields shown, in order, with their headings (the field names when not given).
    void setColumns(const QStringList &fields, const QStringList &captions = {});
    void setPageSize(int rows);

    // Before the count is known: the rows read so far (at least the first page).
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // Display: Money with two decimals, dates "dd/MM/yyyy", Booleans "Sí"/"No".
    // Edit role: the value in its natural type.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // More rows to come while the count is not known; fetching counts them now.
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

    // Forgets every row read and the count; call after the data, filter or order changed.
    void reload();
    // The row whose order values (index fields, then key fields) are these, or the first
    // after it; -1 when none. One query, whatever the size of the table.
    int rowForOrderValues(const QVariantList &orderValues);
    // The row of a primary key (natural values); -1 when not shown.
    int rowForKey(const QVariantList &keyValues);
    QVariantList keyAt(int row) const;
    // Moves the dataset to the row shown at `row`.
    bool positionDataset(int row);

    // Whether the number of rows and every row's place are known (the deferred counts ran).
    bool isSettled() const { return m_count >= 0 && !m_floating; }
    // Runs the deferred counts now.
    void settle();
    // A failure was caught; nothing more is read until reload().
    bool hasFailed() const { return m_failed; }

    // Queries run so far (for tests and the benchmark).
    int queriesRun() const { return m_queries; }

private:
    struct Row
    {
        QVariantList stored;
        QVariantList derived; // calculated and lookup values, computed once when read
    };

    // The dataset is being destroyed: the rows go and nothing is read again.
    void datasetGone();
    void start() const;
    const Row *rowAt(int row) const;
    void loadAround(qint64 row) const;
    void remember(qint64 first, std::vector<QVariantList> rows) const;
    void anchor(qint64 position, const QVariantList &row) const;
    void scheduleSettle() const;
    void countNow();
    void setShown(qint64 rows);
    void resolvePosition();
    void failed(const std::exception &error) const;
    template <typename F> bool guarded(F &&work) const;

    Dataset *m_ds; // null once the dataset is gone
    int m_farewell = 0;
    QStringList m_fields;
    QStringList m_captions;
    // Where each shown field is read from. A dataset knows its stored columns only once open, so
    // fields named before it opened are placed again when its columns change.
    void mapColumns() const;
    mutable std::vector<int> m_stored;  // stored column of each shown field, -1 for derived ones
    mutable std::vector<int> m_derived; // derived position of each shown field, -1 for stored ones
    mutable int m_mappedColumns = -1;   // the dataset's stored columns when they were placed
    int m_pageSize = 100;
    mutable bool m_started = false; // the first page was read
    mutable qint64 m_count = -1;    // rows that pass the filter; -1 until counted
    mutable qint64 m_shown = 0;     // what rowCount reports
    mutable std::map<qint64, Row> m_rows;
    // The first row of each page read, by its exact position: kept when the rows around it
    // are dropped, so a later jump nearby skips only the rows from there.
    mutable std::map<qint64, QVariantList> m_anchors;
    // After a jump far from the start, the rows read around the key stand at an estimated
    // position until the rows before the first of them are counted.
    bool m_floating = false;
    QVariantList m_floatProbe; // the first row of that stretch, stored form
    qint64 m_floatFirst = 0;   // its estimated position
    mutable qint64 m_lastRequested = 0;
    mutable bool m_settleQueued = false;
    bool m_changing = false; // rows being added, removed or moved
    mutable bool m_failed = false;
    mutable int m_queries = 0;
};

} // namespace db
