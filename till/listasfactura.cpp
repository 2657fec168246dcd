/*
 * Keeps two datasets side by side, the pending operations in the main database and the chosen ones
 * in the transfer database, and copies rows from the first to the second. The calls that touch the
 * lists need abre first, since both pointers are null until then and again after cierra. Each
 * dataset gets the same calculated columns through ponCalculados, which share one cache of
 * customer names. At the end elegidas hands the chosen rows over as plain maps that no longer
 * depend on the datasets.
 */
#include "till/listasfactura.h"

#include "core/datamain.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"
#include "till/entregafactura.h"

#include <QSqlQuery>

namespace {

const QString kTemp = QStringLiteral("tTempMovtos");
const QString kEnvio = QStringLiteral("tEnvioInfo");

// Serves elegidas and also the calcFields event, where importeDe needs the current row as a map.
QVariantMap filaActual(const db::Dataset &ds)
{
    QVariantMap f;
    for (const QString &campo : ds.fieldNames())
        f.insert(campo, ds.value(campo));
    return f;
}

} // namespace

ListasFactura::ListasFactura(TdmMain &dm, const QString &tipo, bool importeRedondeado)
    : m_dm(dm), m_tipo(tipo), m_redondeado(importeRedondeado)
{
}

// With ImporteCaptura 0, a quantity of 100 at 17.5 gives 1750; a captured 1749.50 is returned as
// it is. A column absent from the map counts as 0. The result is not rounded.
double ListasFactura::importeDe(const QVariantMap &fila)
{
    const double captura = fila.value(QStringLiteral("ImporteCaptura")).toDouble();
    return captura != 0 ? captura
                        : fila.value(QStringLiteral("Cantidad")).toDouble() *
                              fila.value(QStringLiteral("Cotizacion")).toDouble();
}

// The company is part of the cache key because the same customer key may exist in several. The bar
// keeps company 1 with "23" apart from company 12 with "3". Empty names are cached too, until
// cierra clears them.
QString ListasFactura::nombreCliente(int numEmp, const QString &clave)
{
    const QString llave = QString::number(numEmp) + u'|' + clave;
    const auto it = m_nombres.constFind(llave);
    if (it != m_nombres.constEnd())
        return *it;
    const QString nombre = EntregaFactura::NombreCliente(m_dm.dbMain(), numEmp, clave);
    m_nombres.insert(llave, nombre);
    return nombre;
}

// Must run before the dataset is opened, as abre does. The event captures this object, which owns
// both datasets and so outlives them.
void ListasFactura::ponCalculados(db::Dataset &ds, bool redondeado)
{
    ds.addCalcField(db::ColumnDef::of(QStringLiteral("Importe"), db::FieldType::Double));
    ds.addCalcField(db::ColumnDef::text(QStringLiteral("TipoTxt"), 10));
    ds.addCalcField(db::ColumnDef::text(QStringLiteral("Cliente"), 222));
    db::LookupField divisa;
    divisa.name = QStringLiteral("Divisa");
    divisa.keyFields = {QStringLiteral("NumeroDivisa")};
    divisa.lookupTable = esquema::tabla(db::names::Main, QStringLiteral("tDivisas"));
    divisa.lookupKeys = {QStringLiteral("NumeroDivisa")};
    divisa.resultField = QStringLiteral("Divisa");
    // The currency name is looked up in the main database even for the chosen list, whose rows
    // live in the transfer one.
    divisa.database = m_dm.dbMain();
    ds.addLookupField(divisa);
    // m_redondeado picks the formula and the captured flag decides the rounding. For commissions,
    // 33.33 at 17.255 shows 575.10915 among the pending rows and 575.11 among the chosen.
    ds.events.calcFields = [this, redondeado](db::Dataset &d) {
        // The commissions' amount is their quantity at their rate, whatever was captured.
        const double importe = m_redondeado
                                   ? d.number(QStringLiteral("Cantidad")) * d.number(QStringLiteral("Cotizacion"))
                                   : importeDe(filaActual(d));
        d.setValue(QStringLiteral("Importe"), redondeado ? DataMain::Redondea(2, importe) : importe);
        const QString tipo = d.text(QStringLiteral("Tipo"));
        d.setValue(QStringLiteral("TipoTxt"), tipo == u"C"   ? QStringLiteral("Compra")
                                              : tipo == u"I" ? QStringLiteral("Ingreso")
                                                             : QStringLiteral("Venta"));
        d.setValue(QStringLiteral("Cliente"),
                   nombreCliente(int(d.integer(QStringLiteral("NumEmp"))), d.text(QStringLiteral("ClaveCliente"))));
    };
}

