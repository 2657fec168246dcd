// Text filters and the indexes made for them: case-insensitive equality and prefixes read
// an index on the folded column, prefixes are ranges, and the folding keeps "Ñ" and "ñ"
// together and apart from "N" on both backends.

#include "core/db/filter.h"
#include "core/db/tableinfo.h"
#include "core/db/transaction.h"
#include "core/schema/definiciones.h"
#include "dbtest.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace db;

namespace {

TableDef nombres()
{
    return TableDef(QStringLiteral("tNombresPrueba"))
        .add(QStringLiteral("Id"), FieldType::AutoNumber)
        .add(QStringLiteral("NumEmp"), FieldType::SmallInt, 0, true)
        .add(QStringLiteral("Nombre"), FieldType::Text, 40)
        .add(QStringLiteral("Clave"), FieldType::Text, 8)
        .key({QStringLiteral("Id")})
        .index(QStringLiteral("PorNombre"), {QStringLiteral("NumEmp"), QStringLiteral("lower(Nombre)")})
        .index(QStringLiteral("PorClave"), {QStringLiteral("Clave")});
}

// The filter's condition as SQL over the test table, and its bound values.
QString whereOf(const Database &db, const TableDef &t, const Filter &f, QVariantList &binds)
{
    const Dialect &d = db.dialect();
    return f.toSql(
        d,
        [&](const QString &field, QString &quoted) {
            const ColumnDef &c = t.column(field);
            quoted = d.quote(c.name);
            return &c;
        },
        binds, t.name);
}

// The values of `column` in the rows the filter lets through, in the order they were written.
QStringList found(const Database &db, const TableDef &t, const Filter &f, const QString &column)
{
    QVariantList binds;
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY Id").arg(column, t.name, whereOf(db, t, f, binds));
    QStringList out;
    db.forEach(sql, binds, [&](const QSqlQuery &q) { out << q.value(0).toString(); });
    return out;
}

// The query plan of the filter, with the values written in (PostgreSQL prepares no
// EXPLAIN) and PostgreSQL told not to read the table whole where an index can serve.
QString planOf(const Database &db, const TableDef &t, const Filter &f)
{
    QVariantList binds;
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2").arg(t.name, whereOf(db, t, f, binds));
    for (const QVariant &v : binds) {
        QString literal = v.toString();
        literal =
            v.typeId() == QMetaType::QString ? u'\'' + literal.replace(u'\'', QLatin1String("''")) + u'\'' : literal;
        sql.replace(sql.indexOf(u'?'), 1, literal);
    }
    const bool sqlite = db.backend() == Backend::SQLite;
    if (!sqlite)
        db.exec(QStringLiteral("SET enable_seqscan = off"));
    QStringList plan;
    db.forEach((sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + sql, {},
               [&](const QSqlQuery &q) { plan << q.value(q.record().count() - 1).toString(); });
    if (!sqlite)
        db.exec(QStringLiteral("RESET enable_seqscan"));
    return plan.join(QStringLiteral(" | "));
}

TEST(FoldedIndex, TableFilesDeclareFoldedColumnsOnTextOnly)
{
    const auto bases = esquema::leeDefiniciones({{QStringLiteral("a.tbl"), QByteArrayLiteral(R"(
database dbMain
table tUno
column NumEmp smallint required
column Nombre text(20)
key NumEmp
index PorNombre NumEmp lower(Nombre)
end
)")}});
    const IndexDef &ix = bases.at(0).tablas.at(0).indexes.at(0);
    EXPECT_EQ(ix.columns, (QStringList{QStringLiteral("NumEmp"), QStringLiteral("Nombre")}));
    EXPECT_FALSE(ix.isFolded(0));
    EXPECT_TRUE(ix.isFolded(1));

    EXPECT_THROW(TableDef(nombres()).index(QStringLiteral("Mal"), {QStringLiteral("lower(NumEmp)")}).validate(),
                 DbError);
    EXPECT_THROW(TableDef(nombres()).index(QStringLiteral("Mal"), {QStringLiteral("lower(Otra)")}).validate(), DbError);

    const QStringList lite = dialectFor(Backend::SQLite).createIndexesSql(nombres());
    EXPECT_TRUE(lite[0].endsWith(QStringLiteral("(\"NumEmp\", tv_lower(\"Nombre\"))"))) << lite[0].toStdString();
    const QStringList pg = dialectFor(Backend::PostgreSQL).createIndexesSql(nombres());
    EXPECT_TRUE(pg[0].endsWith(QStringLiteral("(\"numemp\", (lower(\"nombre\") COLLATE \"C\") NULLS FIRST)")))
        << pg[0].toStdString();
}

// The test table with names that differ by case, accents and Ñ, and keys that a range
// in a language's order would mix up with their capitals ("ab" between "A" and "B").
void llena(const Database &db, const TableDef &t)
{
    db.dropTable(t.name);
    db.createTable(t);
    Transaction tx(db);
    const QStringList nombres{"Ñandú", "ñoño", "Nando", "ÉLITE", "élite", "Elite", "nube", "NUÑEZ", "núñez"};
    const QStringList claves{"Ab", "ab", "B", "A-1", "A.1", "a", "C1", "C10", "C2"};
    for (qsizetype i = 0; i < nombres.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO tNombresPrueba (NumEmp, Nombre, Clave) VALUES (1, ?, ?)"),
                {nombres[i], claves[i]});
    db.exec(QStringLiteral("INSERT INTO tNombresPrueba (NumEmp, Nombre) VALUES (2, ?)"), {QStringLiteral("ñu")});
    tx.commit();
}

// Every search finds what it should; `indexado` says whether the plan must read an index
// for the case-sensitive prefixes too (not where the database sorts text by language).
void revisaBusquedas(const Database &db, const TableDef &t, bool indexado)
{
    const auto ci = CaseSensitivity::Insensitive;
    const auto cs = CaseSensitivity::Sensitive;
    const Filter emp1 = Field(QStringLiteral("NumEmp")) == 1;
    const QString nombre = QStringLiteral("Nombre");
    const QString clave = QStringLiteral("Clave");
    struct Caso
    {
        Filter filtro;
        QStringList esperados;
        QString indice;
    };
    // Where the plan cannot read the key's index the rows are still exactly these.
    const QString porClave = indexado ? QStringLiteral("PorClave") : QStringLiteral("-");
    const QStringList todos{"Ñandú", "ñoño", "Nando", "ÉLITE", "élite", "Elite", "nube", "NUÑEZ", "núñez"};
    const QList<Caso> casos{
        {emp1 && Filter::startsWith(nombre, QStringLiteral("Ñ"), ci), {"Ñandú", "ñoño"}, "PorNombre"},
        {emp1 && Filter::startsWith(nombre, QStringLiteral("n"), ci), {"Nando", "nube", "NUÑEZ", "núñez"}, "PorNombre"},
        {emp1 && Filter::startsWith(nombre, QStringLiteral("NÚ"), ci), {"núñez"}, "PorNombre"},
        {emp1 && Filter::equalsText(nombre, QStringLiteral("ÑOÑO"), ci), {"ñoño"}, "PorNombre"},
        {emp1 && Filter::equalsText(nombre, QStringLiteral("élite"), ci), {"ÉLITE", "élite"}, "PorNombre"},
        {emp1 && Filter::startsWith(nombre, QString(), ci), todos, "PorNombre"},
        {Filter::startsWith(clave, QStringLiteral("A"), cs), {"Ab", "A-1", "A.1"}, porClave},
        {Filter::startsWith(clave, QStringLiteral("A-"), cs), {"A-1"}, porClave},
        {Filter::startsWith(clave, QStringLiteral("C1"), cs), {"C1", "C10"}, porClave},
        {Filter::equalsText(clave, QStringLiteral("ab"), cs), {"ab"}, "PorClave"},
    };
    for (const Caso &c : casos) {
        const QString plan = planOf(db, t, c.filtro);
        SCOPED_TRACE(plan.toStdString());
        EXPECT_EQ(found(db, t, c.filtro, c.indice == QLatin1String("PorNombre") ? nombre : clave), c.esperados);
        if (c.indice != QLatin1String("-")) {
            EXPECT_TRUE(plan.contains(c.indice, Qt::CaseInsensitive));
        }
    }
}

class FilterTest : public dbtest::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!IsSkipped())
            llena(m_db, m_t);
    }
    const TableDef m_t = nombres();
};

TEST_F(FilterTest, TextSearchesFoldÑAsOneApartFromNAndReadTheirIndexes)
{
    revisaBusquedas(m_db, m_t, true);
}

// A server whose databases sort text by a language's rules: the searches still find
// exactly what they should, and the case-insensitive ones still read their index.
TEST_F(FilterTest, ADatabaseSortingByLanguageFindsTheSameRows)
{
    if (m_db.backend() != Backend::PostgreSQL)
        GTEST_SKIP() << "SQLite always compares text by code point";
    const QString nombre = m_db.spec().database + QStringLiteral("_idioma");
    m_db.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'es-MX' "
                             "LOCALE 'C.UTF-8'")
                  .arg(nombre));
    {
        ConnectionSpec spec = m_db.spec();
        spec.database = nombre;
        const Database idioma = Database::open(QStringLiteral("dbIdioma"), spec);
        EXPECT_EQ(idioma.dialect().codePointSql(QStringLiteral("x")), QStringLiteral("(x COLLATE \"C\")"));
        llena(idioma, m_t);
        revisaBusquedas(idioma, m_t, false);
        Database::close(QStringLiteral("dbIdioma"));
    }
    m_db.exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(nombre));
}

TEST_F(FilterTest, TheFoldedIndexReadsBackAsDeclared)
{
    const auto real = describeTable(m_db, m_t.name);
    ASSERT_TRUE(real.has_value());
    const std::optional<IndexDef> ix = real->findIndex(QStringLiteral("PorNombre"));
    ASSERT_TRUE(ix.has_value());
    EXPECT_EQ(ix->spelled().join(u',').toLower(), QStringLiteral("numemp,lower(nombre)"));
}

} // namespace
