#pragma once
// CarpetaExportacion: the folder every export writes to. It is the computer's setting CopyTarget,
// or TargetOrds for the paid orders (section Control of Tavrin.INI); when that is empty the
// user's documents folder stands for the old default when it exists, else the text folder
// ArchTexto of the database folder, and the default is written back at once. The program's folder and the journal folder are refused as
// targets. At the end of an export the "¿ Abrir carpeta ?" question offers to open the folder.

#include "core/datamain_preferencias.h"

#include <QString>
#include <functional>

class TdmMain;

namespace CarpetaExportacion {

// The setting that names the folder: CopyTarget for the exports of files, TargetOrds for the
// paid orders sent to the transfer companies.
struct Ajuste
{
    QString Preferencias::*valor;
    const char *clave;
};
inline const Ajuste CopyTarget{&Preferencias::CopyTarget, "CopyTarget"};
inline const Ajuste TargetOrds{&Preferencias::TargetOrds, "TargetOrds"};

// The default when CopyTarget is empty: `documentos` when it is a folder, else ArchTexto of
// the database folder.
QString Predeterminada(const QString &documentos, const QString &rutaBaseDatos);
// The refusal of a chosen folder, empty when it may be used: the program's folder and the
// journal folder are compared by canonical path (letter case aside), so "..", a link or a
// trailing separator does not slip past.
QString Rechazo(const QString &carpeta, const QString &rutaAplicacion, const QString &rutaBitacora);

// The folder of the setting; when it is empty the default, written back to the setting.
QString Actual(TdmMain &dm, const QString &documentos, const Ajuste &ajuste = CopyTarget);
// A folder the user chose: its refusal, or empty once it is the setting.
QString Cambia(TdmMain &dm, const QString &carpeta, const Ajuste &ajuste = CopyTarget);

// The coloured "Confirmación" (yellow title, navy on white, "¿ Abrir carpeta ?") with `texto`;
// on Yes the folder is opened with `abre`, or with the desktop's file manager when empty.
void OfreceAbrir(const QString &texto, const QString &carpeta, const std::function<void(const QString &)> &abre = {});

} // namespace CarpetaExportacion
