/*
 * Lists cash movements in a grid and captures new ones, in a general form or, with
 * F_Config.gastos, as expenses, which are exits under a fixed concept. FNueva tells the two states
 * apart: while it is true the fields hold a movement that exists only on screen; otherwise the row
 * selected in the grid is the one cancelled or printed. btActualizaClick reads the fields, runs
 * its checks in order, records through MovtosCaja::Graba, then reloads the grid and selects the
 * new row. MuestraEstado brings the controls into line after such changes.
 */
#include "cash/ventanamovtos.h"

#include "cash/listaoperaciones.h"

#include "cash/costosalida.h"
#include "cash/fechaoperacion.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/main.h"
#include "shell/recorridocaptura.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");
// Recorded as the concept of each expense, since that window hides its concept list.
const QString kConceptoGastos = QStringLiteral("10061");

// English format on any machine, so that numero() can read the text back: 1234.5 gives "1,234.50"
// and returns as 1234.5.
QString dosDecimales(double valor)
{
    return QLocale(QLocale::English).toString(valor, 'f', 2);
}

// The amounts as typed: "1,000.50" or "1000.5"; `vacio` for an empty field, 0 for anything else.
double numero(const QLineEdit *edit, double vacio = 0)
{
    QString t = edit->text().trimmed();
    // A comma is a thousands mark wherever it stands: "1,5" is read as 15.
    t.remove(u',');
    if (t.isEmpty())
        return vacio;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

VentanaMovtosCaja::VentanaMovtosCaja(const Configuracion &config, QWidget *parent) : QWidget(parent), F_Config(config)
{
    setWindowTitle(config.titulo);
    setAttribute(Qt::WA_DeleteOnClose);
    creaControles();
    abreDatos();
}

VentanaMovtosCaja::~VentanaMovtosCaja() = default;

void VentanaMovtosCaja::creaControles()
{
    auto *principal = new QVBoxLayout(this);
    pnBanner = new QLabel(F_Config.banner, this);
    pnBanner->setObjectName(QStringLiteral("pnBanner"));
    pnBanner->setAlignment(Qt::AlignCenter);
    principal->addWidget(pnBanner);

    grid = new QTableView(this);
    ListaOperaciones::PreparaRejilla(grid);
    principal->addWidget(grid, 1);
    principal->addLayout(apoyo::barraNavegacion(this, grid, [this] { AbandonaNueva(); }));

    auto *datos = new QGridLayout;
    auto agrega = [&](int fila, const QString &etiqueta, QWidget *control) {
        auto *l = new QLabel(etiqueta, this);
        datos->addWidget(l, fila, 0);
        datos->addWidget(control, fila, 1);
        // The tag is the highest level that may edit: MuestraEstado and AjustaCotizacion compare
        // that of cbDivisas with NivelEmpActual, so with 2 a person of level 2 may capture and one
        // of level 3 may not.
        control->setProperty("tag", 2);
        return l;
    };
    cbDivisas = new QComboBox(this);
    cbDivisas->setObjectName(QStringLiteral("cbDivisas"));
    QLabel *lbDivisa = agrega(0, QStringLiteral("Divisa:"), cbDivisas);
    cbTipos = new QComboBox(this);
    cbTipos->setObjectName(QStringLiteral("cbTipos"));
    QLabel *lbTipo = agrega(1, QStringLiteral("Tipo:"), cbTipos);
    edCantidad = new QLineEdit(this);
    edCantidad->setObjectName(QStringLiteral("edCantidad"));
    QLabel *lbCantidad = agrega(2, QStringLiteral("Cantidad:"), edCantidad);
    edCotizacion = new QLineEdit(this);
    edCotizacion->setObjectName(QStringLiteral("edCotizacion"));
    lbCotizacion = agrega(3, QStringLiteral("Cotización:"), edCotizacion);
    lbImporte = new QLabel(QStringLiteral("Importe:"), this);
    txImporte = new QLabel(this);
    txImporte->setObjectName(QStringLiteral("txImporte"));
    // Room for the largest amount from the start, so that the fields keep their width when it shows.
    txImporte->setMinimumWidth(txImporte->fontMetrics().horizontalAdvance(QStringLiteral("$ 9,999,999,999.99")));
    datos->addWidget(lbImporte, 3, 2);
    datos->addWidget(txImporte, 3, 3);
    edFecha = new QLineEdit(this);
    edFecha->setObjectName(QStringLiteral("edFecha"));
    // The mask gives the shape of kFormatoFecha but does not check the date: 31/02/2024 can be
    // typed, and capturado() then yields an invalid QDate for FechaOperacion::Rechazo to judge.
    edFecha->setInputMask(QStringLiteral("99/99/0000;_"));
    QLabel *lbFecha = agrega(4, QStringLiteral("Fecha:"), edFecha);
    btFecha = new QPushButton(QStringLiteral("..."), this);
    btFecha->setObjectName(QStringLiteral("btFecha"));
    btFecha->setProperty("tag", 2);
    datos->addWidget(btFecha, 4, 2);
    connect(btFecha, &QPushButton::clicked, this, &VentanaMovtosCaja::btFechaClick);
    cbConceptos = new QComboBox(this);
    cbConceptos->setObjectName(QStringLiteral("cbConceptos"));
    QLabel *lbConceptos = agrega(5, QStringLiteral("Concepto:"), cbConceptos);
    lbConcepto = new QLabel(this);
    lbConcepto->setObjectName(QStringLiteral("lbConcepto"));
    datos->addWidget(lbConcepto, 5, 2, 1, 2);
    edObservaciones = new QLineEdit(this);
    edObservaciones->setObjectName(QStringLiteral("edObservaciones"));
    edObservaciones->setMaxLength(60);
    QLabel *lbObservaciones =
        agrega(6, F_Config.gastos ? QStringLiteral("Descripción del Gasto:") : QStringLiteral("Observaciones:"),
               edObservaciones);
    // textEdited comes only from typing, so the setText inside does not call this again. setText
    // sends the cursor to the end, hence its position is saved and put back.
    connect(edObservaciones, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int cursor = edObservaciones->cursorPosition();
        edObservaciones->setText(t.toUpper());
        edObservaciones->setCursorPosition(cursor);
    });
    pnEstado = new QLabel(this);
    pnEstado->setObjectName(QStringLiteral("pnEstado"));
    datos->addWidget(pnEstado, 0, 2, 1, 2);
    principal->addLayout(datos);
    // The controls an expense does not use are created and hidden, not left out, so the other
    // methods can use their pointers without testing the configuration.
    if (F_Config.gastos) {
        for (QWidget *w : std::initializer_list<QWidget *>{cbTipos, lbTipo, cbConceptos, lbConceptos, lbConcepto,
                                                           edCotizacion, lbCotizacion, lbImporte, txImporte})
            w->hide();
    }

    auto *busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Ir al Folio:"), this));
    edIrA = new QLineEdit(this);
    edIrA->setObjectName(QStringLiteral("edIrA"));
    edIrA->setProperty("tag", -1);
    edIrA->installEventFilter(this);
    busca->addWidget(edIrA);
    optIngr = new QRadioButton(QStringLiteral("De &Entrada"), this);
    optIngr->setObjectName(QStringLiteral("optIngr"));
    optEgr = new QRadioButton(QStringLiteral("De &Salida"), this);
    optEgr->setObjectName(QStringLiteral("optEgr"));
    optEgr->setChecked(true);
    for (QRadioButton *o : {optIngr, optEgr}) {
        o->setProperty("tag", -1);
        o->setVisible(!F_Config.gastos);
        busca->addWidget(o);
        // Choosing a direction repeats the search for the folio typed. clicked, unlike toggled,
        // does not fire when code calls setChecked.
        connect(o, &QRadioButton::clicked, this, &VentanaMovtosCaja::btBuscarClick);
    }
    btBuscar = new QPushButton(QStringLiteral("B&uscar"), this);
    btBuscar->setObjectName(QStringLiteral("btBuscar"));
    btBuscar->setProperty("tag", -1);
    busca->addWidget(btBuscar);
    principal->addLayout(busca);

    auto *botones = new QHBoxLayout;
    auto boton = [&](const QString &texto, const QString &nombre, int tag, void (VentanaMovtosCaja::*accion)()) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        b->setProperty("tag", tag);
        botones->addWidget(b);
        if (accion)
            connect(b, &QPushButton::clicked, this, accion);
        return b;
    };
    btNuevo = boton(QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"), 2, &VentanaMovtosCaja::btNuevoClick);
    btActualiza =
        boton(QStringLiteral("Aplica&r"), QStringLiteral("btActualiza"), 2, &VentanaMovtosCaja::btActualizaClick);
    btCancelar =
        boton(QStringLiteral("Cancelar"), QStringLiteral("btCancelar"), 2, &VentanaMovtosCaja::btCancelarClick);
    btImprimir = boton(QStringLiteral("&Imp. Comprobante"), QStringLiteral("btImprimir"), -1,
                       &VentanaMovtosCaja::btImprimirClick);
    btDesg = boton(QStringLiteral("&Desg. Cant...:"), QStringLiteral("btDesg"), 2, &VentanaMovtosCaja::btDesgClick);
    btCambUsuario =
        boton(QStringLiteral("&z"), QStringLiteral("btCambUsuario"), -1, &VentanaMovtosCaja::btCambUsuarioClick);
    // QWidget::close returns bool and does not fit the `accion` type, so this button is connected
    // by hand.
    btCerrar = boton(QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"), -1, nullptr);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(btBuscar, &QPushButton::clicked, this, &VentanaMovtosCaja::btBuscarClick);
    principal->addLayout(botones);

    // Enter walks the capture to "Aplica&r" (or "&Cerrar"); an expense asks only its currency,
    // amount and description.
    QList<RecorridoCaptura::Campo> orden{{cbDivisas, lbDivisa}};
    if (!F_Config.gastos)
        orden << RecorridoCaptura::Campo{cbTipos, lbTipo};
    orden << RecorridoCaptura::Campo{edCantidad, lbCantidad};
    if (!F_Config.gastos)
        orden << RecorridoCaptura::Campo{edCotizacion, lbCotizacion} << RecorridoCaptura::Campo{edFecha, lbFecha}
              << RecorridoCaptura::Campo{cbConceptos, lbConceptos};
    orden << RecorridoCaptura::Campo{edObservaciones, lbObservaciones};
    auto *recorrido = new RecorridoCaptura(this, orden, {btActualiza, btCerrar}, [this] { return FNueva; });
    recorrido->resaltaBotones({btNuevo, btCancelar, btImprimir, btDesg, btBuscar, btCambUsuario});

    // Lets eventFilter catch the "d" that opens the breakdown.
    edCantidad->installEventFilter(this);
    for (QLineEdit *e : {edCantidad, edCotizacion})
        connect(e, &QLineEdit::textEdited, this, &VentanaMovtosCaja::MuestraEstado);
    // activated comes only from the user's choice, not from setCurrentIndex. The rate is set
    // before MuestraEstado, which multiplies by it.
    connect(cbDivisas, &QComboBox::activated, this, [this] {
        AjustaCotizacion();
        MuestraEstado();
    });
    connect(cbTipos, &QComboBox::activated, this, [this] {
        AjustaCotizacion();
        MuestraEstado();
    });
}

void VentanaMovtosCaja::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    MuestraEstado();
    btNuevo->setFocus();
}

