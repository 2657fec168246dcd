/*
 * Shows the beneficial owners of a customer and lets the user change, for each, the five marks of
 * how control is held and the notes. FRegistro ties the steps together: cargaFila fills it from a
 * row, muestraRegistro puts it on screen, leeEntradas reads the screen back into it, validaCampos
 * hands it to the shared rules and modifica saves it. The five marks travel in a fixed order
 * through the captions, check boxes, labels and list columns, so a change of order has to be made
 * in all of them.
 */
#include "customers/detencont.h"

#include "core/db/dataset.h"
#include "customers/consultaclte.h"
#include "customers/datoscltevalida.h"
#include "customers/relacionespersona.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The relation kind of a beneficial owner.
constexpr int TipoPropReal = 3;

// The positions are used by number in valorCalculado: 0 is the name, 1 to 5 the marks, 6 and 7 the
// surnames. The surnames stand last, beyond the six headings of encabezadosLista, because they
// serve only to build the full name of column 0.
const QStringList CamposLista{QStringLiteral("Nombre"),          QStringLiteral("Control1"),
                              QStringLiteral("Control2"),        QStringLiteral("Control3"),
                              QStringLiteral("Control4"),        QStringLiteral("Control5"),
                              QStringLiteral("ApellidoPaterno"), QStringLiteral("ApellidoMaterno")};

struct Forma
{
    const char *primera;
    const char *texto;
};

// Entry i is the caption of box i + 1, so the first text belongs to Control1. The short words
// follow the same order as the list headings.
const Forma Formas[5] = {
    {"IMPONE", "Imponer, directa o indirectamente, decisiones en la asamblea general de accionistas o de socios o en "
               "el órgano de gobierno equivalente de una persona moral."},
    {"NOMBRA",
     "Nombrar o destituir a la mayoría de los consejeros, administradores o equivalentes de una persona moral."},
    {"TITULARIDAD", "Mantener la titularidad de derechos que permitan, directa o indirectamente, ejercer el voto "
                    "respecto de más del cincuenta por ciento del capital social de una persona moral."},
    {"DIRIGE", "Dirigir, directa o indirectamente, la administración, la estrategia o las principales políticas de "
               "una persona moral, incluyendo los factores."},
    {"PORCENTAJE", "Adicionalmente, se entenderá que ejerce Control aquella persona física que directa o "
                   "indirectamente, adquiera el 25% o más de la composición accionaria o del capital social, de una "
                   "persona moral."}};

} // namespace

TfrmDetenCont::TfrmDetenCont(QWidget *owner) : SubregistroRelacion(QStringLiteral("Propietarios Reales"), owner)
{
    setObjectName(QStringLiteral("frmDetenCont"));
    lbCliente->setText(QStringLiteral("Persona"));
    gbDatos->setTitle(QStringLiteral("Info. Propietario Real"));
    // Owners are neither added nor deleted from this window, only changed.
    btNueva->hide();
    btBorrar->hide();
    edNombre = new QLineEdit(gbDatos);
    edNombre->setObjectName(QStringLiteral("edNombre"));
    edNombre->setReadOnly(true);
    auto *forma = new QFormLayout;
    forma->addRow(QStringLiteral("Nombre:"), edNombre);
    layoutDatos()->addLayout(forma);

    auto *grupo = new QGroupBox(QStringLiteral("Forma de Detentar el Control"), gbDatos);
    auto *rejilla = new QGridLayout(grupo);
    // Addresses of the named members, so that one loop can create each box and also store it in
    // its own field.
    QCheckBox **casillas[5] = {&chkControl1, &chkControl2, &chkControl3, &chkControl4, &chkControl5};
    for (int i = 0; i < 5; ++i) {
        auto *c = new QCheckBox(grupo);
        c->setObjectName(QStringLiteral("chkControl%1").arg(i + 1));
        *casillas[i] = c;
        auto *texto =
            new QLabel(QString::fromUtf8(Formas[i].primera) + u'\n' + QString::fromUtf8(Formas[i].texto), grupo);
        texto->setObjectName(QStringLiteral("lbControl%1").arg(i + 1));
        texto->setWordWrap(true);
        // Keeps a height of at least three text lines for a caption that wraps, whose short word
        // already takes the first.
        texto->setMinimumHeight(texto->fontMetrics().lineSpacing() * 3);
        lbControl[size_t(i)] = texto;
        rejilla->addWidget(c, i, 0, Qt::AlignTop);
        rejilla->addWidget(texto, i, 1);
        rejilla->setColumnStretch(1, 1);
        // Sends the focus events of the box through eventFilter, which highlights its caption.
        c->installEventFilter(this);
        // The clicked signal comes from the user and not from setChecked, so muestraRegistro can
        // fill the boxes without reporting a change.
        connect(c, &QCheckBox::clicked, this, &TfrmSubregistro::CambioDato);
    }
    layoutDatos()->addWidget(grupo);
    txObs = new QPlainTextEdit(gbDatos);
    txObs->setObjectName(QStringLiteral("txObs"));
    txObs->setMaximumHeight(60);
    // Unlike clicked, this signal is also sent when the program sets the text, so muestraRegistro
    // reaches CambioDato through here.
    connect(txObs, &QPlainTextEdit::textChanged, this, &TfrmSubregistro::CambioDato);
    auto *obs = new QFormLayout;
    obs->addRow(QStringLiteral("Observaciones:"), txObs);
    layoutDatos()->addLayout(obs);
}

