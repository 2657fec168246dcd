/*
 * Shows one customer's relations above a searchable list of candidates, and adds, removes or picks
 * a relation through the RelacionClientes functions. SeleccionaRelacionado is the modal entry: it
 * builds the window, lets Prepara decide whether an answer is already known, runs the dialog if
 * not, and hands back FResultado. Prepara must run before the buttons are used, because it sets
 * the base key, the mode and the filter that the slots share. Each grid has a dataset and a model
 * reading it; a model is detached and deleted before its dataset is replaced. After an add or a
 * removal the relations are read again from the database.
 */
#include "customers/relcltes.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "customers/consultaclte.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

namespace R = RelacionClientes;

namespace {

// Both grids are read-only with whole-row, single selection, so one current row is enough for the
// slots to know what they act on.
QTableView *rejilla(QWidget *padre, const QString &nombre)
{
    auto *g = new QTableView(padre);
    g->setObjectName(nombre);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

// Opens a list; false after the data layer's box when it cannot be read.
bool abre(std::unique_ptr<db::Dataset> &lista, const std::function<std::unique_ptr<db::Dataset>()> &abre,
          const QString &tabla)
{
    // The assignment happens only after the opening function returns, so a failed opening leaves
    // `lista` as it was. A caller that tests the pointer afterwards has to reset it first, as
    // abreRelaciones does.
    try {
        lista = abre();
        return true;
    } catch (const db::DbError &e) {
        dmMain()->GrabaError(e.message(), {});
        dmMain()->MuestraErrorBD(e, tabla);
        return false;
    }
}

const QString SinCandidatos = QStringLiteral("No existen Usuarios para seleccionar.");

} // namespace

// Builds the widgets and wires them; no data is read here. The captions, the visible buttons and
// the contents of the grids come from Prepara.
TfrmRelCltes::TfrmRelCltes(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmRelCltes"));
    setWindowTitle(QStringLiteral("Relación de Empresas y Personas"));
    auto *principal = new QVBoxLayout(this);
    lbTipo = new QLabel(this);
    lbTipo->setObjectName(QStringLiteral("lbTipo"));
    lbBase = new QLabel(this);
    lbBase->setObjectName(QStringLiteral("lbBase"));
    QFont negrita = lbBase->font();
    negrita.setBold(true);
    lbBase->setFont(negrita);
    auto *cabeza = new QHBoxLayout;
    cabeza->addWidget(lbTipo);
    cabeza->addWidget(lbBase, 1);
    principal->addLayout(cabeza);

    grdRelaciones = rejilla(this, QStringLiteral("grdRelaciones"));
    principal->addWidget(grdRelaciones, 1);
    btQuitar = apoyo::boton(this, QStringLiteral("&Quitar"), QStringLiteral("btQuitar"));
    btSeleccionar = apoyo::boton(this, QStringLiteral("&Seleccionar"), QStringLiteral("btSeleccionar"));
    principal->addLayout(apoyo::filaBotones({btQuitar, btSeleccionar}));

    auto *busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Buscar:"), this));
    edBuscar = new QLineEdit(this);
    edBuscar->setObjectName(QStringLiteral("edBuscar"));
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"));
    busca->addWidget(edBuscar, 1);
    busca->addWidget(btBuscar);
    principal->addLayout(busca);
    grdCandidatos = rejilla(this, QStringLiteral("grdCandidatos"));
    principal->addWidget(grdCandidatos, 2);
    btAgregar = apoyo::boton(this, QStringLiteral("&Agregar"), QStringLiteral("btAgregar"));
    btAgregarPR = apoyo::boton(this, QStringLiteral("Agregar PR"), QStringLiteral("btAgregarPR"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btAgregar, btAgregarPR, btCerrar}));

    connect(btBuscar, &QPushButton::clicked, this, &TfrmRelCltes::btBuscarClick);
    connect(btAgregar, &QPushButton::clicked, this, &TfrmRelCltes::btAgregarClick);
    connect(btAgregarPR, &QPushButton::clicked, this, &TfrmRelCltes::btAgregarPRClick);
    connect(btQuitar, &QPushButton::clicked, this, &TfrmRelCltes::btQuitarClick);
    connect(btSeleccionar, &QPushButton::clicked, this, &TfrmRelCltes::btSeleccionarClick);
    // Closing leaves FResultado untouched, so a window closed without a selection gives back the
    // empty key set at the start of Prepara.
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    // A double click on a candidate is the plain add; adding a beneficial owner takes its own
    // button.
    connect(grdCandidatos, &QTableView::doubleClicked, this, &TfrmRelCltes::btAgregarClick);
    // A double click picks a relation only in select mode. The button's visibility, set by
    // Prepara, is the test, so outside that mode the gesture does nothing.
    connect(grdRelaciones, &QTableView::doubleClicked, this, [this] {
        if (btSeleccionar->isVisible())
            btSeleccionarClick();
    });
    edBuscar->installEventFilter(this);
}

