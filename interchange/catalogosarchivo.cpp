/*
 * Brings three catalogues up to date from delimited files: countries, postal codes with their
 * states, municipalities and settlement types, and non-business days. Each import first checks the
 * file and its header, and returns early with the reason in lectura; only then does it open a
 * transaction and go through the lines. Writes run under savepoints, so a row the database refuses
 * is left out while the rest goes on, whereas another kind of error leaves as an exception before
 * the commit. The Mensaje functions turn the returned result into the text for the user.
 */
#include "interchange/catalogosarchivo.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/general.h"
#include "core/schema/esquema.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <cmath>

Q_LOGGING_CATEGORY(lcCatalogos, "tavrin.interchange.catalogos")

namespace CatalogosArchivo {

namespace {

// A refusal of this one row (its values), not a failure of the database.
bool esRechazoDeFila(const db::DbError &e)
{
    // Both places that ask this rethrow when the answer is false, so a kind moved into the upper
    // group would turn from an error that ends the import into a row skipped.
    switch (e.kind()) {
    case db::DbErrorKind::DuplicateKey:
    case db::DbErrorKind::Constraint:
    case db::DbErrorKind::InvalidValue:
        return true;
    default:
        return false;
    }
}

// Runs one row's statements under a savepoint; a row the database refuses is undone alone.
bool filaProtegida(const db::Database &bd, const std::function<void()> &escribe, const std::function<void()> &rechazada)
{
    // PostgreSQL refuses further statements in a transaction after one fails; going back to a
    // savepoint is what lets the next row be written.
    db::Savepoint sp(bd);
    try {
        escribe();
        sp.release();
        return true;
    } catch (const db::DbError &e) {
        if (!esRechazoDeFila(e))
            throw;
        // Undone before the callback runs, so the transaction is usable again by then. The false
        // result tells the caller not to count the row.
        sp.rollback();
        qCInfo(lcCatalogos).noquote() << "Fila rechazada:" << e.message();
        if (rechazada)
            rechazada();
        return false;
    }
}

// Fields count from 0. The bytes are decoded from Windows-1252 and trimmed, so a field of blanks
// comes out empty and the isEmpty() checks of the imports catch it.
QString campo(const TCsv &linea, int indice)
{
    QByteArray texto;
    linea.DameCampo(indice, texto);
    return codec1252::decodifica(texto).trimmed();
}

// Upper case comes first, so QuitaAcentos only ever receives capitals.
QString sinAcentos(TdmMain &dm, const QString &texto)
{
    QString resultado;
    dm.QuitaAcentos(texto.toUpper(), resultado);
    return resultado;
}

// The lines of a file one at a time; false when it cannot be opened.
class Lector
{
public:
    // The line reader is created only over an open file; otherwise it stays empty and siguiente()
    // answers false, just as at the end of the file. It reads from m_archivo, so m_archivo must
    // stay declared before it.
    Lector(const QString &ruta, char comilla) : m_archivo(ruta)
    {
        if (m_archivo.open(QIODevice::ReadOnly))
            m_lector.emplace(m_archivo, comilla);
    }
    bool abierto() const { return m_lector.has_value(); }
    bool siguiente(QByteArray &linea) { return m_lector && m_lector->Siguiente(linea); }

private:
    QFile m_archivo;
    std::optional<LectorLineasCsv> m_lector;
};

} // namespace

// ---- countries --------------------------------------------------------------------------

Paises ActualizaPaises(TdmMain &dm, const QString &archivo, const std::function<void(int)> &progreso,
                       const std::function<void()> &rechazada)
{
    Paises r;
    // Tested apart from opening, so a missing file gets its own message; one that exists but
    // cannot be opened, or is empty, is reported as having no records.
    if (!QFileInfo::exists(archivo)) {
        r.lectura = Lectura::SinArchivo;
        return r;
    }
    Lector lector(archivo, '"');
    QByteArray linea;
    if (!lector.abierto() || !lector.siguiente(linea)) {
        r.lectura = Lectura::SinRegistros;
        return r;
    }
    // The header is judged by its number of fields alone, not by their names. The lines after it
    // are read by position: 1 is the UIF key, 2 the name and 3 the risk; field 0 is not used.
    TCsv csv(linea);
    if (csv.DameNumCampos() < 4) {
        r.lectura = Lectura::SinCampos;
        return r;
    }

    const db::Database bd = dm.dbMain();
    const db::TableDef paises = esquema::tabla(db::names::Main, QStringLiteral("tPaises"));
    db::Transaction tx(bd);
    // Several rows may bear the same name; the order makes the choice among them repeatable. An
    // empty result means the name was not found.
    const auto clavePorNombre = [&](const QString &nombre) {
        return bd
            .scalar(QStringLiteral("SELECT ClavePais FROM tPaises WHERE Pais = ? ORDER BY ClavePais"), {nombre},
                    QStringLiteral("tPaises"))
            .toString();
    };
    // The validity of the value, not the text, tells whether the key exists: a row with an empty
    // name still counts as found.
    const auto nombreDe = [&](const QString &clave, QString &nombre) {
        const QVariant v = bd.scalar(QStringLiteral("SELECT Pais FROM tPaises WHERE ClavePais = ?"), {clave},
                                     QStringLiteral("tPaises"));
        nombre = v.toString();
        return v.isValid();
    };
    // The key is drawn by insertWithNextNumber and given to the lambda as n, which stores it as
    // text. The insertion has to stay inside that lambda, as the number is known only there.
    const auto agrega = [&](const QString &nombre, bool riesgo, const QString &claveUIF) {
        db::NumberDraw sorteo;
        sorteo.sources = {{paises, QStringLiteral("ClavePais"), {}}};
        sorteo.atLeast = 99;
        db::insertWithNextNumber(bd, sorteo, [&](qint64 n) {
            bd.exec(
                QStringLiteral("INSERT INTO tPaises (ClavePais, Pais, Sistema, AltoRiesgo, ClavePaisUIF) VALUES (?, "
                               "?, ?, ?, ?)"),
                {QString::number(n), nombre, false, riesgo, claveUIF}, QStringLiteral("tPaises"));
        });
    };
    // Leaves AltoRiesgo as it is, unlike the update by name further down, so the file's risk flag
    // does not reach the rows written through here.
    const auto ponClave = [&](const QString &clave, const QString &nombre, const QString &claveUIF) {
        bd.exec(QStringLiteral("UPDATE tPaises SET Pais = ?, ClavePaisUIF = ? WHERE ClavePais = ?"),
                {nombre, claveUIF, clave}, QStringLiteral("tPaises"));
    };

    // The header has already been read, so the first data line is number 2.
    int numero = 1;
    while (lector.siguiente(linea)) {
        ++numero;
        csv.PonLinea(linea);
        const QString claveUIF = campo(csv, 1);
        const QString pais = campo(csv, 2);
        // Only the exact text SI after trimming means high risk; "si", "S" or an empty field gives
        // false.
        const bool riesgo = campo(csv, 3) == QLatin1String("SI");
        if (!pais.isEmpty()) {
            filaProtegida(
                bd,
                [&] {
                    QString nombre;
                    if (pais == QLatin1String("MEXICO")) {
                        // Mexico is found by its fixed key, not by name: the row keeps its own
                        // name in upper case and takes the UIF key. Without a row 100 nothing is
                        // written or added.
                        if (nombreDe(QStringLiteral("100"), nombre))
                            ponClave(QStringLiteral("100"), nombre.toUpper(), claveUIF);
                    } else if (pais == QLatin1String("ESTADOS UNIDOS DE AMERICA")) {
                        const QString eua = QStringLiteral("ESTADOS UNIDOS DE AMERICA");
                        // Key 101 is used only if its present name, in capitals and through
                        // QuitaAcentos, is one of the two accepted forms. A row 101 called
                        // "Estados Unidos" is thus renamed to the full form. If 101 is missing or
                        // holds another country, the full name is looked up under other keys, and
                        // only when that fails is a new row added.
                        const QString propio =
                            nombreDe(QStringLiteral("101"), nombre) ? sinAcentos(dm, nombre) : QString();
                        if (propio == eua || propio == QLatin1String("ESTADOS UNIDOS")) {
                            ponClave(QStringLiteral("101"), eua, claveUIF);
                        } else if (const QString clave = clavePorNombre(eua); !clave.isEmpty()) {
                            ponClave(clave, eua, claveUIF);
                        } else {
                            agrega(pais, riesgo, claveUIF);
                        }
                    } else if (const QString clave = clavePorNombre(pais); !clave.isEmpty()) {
                        bd.exec(QStringLiteral("UPDATE tPaises SET Pais = ?, AltoRiesgo = ?, ClavePaisUIF = ? WHERE "
                                               "ClavePais = ?"),
                                {pais.toUpper(), riesgo, claveUIF, clave}, QStringLiteral("tPaises"));
                    } else {
                        agrega(pais, riesgo, claveUIF);
                    }
                },
                rechazada);
        }
        if (progreso)
            progreso(int(std::lround(double(numero) * 100.0 / 249.0)));
    }
    // Read inside the transaction, so it sees the keys just written. It covers the whole table, so
    // countries the file does not mention are listed too; COALESCE makes a null key count as an
    // empty one.
    bd.forEach(
        QStringLiteral("SELECT Pais FROM tPaises WHERE COALESCE(ClavePaisUIF, '') = '' ORDER BY ClavePais"), {},
        [&](const QSqlQuery &q) { r.sinClaveUIF << q.value(0).toString(); }, QStringLiteral("tPaises"));
    tx.commit();
    return r;
}

// An empty text means the import was done and no country lacks its UIF key; the dialog then shows
// no message. One country is named, several are only counted.
QString MensajePaises(const Paises &r)
{
    switch (r.lectura) {
    case Lectura::SinArchivo:
        return QStringLiteral("El archivo para Actualizar el Catálogo de Países\rno se encuentra en la Carpeta del "
                              "Sistema.\r\rFavor de contactar a Soporte Técnico para obtenerlo.");
    case Lectura::SinRegistros:
        return QStringLiteral("El archivo para Actualizar el Catálogo de Países\rno contiene registros.\r\rFavor de "
                              "contactar a Soporte Técnico para verificarlo.");
    case Lectura::SinCampos:
        return QStringLiteral("El archivo no contiene los campos necesarios:\rID_PAIS, CLAVE_PAIS, PAIS, "
                              "RIESGO\r\rFavor de contactar a Soporte Técnico para verificarlo.");
    case Lectura::Hecha:
        break;
    }
    if (r.sinClaveUIF.size() == 1)
        return QStringLiteral("No se actualizó la Clave del País ") + r.sinClaveUIF.first() +
               QStringLiteral("\r\rDeberá asignársela directamente en la ventana de Países.");
    if (r.sinClaveUIF.size() > 1)
        return QStringLiteral("No se actualizaron las Claves de ") + QString::number(r.sinClaveUIF.size()) +
               QStringLiteral(" Países\r\rDeberá entrar a la ventana de Países para hacerlo directamente.");
    return {};
}

// ---- postal codes -----------------------------------------------------------------------

namespace {

// The values go out by position, so their order must match kColumnasCP; a new column has to be
// added in both, and a placeholder in kAltaCP.
struct FilaCP
{
    QString codigo, asentamiento, ciudad, estado, tipo, municipio, ident, zona;
    QVariantList valores() const { return {codigo, asentamiento, ciudad, estado, tipo, municipio, ident, zona}; }
};

// kAltaCP is built from this list at start-up, so the list must stay above it: objects of one
// source file are initialised in the order of their definitions.
const QStringList kColumnasCP{QStringLiteral("CodigoPostal"),    QStringLiteral("Asentamiento"),
                              QStringLiteral("Ciudad"),          QStringLiteral("ClaveEstado"),
                              QStringLiteral("ClaveTipoAsenta"), QStringLiteral("ClaveMunicipio"),
                              QStringLiteral("IdentAsenta"),     QStringLiteral("Zona")};
// One settlement alone, for the rows of a batch the database refused.
const QString kAltaCP = QStringLiteral("INSERT INTO tCodigosPostales (") + kColumnasCP.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
// Also bounds the look-up of a batch to 400 placeholders, one for each distinct code, and sets how
// often the progress is reported.
constexpr int kLote = 400;

// The settlements of a batch of lines go in together: those already in the catalogue (or
// earlier in the file) are dropped, the rest are added by one statement; when the database
// refuses it, the rows go one by one so only the refused ones are left out.
class LoteCP
{
public:
    LoteCP(const db::Database &bd, const std::function<void()> &rechazada) : m_bd(bd), m_rechazada(rechazada) {}

