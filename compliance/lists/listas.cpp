/*
 * Keeps the risk-person lists and matches them against the company's customers. An import stages
 * rows in tTempPersonas, MarcaExistentes links them to tPersonasRiesgo, and the merge then
 * refreshes programs and inserts the rest, stamping FecUltAct with today's date. That date is what
 * ties the merge to detection: BuscaClientesEnLista takes the rows dated today, reduces their
 * names to comparison keys and looks these up in tTempNombresComp, which PreparaNombresClientes
 * fills first. Hits become rows of tUsrDetecBloq, or alerts through Relevan for the taxpayer list.
 * Most functions given a connection let db::DbError through, while several of those given TdmMain
 * report it themselves.
 */
#include "compliance/lists/listas.h"

#include "common/inifile.h"
#include "compliance/lists/cliente.h"
#include "compliance/lists/relevan.h"
#include "compliance/screening/consultasat.h"
#include "core/consultas.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/general.h"
#include "core/schema/esquema.h"

#include <QDate>
#include <QDebug>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace Listas {

namespace {

const QString kControl = QStringLiteral("Control");
const QString kTemp = QStringLiteral("tTempPersonas");
const QString kLista = QStringLiteral("tPersonasRiesgo");
const QString kNombres = QStringLiteral("tTempNombresComp");
const QString kDetec = QStringLiteral("tUsrDetecBloq");
// tTempNombresComp.NombreComp holds this much of a key; a listed name's key is cut the same
// way before it is looked up, so a long name still finds itself.
constexpr int kAnchoClave = 100;
// Longest reason registraDetecciones writes to tUsrDetecBloq.Motivo, in characters.
constexpr int kAnchoMotivo = 254;
// Rows per INSERT while the names are prepared.
constexpr int kLote = 500;
// Bound values per staged row. It must equal what agrega appends for a row and the question marks
// inserta writes for it; Sistema and ExisteEnBD are literals in the SQL and don't count. If the
// three disagree, graba divides m_valores into the wrong number of rows.
constexpr int kColumnasLote = 9;

// A null QVariant binds as SQL NULL, so an optional text that is empty is stored as NULL and not
// as ''.
QVariant nuloSiVacio(const QString &texto)
{
    return texto.isEmpty() ? QVariant() : QVariant(texto);
}

db::TableDef tablaPSR(const QString &tabla)
{
    return esquema::tabla(db::names::ListaPSR, tabla);
}

// Restarts a counter column at 1 on an emptied table.
void reiniciaContador(const db::Database &bd, const QString &tabla, const QString &conexion)
{
    if (bd.backend() == db::Backend::SQLite) {
        // SQLite creates sqlite_sequence only once a table with AUTOINCREMENT exists, and deleting
        // from it before then would fail. With the table's row gone, the next insert into the
        // emptied table counts from 1.
        if (bd.tableExists(QStringLiteral("sqlite_sequence")))
            bd.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE lower(name) = lower(?)"), {tabla}, tabla);
        return;
    }
    const QString sql = bd.dialect().resetIdentitySql(esquema::tabla(conexion, tabla));
    // An empty statement means the dialect has nothing to run for this table, so the counter is
    // left alone.
    if (!sql.isEmpty())
        bd.scalar(sql, {}, tabla);
}

// The highest + 1 of a text key read as a number, at least `minimo`, drawn in a transaction
// of its own (joining the caller's) so two computers adding at once draw again.
int agregaCatalogo(const db::Database &psr, const QString &tabla, const QString &columnaClave, qint64 minimo,
                   qint64 *siguiente, const std::function<void(qint64)> &inserta)
{
    db::Transaction t(psr, db::Transaction::Nesting::Join);
    qint64 n = 0;
    // A caller adding several entries passes `siguiente` starting at 0. The first call draws a
    // number and leaves the following one here; later calls just count on, without asking the
    // database again. That holds only while the caller's transaction is still the one that made
    // the draw, because the key's lock ends with it.
    if (siguiente && *siguiente > 0) {
        n = (*siguiente)++;
        inserta(n);
    } else {
        db::NumberDraw draw;
        draw.sources = {{tablaPSR(tabla), columnaClave, {}}};
        // The floor is one below the first key wanted, since the draw adds 1. With `minimo` 101
        // and a highest key of 57 the floor 100 wins and the new key is 101; with a highest key of
        // 250 it is 251.
        draw.atLeast = minimo - 1;
        n = db::insertWithNextNumber(psr, draw, inserta);
        if (siguiente)
            *siguiente = n + 1;
    }
    t.commit();
    return int(n);
}

// Shared ending of the functions that don't throw: the failure goes to the error log and is also
// shown to the user. The callers then return their own neutral value.
void registraFalla(TdmMain &dm, const db::DbError &e, const QString &tabla)
{
    dm.GrabaError(e.message(), tabla);
    dm.MuestraErrorBD(e, tabla);
}

} // namespace

// ---- names -------------------------------------------------------------------------------

QString ClaveComparacion(const QString &nombre)
{
    // What general::QuitaAcentosYEnie and then general::DejaSoloAlfanum leave of a name in
    // capitals, in one pass: every customer's name goes through here at each preparation.
    static const QString marcadas = QStringLiteral("ÁÀÂÄÉÈÊËÍÌÎÏÓÒÔÖÚÙÛÜÇÑ");
    // Matches `marcadas` position by position: Ñ is at index 21 there and N at index 21 here. A
    // letter added to one string needs its plain form at the same place in the other.
    static const QString llanas = QStringLiteral("AAAAEEEEIIIIOOOOUUUUCN");
    const QString mayusculas = nombre.toUpper();
    QString clave;
    clave.reserve(mayusculas.size());
    for (const QChar c : mayusculas) {
        // Only plain A-Z and 0-9 get through directly. Spaces, hyphens, commas and letters of
        // other alphabets are dropped, so "Núñez-Peña, José" gives NUNEZPENAJOSE, and a name with
        // none of the accepted characters gives an empty key. Callers have to skip empty keys
        // before a look-up.
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
            clave.append(c);
        } else if (const qsizetype k = marcadas.indexOf(c); k >= 0) {
            clave.append(llanas.at(k));
        }
    }
    return clave;
}

// Builds the key of a customer or related person in the order given name, paternal surname,
// maternal surname. A listed name matches only if its parts come in that same order, which is what
// ReordenaNombre arranges for entries written surname first.
QString ClaveNombrePersona(const QString &nombre, const QString &paterno, const QString &materno)
{
    const auto parte = [](const QString &p) {
        const QString t = p.toUpper();
        // A part holding just XXXX, in either letter case, counts as absent. "Juan", "XXXX",
        // "Lopez" gives JUANLOPEZ, the same key as a person stored without the first surname.
        return t == u"XXXX" ? QString() : t;
    };
    return ClaveComparacion(parte(nombre) + parte(paterno) + parte(materno));
}

