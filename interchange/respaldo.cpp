/*
 * Copies the main database into a backup file and builds the empty history database of a month.
 * Respalda chooses the way by the backend in the connection spec: a pg_dump run for PostgreSQL,
 * TConsultasSQL::RespaldaBD for SQLite. A failed copy comes back as a Resultado with state, code
 * and detail, which TextoFalla turns into the text to show. The folder functions stand apart from
 * the copying: RechazoCarpeta only answers, so the caller has to ask it before starting a copy,
 * while Carpeta and GuardaCarpeta keep the folder both in the preferences and in the ini file.
 */
#include "interchange/respaldo.h"

#include "common/inifile.h"
#include "core/datamain.h"
#include "core/db/database.h"
#include "core/db/dberror.h"
#include "core/db/funcionessqlite.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "interchange/paquetedia.h"
#include "platform/aliasstore.h"
#include "platform/rutas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtDebug>
#include <atomic>
#include <cerrno>
#include <cstdio>

namespace Respaldo {

namespace {

// Hands out a reference to one static path, so the assignment in PonPgDump changes what every
// later dump runs.
QString &pgDump()
{
    static QString ruta = QStringLiteral("/usr/bin/pg_dump");
    return ruta;
}

// canonicalFilePath() gives an empty text for a path that does not exist; the cleaned absolute
// path then stands in, so two missing folders do not compare equal just because both came out
// empty.
QString canonica(const QString &carpeta)
{
    const QFileInfo fi(carpeta);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}

Resultado falla(Resultado::Estado estado, int codigo, const QString &detalle)
{
    Resultado r;
    r.estado = estado;
    r.codigo = codigo;
    r.detalle = detalle;
    return r;
}

// A field of a passfile line: ":" and "\" escaped.
QString campoPass(QString v)
{
    // The backslashes go first: done after the colons, the replacement would double the ones just
    // added. For example a\b:c becomes a\\b\:c.
    return v.replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:"));
}

// Dumps into a hidden temporary beside `destino` and renames it only after pg_dump ended with code
// 0, so a failed dump leaves an earlier backup as it was.
Resultado volcado(const db::ConnectionSpec &spec, const QString &destino)
{
    using Estado = Resultado::Estado;
    // Removed with the passfile when the function returns, on any path, so it has to stay in scope
    // until pg_dump has ended.
    QTemporaryDir privada; // mode 0700
    if (!privada.isValid())
        return falla(Estado::Error, errno, QStringLiteral("no se pudo crear la carpeta temporal"));
    const QString pass = privada.filePath(QStringLiteral("pgpass"));
    {
        QFile f(pass);
        // The permissions are narrowed before the password is written, and libpq ignores a
        // passfile that group or others can read. The block around the file closes it, which
        // flushes the line before pg_dump starts.
        if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return falla(Estado::Error, errno, QStringLiteral("no se pudo escribir el archivo de contraseña"));
        f.write((QStringList{campoPass(spec.host), QString::number(spec.port), campoPass(spec.database),
                             campoPass(spec.user), campoPass(spec.password)}
                     .join(u':') +
                 u'\n')
                    .toUtf8());
    }
    const QFileInfo fi(destino);
    // Process id and counter keep two dumps to the same destination apart: the first of process
    // 4321 for Tavrin.dump writes .Tavrin.dump.4321-1.tmp. It lies in the destination's own folder
    // because rename() cannot cross file systems.
    static std::atomic<int> n{0};
    const QString temporal = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() +
                             QStringLiteral(".%1-%2.tmp").arg(QCoreApplication::applicationPid()).arg(++n);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libpq prefers PGPASSWORD to the passfile, so one inherited from the environment would win
    // over the password of the spec.
    env.remove(QStringLiteral("PGPASSWORD"));
    env.insert(QStringLiteral("PGPASSFILE"), pass);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("20"));
    p.setProcessEnvironment(env);
    // The arguments go as a list, without a shell, so spaces in a path or name need no quoting.
    // With --no-password a missing or wrong password ends in an error instead of a prompt nobody
    // could answer.
    p.start(pgDump(),
            {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--host=") + spec.host,
             QStringLiteral("--port=") + QString::number(spec.port), QStringLiteral("--username=") + spec.user,
             QStringLiteral("--file=") + temporal, QStringLiteral("--dbname=") + spec.database});
    // Blocks the calling thread: up to ten seconds for the start and one hour for the dump.
    // Running out of either counts as a failure, with code -1.
    const bool termino = p.waitForStarted(10000) && p.waitForFinished(3600 * 1000);
    const QByteArray errores = p.readAllStandardError();
    if (!errores.isEmpty())
        qWarning().noquote() << "pg_dump:" << QString::fromLocal8Bit(errores).trimmed();
    if (!termino || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QFile::remove(temporal);
        const int codigo = termino ? p.exitCode() : -1;
        const bool lleno = errores.contains("No space left on device");
        return falla(lleno ? Estado::DiscoLleno : Estado::Error, codigo, QString::fromLocal8Bit(errores));
    }
    // rename() replaces an existing backup in one step, where QFile::rename would refuse because
    // the name is taken.
    if (::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(destino).constData()) != 0) {
        // Kept at once, since removing the temporary may change errno.
        const int e = errno;
        QFile::remove(temporal);
        return falla(e == ENOSPC ? Estado::DiscoLleno : Estado::Error, e, QStringLiteral("rename"));
    }
    Resultado r;
    r.estado = Estado::Hecho;
    return r;
}

} // namespace

