#pragma once
// The list-update window's readers of the list files (TfrmImpListaSDN's LeeSDN,
// LeeDomicilios, LeeAlias, LeeXMLONU and LeeListaPropia), apart from the window so that the
// import runs and is tested without it.
//
// OFAC and house files are Windows-1252 text, one record a line split by TCsv; the UN file is
// XML read by libxml2's streaming reader, which decodes its encoding and entities. The OFAC and
// UN readers stage rows in tTempPersonas; the house reader writes tPersonasRiesgo. Statements
// run on the connection given and throw db::DbError, for the caller's transaction to undo.
// A refused file shows its warning through the dialog service and changes nothing.

#include "compliance/lists/listas.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TCsv;
class TdmMain;

namespace LectoresListas {

// A delimited file read whole: its lines without their line ends; nothing for a file that
// cannot be read.
QList<QByteArray> Lineas(const QString &ruta);
// Whether the lines can be read as a file of `campos` fields: not when there is none ("El archivo
// no contiene registros.") or the heading has not exactly that many fields ("El archivo no
// contiene los campos requeridos." and the reminder), each warning shown.
bool EncabezadoCompleto(const QList<QByteArray> &filas, int campos);
// A field of the line decoded from Windows-1252; empty when the line has no such field.
QString Texto(const TCsv &csv, int indice);

// "-0- " and the other OFAC program codes as the list stores them.
QString TraducePrograma(const QString &programa);

// The OFAC files are taken only whole: a line with fewer fields than the publisher writes or a
// quoted field left open refuses its file, with its warning. Texts longer than their columns
// are cut and rows without a name left out, both counted in `recortes`.
// Stages the entries of sdn.csv and the aliases of their remarks; the rows staged, or -1 when
// the path is empty or the file is refused (empty, a first line of 11 fields or fewer, a
// broken line).
int LeeSDN(const db::Database &psr, const QString &ruta, const Listas::Avance &avance = {},
           Listas::Recortes *recortes = nullptr);
// Puts the last city and country of each entry of add.csv on its staged rows. No path: nothing
// to do. False when the file named is empty or broken (its warning shown).
bool LeeDomicilios(const db::Database &psr, const QString &ruta, const Listas::Avance &avance = {});
// Stages the aliases of alt.csv under their entries; the rows staged (0 without a path), -1
// when the file named is empty or broken (its warning shown).
int LeeAlias(const db::Database &psr, const QString &ruta, const Listas::Avance &avance = {},
             Listas::Recortes *recortes = nullptr);

// Stages the individuals and entities of the UN consolidated list (ListaBlq yes); the rows
// staged, 0 for an empty file, -1 when the XML cannot be read.
int LeeXMLONU(TdmMain &dm, const db::Database &psr, const QString &ruta, const Listas::Avance &avance = {},
              Listas::Recortes *recortes = nullptr);

// The house's own list: each line adds ("ALTA" or empty) or removes ("BAJA") a person among
// the house's rows of the side (ListaBlq). The added count, or -1 for a refused file
// (empty, a heading that has not exactly 7 fields); `borrados` the rows removed.
int LeeListaPropia(TdmMain &dm, const db::Database &psr, const QString &ruta, bool listaBlq, int &borrados,
                   const Listas::Avance &avance = {});

} // namespace LectoresListas

namespace FormatoXML_ONU {

// The UN file as downloaded: readable, well-formed XML whose root is CONSOLIDATED_LIST. The
// streaming reader needs no rewrite of its lines, so the file is checked and left as it is.
// The parser's errors go to the error log of `dm` (to the program's log without one).
bool FormateaXMLONU(const QString &ruta, const Listas::Avance &avance = {}, TdmMain *dm = nullptr);

} // namespace FormatoXML_ONU
