#pragma once
// What the benchmarks that fill a database by statements share: a headless dialog service that
// says yes to every question, and the SQL that numbers rows and dates them on either engine.

#include "common/dialogservice.h"
#include "core/db/database.h"

#include <optional>

// A dialog service that shows nothing and says yes to every question.
class SinDialogos : public DialogService
{
public:
    void mensaje(const QString &, TipoMensaje) override {}
    bool confirma(const QString &) override { return true; }
    int pregunta(const QString &, const QStringList &) override { return 0; }
    std::optional<QString> pideTexto(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
};

// "WITH ... s(i)": the numbers 0 to n - 1 as the rows of s, for an INSERT ... SELECT ... FROM s.
inline QString serie(const db::Database &db, int n)
{
    return db.backend() == db::Backend::SQLite
               ? QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < %1) ")
                     .arg(n - 1)
               : QStringLiteral("WITH s(i) AS (SELECT generate_series(0, %1)) ").arg(n - 1);
}

// The SQL of the date `dias` (an expression) days before `base`, as "yyyy-MM-dd".
inline QString diaAntes(const db::Database &db, const QString &base, const QString &dias)
{
    return db.backend() == db::Backend::SQLite
               ? QStringLiteral("date('%1', '-' || (%2) || ' days')").arg(base, dias)
               : QStringLiteral("to_char(date '%1' - (%2)::int, 'YYYY-MM-DD')").arg(base, dias);
}
