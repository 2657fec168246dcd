/*
 * Runs the dialog where remates and remisiones of articles are created, filled, priced, applied,
 * cancelled and printed. Handlers take the folio of the row selected in the document grid, pass
 * the change to VentaArts and then call recarga, which selects the folio again and has
 * muestraDocumento refill the fields and lines. muestraDocumento also sets the two flags
 * PrecioEnCelda reads to open or grey the price cells and title their column. A price typed in a
 * cell goes from EditorPrecio through that proxy to grabaPrecio, where the separate price box ends
 * too.
 */
#include "pawn/vtaarts.h"

#include "pawn/apoyoexistencia.h"
#include "pawn/artsremate.h"
#include "pawn/impresionventas.h"
#include "pawn/ventaarts.h"

#include "cash/campofecha.h"
#include "cash/peticiones.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/darcambio.h"
#include "shell/wait.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

namespace {

// One format for showing the date, parsing it back and testing whether it was edited. If these
// differed, an untouched date would look changed in btCambUsuarioClick.
const QString kFormato = QStringLiteral("dd/MM/yyyy");

QLabel *etiqueta(QWidget *padre, const char *nombre)
{
    auto *l = new QLabel(padre);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

QLineEdit *edicion(QWidget *padre, const char *nombre)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    return e;
}

// The price typed in the cell: the stored price as a plain number to type over.
class EditorPrecio : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *padre, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *e = new QLineEdit(padre);
        e->setObjectName(QStringLiteral("edPrecioCelda"));
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return e;
    }
    QString displayText(const QVariant &valor, const QLocale &) const override
    {
        // The English locale fixes the separators whatever the system's settings: 1234.5 is shown
        // as "1,234.50".
        return QLocale(QLocale::English).toString(valor.toDouble(), 'f', 2);
    }
    void setEditorData(QWidget *editor, const QModelIndex &indice) const override
    {
        auto *e = static_cast<QLineEdit *>(editor);
        // Unlike displayText, this writes no thousands separator: 1234.5 becomes "1234.50". The
        // text is then selected, so the first key typed replaces it.
        e->setText(QString::number(indice.data(Qt::EditRole).toDouble(), 'f', 2));
        e->selectAll();
    }
    void setModelData(QWidget *editor, QAbstractItemModel *modelo, const QModelIndex &indice) const override
    {
        // Hands over the raw text, not a number. It is parsed in grabaPrecio, which can refuse it
        // without anything having been written to the model.
        modelo->setData(indice, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }
};

} // namespace

// The line grid over its keyset model: the price cell is editable while the document takes
// prices (a pending remate), grey otherwise, and what is typed there goes to `captura`.
class PrecioEnCelda : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Position of Precio in the column list that creaTablas gives the line model: Codigo 0,
    // Articulo 1, Costo 2, IntNoCob 3, Precio 4. Moving a column there means changing this number,
    // which also places the cell editor.
    static constexpr int kColumna = 4;
    // The three functions are called without testing that they are set, and an empty std::function
    // throws. They must therefore be assigned before the view gets this model, as creaTablas does.
    std::function<bool()> editable;
    std::function<bool()> remision; // its prices are shown for information only
    std::function<void(int fila, const QString &texto)> captura;

    Qt::ItemFlags flags(const QModelIndex &indice) const override
    {
        Qt::ItemFlags f = QIdentityProxyModel::flags(indice);
        // Adds the editable flag to the price column alone; the other columns keep the flags of
        // the source model. The function is asked at each call, so a change of document needs no
        // new model.
        if (indice.column() == kColumna && editable())
            f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant data(const QModelIndex &indice, int rol) const override
    {
        if (rol == Qt::BackgroundRole && indice.column() == kColumna && !editable())
            return QColor(Qt::lightGray);
        return QIdentityProxyModel::data(indice, rol);
    }
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol) const override
    {
        if (seccion == kColumna && orientacion == Qt::Horizontal && rol == Qt::DisplayRole && remision())
            return QStringLiteral("Info. Precio");
        return QIdentityProxyModel::headerData(seccion, orientacion, rol);
    }
    bool setData(const QModelIndex &indice, const QVariant &valor, int rol) override
    {
        // Repeats the test made in flags, because the document may have stopped taking prices
        // after the editor was opened.
        if (rol != Qt::EditRole || indice.column() != kColumna || !editable())
            return false;
        // The source model is left untouched and no dataChanged is emitted. Returning true means
        // only that the text was handed on; the cell shows the new price once grabaPrecio has
        // stored it and reloaded the lines.
        captura(indice.row(), valor.toString());
        return true;
    }
};

