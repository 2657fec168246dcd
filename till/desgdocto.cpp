/*
 * Runs the modal choice of purchased documents for a sale over two datasets: the pending
 * documents, read from the main database, and the picks, kept in a local work table. prepara()
 * filters and opens both and hangs a model on each grid. The buttons, Enter and double click then
 * place a dataset on the grid's row, let DocumentosVenta change the work table, and call
 * CalculaTotal(), which fetches the total anew and reloads the picks. m_total and m_generado carry
 * the outcome back to SeleccionaDocumentos(), which closes the data again with cierraDatos().
 */
#include "till/desgdocto.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"
#include "till/documentosventa.h"
#include "till/renglonoperacion.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kSinPendientes = QStringLiteral("No existen Documentos pendientes para seleccionar.");

// An amount column: "#,###,###,##0.00", to the right.
class FormatoMonto : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A null amount stays blank instead of showing as 0.00, so a missing value can be told from a
    // zero.
    QString displayText(const QVariant &valor, const QLocale &) const override
    {
        return valor.isNull() ? QString() : apoyo::formatoN(valor.toDouble());
    }
    void initStyleOption(QStyleOptionViewItem *opcion, const QModelIndex &indice) const override
    {
        // The base call fills the option from the model, alignment included, so the right
        // alignment has to be set after it or it would be overwritten.
        QStyledItemDelegate::initStyleOption(opcion, indice);
        opcion->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};

QTableView *grid(QWidget *padre, const char *nombre)
{
    auto *g = new QTableView(padre);
    g->setObjectName(QString::fromLatin1(nombre));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    // One line a document: both grids' eight rows fit the main window together.
    g->setWordWrap(false);
    // The row height follows the grid's font: a font 15 pixels high gives rows of 21.
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    return g;
}

// Key of the row the dataset stands on now, so callers position it first. It serves both the
// pending documents and the picks, because both carry these three fields.
DocumentosVenta::Documento documento(const db::Dataset &d)
{
    return {int(d.integer(QStringLiteral("NumEmp"))), d.text(QStringLiteral("Tipo")),
            int(d.integer(QStringLiteral("Folio")))};
}

} // namespace

