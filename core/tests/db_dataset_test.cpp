// The dataset cursor on the backend under test: order and paging, navigation flags,
// locate and find-key, filters, editing with its events, field checks, calculated and
// lookup fields, queries.
#include "core/db/dataset.h"
#include "core/db/transaction.h"
#include "dbtest.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

// Exercises a dataset cursor against a real table that is dropped and rebuilt before each test.
// Most tests load it through fill, whose rows follow from simple arithmetic, so expected keys,
// counts and amounts can be worked out by hand. They then open a Dataset, move or edit through it,
// and compare the result with an in-memory model, with keys rendered as text, or with SQL run
// directly on the same connection. Tests that need other columns create a second table of their
// own. Changing the arithmetic in fill shifts the counts and folios written out as literals
// further down.
struct Row
{
    int emp;
    QString tipo;
    int folio;
    QVariant fecha; // QDate or null
    QString nombre; // empty: NULL
};

class DatasetTest : public dbtest::DbTest
{
protected:
    void SetUp() override
    {
        dbtest::DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db.dropTable("tMovtos");
        m_db.createTable(dbtest::movtos());
    }

    // Rows in an order unlike any index, with repeated and missing dates.
    std::vector<Row> fill(int n)
    {
        std::vector<Row> rows;
        Transaction tx(m_db);
        for (int i = 0; i < n; ++i) {
            // Multiplying by 7 modulo n visits 0 to n-1 once each as long as n is not a multiple
            // of 7; with n = 20 it gives 0, 7, 14, 1, 8 and so on. With n = 14 it would give 0, 7,
            // 0 and repeat a key.
            const int k = (i * 7) % n;
            // For k = 10 this is company 1, type C, folio 110, no date and the name N4. The folio
            // alone is unique, while the other columns repeat and so leave ties for the indexes to
            // break.
            Row r{1 + k % 2, k % 3 == 0 ? "V" : "C", 100 + k,
                  k % 5 == 0 ? QVariant() : QVariant(QDate(2024, 1, 1).addDays(k % 4)),
                  k % 4 == 0 ? QString() : QStringLiteral("N%1").arg(k % 6)};
            // Cantidad is written in its raw form of ten-thousandths, so row k holds exactly k
            // whole units. The date goes through toStorage to match what the column stores.
            m_db.exec("INSERT INTO tMovtos (NumEmp, Tipo, Folio, Fecha, Cantidad, Nombre, Cancelado) "
                      "VALUES (?, ?, ?, ?, ?, ?, 0)",
                      {r.emp, r.tipo, r.folio, toStorage(dbtest::movtos().column("Fecha"), r.fecha), qint64(k * 10000),
                       r.nombre.isEmpty() ? QVariant() : QVariant(r.nombre)});
            rows.push_back(r);
        }
        tx.commit();
        return rows;
    }

    // Has the same layout as the key lambda in the paging test, so that cursor positions and model
    // rows compare as plain strings.
    static QString keyOf(const Dataset &ds)
    {
        return QStringLiteral("%1-%2-%3").arg(ds.integer("NumEmp")).arg(ds.text("Tipo")).arg(ds.integer("Folio"));
    }
};

} // namespace

