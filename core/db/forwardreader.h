#pragma once
// A query read forward once, row by row, its values taken one at a time without a QVariant
// each: on SQLite straight from the engine, elsewhere through a Statement. For the routines
// that read hundreds of thousands of rows of a work table (the exports), where building a
// QVariant and a UTF-16 copy of every value costs more than the rest of the work. Values come
// as stored (dates and times as ISO text, yes/no as 0/1); parameters are bound as Database::exec
// binds them. Failures throw DbError.

#include "core/db/database.h"

#include <QByteArrayView>
#include <memory>

namespace db {

class ForwardReader
{
public:
    ForwardReader(const Database &db, const QString &sql, const QVariantList &params = {}, const QString &table = {});
    ~ForwardReader();
    ForwardReader(const ForwardReader &) = delete;
    ForwardReader &operator=(const ForwardReader &) = delete;

    // The next row; false after the last.
    bool next();
    bool isNull(int column) const;
    // 0 for a null, as QVariant's conversions give.
    qint64 toInt64(int column) const;
    double toDouble(int column) const;
    // The text in UTF-8, valid until the next row; empty for a null.
    QByteArrayView utf8(int column) const;
    QString text(int column) const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace db
