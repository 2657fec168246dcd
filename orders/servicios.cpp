/*
 * Turns a Servicio held in memory into database rows and back. Nuevo and PonCompania fill it,
 * RechazoAplicar examines it, Aplica writes it and hands back its number and folios, and Lee loads
 * it again through desde. Neither Aplica nor Cancela runs the refusal checks, so a caller has to
 * ask for them first. Escribe writes the cash rows and relies on the transaction its caller
 * opened. Journaling comes after the commit, because it reads the stored row again, and a database
 * error there is logged by anota without undoing the write.
 */
#include "orders/servicios.h"

#include "cash/fechaoperacion.h"
#include "cash/listaoperaciones.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "orders/edocompany.h"
#include "orders/renglonesmovtos.h"
#include "till/recibos.h"

#include <QDebug>
#include <QSqlQuery>

namespace Servicios {

namespace {

const QString kMovtos = QStringLiteral("tMovtos");
const QString kTabla = QStringLiteral("tServicios");
// desde reads these columns by position, 0 to 16, so a column added, removed or moved here needs
// the same change there.
const QString kColumnas = QStringLiteral(
    "NumEmp, Numero, NumeroCompany, ClaveCliente, Fecha, Cantidad, Folio, Pagado, FecPago, FolioPago, Impreso, "
    "Cancelado, Observaciones, ClaveEmpCapt, Comision, EsPorcentaje, FolioComis");

} // namespace

// The row is built inside the callback that receives the folio from DameFolio, so the number and
// the row that uses it are settled together. The folio series depends on r.tipo: entries "I" and
// exits "E" are numbered apart.
int Escribe(TdmMain &dm, const Renglon &r, const QTime &hora)
{
    const auto ds = ListaOperaciones::ParaAgregar(dm, kMovtos);
    const int folio = dm.DameFolio(r.tipo, [&](int folio) {
        // Thrown before the append, so a bad number leaves no half-built row in ds.
        if (folio <= 0)
            throw db::DbError(db::DbErrorKind::Other, QStringLiteral("Folio no válido"), kMovtos);
        ds->append();
        ds->setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
        ds->setValue(QStringLiteral("Tipo"), r.tipo);
        ds->setValue(QStringLiteral("Folio"), folio);
        ds->setValue(QStringLiteral("NumeroDivisa"), r.divisa);
        // Longer text is cut to 60 characters here instead of being left for the database to
        // judge; observaciones gets the same treatment below.
        ds->setValue(QStringLiteral("Concepto"), r.concepto.left(60));
        ds->setValue(QStringLiteral("ClaveConcepto"), r.claveConcepto);
        ds->setValue(QStringLiteral("Fecha"), r.fecha);
        ds->setValue(QStringLiteral("Hora"), hora);
        ds->setValue(QStringLiteral("Cantidad"), r.cantidad);
        ds->setValue(QStringLiteral("Cotizacion"), 1.0);
        ds->setValue(QStringLiteral("ClaveEmp"), dm.ClaveEmpActual);
        ds->setValue(QStringLiteral("Cancelado"), false);
        ds->setValue(QStringLiteral("Impreso"), false);
        ds->setValue(QStringLiteral("ClaveCliente"), r.claveCliente);
        // Service companies are rows of tBancos, the table PonCompania and NombreCompania look
        // them up in, which is why their number goes into the bank column.
        ds->setValue(QStringLiteral("NumeroBanco"), r.numeroCompany);
        ds->setValue(QStringLiteral("AfectaCaja"), r.afectaCaja);
        ds->setValue(QStringLiteral("Sistema"), r.afectaCaja);
        ds->setValue(QStringLiteral("Observaciones"), r.observaciones.left(60));
        // An empty forma leaves FormaCompl unset; the commission entry of Aplica relies on this.
        if (!r.forma.isEmpty())
            ds->setValue(QStringLiteral("FormaCompl"), r.forma);
        // ds outlives the callback, so a failed post has to drop its pending row before the error
        // travels on. Without the cancel the dataset would still hold that row if the callback ran
        // again.
        try {
            ds->post();
        } catch (...) {
            ds->cancel();
            throw;
        }
    });
    // The check in the callback sees only the numbers it is handed; this one covers the value
    // DameFolio returns, so no caller links or stores a folio of 0 or less.
    if (folio <= 0)
        throw db::DbError(db::DbErrorKind::Other, QStringLiteral("Folio no válido"), kMovtos);
    return folio;
}

namespace {

// Expects q to stand on a row selected with kColumnas, in that order. Null dates become invalid
// QDate values and null flags become false.
Servicio desde(const QSqlQuery &q)
{
    Servicio s;
    // A null folio has to become -1, the value a fresh Servicio carries for "none"; a plain toInt
    // would turn it into 0.
    const auto entero = [&](int i, int nulo) { return q.value(i).isNull() ? nulo : q.value(i).toInt(); };
    s.numEmp = q.value(0).toInt();
    s.numero = q.value(1).toInt();
    s.numeroCompany = q.value(2).toInt();
    s.claveCliente = q.value(3).toString();
    s.fecha = q.value(4).toDate();
    s.cantidad = q.value(5).toDouble();
    s.folio = entero(6, -1);
    s.pagado = q.value(7).toBool();
    s.fecPago = q.value(8).toDate();
    s.folioPago = entero(9, -1);
    s.impreso = q.value(10).toBool();
    s.cancelado = q.value(11).toBool();
    s.observaciones = q.value(12).toString();
    s.claveEmpCapt = q.value(13).toString();
    s.comision = q.value(14).toDouble();
    s.esPorcentaje = q.value(15).toBool();
    s.folioComis = entero(16, -1);
    return s;
}

// Opens the single row of the active company as a dataset, the form GrabaBitacora takes. A number
// that belongs to another company gives an empty dataset, so callers test eof first.
std::unique_ptr<db::Dataset> fila(TdmMain &dm, int numero)
{
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(kTabla));
    ds->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                  db::Filter::eq(QStringLiteral("Numero"), numero));
    ds->open();
    return ds;
}

