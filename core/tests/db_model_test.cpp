// The grid model: rows in the dataset's order, read in pages from the nearest known row;
// the first page before the count; a jump to a key in one query, its place counted
// afterwards when far; lookups and calculated fields once per page read; and a database
// failure during a redraw caught, told once, with the rows already read still shown.
// Every model here runs under Qt's model tester.
#include "core/db/datasetmodel.h"
#include "core/db/transaction.h"
#include "dbtest.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

using namespace db;

namespace {

class GridModel : public dbtest::DbTest
{
protected:
    // `n` rows of two companies; company 1 holds the even positions.
    void fill(int n)
    {
        m_db.dropTable("tMovtos");
        m_db.createTable(dbtest::movtos());
        Transaction tx(m_db);
        for (int i = 0; i < n; ++i)
            m_db.exec("INSERT INTO tMovtos (NumEmp, Tipo, Folio, Fecha, Cantidad, Cancelado) VALUES (?, ?, ?, ?, ?, ?)",
                      {1 + i % 2, i % 3 ? "C" : "V", i,
                       i % 11 == 0 ? QVariant() : QDate(2024, 1, 1).addDays(i % 50).toString("yyyy-MM-dd"),
                       qint64(i) * 100, i % 7 == 0 ? 1 : 0});
        tx.commit();
    }
    static QList<qint64> walk(Dataset &ds)
    {
        QList<qint64> out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.integer("Folio");
        return out;
    }
    static qint64 folioAt(DatasetModel &m, int row) { return m.data(m.index(row, 0), Qt::EditRole).toLongLong(); }
};

struct Tester
{
    explicit Tester(QAbstractItemModel *m) : tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal) {}
    QAbstractItemModelTester tester;
};

} // namespace

TEST_F(GridModel, ShowsTheFirstPageBeforeCountingAndPagesInOrder)
{
    fill(1000);
    Dataset ds(m_db, dbtest::movtos());
    ds.setIndex("FechaKey");
    ds.setFilter(Field("NumEmp") == 1);
    ds.open();
    const QList<qint64> walked = walk(ds);
    DatasetModel model(ds);
    model.setColumns({"Folio", "Fecha", "Cantidad", "Cancelado"}, {"Folio", "Fecha", "Importe", ""});
    model.setPageSize(50);

    // The first page alone, no count yet; the count comes on the next turn of the loop.
    model.reload();
    ASSERT_GT(model.rowCount(), 0);
    EXPECT_TRUE(model.canFetchMore());
    EXPECT_FALSE(model.isSettled());
    const int q0 = model.queriesRun();
    QCoreApplication::processEvents();
    ASSERT_EQ(model.rowCount(), 500);
    EXPECT_EQ(model.queriesRun() - q0, 1);
    EXPECT_FALSE(model.canFetchMore());
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Importe");

    // A view asking for more counts at once; the last row is then one page from the end,
    // and backing up a little one more page from the rows known.
    model.reload();
    model.rowCount();
    ASSERT_TRUE(model.canFetchMore());
    model.fetchMore();
    ASSERT_EQ(model.rowCount(), 500);
    const int q1 = model.queriesRun();
    EXPECT_EQ(folioAt(model, 499), walked.last());
    EXPECT_EQ(folioAt(model, 440), walked[440]);
    EXPECT_EQ(model.queriesRun() - q1, 2);
    // A positional jump to the middle, then near it: the second starts from the first.
    EXPECT_EQ(folioAt(model, 250), walked[250]);
    EXPECT_EQ(folioAt(model, 310), walked[310]);
    EXPECT_EQ(model.queriesRun() - q1, 4);

    // Under the model tester (which fetches more at once), every row in the walk's order.
    model.reload();
    Tester t(&model);
    QList<qint64> shown;
    for (int r = 0; r < model.rowCount(); ++r)
        shown << folioAt(model, r);
    EXPECT_EQ(shown, walked);
    // Display forms and natural values.
    const int r = int(walked.indexOf(14));
    EXPECT_EQ(model.data(model.index(r, 1)).toString(), "15/01/2024");
    EXPECT_EQ(model.data(model.index(r, 2)).toString(), "0.14");
    EXPECT_EQ(model.data(model.index(r, 3)).toString(), "Sí");
    EXPECT_EQ(model.data(model.index(r, 2), Qt::EditRole).value<Money>().raw(), 1400);

    // A set that fits in the first page is never counted.
    ds.setFilter(Field("NumEmp") == 1 && Filter::between("Folio", 0, 60));
    const int q2 = model.queriesRun();
    model.reload();
    EXPECT_EQ(model.rowCount(), 31);
    EXPECT_TRUE(model.isSettled());
    EXPECT_FALSE(model.canFetchMore());
    EXPECT_EQ(model.queriesRun() - q2, 1);
}