// Turns "LOPEZ PEREZ, Juan" into "Juan LOPEZ PEREZ", whose key JUANLOPEZPEREZ then equals the one
// ClaveNombrePersona builds. A name without a comma comes back unchanged.
QString ReordenaNombre(const QString &nombre)
{
    const qsizetype coma = nombre.indexOf(u',');
    if (coma < 0)
        return nombre;
    const QString apellidos = nombre.left(coma);
    // Skips two characters, the comma and the space expected after it.
    QString nombres = nombre.mid(coma + 2);
    const qsizetype apostrofo = nombres.indexOf(u'\'');
    if (apostrofo >= 0)
        nombres = nombres.mid(apostrofo + 1);
    // With one side empty the other is returned alone, without a stray space.
    if (nombres.isEmpty() || apellidos.isEmpty())
        return nombres + apellidos;
    return nombres + u' ' + apellidos;
}

// ---- emptying -----------------------------------------------------------------------------

bool DebeLimpiar(TdmMain &dm, const QString &clave, bool &faltaba)
{
    // `faltaba` tells a missing key from one set to "1". Both ask for the emptying, but limpiaLado
    // writes the key back only in the first case.
    const TIniFile ini(dm.RutaPravedb);
    faltaba = !ini.ValueExists(kControl, clave);
    return faltaba || ini.ReadString(kControl, clave, {}) == u"1";
}

// Writes "0", after which DebeLimpiar answers false until the key is removed or set to "1" again.
void MarcaLimpiezaHecha(TdmMain &dm, const QString &clave)
{
    TIniFile ini(dm.RutaPravedb);
    ini.WriteString(kControl, clave, QStringLiteral("0"));
}

// Removes only the rows with Sistema = 1 on the given side. The house's own rows, stored with
// Sistema = 0, stay, and so does the other side of ListaBlq.
void VaciaDescargados(const db::Database &psr, bool listaBlq)
{
    psr.exec(QStringLiteral("DELETE FROM tPersonasRiesgo WHERE Sistema = 1 AND ListaBlq = ?"), {listaBlq}, kLista);
}

namespace {
// The deletion comes before the mark: if it throws, the key stays missing and the next run tries
// again. A key found as "1" is not rewritten, so the side is emptied at each call for as long as
// the setting says so.
void limpiaLado(TdmMain &dm, const QString &clave, bool listaBlq)
{
    bool faltaba = false;
    if (DebeLimpiar(dm, clave, faltaba))
        VaciaDescargados(dm.dbListaPSR(), listaBlq);
    if (faltaba)
        MarcaLimpiezaHecha(dm, clave);
}
} // namespace

void LimpiaListaOFAC(TdmMain &dm)
{
    limpiaLado(dm, QStringLiteral("LimpiaListaOFAC"), false);
}

void LimpiaListaONU(TdmMain &dm)
{
    limpiaLado(dm, QStringLiteral("LimpiaListaONU"), true);
}

// ---- work tables --------------------------------------------------------------------------

void VaciaTempPersonas(const db::Database &psr)
{
    psr.exec(QStringLiteral("DELETE FROM tTempPersonas"), {}, kTemp);
    reiniciaContador(psr, kTemp, db::names::ListaPSR);
}

// The same emptying as VaciaTempPersonas for callers that don't handle exceptions: a failure is
// logged and shown, and false returned.
bool LimpiaTempPersonas(TdmMain &dm)
{
    try {
        VaciaTempPersonas(dm.dbListaPSR());
        return true;
    } catch (const db::DbError &e) {
        registraFalla(dm, e, kTemp);
        return false;
    }
}

// Empties the table that PreparaNombresClientes fills. That function only adds rows, so this has
// to run before the names are prepared again, or each person would be found twice. The caller's
// `porPreparar` flag is not touched here.
bool LimpiaTempNombresComp(TdmMain &dm)
{
    try {
        const db::Database bd = dm.dbMain();
        bd.exec(QStringLiteral("DELETE FROM tTempNombresComp"), {}, kNombres);
        try {
            reiniciaContador(bd, kNombres, db::names::Main);
        } catch (const db::DbError &) {
            // A counter that cannot be restarted: the table is made anew.
            const db::TableDef def = esquema::tabla(db::names::Main, kNombres);
            // The definition is read before the drop, so a schema look-up that fails leaves the
            // existing table in place.
            bd.dropTable(kNombres);
            bd.createTable(def);
        }
        return true;
    } catch (const db::DbError &e) {
        registraFalla(dm, e, kNombres);
        return false;
    }
}

// ---- staging ------------------------------------------------------------------------------

LoteTempPersonas::LoteTempPersonas(const db::Database &psr, Recortes *recortes)
    : m_psr(psr), m_recortes(recortes ? recortes : &m_propios)
{
}

// Rows still pending here are lost, and the warning gives how many. The destructor does not write
// them, so whoever fills a lot must end with graba().
LoteTempPersonas::~LoteTempPersonas()
{
    if (!m_valores.isEmpty())
        qWarning() << "Filas de tTempPersonas sin grabar:" << m_valores.size() / kColumnasLote;
}

// Cuts a text to the width the schema gives its column; a size of 0 or less means no limit.
// `cortado` is only ever raised here, never cleared, which lets one flag serve all the columns of
// a row.
QString LoteTempPersonas::corta(const QString &texto, const QString &columna, bool &cortado) const
{
    static const db::TableDef def = tablaPSR(kTemp);
    const int ancho = def.column(columna).size;
    if (ancho <= 0 || texto.size() <= ancho)
        return texto;
    cortado = true;
    return texto.left(ancho);
}

