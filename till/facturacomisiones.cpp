/*
 * Turns a list of selected income entries into one invoice row, its lines and the marks on those
 * entries. Registra drives the work: it gets the totals from CalculaTotales and the groups from
 * Agrupa, writes everything in one transaction, and journals the stored rows once that is
 * committed. The header's net is summed entry by entry, while a line's net is taken from its
 * group's gross amount by PartidaDe. The amounts include the tax, so Neto divides it out instead
 * of adding it.
 */
#include "till/facturacomisiones.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"
#include "till/entregafactura.h"

#include <QDateTime>
#include <QMap>
#include <QSqlQuery>
#include <algorithm>

namespace FacturaComisiones {

namespace {

const QString kFacturas = QStringLiteral("tFacturas");
const QString kPartidas = QStringLiteral("tPartFactura");
const QString kTipo = QStringLiteral("F");

// Table and column names pass through the dialect's quoting and the key travels as a bound
// parameter, so keys of text or number type work alike. A null result becomes an empty string,
// which leaves that side of the group's text blank.
QString nombreDe(const db::Database &bd, const QString &tabla, const QString &columna, const QString &clave,
                 const QVariant &valor)
{
    const db::Dialect &d = bd.dialect();
    return bd
        .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(d.quote(columna), d.quote(tabla), d.quote(clave)),
                {valor}, tabla)
        .toString()
        .trimmed();
}

// Journals the rows just written; a line that cannot be written is only logged.
void registraEnBitacora(TdmMain &dm, const QString &tabla, const db::Filter &filtro)
{
    // The rows are read back through a dataset, so the journal receives what the tables hold and
    // not the values Registra passed in.
    db::Dataset ds(dm.dbMain(), esquema::tabla(tabla));
    ds.setFilter(filtro);
    ds.open();
    for (ds.first(); !ds.eof(); ds.next())
        if (!dm.GrabaBitacora(ds, 0, dm.ClaveEmpActual))
            qWarning().noquote() << "No se escribió en la bitácora" << tabla;
}

} // namespace

double Entrada::importe() const
{
    return DataMain::Redondea(2, cantidad * cotizacion);
}

// A rate of 16 divides by 1.16, so 116.00 gives 100.00. With a rate of zero or below the amount
// comes back exactly as received, without rounding.
double Neto(double importe, double tasa)
{
    return tasa > 0 ? DataMain::Redondea(2, importe / (1 + tasa / 100)) : importe;
}

// The net is rounded per entry before it is added: two entries of 1.00 at 16 % give 0.86 each, so
// bruto is 2.00, neto 1.72 and impuesto 0.28. Taking the tax as the difference keeps neto plus
// impuesto equal to bruto. An empty list leaves both folios at -1.
Totales CalculaTotales(const QList<Entrada> &entradas, double tasa)
{
    Totales t;
    for (const Entrada &e : entradas) {
        // First and last follow the order of the list, not the smallest and largest folio.
        if (t.numero == 0)
            t.primerFolio = e.folio;
        t.ultimoFolio = e.folio;
        ++t.numero;
        t.bruto += e.importe();
        t.neto += Neto(e.importe(), tasa);
    }
    t.bruto = DataMain::Redondea(2, t.bruto);
    t.neto = DataMain::Redondea(2, t.neto);
    t.impuesto = DataMain::Redondea(2, t.bruto - t.neto);
    return t;
}

// The map sorts by its key pair, which gives values() its order and so fixes the line positions
// that Registra numbers. The two names are looked up when a group is first met, not for every
// entry.
QList<Grupo> Agrupa(TdmMain &dm, const QList<Entrada> &entradas)
{
    const db::Database bd = dm.dbMain();
    QMap<std::pair<QString, int>, Grupo> grupos;
    for (const Entrada &e : entradas) {
        const auto clave = std::make_pair(e.claveConcepto, e.numeroDivisa);
        auto it = grupos.find(clave);
        if (it == grupos.end()) {
            Grupo g;
            g.numeroDivisa = e.numeroDivisa;
            g.claveConcepto = e.claveConcepto;
            g.conceptoTxt = nombreDe(bd, QStringLiteral("tConcep"), QStringLiteral("Concepto"),
                                     QStringLiteral("ClaveConcepto"), e.claveConcepto) +
                            QStringLiteral(", ") +
                            nombreDe(bd, QStringLiteral("tDivisas"), QStringLiteral("Divisa"),
                                     QStringLiteral("NumeroDivisa"), e.numeroDivisa);
            it = grupos.insert(clave, g);
        }
        // In both cases the iterator points into the map, so the sums reach the stored group and
        // not the local copy.
        it->cantidad += e.cantidad;
        it->importe += e.importe();
    }
    return grupos.values();
}

Partida PartidaDe(const Grupo &g, double tasa)
{
    Partida p;
    p.concepto = g.conceptoTxt;
    p.pUnitario = p.importe = Neto(DataMain::Redondea(2, g.importe), tasa);
    p.cantDivisa = g.cantidad;
    // The rate is the average over the gross amount: 100 at 17 plus 100 at 18 give 3500 / 200 =
    // 17.5. A quantity of zero or less yields 1 and avoids the division.
    p.cotizacion = g.cantidad > 0 && g.cantidad != g.importe ? g.importe / g.cantidad : 1;
    return p;
}

