// Writes on the backend under test: transactions, the "highest plus one" draw (also from
// two processes at once), exclusive-use leases, and the kinds of database errors.
#include "core/db/batchinsert.h"
#include "core/db/dataset.h"
#include "core/db/lease.h"
#include "core/db/leaserelease.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "dbtest.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace db;

namespace {

// Each test starts with empty tMovtos and tFolios tables and no lease table. The tests run on the
// base fixture's m_db, and those that need a rival open a second connection or start other
// processes.
class WriteTest : public dbtest::DbTest
{
protected:
    void SetUp() override
    {
        dbtest::DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be checked here before m_db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const TableDef &t : {dbtest::movtos(), dbtest::folios()}) {
            // Dropping first removes the rows an earlier test left, which would upset the counts
            // and the highest numbers.
            m_db.dropTable(t.name);
            m_db.createTable(t);
        }
        // The lease table is dropped but not created again, so the lease test has to call
        // ensureTable itself.
        m_db.dropTable(ExclusiveLease::tableDef().name);
    }

    // A table name cannot be bound as a parameter, so it is joined into the text; callers pass
    // literal names.
    qint64 count(const QString &table) { return m_db.scalar("SELECT COUNT(*) FROM " + table).toLongLong(); }

    // Company and type are fixed, so the folio alone decides whether a row is a duplicate. If post
    // throws, the row stays in insertion and the caller has to cancel it.
    void addMovto(Dataset &ds, int folio)
    {
        ds.append();
        ds.setValue("NumEmp", 1);
        ds.setValue("Tipo", "C");
        ds.setValue("Folio", folio);
        ds.post();
    }

    // Turns a thrown DbError into a value to compare. When nothing is thrown it returns kind
    // Other, so an expectation of any other kind fails instead of passing quietly. Exceptions of
    // other types go through to the test.
    static DbError errorOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const DbError &e) {
            return e;
        }
        return DbError(DbErrorKind::Other, "no error");
    }
};

} // namespace

TEST_F(WriteTest, TransactionCommitsAllOrNothing)
{
    Dataset ds(m_db, dbtest::movtos());
    ds.open();
    try {
        // The guard lives inside the try block, so unwinding destroys it, and with that rolls
        // back, before the handler and the counts below run.
        Transaction tx(m_db);
        addMovto(ds, 1);
        addMovto(ds, 2);
        // Direct SQL on the same connection belongs to the same transaction as the dataset's rows,
        // so this row has to vanish with them.
        m_db.exec("INSERT INTO tFolios (NumEmp, Tipo, Folio, Origen) VALUES (1, 'C', 1, 'x')");
        addMovto(ds, 2); // duplicate: the whole transaction goes
        tx.commit();
        FAIL() << "duplicate accepted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbErrorKind::DuplicateKey);
        EXPECT_EQ(e.table(), "tMovtos");
    }
    ds.cancel(); // the refused row is still being inserted; a later append would post it
    EXPECT_EQ(count("tMovtos"), 0);
    EXPECT_EQ(count("tFolios"), 0);
    EXPECT_FALSE(m_db.inTransaction());

    {
        Transaction tx(m_db);
        addMovto(ds, 3);
        // One transaction per connection: a second guard is refused, or joins explicitly.
        EXPECT_EQ(errorOf([&] { Transaction again(m_db); }).kind(), DbErrorKind::Usage);
        {
            Transaction part(m_db, Transaction::Nesting::Join);
            addMovto(ds, 4);
            // This ends just the inner part; rows 3 and 4 are stored by the outer commit that
            // follows.
            part.commit();
        }
        tx.commit();
    }
    EXPECT_EQ(count("tMovtos"), 2);

    // A part that leaves without committing spoils the whole.
    {
        Transaction tx(m_db);
        addMovto(ds, 5);
        {
            Transaction part(m_db, Transaction::Nesting::Join);
            // This part ends without a commit, so its destructor marks the outer transaction as
            // failed.
            addMovto(ds, 6);
        }
        // The outer commit must throw rather than store row 5 without row 6. The count stays at
        // the two rows stored before.
        EXPECT_THROW(tx.commit(), DbError);
    }
    EXPECT_EQ(count("tMovtos"), 2);
}

