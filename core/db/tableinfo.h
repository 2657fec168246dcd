#pragma once
// The structure a table has in the database now, read back from the engine's catalogue
// into a TableDef: what the upgrade steps probe (a column, its size or type, an index) and
// what a rebuild of the table starts from, so that changing one column keeps the others,
// the key and the indexes as they are.

#include "core/db/database.h"
#include "core/db/tabledef.h"

#include <QStringList>
#include <optional>

namespace db {

// The table as the database holds it, or nothing when it does not exist. Column names
// come as the engine keeps them (SQLite: as created; PostgreSQL: folded to lower case);
// indexes by the name they were created under. Types that share one storage form read as
// one of them: on SQLite a date, time or date-time column without a clock default reads
// as memo, on PostgreSQL as a text of its width; both generate the same DDL again.
std::optional<TableDef> describeTable(const Database &db, const QString &table);

// The comma-separated parts of a column list or a CREATE body at the outer level: commas
// inside parentheses or quotes do not split; each part trimmed.
QStringList splitTopLevel(const QString &body);

// The statement that removes one of the table's indexes, by the name it was created under.
QString dropIndexSql(const Database &db, const QString &table, const QString &index);

} // namespace db