// A main database that cannot be reached counts as not PostgreSQL, so the name and the filter fall
// back to the .db forms instead of throwing.
bool EsPostgres(const TdmMain &dm)
{
    try {
        return dm.dbMain().spec().backend == db::Backend::PostgreSQL;
    } catch (const db::DbError &) {
        return false;
    }
}

QString NombreRespaldo(const TdmMain &dm)
{
    return EsPostgres(dm) ? QStringLiteral("Tavrin.dump") : QStringLiteral("Tavrin.db");
}

QString Filtro(const TdmMain &dm)
{
    return EsPostgres(dm) ? QStringLiteral("Base de Datos del Tavrin|*.dump")
                          : QStringLiteral("Base de Datos del Tavrin|*.db");
}

QString RechazoCarpeta(const TdmMain &dm, const QString &carpeta)
{
    const QString elegida = canonica(carpeta);
    const auto igual = [&](const QString &otra) {
        return QString::compare(elegida, canonica(otra), Qt::CaseInsensitive) == 0;
    };
    if (igual(dm.RutaAplicacion))
        return QStringLiteral("No es posible utilizar la carpeta del Tavrin,\rIntentelo en otro directorio.");
    if (igual(dm.RutaBaseDatos))
        return QStringLiteral(
            "No es posible utilizar la misma carpeta de la Base de Datos,\rIntentelo en otro directorio.");
    if (igual(dm.RutaBitacora))
        return QStringLiteral("No es posible utilizar la carpeta Bitacora,\rIntentelo en otro directorio.");
    return {};
}

// The preference in memory changes first; when the ini file cannot be written, the folder still
// holds for the running program and only the log tells.
void GuardaCarpeta(TdmMain &dm, const QString &carpeta)
{
    dm.Pref.CopyDBTarget = rutas::aGuardada(QDir::cleanPath(carpeta));
    try {
        TIniFile(dm.RutaIni)
            .WriteString(QStringLiteral("Control"), QStringLiteral("CopyDBTarget"), dm.Pref.CopyDBTarget);
    } catch (const IniFileError &e) {
        qWarning().noquote() << "CopyDBTarget cannot be written:" << e.what();
    }
}

QString Carpeta(TdmMain &dm, const QString &documentos)
{
    QString carpeta = rutas::aLocal(dm.Pref.CopyDBTarget.trimmed());
    if (carpeta.isEmpty()) {
        carpeta = !documentos.isEmpty() && QFileInfo(documentos).isDir()
                      ? documentos
                      : dm.RutaBaseDatos + QStringLiteral("/ArchTexto");
        GuardaCarpeta(dm, carpeta);
    }
    return QDir::cleanPath(carpeta);
}

void PonPgDump(const QString &ruta)
{
    pgDump() = ruta;
}

Resultado RespaldaPrincipal(TdmMain &dm, const QString &destino)
{
    return Respalda(dm.dbMain().spec(), destino);
}

Resultado Respalda(const db::ConnectionSpec &spec, const QString &destino)
{
    if (spec.backend == db::Backend::PostgreSQL)
        return volcado(spec, destino);
    // Page by page: VACUUM INTO would rebuild every index of a busy branch's database.
    return TConsultasSQL::RespaldaBD(spec.path, destino, {}, db::copySqlitePages);
}

// Neither number is padded: March 2024 gives Tavrin20243.db and December 2024 Tavrin202412.db.
QString NombreHistorial(int anio, int mes)
{
    return QStringLiteral("Tavrin%1%2.db").arg(anio).arg(mes);
}

Resultado CreaHistorial(TdmMain &dm, int anio, int mes)
{
    const QString carpeta = dm.RutaDbMensuales;
    QDir().mkpath(carpeta);
    const QString plantilla = QDir(carpeta).filePath(QStringLiteral("DBBase.db"));
    if (!QFile::exists(plantilla)) {
        // The template holds the main database's tables, empty: a month's history starts empty.
        const QString temporal = plantilla + QStringLiteral(".nueva");
        // A leftover of an interrupted run would otherwise be opened with the tables it already
        // holds.
        QFile::remove(temporal);
        const QString conexion = QStringLiteral("tavrin.plantilla");
        try {
            {
                // The inner block ends the transaction and the handle before the connection is
                // closed by its name; a throw leaves the block too, so the close in the handler
                // follows the same order.
                const db::Database base = db::Database::open(conexion, db::ConnectionSpec::sqlite(temporal, true));
                db::Transaction tx(base);
                for (const db::TableDef &t : esquema::tablas(db::names::Main))
                    base.createTable(t);
                tx.commit();
            }
            db::Database::close(conexion);
        } catch (const db::DbError &e) {
            db::Database::close(conexion);
            QFile::remove(temporal);
            return falla(Resultado::Estado::Error, 0, e.message());
        }
        // The template gets its final name only when complete, so a DBBase.db that exists can be
        // used without checking its tables.
        if (!QFile::rename(temporal, plantilla)) {
            QFile::remove(temporal);
            return falla(Resultado::Estado::Error, errno, QStringLiteral("rename"));
        }
    }
    return TConsultasSQL::RespaldaBD(plantilla, QDir(carpeta).filePath(NombreHistorial(anio, mes)),
                                     db::registerSqliteFunctions);
}

QString TextoFalla(const Resultado &r)
{
    return PaqueteDia::TextoFalla(r);
}

} // namespace Respaldo
