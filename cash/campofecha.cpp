/*
 * Gives the report windows the date field of VentanaDia, passing each call straight on; only Elige
 * adds something, handing back the chosen date.
 */
#include "cash/campofecha.h"

#include "dayclose/ventanadia.h"

namespace CampoFecha {

void Crea(QWidget *padre, QGridLayout *rejilla, int fila, QLineEdit *&edFecha, QPushButton *&btFecha)
{
    VentanaDia::Crea(padre, rejilla, fila, edFecha, btFecha);
}

QDate Lee(const QLineEdit *edFecha)
{
    return VentanaDia::Lee(edFecha);
}

void Pon(QLineEdit *edFecha, const QDate &fecha)
{
    VentanaDia::Pon(edFecha, fecha);
}

bool Valida(QLineEdit *edFecha)
{
    return VentanaDia::Valida(edFecha);
}

std::optional<QDate> Elige(const Peticiones::Preguntas &preguntas, QLineEdit *edFecha)
{
    std::optional<QDate> elegida;
    VentanaDia::Elige(
        [&](const QDate &inicial) {
            // Kept here as well as returned, so the caller receives the calendar's own answer.
            elegida = preguntas.calendario(inicial);
            return elegida;
        },
        edFecha);
    return elegida;
}

} // namespace CampoFecha