// Folios 5, 7 and 9 read "dentro del 5 al 9", a range that does not claim the folios in between.
// The -1 left by an empty list gives an empty text.
QString TextoRecibos(const Totales &t)
{
    if (t.primerFolio < 0)
        return {};
    if (t.primerFolio == t.ultimoFolio)
        return QStringLiteral("Recibo Ingreso: %1").arg(t.primerFolio);
    return QStringLiteral("Recibos Ingresos dentro del %1 al %2").arg(t.primerFolio).arg(t.ultimoFolio);
}

int Registra(TdmMain &dm, const Factura &f)
{
    const db::Database bd = dm.dbMain();
    const int empresa = dm.EmpresaActiva;
    const Totales t = CalculaTotales(f.entradas, f.tasa);
    const QList<Grupo> grupos = Agrupa(dm, f.entradas);
    // An invoice dated on or before the last closing is stored as already processed, with its own
    // date as FechaProceso; otherwise that column stays null.
    const bool procesado = dm.FechaUltCierre.isValid() && f.fecha <= dm.FechaUltCierre;

    db::Transaction tr(bd);
    // One more than the highest invoice of any company: the companies of one database share
    // the numbering of their commission invoices.
    db::NumberDraw sorteo;
    // The filter names the type but not the company, so folios of other types do not push this
    // numbering up.
    sorteo.sources.append(
        {esquema::tabla(kFacturas), QStringLiteral("Folio"), db::Field(QStringLiteral("Tipo")) == kTipo});
    // The row is inserted inside the draw's callback, so it carries the very number being drawn,
    // and the lines and marks below reuse the value returned.
    const int folio = int(db::insertWithNextNumber(bd, sorteo, [&](qint64 n) {
        EntregaFactura::InsertaFila(bd, kFacturas,
                                    {{QStringLiteral("NumEmp"), empresa},
                                     {QStringLiteral("Tipo"), kTipo},
                                     {QStringLiteral("Folio"), n},
                                     {QStringLiteral("Fecha"), f.fecha},
                                     {QStringLiteral("Hora"), QTime::currentTime()},
                                     {QStringLiteral("ClaveCliente"), f.claveCliente},
                                     {QStringLiteral("SubTotal"), t.neto},
                                     {QStringLiteral("Impuesto"), f.tasa},
                                     {QStringLiteral("ImpImpuesto"), t.impuesto},
                                     {QStringLiteral("Descuento"), 0.0},
                                     {QStringLiteral("Impreso"), true},
                                     {QStringLiteral("Cancelado"), false},
                                     {QStringLiteral("Observaciones"), TextoRecibos(t)},
                                     {QStringLiteral("TipoMovto"), QStringLiteral("")},
                                     {QStringLiteral("FolioMovto"), 0},
                                     {QStringLiteral("ClaveEmp"), dm.ClaveEmpActual},
                                     {QStringLiteral("NumeroBanco"), 0},
                                     {QStringLiteral("Procesado"), procesado},
                                     {QStringLiteral("FechaProceso"), procesado ? f.fecha : QVariant()}});
    }));

    // Both tables get the same update, and the one that does not hold the entry simply matches no
    // row. The key uses the entry's own company, which may differ from the invoice's.
    // ListasFactura filters its pending list on FolioComprob, the column set here.
    for (const Entrada &e : f.entradas)
        for (const QString &tabla : {QStringLiteral("tMovtos"), QStringLiteral("tProces")})
            bd.exec(QStringLiteral("UPDATE %1 SET TipoComprob = ?, FolioComprob = ? WHERE NumEmp = ? AND Tipo = ? "
                                   "AND Folio = ? AND Fecha = ?")
                        .arg(tabla),
                    {kTipo, folio, e.numEmp, QStringLiteral("I"), e.folio, e.fecha.toString(Qt::ISODate)}, tabla);

    // Incremented before use, so the lines are numbered from 1 in the order Agrupa gave.
    int posicion = 0;
    for (const Grupo &g : grupos) {
        const Partida p = PartidaDe(g, f.tasa);
        EntregaFactura::InsertaFila(bd, kPartidas,
                                    {{QStringLiteral("NumEmp"), empresa},
                                     {QStringLiteral("Tipo"), kTipo},
                                     {QStringLiteral("Folio"), folio},
                                     {QStringLiteral("Posicion"), ++posicion},
                                     {QStringLiteral("Cantidad"), p.cantidad},
                                     {QStringLiteral("Concepto"), p.concepto},
                                     {QStringLiteral("PUnitario"), p.pUnitario},
                                     {QStringLiteral("Importe"), p.importe},
                                     {QStringLiteral("CantDivisa"), p.cantDivisa},
                                     {QStringLiteral("Cotizacion"), p.cotizacion},
                                     {QStringLiteral("TotalOrdPago"), p.totalOrdPago}});
    }
    tr.commit();

    // One filter serves both tables because the invoice and its lines share these three key
    // columns. The journal runs after the commit, so a row that it fails to record does not undo
    // the invoice.
    const db::Filter deLaFactura = db::Field(QStringLiteral("NumEmp")) == empresa &&
                                   db::Field(QStringLiteral("Tipo")) == kTipo &&
                                   db::Field(QStringLiteral("Folio")) == folio;
    registraEnBitacora(dm, kFacturas, deLaFactura);
    registraEnBitacora(dm, kPartidas, deLaFactura);
    return folio;
}

} // namespace FacturaComisiones
