/*
 * Searches Mexican postal codes in a modal window and hands back the chosen code and settlement.
 * Prepara fills the state list, then the municipalities that depend on it, then runs the first
 * search; each later search reads the four criteria again and replaces the result set and the
 * grid's model together. The model reads from the result set, so the grid is detached first, the
 * model deleted next and the result released last. A null model means there is no result, and the
 * methods that read the grid test for it. The event filter moves the focus on Enter, completes
 * typed list texts and lights up the labels.
 */
#include "customers/buscacodpos.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "core/general.h"
#include "customers/codigospostales.h"
#include "shell/apoyodialogos.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString Todos = QStringLiteral("(*) Todos");

// A catalogue list of the postal-code database: "(*) Todos" and then one item per row.
void llenaLista(QComboBox *lista, const QString &sql, const QVariantList &params, const QString &tabla)
{
    lista->clear();
    Consultas::ConsultaPtr consulta;
    // If the query fails the list still gets its "all" item, so index 0 below exists and the
    // window can still be used.
    if (Consultas::PideConsultaListaCPs(consulta, sql, params, tabla))
        general::LlenaComboConsulta(lista, consulta->datos(), true, true);
    else
        lista->addItem(Todos);
    Consultas::LiberaConsulta(consulta);
    lista->setCurrentIndex(0);
}

// The key half of the current item; the text that the helper also returns is dropped. The callers
// treat an empty key and "*" alike, as no filter.
QString claveDe(const QComboBox *lista)
{
    QString clave, texto;
    general::DameClaveYTextoCombo(lista, texto, clave, -1);
    return clave;
}

} // namespace

