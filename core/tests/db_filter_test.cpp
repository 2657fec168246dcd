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

QStringList found(const Database &db, const TableDef &t, const Filter &f)
{
    QVariantList binds;
    const QString sql =
        QStringLiteral("SELECT Nombre FROM %1 WHERE %2 ORDER BY Id").arg(t.name, whereOf(db, t, f, binds));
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

class FilterTest : public dbtest::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        m_db.dropTable(m_t.name);
        m_db.createTable(m_t);
        Transaction tx(m_db);
        int n = 0;
        for (const char *nombre : {"Ñandú", "ñoño", "Nando", "ÉLITE", "élite", "Elite", "nube", "NUÑEZ", "núñez"})
            m_db.exec(QStringLiteral("INSERT INTO tNombresPrueba (NumEmp, Nombre, Clave) VALUES (1, ?, ?)"),
                      {QString::fromUtf8(nombre), QStringLiteral("C%1").arg(++n)});
        m_db.exec(QStringLiteral("INSERT INTO tNombresPrueba (NumEmp, Nombre) VALUES (2, ?)"), {QStringLiteral("ñu")});
        tx.commit();
    }
    const TableDef m_t = nombres();
};

TEST_F(FilterTest, CaseInsensitiveSearchesFoldÑAsOneApartFromN)
{
    const auto ci = CaseSensitivity::Insensitive;
    const Filter emp1 = Field(QStringLiteral("NumEmp")) == 1;
    struct Caso
    {
        Filter filtro;
        QStringList esperados;
    };
    const QList<Caso> casos{
        {emp1 && Filter::startsWith(QStringLiteral("Nombre"), QStringLiteral("Ñ"), ci), {"Ñandú", "ñoño"}},
        {emp1 && Filter::startsWith(QStringLiteral("Nombre"), QStringLiteral("n"), ci),
         {"Nando", "nube", "NUÑEZ", "núñez"}},
        {emp1 && Filter::startsWith(QStringLiteral("Nombre"), QStringLiteral("NÚ"), ci), {"núñez"}},
        {emp1 && Filter::equalsText(QStringLiteral("Nombre"), QStringLiteral("ÑOÑO"), ci), {"ñoño"}},
        {emp1 && Filter::equalsText(QStringLiteral("Nombre"), QStringLiteral("élite"), ci), {"ÉLITE", "élite"}},
        {emp1 && Filter::startsWith(QStringLiteral("Nombre"), QString(), ci),
         {"Ñandú", "ñoño", "Nando", "ÉLITE", "élite", "Elite", "nube", "NUÑEZ", "núñez"}},
    };
    for (const Caso &c : casos) {
        const QString plan = planOf(m_db, m_t, c.filtro);
        SCOPED_TRACE(plan.toStdString());
        EXPECT_EQ(found(m_db, m_t, c.filtro), c.esperados);
        EXPECT_TRUE(plan.contains(QStringLiteral("pornombre"), Qt::CaseInsensitive));
    }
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