// The order matters: widgets first, then their level tags, then creaTablas, which fills the
// widgets, then the access level, and the signals last, so that the first filling of the form
// cannot set off a handler.
TfrmVtaArts::TfrmVtaArts(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVtaArts"));
    setWindowTitle(QStringLiteral("Remate y Remisión de Artículos"));
    resize(960, 700);
    auto *principal = new QVBoxLayout(this);
    // Two grids of eight rows each and the document between them: closer rows keep it all on
    // the main window's screen.
    principal->setSpacing(3);
    principal->setContentsMargins(6, 6, 6, 6);
    grdDocumentos = ApoyoExistencia::grilla(this, QStringLiteral("grdDocumentos"));
    principal->addWidget(grdDocumentos, 1);
    auto *busqueda = new QHBoxLayout;
    busqueda->addLayout(apoyo::barraNavegacion(this, grdDocumentos, false));
    busqueda->addWidget(new QLabel(QStringLiteral("Ir al Folio:"), this));
    edBusca = edicion(this, "edBusca");
    busqueda->addWidget(edBusca);
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"));
    busqueda->addWidget(btBuscar);
    principal->addLayout(busqueda);

    // The document's figures in two rows beside its type, so both grids keep their eight rows on
    // the main window's screen.
    auto *encabezado = new QGridLayout;
    lbFolio = etiqueta(this, "lbFolio");
    edFecha = edicion(this, "edFecha");
    lbTotCosto = etiqueta(this, "lbTotCosto");
    lbTotImporte = etiqueta(this, "lbTotImporte");
    lbUsuario = etiqueta(this, "lbUsuario");
    pnStatus = etiqueta(this, "pnStatus");
    // Places a caption in the given column and its widget in the next one. With an empty caption
    // the first cell stays free, so pnStatus, asked for at column 4, sits in column 5 under the
    // user's name.
    const auto par = [&](int fila, int columna, const QString &texto, QWidget *w) {
        if (!texto.isEmpty())
            encabezado->addWidget(new QLabel(texto, this), fila, columna);
        encabezado->addWidget(w, fila, columna + 1);
    };
    par(0, 0, QStringLiteral("Folio:"), lbFolio);
    auto *fecha = new QHBoxLayout;
    fecha->setSpacing(2);
    fecha->addWidget(edFecha);
    btFecha = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFecha"));
    btFecha->setToolTip(QStringLiteral("Utilizar el calendario"));
    fecha->addWidget(btFecha);
    encabezado->addWidget(new QLabel(QStringLiteral("Fecha:"), this), 0, 2);
    encabezado->addLayout(fecha, 0, 3);
    par(0, 4, QStringLiteral("Usuario:"), lbUsuario);
    par(1, 0, QStringLiteral("Total Costo:"), lbTotCosto);
    par(1, 2, QStringLiteral("Total Importe:"), lbTotImporte);
    par(1, 4, QString(), pnStatus);
    auto *cabeza = new QHBoxLayout;
    cabeza->addLayout(encabezado, 1);
    principal->addLayout(cabeza);
    auto *tipo = new QGroupBox(QStringLiteral("Tipo de Operación"), this);
    auto *filaTipo = new QHBoxLayout(tipo);
    // Both radio buttons have the group box as parent, which is what makes Qt treat them as
    // exclusive: checking one clears the other.
    rbRemate = new QRadioButton(QStringLiteral("R&emate"), tipo);
    rbRemate->setObjectName(QStringLiteral("rbRemate"));
    rbRemision = new QRadioButton(QStringLiteral("Re&misión"), tipo);
    rbRemision->setObjectName(QStringLiteral("rbRemision"));
    filaTipo->addWidget(rbRemate);
    filaTipo->addWidget(rbRemision);
    edCliente = edicion(this, "edCliente");
    btBuscarUsuario = apoyo::boton(this, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBuscarUsuario"));
    btPublico = apoyo::boton(this, QStringLiteral("X"), QStringLiteral("btPublico"));
    filaTipo->addWidget(edCliente);
    filaTipo->addWidget(btBuscarUsuario);
    filaTipo->addWidget(btPublico);
    cabeza->addWidget(tipo);

    principal->addWidget(new QLabel(QStringLiteral("Artículos"), this));
    grdLineas = ApoyoExistencia::grilla(this, QStringLiteral("grdLineas"));
    principal->addWidget(grdLineas, 1);
    auto *lineas = new QHBoxLayout;
    lineas->addWidget(new QLabel(QStringLiteral("Precio:"), this));
    edPrecio = edicion(this, "edPrecio");
    lineas->addWidget(edPrecio);
    btGrabaArticulo = apoyo::boton(this, QStringLiteral("Grab. &Artic"), QStringLiteral("btGrabaArticulo"));
    btBorraArticulo = apoyo::boton(this, QStringLiteral("&Borr. Artic."), QStringLiteral("btBorraArticulo"));
    lineas->addWidget(btGrabaArticulo);
    lineas->addWidget(btBorraArticulo);
    lineas->addWidget(new QLabel(QStringLiteral("Selección de Artículo para Agregar:"), this));
    edArticulo = edicion(this, "edArticulo");
    lineas->addWidget(edArticulo);
    btSelArticulo = apoyo::boton(this, QStringLiteral("Buscar/&Seleccionar Artículo"), QStringLiteral("btSelArticulo"));
    lineas->addWidget(btSelArticulo);
    principal->addLayout(lineas);

    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btActualiza = apoyo::boton(this, QStringLiteral("Aplica&r"), QStringLiteral("btActualiza"));
    btImprRecibo = apoyo::boton(this, QStringLiteral("I&mpr Recibo"), QStringLiteral("btImprRecibo"));
    btImprime = apoyo::boton(this, QStringLiteral("&Impr Relación"), QStringLiteral("btImprime"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    btCambUsuario = apoyo::boton(this, QStringLiteral("&z"), QStringLiteral("btCambUsuario"));
    btCambUsuario->setToolTip(QStringLiteral("Cambiar de Persona"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(
        apoyo::filaBotones({btNuevo, btActualiza, btImprRecibo, btImprime, btCancelar, btCambUsuario, btCerrar}));
    for (QWidget *w : std::initializer_list<QWidget *>{
             tipo, edFecha, btFecha, edCliente, btBuscarUsuario, btPublico, edPrecio, btGrabaArticulo, btBorraArticulo,
             edArticulo, btSelArticulo, grdLineas, btNuevo, btActualiza, btImprRecibo, btImprime, btCancelar})
        w->setProperty("tag", 2);
    // A cashier works the documents (a cancellation or a reprint asks a supervisor); anyone looks
    // them up, changes the person and closes.
    for (QWidget *w : std::initializer_list<QWidget *>{grdDocumentos, edBusca, btBuscar, btCambUsuario, btCerrar})
        w->setProperty("tag", -1);
    creaTablas();
    // Takes the whole dialog and the person's level, so the tag properties have to be in place by
    // now.
    dmMain()->AplicaNivelAcceso(this, dmMain()->NivelEmpActual);

    connect(btNuevo, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btNuevoClick(); }); });
    connect(btActualiza, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btActualizaClick(); }); });
    connect(btCancelar, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btCancelarClick(); }); });
    connect(btImprRecibo, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btImprReciboClick(); }); });
    connect(btImprime, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btImprimeClick(); }); });
    connect(btBuscarUsuario, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btBuscarUsuarioClick(); }); });
    connect(edCliente, &QLineEdit::returnPressed, this,
            [this] { ApoyoExistencia::protege([this] { btBuscarUsuarioClick(); }); });
    connect(btPublico, &QPushButton::clicked, this, [this] {
        VentaArts::PonCliente(*dmMain(), FolioActual(), VentaArts::kPublicoGeneral);
        edCliente->clear();
        recarga(FolioActual());
    });
    // Connected to clicked and not to toggled: muestraDocumento calls setChecked to show a
    // document's type, which emits toggled but not clicked. With toggled, merely moving to another
    // document could write a type to the database.
    connect(rbRemate, &QRadioButton::clicked, this, [this] {
        VentaArts::PonTipo(*dmMain(), FolioActual(), QStringLiteral("R"));
        recarga(FolioActual());
    });
    connect(rbRemision, &QRadioButton::clicked, this, [this] {
        VentaArts::PonTipo(*dmMain(), FolioActual(), QStringLiteral("E"));
        recarga(FolioActual());
    });
    connect(edFecha, &QLineEdit::editingFinished, this, [this] {
        const QDate fecha = QDate::fromString(edFecha->text(), kFormato);
        // Text that is no date in the dd/MM/yyyy format, such as 31/02/2024, writes nothing and
        // stays in the field. btCambUsuarioClick then still sees it as an unfinished edit.
        if (fecha.isValid() && VentaArts::PonFecha(*dmMain(), FolioActual(), fecha))
            recarga(FolioActual());
    });
    connect(btFecha, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btFechaClick(); }); });
    connect(btCambUsuario, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btCambUsuarioClick(); }); });
    connect(btSelArticulo, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btSelArticuloClick(); }); });
    connect(edArticulo, &QLineEdit::returnPressed, this,
            [this] { ApoyoExistencia::protege([this] { btSelArticuloClick(); }); });
    connect(btGrabaArticulo, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btGrabaArticuloClick(); }); });
    connect(edPrecio, &QLineEdit::returnPressed, this,
            [this] { ApoyoExistencia::protege([this] { btGrabaArticuloClick(); }); });
    connect(btBorraArticulo, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btBorraArticuloClick(); }); });
    connect(btBuscar, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btBuscarClick(); }); });
    connect(edBusca, &QLineEdit::returnPressed, this,
            [this] { ApoyoExistencia::protege([this] { btBuscarClick(); }); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmVtaArts::~TfrmVtaArts() = default;

void TfrmVtaArts::changeEvent(QEvent *evento)
{
    QDialog::changeEvent(evento);
    // ActivationChange arrives both when the dialog gains and when it loses activation;
    // isActiveWindow keeps the gain only. A wait window still open at that point is closed.
    if (evento->type() == QEvent::ActivationChange && isActiveWindow())
        if (TfrmWait *espera = frmWait())
            espera->close();
}

// Joins each grid to its dataset through a model, and the line grid through the price proxy as
// well. The calculated fields and the proxy's functions are set before the datasets are opened,
// since opening and showing rows may already need them.
void TfrmVtaArts::creaTablas()
{
    TdmMain &dm = *dmMain();
    m_documentos = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tVtasArts")));
    // A null Procesado counts as false. Testing for false alone would drop those rows, because in
    // SQL a comparison with null is not true.
    m_documentos->setFilter(
        db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
        (db::Filter::eq(QStringLiteral("Procesado"), false) || db::Filter::isNull(QStringLiteral("Procesado"))));
    m_documentos->addCalcField(db::ColumnDef::text(QStringLiteral("Usuario"), 200));
    m_documentos->addCalcField(db::ColumnDef::text(QStringLiteral("TipoOper"), 10));
    m_documentos->events.calcFields = [&dm](db::Dataset &d) {
        const QString nombre = ApoyoExistencia::nombreCliente(dm, d.text(QStringLiteral("ClaveCliente")), false);
        d.setValue(QStringLiteral("Usuario"), nombre.left(200));
        // Just "R" reads as REMATE; another value, an empty one included, is shown as REMISION.
        d.setValue(QStringLiteral("TipoOper"), d.text(QStringLiteral("TipoOperacion")) == u"R"
                                                   ? QStringLiteral("REMATE")
                                                   : QStringLiteral("REMISION"));
    };
    m_modeloDocumentos = new db::DatasetModel(*m_documentos, this);
    grdDocumentos->setModel(m_modeloDocumentos);
    m_lineas = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tPartsVtaArts")));
    m_lineas->addCalcField(db::ColumnDef::text(QStringLiteral("Articulo"), 210));
    m_lineas->events.calcFields = [&dm](db::Dataset &d) {
        // Stays empty when the code has no row in tRemates, so the cell is then blank and does not
        // keep the name of the line calculated before.
        QString articulo;
        dm.dbMain().forEach(
            QStringLiteral("SELECT ClaveProd, Descripcion FROM tRemates WHERE NumEmp = ? AND Codigo = ?"),
            {dm.EmpresaActiva, d.text(QStringLiteral("Codigo"))},
            [&](const QSqlQuery &q) {
                articulo = ApoyoExistencia::nombreArticulo(dm, q.value(0).toString(), q.value(1).toString());
            },
            QStringLiteral("tRemates"));
        d.setValue(QStringLiteral("Articulo"), articulo.left(210));
    };
    m_modeloLineas = new db::DatasetModel(*m_lineas, this);
    m_precios = new PrecioEnCelda(this);
    m_precios->setSourceModel(m_modeloLineas);
    m_precios->editable = [this] { return m_preciosEditables; };
    m_precios->remision = [this] { return m_remision; };
    m_precios->captura = [this](int fila, const QString &texto) {
        // The row is turned into folio and line number now, because the queued call runs later,
        // when another document or line may be selected. The identity proxy keeps row numbers, so
        // the row of the view can be looked up directly in m_modeloLineas. The lambda copies these
        // values instead of referring to them.
        const int folio = FolioActual(), partida = m_modeloLineas->keyAt(fila).value(2).toInt();
        // Taken up once the cell's editor has closed: a message shown while it is open takes
        // its focus, and the editor would hand the same price in again.
        QMetaObject::invokeMethod(
            this,
            [this, folio, partida, texto] { ApoyoExistencia::protege([&] { grabaPrecio(folio, partida, texto); }); },
            Qt::QueuedConnection);
    };
    grdLineas->setModel(m_precios);
    grdLineas->setItemDelegateForColumn(PrecioEnCelda::kColumna, new EditorPrecio(grdLineas));
    // Cost and uncollected interest in the lines, total cost and total amount in the documents.
    // The price column is not among them because EditorPrecio formats it itself.
    apoyo::columnaNumerica(grdLineas, 2, 2);
    apoyo::columnaNumerica(grdLineas, 3, 2);
    apoyo::columnaNumerica(grdDocumentos, 3, 2);
    apoyo::columnaNumerica(grdDocumentos, 4, 2);
    // Lets the grid start an editor by double click, the edit key or typing. Which cells accept it
    // is decided by PrecioEnCelda::flags.
    grdLineas->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    try {
        m_documentos->open();
        m_modeloDocumentos->setColumns(
            {QStringLiteral("Folio"), QStringLiteral("Fecha"), QStringLiteral("Usuario"), QStringLiteral("TotCosto"),
             QStringLiteral("Importe"), QStringLiteral("TipoOper")},
            {QStringLiteral("Folio"), QStringLiteral("Fecha"), QStringLiteral("Usuario"), QStringLiteral("Tot. Costo"),
             QStringLiteral("Tot. Importe"), QStringLiteral("Tipo Oper.")});
        m_modeloDocumentos->reload();
        // The grid maps its columns to the table's fields of an open dataset: closed, it would
        // show only the article's name.
        m_lineas->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                            db::Filter::eq(QStringLiteral("Folio"), 0));
        m_lineas->open();
        m_modeloLineas->setColumns({QStringLiteral("Codigo"), QStringLiteral("Articulo"), QStringLiteral("Costo"),
                                    QStringLiteral("IntNoCob"), QStringLiteral("Precio")},
                                   {QStringLiteral("Código"), QStringLiteral("Artículo"), QStringLiteral("Costo"),
                                    QStringLiteral("Int. No Cobrados"), QStringLiteral("Precio")});
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection made to the earlier one would not follow it.
    connect(grdDocumentos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { muestraDocumento(); });
    // Opens on the last document of the list. Selecting the row makes it the current one, which is
    // what FolioActual reads.
    if (m_modeloDocumentos->rowCount() > 0)
        grdDocumentos->selectRow(m_modeloDocumentos->rowCount() - 1);
    // Needed for an empty list, where no current row changes and the signal above does not come:
    // the fields must still be blanked and disabled.
    muestraDocumento();
}

// Gives 0 when no row is current or the row lies beyond the list. The key of a document is company
// and folio, so value(1) is the folio: key {1, 57} gives 57.
int TfrmVtaArts::FolioActual() const
{
    const int fila = grdDocumentos->currentIndex().row();
    if (fila < 0 || fila >= m_modeloDocumentos->rowCount())
        return 0;
    return m_modeloDocumentos->keyAt(fila).value(1).toInt();
}

// Fills the form for the selected folio from what VentaArts::Lee returns. Without a document, the
// labels and the date go blank and the editing controls are disabled. It must run after each
// change of document, state or person, because the price flags and the enabled controls are worked
// out here.
void TfrmVtaArts::muestraDocumento()
{
    TdmMain &dm = *dmMain();
    const int folio = FolioActual();
    const auto d = VentaArts::Lee(dm, folio);
    lbFolio->setText(d ? QString::number(folio) : QString());
    edFecha->setText(d ? d->fecha.toString(kFormato) : QString());
    lbTotCosto->setText(d ? apoyo::formatoM(d->totCosto) : QString());
    lbTotImporte->setText(d ? apoyo::formatoM(d->importe) : QString());
    pnStatus->setText(d ? VentaArts::TextoEstado(*d) : QString());
    lbUsuario->setText(d ? ApoyoExistencia::nombreCliente(dm, d->claveCliente, true) : QString());
    // Editing needs a document neither applied nor cancelled and a person of level 2 or lower.
    // With such a document, level 2 gives true and level 3 gives false.
    const bool abierto = d && !d->aplicado && !d->cancelado && dm.NivelEmpActual <= 2;
    rbRemate->setChecked(d && d->esRemate());
    rbRemision->setChecked(d && !d->esRemate());
    for (QWidget *w :
         std::initializer_list<QWidget *>{rbRemate, rbRemision, edFecha, btFecha, edCliente, btBuscarUsuario, btPublico,
                                          btBorraArticulo, edArticulo, btSelArticulo})
        w->setEnabled(abierto);
    // Both flags are set before the lines are reloaded below, so that the grid is redrawn with the
    // rights and the column title of the new document. When abierto is false the right side is not
    // evaluated, so d is read here only when it holds a document.
    m_preciosEditables = abierto && d->esRemate();
    m_remision = d && !d->esRemate();
    edPrecio->setEnabled(m_preciosEditables);
    btGrabaArticulo->setEnabled(m_preciosEditables);
    try {
        // Closed and opened again so that the rows are read under the new folio's filter; the
        // model is reloaded afterwards to take them up.
        m_lineas->close();
        m_lineas->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                            db::Filter::eq(QStringLiteral("Folio"), folio));
        m_lineas->open();
        m_modeloLineas->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}

void TfrmVtaArts::recarga(int folio)
{
    m_modeloDocumentos->reload();
    // Searches by the full key, company and folio. A negative row means that the folio is not in
    // the list, and then no row is selected here.
    const int fila = m_modeloDocumentos->rowForKey({dmMain()->EmpresaActiva, folio});
    if (fila >= 0)
        grdDocumentos->selectRow(fila);
    // Called even after selectRow: if the same row was already current, currentRowChanged does not
    // fire and the new totals, state and lines would not be shown.
    muestraDocumento();
}

void TfrmVtaArts::avisa(const QStringList &textos)
{
    for (const QString &t : textos)
        DialogService::actual().mensaje(t, TipoMensaje::Advertencia);
}

// Nuevo answers with either a text, the reason no document was created, or the folio of the new
// one. On a refusal the folio it left in pendiente is selected, so the person is taken to that
// document.
void TfrmVtaArts::btNuevoClick()
{
    int pendiente = 0;
    try {
        const auto r = VentaArts::Nuevo(*dmMain(), QDate::currentDate(), &pendiente);
        if (const QString *rechazo = std::get_if<QString>(&r)) {
            DialogService::actual().mensaje(*rechazo, TipoMensaje::Advertencia);
            recarga(pendiente);
            return;
        }
        recarga(std::get<int>(r));
        rbRemate->setFocus();
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

void TfrmVtaArts::btBuscarUsuarioClick()
{
    const QString clave = ApoyoExistencia::buscaCliente(this, edCliente->text());
    if (clave.isEmpty())
        QApplication::beep();
    VentaArts::PonCliente(*dmMain(), FolioActual(), clave);
    recarga(FolioActual());
}

// Three ways to add: typed text goes straight to Agrega, an empty box opens the selection window,
// and from there comes either one code or the mark for adding all. The three return the same
// Agregado, so the warnings, the beep and the focus are handled once, below.
void TfrmVtaArts::btSelArticuloClick()
{
    TdmMain &dm = *dmMain();
    const int folio = FolioActual();
    const auto d = VentaArts::Lee(dm, folio);
    // Checks the document itself before adding and does not rely on the controls being disabled.
    if (!d || d->aplicado || d->cancelado)
        return;
    VentaArts::Agregado a;
    const QString texto = edArticulo->text().trimmed();
    if (!texto.isEmpty()) {
        a = VentaArts::Agrega(dm, folio, texto);
    } else {
        QString codigo;
        VentaArts::Criterios criterios;
        // Leaving the window without a choice ends here, before anything is added or reloaded.
        if (!TfrmArtsRemate::SeleccionaArticulo(texto, codigo, criterios, this))
            return;
        // The code "*.*" stands for every article that meets the criteria chosen in the window;
        // any other code adds that article alone.
        a = codigo == u"*.*" ? VentaArts::AgregaTodos(dm, folio, criterios) : VentaArts::Agrega(dm, folio, codigo);
    }
    avisa(a.avisos);
    if (a.lineas == 0)
        QApplication::beep();
    edArticulo->clear();
    recarga(folio);
    // A single line added to a remate leads to its price. After several lines, none, or a
    // remisión, whose prices cannot be edited, the focus returns to the article box for the next
    // entry.
    if (a.lineas == 1 && d->esRemate())
        edPrecio->setFocus();
    else
        edArticulo->setFocus();
}

void TfrmVtaArts::btGrabaArticuloClick()
{
    const int fila = grdLineas->currentIndex().row();
    if (fila < 0 || fila >= m_modeloLineas->rowCount())
        return;
    // The third part of a line's key is its number within the document, after company and folio.
    // The number is passed and not the row, which can change when the grid is reloaded.
    grabaPrecio(FolioActual(), m_modeloLineas->keyAt(fila).value(2).toInt(), edPrecio->text());
}

// Common end of the price box and the price cell. Text that is not a number beeps and leaves the
// stored price as it was.
void TfrmVtaArts::grabaPrecio(int folio, int partida, const QString &texto)
{
    double precio = 0;
    if (!apoyo::leeNumero(texto, precio)) {
        QApplication::beep();
        return;
    }
    const VentaArts::Regla r = VentaArts::CambiaPrecio(*dmMain(), folio, partida, precio);
    if (!r.texto.isEmpty())
        avisa({r.texto});
    // Runs whether or not CambiaPrecio returned a message, so the grid goes back to showing the
    // price that is really stored.
    recarga(folio);
}

void TfrmVtaArts::btFechaClick()
{
    // Read before the calendar opens, so the chosen date goes to the document that was selected
    // when the button was pressed.
    const int folio = FolioActual();
    if (CampoFecha::Elige(preguntas, edFecha) &&
        VentaArts::PonFecha(*dmMain(), folio, QDate::fromString(edFecha->text(), kFormato)))
        recarga(folio);
}

// Refuses the change of person while something is half typed. indexWidget returns the editor open
// on the current cell, or null when there is none. The date is compared as text: a stored
// 05/03/2024 against a typed 06/03/2024 counts as editing, and without a document the comparison
// is skipped.
void TfrmVtaArts::btCambUsuarioClick()
{
    const auto d = VentaArts::Lee(*dmMain(), FolioActual());
    // A date typed and not yet left, or a price cell still being typed in.
    const bool editando = grdLineas->indexWidget(grdLineas->currentIndex()) != nullptr ||
                          (d && edFecha->text() != d->fecha.toString(kFormato));
    if (editando) {
        DialogService::actual().mensaje(
            QStringLiteral("Debe grabar la Operación actual para poder cambiar de Persona."), TipoMensaje::Advertencia);
        return;
    }
    Peticiones::CambiaPersona(*dmMain(), preguntas, this);
    // The new person may have another level, and what can be edited depends on it.
    muestraDocumento();
}

// Deletes the selected line at once, without a question, and does nothing when no line is
// selected. The reload then brings the document's figures and lines up to date.
void TfrmVtaArts::btBorraArticuloClick()
{
    const int fila = grdLineas->currentIndex().row();
    if (fila < 0 || fila >= m_modeloLineas->rowCount())
        return;
    VentaArts::BorraLinea(*dmMain(), FolioActual(), m_modeloLineas->keyAt(fila).value(2).toInt());
    recarga(FolioActual());
}

void TfrmVtaArts::btActualizaClick()
{
    TdmMain &dm = *dmMain();
    DialogService &dialogos = DialogService::actual();
    // Stays disabled until the end, because the messages and the change window below process
    // events and a second click could otherwise start another apply.
    btActualiza->setEnabled(false);
    const int folio = FolioActual();
    if (const auto rechazo = VentaArts::RevisaAplicacion(dm, folio)) {
        dialogos.mensaje(*rechazo, TipoMensaje::Advertencia);
    } else {
        // Read without testing for a document, which relies on RevisaAplicacion having refused a
        // folio that has none. The type is kept for the message and the change window after the
        // apply.
        const bool remate = VentaArts::Lee(dm, folio)->esRemate();
        if (VentaArts::Aplica(dm, folio, QTime::currentTime()).hecho) {
            // The document was marked printed with the apply.
            if (dm.Pref.RecAutVArt == 1) {
                ImpresionVentas::ImprimeRecibo(dm, folio);
                // Tests the lowest bit of the setting: 1 and 3 open the change window, 0 and 2 do
                // not. It belongs to a remate whose receipt is printed automatically; a remisión
                // skips it.
                if (remate && (dm.Pref.ShowVentanaCambio & 1)) {
                    double recibido = 0, cambio = 0;
                    (new TfrmDarCambio)
                        ->PideCantidadRecibida(recibido, cambio, VentaArts::Lee(dm, folio)->importe, false,
                                               dm.DivisaMN);
                }
            }
            dialogos.mensaje(remate ? QStringLiteral("El Remate se generó correctamente.")
                                    : QStringLiteral("La Remisión se generó correctamente."));
        } else
            dialogos.mensaje(VentaArts::MensajeFallaAplicar(), TipoMensaje::Error);
        // Also runs when the apply failed, so the form shows the state the document was left in.
        recarga(folio);
    }
    btActualiza->setEnabled(true);
}

void TfrmVtaArts::btCancelarClick()
{
    TdmMain &dm = *dmMain();
    DialogService &dialogos = DialogService::actual();
    const int folio = FolioActual();
    // Refusal by state comes first, so nobody is asked for a supervisor or a confirmation over a
    // document that cannot be cancelled.
    if (const auto rechazo = VentaArts::RevisaCancelacion(dm, folio)) {
        dialogos.mensaje(*rechazo, TipoMensaje::Advertencia);
        return;
    }
    const bool remate = VentaArts::Lee(dm, folio)->esRemate();
    const QString f = QString::number(folio);
    // The order of the two tests counts: when the authorisation fails, the || stops there and the
    // confirmation is not shown.
    if (!ApoyoExistencia::autorizaCancelacion(dm) ||
        !dialogos.confirma(remate ? QStringLiteral("¿Está seguro de querer CANCELAR el Remate No. ") + f + u'?'
                                  : QStringLiteral("¿Está seguro de querer CANCELAR la Remisión No. ") + f + u'?'))
        return;
    if (VentaArts::Cancela(dm, folio))
        dialogos.mensaje(remate ? QStringLiteral("El Remate ha sido cancelado correctamente.")
                                : QStringLiteral("La Remisión ha sido cancelada correctamente."));
    else
        dialogos.mensaje(VentaArts::MensajeFallaAplicar(), TipoMensaje::Error);
    recarga(folio);
}

void TfrmVtaArts::btBuscarClick()
{
    bool ok = false;
    const int folio = edBusca->text().trimmed().toInt(&ok);
    // Tested before ok, because toInt also fails on an empty text. An empty box moves the focus to
    // the new document button without a message, while "12a" gets the warning and is cleared.
    if (edBusca->text().trimmed().isEmpty()) {
        btNuevo->setFocus();
        return;
    }
    if (!ok) {
        DialogService::actual().mensaje(QStringLiteral("Debe escribir un Número"), TipoMensaje::Advertencia);
        edBusca->clear();
        return;
    }
    recarga(folio);
}

// A first printing marks the document and prints. A repeated one needs a confirmation and,
// depending on the settings and the person's level, a supervisor; each refusal returns before
// anything is printed.
void TfrmVtaArts::btImprReciboClick()
{
    TdmMain &dm = *dmMain();
    DialogService &dialogos = DialogService::actual();
    const int folio = FolioActual();
    const QString rechazo = ImpresionVentas::Rechazo(dm, folio, false);
    if (!rechazo.isEmpty()) {
        dialogos.mensaje(rechazo, TipoMensaje::Advertencia);
        return;
    }
    if (VentaArts::Lee(dm, folio)->impreso) {
        if (!dialogos.confirma(QStringLiteral("El Recibo del Remate o Remisión No.: ") + QString::number(folio) +
                               QStringLiteral("\rya fué impreso,\r\r¿desea volver a imprimirlo?")))
            return;
        // Levels 0 and 1 reprint on their own authority. For the others the level given back must
        // be 0 or 1: a supervisor of level 1 passes, while level 2, the initial -1 or a missing
        // dialog ends in the refusal.
        if (dm.Pref.AutorReImp == 1 && dm.NivelEmpActual > 1) {
            int nivel = -1;
            QString motivo;
            if (!preguntas.autoriza ||
                !preguntas.autoriza(QStringLiteral("Re-imprimir Operación."), false, nivel, motivo) || nivel < 0 ||
                nivel > 1) {
                dialogos.mensaje(QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán "
                                                "autorizadas a Re-Imprimir Recibos."),
                                 TipoMensaje::Advertencia);
                return;
            }
        }
    } else {
        // Marked here only on a first printing; a reprint finds the mark already set.
        ImpresionVentas::MarcaImpreso(dm, folio);
    }
    ImpresionVentas::ImprimeRecibo(dm, folio);
    recarga(folio);
}

// Prints the list of the document after its own check, which differs from the receipt's in the
// last argument of Rechazo. It marks the document on each run and asks for neither confirmation
// nor supervisor.
void TfrmVtaArts::btImprimeClick()
{
    TdmMain &dm = *dmMain();
    const int folio = FolioActual();
    const QString rechazo = ImpresionVentas::Rechazo(dm, folio, true);
    if (!rechazo.isEmpty()) {
        DialogService::actual().mensaje(rechazo, TipoMensaje::Advertencia);
        return;
    }
    ImpresionVentas::MarcaImpreso(dm, folio);
    ImpresionVentas::ImprimeRelacion(dm, folio);
    recarga(folio);
}
