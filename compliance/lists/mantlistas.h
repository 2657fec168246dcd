#pragma once
// MantListas: the hand maintenance of the blocked-persons list database, one side at a time
// (ListaBlq no: SDN/OFAC; yes: blocked persons and UN): the search of a side by three
// "contains" criteria, a name added by hand with its country and city, the deletion of a
// house row, the print of the side by the criteria, and on the blocked side the customer of
// the same name written down as a detection. The list windows and the addition dialog show
// and ask; the rules are here.
//
// Statements bind every value. Database failures are db::DbError; the windows show them.

#include "compliance/lists/evidencialistas.h"
#include "core/db/dataset.h"

#include <QString>
#include <memory>

class TdmMain;

namespace MantListas {

// The texts of the "Que contenga" boxes; an empty one does not restrict.
struct Criterios
{
    QString nombre, ciudad, pais;
};

// The rows of a side whose name, city and country contain the boxes' texts (accents folded as
// the screening folds them, letter case ignored, "%" and "_" as themselves).
db::Filter Filtro(bool listaBlq, const Criterios &criterios);
std::unique_ptr<db::Dataset> AbreLista(TdmMain &dm, bool listaBlq, const Criterios &criterios);

// The kind of person of the SDN/OFAC side's dialog, by its button.
enum class Tipo { Ninguno, Individuo, Empresa, Beneficiario, NoDefinido };
QString TextoTipo(Tipo tipo);

struct NuevaPersona
{
    bool listaBlq = false;
    QString nombre, motivo, titulo, ciudad, pais;
    Tipo tipo = Tipo::Ninguno;
};

// The house row of the blocked side of exactly that name (upper case): its number, -1 when none.
int BuscaDuplicado(TdmMain &dm, const QString &nombre);
// The row, its country and city (found ignoring case, else added: country key the last + 1 or
// 100, city key the last + 1 or 100000) in one transaction; then the change journal gets the
// row. The new ClavePersona.
int Agrega(TdmMain &dm, const NuevaPersona &persona);

// Whether the row is a downloaded one (Sistema), which cannot be deleted.
bool EsDelSistema(TdmMain &dm, int clave);
// The change journal gets the row (operation 1), then it is deleted; false when it was not there.
bool Borra(TdmMain &dm, int clave);

// The key of the first customer of any company whose name, paternal and maternal surnames
// joined with single blanks (the maternal one only when there is one) equal the name, letter
// case ignored; empty when none.
QString BuscaClienteConNombre(TdmMain &dm, const QString &nombre);
// A detection of the blocked side for the customer in the active company, unless it has one;
// true when it was written.
bool RegistraDeteccion(TdmMain &dm, const QString &claveCliente, const QString &motivo);

// "IMPORTANTE: La Persona: " and the rest of the notice of a customer found.
QString AvisoDeteccion(const QString &nombre);

// The print of a side by the criteria: "ListaPSR.Rpt" or "ListaUsrBlq.Rpt" with "Titulo2" and
// the selection of the criteria given.
EvidenciaListas::Trabajo ArmaImpresion(TdmMain &dm, bool listaBlq, const Criterios &criterios);

} // namespace MantListas
