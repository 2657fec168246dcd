/*
 * Saves one captured operation and runs what follows from it. Graba copies the captured values,
 * then draws the folio, posts the row, updates the profile and inserts the alerts inside one
 * transaction. A database error there leads to a log entry, the captured row being restored and a
 * notice. Past the commit the operation stands, so the follow-up writes and mails run through
 * sinDeshacer, which logs their database errors and goes on. The two TextosOperacion sets supply
 * the type letter, codes and wording that tell a purchase from a sale.
 */
#include "till/grabaoperacion.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "till/validacompra.h"

namespace GrabaOperacion {

// Empty unless someone sets it, and Graba tests it first because calling an empty std::function
// throws. A db::DbError thrown from it takes the same path as a failed write.
std::function<void()> trasRenglon;

namespace {

const QString kFolio = QStringLiteral("Folio");
const QString kImpreso = QStringLiteral("Impreso");
const QString kHora = QStringLiteral("Hora");

// Auto-number columns are left out because the database assigns them, and columns the dataset
// lacks are skipped. The map feeds both the restore after a failure and the values sent on after
// the commit.
QVariantMap valoresGuardados(const db::Dataset &movtos)
{
    QVariantMap valores;
    for (const db::ColumnDef &c : esquema::tabla(QStringLiteral("tMovtos")).columns)
        if (movtos.hasField(c.name) && c.type != db::FieldType::AutoNumber)
            valores.insert(c.name, movtos.value(c.name));
    return valores;
}

// The compliance officer's mails and the central mirror never undo a committed operation:
// their failures go to the error log.
template <typename F> void sinDeshacer(TdmMain &dm, F &&paso)
{
    try {
        paso();
    } catch (const db::DbError &e) {
        dm.GrabaError(e.message(), e.table());
    }
}

// Whole-string match against two activity codes; the answer is passed on to the profile update.
bool casaOTransmisor(const QString &claveActividad)
{
    return claveActividad == u"9503005" || claveActividad == u"6999992";
}

} // namespace

Resultado Graba(TdmMain &dm, const TextosOperacion &textos, const Renglon &renglon, const DatosGrabacion &datos)
{
    Resultado r;
    db::Dataset &movtos = renglon.movtos;
    // Taken before the folio callback overwrites Folio, Impreso and Hora in the row, so a failed
    // save can put the captured values back.
    const QVariantMap captura = valoresGuardados(movtos);
    ServiciosPLD &pld = ServiciosPLD::actual();
    QTime hora;
    try {
        // The steps after this block treat the commit as final, so this transaction must not be
        // part of a wider one that could still be rolled back.
        db::Transaction tx(dm.dbMain(), db::Transaction::Nesting::Refuse);
        const int folio = dm.DameFolio(textos.tipo, [&](int candidato) {
            hora = QTime::currentTime();
            // Drops the milliseconds, 10:15:30.482 becoming 10:15:30, so that the row, its alerts
            // and the central mirror's text carry the same time. The variable lives outside the
            // callback because those later steps need the time of the candidate that was posted.
            hora = QTime(hora.hour(), hora.minute(), hora.second());
            movtos.setValue(kFolio, candidato);
            movtos.setValue(kImpreso, true);
            movtos.setValue(kHora, hora);
            renglon.postea();
        });
        // A negative number means no folio was obtained. The function leaves before the commit and
        // r.folio keeps its 0.
        if (folio < 0) {
            AvisosCaja::Control(QStringLiteral("Se presentó un problema en la Base de Datos.\r\rPor favor intentelo "
                                               "mas tarde."));
            r.fin = Fin::SinFolio;
            return r;
        }
        r.folio = folio;
        const int divisa = int(movtos.integer(QStringLiteral("NumeroDivisa")));
        const double cantidad = movtos.number(QStringLiteral("Cantidad"));
        // The previous counts and totals exclude this operation, whose own amount is handed over
        // separately from ImporteCaptura.
        if (!datos.producto && !datos.publicoGeneral)
            pld.ActualizaPerfilConOperacion(dm, datos.claveCliente, divisa, textos.tipo, datos.fecha,
                                            casaOTransmisor(datos.claveActividad), datos.opsPrevias,
                                            movtos.number(QStringLiteral("ImporteCaptura")), datos.pesosPrevios,
                                            datos.usd, datos.usdPrevios, datos.limConsInu, datos.limRelevant);
        if (renglon.enTransaccion)
            renglon.enTransaccion(folio);
        if (trasRenglon)
            trasRenglon();
        // One id is added per alert, in the same order, so r.alertas[i] belongs to
        // datos.alertas[i]. The mail loop at the end relies on that pairing.
        for (const AlertaDeOperacion &a : datos.alertas) {
            if (a.acumulacion) {
                r.alertas.push_back(pld.RegistraAlertaAcumulacion(
                    dm, datos.claveCliente, textos.tipo, folio, datos.fecha, hora, datos.cotizOficial, a.totalPeriodo,
                    a.observaciones, textos.tipoOperacion, datos.fecha, a.opsRelInu));
                continue;
            }
            ServiciosPLD::AlertaOperacion fila;
            fila.tipo = textos.tipo;
            fila.folio = folio;
            fila.fecha = movtos.date(QStringLiteral("Fecha"));
            fila.hora = hora;
            fila.numeroDivisa = divisa;
            fila.cotizOficial = datos.cotizOficial;
            fila.cantidad = cantidad;
            fila.claveEmp = movtos.text(QStringLiteral("ClaveEmp"));
            fila.claveCliente = movtos.text(QStringLiteral("ClaveCliente"));
            fila.observaciones = a.observaciones;
            fila.tipoRelev = a.tipoRelev;
            fila.subTipo = a.subTipo;
            fila.tipoOperacion = textos.tipoOperacion;
            fila.es24Horas = a.es24Horas;
            r.alertas.push_back(pld.InsertaAlertaOperacion(dm, fila));
        }
        tx.commit();
    } catch (const db::DbError &e) {
        // The transaction object is already destroyed when this handler runs, so the log entry is
        // written outside it.
        dm.GrabaError(e.message(), e.table());
        // Ids gathered before the failure would point to rows that were undone. The folio may
        // still hold the number drawn, so callers go by fin.
        r.alertas.clear();
        QVariantMap valores = captura;
        // The callback may have set Impreso to true; the row returns to capture as not printed.
        valores.insert(kImpreso, false);
        renglon.restaura(valores);
        AvisosCaja::Control(
            QStringLiteral("No es posible grabar la operación por el momento.\r\rPor favor intentelo mas tarde."));
        r.fin = Fin::NoGrabada;
        return r;
    }
    r.fin = Fin::Grabada;
    if (renglon.confirmado)
        renglon.confirmado();
    if (renglon.trasConfirmar)
        sinDeshacer(dm, [&] { renglon.trasConfirmar(r.folio); });

    dm.ImprimeRecibo(r.folio, textos.tipo, QString(), true, true, true);
    if (!datos.producto && dm.Pref.UseSQL == 1)
        sinDeshacer(dm, [&] {
            // Quantity, rate and currency come from the copy taken before the save, so they do not
            // depend on where the dataset stands now.
            dm.AgregaOperacionCentral(dm.EmpresaActiva, textos.tipo, r.folio,
                                      datos.fecha.toString(QStringLiteral("dd/MM/yyyy")),
                                      hora.toString(QStringLiteral("hh:mm:ss")),
                                      int(captura.value(QStringLiteral("NumeroDivisa")).toLongLong()),
                                      captura.value(QStringLiteral("Cantidad")).toDouble(),
                                      captura.value(QStringLiteral("Cotizacion")).toDouble(),
                                      movtos.number(QStringLiteral("ImporteCaptura")), datos.personaCentral);
        });
    if (datos.autorizada)
        sinDeshacer(dm, [&] {
            pld.EnviaAvisoAutorizacion(dm, textos.tipo, captura.value(QStringLiteral("Cantidad")).toDouble(),
                                       datos.nombreDivisa, datos.claveCliente, datos.nombre, datos.autorizo);
        });
    // Accumulation alerts and those of type "I" are mailed; a plain "R" alert is not. The guard
    // sits inside the loop, so one failed mail does not stop the next. With alerts "R", "I" and
    // ids 41, 42, one mail goes out, for 42.
    for (size_t i = 0; i < datos.alertas.size(); ++i)
        if (datos.alertas[i].acumulacion || datos.alertas[i].tipoRelev == u"I")
            sinDeshacer(dm, [&] {
                pld.EnviaAvisoAlerta(dm, QStringLiteral("Tavrin - Deteccion Operacion."), r.alertas[i],
                                     datos.claveCliente, datos.nombre);
            });
    return r;
}

} // namespace GrabaOperacion

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// values follow the declaration order of the fields, and as all are strings, a swapped pair would
// still compile.
const TextosOperacion &TextosOperacion::compra()
{
    static const TextosOperacion t{QStringLiteral("C"), QStringLiteral("03"), QStringLiteral("Compra"),
                                   QStringLiteral("LA COMPRA SE REALIZO CON UN"), QStringLiteral("LA COMPRA"),
                                   QStringLiteral(" Compra de Divisa"), QStringLiteral("CotizCompra"),
                                   QStringLiteral("CotizVenta")};
    return t;
}

// The last two values are those of the purchase in reverse: here the sale rate is the own one and
// the purchase rate the opposite one.
const TextosOperacion &TextosOperacion::venta()
{
    static const TextosOperacion t{QStringLiteral("V"), QStringLiteral("04"), QStringLiteral("Venta"),
                                   QStringLiteral("LA VENTA SE REALIZO CON UN"), QStringLiteral("LA VENTA"),
                                   QStringLiteral(" Venta de Divisa"), QStringLiteral("CotizVenta"),
                                   QStringLiteral("CotizCompra")};
    return t;
}
