#pragma once
// The functions our schemas use on SQLite (tv_lower of the folded indexes), for a connection
// made outside db::Database, such as a copy's: VACUUM INTO rebuilds those indexes.

#include <QSqlDatabase>

namespace db {

void registerSqliteFunctions(const QSqlDatabase &qdb);

// The database of `origen` written page by page into the new file `destino`, in one read of
// the source (what is still in its write-ahead log included), so a busy file is never copied
// half-changed. The engine's result code, 0 when done; its text in `detalle`.
int copySqlitePages(const QSqlDatabase &origen, const QString &destino, QString &detalle);

} // namespace db
