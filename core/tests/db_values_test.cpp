// Values without a database: money, conversion of values to stored form, connection
// descriptions from the alias store, and the generated DDL.
#include "core/db/database.h"
#include "core/db/dialect.h"
#include "core/db/fieldtype.h"
#include "core/db/money.h"
#include "core/db/tabledef.h"
#include "dbtest.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace db;

// A raw value counts ten-thousandths, so "12.5" is 12.5 × 10000 = 125000. toString(2) sets a
// minimum of two decimals, not a limit: raw 5000 prints "0.50", while raw 1 prints all four as
// "0.0001". The two longest accepted texts are the ends of the qint64 range.
TEST(Money, ParsesAndFormatsExactly)
{
    struct Case
    {
        const char *text;
        // std::nullopt marks a text that parse must refuse.
        std::optional<qint64> raw;
        // It stays null for refused texts, because the loop leaves those before comparing it.
        const char *shown; // toString(2)
    };
    const Case cases[] = {
        {"0", 0, "0.00"},
        {"12", 120000, "12.00"},
        {"-12.5", -125000, "-12.50"},
        {"1234.5678", 12345678, "1234.5678"},
        {"0.0001", 1, "0.0001"},
        {".5", 5000, "0.50"},
        {"+3.10", 31000, "3.10"},
        {"922337203685477.5807", std::numeric_limits<qint64>::max(), "922337203685477.5807"},
        {"-922337203685477.5808", std::numeric_limits<qint64>::min(), "-922337203685477.5808"},
        {"922337203685477.5808", std::nullopt, nullptr}, // one past the top
        {"1.23456", std::nullopt, nullptr},              // a fifth decimal would be rounding
        {"1,000.00", std::nullopt, nullptr},
        {"1e3", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
        {"-", std::nullopt, nullptr},
        {".", std::nullopt, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto m = Money::parse(QString::fromLatin1(c.text));
        // This has to be an ASSERT: with only one side holding a value, the lines below would
        // dereference an empty optional.
        ASSERT_EQ(m.has_value(), c.raw.has_value());
        if (!m)
            continue;
        EXPECT_EQ(m->raw(), *c.raw);
        EXPECT_EQ(m->toString(2).toStdString(), c.shown);
    }
}

TEST(Money, ArithmeticIsExactAndRefusesOverflow)
{
    const Money a = *Money::parse(u"0.1");
    const Money b = *Money::parse(u"0.2");
    EXPECT_EQ(a + b, *Money::parse(u"0.3")); // what a double gets wrong
    // In raw units this is 1000 × 3 - 2000 = 1000, that is 0.1 with no rounding left over.
    EXPECT_EQ((a * 3 - b).raw(), 1000);
    EXPECT_EQ(Money::fromUnits(-7).toString(0), "-7");
    EXPECT_THROW(Money::fromRaw(std::numeric_limits<qint64>::max()) + Money::fromRaw(1), std::overflow_error);
    // The lowest qint64 has no positive counterpart, since the range ends one lower above zero, so
    // even a plain negation can overflow.
    EXPECT_THROW(-Money::fromRaw(std::numeric_limits<qint64>::min()), std::overflow_error);
    // The number of units fits in a qint64 by itself; scaling it by 10000 takes it to about ten
    // times the maximum, so the overflow has to be caught in the multiplication.
    EXPECT_THROW(Money::fromUnits(std::numeric_limits<qint64>::max() / 1000), std::overflow_error);
}

// toStorage either gives the form that goes to the database or throws a DbError. It does not
// convert between loosely related types: the text "12" is no Integer and the number 12 is no Text,
// though a whole number is taken for a Double.
TEST(FieldValues, StorageRefusesWrongTypesRangesAndLengthsNamingTheField)
{
    struct Case
    {
        ColumnDef column;
        QVariant value;
        QVariant stored; // invalid QVariant: refused
    };
    // The numeric cases sit on the edges: 2147483647 is the last Integer and 2147483648 is
    // refused, -32768 is the lowest SmallInt, and 256 is one past a Byte. Date texts must be in
    // year-month-day form and name a real day, so 29 February passes for 2024 and fails for 2023.
    const Case cases[] = {
        {ColumnDef::text("Tipo", 1), QString("C"), QString("C")},
        {ColumnDef::text("Tipo", 1), QString("CV"), {}},
        {ColumnDef::text("Nombre", 3), QString("Ñoñ"), QString("Ñoñ")}, // characters, not bytes
        {ColumnDef::text("Nombre", 3), 12, {}},
        {ColumnDef::of("Folio", FieldType::Integer), 2147483647, qint64(2147483647)},
        {ColumnDef::of("Folio", FieldType::Integer), qint64(2147483648LL), {}},
        {ColumnDef::of("Folio", FieldType::Integer), QString("12"), {}},
        {ColumnDef::of("Folio", FieldType::Integer), 1.5, {}},
        {ColumnDef::of("Nivel", FieldType::Byte), 256, {}},
        {ColumnDef::of("Nivel", FieldType::SmallInt), -32768, qint64(-32768)},
        {ColumnDef::of("Cantidad", FieldType::Currency), QVariant::fromValue(Money::fromRaw(15)), qint64(15)},
        {ColumnDef::of("Cantidad", FieldType::Currency), 1.5, {}}, // a double is not an amount
        {ColumnDef::of("Cotizacion", FieldType::Double), 17, 17.0},
        {ColumnDef::of("Fecha", FieldType::Date), QDate(2024, 2, 29), QString("2024-02-29")},
        {ColumnDef::of("Fecha", FieldType::Date), QString("2024-02-29"), QString("2024-02-29")},
        {ColumnDef::of("Fecha", FieldType::Date), QString("29/02/2024"), {}},
        {ColumnDef::of("Fecha", FieldType::Date), QString("2023-02-29"), {}},
        {ColumnDef::of("Hora", FieldType::Time), QTime(9, 5, 7), QString("09:05:07")},
        {ColumnDef::of("Alta", FieldType::DateTime), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)),
         QString("2024-01-02T03:04:05")},
        {ColumnDef::of("Cancelado", FieldType::Boolean), true, qint64(1)},
        {ColumnDef::of("Cancelado", FieldType::Boolean), 2, {}},
        {ColumnDef::of("Foto", FieldType::Binary), QByteArray("\x00\x01", 2), QByteArray("\x00\x01", 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.column.name + " <- " + c.value.toString()).toStdString());
        if (c.stored.isValid()) {
            EXPECT_EQ(toStorage(c.column, c.value, "tX"), c.stored);
            continue;
        }
        try {
            // A refusal leaves through the handler, so the next statement is reached just when the
            // value was accepted. ADD_FAILURE records that and lets the remaining cases run.
            toStorage(c.column, c.value, "tX");
            ADD_FAILURE() << "accepted";
        } catch (const DbError &e) {
            // The error must carry the column and the table as data, and the column also in the
            // text a user would read.
            EXPECT_EQ(e.kind(), DbErrorKind::InvalidValue);
            EXPECT_EQ(e.field(), c.column.name);
            EXPECT_EQ(e.table(), "tX");
            EXPECT_TRUE(e.message().contains(c.column.name));
        }
    }
    // A null has no type or length to check and is stored as null.
    EXPECT_TRUE(toStorage(ColumnDef::text("Tipo", 1), QVariant()).isNull());
}

