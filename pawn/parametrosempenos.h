#pragma once
// ParametrosEmpenos: the rules behind the pawn and negotiation parameters window, without
// widgets: what the window shows of the settings, the checks of "&Aceptar" in their order, the
// settings they give, and the write of the seventeen keys to the shared settings file.

#include "core/datamain_preferencias.h"

#include <QDate>
#include <QList>
#include <QString>
#include <variant>

class TdmMain;

namespace ParametrosEmpenos {

// What the window holds: the typed texts, the boxes and the choices.
struct Captura
{
    QString plazoDM, diasLiq, porcAvaluo;
    bool incDiaIni = false, forzaInteresesNoCob = false, boletasFoliadas = false;
    int pzoPagos = 0; // the period chosen: 1, 7, 15 or 30; 0 none
    bool contGenInt = false;
    bool descuento = false;
    QString porcDescuento;
    bool porDia = false;
    int dia = -1; // 0 Sunday to 6 Saturday; -1 none chosen
    bool primerMes = false;
    QString fecha; // dd/mm/yyyy as written
    bool desglosarIva = false;
    bool permResponsables = false, permCajeros = false;
    QString pzoCheque, comDiaCheq, comMenCheq, pzoDMCheq;
};

// The settings as the window shows them; the first-month date is `hoy` when the setting holds none.
Captura Muestra(const Preferencias &pref, const QDate &hoy);

// A refused check: its message and the object name of the control that takes the focus.
struct Rechazo
{
    QString texto;
    QString control;
};

// The checks in their order; the settings they give (the others as in `actuales`).
std::variant<Preferencias, Rechazo> Acepta(const Captura &captura, const Preferencias &actuales);

// A date as the settings file keeps it ("dd/mm/yyyy"); invalid when it is not one.
QDate LeeFecha(const QString &texto);

// The seventeen keys in the file's order, with their values in `p`.
QList<std::pair<QString, QString>> Claves(const Preferencias &p);

// Writes the keys all at once (none when one cannot be), then takes them as the loaded settings
// and tells every computer. False, after a warning, when the file could not be written.
bool Graba(TdmMain &dm, const Preferencias &nuevas);

} // namespace ParametrosEmpenos