TEST_F(DatasetTest, WalksEveryOrderAcrossPagesBothWays)
{
    std::vector<Row> rows = fill(37);
    auto key = [](const Row &r) { return QStringLiteral("%1-%2-%3").arg(r.emp).arg(r.tipo).arg(r.folio); };
    // The primary key order, also used as the last step of the other two comparators. Because the
    // folio is unique, every comparison ends in a strict order and the expected list has a single
    // possible form.
    auto pkLess = [](const Row &a, const Row &b) {
        return std::tie(a.emp, a.tipo, a.folio) < std::tie(b.emp, b.tipo, b.folio);
    };
    struct Order
    {
        QString index;
        std::function<bool(const Row &, const Row &)> less;
    };
    const Order orders[] = {
        {"PrimaryKey", pkLess},
        {"FechaKey",
         [&](const Row &a, const Row &b) {
             // Nulls first, then the date, then the key.
             const bool an = a.fecha.isNull(), bn = b.fecha.isNull();
             if (an != bn)
                 return an;
             if (!an && a.fecha.toDate() != b.fecha.toDate())
                 return a.fecha.toDate() < b.fecha.toDate();
             return pkLess(a, b);
         }},
        {"NombreKey",
         [&](const Row &a, const Row &b) {
             const bool an = a.nombre.isEmpty(), bn = b.nombre.isEmpty();
             if (an != bn)
                 return an;
             if (a.nombre != b.nombre)
                 return a.nombre < b.nombre;
             return pkLess(a, b);
         }},
    };
    Dataset ds(m_db, dbtest::movtos());
    // Pages of four rows over 37 make the walk cross many page borders and end on a page holding a
    // single row, in both directions.
    ds.setFetchSize(4);
    ds.open();
    for (const Order &o : orders) {
        SCOPED_TRACE(o.index.toStdString());
        // The index changes while the dataset is open; the model is then sorted by the matching
        // comparator.
        ds.setIndex(o.index);
        std::sort(rows.begin(), rows.end(), o.less);
        QStringList expected, forward, backward;
        for (const Row &r : rows)
            expected << key(r);
        for (ds.first(); !ds.eof(); ds.next())
            forward << keyOf(ds);
        EXPECT_EQ(forward, expected);
        // The loop relies on bof being set only by a prior made on the first row, not by arriving
        // there. If arriving set it, the first row would be missing from the list.
        for (ds.last(); !ds.bof(); ds.prior())
            backward.prepend(keyOf(ds));
        EXPECT_EQ(backward, expected);
    }

    // Next on the last row sets eof and stays there; prior on the first sets bof.
    ds.setIndex("PrimaryKey");
    ds.last();
    const QString lastKey = keyOf(ds);
    EXPECT_TRUE(ds.eof());
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(keyOf(ds), lastKey);
    ds.first();
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    ds.next();
    EXPECT_FALSE(ds.bof());
    // The first prior goes back from the second row to the first; it takes another one, with
    // nowhere to go, to set bof.
    ds.prior();
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recordCount(), 37);

    // With no rows left, both flags hold at once and reading a field gives null instead of
    // throwing.
    ds.setFilter(Field("NumEmp") == 99);
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.bof());
    EXPECT_TRUE(ds.value("Folio").isNull());
}

TEST_F(DatasetTest, LocatesAndFindsKeysOrStaysPut)
{
    fill(20);
    m_db.exec("UPDATE tMovtos SET Nombre = ? WHERE Folio = 105", {QString("Ñandú Pérez")});
    Dataset ds(m_db, dbtest::movtos());
    ds.open();
    // Folio 101 is k = 1, hence company 2 and type C. This is the position that the failed locate
    // below must preserve.
    ASSERT_TRUE(ds.findKey({2, "C", 101}));
    EXPECT_EQ(keyOf(ds), "2-C-101");

    // Case-insensitive and partial matches fold accented capitals too.
    EXPECT_FALSE(ds.locate("Nombre", QString("ÑANDÚ PÉREZ")));
    EXPECT_EQ(keyOf(ds), "2-C-101"); // a failed locate leaves the cursor where it was
    // The first option ignores case and the second accepts a leading part of the value. This call
    // needs only the first, since the whole name is given.
    ASSERT_TRUE(ds.locate("Nombre", QString("ÑANDÚ PÉREZ"), {true, false}));
    EXPECT_EQ(ds.integer("Folio"), 105);
    ds.first();
    ASSERT_TRUE(ds.locate("Nombre", QString("ñandú"), {true, true}));
    EXPECT_EQ(ds.integer("Folio"), 105);
    // Partial but case-sensitive: the stored name begins with a capital Ñ, so the lowercase prefix
    // finds nothing.
    EXPECT_FALSE(ds.locate("Nombre", QString("ñandú"), {false, true}));

    // Several fields, and NULL as a value.
    ASSERT_TRUE(ds.locate({"NumEmp", "Fecha"}, {1, QVariant()}));
    EXPECT_TRUE(ds.isNull("Fecha"));
    EXPECT_EQ(ds.integer("NumEmp"), 1);

    // Find-key on the leading fields of another index gives the first row in that order.
    ds.setIndex("FechaKey");
    ASSERT_TRUE(ds.findKey({QDate(2024, 1, 3)}));
    EXPECT_EQ(ds.date("Fecha"), QDate(2024, 1, 3));
    // Four rows share 3 January (folios 102, 106, 114 and 118). Stepping back onto a different
    // date proves that the search stopped on the first of them.
    ds.prior();
    EXPECT_NE(ds.date("Fecha"), QDate(2024, 1, 3));
    EXPECT_FALSE(ds.findKey({QDate(2030, 1, 1)}));

    ds.setIndex("PrimaryKey");
    ASSERT_TRUE(ds.findKey({2}));
    EXPECT_EQ(keyOf(ds), "2-C-101");
    // The primary key has three columns, so a fourth value is an error and not merely a failed
    // search.
    EXPECT_THROW(ds.findKey({1, "C", 1, 4}), DbError);
}