// Queues one row for tTempPersonas and writes the lot once it is full. False means the row had no
// name and was only counted in `omitidos`. True means it was queued: graba may still leave it out
// if the database refuses it.
bool LoteTempPersonas::agrega(int numero, const QString &nombre, const QString &tipo, bool listaBlq,
                              const QString &pais, const QString &titulo, const QString &programa,
                              const QVariant &claveCiudad, const QVariant &ciudad)
{
    if (nombre.trimmed().isEmpty()) {
        ++m_recortes->omitidos;
        return false;
    }
    bool cortado = false;
    // The order of the values is that of the column list in inserta, with Ciudad appended last
    // just below.
    m_valores << numero << corta(nombre, QStringLiteral("NombreSDN"), cortado)
              << corta(tipo, QStringLiteral("TipoSDN"), cortado) << corta(pais, QStringLiteral("Pais"), cortado)
              << corta(titulo, QStringLiteral("Titulo"), cortado)
              << corta(programa, QStringLiteral("PrgSancionado"), cortado) << listaBlq << claveCiudad;
    m_valores << (ciudad.isNull() ? ciudad : QVariant(corta(ciudad.toString(), QStringLiteral("Ciudad"), cortado)));
    // Counted once per row, however many of its columns were cut: an entry with both title and
    // program too long adds 1.
    if (cortado)
        ++m_recortes->cortados;
    // The list is flat, so a full lot is 500 rows of 9 values, 4500 in all.
    if (m_valores.size() >= kLote * kColumnasLote)
        graba();
    return true;
}

// Builds one INSERT with `filas` groups of marks, so `valores` must hold exactly kColumnasLote
// values for each. Rows enter with Sistema 1 and ExisteEnBD 0, and so count as new until
// MarcaExistentes finds them in the list.
void LoteTempPersonas::inserta(const QVariantList &valores, qsizetype filas)
{
    QString sql = QStringLiteral("INSERT INTO tTempPersonas (NumeroSuLista, NombreSDN, TipoSDN, Pais, Titulo, "
                                 "PrgSancionado, ListaBlq, ClaveCiudad, Ciudad, Sistema, ExisteEnBD) VALUES ");
    for (qsizetype i = 0; i < filas; ++i)
        sql += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0)")
                      : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0)");
    m_psr.exec(sql, valores, kTemp);
}

void LoteTempPersonas::graba()
{
    if (m_valores.isEmpty())
        return;
    // The lot is taken out before anything can throw, so a failed write is not sent again by a
    // later graba() or reported by the destructor.
    const QVariantList valores = std::exchange(m_valores, {});
    const qsizetype filas = valores.size() / kColumnasLote;
    // Savepoints need an open transaction. Without one the lot goes as a single statement, and its
    // failure reaches the caller instead of being sorted out row by row.
    if (!m_psr.inTransaction()) {
        inserta(valores, filas);
        return;
    }
    try {
        // In PostgreSQL a failed statement blocks the rest of its transaction until it is rolled
        // back to a savepoint. This one confines the failure of the whole lot, so that the rows
        // can then be tried singly in the same transaction.
        db::Savepoint todo(m_psr);
        inserta(valores, filas);
        todo.release();
        return;
    } catch (const db::DbError &) {
        // Told apart below, row by row.
    }
    // Slow path, taken only after the lot failed. Each row has its own savepoint: with one bad row
    // in 500, the other 499 are stored and the bad one is counted in `omitidos` and logged with
    // its list number.
    for (qsizetype i = 0; i < filas; ++i) {
        const QVariantList fila = valores.mid(i * kColumnasLote, kColumnasLote);
        try {
            db::Savepoint una(m_psr);
            inserta(fila, 1);
            una.release();
        } catch (const db::DbError &e) {
            ++m_recortes->omitidos;
            qWarning().noquote() << "Entrada" << fila.at(0).toInt() << "de la lista no registrada:" << e.message();
        }
    }
}

// Writes a single row straight away, without the cutting, the counts or the city columns of
// LoteTempPersonas. A text the column refuses therefore throws.
void AgregaTempPersona(const db::Database &psr, int numero, const QString &nombre, const QString &tipo, bool listaBlq,
                       const QString &pais, const QString &titulo, const QString &programa)
{
    psr.exec(QStringLiteral("INSERT INTO tTempPersonas (NumeroSuLista, NombreSDN, TipoSDN, Pais, Titulo, "
                            "PrgSancionado, ListaBlq, Sistema, ExisteEnBD) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0)"),
             {numero, nombre, tipo, pais, titulo, programa, listaBlq}, kTemp);
}

// Returns the first staged row of each number, the one with the lowest NoRegistro, which leaves
// out aliases staged later under the same number. Numbers that aren't staged are missing from the
// result. It reads the table, so rows still queued in a LoteTempPersonas aren't seen until
// graba().
QHash<int, FilaTemp> DameTempPersonas(const db::Database &psr, const QList<int> &numeros)
{
    QList<int> unicos = numeros;
    std::sort(unicos.begin(), unicos.end());
    // std::unique removes only neighbouring repeats, hence the sort before it. Without repeats
    // each number is bound once and falls in just one statement.
    unicos.erase(std::unique(unicos.begin(), unicos.end()), unicos.end());
    QHash<int, FilaTemp> filas;
    const int porSentencia = db::valuesPerStatement(psr);
    for (qsizetype desde = 0; desde < unicos.size(); desde += porSentencia) {
        const QList<int> parte = unicos.mid(desde, porSentencia);
        psr.forEach(
            QStringLiteral("SELECT NumeroSuLista, TipoSDN, PrgSancionado, Titulo, Pais, ClaveCiudad, Ciudad "
                           "FROM tTempPersonas WHERE NoRegistro IN (SELECT MIN(NoRegistro) FROM tTempPersonas "
                           "WHERE NumeroSuLista IN (%1) GROUP BY NumeroSuLista)")
                .arg(QStringList(parte.size(), QStringLiteral("?")).join(u',')),
            QVariantList(parte.cbegin(), parte.cend()),
            [&](const QSqlQuery &q) {
                filas.insert(q.value(0).toInt(), {q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                                  q.value(4).toString(), q.isNull(5) ? QVariant() : q.value(5),
                                                  q.isNull(6) ? QVariant() : q.value(6)});
            },
            kTemp);
    }
    return filas;
}

// Sets city and country on all the staged rows of each number, aliases included. Each number
// should come once in `domicilios`: when UPDATE ... FROM matches a row to two source rows, just
// one is applied and SQL doesn't say which.
void PonDomiciliosTempPersonas(const db::Database &psr, const QList<DomicilioTemp> &domicilios)
{
    // Each address binds four values, so a limit of 1000 values allows 250 addresses per
    // statement. The lower bound of 1 keeps the loop moving forward.
    const int porSentencia = std::max(1, db::valuesPerStatement(psr) / 4);
    for (qsizetype desde = 0; desde < domicilios.size(); desde += porSentencia) {
        const QList<DomicilioTemp> parte = domicilios.mid(desde, porSentencia);
        QVariantList valores;
        valores.reserve(parte.size() * 4);
        for (const DomicilioTemp &d : parte)
            valores << d.numero << QString::number(d.claveCiudad) << d.ciudad << d.pais;
        psr.exec(QStringLiteral("UPDATE tTempPersonas SET ClaveCiudad = v.column2, Ciudad = v.column3, Pais = "
                                "v.column4 FROM %1 AS v WHERE tTempPersonas.NumeroSuLista = v.column1")
                     .arg(db::valuesTable(int(parte.size()), {QStringLiteral("INTEGER"), QStringLiteral("TEXT"),
                                                              QStringLiteral("TEXT"), QStringLiteral("TEXT")})),
                 valores, kTemp);
    }
}

