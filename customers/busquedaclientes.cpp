#include "customers/busquedaclientes.h"

#include "core/db/filter.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"

#include <QSqlQuery>
#include <tuple>

namespace BusquedaClientes {

namespace {

const QString kTabla = QStringLiteral("tCliente");

// One condition of a step: SQL over the search columns with its values in order.
struct Condicion
{
    QString sql;
    QVariantList valores;
    // How the first match in name order is read. Equalities: from the column's index, whose
    // entries of one value follow the name order. Ranges: every entry of the range read from
    // the index and the first kept (the order written as an expression, so that the engine does
    // not walk the whole company in name order instead). A text inside the name: the name
    // order walked up to the first match.
    enum class Orden { Igualdad, Rango, Recorrido } orden = Orden::Igualdad;
};

// Renders a filter over tCliente's columns (its prefixes as the data layer's ranges).
Condicion deFiltro(const db::Database &db, const db::Filter &filtro)
{
    const db::TableDef &def = esquema::tabla(db::names::Main, kTabla);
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

Condicion prefijo(const db::Database &db, const QString &columna, const QString &texto)
{
    Condicion c = deFiltro(db, db::Filter::startsWith(columna, texto));
    c.orden = Condicion::Orden::Rango;
    return c;
}

Condicion igual(const db::Database &db, const QString &columna, const QString &texto)
{
    return deFiltro(db, db::Filter::eq(columna, texto));
}

Condicion y(Condicion a, const Condicion &b)
{
    a.sql = u'(' + a.sql + QStringLiteral(") AND (") + b.sql + u')';
    a.valores << b.valores;
    return a;
}

// The column's form starting with the text, in characters on either engine; for a part
// after the first of a combination, whose range another column already gives.
Condicion empiezaCon(const QString &columna, const QString &texto)
{
    if (texto.isEmpty())
        return {QStringLiteral("1 = 1"), {}};
    return {QStringLiteral("substr(COALESCE(%1, ''), 1, ?) = ?").arg(columna), {int(texto.size()), texto}};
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

std::optional<Primero> primero(const db::Database &db, const Condicion &ambito, const Condicion &condicion)
{
    const QString donde =
        QStringLiteral(" FROM tCliente WHERE ") + ambito.sql + QStringLiteral(" AND (") + condicion.sql + u')';
    const QVariantList valores = QVariantList(ambito.valores) << condicion.valores;
    std::optional<Primero> p;
    db.forEach(
        QStringLiteral("SELECT BusApsNomb, NumEmp, ClaveCliente") + donde +
            (condicion.orden == Condicion::Orden::Rango ? QStringLiteral(" ORDER BY BusApsNomb || '', ClaveCliente")
                                                        : QStringLiteral(" ORDER BY BusApsNomb, ClaveCliente")) +
            QStringLiteral(" LIMIT 1"),
        valores,
        [&](const QSqlQuery &q) {
            if (!p)
                p = Primero{q.value(0).toString(), q.value(1).toInt(), q.value(2).toString()};
        },
        kTabla);
    return p;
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
            m_ambitos << ambitoSql(db, ambito, e);
    }

    bool intenta(Paso paso, const Condicion &condicion) { return intentaVarias(paso, {condicion}); }
    bool intentaVarias(Paso paso, const QList<Condicion> &condiciones)
    {
        if (m_hallazgo.encontrado())
            return true;
        std::optional<Primero> mejor;
        for (const Condicion &ambito : std::as_const(m_ambitos))
            for (const Condicion &c : condiciones)
                if (const auto p = primero(m_db, ambito, c); p && (!mejor || p->antes(*mejor)))
                    mejor = p;
        if (mejor)
            m_hallazgo = Hallazgo{paso, mejor->numEmp, mejor->clave};
        return m_hallazgo.encontrado();
    }
    const Hallazgo &hallazgo() const { return m_hallazgo; }
    const db::Database &db() const { return m_db; }

private:
    db::Database m_db;
    QList<Condicion> m_ambitos;
    Hallazgo m_hallazgo;
};

// The key and identification steps both searches share.
void buscaPorClave(Pasos &pasos, const QString &texto, const QString &forma, int fillCveClt)
{
    const db::Database &db = pasos.db();
    pasos.intenta(Paso::Clave, igual(db, QStringLiteral("ClaveCliente"), forma));
    pasos.intenta(Paso::Ident, igual(db, QStringLiteral("BusIdent"), forma));
    if (!EsNumero(texto))
        return;
    const QString clave = RellenaClave(texto);
    pasos.intenta(Paso::ClaveRellena, igual(db, QStringLiteral("ClaveCliente"), clave));
    pasos.intenta(Paso::IdentRellena, igual(db, QStringLiteral("BusIdent"), clave));
    if (fillCveClt > 0)
        pasos.intenta(Paso::IdentCeros, igual(db, QStringLiteral("BusIdent"),
                                              SombrasCliente::Forma(texto.rightJustified(fillCveClt, u'0'))));
}

void buscaPrefijos(Pasos &pasos, const QString &forma, bool conApellidos)
{
    const db::Database &db = pasos.db();
    pasos.intenta(Paso::Nombre, prefijo(db, QStringLiteral("BusNombre"), forma));
    if (!conApellidos)
        return;
    pasos.intenta(Paso::ApellidoPaterno, prefijo(db, QStringLiteral("BusApPaterno"), forma));
    pasos.intenta(Paso::ApellidoMaterno, prefijo(db, QStringLiteral("BusApMaterno"), forma));
}

// Two columns whose forms joined by a blank equal the text: for each blank of the text, the
// part before it equal to the first and the rest equal to the second.
QList<Condicion> unidas(const db::Database &db, const QString &primera, const QString &segunda, const QString &forma)
{
    QList<Condicion> c;
    for (qsizetype i = forma.indexOf(u' '); i >= 0; i = forma.indexOf(u' ', i + 1))
        c << y(igual(db, primera, forma.left(i)), igual(db, segunda, forma.mid(i + 1)));
    return c;
}

// Parts of the name starting with the words: the first one's range, the others checked in it.
Condicion empiezan(const db::Database &db, const QStringList &columnas, const QStringList &palabras)
{
    Condicion c = prefijo(db, columnas[0], palabras[0]);
    for (qsizetype i = 1; i < columnas.size(); ++i)
        c = y(c, empiezaCon(columnas[i], palabras.value(i)));
    return c;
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
        pasos.intentaVarias(Paso::NombreCompleto, {igual(db, QStringLiteral("BusApsNomb"), forma),
                                                   igual(db, QStringLiteral("BusNombAps"), forma)});
    buscaPorClave(pasos, texto, forma, fillCveClt);
    buscaPrefijos(pasos, forma, !numero);
    if (texto.contains(u' ')) {
        // Each kind in turn: the first kind that finds wins, as the steps say.
        const QStringList pares[] = {{QStringLiteral("BusApPaterno"), QStringLiteral("BusApMaterno")},
                                     {QStringLiteral("BusNombre"), QStringLiteral("BusApPaterno")},
                                     {QStringLiteral("BusApPaterno"), QStringLiteral("BusNombre")}};
        for (const QStringList &par : pares)
            pasos.intentaVarias(Paso::Combinacion, unidas(db, par[0], par[1], forma));
        pasos.intenta(Paso::Contiene, {db.dialect().positionSql(QStringLiteral("BusApsNomb")) + QStringLiteral(" > 0"),
                                       {forma},
                                       Condicion::Orden::Recorrido});
    }
    pasos.intenta(Paso::RFC, prefijo(db, QStringLiteral("BusRFC"), forma));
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
        QList<std::pair<QStringList, QStringList>> intentos{{{n, p, m}, palabras}, {{p, m, n}, palabras}};
        if (palabras.size() == 2)
            intentos << std::pair{QStringList{p, m}, palabras} << std::pair{QStringList{n, p}, palabras}
                     << std::pair{QStringList{p, n}, palabras};
        else
            intentos << std::pair{QStringList{n, p}, QStringList{palabras[0] + u' ' + palabras[1], palabras[2]}}
                     << std::pair{QStringList{p, n}, QStringList{palabras[0], palabras[1] + u' ' + palabras[2]}};
        for (const auto &[columnas, valores] : intentos)
            pasos.intenta(Paso::Palabras, empiezan(db, columnas, valores));
    }
    pasos.intenta(Paso::RFC, prefijo(db, QStringLiteral("BusRFC"), forma));
    return pasos.hallazgo();
}

} // namespace BusquedaClientes
