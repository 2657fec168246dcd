/*
 * Undoes a day close inside one transaction and then brings the data module in line. Processed
 * parts return from tProces to tMovtos, the day's rows in tUtils and tBalance go, the rows the
 * close wrote for the next working day are deleted and the processed marks are cleared, after
 * which the company's two close dates step back. When a history record exists it names the exact
 * rows and dates; otherwise the rows are found by what they hold and the older date is estimated
 * from the calendar. The dates in memory change only after the commit, so a rollback leaves them
 * as they were.
 */
#include "dayclose/reversion.h"

#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/fieldtype.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"
#include "dayclose/cierredia.h"
#include "dayclose/historialcierre.h"
#include "dayclose/posicionsql.h"

#include <QSqlQuery>
#include <cmath>

namespace ReversionCierre {

namespace {

QVariant v(const QVariant &valor)
{
    return db::toStorageUntyped(valor);
}

// Goes to the nearest whole number because 0.29 * 100 is slightly under 29 in a double, and a
// plain cast would give 28.
qint64 centavos(double cantidad)
{
    return std::llround(DataMain::Redondea(2, cantidad) * 100.0);
}

// Step 3: every part the close processed goes back to its open row, or comes back as the row.
void regresaProcesados(TdmMain &dm, const QDate &dia, const std::function<void(const QString &)> &espera)
{
    const db::Database db = dm.dbMain();
    // Taken from the schema so that the INSERT below lists the same columns in the same order on
    // both sides; tProces must therefore carry the columns of tMovtos under the same names.
    QStringList columnas;
    for (const db::ColumnDef &c : esquema::tabla(db::names::Main, QStringLiteral("tMovtos")).columns)
        columnas << c.name;
    struct Parte
    {
        QString tipo;
        int folio;
        double cantidad, abierta;
    };
    QList<Parte> aSumar;
    // The close date leads the search (FechaProcesoKey): "+ 0" keeps the company's part of the
    // primary key from being taken instead, which would read every processed row of the company.
    // The open row of the same operation comes along, found by its key.
    db.forEach(
        QStringLiteral("SELECT p.Tipo, p.Folio, p.Cantidad, m.Cantidad FROM tProces p LEFT JOIN tMovtos m ON m.NumEmp "
                       "= ? AND m.Tipo = p.Tipo AND m.Folio = p.Folio WHERE p.FechaProceso = ? AND p.NumEmp + 0 = ? "
                       "ORDER BY p.Tipo, p.Folio"),
        {dm.EmpresaActiva, v(dia), dm.EmpresaActiva},
        [&](const QSqlQuery &q) {
            const QString tipo = q.value(0).toString();
            const int folio = q.value(1).toInt();
            if (espera)
                espera(QStringLiteral("Operación T:") + tipo + QStringLiteral(", F:") + QString::number(folio) +
                       QStringLiteral("..."));
            // Collected before the INSERT, while a null still marks a part without an open row.
            // Read afterwards, a part of 40 just inserted would look open and be added again,
            // giving 80.
            if (!q.value(3).isNull())
                aSumar.append({tipo, folio, q.value(2).toDouble(), q.value(3).toDouble()});
        },
        QStringLiteral("tProces"));
    // The parts whose row is gone come back as the row, in one statement.
    QStringList sel;
    for (const QString &c : columnas)
        sel << (c == QLatin1String("NumEmp") ? QStringLiteral("CAST(? AS INTEGER)") : QStringLiteral("p.") + c);
    db.exec(QStringLiteral("INSERT INTO tMovtos (%1) SELECT %2 FROM tProces p WHERE p.FechaProceso = ? AND p.NumEmp "
                           "+ 0 = ? AND NOT EXISTS (SELECT 1 FROM tMovtos m WHERE m.NumEmp = ? AND m.Tipo = p.Tipo AND "
                           "m.Folio = p.Folio)")
                .arg(columnas.join(QStringLiteral(", ")), sel.join(QStringLiteral(", "))),
            {dm.EmpresaActiva, v(dia), dm.EmpresaActiva, dm.EmpresaActiva}, QStringLiteral("tMovtos"));
    // A close that left 60 open and moved 40 gives 6000 + 4000 = 10000 cents, hence 100. In
    // doubles 0.1 + 0.2 is not exactly 0.3, while 10 + 20 cents is 30.
    for (const Parte &p : aSumar) {
        // Added in whole cents, as the close split it, so the row gets back the very quantity it had.
        const qint64 suma = centavos(p.abierta) + centavos(p.cantidad);
        db.exec(QStringLiteral("UPDATE tMovtos SET Cantidad = ? WHERE NumEmp = ? AND Tipo = ? AND Folio = ?"),
                {double(suma) / 100.0, dm.EmpresaActiva, p.tipo, p.folio}, QStringLiteral("tMovtos"));
    }
    // Deleted last, since the INSERT still reads these rows.
    db.exec(QStringLiteral("DELETE FROM tProces WHERE FechaProceso = ? AND NumEmp + 0 = ?"), {v(dia), dm.EmpresaActiva},
            QStringLiteral("tProces"));
}

void borraFolios(const db::Database &db, const QString &tabla, const QString &tipo, int empresa,
                 const QList<int> &folios)
{
    QVariantList claves;
    for (const int folio : folios)
        claves << folio;
    // Here arg fills only %1; %2 is left in the text for inBatches, which receives the folios
    // separately.
    db::inBatches(db, QStringLiteral("DELETE FROM %1 WHERE NumEmp = ? AND Tipo = ? AND Folio IN (%2)").arg(tabla),
                  {empresa, tipo}, claves, tabla);
}

// Steps 8 to 10: the processed marks of the close cleared, its date emptied as before it.
void desmarca(const db::Database &db, int empresa, const QDate &dia, const std::function<void(const QString &)> &espera)
{
    const std::pair<const char *, const char *> tablas[] = {
        {"tCheqCambio", "Mostrando Operaciones de Cambio de Cheques..."},
        {"tDenomCambio", "Mostrando Operaciones de Cambio de Denominación..."},
        {"tFacturas", "Mostrando Comprobantes..."}};
    for (const auto &[nombre, texto] : tablas) {
        const QString tabla = QString::fromLatin1(nombre);
        if (espera)
            espera(QString::fromUtf8(texto));
        db.exec(QStringLiteral("UPDATE %1 SET Procesado = ?, FechaProceso = NULL WHERE NumEmp = ? AND Procesado = ? "
                               "AND FechaProceso = ?")
                    .arg(tabla),
                {v(false), empresa, v(true), v(dia)}, tabla);
    }
}

// The close before the last one as the calendar suggests it, for a close without history.
QDate antCierreEstimado(TdmMain &dm, const QDate &antCierre)
{
    if (!antCierre.isValid())
        return {};
    // With antCierre on the 10th the guess is the 9th; when the check returns true and gives the
    // 7th as anterior, the 7th is taken. A result before FechaIniOps, or any result while
    // FechaIniOps is not valid, becomes an empty date.
    QDate d = antCierre.addDays(-1);
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, d, siguiente, descripcion) && anterior.isValid())
        d = anterior;
    return dm.FechaIniOps.isValid() && d >= dm.FechaIniOps ? d : QDate();
}

} // namespace

