#pragma once
// Credencial: the customer's photo credential, printed at one cell of a sheet of several, and the
// sheet's layout (section Control of Pravedb.zel), without widgets: the checks of the layout
// window, the margins of a cell, the position offered next and the print ("CltId5x8.Rpt").

#include <QString>
#include <QStringList>
#include <optional>

class TdmMain;
struct Preferencias;

namespace Credencial {

struct Diseno
{
    double MargSup = 0.625, MargLat = 0.8125, ExtrHorz = 3.5, ExtrVert = 2, IdAlto = 2, IdAncho = 3.5;
    int NumHorz = 1, NumVert = 1, IncAut = 0;
};
Diseno DeLasPreferencias(const Preferencias &p);

// The top and left margins of the cell `posicion`, in inches: row by row from MargSup and MargLat,
// steps ExtrVert and ExtrHorz. A sheet with no cells across or down prints at the margins.
struct Margenes
{
    double superior = 0, lateral = 0;
};
Margenes MargenesDe(const Diseno &d, int posicion);
int Twips(double pulgadas);

// The position dialog is asked only for a sheet of more than one cell.
bool PideCelda(const Diseno &d);
// With IncAut the position after `celda`: one more, or 1 past the last cell; else `actual`.
int Siguiente(const Diseno &d, int celda, int actual);

// The position box's check: the position, or the refusal.
struct Revision
{
    int posicion = 0;
    QString error;
};
Revision RevisaPosicion(const QString &texto, const Diseno &d);

// The layout window's check of its eight boxes in order (top margin, side margin, horizontal and
// vertical extents, height, width, number across, number down): the first failure with its
// message and the index of its box; the layout when all pass.
struct Verificacion
{
    std::optional<Diseno> diseno;
    QString error;
    int campo = -1;
};
Verificacion Verifica(const QStringList &textos, int incAut);
// The program's general number format of a length.
QString TextoReal(double valor);

// Takes the layout as the program's, writes its nine keys to Pravedb.zel, returns the next
// position to 1 with automatic increment off and tells every computer "Cambio en Prefer".
// Throws IniFileError with nothing taken.
void Graba(TdmMain &dm, const Diseno &d);

// Prints the active company's customer at the cell; with `archivoPdf` it is written there. False
// when the report could not run.
bool Imprime(TdmMain &dm, const QString &claveCliente, int celda, const QString &archivoPdf = {});

} // namespace Credencial
