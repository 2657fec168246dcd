/*
 * Finds a customer by key, name or other identification and returns key, identification and
 * central person number to the caller. BuscaUsuarioTipo runs Prepara, which searches at once; an
 * exact hit ends there without showing the window, and otherwise the user picks from a grid of the
 * active company's customers. tomaCliente is the one place that loads the chosen customer into the
 * members, which are copied out at the end. New, edit and delete work from the same window; after
 * them abreTabla rebuilds dataset and model, since the grid shows what was read when they were
 * opened. Messages go through advierte, which leaves the focus in the search box, so callers that
 * want it elsewhere move it afterwards.
 */
#include "customers/buscclte.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/primerafila.h"
#include "core/schema/esquema.h"
#include "customers/bajacliente.h"
#include "customers/cedulaclte.h"
#include "customers/fotoscliente.h"
#include "customers/infoclte.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"
#include "shell/wait.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The key of the general public: it can be chosen, with person number 0, but this window refuses
// to edit it or print its card.
const QString kPublico = QStringLiteral("10000000");
const QString kCliente = QStringLiteral("tCliente");

TfrmBuscClte::AbreUsuario &archivoCliente()
{
    // Built on first use, so PonArchivoCliente may be called at any moment of the start. Until
    // then it is empty, and btNuevoClick and btEditarClick test for that.
    static TfrmBuscClte::AbreUsuario abre;
    return abre;
}

// While the search runs: the progress text and the hourglass.
class Buscando
{
public:
    explicit Buscando(const QString &texto)
    {
        // The presentation hooks are optional; without them only the cursor changes.
        if (dmMain()->Presentacion.progreso)
            dmMain()->Presentacion.progreso(QStringLiteral("Buscando ") + texto + QStringLiteral("* ..."));
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~Buscando() { cierra(); }
    // Can be called early, so that a message box does not appear under the hourglass, and the
    // destructor then does nothing. The flag matters because Qt keeps override cursors on a stack:
    // a second restore would remove one set by somebody else.
    void cierra()
    {
        if (m_cerrado)
            return;
        m_cerrado = true;
        QGuiApplication::restoreOverrideCursor();
        if (dmMain()->Presentacion.cierraProgreso)
            dmMain()->Presentacion.cierraProgreso();
    }

private:
    bool m_cerrado = false;
};

} // namespace

void TfrmBuscClte::PonArchivoCliente(AbreUsuario abre)
{
    archivoCliente() = std::move(abre);
}

