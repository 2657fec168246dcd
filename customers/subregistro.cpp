/*
 * Runs the list and the edit cycle that the sub-record windows share, leaving tables, inputs and
 * rules to virtual hooks. Abre opens the list and cargaActual carries its current row through
 * cargaFila and muestraRegistro into the inputs; a save goes back through leeEntradas, the checks
 * and one transaction, then reabre reads the list again. FNuevo and FEdita hold the mode and
 * FCambioDato the unsaved input, which preguntaCambios settles before most actions leave the row.
 * Filling inputs from code raises the same change signals as typing, so the mark is cleared or
 * restored after each fill. m_moviendo keeps the window's own moves in the grid from being taken
 * for the operator's.
 */
#include "customers/subregistro.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "core/general.h"
#include "customers/consultaclte.h"
#include "shell/apoyodialogos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The list as the grid shows it: the principal mark as "Si"/"No" and the kind's computed columns.
class VistaLista : public QIdentityProxyModel
{
public:
    using Calcula = std::function<QVariant(const QAbstractItemModel *, int, int)>;
    VistaLista(int columnaPrincipal, Calcula calcula, QObject *padre)
        : QIdentityProxyModel(padre), m_principal(columnaPrincipal), m_calcula(std::move(calcula))
    {
    }

    // Only the display text is replaced; other roles pass through, so a reader asking for EditRole
    // still gets the stored value. The kind's computed value wins over "Si"/"No", and it is worked
    // out from the source model, which keeps this method from calling itself.
    QVariant data(const QModelIndex &indice, int rol) const override
    {
        if (rol == Qt::DisplayRole && indice.isValid()) {
            const QVariant calculado = m_calcula(sourceModel(), indice.row(), indice.column());
            if (calculado.isValid())
                return calculado;
            if (indice.column() == m_principal)
                return ReglasSubregistro::SiNo(QIdentityProxyModel::data(indice, Qt::EditRole).toBool());
        }
        return QIdentityProxyModel::data(indice, rol);
    }

private:
    // -1 when the kind's list has no principal column; no cell matches it then.
    int m_principal;
    Calcula m_calcula;
};

} // namespace

