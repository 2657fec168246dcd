#include "core/db/batchinsert.h"

#include "core/db/dialect.h"

#include <algorithm>

namespace db {

namespace {

QString marcas(int n)
{
    QString s;
    s.reserve(n * 2);
    for (int i = 0; i < n; ++i) {
        if (i)
            s += u',';
        s += u'?';
    }
    return s;
}

} // namespace

int valuesPerStatement(const Database &db)
{
    // Both engines take tens of thousands, but Qt's SQLite driver looks each value's name up
    // through the whole list, so there a statement's cost grows with the square of its values
    // and a few hundred keep that small. PostgreSQL gets them as one text, and each statement
    // that joins them to a table may read the table once: thousands there.
    return db.backend() == Backend::SQLite ? 500 : 8000;
}

BatchInsert::BatchInsert(const Database &db, const QString &table, const QStringList &columns)
    : m_db(db), m_table(table), m_columnas(int(columns.size()))
{
    QStringList q;
    for (const QString &c : columns)
        q << db.dialect().quote(c);
    m_head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(db.dialect().quote(table), q.join(QStringLiteral(", ")));
    m_group = u'(' + marcas(m_columnas) + u')';
    m_porSentencia = std::max(1, valuesPerStatement(db) / std::max(1, m_columnas));
}

BatchInsert::~BatchInsert() = default;

QString BatchInsert::sql(int rows) const
{
    QString s = m_head;
    s.reserve(m_head.size() + rows * (m_group.size() + 1));
    for (int i = 0; i < rows; ++i) {
        if (i)
            s += u',';
        s += m_group;
    }
    return s;
}

void BatchInsert::add(const QVariantList &row)
{
    if (row.size() != m_columnas)
        throw DbError(DbErrorKind::Usage, QStringLiteral("%1 values for %2 columns").arg(row.size()).arg(m_columnas),
                      m_table);
    m_valores += row;
    if (++m_filas < m_porSentencia)
        return;
    if (!m_llena)
        m_llena = std::make_unique<Statement>(m_db, sql(m_porSentencia), m_table);
    m_llena->exec(m_valores);
    m_valores.clear();
    m_filas = 0;
}

void BatchInsert::finish()
{
    if (m_filas > 0)
        m_db.exec(sql(m_filas), m_valores, m_table);
    m_valores.clear();
    m_filas = 0;
}

QString valuesTable(int rows, const QStringList &types)
{
    QStringList primera;
    for (const QString &t : types)
        primera << QStringLiteral("CAST(? AS %1)").arg(t);
    QString s = QStringLiteral("(VALUES (") + primera.join(u',') + u')';
    const QString resto = QStringLiteral(",(") + marcas(int(types.size())) + u')';
    s.reserve(s.size() + rows * resto.size() + 1);
    for (int i = 1; i < rows; ++i)
        s += resto;
    return s + u')';
}

int inBatches(const Database &db, const QString &sql, const QVariantList &before, const QVariantList &keys,
              const QString &table)
{
    const int porSentencia = std::max(1, valuesPerStatement(db) - int(before.size()));
    int cambiadas = 0;
    for (qsizetype desde = 0; desde < keys.size(); desde += porSentencia) {
        const QVariantList parte = keys.mid(desde, porSentencia);
        cambiadas += db.exec(sql.arg(marcas(int(parte.size()))), before + parte, table);
    }
    return cambiadas;
}

} // namespace db
