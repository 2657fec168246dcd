#pragma once
// ConsultaSAT: the rows of the tax authority's list of taxpayers with presumed non-existent
// operations (tContribuyentes, list database dbListaSAT) that the detection of listed customers
// reads (the screening asks the list in its own single statement). Deleted taxpayers are never read. The openers give a
// dataset of the table, read in pages by key, never the whole list; NombreSAT is the taxpayer's name in capitals. A
// failure to read is written to the error log and shown by the database-error box naming the table; the opener then
// answers false.

#include "core/db/dataset.h"

#include <QDate>
#include <QString>
#include <memory>

class TdmMain;

namespace ConsultaSAT {

// The conditions of the openers.
db::Filter FiltroListaSAT();
// Imported today, not deleted, with a real RFC (not twelve X), with a definitive status.
db::Filter FiltroListaSATDelDia(const QDate &hoy);
db::Filter FiltroCondicionDefinitivos();
// The active company's comparison keys equal to `nombre`.
db::Filter FiltroNombreComparado(int empresa, const QString &nombre);

bool AbreListaSAT(TdmMain &dm, std::unique_ptr<db::Dataset> &consulta);
bool AbreListaSATDefinitivosDelDia(TdmMain &dm, std::unique_ptr<db::Dataset> &consulta);
// tTempNombresComp of the main database.
bool AbreNombreComparado(TdmMain &dm, const QString &nombre, std::unique_ptr<db::Dataset> &consulta);

} // namespace ConsultaSAT
