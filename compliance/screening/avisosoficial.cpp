/*
 * Mails the compliance officer and shows the reminder notices. The two mail functions follow one
 * path: check the mail settings, read the officer's address, build the text and hand it to the
 * mail service; a missing setting or address ends them without a message. The reminders first ask
 * whether a matching row exists and only then show a notice. Report deadlines are decided by
 * DentroDePlazo, after a wider date filter in SQL. The mail functions let database errors reach
 * the caller, while the reminders catch and show them.
 */
#include "compliance/screening/avisosoficial.h"

#include "compliance/lists/relevan.h"
#include "core/correo.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "shell/confirma.h"

#include <QDateTime>

namespace AvisosOficial {

namespace {

constexpr int kBlanco = 16777215;
constexpr int kMarino = 8388608;
constexpr int kAmarillo = 65535;
constexpr int kGris = 12632256;

const QString kRelevan = QStringLiteral("tRelevan");

QString fechaTexto(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Stays empty when the customer has no row; EnviaAvisoAlerta then mails the key with no name
// beside it.
QString nombreDeCliente(TdmMain &dm, const QString &claveCliente)
{
    QString nombre;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente WHERE NumEmp = ? AND "
                       "ClaveCliente = ?"),
        {dm.EmpresaActiva, claveCliente},
        [&](const QSqlQuery &q) {
            nombre = TdmMain::UneNombreCompleto(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        },
        QStringLiteral("tCliente"));
    return nombre;
}

// `tabla` and `condicion` become part of the SQL text, so they must be constants of the code. What
// varies goes in `valores`, in the order of the question marks.
bool hayFilas(TdmMain &dm, const QString &tabla, const QString &condicion, const QVariantList &valores)
{
    bool hay = false;
    dm.dbMain().forEach(
        QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(tabla, condicion), valores,
        [&](const QSqlQuery &) { hay = true; }, tabla);
    return hay;
}

// Whether some row of the selection is still within its report deadline counted from its
// date column (read as `Fecha` when empty).
bool algunoEnPlazo(TdmMain &dm, const QString &columnaDesde, const QString &condicion, const QVariantList &valores,
                   int dias, const QDate &hoy)
{
    // SQL narrows the rows with a plain date limit and DentroDePlazo decides on each, since the
    // weekend rule is not written in SQL. The limit's question mark comes last, so its date goes
    // after `valores`.
    bool hay = false;
    // With `dias` 3 the limit is 3 + 0 + 3 = 6 days back, while the longest deadline is 3 + 2 = 5,
    // so the filter drops no row that is still in time.
    dm.dbMain().forEach(
        QStringLiteral("SELECT COALESCE(%1, Fecha) FROM tRelevan WHERE %2 AND COALESCE(%1, Fecha) >= ?")
            .arg(columnaDesde, condicion),
        // No deadline reaches further back than the days plus a week's worth of Sundays plus two.
        valores + QVariantList{hoy.addDays(-(dias + dias / 7 + 3))},
        [&](const QSqlQuery &q) {
            if (!hay)
                hay = DentroDePlazo(db::fromStorage(db::FieldType::Date, q.value(0)).toDate(), dias, hoy);
        },
        kRelevan);
    return hay;
}

} // namespace

QString CorreoOficial(TdmMain &dm)
{
    // Trimmed, so an address made of blanks counts as missing for both mails.
    return dm.dbMain()
        .scalar(QStringLiteral("SELECT eMailOficial FROM tEmpresa WHERE NumEmp = ?"), {dm.EmpresaActiva},
                QStringLiteral("tEmpresa"))
        .toString()
        .trimmed();
}

void MuestraAvisoControl(const QString &texto)
{
    frmConfirma()->MuestraAviso(QStringLiteral("Aviso de Control Interno"), texto, QString(), true, false, kBlanco,
                                kMarino, kAmarillo);
}

void MuestraNotificacion(const QString &texto)
{
    frmConfirma()->MuestraAviso(QStringLiteral("Notificación"), texto, QString(), true, false, kBlanco, kMarino, kGris);
}

bool EnviaAvisoAlerta(TdmMain &dm, const QString &asunto, int noRelevan, const QString &nombreCliente,
                      const QString &claveCliente)
{
    DataMain::EnvioCorreo *envio = DataMain::envioCorreo();
    if (!envio || !envio->configurado())
        return false;
    const QString oficial = CorreoOficial(dm);
    if (oficial.isEmpty())
        return false;
    const std::optional<Relevan::TRCT_Relevan> alerta = Relevan::LeeRelevan(dm.dbMain(), noRelevan);
    if (!alerta)
        return false;
    const QString nombre = nombreCliente.isEmpty() ? nombreDeCliente(dm, claveCliente) : nombreCliente;
    const QString encabezado =
        alerta->TipoRelev != QLatin1String("I") ? QStringLiteral("Se Reportó una Posible Operación Preocupante")
        : alerta->Reportada                     ? QStringLiteral("Se Registro directamente una Operación Inusual")
                            : QStringLiteral("Se Recibió y Autorizó una Alerta de Posible Operación Inusual");
    DataMain::Correo correo;
    correo.titulo = QStringLiteral("Enviando Mail a O.C. con Aviso de Operación.");
    correo.destinatario = oficial;
    correo.asunto = asunto;
    // The last line carries dm.ClaveEmpActual at the time of sending, not a value read from the
    // alert.
    correo.cuerpo = QStringList{
        encabezado,
        QStringLiteral("No. de Sucursal: %1").arg(dm.EmpresaActiva),
        QString(),
        QStringLiteral("Usuario: (") + claveCliente + QStringLiteral(") ") + nombre,
        QString(),
        alerta->Observaciones,
        QString(),
        QStringLiteral("Fecha: ") + fechaTexto(alerta->Fecha) + QStringLiteral(", Hora: ") +
            alerta->Hora.toString(QStringLiteral("HH:mm:ss")),
        QString(),
        QStringLiteral("Registrada por: ") + dm.ClaveEmpActual,
    };
    envio->envia(correo); // the mail window shows its own failures
    // True means the mail was handed over, not that it arrived.
    return true;
}

// `nombreCliente` is used as given: unlike in EnviaAvisoAlerta, an empty one is not looked up.
void EnviaAvisoAutorizacion(TdmMain &dm, const QString &tipo, double cantidad, const QString &divisa,
                            const QString &claveCliente, const QString &nombreCliente, const QString &autorizo)
{
    DataMain::EnvioCorreo *envio = DataMain::envioCorreo();
    if (!envio || !envio->configurado())
        return;
    const QString oficial = CorreoOficial(dm);
    if (oficial.isEmpty())
        return;
    // One reading of the clock gives both date and time, so midnight cannot fall between them. It
    // is the moment of the mail, not one passed in by the caller.
    const QDateTime ahora = QDateTime::currentDateTime();
    DataMain::Correo correo;
    correo.titulo = QStringLiteral("Enviando Mail con Aviso de Autorización.");
    correo.destinatario = oficial;
    correo.asunto = QStringLiteral("Se Autorizó una Operación");
    // Any `tipo` other than C reads as a sale. Fifteen significant digits keep 1234567.89 whole;
    // the default six would give 1.23457e+06.
    correo.cuerpo = QStringList{
        QStringLiteral("Se Autorizó una Operación;"),
        QStringLiteral("Sucursal: %1;").arg(dm.EmpresaActiva),
        QStringLiteral(";"),
        (tipo == QLatin1String("C") ? QStringLiteral("Compra de: ") : QStringLiteral("Venta de: ")) +
            QString::number(cantidad, 'g', 15) + QLatin1Char(' ') + divisa,
        QStringLiteral("Usuario: (") + claveCliente + QStringLiteral(") ") + nombreCliente,
        QString(),
        QStringLiteral("Fecha: ") + fechaTexto(ahora.date()) + QStringLiteral(", Hora: ") +
            ahora.time().toString(QStringLiteral("HH:mm:ss")),
        QString(),
        QStringLiteral("Autorizó: ") + autorizo,
    };
    envio->envia(correo);
}

bool DentroDePlazo(const QDate &desde, int dias, const QDate &hoy)
{
    // From a Thursday with `dias` 3 the days are Friday, Saturday and Sunday: the Saturday adds 2
    // and the last day is Tuesday. From a Saturday they are Sunday, Monday and Tuesday: the Sunday
    // adds 1 and the last day is Wednesday.
    int sabados = 0, domingos = 0;
    for (int i = 1; i <= dias; ++i) {
        const int dia = desde.addDays(i).dayOfWeek();
        sabados += dia == Qt::Saturday;
        domingos += dia == Qt::Sunday;
    }
    // The 2 is added once however many Saturdays there are: 14 days hold two and the extra is
    // still 2. The last day itself is in time.
    const int extra = sabados >= 1 ? 2 : domingos;
    return hoy <= desde.addDays(dias + extra);
}

void AvisaAlertasPendientes(TdmMain &dm, const QDate &hoy)
{
    // One try covers the three checks, so a failed query also skips those after it.
    try {
        const QString inusual = QStringLiteral("TipoRelev = ? AND EliminXAnt = ?");
        const QVariantList valores{QStringLiteral("I"), false};
        // This window is DiaPInu plain calendar days, with no weekend allowance. The values follow
        // the question marks: TipoRelev, EliminXAnt, Motivo, date.
        if (hayFilas(dm, kRelevan,
                     inusual + QStringLiteral(" AND (FecDict IS NULL OR Motivo IS NULL OR Motivo = ?) AND "
                                              "COALESCE(FechaDetec, Fecha) >= ?"),
                     valores + QVariantList{QString(QLatin1String("")), hoy.addDays(-dm.Pref.DiaPInu)}))
            MuestraAvisoControl(QStringLiteral("Existen alertas de Posibles Operaciones Inusuales sin dictaminar "));
        // Here the deadline runs from the ruling date, FecDict. A row past its deadline no longer
        // brings up the reminder.
        if (algunoEnPlazo(dm, QStringLiteral("FecDict"),
                          inusual + QStringLiteral(" AND Reportada = ? AND FecReporte IS NULL AND FecDict IS NOT NULL"),
                          valores + QVariantList{true}, dm.Pref.DiaRInu, hoy))
            MuestraAvisoControl(
                QStringLiteral("Existen alertas de Operaciones Dictaminadas como Inusuales sin reportar."));
        // Type P is not asked for a ruling: its deadline starts at FechaDetec, or at Fecha when
        // that is null.
        if (algunoEnPlazo(dm, QStringLiteral("FechaDetec"),
                          QStringLiteral("TipoRelev = ? AND EliminXAnt = ? AND Reportada = ? AND FecReporte IS NULL"),
                          {QStringLiteral("P"), false, false}, dm.Pref.DiaRPre, hoy))
            MuestraAvisoControl(QStringLiteral("Existen alertas de Operaciones Internas Preocupantes sin reportar."));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kRelevan);
    }
}

