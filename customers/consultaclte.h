#pragma once
// ConsultaClte: every read and write of the know-your-customer tables that the customer
// windows make, one statement per call, moving values between the tables and the records of
// registrosclte.h. Statements run on the main database through Consultas, so a failed one is
// written to the error log and shown in the query routines' box naming its table; values
// always travel as parameters.
//
// Company scope: writes and lookups by key touch only the active company's rows
// (TdmMain::EmpresaActiva). The listings of the sub-record windows select by customer key
// alone, and DameRelacionPersona has no company filter at all. Removed rows (Eliminado) are
// left out everywhere except where an operation says otherwise.
//
// A new id is the one the database gave the inserted row itself, never the highest of the
// table: tills share the main database and the highest id may be another till's row.
//
// Transactions: every write runs on the main connection, so inside a db::Transaction the
// caller opened there (a row, its principal mark and its copy into tCliente as one unit).
// A write that answers false inside such a transaction leaves it for the caller to roll back.

#include "core/consultas.h"
#include "customers/registrosclte.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace ConsultaClte {

// What a window keeps about the customer's rows of one sub-record table.
struct DatosBusqueda
{
    int NumRegistros = 0;
    bool HayPrincipal = false;
    int IdPrincipal = -1;  // the principal row, -1 when none
    int IdEncontrado = -1; // the row a lookup found, -1 when none
};

// ---- any sub-record table of the customer (the table and its id column are the caller's
// constants; a name that is not a plain identifier is refused) ----
// The customer's principal row not removed; its id in `datos`, or -1 and false.
bool DamePrincipal(const QString &tabla, const QString &claveCliente, const QString &campoId, DatosBusqueda &datos);
// The customer's rows not removed; -1 when they cannot be counted.
int CuentaRegistros(const QString &tabla, const QString &claveCliente);
// Every other row of the customer loses its principal mark; the row `id` keeps its own.
bool QuitaPrincipal(const QString &tabla, const QString &claveCliente, const QString &campoId, int id);
bool BorraRegistro(const QString &tabla, const QString &campoId, int id);
// Every row of the customer in the table (sub-records, pictures, relations, the customer).
bool BorraRegistrosCliente(const QString &tabla, const QString &claveCliente);
// Column Campo1 of the first row of a SELECT with `?` parameters; null without a row.
QVariant DameValorCampo1(const QString &sql, const QVariantList &params, const QString &tabla);

// ---- listings for the sub-record windows: the customer key's rows not removed, read page by
// page; the window owns the query it receives ----
// Telephones, in id order.
bool AbreTelefonos(Consultas::ConsultaPtr &consulta, const QString &claveCliente);
// Addresses with Ciudad, ClaveEstado, Estado, ClavePais and Pais; an address whose city,
// state or country is gone is not listed.
bool AbreDomicilios(Consultas::ConsultaPtr &consulta, const QString &claveCliente);
// Activities with their sector's Sector, ClaveActividad, PermiteVtasGde and AltoRiesgo.
bool AbreActividades(Consultas::ConsultaPtr &consulta, const QString &claveCliente);
// Identifications with the type's TipoId and the customer's Nombre, ApellidoPaterno,
// ApellidoMaterno, PersonaMoral, RFC and GblPersonId.
bool AbreIdentificaciones(Consultas::ConsultaPtr &consulta, const QString &claveCliente);
// The customer's tRelCltes rows that carry a tDetenCont row: the relation's columns, the
// owner's Nombre, ApellidoPaterno, ApellidoMaterno and PersonaMoral, and IdDetenCont,
// Control1 to Control5, Control and Observaciones of the detail; most forms of control
// first, then by the owner's company mark and name.
bool AbrePropietariosReales(Consultas::ConsultaPtr &consulta, const QString &claveCliente);
// Relations of kind 2 with the person (Nombre, ApellidoPaterno, ApellidoMaterno,
// PersonaMoral) and the partner row (IdSocio, Capital, Porcentaje, RFC, CURP,
// Observaciones); by the person's company mark and name.
bool AbreSocios(Consultas::ConsultaPtr &consulta, const QString &claveCliente);
// The same for kind 4 with the officer row (idEstrucCorp, Cargo, Observaciones).
bool AbreEstructuraCorp(Consultas::ConsultaPtr &consulta, const QString &claveCliente);

