#pragma once
// What the data module's routines share in their statements: quoted names, bound values,
// table definitions and whole cents.

#include "core/datamain.h"
#include "core/db/database.h"
#include "core/db/fieldtype.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"

#include <QSqlQuery>
#include <cmath>

namespace datamain_p {

// Statements name tables and columns through the dialect, never as plain text of a value.
class Sql
{
public:
    explicit Sql(const db::Database &db) : m_d(db.dialect()) {}
    QString operator()(const QString &name) const { return m_d.quote(name); }
    // "a", "b", "c" for a select or insert list.
    QString lista(const QStringList &names) const
    {
        QStringList q;
        for (const QString &n : names)
            q << m_d.quote(n);
        return q.join(QStringLiteral(", "));
    }

    // "INSERT INTO t (a, b) VALUES (?, ?)" for every column named.
    QString insercion(const QString &tabla, const QStringList &columnas) const
    {
        QStringList marcas;
        for (qsizetype i = 0; i < columnas.size(); ++i)
            marcas << QStringLiteral("?");
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(m_d.quote(tabla), lista(columnas), marcas.join(QStringLiteral(", ")));
    }

private:
    const db::Dialect &m_d;
};

inline QVariant v(const QVariant &value)
{
    return db::toStorageUntyped(value);
}

// A column of a row read by forEach, in its natural type.
inline QVariant campo(const QSqlQuery &q, int i, db::FieldType tipo)
{
    return db::fromStorage(tipo, q.value(i));
}

// Amounts are rounded to cents with the house's rule and then added up in whole cents, so
// a long sum carries no binary drift.
inline qint64 centavos(double valor)
{
    return std::llround(DataMain::Redondea(2, valor) * 100.0);
}
inline double pesosDeCentavos(qint64 c)
{
    return static_cast<double>(c) / 100.0;
}

// A key of section Control of the shared settings file, read from the file as it stands
// (for the keys read at the moment of use rather than kept loaded).
QString ajustePravedb(const TdmMain &dm, const QString &clave, const QString &omision = {});

// Exclusive use of a shared work table for one routine's run: kept when the caller already
// holds it, else taken now and let go at the end.
class UsoTemporal
{
public:
    UsoTemporal(TdmMain &dm, const QString &tabla) : m_dm(dm), m_tabla(tabla)
    {
        m_yaLaTenia = dm.TieneTablaTrabajo(tabla);
        m_ok = m_yaLaTenia || dm.TomaTablaTrabajo(tabla);
    }
    ~UsoTemporal()
    {
        if (m_ok && !m_yaLaTenia)
            m_dm.LiberaTablaTrabajo(m_tabla);
    }
    UsoTemporal(const UsoTemporal &) = delete;
    UsoTemporal &operator=(const UsoTemporal &) = delete;
    bool ok() const { return m_ok; }

private:
    TdmMain &m_dm;
    QString m_tabla;
    bool m_yaLaTenia = false;
    bool m_ok = false;
};

// The daily builders' start: false (told to the user) when another computer holds the work
// table; an own one is emptied when asked.
bool tomaYVaciaTemporal(const UsoTemporal &uso, const db::Database &db, const QString &tabla, bool vaciar);

} // namespace datamain_p
