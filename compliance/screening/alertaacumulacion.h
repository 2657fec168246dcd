#pragma once
// The accumulation alert: an unusual-operation row (kind "I", rule 1, raised by the system)
// of which only the newest per customer and accumulation period is current; the earlier
// ones are superseded (EliminXAnt) and come back when the newer one's operation is cancelled.

#include <QDate>
#include <QString>
#include <QTime>

class TdmMain;

namespace AlertaAcumulacion {

// The accumulation period of `fecha` (OpsInuMes, DiasOpsInu): from the first of its month,
// or from `fecha` minus DiasOpsInu days, or the day alone; always up to `fecha`.
void PeriodoAcumulacion(const TdmMain &dm, const QDate &fecha, QDate &desde, QDate &hasta);

// Supersedes the customer's current accumulation alerts of the period and appends the new
// one, in one transaction; then mails the officer (joined to a caller's transaction, the
// caller mails with AvisosOficial::EnviaAvisoAlerta after its commit). Returns the new alert's number; throws
// db::DbError (and nothing is written).
int RegistraAlertaAcumulacion(TdmMain &dm, const QString &claveCliente, const QString &tipo, int folio,
                              const QDate &fecha, const QTime &hora, double cotizOficial, double cantidad,
                              const QString &observaciones, const QString &tipoOperacion, const QDate &fechaDetec,
                              const QString &opsRelInu);

// The last superseded accumulation alert of the customer in the period of `fecha` is current
// again. Throws db::DbError.
void ReactivaAlertaAcumulacion(TdmMain &dm, const QString &claveCliente, const QDate &fecha);

} // namespace AlertaAcumulacion
