/*
 * Records, reads, cancels and prints the transfers kept in tDotsRets, each found by its type and
 * folio through fila(). Graba inserts the row inside the callback that receives the folio, and
 * Cancela marks it without deleting it; both then journal it, and a refused journal entry only
 * logs a warning, since the row is already stored. Cancela does not ask RechazoCancelacion, so its
 * caller must do so first. The receipt joins names read from the database with the amounts of the
 * Traspaso it is given.
 */
#include "cash/traspasos.h"

#include "cash/listaoperaciones.h"

#include "common/valmeno3.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/fieldtype.h"
#include "core/schema/esquema.h"
#include "till/recibos.h"

#include <QDebug>
#include <QSqlQuery>

namespace Traspasos {

namespace {

const QString kDotsRets = QStringLiteral("tDotsRets");

std::unique_ptr<db::Dataset> fila(TdmMain &dm, const QString &tipo, int folio)
{
    return ListaOperaciones::Fila(dm, kDotsRets, tipo, folio);
}

// Reads the row again, so the journal gets it as stored and not as the caller's struct holds it.
void anotaBitacora(TdmMain &dm, const QString &tipo, int folio)
{
    const auto ds = fila(dm, tipo, folio);
    // eof comes first in the test, so GrabaBitacora is never called without a row.
    if (ds->eof() || !dm.GrabaBitacora(*ds, 0, dm.ClaveEmpActual))
        qWarning().noquote() << "No se escribió en la bitácora el traspaso" << tipo << folio;
}

} // namespace

QList<QPair<QString, QString>> Receptores(TdmMain &dm, const QString &excluir)
{
    QList<QPair<QString, QString>> lista;
    // ClaveEmp as second key gives people of the same name a fixed order. A person whose Nivel is
    // NULL is left out, because the comparison is then not true.
    dm.dbMain().forEach(
        QStringLiteral("SELECT ClaveEmp, Nombre FROM tEmps WHERE Nivel < 3 AND ClaveEmp <> ? ORDER BY Nombre, "
                       "ClaveEmp"),
        {excluir},
        [&](const QSqlQuery &q) {
            lista.append({q.value(0).toString(), q.value(1).toString()});
        },
        QStringLiteral("tEmps"));
    return lista;
}

QString SinReceptores()
{
    return QStringLiteral("No se encuentra ninguna Clave habilitada\rpara recibir Traspasos o Retiros.\r\rRecuerde que "
                          "las Claves con Nivel \"Solo Consulta\"\rno pueden ser utilizadas en esta ventana.");
}

// t.folio is assigned only when DameFolioTraspaso returns, so a failure that throws leaves the old
// folio in t.
int Graba(TdmMain &dm, Traspaso &t)
{
    const auto nueva = ListaOperaciones::ParaAgregar(dm, kDotsRets);
    db::Dataset &ds = *nueva;
    t.folio = dm.DameFolioTraspaso(t.tipo, [&](int n) {
        ds.append();
        ds.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
        ds.setValue(QStringLiteral("Tipo"), t.tipo);
        ds.setValue(QStringLiteral("Folio"), n);
        ds.setValue(QStringLiteral("NumeroDivisa"), t.divisa);
        ds.setValue(QStringLiteral("Fecha"), t.fecha);
        ds.setValue(QStringLiteral("Cantidad"), t.cantidad);
        ds.setValue(QStringLiteral("ClaveEmp"), t.claveEmp);
        // Nobody chosen is no receiver at all: the required column refuses the row.
        ds.setValue(QStringLiteral("EmpRecibe"), t.empRecibe.isEmpty() ? QVariant() : QVariant(t.empRecibe));
        ds.setValue(QStringLiteral("Impreso"), t.impreso);
        // A new row starts open whatever t.cancelado says; Impreso and Sistema do come from t.
        ds.setValue(QStringLiteral("Cancelado"), false);
        ds.setValue(QStringLiteral("Procesado"), false);
        ds.setValue(QStringLiteral("Sistema"), t.sistema);
        try {
            ds.post();
        } catch (...) {
            // Takes the dataset out of its half-made insert, then lets the same exception go on,
            // so that DameFolioTraspaso learns of the failure.
            ds.cancel();
            throw;
        }
    });
    anotaBitacora(dm, t.tipo, t.folio);
    return t.folio;
}

// Procesado is not carried into the struct; a folio that does not exist gives nullopt, not an
// empty Traspaso.
std::optional<Traspaso> Lee(TdmMain &dm, const QString &tipo, int folio)
{
    const auto ds = fila(dm, tipo, folio);
    if (ds->eof())
        return std::nullopt;
    Traspaso t;
    t.tipo = tipo;
    t.folio = folio;
    t.divisa = int(ds->integer(QStringLiteral("NumeroDivisa")));
    t.fecha = ds->date(QStringLiteral("Fecha"));
    t.cantidad = ds->number(QStringLiteral("Cantidad"));
    t.claveEmp = ds->text(QStringLiteral("ClaveEmp"));
    t.empRecibe = ds->text(QStringLiteral("EmpRecibe"));
    t.impreso = ds->boolean(QStringLiteral("Impreso"));
    t.cancelado = ds->boolean(QStringLiteral("Cancelado"));
    t.sistema = ds->boolean(QStringLiteral("Sistema"));
    return t;
}

QString RechazoCancelacion(const Traspaso &t)
{
    // The order decides which text is shown: a system row that is also cancelled gets the system
    // refusal.
    if (t.sistema)
        return QStringLiteral("No es posible Cancelar una Operación\rgenerada por el Sistema.");
    if (t.cancelado)
        return QStringLiteral("No es posible Cancelar una Operación\rque ya está Cancelada.");
    if (!t.impreso)
        return QStringLiteral("Debe grabar la Operación para poder Cancelarla.");
    return {};
}

void Cancela(TdmMain &dm, const Traspaso &t, const QString &motivo)
{
    // Edits the stored row, so of t only the type and folio count, and a row that is gone ends the
    // call silently.
    const auto ds = fila(dm, t.tipo, t.folio);
    if (ds->eof())
        return;
    ds->edit();
    ds->setValue(QStringLiteral("Cancelado"), true);
    ds->setValue(QStringLiteral("MotCancel"), motivo.left(40));
    ds->post();
    if (!dm.GrabaBitacora(*ds, 0, dm.ClaveEmpActual))
        qWarning().noquote() << "No se escribió en la bitácora la cancelación del traspaso" << t.tipo << t.folio;
}

QString CantidadEnLetra(double cantidad)
{
    // An amount that cannot be worded gives "()", not an error.
    return QStringLiteral("(") + Valmeno3::TLibCantidadALetras(cantidad, QString(), true, false).value_or(QString()) +
           QStringLiteral(")");
}

bool ImprimeComprobante(TdmMain &dm, const Traspaso &t)
{
    QString ciudad, estado, pais;
    dm.DameCiudadEmpresa(ciudad, estado, pais);
    ImpresoraRecibos::Comprobante c;
    c.numero = 4;
    c.porOmision = QStringLiteral("RDTRT100.RPT");
    c.titulo = QStringLiteral("Folio");
    c.valores = {{QStringLiteral("CantLetra"), CantidadEnLetra(t.cantidad)},
                 {QStringLiteral("CiudadEstado"), ciudad + QStringLiteral(", ") + estado + QStringLiteral(" a:")}};
    // LEFT JOIN keeps the row when a name is missing: a transfer with an empty ClaveEmp still
    // prints, with NombreEmp blank.
    dm.dbMain().forEach(
        QStringLiteral("SELECT e.Empresa, e.NomComercial, d.Divisa, p.Descripcion, g.Nombre, r.Nombre "
                       "FROM tDotsRets t LEFT JOIN tEmpresa e ON e.NumEmp = t.NumEmp "
                       "LEFT JOIN tDivisas d ON d.NumeroDivisa = t.NumeroDivisa LEFT JOIN tTipos p ON p.Tipo = t.Tipo "
                       "LEFT JOIN tEmps g ON g.ClaveEmp = t.ClaveEmp LEFT JOIN tEmps r ON r.ClaveEmp = t.EmpRecibe "
                       "WHERE t.NumEmp = ? AND t.Tipo = ? AND t.Folio = ?"),
        {dm.EmpresaActiva, t.tipo, t.folio},
        [&](const QSqlQuery &q) {
            c.fila = {{QStringLiteral("Empresa"), q.value(0).toString()},
                      {QStringLiteral("NomComercial"), q.value(1).toString()},
                      {QStringLiteral("Divisa"), q.value(2).toString()},
                      {QStringLiteral("TipoDesc"), q.value(3).toString()},
                      {QStringLiteral("NombreEmp"), q.value(4).toString()},
                      {QStringLiteral("NombreRecibe"), q.value(5).toString()}};
        },
        kDotsRets);
    // These go in after the query because its callback assigns the whole of c.fila and would wipe
    // them. They come from t, so the receipt shows the transfer as the caller holds it.
    c.fila.insert(QStringLiteral("Folio"), t.folio);
    c.fila.insert(QStringLiteral("Tipo"), t.tipo);
    c.fila.insert(QStringLiteral("Fecha"), t.fecha);
    c.fila.insert(QStringLiteral("Cantidad"), t.cantidad);
    c.fila.insert(QStringLiteral("ClaveEmp"), t.claveEmp);
    c.fila.insert(QStringLiteral("EmpRecibe"), t.empRecibe);
    c.fila.insert(QStringLiteral("Cancelado"), t.cancelado);
    return ImpresoraRecibos::enUso().ImprimeComprobante(dm, c);
}

} // namespace Traspasos
