#pragma once
// What the list windows share: their coloured panels and read-only grids, the file to import
// asked through the dialog service, the refusal of an update to a person of level Solo
// Consulta, and the progress window and name panel a long reading reports to.

#include "compliance/lists/listas.h"
#include "core/db/dataset.h"

#include <QString>
#include <initializer_list>
#include <memory>

class CriteriosLista;
class QGridLayout;
class QLabel;
class QPushButton;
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

// The criteria rows of name, city and country, with the button "Mostrar" beside them.
QPushButton *criteriosNombreCiudadPais(CriteriosLista &criterios, QWidget *grupo, QGridLayout *rejilla);

// The list `tabla` of `base`, read with each criterion's text as a "contains" filter on the
// field of its row in `campos`; null, the error shown, when it cannot be read.
std::unique_ptr<db::Dataset> abreSegunCriterios(TdmMain &dm, const db::Database &base, const db::TableDef &tabla,
                                                const CriteriosLista &criterios,
                                                std::initializer_list<const char *> campos);

} // namespace VentanasListas
