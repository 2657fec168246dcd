/*
 * A modal window that searches for one person or company and lists the matches. The constructor
 * creates fields and buttons before the grid, because creaRejilla places them all in one layout.
 * The matches travel through the table tTempQeQ, kept per user: a search deletes the old rows,
 * ConsultaQeQ asks the service, and abreResultados reads the table back through m_resultados and
 * m_modelo. Database errors from opening or deleting the rows are shown here and go no further, so
 * the window stays open after a failure.
 */
#include "compliance/screening/buscqeq.h"

#include "common/dialogservice.h"
#include "compliance/screening/qeqlibreria.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"
#include "shell/wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// ponColumnas replaces titles by position (0, 3 and 6), so a change of order here must be carried
// over there and to kColumnaNombre.
const QStringList kCampos{"Peso1", "Lista",  "Estatus",     "Nombre", "Paterno", "Materno", "FecNac",
                          "RFC",   "Puesto", "Dependencia", "IMSS",   "CURP",    "Sexo"};
constexpr int kColumnaNombre = 3;

// The hourglass while the service is asked, back to normal on every way out.
struct CursorEspera
{
    // Qt keeps override cursors on a stack: each set needs exactly one restore, which a copy of
    // this object would break.
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
    CursorEspera(const CursorEspera &) = delete;
    CursorEspera &operator=(const CursorEspera &) = delete;
};

} // namespace

TfrmBuscQeQ::TfrmBuscQeQ(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmBuscQeQ"));
    setWindowTitle(QStringLiteral("Buscar en BD QuiénEsQuién"));
    creaCampos();
    creaBotones();
    creaRejilla();
    modoPersona();
}

// Members are destroyed in reverse order of declaration, so m_modelo goes before m_resultados, the
// dataset it was built on.
TfrmBuscQeQ::~TfrmBuscQeQ() = default;

void TfrmBuscQeQ::creaCampos()
{
    chkEsEmpresa = new QCheckBox(QStringLiteral("Empresa"), this);
    chkEsEmpresa->setObjectName(QStringLiteral("chkEsEmpresa"));
    connect(chkEsEmpresa, &QCheckBox::clicked, this, &TfrmBuscQeQ::chkEsEmpresaClick);
    // A length of 0 sets no limit. The event filter is what makes Enter move between the fields.
    const auto edita = [this](const char *nombre, int largo = 0) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nombre));
        if (largo > 0)
            e->setMaxLength(largo);
        e->installEventFilter(this);
        return e;
    };
    edNombre = edita("edNombre");
    edPaterno = edita("edPaterno");
    edMaterno = edita("edMaterno");
    edRFC = edita("edRFC", 13);
    // Kept for the service's other searches; the person search does not send them.
    edCURP = edita("edCURP", 18);
    edFecNac = edita("edFecNac");
    edFecNac->setInputMask(QStringLiteral("99/99/9999;_"));
    edCURP->hide();
    edFecNac->hide();
    lbNombre = new QLabel(QStringLiteral("Nombre"), this);
    lbPaterno = new QLabel(QStringLiteral("Apellido Paterno"), this);
    lbMaterno = new QLabel(QStringLiteral("Apellido Materno"), this);
    lbRFC = new QLabel(QStringLiteral("R.F.C."), this);
}

