#pragma once
// The catalogue windows that the sub-record windows open from their "Ciudad...", "Tipo Id..."
// and "Actividad..." buttons belong to the catalogues of another unit; the program fills these
// slots at start-up. Each opens its catalogue modally over `duenio` and hands back the key the
// operator chose, or nothing. A slot left empty means the catalogue is not available here.

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace SelectoresCatalogo {

using Selector = std::function<std::optional<QString>(QWidget *duenio)>;

// Cities (tCiudad): the chosen ClaveCiudad.
inline Selector Ciudades;
// Identification types (tTiposId): the chosen ClaveId.
inline Selector TiposId;
// Occupations and activities (tSector): the chosen ClaveSector.
inline Selector Sectores;

// "El catálogo no está disponible." for a button whose slot is empty.
inline QString NoDisponible()
{
    return QStringLiteral("El catálogo no está disponible.");
}

} // namespace SelectoresCatalogo