TfrmRelCltes::~TfrmRelCltes()
{
    // The models read their datasets until they go.
    grdRelaciones->setModel(nullptr);
    grdCandidatos->setModel(nullptr);
    // The models are children of the window, so Qt would delete them in the base destructor, after
    // the dataset members are already gone. Deleting them here keeps the order: view detached,
    // model deleted, dataset released.
    delete m_modeloRelaciones;
    delete m_modeloCandidatos;
}

// SinCuenta returns before `relacionado` is written, so the caller's value survives a failed read.
// The other two outcomes overwrite it, with an empty key when nothing was chosen.
void TfrmRelCltes::SeleccionaRelacionado(const QString &claveBase, bool esEmpresa, bool seleccion, QString &relacionado,
                                         QWidget *owner)
{
    TfrmRelCltes ventana(owner);
    switch (ventana.Prepara(claveBase, esEmpresa, seleccion)) {
    case Apertura::SinCuenta:
        return;
    case Apertura::Responde:
        break;
    case Apertura::Muestra: {
        const QRect area = ventana.screen() ? ventana.screen()->availableGeometry() : QRect();
        // Either dimension at or under its limit maximizes the window. With an available area of
        // 1366 x 728 the width passes but 728 <= 768, so it opens maximized. An invalid area, as
        // when there is no screen, takes the other branch.
        if (area.isValid() && (area.width() <= 1024 || area.height() <= 768))
            ventana.setWindowState(Qt::WindowMaximized);
        else
            geometria::alMostrarse(&ventana);
        ventana.exec();
        break;
    }
    }
    relacionado = ventana.Resultado();
}

// Sets the state the slots work on, then looks for an answer that makes the window unnecessary.
// The early exits are taken in select mode, apart from the one for relations that cannot be read.
// FResultado is cleared first, so a Responde with no key assigned means that nobody was found.
TfrmRelCltes::Apertura TfrmRelCltes::Prepara(const QString &claveBase, bool esEmpresa, bool seleccion)
{
    FClaveBase = claveBase;
    FEsEmpresa = esEmpresa;
    FSeleccion = seleccion;
    FResultado.clear();
    // The list starts on the base customer's own rows with no key left out; the case of a single
    // relation below may replace both parts.
    FFiltro = {claveBase, {}};
    btAgregarPR->setVisible(esEmpresa);
    btSeleccionar->setVisible(seleccion);
    if (seleccion) {
        const std::optional<int> cuenta = R::CuentaRelaciones(claveBase, esEmpresa);
        if (!cuenta)
            return Apertura::SinCuenta;
        // No relations: the answer is the empty key, and the window is not opened.
        if (*cuenta == 0)
            return Apertura::Responde;
        if (*cuenta == 1) {
            const std::optional<QStringList> deVuelta = R::RelacionadosDeVuelta(claveBase, esEmpresa);
            if (!deVuelta)
                return Apertura::SinCuenta;
            // With one relation counted, anything but exactly one key coming back ends with an
            // empty answer instead of a list.
            if (deVuelta->size() != 1)
                return Apertura::Responde;
            // The one related both ways: its own rows, without the one back to a company base.
            FFiltro = {deVuelta->first(), esEmpresa ? claveBase : QString()};
        }
    }
    abreRelaciones();
    if (!m_relaciones)
        return Apertura::SinCuenta;
    // One pass gathers three things: the number of rows, the key of the last one, and the position
    // of the first row marked Predeterminado. Later marked rows are ignored because the position
    // is no longer negative.
    int filas = 0;
    QString ultimo;
    int predeterminada = -1;
    for (m_relaciones->first(); !m_relaciones->eof(); m_relaciones->next()) {
        if (predeterminada < 0 && m_relaciones->boolean(QStringLiteral("Predeterminado")))
            predeterminada = filas;
        ultimo = m_relaciones->text(QStringLiteral("ClaveClienteRel"));
        ++filas;
    }
    // A single row needs no question in select mode, and `ultimo` is then its key. Outside that
    // mode the window is still shown, since the user came to edit.
    if (seleccion && filas == 1) {
        FResultado = ultimo;
        return Apertura::Responde;
    }
    // On the default one, or past the last row: the last.
    const int fila = predeterminada >= 0 ? predeterminada : filas - 1;
    // With three rows and the second marked, `fila` is 1; with none marked it is 2. An empty list
    // gives -1 and no row is made current.
    if (fila >= 0)
        grdRelaciones->setCurrentIndex(m_modeloRelaciones->index(fila, 0));
    // The result is not tested: if the candidates cannot be read the window still opens with its
    // relations, and the slots that need a candidate find no model.
    abreCandidatos();
    TRCR_Persona persona;
    persona.ClaveCliente = claveBase;
    ConsultaClte::DameNombreCliente(persona);
    FNombreBase = R::NombreApellidosPrimero(persona.Nombre, persona.ApellidoPaterno, persona.ApellidoMaterno);
    lbTipo->setText(esEmpresa ? QStringLiteral("Empresa a la que se le van a relacionar:")
                              : QStringLiteral("Persona a la que se le van a relacionar:"));
    lbBase->setText(cabecera());
    return Apertura::Muestra;
}

