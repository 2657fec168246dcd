/*
 * Builds the line chart of the rates and paints it either for the window or into a picture for
 * printing. Crea turns the points into a series, a date axis and a rate axis whose labels come
 * from Marcas. Imagen lays out such a chart in a scene of its own and scales it to the wanted
 * resolution, and TamanoEnFormato finds in a report layout how large that picture has to be. Crea
 * takes the first and last points as the ends of the date axis, so the points must come in date
 * order.
 */
#include "dayclose/graficatc.h"

#include "platform/reportes/formatos.h"
#include "platform/reportes/reportengine.h"
#include "platform/reportes/reportlayout.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <cmath>

namespace GraficaTC {

namespace {

// A round step (1, 2, 2.5 or 5 times a power of ten) that covers `tramo` in about five marks.
double paso(double tramo)
{
    // `tramo` must be above zero for the logarithm. For 1.2 the raw step is 0.24 and the power
    // 0.1, so 2.5 gives 0.25; for 0.37 the raw step 0.074 passes 0.05 and the step becomes 0.1.
    const double crudo = tramo / 5;
    const double potencia = std::pow(10.0, std::floor(std::log10(crudo)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (crudo <= m * potencia)
            return m * potencia;
    return 10 * potencia;
}

QDateTime aMomento(const QDate &d)
{
    return d.startOfDay();
}

} // namespace

// Rates from 17.35 to 18.55 give a step of 0.25, a start of 17.25 and an end of 18.75, so seven
// marks.
QList<QPair<double, QString>> Marcas(double minimo, double maximo)
{
    if (maximo < minimo)
        std::swap(minimo, maximo);
    // A flat rate has no span, so one percent of it sets the step. At 18.5 that is 0.185 and a
    // step of 0.05; both ends fall on 18.5, and the check below adds a step to reach 18.55.
    double tramo = maximo - minimo;
    if (tramo < 0.0001)
        tramo = std::max(std::abs(maximo) * 0.01, 0.01);
    // Labels carry four decimals at most; a finer step would write the same label twice, and
    // QCategoryAxis needs unique labels.
    const double p = std::max(paso(tramo), 0.0001);
    // The 1e-9 keeps a rate already on a mark from gaining an extra step through floating-point
    // error.
    const double desde = std::floor(minimo / p + 1e-9) * p;
    double hasta = std::ceil(maximo / p - 1e-9) * p;
    if (hasta - desde < p / 2)
        hasta = desde + p;
    QList<QPair<double, QString>> r;
    const int marcas = static_cast<int>(std::llround((hasta - desde) / p));
    for (int i = 0; i <= marcas; ++i) {
        const double v = desde + i * p;
        r.append({v, formatos::numero(v, QStringLiteral("#,##0.####"))});
    }
    return r;
}

QChart *Crea(const QList<TiposCompra::Punto> &puntos)
{
    auto *grafica = new QChart;
    grafica->legend()->hide();
    grafica->setTitle(QString());

    auto *serie = new QLineSeries(grafica);
    serie->setName(QStringLiteral("Tipos de Cambio Compra"));
    serie->setPointsVisible(true);
    serie->setPointLabelsVisible(false);
    double minimo = 0, maximo = 1;
    for (qsizetype i = 0; i < puntos.size(); ++i) {
        const double y = puntos[i].cotizacion;
        serie->append(static_cast<qreal>(aMomento(puntos[i].fecha).toMSecsSinceEpoch()), y);
        // The first point replaces the starting 0 and 1, which serve only for an empty chart;
        // otherwise the axis would always reach down to 0.
        minimo = i == 0 ? y : std::min(minimo, y);
        maximo = i == 0 ? y : std::max(maximo, y);
    }
    grafica->addSeries(serie);

    auto *fechas = new QDateTimeAxis(grafica);
    fechas->setFormat(QStringLiteral("dd/MM/yyyy"));
    const QDate primera = puntos.isEmpty() ? QDate::currentDate() : puntos.first().fecha;
    QDate ultima = puntos.isEmpty() ? primera : puntos.last().fecha;
    // A single day would give a range of no width, so it is stretched to the next day; this also
    // keeps the tick count at two or more.
    if (ultima <= primera)
        ultima = primera.addDays(1);
    fechas->setRange(aMomento(primera), aMomento(ultima));
    // One mark per day up to eight: a span of three days gets four marks, one of thirty days gets
    // eight.
    fechas->setTickCount(std::min<int>(static_cast<int>(primera.daysTo(ultima)) + 1, 8));
    grafica->addAxis(fechas, Qt::AlignBottom);
    serie->attachAxis(fechas);

    auto *cotizaciones = new QCategoryAxis(grafica);
    cotizaciones->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const auto marcas = Marcas(minimo, maximo);
    for (const auto &[valor, texto] : marcas)
        cotizaciones->append(texto, valor);
    cotizaciones->setStartValue(marcas.first().first);
    cotizaciones->setRange(marcas.first().first, marcas.last().first);
    grafica->addAxis(cotizaciones, Qt::AlignLeft);
    // An axis can be attached only once the series and the axis both belong to the chart.
    serie->attachAxis(cotizaciones);
    return grafica;
}

QImage Imagen(const QList<TiposCompra::Punto> &puntos, const QSizeF &mm, int ppp)
{
    // Laid out at screen size (96 per inch) so that the texts keep their proportion, then
    // painted scaled up to the printing resolution.
    const QSizeF logico(mm.width() / 25.4 * 96, mm.height() / 25.4 * 96);
    const double escala = ppp / 96.0;
    // At 300 per inch, 259.4 by 120 mm becomes 3064 by 1417 pixels.
    QImage imagen((logico * escala).toSize(), QImage::Format_RGB32);
    imagen.fill(Qt::white);
    const int puntosPorMetro = static_cast<int>(std::lround(ppp / 0.0254));
    imagen.setDotsPerMeterX(puntosPorMetro);
    imagen.setDotsPerMeterY(puntosPorMetro);

    QGraphicsScene escena;
    QChart *grafica = Crea(puntos);
    // The scene takes ownership of the chart and deletes it when this function returns.
    escena.addItem(grafica);
    grafica->setBackgroundRoundness(0);
    grafica->setGeometry(QRectF(QPointF(0, 0), logico));
    // The chart places its axes and line when its events are handled.
    QCoreApplication::processEvents();
    QPainter pintor(&imagen);
    pintor.setRenderHint(QPainter::Antialiasing);
    escena.render(&pintor, QRectF(QPointF(0, 0), logico * escala), QRectF(QPointF(0, 0), logico));
    // The painter must let go of the image before it is returned.
    pintor.end();
    return imagen;
}

QSizeF TamanoEnFormato(const QString &ruta, const QString &valor, const QSizeF &porOmision)
{
    const QString archivo = ReportEngine::buscaFormato(ruta);
    if (archivo.isEmpty())
        return porOmision;
    const std::optional<reportes::ReportLayout> formato = reportes::ReportLayout::lee(archivo, nullptr);
    if (!formato)
        return porOmision;
    QList<const reportes::Banda *> bandas;
    for (const auto *b : {&formato->bandaTitulo, &formato->encabezadoPagina, &formato->detalle, &formato->piePagina,
                          &formato->resumen})
        if (*b)
            bandas << &**b;
    for (const reportes::Grupo &g : formato->grupos)
        for (const auto *b : {&g.encabezado, &g.pie})
            if (*b)
                bandas << &**b;
    // The first matching picture wins; the page bands are searched before those of the groups.
    for (const reportes::Banda *b : bandas)
        for (const reportes::Elemento &e : b->elementos)
            if (e.tipo == reportes::TipoElemento::Imagen && e.valor == valor)
                return e.rect.size();
    return porOmision;
}

} // namespace GraficaTC
