/*
 * Gives the data-layer tests one database per process, on SQLite or PostgreSQL as an environment
 * variable selects. The spec functions turn that choice into a connection description, the open
 * functions connect with it and put the tables in a known state, and the fixture does this around
 * each test. On PostgreSQL the first request for a description creates the database, so a later
 * call only reuses its name. All databases made this way are held by a single static object, which
 * drops them after the last test.
 */
#include "dbtest.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace dbtest {

using namespace db;

// Case is ignored, so "PostgreSQL" selects it too; an unset variable or another value falls back
// to SQLite.
Backend backend()
{
    return qEnvironmentVariable("TAVRIN_TEST_BACKEND").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0
               ? Backend::PostgreSQL
               : Backend::SQLite;
}

QString unavailable()
{
    if (backend() == Backend::SQLite)
        return {};
    // Only host and port are demanded, because the user has a default, "postgres".
    if (qEnvironmentVariableIsEmpty("TAVRIN_TEST_PG_HOST") || qEnvironmentVariableIsEmpty("TAVRIN_TEST_PG_PORT"))
        return QStringLiteral("PostgreSQL not configured (TAVRIN_TEST_PG_HOST/PORT)");
    return {};
}

namespace {

// The PostgreSQL database of this process: made on first use, dropped at exit.
struct PgDatabase
{
    QString name;
    QStringList others; // further databases of this process, by separateSpec
    ~PgDatabase() { drop(); }

    static QSqlDatabase admin()
    {
        // The server connection is registered under a fixed name, so later calls find it again. It
        // uses the "postgres" database because PostgreSQL cannot drop the database a session is
        // connected to.
        const QString conn = QStringLiteral("tavrin.test.admin");
        if (QSqlDatabase::contains(conn))
            return QSqlDatabase::database(conn);
        QSqlDatabase a = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
        a.setHostName(qEnvironmentVariable("TAVRIN_TEST_PG_HOST"));
        a.setPort(qEnvironmentVariable("TAVRIN_TEST_PG_PORT").toInt());
        a.setUserName(qEnvironmentVariable("TAVRIN_TEST_PG_USER", QStringLiteral("postgres")));
        a.setDatabaseName(QStringLiteral("postgres"));
        if (!a.open())
            throw std::runtime_error("cannot reach the test PostgreSQL server: " + a.lastError().text().toStdString());
        return a;
    }

    const QString &ensure()
    {
        if (!name.isEmpty())
            return name;
        // Process id plus eight zero-padded hex digits keep parallel runs apart: process 4711 with
        // random value 0xbeef gives tv_test_4711_0000beef.
        const QString candidate = QStringLiteral("tv_test_%1_%2")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QSqlDatabase a = admin();
        QSqlQuery q(a);
        if (!q.exec(QStringLiteral("CREATE DATABASE ") + candidate))
            throw std::runtime_error("cannot create the test database: " + q.lastError().text().toStdString());
        // Set only once the database exists, so after a failed creation drop() has nothing to do.
        name = candidate;
        return name;
    }

    QString other(const QString &suffix)
    {
        // PostgreSQL folds unquoted names to lower case, but a connection needs the exact name;
        // lowering the suffix makes both agree. "Suc2" and "SUC2" therefore share one database.
        // Calling ensure() first also sets name, without which drop() would return before reaching
        // the others.
        const QString candidate = ensure() + u'_' + suffix.toLower();
        if (others.contains(candidate))
            return candidate;
        QSqlQuery q(admin());
        if (!q.exec(QStringLiteral("CREATE DATABASE ") + candidate))
            throw std::runtime_error("cannot create the test database: " + q.lastError().text().toStdString());
        others << candidate;
        return candidate;
    }

    void drop()
    {
        if (name.isEmpty())
            return;
        // Test connections go first; FORCE below ends sessions still open, such as those of
        // another process.
        Database::closeAll();
        {
            // The inner block destroys the connection copy and the query before removeDatabase(),
            // which Qt requires to be called with neither in use.
            QSqlDatabase a = admin();
            QSqlQuery q(a);
            for (const QString &o : std::as_const(others))
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + o + QStringLiteral(" WITH (FORCE)"));
            others.clear();
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tavrin.test.admin"));
        // Makes a second call harmless: the static object's destructor runs drop() again after the
        // environment has done so.
        name.clear();
    }
};

PgDatabase &pg()
{
    static PgDatabase instance;
    return instance;
}

QTemporaryDir &folder()
{
    // Created on first use and deleted with its files when the process ends.
    static QTemporaryDir dir;
    return dir;
}

// Dropping the database needs the connections gone, and must run while Qt is still up.
struct DropAtEnd : ::testing::Environment
{
    void TearDown() override
    {
        Database::closeAll();
        if (backend() == Backend::PostgreSQL)
            pg().drop();
    }
};
// Registered during static initialisation, hence before the tests run; googletest takes ownership
// of the object.
[[maybe_unused]] auto *const dropAtEnd = ::testing::AddGlobalTestEnvironment(new DropAtEnd);

} // namespace

