/*
 * Collects receipts in the local table tTempServs and turns one company's batch into a single
 * service. Graba stores and numbers them, Recibos and CalculaTotales read them back, and Registra
 * passes the sums to Servicios::Aplica and then clears the batch with Limpia. A row keeps its rate
 * but not whether that rate is a percentage, so the calculations need that flag from the caller.
 * The queries that list, sum or delete ask for UsoCaptura, which leaves the settlement selection
 * in the same table alone.
 */
#include "orders/servicioslinea.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "customers/relacionclientes.h"
#include "orders/edocompany.h"

#include <QDebug>
#include <QSqlQuery>

namespace ServiciosLinea {

namespace {

const QString kTemp = QStringLiteral("tTempServs");

// Covers the captured receipts of the active company over all service companies; Graba uses it as
// the range for numbering, so their receipts share one series.
db::Filter captura(TdmMain &dm)
{
    return db::Filter::eq(QStringLiteral("Uso"), Servicios::UsoCaptura) &&
           db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva);
}

std::unique_ptr<db::Dataset> renglones(TdmMain &dm, const db::Filter &filtro)
{
    auto ds = std::make_unique<db::Dataset>(dm.dbLocal(), esquema::tabla(db::names::Local, kTemp));
    ds->setFilter(filtro);
    ds->open();
    return ds;
}

// Reads the terms through a throwaway Servicio; a company without a row counts as charging a fixed
// amount.
bool esPorcentaje(TdmMain &dm, int numeroCompany)
{
    Servicios::Servicio s;
    Servicios::PonCompania(dm, s, numeroCompany);
    return s.esPorcentaje;
}

} // namespace

// Follows the same rule as Servicios::ComisCalc, and CalculaTotales repeats it in SQL, so a change
// belongs in all three. A receipt of 200 with 3 gives 6 as a percentage and 3 as an amount.
double CantComis(const Recibo &r, bool esPorcentaje)
{
    if (r.cantidad == 0 || r.comision == 0)
        return 0;
    return esPorcentaje ? r.comision * r.cantidad * 0.01 : r.comision;
}

double Importe(const Recibo &r, bool esPorcentaje)
{
    return r.cantidad + CantComis(r, esPorcentaje);
}

// Moves to the next working day only when today is not worked and such a day is known. Closed days
// are not considered here; Registra refuses them through RechazoFecha.
QDate FechaInicial(TdmMain &dm)
{
    const QDate hoy = QDate::currentDate();
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, hoy, siguiente, descripcion) && siguiente.isValid())
        return siguiente;
    return hoy;
}

// Takes the captured receipts of every company, unlike Limpia, which clears one service company of
// the active one.
void Vacia(TdmMain &dm)
{
    dm.dbLocal().exec(QStringLiteral("DELETE FROM tTempServs WHERE Uso = ?"), {Servicios::UsoCaptura}, kTemp);
}

// Copies the company's current rate into the receipt, which from then on keeps its own. Nothing is
// stored until Graba.
Recibo Nuevo(TdmMain &dm, int numeroCompany, const QDate &fecha)
{
    Servicios::Servicio s;
    Servicios::PonCompania(dm, s, numeroCompany);
    Recibo r;
    r.numeroCompany = numeroCompany;
    r.fecha = fecha;
    r.comision = s.comision;
    return r;
}

void Graba(TdmMain &dm, Recibo &r)
{
    db::Transaction t(dm.dbLocal());
    auto ds = renglones(dm, db::Filter::eq(QStringLiteral("IdRenglon"), r.idRenglon));
    // Whether the row exists decides between insert and edit, so a receipt deleted in the meantime
    // is added again with a new number.
    const bool nuevo = ds->eof();
    if (nuevo) {
        ds->append();
        ds->setValue(QStringLiteral("Uso"), Servicios::UsoCaptura);
        ds->setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
        ds->setValue(QStringLiteral("NumeroCompany"), r.numeroCompany);
        ds->setValue(QStringLiteral("ClaveCliente"), RelacionClientes::PublicoGeneral);
        ds->setValue(QStringLiteral("Fecha"), r.fecha);
        ds->setValue(QStringLiteral("ClaveConcepto"), EdoCompany::ConceptoServicios);
    } else {
        ds->edit();
    }
    // Only these two values change on an edit; the company, customer, day and number stay as first
    // stored.
    ds->setValue(QStringLiteral("Cantidad"), r.cantidad);
    ds->setValue(QStringLiteral("Comision"), r.comision);
    if (nuevo) {
        r.numero = int(db::postWithNextNumber(*ds, QStringLiteral("Numero"), {}, captura(dm)));
        // Read after the post, since the row has no id before it; with it the next Graba of this
        // receipt edits the row.
        r.idRenglon = ds->value(QStringLiteral("IdRenglon")).toInt();
    } else {
        ds->post();
    }
    t.commit();
}

// The remaining receipts keep their numbers.
void Borra(TdmMain &dm, int idRenglon)
{
    dm.dbLocal().exec(QStringLiteral("DELETE FROM tTempServs WHERE Uso = ? AND IdRenglon = ?"),
                      {Servicios::UsoCaptura, idRenglon}, kTemp);
}

