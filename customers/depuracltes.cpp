/*
 * Walks the customers in key order, one page at a time, and splits each page into those that stay
 * and those that go. ConEvidencia settles the page with a few queries over the operations and
 * relations, and the alert service is then asked, one customer at a time, about the rest. Those
 * that go are grouped by company, then journalled and deleted in one transaction per page, so a
 * failure costs at most the page at hand. MotivoParaConservar puts the same kinds of question for
 * a single customer and names the reason.
 */
#include "customers/depuracltes.h"

#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/primerafila.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "core/serviciospld.h"
#include "customers/bajacliente.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace DepuraClientes {

namespace {

// Both the count and the walk leave this key out, so CuentaClientes and Depura speak of the same
// customers.
const QString kPublico = QStringLiteral("10000000");
// Customers read per page, and so also the most that one transaction can delete.
constexpr int kPagina = 500;

// The key is bound twice, so `condicion` must hold exactly two markers; a test on one column has
// to repeat it. Table and condition become part of the SQL text, so they must be constants of the
// code and not user input.
bool hayFila(const db::Database &db, const char *tabla, const char *condicion, const QString &clave)
{
    const QString nombre = QString::fromLatin1(tabla);
    return db::primeraFila(
               db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(nombre, QString::fromLatin1(condicion)),
               {clave, clave}, nombre)
        .has_value();
}

struct Llave
{
    int numEmp = 0;
    QString clave, nombre;
};

// The next page of customers after (numEmp, clave) in key order.
QList<Llave> pagina(const db::Database &db, const Llave &despues, bool primera)
{
    QList<Llave> out;
    const QString columnas = QStringLiteral("SELECT NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno "
                                            "FROM tCliente WHERE ClaveCliente <> ? ");
    const QString orden = QStringLiteral(" ORDER BY NumEmp, ClaveCliente LIMIT %1").arg(kPagina);
    // The columns arrive with the name first, but NombreCompleto takes the surnames first, hence
    // the order 3, 4, 2.
    const auto fila = [&](const QSqlQuery &q) {
        out << Llave{q.value(0).toInt(), q.value(1).toString(),
                     NombreCompleto(q.value(3).toString(), q.value(4).toString(), q.value(2).toString())};
    };
    // Each later page starts from the last key read and not from a row offset, because deleted
    // rows would shift an offset and customers would be skipped. After key "150" of company 2 come
    // the greater keys of company 2, then those of company 3.
    if (primera)
        db.forEach(columnas + orden, {kPublico}, fila);
    else
        db.forEach(columnas + QStringLiteral("AND (NumEmp > ? OR (NumEmp = ? AND ClaveCliente > ?))") + orden,
                   {kPublico, despues.numEmp, despues.numEmp, despues.clave}, fila);
    return out;
}

// The keys of the slice that stay whatever the alerts say: an operation of their own, or a
// relation or an operation on another's behalf that names them. Any company's rows count, as
// the one-customer check counts them.
QSet<QString> ConEvidencia(const db::Database &db, const QStringList &claves)
{
    QSet<QString> out;
    // Each key is bound twice, once for each half of the UNION. If a statement took 999 values,
    // (999 - 2) / 2 gives 498 keys, or 996 values. The lower bound of 1 keeps the loop advancing.
    const int porSentencia = std::max(1, (db::valuesPerStatement(db) - 2) / 2);
    const std::pair<const char *, const char *> consultas[] = {
        {"tMovtos", "SELECT ClaveCliente FROM tMovtos WHERE ClaveCliente IN (%1) UNION SELECT ClteRel FROM tMovtos "
                    "WHERE ClteRel IN (%1)"},
        {"tProces", "SELECT ClaveCliente FROM tProces WHERE ClaveCliente IN (%1) UNION SELECT ClteRel FROM tProces "
                    "WHERE ClteRel IN (%1)"},
        {"tRelCltes", "SELECT ClaveCliente FROM tRelCltes WHERE ClaveCliente IN (%1) UNION SELECT ClaveClienteRel "
                      "FROM tRelCltes WHERE ClaveClienteRel IN (%1)"}};
    for (qsizetype desde = 0; desde < claves.size(); desde += porSentencia) {
        const QStringList rebanada = claves.mid(desde, porSentencia);
        QVariantList valores;
        for (const QString &c : rebanada)
            valores << c;
        // Doubles the list for the second IN; arg() likewise puts the same markers in both places
        // of %1.
        valores << valores;
        const QString marcas = QStringList(rebanada.size(), QStringLiteral("?")).join(u',');
        for (const auto &[tabla, sql] : consultas)
            db.forEach(
                QString::fromLatin1(sql).arg(marcas), valores,
                [&](const QSqlQuery &q) { out.insert(q.value(0).toString()); }, QString::fromLatin1(tabla));
    }
    return out;
}

// An earlier alert keeps the customer, and so does a check that cannot answer.
bool alertaConserva(TdmMain &dm, const QString &clave)
{
    QString mensaje;
    return ServiciosPLD::actual().BuscaAlertasPrevias(dm, clave, mensaje) != 0;
}

} // namespace