// Journals the service row once its transaction committed.
void anota(TdmMain &dm, int numero)
{
    // Only a successful entry returns from here. A missing row, a refused entry and a database
    // error all reach the last warning, which names the service, so the log shows which one lacks
    // its journal entry.
    try {
        const auto ds = fila(dm, numero);
        if (!ds->eof() && dm.GrabaBitacora(*ds, 0, dm.ClaveEmpActual))
            return;
    } catch (const db::DbError &e) {
        qWarning().noquote() << e.message();
    }
    qWarning().noquote() << "No se escribió en la bitácora el servicio" << numero;
}

// Falls back to sinConcepto when the row is missing, when its text is null and also when the query
// fails, so a missing description does not stop a reception.
QString concepto(TdmMain &dm, const QString &clave, const QString &sinConcepto)
{
    try {
        const QVariant texto = dm.dbMain().scalar(
            QStringLiteral("SELECT Concepto FROM tConcep WHERE ClaveConcepto = ?"), {clave}, QStringLiteral("tConcep"));
        if (!texto.isNull())
            return texto.toString();
    } catch (const db::DbError &e) {
        qWarning().noquote() << e.message();
    }
    return sinConcepto;
}

} // namespace

QString ConceptoDeComision(TdmMain &dm)
{
    return concepto(dm, ConceptoComision, QStringLiteral("*Comision por Recepcion de Servicio"));
}

// With cantidad 250 and comision 2, a percentage gives 2 * 250 * 0.01 = 5, while a fixed amount
// gives 2. A cantidad of 0 gives 0 even for a fixed amount, so an empty service shows no
// commission.
double ComisCalc(const Servicio &s)
{
    if (s.cantidad == 0 || s.comision == 0)
        return 0;
    return s.esPorcentaje ? s.comision * s.cantidad * 0.01 : s.comision;
}