TEST_F(DatasetTest, FiltersBindValuesAndRefuseRawText)
{
    fill(30);
    m_db.exec("UPDATE tMovtos SET Nombre = ? WHERE Folio = 103", {QString("O'Brien")});
    m_db.exec("UPDATE tMovtos SET Nombre = ? WHERE Folio = 104", {QString("100%_real")});
    m_db.exec("UPDATE tMovtos SET Nombre = ? WHERE Folio = 106", {QString("1000_real")});
    Dataset ds(m_db, dbtest::movtos());
    ds.setFilter(Field("NumEmp") == 1 && (Field("Tipo") == "C" || Field("Tipo") == "V") && Field("Folio") >= 110);
    ds.open();
    qint64 n = 0;
    for (; !ds.eof(); ds.next(), ++n) {
        EXPECT_EQ(ds.integer("NumEmp"), 1);
        EXPECT_GE(ds.integer("Folio"), 110);
    }
    EXPECT_EQ(n, ds.recordCount());
    // Company 1 has the even values of k, and folios from 110 up leave 10, 12 and so on to 28,
    // which is ten rows.
    EXPECT_EQ(n, 10);

    // Quotes and LIKE wildcards in values are just characters.
    ds.setFilter(Field("Nombre") == "O'Brien");
    EXPECT_EQ(ds.recordCount(), 1);
    // Were the percent sign a wildcard, 1000_real would match as well and the count would be 2.
    ds.setFilter(Filter::startsWith("Nombre", "100%", CaseSensitivity::Insensitive));
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.text("Nombre"), "100%_real");
    ds.setFilter(Filter::contains("Nombre", "0_r"));
    EXPECT_EQ(ds.recordCount(), 1);
    // Folio 999 does not exist, so two rows remain. The refusals below use that count to tell
    // whether this filter is still in force.
    ds.setFilter(!Field("Nombre").isNull() && Filter::in("Folio", {103, 104, 999}));
    EXPECT_EQ(ds.recordCount(), 2);

    // Anything but a plain field name is refused, and the filter in force stays.
    const Filter raw[] = {
        Filter::eq("Tipo = 'C' OR 1 = 1 --", 1),
        Filter::eq("NumEmp) OR (1", 1),
        Filter::eq("NoExiste", 1),
    };
    for (const Filter &f : raw) {
        try {
            ds.setFilter(f);
            ADD_FAILURE() << "accepted";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbErrorKind::Usage);
        }
        EXPECT_EQ(ds.recordCount(), 2);
    }
    // A value of the wrong type is a type error, not an empty result.
    EXPECT_THROW(ds.setFilter(Field("Folio") == "103 OR 1=1"), DbError);
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST_F(DatasetTest, EditsPostsCancelsAndDeletesWithEvents)
{
    fill(6);
    Dataset ds(m_db, dbtest::movtos());
    QStringList log;
    // Runs during append, so its value is already in the new row when append returns and the
    // caller can still overwrite it.
    ds.events.newRecord = [&](Dataset &d) {
        log << "new";
        d.setValue("Nombre", "nuevo");
    };
    ds.events.beforePost = [&](Dataset &) { log << "beforePost"; };
    ds.events.afterPost = [&](Dataset &) { log << "afterPost"; };
    ds.events.beforeDelete = [&](Dataset &d) { log << "beforeDelete " + keyOf(d); };
    ds.events.afterDelete = [&](Dataset &) { log << "afterDelete"; };
    ds.open();

    ds.append();
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    EXPECT_FALSE(ds.boolean("Cancelado")); // the column's default
    EXPECT_EQ(ds.text("Nombre"), "nuevo");
    ds.setValue("NumEmp", 1);
    ds.setValue("Tipo", "I");
    ds.setValue("Folio", 1);
    ds.setValue("Cantidad", *Money::parse(u"1234.5678"));
    ds.setValue("Fecha", QDate(2024, 5, 6));
    ds.post();
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_EQ(keyOf(ds), "1-I-1");
    EXPECT_EQ(ds.money("Cantidad").toString(4), "1234.5678");
    EXPECT_EQ(ds.date("Fecha"), QDate(2024, 5, 6));
    // Read straight from the table, to show that the handler's value was written and not just held
    // by the dataset.
    EXPECT_EQ(m_db.scalar("SELECT Nombre FROM tMovtos WHERE Tipo = 'I'").toString(), "nuevo");

    ds.edit();
    ds.setValue("Nombre", "cambiado");
    ds.setValue("Folio", 2); // the key itself may change
    ds.post();
    EXPECT_EQ(keyOf(ds), "1-I-2");
    EXPECT_EQ(
        m_db.scalar("SELECT COUNT(*) FROM tMovtos WHERE Tipo = 'I' AND Folio = 2 AND Nombre = 'cambiado'").toInt(), 1);

    ds.edit();
    ds.setValue("Nombre", "descartado");
    ds.cancel();
    EXPECT_EQ(ds.text("Nombre"), "cambiado");
    ds.append();
    ds.cancel();
    // Cancelling an append returns the cursor to the row it was on before.
    EXPECT_EQ(keyOf(ds), "1-I-2");

    // A before-post handler that throws leaves the row unwritten and the dataset editing.
    ds.events.beforePost = [](Dataset &) { throw std::runtime_error("no"); };
    ds.edit();
    ds.setValue("Nombre", "rechazado");
    EXPECT_THROW(ds.post(), std::runtime_error);
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    ds.cancel();
    ds.events.beforePost = nullptr;
    EXPECT_EQ(m_db.scalar("SELECT Nombre FROM tMovtos WHERE Tipo = 'I'").toString(), "cambiado");

    // Deleting moves to the row that followed; deleting the last goes to the one before.
    ds.first();
    const QString first = keyOf(ds);
    ds.next();
    const QString second = keyOf(ds);
    ds.prior();
    ds.remove();
    EXPECT_EQ(keyOf(ds), second);
    ds.last();
    ds.prior();
    const QString beforeLast = keyOf(ds);
    ds.last();
    ds.remove();
    EXPECT_EQ(keyOf(ds), beforeLast);
    EXPECT_TRUE(ds.eof());
    // Six filled rows plus the inserted one, less two deletions, leave five.
    EXPECT_EQ(ds.recordCount(), 5);
    const QStringList expected{
        "new", "beforePost", "afterPost", "beforePost", "afterPost", "new", "beforeDelete " + first, "afterDelete"};
    // Only the first eight entries are compared; the second deletion logs two more. Cancelled
    // edits log nothing, and the throwing handler replaced the one that logged.
    EXPECT_EQ(log.mid(0, expected.size()), expected) << log.join(", ").toStdString();
}