QString NombreCompleto(const QString &paterno, const QString &materno, const QString &nombre)
{
    QStringList partes;
    for (const QString &p : {paterno, materno, nombre})
        if (!p.isEmpty())
            partes << p;
    return partes.join(u' ');
}

// The first reason found wins: a customer with operations and alerts gives Operaciones, and the
// alert service is asked only when the tables show nothing.
Conserva MotivoParaConservar(TdmMain &dm, const QString &claveCliente)
{
    const db::Database db = dm.dbMain();
    if (hayFila(db, "tMovtos", "ClaveCliente = ? AND ClaveCliente = ?", claveCliente) ||
        hayFila(db, "tProces", "ClaveCliente = ? AND ClaveCliente = ?", claveCliente))
        return Conserva::Operaciones;
    if (BajaCliente::BuscaClienteRelacionado(claveCliente))
        return Conserva::Relacionado;
    return alertaConserva(dm, claveCliente) ? Conserva::Alertas : Conserva::Ninguno;
}

qint64 CuentaClientes(TdmMain &dm)
{
    return dm.dbMain()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM tCliente WHERE ClaveCliente <> ?"), {kPublico},
                QStringLiteral("tCliente"))
        .toLongLong();
}

int Depura(TdmMain &dm, const QString &usuario, const std::function<void(const QString &)> &analizando)
{
    const db::Database db = dm.dbMain();
    const db::TableDef def = esquema::tabla(db::names::Main, QStringLiteral("tCliente"));
    int eliminados = 0;
    Llave ultima;
    bool primera = true;
    for (;;) {
        const QList<Llave> llaves = pagina(db, ultima, primera);
        if (llaves.isEmpty())
            break;
        primera = false;
        // Moved forward before the page is worked on, because the `continue` exits below skip the
        // rest of the loop; otherwise a page with nothing to delete would be read again without
        // end.
        ultima = llaves.last();
        QStringList claves;
        for (const Llave &c : llaves) {
            if (analizando)
                analizando(c.nombre);
            claves << c.clave;
        }
        const QSet<QString> conservan = ConEvidencia(db, claves);
        // Company by company, in key order as the page came.
        QList<std::pair<int, QStringList>> salen;
        for (const Llave &c : llaves) {
            // The set is looked up first, so the alert service is not asked about a customer that
            // stays anyway.
            if (conservan.contains(c.clave) || alertaConserva(dm, c.clave))
                continue;
            // Comparing with the last group is enough because the page comes sorted by NumEmp. Two
            // customers of company 1 followed by one of company 2 make two groups.
            if (salen.isEmpty() || salen.last().first != c.numEmp)
                salen.append(std::pair<int, QStringList>(c.numEmp, QStringList()));
            salen.last().second << c.clave;
        }
        if (salen.isEmpty())
            continue;
        // A page is one transaction. Its journal lines are read before the rows go and written
        // while they are deleted but not yet committed: lines that cannot be written keep every
        // customer of the page.
        db::Transaction t(db);
        QStringList lineas;
        int enPagina = 0;
        for (const auto &[numEmp, deEmpresa] : salen) {
            // Leaves room in the statement for the company number that is bound along with the
            // keys.
            const int porLectura = std::max(1, db::valuesPerStatement(db) - 2);
            for (qsizetype desde = 0; desde < deEmpresa.size(); desde += porLectura) {
                QVariantList rebanada;
                for (const QString &c : deEmpresa.mid(desde, porLectura))
                    rebanada << c;
                db::Dataset fila(db, def);
                fila.setFilter(db::Field(QStringLiteral("NumEmp")) == numEmp &&
                               db::Field(QStringLiteral("ClaveCliente")).in(rebanada));
                fila.open();
                for (fila.first(); !fila.eof(); fila.next())
                    lineas << dm.LineaBitacora(fila, 1, usuario);
            }
            BajaCliente::BorraRegistrosDe(db, numEmp, deEmpresa);
            enPagina += int(deEmpresa.size());
        }
        // The page is left without commit and out of the count; the walk goes on with the next
        // one, since `ultima` has already moved.
        if (!dm.GrabaLineasBitacora(lineas))
            continue;
        t.commit();
        // Added only after the commit, so the total never includes customers whose delete was not
        // confirmed.
        eliminados += enPagina;
    }
    return eliminados;
}

QString MensajeFinal(int eliminados)
{
    if (eliminados == 0)
        return QStringLiteral("No se eliminó a ningún Usuario.");
    if (eliminados == 1)
        return QStringLiteral("Solo un Usuario fué eliminado.");
    return QStringLiteral("Se eliminaron ") + QString::number(eliminados) + QStringLiteral(" Usuarios");
}

} // namespace DepuraClientes
