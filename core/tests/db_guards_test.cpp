// The data layer's own guards on the backend under test: what a column may hold is kept
// by the database itself for statements that skip the datasets, values bound by
// Database::exec take their stored form, both engines give one kind for a refused value,
// the prepared statements most in use stay prepared, and a program may end with its
// connections open.

#include "core/db/dataset.h"
#include "core/db/transaction.h"
#include "dbtest.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

using namespace db;

namespace {

TableDef tipos()
{
    return TableDef(QStringLiteral("tTiposPrueba"))
        .add(QStringLiteral("Id"), FieldType::Integer, 0, true)
        .add(QStringLiteral("Importe"), FieldType::Currency)
        .add(QStringLiteral("Fecha"), FieldType::Date)
        .add(QStringLiteral("Hora"), FieldType::Time)
        .add(QStringLiteral("Momento"), FieldType::DateTime)
        .add(QStringLiteral("Tasa"), FieldType::Double)
        .add(QStringLiteral("Cuenta"), FieldType::Integer)
        .add(QStringLiteral("Activo"), FieldType::Boolean)
        .key({QStringLiteral("Id")});
}

class GuardsTest : public dbtest::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db.dropTable(m_t.name);
        m_db.createTable(m_t);
    }
    // Writes one value into one column of a new row by a plain statement.
    void escribe(int id, const QString &columna, const QVariant &valor)
    {
        m_db.exec(QStringLiteral("INSERT INTO tTiposPrueba (Id, %1) VALUES (?, ?)").arg(columna), {id, valor},
                  m_t.name);
    }
    QVariant leido(int id, const QString &columna)
    {
        Dataset ds(m_db, m_t);
        ds.setFilter(Field(QStringLiteral("Id")) == id);
        ds.open();
        return ds.eof() ? QVariant(QStringLiteral("<sin fila>")) : ds.value(columna);
    }
    const TableDef m_t = tipos();
};

// A value of the wrong type, an impossible date or time, or a fraction for a whole
// number is refused as a broken rule on both engines; nothing is stored in its place.
TEST_F(GuardsTest, ValuesAColumnCannotHoldAreRefusedAsAConstraint)
{
    struct Caso
    {
        const char *columna;
        QVariant valor;
    };
    const Caso casos[] = {
        {"Importe", QStringLiteral("abc")},
        {"Importe", 1.5},
        {"Fecha", QStringLiteral("2024-02-31")},
        {"Fecha", QStringLiteral("2023-02-29")},
        {"Fecha", QStringLiteral("05/03/2024")},
        {"Hora", QStringLiteral("24:00:00")},
        {"Hora", QStringLiteral("9:30")},
        {"Momento", QStringLiteral("2024-03-05 12:30:15")},
        {"Momento", QStringLiteral("2024-04-31T12:30:15")},
        {"Tasa", QStringLiteral("abc")},
        {"Cuenta", QStringLiteral("abc")},
        {"Cuenta", 2.5},
        {"Activo", QStringLiteral("sí")},
    };
    int id = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.columna) + " = " + c.valor.toString().toStdString());
        try {
            escribe(++id, QString::fromLatin1(c.columna), c.valor);
            ADD_FAILURE() << "stored as " << leido(id, QString::fromLatin1(c.columna)).toString().toStdString();
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbErrorKind::Constraint) << e.what();
            EXPECT_EQ(e.table(), m_t.name);
        }
    }
    EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM tTiposPrueba")).toInt(), 0);
}