// LIKE without wildcards works as an equality here, and lower() makes it ignore letter case. One
// matching row under the number is enough.
bool EsIndividuoTemp(const db::Database &psr, int numero)
{
    const QVariant hay = psr.scalar(QStringLiteral("SELECT 1 FROM tTempPersonas WHERE NumeroSuLista = ? AND "
                                                   "lower(TipoSDN) LIKE 'individual' LIMIT 1"),
                                    {numero}, kTemp);
    return hay.isValid() && !hay.isNull();
}

// Only aliases of individuals are turned round, as a comma in the name of a company or a vessel
// doesn't separate surnames. The main entry must already be in tTempPersonas; otherwise the alias
// keeps the order it came in.
void OrdenaNombreAlias(const db::Database &psr, int numero, QString &nombre)
{
    if (EsIndividuoTemp(psr, numero))
        nombre = ReordenaNombre(nombre);
}

// ---- merge --------------------------------------------------------------------------------

int MarcaExistentes(const db::Database &psr)
{
    // The old engine's LIKE pass compared without letter case; its equality pass found a
    // subset of it. One pass ignoring letter case gives the same marks, on the entry's index.
    const QString mismo =
        QStringLiteral("p.NumeroSuLista = tTempPersonas.NumeroSuLista AND p.ListaBlq = "
                       "tTempPersonas.ListaBlq AND lower(p.NombreSDN) = lower(tTempPersonas.NombreSDN)");
    // Besides the mark, the matching key is stored in Clave, which ActualizaPrgSancionado later
    // uses to join. If several listed rows match, the lowest key is taken. Rows without a match
    // keep ExisteEnBD = 0 and are what InsertaNuevos picks up.
    return psr.exec(
        QStringLiteral("UPDATE tTempPersonas SET ExisteEnBD = 1, Clave = (SELECT MIN(p.ClavePersona) FROM "
                       "tPersonasRiesgo p WHERE %1) WHERE EXISTS (SELECT 1 FROM tPersonasRiesgo p WHERE %1)")
            .arg(mismo),
        {}, kTemp);
}

// Needs the marks and keys MarcaExistentes leaves. Only rows of the ListaBlq = 0 side whose
// program really differs are written: changing FecUltAct on the others would make
// BuscaClientesEnLista treat them as today's news. If several staged rows share a key, the first
// one staged gives the program.
int ActualizaPrgSancionado(const db::Database &psr)
{
    const QString staged = QStringLiteral("FROM tTempPersonas t WHERE t.ExisteEnBD = 1 AND t.Clave = "
                                          "tPersonasRiesgo.ClavePersona");
    return psr.exec(
        QStringLiteral("UPDATE tPersonasRiesgo SET PrgSancionado = (SELECT COALESCE(t.PrgSancionado, '') "
                       "%1 ORDER BY t.NoRegistro LIMIT 1), FecUltAct = ? WHERE ListaBlq = 0 AND "
                       "PrgSancionado IS NOT NULL AND EXISTS (SELECT 1 %1 AND COALESCE(t.PrgSancionado, '') "
                       "<> tPersonasRiesgo.PrgSancionado)")
            .arg(staged),
        {QDate::currentDate()}, kLista);
}

int InsertaNuevos(const db::Database &psr, const Avance &)
{
    const QVariant hay =
        psr.scalar(QStringLiteral("SELECT 1 FROM tTempPersonas WHERE ExisteEnBD = 0 LIMIT 1"), {}, kTemp);
    // With nothing new it returns before the draw, so no lock on the key is taken.
    if (!hay.isValid() || hay.isNull())
        return 0;
    // The staged rows go in as one statement numbered in staging order from the highest key
    // + 1; the draw holds the key's lock till the transaction ends, so a hand addition on
    // another computer waits rather than takes a number of the block.
    int insertados = 0;
    db::Transaction t(psr, db::Transaction::Nesting::Join);
    db::NumberDraw draw;
    draw.sources = {{tablaPSR(kLista), QStringLiteral("ClavePersona"), {}}};
    db::insertWithNextNumber(psr, draw, [&](qint64 n) {
        // `n` is the first key of the block, and ROW_NUMBER starts at 1, hence the - 1. With a
        // highest key of 40, `n` is 41 and three new rows get 41, 42 and 43. The CAST gives the
        // bound mark a definite type for the sum. NULLIF stores empty texts as NULL.
        insertados = psr.exec(
            QStringLiteral(
                "INSERT INTO tPersonasRiesgo (ClavePersona, NumeroSuLista, NombreSDN, ClaveCiudad, Ciudad, "
                "TipoSDN, PrgSancionado, Titulo, Pais, Sistema, ListaBlq, FecUltAct) SELECT CAST(? AS INTEGER) - 1 "
                "+ ROW_NUMBER() OVER (ORDER BY NoRegistro), NumeroSuLista, NombreSDN, ClaveCiudad, Ciudad, "
                "NULLIF(TipoSDN, ''), NULLIF(PrgSancionado, ''), NULLIF(Titulo, ''), NULLIF(Pais, ''), 1, "
                "ListaBlq, ? FROM tTempPersonas WHERE ExisteEnBD = 0"),
            {n, QDate::currentDate()}, kLista);
    });
    t.commit();
    return insertados;
}

// ---- single rows --------------------------------------------------------------------------

int BuscaPersona(const db::Database &psr, const TRCR_PersonaSDN &persona)
{
    // Compares the name exactly, letter case included, within one side and one origin; the list
    // number plays no part. MIN over no rows yields NULL, which becomes -1.
    const QVariant v = psr.scalar(QStringLiteral("SELECT MIN(ClavePersona) FROM tPersonasRiesgo WHERE NombreSDN = ? "
                                                 "AND ListaBlq = ? AND Sistema = ?"),
                                  {persona.NombreSDN, persona.ListaBlq, persona.Sistema}, kLista);
    return v.isNull() ? -1 : v.toInt();
}

