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

class TdmMain;

namespace ImportaListas {

struct Resultado
{
    bool correcto = false; // committed (also when nothing was staged)
    int leidos = 0;        // rows staged, aliases included
    int agregados = 0;
    int actualizados = 0;
};

struct ArchivosOFAC
{
    QString sdn, domicilios, alias;
};

// The three OFAC files (sdn.csv, add.csv, alt.csv).
Resultado ActualizaOFAC(TdmMain &dm, const ArchivosOFAC &archivos, const Listas::Avance &avance = {});

// The UN consolidated list; `limpia` applies LimpiaListaONU first (the button's update does,
// the automatic one does not).
Resultado ActualizaONU(TdmMain &dm, const QString &archivo, bool limpia, const Listas::Avance &avance = {});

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