void TfrmBuscQeQ::creaBotones()
{
    const auto boton = [this](const QString &texto, const char *nombre) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nombre));
        b->installEventFilter(this);
        return b;
    };
    btBuscar = boton(QStringLiteral("Buscar"), "btBuscar");
    btNueva = boton(QStringLiteral("Nueva"), "btNueva");
    btCerrar = boton(QStringLiteral("Cerrar"), "btCerrar");
    // QDialog makes its push buttons autoDefault, which would let Enter press one of them.
    btBuscar->setAutoDefault(false);
    btNueva->setAutoDefault(false);
    btCerrar->setAutoDefault(false);
    connect(btBuscar, &QPushButton::clicked, this, &TfrmBuscQeQ::btBuscarClick);
    connect(btNueva, &QPushButton::clicked, this, &TfrmBuscQeQ::btNuevaClick);
    // QDialog turns a close into done(), as it does with Esc, so both ways also delete the rows.
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmBuscQeQ::creaRejilla()
{
    grdResultados = new QTableView(this);
    grdResultados->setObjectName(QStringLiteral("grdResultados"));
    grdResultados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdResultados->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdResultados->setSelectionMode(QAbstractItemView::SingleSelection);
    grdResultados->verticalHeader()->hide();

    navegador = new QWidget(this);
    navegador->setObjectName(QStringLiteral("DBNavigator1"));
    auto *nav = apoyo::barraNavegacion(navegador, grdResultados, false);
    navegador->setLayout(nav);
    lbCoincidencias = new QLabel(this);
    lbCoincidencias->setObjectName(QStringLiteral("lbCoincidencias"));
    nav->addWidget(lbCoincidencias);

    auto *campos = new QGridLayout;
    campos->addWidget(chkEsEmpresa, 0, 0, 1, 4);
    campos->addWidget(lbNombre, 1, 0);
    campos->addWidget(lbPaterno, 1, 1);
    campos->addWidget(lbMaterno, 1, 2);
    campos->addWidget(lbRFC, 1, 3);
    campos->addWidget(edNombre, 2, 0);
    campos->addWidget(edPaterno, 2, 1);
    campos->addWidget(edMaterno, 2, 2);
    campos->addWidget(edRFC, 2, 3);
    campos->addWidget(btBuscar, 2, 4);
    campos->addWidget(btNueva, 2, 5);
    campos->addWidget(btCerrar, 2, 6);
    // Column 7 is empty and takes the spare width, which keeps fields and buttons together on the
    // left.
    campos->setColumnStretch(7, 1);
    auto *principal = new QVBoxLayout(this);
    principal->addLayout(campos);
    principal->addWidget(grdResultados, 1);
    principal->addWidget(navegador);

    try {
        m_resultados = QeQLibreria::AbreResultados(*dmMain(), dmMain()->ClaveEmpActual);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, QStringLiteral("tTempQeQ"));
        // The window keeps a dataset that was never opened and no model: btBuscarClick can still
        // call isOpen(), while ponColumnas and abreResultados return at once.
        m_resultados = std::make_unique<db::Dataset>(dmMain()->dbMain(),
                                                     esquema::tabla(db::names::Main, QStringLiteral("tTempQeQ")));
        return;
    }
    m_modelo = std::make_unique<db::DatasetModel>(*m_resultados);
    grdResultados->setModel(m_modelo.get());
    ponColumnas();
    abreResultados();
}

void TfrmBuscQeQ::ponColumnas()
{
    if (!m_modelo)
        return;
    QStringList titulos = kCampos;
    titulos[0] = QStringLiteral("Peso");
    titulos[6] = QStringLiteral("FechaNac");
    const bool empresa = chkEsEmpresa->isChecked();
    // A company's whole name goes in this one column, hence 250 pixels instead of 116.
    titulos[kColumnaNombre] = empresa ? QStringLiteral("Nombre o Razón Social") : QStringLiteral("Nombre");
    m_modelo->setColumns(kCampos, titulos);
    grdResultados->setColumnWidth(kColumnaNombre, empresa ? 250 : 116);
}

void TfrmBuscQeQ::abreResultados()
{
    if (!m_modelo)
        return;
    // An error leaves -1 here, and the label then shows 0 rather than a negative count.
    qint64 n = -1;
    try {
        QeQLibreria::AbreResultadosEnConsulta(*m_resultados, dmMain()->ClaveEmpActual);
        n = m_resultados->recordCount();
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, QStringLiteral("tTempQeQ"));
    }
    // Without the reload the grid would not follow the dataset just reopened.
    m_modelo->reload();
    lbCoincidencias->setText(QStringLiteral("Coincidencias: ") + QString::number(std::max<qint64>(n, 0)));
}

void TfrmBuscQeQ::borraResultados()
{
    try {
        QeQLibreria::BorraResultados(*dmMain(), dmMain()->ClaveEmpActual);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, QStringLiteral("tTempQeQ"));
    }
    // Reopened even when the delete failed, so the grid shows what is really stored.
    abreResultados();
}

void TfrmBuscQeQ::limpiaCampos()
{
    for (QLineEdit *e : {edNombre, edPaterno, edMaterno, edRFC, edCURP, edFecNac})
        e->clear();
}

void TfrmBuscQeQ::modoPersona()
{
    chkEsEmpresa->setChecked(false);
    // setChecked does not emit clicked, the signal this handler is connected to, so it is called
    // by hand.
    chkEsEmpresaClick();
}