TEST_F(GridModel, JumpsToAKeyInOneQueryAndPlacesItWhenCounted)
{
    fill(3000);
    Dataset ds(m_db, dbtest::movtos());
    ds.setIndex("FechaKey");
    ds.open();
    const QList<qint64> walked = walk(ds);
    struct Case
    {
        qint64 folio;
        bool far; // more rows before it than a jump counts in its own statement
    } cases[] = {{walked[10], false}, {walked[700], false}, {walked[2500], true}, {walked.last(), true}};
    // Without the model tester the queries are counted; with it (it fetches more at once,
    // as a view showing the last row does) the signals are checked.
    for (const bool tested : {false, true}) {
        DatasetModel model(ds);
        model.setColumns({"Folio", "Fecha"});
        model.setPageSize(50);
        std::unique_ptr<Tester> t(tested ? new Tester(&model) : nullptr);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.folio << (tested ? " tested" : ""));
            model.reload();
            const QVariantList key{qint64(1 + c.folio % 2), c.folio % 3 ? "C" : "V", c.folio};
            const int q0 = model.queriesRun();
            const int row = model.rowForKey(key);
            ASSERT_GE(row, 0);
            EXPECT_EQ(folioAt(model, row), c.folio);
            const int exact = int(walked.indexOf(c.folio));
            EXPECT_EQ(row == exact, !c.far);
            if (row + 1 < model.rowCount()) {
                EXPECT_EQ(folioAt(model, row + 1), walked[exact + 1]);
            }
            // The key's date, then its page with the rows before it counted up to a bound;
            // the rows after the key came with it.
            if (!tested) {
                EXPECT_EQ(model.queriesRun() - q0, 2);
            }
            // The selection a view keeps follows the row when its place is known.
            const QPersistentModelIndex selected = model.index(row, 0);
            QCoreApplication::processEvents();
            EXPECT_TRUE(model.isSettled());
            EXPECT_EQ(model.rowCount(), 3000);
            ASSERT_EQ(selected.row(), exact);
            EXPECT_EQ(folioAt(model, exact), c.folio);
            EXPECT_EQ(folioAt(model, exact - 1), walked[exact - 1]);
            EXPECT_EQ(model.rowForKey(key), exact) << "known now, found among the rows read";
        }
    }
    DatasetModel model(ds);
    EXPECT_EQ(model.rowForKey({2, "C", 999999}), -1);

    // Filtered out: not shown. A known row: the dataset goes there.
    ds.setFilter(Field("NumEmp") == 1);
    model.reload();
    EXPECT_EQ(model.rowForKey({2, "C", 1}), -1);
    const int row = model.rowForKey({1, "C", 4});
    ASSERT_TRUE(model.positionDataset(row));
    EXPECT_EQ(ds.integer("Folio"), 4);
}

TEST_F(GridModel, ReadsAPagesLookupsInOneGoAndComputesOncePerRow)
{
    fill(300);
    const TableDef divisas = TableDef("tDivisas")
                                 .add("NumeroDivisa", FieldType::Integer, 0, true)
                                 .add("Divisa", FieldType::Text, 30)
                                 .key({"NumeroDivisa"});
    m_db.dropTable(divisas.name);
    m_db.createTable(divisas);
    // The first six folios and both companies name a currency.
    for (int i = 0; i < 6; ++i)
        m_db.exec("INSERT INTO tDivisas (NumeroDivisa, Divisa) VALUES (?, ?)", {i, QString("Divisa %1").arg(i)});
    Dataset ds(m_db, dbtest::movtos());
    ds.addLookupField({"NomDivisa", {"Folio"}, divisas, {"NumeroDivisa"}, "Divisa", {}});
    ds.addLookupField({"Moneda", {"NumEmp"}, divisas, {"NumeroDivisa"}, "Divisa", {}});
    ds.addCalcField(ColumnDef::of("Doble", FieldType::Integer));
    int calcs = 0;
    ds.events.calcFields = [&](Dataset &d) {
        ++calcs;
        d.setValue("Doble", d.integer("Folio") * 2);
    };
    ds.setFilter(Filter::between("Folio", 0, 149));
    ds.open();
    DatasetModel model(ds);
    model.setColumns({"Folio", "NomDivisa", "Moneda", "Doble"});
    model.setPageSize(100);
    Tester t(&model);
    model.rowCount();

    // The page's lookups came with it: with the table emptied the page still shows them.
    calcs = 0;
    m_db.exec("DELETE FROM tDivisas");
    for (int r = 0; r < 100; ++r) {
        const qint64 folio = folioAt(model, r);
        for (int pass = 0; pass < 3; ++pass) {
            EXPECT_EQ(model.data(model.index(r, 1)).toString(),
                      folio < 6 ? QString("Divisa %1").arg(folio) : QString());
            EXPECT_EQ(model.data(model.index(r, 2)).toString(), QString("Divisa %1").arg(1 + folio % 2));
            EXPECT_EQ(model.data(model.index(r, 3), Qt::EditRole).toLongLong(), 2 * folio);
        }
    }
    EXPECT_EQ(calcs, 0) << "computed when the page was read, not when painted";
    // The next page computes its 50 rows once each.
    const qint64 folio = folioAt(model, 120);
    EXPECT_EQ(model.data(model.index(120, 3), Qt::EditRole).toLongLong(), 2 * folio);
    QCoreApplication::processEvents();
    EXPECT_EQ(calcs, 50);
}