// Builds the widgets and describes the two datasets, but opens neither: prepara() does that once
// the currency is known. Fields and events are set here once and stay in force through later
// closings and openings.
TfrmDesgDocto::TfrmDesgDocto(QWidget *parent) : QDialog(parent)
{
    TdmMain &dm = *dmMain();
    setObjectName(QStringLiteral("frmDesgDocto"));
    setWindowTitle(QStringLiteral("Selección de Documentos"));
    auto *principal = new QVBoxLayout(this);
    auto *tipo = new QHBoxLayout;
    tipo->addWidget(new QLabel(QStringLiteral("Tipo de Documento:"), this));
    txTipoDocto = new QLabel(this);
    txTipoDocto->setObjectName(QStringLiteral("txTipoDocto"));
    tipo->addWidget(txTipoDocto, 1);
    principal->addLayout(tipo);

    auto *arriba = new QGroupBox(QStringLiteral("Compras y Entradas pendientes"), this);
    auto *a = new QVBoxLayout(arriba);
    grdPendientes = grid(arriba, "grdPendientes");
    a->addWidget(grdPendientes);
    a->addLayout(apoyo::barraNavegacion(arriba, grdPendientes, true));
    principal->addWidget(arriba, 1);

    // Makes a button with its object name and hint and ties its click to a member function of this
    // dialog, so the six buttons are wired alike.
    const auto boton = [this](const QString &texto, const char *nombre, const QString &ayuda,
                              void (TfrmDesgDocto::*accion)()) {
        QPushButton *b = apoyo::boton(this, texto, QString::fromLatin1(nombre));
        apoyo::ponHint(b, ayuda);
        connect(b, &QPushButton::clicked, this, accion);
        return b;
    };
    btAgregar = boton(QStringLiteral("&Agregar"), "btAgregar", QStringLiteral("Agregar el Docto. seleccionado|"),
                      &TfrmDesgDocto::btAgregarClick);
    btAgrTodos = boton(QStringLiteral("Agr. &Todos"), "btAgrTodos",
                       QStringLiteral("Agregar todos los Doctos. que se muestran|"), &TfrmDesgDocto::btAgrTodosClick);
    btQuitar = boton(QStringLiteral("&Quitar"), "btQuitar", QStringLiteral("Quitar de la lista el Docto. seleccionado|"),
                     &TfrmDesgDocto::btQuitarClick);
    btQuitTodos = boton(QStringLiteral("Quit. T&odos"), "btQuitTodos", QStringLiteral("Quitar todos los Doctos. de la lista|"),
                        &TfrmDesgDocto::btQuitTodosClick);
    auto *medio = new QHBoxLayout;
    for (QPushButton *b : {btAgregar, btAgrTodos, btQuitar, btQuitTodos})
        medio->addWidget(b);
    medio->addStretch();
    principal->addLayout(medio);

    auto *abajo = new QGroupBox(QStringLiteral("Documentos seleccionados para Vender"), this);
    auto *b = new QVBoxLayout(abajo);
    grdElegidos = grid(abajo, "grdElegidos");
    b->addWidget(grdElegidos);
    b->addLayout(apoyo::barraNavegacion(abajo, grdElegidos, true));
    principal->addWidget(abajo, 1);

    auto *pie = new QHBoxLayout;
    pie->addWidget(new QLabel(QStringLiteral("Monto Total:"), this));
    txTotal = new QLabel(apoyo::formatoN(0), this);
    txTotal->setObjectName(QStringLiteral("txTotal"));
    pie->addWidget(txTotal);
    pie->addStretch();
    btGenerar = boton(QStringLiteral("&Generar"), "btGenerar", QStringLiteral("Generar el Movimiento| "),
                      &TfrmDesgDocto::btGenerarClick);
    btCancelar = boton(QStringLiteral("Cancelar"), "btCancelar", QStringLiteral("Cancelar el Movimiento| "),
                       &TfrmDesgDocto::btCancelarClick);
    pie->addWidget(btGenerar);
    pie->addWidget(btCancelar);
    principal->addLayout(pie);

    // Lets eventFilter() see the grids' keys before the grids do, which is how Enter comes to add
    // or remove a document.
    for (QTableView *g : {grdPendientes, grdElegidos})
        g->installEventFilter(this);
    // The slots take no index: they read the grid's current one, so a double click does exactly
    // what the matching button does.
    connect(grdPendientes, &QTableView::doubleClicked, this, &TfrmDesgDocto::btAgregarClick);
    connect(grdElegidos, &QTableView::doubleClicked, this, &TfrmDesgDocto::btQuitarClick);

    // The pending documents with their customer's name and their bank's.
    m_pendientes = RenglonOperacion::DatasetVentana(dm);
    m_pendientes->addLookupField({QStringLiteral("Banco"), {QStringLiteral("NumeroBanco")},
                                  esquema::tabla(QStringLiteral("tBancos")), {QStringLiteral("NumeroBanco")},
                                  QStringLiteral("Banco"), dm.dbMain()});
    // The picks with what their document row says.
    m_elegidos = std::make_unique<db::Dataset>(dm.dbLocal(), esquema::tabla(QStringLiteral("tTempDgDocto")));
    // The three fields that identify an operation, used on both sides of the lookup: in the pick
    // and in tMovtos.
    const QStringList documento{QStringLiteral("NumEmp"), QStringLiteral("Tipo"), QStringLiteral("Folio")};
    // The picks are read through dbLocal() and tMovtos through dbMain(), so these columns come by
    // lookup and not from the work table itself. ClaveCliente is not shown in the grid, but the
    // name calculated below needs it.
    for (const char *campo : {"Fecha", "NumeroCheque", "ClaveCliente"})
        m_elegidos->addLookupField({QString::fromLatin1(campo), documento, esquema::tabla(QStringLiteral("tMovtos")),
                                    documento, QString::fromLatin1(campo), dm.dbMain()});
    m_elegidos->addCalcField(db::ColumnDef::text(QStringLiteral("NombComp"), 222));
    // The handler outlives this constructor, so it holds a copy of the pointer and no reference to
    // a local.
    TdmMain *modulo = &dm;
    // Finds the customer by NumEmp and by the ClaveCliente looked up above; dropping that lookup
    // field would leave this query without its key. When no customer matches, the name stays
    // empty. The result is cut to 222 characters, the width declared for NombComp.
    m_elegidos->events.calcFields = [modulo](db::Dataset &d) {
        QString nombre;
        modulo->dbMain().forEach(
            QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente WHERE NumEmp = ? AND "
                           "ClaveCliente = ?"),
            {d.integer(QStringLiteral("NumEmp")), d.text(QStringLiteral("ClaveCliente"))},
            [&](const QSqlQuery &q) {
                nombre = RenglonOperacion::NomComp(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
            },
            QStringLiteral("tCliente"));
        d.setValue(QStringLiteral("NombComp"), nombre.left(222));
    };
    // Only "&Quitar" and "Quit. T&odos" remove a pick; neither grid deletes a row.
    const auto sinBorrar = [](db::Dataset &) { throw TdmMain::Abortado(); };
    m_pendientes->events.beforeDelete = sinBorrar;
    m_elegidos->events.beforeDelete = sinBorrar;
}

