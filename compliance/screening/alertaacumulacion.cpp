/*
 * Keeps one current accumulation alert per customer and period by marking rows of tRelevan instead
 * of deleting them. Registering marks the current ones as superseded and inserts the new one;
 * reactivating clears the mark on the latest superseded one. Both derive the period from the same
 * preferences and share one condition, whose parameters must follow its order.
 */
#include "compliance/screening/alertaacumulacion.h"

#include "compliance/lists/relevan.h"
#include "compliance/screening/avisosoficial.h"
#include "core/datamain.h"
#include "core/db/transaction.h"

namespace AlertaAcumulacion {

namespace {
const QString kRelevan = QStringLiteral("tRelevan");
// The customer's accumulation alerts of a period.
const QString kDelPeriodo = QStringLiteral("ClaveCliente = ? AND TipoRelev = ? AND SubTipoRelev = ? AND Fecha >= ? "
                                           "AND Fecha <= ? AND EliminXAnt = ?");
} // namespace

void PeriodoAcumulacion(const TdmMain &dm, const QDate &fecha, QDate &desde, QDate &hasta)
{
    hasta = fecha;
    if (dm.Pref.OpsInuMes == 1)
        desde = QDate(fecha.year(), fecha.month(), 1);
    else if (dm.Pref.DiasOpsInu > 1)
        desde = fecha.addDays(-dm.Pref.DiasOpsInu);
    else
        desde = fecha;
}

int RegistraAlertaAcumulacion(TdmMain &dm, const QString &claveCliente, const QString &tipo, int folio,
                              const QDate &fecha, const QTime &hora, double cotizOficial, double cantidad,
                              const QString &observaciones, const QString &tipoOperacion, const QDate &fechaDetec,
                              const QString &opsRelInu)
{
    QDate desde, hasta;
    PeriodoAcumulacion(dm, fecha, desde, hasta);
    Relevan::TRCT_Relevan r = Relevan::DeOperacion(dm, tipo, folio, fecha, hora, 1, cantidad);
    r.TipCambOfic = cotizOficial;
    r.ClaveCliente = claveCliente;
    r.Observaciones = observaciones;
    r.TipoRelev = QStringLiteral("I");
    r.SubTipoRelev = 1;
    r.TipoOperacion = tipoOperacion;
    r.FechaDetec = fechaDetec;
    r.OpsRelInu = opsRelInu;

    const db::Database bd = dm.dbMain();
    // Superseding the earlier alerts and appending the new one stand or fall together.
    db::Transaction t(bd, db::Transaction::Nesting::Join);
    // Runs before the insert, since the new row could match the same condition and be superseded
    // too. The reason of the superseded alerts is erased.
    bd.exec(QStringLiteral("UPDATE tRelevan SET EliminXAnt = ?, Motivo = NULL WHERE ") + kDelPeriodo,
            {true, claveCliente, QStringLiteral("I"), 1, desde, hasta, false}, kRelevan);
    const int numero = Relevan::InsertaRelevan(dm, r);
    t.commit();
    // Inside a caller's transaction the row could still be rolled back, so mailing is left to the
    // caller.
    if (t.ownsTransaction())
        AvisosOficial::EnviaAvisoAlerta(dm, AvisosOficial::kAsuntoDeteccion, numero, QString(), claveCliente);
    return numero;
}

void ReactivaAlertaAcumulacion(TdmMain &dm, const QString &claveCliente, const QDate &fecha)
{
    QDate desde, hasta;
    PeriodoAcumulacion(dm, fecha, desde, hasta);
    const db::Database bd = dm.dbMain();
    const QVariant ultima = bd.scalar(QStringLiteral("SELECT MAX(NoRelevan) FROM tRelevan WHERE ") + kDelPeriodo,
                                      {claveCliente, QStringLiteral("I"), 1, desde, hasta, true}, kRelevan);
    // MAX gives null when nothing matches, and then nothing changes. With 10 and 11 superseded,
    // only 11 returns, without its erased reason.
    if (!ultima.isNull())
        bd.exec(QStringLiteral("UPDATE tRelevan SET EliminXAnt = ? WHERE NoRelevan = ?"), {false, ultima}, kRelevan);
}

} // namespace AlertaAcumulacion