TfrmSubregistro::TfrmSubregistro(const QString &titulo, QWidget *owner) : QDialog(owner)
{
    setWindowTitle(titulo);
    auto *principal = new QVBoxLayout(this);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setProperty("tag", 2);
    principal->addWidget(grid, 1);

    auto *barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Buscar:"), this));
    edBuscar = new QLineEdit(this);
    edBuscar->setObjectName(QStringLiteral("edBuscar"));
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"));
    btPrimero = apoyo::boton(this, QStringLiteral("|<"), QStringLiteral("btPrimero"));
    btAnterior = apoyo::boton(this, QStringLiteral("<"), QStringLiteral("btAnterior"));
    btSiguiente = apoyo::boton(this, QStringLiteral(">"), QStringLiteral("btSiguiente"));
    btUltimo = apoyo::boton(this, QStringLiteral(">|"), QStringLiteral("btUltimo"));
    for (QWidget *w :
         {static_cast<QWidget *>(edBuscar), static_cast<QWidget *>(btBuscar), static_cast<QWidget *>(btPrimero),
          static_cast<QWidget *>(btAnterior), static_cast<QWidget *>(btSiguiente), static_cast<QWidget *>(btUltimo)}) {
        w->setProperty("tag", -1);
        barra->addWidget(w);
    }
    principal->addLayout(barra);

    auto *desplaza = new QScrollArea(this);
    desplaza->setWidgetResizable(true);
    auto *contenido = new QWidget(desplaza);
    auto *columna = new QVBoxLayout(contenido);
    auto *lineaCliente = new QHBoxLayout;
    lbCliente = new QLabel(QStringLiteral("Cliente"), contenido);
    QFont negrita = lbCliente->font();
    negrita.setBold(true);
    lbCliente->setFont(negrita);
    lbNombreCliente = new QLabel(contenido);
    lbNombreCliente->setObjectName(QStringLiteral("lbNombreCliente"));
    lineaCliente->addWidget(lbCliente);
    lineaCliente->addWidget(lbNombreCliente, 1);
    columna->addLayout(lineaCliente);
    gbDatos = new QGroupBox(contenido);
    gbDatos->setObjectName(QStringLiteral("gbDatos"));
    // Left empty here: each kind adds its own inputs through layoutDatos().
    m_layoutDatos = new QVBoxLayout(gbDatos);
    columna->addWidget(gbDatos);
    desplaza->setWidget(contenido);
    principal->addWidget(desplaza);

    btNueva = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNueva"));
    btEditar = apoyo::boton(this, QStringLiteral("Editar"), QStringLiteral("btEditar"));
    btActualiza = apoyo::boton(this, QStringLiteral("&Grabar"), QStringLiteral("btActualiza"));
    btBorrar = apoyo::boton(this, QStringLiteral("Borrar"), QStringLiteral("btBorrar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    btNueva->setProperty("tag", 0);
    btEditar->setProperty("tag", 2);
    btActualiza->setProperty("tag", 2);
    btBorrar->setProperty("tag", 2);
    btCerrar->setProperty("tag", -1);
    auto *botones = new QHBoxLayout;
    for (QPushButton *b : {btNueva, btEditar, btActualiza, btBorrar})
        botones->addWidget(b);
    botones->addStretch(1);
    botones->addWidget(btCerrar);
    principal->addLayout(botones);

    connect(btNueva, &QPushButton::clicked, this, &TfrmSubregistro::btNuevaClick);
    connect(btEditar, &QPushButton::clicked, this, &TfrmSubregistro::btEditarClick);
    connect(btActualiza, &QPushButton::clicked, this, &TfrmSubregistro::btActualizaClick);
    connect(btBorrar, &QPushButton::clicked, this, &TfrmSubregistro::btBorrarClick);
    connect(btBuscar, &QPushButton::clicked, this, &TfrmSubregistro::btBuscarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    // The four buttons lean on SeleccionaFila ignoring rows outside the list. With 5 rows, "next"
    // on row 4 asks for row 5 and nothing moves; "previous" on row 0 is held at 0; "last" without
    // a view asks for -1.
    connect(btPrimero, &QPushButton::clicked, this, [this] { SeleccionaFila(0); });
    connect(btAnterior, &QPushButton::clicked, this, [this] { SeleccionaFila(qMax(0, FilaActual() - 1)); });
    connect(btSiguiente, &QPushButton::clicked, this, [this] { SeleccionaFila(FilaActual() + 1); });
    connect(btUltimo, &QPushButton::clicked, this, [this] { SeleccionaFila(m_vista ? m_vista->rowCount() - 1 : -1); });
    // A double click obeys the Edit button's state, so it cannot start an edit over one in
    // progress or where the mode rule has switched editing off.
    connect(grid, &QTableView::doubleClicked, this, [this] {
        if (btEditar->isEnabled())
            btEditarClick();
    });
    edBuscar->installEventFilter(this);
}

TfrmSubregistro::~TfrmSubregistro()
{
    // The grid lets go of its model before the list is released, because that model reads the
    // list's dataset.
    grid->setModel(nullptr);
    Consultas::LiberaConsulta(m_lista);
}

QVariant TfrmSubregistro::valorCalculado(const QAbstractItemModel *, int, int) const
{
    return {};
}

void TfrmSubregistro::llenaCombo(QComboBox *lista, const QString &sql, const QString &tabla)
{
    Consultas::ConsultaPtr consulta;
    // Emptied before the query, so a failed one leaves an empty list and not the items of an
    // earlier fill.
    lista->clear();
    if (Consultas::PideConsultaMain(consulta, sql, {}, tabla))
        general::LlenaComboConsulta(lista, consulta->datos(), false, true);
    Consultas::LiberaConsulta(consulta);
}

void TfrmSubregistro::eligeEnCombo(QComboBox *lista, const QString &clave, const QString &texto)
{
    // The whole text must match: key "3" with text "Norte" looks for "(3) Norte". Without a match
    // findText gives -1, which leaves nothing chosen.
    lista->setCurrentIndex(lista->findText(u'(' + clave + QStringLiteral(") ") + texto));
}

bool TfrmSubregistro::eligeClave(QComboBox *lista, const QString &clave)
{
    for (int i = 0; i < lista->count(); ++i) {
        // The closing parenthesis is part of the comparison, so key "1" does not stop at "(12)
        // ...". When nothing matches, the present choice stays.
        if (lista->itemText(i).startsWith(u'(' + clave + u')')) {
            lista->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void TfrmSubregistro::abreCatalogo(const SelectoresCatalogo::Selector &selector, const std::function<void()> &rellena,
                                   QWidget *lista)
{
    preguntaCambios();
    if (!selector) {
        advierte(SelectoresCatalogo::NoDisponible());
        return;
    }
    selector(this);
    // Refilling the list and showing the record again raise change signals. The mark is put back
    // afterwards, so opening a catalogue does not by itself count as unsaved input.
    const bool marca = FCambioDato;
    rellena();
    muestraRegistro();
    FCambioDato = marca;
    if (lista->isEnabled())
        lista->setFocus();
}

void TfrmSubregistro::enlazaEntrada(QWidget *entrada)
{
    entrada->installEventFilter(this);
}

void TfrmSubregistro::Abre(const QString &valor, const QString &claveCliente, int nivel, const QString &nombreCliente)
{
    // These are stored before the list opens because the hooks depend on them: abreLista needs the
    // customer key and valorLocaliza returns FValor by default.
    FValor = valor;
    FClaveCliente = claveCliente;
    FNivel = nivel;
    FNombreCliente = nombreCliente;
    lbNombreCliente->setText(nombreCliente);
    FCambio = false;
    FNuevo = FEdita = false;
    vaciaRegistro();
    FDespues = textoAviso();
    if (abreLista(m_lista))
        conectaModelo();
    if (m_lista && m_lista->isOpen() && !campoLocaliza().isEmpty() && !valor.isEmpty())
        m_lista->datos().locate(campoLocaliza(), valorLocaliza());
    cargaActual();
    dmMain()->AplicaNivelAcceso(this, dmMain()->NivelEmpActual);
    aplicaModo();
    btNueva->setFocus();
}

void TfrmSubregistro::conectaModelo()
{
    // Taken before setModel, which gives the view another selection model and does not delete the
    // old one.
    QItemSelectionModel *seleccion = grid->selectionModel();
    grid->setModel(nullptr);
    // The list may be reopened from inside a signal of the old selection (the prompt on a row
    // change): the old objects go once that signal has returned.
    if (seleccion) {
        seleccion->disconnect(this);
        seleccion->deleteLater();
    }
    if (m_vista)
        m_vista->deleteLater();
    if (m_modelo)
        m_modelo->deleteLater();
    m_modelo = new db::DatasetModel(m_lista->datos(), this);
    m_modelo->setColumns(camposLista(), encabezadosLista());
    // indexOf gives -1 when the principal column is not among the fields, and the view then shows
    // no "Si"/"No".
    m_vista = new VistaLista(
        int(camposLista().indexOf(columnaPrincipal())),
        [this](const QAbstractItemModel *fuente, int fila, int col) { return valorCalculado(fuente, fila, col); },
        this);
    m_vista->setSourceModel(m_modelo);
    grid->setModel(m_vista);
    // With 5 fields and camposVisibles() at 3, columns 3 and 4 are hidden but still there for
    // valorCalculado. -1 hides none.
    if (camposVisibles() >= 0)
        for (int c = camposVisibles(); c < m_vista->columnCount(); ++c)
            grid->setColumnHidden(c, true);
    // Must follow setModel: the selection model is new each time, so the connection is made again
    // on every rebuild.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &actual) { filaCambiada(actual.row()); });
}

int TfrmSubregistro::FilaActual() const
{
    return m_filaMostrada;
}

void TfrmSubregistro::SeleccionaFila(int fila)
{
    if (!m_vista || fila < 0 || fila >= m_vista->rowCount())
        return;
    // Moving the grid's current row is enough: the selection signal calls filaCambiada, which does
    // the prompt and the loading.
    grid->setCurrentIndex(m_vista->index(fila, 0));
}

// Before the list leaves the row: the prompt, then the new row in browse mode.
void TfrmSubregistro::filaCambiada(int fila)
{
    // Skips the moves this class makes itself and a signal for the row already shown, which would
    // reload it over the inputs.
    if (m_moviendo || fila == m_filaMostrada)
        return;
    if (FCambioDato) {
        const int destino = fila;
        preguntaCambios();
        // The prompt may have reopened the list; go on to the row asked for.
        m_moviendo = true;
        // Saving or discarding reopens the list and places the grid on the old record, so the row
        // asked for is selected again. m_moviendo stops that selection from coming back into this
        // method; the loading happens once, below.
        SeleccionaFila(destino);
        m_moviendo = false;
    }
    if (m_modelo && m_modelo->positionDataset(fila))
        cargaActual();
    FNuevo = FEdita = false;
    aplicaModo();
}

// The dataset's current row into the record and the inputs; clears the unsaved-input mark.
void TfrmSubregistro::cargaActual()
{
    // Stays -1 unless a row is loaded, so an empty or closed list never keeps the number of an
    // earlier row.
    m_filaMostrada = -1;
    const bool hay = m_lista && m_lista->isOpen() && !m_lista->datos().eof() && m_modelo;
    if (hay) {
        cargaFila(m_lista->datos());
        m_filaMostrada = m_modelo->rowForKey(m_lista->datos().keyValues());
    } else {
        vaciaRegistro();
    }
    muestraRegistro();
    // The text of the stored row before any edit, kept as the "before" part of the change notice.
    FAntes = textoAviso();
    // Has to come after muestraRegistro, whose filling of the inputs sets this mark through their
    // change signals.
    FCambioDato = false;
    // The grid is brought into line with the dataset, not the reverse, so filaCambiada is kept out
    // meanwhile.
    m_moviendo = true;
    if (m_filaMostrada >= 0)
        grid->setCurrentIndex(m_vista->index(m_filaMostrada, 0));
    else if (grid->selectionModel())
        grid->selectionModel()->clearCurrentIndex();
    m_moviendo = false;
}

void TfrmSubregistro::reabre(int id)
{
    if (!m_lista || !m_lista->isOpen()) {
        cargaActual();
        return;
    }
    try {
        db::Dataset &datos = m_lista->datos();
        // An empty result knows no column types to compare the id with: only reopened.
        datos.close();
        datos.open();
        if (!datos.eof())
            Consultas::ReabreYLocaliza(datos, campoId(), {id});
    } catch (const db::DbError &e) {
        // The failure is logged with its SQL and shown, and the method goes on: if the list ended
        // up closed, cargaActual shows an empty record.
        dmMain()->GrabaError(e.message(), m_lista->sql());
        dmMain()->MuestraErrorBD(e, tabla());
    }
    // A new model: the result's columns are known anew once the rows are there.
    conectaModelo();
    cargaActual();
}

bool TfrmSubregistro::localiza(const QString &campo, const QVariant &valor)
{
    // The prompt comes last in the test, so the operator is not asked about changes when there is
    // no open list to search.
    if (!m_lista || !m_lista->isOpen() || !preguntaCambios())
        return false;
    bool encontrado = false;
    try {
        encontrado = m_lista->datos().locate(campo, valor);
    } catch (const db::DbError &e) {
        dmMain()->GrabaError(e.message(), m_lista->sql());
        dmMain()->MuestraErrorBD(e, tabla());
    }
    // Runs whether or not the value was found, so record, inputs and grid agree with wherever the
    // dataset now stands.
    cargaActual();
    FNuevo = FEdita = false;
    aplicaModo();
    return encontrado;
}

int TfrmSubregistro::cuentaRegistros() const
{
    return ConsultaClte::CuentaRegistros(tabla(), FClaveCliente);
}

void TfrmSubregistro::ponColorEntrada(QWidget *entrada, bool habilitada)
{
    entrada->setEnabled(habilitada);
    QPalette p = entrada->palette();
    // ColorDeshabilitado is 220 in all three channels (220 × 65536 + 220 × 256 + 220 = 14474460),
    // so its byte order makes no difference. An enabled input goes back to the application's own
    // base colour.
    const QColor fondo =
        habilitada ? QApplication::palette().color(QPalette::Base) : apoyo::colorBGR(ColorDeshabilitado);
    p.setColor(QPalette::Base, fondo);
    p.setColor(QPalette::Disabled, QPalette::Base, fondo);
    entrada->setPalette(p);
}

void TfrmSubregistro::aplicaModo()
{
    const bool editando = FNuevo || FEdita;
    btNueva->setEnabled(!editando);
    btEditar->setEnabled(!editando);
    btBorrar->setEnabled(!editando);
    btActualiza->setEnabled(editando);
    for (QWidget *w : entradas())
        ponColorEntrada(w, editando);
    if (editando && primeraEntrada())
        primeraEntrada()->setFocus();
    // Comes after the general enabling so that it can overrule it. The test also catches -1, so
    // Edit and Delete stay off when the rows cannot be counted.
    if (cuentaRegistros() < 1) {
        btEditar->setEnabled(false);
        btBorrar->setEnabled(false);
    }
}

void TfrmSubregistro::advierte(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
}

bool TfrmSubregistro::preguntaCambios()
{
    if (!FCambioDato)
        return true;
    if (DialogService::actual().confirma(QStringLiteral("Hizo cambios, ¿desea actualizarlos?"))) {
        btActualizaClick();
    } else {
        // Discarding means reading the stored row again. Mode and mark are cleared first, so the
        // reload starts in browse mode with nothing pending.
        FCambioDato = false;
        FNuevo = FEdita = false;
        reabre(idRegistro());
    }
    // True means that no unsaved mark remains, not that a row was written: a refused save may
    // clear the mark too.
    return !FCambioDato;
}

void TfrmSubregistro::CambioDato()
{
    FCambioDato = true;
}

void TfrmSubregistro::btNuevaClick()
{
    preguntaCambios();
    // If the input is still pending after the prompt, it stays on screen in its present mode.
    // Otherwise the emptied record is shown, and the mark is cleared last because showing it may
    // set it.
    if (!FCambioDato) {
        vaciaRegistro();
        muestraRegistro();
        FNuevo = true;
        FEdita = false;
        FCambioDato = false;
    }
    aplicaModo();
}

void TfrmSubregistro::btEditarClick()
{
    FEdita = true;
    FNuevo = false;
    FCambioDato = false;
    aplicaModo();
}

void TfrmSubregistro::btBuscarClick()
{
    if (edBuscar->text().isEmpty())
        edBuscar->setFocus();
}

bool TfrmSubregistro::reglaPrincipal()
{
    // A row marked principal always passes. Without the mark, it gets one if the customer has no
    // principal, and the save goes on. If row 7 is the principal, saving row 7 unmarked is
    // refused, since that would leave none; saving row 9 unmarked passes.
    if (principal())
        return true;
    ConsultaClte::DatosBusqueda datos;
    ConsultaClte::DamePrincipal(tabla(), FClaveCliente, campoId(), datos);
    if (!datos.HayPrincipal) {
        ponPrincipal(true);
        advierte(mensajeMarcaPrincipal());
        if (limpiaMarcaTrasPrincipal())
            FCambioDato = false;
        return true;
    }
    if (datos.IdPrincipal == idRegistro()) {
        advierte(mensajeRechazoPrincipal());
        if (limpiaMarcaTrasPrincipal())
            FCambioDato = false;
        return false;
    }
    return true;
}

void TfrmSubregistro::btActualizaClick()
{
    leeEntradas();
    FDespues = textoAviso();
    if (!validaCampos()) {
        if (limpiaMarcaTrasCampos())
            FCambioDato = false;
        aplicaModo();
        return;
    }
    const int duplicado = idDuplicado();
    // An edited row may match itself: editing row 7 and finding 7 is no duplicate, finding 4 is.
    // Having no match gives -1, which the first test lets through.
    if (duplicado > 0 && duplicado != idRegistro()) {
        advierte(mensajeDuplicado());
        FCambioDato = false;
        // Navega drops the input and returns to browse, QuitaNuevo reloads too but leaves an edit
        // in edit mode, and ConservaModo keeps both the input and the mode for correction.
        switch (trasDuplicado()) {
        case TrasDuplicado::Navega:
            FNuevo = FEdita = false;
            reabre(idRegistro());
            break;
        case TrasDuplicado::QuitaNuevo:
            FNuevo = false;
            reabre(idRegistro());
            break;
        case TrasDuplicado::ConservaModo:
            break;
        }
        aplicaModo();
        return;
    }
    if (!reglaPrincipal() || !antesDeEscribir()) {
        aplicaModo();
        return;
    }
    // The principal rule may have marked the row: the notice tells what is written.
    FDespues = textoAviso();
    const bool nuevo = FNuevo;
    // Kept because inserta may give the record an id before a later step of the transaction fails;
    // the id is put back then, so a second attempt starts from the same record.
    const int idAntes = idRegistro();
    // The row, the principal mark of the others and the copy into tCliente go together: a
    // failure of any leaves the customer's rows and tCliente as they were, and nothing is mailed.
    const bool escrito = ReglasSubregistro::EnTransaccion([&] {
        if (!(nuevo ? inserta() : modifica()))
            return false;
        // Only a principal row goes further: the mark is taken from the customer's other rows,
        // then the copy is made. idRegistro() is read after the write, so it can be the id of a
        // row just inserted.
        return !principal() ||
               (ConsultaClte::QuitaPrincipal(tabla(), FClaveCliente, campoId(), idRegistro()) && copiaPrincipal());
    });
    if (!escrito) {
        ponIdRegistro(idAntes);
        aplicaModo();
        return;
    }
    // Sent before reabre, because loading the row replaces FAntes with the new text and the notice
    // would lose its "before" side.
    enviaAviso(nuevo ? ReglasSubregistro::Cambio::Nuevo : ReglasSubregistro::Cambio::Edicion);
    trasEscribir(nuevo);
    FCambio = true;
    FNuevo = FEdita = false;
    FCambioDato = false;
    reabre(idRegistro());
    grid->setFocus();
    aplicaModo();
}

bool TfrmSubregistro::borra()
{
    return ReglasSubregistro::EnTransaccion(
        [&] { return ConsultaClte::BorraRegistro(tabla(), campoId(), idRegistro()); });
}

bool TfrmSubregistro::reglaBorradoConPrincipal(const QString &ultimo, const QString &sinPrincipal,
                                               const QString &esPrincipal, const std::function<bool()> &marca)
{
    // An uncountable total of -1 also falls below 2, so the delete is refused as for the last row.
    if (cuentaRegistros() < 2) {
        advierte(ultimo);
        return false;
    }
    ConsultaClte::DatosBusqueda datos;
    // With no principal at all, this row takes the mark and the delete is refused. The operator
    // has to mark another row before this one can go.
    if (!ConsultaClte::DamePrincipal(tabla(), FClaveCliente, campoId(), datos)) {
        ponPrincipal(true);
        ReglasSubregistro::EnTransaccion(marca);
        advierte(sinPrincipal);
        return false;
    }
    if (datos.IdPrincipal == idRegistro()) {
        advierte(esPrincipal);
        return false;
    }
    return true;
}

void TfrmSubregistro::btBorrarClick()
{
    preguntaCambios();
    // The order is rule, confirmation, delete, and each step runs only if the one before it
    // agreed. A refused row is therefore never put to the operator for confirmation.
    if (reglaBorrado() && DialogService::actual().confirma(confirmacionBorrado()) && borra()) {
        // Emptied before the text is taken, so the notice sets the deleted row in FAntes against
        // an empty record in FDespues.
        vaciaRegistro();
        FDespues = textoAviso();
        enviaAviso(ReglasSubregistro::Cambio::Borrado);
        FCambio = true;
        FNuevo = FEdita = false;
        FCambioDato = false;
    }
    // Runs after a refusal as well, so the inputs show the row as it is stored, including a
    // principal mark that the rule has just written.
    reabre(idRegistro());
    aplicaModo();
}

void TfrmSubregistro::enviaAviso(ReglasSubregistro::Cambio cambio)
{
    if (!conAviso())
        return;
    ReglasSubregistro::DatosAviso datos;
    datos.cambio = cambio;
    datos.nombreCliente = FNombreCliente;
    datos.claveCliente = FClaveCliente;
    datos.antes = FAntes;
    datos.despues = FDespues;
    datos.empresa = dmMain()->EmpresaActiva;
    datos.momento = QDateTime::currentDateTime();
    datos.useSQL = dmMain()->Pref.UseSQL == 1;
    ReglasSubregistro::EnviaAviso(textosAviso(), datos);
}

bool TfrmSubregistro::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        // Enter moves to the next input and Shift+Enter to the previous one. Returning true ends
        // the key press here, so neither the input nor the dialog acts on it; in a multi-line box
        // that is hooked, Enter adds no line.
        focusNextPrevChild(!(tecla->modifiers() & Qt::ShiftModifier));
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmSubregistro::closeEvent(QCloseEvent *evento)
{
    preguntaCambios();
    evento->accept();
}
