/*
 * Converts values between the program's QVariant types and the plain forms kept in the database:
 * booleans, integers and money as 64-bit integers, dates and times as text in fixed formats. On
 * the way in, toStorage checks a value against its column definition and throws instead of
 * coercing, while toStorageUntyped makes the same kind of conversion where no column is known and
 * so checks no range or size. On the way out, fromStorage rebuilds the typed value from the column
 * type alone. Both directions must agree on DateFormat, TimeFormat, DateTimeFormat and Money's raw
 * integer, or stored rows would no longer read back. Null passes through each conversion as an
 * invalid QVariant.
 */
#include "core/db/fieldtype.h"

#include "core/db/dberror.h"
#include "core/db/tabledef.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace db {

QString typeName(FieldType type)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added type. A value outside the enum falls to the empty string at the end.
    switch (type) {
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    case FieldType::Byte:
        return QStringLiteral("byte");
    case FieldType::SmallInt:
        return QStringLiteral("smallint");
    case FieldType::Integer:
        return QStringLiteral("integer");
    case FieldType::AutoNumber:
        return QStringLiteral("autonumber");
    case FieldType::Double:
        return QStringLiteral("double");
    case FieldType::Currency:
        return QStringLiteral("currency");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Time:
        return QStringLiteral("time");
    case FieldType::DateTime:
        return QStringLiteral("datetime");
    case FieldType::Text:
        return QStringLiteral("text");
    case FieldType::Memo:
        return QStringLiteral("memo");
    case FieldType::Binary:
        return QStringLiteral("binary");
    }
    return {};
}

// Goes by the type the variant holds, not by whether its value is whole: a double 3.0 and the text
// "3" are both rejected. Bool is left out too, so true cannot slip into a numeric column as 1.
bool isIntegralValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

namespace {

// Being noreturn lets the callers' switch cases end in a call to it without a break or return. The
// reason completes a Spanish sentence that starts with the column's name, so it has to begin with
// a verb.
[[noreturn]] void refuse(const ColumnDef &c, const QString &table, const QString &why)
{
    // Passing both texts to one arg call replaces the markers in a single pass, so a percent sign
    // inside the reason is not taken for a marker.
    throw DbError(DbErrorKind::InvalidValue, QStringLiteral("El campo %1 %2").arg(c.name, why), table, c.name);
}

QString isoText(const ColumnDef &c, const QVariant &v, const QString &table)
{
    const char *format = c.type == FieldType::Date   ? DateFormat
                         : c.type == FieldType::Time ? TimeFormat
                                                     : DateTimeFormat;
    switch (v.typeId()) {
    case QMetaType::QDate:
        if (c.type == FieldType::Date && v.toDate().isValid())
            return v.toDate().toString(QLatin1String(format));
        // A plain date in a date-time column becomes the first moment of that day. The opposite
        // gap is not filled: a date given to a time column breaks out and is refused below.
        if (c.type == FieldType::DateTime && v.toDate().isValid())
            return v.toDate().startOfDay().toString(QLatin1String(format));
        break;
    case QMetaType::QTime:
        if (c.type == FieldType::Time && v.toTime().isValid())
            return v.toTime().toString(QLatin1String(format));
        break;
    case QMetaType::QDateTime:
        // A date-time is narrowed to the part the column holds, dropping the other half without an
        // error. Its fields are written as they stand, with no conversion to another time zone.
        if (v.toDateTime().isValid()) {
            if (c.type == FieldType::Date)
                return v.toDateTime().date().toString(QLatin1String(DateFormat));
            if (c.type == FieldType::Time)
                return v.toDateTime().time().toString(QLatin1String(TimeFormat));
            return v.toDateTime().toString(QLatin1String(format));
        }
        break;
    case QMetaType::QString: {
        // Only the stored ISO form is accepted from text; anything else is a type error
        // rather than a guess between day-first and month-first.
        const QString s = v.toString();
        bool valid = false;
        if (c.type == FieldType::Date)
            valid = QDate::fromString(s, QLatin1String(format)).isValid();
        else if (c.type == FieldType::Time)
            valid = QTime::fromString(s, QLatin1String(format)).isValid();
        else
            valid = QDateTime::fromString(s, QLatin1String(format)).isValid();
        // The text is parsed only to prove that it fits the format; the original string is what
        // gets stored.
        if (valid)
            return s;
        refuse(c, table, QStringLiteral("no admite el valor \"%1\" como %2").arg(s, typeName(c.type)));
    }
    default:
        break;
    }
    refuse(c, table, QStringLiteral("no admite un valor de tipo %1 como %2").arg(v.typeName(), typeName(c.type)));
}

// Returns the value as 64 bits if it lies within lo and hi, both inclusive; otherwise it throws.
qint64 integral(const ColumnDef &c, const QVariant &v, const QString &table, qint64 lo, qint64 hi)
{
    if (!isIntegralValue(v))
        refuse(c, table, QStringLiteral("no admite un valor de tipo %1 como %2").arg(v.typeName(), typeName(c.type)));
    bool ok = false;
    qint64 n = 0;
    // Unsigned 64-bit values need their own check before the cast. 18446744073709551615 would turn
    // into -1 as a qint64 and then pass the range test of a signed column; here ok becomes false
    // and it is refused.
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        const qulonglong u = v.toULongLong(&ok);
        ok = ok && u <= qulonglong(std::numeric_limits<qint64>::max());
        n = qint64(u);
    } else {
        n = v.toLongLong(&ok);
    }
    if (!ok || n < lo || n > hi)
        refuse(c, table, QStringLiteral("no admite el valor %1 (fuera de rango)").arg(v.toString()));
    return n;
}

} // namespace