void TfrmBuscQeQ::chkEsEmpresaClick()
{
    // btBuscarClick reads the surname and RFC fields even when they are hidden, so text typed in
    // one mode must not survive into the other.
    limpiaCampos();
    const bool empresa = chkEsEmpresa->isChecked();
    lbNombre->setText(empresa ? QStringLiteral("Razón Social") : QStringLiteral("Nombre"));
    edNombre->setFixedWidth(empresa ? 380 : 140);
    lbRFC->setVisible(empresa);
    edRFC->setVisible(empresa);
    for (QWidget *w : std::initializer_list<QWidget *>{lbPaterno, lbMaterno, edPaterno, edMaterno})
        w->setVisible(!empresa);
    ponColumnas();
    // While the window is being built it is not visible yet; showEvent gives the focus later.
    if (isVisible())
        edNombre->setFocus();
}

void TfrmBuscQeQ::btBuscarClick()
{
    // Ends as the number of rows, or negative when they could not be opened or counted; it picks
    // one of the three messages.
    qint64 n = -1;
    {
        // The block ends before the messages, so the normal cursor is back when a box waits for
        // the user.
        const CursorEspera espera;
        borraResultados();
        TClteTavrin persona;
        persona.Nombre = edNombre->text().trimmed();
        persona.Paterno = edPaterno->text().trimmed();
        persona.Materno = edMaterno->text().trimmed();
        persona.RFC = edRFC->text().trimmed();
        persona.EsEmpresa = chkEsEmpresa->isChecked();
        QeQLibreria::ConsultaQeQ(*dmMain(), dmMain()->ClaveEmpActual, persona);
        abreResultados();
        try {
            n = m_resultados->isOpen() ? m_resultados->recordCount() : -1;
        } catch (const db::DbError &) {
            n = -1; // the error box was shown when the rows were opened
        }
    }
    if (n == 0)
        DialogService::actual().mensaje(QStringLiteral("No encontré coincidencias"));
    else if (n < 0)
        DialogService::actual().mensaje(QStringLiteral("Error, vuelva a intentarlo"), TipoMensaje::Advertencia);
    else
        DialogService::actual().mensaje(QStringLiteral("Encontré ") + QString::number(n) +
                                        QStringLiteral(" coincidencias"));
}

void TfrmBuscQeQ::btNuevaClick()
{
    // Ticking "Empresa" only clears the fields; this also deletes the matches found.
    borraResultados();
    modoPersona();
    edNombre->setFocus();
}

void TfrmBuscQeQ::MuestraBusqueda()
{
    modoPersona();
    abreResultados();
    // Returns only once the window is closed, when done() has already tried to remove the rows.
    exec();
}

void TfrmBuscQeQ::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (TfrmWait *espera = frmWait())
        espera->close();
    // Only the first showing sets the size; later ones leave it as it was.
    if (!m_ajustada) {
        m_ajustada = true;
        const QScreen *pantalla = screen();
        // Both limits must hold: a 1366 × 768 screen is maximized, a 1280 × 1024 one is not.
        if (pantalla && pantalla->geometry().width() <= 1366 && pantalla->geometry().height() <= 768) {
            setWindowState(windowState() | Qt::WindowMaximized);
        } else {
            // The size its search asks for, laid like every other working window: centred over
            // the main window rather than at the screen's corner over the main menu.
            layout()->activate();
            // The layout was activated just before, so the button's position is real: at 700 and
            // 90 wide it gives 700 + 180 = 880 pixels.
            resize(btBuscar->geometry().left() + 2 * btBuscar->width(), 600);
            geometria::ajusta(this);
        }
    }
    edNombre->setFocus();
}

void TfrmBuscQeQ::done(int resultado)
{
    // The search's rows belong to this window only.
    borraResultados();
    QDialog::done(resultado);
}

bool TfrmBuscQeQ::eventFilter(QObject *objeto, QEvent *evento)
{
    if (auto *boton = qobject_cast<QPushButton *>(objeto)) {
        // Only the font changes; the event still reaches the button through the base class.
        if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut) {
            QFont letra = boton->font();
            letra.setBold(evento->type() == QEvent::FocusIn);
            boton->setFont(letra);
        }
    } else if (evento->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(objeto)) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            // Enter goes to the next widget and Shift+Enter to the previous one. Returning true
            // ends the key here, before the field or the dialog acts on it.
            focusNextPrevChild(!(tecla->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
