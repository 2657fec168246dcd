/*
 * Builds the account statement of loans against documents from two reads and one transaction of
 * inserts. Reune reads the loans, hangs each payment on its loan through a hash, then walks the
 * loans customer by customer and writes the rows to tTempMovtos. Describe only prepares the
 * headings and the query that reads those rows back, so Reune has to run first. Both rely on the
 * letters E and I, on interest being kept in Cotizacion and on the text "Saldo Inicial"; change
 * them together.
 */
#include "pawn/edoctanegociaciones.h"

#include "pawn/negociacion.h"

#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/transaction.h"

#include <QHash>
#include <QSqlQuery>

namespace EdoCtaNegociaciones {

namespace {

struct Pago
{
    QDate fecha;
    double capital = 0, interes = 0;
};

struct Prestamo
{
    QString cliente, tipoNeg;
    int numero = 0;
    QDate fecha;
    double prestado = 0;
    QList<Pago> pagos;
};

// The bar keeps type and number apart. Without it, type "A1" with number 2 and type "A" with
// number 12 would give the same key.
QString clavePrestamo(const QString &tipoNeg, int numero)
{
    return tipoNeg + u'|' + QString::number(numero);
}

// The loans of the statement: company, up to `fin`, neither pending nor cancelled.
QString condicion(const QString &alias, const QString &claveCliente, QVariantList &params, TdmMain &dm,
                  const QDate &fin)
{
    // The values are appended in the order of the question marks in the text built below, with the
    // customer last. Appending, not replacing, lets a caller put values of its own in front.
    params << dm.EmpresaActiva << fin << int(Negociacion::Pendiente) << int(Negociacion::Cancelado);
    QString c = alias + QStringLiteral(".NumEmp = ? AND ") + alias + QStringLiteral(".Fecha <= ? AND ") + alias +
                QStringLiteral(".Status <> ? AND ") + alias + QStringLiteral(".Status <> ?");
    if (!claveCliente.isEmpty()) {
        c += QStringLiteral(" AND ") + alias + QStringLiteral(".ClaveCliente = ?");
        params << claveCliente;
    }
    return c;
}

QDate leeFecha(const QVariant &v)
{
    return QDate::fromString(v.toString(), Qt::ISODate);
}

} // namespace

int Reune(TdmMain &dm, const QDate &inicio, const QDate &fin, const QString &claveCliente,
          const std::function<void(const QString &)> &progreso)
{
    QList<Prestamo> prestamos;
    // Keeps positions in the list, not pointers, because the list may move its elements as it
    // grows.
    QHash<QString, int> indice;
    QVariantList params;
    const QString donde = condicion(QStringLiteral("n"), claveCliente, params, dm, fin);
    // The customer has to come first in the order: the writing loop closes a customer when the key
    // changes, so mixed rows would give one customer several opening rows.
    dm.dbMain().forEach(
        QStringLiteral("SELECT n.ClaveCliente, n.TipoNeg, n.Numero, n.Fecha, n.PrestSolic FROM tCheqNeg n WHERE ") +
            donde + QStringLiteral(" ORDER BY n.ClaveCliente, n.Fecha, n.TipoNeg, n.Numero"),
        params,
        [&](const QSqlQuery &q) {
            Prestamo p;
            p.cliente = q.value(0).toString();
            p.tipoNeg = q.value(1).toString();
            p.numero = q.value(2).toInt();
            p.fecha = leeFecha(q.value(3));
            p.prestado = q.value(4).toDouble();
            // Goes before the append, while the size is still the position the loan will take: 0
            // for the first.
            indice.insert(clavePrestamo(p.tipoNeg, p.numero), int(prestamos.size()));
            prestamos << p;
        },
        QStringLiteral("tCheqNeg"));
    if (prestamos.isEmpty())
        return 0;
    // Every payment of the loans read, whatever its date: payments after the period of a loan
    // listed are listed too.
    QVariantList paramsPagos = {false};
    // paramsPagos already holds the value for Cancelado, whose question mark stands before those
    // of this condition.
    const QString dondePagos = condicion(QStringLiteral("n"), claveCliente, paramsPagos, dm, fin);
    dm.dbMain().forEach(
        QStringLiteral("SELECT p.TipoNeg, p.Numero, p.Fecha, p.AbonoCapital, p.AbonoInteres FROM tPagCheqNeg p JOIN "
                       "tCheqNeg n ON n.NumEmp = p.NumEmp AND n.TipoNeg = p.TipoNeg AND n.Numero = p.Numero WHERE "
                       "p.Cancelado = ? AND ") +
            dondePagos + QStringLiteral(" ORDER BY p.TipoNeg, p.Numero, p.Posicion"),
        paramsPagos,
        [&](const QSqlQuery &q) {
            // The payments come from a second query, so one whose loan was not in the first read
            // is passed over.
            const auto it = indice.constFind(clavePrestamo(q.value(0).toString(), q.value(1).toInt()));
            if (it == indice.constEnd())
                return;
            prestamos[*it].pagos << Pago{leeFecha(q.value(2)), q.value(3).toDouble(), q.value(4).toDouble()};
        },
        QStringLiteral("tPagCheqNeg"));

    db::Transaction t(dm.dbMain());
    db::BatchInsert filas(dm.dbMain(), QStringLiteral("tTempMovtos"),
                          {QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente"), QStringLiteral("Folio"),
                           QStringLiteral("NumeroDivisa"), QStringLiteral("Tipo"), QStringLiteral("Fecha"),
                           QStringLiteral("Cantidad"), QStringLiteral("Cotizacion"), QStringLiteral("Concepto")});
    const QDate apertura = inicio.addDays(-1);
    // The values must follow the column order given to the batch. The cotizacion argument carries
    // interest, and the concept is cut to 60 characters.
    const auto agrega = [&](const QString &cliente, int folio, const QString &tipo, const QDate &fecha, double cantidad,
                            double cotizacion, const QString &concepto) {
        filas.add({dm.EmpresaActiva, cliente, folio, 0, tipo, fecha, cantidad, cotizacion, concepto.left(60)});
    };
    // There is no increment here: the inner loop moves i past the customer's loans. It runs at
    // least once, since the customer was taken from loan i itself, so the outer loop always
    // advances.
    for (qsizetype i = 0; i < prestamos.size();) {
        const QString cliente = prestamos.at(i).cliente;
        progreso(QStringLiteral("Agregando info del Usuario: ") + cliente);
        double capital = 0, interes = 0;
        int ultimo = 0;
        for (; i < prestamos.size() && prestamos.at(i).cliente == cliente; ++i) {
            const Prestamo &p = prestamos.at(i);
            const QString texto =
                QString::number(p.numero) + QStringLiteral(" , Tipo: ") + Negociacion::TextoTipo(p.tipoNeg);
            ultimo = p.numero;
            // A loan from before the period gets no row and goes into the opening balance. Lent
            // 1000 before it, with 300 repaid before and 200 inside, it gives an opening of 700
            // and one payment row of 200.
            if (p.fecha >= inicio)
                agrega(cliente, p.numero, QStringLiteral("E"), p.fecha, p.prestado, 0,
                       QStringLiteral("Prestámo por Negociación No.: ") + texto);
            else
                capital += p.prestado;
            for (const Pago &g : p.pagos) {
                if (g.fecha >= inicio) {
                    agrega(cliente, p.numero, QStringLiteral("I"), g.fecha, g.capital, g.interes,
                           QStringLiteral("Pago a Negociación No.: ") + texto +
                               (g.capital == 0 ? QStringLiteral(", Solo Interés") : QString()));
                } else {
                    // Amounts of zero or less leave the opening as it is. Capital is subtracted
                    // because the opening shows what is still owed, while interest is added up as
                    // the amount paid so far.
                    if (g.capital > 0)
                        capital -= g.capital;
                    if (g.interes > 0)
                        interes += g.interes;
                }
            }
        }
        agrega(cliente, ultimo, capital > 0 ? QStringLiteral("E") : QStringLiteral("I"), apertura, capital, interes,
               QStringLiteral("Saldo Inicial"));
    }
    // The batch has to be finished while the transaction is still open, so that the commit takes
    // in its last rows.
    filas.finish();
    t.commit();
    return 1;
}

QString SinInformacion(const QString &textoCliente)
{
    return QStringLiteral("No existe información de Negociaciones\r") +
           (textoCliente.isEmpty() ? QString()
                                   : QStringLiteral("del Usuario: ") + textoCliente + QStringLiteral("\r")) +
           QStringLiteral("en el período seleccionado.");
}

// Nothing is read here. Orden is 0 for the opening row and 1 for the others, so the report shows
// the opening first for each customer although Reune writes it last; IdRenglon keeps the written
// order among the rest. The left join keeps rows whose customer is not in tCliente, with "()" and
// no name.
ReportesDia::Reporte Describe(TdmMain &dm, const QString &textoInicio, const QString &textoFin)
{
    ReportesDia::Reporte r;
    r.archivo = QStringLiteral("negsedocta.rpt");
    r.titulo = QStringLiteral("Estado de Cuenta de Negociaciones");
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                 {QStringLiteral("Titulo"), QStringLiteral("ESTADO DE CUENTA DE NEGOCIACIONES DEL ") + textoInicio +
                                                QStringLiteral(" AL ") + textoFin},
                 {QStringLiteral("EmpleadoImpr"), dm.NombreEmpActual}};
    // The rows in the order they were written: each customer's loans and payments, then its opening.
    r.sql = QStringLiteral(
        "SELECT t.ClaveCliente, '(' || COALESCE(c.Ident, '') || ') ' || TRIM(COALESCE(c.Nombre, '') || ' ' || "
        "COALESCE(c.ApellidoPaterno, '') || ' ' || COALESCE(c.ApellidoMaterno, '')) AS Usuario, t.Folio, t.Tipo, "
        "t.Fecha, t.Concepto, CASE WHEN t.Tipo = 'E' THEN t.Cantidad ELSE 0 END AS Cargo, CASE WHEN t.Tipo = 'I' "
        "THEN t.Cantidad ELSE 0 END AS Abono, t.Cotizacion AS Interes, CASE WHEN t.Concepto = 'Saldo Inicial' THEN "
        "0 ELSE 1 END AS Orden FROM tTempMovtos t LEFT JOIN tCliente c ON c.NumEmp = t.NumEmp AND c.ClaveCliente = "
        "t.ClaveCliente WHERE t.NumEmp = ? ORDER BY t.ClaveCliente, Orden, t.IdRenglon");
    r.parametros = {dm.EmpresaActiva};
    return r;
}

} // namespace EdoCtaNegociaciones
