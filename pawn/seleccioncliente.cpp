/*
 * Reads the customer behind a key and judges reception dates for the selection dialog, keeping no
 * state between calls. Lee runs one query on the database it is given, while the two date
 * functions lean on the working-day check and the operation dates of the TdmMain passed in.
 */
#include "pawn/seleccioncliente.h"

#include "core/datamain.h"

#include <QSqlQuery>

namespace SeleccionCliente {

std::optional<Cliente> Lee(const db::Database &db, int numEmp, const QString &clave, bool sinPublico)
{
    // The general public is turned away before the query, so with sinPublico it looks the same to
    // the caller as an unknown key.
    if (clave.isEmpty() || (sinPublico && clave == kPublicoGeneral))
        return std::nullopt;
    std::optional<Cliente> cliente;
    db.forEach(QStringLiteral("SELECT ClaveCliente, Ident, Nombre, ApellidoPaterno, ApellidoMaterno, NumeroDivisa "
                              "FROM tCliente WHERE NumEmp = ? AND ClaveCliente = ?"),
               {numEmp, clave},
               [&](const QSqlQuery &q) {
                   Cliente c;
                   c.clave = q.value(0).toString();
                   c.linea = u'(' + q.value(1).toString() + QStringLiteral(") ") + q.value(2).toString() + u' ' +
                             q.value(3).toString() + u' ' + q.value(4).toString();
                   // A customer without a current account has no currency of its own.
                   c.numeroDivisa = q.value(5).isNull() ? kSinDivisa : q.value(5).toInt();
                   cliente = c;
               },
               QStringLiteral("tCliente"));
    return cliente;
}

QDate FechaPropuesta(TdmMain &dm, const QDate &fecha)
{
    const QDate propuesta = fecha.isValid() ? fecha : QDate::currentDate();
    QDate anterior, siguiente;
    QString descripcion;
    // Without a valid following day the non-working date itself is proposed, and RechazoFecha then
    // refuses it.
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, propuesta, siguiente, descripcion) && siguiente.isValid())
        return siguiente;
    return propuesta;
}

// The checks run in order and the first that applies gives the text.
QString RechazoFecha(TdmMain &dm, const QDate &fecha)
{
    if (dm.FechaIniOps.isValid() && fecha < dm.FechaIniOps)
        return QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de Inicio de "
                              "Operaciones (%1).")
            .arg(dm.FechaIniOps.toString(QStringLiteral("dd/MM/yyyy")));
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, fecha, siguiente, descripcion))
        return QStringLiteral("La fecha capturada es un día no laborable,\r\r") + descripcion;
    // The closing day itself counts as closed, and an unset closing date skips the check.
    if (dm.FechaUltCierre.isValid() && fecha <= dm.FechaUltCierre)
        return QStringLiteral("No es posible registrar Información en un día ya cerrado.");
    return {};
}

} // namespace SeleccionCliente
