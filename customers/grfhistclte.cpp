/*
 * Runs the dialog that charts one customer's operations: a customer is found by key or search, two
 * dates bound the period, and the gathered points fill a line chart, its average line and a grid.
 * posiciona sets the customer that the later steps rely on, and btMostrarClick does nothing until
 * one is set. It validates the dates, has GrafHistClte gather and read the points, then passes
 * them to dibuja, which rebuilds chart and grid together. Printing sends a picture of the chart
 * widget along with a title made from the current name and dates.
 */
#include "customers/grfhistclte.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/db/primerafila.h"
#include "customers/buscclte.h"
#include "customers/grabacliente.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");
// The customer key that posiciona refuses before it queries the database.
const QString kGeneral = QStringLiteral("10000000");

QLineEdit *campoFecha(QWidget *padre, const QString &nombre)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(nombre);
    // In a Qt mask 9 demands a digit and 0 only permits one, so the mask alone does not prove a
    // date; dejaFecha parses the text for that.
    e->setInputMask(QStringLiteral("99/99/0000;_"));
    e->setMaximumWidth(100);
    return e;
}

QString textoFecha(const QLineEdit *e)
{
    QString t = e->text();
    // A masked field returns its separators even when nothing was typed ("//"), so the slashes are
    // removed before testing for emptiness. The text itself is returned with them, ready for
    // parsing.
    return t.remove(u'/').trimmed().isEmpty() ? QString() : e->text();
}

// A tidy step for the amounts' axis: 1, 2 or 5 times a power of ten.
double paso(double maximo)
{
    // The logarithm below needs a positive number.
    if (maximo <= 0)
        return 1;
    // Aims at about five steps. For a maximum of 12000 the raw step is 2400 and the power of ten
    // 1000; 1000 and 2000 are too small, so 5000 is returned.
    const double crudo = maximo / 5;
    const double potencia = std::pow(10.0, std::floor(std::log10(crudo)));
    for (const double m : {1.0, 2.0, 5.0})
        if (crudo <= m * potencia)
            return m * potencia;
    // Reached when the raw step lies between 5 and 10 powers: a maximum of 40000 gives 8000, which
    // rounds up to 10000.
    return 10 * potencia;
}

} // namespace

