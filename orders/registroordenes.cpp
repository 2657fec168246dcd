/*
 * Reads, checks, writes and deletes transfer orders, each found by company, bank and code. Every
 * access to a stored order opens a dataset filtered to that key; one pair of helpers copies
 * between its row and an Orden, and another writes the row to the journal. The refusal functions
 * return a text, or nothing when the step is allowed, and the question functions build what the
 * user is asked. Writing and deleting do not consult the refusals, so callers must ask for them
 * first.
 */
#include "orders/registroordenes.h"

#include "cash/fechaoperacion.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"

#include <QDebug>
#include <QSqlQuery>

namespace RegistroOrdenes {

namespace {

const QString kOrdenes = QStringLiteral("tOrdenes");
const QString kCancela = QStringLiteral("El registro será cancelado.");

// Opens the order's row by its full key. An order that does not exist still gives an open dataset,
// standing at eof: readers must test that before taking values, and Graba appends through it.
std::unique_ptr<db::Dataset> fila(TdmMain &dm, const Clave &c)
{
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(kOrdenes));
    ds->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), c.numEmp) &&
                  db::Filter::eq(QStringLiteral("NumeroBanco"), c.numeroBanco) &&
                  db::Filter::eq(QStringLiteral("Codigo"), c.codigo));
    ds->open();
    return ds;
}

// An invalid date goes to the table as null.
QVariant fechaOVacia(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// Needs the dataset already in edit or append mode. The key fields are written too, so editing an
// existing row can move the order to another key.
void llena(db::Dataset &ds, const Orden &o)
{
    ds.setValue(QStringLiteral("NumEmp"), o.numEmp);
    ds.setValue(QStringLiteral("Codigo"), o.codigo);
    // An order without a beneficiary stores null here, not an empty text.
    ds.setValue(QStringLiteral("ClaveCliente"), o.claveCliente.isEmpty() ? QVariant() : QVariant(o.claveCliente));
    ds.setValue(QStringLiteral("NumeroBanco"), o.numeroBanco);
    ds.setValue(QStringLiteral("Fecha"), fechaOVacia(o.fecha));
    ds.setValue(QStringLiteral("NumeroDivisa"), o.numeroDivisa);
    ds.setValue(QStringLiteral("Cantidad"), o.cantidad);
    ds.setValue(QStringLiteral("Remitente"), o.remitente);
    ds.setValue(QStringLiteral("Pagado"), o.pagado);
    ds.setValue(QStringLiteral("Impreso"), o.impreso);
    ds.setValue(QStringLiteral("Cancelado"), o.cancelado);
    ds.setValue(QStringLiteral("Procesado"), o.procesado);
    ds.setValue(QStringLiteral("CdOrigen"), o.cdOrigen);
    ds.setValue(QStringLiteral("CdDestino"), o.cdDestino);
    ds.setValue(QStringLiteral("Observaciones"), o.observaciones);
    ds.setValue(QStringLiteral("FecPago"), fechaOVacia(o.fecPago));
    ds.setValue(QStringLiteral("HoraPago"), o.horaPago.isValid() ? QVariant(o.horaPago) : QVariant());
    ds.setValue(QStringLiteral("ClaveEmpCapt"), o.claveEmpCapt);
    ds.setValue(QStringLiteral("ClaveEmpPag"), o.claveEmpPag);
    ds.setValue(QStringLiteral("Bloqueada"), o.bloqueada);
    ds.setValue(QStringLiteral("IdSecuencia"), o.idSecuencia);
    ds.setValue(QStringLiteral("IdOrdenPago"), o.idOrdenPago);
    ds.setValue(QStringLiteral("Importe"), o.importe);
    ds.setValue(QStringLiteral("TipoEgr"), o.tipoEgr);
    ds.setValue(QStringLiteral("FolioEgr"), o.folioEgr);
}

// Takes the row the dataset stands on, so the caller checks eof first.
Orden lee(const db::Dataset &ds)
{
    Orden o;
    o.numEmp = int(ds.integer(QStringLiteral("NumEmp")));
    o.codigo = ds.text(QStringLiteral("Codigo"));
    o.claveCliente = ds.text(QStringLiteral("ClaveCliente"));
    o.numeroBanco = int(ds.integer(QStringLiteral("NumeroBanco")));
    o.fecha = ds.date(QStringLiteral("Fecha"));
    o.numeroDivisa = int(ds.integer(QStringLiteral("NumeroDivisa")));
    o.cantidad = ds.number(QStringLiteral("Cantidad"));
    o.remitente = ds.text(QStringLiteral("Remitente"));
    o.pagado = ds.boolean(QStringLiteral("Pagado"));
    o.impreso = ds.boolean(QStringLiteral("Impreso"));
    o.cancelado = ds.boolean(QStringLiteral("Cancelado"));
    o.procesado = ds.boolean(QStringLiteral("Procesado"));
    o.bloqueada = ds.boolean(QStringLiteral("Bloqueada"));
    o.cdOrigen = ds.text(QStringLiteral("CdOrigen"));
    o.cdDestino = ds.text(QStringLiteral("CdDestino"));
    o.observaciones = ds.text(QStringLiteral("Observaciones"));
    o.fecPago = ds.date(QStringLiteral("FecPago"));
    o.horaPago = ds.time(QStringLiteral("HoraPago"));
    o.claveEmpCapt = ds.text(QStringLiteral("ClaveEmpCapt"));
    o.claveEmpPag = ds.text(QStringLiteral("ClaveEmpPag"));
    o.idSecuencia = ds.text(QStringLiteral("IdSecuencia"));
    o.idOrdenPago = ds.text(QStringLiteral("IdOrdenPago"));
    o.importe = ds.number(QStringLiteral("Importe"));
    o.tipoEgr = ds.text(QStringLiteral("TipoEgr"));
    // A null folio becomes -1, which keeps an order with no folio apart from one whose folio is 0.
    o.folioEgr = ds.isNull(QStringLiteral("FolioEgr")) ? -1 : int(ds.integer(QStringLiteral("FolioEgr")));
    return o;
}

// A journal entry that cannot be written is only logged, and the caller's work goes on. The
// operation is 0 for a written order and 1 for a deleted one.
void anota(TdmMain &dm, db::Dataset &ds, int operacion)
{
    if (!dm.GrabaBitacora(ds, operacion, dm.ClaveEmpActual))
        qWarning().noquote() << "No se escribió en la bitácora la orden" << ds.text(QStringLiteral("Codigo"));
}

} // namespace

