/*
 * Shows the compliance parameters window and the small dialog that adds a city or state to the
 * risk matrix. The constructor builds the six pages, and the first show event checks the user's
 * level and loads the values and grids. Accepting gathers the controls into a Captura, passes it
 * to ParametrosPLD::Valida and, if nothing is refused, to Graba; a refusal brings up the page and
 * field it names. The matrix page works apart from that: its buttons write to the database at once
 * and abreMatriz then reads the grid again. Enter is caught by an event filter that moves through
 * the controls in a fixed order.
 */
#include "compliance/parampld.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kMatriz = QStringLiteral("tMatrizRiesgo");

// The object name is more than a label: a Rechazo carries the name of the field at fault and
// btAceptaClick finds the control by it. Renaming one here without changing Valida would lose the
// jump to the field.
QLineEdit *edita(QWidget *padre, const char *nombre)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    return e;
}

QCheckBox *casilla(QWidget *padre, const char *nombre, const QString &texto)
{
    auto *c = new QCheckBox(texto, padre);
    c->setObjectName(QString::fromLatin1(nombre));
    return c;
}

// The parent decides the group: Qt makes radio buttons with the same parent exclusive among
// themselves, so two independent pairs must sit in different parents.
QRadioButton *opcion(QWidget *padre, const char *nombre, const QString &texto)
{
    auto *o = new QRadioButton(texto, padre);
    o->setObjectName(QString::fromLatin1(nombre));
    return o;
}

QLabel *etiqueta(QWidget *padre, const char *nombre, const QString &texto)
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

// For showing and picking a row only: whole rows, one at a time, no editing in the cells. Changes
// to the matrix go through the page's own fields and buttons.
QTableView *rejilla(QWidget *padre, const char *nombre)
{
    auto *t = new QTableView(padre);
    t->setObjectName(QString::fromLatin1(nombre));
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Fixed notation with two decimals: 1000 shows as "1000.00". Valida parses this same text on
// accept, so two decimals are also the precision a limit keeps when it is saved from the window.
QString numero(double v)
{
    return QString::number(v, 'f', 2);
}

QString texto(int v)
{
    return QString::number(v);
}

// Both radio buttons cleared: an exclusive group keeps one checked unless told otherwise.
void limpia(QRadioButton *a, QRadioButton *b)
{
    a->setAutoExclusive(false);
    b->setAutoExclusive(false);
    a->setChecked(false);
    b->setChecked(false);
    // Restored only after both are cleared, so that the next click again leaves just one of them
    // marked.
    a->setAutoExclusive(true);
    b->setAutoExclusive(true);
}

} // namespace

// ---- TfrmParamPLD ---------------------------------------------------------------------

