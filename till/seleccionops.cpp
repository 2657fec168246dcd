/*
 * Builds a window in which the operations of one day are moved between a grid of pending rows and
 * a grid of chosen ones. Leaving the date field or using the calendar button runs
 * CargaOperaciones, which closes the lists, loads the day and opens them again. The buttons then
 * change rows through m_listas, reload the chosen grid and have the totals computed. Both grids
 * show models that stand on the datasets of m_listas, so the models are detached and destroyed
 * before the lists close. checaFechaGeneracion is a separate test of whether the chosen day can be
 * used.
 */
#include "till/seleccionops.h"

#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "shell/calendar.h"
#include "till/validacompra.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Fields and headings are paired by position, and the empty models take their column count from
// kTitulos, so a column is added or moved in both lists alike.
const QStringList kColumnas = {QStringLiteral("Folio"),    QStringLiteral("Fecha"),      QStringLiteral("TipoTxt"),
                               QStringLiteral("Cantidad"), QStringLiteral("Cotizacion"), QStringLiteral("Importe"),
                               QStringLiteral("Divisa"),   QStringLiteral("Cliente")};
const QStringList kTitulos = {QStringLiteral("Folio"),    QStringLiteral("Fecha"),      QStringLiteral("Tipo"),
                              QStringLiteral("Cantidad"), QStringLiteral("Cotización"), QStringLiteral("Importe"),
                              QStringLiteral("Divisa"),   QStringLiteral("Cliente")};

QTableView *grid(QWidget *padre, const char *nombre)
{
    auto *g = new QTableView(padre);
    g->setObjectName(QString::fromLatin1(nombre));
    // Whole rows, one at a time and without editing: the handlers below work on the single current
    // row.
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    // Narrow columns, widened to their headings and rows: both grids fit side by side.
    g->horizontalHeader()->setDefaultSectionSize(60);
    return g;
}

QPushButton *boton(QWidget *padre, const char *nombre, const QString &texto)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(QString::fromLatin1(nombre));
    return b;
}

} // namespace

// An empty field gives nothing without a message; text that is no integer, such as "12a" or a
// number too large for int, gives nothing after `mensaje`. Both return the focus to the field. 0
// and negative numbers pass, so the caller judges them.
std::optional<int> FolioEscrito(QLineEdit *campo, const QString &mensaje, bool limpia)
{
    const QString texto = campo->text().trimmed();
    bool ok = false;
    const int folio = texto.toInt(&ok);
    if (!texto.isEmpty() && !ok) {
        AvisosCaja::Advertencia(mensaje);
        if (limpia)
            campo->clear();
    }
    if (texto.isEmpty() || !ok) {
        campo->setFocus();
        return std::nullopt;
    }
    return folio;
}

// One instance for the whole program, created at the first call. It is returned by reference, so
// what one caller sets the next one sees.
EnlacesFacturacion &EnlacesFacturacion::actuales()
{
    static EnlacesFacturacion enlaces;
    return enlaces;
}