QString TfrmRelCltes::cabecera() const
{
    return u'(' + FClaveBase + QStringLiteral(") ") + FNombreBase;
}

// Runs at the opening and again after each add or removal, always with FFiltro. On failure both
// the dataset and the model are null, which is what Prepara and filaRelacion test.
void TfrmRelCltes::abreRelaciones()
{
    // The order matters: the view lets go of the model, the model is deleted, and then the dataset
    // it reads is released.
    grdRelaciones->setModel(nullptr);
    delete m_modeloRelaciones;
    m_modeloRelaciones = nullptr;
    m_relaciones.reset();
    if (!abre(
            m_relaciones, [this] { return R::AbreRelaciones(FFiltro); }, QStringLiteral("tRelCltes")))
        return;
    m_modeloRelaciones = new db::DatasetModel(*m_relaciones, this);
    m_modeloRelaciones->setColumns(
        {QStringLiteral("ClaveClienteRel"), QStringLiteral("NombreRel"), QStringLiteral("PR")},
        {QStringLiteral("No. Usuario"), QStringLiteral("Usuario relacionado"), QStringLiteral("Propietario Real")});
    grdRelaciones->setModel(m_modeloRelaciones);
    grdRelaciones->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Every relation of a customer is read now: there are few, and the count is needed.
    m_modeloRelaciones->settle();
}

// The old dataset lives until abre assigns the new one, so the model reading it has to be gone
// before that call. After a failure the null model, not the dataset pointer, tells the other
// methods that there is no list.
void TfrmRelCltes::abreCandidatos()
{
    grdCandidatos->setModel(nullptr);
    delete m_modeloCandidatos;
    m_modeloCandidatos = nullptr;
    if (!abre(
            m_candidatos, [this] { return R::AbreCandidatos(FClaveBase); }, QStringLiteral("tCliente")))
        return;
    m_modeloCandidatos = new db::DatasetModel(*m_candidatos, this);
    m_modeloCandidatos->setColumns(
        {QStringLiteral("ClaveCliente"), QStringLiteral("NombComp"), QStringLiteral("RFC"), QStringLiteral("Ident")},
        {QStringLiteral("No. Usuario"), QStringLiteral("Nombre del Usuario"), QStringLiteral("R.F.C."),
         QStringLiteral("Ident.")});
    grdCandidatos->setModel(m_modeloCandidatos);
    grdCandidatos->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    if (m_modeloCandidatos->rowCount() > 0)
        grdCandidatos->setCurrentIndex(m_modeloCandidatos->index(0, 0));
}

void TfrmRelCltes::advierte(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
}

// positionDataset moves the dataset to the grid's row, and the fields are then read from the
// dataset itself. Without that step they would come from whatever record it stood on.
bool TfrmRelCltes::candidatoActual(R::Candidato &candidato)
{
    if (!m_modeloCandidatos || m_modeloCandidatos->rowCount() == 0)
        return false;
    // With no current cell the row is -1, which becomes 0: the first candidate is taken.
    const int fila = qMax(0, grdCandidatos->currentIndex().row());
    if (!m_modeloCandidatos->positionDataset(fila))
        return false;
    candidato.NumEmp = int(m_candidatos->integer(QStringLiteral("NumEmp")));
    candidato.ClaveCliente = m_candidatos->text(QStringLiteral("ClaveCliente"));
    candidato.PersonaMoral = m_candidatos->boolean(QStringLiteral("PersonaMoral"));
    return true;
}

int TfrmRelCltes::filaRelacion() const
{
    if (!m_modeloRelaciones || m_modeloRelaciones->rowCount() == 0)
        return -1;
    // A reload leaves no current cell, so row -1 is bounded to 0 and the first relation is used.
    // The upper bound keeps the row inside the list.
    return qBound(0, grdRelaciones->currentIndex().row(), m_modeloRelaciones->rowCount() - 1);
}

