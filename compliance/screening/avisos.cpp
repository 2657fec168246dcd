/*
 * Turns a colour scheme into the background and text colours of the shared notice window, with or
 * without a question.
 */
#include "compliance/screening/avisos.h"

#include "shell/confirma.h"

namespace avisos {

namespace {

constexpr int kRojo = 255;
constexpr int kBlanco = 16777215;
// Red sits in the low byte and blue in the high one: 8388608 is 128 × 65536, a half-strength blue.
constexpr int kMarino = 8388608;

int fondo(Esquema e)
{
    return e == Esquema::BlancoSobreRojo ? kRojo : kBlanco;
}

int letra(Esquema e)
{
    return e == Esquema::BlancoSobreRojo ? kBlanco : kMarino;
}

} // namespace

void Muestra(const QString &titulo, const QString &texto, Esquema esquema)
{
    frmConfirma()->MuestraAviso(titulo, texto, QString(), true, false, fondo(esquema), letra(esquema), kRojo);
}

bool Pregunta(const QString &titulo, const QString &texto, const QString &pregunta, Esquema esquema)
{
    return frmConfirma()->MuestraAviso(titulo, texto, pregunta, false, true, fondo(esquema), letra(esquema), kRojo);
}

} // namespace avisos
