#pragma once
// What the benchmarks that fill a database by statements share: a headless dialog service that
// says yes to every question, and the SQL that numbers rows and dates them on either engine.

#include "common/dialogservice.h"
#include "core/db/database.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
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

// The branch of the day-close benchmarks: company 1, open since 2 January 2020 and last closed on
// Monday 4 March 2024, Saturdays and Sundays not worked, with pesos, the dollar, the euro, the
// pound and the yen.
inline void casaDelCierre(const db::Database &db)
{
    db.exec("INSERT INTO tEmpresa (NumEmp, Empresa, FecIniOps, UltCierre, AntCierre, DiasSemNo) VALUES (1, 'Casa "
            "de Cambio', '2020-01-02', '2024-03-04', '2024-03-01', '1000001')");
    db.exec("DELETE FROM tDivisas");
    db.exec("INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo, ClaveInterna, Pagare, Bancos, Modulo, Activa) "
            "VALUES (0, 'Moneda Nacional', '1001', 'MN', 0, 0, 0, 1), (1, 'DOLAR', '1000', 'USD', 0, 0, 0, 1), "
            "(2, 'EURO', '1002', 'EUR', 0, 0, 0, 1), (7, 'LIBRA', '1000', 'GBP', 0, 0, 0, 1), "
            "(9, 'YEN', '1000', 'JPY', 0, 0, 0, 1)");
}

// Prints the plan of `sql`; false when it reads one of `tablas` (names joined by "|") whole, or
// on SQLite by the company alone, which in a one-company database is the whole table as well.
inline bool planSinRecorrer(const db::Database &db, const QString &etiqueta, const QString &sql, const QString &tablas)
{
    QStringList pasos;
    db.forEach((db.backend() == db::Backend::SQLite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + sql, {},
               [&](const QSqlQuery &q) { pasos << q.value(q.record().count() - 1).toString().simplified(); });
    const QString texto = pasos.join(" | ");
    const QString patron =
        db.backend() == db::Backend::SQLite
            ? QStringLiteral("SCAN (%1)\\b(?! USING)|(%1) USING (COVERING )?INDEX \\w+ \\(NumEmp=\\?\\)").arg(tablas)
            : QStringLiteral("Seq Scan on (%1)\\b").arg(tablas.toLower());
    const bool recorre = QRegularExpression(patron, QRegularExpression::CaseInsensitiveOption).match(texto).hasMatch();
    std::printf("  plan %s: %s%s\n", qPrintable(etiqueta), qPrintable(texto), recorre ? "  <- SCANS THE TABLE" : "");
    return !recorre;
}