bool TfrmDetenCont::MuestraPropReales(int &idDetenCont, const QString &claveCliente, const QString &nombreCliente,
                                      QWidget *owner)
{
    TfrmDetenCont ventana(owner);
    return ventana.Muestra(idDetenCont, claveCliente, nombreCliente);
}

bool TfrmDetenCont::Muestra(int &idDetenCont, const QString &claveCliente, const QString &nombreCliente)
{
    // An id of zero or less is passed as an empty text, not as "0".
    Abre(idDetenCont > 0 ? QString::number(idDetenCont) : QString(), claveCliente, 0, nombreCliente);
    exec();
    // Read after the window closes, so the caller gets the id of the record last held there, which
    // is 0 if the record was emptied and none was loaded since.
    idDetenCont = FRegistro.Relacion.IdIdRelacion;
    return Cambio();
}

// Index i is Control i + 1, the order that the mark arrays and lbControl share.
std::array<QCheckBox *, 5> TfrmDetenCont::controles() const
{
    return {chkControl1, chkControl2, chkControl3, chkControl4, chkControl5};
}

bool TfrmDetenCont::abreLista(Consultas::ConsultaPtr &lista)
{
    return ConsultaClte::AbrePropietariosReales(lista, FClaveCliente);
}

QStringList TfrmDetenCont::camposLista() const
{
    return CamposLista;
}

QStringList TfrmDetenCont::encabezadosLista() const
{
    return {QStringLiteral("Nombre Completo o Razón Social"),
            QStringLiteral("Impone"),
            QStringLiteral("Nombra"),
            QStringLiteral("Titularidad"),
            QStringLiteral("Dirige"),
            QStringLiteral("Porcentaje")};
}

QVariant TfrmDetenCont::valorCalculado(const QAbstractItemModel *fuente, int fila, int columna) const
{
    // Takes the stored values of the source row: column 0 joins fields 0, 6 and 7 into the full
    // name, columns 1 to 5 turn a mark into its yes or no text, and other columns get an empty
    // QVariant.
    const auto campo = [&](int c) { return fuente->index(fila, c).data(Qt::EditRole); };
    if (columna == 0)
        return RelacionesPersona::NombComp(campo(0).toString(), campo(6).toString(), campo(7).toString());
    if (columna >= 1 && columna <= 5)
        return ReglasSubregistro::SiNo(campo(columna).toBool());
    return {};
}

int TfrmDetenCont::cuentaRegistros() const
{
    // The count takes a whole record as its argument; only the customer's key is filled in here.
    TRCR_PropReal p;
    p.Relacion.Cliente.ClaveCliente = FClaveCliente;
    return ConsultaClte::CuentaRelClientes(p);
}

void TfrmDetenCont::vaciaRegistro()
{
    // Wipes the whole record and then puts back what a row does not bring: the customer's key,
    // which ValidaPropietarioReal compares with the owner's, and the relation kind.
    FRegistro = {};
    FRegistro.Relacion.IdIdRelacion = 0;
    FRegistro.Relacion.Cliente.ClaveCliente = FClaveCliente;
    FRegistro.Relacion.IdRelTipo = TipoPropReal;
}

