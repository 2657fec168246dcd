#pragma once
// What the compliance officer is told: the mails of a recorded alert and of an authorized
// operation (sent after the commit, through the program's mail window), and the start-up
// reminders of alerts waiting for a ruling or a report and of files about to expire.

#include <QDate>
#include <QString>

class TdmMain;

namespace AvisosOficial {

// The subject every caller gives the notice of an alert.
inline const QString kAsuntoDeteccion = QStringLiteral("Tavrin - Deteccion Operacion.");

// The officer's address of the active company (tEmpresa.eMailOficial), or empty. Throws
// db::DbError.
QString CorreoOficial(TdmMain &dm);

// Mails the alert `noRelevan` to the officer (tEmpresa.eMailOficial). False, and nothing
// sent, when the mail settings or the officer's address are missing or the alert is not
// there. `nombreCliente` empty: the customer's name from the file. Throws db::DbError.
bool EnviaAvisoAlerta(TdmMain &dm, const QString &asunto, int noRelevan, const QString &nombreCliente,
                      const QString &claveCliente);
// Mails the officer that `autorizo` authorized the purchase ("C") or sale. Throws db::DbError.
void EnviaAvisoAutorizacion(TdmMain &dm, const QString &tipo, double cantidad, const QString &divisa,
                            const QString &claveCliente, const QString &nombreCliente, const QString &autorizo);

// True while a report counted from `desde` is within its `dias` working days on `hoy`: the
// days after `desde` up to `desde` + `dias` add 2 when a Saturday is among them, otherwise
// one per Sunday.
bool DentroDePlazo(const QDate &desde, int dias, const QDate &hoy);

// The start-up reminders (run when AvisAlert, respectively AvisExpe, is 1). Database errors
// are shown and end the reminders.
void AvisaAlertasPendientes(TdmMain &dm, const QDate &hoy = QDate::currentDate());
void AvisaVencimientos(TdmMain &dm, const QDate &hoy = QDate::currentDate());

// The coloured notices of these checks, one "&Aceptar": "Aviso de Control Interno" under a
// yellow title, "Notificación" under a grey one, navy text on white.
void MuestraAvisoControl(const QString &texto);
void MuestraNotificacion(const QString &texto);

} // namespace AvisosOficial
