#pragma once
// Principales: the rules of the four principal-row kinds of a customer's file (telephones,
// addresses, activities, identifications) that need no window: the text each change notice
// gives of a row, the notice's texts, and the save of the principal row that the customer
// window makes when it saves the customer (GrabaPrincipal), inside its own transaction.

#include "customers/reglassubregistro.h"

namespace Principales {

using ReglasSubregistro::ResultadoPrincipal;
using ReglasSubregistro::TRCR_ClientePrincipales;

// ---- telephones ----
const ReglasSubregistro::TextosAviso &AvisoTelefono();
QString TextoTelefono(const TRCR_Telefono &telefono);
// An emptied telephone removes the principal row (every row when there is only one); with
// several rows the caller is told to manage them from the telephones window.
ResultadoPrincipal GrabaTelefono(const TRCR_ClientePrincipales &cliente);

// ---- addresses ----
const ReglasSubregistro::TextosAviso &AvisoDomicilio();
QString TextoDomicilio(const TRCR_Domicilio &domicilio);
// The street, numbers, postal code, colony and city in the list's "Domicilio Completo" form.
QString DomicilioCompleto(const TRCR_Domicilio &domicilio);
ResultadoPrincipal GrabaDomicilio(const TRCR_ClientePrincipales &cliente);

// ---- activities ----
// The occupation that stands in when a customer has no activity ("No Aplica").
inline const QString SectorNoAplica = QStringLiteral("1000");
const ReglasSubregistro::TextosAviso &AvisoActividad();
QString TextoActividad(const TRCR_Actividad &actividad);
// The official activity key of the occupation, empty when none.
QString DameClaveActividad(const QString &claveSector);
ResultadoPrincipal GrabaActividad(const TRCR_ClientePrincipales &cliente);

// ---- identifications ----
const ReglasSubregistro::TextosAviso &AvisoIdentificacion();
QString TextoIdentificacion(const TRCR_Identificacion &identificacion);
ResultadoPrincipal GrabaIdentificacion(const TRCR_ClientePrincipales &cliente);
// Registers the customer, with its names read from tCliente, under the document in the central
// customers database. True when the server gave a central number; otherwise the notice to show
// (the document's holder for code -5, the connection's failure for any other).
bool RegistraIdentificacionCentral(const QString &claveCliente, const QString &nombreCliente,
                                   const TRCR_Identificacion &identificacion, QString &aviso);

} // namespace Principales