TfrmParamPLD::TfrmParamPLD(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmParamPLD"));
    setWindowTitle(QStringLiteral("Parámetros para la Prevención del Lavado de Dinero y Financiamiento al Terrorismo"));
    pcParametros = new QTabWidget(this);
    pcParametros->setObjectName(QStringLiteral("pcParametros"));
    // The pages must be created in the order of the enum Pagina, because each call appends its tab
    // and btAceptaClick uses the enum's value as the tab index. Pagina::Inusuales is 2, the third
    // tab.
    creaLimites();
    creaParametros();
    creaInusuales();
    creaListas();
    creaMatriz();
    creaRecordatorios();
    btAcepta = apoyo::boton(this, QStringLiteral("&Aceptar"), QStringLiteral("btAcepta"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    connect(btAcepta, &QPushButton::clicked, this, [this] { btAceptaClick(); });
    connect(btCerrar, &QPushButton::clicked, this, &TfrmParamPLD::btCerrarClick);
    auto *principal = new QVBoxLayout(this);
    principal->addWidget(pcParametros, 1);
    principal->addLayout(apoyo::filaBotones({btAcepta, btCerrar}));

    // Runs last because findChildren sees only what is already under this window, and a page gets
    // there when addTab adopts it. The memo is left out, so Enter still starts a new line in it,
    // and so are the push buttons.
    for (QWidget *w : findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
            w->installEventFilter(this);
}

TfrmParamPLD::~TfrmParamPLD() = default;

void TfrmParamPLD::creaLimites()
{
    // Created without a parent: addTab at the end of the function gives the page to the tab
    // widget, which then owns it.
    tsLimites = new QWidget;
    tsLimites->setObjectName(QStringLiteral("tsLimites"));
    auto *f = new QFormLayout(tsLimites);
    // The captions are long: each above its field, wrapped to the page's width.
    f->setRowWrapPolicy(QFormLayout::WrapAllRows);
    edLimIdent = edita(tsLimites, "edLimIdent");
    edAlertaIdent = edita(tsLimites, "edAlertaIdent");
    edConsInu = edita(tsLimites, "edConsInu");
    edLimRelInu = edita(tsLimites, "edLimRelInu");
    edLimMax = edita(tsLimites, "edLimMax");
    f->addRow(etiqueta(tsLimites, "lbLimIdent",
                       QStringLiteral("Exigir Identificación del Usuario a partir de: (Dólares Americanos o su "
                                      "equivalente, para registrarlo en el Sistema (en Compra/Venta de Divisas))")),
              edLimIdent);
    f->addRow(etiqueta(tsLimites, "lbAlertaIdent",
                       QStringLiteral("Enviar un Recordatorio para exigir la Copia de la Identificación a partir de:")),
              edAlertaIdent);
    f->addRow(etiqueta(tsLimites, "lbConsInu",
                       QStringLiteral("Parámetro para considerar Operaciones para: Inusuales por Acumulación, "
                                      "Perfiles Transaccionales, Cambios en Perfil Transaccional, Niveles "
                                      "Transaccionales para Matriz de Riesgo, Reporte de Compras en Efectivo de "
                                      "Dólares Americanos (mayores a)")),
              edConsInu);
    f->addRow(etiqueta(tsLimites, "lbLimRelInu",
                       QStringLiteral("Registrar Operaciones Relevantes o Inusuales por Acumulación a partir de:")),
              edLimRelInu);
    f->addRow(etiqueta(tsLimites, "lbLimMax",
                       QStringLiteral("Límite Máximo por Usuario por Día: (en una sola Operación o Acumulado)")),
              edLimMax);
    // Done once all the rows exist, so that every caption of the page is included.
    for (QLabel *l : tsLimites->findChildren<QLabel *>())
        l->setWordWrap(true);
    pcParametros->addTab(tsLimites, QStringLiteral("Límites"));
}

void TfrmParamPLD::creaParametros()
{
    tsParametros = new QWidget;
    tsParametros->setObjectName(QStringLiteral("tsParametros"));
    auto *v = new QVBoxLayout(tsParametros);
    chkPedAut = casilla(tsParametros, "chkPedAut",
                        QStringLiteral("Pedir Autorización en Operaciones de 5,000 con Personas Físicas y 8,000 con "
                                       "Personas Morales"));
    chkRepDocto = casilla(tsParametros, "chkRepDocto",
                          QStringLiteral("Reportar como Relevantes las Operaciones iguales o mayores a 5,000 con "
                                         "Documento"));
    chkDllsXValor = casilla(tsParametros, "chkDllsXValor",
                            QStringLiteral("En el caso de Operaciones en Dólares Americanos utilizar los límites en "
                                           "base a la Cantidad"));
    chkNoBloqs = casilla(tsParametros, "chkNoBloqs",
                         QStringLiteral("Permitir Registrar Usuarios nuevos que aparecen en la Lista de Personas "
                                        "Bloqueadas"));
    chkPermOpsBlq = casilla(tsParametros, "chkPermOpsBlq",
                            QStringLiteral("Permitir Registrar Operaciones con Usuarios que aparecen en la Lista de "
                                           "Personas Bloqueadas mediante Autorización"));
    chkDecEnCed = casilla(tsParametros, "chkDecEnCed",
                          QStringLiteral("Mostrar Declaración en la Cédula de Identificación del Usuario"));
    chkDeclara =
        casilla(tsParametros, "chkDeclara", QStringLiteral("Mostrar Declaración en los Recibos de Compra/Venta"));
    auto *grupo =
        new QGroupBox(QStringLiteral("Leyenda de Procedencia de las Divisas (Máximo 500 Caractéres)"), tsParametros);
    grupo->setObjectName(QStringLiteral("gbDeclara"));
    mtxtDeclara = new QPlainTextEdit(grupo);
    mtxtDeclara->setObjectName(QStringLiteral("mtxtDeclara"));
    connect(mtxtDeclara, &QPlainTextEdit::textChanged, this, [this] {
        // The memo holds at most 500 characters, as the setting does.
        const QString t = mtxtDeclara->toPlainText();
        // Setting the text fires textChanged again. The second pass finds exactly 500 characters
        // and does nothing, which ends the recursion. Line breaks count towards the 500 here, and
        // captura() removes them, so the stored text is never longer.
        if (t.size() > 500)
            mtxtDeclara->setPlainText(t.left(500));
    });
    (new QVBoxLayout(grupo))->addWidget(mtxtDeclara);
    chkEnvCodAut = casilla(tsParametros, "chkEnvCodAut",
                           QStringLiteral("Enviar por eMail al Oficial de Cumplimiento Códigos para Autorizaciones"));
    for (QWidget *w :
         {static_cast<QWidget *>(chkPedAut), static_cast<QWidget *>(chkRepDocto), static_cast<QWidget *>(chkDllsXValor),
          static_cast<QWidget *>(chkNoBloqs), static_cast<QWidget *>(chkPermOpsBlq),
          static_cast<QWidget *>(chkDecEnCed), static_cast<QWidget *>(chkDeclara), static_cast<QWidget *>(grupo),
          static_cast<QWidget *>(chkEnvCodAut)})
        v->addWidget(w);
    // Takes up the spare height at the bottom, which keeps the boxes together at the top of the
    // page.
    v->addStretch();
    // Kept, written back as they stand, never shown.
    for (QWidget *w : {chkDllsXValor, chkNoBloqs, chkPermOpsBlq})
        w->setVisible(false);
    pcParametros->addTab(tsParametros, QStringLiteral("Parámetros"));
}

void TfrmParamPLD::creaInusuales()
{
    tsInusuales = new QWidget;
    tsInusuales->setObjectName(QStringLiteral("tsInusuales"));
    auto *v = new QVBoxLayout(tsInusuales);
    auto *acumulacion = new QGroupBox(tsInusuales);
    acumulacion->setObjectName(QStringLiteral("gbAcumulacion"));
    auto *fa = new QFormLayout(acumulacion);
    chkOpsInuMes = casilla(acumulacion, "chkOpsInuMes",
                           QStringLiteral("Detectar Posibles Operaciones Inusuales por Acumulación en Mes Calendario"));
    lbDiasInu = etiqueta(acumulacion, "lbDiasInu",
                         QStringLiteral("Días a considerar para detectar Posibles Operaciones Inusuales:"));
    edDiasInu = edita(acumulacion, "edDiasInu");
    edPorcPIni = edita(acumulacion, "edPorcPIni");
    // This button and optNiveles have the same parent and so exclude each other. captura()
    // therefore reads just this one: unmarked means that the transactional levels apply.
    optUnPorc = opcion(acumulacion, "optUnPorc",
                       QStringLiteral("Enviar Alerta si se Opera por un Porcentaje igual o mayor a un"));
    edPorcPromClte = edita(acumulacion, "edPorcPromClte");
    optNiveles = opcion(acumulacion, "optNiveles",
                        QStringLiteral("Enviar Alerta si se Opera por un Porcentaje igual o mayor al establecido en "
                                       "el Nivel Transaccional"));
    fa->addRow(chkOpsInuMes);
    fa->addRow(lbDiasInu, edDiasInu);
    fa->addRow(
        etiqueta(acumulacion, "lbPorcPIni", QStringLiteral("Porcentaje de variación para comparar el Perfil Inicial:")),
        edPorcPIni);
    fa->addRow(optUnPorc, edPorcPromClte);
    fa->addRow(optNiveles);
    grdNiveles = rejilla(acumulacion, "grdNiveles");
    fa->addRow(grdNiveles);
    // A second group box, and not only for its looks: the initial profile's two options have it as
    // their parent, which keeps them independent of the percentage options above.
    auto *perfil = new QGroupBox(tsInusuales);
    perfil->setObjectName(QStringLiteral("gbPerfilIni"));
    auto *vp = new QVBoxLayout(perfil);
    chkCreaPInicial =
        casilla(perfil, "chkCreaPInicial", QStringLiteral("Crear Perfil Transaccional Inicial en automatico"));
    // Created without text because its caption quotes the LimConsInu limit, which cargaValores
    // fills in once it has been read.
    optPerIniIdent = opcion(perfil, "optPerIniIdent", {});
    optPerIniITodas =
        opcion(perfil, "optPerIniITodas", QStringLiteral("Considerar todas las operaciones sin importar el monto"));
    vp->addWidget(chkCreaPInicial);
    vp->addWidget(optPerIniIdent);
    vp->addWidget(optPerIniITodas);
    v->addWidget(acumulacion);
    v->addWidget(perfil);
    // clicked, unlike toggled, is emitted for the user's action and not by setChecked. Loading the
    // values can thus mark the boxes without running these handlers, one of which moves the focus.
    connect(chkOpsInuMes, &QCheckBox::clicked, this, &TfrmParamPLD::chkOpsInuMesClick);
    connect(chkCreaPInicial, &QCheckBox::clicked, this, &TfrmParamPLD::chkCreaPInicialClick);
    pcParametros->addTab(tsInusuales, QStringLiteral("Inusuales y Perfil"));
}

void TfrmParamPLD::creaListas()
{
    tsListas = new QWidget;
    tsListas->setObjectName(QStringLiteral("tsListas"));
    auto *f = new QFormLayout(tsListas);
    chkBuscarKorvelDb = casilla(tsListas, "chkBuscarKorvelDb",
                                QStringLiteral("Utilizar la Base de Datos de KorvelDB® para validar a los Usuarios"));
    chkBuscarQeQ = casilla(tsListas, "chkBuscarQeQ",
                           QStringLiteral("Utilizar la Base de Datos de Quién es Quién® para validar a los Usuarios"));
    lbUserQeQ = etiqueta(tsListas, "lbUserQeQ", QStringLiteral("Usuario asignado por QeQ:"));
    lbCveQeQ = etiqueta(tsListas, "lbCveQeQ", QStringLiteral("Clave asignada por QeQ:"));
    edUserQeQ = edita(tsListas, "edUserQeQ");
    edCveQeQ = edita(tsListas, "edCveQeQ");
    // Shown as "*" whatever the style's own mask character is.
    edCveQeQ->setEchoMode(QLineEdit::Password);
    edCveQeQ->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    chkBuscarSAT = casilla(tsListas, "chkBuscarSAT",
                           QStringLiteral("Utilizar la Base de Datos SAT (Contribuyentes con Operaciones presuntamente "
                                          "inexistentes)"));
    f->addRow(chkBuscarKorvelDb);
    f->addRow(chkBuscarQeQ);
    f->addRow(lbUserQeQ, edUserQeQ);
    f->addRow(lbCveQeQ, edCveQeQ);
    f->addRow(chkBuscarSAT);
    connect(chkBuscarQeQ, &QCheckBox::clicked, this, &TfrmParamPLD::chkBuscarQeQClick);
    pcParametros->addTab(tsListas, QStringLiteral("Listas"));
}

void TfrmParamPLD::creaMatriz()
{
    tsMatriz = new QWidget;
    tsMatriz->setObjectName(QStringLiteral("tsMatriz"));
    auto *v = new QVBoxLayout(tsMatriz);
    auto *f = new QFormLayout;
    // A caption goes above its field only when the two do not fit side by side.
    f->setRowWrapPolicy(QFormLayout::WrapLongRows);
    edPuntRsRef = edita(tsMatriz, "edPuntRsRef");
    f->addRow(etiqueta(tsMatriz, "lbPuntRsRef",
                       QStringLiteral("Mostrar una Alerta cuando un Usuario obtenga una Puntuación Promedio Mayor a: "
                                      "(La suma de los Puntos se divide entre 4)")),
              edPuntRsRef);
    v->addLayout(f);
    grdMatriz = rejilla(tsMatriz, "grdMatriz");
    v->addWidget(grdMatriz, 1);
    auto *valor = new QFormLayout;
    edCodigo = edita(tsMatriz, "edCodigo");
    btGrabarValorRiesgo = apoyo::boton(tsMatriz, QStringLiteral("&Grabar"), QStringLiteral("btGrabarValorRiesgo"));
    auto *fila = new QHBoxLayout;
    fila->addWidget(edCodigo);
    fila->addWidget(btGrabarValorRiesgo);
    valor->addRow(etiqueta(tsMatriz, "lbCodigo", QStringLiteral("Valor de Riesgo: (Para el registro seleccionado)")),
                  fila);
    v->addLayout(valor);
    btAddMValor =
        apoyo::boton(tsMatriz, QStringLiteral("Agregar una Plaza a la Matriz"), QStringLiteral("btAddMValor"));
    btBorrar = apoyo::boton(tsMatriz, QStringLiteral("Borrar la Plaza de la Matriz"), QStringLiteral("btBorrar"));
    v->addLayout(apoyo::filaBotones({btAddMValor, btBorrar}));
    // These three act on the database at once. They do not wait for the accept button, and closing
    // the window does not undo them.
    connect(btGrabarValorRiesgo, &QPushButton::clicked, this, &TfrmParamPLD::btGrabarValorRiesgoClick);
    connect(btAddMValor, &QPushButton::clicked, this, &TfrmParamPLD::btAddMValorClick);
    connect(btBorrar, &QPushButton::clicked, this, &TfrmParamPLD::btBorrarClick);
    pcParametros->addTab(tsMatriz, QStringLiteral("Matriz de Riesgo"));
}

void TfrmParamPLD::creaRecordatorios()
{
    tsRecordatorios = new QWidget;
    tsRecordatorios->setObjectName(QStringLiteral("tsRecordatorios"));
    auto *f = new QFormLayout(tsRecordatorios);
    // This box governs the three periods created below it, and chkRecorExpedientes the two about
    // files. Each handler shows or hides its own fields together with their captions.
    chkRecorOp = casilla(tsRecordatorios, "chkRecorOp", QStringLiteral("Lanzar recordatorios de Alertas de Sistema"));
    lbPInu = etiqueta(tsRecordatorios, "lbPInu",
                      QStringLiteral("Periodo para dictaminar una posible Operación Inusual (días Naturales)"));
    lbRInu =
        etiqueta(tsRecordatorios, "lbRInu",
                 QStringLiteral("Periodo para generar el reporte de Operación Inusual dictaminada (días hábiles)"));
    lbRPreoc = etiqueta(tsRecordatorios, "lbRPreoc",
                        QStringLiteral("Periodo para generar el reporte de Operación Interna Preocupante dictaminada "
                                       "(días hábiles)"));
    chkRecorExpedientes =
        casilla(tsRecordatorios, "chkRecorExpedientes", QStringLiteral("Lanzar recordatorios de Expedientes"));
    lbRecorDocExp = etiqueta(tsRecordatorios, "lbRecorDocExp",
                             QStringLiteral("Periodo para Actualizar documentos de Expedientes (díasNaturales)"));
    lbRecorIdent = etiqueta(tsRecordatorios, "lbRecorIdent",
                            QStringLiteral("Periodo para Actualizar Identificaciones (díasNaturales)"));
    edPInu = edita(tsRecordatorios, "edPInu");
    edRInu = edita(tsRecordatorios, "edRInu");
    edRPreoc = edita(tsRecordatorios, "edRPreoc");
    edRecorDocExp = edita(tsRecordatorios, "edRecorDocExp");
    edRecorIdent = edita(tsRecordatorios, "edRecorIdent");
    f->addRow(chkRecorOp);
    f->addRow(lbPInu, edPInu);
    f->addRow(lbRInu, edRInu);
    f->addRow(lbRPreoc, edRPreoc);
    f->addRow(chkRecorExpedientes);
    f->addRow(lbRecorDocExp, edRecorDocExp);
    f->addRow(lbRecorIdent, edRecorIdent);
    connect(chkRecorOp, &QCheckBox::clicked, this, &TfrmParamPLD::chkRecorOpClick);
    connect(chkRecorExpedientes, &QCheckBox::clicked, this, &TfrmParamPLD::chkRecorExpedientesClick);
    pcParametros->addTab(tsRecordatorios, QStringLiteral("Recordatorios"));
}

void TfrmParamPLD::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window can be shown more than once. Loading again would overwrite what the user has typed,
    // so FormShow runs on the first show only.
    if (m_mostrado)
        return;
    m_mostrado = true;
    FormShow();
}

void TfrmParamPLD::FormShow()
{
    TdmMain &dm = *dmMain();
    if (ParametrosPLD::RechazaNivel(dm)) {
        // Closing is put off to the next turn of the event loop because this code runs inside the
        // show event. RechazaNivel has already shown the message, and nothing is loaded for a user
        // who may not see it.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    pcParametros->setCurrentWidget(tsLimites);
    // Separate from the grids below, each with its own error handling, so a grid that cannot be
    // opened still leaves the settings usable.
    cargaValores();
    try {
        m_niveles = ParametrosPLD::AbreNivelesAlerta(dm);
        // The model holds a reference to the dataset, so m_niveles has to live at least as long as
        // the model.
        m_modeloNiveles = std::make_unique<db::DatasetModel>(*m_niveles);
        // Two lists matched by position, the dataset's fields and then their headings. The two Txt
        // columns are the texts that AbreNivelesAlerta calculates.
        m_modeloNiveles->setColumns(
            {QStringLiteral("Nivel"), QStringLiteral("TxtPorcentaje"), QStringLiteral("TxtMonto")},
            {QStringLiteral("Nivel"), QStringLiteral("Porcentaje de Variación Base"),
             QStringLiteral("Monto Acumulado en el Mes")});
        grdNiveles->setModel(m_modeloNiveles.get());
        grdNiveles->verticalHeader()->hide();
        grdNiveles->setColumnWidth(0, 50);
        grdNiveles->setColumnWidth(1, 330);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tNivelAlertaOps"));
    }
    abreMatriz();
    // Comes last, with the limits page already in front, so typing starts in its first field.
    edLimIdent->setFocus();
}

void TfrmParamPLD::cargaValores()
{
    TdmMain &dm = *dmMain();
    // Starts with every limit at 0, which is also what LeeLimites returns when there is no dollar
    // row: the five fields then show "0.00".
    ParametrosPLD::Limites l;
    try {
        l = ParametrosPLD::LeeLimites(dm);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tDivisas"));
    }
    edLimIdent->setText(numero(l.LimMinimo));
    edAlertaIdent->setText(numero(l.LimAleCpyIdent));
    edConsInu->setText(numero(l.LimConsInu));
    edLimRelInu->setText(numero(l.LimRelevant));
    edLimMax->setText(numero(l.LimMaximo));

    const Preferencias &p = dm.Pref;
    chkPedAut->setChecked(p.PedirAutoriz == 1);
    chkRepDocto->setChecked(p.ReportarDocto == 1);
    // The two bits that Valida packs: 1 marks the identification sheet and 2 the receipts. A
    // stored 2 marks only chkDeclara, a 3 marks both.
    chkDecEnCed->setChecked(p.AddDeclaraCV & 1);
    chkDeclara->setChecked(p.AddDeclaraCV & 2);
    chkEnvCodAut->setChecked(p.EnvCodAut == 1);
    chkDllsXValor->setChecked(p.LimDllsVal);
    chkNoBloqs->setChecked(p.PermBloqs == 1);
    chkPermOpsBlq->setChecked(p.PermOpsBloqs == 1);
    mtxtDeclara->setPlainText(p.TxtDeclara);

    // The click handler is not called for this box because it would move the focus to the days
    // field while the window is still loading. The enabled state is set by hand just below
    // instead.
    chkOpsInuMes->setChecked(p.OpsInuMes == 1);
    edDiasInu->setText(texto(p.DiasOpsInu));
    // The days can be typed when detection is not by calendar month and the user is of level 0;
    // otherwise the field and its caption are disabled.
    const bool dias = p.OpsInuMes != 1 && dm.NivelEmpActual == 0;
    edDiasInu->setEnabled(dias);
    lbDiasInu->setEnabled(dias);
    edPorcPIni->setText(texto(p.PorcPIni));
    edPorcPromClte->setText(texto(p.PorcPromClte));
    (p.NivelUnPorc == 1 ? optUnPorc : optNiveles)->setChecked(true);
    chkCreaPInicial->setChecked(p.CreaPerfilIni == 1);
    // Quotes the limit as it was read. Typing another amount on the limits page does not change
    // this caption until the values are loaded again.
    optPerIniIdent->setText(QStringLiteral("Considerar Operaciones iguales o superiores a ") + numero(l.LimConsInu) +
                            QStringLiteral(" Dólares Americanos o su equivalente"));
    optPerIniIdent->setEnabled(p.CreaPerfilIni == 1);
    optPerIniITodas->setEnabled(p.CreaPerfilIni == 1);
    // Clears the pair first because plain setChecked(false) does not empty an exclusive group.
    // When no initial profile is created, neither option stays marked.
    limpia(optPerIniIdent, optPerIniITodas);
    if (p.CreaPerfilIni == 1)
        (p.PedirPerfilIni == 1 ? optPerIniIdent : optPerIniITodas)->setChecked(true);

    chkBuscarKorvelDb->setChecked(p.UseKorvelDB == 1);
    chkBuscarQeQ->setChecked(p.UseQeQDB == 1);
    chkBuscarSAT->setChecked(p.UseSATdb == 1);
    // The stored account is shown only when the search is active; otherwise both fields start
    // blank and HabilitaQeQ disables them.
    edUserQeQ->setText(p.UseQeQDB == 1 ? p.UsrQeQ : QString());
    edCveQeQ->setText(p.UseQeQDB == 1 ? p.PassQeQ : QString());
    HabilitaQeQ(p.UseQeQDB == 1);

    edPuntRsRef->setText(texto(p.PuntRsRef));
    chkRecorOp->setChecked(p.AvisAlert == 1);
    edPInu->setText(texto(p.DiaPInu));
    edRInu->setText(texto(p.DiaRInu));
    edRPreoc->setText(texto(p.DiaRPre));
    chkRecorExpedientes->setChecked(p.AvisExpe == 1);
    edRecorDocExp->setText(texto(p.VencExp));
    edRecorIdent->setText(texto(p.VencIdent));
    // Called by hand because setChecked does not emit clicked. Without these two calls the periods
    // of a group that is off would stay in view.
    chkRecorOpClick();
    chkRecorExpedientesClick();
}

void TfrmParamPLD::abreMatriz()
{
    TdmMain &dm = *dmMain();
    // Read before the model is taken away, since the view's current index is lost with it.
    const int fila = grdMatriz->currentIndex().isValid() ? grdMatriz->currentIndex().row() : 0;
    try {
        // The order matters: the view lets go of the model, then the model is destroyed, and only
        // then is the dataset it refers to replaced. In another order the view or the model would
        // be left pointing at a destroyed object.
        grdMatriz->setModel(nullptr);
        m_modeloMatriz.reset();
        m_matriz = ParametrosPLD::AbreMatriz(dm);
        m_modeloMatriz = std::make_unique<db::DatasetModel>(*m_matriz);
        m_modeloMatriz->setColumns({QStringLiteral("TxtTipo"), QStringLiteral("LimONivInf"),
                                    QStringLiteral("LimONivSup"), QStringLiteral("TxtCiudad"), QStringLiteral("Estado"),
                                    QStringLiteral("InstMonet"), QStringLiteral("ValorRiesgo")},
                                   {QStringLiteral("Tipo"), QStringLiteral("LimONivInf"), QStringLiteral("LimONivSup"),
                                    QStringLiteral("Ciudad"), QStringLiteral("Estado"), QStringLiteral("InstMonet"),
                                    QStringLiteral("ValorRiesgo")});
        grdMatriz->setModel(m_modeloMatriz.get());
        grdMatriz->verticalHeader()->hide();
        grdMatriz->setColumnWidth(0, 160);
        // setModel gives the view a new selection model, so the connection has to be made again on
        // every reload.
        connect(grdMatriz->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &i) {
                    // The view's current row and the dataset's current record are separate things.
                    // The fields are refreshed only once the dataset has moved to the row, as they
                    // read from the dataset.
                    if (m_modeloMatriz && i.isValid() && m_modeloMatriz->positionDataset(i.row()))
                        tMatrizRiesgoAfterScroll();
                });
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kMatriz);
        return;
    }
    // Returns to the row that was current, or to the last one if the grid got shorter. After
    // deleting row 7 of rows 0 to 7, seven rows remain and min(7, 6) gives 6. An empty grid gives
    // 0, which IrAMatriz handles.
    IrAMatriz(qMin(fila, qMax(0, m_modeloMatriz->rowCount() - 1)));
}

void TfrmParamPLD::IrAMatriz(int fila)
{
    // With no rows there is no record to read: the delete button is disabled and the score emptied
    // instead of keeping those of a row that is gone.
    if (!m_modeloMatriz || m_modeloMatriz->rowCount() == 0) {
        btBorrar->setEnabled(false);
        edCodigo->clear();
        return;
    }
    grdMatriz->setCurrentIndex(m_modeloMatriz->index(fila, 0));
    // Positions the dataset directly as well, because no signal comes when the requested row is
    // already the current one. If the signal did come, the fields are merely filled twice with the
    // same values.
    if (m_modeloMatriz->positionDataset(fila))
        tMatrizRiesgoAfterScroll();
}

void TfrmParamPLD::tMatrizRiesgoAfterScroll()
{
    const QString tipo = m_matriz->text(QStringLiteral("TipoVal"));
    // Only city and state rows can be removed. For the other types the score can be changed but
    // the row stays, so the button is disabled.
    btBorrar->setEnabled(tipo == QLatin1String("C") || tipo == QLatin1String("E"));
    edCodigo->setText(QString::number(m_matriz->integer(QStringLiteral("ValorRiesgo"))));
}

void TfrmParamPLD::chkOpsInuMesClick()
{
    // The box on means detection by calendar month, where the days play no part: the field and its
    // caption disappear, and Valida ignores their text.
    const bool mes = chkOpsInuMes->isChecked();
    edDiasInu->setVisible(!mes);
    lbDiasInu->setVisible(!mes);
    edDiasInu->setEnabled(!mes);
    lbDiasInu->setEnabled(!mes);
    // Must follow the calls above, because a disabled widget does not accept the focus.
    if (!mes)
        edDiasInu->setFocus();
}

void TfrmParamPLD::chkCreaPInicialClick()
{
    const bool crea = chkCreaPInicial->isChecked();
    optPerIniIdent->setEnabled(crea);
    optPerIniITodas->setEnabled(crea);
    // Turning the profile on marks the option with the minimum amount as the starting choice.
    // Turning it off leaves both unmarked, which captura() reads as perIniIdent false.
    if (crea)
        optPerIniIdent->setChecked(true);
    else
        limpia(optPerIniIdent, optPerIniITodas);
}

void TfrmParamPLD::chkBuscarQeQClick()
{
    HabilitaQeQ(chkBuscarQeQ->isChecked());
}

void TfrmParamPLD::HabilitaQeQ(bool habilita)
{
    // Changes only whether the account can be typed. The text stays in the fields, so unmarking
    // and marking the box again loses nothing.
    for (QWidget *w : {static_cast<QWidget *>(edUserQeQ), static_cast<QWidget *>(edCveQeQ),
                       static_cast<QWidget *>(lbUserQeQ), static_cast<QWidget *>(lbCveQeQ)})
        w->setEnabled(habilita);
}

void TfrmParamPLD::chkRecorOpClick()
{
    // Serves both the user's click and cargaValores. Hiding does not erase: the text comes back
    // with the box, but while the box is off Valida stores its defaults. The Enter key also passes
    // over the hidden fields.
    const bool activo = chkRecorOp->isChecked();
    for (QWidget *w : {edPInu, edRInu, edRPreoc})
        w->setVisible(activo);
    for (QWidget *w : {lbPInu, lbRInu, lbRPreoc}) {
        w->setVisible(activo);
        w->setEnabled(activo);
    }
}

void TfrmParamPLD::chkRecorExpedientesClick()
{
    // The same rule as for the alerts, applied to the two periods of the customers' files.
    const bool activo = chkRecorExpedientes->isChecked();
    for (QWidget *w : {edRecorDocExp, edRecorIdent})
        w->setVisible(activo);
    for (QWidget *w : {lbRecorDocExp, lbRecorIdent}) {
        w->setVisible(activo);
        w->setEnabled(activo);
    }
}

ParametrosPLD::Captura TfrmParamPLD::captura() const
{
    // Copies the controls as they are, with no conversion or check, so that Valida is the one
    // place that judges them and can name the field at fault.
    ParametrosPLD::Captura c;
    c.limIdent = edLimIdent->text();
    c.alertaIdent = edAlertaIdent->text();
    c.consInu = edConsInu->text();
    c.limRelInu = edLimRelInu->text();
    c.limMax = edLimMax->text();
    c.pedAut = chkPedAut->isChecked();
    c.repDocto = chkRepDocto->isChecked();
    c.decEnCed = chkDecEnCed->isChecked();
    c.declara = chkDeclara->isChecked();
    c.envCodAut = chkEnvCodAut->isChecked();
    // Read although these three boxes are never shown. Leaving them out would save the defaults of
    // Captura in place of the values that were loaded.
    c.dllsXValor = chkDllsXValor->isChecked();
    c.noBloqs = chkNoBloqs->isChecked();
    c.permOpsBlq = chkPermOpsBlq->isChecked();
    // The memo's lines joined without separators.
    c.txtDeclara = mtxtDeclara->toPlainText().split(u'\n').join(QString());
    c.opsInuMes = chkOpsInuMes->isChecked();
    c.diasInu = edDiasInu->text();
    c.porcPIni = edPorcPIni->text();
    c.unPorc = optUnPorc->isChecked();
    c.porcPromClte = edPorcPromClte->text();
    c.creaPerfilIni = chkCreaPInicial->isChecked();
    // False both when the other option is marked and when neither is; Valida tells these cases
    // apart by creaPerfilIni.
    c.perIniIdent = optPerIniIdent->isChecked();
    c.buscarKorvel = chkBuscarKorvelDb->isChecked();
    c.buscarQeQ = chkBuscarQeQ->isChecked();
    c.buscarSAT = chkBuscarSAT->isChecked();
    c.usrQeQ = edUserQeQ->text();
    c.cveQeQ = edCveQeQ->text();
    c.puntRsRef = edPuntRsRef->text();
    c.recorOp = chkRecorOp->isChecked();
    c.pInu = edPInu->text();
    c.rInu = edRInu->text();
    c.rPreoc = edRPreoc->text();
    c.recorExpedientes = chkRecorExpedientes->isChecked();
    c.recorDocExp = edRecorDocExp->text();
    c.recorIdent = edRecorIdent->text();
    return c;
}

bool TfrmParamPLD::btAceptaClick()
{
    TdmMain &dm = *dmMain();
    // The preferences in force go along because the result is built on a copy of them and because
    // they say how strictly the web service's account is checked.
    const auto r = ParametrosPLD::Valida(captura(), dm.Pref);
    if (const auto *rechazo = std::get_if<ParametrosPLD::Rechazo>(&r)) {
        apoyo::advierte(rechazo->texto);
        // The page comes to the front before the field gets the focus, so the user sees where the
        // cursor went. Pagina's values are the tab indexes; a percentage refused on
        // Pagina::Inusuales opens tab 2.
        pcParametros->setCurrentIndex(int(rechazo->pagina));
        if (auto *campo = findChild<QWidget *>(rechazo->campo))
            campo->setFocus();
        return false;
    }
    // Graba shows its own error, so a false result needs no further message. The window stays open
    // with everything that was typed.
    if (!ParametrosPLD::Graba(dm, std::get<ParametrosPLD::Aceptado>(r)))
        return false;
    btCerrar->setFocus();
    return true;
}

void TfrmParamPLD::btCerrarClick()
{
    close();
}

void TfrmParamPLD::btGrabarValorRiesgoClick()
{
    TdmMain &dm = *dmMain();
    if (!m_matriz || m_matriz->eof() || m_modeloMatriz->rowCount() == 0)
        return;
    int valor = 0;
    // On a refusal `valor` keeps its 0 and is not used, since this branch returns before the
    // write.
    if (const auto rechazo = ParametrosPLD::RechazoPuntuacion(edCodigo->text(), valor)) {
        apoyo::advierte(*rechazo);
        // Reading the grid again puts the stored score back in place of the refused text. The
        // focus is set afterwards so the user can type another.
        abreMatriz();
        edCodigo->setFocus();
        return;
    }
    try {
        // The row is identified by the dataset's current record, which the selection handler keeps
        // in step with the row marked in the grid.
        ParametrosPLD::GrabaValorRiesgo(dm, int(m_matriz->integer(QStringLiteral("Numero"))), valor);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kMatriz);
    }
    // Runs after a failure too, so the grid and the field show what the table really holds and not
    // what was typed.
    abreMatriz();
}

