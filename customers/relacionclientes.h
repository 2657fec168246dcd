#pragma once
// RelacionClientes: the customer-to-customer relations of tRelCltes without a widget: who acts
// for a company, which companies a person acts for, and a company's beneficial owners. A
// relation is kept both ways, and a person is related to itself (it may act on its own
// behalf); companies get no such row. Every change is one transaction on the main database,
// a beneficial owner with its tDetenCont row.
//
// Rows are those of the active company (TdmMain::EmpresaActiva); the related customer may be
// of any company (NumEmpRel). A database failure is shown in the data layer's box and logged;
// the routine then answers failure.

#include "core/db/dataset.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace RelacionClientes {

// The general public, never a candidate.
inline const QString PublicoGeneral = QStringLiteral("10000000");
// The relation kinds written: an associated customer (who comes on behalf of another) and a
// beneficial owner.
constexpr int TipoAsociado = 1;
constexpr int TipoPropReal = 3;

// A customer as the candidates list offers it.
struct Candidato
{
    int NumEmp = 0;
    QString ClaveCliente;
    bool PersonaMoral = false;
};

// Surnames first, then the name, single blanks: "Usuario relacionado", "Nombre del Usuario".
QString NombreApellidosPrimero(const QString &nombre, const QString &paterno, const QString &materno);

// ---- the lists ----
// Which rows the relations list holds: the base's, or (after the two-way test) another
// customer's without those that relate it back to the base.
struct FiltroRelaciones
{
    QString ClaveCliente;
    QString ExcluyeRelacionado; // empty: none
};
// The rows of the filter in "ClteRelKey" order (NumEmpRel, ClaveClienteRel), with the related
// customer's Nombre, ApellidoPaterno, ApellidoMaterno (of its own company) and the calculated
// "NombreRel" (surnames first).
std::unique_ptr<db::Dataset> AbreRelaciones(const FiltroRelaciones &filtro);
// Every customer of every company but the base key and the general public, in "ApsNombKey"
// order, with the calculated "NombComp" (surnames first).
std::unique_ptr<db::Dataset> AbreCandidatos(const QString &claveBase);

// ---- the candidates' search ----
struct Hallado
{
    bool encontrado = false;
    // By key or identification: one customer, not a place in the list.
    bool exacto = false;
    int NumEmp = 0;
    QString ClaveCliente;
};
// The first candidate, in the candidates list's order, that the text names: by key or
// identification (a number padded as a key, or with zeros to `fillCveClt` as identification),
// by the start of the name or a surname, by the words of the name in the usual orders, last by
// the start of the RFC (BusquedaClientes::BuscaCandidato over every company). Throws db::DbError.
Hallado BuscaCandidato(const QString &texto, const QString &claveBase, int fillCveClt);

// ---- select mode ----
// The base's relation rows; for a company, those relating it to itself are left out. Nothing
// when they cannot be counted.
std::optional<int> CuentaRelaciones(const QString &claveBase, bool esEmpresa);
// The keys of the base's related customers that are related back to it (for a company, other
// than itself); nothing when they cannot be read.
std::optional<QStringList> RelacionadosDeVuelta(const QString &claveBase, bool esEmpresa);

// ---- changes ----
enum class Resultado { Hecho, YaExiste, Error };
// Relates the candidate to the base both ways and, for a person among the two, the person to
// itself when it is not yet. With `propietario` the base's row is a beneficial owner with a
// new empty control row (a company base only).
Resultado Agrega(const QString &claveBase, bool baseEsEmpresa, const Candidato &candidato, bool propietario);
// Removes the base's row to `claveRel`, its control row and the reverse row.
bool Quita(const QString &claveBase, const QString &claveRel, int idRelacionado);
// The rows of the filter lose their default mark; the first row to `claveRel` takes it.
bool MarcaPredeterminado(const FiltroRelaciones &filtro, const QString &claveRel);

} // namespace RelacionClientes
