#pragma once
// The chart of the purchase rates: one line over the dates, no legend, title or point labels,
// the rates on the vertical axis in the house's number format "#,##0.####"; and the same chart
// painted into a picture of a given size and resolution for the printed report.

#include "dayclose/tiposcompra.h"

#include <QImage>
#include <QSizeF>

class QChart;

namespace GraficaTC {

// A new chart of `puntos`; the caller owns it.
QChart *Crea(const QList<TiposCompra::Punto> &puntos);

// The labels of the vertical axis for rates from `minimo` to `maximo`: round steps covering
// them, each value written "#,##0.####".
QList<QPair<double, QString>> Marcas(double minimo, double maximo);

// The chart painted on a white picture of `mm` millimetres at `ppp` dots per inch.
QImage Imagen(const QList<TiposCompra::Punto> &puntos, const QSizeF &mm, int ppp);
// The size in millimetres of the picture item fed by the named value `valor` in the layout
// file `ruta`; `porOmision` when the layout cannot be read or has none.
QSizeF TamanoEnFormato(const QString &ruta, const QString &valor, const QSizeF &porOmision);

} // namespace GraficaTC