TEST_F(DatasetTest, RefusesValuesThatDoNotFitNamingTheField)
{
    Dataset ds(m_db, dbtest::movtos());
    ds.open();
    // Turns the outcome of a call into an error kind and field name. A call that throws nothing
    // yields Other and "accepted", so it fails the comparison with a readable message.
    auto kindOf = [&](const std::function<void()> &f) {
        try {
            f();
        } catch (const DbError &e) {
            EXPECT_EQ(e.table(), "tMovtos");
            return std::make_pair(e.kind(), e.field());
        }
        return std::make_pair(DbErrorKind::Other, QString("accepted"));
    };
    // The value itself would fit; it is refused because the dataset is browsing and no row is
    // being edited.
    EXPECT_EQ(kindOf([&] { ds.setValue("Tipo", "C"); }), std::make_pair(DbErrorKind::Usage, QString("Tipo")));
    ds.append();
    using P = std::pair<DbErrorKind, QString>;
    EXPECT_EQ(kindOf([&] { ds.setValue("Tipo", "CV"); }), P(DbErrorKind::InvalidValue, "Tipo"));
    EXPECT_EQ(kindOf([&] { ds.setValue("Nombre", QString(21, 'x')); }), P(DbErrorKind::InvalidValue, "Nombre"));
    // Text is not converted to a number even when it looks like one, and the next line shows a
    // double refused for a currency field.
    EXPECT_EQ(kindOf([&] { ds.setValue("Folio", "12"); }), P(DbErrorKind::InvalidValue, "Folio"));
    EXPECT_EQ(kindOf([&] { ds.setValue("Cantidad", 12.5); }), P(DbErrorKind::InvalidValue, "Cantidad"));
    EXPECT_EQ(kindOf([&] { ds.setValue("Fecha", "31/12/2024"); }), P(DbErrorKind::InvalidValue, "Fecha"));
    EXPECT_EQ(kindOf([&] { ds.setValue("NoHay", 1); }), P(DbErrorKind::Usage, "NoHay"));
    ds.setValue("Nombre", QString(20, 'x')); // exactly the size is fine
    ds.setValue("NumEmp", 1);
    ds.setValue("Tipo", "C");
    // A missing required value can only be noticed at post. The row stays in Insert state, so
    // filling in the folio and posting again succeeds.
    EXPECT_EQ(kindOf([&] { ds.post(); }), P(DbErrorKind::InvalidValue, "Folio")); // required
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    ds.setValue("Folio", 7);
    ds.post();

    // The same key again: a duplicate, reported with the table, the row kept for a retry.
    ds.append();
    ds.setValue("NumEmp", 1);
    ds.setValue("Tipo", "C");
    ds.setValue("Folio", 7);
    EXPECT_EQ(kindOf([&] { ds.post(); }).first, DbErrorKind::DuplicateKey);
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    ds.setValue("Folio", 8);
    ds.post();
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST_F(DatasetTest, ReadsTheIdentityBackFromTheInsert)
{
    const TableDef def = TableDef("tNotas")
                             .add("Id", FieldType::AutoNumber)
                             .add("Texto", FieldType::Text, 10, true)
                             .add(ColumnDef::of("Alta", FieldType::Date).setDefaultToday())
                             .add("Foto", FieldType::Binary)
                             .key({"Id"});
    // SetUp rebuilds only tMovtos, so this table is dropped here; otherwise the numbering might
    // not start at 1.
    m_db.dropTable(def.name);
    m_db.createTable(def);
    Dataset ds(m_db, def);
    ds.open();
    QList<qint64> ids;
    for (const char *t : {"uno", "dos", "tres"}) {
        ds.append();
        EXPECT_THROW(ds.setValue("Id", 5), DbError);
        ds.setValue("Texto", t);
        ds.post();
        // The cursor stays on the row just posted, which is how the number drawn by the database
        // can be read without a search.
        ids << ds.integer("Id");
        EXPECT_EQ(ds.date("Alta"), QDate::currentDate());
    }
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3}));
    ds.last();
    ds.remove();
    ds.append();
    ds.setValue("Texto", "cuatro");
    ds.post();
    EXPECT_EQ(ds.integer("Id"), 4); // a deleted number is never drawn again

    // Bytes go in and come back as they were, zeros and all.
    const QByteArray foto("\x00\xff\x89PNG\r\n\x1a\n\x00'", 12);
    ds.edit();
    ds.setValue("Foto", foto);
    ds.post();
    // Reopening makes the bytes come from the database and not from the row just edited.
    ds.close();
    ds.open();
    ASSERT_TRUE(ds.locate("Id", 4));
    EXPECT_EQ(ds.bytes("Foto"), foto);
}

