#pragma once
// The coloured notices of the screening, all under a red title (TfrmConfirma::MuestraAviso):
// white text on red for what stops a person, navy on white for the rest.

#include <QString>

namespace avisos {

enum class Esquema { BlancoSobreRojo, MarinoSobreBlanco };

// One "&Aceptar".
void Muestra(const QString &titulo, const QString &texto, Esquema esquema);
// "&Sí" and "&No", the focus on "&No"; true for "&Sí".
bool Pregunta(const QString &titulo, const QString &texto, const QString &pregunta, Esquema esquema);

} // namespace avisos
