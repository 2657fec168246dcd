#include "customers/busquedaclientes.h"

#include "core/db/filter.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"

#include <QSqlQuery>
#include <tuple>

namespace BusquedaClientes {

namespace {

const QString kTabla = QStringLiteral("tCliente");
const QString kAps = QStringLiteral("BusApsNomb");
// A range of a column with more entries than this is not read whole: its first match in name
// order is taken value by value (see primeroPorValores).
constexpr int kRangoCorto = 256;

const db::TableDef &definicion()
{
    return esquema::tabla(db::names::Main, kTabla);
}

// One condition of a step, with its values in order.
struct Condicion
{
    QString sql;
    QVariantList valores;
};

Condicion y(Condicion a, const Condicion &b)
{
    if (a.sql.isEmpty())
        return b;
    if (b.sql.isEmpty())
        return a;
    a.sql = u'(' + a.sql + QStringLiteral(") AND (") + b.sql + u')';
    a.valores << b.valores;
    return a;
}

// Renders a filter over tCliente's columns (its prefixes as the data layer's ranges).
Condicion deFiltro(const db::Database &db, const db::Filter &filtro)
{
    const db::TableDef &def = definicion();
    Condicion c;
    c.sql = filtro.toSql(
        db.dialect(),
        [&](const QString &campo, QString &citado) -> const db::ColumnDef * {
            const db::ColumnDef *col = def.find(campo);
            if (!col)
                throw db::DbError(db::DbErrorKind::Usage, QStringLiteral("Campo desconocido: ") + campo, kTabla);
            citado = db.dialect().quote(col->name);
            return col;
        },
        c.valores, kTabla);
    return c;
}

Condicion igual(const db::Database &db, const QString &columna, const QString &texto)
{
    return deFiltro(db, db::Filter::eq(columna, texto));
}

// The column's form starting with the text, in characters on either engine; for a part
// checked row by row in a range another column gives.
Condicion empiezaCon(const QString &columna, const QString &texto)
{
    if (texto.isEmpty())
        return {};
    return {QStringLiteral("substr(COALESCE(%1, ''), 1, ?) = ?").arg(columna), {int(texto.size()), texto}};
}

// `expresion` starting with the text: the range from `antes` joined with the text, as the
// engine compares text in code point order. `antes` is SQL (a column, a value of a statement
// around) or empty.
Condicion rango(const db::Database &db, const QString &expresion, const QString &antes, const QString &texto)
{
    const QString e = db.dialect().codePointSql(expresion);
    const QString junto = antes.isEmpty() ? QStringLiteral("?") : antes + QStringLiteral(" || ?");
    Condicion c{e + QStringLiteral(" >= ") + junto, {texto}};
    if (const std::optional<QString> fin = db::prefixEnd(texto)) {
        c.sql += QStringLiteral(" AND ") + e + QStringLiteral(" < ") + junto;
        c.valores << *fin;
    }
    return c;
}

// A step's search, of one of three kinds.
struct Busqueda
{
    enum class Tipo {
        // A condition whose matches an index gives in name order (an equality after NumEmp, or
        // a range of the full name itself): its first entry that passes is the answer.
        Ordenada,
        // Some column (`columna`) starting with `prefijo`; among those, with the full name
        // starting with `aps` (after the column's own value and a blank, `apsTrasValor`, when
        // the column is the first surname) and with `resto`.
        Rango,
        // The full name holding a text (`prefijo`, read from its trigram index).
        Contiene
    } tipo = Tipo::Ordenada;
    Condicion condicion; // Ordenada; Rango: the rest (`resto`)
    QString columna, prefijo;
    std::optional<QString> aps;
    bool apsTrasValor = false;
};

Busqueda ordenada(Condicion c)
{
    return {Busqueda::Tipo::Ordenada, std::move(c), {}, {}, std::nullopt, false};
}

Busqueda prefijo(const QString &columna, const QString &texto)
{
    return {Busqueda::Tipo::Rango, {}, columna, texto, std::nullopt, false};
}

// The customers of one company that the search may answer.
Condicion ambitoSql(const db::Database &db, const Ambito &ambito, int numEmp)
{
    Condicion c{QStringLiteral("NumEmp = ?"), {numEmp}};
    if (ambito.TipoPersona == 1 || ambito.TipoPersona == 2) {
        c.sql += QStringLiteral(" AND COALESCE(PersonaMoral, 0) = ?");
        c.valores << (ambito.TipoPersona == 2 ? 1 : 0);
    }
    if (!ambito.Excluidas.isEmpty()) {
        const Condicion fuera =
            deFiltro(db, !db::Filter::in(QStringLiteral("ClaveCliente"),
                                         QVariantList(ambito.Excluidas.cbegin(), ambito.Excluidas.cend())));
        c.sql += QStringLiteral(" AND ") + fuera.sql;
        c.valores << fuera.valores;
    }
    return c;
}

struct Primero
{
    QString orden; // the full-name form, to compare matches of several statements
    int numEmp = 0;
    QString clave;
    bool antes(const Primero &otro) const
    {
        return std::tie(orden, numEmp, clave) < std::tie(otro.orden, otro.numEmp, otro.clave);
    }
};

// Name order as the search forms' indexes hold it.
QString ordenIndice(const db::Database &db)
{
    return db.dialect().orderTerm(kAps, true, false) + QStringLiteral(", ClaveCliente");
}

std::optional<Primero> lee(const db::Database &db, const QString &sql, const QVariantList &valores, int numEmp = -1)
{
    std::optional<Primero> p;
    db.forEach(
        sql, valores,
        [&](const QSqlQuery &q) {
            if (!p)
                p = numEmp < 0 ? Primero{q.value(0).toString(), q.value(1).toInt(), q.value(2).toString()}
                               : Primero{q.value(0).toString(), numEmp, q.value(1).toString()};
        },
        kTabla);
    return p;
}

// What a range search asks of a row whose column holds `valor` (SQL): the full name's start
// and the rest.
Condicion porValor(const db::Database &db, const Busqueda &b, const QString &valor)
{
    Condicion c;
    if (b.aps)
        c = rango(db, kAps, b.apsTrasValor ? valor : QString(), *b.aps);
    return y(c, b.condicion);
}

// The first match in name order of a long range: the range's distinct values of the column,
// each found from the one before by the column's index, and for each its first row in name
// order, read from the same index (the column's value, then the full name). A few index
// probes a value instead of every entry of the range read and sorted.
std::optional<Primero> primeroPorValores(const db::Database &db, const Condicion &ambito, int numEmp, const Busqueda &b,
                                         const QString &col, const Condicion &enRango)
{
    QString sql = QStringLiteral("WITH RECURSIVE v(x) AS (SELECT MIN(%1) FROM tCliente WHERE NumEmp = ? AND %2 "
                                 "UNION ALL SELECT (SELECT MIN(%1) FROM tCliente WHERE NumEmp = ? AND %1 > v.x")
                      .arg(col, enRango.sql);
    QVariantList valores = QVariantList{numEmp} << enRango.valores << numEmp;
    if (const std::optional<QString> fin = db::prefixEnd(b.prefijo)) {
        sql += QStringLiteral(" AND %1 < ?").arg(col);
        valores << *fin;
    }
    sql += QStringLiteral(") FROM v WHERE v.x IS NOT NULL), ");
    const QString orden = ordenIndice(db);
    const Condicion enV = y(y(ambito, {col + QStringLiteral(" = v.x"), {}}), porValor(db, b, QStringLiteral("v.x")));
    sql +=
        QStringLiteral(
            "w(x, a) AS MATERIALIZED (SELECT x, (SELECT BusApsNomb FROM tCliente WHERE %1 ORDER BY %2 LIMIT 1) FROM v "
            "WHERE x IS NOT NULL) ")
            .arg(enV.sql, orden);
    valores << enV.valores;
    const Condicion enW =
        y(y(ambito, {col + QStringLiteral(" = w.x AND BusApsNomb = w.a"), {}}), porValor(db, b, QStringLiteral("w.x")));
    sql += QStringLiteral("SELECT a, (SELECT ClaveCliente FROM tCliente WHERE %1 ORDER BY %2 LIMIT 1) AS k FROM w "
                          "WHERE a IS NOT NULL ORDER BY a, k LIMIT 1")
               .arg(enW.sql, orden);
    valores << enW.valores;
    return lee(db, sql, valores, numEmp);
}

std::optional<Primero> primeroRango(const db::Database &db, const Condicion &ambito, int numEmp, const Busqueda &b)
{
    const QString col = db.dialect().codePointSql(b.columna);
    const Condicion enRango = rango(db, b.columna, {}, b.prefijo);
    const QString empresa = QStringLiteral("NumEmp = ? AND ");
    const int entradas = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM tCliente WHERE ") + empresa +
                                       enRango.sql + QStringLiteral(" LIMIT %1) s").arg(kRangoCorto),
                                   QVariantList{numEmp} << enRango.valores, kTabla)
                             .toInt();
    if (entradas == 0)
        return std::nullopt;
    if (entradas < kRangoCorto) {
        // A short range read whole and its matches put in name order.
        const Condicion c = y(y(ambito, enRango), porValor(db, b, col));
        return lee(db,
                   QStringLiteral("SELECT BusApsNomb, NumEmp, ClaveCliente FROM tCliente WHERE ") + c.sql +
                       QStringLiteral(" ORDER BY BusApsNomb || '', ClaveCliente LIMIT 1"),
                   c.valores);
    }
    return primeroPorValores(db, ambito, numEmp, b, col, enRango);
}

std::optional<Primero> primero(const db::Database &db, const Condicion &ambito, int numEmp, const Busqueda &b)
{
    switch (b.tipo) {
    case Busqueda::Tipo::Rango:
        return primeroRango(db, ambito, numEmp, b);
    case Busqueda::Tipo::Contiene: {
        // A text inside the name: its rows from the trigram index, put in name order.
        const db::Dialect::Contains en = db.dialect().containsSql(definicion(), kAps, b.prefijo);
        const Condicion c = y(ambito, {en.where, en.whereBinds});
        return lee(db,
                   QStringLiteral("SELECT BusApsNomb, NumEmp, ClaveCliente FROM ") + en.from +
                       QStringLiteral(" WHERE ") + c.sql +
                       QStringLiteral(" ORDER BY BusApsNomb || '', ClaveCliente LIMIT 1"),
                   QVariantList(en.fromBinds) << c.valores);
    }
    case Busqueda::Tipo::Ordenada:
        break;
    }
    const Condicion c = y(ambito, b.condicion);
    return lee(db,
               QStringLiteral("SELECT BusApsNomb, NumEmp, ClaveCliente FROM tCliente WHERE ") + c.sql +
                   QStringLiteral(" ORDER BY ") + ordenIndice(db) + QStringLiteral(" LIMIT 1"),
               c.valores);
}

// Tries each step in order, in each company of the search; the first step that finds gives
// the result, its first match in name order over the companies.
class Pasos
{
public:
    Pasos(const db::Database &db, const Ambito &ambito) : m_db(db)
    {
        QList<int> empresas;
        if (ambito.NumEmp >= 0)
            empresas << ambito.NumEmp;
        else
            db.forEach(
                QStringLiteral("SELECT NumEmp FROM tEmpresa ORDER BY NumEmp"), {},
                [&](const QSqlQuery &q) { empresas << q.value(0).toInt(); }, QStringLiteral("tEmpresa"));
        for (const int e : std::as_const(empresas))
            m_ambitos << std::pair{e, ambitoSql(db, ambito, e)};
    }

