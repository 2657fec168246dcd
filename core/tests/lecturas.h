#pragma once
// What the statements of one connection read, from a moment on, for the tests that check
// a routine or a window's search reads through an index (or does not read a table at all):
// on SQLite the plan of every statement it ran, with its values; on PostgreSQL the
// server's own count of the scans of every table and index.

#include "core/db/database.h"

#include <QHash>
#include <QStringList>

namespace dbtest {

class Lecturas
{
public:
    explicit Lecturas(const db::Database &db);
    ~Lecturas();
    Lecturas(const Lecturas &) = delete;
    Lecturas &operator=(const Lecturas &) = delete;

    // Whether a statement since the start read the table through that index of its
    // definition (SQLite: a plan searches it; PostgreSQL: it was scanned).
    bool leyoIndice(const QString &tabla, const QString &indice);
    // How often statements since the start read the table, in any way (SQLite: the
    // statements whose plan reads it; PostgreSQL: the scans of it and its indexes).
    qint64 lecturasDe(const QString &tabla);
    // For a failure's message: the plans read (SQLite) or the scans counted (PostgreSQL).
    QString detalle() const { return m_detalle; }

private:
    void termina();
    QHash<QString, qint64> escaneos() const;
    QStringList planesDe(const QString &tabla);

    db::Database m_db;
    QStringList m_sentencias;
    QHash<QString, qint64> m_inicio;
    bool m_observando = true;
    QString m_detalle;
};

} // namespace dbtest
