/*
 * Keeps one history row per company and closed day in tHistCierre. FilasSistema lists the system
 * rows present for the next working day; the caller takes that list before the close writes and
 * hands it to Graba, which lists them again and stores only the difference. Lee turns the row back
 * into dates and folio lists.
 */
#include "dayclose/historialcierre.h"

#include "core/datamain.h"
#include "core/db/fieldtype.h"

#include <QSqlQuery>
#include <algorithm>

namespace HistorialCierre {

namespace {

const QString kHist = QStringLiteral("tHistCierre");

QVariant v(const QVariant &valor)
{
    return db::toStorageUntyped(valor);
}

// An invalid date is bound as NULL, which covers a company with no earlier close.
QVariant fecha(const QDate &d)
{
    return d.isValid() ? v(d) : QVariant();
}

QString texto(const QList<int> &folios)
{
    QStringList t;
    for (const int f : folios)
        t << QString::number(f);
    return t.join(u',');
}

// Reads back what texto writes: "101,102" gives 101 and 102. An empty text gives an empty list,
// since empty parts are skipped.
QList<int> lista(const QString &texto)
{
    QList<int> r;
    for (const QString &f : texto.split(u',', Qt::SkipEmptyParts))
        r << f.trimmed().toInt();
    return r;
}

// With 5, 6, 7 now and 5 before, the result is 6 and 7, in the order of `ahora`.
QList<int> nuevas(const QList<int> &ahora, const QList<int> &antes)
{
    QList<int> r;
    for (const int f : ahora)
        if (!antes.contains(f))
            r << f;
    return r;
}

} // namespace

Filas FilasSistema(TdmMain &dm, const QDate &siguiente)
{
    const db::Database db = dm.dbMain();
    Filas f;
    db.forEach(
        QStringLiteral("SELECT Folio FROM tDotsRets WHERE NumEmp = ? AND Tipo = ? AND Fecha = ? AND "
                       "Sistema = ? ORDER BY Folio"),
        {dm.EmpresaActiva, QStringLiteral("D"), v(siguiente), v(true)},
        [&](const QSqlQuery &q) { f.traspasos << q.value(0).toInt(); }, QStringLiteral("tDotsRets"));
    // The leading space is part of the stored Concepto; without it the rows would not match.
    db.forEach(
        QStringLiteral("SELECT Folio FROM tMovtos WHERE NumEmp = ? AND Tipo = ? AND Fecha = ? AND "
                       "NumeroDivisa = 0 AND Sistema = ? AND Concepto IN (?, ?) ORDER BY Folio"),
        {dm.EmpresaActiva, QStringLiteral("I"), v(siguiente), v(true), QStringLiteral(" Capital Inicial"),
         QStringLiteral(" Ganancia Neta Inicial")},
        [&](const QSqlQuery &q) { f.entradas << q.value(0).toInt(); }, QStringLiteral("tMovtos"));
    return f;
}

void Graba(TdmMain &dm, const QDate &dia, const QDate &ultCierre, const QDate &antCierre, const QDate &siguiente,
           const Filas &antes)
{
    const Filas ahora = FilasSistema(dm, siguiente);
    // Deleting first lets a day that is closed again replace its row instead of leaving two.
    Borra(dm, dia);
    dm.dbMain().exec(QStringLiteral("INSERT INTO tHistCierre (NumEmp, FechaCierre, UltCierreAnt, AntCierreAnt, "
                                    "FechaSiguiente, FoliosTraspasos, FoliosEntradas) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {dm.EmpresaActiva, v(dia), fecha(ultCierre), fecha(antCierre), v(siguiente),
                      texto(nuevas(ahora.traspasos, antes.traspasos)), texto(nuevas(ahora.entradas, antes.entradas))},
                     kHist);
}

std::optional<Registro> Lee(TdmMain &dm, const QDate &dia)
{
    // Stays empty when the day has no row, which the caller must tell apart from a row with empty
    // folio lists.
    std::optional<Registro> r;
    dm.dbMain().forEach(
        QStringLiteral("SELECT UltCierreAnt, AntCierreAnt, FechaSiguiente, FoliosTraspasos, FoliosEntradas FROM "
                       "tHistCierre WHERE NumEmp = ? AND FechaCierre = ?"),
        {dm.EmpresaActiva, v(dia)},
        [&](const QSqlQuery &q) {
            Registro g;
            g.ultCierre = db::fromStorage(db::FieldType::Date, q.value(0)).toDate();
            g.antCierre = db::fromStorage(db::FieldType::Date, q.value(1)).toDate();
            g.siguiente = db::fromStorage(db::FieldType::Date, q.value(2)).toDate();
            g.filas.traspasos = lista(q.value(3).toString());
            g.filas.entradas = lista(q.value(4).toString());
            r = g;
        },
        kHist);
    return r;
}

// Does nothing when the day has no row, so Graba can call it for a first close too.
void Borra(TdmMain &dm, const QDate &dia)
{
    dm.dbMain().exec(QStringLiteral("DELETE FROM tHistCierre WHERE NumEmp = ? AND FechaCierre = ?"),
                     {dm.EmpresaActiva, v(dia)}, kHist);
}

} // namespace HistorialCierre
