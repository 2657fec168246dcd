#pragma once
// The reprint of the receipts of a folio range: the checks of the typed folios, the loop that
// prints each folio of the gathered range in turn (a printing problem or the person's cancel
// ends it between receipts), the pause after each receipt measured in elapsed time, and the
// closing summary.

#include <QString>
#include <functional>

namespace ReimpresionFolios {

// Leaving a folio box that holds text: the refusal of a text that is not a whole number or of
// a number below one; empty when it may be left. `inicial` names the first box.
QString RechazoAlSalir(const QString &texto, bool inicial);

// The checks of "&Imprimir" in their order: the refusal and the box it concerns (0 the first
// folio, 1 the last); an empty text and the folios read when both are good.
struct Revision
{
    QString rechazo;
    int campo = -1;
    int primero = 0, ultimo = 0;
};
Revision RevisaRango(const QString &textoInicial, const QString &textoFinal);

// The summary of `total` folios of which `impresos` printed; `conEmpleado` adds the line about
// folios registered by others.
QString Resumen(int total, int impresos, bool conEmpleado);

// Waits `segundos` of elapsed time handling events; larger values end too, since nothing counts
// in a counter that wraps. Tests give their own clock (milliseconds) and step.
struct Pausa
{
    std::function<qint64()> reloj;
    std::function<void()> paso;
    void espera(int segundos) const;
};

// What the loop does for each folio.
struct Ciclo
{
    std::function<void(const QString &)> progreso;
    // The receipt printer's result: 1 printed, 3 a printing problem (already told), else none.
    std::function<int(int folio)> imprime;
    // After a printed receipt.
    std::function<void()> pausa;
    // Events handled between receipts; false once the person cancelled.
    std::function<bool()> sigue;
};
struct Avance
{
    int impresos = 0;
    bool fallo = false; // ended by a printing problem
};
// Every folio from `primero` to `ultimo` until the range ends, a receipt fails or `sigue` says no.
Avance Imprime(int primero, int ultimo, const Ciclo &c);

} // namespace ReimpresionFolios