// Each case either returns the storage form or throws through refuse, so none runs on into the
// next. With checkSize false only the length limit of Text is skipped; type and range checks still
// apply.
QVariant toStorage(const ColumnDef &c, const QVariant &value, const QString &table, bool checkSize)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (c.type) {
    case FieldType::Boolean:
        if (value.typeId() == QMetaType::Bool)
            return qint64(value.toBool() ? 1 : 0);
        // Integers are accepted only as 0 or 1; a 2 is refused, not read as true.
        if (isIntegralValue(value) && (value.toLongLong() == 0 || value.toLongLong() == 1))
            return value.toLongLong();
        refuse(c, table, QStringLiteral("solo admite Verdadero o Falso"));
    case FieldType::Byte:
        return integral(c, value, table, 0, 255);
    case FieldType::SmallInt:
        return integral(c, value, table, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    case FieldType::Integer:
    case FieldType::AutoNumber:
        return integral(c, value, table, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case FieldType::Double:
        // Integers are widened to double, but numeric text and Money are refused.
        if (isIntegralValue(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const double d = value.toDouble();
            // NaN and both infinities stop here, before they can reach a statement.
            if (!std::isfinite(d))
                refuse(c, table, QStringLiteral("no admite un número no finito"));
            return d;
        }
        refuse(c, table, QStringLiteral("no admite un valor de tipo %1 como número").arg(value.typeName()));
    case FieldType::Currency:
        // Only Money is taken, not even an integer, because a bare number does not say whether it
        // is an amount or already the raw scaled value.
        if (value.metaType() == QMetaType::fromType<Money>())
            return qint64(value.value<Money>().raw());
        refuse(c, table, QStringLiteral("solo admite un importe (Money), no %1").arg(value.typeName()));
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return isoText(c, value, table);
    case FieldType::Text:
    case FieldType::Memo: {
        if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QChar)
            refuse(c, table, QStringLiteral("solo admite texto, no %1").arg(value.typeName()));
        const QString s = value.toString();
        // A size of zero or less means no limit, and Memo is never measured. The length is
        // QString's, in UTF-16 units, so a character outside the basic plane counts as two.
        if (checkSize && c.type == FieldType::Text && c.size > 0 && s.size() > c.size)
            refuse(c, table,
                   QStringLiteral("admite a lo más %1 caracteres y el valor tiene %2").arg(c.size).arg(s.size()));
        return s;
    }
    case FieldType::Binary:
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        refuse(c, table, QStringLiteral("solo admite datos binarios"));
    }
    return QVariant();
}

// With no column to check against, the value's own type picks the form. Doubles, text and byte
// arrays are returned unchanged.
QVariant toStorageUntyped(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return qint64(value.toBool() ? 1 : 0);
    case QMetaType::QDate:
        return value.toDate().toString(QLatin1String(DateFormat));
    case QMetaType::QTime:
        return value.toTime().toString(QLatin1String(TimeFormat));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QLatin1String(DateTimeFormat));
    default:
        break;
    }
    // Money is tested outside the switch because the id of a custom type is assigned at run time
    // and cannot be a case label.
    if (value.typeId() == qMetaTypeId<Money>())
        return qint64(value.value<Money>().raw());
    if (isIntegralValue(value))
        return value.toLongLong();
    return value;
}

namespace {

// A stored date, "yyyy-MM-dd", read without Qt's general date parser, which costs more than the
// rest of reading a row; anything of another shape goes through it and is refused as before.
QDate fechaGuardada(const QString &s)
{
    // Gives -1 for anything but an ASCII digit, so one test over all eight results settles whether
    // the quick path applies.
    const auto digito = [&](int i) { return s[i] >= u'0' && s[i] <= u'9' ? s[i].unicode() - u'0' : -1; };
    // The length is tested first, which keeps the fixed indexes below within the string.
    if (s.size() == 10 && s[4] == u'-' && s[7] == u'-') {
        int n[8], k = 0;
        // Skips the dashes at 4 and 7. "2024-03-15" fills n with 2,0,2,4,0,3,1,5, which gives
        // 2024, then 0*10+3 = 3 and 1*10+5 = 15. An impossible day such as 2023-02-30 yields an
        // invalid QDate.
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
            n[k++] = digito(i);
        if (std::all_of(std::begin(n), std::end(n), [](int d) { return d >= 0; }))
            return QDate(n[0] * 1000 + n[1] * 100 + n[2] * 10 + n[3], n[4] * 10 + n[5], n[6] * 10 + n[7]);
    }
    return QDate::fromString(s, QLatin1String(DateFormat));
}

} // namespace

// Does not repeat toStorage's checks: the stored value is simply converted to what the type calls
// for. Any nonzero number reads as true, and the integer types all come back as 64-bit values
// whatever the column's width.
QVariant fromStorage(FieldType type, const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return QVariant();
    switch (type) {
    case FieldType::Boolean:
        return stored.toLongLong() != 0;
    case FieldType::Byte:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoNumber:
        return stored.toLongLong();
    case FieldType::Double:
        return stored.toDouble();
    case FieldType::Currency:
        // Takes the raw integer that toStorage wrote, so an amount makes the round trip without
        // passing through floating point.
        return QVariant::fromValue(Money::fromRaw(stored.toLongLong()));
    case FieldType::Date:
        return fechaGuardada(stored.toString());
    case FieldType::Time:
        return QTime::fromString(stored.toString(), QLatin1String(TimeFormat));
    case FieldType::DateTime:
        return QDateTime::fromString(stored.toString(), QLatin1String(DateTimeFormat));
    case FieldType::Text:
    case FieldType::Memo:
        return stored.toString();
    case FieldType::Binary:
        return stored.toByteArray();
    }
    return stored;
}

} // namespace db