// Adds one person under the next free key and returns that key. It joins a transaction the caller
// has open, and then the row lasts only if that one commits. FecUltAct is today, so the next
// detection includes the person.
int AgregaPersona(const db::Database &psr, const TRCR_PersonaSDN &p)
{
    db::Transaction t(psr, db::Transaction::Nesting::Join);
    db::NumberDraw draw;
    draw.sources = {{tablaPSR(kLista), QStringLiteral("ClavePersona"), {}}};
    const qint64 clave = db::insertWithNextNumber(psr, draw, [&](qint64 n) {
        psr.exec(QStringLiteral("INSERT INTO tPersonasRiesgo (ClavePersona, NumeroSuLista, NombreSDN, TipoSDN, "
                                "PrgSancionado, Sistema, ListaBlq, Titulo, Ciudad, Pais, ClaveCiudad, FecUltAct) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {n, p.NumeroSuLista, p.NombreSDN, p.TipoSDN, p.PrgSancionado, p.Sistema, p.ListaBlq,
                  nuloSiVacio(p.Titulo), nuloSiVacio(p.Ciudad), nuloSiVacio(p.Pais),
                  p.ClaveCiudad < 2 ? QVariant() : QVariant(QString::number(p.ClaveCiudad)), QDate::currentDate()},
                 kLista);
    });
    t.commit();
    return int(clave);
}

int DameOAgregaPersona(const db::Database &psr, const TRCR_PersonaSDN &persona)
{
    const int clave = BuscaPersona(psr, persona);
    return clave < 0 ? AgregaPersona(psr, persona) : clave;
}

// False when no row had that key, so a second removal of the same person is told apart from the
// first.
bool BorraPersona(const db::Database &psr, int clave)
{
    return psr.exec(QStringLiteral("DELETE FROM tPersonasRiesgo WHERE ClavePersona = ?"), {clave}, kLista) > 0;
}

// Finds the country by its exact name or adds it with AltoRiesgo 0 and a key of at least 101. Keys
// are stored as text but drawn and returned as numbers.
int DameOAgregaPais(const db::Database &psr, const QString &pais, qint64 *siguiente)
{
    const QVariant v = psr.scalar(QStringLiteral("SELECT ClavePais FROM tPaises WHERE Pais = ? LIMIT 1"), {pais},
                                  QStringLiteral("tPaises"));
    if (v.isValid() && !v.isNull())
        return v.toInt();
    return agregaCatalogo(psr, QStringLiteral("tPaises"), QStringLiteral("ClavePais"), 101, siguiente, [&](qint64 n) {
        psr.exec(QStringLiteral("INSERT INTO tPaises (ClavePais, Pais, AltoRiesgo) VALUES (?, ?, 0)"),
                 {QString::number(n), pais}, QStringLiteral("tPaises"));
    });
}

// Looks the city up by name alone; `clavePais` is used only when the city has to be added, with a
// key of at least 100001. A city already known keeps the country it has.
int DameOAgregaCiudad(const db::Database &psr, const QString &ciudad, int clavePais, qint64 *siguiente)
{
    const QVariant v = psr.scalar(QStringLiteral("SELECT ClaveCiudad FROM tCiudades WHERE Ciudad = ? LIMIT 1"),
                                  {ciudad}, QStringLiteral("tCiudades"));
    if (v.isValid() && !v.isNull())
        return v.toInt();
    return agregaCatalogo(
        psr, QStringLiteral("tCiudades"), QStringLiteral("ClaveCiudad"), 100001, siguiente, [&](qint64 n) {
            psr.exec(QStringLiteral(
                         "INSERT INTO tCiudades (ClaveCiudad, Ciudad, ClavePais, AltoRiesgo) VALUES (?, ?, ?, 0)"),
                     {QString::number(n), ciudad, QString::number(clavePais)}, QStringLiteral("tCiudades"));
        });
}

// Does in few statements what DameOAgregaCiudad does for one city, for names that may repeat. Call
// it inside a transaction: the keys after the first are counted here without a new draw, and the
// lock that reserves them ends with the transaction of that first draw.
QHash<QString, int> DameOAgregaCiudades(const db::Database &psr, const QList<std::pair<QString, int>> &ciudades)
{
    const QString tabla = QStringLiteral("tCiudades");
    QHash<QString, int> claves;
    QStringList nombres;
    for (const auto &c : ciudades)
        if (!claves.contains(c.first)) {
            // Zero marks a city not found yet. The look-up below overwrites it for known cities,
            // and the last loop gives a key to those still at zero.
            claves.insert(c.first, 0);
            nombres << c.first;
        }
    const int porSentencia = db::valuesPerStatement(psr);
    for (qsizetype desde = 0; desde < nombres.size(); desde += porSentencia) {
        const QStringList parte = nombres.mid(desde, porSentencia);
        psr.forEach(
            QStringLiteral("SELECT Ciudad, MIN(ClaveCiudad) FROM tCiudades WHERE Ciudad IN (%1) GROUP BY "
                           "Ciudad")
                .arg(QStringList(parte.size(), QStringLiteral("?")).join(u',')),
            QVariantList(parte.cbegin(), parte.cend()),
            [&](const QSqlQuery &q) { claves[q.value(0).toString()] = q.value(1).toInt(); }, tabla);
    }
    // The first new city draws its key as one city alone does; the others follow it.
    qint64 siguiente = 0;
    std::optional<db::BatchInsert> nuevas;
    for (const auto &[ciudad, clavePais] : ciudades) {
        // A reference into the hash, so the key assigned below is seen when the name comes again,
        // and a repeated city is added just once. With three new names and an empty table they get
        // 100001, 100002 and 100003.
        int &clave = claves[ciudad];
        if (clave != 0)
            continue;
        if (siguiente == 0) {
            clave = DameOAgregaCiudad(psr, ciudad, clavePais, &siguiente);
            nuevas.emplace(psr, tabla, QStringList{"ClaveCiudad", "Ciudad", "ClavePais", "AltoRiesgo"});
            continue;
        }
        clave = int(siguiente++);
        nuevas->add({QString::number(clave), ciudad, QString::number(clavePais), false});
    }
    // `nuevas` exists only if some city was new. Without finish() the rows still waiting in the
    // batch would not be written.
    if (nuevas)
        nuevas->finish();
    return claves;
}

// ---- tax authority's list ----------------------------------------------------------------

