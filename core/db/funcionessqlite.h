#pragma once
// The functions our schemas use on SQLite (tv_lower of the folded indexes), for a connection
// made outside db::Database, such as a copy's: VACUUM INTO rebuilds those indexes.

#include <QSqlDatabase>

namespace db {

void registerSqliteFunctions(const QSqlDatabase &qdb);

} // namespace db
