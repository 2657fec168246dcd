#pragma once
// CarpetaExportacion: the folder every export writes to. It is the computer's setting CopyTarget
// (section Control of Tavrin.INI); when that is empty the user's documents folder stands for
// the old default when it exists, else the text folder ArchTexto of the database folder, and the
// default is written back at once. The program's folder and the journal folder are refused as
// targets. At the end of an export the "¿ Abrir carpeta ?" question offers to open the folder.

#include <QString>
#include <functional>

class TdmMain;

namespace CarpetaExportacion {

// The default when CopyTarget is empty: `documentos` when it is a folder, else ArchTexto of
// the database folder.
QString Predeterminada(const QString &documentos, const QString &rutaBaseDatos);
// The refusal of a chosen folder, empty when it may be used: the program's folder and the
// journal folder are compared by canonical path (letter case aside), so "..", a link or a
// trailing separator does not slip past.
QString Rechazo(const QString &carpeta, const QString &rutaAplicacion, const QString &rutaBitacora);

// The folder of CopyTarget; when it is empty the default, written back to the setting.
QString Actual(TdmMain &dm, const QString &documentos);
// A folder the user chose: its refusal, or empty once it is the setting CopyTarget.
QString Cambia(TdmMain &dm, const QString &carpeta);

// The coloured "Confirmación" (yellow title, navy on white, "¿ Abrir carpeta ?") with `texto`;
// on Yes the folder is opened with `abre`, or with the desktop's file manager when empty.
void OfreceAbrir(const QString &texto, const QString &carpeta, const std::function<void(const QString &)> &abre = {});

} // namespace CarpetaExportacion
