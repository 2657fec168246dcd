#pragma once
// The monthly close of the customers' current accounts and its reversal. A close carries each
// listed customer's balance into a tSalCltes row, marks the month's entries processed and sets
// the customer's last closed month; the reversal undoes the last close only. Each runs over
// every customer in one transaction: the setting FecUltCierreCltes is written just before the
// commit and put back when the commit fails, and the other computers are told only after it,
// so a failure halfway leaves no customer closed and the setting as it was.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class TdmMain;
namespace db {
class Transaction;
}

namespace CierreClientes {

struct Mes
{
    QDate primero, ultimo;
};

// The month the next close covers: the one after FecUltCierreCltes; else from the start of
// operations to the end of its month; else the previous calendar month (of `hoy`).
Mes MesACerrar(TdmMain &dm, const QDate &hoy);
// The same after the last closed day `ultimo` of any monthly close (invalid: none yet).
Mes MesDespuesDe(TdmMain &dm, const QDate &ultimo, const QDate &hoy);
// The refusal while the month is not over on `hoy`; empty when it may be closed. `deQuien`
// names what is closed ("Usuarios", "Compañías").
QString RechazoMes(const Mes &mes, const QDate &hoy, const QString &deQuien = QStringLiteral("Usuarios"));
// "MARZO de 2024"; "..." for no month.
QString TextoMes(TdmMain &dm, int mes, int anio);
// The last closed day once the close that ended on `ultimo` is reversed: the end of the month
// before, or none when that falls before the start of operations.
QDate CierreAnterior(TdmMain &dm, const QDate &ultimo);
// Ends a monthly close's transaction: the setting `clave` of the shared settings file is
// written `nueva` just before the commit and put back when the commit fails; only then is
// `enMemoria` set and the other computers told. Throws what the commit or the settings file
// throws.
void TerminaConAjuste(TdmMain &dm, db::Transaction &t, const QString &clave, QDate &enMemoria, const QDate &nueva);

struct Cliente
{
    QString clave, ident, nombre; // nombre with the surnames
    int mesUltCierre = 0, yearUltCierre = 0;
};
// The active company's customers with an account, the general public left out, in key order.
// Throws db::DbError.
QList<Cliente> Clientes(TdmMain &dm);

// The close of `mes` for every listed customer. Throws db::DbError (nothing written) or
// IniFileError (the setting could not be written: nothing written).
void Cierra(TdmMain &dm, const Mes &mes, const std::function<void(const QString &)> &progreso = {});

// "No se ha realizado ningún Cierre." when there is none to reverse, else empty.
QString RechazoReversion(TdmMain &dm);
// The reversal of the last close. Throws as Cierra does.
void Revierte(TdmMain &dm, const std::function<void(const QString &)> &progreso = {});

} // namespace CierreClientes