// Looks the text up in the database and then finds the hit's row in the grid. Empty text, or a
// candidate list that failed to open, just returns the focus to the box.
void TfrmRelCltes::btBuscarClick()
{
    const QString texto = edBuscar->text();
    if (texto.isEmpty() || !m_modeloCandidatos) {
        edBuscar->setFocus();
        return;
    }
    frmMensaje()->MuestraMensaje(QStringLiteral("Buscando ") + texto + QStringLiteral("* ..."));
    // Override cursors stack, so each way out must restore exactly once. Both the catch block and
    // the normal path do it, and close the notice, before a message box can appear.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    R::Hallado hallado;
    try {
        hallado = R::BuscaCandidato(texto, FClaveBase, dmMain()->Pref.FillCveClt);
    } catch (const db::DbError &e) {
        QApplication::restoreOverrideCursor();
        frmMensaje()->close();
        dmMain()->GrabaError(e.message(), {});
        dmMain()->MuestraErrorBD(e, QStringLiteral("tCliente"));
        return;
    }
    // A customer may be found and yet not be in the grid; rowForKey is then negative and the user
    // gets the same warning as when nothing matched. The key is the company number followed by the
    // customer key.
    const int fila = hallado.encontrado ? m_modeloCandidatos->rowForKey({hallado.NumEmp, hallado.ClaveCliente}) : -1;
    QApplication::restoreOverrideCursor();
    frmMensaje()->close();
    if (fila < 0) {
        advierte(QStringLiteral("No se encontró ningún Usuario con\rel Número, Nombre, Apellidos o Identificación \r") +
                 texto);
        edBuscar->setFocus();
        return;
    }
    grdCandidatos->setCurrentIndex(m_modeloCandidatos->index(fila, 0));
    grdCandidatos->scrollTo(grdCandidatos->currentIndex());
    // An exact match puts the focus on the add button, ready to confirm; an approximate one leaves
    // it on the grid so the user can move to the right row.
    if (hallado.exacto)
        btAgregar->setFocus();
    else
        grdCandidatos->setFocus();
}

// Shared by both add buttons. The owner button is hidden for a person, but its slot is public, so
// the rule is checked here as well.
void TfrmRelCltes::agrega(bool propietario)
{
    if (propietario && !FEsEmpresa) {
        advierte(QStringLiteral("Solo puede agregar Propietarios Reales desde\rel perfil de la Persona Moral a "
                                "relacionar."));
        return;
    }
    R::Candidato candidato;
    if (!candidatoActual(candidato)) {
        advierte(SinCandidatos);
        return;
    }
    const R::Resultado r = R::Agrega(FClaveBase, FEsEmpresa, candidato, propietario);
    // An existing relation, like an error, returns without a reload, since the list on screen has
    // not changed.
    if (r == R::Resultado::YaExiste) {
        btAgregar->setFocus();
        return;
    }
    if (r == R::Resultado::Error) {
        if (propietario)
            advierte(QStringLiteral("Se genero un error al relacionar usuasrios."));
        return;
    }
    abreRelaciones();
    btCerrar->setFocus();
}

void TfrmRelCltes::btAgregarClick()
{
    agrega(false);
}

void TfrmRelCltes::btAgregarPRClick()
{
    agrega(true);
}

void TfrmRelCltes::btQuitarClick()
{
    const int fila = filaRelacion();
    // positionDataset has to succeed before the row's fields are read for the removal.
    if (fila < 0 || !m_modeloRelaciones->positionDataset(fila))
        return;
    // The base key is taken from the row and not from FClaveBase, because Prepara may have pointed
    // FFiltro at another customer's rows.
    R::Quita(m_relaciones->text(QStringLiteral("ClaveCliente")), m_relaciones->text(QStringLiteral("ClaveClienteRel")),
             int(m_relaciones->integer(QStringLiteral("IdRelacionado"))));
    abreRelaciones();
    btCerrar->setFocus();
}

// The choice is first stored as the default for the same filter, so the next opening starts on
// that row. If storing fails the window stays open with FResultado unchanged; accept() is what
// ends the modal run.
void TfrmRelCltes::btSeleccionarClick()
{
    const int fila = filaRelacion();
    if (fila < 0 || !m_modeloRelaciones->positionDataset(fila)) {
        advierte((FEsEmpresa ? QStringLiteral("No existen Personas Relacionadas de la Empresa:")
                             : QStringLiteral("No existen Empresas Relacionadas de la Persona:")) +
                 u'\r' + cabecera());
        btAgregar->setFocus();
        return;
    }
    const QString elegido = m_relaciones->text(QStringLiteral("ClaveClienteRel"));
    if (!R::MarcaPredeterminado(FFiltro, elegido))
        return;
    FResultado = elegido;
    accept();
}

// Enter in the search box runs the search. Returning true consumes the key; otherwise the dialog
// would also receive it and could press its default button.
bool TfrmRelCltes::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == edBuscar && evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        btBuscarClick();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}
