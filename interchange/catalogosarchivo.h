#pragma once
// The official catalogues brought up to date from the files the house receives: the
// countries' keys of the financial intelligence unit ("Catalogo Paises.csv"), the postal
// service's postal codes and the regulator's non-business days ("DiasNoCNBV.csv"). Each
// import is one transaction: a row the database refuses is reported to `rechazada` and the
// rest goes on; any other failure throws and adds nothing.

#include <QString>
#include <QStringList>
#include <functional>

class TdmMain;

namespace CatalogosArchivo {

// ---- countries --------------------------------------------------------------------------

enum class Lectura { Hecha, SinArchivo, SinRegistros, SinCampos };

struct Paises
{
    Lectura lectura = Lectura::Hecha;
    QStringList sinClaveUIF; // names of the countries still without their key, in key order
};

// `progreso` receives the progress bar's position (line × 100 / 249, rounded).
Paises ActualizaPaises(TdmMain &dm, const QString &archivo, const std::function<void(int)> &progreso = {},
                       const std::function<void()> &rechazada = {});
// The refusal of a file that could not be read, or the notice of the countries left
// without a key; empty when there is nothing to say.
QString MensajePaises(const Paises &resultado);

// ---- postal codes -----------------------------------------------------------------------

struct CodigosPostales
{
    Lectura lectura = Lectura::Hecha; // SinArchivo is not used: the file was chosen
    int agregados = 0;
};

// `avance` receives the count of codes added so far and the settlement of the line read,
// every few hundred lines and at the end.
CodigosPostales ImportaCodigosPostales(TdmMain &dm, const QString &archivo,
                                       const std::function<void(int, const QString &)> &avance = {},
                                       const std::function<void()> &rechazada = {});
// The refusal of the file, or the closing notice's text with the count added.
QString MensajeCodigosPostales(const CodigosPostales &resultado);

// ---- non-business days ------------------------------------------------------------------

struct DiasNoCNBV
{
    Lectura lectura = Lectura::Hecha;
    int agregados = 0;
};

// Reads the file and deletes it once its days are in; a file that was refused stays.
DiasNoCNBV ImportaDiasNoCNBV(TdmMain &dm, const QString &archivo, const std::function<void(int)> &progreso = {},
                             const std::function<void()> &rechazada = {});
QString MensajeDiasNoCNBV(const DiasNoCNBV &resultado, const QString &nombreArchivo);

} // namespace CatalogosArchivo
