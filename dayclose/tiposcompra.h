#pragma once
// The history of the rates at which the house bought a currency over a range of days: the
// purchases and sales of the range gathered into the report work table while this computer
// holds it, the distinct purchase rates read back from there as the chart's points, and the
// chart's report. The transfer database (the day's sends and the exports) is never touched.

#include "dayclose/reportesperiodo.h"

#include <QDate>
#include <QList>
#include <functional>

class TdmMain;

namespace TiposCompra {

// Neither direct, nor a module's, nor a product, nor of group "1003". Throws db::DbError.
QList<ReportesDia::Divisa> Divisas(TdmMain &dm);

enum class Reunion { Hecha, Ocupada, Fallo };
// Empties the held work table and gathers the operations of `divisa`, cancelled ones left out.
// Ocupada: another computer holds the table; Fallo: the builder could not open it.
Reunion Reune(TdmMain &dm, const ReportesDia::Divisa &divisa, const QDate &inicio, const QDate &fin,
              const std::function<void(const QString &)> &progreso);

struct Punto
{
    QDate fecha;
    double cotizacion = 0;
    bool operator==(const Punto &o) const = default;
};
// The distinct purchase rates of the active company, `divisa` and the range among the gathered
// rows, by date (a day with two rates gives two points). Throws db::DbError.
QList<Punto> Puntos(TdmMain &dm, int divisa, const QDate &inicio, const QDate &fin);

QString Titulo(const QString &nombreDivisa, const ReportesPeriodo::Periodo &p);
// The chart's report over the gathered rows of `divisa` and the range; the window adds the
// chart's picture as the value `Grafica`.
ReportesDia::Reporte Describe(TdmMain &dm, const ReportesDia::Divisa &divisa, const ReportesPeriodo::Periodo &p);

} // namespace TiposCompra
