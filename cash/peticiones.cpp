/*
 * Decides who may apply or cancel a cash operation and who is the current person at the computer.
 * The decisions never open a question dialog directly: they call the functions held in a
 * Preguntas, which delPrograma fills with the real dialogs and a caller may replace.
 * AutorizaAplicar and MotivoCancelacion share autorizaNivelSupervisor and show their own refusal,
 * so the caller only has to stop. CambiaPersona works on the current person kept in TdmMain, whose
 * level the other two read.
 */
#include "cash/peticiones.h"

#include "core/datamain.h"
#include "shell/acceso.h"
#include "shell/autoriza.h"
#include "shell/calendar.h"
#include "shell/captexto.h"
#include "shell/confirma.h"
#include "shell/desgdivisa.h"
#include "shell/main.h"

namespace Peticiones {

namespace {

// Colours as whole numbers with red in the lowest byte and blue in the highest: 8388608 is
// hexadecimal 800000, half blue and nothing else, hence navy.
constexpr int kBlanco = 16777215;
constexpr int kAmarillo = 65535;
constexpr int kMarino = 8388608;
constexpr int kGris = 12632256;

bool autorizaNivelSupervisor(const Preguntas &p, const QString &motivo, bool pideMotivo, QString &motivoCanc)
{
    // Starts outside the accepted range, so a dialog that answers true without giving a level is
    // still refused. Level 1 passes; level 2 does not, even with a good authorization.
    int nivel = -1;
    return p.autoriza(motivo, pideMotivo, nivel, motivoCanc) && nivel >= 0 && nivel <= 1;
}

} // namespace

void AvisoControl(const QString &texto)
{
    frmConfirma()->MuestraAviso(QStringLiteral("Aviso de Control Interno"), texto, {}, true, false, kBlanco, kMarino,
                                kAmarillo);
}

void Notificacion(const QString &texto)
{
    frmConfirma()->MuestraAviso(QStringLiteral("Notificación"), texto, {}, true, false, kBlanco, kMarino, kGris);
}

Preguntas Preguntas::delPrograma()
{
    Preguntas p;
    p.autoriza = [](const QString &motivo, bool pideMotivo, int &nivel, QString &motivoCanc) {
        // Needed only to satisfy the dialog's signature; what it receives is not passed on to the
        // caller.
        QString autorizo;
        return (new TfrmAutoriza)->PideAutorizacion(nivel, autorizo, motivo, pideMotivo, motivoCanc);
    };
    p.capturaTexto = [](const QString &titulo, const QString &mensaje, const QString &indicacion, QString &texto) {
        return frmCapTexto()->CapturaTexto(texto, titulo, mensaje, indicacion);
    };
    p.desglose = [](double &total, int divisa, double importe, bool nuevo, const QString &tipo,
                    const QString &nombreDivisa) {
        (new TfrmDesgDivisa)->PideDesglose(total, divisa, importe, true, nuevo, tipo, nombreDivisa);
    };
    p.acceso = [](QString &clave, int &nivel, QString &nombre) {
        return (new TfrmAcceso(nullptr))->PideAcceso(clave, nivel, nombre, false);
    };
    p.calendario = [](const QDate &inicial) { return EligeFecha(inicial); };
    return p;
}

bool AutorizaAplicar(TdmMain &dm, const Preguntas &p)
{
    // Levels 0 and 1 are never asked, and nobody is unless AutorESCaj is 1.
    if (dm.NivelEmpActual <= 1 || dm.Pref.AutorESCaj != 1)
        return true;
    QString sinMotivo;
    if (autorizaNivelSupervisor(p, QStringLiteral("Aplicar una Operación."), false, sinMotivo))
        return true;
    AvisoControl(QStringLiteral("El sistema está configurado para requerir\rAutorización para Aplicar este Tipo de "
                                "Operaciones\ra las Personas con Nivel Cajero."));
    return false;
}

std::optional<QString> MotivoCancelacion(TdmMain &dm, const Preguntas &p)
{
    const int nivel = dm.NivelEmpActual;
    // With AutorResCanc = 1, level 0 types the reason, while levels 1 and 2 need authorization.
    // With any other value, level 1 types it too.
    if (nivel > 1 || (nivel == 1 && dm.Pref.AutorResCanc == 1)) {
        QString motivo;
        if (autorizaNivelSupervisor(p, QStringLiteral("Cancelar una Operación."), true, motivo))
            return motivo;
        AvisoControl(nivel == 1 ? QStringLiteral("El sistema está configurado para requerir\rAutorización para "
                                                 "Cancelar Operaciones\ra las Personas con Nivel Responsable.")
                                : QStringLiteral("Las Personas con Nivel Cajero\rrequieren Autorización para "
                                                 "Cancelar Operaciones."));
        return std::nullopt;
    }
    QString motivo;
    if (p.capturaTexto(QStringLiteral("Registrar Motivo"),
                       QStringLiteral("\rEl Motivo de la Cancelación es Obligatorio.\r\rDebe indicarlo para "
                                      "continuar con la misma."),
                       QStringLiteral("Motivo de la Cancelación: "), motivo) &&
        !motivo.trimmed().isEmpty())
        return motivo;
    AvisoControl(QStringLiteral("No indicó el Motivo de la Cancelación\r\rLa Operación continuará Activa."));
    return std::nullopt;
}

bool CambiaPersona(TdmMain &dm, const Preguntas &p, QWidget *ventana)
{
    // Copied before anything changes, so that a failed login can put the same person back.
    const QString clave = dm.ClaveEmpActual, nombre = dm.NombreEmpActual;
    const int nivel = dm.NivelEmpActual;
    // The computer's row is withdrawn under the old person, so it has to happen before the fields
    // change. From here on the method must reach the last RegistraComputadora, or the computer
    // would be left without its row.
    dm.RegistraComputadora(true, false);
    QString nuevaClave, nuevoNombre;
    int nuevoNivel = -1;
    const bool entro = p.acceso(nuevaClave, nuevoNivel, nuevoNombre);
    if (entro) {
        dm.ClaveEmpActual = nuevaClave;
        dm.NivelEmpActual = nuevoNivel;
        dm.NombreEmpActual = nuevoNombre;
        dm.AplicaNivelAcceso(ventana, nuevoNivel);
    } else {
        dm.ClaveEmpActual = clave;
        dm.NivelEmpActual = nivel;
        dm.NombreEmpActual = nombre;
    }
    if (TfrmMain *principal = frmMain())
        principal->MuestraUsuario();
    // Comes after both branches because the row is written for whoever is current by then, the new
    // person or the restored one.
    dm.RegistraComputadora(false, true);
    return entro;
}

} // namespace Peticiones
