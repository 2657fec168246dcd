#pragma once
// ImportaPEPs: the house's own list of politically exposed persons (tPEPsLocal of the own PEP
// list database) brought up to date from a delimited file of 9 fields: action ("ALTA" or empty
// adds or updates, "BAJA" removes), three parts of the name, position, city, country, date of
// birth (dd/mm/yyyy) and RFC. A person is found by the name as the screening looks it up, so
// each name is stored as the screening folds it.
//
// The file is read in one transaction: a database failure undoes it all (db::DbError) and
// writes no date. A line whose values do not fit the columns counts as the old post did, sounds
// a beep and is written nowhere.

#include "compliance/lists/listas.h"
#include "compliance/lists/resumenlistas.h"

#include <QString>
#include <optional>

class TdmMain;

namespace ImportaPEPs {

// The name of a line: the parts in capitals joined by single blanks, folded as the screening folds.
QString NombreDeLinea(const QString &parte1, const QString &parte2, const QString &parte3);

// Reads the file; nothing for a refused one (its warning shown). Writes FecActPEPsZut after the
// reading committed.
std::optional<ResumenListas::Conteo> LeeArchivo(TdmMain &dm, const QString &ruta, const Listas::Avance &avance = {});

} // namespace ImportaPEPs