// On PostgreSQL the file name is ignored, so two different names still lead to the same database.
ConnectionSpec spec(const QString &file)
{
    if (backend() == Backend::SQLite)
        return ConnectionSpec::sqlite(folder().filePath(file), true);
    return ConnectionSpec::postgres(
        qEnvironmentVariable("TAVRIN_TEST_PG_HOST"), qEnvironmentVariable("TAVRIN_TEST_PG_PORT").toInt(),
        qEnvironmentVariable("TAVRIN_TEST_PG_USER", QStringLiteral("postgres")), pg().ensure());
}

ConnectionSpec separateSpec(const QString &name)
{
    if (backend() == Backend::SQLite)
        return ConnectionSpec::sqlite(folder().filePath(name + QStringLiteral(".db")), true);
    return ConnectionSpec::postgres(
        qEnvironmentVariable("TAVRIN_TEST_PG_HOST"), qEnvironmentVariable("TAVRIN_TEST_PG_PORT").toInt(),
        qEnvironmentVariable("TAVRIN_TEST_PG_USER", QStringLiteral("postgres")), pg().other(name));
}

Database openClean(const QString &name, const QList<TableDef> &tables)
{
    // Only the listed tables are dropped; others left by an earlier test keep their rows.
    Database db = Database::open(name, spec());
    for (const TableDef &t : tables)
        db.dropTable(t.name);
    return db;
}

Database openWithTables(const QList<TableDef> &tables, bool &created)
{
    if (!created) {
        Database db = openClean(names::Main, tables);
        for (const TableDef &t : tables)
            db.createTable(t);
        // Set after the last table is created, so an exception midway makes the next call drop and
        // build everything again.
        created = true;
        return db;
    }
    Database db = Database::open(names::Main, spec());
    for (const TableDef &t : tables)
        db.exec("DELETE FROM " + t.name);
    return db;
}

QStringList specArguments(const ConnectionSpec &s)
{
    if (s.backend == Backend::SQLite)
        return {QStringLiteral("sqlite"), s.path};
    return {QStringLiteral("postgresql"), s.host, QString::number(s.port), s.user, s.database};
}

// Reads the list specArguments() writes, in the same order, and moves next past it: two entries
// for SQLite, five otherwise. With next at 1, a SQLite description leaves it at 3, where the
// caller's own arguments can follow. A missing entry reads as an empty string.
ConnectionSpec specFromArguments(const QStringList &args, int &next)
{
    if (args.value(next) == QLatin1String("sqlite")) {
        const ConnectionSpec s = ConnectionSpec::sqlite(args.value(next + 1));
        next += 2;
        return s;
    }
    const ConnectionSpec s = ConnectionSpec::postgres(args.value(next + 1), args.value(next + 2).toInt(),
                                                      args.value(next + 3), args.value(next + 4));
    next += 5;
    return s;
}

TableDef movtos()
{
    return TableDef(QStringLiteral("tMovtos"))
        .add(QStringLiteral("NumEmp"), FieldType::Integer, 0, true)
        .add(QStringLiteral("Tipo"), FieldType::Text, 1, true)
        .add(QStringLiteral("Folio"), FieldType::Integer, 0, true)
        .add(QStringLiteral("Fecha"), FieldType::Date)
        .add(QStringLiteral("Cantidad"), FieldType::Currency)
        .add(QStringLiteral("Cotizacion"), FieldType::Double)
        .add(QStringLiteral("Nombre"), FieldType::Text, 20)
        .add(ColumnDef::of(QStringLiteral("Cancelado"), FieldType::Boolean).setRequired().setDefault(false))
        .add(QStringLiteral("Notas"), FieldType::Memo)
        .key({QStringLiteral("NumEmp"), QStringLiteral("Tipo"), QStringLiteral("Folio")})
        .index(QStringLiteral("FechaKey"), {QStringLiteral("Fecha")})
        .index(QStringLiteral("NombreKey"), {QStringLiteral("Nombre")});
}

// Has the same three key columns as movtos(), so rows of the two tables can be matched by key.
TableDef folios()
{
    return TableDef(QStringLiteral("tFolios"))
        .add(QStringLiteral("NumEmp"), FieldType::Integer, 0, true)
        .add(QStringLiteral("Tipo"), FieldType::Text, 1, true)
        .add(QStringLiteral("Folio"), FieldType::Integer, 0, true)
        .add(QStringLiteral("Origen"), FieldType::Text, 10, true)
        .key({QStringLiteral("NumEmp"), QStringLiteral("Tipo"), QStringLiteral("Folio")});
}

void DbTest::SetUp()
{
    // The macro returns from the function it stands in, so it must be here and not in a helper;
    // m_db then stays unopened and the test body is not run.
    TV_SKIP_WITHOUT_BACKEND();
    m_db = openClean(names::Main);
}

void DbTest::TearDown()
{
    Database::closeAll();
}

} // namespace dbtest
