#pragma once
// ImportaSAT: the tax authority's list of taxpayers with presumed non-existent operations
// (tContribuyentes of the tax-authority list database) brought up to date from its delimited
// file of 18 fields: running number, RFC, name, status and the authority's notice, then
// publication data not used. Presumed and definitive cases are added or updated, cleared ones
// deleted softly (and written to the change journal), any other status left alone. A taxpayer
// is found by RFC, by name only on a line without RFC.
//
// The file is read in one transaction: a database failure undoes it all (db::DbError). The
// comparison with the customers follows in the window, on the committed rows.

#include "compliance/lists/evidencialistas.h"
#include "compliance/lists/listas.h"
#include "compliance/lists/resumenlistas.h"

#include <QString>
#include <optional>

class TdmMain;

namespace ImportaSAT {

// A field as the list keeps it: capitals, accents folded, points, commas and typographic
// double quotes removed, trimmed, blanks single.
QString Normaliza(const QString &campo);

enum class Clase { Presunto, Desvirtuado, Otro };
// "PRESUNTO(S)" and "DEFINITIVO(S)" are kept; "DESVIRTUADO(S)" and "SENTENCIA(S) FAVORABLE(S)"
// clear a case.
Clase ClaseDeEstatus(const QString &estatus);

// Reads the file; nothing for a refused one (its warning shown). The added, updated and removed counts.
std::optional<ResumenListas::Conteo> LeeArchivo(TdmMain &dm, const QString &ruta, const Listas::Avance &avance = {});

// The evidence of the day's update: "ListaSAT.rpt" on rptListaSat with the rows changed today
// and not deleted.
EvidenciaListas::Trabajo ArmaEvidencia(TdmMain &dm);

} // namespace ImportaSAT
