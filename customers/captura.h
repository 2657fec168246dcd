#pragma once
// The picture devices of the customers' files, each behind a small interface so that the
// windows never touch a driver: the camera keeps what the photo window expects of it (open
// into a host panel, preview, grab one frame to a bitmap file, close), the scanner its two calls
// (choose a source, acquire one page into a file). The program's own are the Linux ones
// (CamaraV4l2, EscanerSane); where this machine has no device the camera reports none and writes
// nothing, the scanner offers no source. A test installs fakes.

#include <QString>

class QLabel;
class QWidget;

class Camara
{
public:
    virtual ~Camara() = default;
    // Prepares the camera inside `panel`, its status texts in `estado`. False when it cannot
    // be prepared; true also when no driver connected (then nothing will be grabbed).
    virtual bool Abre(QWidget *panel, QLabel *estado) = 0;
    virtual void IniciaVista() = 0;
    // Grabs one frame and saves it as a bitmap at `archivo`; false when nothing was written.
    virtual bool TomaImagen(const QString &archivo) = 0;
    virtual void Cierra() = 0;

    // The one installed (not owned; nullptr puts the program's own back).
    static void instala(Camara *camara);
    static Camara &actual();
};

class Escaner
{
public:
    virtual ~Escaner() = default;
    // The source selection: above 0 when a source was chosen.
    virtual int EligeFuente() = 0;
    // Acquires one page into the bitmap file; negative on failure or cancel.
    virtual int Adquiere(const QString &archivo) = 0;

    static void instala(Escaner *escaner);
    static Escaner &actual();
};