// Following the same figures, 250 costs the customer 255 with the percentage and 252 with the
// fixed amount.
double Importe(const Servicio &s)
{
    return s.cantidad + ComisCalc(s);
}

// The company stays at -1, the customer empty and the amount 0, so RechazoAplicar refuses the
// service until those are filled in.
Servicio Nuevo(TdmMain &dm)
{
    Servicio s;
    s.numEmp = dm.EmpresaActiva;
    s.fecha = QDate::currentDate();
    s.claveEmpCapt = dm.ClaveEmpActual;
    return s;
}

void PonCompania(TdmMain &dm, Servicio &s, int numeroCompany)
{
    s.numeroCompany = numeroCompany;
    // The terms are cleared first because the callback does not run when the company has no row;
    // otherwise the terms of the previously chosen company would remain on the service.
    s.comision = 0;
    s.esPorcentaje = false;
    dm.dbMain().forEach(
        QStringLiteral("SELECT ComisionServicios, EsComisionPorcentaje FROM tBancos WHERE NumeroBanco = ?"),
        {numeroCompany},
        [&](const QSqlQuery &q) {
            s.comision = q.value(0).toDouble();
            s.esPorcentaje = q.value(1).toBool();
        },
        QStringLiteral("tBancos"));
}

// Filters by company and number only, so cancelled and paid services come back too; the result
// stays empty when no row matches.
std::optional<Servicio> Lee(TdmMain &dm, int numero)
{
    std::optional<Servicio> s;
    dm.dbMain().forEach(
        QStringLiteral("SELECT ") + kColumnas + QStringLiteral(" FROM tServicios WHERE NumEmp = ? AND Numero = ?"),
        {dm.EmpresaActiva, numero}, [&](const QSqlQuery &q) { s = desde(q); }, kTabla);
    return s;
}

// The tests run in a fixed order and the first that fails supplies the message. A start or closing
// date that is not valid switches its own test off.
QString RechazoFecha(TdmMain &dm, const QDate &fecha)
{
    const FechaOperacion::Fechas f = FechaOperacion::DameFechas(dm);
    // The first day itself is allowed here, while the closing test below refuses its own day. With
    // a start on the 10th and the last close on the 15th, the 9th is refused as too early, the
    // 10th to the 15th as closed (if worked), and the 16th passes if it is a working day.
    if (f.inicio.isValid() && fecha < f.inicio)
        return QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de Inicio de "
                              "Operaciones (") +
               f.inicio.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(").");
    QDate anterior, siguiente;
    QString descripcion;
    // Only the yes or no and the description matter here; the neighbouring days are required
    // arguments whose values go unused.
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, fecha, siguiente, descripcion))
        return QStringLiteral("No es posible registrar información\ren un día no laborable,\r") + descripcion +
               QStringLiteral(".");
    if (f.ultCierre.isValid() && fecha <= f.ultCierre)
        return FechaOperacion::DiaCerrado();
    return {};
}

// The checks that need only s come first and the date, which reads the database, comes last. Since
// it stops at the first refusal, the user gets one message and one field at a time.
Rechazo RechazoAplicar(TdmMain &dm, const Servicio &s)
{
    using C = Rechazo::Campo;
    if (s.cancelado)
        return {QStringLiteral("No es posible Aplicar una Operación Cancelada."), C::Ninguno};
    if (s.numeroCompany <= 0)
        return {QStringLiteral("Debe indicar la Compañía."), C::Compania};
    // A key made of blanks counts as missing.
    if (s.claveCliente.trimmed().isEmpty())
        return {QStringLiteral("Debe indicar el Usuario."), C::Usuario};
    if (s.cantidad <= 0)
        return {QStringLiteral("La Cantidad debe ser Mayor que Cero."), C::Cantidad};
    if (const QString fecha = RechazoFecha(dm, s.fecha); !fecha.isEmpty())
        return {fecha, C::Fecha};
    return {};
}