    // The count added when the batch was full and went in.
    int agrega(FilaCP fila)
    {
        // Most calls return 0, as the row is only kept. With 1,000 rows the 400th and the 800th
        // send a batch and the last 200 wait, so the caller must finish with vacia().
        m_filas.push_back(std::move(fila));
        return m_filas.size() >= kLote ? vacia() : 0;
    }

    int vacia()
    {
        if (m_filas.empty())
            return 0;
        QStringList marcas;
        QVariantList codigos;
        QSet<QString> vistos;
        // Many settlements can share a postal code, so each code is asked for once.
        for (const FilaCP &f : m_filas) {
            if (vistos.contains(f.codigo))
                continue;
            vistos.insert(f.codigo);
            marcas << QStringLiteral("?");
            codigos << f.codigo;
        }
        QSet<QPair<QString, QString>> hay;
        m_bd.forEach(
            QStringLiteral("SELECT CodigoPostal, Asentamiento FROM tCodigosPostales WHERE CodigoPostal IN (") +
                marcas.join(QStringLiteral(", ")) + u')',
            codigos,
            [&](const QSqlQuery &q) {
                hay.insert({q.value(0).toString(), q.value(1).toString()});
            },
            QStringLiteral("tCodigosPostales"));
        // These point into m_filas, which must not grow or be cleared until the rows are written;
        // the clear() comes at the very end for that reason.
        std::vector<const FilaCP *> nuevas;
        for (const FilaCP &f : m_filas) {
            // The key is code and name together, compared exactly. Each new pair joins the set at
            // once, so a second line with the same code and settlement in this batch is dropped;
            // one in a later batch is found by that batch's SELECT.
            const QPair<QString, QString> llave{f.codigo, f.asentamiento};
            if (hay.contains(llave))
                continue;
            hay.insert(llave);
            nuevas.push_back(&f);
        }
        int agregadas = 0;
        if (!nuevas.empty()) {
            db::Savepoint lote(m_bd);
            try {
                db::BatchInsert filas(m_bd, QStringLiteral("tCodigosPostales"), kColumnasCP,
                                      db::BatchInsert::Envio::Documento);
                for (const FilaCP *f : nuevas)
                    filas.add(f->valores());
                // Called inside the try, so a refusal raised while the remaining rows are sent is
                // caught as well. The count is set only after the release, and stays 0 for the
                // row-by-row pass if anything fails.
                filas.finish();
                lote.release();
                agregadas = int(nuevas.size());
            } catch (const db::DbError &e) {
                if (!esRechazoDeFila(e))
                    throw;
                // The failed batch is undone whole before its rows are tried singly, otherwise
                // rows already in would clash with themselves. If 1 of 400 rows is refused, the
                // other 399 are added and counted, and the callback runs once.
                lote.rollback();
                for (const FilaCP *f : nuevas)
                    if (filaProtegida(
                            m_bd, [&] { m_bd.exec(kAltaCP, f->valores(), QStringLiteral("tCodigosPostales")); },
                            m_rechazada))
                        ++agregadas;
            }
        }
        m_filas.clear();
        return agregadas;
    }

private:
    db::Database m_bd;
    std::function<void()> m_rechazada;
    std::vector<FilaCP> m_filas;
};

} // namespace

CodigosPostales ImportaCodigosPostales(TdmMain &dm, const QString &archivo,
                                       const std::function<void(int, const QString &)> &avance,
                                       const std::function<void()> &rechazada)
{
    CodigosPostales r;
    // The postal service's file has no quoting character: a quote is part of a name.
    Lector lector(archivo, TCsv::SinComillas);
    QByteArray linea;
    // The first line is read and dropped unchecked; the header is the second. A missing file ends
    // here too, as no separate test for it is made.
    if (!lector.abierto() || !lector.siguiente(linea)) {
        r.lectura = Lectura::SinRegistros;
        return r;
    }
    TCsv csv;
    csv.PonSeparadores(TCsv::SinComillas, '|');
    // The comma operator loads the line into csv before its fields are counted. When there is no
    // second line the count is not reached and the answer is the same, SinCampos.
    if (!lector.siguiente(linea) || (csv.PonLinea(linea), csv.DameNumCampos() != 15)) {
        r.lectura = Lectura::SinCampos;
        return r;
    }

    const db::Database bd = dm.dbListaCPs();
    // Must be open before the SET LOCAL below, which PostgreSQL keeps only until the transaction
    // ends, so the setting does not outlast the import.
    db::Transaction tx(bd);
    // PostgreSQL walks the whole catalogue for each batch's look-up: the plan its prepared
    // statement keeps was made on the empty table, and even planned afresh a walk looks cheaper
    // to it than eighty probes of the code's index, though by the end of the file the walk costs
    // forty times more. Each look-up is one batch's codes, always few rows: the index it is.
    if (bd.backend() == db::Backend::PostgreSQL)
        bd.exec(QStringLiteral("SET LOCAL enable_seqscan = off"));
    // What this import already found or added, so a key is looked up once.
    QSet<QString> estados, tipos;
    // Keyed by state and municipality, since the same municipality key may appear under several
    // states.
    QSet<QPair<QString, QString>> municipios;
    QString ultEstado, ultMunicipio, ultTipo;
    // Adds the row only if its key is absent; an existing row keeps its name even if the file has
    // another. The callers note the key as seen whatever the outcome, so a refused row is reported
    // once and not tried again on each line.
    const auto asegura = [&](const QString &consulta, const QVariantList &llave, const QString &alta,
                             const QVariantList &valores, const QString &tabla) {
        if (bd.scalar(consulta, llave, tabla).isValid())
            return;
        filaProtegida(
            bd, [&] { bd.exec(alta, valores, tabla); }, rechazada);
    };

    LoteCP lote(bd, rechazada);
    int leidas = 0;
    while (lector.siguiente(linea)) {
        csv.PonLinea(linea);
        FilaCP f;
        f.codigo = campo(csv, 0);
        // Skipped before leidas is counted, so such a line affects neither the batch nor the
        // progress.
        if (f.codigo.isEmpty())
            continue;
        // The names pass through sinAcentos here because LoteCP compares the settlement with the
        // stored text exactly; another treatment would make rows already imported look new. Fields
        // 6, 8, 9 and 14 are not read.
        f.asentamiento = sinAcentos(dm, campo(csv, 1));
        const QString tipo = campo(csv, 2).toUpper();
        const QString municipio = sinAcentos(dm, campo(csv, 3));
        const QString estado = sinAcentos(dm, campo(csv, 4));
        f.ciudad = sinAcentos(dm, campo(csv, 5));
        f.estado = campo(csv, 7);
        f.tipo = campo(csv, 10);
        f.municipio = campo(csv, 11);
        f.ident = campo(csv, 12);
        f.zona = campo(csv, 13);

        bool forzarMunicipio = false;
        // The last key seen spares the set look-up on runs of lines from one state. Key and name
        // are both required; a line with the name missing notes nothing, so a later line can still
        // add the state.
        if (!f.estado.isEmpty() && !estado.isEmpty() && f.estado != ultEstado) {
            if (!estados.contains(f.estado)) {
                asegura(QStringLiteral("SELECT 1 FROM tEstados WHERE ClaveEstado = ?"), {f.estado},
                        QStringLiteral("INSERT INTO tEstados (ClaveEstado, Estado) VALUES (?, ?)"), {f.estado, estado},
                        QStringLiteral("tEstados"));
                estados.insert(f.estado);
            }
            ultEstado = f.estado;
            // The municipality key alone may not change with the state: after 001 of state 01, 001
            // of state 02 equals ultMunicipio yet is another municipality. This forces the check.
            forzarMunicipio = true;
        }
        if (!f.municipio.isEmpty() && !municipio.isEmpty() && (f.municipio != ultMunicipio || forzarMunicipio)) {
            const QPair<QString, QString> llave{f.estado, f.municipio};
            if (!municipios.contains(llave)) {
                asegura(QStringLiteral("SELECT 1 FROM tMunicipios WHERE ClaveEstado = ? AND ClaveMunicipio = ?"),
                        {f.estado, f.municipio},
                        QStringLiteral("INSERT INTO tMunicipios (ClaveEstado, ClaveMunicipio, Municipio, ClaveUIF) "
                                       "VALUES (?, ?, ?, ?)"),
                        {f.estado, f.municipio, municipio, QString()}, QStringLiteral("tMunicipios"));
                municipios.insert(llave);
            }
            ultMunicipio = f.municipio;
        }
        // Types hang on their own key alone, so a change of state does not matter here.
        if (!f.tipo.isEmpty() && !tipo.isEmpty() && f.tipo != ultTipo) {
            if (!tipos.contains(f.tipo)) {
                asegura(QStringLiteral("SELECT 1 FROM tTiposAsenta WHERE ClaveTipoAsenta = ?"), {f.tipo},
                        QStringLiteral("INSERT INTO tTiposAsenta (ClaveTipoAsenta, TipoAsenta) VALUES (?, ?)"),
                        {f.tipo, tipo}, QStringLiteral("tTiposAsenta"));
                tipos.insert(f.tipo);
            }
            ultTipo = f.tipo;
        }
        // Copied before f is moved into the batch, because the progress call still needs the name.
        const QString asentamiento = f.asentamiento;
        r.agregados += lote.agrega(std::move(f));
        // leidas and the batch grow together, so every 400th row finds the batch just sent and
        // r.agregados up to date.
        if (++leidas % kLote == 0 && avance)
            avance(r.agregados, asentamiento);
    }
    // Sends the rows of the last, unfilled batch; it has to come before the commit or they would
    // be lost.
    r.agregados += lote.vacia();
    tx.commit();
    // The last report comes after the commit and carries an empty name, so the receiver gets the
    // final count even for a file of fewer than 400 rows.
    if (avance)
        avance(r.agregados, QString());
    qCInfo(lcCatalogos).noquote() << "Códigos postales agregados de" << archivo << ":" << r.agregados;
    return r;
}

QString MensajeCodigosPostales(const CodigosPostales &r)
{
    switch (r.lectura) {
    case Lectura::SinArchivo:
    case Lectura::SinRegistros:
        return QStringLiteral("El archivo no contiene registros.");
    case Lectura::SinCampos:
        return QStringLiteral("El archivo no contiene los campos requeridos.\r\rRecuerde que la información de "
                              "algunos es opcional\rpero el Encabezado debe estar completo.");
    case Lectura::Hecha:
        break;
    }
    const QString inicio = QStringLiteral("El Proceso terminó correctamente.\r\r");
    if (r.agregados == 0)
        return inicio + QStringLiteral("No se agregó ningún registro nuevo.");
    // Zero and one have their own wording; the plural starts at 2. The count covers settlements
    // only, not the states, municipalities or types added along the way.
    if (r.agregados == 1)
        return inicio + QStringLiteral("1 registro fué agregado.");
    return inicio + QString::number(r.agregados) + QStringLiteral(" registros fueron agregados.");
}

// ---- non-business days ------------------------------------------------------------------

DiasNoCNBV ImportaDiasNoCNBV(TdmMain &dm, const QString &archivo, const std::function<void(int)> &progreso,
                             const std::function<void()> &rechazada)
{
    DiasNoCNBV r;
    if (!QFileInfo::exists(archivo)) {
        r.lectura = Lectura::SinArchivo;
        return r;
    }
    QByteArray linea;
    {
        // This block exists to close the file: Lector keeps it open until the closing brace, and
        // Windows does not delete a file opened this way while it is in use.
        Lector lector(archivo, '"');
        if (!lector.abierto() || !lector.siguiente(linea)) {
            r.lectura = Lectura::SinRegistros;
            return r;
        }
        TCsv csv(linea);
        // A blank first line is refused as a header; its text is not otherwise checked. It is
        // never read as a date, so a file without a header loses its first day.
        if (linea.trimmed().isEmpty() || csv.DameNumCampos() < 1) {
            r.lectura = Lectura::SinCampos;
            return r;
        }
        const db::Database bd = dm.dbMain();
        db::Transaction tx(bd);
        int numero = 1;
        while (lector.siguiente(linea)) {
            ++numero;
            csv.PonLinea(linea);
            // A field that is no date in this format, such as 31/02/2024 or an empty one, gives an
            // invalid QDate and the line is passed over without calling rechazada.
            const QDate fecha = QDate::fromString(campo(csv, 0), QStringLiteral("dd/MM/yyyy"));
            if (fecha.isValid()) {
                filaProtegida(
                    bd,
                    [&] {
                        // The insertion itself checks for the date, so a repeated day affects 0
                        // rows and is not counted. The check looks at Fecha alone: a day present
                        // with Eliminado set is neither added again nor restored.
                        if (bd.exec(QStringLiteral("INSERT INTO tDiasNoCNBV (Fecha, Sistema, Eliminado) SELECT ?, ?, ? "
                                                   "WHERE NOT EXISTS (SELECT 1 FROM tDiasNoCNBV WHERE Fecha = ?)"),
                                    {fecha, true, false, fecha}, QStringLiteral("tDiasNoCNBV")) > 0)
                            ++r.agregados;
                    },
                    rechazada);
            }
            // Receives the line number, header included, and not a percentage as the country
            // import gives.
            if (progreso)
                progreso(numero);
        }
        tx.commit();
    }
    // Deleted only after the commit, so a failure before it leaves the file for another try. If
    // the deletion fails the import still stands, and running the file again adds no day twice.
    if (!QFile::remove(archivo))
        qCWarning(lcCatalogos).noquote() << "No se pudo borrar" << archivo;
    qCInfo(lcCatalogos).noquote() << "Días no laborables oficiales agregados de" << archivo << ":" << r.agregados;
    return r;
}

QString MensajeDiasNoCNBV(const DiasNoCNBV &r, const QString &nombreArchivo)
{
    switch (r.lectura) {
    case Lectura::SinArchivo:
        return QStringLiteral("No se encontró el archivo de Días No Laborables Oficiales:\r") + nombreArchivo;
    case Lectura::SinRegistros:
        return QStringLiteral("El archivo de Días No Laborables Oficiales:\r") + nombreArchivo +
               QStringLiteral("\rno contiene registros.");
    case Lectura::SinCampos:
        return QStringLiteral("El archivo no contiene los campos necesarios:\rFECHA\r\rFavor de contactar a Soporte "
                              "Técnico para verificarlo.");
    case Lectura::Hecha:
        break;
    }
    // Success has no text here; the count of days added is in r.agregados for the caller to use.
    return {};
}

} // namespace CatalogosArchivo