TEST_F(WriteTest, DrawsTheNextNumberNumericallyInsideTheTransaction)
{
    // The numbers are kept as text here, so the draw has to compare them as numbers and pass over
    // keys such as 'abc' and '7x'.
    const TableDef claves = TableDef("tClaves").add("Clave", FieldType::Text, 8, true).key({"Clave"});
    m_db.dropTable(claves.name);
    m_db.createTable(claves);
    m_db.exec("INSERT INTO tClaves (Clave) VALUES ('9'), ('10'), ('abc'), ('7x')");

    Dataset ds(m_db, claves);
    ds.open();
    // Outside a transaction the draw is refused: the number and the row go together.
    ds.append();
    EXPECT_EQ(errorOf([&] { postWithNextNumber(ds, "Clave"); }).kind(), DbErrorKind::Usage);
    // The refused draw leaves the appended row pending, so it is dropped before the callback below
    // appends its own.
    ds.cancel();

    Transaction tx(m_db);
    // A draw lists its sources, each with a table, a field and a filter, followed by the floor.
    // The empty filter takes in the whole table.
    NumberDraw draw{{{claves, "Clave", {}}}, 0, 10};
    // insertWithNextNumber works out the number and hands it to the callback, which has to insert
    // the row with it; the number that was finally stored is returned.
    const qint64 n = insertWithNextNumber(m_db, draw, [&](qint64 value) {
        ds.append();
        ds.setValue("Clave", QString::number(value));
        ds.post();
    });
    EXPECT_EQ(n, 11); // "9" < "10" in text order; numerically 10 is the highest

    // Several sources and a floor: the highest of all, plus one.
    m_db.exec("INSERT INTO tFolios (NumEmp, Tipo, Folio, Origen) VALUES (1, 'C', 40, 'a'), (2, 'C', 90, 'b')");
    m_db.exec("INSERT INTO tMovtos (NumEmp, Tipo, Folio, Cancelado) VALUES (1, 'C', 55, 0), (1, 'V', 99, 0)");
    // The filter leaves out 90, which is another company's, and 99, which is another type's. What
    // remains is 40 in one table and 55 in the other, so the highest is 55.
    const Filter kind = Field("NumEmp") == 1 && Field("Tipo") == "C";
    NumberDraw folio{{{dbtest::folios(), "Folio", kind}, {dbtest::movtos(), "Folio", kind}}, 0, 10};
    EXPECT_EQ(highestNumber(m_db, folio), 55);
    folio.atLeast = 70;
    // The floor counts as a number already used: the highest is 70 and the next one drawn is 71.
    EXPECT_EQ(highestNumber(m_db, folio), 70);

    // A conflict rolls back to before the attempt and draws again; the transaction goes on
    // (PostgreSQL would otherwise refuse every later statement).
    int attempts = 0;
    Dataset folios(m_db, dbtest::folios());
    folios.open();
    // The row is prepared once, outside the callback. A refused post leaves it in insertion, so
    // the second attempt just sets the folio again and posts the same row.
    folios.append();
    folios.setValue("NumEmp", 1);
    folios.setValue("Tipo", "C");
    folios.setValue("Origen", "yo");
    const qint64 drawn = insertWithNextNumber(m_db, folio, [&](qint64 value) {
        ++attempts;
        // On the first attempt a rival row takes the number just before the post, which then fails
        // as a duplicate.
        if (attempts == 1)
            m_db.exec("INSERT INTO tFolios (NumEmp, Tipo, Folio, Origen) VALUES (1, 'C', ?, 'otro')", {value});
        folios.setValue("Folio", value);
        folios.post();
    });
    EXPECT_EQ(attempts, 2);
    // The rollback to before the attempt removed the rival row as well, so the second draw finds
    // 70 as the highest again and gives 71, not 72.
    EXPECT_EQ(drawn, 71);
    tx.commit();
    EXPECT_EQ(m_db.scalar("SELECT Origen FROM tFolios WHERE Folio = 71").toString(), "yo");
    // Four keys were there from the start and the draw added "11".
    EXPECT_EQ(count("tClaves"), 5);
}

