#pragma once
// Where a window of the program opens and how big it is. A window opens centred over the main
// window, as large as its content asks and never larger than the main window (the working area
// of the screen when the main window is not there); each grid in it is tall enough for eight
// rows under headings shown whole, and the window is wide enough for its caption. The main
// window's commands apply it to every window they open, so a window added behind a command gets
// it without a line of its own; the dialogs opened by other routines apply it to themselves.

#include <QRect>

class QTableView;
class QWidget;

namespace geometria {

// The rows a grid shows at least.
constexpr int FilasGrid = 8;

// Sizes and places `ventana` the first time it is shown (after its entry routine filled it and
// set its caption), over `sobre`; without one, over the main window.
void alMostrarse(QWidget *ventana, QWidget *sobre = nullptr);
// Sizes and places it now.
void ajusta(QWidget *ventana, QWidget *sobre = nullptr);

// Where windows may lie: the frame of `sobre` (the main window when null) while it is shown,
// else the working area of the screen.
QRect area(const QWidget *sobre = nullptr);
// The width of the window that shows its caption whole beside the title bar's icon and buttons.
int anchoTitulo(const QWidget *ventana);
// The grid at least FilasGrid rows tall, each column as wide as its heading and the rows it
// shows (up to `anchoMaximo` for the whole grid).
void ajustaGrid(QTableView *grid, int anchoMaximo);

// The working windows that take the whole screen where it is small: a work area at most 1280
// wide or at most 768 high.
bool maximizaEn(const QSize &areaPantalla);
// Maximizes `ventana` on such a screen (its own screen's work area, not the main window's
// frame); elsewhere sizes and places it as `ajusta` does.
void maximizaOAjusta(QWidget *ventana, QWidget *sobre = nullptr);

} // namespace geometria
