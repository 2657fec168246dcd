#pragma once
// What the shell's small dialogs share: hints in the "short|long" form, edits that turn what
// is typed into upper case, the number and currency formats of the messages, colours given as
// the callers have always given them, and the warning box.

#include <QColor>
#include <QString>
#include <functional>
#include <initializer_list>

class QEvent;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace apoyo {

// The short part goes to the tooltip, textoEstado to the status tip.
void ponHint(QWidget *w, const QString &hint);
// What the status bar shows of a hint: its long part, or its short one when the long part is
// blank ("Mes anterior| "), or the whole hint when it has no bar.
QString textoEstado(const QString &hint);
// Everything typed into `edit` becomes upper case, the cursor kept where it was.
void mayusculas(QLineEdit *edit);
// "%n": thousands separators and two decimals ("1,650.00").
QString formatoN(double valor);
// "%m": the currency format of the locale ("$1,650.00", "-$1.00").
QString formatoM(double valor);
// A colour written as the number the callers pass (blue-green-red: red 255, yellow 65535).
QColor colorBGR(int valor);
// A warning box with the program title, through the dialog service.
void advierte(const QString &texto);
// A number typed by a person: "2000", "2,000.50" or "2000.5"; nothing when it is not one.
bool leeNumero(const QString &texto, double &valor);

// A button that is never pressed by Enter elsewhere in its window.
QPushButton *boton(QWidget *padre, const QString &texto, const QString &nombre);
// The window's buttons in a row, pushed to the right.
QHBoxLayout *filaBotones(std::initializer_list<QWidget *> botones);
// A key press of Enter (either key).
bool esEnter(const QEvent *evento);
// Shows the window application-modal and returns once it is closed (or freed); a dialog runs its own loop.
void muestraModal(QWidget *ventana);
// A focus-out that leaves the control for another one of its window; leaving for another window
// (a message box, the picker) and leaving for `salvo` do not count.
bool dejaElControl(const QEvent *evento, const QWidget *salvo = nullptr);

// The navigator of a read-only grid: "|<", "<", ">", ">|" (nbFirst, nbPrior, nbNext, nbLast)
// moving the grid's current row, and with `conCancelar` a disabled "X" (nbCancel), since
// nothing of such a grid is ever being edited. The buttons are children of `padre`, laid out
// left to right in the row returned, a stretch after them.
QHBoxLayout *barraNavegacion(QWidget *padre, QTableView *grid, bool conCancelar);
// The same over a grid beside a capture: its "X" abandons the row being captured.
QHBoxLayout *barraNavegacion(QWidget *padre, QTableView *grid, std::function<void()> cancelar);
// Column `columna` of `grid` shows its numbers with thousands separated and `decimales`
// decimals ("#,###,###,##0.00").
void columnaNumerica(QTableView *grid, int columna, int decimales = 2);

} // namespace apoyo