void Limpia(TdmMain &dm, int numeroCompany)
{
    dm.dbLocal().exec(QStringLiteral("DELETE FROM tTempServs WHERE Uso = ? AND NumEmp = ? AND NumeroCompany = ?"),
                      {Servicios::UsoCaptura, dm.EmpresaActiva, numeroCompany}, kTemp);
}

QList<Recibo> Recibos(TdmMain &dm, int numeroCompany)
{
    QList<Recibo> lista;
    dm.dbLocal().forEach(
        QStringLiteral("SELECT IdRenglon, Numero, Fecha, Cantidad, Comision FROM tTempServs WHERE Uso "
                       "= ? AND NumEmp = ? AND NumeroCompany = ? ORDER BY Numero"),
        {Servicios::UsoCaptura, dm.EmpresaActiva, numeroCompany},
        [&](const QSqlQuery &q) {
            Recibo r;
            r.idRenglon = q.value(0).toInt();
            r.numero = q.value(1).toInt();
            r.numeroCompany = numeroCompany;
            r.fecha = q.value(2).toDate();
            r.cantidad = q.value(3).toDouble();
            r.comision = q.value(4).toDouble();
            lista << r;
        },
        kTemp);
    return lista;
}

Totales CalculaTotales(TdmMain &dm, int numeroCompany, bool esPorcentaje)
{
    Totales t;
    // The receipt's commission as CantComis computes it, summed by the engine.
    const QString comision = esPorcentaje ? QStringLiteral("Comision * Cantidad * 0.01") : QStringLiteral("Comision");
    // SUM over no rows is null, so COALESCE gives an empty batch zeros. The CASE applies the zero
    // rule of CantComis to each receipt, and %1 takes one of the two fixed expressions above,
    // never a value.
    dm.dbLocal().forEach(
        QStringLiteral(
            "SELECT COUNT(*), COALESCE(SUM(Cantidad), 0), COALESCE(SUM(CASE WHEN Cantidad <> 0 AND Comision "
            "<> 0 THEN %1 ELSE 0 END), 0) FROM tTempServs WHERE Uso = ? AND NumEmp = ? AND NumeroCompany = ?")
            .arg(comision),
        {Servicios::UsoCaptura, dm.EmpresaActiva, numeroCompany},
        [&](const QSqlQuery &q) {
            t.recibos = q.value(0).toInt();
            t.cantidad = q.value(1).toDouble();
            t.comision = q.value(2).toDouble();
        },
        kTemp);
    t.importe = t.cantidad + t.comision;
    return t;
}

// Finds the one rate that stands for the whole batch. Receipts of 100 at 2 percent and 300 at 4
// percent charge 2 + 12 = 14, so the rate is 14 * 100 / 400 = 3.5. With fixed amounts the sum
// itself serves: three receipts at 5 give 15.
double Tasa(const Totales &t, bool esPorcentaje)
{
    if (!esPorcentaje)
        return t.comision;
    return t.comision > 0 && t.cantidad != 0 ? t.comision * 100 / t.cantidad : 0;
}

// Three outcomes: rechazo holds a reason and nothing was written, falla says the write failed, and
// with neither set the service exists.
Registro Registra(TdmMain &dm, int numeroCompany, const QDate &fecha, const QTime &hora)
{
    Registro r;
    const bool porcentaje = esPorcentaje(dm, numeroCompany);
    const Totales t = CalculaTotales(dm, numeroCompany, porcentaje);
    if (t.recibos == 0) {
        r.rechazo = QStringLiteral("No se han capturado Servicios para Registrar.");
        return r;
    }
    // A batch is a reception like any other: it is refused on a day the reception could not be
    // recorded on, and a total of nothing would be a cash entry of nothing.
    r.rechazo = Servicios::RechazoFecha(dm, fecha);
    if (r.rechazo.isEmpty() && t.cantidad <= 0)
        r.rechazo = QStringLiteral("La Cantidad debe ser Mayor que Cero.");
    if (!r.rechazo.isEmpty())
        return r;

    // A reference into the result, so the number and folios Aplica assigns reach the caller.
    Servicios::Servicio &s = r.servicio;
    s = Servicios::Nuevo(dm);
    s.numeroCompany = numeroCompany;
    s.claveCliente = RelacionClientes::PublicoGeneral;
    s.fecha = fecha;
    s.cantidad = t.cantidad;
    s.observaciones = QString::number(t.recibos) + QStringLiteral(" Recibo(s).");
    s.comision = Tasa(t, porcentaje);
    s.esPorcentaje = porcentaje;
    const QString compania = Servicios::NombreCompania(dm, numeroCompany);
    // Passes the exact sum because the rate may not divide evenly: 10 on 300 is 3.333... percent,
    // yet the entry must be 10. A rate of 0 charges nothing.
    if (!Servicios::Aplica(dm, s, hora, s.comision > 0 ? t.comision : 0, Servicios::TextoRecepcion(compania))) {
        r.falla = true;
        return r;
    }
    // The service exists: its receipts go. Should that fail they stay on screen, and the log
    // says they were registered.
    try {
        Limpia(dm, numeroCompany);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "Los recibos registrados en el servicio" << s.numero
                             << "no se pudieron borrar:" << e.message();
    }
    return r;
}

} // namespace ServiciosLinea
