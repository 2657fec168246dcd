#pragma once
// DescargaListas: the list files fetched from their publishers over HTTPS, with the server's
// certificate and name checked (in place of the anonymous FTP of the OFAC files and the URL
// download of the UN list). Each file is received into a temporary file beside its target and
// renamed over it only when the transfer completed: libcurl's success, HTTP 200, and as many
// bytes as the server announced. Any other outcome leaves the previous file where it was.
//
// Addresses are settings of section Control of Pravedb.zel with no built-in value: `OfacSite`
// (the https folder holding sdn.csv, add.csv and alt.csv) and `URLListaONU` (the https address
// of consolidated.xml). A missing or unsafe address counts as a failed download.

#include "compliance/lists/importalistas.h"
#include "compliance/lists/listas.h"

#include <QString>

class SesionHttps;
class TdmMain;

namespace DescargaListas {

// The certificate store the downloads trust; empty: the system's. Tests point it at theirs.
extern QString ArchivoCA;

// The folder of the blocked-persons list database (key DataBaseListaPSR of section Control of
// Tavrin.INI, read again on every call) and the four files in it.
QString CarpetaListaPSR(TdmMain &dm);
// The folder a key of section Control of Tavrin.INI names (DataBaseListaSAT, ...).
QString CarpetaLista(TdmMain &dm, const QString &clave);
ImportaListas::ArchivosOFAC ArchivosOFAC(TdmMain &dm);
QString ArchivoONU(TdmMain &dm);

// Fetches `ruta` (relative to the server's folder) into `destino` as the header says; the
// file panel gets one short line per step through `avance.nombre`. False, with the reason
// logged, on any failure.
bool DescargaArchivo(SesionHttps &sesion, const QString &ruta, const QString &destino, const Listas::Avance &avance);

struct ResultadoOFAC
{
    bool correcto = false; // names and addresses files received
    bool alias = false;    // the alias file too
};
// sdn.csv then add.csv, stopping at the first failure; then alt.csv, whose failure only
// clears `alias`.
ResultadoOFAC DescargaOFAC(TdmMain &dm, const ImportaListas::ArchivosOFAC &destinos, const Listas::Avance &avance);

// The UN consolidated list over `destino`.
bool DescargaONU(TdmMain &dm, const QString &destino, const Listas::Avance &avance);

} // namespace DescargaListas