// Safe to call again: it closes first, which also drops the cached names. The type is built into
// the filter here, so a later ponTipo changes the pending rows only after another abre.
void ListasFactura::abre()
{
    cierra();
    m_pendientes = std::make_unique<db::Dataset>(m_dm.dbMain(), esquema::tabla(db::names::Main, kTemp));
    ponCalculados(*m_pendientes, false);
    // A null FolioComprob counts as pending as well; a comparison with 0 alone would leave those
    // rows out.
    m_pendientes->setFilter(
        db::Field(QStringLiteral("NumEmp")) == m_dm.EmpresaActiva && db::Field(QStringLiteral("Tipo")) == m_tipo &&
        (db::Field(QStringLiteral("FolioComprob")) <= 0 || db::Field(QStringLiteral("FolioComprob")).isNull()));
    m_pendientes->setIndex(QStringLiteral("OperacionKey"));
    m_pendientes->open();
    // No filter is set and nothing is deleted, so rows already in the transfer table appear as
    // chosen.
    m_seleccionadas = std::make_unique<db::Dataset>(m_dm.dbTrans(), esquema::tabla(db::names::Trans, kEnvio));
    ponCalculados(*m_seleccionadas, m_redondeado);
    m_seleccionadas->open();
}

void ListasFactura::cierra()
{
    m_pendientes.reset();
    m_seleccionadas.reset();
    m_nombres.clear();
}

bool ListasFactura::agrega()
{
    db::Dataset &p = *m_pendientes;
    db::Dataset &s = *m_seleccionadas;
    if (p.eof() && p.bof())
        return false;
    const QVariantList clave{p.value(QStringLiteral("NumEmp")), p.value(QStringLiteral("Tipo")),
                             p.value(QStringLiteral("Folio"))};
    // Company, type and folio identify an operation; a second copy would bill it twice.
    if (s.locate({QStringLiteral("NumEmp"), QStringLiteral("Tipo"), QStringLiteral("Folio")}, clave))
        return false;
    s.append();
    // Goes by the transfer table's columns and copies those that both sides share. Nulls are
    // skipped, so such columns keep whatever append gave them.
    for (const db::ColumnDef &c : s.definition().columns)
        if (p.hasField(c.name) && !p.isNull(c.name))
            s.setValue(c.name, p.value(c.name));
    s.post();
    return true;
}

// Rows already chosen are passed over because agrega returns false for them. The pending list ends
// up past its last row.
void ListasFactura::agregaTodas()
{
    db::Dataset &p = *m_pendientes;
    for (p.first(); !p.eof(); p.next())
        agrega();
}

void ListasFactura::quita()
{
    db::Dataset &s = *m_seleccionadas;
    if (!s.isEmpty() && !s.eof())
        s.remove();
}

void ListasFactura::quitaTodas()
{
    m_dm.BorraEnvioInfo();
    // The rows are removed through m_dm and not through this dataset, which would otherwise go on
    // showing them.
    m_seleccionadas->refresh();
}

// Looks among the filtered rows, so an operation that already has a voucher is not found. It uses
// the current m_tipo, which must match the one abre filtered by.
bool ListasFactura::buscaFolio(int folio)
{
    return m_pendientes->locate({QStringLiteral("NumEmp"), QStringLiteral("Tipo"), QStringLiteral("Folio")},
                                {m_dm.EmpresaActiva, m_tipo, folio});
}

// Walks the visible dataset itself, so the chosen list's cursor is left past the last row.
QList<QVariantMap> ListasFactura::elegidas()
{
    QList<QVariantMap> filas;
    db::Dataset &s = *m_seleccionadas;
    for (s.first(); !s.eof(); s.next()) {
        QVariantMap f = filaActual(s);
        filas << f;
    }
    return filas;
}