TfrmBuscClte::TfrmBuscClte(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmBuscClte"));
    setWindowTitle(QStringLiteral("Buscar Usuario o Proveedor"));
    auto *principal = new QVBoxLayout(this);
    auto *busqueda = new QHBoxLayout;
    lbBusca = new QLabel(QStringLiteral("Número, Nombre, Apellidos, Identificación o R.F.C.:"), this);
    lbBusca->setObjectName(QStringLiteral("lbBusca"));
    edBusca = new QLineEdit(this);
    edBusca->setObjectName(QStringLiteral("edBusca"));
    apoyo::mayusculas(edBusca);
    btBuscar = apoyo::boton(this, QStringLiteral("Buscar Usuario o Proveedor..."), QStringLiteral("btBuscar"));
    busqueda->addWidget(lbBusca);
    busqueda->addWidget(edBusca, 1);
    busqueda->addWidget(btBuscar);
    principal->addLayout(busqueda);

    auto *centro = new QHBoxLayout;
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    centro->addWidget(grid, 1);
    imFoto = new QLabel(this);
    imFoto->setObjectName(QStringLiteral("imFoto"));
    // muestraFoto scales the pictures to this size.
    imFoto->setFixedSize(150, 180);
    imFoto->setFrameShape(QFrame::Box);
    imFoto->setAlignment(Qt::AlignCenter);
    centro->addWidget(imFoto, 0, Qt::AlignTop);
    principal->addLayout(centro, 1);

    btSeleccionar = apoyo::boton(this, QStringLiteral("Seleccionar"), QStringLiteral("btSeleccionar"));
    btNuevo = apoyo::boton(this, QStringLiteral("Agregar uno Nuevo..."), QStringLiteral("btNuevo"));
    btEditar = apoyo::boton(this, QStringLiteral("Editar o Consultar los Datos..."), QStringLiteral("btEditar"));
    btImprimir = apoyo::boton(this, QStringLiteral("Impr. Cedula"), QStringLiteral("btImprimir"));
    btInfo = apoyo::boton(this, QStringLiteral("Info Ops.."), QStringLiteral("btInfo"));
    btBorrar = apoyo::boton(this, QStringLiteral("Borrar al Usuario"), QStringLiteral("btBorrar"));
    btCerrar = apoyo::boton(this, QStringLiteral("Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(
        apoyo::filaBotones({btSeleccionar, btNuevo, btEditar, btImprimir, btInfo, btBorrar, btCerrar}));

    // Rights by level: the search and leaving always, the file and the card up to level 2,
    // the delete for level 0.
    for (QWidget *w :
         {static_cast<QWidget *>(edBusca), static_cast<QWidget *>(btBuscar), static_cast<QWidget *>(btSeleccionar),
          static_cast<QWidget *>(btCerrar), static_cast<QWidget *>(grid)})
        w->setProperty("tag", -1);
    for (QWidget *w : {btNuevo, btEditar, btImprimir, btInfo})
        w->setProperty("tag", 2);
    btBorrar->setProperty("tag", 0);

    connect(btBuscar, &QPushButton::clicked, this, &TfrmBuscClte::btBuscarClick);
    connect(btSeleccionar, &QPushButton::clicked, this, &TfrmBuscClte::btSeleccionarClick);
    connect(btNuevo, &QPushButton::clicked, this, &TfrmBuscClte::btNuevoClick);
    connect(btEditar, &QPushButton::clicked, this, &TfrmBuscClte::btEditarClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmBuscClte::btImprimirClick);
    connect(btInfo, &QPushButton::clicked, this, &TfrmBuscClte::btInfoClick);
    connect(btBorrar, &QPushButton::clicked, this, &TfrmBuscClte::btBorrarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::reject);
    // A double click follows the buttons on offer: it selects when the caller allowed that, else
    // it edits, and with neither it does nothing.
    connect(grid, &QTableView::doubleClicked, this, [this] {
        if (btSeleccionar->isVisible() && btSeleccionar->isEnabled())
            btSeleccionarClick();
        else if (btEditar->isVisible() && btEditar->isEnabled())
            btEditarClick();
    });
    edBusca->installEventFilter(this);
    grid->installEventFilter(this);
    // Must come after the last button is created, since findChildren returns only those that exist
    // now.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->installEventFilter(this);

    // Last, because it fills the grid and the selection then loads a picture into imFoto.
    abreTabla();
}

TfrmBuscClte::~TfrmBuscClte()
{
    // Members are destroyed before child widgets, so m_tabla goes while the grid still exists; the
    // grid lets go of the model first.
    grid->setModel(nullptr);
}

// Builds dataset, model and grid again from nothing. It runs on opening, when the customer type
// changes and after a customer was added, edited or deleted. The first row becomes current, so
// callers that want another one call posiciona afterwards.
void TfrmBuscClte::abreTabla()
{
    TdmMain *dm = dmMain();
    // The order matters: the grid shows the model and the model reads the dataset, so they are
    // taken down from the outside in.
    grid->setModel(nullptr);
    delete m_modelo;
    m_modelo = nullptr;
    m_tabla.reset();
    try {
        m_tabla = std::make_unique<db::Dataset>(dm->dbMain(), esquema::tabla(db::names::Main, kCliente));
        // ApsNombKey's order within the company, read from the index led by the company.
        m_tabla->setIndex(QStringLiteral("EmpApsNombKey"));
        // Only the active company's customers: a row of another company can never be chosen.
        db::Filter filtro = db::Filter::eq(QStringLiteral("NumEmp"), dm->EmpresaActiva);
        // Type 1 leaves out the PersonaMoral customers and type 2 keeps only them; another value,
        // such as the 0 of BuscaUsuario, lists both. A null flag counts as not PersonaMoral and
        // needs its own test, because a comparison with null does not hold in SQL.
        if (FTipo == 1)
            filtro &= db::Filter::eq(QStringLiteral("PersonaMoral"), false) ||
                      db::Filter::isNull(QStringLiteral("PersonaMoral"));
        else if (FTipo == 2)
            filtro &= db::Filter::eq(QStringLiteral("PersonaMoral"), true);
        m_tabla->setFilter(filtro);
        // The calculated column is declared before the table is opened, along with the function
        // that fills it.
        m_tabla->addCalcField(db::ColumnDef::of(QStringLiteral("NombComp"), db::FieldType::Text));
        m_tabla->events.calcFields = [](db::Dataset &t) {
            QStringList partes;
            // Surnames first, with empty parts left out so that no double spaces appear: "LOPEZ",
            // "" and "ANA" give "LOPEZ ANA".
            for (const char *c : {"ApellidoPaterno", "ApellidoMaterno", "Nombre"})
                if (const QString p = t.text(QString::fromLatin1(c)); !p.isEmpty())
                    partes << p;
            t.setValue(QStringLiteral("NombComp"), partes.join(u' '));
        };
        m_tabla->open();
    } catch (const db::DbError &e) {
        // m_modelo is already null here, so after a failure the window behaves as with an empty
        // list: ClaveActual returns an empty key and posiciona returns false.
        m_tabla.reset();
        dm->MuestraErrorBD(e, kCliente);
        return;
    }
    m_modelo = new db::DatasetModel(*m_tabla, this);
    m_modelo->setColumns(
        {QStringLiteral("NombComp"), QStringLiteral("ClaveCliente"), QStringLiteral("RFC"), QStringLiteral("Ident")},
        {QStringLiteral("Nombre Completo o Razón Social"), QStringLiteral("No. Usuario"), dm->Pref.NombRFC,
         QStringLiteral("Identificación")});
    grid->setModel(m_modelo);
    grid->setColumnWidth(0, 360);
    // setModel gives the grid a new selection model, so this connection is made again each time.
    // It comes before the first row is made current, so that row's picture is shown too.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { muestraFoto(); });
    if (m_modelo->rowCount() > 0)
        grid->setCurrentIndex(m_modelo->index(0, 0));
}

QString TfrmBuscClte::ClaveActual() const
{
    if (!m_modelo || m_modelo->rowCount() == 0)
        return {};
    // Without a current row the index gives -1, and the first row is taken.
    const int fila = qMax(0, grid->currentIndex().row());
    // The row key is company and customer, in the order that posiciona passes them, so the
    // customer is element 1.
    return m_modelo->keyAt(fila).value(1).toString();
}

// Makes the customer of the key current and centres it. An empty key, or one that is not in the
// list, returns false and leaves the grid where it was.
bool TfrmBuscClte::posiciona(const QString &clave)
{
    if (!m_modelo || clave.isEmpty())
        return false;
    const int fila = m_modelo->rowForKey({dmMain()->EmpresaActiva, clave});
    if (fila < 0)
        return false;
    grid->setCurrentIndex(m_modelo->index(fila, 0));
    grid->scrollTo(m_modelo->index(fila, 0), QAbstractItemView::PositionAtCenter);
    return true;
}

void TfrmBuscClte::muestraFoto()
{
    const QString clave = ClaveActual();
    if (clave.isEmpty()) {
        imFoto->clear();
        return;
    }
    // value(0) is the first picture, or an empty value when the list has none, where indexing an
    // empty list would fail.
    const QPixmap foto = FotosCliente::Carga(FotosCliente::Imagenes(clave).value(0), FotosCliente::FotoDefecto);
    // Qt complains when a null pixmap is scaled, so that case clears the label. The proportions
    // are kept: a 600 x 600 picture becomes 150 x 150 in the 150 x 180 box.
    imFoto->setPixmap(foto.isNull() ? QPixmap() : foto.scaled(imFoto->size(), Qt::KeepAspectRatio));
}

// Loads the customer into FClave, FIdent, FClaveId and FPersona, reading the row from the database
// and not from the grid. False, on an error or a missing row, leaves the four as they were. With
// `registrar` a customer without a central number may be registered at the central server.
bool TfrmBuscClte::tomaCliente(const QString &clave, bool registrar)
{
    TdmMain *dm = dmMain();
    std::optional<QVariantList> fila;
    try {
        fila = db::primeraFila(dm->dbMain(),
                               QStringLiteral("SELECT ClaveCliente, Ident, ClaveId, GblPersonId, Nombre, "
                                              "ApellidoPaterno, ApellidoMaterno, RFC, PersonaMoral FROM tCliente "
                                              "WHERE NumEmp = ? AND ClaveCliente = ?"),
                               {dm->EmpresaActiva, clave}, kCliente);
    } catch (const db::DbError &e) {
        dm->MuestraErrorBD(e, kCliente);
        return false;
    }
    if (!fila)
        return false;
    FClave = fila->at(0).toString();
    FIdent = fila->at(1).toString();
    FClaveId = fila->at(2).toString();
    const int global = fila->at(3).toInt();
    // With neither the public key nor a stored number FPersona keeps its value, so callers set it
    // to -1 beforehand to mean unknown.
    if (FClave == kPublico)
        FPersona = 0;
    else if (global > 0)
        FPersona = global;
    // Registration needs all four: the caller's request, the central server in use, FRegistra and
    // a person number still unknown. The general public has 0 by now and is therefore never
    // registered.
    if (registrar && dm->Pref.UseSQL == 1 && FRegistra && FPersona < 0) {
        // The call needs these three for its output; they are not used afterwards.
        QString n, p, m;
        FPersona = dm->RegistraClienteCentral(FClave, fila->at(4).toString(), fila->at(5).toString(),
                                              fila->at(6).toString(), FIdent, FClaveId, fila->at(7).toString(),
                                              fila->at(8).toBool(), false, 0, n, p, m);
    }
    return true;
}

// Searches the text and reports how it ended, also in FUltimo. An exact hit loads the customer
// into the members, while a hit by name only moves the grid and leaves the choice to the user.
// `modo` 1 allows the central registration on an exact hit; the search button passes 0, so there
// it waits for the selection.
int TfrmBuscClte::Busca(const QString &texto, int modo)
{
    if (texto.isEmpty())
        return FUltimo = TextoVacio;
    TdmMain *dm = dmMain();
    Buscando buscando(texto);
    BusquedaClientes::Hallazgo h;
    try {
        // Company and type are the ones abreTabla filters by, so that what is found can also be
        // located in the grid.
        h = BusquedaClientes::BuscaUsuario(dm->dbMain(), {dm->EmpresaActiva, FTipo, {}}, texto, dm->Pref.FillCveClt);
    } catch (const db::DbError &e) {
        // Closed by hand before the message; the destructor would do it only after the user had
        // answered.
        buscando.cierra();
        dm->MuestraErrorBD(e, kCliente);
        return FUltimo = NoEncontrado;
    }
    if (h.exacto()) {
        buscando.cierra();
        tomaCliente(h.ClaveCliente, modo == 1);
        posiciona(h.ClaveCliente);
        return FUltimo = PorClave;
    }
    buscando.cierra();
    if (h.encontrado()) {
        posiciona(h.ClaveCliente);
        return FUltimo = PorNombre;
    }
    advierte(QStringLiteral("No se encontró ningún Usuario con\rel Número, Nombre, Apellidos, Identificación o ") +
             dm->Pref.NombRFC + u'\r' + texto);
    return FUltimo = NoEncontrado;
}

// Sets up a search without showing the window and returns its outcome. PorClave means the members
// already hold the customer and no window is needed; the buttons and the focus are then left
// untouched.
int TfrmBuscClte::Prepara(const QString &clave, const QString &texto, bool seleccionar, bool nuevo, bool editar,
                          bool borrar, bool registra, int nivel, int tipo)
{
    // FClave changes with each customer taken, while FClaveDada keeps the caller's key for placing
    // the grid.
    FClave = FClaveDada = clave;
    FIdent.clear();
    FClaveId.clear();
    // -1 stands for not known yet; 0 would mean the general public.
    FPersona = -1;
    FRegistra = registra;
    FNivel = nivel;
    // The list is read again only when the type differs from the one it was filtered by. This
    // comes before Busca, which positions in that list.
    if (tipo != FTipo) {
        FTipo = tipo;
        abreTabla();
    }
    edBusca->setText(texto);
    const int resultado = Busca(texto, 1);
    if (resultado == PorClave)
        return resultado;

    btSeleccionar->setVisible(seleccionar);
    btNuevo->setVisible(nuevo);
    btEditar->setVisible(editar);
    btBorrar->setVisible(borrar);
    dmMain()->AplicaNivelAcceso(this, dmMain()->NivelEmpActual);
    // The window first holds the key it was given, even after a search by name put the grid
    // somewhere else.
    posiciona(FClaveDada);
    // The window is not on screen yet, so isVisible would be false for every button.
    // isVisibleTo(this) tells whether the button will show once the window does.
    if (resultado == PorNombre)
        grid->setFocus();
    else if (resultado == NoEncontrado && btNuevo->isVisibleTo(this) && btNuevo->isEnabled())
        btNuevo->setFocus();
    else
        edBusca->setFocus();
    // Placed and sized as every window of the program, over the main window.
    geometria::alMostrarse(this);
    return resultado;
}

void TfrmBuscClte::BuscaUsuario(QString &clave, QString &ident, QString &claveId, int &persona, const QString &texto,
                                bool seleccionar, bool nuevo, bool editar, bool borrar, bool registra, int nivel)
{
    BuscaUsuarioTipo(clave, ident, claveId, persona, texto, seleccionar, nuevo, editar, borrar, registra, nivel, 0);
}

void TfrmBuscClte::BuscaUsuarioTipo(QString &clave, QString &ident, QString &claveId, int &persona,
                                    const QString &texto, bool seleccionar, bool nuevo, bool editar, bool borrar,
                                    bool registra, int nivel, int tipo)
{
    // Only an exact hit skips the window; an empty text, a hit by name and no hit at all open it.
    if (Prepara(clave, texto, seleccionar, nuevo, editar, borrar, registra, nivel, tipo) != PorClave)
        exec();
    // The members are copied out however the window was closed.
    clave = FClave;
    ident = FIdent;
    claveId = FClaveId;
    persona = FPersona;
}

void TfrmBuscClte::btBuscarClick()
{
    const QString texto = edBusca->text();
    if (texto.isEmpty()) {
        edBusca->setFocus();
        return;
    }
    // Busca also sets FUltimo, which the next branch reads. An exact hit without a usable select
    // button ends in the last branch, with the focus back in the search box.
    if (Busca(texto, 0) == PorClave && btSeleccionar->isVisible() && btSeleccionar->isEnabled())
        btSeleccionar->setFocus();
    else if (FUltimo == PorNombre)
        grid->setFocus();
    else
        edBusca->setFocus();
}

void TfrmBuscClte::btSeleccionarClick()
{
    const QString clave = ClaveActual();
    if (clave.isEmpty())
        return;
    // Forgets the number of a customer found earlier; otherwise a row without its own number would
    // inherit it and would not be registered.
    FPersona = -1;
    // If the row cannot be read, or is gone by now, the window stays open.
    if (tomaCliente(clave, true))
        accept();
}

// After the customer file closes the focus goes to the next likely step: select when that is
// offered, else close.
void TfrmBuscClte::enfocaTrasAbrir()
{
    if (btSeleccionar->isVisible() && btSeleccionar->isEnabled())
        btSeleccionar->setFocus();
    else
        btCerrar->setFocus();
}

void TfrmBuscClte::btNuevoClick()
{
    if (!archivoCliente()) {
        advierte(QStringLiteral("El Expediente del Usuario no está disponible."));
        return;
    }
    QString clave;
    // The key starts empty and posiciona uses whatever it holds on return; if it is still empty,
    // the grid stays on the first row.
    archivoCliente()(this, clave, true, false, FRegistra, FNivel);
    // Read again so that the new customer is in the list before posiciona looks for it.
    abreTabla();
    posiciona(clave);
    enfocaTrasAbrir();
}

// The full name in the order of the NombComp column, read from the database for the messages that
// refuse the general public. Empty when the customer no longer exists.
QString TfrmBuscClte::nombComp(const QString &clave) const
{
    const auto c = BajaCliente::Lee(clave);
    if (!c)
        return {};
    QStringList partes;
    for (const QString &p : {c->ApellidoPaterno, c->ApellidoMaterno, c->Nombre})
        if (!p.isEmpty())
            partes << p;
    return partes.join(u' ');
}

void TfrmBuscClte::btEditarClick()
{
    QString clave = ClaveActual();
    if (clave.isEmpty()) {
        advierte(QStringLiteral("Debe seleccionar un Usuario."));
        return;
    }
    if (clave == kPublico) {
        advierte(QStringLiteral("No es posible Actualizar los datos\rde Usuario: ") + nombComp(clave));
        return;
    }
    if (!archivoCliente()) {
        advierte(QStringLiteral("El Expediente del Usuario no está disponible."));
        return;
    }
    // The two flags are the reverse of those in btNuevoClick, and registration is off whatever
    // FRegistra says.
    archivoCliente()(this, clave, false, true, false, FNivel);
    abreTabla();
    posiciona(clave);
    enfocaTrasAbrir();
}

void TfrmBuscClte::btImprimirClick()
{
    const QString clave = ClaveActual();
    if (clave.isEmpty()) {
        advierte(QStringLiteral("Debe seleccionar un Usuario."));
        return;
    }
    if (clave == kPublico) {
        advierte(QStringLiteral("No es posible imprimir la Cédula\rdel Usuario: ") + nombComp(clave));
        return;
    }
    CedulaClte::Imprime(clave);
    edBusca->setFocus();
}

void TfrmBuscClte::btInfoClick()
{
    const QString clave = ClaveActual();
    // Without a row, or on the general public, the button does nothing and gives no message,
    // unlike edit and print.
    if (clave.isEmpty() || clave == kPublico)
        return;
    TfrmInfoClte info(this);
    info.MuestraInformacion(clave, 1, dmMain()->FechaIniOps);
}

void TfrmBuscClte::btBorrarClick()
{
    const QString clave = ClaveActual();
    if (clave.isEmpty()) {
        advierte(QStringLiteral("Debe seleccionar un Usuario."));
        return;
    }
    // Borra asks, refuses and reports by itself. Only true means that the customer is gone, and
    // only then is the list read again; abreTabla then leaves the first row current.
    if (BajaCliente::Borra(*dmMain(), clave)) {
        abreTabla();
        QApplication::beep();
    }
    edBusca->setFocus();
}

void TfrmBuscClte::advierte(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
    // The focus moves once the message has been answered. Busca relies on this too, so Prepara and
    // btBuscarClick set their own focus after it returns.
    edBusca->setFocus();
}

void TfrmBuscClte::changeEvent(QEvent *evento)
{
    // The wait window of the caller goes once this window is up.
    if (evento->type() == QEvent::ActivationChange && isActiveWindow())
        if (TfrmWait *espera = frmWait())
            espera->close();
    QDialog::changeEvent(evento);
}

bool TfrmBuscClte::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == edBusca && (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut)) {
        if (evento->type() == QEvent::FocusIn)
            dmMain()->ResaltaEtiqueta(lbBusca, Qt::yellow);
        else
            dmMain()->RestauraEtiqueta(lbBusca, QColor(0, 0, 128));
    }
    // The filter is on every button, and the one with the focus is written in bold. The font is
    // copied, changed and set back, because a widget's font cannot be altered in place.
    if (auto *boton = qobject_cast<QPushButton *>(objeto);
        boton && (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut)) {
        QFont letra = boton->font();
        letra.setBold(evento->type() == QEvent::FocusIn);
        boton->setFont(letra);
    }
    if (evento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        // With an empty box Enter and Down get no special treatment and follow the dialog's usual
        // path.
        if (objeto == edBusca && !edBusca->text().isEmpty()) {
            if (apoyo::esEnter(evento)) {
                // Consumed after the search; passed on, the same Enter could also press the
                // dialog's default button.
                btBuscarClick();
                return true;
            }
            if (tecla->key() == Qt::Key_Down) {
                grid->setFocus();
                return true;
            }
        }
        // Enter on a row does not choose it: it moves to the select button, else edit, else close,
        // and a second Enter there confirms. On an empty list the key is simply swallowed.
        if (objeto == grid && apoyo::esEnter(evento)) {
            if (ClaveActual().isEmpty())
                return true;
            if (btSeleccionar->isVisible() && btSeleccionar->isEnabled())
                btSeleccionar->setFocus();
            else if (btEditar->isVisible() && btEditar->isEnabled())
                btEditar->setFocus();
            else
                btCerrar->setFocus();
            return true;
        }
    }
    // The focus branches above end here as well, so edBusca and the buttons still process their
    // own events.
    return QDialog::eventFilter(objeto, evento);
}
