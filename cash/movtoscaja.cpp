/*
 * Reads, inserts, cancels and prints single rows of tMovtos for the active company. A new movement
 * goes through Graba, which fills in its folio, and then Refleja, which needs that folio to send
 * it to the central database. A cancellation asks RechazoCancelacion first and calls Cancela when
 * the answer is empty, because Cancela makes none of those checks itself. Cancela and
 * ImprimeComprobante open the stored row again to change it, and leave the caller's Movimiento as
 * it was.
 */
#include "cash/movtoscaja.h"

#include "cash/listaoperaciones.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/fieldtype.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "till/recibos.h"

#include <QSqlQuery>
#include <cmath>

namespace MovtosCaja {

namespace {

const QString kMovtos = QStringLiteral("tMovtos");

// Whatever is not zero counts as true, so -1 and 1 mean the same; a null converts to 0 and is
// therefore false.
bool booleano(const QVariant &v)
{
    return v.toLongLong() != 0;
}

std::unique_ptr<db::Dataset> fila(TdmMain &dm, const QString &tipo, int folio)
{
    return ListaOperaciones::Fila(dm, kMovtos, tipo, folio);
}

} // namespace

std::optional<Divisa> LeeDivisa(TdmMain &dm, int divisa)
{
    // Stays empty when the query returns no row, which is how the caller learns that the currency
    // does not exist.
    std::optional<Divisa> d;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Divisa, ClaveGrupo, Pagare, EsProducto, CotizCompra FROM tDivisas WHERE "
                       "NumeroDivisa = ?"),
        {divisa},
        [&](const QSqlQuery &q) {
            d = Divisa{q.value(0).toString(), q.value(1).toString(), booleano(q.value(2)), booleano(q.value(3)),
                       q.value(4).toDouble()};
        },
        QStringLiteral("tDivisas"));
    return d;
}

std::optional<Concepto> LeeConcepto(TdmMain &dm, const QString &clave)
{
    std::optional<Concepto> c;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Concepto, Directo FROM tConcep WHERE ClaveConcepto = ?"), {clave},
        [&](const QSqlQuery &q) {
            c = Concepto{q.value(0).toString(), booleano(q.value(1))};
        },
        QStringLiteral("tConcep"));
    return c;
}

std::optional<Movimiento> Lee(TdmMain &dm, const QString &tipo, int folio)
{
    const auto ds = fila(dm, tipo, folio);
    // No row means no movement; the fields below may only be read once this has passed.
    if (ds->eof())
        return std::nullopt;
    Movimiento m;
    m.tipo = tipo;
    m.folio = folio;
    m.divisa = int(ds->integer(QStringLiteral("NumeroDivisa")));
    m.cantidad = ds->number(QStringLiteral("Cantidad"));
    m.cotizacion = ds->number(QStringLiteral("Cotizacion"));
    m.fecha = ds->date(QStringLiteral("Fecha"));
    m.hora = ds->time(QStringLiteral("Hora"));
    m.claveConcepto = ds->text(QStringLiteral("ClaveConcepto"));
    m.concepto = ds->text(QStringLiteral("Concepto"));
    m.observaciones = ds->text(QStringLiteral("Observaciones"));
    m.importeCaptura = ds->number(QStringLiteral("ImporteCaptura"));
    m.desgloseRecibe = ds->text(QStringLiteral("DesgloseRecibe"));
    m.sistema = ds->boolean(QStringLiteral("Sistema"));
    m.cancelado = ds->boolean(QStringLiteral("Cancelado"));
    m.impreso = ds->boolean(QStringLiteral("Impreso"));
    return m;
}

int Graba(TdmMain &dm, Movimiento &m)
{
    // An amount of 0 means it was not captured: 100 units at a rate of 18.5 are stored as 1850. An
    // amount already given is kept even if it differs from the product.
    if (m.importeCaptura == 0)
        m.importeCaptura = m.cantidad * m.cotizacion;
    // A rate not given stays empty, and so does the amount in pesos made from it.
    const auto numeroONulo = [](double v) { return std::isnan(v) ? QVariant() : QVariant(v); };
    const auto nueva = ListaOperaciones::ParaAgregar(dm, kMovtos);
    db::Dataset &ds = *nueva;
    // DameFolio calls the function with the folio it has drawn, and the whole row is built and
    // posted inside that call. Moving the insert outside would separate the folio from its row and
    // break the single transaction the header promises.
    const int folio = dm.DameFolio(m.tipo, [&](int n) {
        ds.append();
        ds.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
        ds.setValue(QStringLiteral("Tipo"), m.tipo);
        ds.setValue(QStringLiteral("Folio"), n);
        ds.setValue(QStringLiteral("NumeroDivisa"), m.divisa);
        ds.setValue(QStringLiteral("Cantidad"), m.cantidad);
        ds.setValue(QStringLiteral("Cotizacion"), numeroONulo(m.cotizacion));
        ds.setValue(QStringLiteral("Fecha"), m.fecha);
        ds.setValue(QStringLiteral("Hora"), m.hora);
        ds.setValue(QStringLiteral("ClaveConcepto"), m.claveConcepto);
        ds.setValue(QStringLiteral("Concepto"), m.concepto);
        ds.setValue(QStringLiteral("Observaciones"), m.observaciones);
        ds.setValue(QStringLiteral("ClaveEmp"), dm.ClaveEmpActual);
        // Empty, not null: the operation row keeps no customer for a cash movement.
        ds.setValue(QStringLiteral("ClaveCliente"), QStringLiteral(""));
        ds.setValue(QStringLiteral("Sistema"), false);
        ds.setValue(QStringLiteral("Impreso"), false);
        ds.setValue(QStringLiteral("Cancelado"), false);
        // Currency 0 is the peso, the only one whose movements set this flag.
        ds.setValue(QStringLiteral("AfectaCaja"), m.divisa == 0);
        ds.setValue(QStringLiteral("ImporteCaptura"), numeroONulo(m.importeCaptura));
        ds.setValue(QStringLiteral("DesgloseRecibe"), m.desgloseRecibe);
        try {
            ds.post();
        } catch (...) {
            // Drops the half-made row from the dataset, then passes the error on so that DameFolio
            // learns the insert failed and does not take the folio as used.
            ds.cancel();
            throw;
        }
    });
    m.folio = folio;
    return folio;
}