Clave ClaveDe(const Orden &o)
{
    return {o.numEmp, o.numeroBanco, o.codigo};
}

// Nothing is stored yet: the order starts with today's date, the active company and employee, and
// the company's own city as destination. Bank, code and beneficiary are left for the caller to
// fill in.
Orden Nueva(TdmMain &dm)
{
    Orden o;
    o.numEmp = dm.EmpresaActiva;
    o.fecha = QDate::currentDate();
    o.claveEmpCapt = dm.ClaveEmpActual;
    o.numeroDivisa = 0;
    o.cdDestino = dm.dbMain()
                      .scalar(QStringLiteral("SELECT ClaveCiudad FROM tEmpresa WHERE NumEmp = ?"), {dm.EmpresaActiva},
                              QStringLiteral("tEmpresa"))
                      .toString();
    return o;
}

// Several flags can be set at once, so the order of the tests decides: a paid order already
// printed shows IMPRESO, and one both paid and cancelled shows CANCELADO.
QString Estado(const Orden &o, bool nueva)
{
    if (nueva)
        return QStringLiteral("NUEVA");
    if (o.impreso)
        return QStringLiteral("IMPRESO");
    if (o.cancelado)
        return QStringLiteral("CANCELADO");
    if (o.pagado)
        return QStringLiteral("PAGADO");
    if (o.bloqueada)
        return QStringLiteral("BLOQUEADA");
    return QStringLiteral("PEND. PAGO");
}

// With the preference at 1 every employee counts as level 1; otherwise the employee's own level
// applies.
int NivelAplicado(const TdmMain &dm)
{
    return dm.Pref.CapOrdCajero == 1 ? 1 : dm.NivelEmpActual;
}

// Goes by the employee's own level, so the preference used in NivelAplicado has no effect here.
bool PuedeEditar(const TdmMain &dm)
{
    return dm.NivelEmpActual == 0 || dm.NivelEmpActual == 1;
}

// The first check that fails gives the answer. The flag is true for the three date refusals, whose
// text says the record will be cancelled, and false for a missing beneficiary. An empty Rechazo
// means the order may be written.
Rechazo RechazoGrabar(TdmMain &dm, const Orden &o)
{
    const FechaOperacion::Fechas f = FechaOperacion::DameFechas(dm);
    // The starting day itself is accepted: with a start on the 10th, an order of the 9th is
    // refused and one of the 10th passes. Without a start date the check is skipped.
    if (f.inicio.isValid() && o.fecha < f.inicio)
        return {QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de Inicio de "
                               "Operaciones (") +
                    f.inicio.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(").") + QStringLiteral("\r\r") +
                    kCancela,
                true};
    QDate anterior, siguiente;
    QString descripcion;
    // The call also fills in the neighbouring dates, but only the description is used, to tell the
    // user why the day is not worked.
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, o.fecha, siguiente, descripcion))
        return {QStringLiteral("La fecha capturada es un día no laborable,\r\r") + descripcion +
                    QStringLiteral("\r\r") + kCancela,
                true};
    // Here the limit is included: after a close on the 15th, an order of the 15th is refused and
    // one of the 16th goes on to the next check.
    if (f.ultCierre.isValid() && o.fecha <= f.ultCierre)
        return {QStringLiteral("No es posible registrar Información en un día ya cerrado,\r\r") + kCancela, true};
    if (o.claveCliente.trimmed().isEmpty())
        return {QStringLiteral("Debe indicar el Beneficiario."), false};
    return {};
}

