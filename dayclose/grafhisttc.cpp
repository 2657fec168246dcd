/*
 * Lets the user choose a currency and a span of days, gathers the purchase rates into a work table
 * and shows them as grid rows and as a chart. Showing runs Reune to fill the table and then reads
 * the points from it. Printing reads the table again without gathering and paints a new chart at
 * the size the report layout gives its picture. FDivisas is filled when the window is shown and
 * shares its order with the combo, so the combo's index picks the currency on both paths.
 */
#include "dayclose/grafhisttc.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/operacionesperiodo.h"
#include "dayclose/graficatc.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/formatos.h"
#include "shell/apoyodialogos.h"
#include "shell/catalogo.h"
#include "shell/mensaje.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace TiposCompra;

namespace {

const QString kFallo = QStringLiteral("No fué posible generar la Información,\res probable que la base de datos se "
                                      "encuentre ocupada.\rPor favor intentelo mas tarde.");
// This name ties two steps together: the layout's picture item is found by it and the picture is
// handed to the report under it, so both must use the same text.
const QString kValorGrafica = QStringLiteral("Grafica");
// The chart's place in the layout when the layout does not say.
const QSizeF kTamanoGrafica(259.4, 120);
const int kResolucion = 300;

} // namespace

TfrmGrafHistTC::TfrmGrafHistTC(QWidget *parent)
    : TfrmVentanaPeriodo(parent, QStringLiteral("frmGrafHistTC"),
                         QStringLiteral("Gráfica del Historial de Tipos de Cambio de Compra"), true)
{
    cbDivisa = new QComboBox(this);
    cbDivisa->setObjectName(QStringLiteral("cbDivisa"));
    datos->addWidget(new QLabel(QStringLiteral("Divisa/Cta:"), this), 2, 0);
    datos->addWidget(cbDivisa, 2, 1, 1, 2);
    btMostrar = apoyo::boton(this, QStringLiteral("&Mostrar Gráfica"), QStringLiteral("btMostrar"));
    datos->addWidget(btMostrar, 3, 1);
    btImprimir = btMostrar;
    setTabOrder(cbDivisa, edFecIni);
    setTabOrder(edFecIni, edFecFin);

    auto *cuerpo = new QHBoxLayout;
    auto *lista = new QVBoxLayout;
    FModelo = new QStandardItemModel(0, 2, this);
    FModelo->setHorizontalHeaderLabels({QStringLiteral("Fecha"), QStringLiteral("Cotización")});
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setModel(FModelo);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->setMinimumWidth(220);
    QHBoxLayout *barra = apoyo::barraNavegacion(this, grid, true);
    // The bar may hold items that are not tool buttons, and widget() is null for a spacer. The
    // cast gives null for these, so navegador gets just the tool buttons, in their order on the
    // bar.
    for (int i = 0; i < barra->count(); ++i)
        if (auto *b = qobject_cast<QToolButton *>(barra->itemAt(i)->widget()))
            navegador << b;
    lista->addLayout(barra);
    lista->addWidget(grid, 1);
    cuerpo->addLayout(lista);

    // Starts with the chart of an empty list, so muestra has a chart to take out and delete at the
    // first showing.
    vista = new QChartView(GraficaTC::Crea({}), this);
    vista->setObjectName(QStringLiteral("vista"));
    vista->setRenderHint(QPainter::Antialiasing);
    vista->setMinimumSize(560, 320);
    cuerpo->addWidget(vista, 1);
    principal->addLayout(cuerpo, 1);

    btImprGrafica = apoyo::boton(this, QStringLiteral("Impr. &Gráfica"), QStringLiteral("btImprGrafica"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btImprGrafica, btCerrar}));
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(btMostrar, &QPushButton::clicked, this, &TfrmGrafHistTC::btMostrarClick);
    connect(btImprGrafica, &QPushButton::clicked, this, &TfrmGrafHistTC::btImprGraficaClick);
    cbDivisa->installEventFilter(this);
}

void TfrmGrafHistTC::showEvent(QShowEvent *event)
{
    TfrmVentanaPeriodo::showEvent(event);
    // The list and the combo must be refilled together, because divisa() uses the combo's index as
    // a position in FDivisas.
    FDivisas = VentanaDia::LlenaDivisas(cbDivisa, TiposCompra::Divisas);
}