SeleccionOperaciones::SeleccionOperaciones(TdmMain &dm, const QString &tipo, bool importeRedondeado, QWidget *owner)
    : QDialog(owner), m_dm(dm), m_listas(dm, tipo, importeRedondeado)
{
    auto *raiz = new QVBoxLayout(this);
    auto *filaFecha = new QHBoxLayout;
    filaFecha->addWidget(new QLabel(QStringLiteral("Fecha de Operaciones:"), this));
    edFecha = new QLineEdit(this);
    edFecha->setObjectName(QStringLiteral("edFecha"));
    // Day and month digits are required by the mask, but it accepts 31/02; edFechaExit catches
    // such dates.
    edFecha->setInputMask(QStringLiteral("99/99/0000;_"));
    edFecha->setMaximumWidth(110);
    filaFecha->addWidget(edFecha);
    btFecha = new QToolButton(this);
    btFecha->setObjectName(QStringLiteral("btFecha"));
    btFecha->setText(QStringLiteral("..."));
    filaFecha->addWidget(btFecha);
    filaFecha->addStretch();
    raiz->addLayout(filaFecha);
    // A place between the date row and the lists, still empty when this constructor ends.
    m_cuerpo = new QVBoxLayout;
    raiz->addLayout(m_cuerpo);

    // The pending grid, the buttons that move rows, and the chosen grid side by side.
    auto *listas = new QHBoxLayout;
    auto *izquierda = new QVBoxLayout;
    labPendientes = new QLabel(QStringLiteral("Operaciones pendientes de considerar"), this);
    izquierda->addWidget(labPendientes);
    grdMovtos = grid(this, "grdMovtos");
    izquierda->addWidget(grdMovtos);
    listas->addLayout(izquierda, 1);
    auto *derecha = new QVBoxLayout;
    labSeleccionadas = new QLabel(QStringLiteral("Operaciones seleccionadas"), this);
    derecha->addWidget(labSeleccionadas);
    grdSel = grid(this, "grdSelMovtos");
    derecha->addWidget(grdSel);
    listas->addLayout(derecha, 1);
    raiz->addLayout(listas);
    auto *buscar = new QHBoxLayout;
    btAdd = boton(this, "btAdd", QStringLiteral("&Agregar"));
    btAll = boton(this, "btAll", QStringLiteral("Agr. &Todas"));
    btQuitar = boton(this, "btQuitar", QStringLiteral("&Quitar"));
    btQuitAll = boton(this, "btQuitAll", QStringLiteral("Quit. T&odas"));
    for (QPushButton *b : {btAdd, btAll, btQuitar, btQuitAll})
        buscar->addWidget(b);
    buscar->addStretch();
    buscar->addWidget(new QLabel(QStringLiteral("Ir al Folio:"), this));
    edIrA = new QLineEdit(this);
    edIrA->setObjectName(QStringLiteral("edIrA"));
    edIrA->setMaximumWidth(90);
    buscar->addWidget(edIrA);
    btBuscar = boton(this, "btBuscar", QStringLiteral("B&uscar"));
    buscar->addWidget(btBuscar);
    raiz->addLayout(buscar);
    // Until the day's lists are open the grids show their headings: the window is sized with them.
    for (QTableView *g : {grdMovtos, grdSel}) {
        // The grid is the parent, so this model lives as long as the grid and can be shown again
        // at each load.
        auto *vacio = new QStandardItemModel(0, int(kTitulos.size()), g);
        vacio->setHorizontalHeaderLabels(kTitulos);
        g->setModel(vacio);
        // Kept as a property so that CargaOperaciones can fetch it back; the type stored here must
        // match the one read there.
        g->setProperty("vacio", QVariant::fromValue(static_cast<QObject *>(vacio)));
    }
    // Created here because the handlers use them, but put in no layout, and btImprimir has no
    // caption yet.
    btImprimir = boton(this, "btImprimir", QString());
    btCerrar = boton(this, "btCerrar", QStringLiteral("&Cerrar"));

    connect(btAdd, &QPushButton::clicked, this, &SeleccionOperaciones::btAddClick);
    connect(btAll, &QPushButton::clicked, this, &SeleccionOperaciones::btAllClick);
    connect(btQuitar, &QPushButton::clicked, this, &SeleccionOperaciones::btQuitarClick);
    connect(btQuitAll, &QPushButton::clicked, this, &SeleccionOperaciones::btQuitAllClick);
    connect(btBuscar, &QPushButton::clicked, this, &SeleccionOperaciones::btBuscarClick);
    // Return on an empty box moves to the pending grid instead of searching.
    connect(edIrA, &QLineEdit::returnPressed, this, [this] {
        if (edIrA->text().trimmed().isEmpty())
            grdMovtos->setFocus();
        else
            btBuscarClick();
    });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::reject);
    // When the focus has gone to the calendar button the check is skipped; otherwise an empty date
    // would raise its warning before a day could be picked.
    connect(edFecha, &QLineEdit::editingFinished, this, [this] {
        if (!btFecha->hasFocus())
            edFechaExit();
    });
    // The calendar starts at the written date, or today if that is not valid. The load runs even
    // when no day is picked, since the field's own load may have been skipped on the way here.
    connect(btFecha, &QToolButton::clicked, this, [this] {
        const QDate escrita = fecha();
        if (const std::optional<QDate> elegida = EligeFecha(escrita.isValid() ? escrita : QDate::currentDate()))
            ponFecha(*elegida);
        CargaOperaciones();
    });
    // The grid's "tag" is the highest level allowed to move rows by double click: with tag 1,
    // level 2 is refused. A grid without the property counts as 0.
    connect(grdMovtos, &QTableView::doubleClicked, this, [this] {
        if (grdMovtos->property("tag").toInt() >= m_dm.NivelEmpActual)
            btAddClick();
    });
    connect(grdSel, &QTableView::doubleClicked, this, [this] {
        if (grdSel->property("tag").toInt() >= m_dm.NivelEmpActual)
            btQuitarClick();
    });
}