void AvisaVencimientos(TdmMain &dm, const QDate &hoy)
{
    const QString clientes = QStringLiteral("tCliente");
    // With VencExp 30 the second check takes files last updated 365 to 335 days ago, those with 0
    // to 30 days left of their year.
    try {
        // && asks the question only when a row was found, and the report opens only on "Sí". Both
        // ends of the range count; a document that expired yesterday is outside it.
        if (hayFilas(dm, clientes, QStringLiteral("FecVencId >= ? AND FecVencId <= ?"),
                     {hoy, hoy.addDays(dm.Pref.VencIdent)}) &&
            frmConfirma()->MuestraAviso(QStringLiteral("Aviso de Control Interno"),
                                        QStringLiteral("Existen Identificaciones con Fecha Próxima a Vencer"),
                                        QStringLiteral("¿Desea ver el reporte de Identificaciones por vencer?"), false,
                                        true, kBlanco, kMarino, kAmarillo))
            dm.MuestraReporteIdentificaciones();
        // A file lasts a year from its last update.
        if (hayFilas(dm, clientes, QStringLiteral("FecActExp >= ? AND FecActExp <= ?"),
                     {hoy.addDays(-365), hoy.addDays(dm.Pref.VencExp - 365)}))
            MuestraAvisoControl(QStringLiteral("Existen Expedientes con Fecha Próxima a Vencer"));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, clientes);
    }
}

} // namespace AvisosOficial
