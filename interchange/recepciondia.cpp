/*
 * Takes a day's operations received from another site, from text and file names through to the
 * database rows. LeeCuerpo and LeeReferencia get company and day from text; NombreLocal and
 * BuscaArchivo match file names against the ones expected here. PreparaCarpeta has to run before
 * the incoming files are written, because it empties the folder that CargaTransferencia later
 * reads. CargaTransferencia first reads and converts the whole received table in memory through
 * leeRecibida, and opens a local transaction only when every value passed. Descarga adds the last
 * step, handing the day to the data module once the rows are in place.
 */
#include "interchange/recepciondia.h"

#include "common/codec1252.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "interchange/paquetedia.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtDebug>
#include <atomic>
#include <cmath>
#include <vector>

namespace RecepcionDia {

namespace {

const QString kFecha = QStringLiteral("dd/MM/yyyy");
const QString kNoValida =
    QStringLiteral("La base de datos recibida (KeltTrans.db) no es válida,\rno es posible realizar la descarga.");

// The whole number between "Empresa:" and the first ";" after it.
std::optional<int> empresaDe(const QString &linea)
{
    // The 8 is the length of "Empresa:". For "Empresa: 12;" inicio is 0 and the ";" is at 11, so
    // mid takes 3 characters from position 8, " 12", and trimming gives 12. Text that is not a
    // whole number gives nothing, the same as a missing mark.
    const qsizetype inicio = linea.indexOf(QStringLiteral("Empresa:"));
    if (inicio < 0)
        return std::nullopt;
    const qsizetype fin = linea.indexOf(u';', inicio + 8);
    if (fin < 0)
        return std::nullopt;
    bool ok = false;
    const int n = linea.mid(inicio + 8, fin - inicio - 8).trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Works like empresaDe with the 10 characters of "Fecha Ops:". A missing mark, a missing ";" or an
// impossible day such as 31/02/2024 all come back as an invalid QDate, which callers must test
// with isValid.
QDate diaDe(const QString &linea)
{
    const qsizetype inicio = linea.indexOf(QStringLiteral("Fecha Ops:"));
    if (inicio < 0)
        return {};
    const qsizetype fin = linea.indexOf(u';', inicio + 10);
    if (fin < 0)
        return {};
    return QDate::fromString(linea.mid(inicio + 10, fin - inicio - 10).trimmed(), kFecha);
}

bool esEntero(const QVariant &v)
{
    return db::isIntegralValue(v);
}

// A stored value of the received file in the natural type of our column, or nothing when it
// is not of that type (a text where a number goes, a date that does not read, ...).
std::optional<QVariant> convierte(const db::ColumnDef &c, const QVariant &crudo)
{
    using db::FieldType;
    // Two kinds of "empty" must stay apart here: nullopt refuses the whole file, while an optional
    // holding a null QVariant is an accepted null for a column that is not required.
    if (crudo.isNull())
        return c.required ? std::nullopt : std::optional<QVariant>(QVariant());
    QVariant valor;
    switch (c.type) {
    case FieldType::Boolean:
        // Only 0 and 1 are accepted; a stored 2 is refused instead of being read as true.
        if (!esEntero(crudo) || (crudo.toLongLong() != 0 && crudo.toLongLong() != 1))
            return std::nullopt;
        valor = crudo.toLongLong() == 1;
        break;
    case FieldType::Byte:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoNumber:
        if (!esEntero(crudo))
            return std::nullopt;
        valor = crudo.toLongLong();
        break;
    case FieldType::Double:
        // SQLite may hand back a whole number from a column of doubles, so integers are accepted
        // as well. Infinite and NaN values are refused just below.
        if (!esEntero(crudo) && crudo.typeId() != QMetaType::Double)
            return std::nullopt;
        if (!std::isfinite(crudo.toDouble()))
            return std::nullopt;
        valor = crudo.toDouble();
        break;
    case FieldType::Currency:
        if (!esEntero(crudo))
            return std::nullopt;
        valor = db::fromStorage(c.type, crudo);
        break;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        if (crudo.typeId() != QMetaType::QString)
            return std::nullopt;
        const QString t = crudo.toString();
        if (c.type == FieldType::Date)
            valor = QDate::fromString(t, QLatin1String(db::DateFormat));
        else if (c.type == FieldType::Time)
            valor = QTime::fromString(t, QLatin1String(db::TimeFormat));
        else
            valor = QDateTime::fromString(t, QLatin1String(db::DateTimeFormat));
        // A QVariant that holds a failed QDate, QTime or QDateTime is itself valid, so the
        // contained value has to be tested by its own type too.
        if (!valor.isValid() || (valor.typeId() == QMetaType::QDate && !valor.toDate().isValid()) ||
            (valor.typeId() == QMetaType::QTime && !valor.toTime().isValid()) ||
            (valor.typeId() == QMetaType::QDateTime && !valor.toDateTime().isValid()))
            return std::nullopt;
        break;
    }
    case FieldType::Text:
    case FieldType::Memo:
        if (crudo.typeId() != QMetaType::QString)
            return std::nullopt;
        valor = crudo.toString();
        break;
    case FieldType::Binary:
        if (crudo.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        valor = crudo;
        break;
    }
    // The converted result is thrown away: toStorage is called only because it raises DbError for
    // a value the column cannot take, which turns into a refusal here and not in the middle of the
    // local transaction.
    try {
        db::toStorage(c, valor, QStringLiteral("tEnvioInfo"));
    } catch (const db::DbError &) {
        return std::nullopt;
    }
    return valor;
}

// The received rows, each value already of our column's type; nothing when the file is
// not a sound database holding our tEnvioInfo.
std::optional<std::vector<QVariantList>> leeRecibida(const QString &archivo, const db::TableDef &def)
{
    // Each call gets a connection name of its own, since adding a Qt connection under a name in
    // use replaces the earlier one.
    static std::atomic<int> n{0};
    const QString nombre = QStringLiteral("tavrin.recibida.%1").arg(++n);
    std::optional<std::vector<QVariantList>> filas;
    {
        // The connection and its queries live inside this block because removeDatabase, after it,
        // needs every QSqlDatabase and QSqlQuery that uses the name to be gone.
        QSqlDatabase r = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        r.setDatabaseName(archivo);
        r.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        const auto falla = [&](const QString &motivo) {
            qWarning().noquote() << "Base de datos recibida no válida:" << motivo;
        };
        if (!QFile::exists(archivo) || !r.open()) {
            falla(QStringLiteral("no se pudo abrir"));
        } else {
            // quick_check answers a sound file with the single row "ok", so any other text or a
            // second row refuses the file.
            QSqlQuery q(r);
            // Nothing the file's schema defines (views, triggers, defaults) may run our functions.
            bool ok = q.exec(QStringLiteral("PRAGMA trusted_schema = OFF")) &&
                      q.exec(QStringLiteral("PRAGMA quick_check")) && q.next() &&
                      q.value(0).toString() == QLatin1String("ok") && !q.next();
            if (!ok)
                falla(QStringLiteral("quick_check: ") + q.lastError().text());
            if (ok) {
                // The type is asked for because a view can carry the same name and would answer
                // the later SELECT just as well.
                ok = q.prepare(QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?"));
                q.addBindValue(QStringLiteral("tEnvioInfo"));
                ok = ok && q.exec() && q.next() && q.value(0).toString() == QLatin1String("table");
                if (!ok)
                    falla(QStringLiteral("tEnvioInfo no es una tabla"));
            }
            QStringList tiene;
            if (ok && q.exec(QStringLiteral("PRAGMA table_info(\"tEnvioInfo\")")))
                while (q.next())
                    tiene << q.value(1).toString().toLower();
            QStringList columnas;
            for (const db::ColumnDef &c : def.columns) {
                if (ok && !tiene.contains(c.name.toLower())) {
                    falla(QStringLiteral("falta la columna ") + c.name);
                    ok = false;
                }
                // The SELECT names the columns in the order of def.columns. That order is what
                // lets q.value(i) here and fila[i] in CargaTransferencia be matched by position;
                // extra columns in the file are ignored.
                columnas << u'"' + c.name + u'"';
            }
            if (ok && q.exec(QStringLiteral("SELECT %1 FROM \"tEnvioInfo\"").arg(columnas.join(u',')))) {
                std::vector<QVariantList> leidas;
                while (ok && q.next()) {
                    QVariantList fila;
                    for (int i = 0; ok && i < def.columns.size(); ++i) {
                        const auto v = convierte(def.columns[i], q.value(i));
                        if (!v) {
                            falla(QStringLiteral("valor no válido en ") + def.columns[i].name);
                            ok = false;
                        } else {
                            fila << *v;
                        }
                    }
                    leidas.push_back(std::move(fila));
                }
                // next() returns false both at the end of the rows and on a read error, so the
                // error is checked before a shortened list could pass for the full table.
                if (ok && q.lastError().isValid() && q.lastError().type() != QSqlError::NoError) {
                    falla(q.lastError().text());
                    ok = false;
                }
                // An empty table gives an empty vector, not nothing, and so counts as a good file
                // with no rows.
                if (ok)
                    filas = std::move(leidas);
            } else if (ok) {
                falla(q.lastError().text());
            }
        }
        r.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    return filas;
}

} // namespace

std::optional<Origen> LeeCuerpo(const QStringList &lineas, const QDate &hoy)
{
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        // A line that has the mark but no readable number is passed over and the search goes on,
        // so "Empresa: x;" does not hide a good line further down.
        const auto empresa = empresaDe(lineas[i]);
        if (!empresa)
            continue;
        const QDate dia = i + 1 < lineas.size() ? diaDe(lineas[i + 1]) : QDate();
        return Origen{*empresa, dia.isValid() ? dia : hoy};
    }
    return std::nullopt;
}

std::optional<Origen> LeeReferencia(const QString &ruta)
{
    QFile f(ruta);
    // Files above 65536 bytes are refused before their content is read into memory.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024)
        return std::nullopt;
    QString texto = codec1252::decodifica(f.readAll());
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lineas = texto.split(u'\n');
    // A final line break leaves one empty entry after split: "a\nb\n" gives three, and dropping
    // the last leaves the two real lines that the minimum of five counts.
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    if (lineas.size() < 5)
        return std::nullopt;
    const auto empresa = empresaDe(lineas[2]);
    const QDate dia = diaDe(lineas[3]);
    if (!empresa || *empresa <= 0 || !dia.isValid())
        return std::nullopt;
    return Origen{*empresa, dia};
}

QString NombreLocal(const QString &disposicion, const QStringList &locales)
{
    if (!disposicion.contains(QStringLiteral("attachment"), Qt::CaseInsensitive))
        return {};
    const qsizetype igual = disposicion.indexOf(u'=');
    if (igual < 0)
        return {};
    // With "KeltTrans.db" in `locales`, the disposition attachment; filename="C:\x\kelttrans.db";
    // size=9 is cut at the second ";", loses its quotes and its path, and returns "KeltTrans.db".
    QString nombre = disposicion.mid(igual + 1);
    const qsizetype punto = nombre.indexOf(u';');
    if (punto >= 0)
        nombre.truncate(punto);
    nombre.remove(u'"');
    nombre = nombre.trimmed();
    // Without a separator both searches give -1, and the +1 then keeps the name from position 0.
    nombre = nombre.mid(std::max(nombre.lastIndexOf(u'/'), nombre.lastIndexOf(u'\\')) + 1);
    // The entry of `locales` is returned, not the received spelling, so a caller can build a path
    // from it and compare it with == to its own names.
    for (const QString &local : locales)
        if (nombre.compare(local, Qt::CaseInsensitive) == 0)
            return local;
    return {};
}

QString BuscaArchivo(const QString &carpeta, const QString &nombre)
{
    const QDir dir(carpeta);
    // The path keeps the spelling found on disk. Where the file system tells letter case apart and
    // two names match, the first in the directory listing wins.
    for (const QString &n : dir.entryList(QDir::Files))
        if (n.compare(nombre, Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    return {};
}

bool PreparaCarpeta(TdmMain &dm)
{
    const QString carpeta = dm.CarpetaRecepcion();
    QDir dir(carpeta);
    // A link in place of the folder would send the files elsewhere: only a real folder.
    const QFileInfo fi(carpeta);
    if (fi.isSymLink() || (fi.exists() && !fi.isDir()))
        QFile::remove(carpeta);
    if (!dir.exists() && !QDir().mkpath(carpeta))
        return false;
    // The owner's execute bit is needed to enter the folder; group and others get no access.
    if (!QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    for (const QFileInfo &e :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // A link to a directory is removed as a link; removeRecursively is kept for real
        // directories, so nothing outside the folder is deleted through it.
        const bool ok =
            e.isDir() && !e.isSymLink() ? QDir(e.filePath()).removeRecursively() : QFile::remove(e.filePath());
        if (!ok)
            return false;
    }
    return true;
}

bool CargaTransferencia(TdmMain &dm)
{
    const db::TableDef &def = esquema::tabla(db::names::Trans, QStringLiteral("tEnvioInfo"));
    const auto filas = leeRecibida(QDir(dm.CarpetaRecepcion()).filePath(PaqueteDia::NombreTransferencia()), def);
    if (filas) {
        try {
            const db::Database trans = dm.dbTrans();
            db::Transaction tx(trans);
            // The old rows go in the same transaction as the new ones come in, and commit is
            // reached only after the last row has been posted.
            trans.exec(QStringLiteral("DELETE FROM ") + trans.dialect().quote(QStringLiteral("tEnvioInfo")), {},
                       QStringLiteral("tEnvioInfo"));
            db::Dataset t(trans, def);
            t.setFetchSize(1);
            t.open();
            for (const QVariantList &fila : *filas) {
                t.append();
                for (int i = 0; i < def.columns.size(); ++i)
                    t.setValue(def.columns[i].name, fila[i]);
                t.post();
            }
            t.close();
            tx.commit();
            return true;
        } catch (const db::DbError &e) {
            qWarning().noquote() << "Base de datos recibida no válida:" << e.message();
        }
    }
    // Reached both when leeRecibida refused the file and when a local write threw; the user sees
    // one message and the log holds the particular reason.
    DialogService::actual().mensaje(kNoValida, TipoMensaje::Advertencia);
    return false;
}

bool Descarga(TdmMain &dm, const QString &dia)
{
    // The && keeps DescargaInfoDia from running over the previous rows of tEnvioInfo when the load
    // failed.
    return CargaTransferencia(dm) && dm.DescargaInfoDia(true, dia);
}

} // namespace RecepcionDia