void TfrmParamPLD::btBorrarClick()
{
    TdmMain &dm = *dmMain();
    if (!m_matriz || m_modeloMatriz->rowCount() == 0)
        return;
    // The button is enabled for city and state rows only, so a row that is not "C" is a state.
    const bool ciudad = m_matriz->text(QStringLiteral("TipoVal")) == QLatin1String("C");
    // A city's name comes from the calculated column, so the row without a key is asked about as
    // "Viene de Otra Ciudad" and not with a blank name.
    const QString nombre = m_matriz->text(ciudad ? QStringLiteral("TxtCiudad") : QStringLiteral("Estado"));
    const QString pregunta = (ciudad ? QStringLiteral("¿Está seguro de querer BORRAR la Ciudad")
                                     : QStringLiteral("¿Está seguro de querer BORRAR el Estado")) +
                             u'\r' + nombre + u'?';
    if (!DialogService::actual().confirma(pregunta))
        return;
    try {
        ParametrosPLD::BorraPlaza(dm, int(m_matriz->integer(QStringLiteral("Numero"))));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kMatriz);
    }
    // Reloads and goes back to the same position, which now holds the row that followed the
    // deleted one, or to the new last row.
    abreMatriz();
}

void TfrmParamPLD::btAddMValorClick()
{
    {
        // The inner block destroys the dialog, and with it the dataset of cities it holds, before
        // the matrix is read again. The reload happens whether a place was added or the dialog was
        // cancelled.
        TfrmAddValMat agrega(this);
        agrega.exec();
    }
    abreMatriz();
}