namespace {

const QString kContribuyentes = QStringLiteral("tContribuyentes");
const QString kAgregaContribuyente =
    QStringLiteral("INSERT INTO tContribuyentes (Contribuyente, RFC, Estatus, Observaciones, FecUltAct, Sistema, "
                   "Eliminado) VALUES (?, ?, ?, ?, ?, ?, 0)");
const QString kActualizaContribuyente = QStringLiteral(
    "UPDATE tContribuyentes SET Contribuyente = ?, Estatus = ?, FecUltAct = ?, Eliminado = ? WHERE ClavePersona = ?");

// The order follows the marks of kAgregaContribuyente, which sets Eliminado to 0 itself. Both
// overloads of AgregaContribuyente share the pair, so a column added to one needs its value here.
QVariantList valoresAlta(const TRCR_Constribuyente &c)
{
    return {c.Contribuyente, c.RFC, c.Estatus, c.Observaciones, QDate::currentDate(), c.Sistema};
}

// The key goes last because its mark is in the WHERE clause. RFC and Observaciones are not among
// the columns updated, so a change to them in `c` isn't stored.
QVariantList valoresCambio(const TRCR_Constribuyente &c)
{
    return {c.Contribuyente, c.Estatus, QDate::currentDate(), c.Eliminado, c.ClavePersona};
}

} // namespace

// Returns the key of the taxpayer, with its stored status and name for the caller to compare, or
// -1 with both texts empty. Rows marked Eliminado are ignored, and among several matches the
// lowest key wins.
int BuscaContribuyente(const db::Database &sat, const TRCR_Constribuyente &c, QString &estatus, QString &nombre)
{
    estatus.clear();
    nombre.clear();
    // By RFC: two taxpayers of one name are two cases. The name only for a line without RFC.
    const bool porRFC = !c.RFC.isEmpty();
    int clave = -1;
    sat.forEach(
        QStringLiteral("SELECT ClavePersona, Estatus, Contribuyente FROM tContribuyentes WHERE Eliminado = 0 "
                       "AND %1 = ? ORDER BY ClavePersona LIMIT 1")
            .arg(porRFC ? QStringLiteral("RFC") : QStringLiteral("Contribuyente")),
        {porRFC ? c.RFC : c.Contribuyente},
        [&](const QSqlQuery &q) {
            clave = q.value(0).toInt();
            estatus = q.value(1).toString();
            nombre = q.value(2).toString();
        },
        kContribuyentes);
    return clave;
}

// RETURNING yields the key the database assigned in the same statement, so no second query is
// needed to learn it.
int AgregaContribuyente(const db::Database &sat, const TRCR_Constribuyente &c)
{
    const QVariant clave =
        sat.scalar(kAgregaContribuyente + QStringLiteral(" RETURNING ClavePersona"), valoresAlta(c), kContribuyentes);
    return clave.isNull() ? -1 : clave.toInt();
}

bool ActualizaContribuyente(const db::Database &sat, const TRCR_Constribuyente &c)
{
    return sat.exec(kActualizaContribuyente, valoresCambio(c), kContribuyentes) > 0;
}

// Variant that reports a database failure itself. It then returns -1 as for a taxpayer not found,
// and clears both texts so that no half-read values stay behind.
int BuscaContribuyente(TdmMain &dm, const TRCR_Constribuyente &c, QString &estatus, QString &nombre)
{
    try {
        return BuscaContribuyente(dm.dbListaSAT(), c, estatus, nombre);
    } catch (const db::DbError &e) {
        registraFalla(dm, e, kContribuyentes);
        estatus.clear();
        nombre.clear();
        return -1;
    }
}

int AgregaContribuyente(const TRCR_Constribuyente &c)
{
    return Consultas::InsertaYDameIdListaSAT(kAgregaContribuyente, valoresAlta(c), kContribuyentes,
                                             QStringLiteral("ClavePersona"));
}

bool ActualizaContribuyente(const TRCR_Constribuyente &c)
{
    return Consultas::EjecutaConsultaListaSAT(kActualizaContribuyente, valoresCambio(c), kContribuyentes);
}

// ---- detection ----------------------------------------------------------------------------

void PreparaNombresClientes(TdmMain &dm, bool &porPreparar, const Avance &avance)
{
    // The flag belongs to the caller, who sets it again when customers have changed and the table
    // has been emptied.
    if (!porPreparar)
        return;
    avance.ponEstado(QStringLiteral("Preparando Clientes...."));
    const db::Database bd = dm.dbMain();
    struct Fila
    {
        int empresa;
        QString cliente;
        int persona;
        QString clave;
    };
    std::vector<Fila> filas;
    const auto lee = [&](const QSqlQuery &q, bool esCliente) {
        // A customer is stored with IdPersona -1, a related person with an empty ClaveCliente.
        // Later steps tell the two apart by that empty key.
        filas.push_back({q.value(0).toInt(), esCliente ? q.value(1).toString() : QStringLiteral(""),
                         esCliente ? -1 : q.value(1).toInt(),
                         ClaveNombrePersona(q.value(2).toString(), q.value(3).toString(), q.value(4).toString())
                             .left(kAnchoClave)});
    };
    bd.forEach(
        QStringLiteral("SELECT NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente "
                       "WHERE ClaveCliente <> '10000000'"),
        {}, [&](const QSqlQuery &q) { lee(q, true); }, QStringLiteral("tCliente"));
    bd.forEach(
        QStringLiteral("SELECT NumEmp, IdPersona, Nombre, ApellidoPaterno, ApellidoMaterno FROM tPersonas"), {},
        [&](const QSqlQuery &q) { lee(q, false); }, QStringLiteral("tPersonas"));
    db::Transaction t(bd, db::Transaction::Nesting::Join);
    // With 1200 names there are three statements, of 500, 500 and 200 rows.
    for (size_t i = 0; i < filas.size(); i += kLote) {
        const size_t fin = std::min(filas.size(), i + kLote);
        QString sql =
            QStringLiteral("INSERT INTO tTempNombresComp (NumEmp, ClaveCliente, IdPersona, NombreComp) VALUES ");
        QVariantList valores;
        for (size_t j = i; j < fin; ++j) {
            sql += j == i ? QStringLiteral("(?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?)");
            valores << filas[j].empresa << filas[j].cliente << filas[j].persona << filas[j].clave;
        }
        bd.exec(sql, valores, kNombres);
    }
    // The table was filled anew: its statistics too, or PostgreSQL plans the look-up of many
    // bound keys at once as a walk of the whole company filtered by the list.
    bd.exec(QStringLiteral("ANALYZE tTempNombresComp"), {}, kNombres);
    t.commit();
    // Lowered only after the commit: if a statement throws, the flag stays up and the next search
    // prepares the names again.
    porPreparar = false;
}