// Reading is lenient where writing is strict: a stored text that is no real day comes back as an
// invalid date instead of an exception. The form is exact too, so a one-digit month, slashes or a
// trailing time also give no date.
TEST(FieldValues, StoredDatesReadBackOnlyWhenTheyAreRealDays)
{
    const struct
    {
        const char *stored;
        QDate date;
    } cases[] = {{"2024-03-05", QDate(2024, 3, 5)},
                 {"2024-02-29", QDate(2024, 2, 29)},
                 {"2023-02-29", QDate()},
                 {"2024-13-01", QDate()},
                 {"2024-00-10", QDate()},
                 {"0000-01-01", QDate()},
                 {"2024-3-05", QDate()},
                 {"2024-03-0a", QDate()},
                 {"2024/03/05", QDate()},
                 {"2024-03-05T10:00:00", QDate()},
                 {"", QDate()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const QVariant read = fromStorage(FieldType::Date, QString::fromLatin1(c.stored));
        EXPECT_EQ(read.toDate(), c.date);
        EXPECT_EQ(read.toDate().isValid(), c.date.isValid());
    }
}

TEST(ConnectionSpec, ReadsTheAliasValue)
{
    const ConnectionSpec file = ConnectionSpec::fromAlias("/datos/DataBase/Tavrin.db");
    EXPECT_EQ(file.backend, Backend::SQLite);
    EXPECT_EQ(file.path, "/datos/DataBase/Tavrin.db");
    // An alias names a database that should exist already, so a wrong path must not create an
    // empty one.
    EXPECT_FALSE(file.createIfMissing);

    const ConnectionSpec pg = ConnectionSpec::fromAlias("postgresql://cajas@servidor.local:5433/tavrin", "s3creta");
    EXPECT_EQ(pg.backend, Backend::PostgreSQL);
    EXPECT_EQ(pg.host, "servidor.local");
    EXPECT_EQ(pg.port, 5433);
    EXPECT_EQ(pg.user, "cajas");
    EXPECT_EQ(pg.database, "tavrin");
    EXPECT_EQ(pg.password, "s3creta");
    EXPECT_FALSE(pg.describe().contains("s3creta"));
    // Without a port in the address, PostgreSQL's usual 5432 is taken.
    EXPECT_EQ(ConnectionSpec::fromAlias("postgresql://u@h/db").port, 5432);

    // In order: a password inside the address, no database, no host, and an empty alias.
    for (const char *bad : {"postgresql://u:clave@h/db", "postgresql://u@h", "postgresql:///db", ""}) {
        SCOPED_TRACE(bad);
        try {
            ConnectionSpec::fromAlias(bad, {}, names::Main);
            ADD_FAILURE() << "accepted";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbErrorKind::CannotOpen);
            // The third argument of fromAlias is the connection's name, and it comes back in the
            // error's table field.
            EXPECT_EQ(e.table(), names::Main);
            // The refused text itself holds a password, so the message must not quote it.
            EXPECT_FALSE(e.message().contains("clave"));
        }
    }
}

