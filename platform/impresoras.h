#pragma once
// The printers of this machine as the printing system (CUPS) lists them, in place of the
// Windows printer list and the spooler's printer information: the names, the default one and
// whether a queue prints on another machine. Tests put a fixed list in its place.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Impresoras {

struct Fuente
{
    std::function<QStringList()> nombres;
    std::function<QString()> predeterminada;
    // Nothing when there is no printer of that name.
    std::function<std::optional<bool>(const QString &nombre)> remota;
};

// Where the list comes from; a source left empty (or a member of it): the printing system.
void ponFuente(Fuente fuente);

QStringList nombres();
// The system's default printer; empty when there is none (or no printing system).
QString predeterminada();
// True for a queue of another machine, false for one of this machine, nothing when unknown.
std::optional<bool> esRemota(const QString &nombre);

// A machine without a printing system (a demonstration house, a test machine) may send every
// print job to PDF files in a folder instead: section `Impresion`, key `CarpetaPDF` of
// Tavrin.INI. Empty (the default): jobs go to the printers.
void ponCarpetaPdf(const QString &carpeta);
QString carpetaPdf();
// A new file of that folder for a job named `trabajo`: the name, the date and time to the
// millisecond and a counter, so that two jobs of one moment never share a file.
QString archivoPdf(const QString &trabajo);

} // namespace Impresoras
