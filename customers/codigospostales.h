#pragma once
// CodigosPostales: the lookups of the official postal-code catalogue (dbListaCPs) that the
// address entry and the postal-code search make, and the match of a postal code's place with
// the main database's cities and the per-computer localities. Place names repeat across
// states, so a city or locality is matched within the postal code's state, and a name found
// more than once there counts as not found.

#include "core/consultas.h"

#include <QList>
#include <QString>

namespace CodigosPostales {

// A text of exactly five digits 0 to 9: the only form whose settlements are filled.
bool EsCodigoCompleto(const QString &texto);

// The code's settlements as "(" + code + ") " + settlement, in the catalogue's order.
QStringList Asentamientos(const QString &codigoPostal);

// What the search window restricts by; an empty text or "*" restricts nothing.
struct Criterio
{
    QString claveEstado;
    QString claveMunicipio;
    QString asentamiento; // contained anywhere
    QString codigoPostal; // begins with
};
// Opens the postal codes of the criterion, read page by page (key Id).
bool Busca(Consultas::ConsultaPtr &consulta, const Criterio &criterio);

// A city of the main database in the federal entity of that official key (tEstados.ClaveEntFedNac).
struct Ciudad
{
    QString ClaveCiudad;
    QString Nombre;
    QString ClaveLocalidad;
    QString Estado; // the state's name in the main database
};
// The one city of that name in the entity; false when there is none or several.
bool CiudadEnEstado(const QString &nombre, const QString &claveEntidad, Ciudad &ciudad);
// The one per-computer locality of that name in the state of that name; empty otherwise.
QString ClaveLocalidad(const QString &localidad, const QString &estado);
// Gives the city its UIF locality key when it has none yet; true when one was written.
bool PonClaveLocalidad(const QString &claveCiudad, const QString &clave);
// The country of the city (city, state, country); empty when the city is unknown.
QString PaisDeCiudad(const QString &claveCiudad);

// What "Seleccionar" of an address takes from a chosen settlement, shared by the customer window
// and the addresses window.
struct Lugar
{
    QString codigoPostal, asentamiento;
    QString municipio;
    QString nombreCiudad; // the code's city, or its municipality when it has none
    QString claveEstado, estado, claveUIF;
    Ciudad ciudad; // the main database's city, when UbicaCiudad found it
};
// The code's place in the catalogue; false when the code is not there (a catalogue that cannot be
// read has shown its box).
bool DameLugar(const QString &codigoPostal, const QString &asentamiento, Lugar &lugar);
// The main database's one city of the place's name in the code's own state, given the place's UIF
// locality key (or the per-computer locality's) when it has none yet; false when there is none.
bool UbicaCiudad(Lugar &lugar);

// The national country key: an address in a city of another country is foreign.
inline const QString PaisNacional = QStringLiteral("100");

} // namespace CodigosPostales
