#pragma once
// The date field of the report windows: the masked day/month/year edit with its calendar
// button beside it, and the calendar opened on the typed date.

#include "cash/peticiones.h"

#include <QDate>
#include <optional>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace CampoFecha {

// "Fecha:", the edit `edFecha` and the button `btFecha` on row `fila` of `rejilla`.
void Crea(QWidget *padre, QGridLayout *rejilla, int fila, QLineEdit *&edFecha, QPushButton *&btFecha);
// The date typed ("dd/MM/yyyy"); invalid when it is not one.
QDate Lee(const QLineEdit *edFecha);
void Pon(QLineEdit *edFecha, const QDate &fecha);
// False, the refusal shown and the focus back on the field, when its text is blank or not a
// date (ReporteCajero::RechazoTextoFecha).
bool Valida(QLineEdit *edFecha);
// The calendar on the typed date (today when there is none); the date chosen goes to the field.
std::optional<QDate> Elige(const Peticiones::Preguntas &preguntas, QLineEdit *edFecha);

} // namespace CampoFecha
