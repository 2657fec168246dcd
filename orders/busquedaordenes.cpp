#include "orders/busquedaordenes.h"

#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/dberror.h"
#include "core/db/transaction.h"
#include "core/sombrascliente.h"

#include <QDebug>
#include <QSqlQuery>

namespace BusquedaOrdenes {

namespace {

// The columns copied from the order into the result, in the order of both statements.
const QString kColumnas = QStringLiteral(
    "NumEmp, NumeroBanco, Codigo, ClaveCliente, Fecha, NumeroDivisa, Cantidad, Remitente, Pagado, Impreso, "
    "Cancelado, Procesado, FechaProceso, CdOrigen, CdDestino, Bloqueada");
constexpr int kNumColumnas = 16;

} // namespace

// The beneficiaries and the cities that hold the text are found once, the first two through the
// customers' search forms, which are upper-cased already and indexed with the key; each order
// is then only looked up among them.
QString Consulta(const db::Dialect &d, const Filtro &f)
{
    const auto contiene = [&](const QString &expr) { return d.positionSql(expr) + QStringLiteral(" > 0"); };
    QStringList columnas;
    for (const QString &c : kColumnas.split(QStringLiteral(", ")))
        columnas << QStringLiteral("o.") + c;
    const QString clientes =
        QStringLiteral("o.ClaveCliente IN (SELECT c.ClaveCliente FROM tCliente c WHERE c.NumEmp = ? AND %1)");
    // A flag the import left empty counts as not set.
    QString sql =
        QStringLiteral("SELECT * FROM (SELECT %1, CASE WHEN %2 THEN 1 WHEN %3 THEN 2 WHEN %4 THEN 3 WHEN "
                       "o.CdOrigen IN (SELECT ci.ClaveCiudad FROM tCiudad ci WHERE %5) THEN 4 WHEN %6 THEN 5 ELSE 0 "
                       "END AS Campo FROM tOrdenes o WHERE o.NumEmp = ? AND (o.Procesado = ? OR o.Procesado IS NULL)")
            .arg(columnas.join(QStringLiteral(", ")), clientes.arg(contiene(QStringLiteral("c.BusNombAps"))),
                 clientes.arg(contiene(QStringLiteral("c.BusIdent"))), contiene(QStringLiteral("UPPER(o.Remitente)")),
                 contiene(QStringLiteral("UPPER(ci.Ciudad)")), contiene(QStringLiteral("UPPER(o.Codigo)")));
    if (!f.incPagadas)
        sql += QStringLiteral(" AND (o.Pagado = ? OR o.Pagado IS NULL)");
    if (!f.incCanceladas)
        sql += QStringLiteral(" AND (o.Cancelado = ? OR o.Cancelado IS NULL)");
    // No order: the results table keeps them in key order.
    return sql + QStringLiteral(") b WHERE Campo > 0");
}

QVariantList Parametros(const QString &texto, const Filtro &f)
{
    const QString buscado = SombrasCliente::Forma(texto);
    QVariantList params{f.empresa, buscado, f.empresa, buscado, buscado, buscado, buscado, f.empresa, false};
    if (!f.incPagadas)
        params << false;
    if (!f.incCanceladas)
        params << false;
    return params;
}

QString Aviso(Campo c)
{
    switch (c) {
    case Campo::Beneficiario:
        return QStringLiteral("Se encontró Beneficiario...");
    case Campo::Ident:
        return QStringLiteral("Se encontró Ident. Benef...");
    case Campo::Remitente:
        return QStringLiteral("Se encontró Remitente...");
    case Campo::CiudadOrigen:
        return QStringLiteral("Se encontró Ciudad Origen...");
    case Campo::Codigo:
        return QStringLiteral("Se encontró No. o Código...");
    }
    return {};
}

std::optional<QList<Campo>> Busca(TdmMain &dm, const QString &texto, const Filtro &filtro,
                                  const std::function<void(Campo)> &encontrada)
{
    const db::Database local = dm.dbLocal();
    try {
        local.exec(QStringLiteral("DELETE FROM tOrdFound"), {}, QStringLiteral("tOrdFound"));
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se pudo vaciar tOrdFound:" << e.message();
        return std::nullopt;
    }
    const db::Database principal = dm.dbMain();
    QList<Campo> campos;
    // The found orders go in many rows a statement: a common name finds thousands.
    db::Transaction t(local);
    db::BatchInsert inserta(local, QStringLiteral("tOrdFound"), kColumnas.split(QStringLiteral(", ")));
    principal.forEach(
        Consulta(principal.dialect(), filtro), Parametros(texto, filtro),
        [&](const QSqlQuery &q) {
            QVariantList fila;
            fila.reserve(kNumColumnas);
            for (int i = 0; i < kNumColumnas; ++i)
                fila << q.value(i);
            const auto campo = Campo(q.value(kNumColumnas).toInt());
            inserta.add(fila);
            campos << campo;
            if (encontrada)
                encontrada(campo);
        },
        QStringLiteral("tOrdenes"));
    inserta.finish();
    t.commit();
    return campos;
}

QString Estado(bool cancelado, bool impreso, bool pagado, bool bloqueada)
{
    if (cancelado)
        return QStringLiteral("CANCELADO");
    if (impreso)
        return QStringLiteral("IMPRESO");
    if (pagado)
        return QStringLiteral("PAGADO");
    if (bloqueada)
        return QStringLiteral("BLOQUEADA");
    return QStringLiteral("** PEND. PAGO **");
}

} // namespace BusquedaOrdenes
