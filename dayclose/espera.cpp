/*
 * Limits how often progress texts reach the wait window: a text arriving under 100 ms after the
 * last one shown is dropped, not queued.
 */
#include "dayclose/espera.h"

#include "shell/mensaje.h"

#include <QElapsedTimer>
#include <memory>

namespace EsperaCierre {

std::function<void(const QString &)> Escritor(TfrmMensaje *ventana)
{
    auto reloj = std::make_shared<QElapsedTimer>();
    return [ventana, reloj](const QString &texto) {
        if (reloj->isValid() && reloj->elapsed() < 100)
            return;
        ventana->PonMensaje(texto);
        reloj->start();
    };
}

} // namespace EsperaCierre