TEST_F(DatasetTest, ComputesCalculatedAndLookupFields)
{
    const TableDef divisas = TableDef("tDivisas")
                                 .add("NumeroDivisa", FieldType::Integer, 0, true)
                                 .add("Divisa", FieldType::Text, 30)
                                 .key({"NumeroDivisa"});
    TableDef movs = dbtest::movtos();
    m_db.dropTable(divisas.name);
    m_db.createTable(divisas);
    m_db.exec("INSERT INTO tDivisas (NumeroDivisa, Divisa) VALUES (1, 'Dólar'), (2, 'Euro')");
    m_db.exec("INSERT INTO tMovtos (NumEmp, Tipo, Folio, Cantidad, Cotizacion, Cancelado) VALUES "
              "(1, 'C', 1, 1000000, 17.5, 0), (2, 'C', 2, 20000, 20, 0), (3, 'C', 3, 0, 1, 0)");
    Dataset ds(m_db, movs);
    ds.addCalcField(ColumnDef::of("Importe", FieldType::Double));
    // Matches NumEmp against NumeroDivisa and shows Divisa. Company 3 has no counterpart, which
    // gives the null lookup checked on the third row.
    ds.addLookupField({"NomDivisa", {"NumEmp"}, divisas, {"NumeroDivisa"}, "Divisa", {}});
    int calcs = 0;
    ds.events.calcFields = [&](Dataset &d) {
        ++calcs;
        // The handler may assign a calculated field, whereas the same assignment from outside is
        // refused below. For the first row, 1000000 raw is 100 units, times 17.5 gives 1750.
        d.setValue("Importe", d.money("Cantidad").toDouble() * d.number("Cotizacion"));
    };
    ds.open();
    EXPECT_DOUBLE_EQ(ds.number("Importe"), 1750.0);
    EXPECT_EQ(ds.text("NomDivisa"), "Dólar");
    ds.next();
    EXPECT_DOUBLE_EQ(ds.number("Importe"), 40.0);
    EXPECT_EQ(ds.text("NomDivisa"), "Euro");
    ds.next();
    EXPECT_TRUE(ds.isNull("NomDivisa"));
    // Recomputed while editing, from the values being edited.
    ds.edit();
    ds.setValue("Cantidad", Money::fromUnits(3));
    EXPECT_DOUBLE_EQ(ds.number("Importe"), 3.0);
    ds.cancel();
    EXPECT_THROW(ds.setValue("Importe", 1.0), DbError);
    // The table has no such column for a condition to use, since the value exists only once the
    // handler has run.
    EXPECT_THROW(ds.setFilter(Field("Importe") > 1), DbError);
    EXPECT_GT(calcs, 3);
}