// The lists and the movements, open before the window is first sized.
void VentanaMovtosCaja::abreDatos()
{
    TdmMain &dm = *dmMain();
    try {
        // The order matters: filtroLista uses the currencies that cargaListas collects in
        // m_divisasLista, and the filter is set before open() so that it governs the first read.
        cargaListas();
        m_movtos = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tMovtos")));
        m_movtos->setFilter(filtroLista());
        ListaOperaciones::AgregaNombres(dm, *m_movtos);
        m_movtos->open();
        m_modelo = std::make_unique<db::DatasetModel>(*m_movtos);
        m_modelo->setColumns({"Folio", "NomDivisa", "DescTipo", "Cantidad", "Cotizacion", "Fecha", "Concepto",
                              "ImporteCaptura", "Sistema", "Observaciones", "ClaveCliente"},
                             {"Folio", "Divisa", "Tipo", "Cantidad", "Cotización", "Fecha", "Concepto", "Importe M.N.",
                              "Sistema", "Observaciones", "Cliente"});
        grid->setModel(m_modelo.get());
        // Quantities and pesos with thousands and cents, rates with their four decimals.
        apoyo::columnaNumerica(grid, 3);
        // The second argument is the position in the setColumns list above: 3 is Cantidad, 4
        // Cotizacion and 7 ImporteCaptura. Moving a column there means changing these numbers too.
        apoyo::columnaNumerica(grid, 4, 4);
        apoyo::columnaNumerica(grid, 7);
        // setModel gives the grid a new selection model, so this connection must come after it.
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { MuestraEstado(); });
        if (m_modelo->rowCount() > 0)
            grid->selectRow(m_modelo->rowCount() - 1);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // Outside the try, so the access level also applies when the lists could not be read.
    // MuestraEstado follows because it has the last word on which capture fields are enabled.
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
    MuestraEstado();
}