// The paid flag is tested first and refuses even when the order was cancelled afterwards;
// cancellation only changes the explanation. An order cancelled but neither paid nor blocked may
// be deleted, and PreguntaBorrado then mentions the cancellation.
QString RechazoBorrado(const Orden &o)
{
    if (o.pagado)
        return QStringLiteral("No es posible borrar la Orden: ") + o.codigo + QStringLiteral(".") +
               QStringLiteral("\r") +
               (o.cancelado ? QStringLiteral("Había sido pagada y se canceló posterorermente.")
                            : QStringLiteral("porque ya fué pagada."));
    if (o.bloqueada)
        return QStringLiteral("No es posible borrar la Orden: ") + o.codigo + QStringLiteral(",") +
               QStringLiteral("\r") + QStringLiteral("porque se encuentra bloqueada.");
    return {};
}

QString PreguntaBorrado(const Orden &o, const QString &beneficiario)
{
    QString t = QStringLiteral("¿ Esta seguro de querer borrar la Orden: ") + o.codigo + QStringLiteral("\r") +
                QStringLiteral("a nombre de ") + beneficiario;
    if (o.cancelado)
        t += QStringLiteral("\r\r") + QStringLiteral("(La Orden ya esta Cancelada).");
    return t;
}

// Cancellation is tested before payment, so an order with both flags gets the cancelled text. One
// that is already blocked is not refused here.
QString RechazoBloqueo(const Orden &o, const QString &beneficiario)
{
    if (o.cancelado)
        return QStringLiteral("La Orden ya esta Cancelada.");
    if (o.pagado)
        return QStringLiteral("La Orden: ") + o.codigo + QStringLiteral("\r") + QStringLiteral("a nombre de ") +
               beneficiario + QStringLiteral("\r") + QStringLiteral("ya se encuentra pagada.");
    return {};
}

QString PreguntaBloqueo(const Orden &o, const QString &beneficiario)
{
    return QStringLiteral("¿Está seguro de querer BLOQUEAR la Orden: ") + o.codigo + QStringLiteral("\r") +
           QStringLiteral("a nombre de ") + beneficiario;
}

// Looks only among the active company's clients. The result is empty for an empty key, which runs
// no query, and for a client not found.
QString NombreBeneficiario(TdmMain &dm, const QString &claveCliente)
{
    QString nombre;
    if (claveCliente.isEmpty())
        return nombre;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente WHERE NumEmp = ? AND "
                       "ClaveCliente = ?"),
        {dm.EmpresaActiva, claveCliente},
        [&](const QSqlQuery &q) {
            QStringList partes{q.value(0).toString().trimmed()};
            // Blank surnames are left out so that no double space appears: "Ana", "" and "Ruiz"
            // give "Ana Ruiz".
            for (int i = 1; i <= 2; ++i)
                if (const QString apellido = q.value(i).toString().trimmed(); !apellido.isEmpty())
                    partes << apellido;
            nombre = partes.join(u' ');
        },
        QStringLiteral("tCliente"));
    return nombre;
}

std::optional<Orden> Lee(TdmMain &dm, const Clave &clave)
{
    const auto ds = fila(dm, clave);
    if (ds->eof())
        return std::nullopt;
    return lee(*ds);
}

// `anterior` is the key the order had when it was read. It finds the row even if the user changed
// the key: with A1 changed to A2, the row of A1 is edited and becomes A2. Without it, or when that
// row is gone, a new row is appended.
void Graba(TdmMain &dm, const Orden &o, const std::optional<Clave> &anterior, bool anotar)
{
    const auto ds = fila(dm, anterior.value_or(ClaveDe(o)));
    if (anterior && !ds->eof())
        ds->edit();
    else
        ds->append();
    llena(*ds, o);
    // A failed post would leave the dataset in edit or append mode, so the change is dropped
    // before the same exception goes on to the caller.
    try {
        ds->post();
    } catch (...) {
        ds->cancel();
        throw;
    }
    // A caller that passes false can journal the order later through Anota, for instance once its
    // transaction is committed.
    if (!anotar)
        return;
    // The row is read again under its new key, because the first dataset is filtered by the old
    // one; the journal thus gets the row as stored.
    const auto escrita = fila(dm, ClaveDe(o));
    if (!escrita->eof())
        anota(dm, *escrita, 0);
}

// A database error is logged and not thrown, so an order already written does not look failed for
// want of its journal entry. An order not found is skipped.
void Anota(TdmMain &dm, const Clave &clave)
{
    try {
        const auto ds = fila(dm, clave);
        if (!ds->eof())
            anota(dm, *ds, 0);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se escribió en la bitácora la orden" << clave.codigo << ":" << e.message();
    }
}

// The journal entry comes first because it is made from the row, which is no longer there after
// the removal. An order already gone is no error, and a failed journal entry does not stop the
// deletion.
void Borra(TdmMain &dm, const Clave &clave)
{
    const auto ds = fila(dm, clave);
    if (ds->eof())
        return;
    anota(dm, *ds, 1);
    ds->remove();
}

} // namespace RegistroOrdenes