bool HayOperaciones(TdmMain &dm, const QDate &dia)
{
    return dm.dbMain()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM tProces WHERE FechaProceso = ? AND NumEmp + 0 = ?"),
                       {v(dia), dm.EmpresaActiva}, QStringLiteral("tProces"))
               .toLongLong() > 0;
}

void Revierte(TdmMain &dm, const QDate &dia, const Avance &avance)
{
    const auto espera = avance.espera;
    const db::Database db = dm.dbMain();
    const int empresa = dm.EmpresaActiva;
    QDate ult, ant;
    {
        db::Transaction tx(db);
        // Read while the record is still there, as Borra removes it further down. Its presence
        // decides, for the whole reversal, between recorded rows and dates and searched or
        // estimated ones.
        const std::optional<HistorialCierre::Registro> historia = HistorialCierre::Lee(dm, dia);
        regresaProcesados(dm, dia, espera);
        db.exec(QStringLiteral("DELETE FROM tUtils WHERE NumEmp = ? AND FechaBalance = ?"), {empresa, v(dia)},
                QStringLiteral("tUtils"));
        db.exec(QStringLiteral("DELETE FROM tBalance WHERE NumEmp = ? AND FechaBalance = ?"), {empresa, v(dia)},
                QStringLiteral("tBalance"));
        const QDate siguiente = historia ? historia->siguiente : CierreDelDia::SiguienteLaboral(dm, dia);

        if (espera)
            espera(QStringLiteral("Actualizando Traspasos y Retiros..."));
        if (historia) {
            // Exactly the rows this close wrote: a general withdrawal or another system row of
            // the next day stays.
            borraFolios(db, QStringLiteral("tMovtos"), QStringLiteral("I"), empresa, historia->filas.entradas);
            borraFolios(db, QStringLiteral("tDotsRets"), QStringLiteral("D"), empresa, historia->filas.traspasos);
        } else {
            // Without history the rows are recognised by what they hold: system entries of the
            // next working day with currency 0 and one of the two descriptions, whose leading
            // blank is part of the match.
            db.exec(QStringLiteral("DELETE FROM tMovtos WHERE NumEmp = ? AND Tipo = ? AND Fecha = ? AND NumeroDivisa "
                                   "= 0 AND Concepto IN (?, ?) AND Sistema = ?"),
                    {empresa, QStringLiteral("I"), v(siguiente), QStringLiteral(" Capital Inicial"),
                     QStringLiteral(" Ganancia Neta Inicial"), v(true)},
                    QStringLiteral("tMovtos"));
            db.exec(QStringLiteral("DELETE FROM tDotsRets WHERE NumEmp = ? AND Fecha = ? AND Sistema = ?"),
                    {empresa, v(siguiente), v(true)}, QStringLiteral("tDotsRets"));
        }
        // Rows of both days are reopened whatever process date they carry, once the rows written
        // by the close are gone.
        db.exec(QStringLiteral("UPDATE tDotsRets SET Procesado = ?, FechaProceso = NULL WHERE NumEmp = ? AND "
                               "(Fecha = ? OR Fecha = ?)"),
                {v(false), empresa, v(dia), v(siguiente)}, QStringLiteral("tDotsRets"));
        desmarca(db, empresa, dia, espera);
        PosicionSQL::BorraPosicionLocal(dm, dia);

        if (historia) {
            ult = historia->ultCierre;
            ant = historia->antCierre;
            HistorialCierre::Borra(dm, dia);
        } else {
            // The previous close becomes the last one and the one before it is estimated: with
            // closes on the 9th and 10th, reverting the 10th leaves the 9th as last and the 8th as
            // the guess, if that was a working day.
            ult = dm.FechaAntCierre;
            ant = antCierreEstimado(dm, dm.FechaAntCierre);
        }
        // An invalid date is written as null, so a company whose only close is reverted is left
        // with none.
        db.exec(QStringLiteral("UPDATE tEmpresa SET UltCierre = ?, AntCierre = ? WHERE NumEmp = ?"),
                {ult.isValid() ? v(ult) : QVariant(), ant.isValid() ? v(ant) : QVariant(), empresa},
                QStringLiteral("tEmpresa"));
        tx.commit();
    }
    dm.FechaUltCierre = ult;
    dm.FechaAntCierre = ant;
    // The reverted day becomes the working date again; when no earlier close is left, work
    // restarts at FechaIniOps.
    dm.FechaTrabajo = ult.isValid() ? dia : dm.FechaIniOps;
    dm.ActualizaTipoCambioOficial();
    PosicionSQL::BorraPosicion(dm, dia);
    dm.GrabaNumPoliza();
    dm.CargaFolios();
}

} // namespace ReversionCierre
