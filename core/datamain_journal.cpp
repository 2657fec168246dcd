// The daily change journal and error log, and the replay of another site's journal lines.
// Both files travel between sites, so they are written byte for byte in the form the other
// sites read: Windows-1252, one delimited line per entry, CR LF.

#include "common/codec1252.h"
#include "common/csv.h"
#include "core/aplicadorbitacora.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/money.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>
#include <QtDebug>
#include <algorithm>
#include <unordered_map>

namespace {

const QString kMarcaFinIndice = QStringLiteral("Index End");
const QByteArray kMarcaFinIndiceCruda = QByteArrayLiteral("Index End");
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

// "dd/MM/yyyy" read without the general date parser, which a long journal feels; any other
// spelling goes to it.
QDate fechaCorta(const QString &texto)
{
    const auto digito = [&](int i) { return texto[i].isDigit() ? texto[i].digitValue() : -1; };
    if (texto.size() == 10 && texto[2] == QLatin1Char('/') && texto[5] == QLatin1Char('/')) {
        int n[8];
        const int pos[8] = {0, 1, 3, 4, 6, 7, 8, 9};
        bool ok = true;
        for (int i = 0; i < 8 && ok; ++i)
            ok = (n[i] = digito(pos[i])) >= 0 && texto[pos[i]].unicode() < 0x80;
        if (ok)
            return QDate(n[4] * 1000 + n[5] * 100 + n[6] * 10 + n[7], n[2] * 10 + n[3], n[0] * 10 + n[1]);
    }
    return QDate::fromString(texto, QLatin1String(kFechaCorta));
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
        const QDate d = fechaCorta(texto);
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

QString TdmMain::LineaBitacora(db::Dataset &tabla, int operacion, const QString &usuario) const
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
    return lineaCsv(campos);
}

bool TdmMain::GrabaBitacora(db::Dataset &tabla, int operacion, const QString &usuario)
{
    const QString linea = LineaBitacora(tabla, operacion, usuario);
    return !linea.isEmpty() && agregaLineas(ArchivoBitacora(QDate::currentDate()), {linea});
}

bool TdmMain::GrabaLineasBitacora(const QStringList &lineas)
{
    if (lineas.isEmpty())
        return true;
    if (lineas.contains(QString()))
        return false;
    return agregaLineas(ArchivoBitacora(QDate::currentDate()), lineas);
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
    const auto bytes = codec1252::intentaCodificar(linea);
    if (!bytes) {
        GrabaError(QStringLiteral("Línea de bitácora no aplicada: caracteres no válidos"), linea);
        return ResultadoBitacora::Rechazada;
    }
    AplicadorBitacora aplicador(*this, dbMain(), fecha);
    const ResultadoBitacora r = aplicador.Aplica(*bytes);
    aplicador.Termina();
    return r;
}

// ---- the replay of a received journal ----------------------------------------------------

// What one table needs to replay its lines: its definition, its columns by the names the
// journal writes, and its statements, prepared on first use and kept for the whole file.
struct AplicadorBitacora::Tabla
{
    const db::TableDef *def = nullptr;
    QHash<QString, int> columnas; // by the name as written; other spellings go through def->find
    QList<int> posLlave;          // the primary key's columns
    int posNumero = -1;           // the autonumber column
    QString fuente;               // the quoted table name
    QStringList citadas;          // every column, quoted
    QString llaveCitada;          // "k1, k2"
    QString dondeLlave;           // "k1 = ? AND k2 = ?"
    QVariantList filaNueva;       // a new row's defaults, stored form
    QList<bool> conDefecto;       // the column has a default (an autonumber has none)
    // Statements by their shape (which statement, which columns), so a line's SQL text is
    // neither built nor hashed again once its shape was seen.
    std::unordered_map<QString, std::unique_ptr<db::Statement>> sentencias;
    QList<int> ultimasCambiadas; // the columns of the last change, and its statement
    db::Statement *ultimoCambio = nullptr;
    QString formaBusca, formaAlta; // the shapes of the last find and add, and their statements
    db::Statement *ultimaBusca = nullptr;
    db::Statement *ultimaAlta = nullptr;
    bool numerosDados = false; // an autonumber came in a line
    size_t formasAlta = 0;     // insert statements kept
    // A customer's names, identification and RFC, and the search forms made of them (tCliente
    // only), so a replayed customer is written with its search forms in the same statement.
    QList<int> posFuentesSombra, posSombras;

