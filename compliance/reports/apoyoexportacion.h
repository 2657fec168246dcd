#pragma once
// What the officer's export windows share (anonymous messages, alerts, statistics): the
// delimited line in Windows-1252 and the typed date boxes with their messages. The closing
// question that offers to open the folder is CarpetaExportacion::OfreceAbrir.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace apoyoexportacion {

// The colour numbers of the coloured notices, blue-green-red.
namespace colores {
inline constexpr int kRojo = 255;
inline constexpr int kBlanco = 16777215;
inline constexpr int kMarino = 8388608;
inline constexpr int kAmarillo = 65535;
} // namespace colores

// The shortest text of a number, with "." as the decimal separator, as the files carry it.
QString NumeroGeneral(double v);

// The text in Windows-1252 for a file that must be written whole whatever a stored text
// holds: each character that Windows-1252 cannot hold becomes one "?".
QByteArray En1252(const QString &texto);
// One line of quoted fields (TCsv's defaults, a quote inside doubled) ended in CR LF, its
// texts as En1252 writes them.
QByteArray Linea(const QStringList &campos);

// A date box "dd/mm/yyyy" with its mask, of that object name.
QLineEdit *CajaFecha(QWidget *padre, const QString &nombre);
// The box's date; for an empty box `vacia`, for one that is not a date `incorrecta` as a
// warning (when `avisa`) with the focus back on it, and nothing.
std::optional<QDate> LeeFecha(QLineEdit *caja, const QString &vacia, const QString &incorrecta, bool avisa);
// The same with the range windows' messages, "Debe escribir una Fecha Inicial." and so on.
std::optional<QDate> LeeFechaDelRango(QLineEdit *caja, bool inicial, bool avisa);
// "Fecha Inicial:" and "Fecha Final:" with their boxes and calendar buttons, in one row (or
// one under the other with `enDosRenglones`); the calendar buttons narrow.
QGridLayout *FilaFechas(QWidget *padre, QLineEdit *ini, QPushButton *calIni, QLineEdit *fin, QPushButton *calFin,
                        bool enDosRenglones = false);
// Puts the picker's choice in the box (today when it is blank): true when a date was chosen.
bool EligeFecha(QLineEdit *caja, const QDate &hoy, const std::function<std::optional<QDate>(const QDate &)> &pideFecha);

} // namespace apoyoexportacion
