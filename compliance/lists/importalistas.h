#pragma once
// ImportaListas: an update of the downloaded lists from their files, all or nothing. The files
// are read into the staging table first; only a names file read whole, without refusal or
// database error, empties the downloaded rows of its side (as LimpiaListaOFAC / LimpiaListaONU
// say) and merges, in the same transaction on the blocked-persons list database. Any failure
// rolls it back: the tills keep screening against the list as it was.
//
// The detection of customers (Listas::BuscaClientesEnLista) runs after, on the committed rows.

#include "compliance/lists/listas.h"

#include <QString>

#include <functional>

class TdmMain;

namespace ImportaListas {

// Why an update was not applied.
enum class Falla {
    Ninguna,
    Archivo,   // a file refused (its warning shown)
    BaseDatos, // a database error (its box shown)
    Reduccion  // it would remove more than a fifth of the list, and was not confirmed
};

struct Resultado
{
    bool correcto = false; // committed (also when nothing was staged)
    Falla falla = Falla::Ninguna;
    int leidos = 0; // rows staged, aliases included
    int agregados = 0;
    int actualizados = 0;
    Listas::Recortes recortes; // rows cut to the columns' widths, rows left out
};

// An update that would leave one list with fewer than four fifths of its rows (a file cut at a
// line end, a publisher's page in place of a file) is applied only when this answers yes,
// given the rows before and after; without it (the automatic update) it is refused. The
// question is asked with the update undone, so no computer waits on the list meanwhile.
using ConfirmaReduccion = std::function<bool(int antes, int despues)>;
// Whether going from `antes` rows to `despues` removes more than a fifth of a list.
bool ReduceDemasiado(int antes, int despues);

struct ArchivosOFAC
{
    QString sdn, domicilios, alias;
};

// The three OFAC files (sdn.csv, add.csv, alt.csv).
Resultado ActualizaOFAC(TdmMain &dm, const ArchivosOFAC &archivos, const Listas::Avance &avance = {},
                        const ConfirmaReduccion &confirma = {});

// The UN consolidated list; `limpia` applies LimpiaListaONU first (the button's update does,
// the automatic one does not).
Resultado ActualizaONU(TdmMain &dm, const QString &archivo, bool limpia, const Listas::Avance &avance = {},
                       const ConfirmaReduccion &confirma = {});

// The house's own file on one side; `agregados` -1 for a refused file.
struct ResultadoPropia
{
    bool correcto = false;
    int agregados = -1;
    int borrados = 0;
};
ResultadoPropia ActualizaListaPropia(TdmMain &dm, const QString &archivo, bool listaBlq,
                                     const Listas::Avance &avance = {});

} // namespace ImportaListas