QList<QWidget *> TfrmParamPLD::ordenEnter() const
{
    // The sequence Enter follows across the pages, from the first limit to the accept button.
    // Controls that have the filter but are not listed, such as optNiveles or edCodigo, let
    // eventFilter hand Enter to the base class.
    return {edLimIdent,   edAlertaIdent,       edConsInu,      edLimRelInu,     edLimMax,       chkPedAut,
            chkRepDocto,  chkDecEnCed,         chkDeclara,     chkEnvCodAut,    chkOpsInuMes,   edDiasInu,
            edPorcPIni,   optUnPorc,           edPorcPromClte, chkCreaPInicial, optPerIniIdent, chkBuscarKorvelDb,
            chkBuscarQeQ, chkBuscarSAT,        edPuntRsRef,    chkRecorOp,      edPInu,         edRInu,
            edRPreoc,     chkRecorExpedientes, edRecorDocExp,  edRecorIdent,    btAcepta};
}

bool TfrmParamPLD::eventFilter(QObject *objeto, QEvent *evento)
{
    // Every other event goes on untouched. The test also makes the cast to QKeyEvent below valid.
    if (!apoyo::esEnter(evento))
        return QWidget::eventFilter(objeto, evento);
    auto *w = static_cast<QWidget *>(objeto);
    // Shift reverses the direction on the lists' page only; the fixed order used for the other
    // pages runs forward.
    const bool atras = static_cast<QKeyEvent *>(evento)->modifiers() & Qt::ShiftModifier;
    if (tsListas->isAncestorOf(w)) {
        // The lists' page walks its controls in the tab order.
        focusNextPrevChild(!atras);
        return true;
    }
    const QList<QWidget *> orden = ordenEnter();
    int i = orden.indexOf(w);
    // A control outside the sequence has no next one, so Enter keeps its usual effect there.
    if (i < 0)
        return QWidget::eventFilter(objeto, evento);
    // The next control that can take the focus, opening its page; hidden ones count as such
    // only while their page is not the current one.
    while (++i < orden.size()) {
        QWidget *siguiente = orden[i];
        // isHidden() is used because isVisible() is false for everything on a page that is not in
        // front, and the search could then never leave the current page. With the alerts box off,
        // Enter on chkRecorOp skips its three hidden periods and stops at chkRecorExpedientes.
        if (!siguiente->isEnabled() || siguiente->isHidden())
            continue;
        // Brings forward the page that contains the control before giving it the focus: Enter on
        // edLimMax opens the second page and lands on chkPedAut. The accept button lies on no
        // page, so the current one stays.
        for (QWidget *pagina : {tsLimites, tsParametros, tsInusuales, tsListas, tsMatriz, tsRecordatorios})
            if (pagina->isAncestorOf(siguiente))
                pcParametros->setCurrentWidget(pagina);
        siguiente->setFocus();
        break;
    }
    // The key is used up even when no further control can take the focus.
    return true;
}