// Enter walks the form: currency, start date, end date, then the show button. Returning true
// consumes the key, so it does not also act on the control; everything else goes on to the base
// class.
bool TfrmGrafHistTC::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == cbDivisa) {
            edFecIni->setFocus();
            return true;
        }
        if (objeto == edFecIni || objeto == edFecFin) {
            (objeto == edFecIni ? static_cast<QWidget *>(edFecFin) : btMostrar)->setFocus();
            return true;
        }
    }
    return TfrmVentanaPeriodo::eventFilter(objeto, evento);
}

// QList::value returns a default Divisa for an index outside the list, such as -1 when nothing is
// chosen, so this never reads out of range.
ReportesDia::Divisa TfrmGrafHistTC::divisa() const
{
    return FDivisas.value(cbDivisa->currentIndex());
}

// Replaces everything shown from one list, so the grid, the chart and FPuntos agree.
// setRowCount(0) drops the rows but keeps the column headers.
void TfrmGrafHistTC::muestra(const QList<Punto> &puntos)
{
    FPuntos = puntos;
    FModelo->setRowCount(0);
    for (const Punto &p : puntos) {
        auto *fecha = new QStandardItem(p.fecha.toString(QStringLiteral("dd/MM/yyyy")));
        auto *cotizacion = new QStandardItem(formatos::numero(p.cotizacion, QStringLiteral("#,##0.####")));
        cotizacion->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FModelo->appendRow({fecha, cotizacion});
    }
    if (!puntos.isEmpty())
        grid->setCurrentIndex(FModelo->index(0, 0));
    // A chart of its own for each showing: the old one goes with its axes.
    QChart *anterior = vista->chart();
    // setChart takes ownership of the new chart and hands the old one back to the caller, so the
    // old one has to be deleted here, and only after it has been replaced.
    vista->setChart(GraficaTC::Crea(puntos));
    delete anterior;
}

// What is on screen changes only after both the gathering and the reading have succeeded: a held
// table, a failure or a database error leaves the former grid and chart in place.
void TfrmGrafHistTC::btMostrarClick()
{
    if (!validaFechas() || FDivisas.isEmpty())
        return;
    const ReportesPeriodo::Periodo p = periodo();
    const ReportesDia::Divisa d = divisa();
    TdmMain &dm = *dmMain();
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Preparando Información..."));
    try {
        const Reunion r = Reune(dm, d, p.inicio, p.fin, [progreso](const QString &linea) {
            progreso->PonMensaje(linea);
            // The gathering keeps this thread busy, so pending events, repaints among them, are
            // handled here between its lines.
            QCoreApplication::processEvents();
        });
        progreso->close();
        if (r == Reunion::Ocupada) {
            apoyo::advierte(DataMain::MensajeTablaOcupada);
            return;
        }
        if (r == Reunion::Fallo) {
            apoyo::advierte(kFallo);
            return;
        }
        muestra(TiposCompra::Puntos(dm, d.numero, p.inicio, p.fin));
    } catch (const db::DbError &e) {
        progreso->close();
        qWarning().noquote() << "La gráfica se detuvo:" << e.message();
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    btImprGrafica->setFocus();
}

void TfrmGrafHistTC::btImprGraficaClick()
{
    if (!validaFechas() || FDivisas.isEmpty())
        return;
    const ReportesPeriodo::Periodo p = periodo();
    TdmMain &dm = *dmMain();
    ReportesDia::Reporte r = Describe(dm, divisa(), p);
    try {
        // What the work table holds now for the chosen currency and dates: rows gathered for
        // another choice print an empty chart.
        const QList<Punto> puntos = TiposCompra::Puntos(dm, divisa().numero, p.inicio, p.fin);
        CarpetasReporte carpetas;
        carpetas.aplicacion = dm.RutaAplicacion;
        ComponenteReporte componente(QStringLiteral("rptGraficas"));
        componente.setReportName(r.archivo);
        // The picture takes the measure of the layout item that will hold it, so its proportions
        // fit that place; 259.4 by 120 mm serves when no such item is found.
        const QSizeF tamano =
            GraficaTC::TamanoEnFormato(componente.rutaPlantilla(carpetas), kValorGrafica, kTamanoGrafica);
        r.valores << QPair<QString, QVariant>{kValorGrafica, GraficaTC::Imagen(puntos, tamano, kResolucion)};
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    // Reached only when the points were read and the picture was made; after a database error
    // UltimoReporte keeps its former report.
    UltimoReporte = r;
    ImprimeListadoMain(r.archivo, r.titulo, r.valores, r.sql, r.parametros, archivoPdf,
                       QStringLiteral("rptGraficas"));
}
