/*
 * Deletes one customer, but only after a chain of checks in Borra. The chain stops at the first
 * obstacle: the reserved key, a related customer or operation, a match in the name lists, a
 * previous alert, or an operation in the local or central database. A check that cannot be
 * completed also stops it, so in doubt the customer is kept. Once the user confirms,
 * BorraRegistros deletes the rows in a transaction and runs the central delete just before the
 * commit. The local query functions let db::DbError pass, and Borra turns it into a message and a
 * false result.
 */
#include "customers/bajacliente.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/primerafila.h"
#include "core/db/transaction.h"
#include "core/serviciospld.h"
#include "shell/confirma.h"

#include <algorithm>

namespace BajaCliente {

namespace {

const QString kCliente = QStringLiteral("tCliente");
const QString kPublico = QStringLiteral("10000000");

void advierte(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
}

void alertaCritica(const QString &texto)
{
    frmConfirma()->MuestraAviso(QStringLiteral("Alerta Crítica"), texto, QString(), true, false, 255, 16777215, 255);
}

void progreso(TdmMain &dm, const QString &texto)
{
    if (dm.Presentacion.progreso)
        dm.Presentacion.progreso(texto);
}

void cierraProgreso(TdmMain &dm)
{
    if (dm.Presentacion.cierraProgreso)
        dm.Presentacion.cierraProgreso();
}

const QString kVerifique = QStringLiteral("\r\rVerifique que la conexión a la Base de Datos esté correcta\ry vuelva a "
                                          "intentarlo.");

} // namespace

QString Cliente::NombYApellidos() const
{
    return TdmMain::UneNombreCompleto(Nombre, ApellidoPaterno, ApellidoMaterno);
}

// Empty when the active company has no such customer. The values are taken by position, so the
// column list and the at() indexes have to change together.
std::optional<Cliente> Lee(const QString &claveCliente)
{
    const auto fila = db::primeraFila(dmMain()->dbMain(),
                                      QStringLiteral("SELECT ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, "
                                                     "RFC, PersonaMoral, GblPersonId FROM tCliente WHERE NumEmp = ? "
                                                     "AND ClaveCliente = ?"),
                                      {dmMain()->EmpresaActiva, claveCliente}, kCliente);
    if (!fila)
        return std::nullopt;
    Cliente c;
    c.ClaveCliente = fila->at(0).toString();
    c.Nombre = fila->at(1).toString();
    c.ApellidoPaterno = fila->at(2).toString();
    c.ApellidoMaterno = fila->at(3).toString();
    c.RFC = fila->at(4).toString();
    c.PersonaMoral = fila->at(5).toBool();
    c.GblPersonId = fila->at(6).toInt();
    return c;
}

bool BuscaClienteRelacionado(const QString &claveCliente)
{
    const db::Database db = dmMain()->dbMain();
    // Both placeholders of a query get the same key. tMovtos and tProces need it once, and repeat
    // the condition so that one list of two values fits all three queries.
    const std::pair<const char *, const char *> consultas[] = {
        {"tRelCltes", "SELECT 1 FROM tRelCltes WHERE ClaveCliente = ? OR ClaveClienteRel = ? LIMIT 1"},
        {"tMovtos", "SELECT 1 FROM tMovtos WHERE ClteRel = ? AND ClteRel = ? LIMIT 1"},
        {"tProces", "SELECT 1 FROM tProces WHERE ClteRel = ? AND ClteRel = ? LIMIT 1"}};
    for (const auto &[tabla, sql] : consultas)
        if (db::primeraFila(db, QString::fromLatin1(sql), {claveCliente, claveCliente}, QString::fromLatin1(tabla)))
            return true;
    return false;
}

std::optional<Operacion> PrimeraOperacionLocal(const QString &claveCliente)
{
    TdmMain &dm = *dmMain();
    // tProces is searched only when tMovtos has no operation of the customer; one operation in
    // either is enough to block the delete.
    for (const char *tabla : {"tMovtos", "tProces"}) {
        const auto fila = db::primeraFila(
            dm.dbMain(),
            QStringLiteral("SELECT Fecha, Concepto, Cancelado FROM %1 WHERE NumEmp = ? AND ClaveCliente = ? ORDER BY "
                           "Fecha, Hora LIMIT 1")
                .arg(QString::fromLatin1(tabla)),
            {dm.EmpresaActiva, claveCliente}, QString::fromLatin1(tabla));
        if (fila)
            return Operacion{fila->at(1).toString(), fila->at(2).toBool(),
                             QDate::fromString(fila->at(0).toString(), Qt::ISODate), dm.EmpresaActiva};
    }
    return std::nullopt;
}

// The return value tells whether the central query worked, and operacion whether it found
// something: true with an empty operacion means there is none.
bool PrimeraOperacionCentral(TdmMain &dm, int claveUnica, std::optional<Operacion> &operacion)
{
    operacion.reset();
    return dm.ConsultaCentral(
        {QStringLiteral("SELECT Fecha, NumSucursal, Tipo, Cancelado FROM tMovtos WHERE ClaveCliente = ?"),
         {claveUnica}},
        [&](const QSqlQuery &q) {
            if (operacion)
                return;
            const QString tipo = q.value(2).toString();
            Operacion op;
            // Central dates are read as yyyyMMdd, so 20240315 is 15 March 2024. A text in another
            // form gives an invalid date, which AvisoOperacion leaves out.
            op.Fecha = QDate::fromString(q.value(0).toString(), QStringLiteral("yyyyMMdd"));
            op.Sucursal = q.value(1).toInt();
            op.Concepto = tipo == u"C"   ? QStringLiteral("Compra de Divisa")
                          : tipo == u"V" ? QStringLiteral("Venta de Divisa")
                          : tipo == u"I" ? QStringLiteral("Entrada")
                          : tipo == u"E" ? QStringLiteral("Salida")
                                         : QStringLiteral("Concepto General");
            op.Cancelado = q.value(3).toInt() == 1;
            operacion = op;
        },
        QStringLiteral("Buscando Ops. en BD Central..."));
}

// For a cancelled Entrada of 15 March 2024 it says "Tiene una operación de Entrada cancelada el
// 15/03/2024", then the branch. The parentheses around the conditionals are needed, since + binds
// tighter than ?:.
QString AvisoOperacion(const QString &nombre, const Operacion &op)
{
    return QStringLiteral("El Usuario/Proveedor: \r\r") + nombre + QStringLiteral("\r\rTiene una operación de ") +
           op.Concepto + (op.Cancelado ? QStringLiteral(" cancelada") : QStringLiteral(" registrada")) +
           (op.Fecha.isValid() ? QStringLiteral(" el ") + op.Fecha.toString(QStringLiteral("dd/MM/yyyy"))
                               : QStringLiteral(".")) +
           QStringLiteral("\ren la Sucursal No.: ") + QString::number(op.Sucursal) +
           QStringLiteral(".\r\rNo es posible borrarlo.");
}

// True once committed. When antesDeConfirmar returns false or something throws, t is destroyed
// without a commit and the deletes are undone. An empty function counts as consent.
bool BorraRegistros(const db::Database &db, int numEmp, const QString &claveCliente,
                    const std::function<bool()> &antesDeConfirmar)
{
    db::Transaction t(db);
    BorraRegistrosDe(db, numEmp, {claveCliente});
    if (antesDeConfirmar && !antesDeConfirmar())
        return false;
    t.commit();
    return true;
}

// Opens no transaction, so a caller that needs all or nothing has to hold one around it, as
// BorraRegistros does. An empty list deletes nothing.
void BorraRegistrosDe(const db::Database &db, int numEmp, const QStringList &claves)
{
    // The persons' statement names the slice twice.
    const int porSentencia = std::max(1, (db::valuesPerStatement(db) - 4) / 2);
    // A slice of n keys binds 2n + 3 values in the persons' statement. With a limit of 999, (999 -
    // 4) / 2 gives 497 keys and 997 values, and 1000 keys go in slices of 497, 497 and 6. The
    // minimum of 1 keeps the loop advancing whatever the limit is.
    for (qsizetype desde = 0; desde < claves.size(); desde += porSentencia) {
        const QStringList rebanada = claves.mid(desde, porSentencia);
        QVariantList llaves;
        for (const QString &c : rebanada)
            llaves << c;
        const QString marcas = QStringList(rebanada.size(), QStringLiteral("?")).join(u',');
        const QVariantList llave = QVariantList{numEmp} << llaves;
        // The details and persons reached through the relations go before the relations that
        // reach them; a person a customer outside the slice also reaches stays, and goes with
        // the slice of that customer when it goes too.
        const QString relaciones =
            QStringLiteral("SELECT %1 FROM tRelCltesPers WHERE NumEmp = ? AND ClaveCliente IN (%2) AND "
                           "IdRelTipo = %3")
                .arg(QStringLiteral("IdIdRelacion"), marcas);
        // relaciones still has %3 open, and arg() fills it with the relation type: 2 for tSocios
        // here, 4 for tEstrucCorp below. The company is bound twice, for the outer condition and
        // for the subquery.
        db.exec(QStringLiteral("DELETE FROM tSocios WHERE NumEmp = ? AND IdSocio IN (") + relaciones.arg(2) + u')',
                QVariantList{numEmp} << llave, QStringLiteral("tSocios"));
        db.exec(QStringLiteral("DELETE FROM tEstrucCorp WHERE NumEmp = ? AND idEstrucCorp IN (") + relaciones.arg(4) +
                    u')',
                QVariantList{numEmp} << llave, QStringLiteral("tEstrucCorp"));
        // If customers A and B both reach a person, deleting A alone keeps it, while deleting both
        // in one slice removes it. The values follow the marks from left to right: company, then
        // company and keys twice.
        db.exec(QStringLiteral("DELETE FROM tPersonas WHERE NumEmp = ? AND IdPersona IN (SELECT IdPersonaRel FROM "
                               "tRelCltesPers WHERE NumEmp = ? AND ClaveCliente IN (%1)) AND IdPersona NOT IN (SELECT "
                               "IdPersonaRel FROM tRelCltesPers WHERE NumEmp = ? AND ClaveCliente NOT IN (%1))")
                    .arg(marcas),
                QVariantList{numEmp} << llave << llave, QStringLiteral("tPersonas"));
        // tRelCltesPers can go only now that the subqueries above have read it; tCliente goes
        // last, after the rows that carry its key.
        for (const char *tabla : {"tImagenes", "tActividades", "tDomicilios", "tIdentificaciones", "tTelefonos",
                                  "tRelCltesPers", "tPerfilCltes", "tDetenCont", "tCliente"}) {
            const QString nombre = QString::fromLatin1(tabla);
            db.exec(QStringLiteral("DELETE FROM %1 WHERE NumEmp = ? AND ClaveCliente IN (%2)").arg(nombre, marcas),
                    llave, nombre);
        }
    }
}

// True only after the local commit. A false comes with a message, except when the customer is not
// found or the user declines the confirmation.
bool Borra(TdmMain &dm, const QString &claveCliente)
{
    std::optional<Cliente> leido;
    try {
        leido = Lee(claveCliente);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kCliente);
        return false;
    }
    if (!leido)
        return false;
    const Cliente &c = *leido;
    const QString nombre = c.NombYApellidos();
    if (claveCliente == kPublico) {
        advierte(QStringLiteral("El Usuario: ") + nombre +
                 QStringLiteral("\res básico para el Sistema.\r\rNo es posible borrarlo."));
        return false;
    }
    try {
        if (BuscaClienteRelacionado(claveCliente)) {
            advierte(QStringLiteral("El Usuario: ") + nombre +
                     QStringLiteral("\rtiene usuarios/operaciones relacionados.\r\rNo es posible borrarlo."));
            return false;
        }
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tRelCltes"));
        return false;
    }