void VentanaMovtosCaja::cargaListas()
{
    TdmMain &dm = *dmMain();
    const db::Database base = dm.dbMain();
    cbDivisas->clear();
    m_divisasLista.clear();
    QString sql = QStringLiteral("SELECT NumeroDivisa, Divisa FROM tDivisas WHERE Bancos = ? AND Modulo = ?");
    QVariantList params{db::toStorageUntyped(false), db::toStorageUntyped(false)};
    if (F_Config.gastos) {
        sql += QStringLiteral(" AND Pagare = ? AND EsProducto = ?");
        params << db::toStorageUntyped(false) << db::toStorageUntyped(false);
    }
    base.forEach(
        sql + QStringLiteral(" ORDER BY NumeroDivisa"), params,
        [&](const QSqlQuery &q) {
            const int n = q.value(0).toInt();
            // The number travels as item data and the text is only for reading; m_divisasLista
            // keeps the same numbers for filtroLista.
            cbDivisas->addItem(QStringLiteral("(%1) %2").arg(n).arg(q.value(1).toString()), n);
            m_divisasLista << n;
        },
        QStringLiteral("tDivisas"));
    cbTipos->clear();
    cbConceptos->clear();
    // Expenses need neither list: tipoCapturado() gives "E" and capturado() puts kConceptoGastos.
    if (F_Config.gastos)
        return;
    base.forEach(
        QStringLiteral("SELECT Tipo, Descripcion FROM tTipos WHERE Directo = ? ORDER BY Tipo"),
        {db::toStorageUntyped(false)},
        [&](const QSqlQuery &q) { cbTipos->addItem(q.value(1).toString(), q.value(0).toString()); },
        QStringLiteral("tTipos"));
    base.forEach(
        QStringLiteral("SELECT ClaveConcepto, Concepto FROM tConcep WHERE Directo = ? ORDER BY Concepto"),
        {db::toStorageUntyped(false)},
        [&](const QSqlQuery &q) {
            cbConceptos->addItem(QStringLiteral("(%1) %2").arg(q.value(0).toString(), q.value(1).toString()),
                                 q.value(0).toString());
        },
        QStringLiteral("tConcep"));
}