TfrmDesgDocto::~TfrmDesgDocto()
{
    // Detaches the grids while they, the models and the datasets all still exist. The grids are
    // child widgets and are deleted later, by the base destructor, when the members are already
    // gone.
    cierraDatos();
}

// Works in three separate steps (currency name, pending documents, picks), each with its own
// catch, so an error in one is shown and the next is still tried. That is why the code further
// down checks isOpen() and the model pointers before using them. Total and flag are reset first,
// so nothing of an earlier choice is carried over.
void TfrmDesgDocto::prepara(int divisa, bool nuevo)
{
    TdmMain &dm = *dmMain();
    m_total = 0;
    m_generado = false;
    try {
        txTipoDocto->setText(dm.dbMain()
                                 .scalar(QStringLiteral("SELECT Divisa FROM tDivisas WHERE NumeroDivisa = ?"), {divisa},
                                         QStringLiteral("tDivisas"))
                                 .toString());
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    try {
        // The filter is set before open(), so the dataset starts with just the pending documents
        // of this currency.
        m_pendientes->setFilter(DocumentosVenta::FiltroPendientes(dm, divisa));
        m_pendientes->open();
        m_modeloPend = std::make_unique<db::DatasetModel>(*m_pendientes);
        m_modeloPend->setColumns({"Folio", "Tipo", "Fecha", "Cantidad", "NumeroCheque", "NomComp", "RemiteCheque",
                                  "Banco", "NumCuenta"},
                                 {"Folio", "Tipo", "Fecha", "Monto", "No. Docto.", "Usuario", "Remitente", "Banco",
                                  "No. Cuenta"});
        grdPendientes->setModel(m_modeloPend.get());
        // Column 3 counts from zero in the list above: Folio, Tipo, Fecha, Cantidad. Moving a
        // column there means changing this number too. The view does not take ownership of a
        // delegate, so the grid is given as its parent.
        grdPendientes->setItemDelegateForColumn(3, new FormatoMonto(grdPendientes));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tMovtos"));
    }
    try {
        // Emptied before the picks are opened, so the grid starts without the old ones. With
        // `nuevo` false the step is skipped and the kept picks show up with their total.
        if (nuevo)
            DocumentosVenta::Vacia(dm);
        m_elegidos->setFilter(DocumentosVenta::FiltroElegidos(dm));
        m_elegidos->open();
        m_modeloEleg = std::make_unique<db::DatasetModel>(*m_elegidos);
        m_modeloEleg->setColumns({"Folio", "Fecha", "Monto", "NumeroCheque", "NombComp"},
                                 {"Folio", "Fecha", "Monto", "No. Docto.", "Usuario"});
        grdElegidos->setModel(m_modeloEleg.get());
        // Here the amount is column 2, after Folio and Fecha.
        grdElegidos->setItemDelegateForColumn(2, new FormatoMonto(grdElegidos));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tTempDgDocto"));
    }
    // Gives Enter and "&Agregar" a row to act on from the start. The model is missing when the
    // pending documents could not be opened.
    if (m_modeloPend && m_modeloPend->rowCount() > 0)
        grdPendientes->setCurrentIndex(m_modeloPend->index(0, 0));
    // Shows the total of picks kept from before; `false` because nothing is accepted yet.
    CalculaTotal(false);
    geometria::ajusta(this);
}

// The value of exec() is not used: m_generado tells whether the choice was accepted. Picks of
// 1,000.00 and 500.00 accepted with "&Generar" give a `total` of 1500 and true; the same picks
// cancelled give 0 and false. An accepted total of 0 also returns false.
bool TfrmDesgDocto::SeleccionaDocumentos(double &total, int divisa, bool nuevo)
{
    prepara(divisa, nuevo);
    exec();
    total = m_generado ? m_total : 0;
    // Closing the data leaves m_total alone, so total() still answers afterwards.
    cierraDatos();
    return total > 0;
}

QString TfrmDesgDocto::textoTotal() const
{
    return txTotal->text();
}

// The dataset is refreshed before the model reloads, because the model shows what the dataset
// holds. The pending grid is not touched, so its current row survives a pick and the cashier can
// go on from there.
void TfrmDesgDocto::recarga()
{
    if (m_elegidos->isOpen()) {
        m_elegidos->refresh();
        if (m_modeloEleg) {
            m_modeloEleg->reload();
            grdElegidos->resizeColumnsToContents();
        }
    }
}

// The sum comes from DocumentosVenta::Total() and not from the rows of the grid. The picks are
// reloaded after that call, so they show the state it left behind, including what `aplica`
// changed.
void TfrmDesgDocto::CalculaTotal(bool aplica)
{
    if (m_enMasa)
        return;
    TdmMain &dm = *dmMain();
    try {
        m_total = DocumentosVenta::Total(dm, aplica);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    recarga();
    txTotal->setText(apoyo::formatoN(m_total));
}

// True means there is nothing to pick from, and the user has already been told: callers just
// return. A dataset that failed to open counts as empty, and isOpen() is tested first so that
// isEmpty() is not asked of a closed one. The focus goes to "Cancelar", the way out.
bool TfrmDesgDocto::sinPendientes()
{
    const bool vacio = !m_pendientes->isOpen() || m_pendientes->isEmpty();
    if (vacio) {
        DialogService::actual().mensaje(kSinPendientes, TipoMensaje::Advertencia);
        btCancelar->setFocus();
    }
    return vacio;
}

// The pending document the grid stands on (the first when none) is picked.
bool TfrmDesgDocto::agregaActual()
{
    // Reads key and quantity from the dataset's row, so the caller positions it: btAgregarClick()
    // from the grid, btAgrTodosClick() by walking the rows.
    return DocumentosVenta::Agrega(*dmMain(), documento(*m_pendientes), m_pendientes->number(QStringLiteral("Cantidad")));
}

void TfrmDesgDocto::btAgregarClick()
{
    if (sinPendientes())
        return;
    try {
        const QModelIndex actual = grdPendientes->currentIndex();
        // The grid's current index and the dataset's position are separate things, so the row is
        // carried over before anything is read from it.
        if (actual.isValid() && m_modeloPend)
            m_modeloPend->positionDataset(actual.row());
        else
            m_pendientes->first();
        // When Agrega() returns false, the total and the picks grid are left as they are.
        if (agregaActual())
            CalculaTotal(false);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

// Walks the dataset itself and ignores the grid's current row. The result of agregaActual() is not
// looked at, so one document that is not added does not stop the rest; a database error does end
// the walk.
void TfrmDesgDocto::btAgrTodosClick()
{
    if (sinPendientes())
        return;
    m_enMasa = true;
    try {
        for (m_pendientes->first(); !m_pendientes->eof(); m_pendientes->next())
            agregaActual();
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    m_enMasa = false;
    // Stands after the catch, so the total and the grid are brought up to date even when the walk
    // broke off. Eight pending documents cost one recalculation, not eight.
    CalculaTotal(false);
}

// With no picks it returns without a message, unlike adding with nothing pending. The dataset is
// moved to the grid's row first because documento() takes the key from there.
void TfrmDesgDocto::btQuitarClick()
{
    if (!m_elegidos->isOpen() || m_elegidos->isEmpty())
        return;
    try {
        const QModelIndex actual = grdElegidos->currentIndex();
        if (actual.isValid() && m_modeloEleg)
            m_modeloEleg->positionDataset(actual.row());
        DocumentosVenta::Quita(*dmMain(), documento(*m_elegidos));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    // Runs after an error as well, so the grid is reloaded from the work table whatever happened.
    CalculaTotal(false);
}

void TfrmDesgDocto::btQuitTodosClick()
{
    try {
        DocumentosVenta::QuitaTodos(*dmMain());
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    CalculaTotal(false);
}

// Needs both a pending document and at least one pick; each refusal leaves the dialog open and
// moves the focus. Only then does CalculaTotal(true) mark the picks as applied and fetch the total
// that is handed back.
void TfrmDesgDocto::btGenerarClick()
{
    if (sinPendientes())
        return;
    if (!m_elegidos->isOpen() || m_elegidos->isEmpty()) {
        DialogService::actual().mensaje(QStringLiteral("No Seleccionó Documentos."), TipoMensaje::Advertencia);
        grdPendientes->setFocus();
        return;
    }
    CalculaTotal(true);
    // This flag, not the dialog code passed to done(), makes SeleccionaDocumentos() return the
    // total.
    m_generado = true;
    done(QDialog::Accepted);
}

void TfrmDesgDocto::btCancelarClick()
{
    // Calls the override below, which Escape reaches too, so both ways of leaving clear the total.
    reject();
}

// The close box is "Cancelar": a choice not generated relates no document and changes no
// quantity.
void TfrmDesgDocto::reject()
{
    // Clears the result but not the work table: the picks stay there and can be shown again by a
    // later call with `nuevo` false.
    m_total = 0;
    m_generado = false;
    txTotal->setText(apoyo::formatoN(0));
    QDialog::reject();
}

void TfrmDesgDocto::closeEvent(QCloseEvent *evento)
{
    // An accepted choice keeps its total here. For a visible dialog, the base handler then calls
    // reject().
    if (!m_generado)
        m_total = 0;
    QDialog::closeEvent(evento);
}

// Enter on the upper grid adds and on the lower one removes. Returning true consumes the key, so
// it reaches neither the grid nor the dialog, where it could press a default button. Other keys
// and objects go on to the base class.
bool TfrmDesgDocto::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == grdPendientes) {
            btAgregarClick();
            return true;
        }
        if (objeto == grdElegidos) {
            btQuitarClick();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// The order matters: first the grids let go of the models, then the models are destroyed, and last
// the datasets they were built on are closed. It runs after each choice and again in the
// destructor, so every step must bear being repeated. The datasets are closed but kept, which lets
// prepara() open them again.
void TfrmDesgDocto::cierraDatos()
{
    grdPendientes->setModel(nullptr);
    grdElegidos->setModel(nullptr);
    m_modeloPend.reset();
    m_modeloEleg.reset();
    if (m_pendientes && m_pendientes->isOpen())
        m_pendientes->close();
    if (m_elegidos && m_elegidos->isOpen())
        m_elegidos->close();
}