void TfrmDetenCont::cargaFila(db::Dataset &fila)
{
    // Starts from an emptied record so that nothing of the previous owner remains, and so that the
    // customer and the relation kind are set.
    vaciaRegistro();
    TRCR_Persona &duenio = FRegistro.Relacion.Relacionado;
    duenio.ClaveCliente = fila.text(QStringLiteral("ClaveClienteRel"));
    // The full name goes into Nombre and the separate surnames stay empty, which suits
    // muestraRegistro, since it shows Nombre alone. Do not take the parts of the name from this
    // record.
    duenio.Nombre =
        RelacionesPersona::NombComp(fila.text(QStringLiteral("Nombre")), fila.text(QStringLiteral("ApellidoPaterno")),
                                    fila.text(QStringLiteral("ApellidoMaterno")));
    // The owner's row id travels in the relation's id field, where Muestra picks it up for the
    // caller.
    FRegistro.Relacion.IdIdRelacion = int(fila.integer(QStringLiteral("IdDetenCont")));
    FRegistro.Control1 = fila.boolean(QStringLiteral("Control1"));
    FRegistro.Control2 = fila.boolean(QStringLiteral("Control2"));
    FRegistro.Control3 = fila.boolean(QStringLiteral("Control3"));
    FRegistro.Control4 = fila.boolean(QStringLiteral("Control4"));
    FRegistro.Control5 = fila.boolean(QStringLiteral("Control5"));
    FRegistro.Control = int(fila.integer(QStringLiteral("Control")));
    FRegistro.Observaciones = fila.text(QStringLiteral("Observaciones"));
}

void TfrmDetenCont::muestraRegistro()
{
    edNombre->setText(FRegistro.Relacion.Relacionado.Nombre);
    const bool marcas[5] = {FRegistro.Control1, FRegistro.Control2, FRegistro.Control3, FRegistro.Control4,
                            FRegistro.Control5};
    for (size_t i = 0; i < 5; ++i)
        controles()[i]->setChecked(marcas[i]);
    txObs->setPlainText(FRegistro.Observaciones);
}

void TfrmDetenCont::leeEntradas()
{
    bool *marcas[5] = {&FRegistro.Control1, &FRegistro.Control2, &FRegistro.Control3, &FRegistro.Control4,
                       &FRegistro.Control5};
    // Control is the number of marked boxes, counted afresh on each read: boxes 1 and 3 give 2.
    // Without this reset the count loaded from the row would be added to.
    FRegistro.Control = 0;
    for (size_t i = 0; i < 5; ++i) {
        *marcas[i] = controles()[i]->isChecked();
        FRegistro.Control += *marcas[i] ? 1 : 0;
    }
    // Trimmed and put in capitals only in the record; the text box keeps what was typed until the
    // record is shown again.
    FRegistro.Observaciones = txObs->toPlainText().trimmed().toUpper();
}

QList<QWidget *> TfrmDetenCont::entradas() const
{
    return {chkControl1, chkControl2, chkControl3, chkControl4, chkControl5, txObs};
}

QWidget *TfrmDetenCont::primeraEntrada() const
{
    return chkControl1;
}

// The owner's name is never edited here.
void TfrmDetenCont::aplicaModo()
{
    SubregistroRelacion::aplicaModo();
    // The name box is not among entradas(), so its look as a field that cannot be edited is set
    // here, after the base class has done its part.
    ponColorEntrada(edNombre, false);
}

bool TfrmDetenCont::validaCampos()
{
    // Must come before the rules, which read the shared copy and would otherwise judge the owner
    // of an earlier hand-over. FRegistro has to hold the values on screen by then, as leeEntradas
    // leaves them.
    DatosClteValida::PonPropReal(FRegistro);
    QString mensaje;
    if (!DatosClteValida::ValidaPropietarioReal(mensaje)) {
        advierte(mensaje);
        edNombre->clear();
        edNombre->setFocus();
        return false;
    }
    if (!DatosClteValida::ValidaFormaControl(mensaje)) {
        advierte(mensaje);
        chkControl1->setFocus();
        return false;
    }
    return true;
}

bool TfrmDetenCont::modifica()
{
    return ConsultaClte::ModificaDetenCont(FRegistro);
}

void TfrmDetenCont::btBuscarClick()
{
    if (edBuscar->text().isEmpty()) {
        edBuscar->setFocus();
        return;
    }
    // The search box only decides whether to search; the key looked for among the owners is
    // FValor.
    localiza(QStringLiteral("ClaveClienteRel"), FValor);
}

// Puts the caption of a check box in bold while the box has the focus and back to normal when it
// leaves, since the box itself has no text. The event always goes on to the base class, so the box
// still handles its own focus.
bool TfrmDetenCont::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut) {
        const auto casillas = controles();
        for (size_t i = 0; i < casillas.size(); ++i) {
            if (objeto == casillas[i]) {
                QFont letra = lbControl[i]->font();
                letra.setBold(evento->type() == QEvent::FocusIn);
                lbControl[i]->setFont(letra);
            }
        }
    }
    return SubregistroRelacion::eventFilter(objeto, evento);
}