db::Filter VentanaMovtosCaja::filtroLista() const
{
    TdmMain &dm = *dmMain();
    db::Filter f = db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva);
    if (F_Config.gastos) {
        const FechaOperacion::Fechas fechas = FechaOperacion::DameFechas(dm);
        // Expenses are listed from the day after the last close: closed on 31/03/2024, from
        // 01/04/2024. With no close the start date serves, and with neither date there is no lower
        // limit. This is worked out once, when the window is built.
        const QDate desde = fechas.ultCierre.isValid() ? fechas.ultCierre.addDays(1) : fechas.inicio;
        f &= db::Filter::eq(QStringLiteral("Tipo"), QStringLiteral("E"));
        if (desde.isValid())
            f &= db::Filter::ge(QStringLiteral("Fecha"), desde);
    } else {
        f &= !db::Filter::in(QStringLiteral("Tipo"), {QStringLiteral("V"), QStringLiteral("C")});
    }
    // Currencies of the window's list; pesos only when they moved the cash drawer.
    f &= db::Filter::in(QStringLiteral("NumeroDivisa"), m_divisasLista);
    f &= db::Filter::ne(QStringLiteral("NumeroDivisa"), 0) || db::Filter::eq(QStringLiteral("AfectaCaja"), true);
    return f;
}

void VentanaMovtosCaja::refresca()
{
    // m_modelo is still null when abreDatos failed before creating it.
    if (!m_modelo)
        return;
    m_modelo->reload();
    MuestraEstado();
}

// Callers take a folio of 0 or less as no row selected.
QPair<QString, int> VentanaMovtosCaja::seleccion() const
{
    return ListaOperaciones::Seleccion(m_modelo.get(), grid);
}

bool VentanaMovtosCaja::irA(const QString &tipo, int folio)
{
    if (!ListaOperaciones::IrA(m_modelo.get(), grid, tipo, folio))
        return false;
    MuestraEstado();
    return true;
}

// With no currency chosen the answer is 0, the number that also stands for pesos.
int VentanaMovtosCaja::divisaCapturada() const
{
    return cbDivisas->currentIndex() < 0 ? 0 : cbDivisas->currentData().toInt();
}

QString VentanaMovtosCaja::tipoCapturado() const
{
    if (F_Config.gastos)
        return QStringLiteral("E");
    return cbTipos->currentData().toString();
}

// Copies the fields without judging them: an unreadable amount becomes 0 and a bad date an invalid
// one, for btActualizaClick to refuse. MuestraEstado calls it too while the user types, so it must
// stay free of messages and of writes.
MovtosCaja::Movimiento VentanaMovtosCaja::capturado() const
{
    MovtosCaja::Movimiento m;
    m.tipo = tipoCapturado();
    m.divisa = divisaCapturada();
    m.cantidad = numero(edCantidad);
    // No rate typed is no rate: the required column refuses the row, unless the stock sets it.
    m.cotizacion = numero(edCotizacion, std::numeric_limits<double>::quiet_NaN());
    m.fecha = QDate::fromString(edFecha->text(), kFormatoFecha);
    m.hora = QTime::currentTime();
    m.claveConcepto = F_Config.gastos ? kConceptoGastos : cbConceptos->currentData().toString();
    m.observaciones = edObservaciones->text().toUpper();
    return m;
}

QString VentanaMovtosCaja::TextoEstado() const
{
    return pnEstado->text();
}

