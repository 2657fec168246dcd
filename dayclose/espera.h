#pragma once
// The wait window's writer for the close and its reversal, whose routines write a line for every
// row they move: the text reaches the screen at most every tenth of a second, so the window stays
// live without the routine waiting for thousands of repaints.

#include <QString>
#include <functional>

class TfrmMensaje;

namespace EsperaCierre {

std::function<void(const QString &)> Escritor(TfrmMensaje *ventana);

} // namespace EsperaCierre
