#pragma once
// RelacionesPersona: the partners and officers of a company customer without a widget. A
// partner or officer is a row of tPersonas tied to the customer by a tRelCltesPers relation
// with its detail row (tSocios or tEstrucCorp); this unit writes and removes the three as
// one unit, names the person as the lists and the reports show it, and reports a related
// person found on the blocked-persons list as an unusual operation of the customer.
//
// Every write runs on the main connection inside one transaction (joining the caller's when
// one is in progress): a failure leaves none of the three rows behind.

#include "customers/registrosclte.h"

#include <QString>

namespace RelacionesPersona {

// The kinds of customer-to-person relation these windows keep.
constexpr int TipoSocio = 2;
constexpr int TipoEstructuraCorp = 4;
// The screening's roles of a partner and of an officer (an employee).
constexpr int RolSocio = 2;
constexpr int RolEmpleado = 4;

// ---- names ----
// Name, surnames: the parts present (a surname of a single blank is none), single blanks.
QString NombreMostrado(const QString &nombre, const QString &paterno, const QString &materno);
// Surnames first, then the name: the lists' "Nombre Completo o Razón Social".
QString NombComp(const QString &nombre, const QString &paterno, const QString &materno);
// The name as stored and as the screening compares it: the name, then each surname present.
QString NombYApellidos(const QString &nombre, const QString &paterno, const QString &materno);

// ---- the partners' amounts in the list ----
// The general number format of up to 12 significant digits ("1500", "12.5").
QString FormatoGeneral(double valor);
// "$ " + the capital when above 0, else empty.
QString Cap(double capital);
// The percentage + " %" when above 0, else empty.
QString Porc(double porcentaje);

// ---- writes ----
// New: the person, then its detail row, then the relation, each only when the one before it
// was written; the new ids go into the record. Edit: the person's name (its own remarks
// written empty) and the detail row. False, with nothing written, when any step failed
// (its box was shown).
bool GrabaSocio(TRCR_Socio &socio, bool nuevo);
bool GrabaEstructuraCorp(TRCR_EstructuraCorp &estructura, bool nuevo);
// The relation, the detail row and the person.
bool BorraSocio(const TRCR_Socio &socio);
bool BorraEstructuraCorp(const TRCR_EstructuraCorp &estructura);

// ---- the unusual operation of a blocked related person ----
struct TextosReporte
{
    QString observaciones;
    QString motivo;
};
// The remarks ("... EN ALTA" for a new row, "... EN EDICION" for an edited one) and the reason
// naming the person surnames first, for a partner or (esSocio false) an officer.
TextosReporte TextosBloqueado(bool nuevo, bool esSocio, const TRCR_Persona &persona);

// The report class of a blocked person.
constexpr int ClaseBloqueado = 2;
// Records the unusual operation of the customer, automatic and as a related person, through
// the compliance routines the program installs (core/serviciospld.h).
bool ReportaBloqueado(const QString &claveCliente, bool nuevo, bool esSocio, const TRCR_Persona &persona);

} // namespace RelacionesPersona