TEST_F(WriteTest, TwoProcessesDrawingAtOnceNeitherDuplicateNorLose)
{
    const QString helper = QCoreApplication::applicationDirPath() + "/core_db_helper";
    ASSERT_TRUE(QFile::exists(helper));
    const int each = 150;
    QProcess a, b;
    // The helper reads these arguments back into a connection description, so both processes work
    // on this test's database.
    const QStringList conn = dbtest::specArguments(m_db.spec());
    // start does not wait for the process to end, so both are launched before the loop below waits
    // for either, and their draws overlap.
    a.start(helper, QStringList{"draw", QString::number(each), "A"} + conn);
    b.start(helper, QStringList{"draw", QString::number(each), "B"} + conn);
    for (QProcess *p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        // The helper ends with 1 on any exception and writes its message to the error output,
        // which is shown here.
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        EXPECT_EQ(p->readAllStandardOutput().trimmed().toInt(), each);
    }
    EXPECT_EQ(count("tFolios"), 2 * each);
    EXPECT_EQ(m_db.scalar("SELECT MAX(Folio) FROM tFolios").toLongLong(), 2 * each);
    // 300 rows, 300 distinct folios and a highest of 300 together leave no room for a repeat or a
    // gap.
    EXPECT_EQ(m_db.scalar("SELECT COUNT(DISTINCT Folio) FROM tFolios").toLongLong(), 2 * each);
    EXPECT_EQ(m_db.scalar("SELECT COUNT(*) FROM tFolios WHERE Origen = 'A'").toLongLong(), each);
}

TEST_F(WriteTest, LeaseGivesTheHolderAndIsTakenOverWhenExpired)
{
    // SetUp dropped the lease table, and the leases below need it.
    ExclusiveLease::ensureTable(m_db);
    ExclusiveLease first(m_db, "tTempExist", "CAJA1", 600);
    ExclusiveLease second(m_db, "tTempExist", "CAJA2", 600);
    ExclusiveLease other(m_db, "CierreDia", "CAJA2", 600);
    ASSERT_TRUE(first.acquire());
    EXPECT_FALSE(second.acquire());
    // After a refused acquire, holder tells who has the resource.
    EXPECT_EQ(second.holder(), "CAJA1");
    EXPECT_TRUE(other.acquire()); // another resource is free
    first.release();
    ASSERT_TRUE(second.acquire());

    // The holder crashed long ago: its lease has expired and anyone may take it over.
    m_db.exec("UPDATE tUsoExclusivo SET Vence = '2000-01-01T00:00:00' WHERE Recurso = 'tTempExist'");
    // The expiry was moved into the past directly in the table, so the row still names CAJA2 and
    // acquire has to take it over.
    ASSERT_TRUE(first.acquire());
    EXPECT_FALSE(second.renew()); // the old holder learns it lost the lease
    second.release();             // and releasing does not free the new holder's lease
    ExclusiveLease third(m_db, "tTempExist", "CAJA3", 600);
    EXPECT_FALSE(third.acquire());
    // The release by the old holder changed nothing: the resource is still CAJA1's.
    EXPECT_EQ(third.holder(), "CAJA1");
    EXPECT_TRUE(first.renew());
    {
        ExclusiveLease scoped(m_db, "Importacion", "CAJA1", 600);
        ASSERT_TRUE(scoped.acquire());
    }
    ExclusiveLease after(m_db, "Importacion", "CAJA2", 600);
    EXPECT_TRUE(after.acquire()); // the destructor released it

    // CAJA1 starts again after a crash: what it held is free at once, what CAJA2 holds stays.
    EXPECT_EQ(releaseLeasesOf(m_db, "CAJA1"), 1);
    // The object outlives its lease: renew finds that the row is no longer its own and says so.
    EXPECT_FALSE(first.renew());
    ExclusiveLease fourth(m_db, "tTempExist", "CAJA2", 600);
    EXPECT_TRUE(fourth.acquire());
    EXPECT_FALSE(third.acquire());
    EXPECT_EQ(third.holder(), "CAJA2");
    // The cleanup for CAJA1 did not touch this lease, which CAJA2 holds.
    EXPECT_TRUE(after.renew());
}

