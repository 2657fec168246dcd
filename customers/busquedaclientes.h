#pragma once
// BusquedaClientes: the customer searches of the picker and of the related-customers window,
// without widgets. Each step is one statement with its values bound (a long range two: its
// size, then its matches), read through the customers' search forms (core/sombrascliente.h):
// the typed text is upper-cased as the rows' forms are, so an equality or a prefix is an index
// range after NumEmp, a text inside the full name its trigram index, and no step brings rows
// into the program to look at them. A step answers the first customer that matches in the
// order of the full name (first surname, second surname, name), then company and key, read
// without sorting every match of a long range.
//
// A database failure throws db::DbError; the window shows it.

#include "core/db/database.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace BusquedaClientes {

// Among which customers a search looks.
struct Ambito
{
    // The company whose customers are searched; below 0, every company.
    int NumEmp = -1;
    // 1 persons only (PersonaMoral false), 2 companies only, any other value both.
    int TipoPersona = 0;
    // Keys left out, in every company (the base customer of a relation, the general public).
    QStringList Excluidas;
};

// The step that found the customer.
enum class Paso {
    Ninguno,
    NombreCompleto,  // surnames then name, or name then surnames, equal to the text
    Clave,           // ClaveCliente equal to the text
    Ident,           // Ident equal to the text, either letter case
    ClaveRellena,    // a number made a key (RellenaClave) as ClaveCliente
    IdentRellena,    // the same as Ident
    IdentCeros,      // the number left-padded with zeros to the setting FillCveClt, as Ident
    Nombre,          // Nombre starting with the text
    ApellidoPaterno, // ApellidoPaterno starting with the text
    ApellidoMaterno, // ApellidoMaterno starting with the text
    Combinacion,     // two parts of the name joined by a blank equal to the text
    Contiene,        // surnames then name containing the text
    Palabras,        // the text's words starting the name's parts
    RFC              // RFC starting with the text
};

struct Hallazgo
{
    Paso paso = Paso::Ninguno;
    int NumEmp = 0;
    QString ClaveCliente;

    bool encontrado() const { return paso != Paso::Ninguno; }
    // Found by key or identification: one customer, not a place in a list.
    bool exacto() const { return paso >= Paso::NombreCompleto && paso <= Paso::IdentCeros; }
};

// Whether the text is a whole number (as a key or a document number typed in digits).
bool EsNumero(const QString &texto);
// A number as a customer key: zeros on the left to seven characters and, when it had at most
// seven, a "1" before ("123" is "10000123"); a longer one stays as it is.
QString RellenaClave(const QString &texto);

// The picker's search, its steps in order: a full name in either order (not for a number);
// the key, then the identification; for a number the padded key, as key then as
// identification, then (FillCveClt above 0) the number padded to that width as
// identification; Nombre, then (not for a number) ApellidoPaterno and ApellidoMaterno
// starting with the text; for a text with a blank, the surnames, name and first surname, or
// first surname and name equal to it, then surnames and name containing it; last the RFC
// starting with it. Nothing found for an empty text.
Hallazgo BuscaUsuario(const db::Database &db, const Ambito &ambito, const QString &texto, int fillCveClt);

// The related-customers window's search of its candidates: the key, then the identification;
// for a number the padded key as key and as identification and the FillCveClt padding as
// identification; Nombre, ApellidoPaterno, ApellidoMaterno starting with the text; for a text
// with a blank, its first three words starting (name, first surname, second surname), then
// (first surname, second surname, name), and with two words (first surname, second surname),
// (name, first surname), (first surname, name), with three words (the first two joined,
// first surname), (first surname, the last two joined); last the RFC starting with it.
Hallazgo BuscaCandidato(const db::Database &db, const Ambito &ambito, const QString &texto, int fillCveClt);

} // namespace BusquedaClientes
