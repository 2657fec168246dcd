#include "customers/captura.h"

#include <QLabel>

namespace {

// No capture driver is linked into this build: the status says so and nothing is grabbed.
class SinCamara final : public Camara
{
public:
    bool Abre(QWidget *panel, QLabel *estado) override
    {
        if (!panel)
            return false;
        if (estado)
            estado->setText(QStringLiteral("No Driver"));
        return true;
    }
    void IniciaVista() override {}
    bool TomaImagen(const QString &) override { return false; }
    void Cierra() override {}
};

class SinEscaner final : public Escaner
{
public:
    int EligeFuente() override { return 0; }
    int Adquiere(const QString &) override { return -1; }
};

Camara *g_camara = nullptr;
Escaner *g_escaner = nullptr;

} // namespace

void Camara::instala(Camara *camara)
{
    g_camara = camara;
}

Camara &Camara::actual()
{
    static SinCamara propia;
    return g_camara ? *g_camara : propia;
}

void Escaner::instala(Escaner *escaner)
{
    g_escaner = escaner;
}

Escaner &Escaner::actual()
{
    static SinEscaner propio;
    return g_escaner ? *g_escaner : propio;
}
