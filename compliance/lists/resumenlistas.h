#pragma once
// ResumenListas: what the list-update window tells after each command (the summary of the
// counts, the lines on the customers found for the signed-in user's level, the combined
// texts of the automatic update) and which evidence a reprint takes. Texts only: the window
// shows them and acts.

#include "compliance/lists/evidencialistas.h"
#include "compliance/lists/listas.h"

#include <QString>
#include <optional>

namespace ResumenListas {

enum class Comando {
    OFAC,       // download or files of SDN/OFAC
    ONU,        // the UN download
    PropiaSDN,  // the house file in mode 1
    PropiaBloq, // the house file in mode 0
};

struct Conteo
{
    int agregados = 0, actualizados = 0, borrados = 0, encontrados = 0;
};

// The summary of one command: "El Proceso terminó correctamente." and the counts.
QString Texto(Comando comando, const Conteo &c, int nivel);
// The automatic update's: the download errors (or the success line) and the summed counts.
QString TextoTodo(bool okOFAC, bool okONU, const Conteo &c, int nivel);
// The summary of the own PEP list's and the tax authority's list's files: the added count, then
// "Se actualizó ..." and "Se dió de baja ..." each after an empty line.
QString TextoImportacion(const Conteo &c);
// The tax authority's list's, with the lines on the customers alerted for the user's level.
QString TextoSAT(const Conteo &c, int nivel);
// A download started by its button that failed.
QString TextoSinConexion();
// A downloaded UN file that is not the whole list in the publisher's format.
QString TextoArchivoONU();
// An update that would take a list (`lista`: "SDN/OFAC", "ONU") from `antes` rows to
// `despues`, more than a fifth fewer: the question put to the officer, or the notice that it
// was not applied.
QString TextoReduccion(const QString &lista, int antes, int despues, bool pregunta);
inline const QString kPreguntaImprimir = QStringLiteral("¿Desea imprimir el Resultado de la Actualización?");
inline const QString kSinCambiosHoy = QStringLiteral("No se han actualizados las listas el dia de hoy");

// The detection window follows only for a level-0 user who has customers to work off.
inline bool AbreDetecciones(const Conteo &c, int nivel)
{
    return c.encontrados > 0 && nivel == 0;
}

// The evidence a reprint takes in that mode with today's counts, and its number; nothing
// when no row of the mode's kinds changed today.
struct Reimpresion
{
    EvidenciaListas::Tipo tipo;
    int numero;
};
std::optional<Reimpresion> EligeReimpresion(int modo, const Listas::ActualizadosHoy &hoy);

} // namespace ResumenListas
