/*
 * Works out the active company's key dates and tests an operation's date against them. Rechazo
 * reads them afresh through DameFechas and returns the text of the first rule broken, or an empty
 * string.
 */
#include "cash/fechaoperacion.h"

#include "core/datamain.h"
#include "core/db/fieldtype.h"

#include <QSqlQuery>

namespace FechaOperacion {

Fechas DameFechas(TdmMain &dm)
{
    Fechas f;
    dm.dbMain().forEach(
        QStringLiteral("SELECT FecIniOps, UltCierre FROM tEmpresa WHERE NumEmp = ?"), {dm.EmpresaActiva},
        [&](const QSqlQuery &q) {
            f.inicio = db::fromStorage(db::FieldType::Date, q.value(0)).toDate();
            f.ultCierre = db::fromStorage(db::FieldType::Date, q.value(1)).toDate();
        },
        QStringLiteral("tEmpresa"));
    // ChecaDiaNoLaboral is called here for the next working day it hands back, not for its answer.
    // A company never closed has its start of operations as business date.
    if (f.ultCierre.isValid()) {
        QDate anterior;
        QString descripcion;
        dm.ChecaDiaNoLaboral(nullptr, anterior, f.ultCierre, f.operacion, descripcion);
    } else {
        f.operacion = f.inicio;
    }
    return f;
}

QString DiaCerrado()
{
    return QStringLiteral("No es posible registrar Información en un día ya cerrado.");
}

QString Rechazo(TdmMain &dm, const QDate &fecha, bool puntoFinal)
{
    const Fechas f = DameFechas(dm);
    const QString formato = QStringLiteral("dd/MM/yyyy");
    // A limit whose date is invalid is skipped, here and in the checks below.
    if (f.inicio.isValid() && fecha < f.inicio)
        return QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de Inicio de "
                              "Operaciones (") +
               f.inicio.toString(formato) + QStringLiteral(").");
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, fecha, siguiente, descripcion))
        return QStringLiteral("La fecha capturada es un día no laborable,\r\r") + descripcion +
               (puntoFinal ? QStringLiteral(".") : QString());
    // The closed day itself is refused. With a last close on Friday 07/06/2024 and a weekend not
    // worked, 07/06 is closed, 10/06 passes and 11/06 is too late.
    if (f.ultCierre.isValid() && fecha <= f.ultCierre)
        return DiaCerrado();
    if (f.operacion.isValid() && fecha > f.operacion)
        return QStringLiteral("No es posible registrar Información\ren días posteriores a la Fecha de Operación: ") +
               f.operacion.toString(formato) +
               QStringLiteral("\r\r(Esta Fecha es controlada por el Inicio de "
                              "Operaciones y el proceso de Cierre del Día).");
    return {};
}

} // namespace FechaOperacion
