// The daily change journal and error log, and the replay of another site's journal lines.
// Both files travel between sites, so they are written byte for byte in the form the other
// sites read: Windows-1252, one delimited line per entry, CR LF.

#include "common/codec1252.h"
#include "common/csv.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/money.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QtDebug>
#include <algorithm>

namespace {

const QString kMarcaFinIndice = QStringLiteral("Index End");
const char *kFechaCorta = "dd/MM/yyyy";

// The tables whose rows travel from one site to another, all in the main database. Rows of
// any other table in a received journal are refused: a journal is data from outside.
const QSet<QString> &tablasReplicables()
{
    static const QSet<QString> tablas{
        QStringLiteral("tEmpresa"), QStringLiteral("tDivisas"), QStringLiteral("tEmps"),   QStringLiteral("tBancos"),
        QStringLiteral("tConcep"),  QStringLiteral("tGrupos"),  QStringLiteral("tDiasNo"), QStringLiteral("tPaises"),
        QStringLiteral("tEstados"), QStringLiteral("tCiudad"),  QStringLiteral("tSector"), QStringLiteral("tBoletin"),
        QStringLiteral("tRelevan"), QStringLiteral("tCliente")};
    return tablas;
}

// Columns that never leave a site nor are taken from another: the staff password hash.
bool columnaPrivada(const QString &tabla, const QString &columna)
{
    return tabla.compare(QLatin1String("tEmps"), Qt::CaseInsensitive) == 0 &&
           columna.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

QString textoDeValor(const db::ColumnDef &col, const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    switch (col.type) {
    case db::FieldType::Boolean:
        return valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case db::FieldType::Currency:
        return valor.value<db::Money>().toString(0);
    case db::FieldType::Double:
        return QString::number(valor.toDouble(), 'g', QLocale::FloatingPointShortest);
    case db::FieldType::Date:
        return valor.toDate().toString(QLatin1String(kFechaCorta));
    case db::FieldType::Time:
        return valor.toTime().toString(QStringLiteral("HH:mm:ss"));
    case db::FieldType::DateTime:
        return valor.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
        return valor.toString();
    }
}

// The value a journal text stands for in a column of this site; nothing when the text does
// not fit the column's type (the line is then refused instead of storing something else).
std::optional<QVariant> valorDeTexto(const db::ColumnDef &col, const QString &texto)
{
    if (texto.isEmpty())
        return QVariant();
    bool ok = true;
    switch (col.type) {
    case db::FieldType::Boolean:
        if (texto == QLatin1String("True"))
            return QVariant(true);
        if (texto == QLatin1String("False"))
            return QVariant(false);
        return std::nullopt;
    case db::FieldType::Byte:
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::AutoNumber: {
        const qlonglong n = texto.toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(n)) : std::nullopt;
    }
    case db::FieldType::Double: {
        const double d = texto.toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
    }
    case db::FieldType::Currency: {
        const auto m = db::Money::parse(texto);
        return m ? std::optional<QVariant>(QVariant::fromValue(*m)) : std::nullopt;
    }
    case db::FieldType::Date: {
        const QDate d = QDate::fromString(texto, QLatin1String(kFechaCorta));
        return d.isValid() ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
    }
    case db::FieldType::Time: {
        const QTime t = QTime::fromString(texto, QStringLiteral("HH:mm:ss"));
        return t.isValid() ? std::optional<QVariant>(QVariant(t)) : std::nullopt;
    }
    case db::FieldType::DateTime: {
        const QDateTime t = QDateTime::fromString(texto, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        return t.isValid() ? std::optional<QVariant>(QVariant(t)) : std::nullopt;
    }
    case db::FieldType::Binary:
        return std::nullopt;
    default:
        return QVariant(texto);
    }
}

// Appends whole lines to a daily file; each call opens and closes it, so the computers that
// share the folder interleave whole lines.
bool agregaLineas(const QString &archivo, const QStringList &lineas)
{
    QByteArray bytes;
    for (const QString &l : lineas) {
        const auto codificada = codec1252::intentaCodificar(l);
        if (!codificada)
            return false;
        bytes += *codificada + "\r\n";
    }
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool escrito = f.write(bytes) == bytes.size();
    f.close();
    return escrito && f.error() == QFileDevice::NoError;
}

QString lineaCsv(const QStringList &campos)
{
    TCsv csv;
    for (const QString &c : campos) {
        const auto bytes = codec1252::intentaCodificar(c);
        if (!bytes)
            return {};
        csv.AgregaCampo(*bytes);
    }
    return codec1252::decodifica(csv.DameLinea());
}

QString nombreDiario(const QString &carpeta, const char *prefijo, int empresa, const QDate &dia)
{
    return QDir(carpeta).filePath(QStringLiteral("%1_%2_%3.CSV")
                                      .arg(QLatin1String(prefijo))
                                      .arg(empresa)
                                      .arg(dia.toString(QStringLiteral("ddMMyyyy"))));
}

} // namespace

QString TdmMain::ArchivoBitacora(const QDate &dia) const
{
    return nombreDiario(RutaBitacora, "Bitacora", EmpresaActiva, dia);
}

QString TdmMain::ArchivoErrores(const QDate &dia) const
{
    return nombreDiario(RutaBitacora, "Error", EmpresaActiva, dia);
}

bool TdmMain::GrabaBitacora(db::Dataset &tabla, int operacion, const QString &usuario)
{
    const db::TableDef &def = tabla.definition();
    const QStringList indice = tabla.indexFields();
    QStringList campos{QDate::currentDate().toString(QLatin1String(kFechaCorta)),
                       usuario,
                       QString::number(operacion),
                       def.name,
                       tabla.indexName().isEmpty() ? db::TableDef::PrimaryKeyIndex : tabla.indexName(),
                       QString::number(indice.size()),
                       indice.join(QLatin1Char(';'))};
    for (const QString &campo : indice) {
        const db::ColumnDef *col = def.find(campo);
        campos << (col ? textoDeValor(*col, tabla.value(campo)) : QString());
    }
    campos << kMarcaFinIndice;
    for (const db::ColumnDef &col : def.columns) {
        if (columnaPrivada(def.name, col.name) || col.type == db::FieldType::Binary)
            continue;
        campos << col.name << textoDeValor(col, tabla.value(col.name));
    }
    const QString linea = lineaCsv(campos);
    return !linea.isEmpty() && agregaLineas(ArchivoBitacora(QDate::currentDate()), {linea});
}

// A failed statement or connection text may carry a password as a value (a staff row's
// hash, a connection's PWD=): the log keeps the statement without it. A value may be quoted
// as SQL quotes ('...', '' inside) or braced as connection strings brace one ({...}, }} inside,
// and then holds blanks and ";"); a brace left open hides the rest of the text.
static QString sinClaves(const QString &texto)
{
    static const QRegularExpression clave(
        QStringLiteral(
            R"(\b(\w*(?:Password|Contrase\w*|PWD|SQLUPS)\w*)(\s*=\s*)('(?:[^']|'')*'|\{(?:[^}]|\}\})*(?:\}|$)|[^\s;,)]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QString limpio = texto;
    limpio.replace(clave, QStringLiteral("\\1\\2'***'"));
    return limpio;
}

bool TdmMain::GrabaError(const QString &mensaje, const QString &sentencia)
{
    const QString linea =
        lineaCsv({QDate::currentDate().toString(QLatin1String(kFechaCorta)), ClaveEmpActual, sinClaves(mensaje)});
    return !linea.isEmpty() && agregaLineas(ArchivoErrores(QDate::currentDate()), {linea, sinClaves(sentencia)});
}

TdmMain::ResultadoBitacora TdmMain::AplicaBitacora(const QString &linea, const QDate &fecha)
{
    const auto rechaza = [&](const QString &motivo) {
        qWarning().noquote() << "Bitácora recibida:" << motivo;
        GrabaError(QStringLiteral("Línea de bitácora no aplicada: ") + motivo, linea);
        return ResultadoBitacora::Rechazada;
    };
    const auto bytes = codec1252::intentaCodificar(linea);
    if (!bytes)
        return rechaza(QStringLiteral("caracteres no válidos"));
    TCsv csv(*bytes);
    QStringList f;
    QByteArray campo;
    for (int i = 0; csv.DameCampo(i, campo); ++i)
        f << codec1252::decodifica(campo);
    if (f.isEmpty() || QDate::fromString(f.value(0), QLatin1String(kFechaCorta)) != fecha)
        return ResultadoBitacora::OtraFecha;
    if (f.size() < 7)
        return rechaza(QStringLiteral("línea incompleta"));

    bool ok = false;
    const int operacion = f[2].toInt(&ok);
    const QString nombreTabla = f[3];
    const QString nombreIndice = f[4];
    const int k = f[5].toInt(&ok);
    if (!ok || k < 1 || f.size() < 8 + k || f[7 + k] != kMarcaFinIndice)
        return rechaza(QStringLiteral("índice mal formado"));
    const QStringList camposIndice = f[6].split(QLatin1Char(';'));
    if (camposIndice.size() != k)
        return rechaza(QStringLiteral("índice mal formado"));
    if (!tablasReplicables().contains(nombreTabla))
        return rechaza(QStringLiteral("la tabla %1 no se replica entre sucursales").arg(nombreTabla));

    const db::TableDef &def = esquema::tabla(nombreTabla);
    QVariantList llave;
    for (int i = 0; i < k; ++i) {
        const db::ColumnDef *col = def.find(camposIndice[i]);
        const auto v = col ? valorDeTexto(*col, f[7 + i]) : std::nullopt;
        if (!v)
            return rechaza(QStringLiteral("valor de índice no válido en %1").arg(camposIndice[i]));
        llave << *v;
    }
    // Pairs after the marker: every one must name a column this site stores and may take.
    QList<QPair<QString, QVariant>> valores;
    for (int i = 8 + k; i < f.size() && !f[i].isEmpty(); i += 2) {
        const db::ColumnDef *col = def.find(f[i]);
        if (!col || columnaPrivada(def.name, col->name) || col->type == db::FieldType::AutoNumber)
            return rechaza(QStringLiteral("la columna %1.%2 no se replica").arg(nombreTabla, f[i]));
        const auto v = valorDeTexto(*col, f.value(i + 1));
        if (!v)
            return rechaza(QStringLiteral("valor no válido en %1.%2").arg(nombreTabla, f[i]));
        valores.append({col->name, *v});
    }
    // Only rows of the active company are taken.
    if (const db::ColumnDef *emp = def.find(QStringLiteral("NumEmp"))) {
        QVariantList empresas;
        if (const int enLlave = camposIndice.indexOf(emp->name); enLlave >= 0)
            empresas << llave[enLlave];
        for (const auto &[nombre, v] : valores)
            if (nombre == emp->name)
                empresas << v;
        const bool deLaActiva =
            !empresas.isEmpty() && std::all_of(empresas.cbegin(), empresas.cend(), [&](const QVariant &v) {
                return !v.isNull() && v.toLongLong() == EmpresaActiva;
            });
        if (!deLaActiva)
            return rechaza(QStringLiteral("el renglón es de otra empresa"));
    }

    try {
        db::Dataset tDescarga(dbMain(), def);
        tDescarga.setIndex(nombreIndice);
        if (Presentacion.progreso)
            Presentacion.progreso(QStringLiteral("Tabla ") + def.name + QStringLiteral("..."));
        // Only the row of the line is wanted, not a page of the table.
        tDescarga.setFetchSize(1);
        tDescarga.open();
        const bool hallado = tDescarga.locate(camposIndice, llave);
        if (!hallado) {
            if (operacion == 1)
                return ResultadoBitacora::Aplicada;
            tDescarga.append();
            for (int i = 0; i < k; ++i)
                tDescarga.setValue(camposIndice[i], llave[i]);
        } else if (operacion == 1) {
            tDescarga.remove();
            return ResultadoBitacora::Aplicada;
        } else {
            tDescarga.edit();
        }
        for (const auto &[nombre, v] : valores)
            tDescarga.setValue(nombre, v);
        tDescarga.post();
    } catch (const db::DbError &e) {
        return rechaza(QStringLiteral("no se pudo grabar: ") + e.message());
    }
    return ResultadoBitacora::Aplicada;
}
