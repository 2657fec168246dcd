#pragma once
// DatosClteValida: the checks every know-your-customer window applies before it saves, with
// their messages, kept in one place so that every window refuses the same data with the
// same words. A window hands over the record under edit (the Pon routines keep a copy of
// it), then asks the rules in its own order; a rule returns false with the message in
// `mensaje` and the window shows it and focuses the field. The rules read only the copies
// and never change them. The date rules and the delete check show their own boxes.
//
// The copies are state of the whole run, for the single thread of the windows.

#include "customers/registrosclte.h"

#include <QDate>
#include <QString>

namespace DatosClteValida {

// ---- hand-over: each replaces the working copy of its kind ----
void PonDomicilio(const TRCR_Domicilio &domicilio);
void PonTelefono(const TRCR_Telefono &telefono);
void PonActividad(const TRCR_Actividad &actividad);
void PonIdentificacion(const TRCR_Identificacion &identificacion);
// Also the working relation and its related person.
void PonSocio(const TRCR_Socio &socio);
void PonEstructuraCorp(const TRCR_EstructuraCorp &estructura);
// Also the working relation.
void PonPropReal(const TRCR_PropReal &propReal);

// ---- related person (partners, corporate structure) ----
// Partners: a company may be a partner, but a name with a company suffix must be marked so.
bool ValidaNombreSocio(QString &mensaje);
// Corporate structure: natural persons only, whatever the company mark says.
bool ValidaNombrePersonaFisica(QString &mensaje);
bool ValidaApPaternoSocio(QString &mensaje);
bool ValidaApMaternoSocio(QString &mensaje);
bool ValidaApPaterno(QString &mensaje);
bool ValidaApMaterno(QString &mensaje);

// ---- telephone, address, activity, identification ----
bool ValidaTelefono(QString &mensaje);
bool ValidaCalle(QString &mensaje);
bool ValidaNumExt(QString &mensaje);
// A national code must be in the postal-code catalogue. When the catalogue cannot be read
// the data layer's box is shown and the rule fails with an empty message.
bool ValidaCodigoPostal(QString &mensaje);
bool ValidaColonia(QString &mensaje);
bool ValidaCiudad(QString &mensaje);
bool ValidaActividad(QString &mensaje, bool requerida);
bool ValidaNumIdentificacion(QString &mensaje);
bool ValidaTipoIdentificacion(QString &mensaje);

// ---- partner, officer and beneficial-owner details ----
bool ValidaPropietarioReal(QString &mensaje);
bool ValidaCapital(QString &mensaje);
bool ValidaPorcentaje(QString &mensaje);
bool ValidaCargo(QString &mensaje);
bool ValidaFormaControl(QString &mensaje);

// ---- dates: these show their own warning ----
// A date typed as "dd/MM/yyyy", nothing else ("1/2/24" and "31/02/2024" are refused).
bool ValidaFecha(const QString &texto, QDate &fecha);
// True while the date is today or later.
bool ValidaVigencia(const QDate &fecha);
// The day ValidaVigencia takes as today; an invalid date goes back to the computer's.
void PonHoy(const QDate &hoy);

// ---- before a related person is deleted ----
// Screens the person in the lists (CribadoNombres) behind the progress window; false, after
// the critical notice, when a list holds the person or could not be read.
bool ValidaBorrarPersona(const QString &nombre, const QString &apPaterno, const QString &apMaterno, const QString &rfc,
                         bool personaMoral);

} // namespace DatosClteValida