// ---- TfrmAddValMat --------------------------------------------------------------------

TfrmAddValMat::TfrmAddValMat(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddValMat"));
    setWindowTitle(QStringLiteral("Agregar Plazas a la Matriz de Riesgo"));
    // The two options share the dialog as parent and so exclude each other. The digit after the
    // ampersand is the keyboard shortcut.
    optCiudad = opcion(this, "optCiudad", QStringLiteral("&1 Ciudad:"));
    optEstado = opcion(this, "optEstado", QStringLiteral("&2 Estado:"));
    // Both lists take the same place in the layout, and the options' handlers keep exactly one of
    // them visible.
    lstCiudades = rejilla(this, "lstCiudades");
    lstCiudades->horizontalHeader()->hide();
    lstEstados = new QListWidget(this);
    lstEstados->setObjectName(QStringLiteral("lstEstados"));
    lbDetalle = etiqueta(this, "lbDetalle", {});
    edValor = edita(this, "edValor");
    btAgregar = apoyo::boton(this, QStringLiteral("Agregar"), QStringLiteral("btAgregar"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    auto *v = new QVBoxLayout(this);
    auto *opciones = new QHBoxLayout;
    opciones->addWidget(optCiudad);
    opciones->addWidget(optEstado);
    v->addLayout(opciones);
    v->addWidget(lstCiudades, 1);
    v->addWidget(lstEstados, 1);
    v->addWidget(lbDetalle);
    auto *f = new QFormLayout;
    f->addRow(QStringLiteral("Valor de Puntuación:"), edValor);
    v->addLayout(f);
    v->addLayout(apoyo::filaBotones({btAgregar, btCancelar}));
    connect(optCiudad, &QRadioButton::clicked, this, &TfrmAddValMat::optCiudadClick);
    connect(optEstado, &QRadioButton::clicked, this, &TfrmAddValMat::optEstadoClick);
    connect(btAgregar, &QPushButton::clicked, this, &TfrmAddValMat::btAgregarClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmAddValMat::btCancelarClick);
    connect(lstEstados, &QListWidget::currentRowChanged, this, &TfrmAddValMat::muestraDetalle);

    TdmMain &dm = *dmMain();
    try {
        // The dataset belongs to the dialog because the model created next refers to it for as
        // long as the list is shown.
        m_ciudades = ParametrosPLD::AbreCiudadesMatriz(dm);
        m_modeloCiudades = std::make_unique<db::DatasetModel>(*m_ciudades);
        m_modeloCiudades->setColumns({QStringLiteral("TxtCiudad")});
        lstCiudades->setModel(m_modeloCiudades.get());
        // Has to follow setModel, which is what creates the selection model. The first row is
        // chosen after this, so its state and country appear without any click.
        connect(lstCiudades->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &TfrmAddValMat::muestraDetalle);
        if (m_modeloCiudades->rowCount() > 0)
            lstCiudades->setCurrentIndex(m_modeloCiudades->index(0, 0));
        m_estados = ParametrosPLD::EstadosMatriz(dm);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tCiudad"));
    }
    // Rows are added in the order of m_estados, with none skipped, so a row number is also an
    // index into that list. muestraDetalle and btAgregarClick rely on it: sorting or filtering the
    // widget alone would add the wrong state.
    for (const ParametrosPLD::Estado &e : std::as_const(m_estados))
        lstEstados->addItem(u'(' + e.clave + QStringLiteral(") ") + e.estado);
    if (lstEstados->count() > 0)
        lstEstados->setCurrentRow(0);
    optCiudad->setChecked(true);
    // Called by hand because setChecked does not emit clicked; without it both lists would be
    // visible at the start.
    optCiudadClick();
    resize(480, 420);
    geometria::alMostrarse(this, parent);
}

TfrmAddValMat::~TfrmAddValMat() = default;

void TfrmAddValMat::optCiudadClick()
{
    // Each list keeps its own current row while hidden, so switching back and forth loses no
    // choice. The detail line is redone because it describes the list in view.
    lstCiudades->setVisible(true);
    lstEstados->setVisible(false);
    muestraDetalle();
}

void TfrmAddValMat::optEstadoClick()
{
    lstCiudades->setVisible(false);
    lstEstados->setVisible(true);
    muestraDetalle();
}

void TfrmAddValMat::muestraDetalle()
{
    // One slot for the options and both lists. It looks at the marked option and not at the
    // sender, so a change in the hidden list does not alter what is shown.
    if (optEstado->isChecked()) {
        const int i = lstEstados->currentRow();
        // currentRow() is -1 when nothing is selected, which leaves the line empty. A state shows
        // its country; a city shows its state and country, separated by a comma.
        lbDetalle->setText(i >= 0 && i < m_estados.size() ? m_estados[i].pais : QString());
        return;
    }
    const QModelIndex i = lstCiudades->currentIndex();
    // The dataset has to be moved to the chosen row before its fields are read; otherwise the
    // detail would describe whichever city it was last on.
    if (m_modeloCiudades && i.isValid() && m_modeloCiudades->positionDataset(i.row()))
        lbDetalle->setText(m_ciudades->text(QStringLiteral("Estado")) + QStringLiteral(", ") +
                           m_ciudades->text(QStringLiteral("Pais")));
    else
        lbDetalle->clear();
}

void TfrmAddValMat::btAgregarClick()
{
    TdmMain &dm = *dmMain();
    int valor = 0;
    // The score is checked before the place is looked up. A refused one leaves the dialog open
    // with the place still chosen and the cursor on the field.
    if (const auto rechazo = ParametrosPLD::RechazoPuntuacion(edValor->text(), valor)) {
        apoyo::advierte(*rechazo);
        edValor->setFocus();
        return;
    }
    QString tipo, clave;
    if (optEstado->isChecked()) {
        const int i = lstEstados->currentRow();
        // Covers an empty list or no selection: nothing is added and the dialog stays open.
        if (i < 0 || i >= m_estados.size())
            return;
        tipo = QStringLiteral("E");
        clave = m_estados[i].clave;
    } else {
        const QModelIndex i = lstCiudades->currentIndex();
        // Also moves the dataset to the chosen city, which the reading of ClaveCiudad below
        // depends on.
        if (!m_modeloCiudades || !i.isValid() || !m_modeloCiudades->positionDataset(i.row()))
            return;
        tipo = QStringLiteral("C");
        clave = m_ciudades->text(QStringLiteral("ClaveCiudad"));
    }
    try {
        // `agregado` takes the new row's number and is assigned only when the insert succeeds.
        agregado = ParametrosPLD::AgregaPlaza(dm, tipo, clave, valor);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kMatriz);
        // Leaves the dialog open after the error, so the user can try again or cancel; accept() is
        // reached only with the row stored.
        return;
    }
    accept();
}

void TfrmAddValMat::btCancelarClick()
{
    reject();
}
