/*
 * Keeps one process-wide pointer to the screening in force and falls back to a built-in object
 * while that pointer is null, so actual() has something to return whether or not instala has run.
 */
#include "customers/cribadonombres.h"

#include <QDebug>

namespace {

// Before the compliance subsystem is wired in, every search answers "could not check".
class SinCribado final : public CribadoNombres
{
public:
    int BuscaNombreEnListas(const QString &, const QString &, const QString &, const QString &, bool,
                            QString &motivo) override
    {
        qWarning() << "Búsqueda en listas sin cribado instalado: se responde que no se pudo buscar";
        motivo.clear();
        return -1;
    }
    QString DameErrorLista(int) override { return QStringLiteral("Lista desconocida"); }
    QString DameNombreLista(int) override { return QStringLiteral("Lista desconocida"); }
};

SinCribado &sinCribado()
{
    static SinCribado instancia;
    return instancia;
}

CribadoNombres *g_cribado = nullptr;

} // namespace

CribadoNombres &CribadoNombres::actual()
{
    return g_cribado ? *g_cribado : sinCribado();
}

void CribadoNombres::instala(CribadoNombres *cribado)
{
    // Only the pointer is stored, so the installed object must stay alive until another one, or
    // nullptr, replaces it.
    g_cribado = cribado;
}