TEST_F(WriteTest, ReportsErrorKindsWithTheTable)
{
    // This row is what the "duplicate" case collides with.
    m_db.exec("INSERT INTO tFolios (NumEmp, Tipo, Folio, Origen) VALUES (1, 'C', 1, 'a')");
    struct Case
    {
        const char *what;
        std::function<void()> run;
        DbErrorKind kind;
        // For a failure to open, where no table is involved, the connection's name is expected
        // here.
        QString table;
    };
    // Each case runs one failing operation. The "missing table" case passes no table name to exec,
    // so the error has to find it out by itself.
    const Case cases[] = {
        {"duplicate",
         [&] { m_db.exec("INSERT INTO tFolios (NumEmp, Tipo, Folio, Origen) VALUES (1, 'C', 1, 'b')", {}, "tFolios"); },
         DbErrorKind::DuplicateKey, "tFolios"},
        {"not null", [&] { m_db.exec("INSERT INTO tFolios (NumEmp, Tipo, Folio) VALUES (1, 'C', 2)", {}, "tFolios"); },
         DbErrorKind::Constraint, "tFolios"},
        {"check",
         [&] {
             // Cancelado is a Boolean stored as 0 or 1, and the table's CHECK refuses 2.
             m_db.exec("INSERT INTO tMovtos (NumEmp, Tipo, Folio, Cancelado) VALUES (1, 'C', 2, 2)", {}, "tMovtos");
         },
         DbErrorKind::Constraint, "tMovtos"},
        {"missing table", [&] { m_db.exec("SELECT * FROM tNoExiste"); }, DbErrorKind::MissingTable, "tNoExiste"},
        {"missing table of a dataset",
         [&] {
             Dataset ds(m_db, TableDef("tFalta").add("Id", FieldType::Integer, 0, true).key({"Id"}));
             ds.open();
         },
         DbErrorKind::MissingTable, "tFalta"},
        {"missing file", [&] { Database::open(names::ListaPSR, ConnectionSpec::sqlite("/nonexistent/ListaPSR.db")); },
         DbErrorKind::CannotOpen, names::ListaPSR},
        {"missing folder on create",
         [&] { Database::open(names::ListaSAT, ConnectionSpec::sqlite("/nonexistent/dir/ListaSAT.db", true)); },
         DbErrorKind::CannotOpen, names::ListaSAT},
        {"not a database",
         [&] {
             QTemporaryDir dir;
             const QString path = dir.filePath("garbage.db");
             QFile f(path);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(4096, 'x'));
             // The file has to be closed before the open so that its bytes are on disk. SQLite
             // does not read a file's header when it opens it, so open has to touch the content to
             // notice that this is no database.
             f.close();
             Database::open(names::Trans, ConnectionSpec::sqlite(path));
         },
         DbErrorKind::CannotOpen, names::Trans},
        {"server database missing",
         [&] {
             // With PostgreSQL the server answers but lacks the database. With SQLite there is no
             // server to ask, so a port where none is expected stands in; both must end as
             // CannotOpen.
             ConnectionSpec s = m_db.backend() == Backend::PostgreSQL
                                    ? m_db.spec()
                                    : ConnectionSpec::postgres("127.0.0.1", 1, "postgres", "x");
             s.database = "tv_no_existe";
             Database::open(names::ListaPEPs, s);
         },
         DbErrorKind::CannotOpen, names::ListaPEPs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DbError e = errorOf(c.run);
        EXPECT_EQ(e.kind(), c.kind) << e.what();
        // PostgreSQL folds unquoted names to lower case and reports them that way, so case is
        // ignored.
        EXPECT_EQ(e.table().toLower(), c.table.toLower()) << e.what();
    }
    // A failed open must not leave a connection registered under its name.
    EXPECT_FALSE(Database::isOpen(names::ListaPSR));
}

