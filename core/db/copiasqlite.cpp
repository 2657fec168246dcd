// A SQLite database copied by the engine's online backup: the pages as they are, with no
// index rebuilt, at the pace of a file copy.

#include "core/db/funcionessqlite.h"

#include <QFile>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace db {

int copySqlitePages(const QSqlDatabase &origen, const QString &destino, QString &detalle)
{
    const QVariant handle = origen.driver() ? origen.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        detalle = QStringLiteral("la conexión de origen no es de SQLite");
        return SQLITE_MISUSE;
    }
    sqlite3 *fuente = *static_cast<sqlite3 *const *>(handle.constData());
    sqlite3 *copia = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(destino).constData(), &copia, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    // The copy is a temporary name thrown away on failure: a journal beside it would serve nothing.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(copia, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup *respaldo = sqlite3_backup_init(copia, "main", fuente, "main");
        if (!respaldo) {
            rc = sqlite3_errcode(copia);
        } else {
            // Every page in one step: one read transaction, never restarted by a writer.
            for (int intentos = 0;; ++intentos) {
                rc = sqlite3_backup_step(respaldo, -1);
                if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || intentos == 100)
                    break;
                sqlite3_sleep(100);
            }
            const int fin = sqlite3_backup_finish(respaldo);
            rc = rc == SQLITE_DONE ? fin : rc;
        }
    }
    if (rc != SQLITE_OK)
        detalle = QString::fromUtf8(copia ? sqlite3_errmsg(copia) : sqlite3_errstr(rc));
    sqlite3_close(copia);
    return rc;
}

} // namespace db
