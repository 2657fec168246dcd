#pragma once
// SelArchSuc: the branch-file picker (TfrmSelArchSuc.PideArchivo) that the quarterly reports ask
// for a branch's pass file. The picker window belongs to the data interchange (TfrmSelArchSuc,
// installed by app/); the stand-in below asks through the dialog service instead.

#include <QString>

#include <utility>

namespace SelArchSuc {

// Modes of PideArchivo.
enum Modo {
    Carpeta = 0,         // a folder; the result is that folder + the file name given
    ArchivoDeRuta = 1,   // an existing file in the folder of the path given
    ArchivoEnCarpeta = 2 // a file matching the mask in the folder given
};

class Proveedor
{
public:
    virtual ~Proveedor() = default;
    // The path chosen; empty when cancelled. `archivo` is the file name (mode 0), a path (mode 1)
    // or the starting folder (mode 2). Masks such as "Paso_CED_*.csv" match whatever the case.
    virtual QString PideArchivo(const QString &archivo, int modo, const QString &mascara) = 0;
};

// Installs the picker in force (not owned); nullptr leaves none, and every request then
// answers empty, as a cancel.
void instala(Proveedor *proveedor);
Proveedor *actual();

// Asks the picker in force; false (and `ruta` empty) when nothing was chosen.
bool PideArchivo(const QString &archivo, int modo, const QString &mascara, QString &ruta);

// The stand-in: an open-file dialog of the dialog service, started in the folder given (the
// folder of the path in mode 1, `carpetaInicial` in mode 0), filtered by the mask.
class PorDialogo : public Proveedor
{
public:
    explicit PorDialogo(QString carpetaInicial = {}) : FCarpetaInicial(std::move(carpetaInicial)) {}
    void PonCarpetaInicial(const QString &carpeta) { FCarpetaInicial = carpeta; }
    QString PideArchivo(const QString &archivo, int modo, const QString &mascara) override;

private:
    QString FCarpetaInicial;
};

} // namespace SelArchSuc
