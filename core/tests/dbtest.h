#pragma once
// What the data-layer tests share: the backend under test (TAVRIN_TEST_BACKEND), a fresh
// database for this process (a temporary SQLite folder, or a PostgreSQL database made
// for the run and dropped after), and the tables the tests work on.

#include "core/db/database.h"
#include "core/db/tabledef.h"

#include <QString>
#include <gtest/gtest.h>

namespace dbtest {

db::Backend backend();
// Empty when the backend can run; otherwise why it cannot (PostgreSQL not configured).
QString unavailable();
// The connection description of this process's test database. For SQLite, `file` names
// the database file inside the process's temporary folder.
db::ConnectionSpec spec(const QString &file = QStringLiteral("test.db"));
// A database of its own for `name` (letters and digits), apart from spec()'s: for tests
// that need several databases whose tables share names. Made empty on first use.
db::ConnectionSpec separateSpec(const QString &name);
// Opens `name` on the test database and drops the given tables there, so a test starts clean.
db::Database openClean(const QString &name, const QList<db::TableDef> &tables = {});
// Opens the main test database with `tables`: made when `created` is false (then set), only
// emptied on later calls, so a suite pays for the structure once.
db::Database openWithTables(const QList<db::TableDef> &tables, bool &created);
// Arguments that let another process open the same database (see db_helper.cpp).
QStringList specArguments(const db::ConnectionSpec &spec);
db::ConnectionSpec specFromArguments(const QStringList &args, int &next);

// An operation-like table: company, type, folio as key, with an index on date and a
// nullable text column; used by most tests.
db::TableDef movtos();
db::TableDef folios();

class DbTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    db::Database m_db;
};

} // namespace dbtest

#define TV_SKIP_WITHOUT_BACKEND()                                                                                      \
    do {                                                                                                               \
        const QString why = dbtest::unavailable();                                                                     \
        if (!why.isEmpty()) {                                                                                          \
            if (qEnvironmentVariable("TAVRIN_TEST_PG_REQUIRED") == QLatin1String("1"))                                 \
                FAIL() << why.toStdString();                                                                           \
            GTEST_SKIP() << why.toStdString();                                                                         \
        }                                                                                                              \
    } while (0)