void Refleja(TdmMain &dm, const Movimiento &m, const Divisa &divisa)
{
    // Products are kept out of the central database, and without UseSQL = 1 nothing is sent at
    // all.
    if (divisa.esProducto || dm.Pref.UseSQL != 1)
        return;
    dm.AgregaOperacionCentral(dm.EmpresaActiva, m.tipo, m.folio, m.fecha.toString(QStringLiteral("dd/MM/yyyy")),
                              m.hora.toString(QStringLiteral("HH:mm:ss")), m.divisa, m.cantidad, m.cotizacion,
                              m.importeCaptura, 0);
}

// The checks run in order and the first that applies gives the text, so a cancelled movement of a
// closed day is reported as cancelled.
QString RechazoCancelacion(TdmMain &dm, const Movimiento &m)
{
    if (m.cancelado)
        return QStringLiteral("La Operación ya está Cancelada.");
    const QVariant cierre = dm.dbMain().scalar(QStringLiteral("SELECT UltCierre FROM tEmpresa WHERE NumEmp = ?"),
                                               {dm.EmpresaActiva}, QStringLiteral("tEmpresa"));
    const QDate ultCierre = db::fromStorage(db::FieldType::Date, cierre).toDate();
    // The closing day itself is closed: with a last closing on the 10th, a movement of the 10th is
    // refused and one of the 11th goes on. A company with no valid closing date skips this check.
    if (ultCierre.isValid() && m.fecha <= ultCierre)
        return QStringLiteral("No es posible Cancelar una Operación\rde un día Cerrado.");
    if (m.sistema)
        return QStringLiteral("No es posible cancelar una Operación\rgenerada por el Sistema.");
    return {};
}

void Cancela(TdmMain &dm, const Movimiento &m, const QString &motivo)
{
    const auto ds = fila(dm, m.tipo, m.folio);
    // If the row is gone, nothing is cancelled on the central database either.
    if (ds->eof())
        return;
    ds->edit();
    ds->setValue(QStringLiteral("Cancelado"), true);
    ds->setValue(QStringLiteral("MotCancel"), motivo.left(40));
    // Posted before the central call, so an error in the local write stops the method and the
    // central database is not told of a cancellation that did not happen.
    ds->post();
    if (dm.Pref.UseSQL == 1)
        dm.CancelaOperacionCentral(dm.EmpresaActiva, m.tipo, m.folio);
}

bool ImprimeComprobante(TdmMain &dm, const Movimiento &m, const QString &empresa)
{
    QString ciudad, estado, pais;
    dm.DameCiudadEmpresa(ciudad, estado, pais);
    // When the stored operation cannot be found, an empty set of data is used, and the receipt is
    // still printed with the values set further down.
    const RCR_DatosMovto datos = [&] {
        const auto leido = ImpresoraRecibos::LeeOperacion(dm, true, dm.EmpresaActiva, m.tipo, m.folio, {});
        return leido ? *leido : RCR_DatosMovto{};
    }();
    ImpresoraRecibos::Comprobante c;
    c.numero = 3;
    c.porOmision = QStringLiteral("RINEG100.RPT");
    c.titulo = QStringLiteral("Comprobante");
    c.abreCajon = true;
    // Named values, never text pasted into a formula: a name with an apostrophe prints as it is.
    c.valores = {{QStringLiteral("Empresa"), empresa},
                 {QStringLiteral("CiudadEstado"), ciudad + QStringLiteral(", ") + estado + QStringLiteral(" a:")}};
    // This assignment replaces the whole set of fields, so the concept and the amount in words
    // have to be inserted after it.
    c.fila = ImpresoraRecibos::Campos(datos);
    c.fila.insert(QStringLiteral("Concepto"), m.concepto);
    c.fila.insert(QStringLiteral("ImporteLetra"),
                  QStringLiteral("(") + dm.DameCantidadEnLetra(m.importeCaptura) + QStringLiteral(")"));
    const bool hecho = ImpresoraRecibos::enUso().ImprimeComprobante(dm, c);
    // Printed or not, the movement counts as printed: it can be printed again.
    const auto ds = fila(dm, m.tipo, m.folio);
    if (!ds->eof()) {
        ds->edit();
        ds->setValue(QStringLiteral("Impreso"), true);
        ds->post();
    }
    return hecho;
}

} // namespace MovtosCaja