QString NombreCompania(TdmMain &dm, int numeroCompany)
{
    return dm.dbMain()
        .scalar(QStringLiteral("SELECT Banco FROM tBancos WHERE NumeroBanco = ?"), {numeroCompany},
                QStringLiteral("tBancos"))
        .toString();
}

QString TextoRecepcion(const QString &compania)
{
    return QStringLiteral("Recp. de Pago de Servicios, ") + compania;
}

// Charges the commission the service's own terms give and picks the cash text: the observation if
// there is one, else the standard sentence with the company's name. The name is read before the
// other overload is entered, so a database error has to be turned into false here as well.
bool Aplica(TdmMain &dm, Servicio &s, const QTime &hora)
{
    QString compania;
    try {
        compania = NombreCompania(dm, s.numeroCompany);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se aplicó el servicio de la compañía" << s.numeroCompany << ":" << e.message();
        return false;
    }
    return Aplica(dm, s, hora, ComisCalc(s), s.observaciones.isEmpty() ? TextoRecepcion(compania) : s.observaciones);
}

// The commission amount and s.comision are separate things: the amount goes to the commission
// entry, while the service row stores the rate or fixed amount from s. A service of 250 at 2
// percent stores 2 and charges 5.
bool Aplica(TdmMain &dm, Servicio &s, const QTime &hora, double comision, const QString &texto)
{
    // Declared outside the try because the ledger row is journaled after the commit. A repeated
    // draw overwrites it, so it ends up naming the row that was kept.
    int numeroLedger = 0;
    try {
        // The texts are looked up before the transaction opens, which keeps it down to the writes.
        const QString compania = NombreCompania(dm, s.numeroCompany);
        const QString textoConcepto = concepto(dm, EdoCompany::ConceptoServicios, QString());
        const QString textoComision = ConceptoDeComision(dm);
        db::Transaction t(dm.dbMain());
        // Filled by position in the order of Renglon's fields. Several neighbours are strings, so
        // reordering that struct would still compile and put values in the wrong columns.
        const Renglon entrada{QStringLiteral("I"),
                              0,
                              EdoCompany::ConceptoServicios,
                              textoConcepto,
                              s.cantidad,
                              true,
                              QStringLiteral("F"),
                              texto,
                              s.fecha,
                              s.claveCliente,
                              s.numeroCompany};
        const int folio = Escribe(dm, entrada, hora);
        // The counterpart carries the same amount, text, day and customer; only the type, the
        // currency row and the cash flag differ. With afectaCaja false it does not count as cash,
        // and Escribe also stores Sistema as false.
        Renglon contra = entrada;
        contra.tipo = QStringLiteral("E");
        contra.divisa = DivisaServicios;
        contra.afectaCaja = false;
        const int folioCompl = Escribe(dm, contra, hora);
        // The two rows are linked in both directions, which is possible only once both folios are
        // known. Cancela starts at the entry and follows its link to find the counterpart.
        RenglonesMovtos::Enlaza(dm, QStringLiteral("I"), folio, QStringLiteral("E"), folioCompl, false);
        RenglonesMovtos::Enlaza(dm, QStringLiteral("E"), folioCompl, QStringLiteral("I"), folio, true);
        // Stays -1 when nothing is charged and is stored that way; Cancela takes only values above
        // 0 as a commission entry to cancel.
        int folioComis = -1;
        if (comision > 0) {
            Renglon comis = entrada;
            comis.claveConcepto = ConceptoComision;
            comis.concepto = textoComision;
            comis.cantidad = comision;
            // The copy inherited "F" from the entry; cleared, it makes Escribe leave FormaCompl
            // unset.
            comis.forma.clear();
            comis.observaciones = QStringLiteral("Comisión Pago de Servicios, ") + compania;
            folioComis = Escribe(dm, comis, hora);
        }

        // The service's number is the highest over every company; the ledger row carries it,
        // so a number another till took meanwhile draws both again.
        const auto ds = ListaOperaciones::ParaAgregar(dm, kTabla);
        db::NumberDraw sorteo;
        sorteo.sources.append({esquema::tabla(kTabla), QStringLiteral("Numero"), db::Filter()});
        // The ledger row has to be written inside the callback because its codigo is the number
        // drawn. The cash rows hold folios but no service number, so they stay outside and are not
        // written again on a new draw.
        const int numero = int(db::insertWithNextNumber(dm.dbMain(), sorteo, [&](qint64 n) {
            EdoCompany::Movimiento m;
            m.numeroCompany = s.numeroCompany;
            m.tipo = QStringLiteral("I");
            m.cantidad = s.cantidad;
            m.fecha = s.fecha;
            m.claveConcepto = EdoCompany::ConceptoServicios;
            m.folio = folio;
            m.codigo = QString::number(n);
            m.sistema = true;
            m.afectaEdoCta = true;
            m.claveCliente = s.claveCliente;
            m.observaciones = s.observaciones;
            m.claveEmp = dm.ClaveEmpActual;
            numeroLedger = EdoCompany::Agrega(dm, m);

            ds->append();
            ds->setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
            ds->setValue(QStringLiteral("Numero"), n);
            ds->setValue(QStringLiteral("NumeroCompany"), s.numeroCompany);
            ds->setValue(QStringLiteral("ClaveCliente"), s.claveCliente);
            ds->setValue(QStringLiteral("Fecha"), s.fecha);
            ds->setValue(QStringLiteral("Cantidad"), s.cantidad);
            ds->setValue(QStringLiteral("Tipo"), QStringLiteral("I"));
            ds->setValue(QStringLiteral("Folio"), folio);
            ds->setValue(QStringLiteral("Pagado"), false);
            ds->setValue(QStringLiteral("Impreso"), false);
            ds->setValue(QStringLiteral("Cancelado"), false);
            ds->setValue(QStringLiteral("Procesado"), false);
            ds->setValue(QStringLiteral("ClaveConcepto"), EdoCompany::ConceptoServicios);
            // The service keeps its own observation, even when empty; texto goes only to the cash
            // entry and its counterpart.
            ds->setValue(QStringLiteral("Observaciones"), s.observaciones.left(60));
            ds->setValue(QStringLiteral("ClaveEmpCapt"), s.claveEmpCapt.isEmpty() ? dm.ClaveEmpActual : s.claveEmpCapt);
            ds->setValue(QStringLiteral("Comision"), s.comision);
            ds->setValue(QStringLiteral("EsPorcentaje"), s.esPorcentaje);
            ds->setValue(QStringLiteral("FolioComis"), folioComis);
            // As in Escribe, the pending row is dropped before the error leaves, so a further draw
            // can append to ds afresh.
            try {
                ds->post();
            } catch (...) {
                ds->cancel();
                throw;
            }
        }));
        t.commit();
        // s changes only after the commit, so when the result is false the caller still holds the
        // service as it was and can try again.
        s.numEmp = dm.EmpresaActiva;
        s.numero = numero;
        s.folio = folio;
        s.folioComis = folioComis;
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se aplicó el servicio de la compañía" << s.numeroCompany << ":" << e.message();
        return false;
    }
    // Both rows are now permanent. anota depends on s.numero, assigned just above.
    EdoCompany::Anota(dm, numeroLedger);
    anota(dm, s.numero);
    return true;
}