    bool intenta(Paso paso, const Busqueda &busqueda) { return intentaVarias(paso, {busqueda}); }
    bool intentaVarias(Paso paso, const QList<Busqueda> &busquedas)
    {
        if (m_hallazgo.encontrado())
            return true;
        std::optional<Primero> mejor;
        for (const auto &[empresa, ambito] : std::as_const(m_ambitos))
            for (const Busqueda &b : busquedas)
                if (const auto p = primero(m_db, ambito, empresa, b); p && (!mejor || p->antes(*mejor)))
                    mejor = p;
        if (mejor)
            m_hallazgo = Hallazgo{paso, mejor->numEmp, mejor->clave};
        return m_hallazgo.encontrado();
    }
    const Hallazgo &hallazgo() const { return m_hallazgo; }
    const db::Database &db() const { return m_db; }

private:
    db::Database m_db;
    QList<std::pair<int, Condicion>> m_ambitos;
    Hallazgo m_hallazgo;
};

// The key and identification steps both searches share.
void buscaPorClave(Pasos &pasos, const QString &texto, const QString &forma, int fillCveClt)
{
    const db::Database &db = pasos.db();
    const auto es = [&](const QString &columna, const QString &valor) { return ordenada(igual(db, columna, valor)); };
    pasos.intenta(Paso::Clave, es(QStringLiteral("ClaveCliente"), forma));
    pasos.intenta(Paso::Ident, es(QStringLiteral("BusIdent"), forma));
    if (!EsNumero(texto))
        return;
    const QString clave = RellenaClave(texto);
    pasos.intenta(Paso::ClaveRellena, es(QStringLiteral("ClaveCliente"), clave));
    pasos.intenta(Paso::IdentRellena, es(QStringLiteral("BusIdent"), clave));
    if (fillCveClt > 0)
        pasos.intenta(Paso::IdentCeros,
                      es(QStringLiteral("BusIdent"), SombrasCliente::Forma(texto.rightJustified(fillCveClt, u'0'))));
}

void buscaPrefijos(Pasos &pasos, const QString &forma, bool conApellidos)
{
    pasos.intenta(Paso::Nombre, prefijo(QStringLiteral("BusNombre"), forma));
    if (!conApellidos)
        return;
    // The full name starts with the first surname: without a blank, a first surname starting
    // with the text is a full name starting with it, in name order in its own index.
    pasos.intenta(Paso::ApellidoPaterno, forma.contains(u' ') ? prefijo(QStringLiteral("BusApPaterno"), forma)
                                                              : ordenada(rango(pasos.db(), kAps, {}, forma)));
    pasos.intenta(Paso::ApellidoMaterno, prefijo(QStringLiteral("BusApMaterno"), forma));
}

// Two columns whose forms joined by a blank equal the text: for each blank of the text, the
// part before it equal to the first and the rest equal to the second. The first surname
// equal to a part is the full name starting with it and a blank, so each try reads its
// matches in name order from an index led by the other column (or by the full name).
QList<Busqueda> unidas(const db::Database &db, const QString &primera, const QString &segunda, const QString &forma)
{
    const QString paterno = QStringLiteral("BusApPaterno");
    QList<Busqueda> b;
    for (qsizetype i = forma.indexOf(u' '); i >= 0; i = forma.indexOf(u' ', i + 1)) {
        const QString uno = forma.left(i), dos = forma.mid(i + 1);
        QString inicio;
        if (primera == paterno)
            inicio = uno + u' ' + (segunda == QLatin1String("BusApMaterno") ? dos + u' ' : QString());
        else if (segunda == paterno)
            inicio = dos + u' ';
        if (inicio.isEmpty()) {
            b << ordenada(y(igual(db, primera, uno), igual(db, segunda, dos)));
            continue;
        }
        // The first surname is checked on each row of the range (as an expression, so that
        // the engine reads the other column's index, not the surname's).
        const bool primeroEsPaterno = primera == paterno;
        const Condicion elPaterno{QStringLiteral("COALESCE(BusApPaterno, '') = ?"), {primeroEsPaterno ? uno : dos}};
        const Condicion laOtra = primeroEsPaterno ? igual(db, segunda, dos) : igual(db, primera, uno);
        b << ordenada(y(y(rango(db, kAps, {}, inicio), laOtra), elPaterno));
    }
    return b;
}

// Parts of the name starting with the words. The name's own range is walked value by value
// (its values are few), the first surname's start is the full name's, the second surname is
// checked in the rows they give; without the name, the first surname's values, each with the
// full name starting with it, a blank and the second surname's word.
Busqueda empiezan(const QStringList &columnas, const QStringList &palabras)
{
    const QString n = QStringLiteral("BusNombre"), p = QStringLiteral("BusApPaterno"),
                  m = QStringLiteral("BusApMaterno");
    const auto palabra = [&](const QString &columna) -> std::optional<QString> {
        const qsizetype i = columnas.indexOf(columna);
        return i < 0 ? std::nullopt : std::optional<QString>(palabras.value(i));
    };
    const auto wn = palabra(n), wp = palabra(p), wm = palabra(m);
    if (!wn)
        return {Busqueda::Tipo::Rango, {}, p, wp.value_or(QString()), u' ' + wm.value_or(QString()), true};
    Busqueda b = prefijo(n, *wn);
    b.aps = wp;
    if (wp && wp->contains(u' '))
        b.condicion = empiezaCon(p, *wp);
    if (wm)
        b.condicion = y(b.condicion, empiezaCon(m, *wm));
    return b;
}

} // namespace