// What the code hands to exec is bound in its stored form, as a dataset stores it, and
// reads back the same; what fits its column goes in, NULL included.
TEST_F(GuardsTest, ExecBindsValuesInTheirStoredForm)
{
    const QDateTime momento(QDate(2024, 2, 29), QTime(23, 59, 58, 765));
    m_db.exec(QStringLiteral("INSERT INTO tTiposPrueba (Id, Importe, Fecha, Hora, Momento, Tasa, Cuenta, Activo) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              {1, QVariant::fromValue(Money::fromRaw(15000)), QDate(2024, 2, 29), QTime(7, 5, 9, 500), momento, 17.25,
               -2147483647 - 1, true},
              m_t.name);
    Dataset ds(m_db, m_t);
    ds.open();
    ASSERT_FALSE(ds.eof());
    EXPECT_EQ(ds.value(QStringLiteral("Importe")).value<Money>(), Money::fromRaw(15000));
    EXPECT_EQ(ds.value(QStringLiteral("Fecha")).toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(ds.value(QStringLiteral("Hora")).toTime(), QTime(7, 5, 9));
    EXPECT_EQ(ds.value(QStringLiteral("Momento")).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    EXPECT_DOUBLE_EQ(ds.value(QStringLiteral("Tasa")).toDouble(), 17.25);
    EXPECT_EQ(ds.value(QStringLiteral("Cuenta")).toLongLong(), -2147483648LL);
    EXPECT_TRUE(ds.value(QStringLiteral("Activo")).toBool());
    // A condition compares in the same form.
    EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT Id FROM tTiposPrueba WHERE Fecha = ? AND Importe = ? AND Activo = ?"),
                          {QDate(2024, 2, 29), QVariant::fromValue(Money::fromRaw(15000)), true})
                  .toInt(),
              1);

    escribe(2, QStringLiteral("Importe"), 3.0); // a whole number of ten-thousandths
    escribe(3, QStringLiteral("Tasa"), 2);
    escribe(4, QStringLiteral("Fecha"), QVariant());
    escribe(5, QStringLiteral("Momento"), QStringLiteral("2000-02-29T00:00:00"));
    EXPECT_EQ(leido(2, QStringLiteral("Importe")).value<Money>(), Money::fromRaw(3));
    EXPECT_DOUBLE_EQ(leido(3, QStringLiteral("Tasa")).toDouble(), 2.0);
    EXPECT_TRUE(leido(4, QStringLiteral("Fecha")).isNull());
}

// The prepared statements of one connection as (SQL, how often that very statement ran):
// a statement prepared again starts counting anew.
QMap<QString, qint64> preparadas(const Database &db)
{
    QMap<QString, qint64> out;
    if (db.backend() == Backend::SQLite) {
        const QVariant handle = db.qt().driver()->handle();
        sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
        for (sqlite3_stmt *s = sqlite3_next_stmt(h, nullptr); s; s = sqlite3_next_stmt(h, s))
            out[QString::fromUtf8(sqlite3_sql(s))] += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_RUN, 0);
        return out;
    }
    // PostgreSQL counts no runs; a statement prepared again has a new preparation time.
    QSqlQuery q(db.qt());
    q.exec(QStringLiteral("SELECT statement, CAST(extract(epoch FROM prepare_time) * 1000000 AS BIGINT) FROM "
                          "pg_prepared_statements"));
    while (q.next()) {
        QString sql = q.value(0).toString();
        sql = sql.mid(sql.indexOf(QLatin1String(" AS ")) + 4);
        out[sql] = q.value(1).toLongLong();
    }
    return out;
}

// The connection keeps its statements prepared, those without values too, up to its bound;
// past it the one used longest ago goes, not every one.
TEST_F(GuardsTest, StatementCacheKeepsTheMostRecentlyUsed)
{
    const QString caliente = QStringLiteral("SELECT COUNT(*) FROM tTiposPrueba");
    const auto entrada = [&](const QMap<QString, qint64> &p) {
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            if (it.key() == caliente)
                return it.value();
        return qint64(-1);
    };
    m_db.scalar(caliente);
    const qint64 primera = entrada(preparadas(m_db));
    ASSERT_NE(primera, -1) << "a statement without values is prepared and kept";
    for (int i = 0; i < 600; ++i) {
        m_db.scalar(QStringLiteral("SELECT %1 FROM tTiposPrueba WHERE Id = ?").arg(i), {i});
        if (i % 50 == 0)
            m_db.scalar(caliente);
    }
    const QMap<QString, qint64> despues = preparadas(m_db);
    EXPECT_LE(despues.size(), 260);
    EXPECT_GE(despues.size(), 200);
    if (m_db.backend() == Backend::SQLite)
        EXPECT_EQ(entrada(despues), 1 + 12) << "prepared once, run each time";
    else
        EXPECT_EQ(entrada(despues), primera) << "never prepared again";
}

// A program that ends with its connections open ends cleanly.
TEST_F(GuardsTest, AProgramEndingWithConnectionsOpenExitsCleanly)
{
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/core_db_helper");
    ASSERT_TRUE(QFile::exists(helper));
    QProcess p;
    p.start(helper, QStringList{QStringLiteral("open")} + dbtest::specArguments(m_db.spec()));
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("1"));
}

} // namespace
