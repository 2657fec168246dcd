/*
 * Catalogue window for generic articles, built on CatalogoEmpenos, which supplies the record
 * handling while this class adds the article's type. The type is shown as seven check boxes but
 * stored in two columns, Kilataje and TipoProd. estadoCampos turns the stored purity into a ticked
 * box, and antesDeGrabar turns the ticked box of a new record back into the columns. The boxes can
 * be changed only during an insert. The arrays of purities, texts and names share one index with
 * chTipos, so they must change together.
 */
#include "pawn/prods.h"

#include "core/datamain.h"
#include "pawn/grpprods.h"
#include "shell/apoyodialogos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

const QString kProducto = QStringLiteral("Producto");
const QString kClaveGrupo = QStringLiteral("ClaveGrupo");
const QString kKilataje = QStringLiteral("Kilataje");
const QString kTipoProd = QStringLiteral("TipoProd");
const QString kKilates = QStringLiteral("Kilates");

// The purities of the boxes before "&Otro Tipo:".
constexpr std::array<int, 6> kPurezas{8, 10, 14, 18, 22, 24};
// One entry more than kPurezas: the first six follow its order and the last is the free type. The
// & marks the shortcut letter, so it must stay unique among the controls.
const char *const kTextos[] = {"8 &Kilates",  "&10 Kilates", "1&4 Kilates", "1&8 Kilates",
                               "&22 Kilates", "24 Ki&lates", "&Otro Tipo:"};
const char *const kNombres[] = {"chk8", "chk10", "chk14", "chk18", "chk22", "chk24", "chkOtro"};

VentanaCatalogo::Configuracion configProds()
{
    VentanaCatalogo::Configuracion c;
    c.tabla = QStringLiteral("tProds");
    c.titulo = QStringLiteral("Artículos Genéricos");
    // The informative prices and the type are read beside the grid.
    c.columnas = {QStringLiteral("ClaveProd"), kProducto, kClaveGrupo, QStringLiteral("PrecioBase"),
                  QStringLiteral("PrecioTope")};
    c.encabezados = {QStringLiteral("Clave"), QStringLiteral("Artículo"), QStringLiteral("Cve. Grupo"),
                     QStringLiteral("Precio Base"), QStringLiteral("Precio Máximo")};
    c.campoClave = QStringLiteral("ClaveProd");
    c.primeraClave = 1000;
    c.camposAlLado = true;
    return c;
}

} // namespace