bool EsNumero(const QString &texto)
{
    bool ok = false;
    texto.toInt(&ok);
    return ok;
}

QString RellenaClave(const QString &texto)
{
    const QString relleno = texto.rightJustified(7, u'0');
    return texto.size() <= 7 ? u'1' + relleno : relleno;
}

Hallazgo BuscaUsuario(const db::Database &db, const Ambito &ambito, const QString &textoEscrito, int fillCveClt)
{
    const QString texto = textoEscrito.trimmed();
    if (texto.isEmpty())
        return {};
    const QString forma = SombrasCliente::Forma(texto);
    const bool numero = EsNumero(texto);
    Pasos pasos(db, ambito);
    if (!numero)
        pasos.intentaVarias(Paso::NombreCompleto, {ordenada(igual(db, kAps, forma)),
                                                   ordenada(igual(db, QStringLiteral("BusNombAps"), forma))});
    buscaPorClave(pasos, texto, forma, fillCveClt);
    buscaPrefijos(pasos, forma, !numero);
    if (texto.contains(u' ')) {
        // Each kind in turn: the first kind that finds wins, as the steps say.
        const QStringList pares[] = {{QStringLiteral("BusApPaterno"), QStringLiteral("BusApMaterno")},
                                     {QStringLiteral("BusNombre"), QStringLiteral("BusApPaterno")},
                                     {QStringLiteral("BusApPaterno"), QStringLiteral("BusNombre")}};
        for (const QStringList &par : pares)
            pasos.intentaVarias(Paso::Combinacion, unidas(db, par[0], par[1], forma));
        pasos.intenta(Paso::Contiene, {Busqueda::Tipo::Contiene, {}, {}, forma, std::nullopt, false});
    }
    pasos.intenta(Paso::RFC, prefijo(QStringLiteral("BusRFC"), forma));
    return pasos.hallazgo();
}

