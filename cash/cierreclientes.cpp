/*
 * Closes a month of the customers' accounts, or undoes the last close. Closing carries each
 * customer's balance forward: the previous month-end balance plus the month's counted entries
 * becomes a new tSalCltes row, from which the next close starts. Reverting removes that row and
 * frees the month's entries again. Both work inside one transaction for all the customers and end
 * in TerminaConAjuste, which keeps the stored date of the last close, the database and dm.Pref in
 * step. That date decides which month is next and whether there is anything to revert.
 */
#include "cash/cierreclientes.h"

#include "cash/cuentasclientes.h"
#include "cash/fechaoperacion.h"

#include "common/inifile.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"

#include <QDebug>
#include <QSqlQuery>

namespace CierreClientes {

namespace {

const QString kClave = QStringLiteral("FecUltCierreCltes");
// Serves the stored setting as well as the messages, so changing it also changes how the date of
// the last close is written.
const QString kFormato = QStringLiteral("dd/MM/yyyy");

QVariant fecha(const QDate &d)
{
    return db::toStorageUntyped(d);
}

QDate finDeMes(const QDate &d)
{
    // Takes the length of the month from the date itself: 10/02/2024 gives 29/02/2024.
    return QDate(d.year(), d.month(), d.daysInMonth());
}

void marcaCliente(TdmMain &dm, const QString &clave, const QDate &mes)
{
    // An invalid month is written as 0 and 0, the "no close" mark that TextoMes shows as "...".
    dm.dbMain().exec(
        QStringLiteral("UPDATE tCliente SET MesUltCierre = ?, YearUltCierre = ? WHERE NumEmp = ? AND ClaveCliente = ?"),
        {mes.isValid() ? mes.month() : 0, mes.isValid() ? mes.year() : 0, dm.EmpresaActiva, clave});
}

} // namespace

// The setting lies outside the transaction, so it is written before the commit and put back if the
// commit fails. If writing it fails, the exception leaves before anything is committed. The caller
// must have done all its changes in `t` by now.
void TerminaConAjuste(TdmMain &dm, db::Transaction &t, const QString &clave, QDate &enMemoria, const QDate &nueva)
{
    const QDate anterior = enMemoria;
    dm.GrabaClavesControl({{clave, nueva.isValid() ? nueva.toString(kFormato) : QString()}});
    try {
        t.commit();
    } catch (...) {
        try {
            dm.GrabaClavesControl({{clave, anterior.isValid() ? anterior.toString(kFormato) : QString()}});
        } catch (const IniFileError &e) {
            // A failed restore is only logged, so that the commit's own error is the one that
            // reaches the caller.
            qWarning().noquote() << "No se restauró" << clave << ":" << e.mensaje();
        }
        throw;
    }
    // The value in memory changes only after the commit, so a failure leaves the program with the
    // old date.
    enMemoria = nueva;
    dm.AvisaCambioPreferencias();
}

Mes MesACerrar(TdmMain &dm, const QDate &hoy)
{
    return MesDespuesDe(dm, dm.Pref.FecUltCierreCltes, hoy);
}

Mes MesDespuesDe(TdmMain &dm, const QDate &ultimo, const QDate &hoy)
{
    // The month follows the last close: after 31/01/2024 it runs from 01/02 to 29/02/2024.
    if (ultimo.isValid()) {
        const QDate primero = ultimo.addDays(1);
        return {primero, finDeMes(primero)};
    }
    // With no close yet, the first period begins on the start date of operations and may be
    // shorter than a month: a start on 15/03 gives 15/03 to 31/03.
    const QDate inicio = FechaOperacion::DameFechas(dm).inicio;
    if (inicio.isValid())
        return {inicio, finDeMes(inicio)};
    // With no start date either, it is the month before today's: on 10/01/2025, all of December
    // 2024.
    const QDate anterior = QDate(hoy.year(), hoy.month(), 1).addMonths(-1);
    return {anterior, finDeMes(anterior)};
}

QString RechazoMes(const Mes &mes, const QDate &hoy, const QString &deQuien)
{
    // The month must be over: on 31/01 January is still refused, and on 01/02 it is accepted.
    if (hoy > mes.ultimo)
        return {};
    return QStringLiteral("El siguiente Cierre Mensual de ") + deQuien + QStringLiteral(" es del\r") +
           mes.primero.toString(kFormato) + QStringLiteral(" al ") + mes.ultimo.toString(kFormato) +
           QStringLiteral(".") + QStringLiteral("\r\r") + QStringLiteral("Deberá esperar a que termine el mes") +
           QStringLiteral("\r") + QStringLiteral("para realizar el proceso.");
}

QString TextoMes(TdmMain &dm, int mes, int anio)
{
    if (mes < 1 || mes > 12 || anio <= 0)
        return QStringLiteral("...");
    return dm.MesesMayusculas.value(mes) + QStringLiteral(" de ") + QString::number(anio);
}

QDate CierreAnterior(TdmMain &dm, const QDate &ultimo)
{
    // The day before the month's first: 31/03/2024 gives 29/02/2024. If operations began on 15/03,
    // that day is earlier than the start, and the invalid date returned means that no close
    // remains.
    const QDate anterior = QDate(ultimo.year(), ultimo.month(), 1).addDays(-1);
    const QDate inicio = FechaOperacion::DameFechas(dm).inicio;
    return inicio.isValid() && anterior < inicio ? QDate() : anterior;
}

QList<Cliente> Clientes(TdmMain &dm)
{
    QList<Cliente> r;
    // Leaves out the general public and the customers not included in statements, so neither
    // closing nor reverting touches them.
    dm.dbMain().forEach(
        QStringLiteral("SELECT ClaveCliente, Ident, Nombre, ApellidoPaterno, ApellidoMaterno, MesUltCierre, "
                       "YearUltCierre FROM tCliente WHERE NumEmp = ? AND ClaveCliente <> ? AND IncEnEdoCta = ? ORDER "
                       "BY ClaveCliente"),
        {dm.EmpresaActiva, CuentasClientes::kPublicoGeneral, true},
        [&](const QSqlQuery &q) {
            r << Cliente{
                q.value(0).toString(), q.value(1).toString(),
                (q.value(2).toString() + u' ' + q.value(3).toString() + u' ' + q.value(4).toString()).simplified(),
                q.value(5).toInt(), q.value(6).toInt()};
        },
        QStringLiteral("tCliente"));
    return r;
}

void Cierra(TdmMain &dm, const Mes &mes, const std::function<void(const QString &)> &progreso)
{
    if (progreso)
        progreso(QStringLiteral("Realizando el Cierre Mensual de Usuarios..."));
    const QList<Cliente> clientes = Clientes(dm);
    db::Transaction t(dm.dbMain());
    for (const Cliente &c : clientes) {
        // Looks for the balance dated the day before the period, which is how the previous close
        // dated it. A customer without one starts from 0.
        const QVariant anterior = dm.dbMain().scalar(
            QStringLiteral("SELECT Saldo FROM tSalCltes WHERE NumEmp = ? AND ClaveCliente = ? AND "
                           "FecUltDiaMesCierre = ?"),
            {dm.EmpresaActiva, c.clave, fecha(mes.primero.addDays(-1))}, QStringLiteral("tSalCltes"));
        double saldo = anterior.toDouble();
        // Only what the statements count moves the balance; every entry of the month is
        // marked processed.
        dm.dbMain().forEach(
            QStringLiteral("SELECT Tipo, Cantidad, Cotizacion, Cancelado, Aplicado FROM tIngEgrCltes WHERE NumEmp = ? "
                           "AND ClaveCliente = ? AND Fecha >= ? AND Fecha <= ?"),
            {dm.EmpresaActiva, c.clave, fecha(mes.primero), fecha(mes.ultimo)},
            [&](const QSqlQuery &q) {
                // Cancelled entries and those not applied are skipped in the balance.
                if (q.value(3).toLongLong() != 0 || q.value(4).toLongLong() == 0)
                    return;
                // Each amount is rounded before it is added, not just the total: 10.55 at 17.333
                // counts as 182.86.
                const double importe = DataMain::Redondea(2, q.value(1).toDouble() * q.value(2).toDouble());
                // Type "I" adds and any other type subtracts: from 100, an "I" of 50 and another
                // entry of 30 leave 120.
                saldo += q.value(0).toString() == u"I" ? importe : -importe;
            },
            QStringLiteral("tIngEgrCltes"));
        // FechaProceso takes the last day of the closed month, not the day on which the close is
        // run.
        dm.dbMain().exec(QStringLiteral("UPDATE tIngEgrCltes SET Procesado = ?, FechaProceso = ? WHERE NumEmp = ? AND "
                                        "ClaveCliente = ? AND Fecha >= ? AND Fecha <= ?"),
                         {true, fecha(mes.ultimo), dm.EmpresaActiva, c.clave, fecha(mes.primero), fecha(mes.ultimo)});
        // Dated the last day of the month, where the next close will look for its opening balance.
        dm.dbMain().exec(QStringLiteral("INSERT INTO tSalCltes (NumEmp, ClaveCliente, FecUltDiaMesCierre, Saldo) "
                                        "VALUES (?, ?, ?, ?)"),
                         {dm.EmpresaActiva, c.clave, fecha(mes.ultimo), DataMain::Redondea(2, saldo)});
        marcaCliente(dm, c.clave, mes.ultimo);
    }
    TerminaConAjuste(dm, t, kClave, dm.Pref.FecUltCierreCltes, mes.ultimo);
}

QString RechazoReversion(TdmMain &dm)
{
    return dm.Pref.FecUltCierreCltes.isValid() ? QString() : QStringLiteral("No se ha realizado ningún Cierre.");
}

void Revierte(TdmMain &dm, const std::function<void(const QString &)> &progreso)
{
    const QDate ultimo = dm.Pref.FecUltCierreCltes;
    if (!ultimo.isValid())
        return;
    const QDate primero(ultimo.year(), ultimo.month(), 1);
    // Worked out before any change, since it serves both the customers' marks and the new date of
    // the last close.
    const QDate anterior = CierreAnterior(dm, ultimo);
    if (progreso)
        progreso(QStringLiteral("Realizando el proceso de Revertir Cierre..."));
    const QList<Cliente> clientes = Clientes(dm);
    db::Transaction t(dm.dbMain());
    for (const Cliente &c : clientes) {
        // Only the reverted month's balance goes; the one before it stays, so the month can be
        // closed again from the same opening balance.
        dm.dbMain().exec(
            QStringLiteral("DELETE FROM tSalCltes WHERE NumEmp = ? AND ClaveCliente = ? AND FecUltDiaMesCierre = ?"),
            {dm.EmpresaActiva, c.clave, fecha(ultimo)});
        dm.dbMain().exec(QStringLiteral("UPDATE tIngEgrCltes SET Procesado = ?, FechaProceso = NULL WHERE NumEmp = ? "
                                        "AND ClaveCliente = ? AND Procesado = ? AND Fecha >= ? AND Fecha <= ?"),
                         {false, dm.EmpresaActiva, c.clave, true, fecha(primero), fecha(ultimo)});
        marcaCliente(dm, c.clave, anterior);
    }
    // When the first close is reverted, `anterior` is invalid: the setting is stored empty and
    // RechazoReversion then refuses another reversion.
    TerminaConAjuste(dm, t, kClave, dm.Pref.FecUltCierreCltes, anterior);
}

} // namespace CierreClientes
