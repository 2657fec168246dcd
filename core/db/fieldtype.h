#pragma once
// Column types of the databases and the conversion of values between what the code
// handles (QString, qint64, double, Money, QDate, QTime, QDateTime, bool, QByteArray) and
// what is stored (integers, reals, ISO texts, bytes), the same on every backend.

#include "core/db/money.h"

#include <QString>
#include <QVariant>

namespace db {

enum class FieldType {
    Boolean,    // 0/1
    Byte,       // 0..255
    SmallInt,   // 16-bit
    Integer,    // 32-bit
    AutoNumber, // 32-bit identity drawn by the database
    Double,
    Currency, // Money, stored as an integer of ten-thousandths
    Date,     // "yyyy-MM-dd"
    Time,     // "HH:mm:ss"
    DateTime, // "yyyy-MM-ddTHH:mm:ss"
    Text,     // at most `size` characters
    Memo,
    Binary
};

QString typeName(FieldType type);

inline constexpr const char *DateFormat = "yyyy-MM-dd";
inline constexpr const char *TimeFormat = "HH:mm:ss";
inline constexpr const char *DateTimeFormat = "yyyy-MM-ddTHH:mm:ss";

struct ColumnDef;

// A value given by the code made ready for binding to a column. A null QVariant stays
// NULL. Throws DbError(InvalidValue) naming the column when the value has the wrong
// type, is out of the column's range, or is longer than a text column's size.
// A filter compares with values of any length, so `checkSize` false skips the size check.
QVariant toStorage(const ColumnDef &column, const QVariant &value, const QString &table = {}, bool checkSize = true);

// A value of unknown column (a query's result or a filter on a query) made ready for
// binding from its own C++ type.
QVariant toStorageUntyped(const QVariant &value);

// True for a value of any of the C++ integer types.
bool isIntegralValue(const QVariant &value);

// A stored value read back as the column's natural type (Money, QDate, bool, qint64, ...).
QVariant fromStorage(FieldType type, const QVariant &stored);

} // namespace db