Hallazgo BuscaCandidato(const db::Database &db, const Ambito &ambito, const QString &textoEscrito, int fillCveClt)
{
    const QString texto = textoEscrito.trimmed();
    if (texto.isEmpty())
        return {};
    const QString forma = SombrasCliente::Forma(texto);
    Pasos pasos(db, ambito);
    buscaPorClave(pasos, texto, forma, fillCveClt);
    buscaPrefijos(pasos, forma, true);
    const QStringList palabras = forma.split(u' ', Qt::SkipEmptyParts).mid(0, 3);
    if (palabras.size() > 1) {
        const QString n = QStringLiteral("BusNombre"), p = QStringLiteral("BusApPaterno"),
                      m = QStringLiteral("BusApMaterno");
        QList<std::pair<QStringList, QStringList>> intentos;
        if (palabras.size() == 2) {
            // With two words the three-part tries are (name, first surname) and (surnames), and
            // the two-part tries after them repeat those: each runs once, in the same order.
            intentos << std::pair{QStringList{n, p}, palabras} << std::pair{QStringList{p, m}, palabras}
                     << std::pair{QStringList{p, n}, palabras};
        } else {
            intentos << std::pair{QStringList{n, p, m}, palabras} << std::pair{QStringList{p, m, n}, palabras}
                     << std::pair{QStringList{n, p}, QStringList{palabras[0] + u' ' + palabras[1], palabras[2]}}
                     << std::pair{QStringList{p, n}, QStringList{palabras[0], palabras[1] + u' ' + palabras[2]}};
        }
        for (const auto &[columnas, valores] : intentos)
            pasos.intenta(Paso::Palabras, empiezan(columnas, valores));
    }
    pasos.intenta(Paso::RFC, prefijo(QStringLiteral("BusRFC"), forma));
    return pasos.hallazgo();
}

} // namespace BusquedaClientes