    progreso(dm, QStringLiteral("Buscando a ") + nombre + QStringLiteral("..."));
    QString motivo;
    // The sign carries the result: negative is a search error, positive the list with the match, 0
    // no match. An error blocks the delete just as a match does.
    const int lista = dm.BuscaNombreEnListas(c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, c.RFC, motivo);
    cierraProgreso(dm);
    if (lista < 0) {
        QString error;
        TdmMain::DameErrorLista(lista, error);
        alertaCritica(QStringLiteral("El Usuario/Proveedor: \r") + nombre +
                      QStringLiteral(" \rno se puede eliminar.\r\rPor el Motivo: ") + error);
        return false;
    }
    if (lista > 0) {
        QString nombreLista;
        TdmMain::DameNombreLista(lista, nombreLista);
        alertaCritica(QStringLiteral("El Usuario/Proveedor: \r") + nombre + QStringLiteral("\rse encuentra en la ") +
                      nombreLista + QStringLiteral(".\r\r") +
                      (motivo.trimmed().isEmpty()
                           ? QString()
                           : QStringLiteral("Por el Motivo: ") + motivo.trimmed() + QStringLiteral("\r\r")) +
                      QStringLiteral("No es posible borrarlo."));
        return false;
    }

    QString mensaje;
    // Same convention as the list search, with mensaje holding the reason in either case.
    const int alertas = ServiciosPLD::actual().BuscaAlertasPrevias(dm, claveCliente, mensaje);
    if (alertas < 0) {
        alertaCritica(QStringLiteral("El Usuario/Proveedor: \r") + nombre +
                      QStringLiteral(" \rno se puede eliminar.\r\rPor el Motivo: ") + mensaje);
        return false;
    }
    if (alertas > 0) {
        alertaCritica(QStringLiteral("No es posible borrar al Usuario/Proveedor: \r") + nombre +
                      QStringLiteral("\r\rPor el Motivo: ") + mensaje + QStringLiteral("\r\r"));
        return false;
    }