// Rebuilds what depends on the state: text, amount, concept, enabled fields and the breakdown
// button. It runs after a change of row, capture, person or typed figure, and for a recorded
// movement reads the database again, not the grid's cells.
void VentanaMovtosCaja::MuestraEstado()
{
    // Both start hidden and are shown again only by the conditions below, so nothing stays from
    // the previous row.
    btDesg->hide();
    lbConcepto->hide();
    double importe = 0;
    bool salida = false;
    if (FNueva) {
        pnEstado->setText(QStringLiteral("NUEVA"));
        const MovtosCaja::Movimiento m = capturado();
        salida = !F_Config.gastos && m.tipo == u"E";
        // An empty rate arrives as NaN and counts as no amount. With 100 at 17.25 the importe is
        // 1725, shown as "$ 1,725.00".
        importe = std::isnan(m.cotizacion) ? 0 : m.cantidad * m.cotizacion;
    } else {
        const auto [tipo, folio] = seleccion();
        std::optional<MovtosCaja::Movimiento> m;
        if (folio > 0) {
            try {
                m = MovtosCaja::Lee(*dmMain(), tipo, folio);
            } catch (const db::DbError &e) {
                // A failed read is only logged and the movement counts as not found, so the state
                // and the amount go blank.
                qWarning().noquote() << "No se leyó el movimiento" << tipo << folio << ":" << e.message();
            }
        }
        QString estado;
        if (m) {
            // Cancelled wins over printed: a movement that is both shows CANCELADO.
            estado = m->cancelado ? QStringLiteral("CANCELADO")
                                  : (m->impreso ? QStringLiteral("IMPRESO") : QStringLiteral("REGISTRADO"));
            if (m->sistema)
                estado += QStringLiteral(" - SISTEMA");
            if (!F_Config.gastos) {
                const auto concepto = MovtosCaja::LeeConcepto(*dmMain(), m->claveConcepto);
                if (concepto && concepto->sistema) {
                    lbConcepto->setText(concepto->texto);
                    lbConcepto->show();
                }
            }
        }
        pnEstado->setText(estado);
        importe = m ? m->cantidad * m->cotizacion : 0;
        salida = m && m->tipo == u"E";
    }
    txImporte->setText(importe > 0 ? QStringLiteral("$ ") + dosDecimales(importe) : QString());
    const int nivel = dmMain()->NivelEmpActual;
    const bool editable = cbDivisas->property("tag").toInt() >= nivel;
    for (QWidget *w : std::initializer_list<QWidget *>{cbDivisas, cbTipos, cbConceptos, edCantidad, edCotizacion,
                                                       edFecha, btFecha, edObservaciones})
        w->setEnabled(editable && FNueva);
    // An exit has no rate of its own: its inputs stay in place, disabled, so that nothing
    // moves under the cashier's next click when the type changes.
    for (QWidget *w : std::initializer_list<QWidget *>{edCotizacion, lbCotizacion, lbImporte, txImporte})
        if (salida)
            w->setEnabled(false);
        else if (w != edCotizacion)
            w->setEnabled(true);
    // Same rule as llevaDesglose, narrowed to entries and to the capture under way.
    if (FNueva && !F_Config.gastos && divisaCapturada() == 1 && tipoCapturado() == u"I") {
        const auto divisa = MovtosCaja::LeeDivisa(*dmMain(), 1);
        if (divisa && !divisa->pagare && !divisa->esProducto)
            btDesg->show();
    }
}

// Sets the rate for the currency and type chosen and, outside expenses, decides whether it may be
// typed. The text changes only during a capture; the read-only state does not depend on one.
void VentanaMovtosCaja::AjustaCotizacion()
{
    TdmMain &dm = *dmMain();
    if (cbDivisas->property("tag").toInt() < dm.NivelEmpActual)
        return;
    const int divisa = divisaCapturada();
    const QString tipo = tipoCapturado();
    if (F_Config.gastos) {
        // An expense in another currency gets no rate here; btActualizaClick puts the cost when
        // the currency leaves at cost.
        if (FNueva)
            edCotizacion->setText(divisa == 0 ? QStringLiteral("1") : QString());
        return;
    }
    const bool salida = tipo == u"E";
    if (divisa != 0 && !salida) {
        edCotizacion->setReadOnly(false);
        if (FNueva) {
            const auto d = MovtosCaja::LeeDivisa(dm, divisa);
            // Only an entry gets the buying rate proposed, with four decimals (17.25 as
            // "17.2500"). Otherwise the field is emptied, so that no rate of the previous currency
            // remains.
            if (tipo == u"I" && divisa > 0 && d && d->cotizCompra > 0)
                edCotizacion->setText(QString::number(d->cotizCompra, 'f', 4));
            else
                edCotizacion->clear();
        }
    } else {
        // Pesos and exits carry a fixed 1. For an exit that leaves at cost, btActualizaClick
        // replaces it with the cost before recording.
        if (FNueva)
            edCotizacion->setText(QStringLiteral("1"));
        edCotizacion->setReadOnly(true);
    }
}

