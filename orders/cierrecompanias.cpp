/*
 * Carries the companies' balances from one month end to the next. A close loads the previous
 * close's rows into a map, adds the month's movements on top and writes one row per house company,
 * ledger company and currency; a reversal deletes the last close's rows. Both work in a single
 * transaction, which they hand to CierreClientes::TerminaConAjuste together with the new
 * last-close date, so neither commits by itself.
 */
#include "orders/cierrecompanias.h"

#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "core/db/transaction.h"

#include <QHash>
#include <QSqlQuery>
#include <cmath>
#include <map>
#include <tuple>

namespace CierreCompanias {

namespace {

const QString kClave = QStringLiteral("FecUltCierreCompany");
const QString kSaldos = QStringLiteral("tSalCompay");
// The rows of the ledger companies (the transfer and the service companies) of every house
// company.
const QString kDeLasCompanias =
    QStringLiteral("NumeroCompany IN (SELECT NumeroBanco FROM tBancos WHERE EsPagoEnvios = ? OR EsServicios = ?) AND "
                   "NumEmp IN (SELECT NumEmp FROM tEmpresa)");

using Clave = std::tuple<int, int, int>; // house company, ledger company, currency

// Quantity and value are added up separately because each movement has its own rate, so one can't
// be derived from the other until the close fixes an average rate.
struct Saldo
{
    double cantidad = 0; // Q, in units of the currency
    double valor = 0;    // V, in national currency
};

// Dates are written and compared in this same form; the equality on FecUltDiaMesCierre depends on
// it.
QVariant fecha(const QDate &d)
{
    return db::toStorageUntyped(d);
}

void avisa(const std::function<void(const QString &)> &progreso, const QString &texto)
{
    // The callback is optional, and calling an empty std::function would throw.
    if (progreso)
        progreso(texto);
}

} // namespace

CierreClientes::Mes MesACerrar(TdmMain &dm, const QDate &hoy)
{
    return CierreClientes::MesDespuesDe(dm, dm.Pref.FecUltCierreCompany, hoy);
}

QString RechazoMes(const CierreClientes::Mes &mes, const QDate &hoy)
{
    return CierreClientes::RechazoMes(mes, hoy, QStringLiteral("Compañías"));
}

void Cierra(TdmMain &dm, const CierreClientes::Mes &mes, const std::function<void(const QString &)> &progreso)
{
    avisa(progreso, QStringLiteral("Realizando el Cierre Mensual de Compañías..."));
    const db::Database db = dm.dbMain();
    const QDate ultimo = dm.Pref.FecUltCierreCompany;
    db::Transaction t(db);
    // Every house company's balances in both currencies: the previous close's, then the
    // month's movements that count in a statement, each summed once by the engine.
    std::map<Clave, Saldo> saldos;
    // With no earlier close there are no opening balances, and the map starts empty.
    if (ultimo.isValid())
        db.forEach(
            QStringLiteral("SELECT NumEmp, NumeroCompany, NumeroDivisa, Saldo, Cotizacion FROM tSalCompay WHERE "
                           "FecUltDiaMesCierre = ? AND NumeroDivisa IN (0, 1) AND ") +
                kDeLasCompanias,
            {fecha(ultimo), true, true},
            [&](const QSqlQuery &q) {
                // Entries created here stay in the map even without movements this month, so an
                // idle company's balance is carried forward.
                Saldo &s = saldos[{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()}];
                s.cantidad = q.value(3).toDouble();
                s.valor = q.value(3).toDouble() * q.value(4).toDouble();
            },
            kSaldos);
    // The values follow the placeholders: the two dates, Cancelado, AfectaEdoCta, and last the two
    // flags of kDeLasCompanias. Any Tipo other than 'I' is subtracted.
    db.forEach(
        QStringLiteral("SELECT NumEmp, NumeroCompany, NumeroDivisa, SUM(CASE WHEN Tipo = 'I' THEN Cantidad ELSE "
                       "-Cantidad END), SUM(CASE WHEN Tipo = 'I' THEN Cantidad * Cotizacion ELSE -(Cantidad * "
                       "Cotizacion) END) FROM tInEgCompany WHERE NumeroDivisa IN (0, 1) AND Fecha >= ? AND "
                       "Fecha <= ? AND Cancelado = ? AND AfectaEdoCta = ? AND ") +
            kDeLasCompanias + QStringLiteral(" GROUP BY NumEmp, NumeroCompany, NumeroDivisa"),
        {fecha(mes.primero), fecha(mes.ultimo), false, true, true, true},
        [&](const QSqlQuery &q) {
            Saldo &s = saldos[{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()}];
            // Added, not assigned, to keep the opening balance; a key with none starts from zero.
            s.cantidad += q.value(3).toDouble();
            s.valor += q.value(4).toDouble();
        },
        QStringLiteral("tInEgCompany"));
    db::BatchInsert filas(db, kSaldos,
                          {QStringLiteral("NumEmp"), QStringLiteral("NumeroCompany"), QStringLiteral("NumeroDivisa"),
                           QStringLiteral("FecUltDiaMesCierre"), QStringLiteral("Saldo"),
                           QStringLiteral("Cotizacion")});
    for (const auto &[clave, s] : saldos) {
        const auto &[empresa, compania, divisa] = clave;
        // A balance worth nothing is no balance: the next month starts from zero.
        if (std::abs(s.valor) < 1e-9)
            continue;
        double cantidad = s.cantidad, cotizacion = 1;
        // The rate stored is the average that gives the value back. An opening 100 at 18 plus an
        // income of 100 at 20 makes 200 worth 3800, so the rate is 19, and the next close reads
        // 200 * 19 = 3800. With no quantity to divide by, the value itself is stored at rate 1.
        // Currency 0 keeps rate 1.
        if (divisa != 0) {
            if (s.cantidad == 0)
                cantidad = s.valor;
            else
                cotizacion = std::abs(s.valor / s.cantidad);
        }
        filas.add({empresa, compania, divisa, fecha(mes.ultimo), cantidad, cotizacion});
    }
    // Must come before the transaction is ended, so that all the rows are part of it.
    filas.finish();
    CierreClientes::TerminaConAjuste(dm, t, kClave, dm.Pref.FecUltCierreCompany, mes.ultimo);
}

QString RechazoReversion(TdmMain &dm)
{
    return dm.Pref.FecUltCierreCompany.isValid() ? QString() : QStringLiteral("No se ha realizado ningún Cierre.");
}

void Revierte(TdmMain &dm, const std::function<void(const QString &)> &progreso)
{
    const QDate ultimo = dm.Pref.FecUltCierreCompany;
    if (!ultimo.isValid())
        return;
    // Looked up before the delete, while the rows of the close being reversed are still there.
    const QDate anterior = CierreClientes::CierreAnterior(dm, ultimo);
    avisa(progreso, QStringLiteral("Realizando el proceso de Revertir Cierre..."));
    db::Transaction t(dm.dbMain());
    // Only the rows of the last close date go; those of earlier closes stay and serve as opening
    // balances when the month is closed again.
    dm.dbMain().exec(QStringLiteral("DELETE FROM tSalCompay WHERE FecUltDiaMesCierre = ? AND ") + kDeLasCompanias,
                     {fecha(ultimo), true, true}, kSaldos);
    CierreClientes::TerminaConAjuste(dm, t, kClave, dm.Pref.FecUltCierreCompany, anterior);
}

} // namespace CierreCompanias