    // A table's lines name their columns in the same order one after another: the pair at
    // `par` is first compared with the name the last line had there.
    std::vector<std::pair<QByteArray, int>> ordenPares;

    int columna(const QString &nombre) const
    {
        const auto it = columnas.constFind(nombre);
        return it != columnas.cend() ? *it : def->indexOf(nombre);
    }
    int columnaCruda(qsizetype par, const QByteArray &nombre)
    {
        const size_t p = size_t(par);
        if (p < ordenPares.size() && ordenPares[p].first == nombre)
            return ordenPares[p].second;
        const int c = columna(codec1252::decodifica(nombre));
        if (p >= ordenPares.size())
            ordenPares.resize(p + 1);
        ordenPares[p] = {nombre, c};
        return c;
    }
    db::Statement &sentencia(const db::Database &db, const QString &forma, const std::function<QString()> &sql)
    {
        auto &s = sentencias[forma];
        if (!s)
            s = std::make_unique<db::Statement>(db, sql(), def->name);
        return *s;
    }
};

AplicadorBitacora::AplicadorBitacora(TdmMain &dm, const db::Database &db, const QDate &fecha)
    : m_dm(dm), m_db(db), m_fecha(fecha), m_fechaTexto(fecha.toString(QLatin1String(kFechaCorta)))
{
}

AplicadorBitacora::~AplicadorBitacora() = default;

AplicadorBitacora::Tabla &AplicadorBitacora::tabla(const QString &nombre)
{
    auto &t = m_tablas[nombre];
    if (t)
        return *t;
    t = std::make_shared<Tabla>();
    t->def = &esquema::tabla(nombre);
    const auto &d = m_db.dialect();
    t->fuente = d.quote(t->def->name);
    for (int i = 0; i < t->def->columns.size(); ++i) {
        t->columnas.insert(t->def->columns[i].name, i);
        t->citadas << d.quote(t->def->columns[i].name);
    }
    QStringList llave, donde;
    for (const QString &c : t->def->primaryKey) {
        t->posLlave << t->def->indexOf(c);
        llave << d.quote(c);
        donde << d.quote(c) + QStringLiteral(" = ?");
    }
    t->llaveCitada = llave.join(QStringLiteral(", "));
    t->dondeLlave = donde.join(QStringLiteral(" AND "));
    for (int i = 0; i < t->def->columns.size(); ++i) {
        const db::ColumnDef &c = t->def->columns[i];
        if (c.type == db::FieldType::AutoNumber)
            t->posNumero = i;
        t->conDefecto << (c.type != db::FieldType::AutoNumber && !c.defaultValue.isNone());
        t->filaNueva << (t->conDefecto.last() ? db::toStorage(c, c.defaultValue.resolve(), t->def->name) : QVariant());
    }
    if (t->def->name == QLatin1String("tCliente")) {
        for (const char *c : {"Nombre", "ApellidoPaterno", "ApellidoMaterno", "Ident", "RFC"})
            t->posFuentesSombra << t->def->indexOf(QLatin1String(c));
        for (const QString &c : SombrasCliente::Columnas())
            t->posSombras << t->def->indexOf(c);
        if (t->posFuentesSombra.contains(-1) || t->posSombras.contains(-1)) {
            t->posFuentesSombra.clear();
            t->posSombras.clear();
        }
    }
    return *t;
}

TdmMain::ResultadoBitacora AplicadorBitacora::rechaza(const QByteArray &linea, const QString &motivo)
{
    qWarning().noquote() << "Bitácora recibida:" << motivo;
    // A huge line is logged by its start: the log is for people.
    constexpr qsizetype kMaxRegistro = 4096;
    m_dm.GrabaError(QStringLiteral("Línea de bitácora no aplicada: ") + motivo,
                    codec1252::decodifica(linea.size() > kMaxRegistro ? linea.left(kMaxRegistro) + "..." : linea));
    return TdmMain::ResultadoBitacora::Rechazada;
}

TdmMain::ResultadoBitacora AplicadorBitacora::Aplica(const QByteArray &linea)
{
    using R = TdmMain::ResultadoBitacora;
    TCsv csv(linea);
    const int n = csv.DameNumCampos();
    // The fields as bytes, in texts kept from line to line (each keeps its buffer); only the
    // line's head is turned into text at once, the pairs as they are read.
    if (m_crudos.size() < size_t(n))
        m_crudos.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        csv.DameCampo(i, m_crudos[size_t(i)]);
    const auto crudo = [&](qsizetype i) -> const QByteArray & {
        static const QByteArray vacio;
        return i < n ? m_crudos[size_t(i)] : vacio;
    };
    constexpr int kCabeza = 7;
    QStringList f;
    for (int i = 0; i < std::min(n, kCabeza); ++i)
        f << codec1252::decodifica(crudo(i));
    const qsizetype numCampos = n;
    if (f.isEmpty() || (f[0] != m_fechaTexto && QDate::fromString(f[0], QLatin1String(kFechaCorta)) != m_fecha))
        return R::OtraFecha;
    // A quote left open means the line was cut: its last field would be stored short.
    if (linea.count('"') % 2 != 0)
        return rechaza(linea, QStringLiteral("comilla sin cerrar"));
    if (f.size() < kCabeza)
        return rechaza(linea, QStringLiteral("línea incompleta"));

    bool ok = false;
    const int operacion = f[2].toInt(&ok);
    if (!ok || (operacion != 0 && operacion != 1))
        return rechaza(linea, QStringLiteral("operación no válida"));
    const QString &nombreTabla = f[3];
    const QString &nombreIndice = f[4];
    // Counted in the line's own size type: a count near the largest int must not wrap.
    const qsizetype k = f[5].toLongLong(&ok);
    if (!ok || k < 1 || k > numCampos - 8 || crudo(7 + k) != kMarcaFinIndiceCruda)
        return rechaza(linea, QStringLiteral("índice mal formado"));
    const QStringList camposIndice = f[6].split(QLatin1Char(';'));
    if (camposIndice.size() != k)
        return rechaza(linea, QStringLiteral("índice mal formado"));
    if (!tablasReplicables().contains(nombreTabla))
        return rechaza(linea, QStringLiteral("la tabla %1 no se replica entre sucursales").arg(nombreTabla));

    Tabla &t = tabla(nombreTabla);
    const db::TableDef &def = *t.def;
    if (!def.findIndex(nombreIndice) || t.posLlave.isEmpty())
        return rechaza(linea, QStringLiteral("la tabla %1 no tiene el índice %2").arg(def.name, nombreIndice));
    QList<int> posIndice;
    QVariantList llave;
    for (qsizetype i = 0; i < k; ++i) {
        const int c = t.columna(camposIndice[i]);
        const auto v = c >= 0 ? valorDeTexto(def.columns[c], codec1252::decodifica(crudo(7 + i))) : std::nullopt;
        if (!v)
            return rechaza(linea, QStringLiteral("valor de índice no válido en %1").arg(camposIndice[i]));
        posIndice << c;
        llave << *v;
    }
    // Pairs after the marker: every one must name a column this site stores and may take; a
    // column named twice takes its last value.
    QList<int> posValores;
    QVariantList valores;
    QVarLengthArray<qsizetype, 128> dondeValor(def.columns.size(), -1);
    for (qsizetype i = 8 + k, par = 0; i < numCampos && !crudo(i).isEmpty(); i += 2, ++par) {
        const int c = t.columnaCruda(par, crudo(i));
        const auto nombre = [&] { return codec1252::decodifica(crudo(i)); };
        if (c < 0 || columnaPrivada(def.name, def.columns[c].name))
            return rechaza(linea, QStringLiteral("la columna %1.%2 no se replica").arg(nombreTabla, nombre()));
        const auto v = valorDeTexto(def.columns[c], codec1252::decodifica(crudo(i + 1)));
        if (!v)
            return rechaza(linea, QStringLiteral("valor no válido en %1.%2").arg(nombreTabla, nombre()));
        if (dondeValor[c] >= 0) {
            valores[dondeValor[c]] = *v;
        } else {
            dondeValor[c] = posValores.size();
            posValores << c;
            valores << *v;
        }
    }
    // A customer key is what the key draw gives, eight digits (or none, for a row without a
    // customer): the key names the customer's picture files, and one such as "..\x" would
    // lead them out of their folder.
    if (const int cc = def.indexOf(QStringLiteral("ClaveCliente")); cc >= 0) {
        static const QRegularExpression ocho(QStringLiteral("^[0-9]{8}$"));
        QVariantList claves;
        if (const qsizetype enLlave = posIndice.indexOf(cc); enLlave >= 0)
            claves << llave[enLlave];
        if (dondeValor[cc] >= 0)
            claves << valores[dondeValor[cc]];
        for (const QVariant &v : std::as_const(claves))
            if (!v.isNull() && !v.toString().isEmpty() && !ocho.match(v.toString()).hasMatch())
                return rechaza(linea, QStringLiteral("clave de cliente no válida: %1").arg(v.toString()));
    }
    // Only rows of the active company are taken.
    if (const int emp = def.indexOf(QStringLiteral("NumEmp")); emp >= 0) {
        QVariantList empresas;
        if (const qsizetype enLlave = posIndice.indexOf(emp); enLlave >= 0)
            empresas << llave[enLlave];
        if (dondeValor[emp] >= 0)
            empresas << valores[dondeValor[emp]];
        const bool deLaActiva =
            !empresas.isEmpty() && std::all_of(empresas.cbegin(), empresas.cend(), [&](const QVariant &v) {
                return !v.isNull() && v.toLongLong() == m_dm.EmpresaActiva;
            });
        if (!deLaActiva)
            return rechaza(linea, QStringLiteral("el renglón es de otra empresa"));
    }

    if (m_dm.Presentacion.progreso)
        m_dm.Presentacion.progreso(QStringLiteral("Tabla ") + def.name + QStringLiteral("..."));
    // Inside the load's transaction a line that fails leaves nothing of itself and the rest
    // goes on. A line writes one statement at most, and SQLite undoes a refused statement by
    // itself, its transaction going on; PostgreSQL would refuse every later statement, so
    // there the line runs in a savepoint. A savepoint on SQLite costs a copy of every page
    // the line touches, most of the replay's time.
    const bool enTransaccion = m_db.inTransaction();
    const bool conPunto = enTransaccion && m_db.backend() != db::Backend::SQLite;
    try {
        if (conPunto)
            m_db.exec(QStringLiteral("SAVEPOINT tv_bitacora"));
        const R r = escribe(t, operacion, posIndice, llave, posValores, valores, f[6]);
        if (conPunto)
            m_db.exec(QStringLiteral("RELEASE SAVEPOINT tv_bitacora"));
        return r;
    } catch (const db::DbError &e) {
        // Some failures (a full disk, an I/O error) end SQLite's transaction with them: the
        // load then fails instead of going on outside it.
        if (enTransaccion && !conPunto && !m_db.transactionAlive())
            throw;
        if (conPunto) {
            try {
                m_db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT tv_bitacora"));
                m_db.exec(QStringLiteral("RELEASE SAVEPOINT tv_bitacora"));
            } catch (const db::DbError &otro) {
                // The transaction is lost; its owner's commit reports it.
                qWarning().noquote() << "Bitácora recibida: no se deshizo la línea:" << otro.message();
            }
        }
        return rechaza(linea, QStringLiteral("no se pudo grabar: ") + e.message());
    }
}

TdmMain::ResultadoBitacora AplicadorBitacora::escribe(Tabla &t, int operacion, const QList<int> &posIndice,
                                                      const QVariantList &llave, const QList<int> &posValores,
                                                      const QVariantList &valores, const QString &listaIndice)
{
    using R = TdmMain::ResultadoBitacora;
    const db::TableDef &def = *t.def;
    // A customer written here gets the search forms of what it now stores: in the statement
    // that writes the row when the line gives every text they are made of, else written after.
    const auto sombras = [&](const QVariantList &llavePrimaria) {
        if (def.name == QLatin1String("tCliente") && llavePrimaria.size() == 2)
            SombrasCliente::Escribe(m_db, llavePrimaria[0].toInt(), llavePrimaria[1].toString());
    };
    const auto formasDe = [&](const auto &valor) {
        QString textos[5];
        for (int i = 0; i < 5; ++i)
            textos[i] = valor(t.posFuentesSombra[i]).toString();
        return SombrasCliente::Valores(textos[0], textos[1], textos[2], textos[3], textos[4]);
    };
    // The row of the key, first in the index's order, as the dataset's locate finds it.
    QString forma = QStringLiteral("B") + listaIndice + QLatin1Char('|');
    QVariantList binds;
    for (qsizetype i = 0; i < llave.size(); ++i) {
        if (llave[i].isNull()) {
            forma += QLatin1Char('n');
        } else {
            forma += QLatin1Char('v');
            binds << db::toStorage(def.columns[posIndice[i]], llave[i], def.name, false);
        }
    }
    if (!t.ultimaBusca || forma != t.formaBusca) {
        t.formaBusca = forma;
        t.ultimaBusca = &t.sentencia(m_db, forma, [&] {
            QStringList condiciones, orden;
            for (qsizetype i = 0; i < llave.size(); ++i) {
                const QString &c = t.citadas[posIndice[i]];
                condiciones << c + (llave[i].isNull() ? QStringLiteral(" IS NULL") : QStringLiteral(" = ?"));
                orden << c;
            }
            return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4, %1 LIMIT 1")
                .arg(t.llaveCitada, t.fuente, condiciones.join(QStringLiteral(" AND ")),
                     orden.join(QStringLiteral(", ")));
        });
    }
    db::Statement &busca = *t.ultimaBusca;
    busca.exec(binds);
    QVariantList hallada;
    if (busca.next())
        for (int i = 0; i < t.posLlave.size(); ++i)
            hallada << busca.value(i);
    busca.query().finish();

    if (hallada.isEmpty()) {
        if (operacion == 1)
            return R::Aplicada;
        // A new row: the columns' defaults, then the key, then the line's values.
        QVariantList fila = t.filaNueva;
        for (qsizetype i = 0; i < llave.size(); ++i)
            fila[posIndice[i]] = db::toStorage(def.columns[posIndice[i]], llave[i], def.name);
        for (qsizetype i = 0; i < posValores.size(); ++i)
            fila[posValores[i]] = db::toStorage(def.columns[posValores[i]], valores[i], def.name);
        if (!t.posSombras.isEmpty()) {
            const QVariantList formas = formasDe([&](int p) { return fila[p]; });
            for (qsizetype i = 0; i < formas.size(); ++i)
                fila[t.posSombras[i]] = formas[i];
        }
        for (int i = 0; i < def.columns.size(); ++i) {
            const db::ColumnDef &c = def.columns[i];
            if (c.type != db::FieldType::AutoNumber && (c.required || t.posLlave.contains(i)) && fila[i].isNull())
                throw db::DbError(db::DbErrorKind::InvalidValue, QStringLiteral("El campo %1 es requerido").arg(c.name),
                                  def.name, c.name);
        }
        // Only the columns with a value, or a default the null must override, are written:
        // the others are null all the same, and a long row binds far fewer values. The other
        // site's autonumber travels with the row, so that its later changes find it.
        // Rows of many different shapes would keep a statement each: past a few, every column
        // is written.
        constexpr size_t kMaxFormasAlta = 32;
        const auto forma = [&](bool recorta) {
            QString f = QStringLiteral("I");
            for (int i = 0; i < def.columns.size(); ++i)
                f += (!fila[i].isNull() || t.conDefecto[i] || (recorta ? false : i != t.posNumero)) ? QLatin1Char('1')
                                                                                                    : QLatin1Char('0');
            return f;
        };
        QString formaAlta = forma(true);
        // Most lines of a table have the shape of the one before.
        const bool comoLaAnterior = t.ultimaAlta && formaAlta == t.formaAlta;
        if (!comoLaAnterior && t.formasAlta >= kMaxFormasAlta && t.sentencias.find(formaAlta) == t.sentencias.end())
            formaAlta = forma(false);
        QVariantList vals;
        vals.reserve(def.columns.size());
        for (int i = 0; i < def.columns.size(); ++i)
            if (formaAlta[i + 1] == QLatin1Char('1'))
                vals << fila[i];
        if (!comoLaAnterior && t.sentencias.find(formaAlta) == t.sentencias.end())
            ++t.formasAlta;
        const bool conNumero = t.posNumero >= 0 && !fila[t.posNumero].isNull();
        if (comoLaAnterior) {
            t.ultimaAlta->exec(vals);
            t.numerosDados = t.numerosDados || conNumero;
            return R::Aplicada;
        }
        t.formaAlta = formaAlta;
        t.ultimaAlta = &t.sentencia(m_db, formaAlta, [&] {
            QStringList cols, marcas;
            for (int i = 0; i < def.columns.size(); ++i) {
                if (formaAlta[i + 1] == QLatin1Char('1')) {
                    cols << t.citadas[i];
                    marcas << QStringLiteral("?");
                }
            }
            return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(t.fuente, cols.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
        });
        t.ultimaAlta->exec(vals);
        t.numerosDados = t.numerosDados || conNumero;
    } else if (operacion == 1) {
        t.sentencia(m_db, QStringLiteral("D"), [&] {
             return QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.fuente, t.dondeLlave);
         }).exec(hallada);
    } else {
        QList<int> cambiadas;
        QVariantList vals;
        for (qsizetype i = 0; i < posValores.size(); ++i) {
            const db::ColumnDef &c = def.columns[posValores[i]];
            if (c.type == db::FieldType::AutoNumber)
                continue;
            if ((c.required || t.posLlave.contains(posValores[i])) && valores[i].isNull())
                throw db::DbError(db::DbErrorKind::InvalidValue, QStringLiteral("El campo %1 es requerido").arg(c.name),
                                  def.name, c.name);
            cambiadas << posValores[i];
            vals << db::toStorage(c, valores[i], def.name);
        }
        if (cambiadas.isEmpty())
            return R::Aplicada;
        bool conFormas = false;
        if (!t.posSombras.isEmpty() && std::all_of(t.posFuentesSombra.cbegin(), t.posFuentesSombra.cend(),
                                                   [&](int p) { return cambiadas.contains(p); })) {
            const QVariantList formas = formasDe([&](int p) { return vals[cambiadas.indexOf(p)]; });
            for (qsizetype i = 0; i < formas.size(); ++i) {
                const qsizetype k = cambiadas.indexOf(t.posSombras[i]);
                if (k >= 0) {
                    vals[k] = formas[i];
                } else {
                    cambiadas << t.posSombras[i];
                    vals << formas[i];
                }
            }
            conFormas = true;
        }
        if (!t.ultimoCambio || cambiadas != t.ultimasCambiadas) {
            QString formaCambio = QStringLiteral("U");
            for (int c : cambiadas)
                formaCambio += QString::number(c) + QLatin1Char(',');
            t.ultimoCambio = &t.sentencia(m_db, formaCambio, [&] {
                QStringList sets;
                for (int c : cambiadas)
                    sets << t.citadas[c] + QStringLiteral(" = ?");
                return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                    .arg(t.fuente, sets.join(QStringLiteral(", ")), t.dondeLlave);
            });
            t.ultimasCambiadas = cambiadas;
        }
        t.ultimoCambio->exec(vals + hallada);
        if (!conFormas)
            sombras(hallada);
    }
    return R::Aplicada;
}

void AplicadorBitacora::Termina()
{
    for (const auto &t : std::as_const(m_tablas)) {
        if (!t->numerosDados)
            continue;
        const QString sql = m_db.dialect().resetIdentitySql(*t->def);
        if (!sql.isEmpty())
            m_db.scalar(sql, {}, t->def->name);
    }
}
