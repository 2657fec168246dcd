#pragma once
// Row filters built from expressions whose values are always bound parameters. A filter
// names fields, never SQL: each name is checked against the table's definition (or the
// query's columns) when the filter is rendered, and there is deliberately no way to add
// a piece of SQL text. `Field("Tipo") == "C" && Field("NumEmp") == 1` reads like the old
// filter strings without their danger.

#include "core/db/dialect.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace db {

// The least text after every text that starts with `prefix`, in code point order (the
// prefix with its last character raised by one); nothing when no text sorts after them all.
// A prefix search is the range from the prefix up to, not including, this.
std::optional<QString> prefixEnd(const QString &prefix);

enum class CaseSensitivity { Sensitive, Insensitive };

class Filter
{
public:
    Filter() = default; // no condition: every row

    static Filter eq(const QString &field, const QVariant &value); // a null value means IS NULL
    static Filter ne(const QString &field, const QVariant &value); // a null value means IS NOT NULL
    static Filter lt(const QString &field, const QVariant &value);
    static Filter le(const QString &field, const QVariant &value);
    static Filter gt(const QString &field, const QVariant &value);
    static Filter ge(const QString &field, const QVariant &value);
    static Filter between(const QString &field, const QVariant &low, const QVariant &high);
    static Filter in(const QString &field, const QVariantList &values);
    static Filter isNull(const QString &field);
    static Filter notNull(const QString &field);
    // Text comparisons; case-insensitive ones fold non-ASCII letters too (Ñ, Á).
    static Filter equalsText(const QString &field, const QString &text, CaseSensitivity cs);
    static Filter startsWith(const QString &field, const QString &prefix,
                             CaseSensitivity cs = CaseSensitivity::Sensitive);
    static Filter contains(const QString &field, const QString &text, CaseSensitivity cs = CaseSensitivity::Sensitive);

    Filter operator&&(const Filter &other) const;
    Filter operator||(const Filter &other) const;
    Filter operator!() const;
    Filter &operator&=(const Filter &other) { return *this = *this && other; }

    bool isEmpty() const { return !m_node; }

    // Checks a field name and gives its definition (nullptr when the column has no known
    // type, as in a query) and its spelling in SQL. Throws DbError(Usage) for an unknown name.
    using Resolver = std::function<const ColumnDef *(const QString &field, QString &quotedColumn)>;

    // The condition as SQL with `?` placeholders; the values go to `binds` in order.
    QString toSql(const Dialect &dialect, const Resolver &resolve, QVariantList &binds,
                  const QString &table = {}) const;

    struct Node;

private:
    explicit Filter(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}
    std::shared_ptr<const Node> m_node;
};

// A field of a filter: Field("Fecha") >= QDate(2024, 1, 1).
class Field
{
public:
    explicit Field(QString name) : m_name(std::move(name)) {}
    Filter operator==(const QVariant &v) const { return Filter::eq(m_name, v); }
    Filter operator!=(const QVariant &v) const { return Filter::ne(m_name, v); }
    Filter operator<(const QVariant &v) const { return Filter::lt(m_name, v); }
    Filter operator<=(const QVariant &v) const { return Filter::le(m_name, v); }
    Filter operator>(const QVariant &v) const { return Filter::gt(m_name, v); }
    Filter operator>=(const QVariant &v) const { return Filter::ge(m_name, v); }
    Filter isNull() const { return Filter::isNull(m_name); }
    Filter notNull() const { return Filter::notNull(m_name); }
    Filter in(const QVariantList &values) const { return Filter::in(m_name, values); }

private:
    QString m_name;
};

// Escapes a text for a LIKE pattern with ESCAPE '\'.
QString escapeLike(const QString &text);

} // namespace db