// estadoCampos uses the boxes, chOtro and edTipoProd, so they must exist before anything here can
// show a record; that is why muestraRegistro closes the constructor.
TfrmProds::TfrmProds(QWidget *parent) : CatalogoEmpenos(configProds(), true, parent)
{
    setObjectName(QStringLiteral("frmProds"));
    edProducto = campoEditable("edProducto");
    edPrecioBase = campoEditable("edPrecioBase");
    edPrecioTope = campoEditable("edPrecioTope");
    edPrecioMinInfo = campoEditable("edPrecioMinInfo");
    edPrecioMaxInfo = campoEditable("edPrecioMaxInfo");
    edTipoProd = campoEditable("edTipoProd");
    apoyo::ponHint(edPrecioBase,
                   QStringLiteral("El Precio Base es opcional, se utiliza para facilitar la captura del Empeño| "));
    apoyo::ponHint(edPrecioTope,
                   QStringLiteral("El Precio Máximo o Tope es opcional, se utiliza para evitar que un Empeño se "
                                  "sobre-evalue| "));
    cbClaveGrupo = new QComboBox(this);
    cbClaveGrupo->setObjectName(QStringLiteral("cbClaveGrupo"));
    cbClaveGrupo->setProperty("tag", 1);
    btGrupos = new QPushButton(QStringLiteral("&Gru&pos..."), this);
    btGrupos->setObjectName(QStringLiteral("btGrupos"));
    btGrupos->setProperty("tag", -1);
    connect(btGrupos, &QPushButton::clicked, this, &TfrmProds::btGruposClick);
    for (QWidget *w : std::initializer_list<QWidget *>{btNuevo, btGrabar, btBorrar})
        w->setProperty("tag", 1);
    llenaLista(cbClaveGrupo, QStringLiteral("tGrpProd"), kClaveGrupo, QStringLiteral("Grupo"));

    auto *tipos = new QGroupBox(this);
    auto *rejilla = new QGridLayout(tipos);
    for (int i = 0; i < int(chTipos.size()); ++i) {
        chTipos[i] = new QCheckBox(QString::fromUtf8(kTextos[i]), tipos);
        chTipos[i]->setObjectName(QString::fromLatin1(kNombres[i]));
        chTipos[i]->setProperty("tag", 1);
        // Bound to clicked and not to toggled: setChecked does not emit clicked, so the code can
        // tick and untick boxes without entering tipoMarcado again.
        connect(chTipos[i], &QCheckBox::clicked, this, [this, i] { tipoMarcado(chTipos[i]); });
        // The purities fill two rows of three: index 4, 22 karats, lands in row 1, column 1. The
        // free type is left out here, as it shares row 2 with its text field.
        if (i < int(kPurezas.size()))
            rejilla->addWidget(chTipos[i], i / 3, i % 3);
    }
    chOtro = chTipos.back();
    rejilla->addWidget(chOtro, 2, 0);
    rejilla->addWidget(edTipoProd, 2, 1, 1, 2);

    auto *grupo = new QHBoxLayout;
    grupo->addWidget(cbClaveGrupo, 1);
    grupo->addWidget(btGrupos);
    campos->addRow(QStringLiteral("Artículo:"), edProducto);
    campos->addRow(QStringLiteral("Cve. Grupo:"), grupo);
    campos->addRow(QStringLiteral("Precio Base:"), edPrecioBase);
    campos->addRow(QStringLiteral("Precio Máximo:"), edPrecioTope);
    campos->addRow(QStringLiteral("Min. Info.:"), edPrecioMinInfo);
    campos->addRow(QStringLiteral("Max. Info.:"), edPrecioMaxInfo);
    campos->addRow(tipos);
    enlaza(edProducto, kProducto);
    enlaza(cbClaveGrupo, kClaveGrupo);
    enlaza(edPrecioBase, QStringLiteral("PrecioBase"), Formato::Numero, 2);
    enlaza(edPrecioTope, QStringLiteral("PrecioTope"), Formato::Numero, 2);
    enlaza(edPrecioMinInfo, QStringLiteral("PrecioMinInfo"), Formato::Numero, 2);
    enlaza(edPrecioMaxInfo, QStringLiteral("PrecioMaxInfo"), Formato::Numero, 2);
    enlaza(edTipoProd, kTipoProd);
    const QList<QWidget *> orden{edProducto,      cbClaveGrupo,    edPrecioBase, edPrecioTope,
                                 edPrecioMinInfo, edPrecioMaxInfo, edTipoProd};
    ordenEnter(orden);
    // The boxes join the editing controls but not the Enter order, which runs through the fields
    // alone.
    QList<QWidget *> edicion = orden;
    for (QCheckBox *c : chTipos)
        edicion << c;
    controlesDeEdicion(edicion);
    // Positions in the column list of configProds: 3 is PrecioBase and 4 is PrecioTope. Reordering
    // that list means changing these numbers.
    for (int columna : {3, 4})
        columnaMoneda(grid, columna);
    ordenPorNombre(QStringLiteral("ProductoKey"), QStringLiteral("Buscar por Artículo:"));
    muestraRegistro();
}

void TfrmProds::btGruposClick()
{
    auto *grupos = new TfrmGrpProds(this);
    // With a parent a widget would be drawn inside it; this flag makes it a window of its own, and
    // WA_DeleteOnClose frees it when closed.
    grupos->setWindowFlag(Qt::Window, true);
    grupos->setAttribute(Qt::WA_DeleteOnClose);
    apoyo::muestraModal(grupos);
    // Groups may have been added or changed in that window, so the list is loaded again and the
    // record is then shown again to put its own group back in the box.
    llenaLista(cbClaveGrupo, QStringLiteral("tGrpProd"), kClaveGrupo, QStringLiteral("Grupo"));
    muestraRegistro();
}

// A new article starts with no box ticked, so the user has to choose: antesDeGrabar refuses the
// record otherwise.
void TfrmProds::nuevoRegistro()
{
    tabla().setValue(kKilataje, QVariant(0));
    tabla().setValue(kTipoProd, QString());
    for (QCheckBox *c : chTipos)
        c->setChecked(false);
}