// Always false, so a check can show its text, move the focus and refuse in one return.
bool VentanaMovtosCaja::rechaza(const QString &texto, QWidget *foco)
{
    Peticiones::AvisoControl(texto);
    if (foco)
        foco->setFocus();
    return false;
}

void VentanaMovtosCaja::btNuevoClick()
{
    if (FNueva)
        return;
    // FNueva goes first because AjustaCotizacion writes the rate only while it is true.
    FNueva = true;
    // Each movement starts without a breakdown: one registered for an earlier capture must not
    // pass for this one.
    FDesgloseRegistrado = false;
    FPrimerDesglose = true;
    grid->clearSelection();
    // setCurrentIndex does not emit activated, so the rate and the state are refreshed by hand
    // below. The type and concept keep the last choice.
    if (cbDivisas->count() > 0)
        cbDivisas->setCurrentIndex(0);
    edCantidad->clear();
    edObservaciones->clear();
    edFecha->setText(QDate::currentDate().toString(kFormatoFecha));
    AjustaCotizacion();
    MuestraEstado();
    cbDivisas->setFocus();
}

void VentanaMovtosCaja::AbandonaNueva()
{
    if (!FNueva)
        return;
    // Nothing of a movement is written before it is applied: abandoning it is forgetting it.
    FNueva = false;
    if (m_modelo && m_modelo->rowCount() > 0)
        grid->selectRow(m_modelo->rowCount() - 1);
    MuestraEstado();
    btNuevo->setFocus();
}

// The type is not looked at here: revisaDesglose demands a breakdown only of entries, but compares
// one already registered for an exit too.
bool VentanaMovtosCaja::llevaDesglose(int numero, const MovtosCaja::Divisa &divisa) const
{
    return !F_Config.gastos && numero == 1 && !divisa.pagare && !divisa.esProducto;
}

// False stops the recording. With no breakdown registered, the movement passes unless ExigeDesgl
// is 1 and it is an entry; with one, a total above zero must match the amount, and its text goes
// into m.desgloseRecibe.
bool VentanaMovtosCaja::revisaDesglose(MovtosCaja::Movimiento &m, const MovtosCaja::Divisa &divisa)
{
    TdmMain &dm = *dmMain();
    if (!llevaDesglose(m.divisa, divisa))
        return true;
    if (!FDesgloseRegistrado) {
        if (dm.Pref.ExigeDesgl == 1 && m.tipo == u"I") {
            Peticiones::Notificacion(
                QStringLiteral("Está establecido el Parámetro para Exigir\rel Desglose de la Cantidad.\r\rDebe "
                               "Registrarlo Obligatoriamente para poder Aplicar."));
            // A zero timer opens the breakdown once btActualizaClick has returned to the event
            // loop, not in the middle of it.
            QTimer::singleShot(0, this, &VentanaMovtosCaja::btDesgClick);
            return false;
        }
        return true;
    }
    double totalDivisa = 0, totalPesos = 0;
    QString desglosePesos, desgloseDivisa;
    dm.DameDesglose(totalDivisa, totalPesos, false, desglosePesos, desgloseDivisa);
    // Both sides are rounded so that traces beyond the cents do not count: 100.004 and 100 match,
    // 100.01 and 100 do not. A total of 0 is not compared.
    if (totalDivisa > 0 && DataMain::Redondea(2, totalDivisa) != DataMain::Redondea(2, m.cantidad))
        return rechaza(QStringLiteral("Usted agregó el Desglose de la Cantidad\ry no coincide con el valor "
                                      "registrado.\r\rCambie dicha Cantidad o el Desglose correspondiente\rpara "
                                      "poder Aplicar."),
                       edCantidad);
    m.desgloseRecibe = desgloseDivisa;
    return true;
}