TEST_F(WriteTest, AnotherComputersLockIsBusyNotAHang)
{
    m_db.exec("INSERT INTO tFolios (NumEmp, Tipo, Folio, Origen) VALUES (1, 'C', 1, 'a')");
    ConnectionSpec quick = m_db.spec();
    // A short wait keeps the test quick: the second connection gives up after 200 ms.
    quick.busyTimeoutMs = 200;
    Database other = Database::open("dbOtro", quick);
    Transaction tx(m_db);
    // The uncommitted update holds the lock, on the row in PostgreSQL and on the whole database in
    // SQLite, until the rollback below.
    m_db.exec("UPDATE tFolios SET Origen = 'b' WHERE Folio = 1");
    const DbError e = errorOf([&] { other.exec("UPDATE tFolios SET Origen = 'c' WHERE Folio = 1", {}, "tFolios"); });
    EXPECT_EQ(e.kind(), DbErrorKind::Busy) << e.what();
    EXPECT_EQ(e.table(), "tFolios");
    tx.rollback();
    // With the lock gone the same statement succeeds on the same connection, and exec returns the
    // one row it changed.
    EXPECT_EQ(other.exec("UPDATE tFolios SET Origen = 'c' WHERE Folio = 1"), 1);
}

TEST_F(WriteTest, RebuildsATableKeepingItsRowsOrNothing)
{
    // An older structure: the number kept as text, no identity, a column about to be renamed.
    const TableDef before = TableDef("tBoletin")
                                .add("Numero", FieldType::Text, 10, true)
                                .add("Titulo", FieldType::Text, 40)
                                .key({"Numero"});
    m_db.dropTable(before.name);
    m_db.createTable(before);
    m_db.exec("INSERT INTO tBoletin (Numero, Titulo) VALUES ('1', 'uno'), ('2', 'dos'), ('10', 'diez')");

    const TableDef after = TableDef("tBoletin")
                               .add("Id", FieldType::AutoNumber)
                               .add(ColumnDef::text("Asunto", 20).setRequired())
                               .add(ColumnDef::of("Leido", FieldType::Boolean).setRequired().setDefault(false))
                               .key({"Id"})
                               .index("AsuntoKey", {"Asunto"});
    {
        Transaction tx(m_db);
        // Each pair names the new column and the old one that fills it, so the text '10' becomes
        // the number 10. Leido is in no pair and takes its default.
        m_db.rebuildTable(after, {{"Id", "Numero"}, {"Asunto", "Titulo"}});
        tx.commit();
    }
    Dataset ds(m_db, after);
    ds.setIndex("AsuntoKey");
    ds.open();
    QStringList seen;
    for (; !ds.eof(); ds.next())
        seen << QString("%1:%2:%3").arg(ds.integer("Id")).arg(ds.text("Asunto")).arg(ds.boolean("Leido"));
    // The order is that of Asunto, through the index chosen above, and each title has kept its old
    // number.
    EXPECT_EQ(seen, (QStringList{"10:diez:0", "2:dos:0", "1:uno:0"}));
    ds.append();
    ds.setValue("Asunto", "nuevo");
    ds.post();
    // post reads the generated number back into the row. The highest number copied was 10.
    EXPECT_EQ(ds.integer("Id"), 11); // the identity goes on after the copied numbers

    // A value that does not fit fails the rebuild, and the transaction keeps the table whole.
    m_db.exec("INSERT INTO tBoletin (Asunto) VALUES ('un asunto de veinte!')");
    TableDef narrow = TableDef(after).add("Extra", FieldType::Integer);
    // Column 1 is Asunto. At size 5 the text "nuevo" still fits, so it is the twenty-character row
    // that makes the rebuild fail.
    narrow.columns[1].size = 5;
    EXPECT_THROW(
        {
            Transaction tx(m_db);
            m_db.rebuildTable(narrow);
            tx.commit();
        },
        DbError);
    // Three copied rows, "nuevo" and the long one: the failed rebuild lost none, and its working
    // table is gone too.
    EXPECT_EQ(count("tBoletin"), 5);
    EXPECT_FALSE(m_db.tableExists("tv_rebuild_tBoletin"));

    // A new column in place, with its default for the rows already there.
    const TableDef wider =
        TableDef(after).add(ColumnDef::of("Prioridad", FieldType::SmallInt).setRequired().setDefault(3));
    // The column is required, so the rows already there can take it only because it has a default.
    m_db.addColumn(wider, "Prioridad");
    EXPECT_EQ(m_db.scalar("SELECT MIN(Prioridad) FROM tBoletin").toInt(), 3);
}

