#pragma once
// What the cash windows ask of a person besides plain messages: the coloured notices, the
// supervisor's authorization, the cancellation reason and the denomination breakdown. Each
// question is a replaceable function, so the windows run headless under tests; the defaults
// open the program's own dialogs.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TdmMain;

namespace Peticiones {

// The yellow-titled "Aviso de Control Interno", navy text on white.
void AvisoControl(const QString &texto);
// The grey-titled "Notificación".
void Notificacion(const QString &texto);

struct Preguntas
{
    // TfrmAutoriza.PideAutorizacion: true and the authorizer's level (and the reason when
    // `pideMotivo`) when it was given.
    std::function<bool(const QString &motivo, bool pideMotivo, int &nivel, QString &motivoCanc)> autoriza;
    // TfrmCapTexto.CapturaTexto with the texts given: true and the text when one was accepted.
    std::function<bool(const QString &titulo, const QString &mensaje, const QString &indicacion, QString &texto)>
        capturaTexto;
    // TfrmDesgDivisa.PideDesglose for what the window receives: the counted total (0 when
    // cancelled, `total` untouched when the currency has no denominations).
    std::function<void(double &total, int divisa, double importe, bool nuevo, const QString &tipo,
                       const QString &nombreDivisa)>
        desglose;
    // TfrmAcceso.PideAcceso: true and the person's key, level and name on a good login.
    std::function<bool(QString &clave, int &nivel, QString &nombre)> acceso;
    // TfrmCalendar on the date given: the date chosen, nothing when cancelled.
    std::function<std::optional<QDate>(const QDate &inicial)> calendario;

    // The program's dialogs.
    static Preguntas delPrograma();
};

// The authorization to apply a movement a cashier records when AutorESCaj = 1: true when it
// is not needed or was given by a person of level 0 or 1; otherwise the refusal was shown.
bool AutorizaAplicar(TdmMain &dm, const Preguntas &p);

// The reason of a cancellation: through the authorization when the person's level needs one
// (level 2 or 3, or level 1 with AutorResCanc = 1), else typed. Nothing when it was not given
// (the refusal was shown).
std::optional<QString> MotivoCancelacion(TdmMain &dm, const Preguntas &p);

// The change of person at a working window: this computer's row of the current person goes,
// a login is asked, and the person who logged in (or, when none did, the one before) becomes
// the current one, with the window's controls set for his level and the computer's row and
// the status bar written again. True when another login succeeded.
bool CambiaPersona(TdmMain &dm, const Preguntas &p, QWidget *ventana);

} // namespace Peticiones