QString FallaAplicar()
{
    return QStringLiteral("No fué posible generar la operación correspondiente.\r\rEs probable que la Base de Datos "
                          "se encuentre ocupada.\r\rPor favor intentelo mas tarde.");
}

// Looks at the flags before reading any date. The day of the last close counts as closed, and with
// no close recorded the day is no obstacle.
QString RechazoCancelar(TdmMain &dm, const Servicio &s)
{
    if (s.cancelado)
        return QStringLiteral("La operación ya esta Cancelada.");
    if (s.pagado)
        return QStringLiteral("No es posible Cancelar un Servicio\rque ya esta Pagado.");
    const FechaOperacion::Fechas f = FechaOperacion::DameFechas(dm);
    if (f.ultCierre.isValid() && s.fecha <= f.ultCierre)
        return QStringLiteral("No es posible Cancelar una Operación\rde un día Cerrado.");
    return {};
}

void Cancela(TdmMain &dm, Servicio &s)
{
    // Filled inside the transaction and used after it; stays empty when the cash entry or its
    // ledger row is not found, and then there is no ledger row to journal.
    std::optional<int> ledger;
    {
        db::Transaction t(dm.dbMain());
        const auto entrada = ListaOperaciones::Fila(dm, kMovtos, QStringLiteral("I"), s.folio);
        // Without the cash entry there is nothing to lead to the counterpart or the ledger row, so
        // both are skipped; the commission and the service are still marked.
        if (!entrada->eof()) {
            RenglonesMovtos::MarcaCancelado(dm, QStringLiteral("I"), s.folio);
            // A null FolioCompl means the entry was never linked to a counterpart.
            if (!entrada->isNull(QStringLiteral("FolioCompl")))
                RenglonesMovtos::MarcaCancelado(dm, entrada->text(QStringLiteral("TipoCompl")),
                                                int(entrada->integer(QStringLiteral("FolioCompl"))));
            // The ledger row is found by type "I" and the entry's folio, the pair Aplica stored in
            // it.
            if (const auto m = EdoCompany::LeePorFolio(dm, QStringLiteral("I"), s.folio)) {
                EdoCompany::Cancela(dm, m->numero);
                ledger = m->numero;
            }
        }
        if (s.folioComis > 0)
            RenglonesMovtos::MarcaCancelado(dm, QStringLiteral("I"), s.folioComis);
        dm.dbMain().exec(QStringLiteral("UPDATE tServicios SET Cancelado = ? WHERE NumEmp = ? AND Numero = ?"),
                         {true, dm.EmpresaActiva, s.numero}, kTabla);
        t.commit();
    }
    // Set after the commit, so an error inside the transaction leaves the object as uncancelled as
    // its row.
    s.cancelado = true;
    if (ledger)
        EdoCompany::Anota(dm, *ledger);
    anota(dm, s.numero);
    // The selection lives in the local database, which the transaction on dbMain does not cover,
    // so it is removed once the cancellation stands. The test on Uso spares captured receipts,
    // which are numbered on their own and may share this number.
    dm.dbLocal().exec(QStringLiteral("DELETE FROM tTempServs WHERE Uso = ? AND NumEmp = ? AND Numero = ?"),
                      {UsoSeleccion, dm.EmpresaActiva, s.numero}, QStringLiteral("tTempServs"));
}