// The grids are child widgets and are destroyed after this body, so they let go of the models
// first; the lists close last, when no model stands on them.
SeleccionOperaciones::~SeleccionOperaciones()
{
    for (QTableView *g : {grdMovtos, grdSel})
        g->setModel(nullptr);
    m_modeloPend.reset();
    m_modeloSel.reset();
    m_listas.cierra();
}

// An incomplete or impossible date such as 31/02/2024 comes back invalid, which callers test with
// isValid().
QDate SeleccionOperaciones::fecha() const
{
    return QDate::fromString(edFecha->text(), QStringLiteral("dd/MM/yyyy"));
}

void SeleccionOperaciones::ponFecha(const QDate &f)
{
    edFecha->setText(f.toString(QStringLiteral("dd/MM/yyyy")));
}

// On false the lists stay as they were and the focus returns to the date. True says the date was
// accepted, not that the load succeeded.
bool SeleccionOperaciones::edFechaExit()
{
    QString digitos = edFecha->text();
    // The mask leaves its slashes in the text even when nothing is typed, so they are removed
    // before the test for empty.
    digitos.remove(u'/').remove(u'_');
    if (digitos.trimmed().isEmpty()) {
        AvisosCaja::Advertencia(QStringLiteral("Debe escribir una Fecha."));
        edFecha->setFocus();
        return false;
    }
    if (!fecha().isValid()) {
        AvisosCaja::Advertencia(QStringLiteral("Debe escribir una Fecha correcta."));
        edFecha->setFocus();
        return false;
    }
    CargaOperaciones();
    return true;
}

// Tells the user the first rule that fails and returns false; `clase` names the document in the
// messages.
bool SeleccionOperaciones::checaFechaGeneracion(int numero, const QString &clase)
{
    const QDate dia = fecha();
    const auto alaFecha = [this] {
        if (edFecha->isVisible() && edFecha->isEnabled())
            edFecha->setFocus();
    };
    // Several receipts need a closed day. With the last closing on 10/03, two receipts pass for
    // 10/03 and are refused for 11/03, while a single one passes here for both. With no closing
    // recorded, several are refused.
    if (numero > 1 && (!m_dm.FechaUltCierre.isValid() || dia > m_dm.FechaUltCierre)) {
        AvisosCaja::Advertencia(QStringLiteral("Para poder generar un Comprobante Global (con más de un Recibo)\rLa "
                                               "fecha seleccionada debe ser de un día ya cerrado,\rno es posible "
                                               "Generarlo."));
        alaFecha();
        CargaOperaciones();
        return false;
    }
    // The first day of operations itself is accepted; without a recorded one this rule does not
    // apply.
    if (m_dm.FechaIniOps.isValid() && dia < m_dm.FechaIniOps) {
        AvisosCaja::Advertencia(QStringLiteral("No es posible registrar %1 con Fecha\ranterior al Día de Inicio de "
                                               "Operaciones (%2).")
                                    .arg(clase, m_dm.FechaIniOps.toString(QStringLiteral("dd/MM/yyyy"))));
        alaFecha();
        return false;
    }
    QDate anterior, siguiente;
    QString descripcion;
    if (m_dm.ChecaDiaNoLaboral(nullptr, anterior, dia, siguiente, descripcion)) {
        AvisosCaja::Advertencia(
            QStringLiteral("No es posible registrar %1 en un\rdía no laborable (%2).").arg(clase, descripcion));
        alaFecha();
        return false;
    }
    return true;
}

// The date, search and close controls are left out, so another day can be chosen while these are
// disabled.
void SeleccionOperaciones::habilitaAcciones(bool habilitadas)
{
    for (QPushButton *b : {btAdd, btAll, btQuitar, btQuitAll, btImprimir})
        b->setEnabled(habilitadas);
}

// Needs the lists open and the grids off any earlier models, because the assignments destroy
// those.
void SeleccionOperaciones::abreModelos()
{
    m_modeloPend = std::make_unique<db::DatasetModel>(m_listas.pendientes());
    m_modeloPend->setColumns(kColumnas, kTitulos);
    grdMovtos->setModel(m_modeloPend.get());
    m_modeloSel = std::make_unique<db::DatasetModel>(m_listas.seleccionadas());
    m_modeloSel->setColumns(kColumnas, kTitulos);
    grdSel->setModel(m_modeloSel.get());
}

// The models are null until a load has succeeded.
void SeleccionOperaciones::refrescaGrids()
{
    if (m_modeloPend)
        m_modeloPend->reload();
    if (m_modeloSel)
        m_modeloSel->reload();
}