TfrmGrfHistClte::TfrmGrfHistClte(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmGrfHistClte"));
    setWindowTitle(QStringLiteral("Gráfica del Historial de Operaciones de un Usuario Determinado"));
    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    v->addLayout(g);
    edBusca = new QLineEdit(this);
    edBusca->setObjectName(QStringLiteral("edBusca"));
    edBusca->setToolTip(QStringLiteral("Escriba la Identificación o el Apellido del Usuario para buscarlo"));
    btBusca = apoyo::boton(this, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBusca"));
    g->addWidget(edBusca, 0, 0, 1, 3);
    g->addWidget(btBusca, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Usuario:"), this), 1, 0);
    lbUsuario = new QLabel(this);
    lbUsuario->setObjectName(QStringLiteral("lbUsuario"));
    g->addWidget(lbUsuario, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("No. Interno:"), this), 2, 0);
    lbClave = new QLabel(this);
    lbClave->setObjectName(QStringLiteral("lbClave"));
    g->addWidget(lbClave, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Fecha Inicial:"), this), 3, 0);
    edFecIni = campoFecha(this, QStringLiteral("edFecIni"));
    btCalIni = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btCalIni"));
    g->addWidget(edFecIni, 3, 1);
    g->addWidget(btCalIni, 3, 2);
    g->addWidget(new QLabel(QStringLiteral("Fecha Final:"), this), 4, 0);
    edFecFin = campoFecha(this, QStringLiteral("edFecFin"));
    btCalFin = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btCalFin"));
    g->addWidget(edFecFin, 4, 1);
    g->addWidget(btCalFin, 4, 2);
    g->setColumnStretch(3, 1);

    auto *chart = new QChart;
    chart->legend()->hide();
    QLinearGradient fondo(0, 0, 0, 1);
    // With this mode the coordinates 0 to 1 span the painted object, so the shading follows the
    // chart when it is resized.
    fondo.setCoordinateMode(QGradient::ObjectBoundingMode);
    fondo.setColorAt(0, QColor(0xF4, 0xF8, 0xFF));
    fondo.setColorAt(1, QColor(0xC8, 0xD8, 0xF0));
    chart->setBackgroundBrush(fondo);
    grafica = new QChartView(chart, this);
    grafica->setObjectName(QStringLiteral("grafica"));
    grafica->setRenderHint(QPainter::Antialiasing);
    grafica->setMinimumSize(640, 300);
    v->addWidget(grafica, 2);

    // dibuja appends its items by position, so these seven headings and the items there must keep
    // the same order.
    m_modelo = new QStandardItemModel(0, 7, this);
    m_modelo->setHorizontalHeaderLabels({QStringLiteral("Fecha"), QStringLiteral("Hora"), QStringLiteral("Tipo"),
                                         QStringLiteral("Folio"), QStringLiteral("Divisa"), QStringLiteral("Cantidad"),
                                         QStringLiteral("Importe")});
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setModel(m_modelo);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    v->addLayout(apoyo::barraNavegacion(this, grid, true));
    v->addWidget(grid, 1);

    btMostrar = apoyo::boton(this, QStringLiteral("&Mostrar Gráfica"), QStringLiteral("btMostrar"));
    btImprime = apoyo::boton(this, QStringLiteral("Impr. &Gráfica"), QStringLiteral("btImprime"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    v->addLayout(apoyo::filaBotones({btMostrar, btImprime, btCerrar}));

    connect(btBusca, &QPushButton::clicked, this, &TfrmGrfHistClte::btBuscaClick);
    connect(btMostrar, &QPushButton::clicked, this, &TfrmGrfHistClte::btMostrarClick);
    connect(btImprime, &QPushButton::clicked, this, &TfrmGrfHistClte::btImprimeClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    // Each entry joins a calendar button, its date field and the widget that takes the focus next.
    // The casts give both tuples the same type, which the braced list needs.
    for (const auto &[boton, edit, siguiente] :
         {std::tuple{btCalIni, edFecIni, static_cast<QWidget *>(edFecFin)}, std::tuple{btCalFin, edFecFin,
                                                                                       static_cast<QWidget *>(btMostrar)}}) {
        // Plain pointers are copied out because capturing structured bindings in a lambda is not
        // allowed before C++20. The captures are by value, so they outlive the loop.
        QLineEdit *e = edit;
        QWidget *s = siguiente;
        connect(boton, &QPushButton::clicked, this, [e, s] {
            // The calendar opens on the date already typed, or on today when the text is not a
            // date. If no date comes back, the field and the focus stay as they are.
            const QDate actual = QDate::fromString(e->text(), kFormatoFecha);
            if (const auto d = EligeFecha(actual.isValid() ? actual : QDate::currentDate())) {
                e->setText(d->toString(kFormatoFecha));
                s->setFocus();
            }
        });
    }
    // Only these three fields pass through eventFilter, which is why it can treat Enter the same
    // way for each object it sees.
    for (QObject *o : std::initializer_list<QObject *>{edBusca, edFecIni, edFecFin})
        o->installEventFilter(this);
}

void TfrmGrfHistClte::MuestraGrafica(const QString &claveCliente, QWidget *owner)
{
    // The dialog lives on the stack: exec blocks until it closes, and the window is destroyed on
    // return.
    TfrmGrfHistClte v(owner);
    v.Prepara(claveCliente);
    v.exec();
}

void TfrmGrfHistClte::Prepara(const QString &claveCliente)
{
    const QDate hoy = QDate::currentDate();
    // The period offered runs from the first day of the current month to today.
    edFecIni->setText(QDate(hoy.year(), hoy.month(), 1).toString(kFormatoFecha));
    edFecFin->setText(hoy.toString(kFormatoFecha));
    edBusca->setFocus();
    if (!claveCliente.isEmpty()) {
        edBusca->setText(claveCliente);
        // A key that cannot be positioned stays in the search box with the focus there, ready to
        // be corrected; a good one moves on to the dates.
        if (posiciona(claveCliente))
            edFecIni->setFocus();
    }
}

bool TfrmGrfHistClte::posiciona(const QString &clave)
{
    TdmMain *dm = dmMain();
    if (clave == kGeneral)
        return false;
    try {
        // The key is looked up within the active company only.
        const auto c = db::primeraFila(dm->dbMain(),
                                       QStringLiteral("SELECT Ident, Nombre, ApellidoPaterno, ApellidoMaterno FROM "
                                                      "tCliente WHERE NumEmp = ? AND ClaveCliente = ?"),
                                       {dm->EmpresaActiva, clave}, QStringLiteral("tCliente"));
        if (!c)
            return false;
        const QString nombre = c->at(1).toString(), paterno = c->at(2).toString(), materno = c->at(3).toString();
        // The members and labels change only once the row was found, so a failed lookup leaves the
        // previous customer in place. FNombComp feeds the print title and the warning about no
        // operations, while the label shows the identification and the name parts separately.
        FClave = clave;
        FNombComp = GrabaCliente::NombYApellidos(nombre, paterno, materno);
        lbUsuario->setText(u'(' + c->at(0).toString() + QStringLiteral(") ") + nombre + u' ' + paterno + u' ' +
                           materno);
        lbClave->setText(clave);
        return true;
    } catch (const db::DbError &e) {
        dm->MuestraErrorBD(e, QStringLiteral("tCliente"));
        return false;
    }
}

void TfrmGrfHistClte::btBuscaClick()
{
    QString clave, ident, claveId;
    int persona = -1;
    TfrmBuscClte buscador(this);
    // The search leaves its answer in clave; an empty one means there is no customer to position.
    buscador.BuscaUsuario(clave, ident, claveId, persona, edBusca->text(), true, false, false, false, false, -1);
    if (!clave.isEmpty() && posiciona(clave))
        edFecIni->setFocus();
    else
        edBusca->setFocus();
}

bool TfrmGrfHistClte::dejaFecha(QLineEdit *edit)
{
    const QString cual = edit == edFecIni ? QStringLiteral("Inicial") : QStringLiteral("Final");
    // Emptiness is tested before validity so that a blank field gets its own message instead of
    // the one for an incorrect date.
    if (textoFecha(edit).isEmpty()) {
        DialogService::actual().mensaje(QStringLiteral("Debe escribir una Fecha ") + cual + u'.',
                                        TipoMensaje::Advertencia);
        return false;
    }
    // Parsing rejects what the mask lets through, such as 31/02 of any year or an unfinished year.
    if (!QDate::fromString(edit->text(), kFormatoFecha).isValid()) {
        DialogService::actual().mensaje(QStringLiteral("Debe escribir una Fecha ") + cual + QStringLiteral(" correcta."),
                                        TipoMensaje::Advertencia);
        return false;
    }
    return true;
}

bool TfrmGrfHistClte::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter acts as a step forward: search from the search box (a beep if it is empty), then
    // initial date, final date and the show button.
    if (apoyo::esEnter(evento)) {
        if (objeto == edBusca) {
            if (edBusca->text().isEmpty())
                QApplication::beep();
            else
                btBuscaClick();
        } else if (objeto == edFecIni) {
            edFecFin->setFocus();
        } else if (objeto == edFecFin) {
            btMostrar->setFocus();
        }
        // The key is consumed here; passed on, QDialog could press its default button with it.
        return true;
    }
    // A date is checked as the focus leaves it, and only while the window is visible, so filling
    // or closing the dialog raises no warning.
    if (evento->type() == QEvent::FocusOut && (objeto == edFecIni || objeto == edFecFin) && isVisible() &&
        apoyo::dejaElControl(evento, btCerrar)) {
        auto *edit = static_cast<QLineEdit *>(objeto);
        if (!dejaFecha(edit))
            edit->setFocus();
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmGrfHistClte::btMostrarClick()
{
    // The conditions stop at the first failure, so at most one date warning appears. Without a
    // customer nothing is said.
    if (FClave.isEmpty() || !dejaFecha(edFecIni) || !dejaFecha(edFecFin))
        return;
    TdmMain *dm = dmMain();
    const QDate desde = QDate::fromString(edFecIni->text(), kFormatoFecha);
    const QDate hasta = QDate::fromString(edFecFin->text(), kFormatoFecha);
    TfrmMensaje *aviso = frmMensaje();
    aviso->MuestraMensaje(QStringLiteral("Preparando Información..."));
    GrafHistClte::Reunion r = GrafHistClte::Reunion::Fallo;
    QList<GrafHistClte::Punto> puntos;
    try {
        // Each progress line replaces the text of the notice while the currencies are gathered.
        r = GrafHistClte::Reune(*dm, FClave, desde, hasta, [aviso](const QString &t) { aviso->PonMensaje(t); });
        if (r == GrafHistClte::Reunion::ConOperaciones)
            puntos = GrafHistClte::Puntos(*dm);
    } catch (const db::DbError &e) {
        // The notice is closed on both the error path and the normal one, before another message
        // appears. After an error the old chart and grid remain, because dibuja is not reached.
        aviso->close();
        dm->MuestraErrorBD(e, QStringLiteral("tEnvioInfo"));
        return;
    }
    aviso->close();
    // The list holds points only for ConOperaciones; in the other outcomes it is empty and this
    // call clears the previous chart and grid before the warning.
    dibuja(puntos);
    const auto advierte = [](const QString &t) { DialogService::actual().mensaje(t, TipoMensaje::Advertencia); };
    switch (r) {
    case GrafHistClte::Reunion::Ocupada:
        advierte(QStringLiteral("Otra Persona no permite utilizar\resta opción por el momento.\r\rDeberá intentarlo "
                                "mas tarde."));
        break;
    case GrafHistClte::Reunion::Fallo:
        advierte(QStringLiteral("No fué posible generar la Información,\res probable que la base de datos se "
                                "encuentre ocupada.\rPor favor intentelo mas tarde."));
        break;
    case GrafHistClte::Reunion::SinOperaciones:
        advierte(QStringLiteral("No se encontraron Operaciones del Usuario:\r\r") + FNombComp +
                 QStringLiteral("\r\ren el período seleccionado."));
        edFecIni->setFocus();
        break;
    case GrafHistClte::Reunion::ConOperaciones:
        btImprime->setFocus();
        break;
    }
}

void TfrmGrfHistClte::dibuja(const QList<GrafHistClte::Punto> &puntos)
{
    QChart *chart = grafica->chart();
    // The chart owns the series added to it and deletes them here, so no pointer to an old line
    // may be kept between calls.
    chart->removeAllSeries();
    for (QAbstractAxis *eje : chart->axes())
        chart->removeAxis(eje);
    m_modelo->removeRows(0, m_modelo->rowCount());
    // A fixed locale keeps the quantities independent of the machine's settings: 1234.5 shows as
    // 1,234.50.
    const QLocale montos(QLocale::English, QLocale::UnitedStates);
    for (const GrafHistClte::Punto &p : puntos)
        m_modelo->appendRow({new QStandardItem(p.momento.date().toString(kFormatoFecha)),
                             new QStandardItem(p.momento.time().toString(QStringLiteral("HH:mm"))),
                             new QStandardItem(p.tipo), new QStandardItem(QString::number(p.folio)),
                             new QStandardItem(p.divisa), new QStandardItem(montos.toString(p.cantidad, 'f', 2)),
                             new QStandardItem(GrafHistClte::TextoImporte(p.importe))});
    // Chart and grid are already cleared here. The code below takes the first and last points, so
    // it needs at least one.
    if (puntos.isEmpty())
        return;
    auto *linea = new QLineSeries;
    linea->setName(QStringLiteral("Operaciones"));
    linea->setPointsVisible(true);
    linea->setPointLabelsVisible(true);
    linea->setPointLabelsFormat(QStringLiteral("@yPoint"));
    auto *promedio = new QLineSeries;
    promedio->setName(QStringLiteral("Promedio"));
    const double media = GrafHistClte::Promedio(puntos);
    // Starting from 0 matches the amounts' axis, whose lower end is fixed at 0.
    double maximo = 0;
    for (const GrafHistClte::Punto &p : puntos) {
        linea->append(double(p.momento.toMSecsSinceEpoch()), p.importe);
        maximo = std::max(maximo, p.importe);
    }
    const double primero = double(puntos.first().momento.toMSecsSinceEpoch());
    const double ultimo = double(puntos.last().momento.toMSecsSinceEpoch());
    // The average is constant, so two points at the ends of the period's operations draw the whole
    // line.
    promedio->append(primero, media);
    promedio->append(ultimo, media);
    chart->addSeries(linea);
    chart->addSeries(promedio);
    auto *ejeX = new QDateTimeAxis;
    ejeX->setFormat(kFormatoFecha);
    // Leaves a twentieth of the span free on each side, but at least 12 hours. Thirty days give 36
    // hours; a single operation has no span and gets the 12 hours, which keeps the range from
    // collapsing.
    const qint64 margen = std::max<qint64>(qint64(ultimo - primero) / 20, 12 * 3600 * 1000);
    ejeX->setRange(QDateTime::fromMSecsSinceEpoch(qint64(primero) - margen),
                   QDateTime::fromMSecsSinceEpoch(qint64(ultimo) + margen));
    chart->addAxis(ejeX, Qt::AlignBottom);
    // The amounts from 0, labelled in pesos.
    auto *ejeY = new QCategoryAxis;
    // Puts each label at its own value; by default a category's label is centred between its
    // limits.
    ejeY->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const double p = paso(maximo);
    // Adds a tenth of headroom and rounds up to a whole step. With a maximum of 12000 and a step
    // of 5000, 13200 / 5000 = 2.64 becomes 3, so the axis ends at 15000.
    const double tope = std::ceil(maximo * 1.1 / p) * p;
    // The half step of tolerance keeps the last label when repeated additions drift slightly above
    // the top.
    for (double y = 0; y <= tope + p / 2; y += p)
        ejeY->append(GrafHistClte::TextoImporte(y), y);
    ejeY->setRange(0, tope);
    chart->addAxis(ejeY, Qt::AlignLeft);
    // A series can be attached to an axis only when both are already in the same chart, so this
    // comes after addSeries and addAxis. Sharing the axes puts both lines on one scale.
    for (QLineSeries *s : {linea, promedio}) {
        s->attachAxis(ejeX);
        s->attachAxis(ejeY);
    }
}

QImage TfrmGrfHistClte::Imagen() const
{
    // Renders the widget at its present size, so the printed picture follows the size of the
    // window.
    return grafica->grab().toImage();
}

void TfrmGrfHistClte::btImprimeClick()
{
    const QDate desde = QDate::fromString(edFecIni->text(), kFormatoFecha);
    const QDate hasta = QDate::fromString(edFecFin->text(), kFormatoFecha);
    // Only the picture, title and destination are passed; Imprime reads the operations again from
    // tEnvioInfo.
    GrafHistClte::Imprime(*dmMain(), Imagen(), GrafHistClte::Titulo(FNombComp, desde, hasta), FArchivoPdf);
}