// The flag in memory follows the update, so it stays false if the update throws. Printing again
// writes and journals the row again.
void MarcaImpreso(TdmMain &dm, Servicio &s)
{
    dm.dbMain().exec(QStringLiteral("UPDATE tServicios SET Impreso = ? WHERE NumEmp = ? AND Numero = ?"),
                     {true, dm.EmpresaActiva, s.numero}, kTabla);
    s.impreso = true;
    anota(dm, s.numero);
}

// The order decides: a new service is pending whatever its flags say, and cancelled wins over
// paid.
QString Estado(bool nuevo, const Servicio &s)
{
    if (nuevo)
        return QStringLiteral("PENDIENTE");
    if (s.cancelado)
        return QStringLiteral("CANCELADO");
    if (s.pagado)
        return QStringLiteral("PAGADO");
    return QStringLiteral("RECIBIDO");
}

QString CiudadEstado(TdmMain &dm)
{
    QString ciudad, estado, pais;
    dm.DameCiudadEmpresa(ciudad, estado, pais);
    return ciudad + QStringLiteral(", ") + estado + QStringLiteral(" a:");
}

Usuario DatosUsuario(TdmMain &dm, const QString &clave)
{
    Usuario u;
    // An empty key returns the blank customer without a query.
    if (clave.isEmpty())
        return u;
    // Left joins keep a customer whose city, state or country is missing; only the place gets
    // shorter.
    dm.dbMain().forEach(
        QStringLiteral(
            "SELECT c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, c.Domicilio, c.Colonia, c.Tel, c.Ident, "
            "d.Ciudad, e.Estado, p.Pais FROM tCliente c LEFT JOIN tCiudad d ON d.ClaveCiudad = c.ClaveCiudad "
            "LEFT JOIN tEstados e ON e.ClaveEstado = d.ClaveEstado LEFT JOIN tPaises p ON p.ClavePais = "
            "e.ClavePais WHERE c.NumEmp = ? AND c.ClaveCliente = ?"),
        {dm.EmpresaActiva, clave},
        [&](const QSqlQuery &q) {
            // Skips null and blank parts so that no double blanks appear: "Ana", an empty second
            // column and "Ruiz" give "Ana Ruiz".
            const auto unidos = [&](std::initializer_list<int> columnas) {
                QStringList partes;
                for (const int i : columnas)
                    if (const QString p = q.value(i).toString().trimmed(); !p.isEmpty())
                        partes << p;
                return partes.join(u' ');
            };
            u.nombre = unidos({0, 1, 2});
            u.domicilio = q.value(3).toString().trimmed();
            u.colonia = q.value(4).toString().trimmed();
            u.tel = q.value(5).toString().trimmed();
            u.ident = q.value(6).toString().trimmed();
            u.lugar = unidos({7, 8, 9});
        },
        QStringLiteral("tCliente"));
    return u;
}