void VentanaMovtosCaja::btActualizaClick()
{
    if (!FNueva) {
        btNuevo->setFocus();
        return;
    }
    TdmMain &dm = *dmMain();
    // The fields are read once; from here on the steps complete m, and the screen stays as typed.
    // A refusal returns with FNueva still true, so the user can correct and apply again.
    MovtosCaja::Movimiento m = capturado();
    try {
        // 1. The day may be recorded on.
        const QString fecha = FechaOperacion::Rechazo(dm, m.fecha);
        if (!fecha.isEmpty()) {
            rechaza(fecha, edFecha);
            return;
        }
        // 2. A concept of the system's own operations is not recorded by hand.
        const auto concepto = MovtosCaja::LeeConcepto(dm, m.claveConcepto);
        if (!F_Config.gastos && concepto && concepto->sistema) {
            rechaza(QStringLiteral("No es posible registrar una operación\rcon un concepto del sistema.\r\rSe "
                                   "muestran solo por consistencia,\rpor favor utilice otro concepto o la "
                                   "opción\rdel sistema que genera dicha operación."),
                    cbConceptos);
            return;
        }
        // A negative exit would pass the stock test and, at the close, consume every open
        // purchase of the currency: only amounts above zero are recorded, at the two decimals
        // the close counts them by (0.004 is none).
        if (!(DataMain::Redondea(2, m.cantidad) > 0)) {
            rechaza(QStringLiteral("La Cantidad debe ser Mayor que Cero."), edCantidad);
            return;
        }
        // A currency that is not found gives a default Divisa, so the next steps always have one
        // to ask.
        const MovtosCaja::Divisa divisa = MovtosCaja::LeeDivisa(dm, m.divisa).value_or(MovtosCaja::Divisa{});
        // 3 and 4. The breakdown of the dollars received.
        if (!revisaDesglose(m, divisa))
            return;
        // 5.
        m.concepto = concepto ? concepto->texto : QString();
        // 6. An exit leaves at the cost of the oldest units on hand.
        if (m.tipo == u"E" && CostoSalida::SaleAlCosto(m.divisa, divisa.claveGrupo)) {
            double cotizacion = 1;
            // Only a computed cost lets the exit go on: the two other results refuse it and leave
            // the capture open.
            switch (CostoSalida::CotizacionDeSalida(dm, m.divisa, m.fecha, m.cantidad, cotizacion)) {
            case CostoSalida::Resultado::Ocupada:
                rechaza(QStringLiteral("Otra Persona no permite obtener\rla cotización por el momento.\r\rDeberá "
                                       "intentarlo mas tarde."),
                        edCantidad);
                return;
            case CostoSalida::Resultado::SinExistencias:
                rechaza(QStringLiteral("No hay suficientes Existencias de\r") + divisa.nombre +
                            QStringLiteral("\r\rDeberá intentarlo mas tarde."),
                        edCantidad);
                return;
            case CostoSalida::Resultado::Calculada:
                m.cotizacion = cotizacion;
                break;
            }
        }
        // 7.
        if (!Peticiones::AutorizaAplicar(dm, preguntas)) {
            btNuevo->setFocus();
            return;
        }
        // 8 to 10: the folio and the row, in one transaction.
        if (MovtosCaja::Graba(dm, m) < 0) {
            rechaza(QStringLiteral("Se presentó un problema en la Base de Datos.\r\rPor favor intentelo mas tarde."),
                    btActualiza);
            return;
        }
        // Cleared as soon as the row is stored: if Refleja throws, the capture is already over and
        // applying again cannot record the movement twice.
        FNueva = false;
        // 11. The central mirror, after the commit.
        MovtosCaja::Refleja(dm, m, divisa);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se aplicó el movimiento:" << e.message();
        dm.MuestraErrorBD(e, QStringLiteral("tMovtos"));
        return;
    }
    // Reload before the search: until then the model does not hold the new row, whose folio Graba
    // left in m.
    refresca();
    irA(m.tipo, m.folio);
    btNuevo->setFocus();
}

void VentanaMovtosCaja::btCancelarClick()
{
    const auto [tipo, folio] = seleccion();
    if (FNueva || folio <= 0)
        return;
    TdmMain &dm = *dmMain();
    try {
        // Read again from the database, so the refusals rest on the movement as it is now and not
        // on the row as the grid loaded it.
        const auto m = MovtosCaja::Lee(dm, tipo, folio);
        if (!m)
            return;
        const QString rechazo = MovtosCaja::RechazoCancelacion(dm, *m);
        if (!rechazo.isEmpty()) {
            rechaza(rechazo, btNuevo);
            return;
        }
        if (dm.EstaProcesada(folio, tipo, QStringLiteral("No es posible cancelar la Operación")))
            return;
        const MovtosCaja::Divisa divisa = MovtosCaja::LeeDivisa(dm, m->divisa).value_or(MovtosCaja::Divisa{});
        // An entry whose units already left the stock cannot be undone.
        if (!F_Config.gastos && tipo == u"I" && CostoSalida::SaleAlCosto(m->divisa, divisa.claveGrupo)) {
            const auto r = CostoSalida::EntradaCompletaEnExistencias(dm, m->divisa, m->fecha, folio, m->cantidad);
            if (r == CostoSalida::Resultado::Ocupada) {
                rechaza(QStringLiteral("La Base de Datos se encuentra bloqueada.\r\rPor favor intentelo mas tarde."),
                        btNuevo);
                return;
            }
            if (r == CostoSalida::Resultado::SinExistencias) {
                rechaza(QStringLiteral("No es posible Cancelar la Salida\rde ") + divisa.nombre +
                            QStringLiteral("\rporque la totalidad ya no forma parte de las Existencias"),
                        btNuevo);
                return;
            }
        }
        const std::optional<QString> motivo = Peticiones::MotivoCancelacion(dm, preguntas);
        // Without a value the cancelling ends here, before anything is written.
        if (!motivo)
            return;
        MovtosCaja::Cancela(dm, *m, *motivo);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se canceló el movimiento" << tipo << folio << ":" << e.message();
        dm.MuestraErrorBD(e, QStringLiteral("tMovtos"));
    }
    // Reached after a database error as well, so the grid is reloaded either way and the same
    // movement is looked for again.
    refresca();
    irA(tipo, folio);
}

