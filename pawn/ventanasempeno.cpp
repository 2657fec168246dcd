/*
 * Sets up and reloads the grids of the pawn windows, names their articles and customers, and
 * settles who may cancel an operation. Nothing is remembered between calls, though
 * ArticuloDePartida leaves a calculation installed in the dataset, which runs later, when the
 * dataset computes its rows. Database errors take three routes: Recarga shows them, the article
 * calculation logs them, and LeeCliente lets them reach its caller.
 */
#include "pawn/ventanasempeno.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "shell/apoyodialogos.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

namespace VentanasEmpeno {

QTableView *Rejilla(QWidget *padre, const char *nombre)
{
    auto *g = new QTableView(padre);
    g->setObjectName(QString::fromLatin1(nombre));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Works on the buttons that exist at the moment of the call, recognised by an object name
// beginning with "nb", so it has to run after the navigation bar has been built.
void NavegacionLibre(QWidget *ventana)
{
    for (QPushButton *b : ventana->findChildren<QPushButton *>())
        if (b->objectName().startsWith(QLatin1String("nb")))
            b->setProperty("tag", -1);
}

void Recarga(db::Dataset &filas, db::DatasetModel &modelo)
{
    try {
        if (filas.isOpen())
            filas.refresh();
        else
            filas.open();
        // Reached only when the rows were read: if open or refresh throws, the model is not
        // reloaded.
        modelo.reload();
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

void ArticuloDePartida(TdmMain &dm, db::Dataset &filas)
{
    filas.addCalcField(db::ColumnDef::text(QStringLiteral("Articulo"), 110));
    filas.addCalcField(db::ColumnDef::text(QStringLiteral("Kilataje"), 6));
    filas.events.calcFields = [&dm](db::Dataset &d) {
        const QString clave = d.text(QStringLiteral("ClaveProd"));
        QString nombre, kilataje;
        try {
            dm.dbMain().forEach(
                QStringLiteral("SELECT Producto, Kilataje FROM tProds WHERE ClaveProd = ?"), {clave},
                [&](const QSqlQuery &q) {
                    nombre = q.value(0).toString();
                    kilataje = q.value(1).isNull() ? QString() : q.value(1).toString();
                },
                QStringLiteral("tProds"));
        } catch (const db::DbError &e) {
            // A cell is no place for a message box: the name stays blank and the log says why.
            dm.GrabaError(e.message(), e.table());
        }
        // Both values go in with one arg call, so a percent sign inside the name is not taken for
        // a placeholder. Key 15 with name Anillo gives "(15) Anillo"; the cuts to 110 and 6 match
        // the widths declared above.
        d.setValue(QStringLiteral("Articulo"), QStringLiteral("(%1) %2").arg(clave, nombre).left(110));
        d.setValue(QStringLiteral("Kilataje"), kilataje.left(6));
    };
}

QString Cliente::completo() const
{
    // A missing part would leave a double or trailing space, which simplified removes: "Ana", ""
    // and "Ruiz" become "Ana Ruiz".
    return QStringList({nombre, paterno, materno}).join(u' ').simplified();
}

QString Cliente::conIdent() const
{
    return QStringLiteral("(%1) %2").arg(ident, completo());
}

std::optional<Cliente> LeeCliente(TdmMain &dm, const QString &clave)
{
    std::optional<Cliente> c;
    // The general public is nobody's customer here.
    if (clave.isEmpty() || clave == u"10000000")
        return c;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Ident, Nombre, ApellidoPaterno, ApellidoMaterno, RFC, PersonaMoral FROM tCliente "
                       "WHERE NumEmp = ? AND ClaveCliente = ?"),
        {dm.EmpresaActiva, clave},
        [&](const QSqlQuery &q) {
            // Built only when a row arrives, so an unknown key leaves the optional empty.
            Cliente r;
            r.ident = q.value(0).toString().trimmed();
            r.nombre = q.value(1).toString().trimmed();
            r.paterno = q.value(2).toString().trimmed();
            r.materno = q.value(3).toString().trimmed();
            r.rfc = q.value(4).toString();
            r.moral = q.value(5).toLongLong() != 0;
            c = r;
        },
        QStringLiteral("tCliente"));
    return c;
}

bool AutorizaCancelacion(TdmMain &dm, const Peticiones::Preguntas &p)
{
    if (dm.NivelEmpActual < 2)
        return true;
    // Starts below the valid levels, so an answer that leaves it untouched is refused like a
    // missing dialog.
    int nivel = -1;
    QString motivo;
    if (p.autoriza && p.autoriza(QStringLiteral("Cancelar una Operación."), false, nivel, motivo) && nivel >= 0 &&
        nivel <= 1)
        return true;
    apoyo::advierte(QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán autorizadas a "
                                   "Cancelar Operaciones."));
    return false;
}

} // namespace VentanasEmpeno