bool ImprimeComprobante(TdmMain &dm, Servicio &s, const QString &empresa)
{
    const Usuario u = DatosUsuario(dm, s.claveCliente);
    ImpresoraRecibos::Comprobante c;
    c.numero = 7;
    c.porOmision = QStringLiteral("RSERV100.RPT");
    c.titulo = QStringLiteral("Comprobante");
    // Named values and the row read by its key through bound values: nothing typed or stored
    // reaches a formula or a selection as text.
    c.valores = {{QStringLiteral("Empresa"), empresa}, {QStringLiteral("CiudadEstado"), CiudadEstado(dm)}};
    // Commission and total are worked out from the service's terms, not read from the cash rows:
    // 250 at 2 percent prints 5 and 255, and the amount in words is made from the same 255.
    c.fila = {{QStringLiteral("NumEmp"), s.numEmp},
              {QStringLiteral("Numero"), s.numero},
              {QStringLiteral("Fecha"), s.fecha},
              {QStringLiteral("NumeroCompany"), s.numeroCompany},
              {QStringLiteral("Compania"), NombreCompania(dm, s.numeroCompany)},
              {QStringLiteral("ClaveCliente"), s.claveCliente},
              {QStringLiteral("Usuario"), u.nombre},
              {QStringLiteral("Domicilio"), u.domicilio},
              {QStringLiteral("Colonia"), u.colonia},
              {QStringLiteral("Lugar"), u.lugar},
              {QStringLiteral("Tel"), u.tel},
              {QStringLiteral("Ident"), u.ident},
              {QStringLiteral("Cantidad"), s.cantidad},
              {QStringLiteral("Comision"), ComisCalc(s)},
              {QStringLiteral("Importe"), Importe(s)},
              {QStringLiteral("ImporteLetra"),
               QStringLiteral("(") + dm.DameCantidadEnLetra(Importe(s)) + QStringLiteral(")")},
              {QStringLiteral("Observaciones"), s.observaciones},
              {QStringLiteral("Folio"), s.folio},
              {QStringLiteral("ClaveEmpCapt"), s.claveEmpCapt},
              {QStringLiteral("Pagado"), s.pagado}};
    // The outcome is held back so that the service is marked whichever way printing went; an
    // exception from the printing skips the mark.
    const bool hecho = ImpresoraRecibos::enUso().ImprimeComprobante(dm, c);
    MarcaImpreso(dm, s);
    return hecho;
}

} // namespace Servicios
