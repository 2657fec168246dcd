#pragma once
// What the customer listing windows (profiles, large amounts, reports, the risky customers'
// export) share: the month and year choice, the read-only grid, the progress window's text and
// the company as the main window shows it.

#include <QString>

class QComboBox;
class QHBoxLayout;
class QSpinBox;
class QTableView;
class QWidget;
class TdmMain;

namespace apoyolistados {

// "Mes:" with "ENERO" to "DICIEMBRE" and "Año:", in a row.
QHBoxLayout *selectorMes(QWidget *padre, QComboBox *&cbMes, QSpinBox *&edAnio);
// A grid of whole rows, one selected at a time, never edited.
QTableView *rejilla(QWidget *padre);
// The progress window's text, and its close, when the program shows one.
void progreso(TdmMain &dm, const QString &texto);
void cierraProgreso(TdmMain &dm);
// The company as the main window shows it (the active company's name without one).
QString textoEmpresa(const TdmMain &dm);

} // namespace apoyolistados