void VentanaMovtosCaja::btImprimirClick()
{
    const auto [tipo, folio] = seleccion();
    if (FNueva) {
        DialogService::actual().mensaje(QStringLiteral("Debe grabar la operación."), TipoMensaje::Advertencia);
        btActualiza->setFocus();
        return;
    }
    if (folio <= 0) {
        DialogService::actual().mensaje(QStringLiteral("Debe seleccionar una operación."), TipoMensaje::Advertencia);
        return;
    }
    TdmMain &dm = *dmMain();
    try {
        const auto m = MovtosCaja::Lee(dm, tipo, folio);
        if (!m)
            return;
        TfrmMain *principal = frmMain();
        // The main window's company text is used when there is one; otherwise the active company's
        // name.
        MovtosCaja::ImprimeComprobante(dm, *m, principal ? principal->TextoEmpresa() : dm.NombreEmpresaActiva);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se imprimió el movimiento" << tipo << folio << ":" << e.message();
        dm.MuestraErrorBD(e, QStringLiteral("tMovtos"));
    }
    refresca();
    irA(tipo, folio);
}

// Reached from the button, the "d" key and the timer of revisaDesglose, so it checks the state and
// the currency itself instead of relying on the button being hidden.
void VentanaMovtosCaja::btDesgClick()
{
    if (!FNueva) {
        Peticiones::AvisoControl(QStringLiteral("Esta opción solo esta disponible para operaciones nuevas."));
        btNuevo->setFocus();
        return;
    }
    TdmMain &dm = *dmMain();
    const int numero = divisaCapturada();
    const auto divisa = MovtosCaja::LeeDivisa(dm, numero);
    if (!divisa || divisa->pagare || divisa->esProducto) {
        edCantidad->setFocus();
        return;
    }
    // The :: is needed because the local `numero` hides the function. For pesos (0) the amount is
    // passed as 0, so a total of a cent or more replaces the one typed.
    const double cantidad = numero == 0 ? 0 : ::numero(edCantidad);
    double total = 0;
    preguntas.desglose(total, numero, cantidad, FPrimerDesglose, tipoCapturado(), divisa->nombre);
    FPrimerDesglose = false;
    if (total > 0) {
        // The field changes only when the cents differ: 100 typed and 120 broken down gives
        // "120.00", while "100" against a total of 100 stays as typed.
        if (DataMain::Redondea(2, total) != DataMain::Redondea(2, cantidad))
            edCantidad->setText(dosDecimales(total));
        // Set only with a total above zero; from then on revisaDesglose compares the breakdown
        // with the amount.
        FDesgloseRegistrado = true;
    }
}

void VentanaMovtosCaja::btBuscarClick()
{
    const std::optional<int> folio = ListaOperaciones::FolioTecleado(edIrA);
    if (!folio)
        return;
    // || binds tighter than ?:, so an expense looks for "E" whatever the hidden buttons hold.
    const QString tipo = F_Config.gastos || optEgr->isChecked() ? QStringLiteral("E") : QStringLiteral("I");
    irA(tipo, *folio);
}

void VentanaMovtosCaja::btFechaClick()
{
    if (!FNueva)
        return;
    // No date chosen leaves the field as it was. An incomplete one goes to the calendar as an
    // invalid QDate.
    if (const std::optional<QDate> fecha = preguntas.calendario(QDate::fromString(edFecha->text(), kFormatoFecha)))
        edFecha->setText(fecha->toString(kFormatoFecha));
}

void VentanaMovtosCaja::btCambUsuarioClick()
{
    if (FNueva) {
        Peticiones::AvisoControl(QStringLiteral("Debe grabar la Operación actual para poder cambiar de Persona."));
        return;
    }
    Peticiones::CambiaPersona(*dmMain(), preguntas, this);
    // The new person may have another level, and the enabled fields depend on it.
    MuestraEstado();
}

// True swallows the key: the "d" is not written in the amount, and Enter in edIrA searches without
// travelling on. In the expense window "d" is left to the field.
bool VentanaMovtosCaja::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto *tecla = static_cast<QKeyEvent *>(evento);
        if (objeto == edCantidad && !F_Config.gastos &&
            (tecla->text() == QLatin1String("d") || tecla->text() == QLatin1String("D"))) {
            btDesgClick();
            return true;
        }
        if (objeto == edIrA && (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter)) {
            btBuscarClick();
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}