    // The central database takes part only when it is enabled and the customer has a key there;
    // with GblPersonId at 0, both the operation search and the delete stay local.
    const bool conCentral = dm.Pref.UseSQL == 1 && c.GblPersonId > 0;
    std::optional<Operacion> operacion;
    try {
        operacion = PrimeraOperacionLocal(claveCliente);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tMovtos"));
        return false;
    }
    // The central search is skipped when a local operation already blocks the delete. If it fails,
    // the delete is refused, because a failed search can't show that there are no operations.
    if (!operacion && conCentral && !PrimeraOperacionCentral(dm, c.GblPersonId, operacion)) {
        advierte(QStringLiteral("Se presentó un error al buscar Operaciones\rdel Usuario/Proveedor:\r\r") + nombre +
                 kVerifique);
        return false;
    }
    if (operacion) {
        advierte(AvisoOperacion(nombre, *operacion));
        return false;
    }

    if (!DialogService::actual().confirma(QStringLiteral("¿ Esta seguro de querer borrar el Usuario/Proveedor: \r") +
                                          nombre + QStringLiteral(" ?")))
        return false;
    // The central customer goes while the local rows are deleted but not yet committed: a
    // central failure then leaves every row here, and a local failure the central one.
    const auto borraCentral = [&] {
        if (!conCentral)
            return true;
        if (dm.EjecutaCentral({QStringLiteral("DELETE FROM tClientes WHERE ClaveUnica = ?"), {c.GblPersonId}},
                              QStringLiteral("Borrando Usuario en BD Central...")))
            return true;
        advierte(QStringLiteral("Se presentó un error al tratar de borrar\ral Usuario/Proveedor:\r\r") + nombre +
                 kVerifique);
        return false;
    };
    try {
        // On false, borraCentral has already told the user why, so nothing more is shown.
        if (!BorraRegistros(dm.dbMain(), dm.EmpresaActiva, claveCliente, borraCentral))
            return false;
    } catch (const db::DbError &e) {
        dm.GrabaError(e.message(), QStringLiteral("DELETE FROM tCliente"));
        dm.MuestraErrorBD(e, e.table().isEmpty() ? kCliente : e.table());
        return false;
    }
    DialogService::actual().mensaje(QStringLiteral("El Usuario/Proveedor: \r\r") + nombre +
                                    QStringLiteral("\r\rHa sido borrado de la Base de Datos correctamente."));
    return true;
}

} // namespace BajaCliente
