/*
 * Small helpers for the sale stock windows: a guard that turns database failures into messages, a
 * read-only grid, a customer search, display names and the permission to cancel. They keep no
 * state of their own; the data module comes in as a parameter, or through dmMain() in protege. The
 * name lookups query the database on each call and let its errors out, so a window command that
 * uses them can be run inside protege.
 */
#include "pawn/apoyoexistencia.h"

#include "pawn/selcltar.h"

#include "cash/peticiones.h"
#include "customers/buscclte.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"

#include <QHeaderView>
#include <QSqlQuery>
#include <QTableView>

namespace ApoyoExistencia {

// Only db::DbError is caught; other exceptions go on to the caller. What the command did before
// the failure is not undone here. Without a data module the error ends here unshown.
void protege(const std::function<void()> &comando)
{
    try {
        comando();
    } catch (const db::DbError &e) {
        if (TdmMain *dm = dmMain())
            dm->MuestraErrorBD(e, e.table());
    }
}

// The parent owns the grid, and the caller still has to give it a model.
QTableView *grilla(QWidget *padre, const QString &nombre)
{
    auto *g = new QTableView(padre);
    g->setObjectName(nombre);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// An installed hook replaces the built-in dialog entirely. Otherwise the dialog fills four
// outputs, of which only clave is used.
QString buscaCliente(QWidget *duenio, const QString &texto)
{
    // The same hook the reception's customer dialog searches through.
    if (const auto &busca = TfrmSelCltAr::buscaUsuario())
        return busca(duenio, texto);
    TfrmBuscClte busca(duenio);
    busca.setWindowFlag(Qt::Window);
    QString clave, ident, claveId;
    int persona = -1;
    busca.BuscaUsuario(clave, ident, claveId, persona, texto, true, false, false, false, false, -1);
    return clave;
}

// An unknown key gives an empty name, so a description "oro" would come back as ", oro".
QString nombreArticulo(TdmMain &dm, const QString &claveProd, const QString &descripcion)
{
    const QString nombre = dm.dbMain()
                               .scalar(QStringLiteral("SELECT Producto FROM tProds WHERE ClaveProd = ?"), {claveProd},
                                       QStringLiteral("tProds"))
                               .toString();
    return descripcion.isEmpty() ? nombre : nombre + QStringLiteral(", ") + descripcion;
}

QString nombreCliente(TdmMain &dm, const QString &clave, bool conIdent)
{
    // Stays empty unless a row arrives, because the callback is the only place that fills it.
    QString r;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Ident, Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente WHERE "
                       "NumEmp = ? AND ClaveCliente = ?"),
        {dm.EmpresaActiva, clave},
        [&](const QSqlQuery &q) {
            // Empty surnames are skipped before joining, so "A", "" and "C" give "A C" with a
            // single blank.
            QStringList nombre{q.value(1).toString()};
            for (int i : {2, 3})
                if (!q.value(i).toString().isEmpty())
                    nombre << q.value(i).toString();
            r = nombre.join(u' ');
            if (conIdent)
                r = QStringLiteral("(%1) %2").arg(q.value(0).toString(), r);
        },
        QStringLiteral("tCliente"));
    return r;
}

bool autorizaCancelacion(TdmMain &dm)
{
    if (dm.NivelEmpActual < 2)
        return true;
    // Starts outside the accepted range 0 to 1, so an answer that leaves the level unset counts as
    // a refusal.
    int nivel = -1;
    QString motivo;
    const auto preguntas = Peticiones::Preguntas::delPrograma();
    if (preguntas.autoriza && preguntas.autoriza(QStringLiteral("Cancelar una Operación."), true, nivel, motivo) &&
        nivel >= 0 && nivel <= 1)
        return true;
    DialogService::actual().mensaje(QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán "
                                                   "autorizadas a Cancelar Operaciones."),
                                    TipoMensaje::Advertencia);
    return false;
}

} // namespace ApoyoExistencia