TEST_F(WriteTest, RowsSentAsOneDocumentAreStoredAsTheSameRowsSentAsValues)
{
    const QStringList columnas{"NumEmp", "Tipo", "Folio", "Fecha", "Cantidad", "Cotizacion", "Nombre", "Notas"};
    // The values follow the order of columnas. The folio of 0 is replaced before sending. The rest
    // are hard to carry in a document: quotes, backslashes, line ends, accents, a tiny double, and
    // null beside empty text.
    const QList<QVariantList> filas{{1, "C", 0, QDate(2024, 3, 5), QVariant::fromValue(Money::fromRaw(123456)),
                                     0.1 + 0.2, "Muñoz \"El\" \\ Güero", "línea\r\nsegunda\ttab"},
                                    {1, "C", 0, QVariant(), QVariant(), 1e-300, QString(), QString("")},
                                    {1, "C", 0, QDate(1999, 12, 31), QVariant::fromValue(Money::fromRaw(-1)),
                                     -123456789.125, "", "{\"clave\": [1]}"}};
    const auto lee = [&](int desde) {
        QList<QStringList> l;
        m_db.forEach("SELECT Fecha, Cantidad, Cotizacion, Nombre, Notas FROM tMovtos WHERE Folio >= ? AND Folio < ? "
                     "ORDER BY Folio",
                     {desde, desde + 100}, [&](const QSqlQuery &q) {
                         QStringList f;
                         for (int i = 0; i < 5; ++i)
                             f << (q.value(i).isNull() ? QStringLiteral("<nulo>")
                                   : i == 2            ? QString::number(q.value(i).toDouble(), 'g', 17)
                                                       : q.value(i).toString());
                         l << f;
                     });
        return l;
    };
    Transaction t(m_db);
    for (const auto envio : {BatchInsert::Envio::Valores, BatchInsert::Envio::Documento}) {
        BatchInsert lote(m_db, "tMovtos", columnas, envio);
        // Each way of sending gets its own range of folios, 0 to 2 and 100 to 102, so the keys do
        // not collide and lee can read each set separately.
        const int desde = envio == BatchInsert::Envio::Valores ? 0 : 100;
        for (qsizetype i = 0; i < filas.size(); ++i) {
            QVariantList f = filas[i];
            f[2] = desde + int(i);
            lote.add(f);
        }
        // Each batch is finished before the next one starts and before the commit, so the reads
        // below see all its rows.
        lote.finish();
    }
    t.commit();
    const auto valores = lee(0);
    // The lines below index into the list, so a wrong size has to stop the test.
    ASSERT_EQ(valores.size(), 3);
    EXPECT_EQ(lee(100), valores);
    EXPECT_EQ(valores[1][3], QStringLiteral("<nulo>")) << "a null text stays null";
    EXPECT_EQ(valores[2][3], QString()) << "an empty one stays empty";
    // Three rows sent in two ways make six; Cancelado is not among the columns sent.
    EXPECT_EQ(m_db.scalar("SELECT COUNT(*) FROM tMovtos WHERE Cancelado = 0").toInt(), 6)
        << "the default fills the rest";
}

// A SQLite connection keeps as many pages as its setting says; a size the engine cannot take
// leaves the default.
TEST(SqliteCache, ThePageCacheIsTheConnectionsSetting)
{
    QTemporaryDir dir;
    // SQLite reports a cache size given in KiB as a negative number, so 4096 comes back as -4096.
    // Both 0 and 4000000 fall back to the default of 65536 KiB, which is 64 MiB.
    for (const auto &[asked, kept] : {std::pair{4096, -4096}, {0, -65536}, {4000000, -65536}}) {
        ConnectionSpec spec = ConnectionSpec::sqlite(dir.filePath("cache.db"), true);
        spec.cacheKiB = asked;
        const Database db = Database::open("cache", spec);
        EXPECT_EQ(db.scalar("PRAGMA cache_size").toInt(), kept) << asked;
        // The name is used again in the next round, which needs a new connection to apply its own
        // setting.
        Database::close("cache");
    }
}