namespace {

// A prepared name that a listed name's key found: a customer, or a related person (no key).
struct Hallado
{
    QString cliente;
    int persona;
};

// The rows of `sql` (its "%1" a list of marks) for the active company and `claves`, kLote keys
// to a statement.
void porLotes(TdmMain &dm, const QString &sql, const QStringList &claves, const QString &tabla,
              const std::function<void(const QSqlQuery &)> &fila)
{
    const db::Database bd = dm.dbMain();
    for (qsizetype desde = 0; desde < claves.size(); desde += kLote) {
        const QStringList parte = claves.mid(desde, kLote);
        // The company is bound first, so `sql` must have its NumEmp mark before the "%1" list of
        // keys.
        QVariantList valores{dm.EmpresaActiva};
        for (const QString &c : parte)
            valores << c;
        bd.forEach(sql.arg(QStringList(parte.size(), QStringLiteral("?")).join(QStringLiteral(", "))), valores, fila,
                   tabla);
    }
}

// The active company's prepared names of each comparison key, many keys to a statement, each
// key's in the order they were prepared (sorted here: an ORDER BY would invite the planner to
// walk the table by its key instead of looking the keys up).
QHash<QString, std::vector<Hallado>> buscaClaves(TdmMain &dm, const QStringList &claves)
{
    QHash<QString, std::vector<std::pair<qint64, Hallado>>> leidos;
    porLotes(dm,
             QStringLiteral("SELECT NombreComp, IdTempNombresComp, ClaveCliente, IdPersona FROM tTempNombresComp "
                            "WHERE NumEmp = ? AND NombreComp IN (%1)"),
             claves, kNombres, [&](const QSqlQuery &q) {
                 leidos[q.value(0).toString()].push_back(
                     {q.value(1).toLongLong(), {q.value(2).toString(), q.value(3).toInt()}});
             });
    // The id was needed only for sorting; the result keeps the persons alone, in order. Keys
    // nobody has don't appear in it.
    QHash<QString, std::vector<Hallado>> hallados;
    for (auto it = leidos.begin(); it != leidos.end(); ++it) {
        std::sort(it->begin(), it->end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<Hallado> &h = hallados[it.key()];
        for (auto &[id, hallado] : *it)
            h.push_back(std::move(hallado));
    }
    return hallados;
}

// A hit still to be written down: an empty `cliente` means a related person, identified by
// `persona`, and `motivo` is the reason taken from the list.
struct Deteccion
{
    QString cliente;
    int persona;
    QString motivo;
};

// One tUsrDetecBloq row per customer of `detecciones` the company has none for yet, the first
// detection of a customer giving its reason; the rows there already read and the new ones
// written many to a statement, all in one transaction. The running count raised by those added.
int registraDetecciones(TdmMain &dm, int cuenta, const std::vector<Deteccion> &detecciones, bool listaBlq)
{
    struct Fila
    {
        QString cliente, texto;
        bool relacionado;
    };
    std::vector<Fila> filas;
    filas.reserve(detecciones.size());
    QStringList claves;
    for (const Deteccion &d : detecciones) {
        Fila f{d.cliente, d.motivo, d.cliente.isEmpty()};
        // For a related person the customer key and the text come from the relation, replacing the
        // empty key and the list's reason. This is done before the transaction opens, so it isn't
        // held during these reads.
        if (f.relacionado)
            Cliente::DameTextoRelacionado(d.persona, f.cliente, f.texto);
        // A related person whose relation cannot be read is still written down, under an
        // empty key: a pending detection keeps the day close waiting for the officer.
        if (f.cliente.isNull())
            f.cliente = QStringLiteral("");
        claves << f.cliente;
        filas.push_back(std::move(f));
    }
    claves.removeDuplicates();
    const db::Database bd = dm.dbMain();
    db::Transaction t(bd, db::Transaction::Nesting::Join);
    QSet<QString> vistos;
    porLotes(dm, QStringLiteral("SELECT ClaveCliente FROM tUsrDetecBloq WHERE NumEmp = ? AND ClaveCliente IN (%1)"),
             claves, kDetec, [&](const QSqlQuery &q) { vistos.insert(q.value(0).toString()); });
    db::BatchInsert nuevas(bd, kDetec,
                           {QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente"), QStringLiteral("Motivo"),
                            QStringLiteral("FecDetec"), QStringLiteral("AgregadoInus"), QStringLiteral("ListaBlq"),
                            QStringLiteral("PerRel")});
    const QDate hoy = QDate::currentDate();
    int agregadas = 0;
    for (const Fila &f : filas) {
        if (vistos.contains(f.cliente))
            continue;
        // `vistos` holds both the customers already in the table and those added in this run. With
        // a count of 4 and detections for A, A and B, where B already has a row, only the first A
        // is added and the result is 5.
        vistos.insert(f.cliente);
        // The related person's text can pass the column; the reason is cut, the hit kept.
        nuevas.add({dm.EmpresaActiva, f.cliente, f.texto.left(kAnchoMotivo), hoy, false, listaBlq, f.relacionado});
        ++agregadas;
    }
    nuevas.finish();
    t.commit();
    return cuenta + agregadas;
}

} // namespace

int BuscaClientesEnLista(TdmMain &dm, int cuenta, bool listaBlq, bool sistema, bool &porPreparar, const Avance &avance)
{
    // With the preference off, nothing is searched and the count goes back as it came.
    if (dm.Pref.ChkUsrActListas != 1)
        return cuenta;
    try {
        struct Fila
        {
            QString clave, programa;
        };
        std::vector<Fila> filas;
        QStringList claves;
        dm.dbListaPSR().forEach(
            QStringLiteral("SELECT NombreSDN, PrgSancionado FROM tPersonasRiesgo WHERE FecUltAct = "
                           "? AND ListaBlq = ? AND Sistema = ?"),
            {QDate::currentDate(), listaBlq, sistema},
            [&](const QSqlQuery &q) {
                const QString clave = ClaveComparacion(q.value(0).toString().toUpper()).left(kAnchoClave);
                // Empty keys must be skipped: a customer whose name leaves no letters or digits is
                // also prepared with an empty key, and the two would match.
                if (clave.isEmpty())
                    return;
                filas.push_back({clave, q.value(1).toString()});
                claves << clave;
            },
            kLista);
        if (filas.empty())
            return cuenta;
        PreparaNombresClientes(dm, porPreparar, avance);
        avance.ponNombre(QStringLiteral("Buscando a : ") + filas.front().clave);
        // Only the keys are made unique. `filas` keeps each listed row, so two entries with one
        // name still bring their own programs, and the earlier one gives a customer's reason.
        claves.removeDuplicates();
        const QHash<QString, std::vector<Hallado>> hallados = buscaClaves(dm, claves);
        // Each listed row's customers in the order of the list, as one name after another would find them.
        std::vector<Deteccion> detecciones;
        for (const Fila &f : filas)
            if (const auto it = hallados.constFind(f.clave); it != hallados.cend())
                for (const Hallado &h : *it)
                    detecciones.push_back({h.cliente, h.persona, f.programa});
        // `cuenta` is assigned only on success, so after a database error the caller gets back the
        // count it passed in.
        cuenta = registraDetecciones(dm, cuenta, detecciones, listaBlq);
    } catch (const db::DbError &e) {
        registraFalla(dm, e, e.table().isEmpty() ? kLista : e.table());
    }
    avance.ponNombre({});
    return cuenta;
}

// Searches one name. `clave` must already be a comparison key of at most kAnchoClave characters
// and the names must be prepared. A database error goes on to the caller.
int BuscaNombreEnClientes(TdmMain &dm, int cuenta, const QString &clave, const QString &programa, bool listaBlq)
{
    std::vector<Deteccion> detecciones;
    for (const Hallado &h : buscaClaves(dm, {clave}).value(clave))
        detecciones.push_back({h.cliente, h.persona, programa});
    return registraDetecciones(dm, cuenta, detecciones, listaBlq);
}

// Writes one known hit without any search. An empty `claveCliente` makes it a related person,
// identified by `idPersona`; the count rises only if the customer had no row yet.
int RegistraDeteccion(TdmMain &dm, int cuenta, const QString &claveCliente, int idPersona, bool listaBlq,
                      const QString &motivo)
{
    return registraDetecciones(dm, cuenta, {{claveCliente, idPersona, motivo}}, listaBlq);
}

int BuscaClientesEnListaSAT(TdmMain &dm, bool &porPreparar, const Avance &avance)
{
    int cuenta = 0;
    std::unique_ptr<db::Dataset> sat;
    if (!ConsultaSAT::AbreListaSATDefinitivosDelDia(dm, sat) || sat->isEmpty())
        return 0;
    try {
        PreparaNombresClientes(dm, porPreparar, avance);
        // The day's rows are read page by page and their names looked up many to a statement.
        struct Fila
        {
            QString clave, motivo;
        };
        std::vector<Fila> filas;
        QStringList claves;
        // Looks up the rows gathered so far and empties both lists for the next page. Keys are
        // made unique but rows aren't, so two listed cases of one name each raise an alert with
        // their own reason.
        const auto busca = [&] {
            claves.removeDuplicates();
            const QHash<QString, std::vector<Hallado>> hallados = buscaClaves(dm, claves);
            for (const Fila &f : filas) {
                const auto it = hallados.constFind(f.clave);
                if (it == hallados.cend())
                    continue;
                for (const Hallado &h : *it) {
                    Relevan::RegistraAlertaLista(dm, h.cliente, h.persona, f.motivo, 12);
                    ++cuenta;
                }
            }
            filas.clear();
            claves.clear();
        };
        for (sat->first(); !sat->eof(); sat->next()) {
            const QString nombre = sat->text(QStringLiteral("NombreSAT"));
            avance.ponNombre(QStringLiteral("Buscando a : ") + nombre);
            const QString clave = ClaveComparacion(nombre).left(kAnchoClave);
            if (clave.isEmpty())
                continue;
            filas.push_back(
                {clave, sat->text(QStringLiteral("Estatus")) + u' ' + sat->text(QStringLiteral("Observaciones"))});
            claves << clave;
            // Measured on the rows, so a page never holds more than kLote and its unique keys fit
            // in one look-up statement.
            if (filas.size() >= size_t(kLote))
                busca();
        }
        // The last page is usually not full and would otherwise never be searched. With 1100 rows
        // the loop handles two pages of 500 and this call the other 100.
        busca();
    } catch (const db::DbError &e) {
        // Alerts counted before the failure stay in `cuenta`. If the error names no table,
        // tRelevan is the one reported.
        registraFalla(dm, e, e.table().isEmpty() ? QStringLiteral("tRelevan") : e.table());
    }
    avance.ponNombre({});
    return cuenta;
}

int RegistraAlertasSAT(TdmMain &dm, int cuenta, const QString &clave, const QString &motivo, int codigoLista)
{
    // An empty key would match the people whose own prepared key is empty.
    if (clave.isEmpty())
        return cuenta;
    QHash<QString, std::vector<Hallado>> hallados;
    try {
        hallados = buscaClaves(dm, {clave});
    } catch (const db::DbError &e) {
        registraFalla(dm, e, kNombres);
        return cuenta;
    }
    // The count rises by one for each person found under the key, customers and related persons
    // alike.
    for (const Hallado &h : hallados.value(clave)) {
        Relevan::RegistraAlertaLista(dm, h.cliente, h.persona, motivo, codigoLista);
        ++cuenta;
    }
    return cuenta;
}

// ---- change journal ----------------------------------------------------------------------

bool GrabaBitacoraFila(TdmMain &dm, const db::Database &bd, const QString &conexion, const QString &tabla,
                       const QString &campoClave, const QVariant &clave, int operacion)
{
    // Reads the row as it now stands in the database and hands it to the journal. For a removal it
    // must therefore run before the DELETE; once the row is gone it returns false and records
    // nothing.
    db::Dataset fila(bd, esquema::tabla(conexion, tabla));
    fila.setFilter(db::Field(campoClave) == clave);
    fila.setFetchSize(1);
    fila.open();
    return !fila.eof() && dm.GrabaBitacora(fila, operacion, dm.ClaveEmpActual);
}

// ---- counts -------------------------------------------------------------------------------

ActualizadosHoy CuentaActualizadosHoy(TdmMain &dm)
{
    // Counts by FecUltAct, so rows added today and rows whose program changed today both enter,
    // while rows removed leave no trace. Sistema separates the downloaded lists from the house's
    // own, and ListaBlq the two sides of each.
    ActualizadosHoy c;
    const db::Database psr = dm.dbListaPSR();
    const auto cuenta = [&](bool sistema, bool listaBlq) {
        return psr
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tPersonasRiesgo WHERE FecUltAct = ? AND Sistema = ? AND "
                                   "ListaBlq = ?"),
                    {QDate::currentDate(), sistema, listaBlq}, kLista)
            .toInt();
    };
    c.ofac = cuenta(true, false);
    c.onu = cuenta(true, true);
    c.propiaBloqueados = cuenta(false, true);
    c.propiaSDN = cuenta(false, false);
    return c;
}

int CuentaSATHoy(TdmMain &dm)
{
    // Marked and unmarked taxpayers count alike, since Eliminado is not part of the condition.
    return dm.dbListaSAT()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM tContribuyentes WHERE FecUltAct = ?"), {QDate::currentDate()},
                QStringLiteral("tContribuyentes"))
        .toInt();
}

} // namespace Listas