void SeleccionOperaciones::CargaOperaciones()
{
    m_masivo = false;
    // btImprimir stands for all five buttons: its state is saved before they are disabled and
    // given back to them at the end.
    const bool habilitado = btImprimir->isEnabled();
    habilitaAcciones(false);
    // The order matters: headings-only models go into the grids, then the old models are
    // destroyed, and only then are their datasets closed.
    for (QTableView *g : {grdMovtos, grdSel})
        g->setModel(qobject_cast<QStandardItemModel *>(g->property("vacio").value<QObject *>()));
    m_modeloPend.reset();
    m_modeloSel.reset();
    m_listas.cierra();
    // A result of 2 ends the load with the lists closed, the grids showing headings only and the
    // action buttons disabled.
    if (cargaDia() == 2)
        return;
    m_dm.BorraEnvioInfo();
    m_dm.BorraTempConcCFDI();
    try {
        m_listas.abre();
        abreModelos();
    } catch (const std::exception &e) {
        // The error is shown and goes no further, so the totals and the buttons are still brought
        // up to date.
        m_dm.MuestraErrorBD(e, QStringLiteral("tTempMovtos"));
    }
    CalculaTotales();
    habilitaAcciones(habilitado);
}

void SeleccionOperaciones::btAddClick()
{
    db::Dataset &p = m_listas.pendientes();
    if (p.isEmpty()) {
        AvisosCaja::Advertencia(QStringLiteral("No existen Operaciones para seleccionar."));
        if (QWidget *foco = focoSinPendientes())
            foco->setFocus();
        return;
    }
    // agrega() takes no row, so the dataset is first moved to the row marked in the grid.
    if (m_modeloPend && grdMovtos->currentIndex().isValid())
        m_modeloPend->positionDataset(grdMovtos->currentIndex().row());
    if (m_listas.agrega()) {
        m_modeloSel->reload();
        // During a bulk move the totals are left to the bulk handler, which computes them once at
        // the end.
        if (!m_masivo)
            CalculaTotales();
    }
}

void SeleccionOperaciones::btAllClick()
{
    if (m_listas.pendientes().isEmpty()) {
        AvisosCaja::Advertencia(QStringLiteral("No existen Operaciones para seleccionar."));
        if (QWidget *foco = focoSinPendientes())
            foco->setFocus();
        return;
    }
    // Printing is blocked while rows move and then returns to its earlier state; it gets the focus
    // only if it was enabled before.
    const bool habilitado = btImprimir->isEnabled();
    m_masivo = true;
    btImprimir->setEnabled(false);
    m_listas.agregaTodas();
    m_masivo = false;
    m_modeloSel->reload();
    CalculaTotales();
    btImprimir->setEnabled(habilitado);
    if (habilitado)
        btImprimir->setFocus();
}

// Without a marked row nothing happens and no message appears, unlike btAddClick.
void SeleccionOperaciones::btQuitarClick()
{
    if (!m_modeloSel || !grdSel->currentIndex().isValid())
        return;
    m_modeloSel->positionDataset(grdSel->currentIndex().row());
    m_listas.quita();
    m_modeloSel->reload();
    CalculaTotales();
}

// An empty list needs no warning here; the totals are simply computed again, once for the whole
// removal.
void SeleccionOperaciones::btQuitAllClick()
{
    m_masivo = true;
    m_listas.quitaTodas();
    m_masivo = false;
    if (m_modeloSel)
        m_modeloSel->reload();
    CalculaTotales();
}

void SeleccionOperaciones::btBuscarClick()
{
    const std::optional<int> escrito = FolioEscrito(edIrA, QStringLiteral("Debe escribir un Número"), true);
    if (!escrito)
        return;
    const int folio = *escrito;
    // A folio that is not found stays in the box for correction, while text that is no number has
    // been cleared by FolioEscrito.
    if (!m_listas.buscaFolio(folio)) {
        AvisosCaja::Advertencia(noEncontrado(folio));
        edIrA->setFocus();
        return;
    }
    const db::Dataset &p = m_listas.pendientes();
    // The search has left the dataset on the operation found; its key gives the grid row to mark,
    // so that btAddClick takes that same operation.
    const int fila = m_modeloPend->rowForKey(p.keyValues());
    if (fila >= 0)
        grdMovtos->setCurrentIndex(m_modeloPend->index(fila, 0));
    // With the focus on this button the operation found can be added straight from the keyboard.
    if (btAdd->isEnabled())
        btAdd->setFocus();
}
