#pragma once
// The lines of a text receipt, for a narrow dot-matrix or ticket printer: the company, the
// operation, the amounts right-aligned to the width of the mode, the amount in words, the
// breakdown delivered, the customer's declaration and the closing ".". Only composes: what it
// needs from the tables comes in with the input, so a receipt can be checked line by line.

#include "core/recibos.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct Preferencias;

namespace ReciboTexto {

// The settings the layout depends on.
struct Ajustes
{
    bool angosto = false; // ImprDirAngosto other than 0
    QString nombRFC = QStringLiteral("R.F.C.");
    QString leyenda;
    int letDespRFC = 0; // 1 the legend after the company's data, 0 at the end, other values not at all
    bool showHora = true;
    bool swDesglose = false;
    int addDeclaraCV = 1; // bit value 2 prints the declaration
    QString txtDeclara;
    bool incluirCajero = false;
    int brincarLineas = 7;

    static Ajustes de(const Preferencias &p);
};

// A breakdown row delivered: the value of one piece and the number of pieces.
struct Pieza
{
    double importe = 0;
    double cantidad = 0;
};

// The customer the operation's customer acts for (ClteRel), as found in tCliente.
struct Relacionado
{
    QString nomComp;
    bool personaMoral = false;
};

struct Entrada
{
    RCR_DatosMovto datos;
    QString cantLetra;
    Ajustes ajustes;
    std::vector<Pieza> desglose; // in the table's key order
    // The related customer when `datos.ClteRel` is set and was found.
    std::optional<Relacionado> relacionado;
};

// Every line of the receipt, without line ends.
QStringList Lineas(const Entrada &entrada);

} // namespace ReciboTexto