TEST(TableDefinition, RefusesFaultyDefinitions)
{
    // Each call builds a fresh definition, so the fault added for one case does not carry over to
    // the next.
    auto base = [] { return TableDef("tUno").add("Id", FieldType::Integer, 0, true).key({"Id"}); };
    const TableDef faulty[] = {
        TableDef("tSinLlave").add("Id", FieldType::Integer),
        base().add("Nombre", FieldType::Text), // text without size
        base().add("id", FieldType::Integer),  // same name, other case
        base().add("Mal Nombre", FieldType::Integer),
        base().index("Ix", {"NoExiste"}),
        TableDef("tAuto").add("Id", FieldType::AutoNumber).add("B", FieldType::Integer).key({"B"}),
        base().add(ColumnDef::text("T", 2).setDefault(QString("largo"))),
        TableDef("t; DROP TABLE x").add("Id", FieldType::Integer).key({"Id"}),
    };
    for (const TableDef &t : faulty) {
        SCOPED_TRACE(t.name.toStdString());
        // The builder calls above accept the faults without complaint; validate is what reports
        // them. The default "largo", for instance, has five characters in a column of two.
        EXPECT_THROW(t.validate(), DbError);
    }
    EXPECT_NO_THROW(dbtest::movtos().validate());
}

// One definition goes through both dialects. The result is a list of statements: the table first,
// then its indexes in the order they were declared, so [1] is NombreKey and [2] is FechaKey.
TEST(TableDefinition, GeneratesDdlForEachBackend)
{
    const TableDef t = TableDef("tCaja")
                           .add("Id", FieldType::AutoNumber)
                           .add(ColumnDef::text("Nombre", 30).setRequired().setDefault(QString("O'Hara")))
                           .add(ColumnDef::of("Activo", FieldType::Boolean).setDefault(true))
                           .add("Saldo", FieldType::Currency)
                           .add(ColumnDef::of("Fecha", FieldType::Date).setDefaultToday())
                           .key({"Id"})
                           .unique("NombreKey", {"Nombre"})
                           .index("FechaKey", {"Fecha"});
    const QStringList lite = dialectFor(Backend::SQLite).createTableSql(t);
    ASSERT_EQ(lite.size(), 3);
    EXPECT_TRUE(lite[0].contains("\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT"));
    EXPECT_TRUE(lite[0].contains("DEFAULT 'O''Hara'"));
    // SQLite does not enforce a declared text length, so the limit has to be a CHECK; PostgreSQL
    // has it in VARCHAR(30).
    EXPECT_TRUE(lite[0].contains("CHECK (length(\"Nombre\") <= 30)"));
    EXPECT_TRUE(lite[0].contains("AND \"Activo\" IN (0, 1))"));
    // SQLite keeps index names unique across the whole database, so the table's name goes in front
    // to let two tables each have a NombreKey.
    EXPECT_TRUE(lite[1].startsWith("CREATE UNIQUE INDEX \"tCaja_NombreKey\""));

    const QStringList pg = dialectFor(Backend::PostgreSQL).createTableSql(t);
    ASSERT_EQ(pg.size(), 3);
    // The PostgreSQL dialect writes names in lower case inside the quotes, where the SQLite one
    // keeps them as defined.
    EXPECT_TRUE(pg[0].contains("\"id\" INTEGER GENERATED BY DEFAULT AS IDENTITY"));
    EXPECT_TRUE(pg[0].contains("\"nombre\" VARCHAR(30) NOT NULL DEFAULT 'O''Hara'"));
    // Currency is stored as its raw whole number, so no decimal type is needed.
    EXPECT_TRUE(pg[0].contains("\"saldo\" BIGINT"));
    EXPECT_TRUE(pg[0].contains("PRIMARY KEY (\"id\")"));
    // A nullable index column sorts nulls first, as the datasets read it.
    EXPECT_TRUE(pg[2].contains("(\"fecha\" NULLS FIRST)"));
}
