#pragma once
// SombrasCliente: the search forms of a customer row. tCliente carries, beside the names, the
// identification and the RFC, their upper-cased copies (BusNombre, BusApPaterno, BusApMaterno,
// the two full-name orders BusApsNomb and BusNombAps, BusIdent, BusRFC), each indexed after
// NumEmp. The searches compare the typed text, upper-cased the same way, with them: an equality
// or a prefix is then an index range on either engine, whatever the letter case typed, "ñ" and
// accented letters included (SQLite's own case folding knows only ASCII).
//
// Every write of a tCliente row goes through here for its search forms: Llena before a
// dataset posts the row, Escribe after a statement that changed the names, the
// identification or the RFC, EscribeTodas for the rows of an older database.

#include "core/db/database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace db {
class Dataset;
}

namespace SombrasCliente {

// A text in its search form: upper case, letters outside ASCII too.
QString Forma(const QString &texto);

// The search columns, in the order of Valores.
const QStringList &Columnas();

// The search forms of a row's values, each cut to its column's width. A full name joins its
// parts with one blank each, empty parts too (as the searches compare them).
QVariantList Valores(const QString &nombre, const QString &apPaterno, const QString &apMaterno, const QString &ident,
                     const QString &rfc);

// A tCliente dataset in insert or edit: its search forms set from the values it holds now.
void Llena(db::Dataset &cliente);

// The company's customer row written again with the search forms of what it stores; inside
// the caller's transaction when there is one. False when the row is not there; throws DbError.
bool Escribe(const db::Database &db, int numEmp, const QString &claveCliente);

// Every customer row of every company given its search forms, read and written in pages by
// key; the caller's transaction holds them all. The number of rows written.
int EscribeTodas(const db::Database &db);

} // namespace SombrasCliente
