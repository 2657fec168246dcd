/*
 * Looks places up by postal code and ties them to the cities and localities kept elsewhere. The
 * fixed lookups run through leeFilas, which copies the rows out as text and releases the query, so
 * they hand back plain values; Busca instead leaves its query open for the caller. To turn a
 * chosen settlement into a city, DameLugar has to fill the Lugar first, because UbicaCiudad works
 * from the place name and the state found there. UbicaCiudad may also write a locality key back to
 * tCiudad.
 */
#include "customers/codigospostales.h"

#include "core/datamain.h"

#include <QRegularExpression>

namespace CodigosPostales {

namespace {

// "%" and "_" of what the operator typed are plain characters in a LIKE.
QString escapaLike(const QString &texto)
{
    QString r = texto;
    // The backslash goes first: done last, it would double the ones just added, and "50%" would
    // end as 50\\%, where the % is a wildcard again, instead of 50\%.
    r.replace(u'\\', QStringLiteral("\\\\"));
    r.replace(u'%', QStringLiteral("\\%"));
    r.replace(u'_', QStringLiteral("\\_"));
    return r;
}

bool restringe(const QString &valor)
{
    return !valor.isEmpty() && valor != QLatin1String("*");
}

// The rows of a SELECT, each its columns in order; false when it could not be read.
bool leeFilas(const std::function<bool(Consultas::ConsultaPtr &)> &abre, QList<QStringList> &filas, int columnas)
{
    Consultas::ConsultaPtr consulta;
    const bool bien = abre(consulta);
    if (bien) {
        db::Dataset &d = consulta->datos();
        // The dataset is read by column name, so the names are listed in the order of the SELECT;
        // value i of a row is then column i, which is how the callers index it.
        const QStringList campos = [&] {
            QStringList c;
            for (const db::ColumnDef &col : d.definition().columns)
                c << col.name;
            return c;
        }();
        for (; !d.eof(); d.next()) {
            QStringList fila;
            for (int i = 0; i < columnas && i < campos.size(); ++i)
                fila << d.text(campos[i]);
            filas << fila;
        }
    }
    // Released after a failed opening too. The rows are already copied as text, so nothing in
    // filas depends on the query.
    Consultas::LiberaConsulta(consulta);
    return bien;
}

} // namespace

bool EsCodigoCompleto(const QString &texto)
{
    static const QRegularExpression cinco(QStringLiteral("^[0-9]{5}$"));
    return cinco.match(texto).hasMatch();
}

QStringList Asentamientos(const QString &codigoPostal)
{
    QStringList items;
    // An incomplete code, or "00000", gives an empty list without a query.
    if (!EsCodigoCompleto(codigoPostal) || codigoPostal == QLatin1String("00000"))
        return items;
    QList<QStringList> filas;
    leeFilas(
        [&](Consultas::ConsultaPtr &c) {
            return Consultas::PideConsultaListaCPs(c,
                                                   QStringLiteral("SELECT CodigoPostal, Asentamiento FROM "
                                                                  "tCodigosPostales WHERE CodigoPostal = ? ORDER BY "
                                                                  "CodigoPostal, Asentamiento, Id"),
                                                   {codigoPostal}, QStringLiteral("tCodigosPostales"));
        },
        filas, 2);
    for (const QStringList &f : std::as_const(filas))
        items << u'(' + f.value(0) + QStringLiteral(") ") + f.value(1);
    return items;
}

bool Busca(Consultas::ConsultaPtr &consulta, const Criterio &criterio)
{
    // Each condition is added together with its parameter, since the ? marks are filled by
    // position. State "09" and code "067" give "c.ClaveEstado = ? AND c.CodigoPostal LIKE ?" with
    // "09" and "067%".
    QStringList condiciones;
    QVariantList params;
    if (restringe(criterio.claveEstado)) {
        condiciones << QStringLiteral("c.ClaveEstado = ?");
        params << criterio.claveEstado;
    }
    if (restringe(criterio.claveMunicipio)) {
        condiciones << QStringLiteral("c.ClaveMunicipio = ?");
        params << criterio.claveMunicipio;
    }
    if (!criterio.asentamiento.isEmpty()) {
        // The ESCAPE character has to be the one escapaLike puts in front.
        condiciones << QStringLiteral("c.Asentamiento LIKE ? ESCAPE '\\'");
        params << u'%' + escapaLike(criterio.asentamiento) + u'%';
    }
    if (!criterio.codigoPostal.isEmpty()) {
        condiciones << QStringLiteral("c.CodigoPostal LIKE ? ESCAPE '\\'");
        params << escapaLike(criterio.codigoPostal) + u'%';
    }
    // The names come from scalar subqueries rather than joins, so the grid's count of the rows
    // reads the postal codes alone.
    QString sql = QStringLiteral(
        "SELECT c.Id, c.CodigoPostal, c.Asentamiento, c.Ciudad, c.ClaveEstado, c.ClaveMunicipio, "
        "(SELECT e.Estado FROM tEstados e WHERE e.ClaveEstado = c.ClaveEstado) AS Estado, "
        "(SELECT m.Municipio FROM tMunicipios m WHERE m.ClaveEstado = c.ClaveEstado AND m.ClaveMunicipio = "
        "c.ClaveMunicipio) AS Municipio, "
        "(SELECT m.ClaveUIF FROM tMunicipios m WHERE m.ClaveEstado = c.ClaveEstado AND m.ClaveMunicipio = "
        "c.ClaveMunicipio) AS ClaveUIF FROM tCodigosPostales c");
    if (!condiciones.isEmpty())
        sql += QStringLiteral(" WHERE ") + condiciones.join(QStringLiteral(" AND "));
    // The key column is set before the query is opened, and it must be among the selected columns.
    // The open query stays with the caller.
    consulta = std::make_unique<Consultas::Consulta>(db::names::ListaCPs);
    consulta->setColumnasLlave({QStringLiteral("Id")});
    return Consultas::PideConsulta(consulta, sql, params, QStringLiteral("tCodigosPostales"));
}

bool CiudadEnEstado(const QString &nombre, const QString &claveEntidad, Ciudad &ciudad)
{
    QList<QStringList> filas;
    leeFilas(
        [&](Consultas::ConsultaPtr &c) {
            return Consultas::PideConsultaMain(
                c,
                QStringLiteral("SELECT c.ClaveCiudad, c.Ciudad, c.ClaveLocalidad, e.Estado FROM tCiudad c INNER JOIN "
                               "tEstados e ON e.ClaveEstado = c.ClaveEstado WHERE c.Ciudad = ? AND "
                               "e.ClaveEntFedNac = ? ORDER BY c.ClaveCiudad"),
                {nombre, claveEntidad}, QStringLiteral("tCiudad"));
        },
        filas, 4);
    // A failed read leaves filas empty and so ends here as well; ciudad keeps what it had.
    if (filas.size() != 1)
        return false;
    // Filled by position: the order of the SELECT must stay that of the fields of Ciudad.
    ciudad = {filas[0][0], filas[0][1], filas[0][2], filas[0][3]};
    return true;
}

QString ClaveLocalidad(const QString &localidad, const QString &estado)
{
    QList<QStringList> filas;
    leeFilas(
        [&](Consultas::ConsultaPtr &c) {
            return Consultas::PideConsultaLocal(c,
                                                QStringLiteral("SELECT Clave FROM tLocalidades WHERE Localidad = ? AND "
                                                               "Estado = ? ORDER BY Clave"),
                                                {localidad, estado}, QStringLiteral("tLocalidades"));
        },
        filas, 1);
    return filas.size() == 1 ? filas[0][0] : QString();
}

bool PonClaveLocalidad(const QString &claveCiudad, const QString &clave)
{
    // The COALESCE condition keeps a key that is already there, whether the empty one is NULL or
    // ''; then no row changes and the result is false.
    return Consultas::EjecutaConsultaMainFilas(QStringLiteral("UPDATE tCiudad SET ClaveLocalidad = ? WHERE ClaveCiudad "
                                                              "= ? AND COALESCE(ClaveLocalidad, '') = ''"),
                                               {clave, claveCiudad}, QStringLiteral("tCiudad")) > 0;
}

QString PaisDeCiudad(const QString &claveCiudad)
{
    QList<QStringList> filas;
    leeFilas(
        [&](Consultas::ConsultaPtr &c) {
            return Consultas::PideConsultaMain(
                c,
                QStringLiteral("SELECT e.ClavePais FROM tCiudad c INNER JOIN tEstados e "
                               "ON e.ClaveEstado = c.ClaveEstado WHERE c.ClaveCiudad = ?"),
                {claveCiudad}, QStringLiteral("tCiudad"));
        },
        filas, 1);
    return filas.isEmpty() ? QString() : filas[0][0];
}

bool DameLugar(const QString &codigoPostal, const QString &asentamiento, Lugar &lugar)
{
    // Cleared first, so nothing of an earlier place, its city included, survives in a reused
    // Lugar.
    lugar = {};
    lugar.codigoPostal = codigoPostal;
    lugar.asentamiento = asentamiento;
    QString ciudad, claveMunicipio;
    bool encontrado = false;
    try {
        encontrado = dmMain()->BuscaCodigoPostal(codigoPostal, ciudad, lugar.claveEstado, lugar.estado, claveMunicipio,
                                                 lugar.municipio, lugar.claveUIF);
    } catch (const std::exception &e) {
        dmMain()->MuestraErrorBD(e, QStringLiteral("tCodigosPostales"));
        return false;
    }
    lugar.nombreCiudad = ciudad.isEmpty() ? lugar.municipio : ciudad;
    return encontrado;
}

bool UbicaCiudad(Lugar &lugar)
{
    // Settled before the city is looked up, so the key found stays in lugar even when the city is
    // not.
    if (lugar.claveUIF.isEmpty())
        lugar.claveUIF = ClaveLocalidad(lugar.nombreCiudad, lugar.estado);
    // The catalogue's state key is compared with tEstados.ClaveEntFedNac, not with the main
    // database's own ClaveEstado.
    if (!CiudadEnEstado(lugar.nombreCiudad, lugar.claveEstado, lugar.ciudad))
        return false;
    // The copy in memory takes the key only after the row took it, so both stay equal.
    if (!lugar.claveUIF.isEmpty() && lugar.ciudad.ClaveLocalidad.isEmpty() &&
        PonClaveLocalidad(lugar.ciudad.ClaveCiudad, lugar.claveUIF))
        lugar.ciudad.ClaveLocalidad = lugar.claveUIF;
    return true;
}

} // namespace CodigosPostales