TEST_F(DatasetTest, FindsFieldsByNameInAnyCase)
{
    m_db.exec("INSERT INTO tMovtos (NumEmp, Tipo, Folio, Cancelado) VALUES (7, 'C', 41, 0)");
    Dataset ds(m_db, dbtest::movtos());
    ds.addCalcField(ColumnDef::of("Siguiente", FieldType::Integer));
    // The handler mixes cases as well, so both reading and assigning inside it go through the same
    // case-blind lookup.
    ds.events.calcFields = [](Dataset &d) { d.setValue("SIGUIENTE", d.integer("folio") + 1); };
    ds.open();
    for (const char *name : {"Folio", "FOLIO", "folio", "fOLiO"})
        EXPECT_EQ(ds.integer(name), 41) << name;
    for (const char *name : {"Siguiente", "siguiente", "SIGUIENTE"})
        EXPECT_EQ(ds.integer(name), 42) << name;
    // Names one letter longer or shorter are refused, so a match must cover the whole name.
    for (const char *name : {"Folios", "Foli", ""})
        EXPECT_THROW(ds.value(name), DbError) << name;
}

TEST_F(DatasetTest, ReadsQueriesWholeOrInPages)
{
    fill(40);
    // A small query read whole, with an untyped sum of amounts.
    Dataset sums(m_db, QueryDef{"SELECT Tipo, SUM(Cantidad) AS Total, COUNT(*) AS N FROM tMovtos WHERE NumEmp = ? "
                                "GROUP BY Tipo ORDER BY Tipo",
                                {1},
                                {},
                                {},
                                "tMovtos"});
    sums.open();
    ASSERT_TRUE(sums.locate("Tipo", QString("V")));
    qint64 expected = 0, count = 0;
    m_db.forEach("SELECT Cantidad FROM tMovtos WHERE NumEmp = 1 AND Tipo = 'V'", {}, [&](const QSqlQuery &q) {
        expected += q.value(0).toLongLong();
        ++count;
    });
    EXPECT_EQ(sums.money("Total").raw(), expected);
    EXPECT_EQ(sums.integer("N"), count);
    EXPECT_EQ(sums.recordCount(), 2);
    EXPECT_THROW(sums.edit(), DbError);

    // A query with key columns is paged and can be filtered like a table.
    QueryDef keyed{"SELECT NumEmp, Tipo, Folio, Cantidad FROM tMovtos WHERE Folio >= ?",
                   {110},
                   {"Folio"},
                   {ColumnDef::of("Cantidad", FieldType::Currency)},
                   "tMovtos"};
    Dataset q(m_db, keyed);
    q.setFetchSize(3);
    // The filter applies on top of the query's own condition. Of folios 110 to 139, the ten with k
    // divisible by three are type V, leaving twenty rows in pages of three.
    q.setFilter(Field("Tipo") == "C");
    q.open();
    qint64 previous = 0, n = 0;
    for (; !q.eof(); q.next(), ++n) {
        // A strictly rising folio shows that no row is repeated or out of order where one page
        // meets the next.
        EXPECT_GT(q.integer("Folio"), previous);
        previous = q.integer("Folio");
        EXPECT_EQ(q.text("Tipo"), "C");
        EXPECT_EQ(q.money("Cantidad").raw(), (previous - 100) * 10000);
    }
    EXPECT_EQ(n, q.recordCount());
    EXPECT_GT(n, 3);
    // Folio 121 is k = 21, a type V row hidden by the filter, so the first locate fails and 122 is
    // the one found.
    ASSERT_TRUE(q.locate("Folio", 121) || q.locate("Folio", 122));
}
