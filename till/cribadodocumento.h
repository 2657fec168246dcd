#pragma once
// The screening of a bought document against the house's lists by its bank and number, for
// the document window. The screening belongs to the data module's compliance routines
// (TdmMain::BuscaEnListas with only the bank and the document number); the program points
// this hook at it at start-up. Until it does (or when the search fails) the document is
// "not checked": the window says so, and that never stops the document from being saved.

#include <QString>
#include <functional>

namespace CribadoDocumento {

enum class Resultado {
    Libre,       // no list holds it
    Boletinado,  // a list holds it
    NoVerificado // the lists could not be searched
};

// The list code of a screening for that bank and number, as TdmMain::BuscaEnListas returns
// it: 0 no hit, above 0 the list and way of the hit, below 0 a list that could not be read.
// `motivo` gets the description of a hit.
using BuscaEnListas = std::function<int(int numeroBanco, const QString &noDocto, QString &motivo)>;

// Installs the search; empty: none (every document is "not checked").
void PonBuscaEnListas(BuscaEnListas busca);

Resultado CribaDocumento(int numeroBanco, const QString &noDocto, QString *motivo = nullptr);

} // namespace CribadoDocumento
