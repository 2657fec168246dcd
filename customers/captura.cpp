/*
 * Hands out the camera and the scanner in use: the one given to instala, or else a built-in one
 * constructed on the first call of actual.
 */
#include "customers/captura.h"

#include "customers/camarav4l2.h"
#include "customers/escanersane.h"

namespace {

Camara *g_camara = nullptr;
Escaner *g_escaner = nullptr;

} // namespace

void Camara::instala(Camara *camara)
{
    g_camara = camara;
}

Camara &Camara::actual()
{
    static CamaraV4l2 propia;
    return g_camara ? *g_camara : propia;
}

void Escaner::instala(Escaner *escaner)
{
    g_escaner = escaner;
}

Escaner &Escaner::actual()
{
    static EscanerSane propio;
    return g_escaner ? *g_escaner : propio;
}