// A window may name its grid's columns before it opens the dataset: the stored ones show their
// values as the lookups do, and not only after a later change of columns.
TEST_F(GridModel, ColumnsNamedBeforeTheDatasetOpensShowTheirValues)
{
    fill(5);
    Dataset ds(m_db, dbtest::movtos());
    ds.addCalcField(ColumnDef::of("Doble", FieldType::Integer));
    ds.events.calcFields = [](Dataset &d) { d.setValue("Doble", d.integer("Folio") * 2); };
    DatasetModel model(ds);
    model.setColumns({"Folio", "Doble"});
    ds.open();
    model.reload();
    ASSERT_EQ(model.rowCount(), 5);
    QList<qint64> folios;
    for (int r = 0; r < 5; ++r) {
        const QVariant folio = model.data(model.index(r, 0), Qt::EditRole);
        ASSERT_FALSE(folio.isNull()) << "row " << r;
        folios << folio.toLongLong();
        EXPECT_EQ(model.data(model.index(r, 1), Qt::EditRole).toLongLong(), 2 * folios.last());
    }
    std::sort(folios.begin(), folios.end());
    EXPECT_EQ(folios, (QList<qint64>{0, 1, 2, 3, 4}));
}

TEST_F(GridModel, ADatabaseFailureDuringARedrawIsToldOnceAndKeepsTheRowsRead)
{
    fill(600);
    Dataset ds(m_db, dbtest::movtos());
    ds.open();
    const QList<qint64> walked = walk(ds);
    DatasetModel model(ds);
    model.setColumns({"Folio"});
    model.setPageSize(50);
    Tester t(&model);
    QStringList told;
    DatasetModel::setErrorReporter(
        [&](const std::exception &e, const QString &table) { told << table + ": " + QString::fromUtf8(e.what()); });
    ASSERT_EQ(model.rowCount(), 600);
    EXPECT_EQ(folioAt(model, 10), walked[10]);

    // Another connection breaks this one mid-scroll.
    Database other = Database::open("otraConexion", dbtest::spec());
    if (dbtest::backend() == Backend::PostgreSQL) {
        const QVariant pid = m_db.scalar("SELECT pg_backend_pid()");
        other.scalar("SELECT pg_terminate_backend(?)", {pid});
    } else {
        other.dropTable("tMovtos");
    }
    Database::close("otraConexion");

    EXPECT_TRUE(model.data(model.index(400, 0)).isNull());
    EXPECT_TRUE(model.data(model.index(500, 0)).isNull());
    EXPECT_TRUE(model.hasFailed());
    EXPECT_TRUE(told.isEmpty()) << "never from inside the redraw";
    QCoreApplication::processEvents();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().startsWith("tMovtos: ")) << told.front().toStdString();
    // The rows read before are still there, and nothing more is tried or told.
    EXPECT_EQ(folioAt(model, 10), walked[10]);
    EXPECT_EQ(model.rowCount(), 600);
    EXPECT_TRUE(model.data(model.index(300, 0)).isNull());
    QCoreApplication::processEvents();
    EXPECT_EQ(told.size(), 1);
    DatasetModel::setErrorReporter({});
    ds.close();
}

TEST_F(GridModel, ShowsASmallQueryReadWhole)
{
    m_db.dropTable("tMovtos");
    m_db.createTable(dbtest::movtos());
    for (int i = 1; i <= 30; ++i)
        m_db.exec("INSERT INTO tMovtos (NumEmp, Tipo, Folio, Cancelado) VALUES (?, 'C', ?, 0)", {i % 3, i});
    Dataset q(
        m_db,
        QueryDef{
            "SELECT NumEmp, COUNT(*) AS N FROM tMovtos GROUP BY NumEmp ORDER BY NumEmp DESC", {}, {}, {}, "tMovtos"});
    q.open();
    DatasetModel model(q);
    model.setPageSize(10);
    Tester t(&model);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 0), Qt::EditRole).toLongLong(), 0);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole).toLongLong(), 2);
    EXPECT_EQ(model.data(model.index(1, 1), Qt::EditRole).toLongLong(), 10);
}

// A window's dataset member dies before the widgets that show it: the model is told first and
// shows nothing from then on, so a view still asking for rows (hiding, painting) reads no freed
// rows; a model that goes first is never told.
TEST_F(GridModel, OutlivesItsDatasetShowingNothing)
{
    fill(300);
    auto ds = std::make_unique<Dataset>(m_db, dbtest::movtos());
    ds->open();
    DatasetModel model(*ds);
    model.setPageSize(50);
    Tester t(&model);
    ASSERT_GT(model.rowCount(), 0);
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    ds.reset();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.canFetchMore());
    EXPECT_EQ(model.rowForKey({1, "C", 3}), -1);
    EXPECT_FALSE(model.positionDataset(0));
    model.reload();
    model.settle();
    EXPECT_EQ(model.rowCount(), 0);

    Dataset otro(m_db, dbtest::movtos());
    otro.open();
    {
        DatasetModel breve(otro);
        ASSERT_EQ(breve.rowCount(), 100);
    }
    // Its destructor must not call into the model gone before it (checked under the sanitizers).
}
