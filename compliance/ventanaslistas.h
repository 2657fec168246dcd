#pragma once
// What the list windows share: their coloured panels and read-only grids, the file to import
// asked through the dialog service, the refusal of an update to a person of level Solo
// Consulta, and the progress window and name panel a long reading reports to.

#include "compliance/lists/listas.h"

#include <QString>

class QLabel;
class QTableView;
class QWidget;
class TdmMain;

namespace VentanasListas {

inline const QString kTituloArchivo = QStringLiteral("Archivo a Importar");
inline const QString kFiltro = QStringLiteral("Delimitado por Comas (*.csv)|*.csv|Todos (*.*)|*.*");

QLabel *panel(QWidget *padre, const char *nombre, const QString &fondo, const QString &letra, bool negrita);
QTableView *rejilla(QWidget *padre, const char *nombre);

// Every control of the window that carries no level of its own may be used by anyone (tag -1):
// an untagged control would count as one for level 0 only.
void UsablesPorTodos(QWidget *ventana);

// The file chosen in the open-file dialog "Archivo a Importar" on `inicial`; empty when cancelled.
QString eligeArchivo(const QString &propuesto = {}, const QString &inicial = {});

// True, with the list update's message, when the signed-in person may not update lists.
bool RechazaActualizacion(TdmMain &dm);

// The progress window shows the steps (it opens at the first), `pnNombre` each name; both
// repaint as they change. The caller closes the progress window.
Listas::Avance avanceMensaje(QLabel *pnNombre);

} // namespace VentanasListas