// ---- telephones, addresses, activities, identifications ----
// A Busca* finds the customer's row not removed with the same values: its id in
// datos.IdEncontrado and true, or -1 and false. An Agrega* puts the new id in the record
// (-1 when the insert failed) and is true for an id above 0. A Modifica* or Copia* is true
// when the company's row was written; a row of another company, or one gone, is not.
bool BuscaTelefono(const QString &claveCliente, const TRCR_Telefono &telefono, DatosBusqueda &datos);
bool AgregaTelefono(const QString &claveCliente, TRCR_Telefono &telefono);
bool ModificaTelefono(const TRCR_Telefono &telefono);
// tCliente.Tel (an empty record clears it).
bool CopiaTelefonoPrincipal(const QString &claveCliente, const TRCR_Telefono &telefono);

// Same street, numbers, postal code, colony, city and municipality.
bool BuscaDomicilio(const QString &claveCliente, const TRCR_Domicilio &domicilio, DatosBusqueda &datos);
bool AgregaDomicilio(const QString &claveCliente, TRCR_Domicilio &domicilio);
bool ModificaDomicilio(const TRCR_Domicilio &domicilio);
bool CopiaDomicilioPrincipal(const QString &claveCliente, const TRCR_Domicilio &domicilio);

bool BuscaActividad(const QString &claveCliente, const TRCR_Actividad &actividad, DatosBusqueda &datos);
bool AgregaActividad(const QString &claveCliente, TRCR_Actividad &actividad);
bool ModificaActividad(const TRCR_Actividad &actividad);
bool CopiaActividadPrincipal(const QString &claveCliente, const TRCR_Actividad &actividad);

// The same number and type under any customer of the company: a document already
// registered to someone else is found too.
bool BuscaIdentificacion(const TRCR_Identificacion &identificacion, DatosBusqueda &datos);
bool AgregaIdentificacion(const QString &claveCliente, TRCR_Identificacion &identificacion);
bool ModificaIdentificacion(const TRCR_Identificacion &identificacion);
bool CopiaIdentificacionPrincipal(const QString &claveCliente, const TRCR_Identificacion &identificacion);

// ---- related persons and their relations to the customer ----
bool AgregaPersona(TRCR_Persona &persona);
// Name, surnames and remarks; the company mark stays as inserted.
bool ModificaPersona(const TRCR_Persona &persona);
bool BorraPersona(int idPersona);
// The customer's relations of the relation's kind not removed; -1 when unreadable.
int CuentaRelaciones(const TRCR_Relaciones &relacion);
// The customer's relation of that kind with that person: its IdRelCltePer in datos.IdEncontrado.
bool BuscaRelacionPersona(const TRCR_Relaciones &relacion, DatosBusqueda &datos);
// Customer, person, detail row and kind; the new IdRelCltePer goes into the relation.
bool AgregaRelacionPersona(TRCR_Relaciones &relacion);
bool BorraRelacionPersona(const TRCR_Relaciones &relacion);
// For the person of relacion.Relacionado.IdPersona (any company, removed rows too): the
// first of its relations, its kind, the person and the customer it belongs to. A surname
// stored as "XXXX" (no surname) comes back empty.
bool DameRelacionPersona(TRCR_Relaciones &relacion);
// Name and surnames of the company's customer persona.ClaveCliente not removed.
bool DameNombreCliente(TRCR_Persona &persona);

// ---- partner, officer and beneficial-owner details: the row's id in IdIdRelacion ----
bool AgregaSocio(TRCR_Socio &socio);
bool ModificaSocio(const TRCR_Socio &socio);
bool BorraSocio(const TRCR_Relaciones &relacion);
bool AgregaEstructuraCorp(TRCR_EstructuraCorp &estructura);
bool ModificaEstructuraCorp(const TRCR_EstructuraCorp &estructura);
bool BorraEstructuraCorp(const TRCR_Relaciones &relacion);
// A tDetenCont row of the beneficial owner with no form of control yet; its id, not above 0
// on failure.
int AgregaDetenContVacio(const QString &claveDuenio);
// The beneficial owner is relacion.Relacionado.ClaveCliente.
bool AgregaDetenCont(TRCR_PropReal &propReal);
bool ModificaDetenCont(const TRCR_PropReal &propReal);
bool BorraDetenCont(int idDetenCont);

// ---- customer-to-customer relations ----
// Every tRelCltes row of the company whose base is the relation's customer, removed rows
// included; -1 when unreadable.
int CuentaRelClientes(const TRCR_PropReal &propReal);
bool ExisteRelCliente(const QString &claveBase, const QString &claveRelacionado);
// The reverse row: the related customer as base.
bool ExisteRelClienteInversa(const QString &claveBase, const QString &claveRelacionado);

} // namespace ConsultaClte
