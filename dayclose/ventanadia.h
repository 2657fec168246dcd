#pragma once
// What the day's report windows share: the date row ("Fecha:", the masked day/month/year edit
// and the calendar button, its checks on leaving, the shared date picker on the typed date),
// the currency list, and a builder's run while the work table is held for the report.

#include "dayclose/reportesdia.h"

#include <QDate>
#include <functional>
#include <optional>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace VentanaDia {

using Calendario = std::function<std::optional<QDate>(const QDate &inicial)>;

void Crea(QWidget *padre, QGridLayout *rejilla, int fila, QLineEdit *&edFecha, QPushButton *&btFecha);
QDate Lee(const QLineEdit *edFecha);
void Pon(QLineEdit *edFecha, const QDate &fecha);
// False, the refusal shown and the focus kept, when the text is blank or not a date; `cual`
// names the field of a period ("Inicial", "Final").
bool Valida(QLineEdit *edFecha, const QString &cual = {});
// The picker on the typed date (today when there is none); the date chosen goes to the field.
bool Elige(const Calendario &calendario, QLineEdit *edFecha);

// The currencies `lee` gives, into `combo` as "(key) name" with the first chosen; a database
// error is shown with the table's name and leaves the list empty.
QList<ReportesDia::Divisa> LlenaDivisas(QComboBox *combo,
                                        const std::function<QList<ReportesDia::Divisa>(TdmMain &)> &lee);
// `carga` (a builder that fills the work table `tabla`) under the progress window while this
// computer holds the table, then `reporta` while it still holds it. A table another computer
// holds is told once; a day without rows says `sinFilas` and focuses `foco`.
void ReporteDeMovimientos(const std::function<int()> &carga, QWidget *foco, const std::function<void()> &reporta,
                          const QString &sinFilas = QStringLiteral("No existen operaciones para imprimir."),
                          const QString &tabla = QStringLiteral("tTempMovtos"));

} // namespace VentanaDia