// Keeps at most one box ticked. Clicking the ticked box clears it and leaves none, which a new
// record may hold until it is saved.
void TfrmProds::tipoMarcado(QCheckBox *casilla)
{
    for (QCheckBox *c : chTipos)
        if (c != casilla)
            c->setChecked(false);
    // "Kilates" is the text stored for the fixed purities, so it is cleared before the user types
    // a type of their own.
    if (casilla == chOtro && chOtro->isChecked() && edTipoProd->text() == kKilates)
        edTipoProd->clear();
    estadoCampos();
}

// Finds the box by purity: 14 is index 2 and ticks chk14. A value outside the list, such as the 0
// stored for a free type, ticks chOtro.
void TfrmProds::muestraTipo(int kilataje)
{
    const auto i = std::find(kPurezas.begin(), kPurezas.end(), kilataje);
    QCheckBox *marcada = i == kPurezas.end() ? chOtro : chTipos[i - kPurezas.begin()];
    for (QCheckBox *c : chTipos)
        c->setChecked(c == marcada);
}

void TfrmProds::estadoCampos()
{
    // During an insert the boxes hold the user's choice and must not be overwritten from the
    // record. Otherwise they follow the stored purity, or are cleared when there is no current
    // row.
    const bool nuevo = tabla().state() == db::Dataset::State::Insert;
    // A stored article keeps the type it was added with.
    if (!nuevo && filaActual() >= 0)
        muestraTipo(static_cast<int>(tabla().integer(kKilataje)));
    else if (!nuevo)
        for (QCheckBox *c : chTipos)
            c->setChecked(false);
    for (QCheckBox *c : chTipos)
        c->setEnabled(nuevo);
    // Reads chOtro, so it must come after the boxes have been set above; the free text accepts
    // typing only while that box is ticked.
    edTipoProd->setReadOnly(!chOtro->isChecked());
    CatalogoEmpenos::estadoCampos();
}

void TfrmProds::antesDeGrabar(bool nuevo)
{
    rehusaSiSoloLectura();
    // For a stored article the type columns are left alone, in step with the boxes being disabled
    // outside an insert.
    if (!nuevo)
        return;
    db::Dataset &t = tabla();
    const auto marcada = std::find_if(chTipos.begin(), chTipos.end(), [](QCheckBox *c) { return c->isChecked(); });
    if (marcada == chTipos.end())
        throw RechazoCatalogo(QStringLiteral("Debe seleccionar un Tipo de Artículo."), true);
    // A free type is stored with purity 0, which muestraTipo later shows as chOtro, and an empty
    // text becomes "Otro". A fixed purity stores "Kilates" and its number: chk18 is index 3 and
    // gives 18.
    if (*marcada == chOtro) {
        t.setValue(kKilataje, QVariant(0));
        if (t.text(kTipoProd).isEmpty())
            t.setValue(kTipoProd, QStringLiteral("Otro"));
    } else {
        t.setValue(kTipoProd, kKilates);
        t.setValue(kKilataje, kPurezas[marcada - chTipos.begin()]);
    }
}

// An empty answer means no objection. One pawn item of the active company that uses the article's
// key is enough to refuse, and its ticket number goes into the message so the user can find it.
QString TfrmProds::rechazoBorrado()
{
    const auto partida =
        primeraFila(QStringLiteral("tPartidasEmpeno"),
                    db::Filter::eq(QStringLiteral("NumEmp"), dmMain()->EmpresaActiva) &&
                        db::Filter::eq(QStringLiteral("ClaveProd"), tabla().value(QStringLiteral("ClaveProd"))));
    if (!partida)
        return {};
    return QStringLiteral("No es posible borrar el Artículo Genérico\r") + tabla().text(kProducto) +
           QStringLiteral("\r") + QStringLiteral("porque se utiliza en el Empeño No. ") +
           QString::number(partida->integer(QStringLiteral("Numero")));
}

QString TfrmProds::preguntaBorrado()
{
    return QStringLiteral("¿ Esta seguro de querer borrar el Producto o Artículo: \r") + tabla().text(kProducto) +
           QStringLiteral(" ?");
}