TfrmBuscCodPos::TfrmBuscCodPos(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmBuscCodPos"));
    setWindowTitle(QStringLiteral("Consulta y Búsqueda de Códigos Postales (México)"));
    auto *principal = new QVBoxLayout(this);
    auto *grupo = new QGroupBox(QStringLiteral("Buscar por Entidad"), this);
    auto *forma = new QFormLayout(grupo);
    cbEstados = new QComboBox(grupo);
    cbEstados->setObjectName(QStringLiteral("cbEstados"));
    cbEstados->setEditable(true);
    cbMunicipios = new QComboBox(grupo);
    cbMunicipios->setObjectName(QStringLiteral("cbMunicipios"));
    cbMunicipios->setEditable(true);
    edAsentam = new QLineEdit(grupo);
    edAsentam->setObjectName(QStringLiteral("edAsentam"));
    apoyo::mayusculas(edAsentam);
    edCP = new QLineEdit(grupo);
    edCP->setObjectName(QStringLiteral("edCP"));
    // Mexican postal codes have five digits.
    edCP->setMaxLength(5);
    lbEstado = new QLabel(QStringLiteral("Estado:"), grupo);
    lbMunicipio = new QLabel(QStringLiteral("Municipio:"), grupo);
    lbAsentam = new QLabel(QStringLiteral("Asentamiento:"), grupo);
    lbCP = new QLabel(QStringLiteral("Código Postal:"), grupo);
    forma->addRow(lbEstado, cbEstados);
    forma->addRow(lbMunicipio, cbMunicipios);
    forma->addRow(lbAsentam, edAsentam);
    forma->addRow(lbCP, edCP);
    btBuscar = apoyo::boton(grupo, QStringLiteral("Buscar"), QStringLiteral("btBuscar"));
    forma->addRow(btBuscar);
    principal->addWidget(grupo);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    principal->addWidget(grid, 1);

    btSeleccionar = apoyo::boton(this, QStringLiteral("Seleccionar"), QStringLiteral("btSeleccionar"));
    btSeleccionar->setToolTip(QStringLiteral("Seleccionar el Código Postal"));
    btCerrar = apoyo::boton(this, QStringLiteral("Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btSeleccionar, btCerrar}));

    connect(btBuscar, &QPushButton::clicked, this, &TfrmBuscCodPos::btBuscarClick);
    connect(btSeleccionar, &QPushButton::clicked, this, &TfrmBuscCodPos::btSeleccionarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::reject);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex. Prepara
    // and eventFilter therefore call cbEstadosClick themselves when they change the state.
    connect(cbEstados, &QComboBox::activated, this, &TfrmBuscCodPos::cbEstadosClick);
    // A double click does the same as the select button, but stays silent when there are no rows.
    connect(grid, &QTableView::doubleClicked, this, [this] {
        if (m_modelo && m_modelo->rowCount() > 0) {
            m_elegido = true;
            accept();
        }
    });
    for (QWidget *w : {static_cast<QWidget *>(cbEstados), static_cast<QWidget *>(cbMunicipios),
                       static_cast<QWidget *>(edAsentam), static_cast<QWidget *>(edCP)})
        w->installEventFilter(this);
}

TfrmBuscCodPos::~TfrmBuscCodPos()
{
    // The grid lets go of the model before the result set behind it is released.
    grid->setModel(nullptr);
    Consultas::LiberaConsulta(m_resultado);
}

void TfrmBuscCodPos::Prepara(int modo)
{
    btSeleccionar->setVisible(modo == ModoSeleccion);
    // The window can be opened more than once; a choice from the last time must not count now.
    m_elegido = false;
    llenaLista(cbEstados, QStringLiteral("SELECT ClaveEstado, Estado FROM tEstados ORDER BY ClaveEstado"), {},
               QStringLiteral("tEstados"));
    // Filling the state list does not emit activated, so the municipalities are loaded by hand.
    // This has to come before busca, which reads both lists.
    cbEstadosClick();
    busca();
}

bool TfrmBuscCodPos::BuscaCodigoPostal(int modo, QString &codigoPostal, QString &asentamiento)
{
    Prepara(modo);
    exec();
    // Cleared first, so the caller gets empty texts and not its old values when the window is
    // closed without a choice.
    codigoPostal.clear();
    asentamiento.clear();
    // The model is still alive after the window closes, so the row can be read here. Without
    // m_elegido the row that happens to be current would pass for a choice.
    return m_elegido && Elegido(codigoPostal, asentamiento);
}

void TfrmBuscCodPos::cbEstadosClick()
{
    const QString estado = claveDe(cbEstados);
    // The key joins both parts, as in "14-039", because a municipality is identified together with
    // its state; busca splits it again. The %1 takes the WHERE clause, or nothing when all states
    // are listed.
    const QString sql = QStringLiteral("SELECT ClaveEstado || '-' || ClaveMunicipio AS Clave, Municipio FROM "
                                       "tMunicipios %1 ORDER BY ClaveEstado, ClaveMunicipio");
    if (estado.isEmpty() || estado == QLatin1String("*"))
        llenaLista(cbMunicipios, sql.arg(QString()), {}, QStringLiteral("tMunicipios"));
    else
        llenaLista(cbMunicipios, sql.arg(QStringLiteral("WHERE ClaveEstado = ?")), {estado},
                   QStringLiteral("tMunicipios"));
}

void TfrmBuscCodPos::busca()
{
    CodigosPostales::Criterio criterio;
    const QString municipio = claveDe(cbMunicipios);
    // A chosen municipality decides the state too, since its key carries it. The state list counts
    // only when no municipality is chosen.
    if (municipio.isEmpty() || municipio == QLatin1String("*")) {
        criterio.claveEstado = claveDe(cbEstados);
    } else {
        // "14-039" gives state "14" from the part before the first hyphen and municipality "039"
        // from everything after it.
        criterio.claveEstado = municipio.section(u'-', 0, 0);
        criterio.claveMunicipio = municipio.section(u'-', 1);
    }
    criterio.asentamiento = edAsentam->text();
    criterio.codigoPostal = edCP->text();
    grid->setModel(nullptr);
    delete m_modelo;
    m_modelo = nullptr;
    Consultas::LiberaConsulta(m_resultado);
    // On failure the grid stays empty and m_modelo null, which the callers read as nothing found.
    if (!CodigosPostales::Busca(m_resultado, criterio))
        return;
    m_modelo = new db::DatasetModel(m_resultado->datos(), this);
    // Elegido reads the code and the settlement by position, so CodigoPostal and Asentamiento must
    // stay the first two columns.
    m_modelo->setColumns({QStringLiteral("CodigoPostal"), QStringLiteral("Asentamiento"), QStringLiteral("Municipio"),
                          QStringLiteral("Ciudad"), QStringLiteral("Estado"), QStringLiteral("ClaveEstado")},
                         {QStringLiteral("C.P."), QStringLiteral("Colonia o Urbanización"),
                          QStringLiteral("Municipio o Delegación"), QStringLiteral("Ciudad"), QStringLiteral("Estado"),
                          QStringLiteral("Ent. Fed.")});
    grid->setModel(m_modelo);
    // The first row becomes current, so the select button works without a click in the grid.
    if (m_modelo->rowCount() > 0)
        grid->setCurrentIndex(m_modelo->index(0, 0));
}

void TfrmBuscCodPos::btBuscarClick()
{
    busca();
    // The warning is given here and not in busca, so the search that Prepara runs on opening stays
    // silent.
    if (!m_modelo || m_modelo->rowCount() == 0) {
        DialogService::actual().mensaje(
            QStringLiteral("No se encontraron Códigos Postales\rcon el criterio de búsqueda."),
            TipoMensaje::Advertencia);
        cbEstados->setFocus();
    }
}

bool TfrmBuscCodPos::Elegido(QString &codigoPostal, QString &asentamiento) const
{
    if (!m_modelo || m_modelo->rowCount() == 0)
        return false;
    // With no current row the index is invalid and its row is -1, which becomes 0, the first row.
    const int fila = qMax(0, grid->currentIndex().row());
    codigoPostal = m_modelo->index(fila, 0).data(Qt::EditRole).toString();
    asentamiento = m_modelo->index(fila, 1).data(Qt::EditRole).toString();
    return true;
}

void TfrmBuscCodPos::btSeleccionarClick()
{
    if (!m_modelo || m_modelo->rowCount() == 0) {
        DialogService::actual().mensaje(QStringLiteral("No Seleccionó algún Código Postal."), TipoMensaje::Advertencia);
        cbEstados->setFocus();
        return;
    }
    m_elegido = true;
    accept();
}

bool TfrmBuscCodPos::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter walks from state to municipality, settlement, code and then the search button. The key
    // is consumed because a dialog otherwise answers Enter by pressing its default button.
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        QWidget *siguiente = objeto == cbEstados      ? static_cast<QWidget *>(cbMunicipios)
                             : objeto == cbMunicipios ? static_cast<QWidget *>(edAsentam)
                             : objeto == edAsentam    ? static_cast<QWidget *>(edCP)
                                                      : static_cast<QWidget *>(btBuscar);
        siguiente->setFocus();
        return true;
    }
    // A text typed into a list chooses the first item that contains it.
    if (evento->type() == QEvent::FocusOut && (objeto == cbEstados || objeto == cbMunicipios)) {
        auto *lista = static_cast<QComboBox *>(objeto);
        const QString texto = lista->currentText();
        // Nothing to look up when the text is already that of the current item.
        if (!texto.isEmpty() && texto != lista->itemText(lista->currentIndex())) {
            const int i = general::ValidaTextoCombo(lista, texto, true);
            if (i >= 0) {
                // Compared before setCurrentIndex, since afterwards the two would be equal.
                const bool otro = i != lista->currentIndex();
                lista->setCurrentIndex(i);
                // The fragment that was typed gives way to the item's full text.
                lista->setEditText(lista->itemText(i));
                // The municipalities are reloaded only for a different state; a reload returns
                // that list to its first item and would lose the choice already made there.
                if (otro && lista == cbEstados)
                    cbEstadosClick();
            }
        }
    }
    if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut) {
        // The filter is installed on four widgets only, so the last branch stands for edCP.
        QLabel *etiqueta = objeto == cbEstados      ? lbEstado
                           : objeto == cbMunicipios ? lbMunicipio
                           : objeto == edAsentam    ? lbAsentam
                                                    : lbCP;
        if (evento->type() == QEvent::FocusIn)
            dmMain()->ResaltaEtiqueta(etiqueta, Qt::yellow);
        else
            dmMain()->RestauraEtiqueta(etiqueta, QColor(0, 0, 128));
    }
    // Focus events go on to the widget; consuming them would keep it from handling its own focus.
    return QDialog::eventFilter(objeto, evento);
}
