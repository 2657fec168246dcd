/*
 * Runs the dialog that captures, shows and changes one customer, person or company. A call goes
 * through AbreUsuario: Prepara sets the mode and access levels, the first show queues
 * PosicionaUsuario, which fills m_registro with defaults or the stored row, and Respuesta hands
 * back the key. Controls and record are tied by the tables kTextos, kFechas and kCombos:
 * muestraRegistro copies the record to the controls and leeEntradas copies them back just before
 * m_grabacion.Graba. The flags m_insertando and m_estado.modificado say whether something is
 * unsaved, and the buttons that act on the stored file check them first.
 */
#include "customers/clientes.h"

#include "common/dialogservice.h"
#include "core/consultas.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/general.h"
#include "core/schema/esquema.h"
#include "core/serviciospld.h"
#include "customers/actividades.h"
#include "customers/boletinclte.h"
#include "customers/buscacodpos.h"
#include "customers/captura.h"
#include "customers/cedulaclte.h"
#include "customers/codigospostales.h"
#include "customers/consultaclte.h"
#include "customers/credencial.h"
#include "customers/datoscltevalida.h"
#include "customers/detencont.h"
#include "customers/domicilios.h"
#include "customers/estructuracorp.h"
#include "customers/evidenciaclte.h"
#include "customers/fotoscliente.h"
#include "customers/frmcredencial.h"
#include "customers/geografia.h"
#include "customers/grfhistclte.h"
#include "customers/identificaciones.h"
#include "customers/imagenes.h"
#include "customers/imagenesclte.h"
#include "customers/perfilclte.h"
#include "customers/relcltes.h"
#include "customers/sectores.h"
#include "customers/selectorescatalogo.h"
#include "customers/socios.h"
#include "customers/telefonos.h"
#include "platform/qtdialogs.h"
#include "platform/rutas.h"
#include "shell/apoyodialogos.h"
#include "shell/captexto.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace G = GrabaCliente;

namespace {

// Key of the general public's record. The guards of the sub-records, photos, prints, black list,
// relations and unusual operations refuse it, and abrePerfiles computes no profile or score for
// it.
const QString kPublicoGeneral = QStringLiteral("10000000");
// Must agree with the input mask set in fecha(): dates are written to the edits and parsed back
// from them with this one format.
const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");
// Besides marking required captions, this colour is compared in creaResaltado to decide how the
// expiry's caption is restored, so painting and comparing must use the same constant.
const QColor kRojo(255, 0, 0);
const QColor kMarino(0, 0, 128);
const QColor kAmarillo(255, 255, 0);
const QColor kVerde(0, 128, 0);

// Dereferences the shared data module without a check, so it must exist before a window of this
// class is built.
TdmMain &dm()
{
    return *dmMain();
}

// The edits that show a text column of the record, by column.
struct Enlace
{
    // A pointer to member, not to a widget: the table is built once and applied to whichever
    // window is at hand with this->*e.edit.
    QLineEdit *TfrmClientes::*edit;
    const char *columna;
    // Becomes the edit's maximum length. It must not be smaller than what the column can hold:
    // QLineEdit cuts a longer text when it is shown, and leeEntradas would then write the cut text
    // back to the record.
    int ancho;
};

// Three loops walk this table: conectaEntradas sets the length and watches the typing,
// muestraRegistro shows the column and leeEntradas reads it back. A new plain text column
// therefore needs its edit created and one row here, with the column spelled as in tCliente,
// because the name is the key into m_registro.
const Enlace kTextos[] = {
    {&TfrmClientes::edNombre, "Nombre", 100},
    {&TfrmClientes::edApPaterno, "ApellidoPaterno", 60},
    {&TfrmClientes::edApMaterno, "ApellidoMaterno", 60},
    {&TfrmClientes::edDomicilio, "Domicilio", 100},
    {&TfrmClientes::edNumExt, "NumExt", 30},
    {&TfrmClientes::edNumInt, "NumInt", 30},
    {&TfrmClientes::edCP, "CP", 12},
    {&TfrmClientes::edColonia, "Colonia", 60},
    {&TfrmClientes::edMunicipio, "Municipio", 50},
    {&TfrmClientes::edRFC, "RFC", 15},
    {&TfrmClientes::edTel, "Tel", 30},
    {&TfrmClientes::edEMail, "EMail", 80},
    {&TfrmClientes::edClaveORegistro, "ClaveORegistro", 15},
    {&TfrmClientes::edIdent, "Ident", 30},
    {&TfrmClientes::edCURP, "CURP", 18},
    {&TfrmClientes::edFIEL, "FIEL", 30},
    {&TfrmClientes::edObservaciones, "Observaciones", 60},
    {&TfrmClientes::edNombAdmon, "NombAdmon", 100},
    {&TfrmClientes::edApPatAdmon, "ApPatAdmon", 60},
    {&TfrmClientes::edApMatAdmon, "ApMatAdmon", 60},
};

// The date edits, by column.
const std::pair<QLineEdit * TfrmClientes::*, const char *> kFechas[] = {
    {&TfrmClientes::edFecNac, "FecNac"},
    {&TfrmClientes::edFecVencId, "FecVencId"},
    {&TfrmClientes::edFecActExp, "FecActExp"},
};

// The catalogue combos that show a key column of the record, by column.
const std::pair<QComboBox * TfrmClientes::*, const char *> kCombos[] = {
    {&TfrmClientes::cbCiudad, "ClaveCiudad"},  {&TfrmClientes::cbSector, "ClaveSector"},
    {&TfrmClientes::cbNacion, "ClaveNacion"},  {&TfrmClientes::cbPaisNac, "ClavePais"},
    {&TfrmClientes::cbEstadoNac, "CveEdoNac"}, {&TfrmClientes::cbTipoId, "ClaveId"},
    {&TfrmClientes::cbRiesgo, "ClaveRiesgo"},  {&TfrmClientes::cbGrupo, "NumeroDivisa"},
};

// Returns the key of the selected item, or an empty string when nothing is selected or the item
// cannot be split into key and text. Callers treat the empty string as "no choice", so it reaches
// the record as an empty key.
QString claveDe(const QComboBox *c)
{
    QString texto, clave;
    if (c->currentIndex() < 0 || !general::DameClaveYTextoCombo(c, texto, clave, -1))
        return {};
    return clave;
}

// Selects the item whose text starts with the key in parentheses. The closing parenthesis is part
// of the match: key "10" looks for "(10)" and does not stop at "(100)". The selection is dropped
// first, so an empty key or one missing from the list leaves nothing selected instead of the
// former item. Setting the index from code does not emit activated, so this never counts as an
// edit by the user.
void eligeClave(QComboBox *c, const QString &clave)
{
    c->setCurrentIndex(-1);
    if (clave.isEmpty())
        return;
    for (int i = 0; i < c->count(); ++i) {
        if (c->itemText(i).startsWith(u'(' + clave + u')')) {
            c->setCurrentIndex(i);
            return;
        }
    }
}

// Refills a list from a query of key and text. The list is emptied before the query runs, so a
// failed query leaves it empty and the selection is lost either way; callers that want to keep the
// choice take it with claveDe before the call and restore it with eligeClave after. The query is
// released on both paths.
void llenaCombo(QComboBox *c, const QString &sql, const QVariantList &params, const QString &tabla)
{
    c->clear();
    Consultas::ConsultaPtr consulta;
    if (Consultas::PideConsultaMain(consulta, sql, params, tabla))
        general::LlenaComboConsulta(c, consulta->datos(), false, false);
    Consultas::LiberaConsulta(consulta);
}

// Colours through the palette, not a style sheet, because creaResaltado reads the colour of
// lbFecNac back from its palette. A style sheet would paint the label without changing what is
// read there.
void pintaEtiqueta(QLabel *l, const QColor &color, bool negrita)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(negrita);
    l->setFont(f);
}

// A button draws its caption with the ButtonText role, so the WindowText role used for labels
// would have no effect here.
void pintaBoton(QPushButton *b, const QColor &color)
{
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, color);
    b->setPalette(p);
}

} // namespace

// One set of hooks for all the windows of this class, created on first use. A hook set while a
// window is open enables that window's report buttons the next time abreRelaciones runs.
TfrmClientes::Enlaces &TfrmClientes::enlaces()
{
    static Enlaces e;
    return e;
}

// ---------------------------------------------------------------------------------------
// Creation

TfrmClientes::TfrmClientes(QWidget *owner) : QDialog(owner)
{
    // The order below matters. The tabs are built first because creaBotones connects buttons that
    // live in them, and creaNavegacion and conectaEntradas copy widget pointers into their tables;
    // a pointer copied before its widget exists would be useless. creaResaltado also looks some
    // captions up by object name.
    setObjectName(QStringLiteral("frmClientes"));
    setWindowTitle(QStringLiteral("Usuarios y Proveedores"));
    auto *principal = new QVBoxLayout(this);
    pgDatos = new QTabWidget(this);
    pgDatos->setObjectName(QStringLiteral("pgDatos"));
    principal->addWidget(pgDatos, 1);
    creaDatosBasicos();
    creaDatosAdicionales();
    creaPerfil();
    creaSocios();
    creaBotones();
    creaNavegacion();
    conectaEntradas();
    llenaCatalogos();
    try {
        m_tabla =
            std::make_unique<db::Dataset>(dm().dbMain(), esquema::tabla(db::names::Main, QStringLiteral("tCliente")));
        // The window reads one customer at a time by its full key, so one row per fetch is enough.
        m_tabla->setFetchSize(1);
    } catch (const std::exception &e) {
        // When the table cannot be prepared, m_tabla stays null and the window still opens;
        // cargaRegistro then returns without doing anything.
        dm().MuestraErrorBD(e, QStringLiteral("tCliente"));
    }
    // The save logic reaches the screen through these two callbacks, so it needs no knowledge of
    // this window. They must be set before the first call to Graba.
    m_grabacion.muestraAviso = [](const G::Aviso &a) {
        frmConfirma()->MuestraAviso(a.titulo, a.texto, QString(), true, false, a.colorFondo, a.colorTexto,
                                    a.colorTitulo);
    };
    // Capturing this is sound because m_grabacion is a member and does not outlive the window. The
    // id starts at 0, no row chosen, and what comes back in it is not used: the grids are read
    // again elsewhere.
    m_grabacion.abreEstructuraCorp = [this](const QString &clave, const QString &nombre) {
        int id = 0;
        TfrmEstructuraCorp::MuestraEstructuraCorp(id, clave, nombre, this);
    };
    ajustaTamano();
}

TfrmClientes::~TfrmClientes()
{
    // Each model reads from the dataset of its query, so the model goes first and the query is
    // released after. The models are children of their views, and left to Qt they would be
    // destroyed later than the queries they point to. Deleting a null model is harmless.
    for (Grid *g : {&m_propReal, &m_socios, &m_estructura}) {
        delete g->modelo;
        Consultas::LiberaConsulta(g->consulta);
    }
}

namespace {

// The object name is more than a label for tests: creaResaltado finds the captions that have no
// member, such as "lbRiesgo" and "lbFIEL", by it.
QLabel *etiqueta(QWidget *padre, const QString &texto, const QString &nombre)
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    return l;
}

// enfoca finds the field of a rejected save by this name, so renaming an edit here also means
// changing the name that the save rules send back.
QLineEdit *edicion(QWidget *padre, const QString &nombre)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(nombre);
    return e;
}

// With the mask an untouched edit does not read as empty but as its two slashes. Code that tests
// for an empty date has to strip them, as dejaFecha does, or let the parse fail, as leeEntradas
// does.
QLineEdit *fecha(QWidget *padre, const QString &nombre)
{
    QLineEdit *e = edicion(padre, nombre);
    e->setInputMask(QStringLiteral("99/99/9999"));
    e->setMaximumWidth(100);
    return e;
}

// The lists are editable so that one can type to search, and NoInsert keeps a typed text from
// becoming an item of the catalogue. An editable combo holds a line edit of its own, which is why
// the event filter is installed on both and maps the inner one back to its combo.
QComboBox *combo(QWidget *padre, const QString &nombre)
{
    auto *c = new QComboBox(padre);
    c->setObjectName(nombre);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

} // namespace

// Rows are numbered with a running counter, increased by the last widget of each row. Inserting a
// row means placing it between two such increments; the rows after it move down by themselves,
// except for the photo column, which has fixed positions.
void TfrmClientes::creaDatosBasicos()
{
    tsBasicos = new QWidget;
    tsBasicos->setObjectName(QStringLiteral("tsBasicos"));
    pgDatos->addTab(tsBasicos, QStringLiteral("Datos Básicos"));
    auto *g = new QGridLayout(tsBasicos);
    QWidget *p = tsBasicos;
    int fila = 0;

    chkEmpresa = new QCheckBox(p);
    chkEmpresa->setObjectName(QStringLiteral("chkEmpresa"));
    lbEmpresa = etiqueta(p, QStringLiteral("El Usuario es Empresa"), QStringLiteral("lbEmpresa"));
    chkFideicomiso = new QCheckBox(p);
    chkFideicomiso->setObjectName(QStringLiteral("chkFideicomiso"));
    lbFideicomiso = etiqueta(p, QStringLiteral("Es Fideicomiso"), QStringLiteral("lbFideicomiso"));
    auto *tipo = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(chkEmpresa), static_cast<QWidget *>(lbEmpresa),
                       static_cast<QWidget *>(chkFideicomiso), static_cast<QWidget *>(lbFideicomiso)})
        tipo->addWidget(w);
    tipo->addStretch();
    g->addLayout(tipo, fila++, 0, 1, 6);

    lbNombre = etiqueta(p, QStringLiteral("Nombre:"), QStringLiteral("lbNombre"));
    edNombre = edicion(p, QStringLiteral("edNombre"));
    g->addWidget(lbNombre, fila, 0);
    g->addWidget(edNombre, fila++, 1, 1, 5);
    lbApPaterno = etiqueta(p, QStringLiteral("Apellido Paterno:"), QStringLiteral("lbApPaterno"));
    edApPaterno = edicion(p, QStringLiteral("edApPaterno"));
    lbApMaterno = etiqueta(p, QStringLiteral("Apellido Materno:"), QStringLiteral("lbApMaterno"));
    edApMaterno = edicion(p, QStringLiteral("edApMaterno"));
    g->addWidget(lbApPaterno, fila, 0);
    g->addWidget(edApPaterno, fila, 1, 1, 2);
    g->addWidget(lbApMaterno, fila, 3);
    g->addWidget(edApMaterno, fila++, 4, 1, 2);
    lbGenero = etiqueta(p, QStringLiteral("Género:"), QStringLiteral("lbGenero"));
    cbGenero = combo(p, QStringLiteral("cbGenero"));
    // The position carries the stored value: Genero is the index plus one, so index 0 is 1 and
    // index 1 is 2. muestraRegistro and leeEntradas convert with that offset, and reordering these
    // items would swap the stored meanings.
    cbGenero->addItems({QStringLiteral("(1) Masculino"), QStringLiteral("(2) Femenino")});
    g->addWidget(lbGenero, fila, 0);
    g->addWidget(cbGenero, fila++, 1, 1, 2);

    // The counter goes by reference: it enters as 4 and comes back as 10 after the six rows of the
    // address, and the birth date takes row 10.
    creaDomicilio(p, g, fila);

    lbFecNac = etiqueta(p, QStringLiteral("Fecha Nacim.:"), QStringLiteral("lbFecNac"));
    edFecNac = fecha(p, QStringLiteral("edFecNac"));
    lbRFC = etiqueta(p, QStringLiteral("R.F.C.:"), QStringLiteral("lbRFC"));
    edRFC = edicion(p, QStringLiteral("edRFC"));
    g->addWidget(lbFecNac, fila, 0);
    g->addWidget(edFecNac, fila, 1);
    g->addWidget(lbRFC, fila, 3);
    g->addWidget(edRFC, fila++, 4, 1, 2);
    lbTel = etiqueta(p, QStringLiteral("Teléfono:"), QStringLiteral("lbTel"));
    edTel = edicion(p, QStringLiteral("edTel"));
    btMasTel = apoyo::boton(p, QStringLiteral("+"), QStringLiteral("btMasTel"));
    btMasTel->setToolTip(QStringLiteral("Mas Telefonos..."));
    lbEMail = etiqueta(p, QStringLiteral("E-Mail:"), QStringLiteral("lbEMail"));
    edEMail = edicion(p, QStringLiteral("edEMail"));
    g->addWidget(lbTel, fila, 0);
    g->addWidget(edTel, fila, 1);
    g->addWidget(btMasTel, fila, 2);
    g->addWidget(lbEMail, fila, 3);
    g->addWidget(edEMail, fila++, 4, 1, 2);

    btSector = apoyo::boton(p, QStringLiteral("Actividad..."), QStringLiteral("btSector"));
    cbSector = combo(p, QStringLiteral("cbSector"));
    btMasAct = apoyo::boton(p, QStringLiteral("+"), QStringLiteral("btMasAct"));
    btMasAct->setToolTip(QStringLiteral("Mas Actividades..."));
    lbTextoSector = etiqueta(p, QString(), QStringLiteral("lbTextoSector"));
    g->addWidget(btSector, fila, 0);
    g->addWidget(cbSector, fila, 1, 1, 3);
    g->addWidget(btMasAct, fila, 4);
    g->addWidget(lbTextoSector, fila++, 5);
    btNacion = apoyo::boton(p, QStringLiteral("Nacionalidad..."), QStringLiteral("btNacion"));
    cbNacion = combo(p, QStringLiteral("cbNacion"));
    lbNacionalidad = etiqueta(p, QStringLiteral("Mexicana"), QStringLiteral("lbNacionalidad"));
    g->addWidget(btNacion, fila, 0);
    g->addWidget(cbNacion, fila, 1, 1, 3);
    g->addWidget(lbNacionalidad, fila++, 4);
    btPaisNac = apoyo::boton(p, QStringLiteral("País Nacim...."), QStringLiteral("btPaisNac"));
    cbPaisNac = combo(p, QStringLiteral("cbPaisNac"));
    btEstadoNac = apoyo::boton(p, QStringLiteral("Estado Nacim...."), QStringLiteral("btEstadoNac"));
    cbEstadoNac = combo(p, QStringLiteral("cbEstadoNac"));
    // A company shows its registry key where a person's birth place is.
    lbClaveORegistro = etiqueta(p, QStringLiteral("Clave o Registro:"), QStringLiteral("lbClaveORegistro"));
    edClaveORegistro = edicion(p, QStringLiteral("edClaveORegistro"));
    lbNota = etiqueta(p, QStringLiteral("*En caso de ser Institución Financiera, Centro Cambiario, etc."),
                      QStringLiteral("lbNota"));
    lbNota->setWordWrap(true); // a company shows it: the window keeps the width of a person's
    // Two sets of widgets share the cells of this row. The grid does not choose between them:
    // AjustaTipoPersona must hide one set, otherwise they are drawn on top of each other.
    g->addWidget(btPaisNac, fila, 0);
    g->addWidget(lbClaveORegistro, fila, 0);
    g->addWidget(cbPaisNac, fila, 1, 1, 2);
    g->addWidget(edClaveORegistro, fila, 1, 1, 2);
    g->addWidget(btEstadoNac, fila, 3);
    g->addWidget(cbEstadoNac, fila, 4, 1, 2);
    g->addWidget(lbNota, fila++, 3, 1, 3);
    btTipoId = apoyo::boton(p, QStringLiteral("Tipo Id..."), QStringLiteral("btTipoId"));
    cbTipoId = combo(p, QStringLiteral("cbTipoId"));
    lbIdent = etiqueta(p, QStringLiteral("No. Identificación:"), QStringLiteral("lbIdent"));
    edIdent = edicion(p, QStringLiteral("edIdent"));
    btMasIdent = apoyo::boton(p, QStringLiteral("+"), QStringLiteral("btMasIdent"));
    btMasIdent->setToolTip(QStringLiteral("Mas Idenficaciones..."));
    g->addWidget(btTipoId, fila, 0);
    g->addWidget(cbTipoId, fila, 1, 1, 2);
    g->addWidget(lbIdent, fila, 3);
    g->addWidget(edIdent, fila, 4);
    g->addWidget(btMasIdent, fila++, 5);
    lbFecVencId = etiqueta(p, QStringLiteral("Vencimiento:"), QStringLiteral("lbFecVencId"));
    edFecVencId = fecha(p, QStringLiteral("edFecVencId"));
    lbClaveUnica = etiqueta(p, QStringLiteral("Clave Única:"), QStringLiteral("lbClaveUnica"));
    lbGblPersonId = etiqueta(p, QString(), QStringLiteral("lbGblPersonId"));
    g->addWidget(lbFecVencId, fila, 0);
    g->addWidget(edFecVencId, fila, 1);
    g->addWidget(lbClaveUnica, fila, 3);
    g->addWidget(lbGblPersonId, fila++, 4);

    // Here the object name differs from the member's: a lookup by name must ask for "imFoto".
    lbFoto = etiqueta(p, QString(), QStringLiteral("imFoto"));
    // A fixed size, because muestraFoto scales the picture to the label's size. If the label
    // followed its contents, each picture would change the layout.
    lbFoto->setFixedSize(150, 180);
    lbFoto->setFrameShape(QFrame::Box);
    lbFoto->setAlignment(Qt::AlignCenter);
    auto *foto = new QVBoxLayout;
    foto->addWidget(lbFoto);
    btTomarFoto = apoyo::boton(p, QStringLiteral("Tomar &Foto..."), QStringLiteral("btTomarFoto"));
    btEscaner = apoyo::boton(p, QStringLiteral("E&scáner..."), QStringLiteral("btEscaner"));
    btImagenes = apoyo::boton(p, QStringLiteral("I&magenes..."), QStringLiteral("btImagenes"));
    for (QPushButton *b : {btTomarFoto, btEscaner, btImagenes})
        foto->addWidget(b);
    foto->addStretch();
    // Fields take columns 0 to 5; the photo and its buttons stand beside them in column 6, from
    // row 1 and across eight rows.
    g->addLayout(foto, 1, 6, 8, 1, Qt::AlignTop);
    // After the last increment the counter points at the empty row below the fields. It takes the
    // spare height, so the fields stay together at the top.
    g->setRowStretch(fila, 1);
}

// Adds the address rows to the grid of the first tab, starting at fila and leaving it on the next
// free row. Nothing here fills cbCPsMunics: its items come from LlenaColoniasCP, and picking one
// changes the address only when btSelectCP is pressed.
void TfrmClientes::creaDomicilio(QWidget *p, QGridLayout *g, int &fila)
{
    lbDomicilio = etiqueta(p, QStringLiteral("Calle:"), QStringLiteral("lbDomicilio"));
    edDomicilio = edicion(p, QStringLiteral("edDomicilio"));
    btMasDom = apoyo::boton(p, QStringLiteral("+"), QStringLiteral("btMasDom"));
    btMasDom->setToolTip(QStringLiteral("Mas Direcciones..."));
    g->addWidget(lbDomicilio, fila, 0);
    g->addWidget(edDomicilio, fila, 1, 1, 4);
    g->addWidget(btMasDom, fila++, 5);
    lbNumExt = etiqueta(p, QStringLiteral("No. Ext.:"), QStringLiteral("lbNumExt"));
    edNumExt = edicion(p, QStringLiteral("edNumExt"));
    lbNumInt = etiqueta(p, QStringLiteral("No. Int.:"), QStringLiteral("lbNumInt"));
    edNumInt = edicion(p, QStringLiteral("edNumInt"));
    g->addWidget(lbNumExt, fila, 0);
    g->addWidget(edNumExt, fila, 1);
    g->addWidget(lbNumInt, fila, 3);
    g->addWidget(edNumInt, fila++, 4);
    lbCP = etiqueta(p, QStringLiteral("C.P.:"), QStringLiteral("lbCP"));
    edCP = edicion(p, QStringLiteral("edCP"));
    btSetColCp = apoyo::boton(p, QStringLiteral(">"), QStringLiteral("btSetColCp"));
    btBuscCP = apoyo::boton(p, QStringLiteral("Obtener C.P..."), QStringLiteral("btBuscCP"));
    g->addWidget(lbCP, fila, 0);
    g->addWidget(edCP, fila, 1);
    g->addWidget(btSetColCp, fila, 2);
    g->addWidget(btBuscCP, fila++, 3);
    gbColonias = new QGroupBox(QStringLiteral("Colonias y Urbanizaciones del Código Postal (para seleccionar)"), p);
    gbColonias->setObjectName(QStringLiteral("gbColonias"));
    // The list and its button are children of the group box, so hiding or disabling the box acts
    // on both together.
    auto *filaColonias = new QHBoxLayout(gbColonias);
    cbCPsMunics = combo(gbColonias, QStringLiteral("cbCPsMunics"));
    btSelectCP = apoyo::boton(gbColonias, QStringLiteral("Seleccionar"), QStringLiteral("btSelectCP"));
    filaColonias->addWidget(cbCPsMunics, 1);
    filaColonias->addWidget(btSelectCP);
    g->addWidget(gbColonias, fila++, 0, 1, 6);
    lbColonia = etiqueta(p, QStringLiteral("Colonia:"), QStringLiteral("lbColonia"));
    edColonia = edicion(p, QStringLiteral("edColonia"));
    g->addWidget(lbColonia, fila, 0);
    g->addWidget(edColonia, fila++, 1, 1, 5);
    btCiudad = apoyo::boton(p, QStringLiteral("Ciudad..."), QStringLiteral("btCiudad"));
    cbCiudad = combo(p, QStringLiteral("cbCiudad"));
    lbMunicipio = etiqueta(p, QStringLiteral("Municipio:"), QStringLiteral("lbMunicipio"));
    edMunicipio = edicion(p, QStringLiteral("edMunicipio"));
    g->addWidget(btCiudad, fila, 0);
    g->addWidget(cbCiudad, fila, 1, 1, 2);
    g->addWidget(lbMunicipio, fila, 3);
    g->addWidget(edMunicipio, fila++, 4, 1, 2);
}

// The two group boxes at the bottom belong to a company's file. AjustaTipoPersona hides them
// whole, and the administrator's edits go with their box; for that reason visibleYHabilitado
// answers no for those edits when the file is a person's.
void TfrmClientes::creaDatosAdicionales()
{
    tsAdicionales = new QWidget;
    tsAdicionales->setObjectName(QStringLiteral("tsAdicionales"));
    pgDatos->addTab(tsAdicionales, QStringLiteral("Datos Adicionales"));
    auto *g = new QGridLayout(tsAdicionales);
    QWidget *p = tsAdicionales;
    lbCURP = etiqueta(p, QStringLiteral("CURP:"), QStringLiteral("lbCURP"));
    edCURP = edicion(p, QStringLiteral("edCURP"));
    g->addWidget(lbCURP, 0, 0);
    g->addWidget(edCURP, 0, 1);
    g->addWidget(etiqueta(p, QStringLiteral("FIEL:"), QStringLiteral("lbFIEL")), 1, 0);
    edFIEL = edicion(p, QStringLiteral("edFIEL"));
    g->addWidget(edFIEL, 1, 1);
    g->addWidget(etiqueta(p, QStringLiteral("Observaciones:"), QStringLiteral("lbObservaciones")), 2, 0);
    edObservaciones = edicion(p, QStringLiteral("edObservaciones"));
    g->addWidget(edObservaciones, 2, 1, 1, 3);
    btGrupo = apoyo::boton(p, QStringLiteral("Grupo (C y A)..."), QStringLiteral("btGrupo"));
    cbGrupo = combo(p, QStringLiteral("cbGrupo"));
    g->addWidget(btGrupo, 3, 0);
    g->addWidget(cbGrupo, 3, 1);

    gbAdmon = new QGroupBox(QStringLiteral("Info. Administrador o Representante Legal"), p);
    gbAdmon->setObjectName(QStringLiteral("gbAdmon"));
    auto *ga = new QGridLayout(gbAdmon);
    edNombAdmon = edicion(gbAdmon, QStringLiteral("edNombAdmon"));
    edApPatAdmon = edicion(gbAdmon, QStringLiteral("edApPatAdmon"));
    edApMatAdmon = edicion(gbAdmon, QStringLiteral("edApMatAdmon"));
    ga->addWidget(new QLabel(QStringLiteral("Nombre:"), gbAdmon), 0, 0);
    ga->addWidget(edNombAdmon, 0, 1);
    ga->addWidget(new QLabel(QStringLiteral("Apellido Paterno:"), gbAdmon), 1, 0);
    ga->addWidget(edApPatAdmon, 1, 1);
    ga->addWidget(new QLabel(QStringLiteral("Apellido Materno:"), gbAdmon), 2, 0);
    ga->addWidget(edApMatAdmon, 2, 1);
    g->addWidget(gbAdmon, 4, 0, 1, 4);

    pnPropReal = new QGroupBox(QStringLiteral("Propietarios Reales"), p);
    pnPropReal->setObjectName(QStringLiteral("pnPropReal"));
    auto *gp = new QVBoxLayout(pnPropReal);
    grPropReal = new QTableView(pnPropReal);
    grPropReal->setObjectName(QStringLiteral("grPropReal"));
    btInfoPropReal = apoyo::boton(pnPropReal, QStringLiteral("Info Prop. Real"), QStringLiteral("btInfoPropReal"));
    btDeclaracionPR = apoyo::boton(pnPropReal, QStringLiteral("Declaración P.R."), QStringLiteral("btDeclaracionPR"));
    gp->addWidget(grPropReal);
    gp->addLayout(apoyo::filaBotones({btInfoPropReal, btDeclaracionPR}));
    g->addWidget(pnPropReal, 5, 0, 1, 4);
    g->setRowStretch(6, 1);
}

// Row numbers are written out here and do not follow the order of creation: the buttons are in row
// 7, the result of the lists in row 8 and the stored data in row 9. Check the whole method before
// taking a number for a new row.
void TfrmClientes::creaPerfil()
{
    tsPerfil = new QWidget;
    tsPerfil->setObjectName(QStringLiteral("tsPerfil"));
    pgDatos->addTab(tsPerfil, QStringLiteral("Perfil y Conocimiento"));
    auto *g = new QGridLayout(tsPerfil);
    QWidget *p = tsPerfil;
    g->addWidget(etiqueta(p, QStringLiteral("Nivel de Riesgo Asignado Directamente:"), QStringLiteral("lbRiesgo")), 0,
                 0);
    cbRiesgo = combo(p, QStringLiteral("cbRiesgo"));
    lbComentRiesgo = etiqueta(p, QString(), QStringLiteral("lbComentRiesgo"));
    auto *riesgo = new QHBoxLayout;
    riesgo->addWidget(cbRiesgo);
    riesgo->addWidget(lbComentRiesgo, 1);
    g->addLayout(riesgo, 0, 1);
    g->addWidget(etiqueta(p, QStringLiteral("Actualización Exp.:"), QStringLiteral("lbFecActExp")), 1, 0);
    edFecActExp = fecha(p, QStringLiteral("edFecActExp"));
    g->addWidget(edFecActExp, 1, 1);
    lbObjetoSocial = etiqueta(p, QStringLiteral("Objeto Social:"), QStringLiteral("lbObjetoSocial"));
    mmObjetoSocial = new QPlainTextEdit(p);
    mmObjetoSocial->setObjectName(QStringLiteral("mmObjetoSocial"));
    g->addWidget(lbObjetoSocial, 2, 0);
    g->addWidget(mmObjetoSocial, 2, 1);
    lbCapitalSocial = etiqueta(p, QStringLiteral("Capital Social:"), QStringLiteral("lbCapitalSocial"));
    edCapitalSocial = edicion(p, QStringLiteral("edCapitalSocial"));
    g->addWidget(lbCapitalSocial, 3, 0);
    g->addWidget(edCapitalSocial, 3, 1);
    btPerfilInicial = apoyo::boton(p, QStringLiteral("Pe&rfil Inicial..."), QStringLiteral("btPerfilInicial"));
    g->addWidget(etiqueta(p, QStringLiteral("Resultado consulta en listas:"), QStringLiteral("lbTitListas")), 8, 0);
    lbListas = etiqueta(p, QStringLiteral("No se encontró"), QStringLiteral("lbListas"));
    g->addWidget(lbListas, 8, 1);
    g->addWidget(
        etiqueta(p, QStringLiteral("Puntuación de Acuerdo a la Matriz de Riesgo:"), QStringLiteral("lbTitPuntaje")), 4,
        0);
    auto *matriz = new QHBoxLayout;
    lbPuntaje = etiqueta(p, QStringLiteral("0.0"), QStringLiteral("lbPuntaje"));
    lbMatriz = etiqueta(p, QString(), QStringLiteral("lbMatriz"));
    lbMatriz->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    // Stays hidden until abrePerfiles gets a high-risk answer from the matrix evaluation.
    lbMatriz->hide();
    matriz->addWidget(lbPuntaje);
    matriz->addSpacing(10);
    matriz->addWidget(lbMatriz);
    matriz->addStretch();
    g->addLayout(matriz, 4, 1);
    g->addWidget(etiqueta(p,
                          QStringLiteral("Perfiles Transaccionales Mensuales  (*Solo se consideran Operaciones de "
                                         "acuerdo al mínimo para Inusuales)"),
                          QStringLiteral("lbPerfiles")),
                 5, 0, 1, 2);
    grPerfiles = new QTableView(p);
    grPerfiles->setObjectName(QStringLiteral("grPerfiles"));
    // The items of the model that abrePerfiles builds are editable by default in Qt. Without this
    // a double click would let the user overwrite calculated figures on the screen.
    grPerfiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->addWidget(grPerfiles, 6, 0, 1, 2);
    btImprEvidencia = apoyo::boton(p, QStringLiteral("Impr. E&videncia"), QStringLiteral("btImprEvidencia"));
    btImprPerfiles = apoyo::boton(p, QStringLiteral("Impr. Perfiles"), QStringLiteral("btImprPerfiles"));
    btGrafica = apoyo::boton(p, QStringLiteral("Mostrar Gráfica..."), QStringLiteral("btGrafica"));
    g->addLayout(apoyo::filaBotones({btImprEvidencia, btImprPerfiles, btPerfilInicial, btGrafica}), 7, 0, 1, 2);
    g->setRowStretch(6, 1);
    // The customer's registration and activity, as stored.
    auto *datos = new QGridLayout;
    // Adds a title and an empty value label in one row and returns the value label, which
    // muestraDatosPerfil fills. Both object names come from one stem: "FechaAlta" gives
    // "lbTitFechaAlta" and "lbFechaAlta".
    const auto dato = [&](int fila, const QString &titulo, const QString &nombre) {
        datos->addWidget(etiqueta(p, titulo, QStringLiteral("lbTit") + nombre), fila, 0);
        QLabel *l = etiqueta(p, QString(), QStringLiteral("lb") + nombre);
        datos->addWidget(l, fila, 1);
        return l;
    };
    lbUsuarioPerfil = dato(0, QStringLiteral("Usuario:"), QStringLiteral("UsuarioPerfil"));
    lbFechaAlta = dato(1, QStringLiteral("Fecha de Alta Sistema:"), QStringLiteral("FechaAlta"));
    lbFecUltAct = dato(2, QStringLiteral("Ult. Actualización Sistema:"), QStringLiteral("FecUltAct"));
    lbSectorPerfil = dato(3, QStringLiteral("Actividad Económica:"), QStringLiteral("SectorPerfil"));
    lbSectorRiesgo = etiqueta(p, QString(), QStringLiteral("lbSectorRiesgo"));
    datos->addWidget(lbSectorRiesgo, 3, 2);
    datos->setColumnStretch(1, 1);
    g->addLayout(datos, 9, 0, 1, 2);
}

// The whole tab is for companies: AjustaTipoPersona shows or hides the tab itself, so its widgets
// need no visibility of their own.
void TfrmClientes::creaSocios()
{
    tsSocios = new QWidget;
    tsSocios->setObjectName(QStringLiteral("tsSocios"));
    pgDatos->addTab(tsSocios, QStringLiteral("Socios y Estructura"));
    auto *v = new QVBoxLayout(tsSocios);
    grSocios = new QTableView(tsSocios);
    grSocios->setObjectName(QStringLiteral("grSocios"));
    btInfoSocios = apoyo::boton(tsSocios, QStringLiteral("Info. Socios"), QStringLiteral("btInfoSocios"));
    btRepSocios = apoyo::boton(tsSocios, QStringLiteral("Rep. Socios"), QStringLiteral("btRepSocios"));
    grEstructura = new QTableView(tsSocios);
    grEstructura->setObjectName(QStringLiteral("grEstructura"));
    btInfoCargos = apoyo::boton(tsSocios, QStringLiteral("Info. Cargos"), QStringLiteral("btInfoCargos"));
    btRepCargos = apoyo::boton(tsSocios, QStringLiteral("Rep. Cargos"), QStringLiteral("btRepCargos"));
    v->addWidget(grSocios);
    v->addLayout(apoyo::filaBotones({btInfoSocios, btRepSocios}));
    v->addWidget(grEstructura);
    v->addLayout(apoyo::filaBotones({btInfoCargos, btRepCargos}));
}

// Also connects buttons created by the tab builders, such as btPerfilInicial and btTomarFoto, so
// it has to run after them.
void TfrmClientes::creaBotones()
{
    btActualiza = apoyo::boton(this, QStringLiteral("Grabar"), QStringLiteral("btActualiza"));
    btRelacionar = apoyo::boton(this, QStringLiteral("Relacionar Usuarios..."), QStringLiteral("btRelacionar"));
    btImprCred = apoyo::boton(this, QStringLiteral("Impr. Cred."), QStringLiteral("btImprCred"));
    btImprCedula = apoyo::boton(this, QStringLiteral("Impr. Cedula"), QStringLiteral("btImprCedula"));
    btBoletinar = apoyo::boton(this, QStringLiteral("Boletinar al Usuario..."), QStringLiteral("btBoletinar"));
    btInusual = apoyo::boton(this, QStringLiteral("Agregar como Inusual..."), QStringLiteral("btInusual"));
    btCerrar = apoyo::boton(this, QStringLiteral("Cerrar"), QStringLiteral("btCerrar"));
    // The cast holds because the constructor installs a QVBoxLayout as the window's layout. With
    // another kind of layout there it would be undefined behaviour, with no error at compile time.
    static_cast<QVBoxLayout *>(layout())->addLayout(
        apoyo::filaBotones({btActualiza, btRelacionar, btImprCred, btImprCedula, btBoletinar, btInusual, btCerrar}));
    connect(btActualiza, &QPushButton::clicked, this, &TfrmClientes::btActualizaClick);
    connect(btCerrar, &QPushButton::clicked, this, &TfrmClientes::btCerrarClick);
    connect(btRelacionar, &QPushButton::clicked, this, &TfrmClientes::btRelacionarClick);
    connect(btPerfilInicial, &QPushButton::clicked, this, &TfrmClientes::btPerfilInicialClick);
    connect(btBoletinar, &QPushButton::clicked, this, &TfrmClientes::btBoletinarClick);
    connect(btImprEvidencia, &QPushButton::clicked, this, &TfrmClientes::btImprEvidenciaClick);
    connect(btImprPerfiles, &QPushButton::clicked, this, &TfrmClientes::btImprPerfilesClick);
    connect(btInusual, &QPushButton::clicked, this, &TfrmClientes::btInusualClick);
    connect(btGrafica, &QPushButton::clicked, this, &TfrmClientes::btGraficaClick);
    connect(btTomarFoto, &QPushButton::clicked, this, &TfrmClientes::btTomarFotoClick);
    connect(btEscaner, &QPushButton::clicked, this, &TfrmClientes::btEscanerClick);
    connect(btImagenes, &QPushButton::clicked, this, &TfrmClientes::btImagenesClick);
    connect(btImprCred, &QPushButton::clicked, this, &TfrmClientes::btImprCredClick);
    connect(btImprCedula, &QPushButton::clicked, this, &TfrmClientes::btImprCedulaClick);
    // The lists are consulted each time the profile tab comes to the front, not when the customer
    // is loaded, so opening a file does not pay for that check.
    connect(pgDatos, &QTabWidget::currentChanged, this, [this] {
        if (pgDatos->currentWidget() == tsPerfil)
            entraPerfil();
    });
}

// Enter moves to the first target of its row that is visible and enabled.
void TfrmClientes::creaNavegacion()
{
    // Builds the action of one field. The targets are copied into a QList because the array behind
    // an initializer_list is gone once the statement ends, while the action runs much later.
    // Visibility is tested when Enter is pressed, so one table serves both layouts: from edNombre
    // a person goes to edApPaterno, and a company, where that edit is hidden, goes to edDomicilio.
    // With no usable target the focus stays.
    const auto a = [this](std::initializer_list<QWidget *> destinos) {
        const QList<QWidget *> lista(destinos);
        return [this, lista] {
            for (QWidget *w : lista) {
                if (visibleYHabilitado(w)) {
                    w->setFocus();
                    return;
                }
            }
        };
    };
    // In a view-only window Prepara hides the save button, so the path of the Enter key ends on
    // the close button instead.
    const auto grabarOCerrar = [this] { (visibleYHabilitado(btActualiza) ? btActualiza : btCerrar)->setFocus(); };
    // Brings the tab forward before the focus is given: a widget on a tab that is behind is hidden
    // and cannot take it yet.
    const auto enPestana = [this](QWidget *pestana, QWidget *w) {
        pgDatos->setCurrentWidget(pestana);
        w->setFocus();
    };
    m_enter[chkEmpresa] = a({edNombre});
    m_enter[chkFideicomiso] = a({edNombre});
    m_enter[edNombre] = a({edApPaterno, edDomicilio, edRFC});
    m_enter[edApPaterno] = a({edApMaterno, edDomicilio});
    m_enter[edApMaterno] = a({cbGenero, edDomicilio});
    m_enter[cbGenero] = a({edDomicilio});
    m_enter[edDomicilio] = a({edNumExt});
    m_enter[edNumExt] = a({edNumInt});
    m_enter[edNumInt] = a({edCP});
    m_enter[edCP] = a({edColonia});
    m_enter[edColonia] = a({cbCiudad});
    m_enter[cbCiudad] = a({edMunicipio});
    m_enter[edMunicipio] = a({edFecNac});
    m_enter[edFecNac] = a({edRFC, edTel});
    m_enter[edRFC] = a({edTel, cbSector});
    m_enter[edTel] = a({edEMail});
    m_enter[edEMail] = a({cbSector});
    m_enter[cbSector] = a({cbNacion});
    m_enter[cbNacion] = a({cbPaisNac, edClaveORegistro, cbTipoId});
    m_enter[cbPaisNac] = a({cbEstadoNac, cbTipoId});
    m_enter[edClaveORegistro] = a({cbEstadoNac, cbTipoId});
    m_enter[cbEstadoNac] = a({cbTipoId});
    m_enter[cbTipoId] = a({edIdent});
    m_enter[edIdent] = a({edFecVencId});
    // The local helpers are captured by copy, since they cease to exist when this method returns
    // and the action is called long after. A company goes on to its administrator in the second
    // tab; a person's capture ends here.
    m_enter[edFecVencId] = [=, this] {
        if (chkEmpresa->isChecked())
            enPestana(tsAdicionales, edNombAdmon);
        else
            grabarOCerrar();
    };
    // Goes to the select button when the pick would change something: on a new file, or when the
    // neighbourhood in the list differs from the one written. On a stored file that already has
    // the selected neighbourhood, Enter goes to edColonia.
    m_enter[cbCPsMunics] = [this] {
        QString asentamiento, codigo;
        general::DameClaveYTextoCombo(cbCPsMunics, asentamiento, codigo, -1);
        if (visibleYHabilitado(btSelectCP) && (m_insertando || edColonia->text() != asentamiento))
            btSelectCP->setFocus();
        else if (visibleYHabilitado(edColonia))
            edColonia->setFocus();
    };
    m_enter[edCURP] = a({edFIEL});
    m_enter[edFIEL] = a({edObservaciones});
    m_enter[edObservaciones] = a({cbGrupo});
    m_enter[cbGrupo] = [=, this] {
        if (chkEmpresa->isChecked())
            edNombAdmon->setFocus();
        else
            grabarOCerrar();
    };
    // The test of isVisible lets the path go on to the next edit while the window itself is not
    // shown. This and the next two actions carry the administrator's name to the end of the
    // company's path.
    m_enter[edNombAdmon] = [=, this] {
        if (visibleYHabilitado(edApPatAdmon) || !isVisible())
            edApPatAdmon->setFocus();
        else
            grabarOCerrar();
    };
    m_enter[edApPatAdmon] = [=, this] {
        if (visibleYHabilitado(edApMatAdmon) || !isVisible())
            edApMatAdmon->setFocus();
        else
            grabarOCerrar();
    };
    // The last field of the administrator leads on by risk: high risk to the company's purpose in
    // the profile tab, medium risk to the positions in the partners tab, any other to saving. The
    // names are compared as texts, so they must match the names in tNivRiesgo exactly.
    m_enter[edApMatAdmon] = [=, this] {
        const QString riesgo = nombreRiesgo();
        if (riesgo == QStringLiteral("Riesgo Alto"))
            enPestana(tsPerfil, mmObjetoSocial);
        else if (riesgo == QStringLiteral("Riesgo Medio"))
            enPestana(tsSocios, btInfoCargos);
        else
            grabarOCerrar();
    };
    m_enter[edFecActExp] = a({cbRiesgo});
    m_enter[cbRiesgo] = a({mmObjetoSocial, btCerrar});
    // Here saving comes before the risk: the positions are offered for medium or high risk only
    // when the save button cannot be used.
    m_enter[edCapitalSocial] = [=, this] {
        const QString riesgo = nombreRiesgo();
        if (visibleYHabilitado(btActualiza))
            btActualiza->setFocus();
        else if (riesgo == QStringLiteral("Riesgo Medio") || riesgo == QStringLiteral("Riesgo Alto"))
            enPestana(tsSocios, btInfoCargos);
        else
            btCerrar->setFocus();
    };
    edFecActExp->installEventFilter(this);
    // Installs the filter from the table itself, so a field added to m_enter answers Enter with no
    // further step.
    for (auto it = m_enter.cbegin(); it != m_enter.cend(); ++it) {
        it.key()->installEventFilter(this);
        if (auto *c = qobject_cast<QComboBox *>(it.key()); c && c->lineEdit())
            c->lineEdit()->installEventFilter(this);
    }
}

// Serves four needs in turn: captions are highlighted, typed list texts are looked up, the two
// masked dates are checked and Enter moves on. The first three only observe the event and let it
// continue; Enter on a known field is the one event consumed here.
bool TfrmClientes::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut) {
        QObject *campo = objeto;
        // An event may come from the line edit inside a combo, while the tables hold the combo.
        // When the object is not in the table and its parent is a combo, the parent is used for
        // the lookup.
        if (!m_resaltado.contains(campo) && campo->parent() && qobject_cast<QComboBox *>(campo->parent()))
            campo = campo->parent();
        if (m_resaltado.contains(campo)) {
            const Resaltado &r = m_resaltado[campo];
            if (evento->type() == QEvent::FocusIn)
                dm().ResaltaEtiqueta(r.etiqueta, r.entra);
            else
                dm().RestauraEtiqueta(r.etiqueta, r.sale());
        }
    }
    // A text typed in a list is looked up in it when the list is left.
    if (evento->type() == QEvent::FocusOut && !m_mostrando) {
        // These two lists have no catalogue button. A text equal to the selected item needs no
        // lookup; one that matches no item leaves the selection as it was. m_mostrando keeps the
        // check quiet while a record is being painted.
        for (QComboBox *lista : {cbGenero, cbCPsMunics}) {
            if (objeto != lista->lineEdit() || lista->currentText() == lista->itemText(lista->currentIndex()))
                continue;
            const int i = general::ValidaTextoCombo(lista, lista->currentText(), true);
            if (i >= 0) {
                lista->setCurrentIndex(i);
                // Setting the index from code does not emit activated, so a gender found by typing
                // would otherwise not count as a change. The neighbourhood list is only a help:
                // its choice changes nothing in the file until it is applied with the button.
                if (lista == cbGenero)
                    entraEnEdicion();
            }
        }
    }
    // A rejected date takes the focus back. This is done in the next turn of the event loop
    // because the change of focus is still under way here, and the field now being entered would
    // take it again. With the edit as context object, the call is dropped if the edit is destroyed
    // first.
    if (evento->type() == QEvent::FocusOut && (objeto == edFecVencId || objeto == edFecActExp) && !m_mostrando &&
        !dejaFecha(static_cast<QLineEdit *>(objeto)))
        QTimer::singleShot(0, static_cast<QLineEdit *>(objeto), qOverload<>(&QWidget::setFocus));
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            QObject *control = objeto;
            if (!m_enter.contains(control) && control->parent() && qobject_cast<QComboBox *>(control->parent()))
                control = control->parent();
            if (m_enter.contains(control)) {
                // Without consuming it, Enter would go on to QDialog, which answers that key by
                // pressing its default button when it has one.
                m_enter.value(control)();
                return true; // the typed character is discarded
            }
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// Returns false when the focus must go back to the date. The expiry passes the two checks of
// DatosClteValida; the other date only has to exist in the calendar, so 31/02/2024 is refused.
bool TfrmClientes::dejaFecha(QLineEdit *edit)
{
    // An untouched edit holds "//"; without its slashes nothing is left, so leaving an empty date
    // is allowed and does not start an edit.
    if (QString(edit->text()).remove(u'/').trimmed().isEmpty())
        return true; // the empty mask is ignored
    QDate fecha;
    if (edit == edFecVencId) {
        if (!DatosClteValida::ValidaFecha(edit->text(), fecha) || !DatosClteValida::ValidaVigencia(fecha))
            return false;
    } else {
        fecha = QDate::fromString(edit->text(), kFormatoFecha);
        if (!fecha.isValid()) {
            DialogService::actual().mensaje(QStringLiteral("Debe escribir una Fecha correcta."),
                                            TipoMensaje::Advertencia);
            return false;
        }
    }
    // Reached with a valid date only. In a view-only window entraEnEdicion does nothing, so
    // passing through the dates there changes no state.
    entraEnEdicion();
    return true;
}

// A control on a tab that is not in front counts as not visible, before and after the window is
// shown. Navigation that crosses tabs therefore changes the tab first instead of listing the
// control among the targets.
bool TfrmClientes::visibleYHabilitado(const QWidget *w) const
{
    // Before the window is first shown, a control counts as visible unless it was hidden itself.
    return w->isEnabled() && (isVisible() ? w->isVisible() : !w->isHidden() && w->isVisibleTo(this));
}

// Entering a field highlights its caption and leaving restores it (TdmMain::ResaltaEtiqueta and
// RestauraEtiqueta, which turn a navy caption yellow and back): red for the captions the layout
// may mark as required, yellow and back to navy or green for the others.
void TfrmClientes::creaResaltado()
{
    // Captions that never change were not kept as members; they are found through the object names
    // given when the tabs were built.
    const auto etiquetaDe = [this](const char *nombre) { return findChild<QLabel *>(QString::fromLatin1(nombre)); };
    // Registers one field with its caption and its two colours. The way out is a function so that
    // fixed and calculated colours fit in one table. A caption that is not found leaves the field
    // without highlight instead of storing a null label, which eventFilter would pass on.
    const auto pon = [this](QWidget *campo, QLabel *etiqueta, const QColor &entra, std::function<QColor()> sale) {
        if (!etiqueta)
            return;
        m_resaltado[campo] = {etiqueta, entra, std::move(sale)};
        campo->installEventFilter(this);
        if (auto *c = qobject_cast<QComboBox *>(campo); c && c->lineEdit())
            c->lineEdit()->installEventFilter(this);
    };
    // Wraps a fixed colour as a function. The colour is captured by copy because the returned
    // function outlives this call.
    const auto fijo = [](const QColor &c) { return [c] { return c; }; };
    for (const auto &[campo, etiqueta] :
         std::initializer_list<std::pair<QWidget *, QLabel *>>{{edNombre, lbNombre},
                                                               {edApPaterno, lbApPaterno},
                                                               {edApMaterno, lbApMaterno},
                                                               {edDomicilio, lbDomicilio},
                                                               {edNumExt, lbNumExt},
                                                               {edColonia, lbColonia},
                                                               {edCP, lbCP},
                                                               {cbRiesgo, etiquetaDe("lbRiesgo")},
                                                               {cbGenero, lbGenero},
                                                               {edIdent, lbIdent},
                                                               {edRFC, lbRFC},
                                                               {edFecNac, lbFecNac},
                                                               {mmObjetoSocial, lbObjetoSocial},
                                                               {edCapitalSocial, lbCapitalSocial},
                                                               {edFecActExp, etiquetaDe("lbFecActExp")}})
        pon(campo, etiqueta, kRojo, fijo(kRojo));
    for (const auto &[campo, etiqueta] :
         std::initializer_list<std::pair<QWidget *, QLabel *>>{{chkEmpresa, lbEmpresa},
                                                               {chkFideicomiso, lbFideicomiso},
                                                               {edCURP, lbCURP},
                                                               {edFIEL, etiquetaDe("lbFIEL")},
                                                               {edObservaciones, etiquetaDe("lbObservaciones")},
                                                               {edEMail, lbEMail}})
        pon(campo, etiqueta, kAmarillo, fijo(kMarino));
    // The telephone and the registry key go back to green, unlike the captions above, which go
    // back to navy.
    pon(edTel, lbTel, kAmarillo, fijo(kVerde));
    pon(edClaveORegistro, lbClaveORegistro, kAmarillo, fijo(kVerde));
    pon(edNumInt, lbNumInt, kMarino, fijo(kMarino));
    pon(edMunicipio, lbMunicipio, kMarino, fijo(kMarino));
    // The expiry's caption follows the birth date's.
    pon(edFecVencId, lbFecVencId, kRojo,
        [this] { return lbFecNac->palette().color(QPalette::WindowText) == kRojo ? kRojo : kMarino; });
}

void TfrmClientes::conectaEntradas()
{
    // Uses the captions already created and fills m_resaltado. The tables of Enter and highlight
    // are separate: a field can be in one and not in the other, as mmObjetoSocial is.
    creaResaltado();
    // Marks the first change by the user. The test of m_mostrando matters for signals that also
    // fire when the program fills a control; without it, showing a customer would put it in
    // edition at once.
    const auto edita = [this] {
        if (!m_mostrando)
            entraEnEdicion();
    };
    for (const Enlace &e : kTextos) {
        QLineEdit *edit = this->*e.edit;
        edit->setMaxLength(e.ancho);
        // textEdited is emitted for typing and not for setText. Code that writes into an edit on
        // the user's behalf, such as btSelectCPClick, must therefore call entraEnEdicion itself.
        connect(edit, &QLineEdit::textEdited, this, edita);
    }
    for (const auto &[edit, columna] : kFechas)
        connect(this->*edit, &QLineEdit::textEdited, this, edita);
    for (const auto &[c, columna] : kCombos)
        connect(this->*c, &QComboBox::activated, this, edita);
    connect(cbGenero, &QComboBox::activated, this, edita);
    // QPlainTextEdit has no signal for typing alone: textChanged also fires for setPlainText in
    // muestraRegistro, which runs with m_mostrando set for that reason.
    connect(mmObjetoSocial, &QPlainTextEdit::textChanged, this, edita);
    connect(edCapitalSocial, &QLineEdit::textEdited, this, edita);
    connect(chkFideicomiso, &QCheckBox::clicked, this, edita);
    connect(chkEmpresa, &QCheckBox::clicked, this, &TfrmClientes::chkEmpresaClick);
    // A second handler besides the one for editing: the risk decides whether the captions of the
    // company's purpose and capital are red, so the layout is marked again and the level's comment
    // is read.
    connect(cbRiesgo, &QComboBox::activated, this, [this] {
        AjustaTipoPersona(chkEmpresa->isChecked(), nombreRiesgo());
        muestraComentRiesgo();
    });
    connect(cbNacion, &QComboBox::activated, this, [this] {
        // Key "100" and an empty choice both show "Mexicana"; any other key shows "Extranjera".
        // This changes the label alone; the record's own column is not written here.
        const QString nacion = claveDe(cbNacion);
        lbNacionalidad->setText(!nacion.isEmpty() && nacion != QStringLiteral("100") ? QStringLiteral("Extranjera")
                                                                                     : QStringLiteral("Mexicana"));
        AjustaTipoPersona(chkEmpresa->isChecked(), nombreRiesgo());
    });
    connect(cbPaisNac, &QComboBox::activated, this, [this] {
        // The states depend on the country, so a new country replaces the list, and the state
        // chosen before is dropped with it.
        llenaCombo(cbEstadoNac,
                   QStringLiteral("SELECT ClaveEstado, Estado FROM tEstados WHERE ClavePais = ? ORDER BY ClaveEstado"),
                   {claveDe(cbPaisNac)}, QStringLiteral("tEstados"));
    });
    connect(pgDatos, &QTabWidget::currentChanged, this, [this] {
        if (pgDatos->currentWidget() == tsAdicionales || pgDatos->currentWidget() == tsSocios)
            abreRelaciones();
    });
    // Postal-code help
    connect(edCP, &QLineEdit::textEdited, this, [this] {
        // The list is emptied at each keystroke, so the neighbourhoods of the former code cannot
        // be applied to a half-typed new one. LlenaColoniasCP fills it again only when the code is
        // complete.
        if (!m_sinLimpiarColonias)
            cbCPsMunics->clear();
        LlenaColoniasCP(edCP->text());
    });
    // Fetches the neighbourhoods for a code that is already written, where no keystroke would
    // trigger the search.
    connect(btSetColCp, &QPushButton::clicked, this, [this] { LlenaColoniasCP(edCP->text()); });
    connect(btSelectCP, &QPushButton::clicked, this, &TfrmClientes::btSelectCPClick);
    connect(btBuscCP, &QPushButton::clicked, this, &TfrmClientes::btBuscCPClick);
    // Catalogues that hand back a key
    const auto catalogo = [this](QPushButton *b, const SelectoresCatalogo::Selector *selector, QComboBox *c,
                                 std::function<void()> rellena) {
        // The selector is captured as a pointer to the shared hook and read at each click, so the
        // program may install it after the window was built. While it is empty, a warning is shown
        // and the list is left alone.
        connect(b, &QPushButton::clicked, this, [this, selector, c, rellena] {
            if (!*selector) {
                DialogService::actual().mensaje(SelectoresCatalogo::NoDisponible(), TipoMensaje::Advertencia);
                return;
            }
            // Taken before the refill, which empties the list. The catalogue may have gained or
            // changed rows even when it was closed without a pick, so the list is filled again in
            // both cases.
            const QString antes = claveDe(c);
            const std::optional<QString> clave = (*selector)(this);
            rellena();
            if (clave) {
                // Only a pick starts an edit; looking through the catalogue and closing it leaves
                // the file unchanged.
                entraEnEdicion();
                eligeClave(c, *clave);
            } else {
                // Closed without a pick: the list was filled again, the choice stays.
                eligeClave(c, antes);
            }
            if (c->isEnabled())
                c->setFocus();
        });
    };
    catalogo(btCiudad, &SelectoresCatalogo::Ciudades, cbCiudad, [this] {
        llenaCombo(cbCiudad, QStringLiteral("SELECT ClaveCiudad, Ciudad FROM tCiudad ORDER BY ClaveCiudad"), {},
                   QStringLiteral("tCiudad"));
    });
    catalogo(btSector, &SelectoresCatalogo::Sectores, cbSector, [this] {
        llenaCombo(cbSector, QStringLiteral("SELECT ClaveSector, Sector FROM tSector ORDER BY ClaveSector"), {},
                   QStringLiteral("tSector"));
    });
    catalogo(btTipoId, &SelectoresCatalogo::TiposId, cbTipoId, [this] {
        llenaCombo(cbTipoId, QStringLiteral("SELECT ClaveId, TipoId FROM tTiposId ORDER BY ClaveId"), {},
                   QStringLiteral("tTiposId"));
    });
    // The catalogues of this folder, opened over the window; each list is filled again after.
    const auto modal = [this](QWidget *w) {
        w->setWindowFlag(Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        apoyo::muestraModal(w);
    };
    // Nationality and birth country are both read from tPaises, so a change made from either
    // button must reach both lists. Each keeps its own key across the refill.
    const auto paises = [this] {
        for (QComboBox *c : {cbNacion, cbPaisNac}) {
            const QString clave = claveDe(c);
            llenaCombo(c, QStringLiteral("SELECT ClavePais, Pais FROM tPaises ORDER BY ClavePais"), {},
                       QStringLiteral("tPaises"));
            eligeClave(c, clave);
        }
    };
    connect(btNacion, &QPushButton::clicked, this, [this, paises] {
        TfrmPaises::MuestraPais(claveDe(cbNacion));
        paises();
        if (cbNacion->isEnabled())
            cbNacion->setFocus();
    });
    connect(btPaisNac, &QPushButton::clicked, this, [this, paises] {
        TfrmPaises::MuestraPais(claveDe(cbPaisNac));
        paises();
        if (cbPaisNac->isEnabled())
            cbPaisNac->setFocus();
    });
    // The list is filled with the states of the birth country chosen in this window. A state added
    // to another country will not appear in it.
    connect(btEstadoNac, &QPushButton::clicked, this, [this, modal] {
        modal(new TfrmEstados(this));
        const QString clave = claveDe(cbEstadoNac);
        llenaCombo(cbEstadoNac,
                   QStringLiteral("SELECT ClaveEstado, Estado FROM tEstados WHERE ClavePais = ? ORDER BY ClaveEstado"),
                   {claveDe(cbPaisNac)}, QStringLiteral("tEstados"));
        eligeClave(cbEstadoNac, clave);
        if (cbEstadoNac->isEnabled())
            cbEstadoNac->setFocus();
    });
    // Groups are the rows of tDivisas with Clientes set; the same filter is used in
    // llenaCatalogos, and both must change together.
    connect(btGrupo, &QPushButton::clicked, this, [this, modal] {
        modal(new TfrmGpoCltes(this));
        const QString clave = claveDe(cbGrupo);
        llenaCombo(cbGrupo,
                   QStringLiteral("SELECT NumeroDivisa, Divisa FROM tDivisas WHERE Clientes = ? ORDER BY NumeroDivisa"),
                   {true}, QStringLiteral("tDivisas"));
        eligeClave(cbGrupo, clave);
        if (cbGrupo->isEnabled())
            cbGrupo->setFocus();
    });
    // Sub-record windows
    connect(btMasTel, &QPushButton::clicked, this, [this] {
        subregistro(QStringLiteral("Telefono"), [this] {
            TfrmTelefonos w(this);
            return w.MuestraTelefonos(edTel->text(), m_estado.claveUsuario, m_estado.nivelExigencia,
                                      G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text()));
        });
    });
    connect(btMasDom, &QPushButton::clicked, this, [this] {
        subregistro(QStringLiteral("Domicilio"), [this] {
            TfrmDomicilios w(this);
            return w.MuestraDomicilios(edDomicilio->text(), m_estado.claveUsuario, m_estado.nivelExigencia,
                                       G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text()));
        });
    });
    connect(btMasAct, &QPushButton::clicked, this, [this] {
        subregistro(QStringLiteral("Actividad"), [this] {
            TfrmActividades w(this);
            return w.MuestraActividades(claveDe(cbSector), m_estado.claveUsuario, m_estado.nivelExigencia,
                                        G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text()));
        });
    });
    connect(btMasIdent, &QPushButton::clicked, this, [this] {
        subregistro(QStringLiteral("Indentificacion"), [this] {
            TfrmIdentificaciones w(this);
            return w.MuestraIdentificaciones(
                edIdent->text(), m_estado.claveUsuario, m_estado.nivelExigencia,
                G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text()));
        });
    });
    // The three windows of the people a company's file names, each on the file's key and name
    // and on the grid's row; afterwards the grids are read again and the row it returns shown.
    using MuestraPersonas = bool (*)(int &, const QString &, const QString &, QWidget *);
    const auto personas = [this](QPushButton *b, const QString &que, MuestraPersonas muestra, Grid &g,
                                 QTableView *vista, const QString &campoId) {
        // g refers to one of this window's own Grid members, so holding the reference is valid as
        // long as the connection exists. The function pointer type lets three unrelated classes
        // share this code, provided that their static methods keep the same signature.
        connect(b, &QPushButton::clicked, this, [this, que, muestra, &g, vista, campoId] {
            // Read before anything else: abreRelaciones destroys the model, and the current row
            // with it. The value is 0 when no row is selected.
            int id = idActual(g, vista, campoId);
            subregistro(que, [this, muestra, &id] {
                return muestra(id, m_estado.claveUsuario,
                               G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text()), this);
            });
            // Runs even if the window was refused or changed nothing. The rows may have moved
            // after the new read, so the person is found again by id and not by row number.
            abreRelaciones();
            muestraId(g, vista, campoId, id);
        });
    };
    personas(btInfoSocios, QStringLiteral("Socios"), &TfrmSocios::MuestraSocios, m_socios, grSocios,
             QStringLiteral("IdSocio"));
    personas(btInfoCargos, QStringLiteral("Estructura Corporativa"), &TfrmEstructuraCorp::MuestraEstructuraCorp,
             m_estructura, grEstructura, QStringLiteral("idEstrucCorp"));
    personas(btInfoPropReal, QStringLiteral("Propietarios Reales"), &TfrmDetenCont::MuestraPropReales, m_propReal,
             grPropReal, QStringLiteral("IdDetenCont"));
    // A double click presses the button instead of calling its code, so it passes the same checks;
    // click() on a disabled button does nothing.
    connect(grSocios, &QTableView::doubleClicked, btInfoSocios, &QPushButton::click);
    connect(grEstructura, &QTableView::doubleClicked, btInfoCargos, &QPushButton::click);
    connect(grPropReal, &QTableView::doubleClicked, btInfoPropReal, &QPushButton::click);
    // The related-persons reports come later: their buttons wait for the program's hook.
    const auto reporte = [this](QPushButton *b, int tipo) {
        // The hook is tested at each click, and the key is the one the window holds at that
        // moment, which changes once a new customer is saved.
        connect(b, &QPushButton::clicked, this, [this, tipo] {
            if (enlaces().reporteRelacionados)
                enlaces().reporteRelacionados(m_estado.claveUsuario, tipo);
        });
    };
    reporte(btRepSocios, 2);
    reporte(btRepCargos, 3);
    reporte(btDeclaracionPR, 4);
}

// Fills the lists that do not depend on the customer, once per window and before any record is
// shown: eligeClave can only select keys that are already in a list. The states are absent because
// they depend on the birth country; muestraRegistro fills them for each record.
void TfrmClientes::llenaCatalogos()
{
    llenaCombo(cbCiudad, QStringLiteral("SELECT ClaveCiudad, Ciudad FROM tCiudad ORDER BY ClaveCiudad"), {},
               QStringLiteral("tCiudad"));
    llenaCombo(cbSector, QStringLiteral("SELECT ClaveSector, Sector FROM tSector ORDER BY ClaveSector"), {},
               QStringLiteral("tSector"));
    for (QComboBox *c : {cbNacion, cbPaisNac})
        llenaCombo(c, QStringLiteral("SELECT ClavePais, Pais FROM tPaises ORDER BY ClavePais"), {},
                   QStringLiteral("tPaises"));
    llenaCombo(cbGrupo,
               QStringLiteral("SELECT NumeroDivisa, Divisa FROM tDivisas WHERE Clientes = ? ORDER BY NumeroDivisa"),
               {true}, QStringLiteral("tDivisas"));
    llenaCombo(cbTipoId, QStringLiteral("SELECT ClaveId, TipoId FROM tTiposId ORDER BY ClaveId"), {},
               QStringLiteral("tTiposId"));
    llenaCombo(cbRiesgo, QStringLiteral("SELECT ClaveNivel, NivelRiesgo FROM tNivRiesgo ORDER BY ClaveNivel"), {},
               QStringLiteral("tNivRiesgo"));
}

// True unless the area exceeds both limits. 1920 by 1080 does not maximize; 1366 by 768 does,
// because its height is not above 768, and 1280 by 1024 does, because its width is not above 1280.
bool TfrmClientes::Maximiza(const QSize &area)
{
    return !(area.width() > 1280 && area.height() > 768);
}

void TfrmClientes::ajustaTamano()
{
    const QScreen *pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    // With no screen known, the area is taken as 1024 by 768, which leads to a maximized window.
    const QSize area = pantalla ? pantalla->availableGeometry().size() : QSize(1024, 768);
    const int flecha = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (Maximiza(area)) {
        // The normal size is also set before maximizing, because that is the size the window takes
        // when the user restores it. It stays one scroll bar's width below the area on each side.
        resize(area.width() - flecha, area.height() - flecha);
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        const QSize contenido = sizeHint();
        // Adds three scroll bar widths to the preferred size in each direction; with bars of 16
        // pixels that is 48.
        resize(contenido.width() + 3 * flecha, contenido.height() + 3 * flecha);
    }
}

// ---------------------------------------------------------------------------------------
// Opening

void TfrmClientes::AbreUsuario(QString &clave, QString &ident, bool nuevo, bool editar, bool registrarCentral,
                               int nivel, QWidget *owner)
{
    Q_UNUSED(registrarCentral);
    // The window lives for this one call. Prepara reads the key before Respuesta overwrites it, so
    // the caller may pass the same variable as question and answer. After closing without saving,
    // the key handed back is the one that came in, unless another customer was stored before.
    TfrmClientes ventana(owner);
    ventana.Prepara(clave, nuevo, editar, nivel);
    ventana.exec();
    ventana.Respuesta(clave, ident);
}

void TfrmClientes::Prepara(const QString &clave, bool nuevo, bool editar, int nivel)
{
    // Starts from a clean state so that nothing of an earlier use remains. Only the state and the
    // buttons are set here; the customer is read when the window is shown.
    m_estado = {};
    m_estado.claveUsuario = clave;
    m_estado.modoNuevo = nuevo;
    m_estado.modoEdicion = editar;
    m_estado.nivelExigencia = nivel;
    pgDatos->setCurrentWidget(tsBasicos);
    // The levels must be on the controls before the person's level is applied to the window.
    // leeEntradas reads them again later, to tell a list that is closed to this person from one
    // left empty.
    ponNivelesAcceso();
    dm().AplicaNivelAcceso(this, dm().NivelEmpActual);
    lbClaveUnica->setVisible(dm().Pref.UseSQL == 1);
    lbGblPersonId->setVisible(dm().Pref.UseSQL == 1);
    btActualiza->setVisible(nuevo || editar);
    // Person or company is chosen on a new file only. Once stored the choice is fixed, and
    // aplicaResultado closes the switch after the first save.
    chkEmpresa->setEnabled(nuevo);
    chkFideicomiso->setEnabled(nuevo);
    // Printing and the unusual operation come with their own windows.
    for (QPushButton *b : {btInfoPropReal, btDeclaracionPR, btRepSocios, btRepCargos})
        b->setEnabled(false);
}

// The access level of each control: "Cerrar" and the two masked dates always, the black list
// from level 1, the risk, the company's profile and the unusual operation from level 0 only,
// every other control from level 2.
void TfrmClientes::ponNivelesAcceso()
{
    // The general level is put on every child first and the exceptions after; in the other order
    // this loop would erase them. A lower number is a higher right: leeEntradas treats a control
    // as closed when its tag is below the person's level, so tag 0 is closed at level 1 and tag 2
    // is open at level 2.
    for (QWidget *w : findChildren<QWidget *>())
        w->setProperty("tag", 2);
    for (QWidget *w : std::initializer_list<QWidget *>{btCerrar, edFecVencId, edFecActExp})
        w->setProperty("tag", -1);
    btBoletinar->setProperty("tag", 1);
    for (QWidget *w : std::initializer_list<QWidget *>{cbRiesgo, mmObjetoSocial, edCapitalSocial, btInusual, btSetColCp,
                                                       grSocios, grEstructura, grPropReal})
        w->setProperty("tag", 0);
}

void TfrmClientes::Respuesta(QString &clave, QString &ident) const
{
    // A company whose representative is captured afterwards leaves its own key here. claveUsuario
    // may by then belong to the representative, and the caller asked for the company.
    if (!m_estado.claveEmpresaRep.isEmpty()) {
        clave = m_estado.claveEmpresaRep;
        ident = m_estado.identEmpresaRep;
    } else {
        clave = m_estado.claveUsuario;
        ident = m_estado.identUsuario;
    }
}

void TfrmClientes::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Spontaneous events come from the window system, for instance when a minimized window is
    // restored; reading the record again then would discard what was typed. The call is queued so
    // that it runs with the window already visible, which the focus tests depend on.
    if (!evento->spontaneous())
        QMetaObject::invokeMethod(this, &TfrmClientes::PosicionaUsuario, Qt::QueuedConnection);
}

void TfrmClientes::PosicionaUsuario()
{
    // The record comes first, then the related data, then the layout: AjustaTipoPersona reads the
    // company switch and the risk that muestraRegistro has just set. An existing file opened with
    // an empty key only gets its layout.
    if (m_estado.modoNuevo) {
        // If the window is shown again during a capture, the record already begun is kept.
        if (!m_insertando)
            nuevoRegistro();
        edNombre->setFocus();
    } else if (!m_estado.claveUsuario.isEmpty()) {
        cargaRegistro(m_estado.claveUsuario);
        if (visibleYHabilitado(edNombre))
            edNombre->setFocus();
        abreRelaciones();
    }
    AjustaTipoPersona(chkEmpresa->isChecked(), nombreRiesgo());
}

void TfrmClientes::nuevoRegistro()
{
    // Replaces the whole record, so no column of the customer shown before survives; this matters
    // when a representative follows a company. There is no ClaveCliente among the defaults: the
    // guards tell a new file from an empty window by m_insertando and not by the key.
    m_registro = {{QStringLiteral("NumEmp"), dm().EmpresaActiva},
                  {QStringLiteral("MesUltCierre"), 0},
                  {QStringLiteral("YearUltCierre"), 0},
                  {QStringLiteral("IncEnEdoCta"), false},
                  {QStringLiteral("PersonaMoral"), false},
                  {QStringLiteral("Fideicomiso"), false},
                  {QStringLiteral("NumeroDivisa"), 7},
                  {QStringLiteral("ClaveGrupo"), QStringLiteral("1009")},
                  {QStringLiteral("ClaveSector"), QStringLiteral("1000")},
                  {QStringLiteral("TipoCliente"), 0},
                  {QStringLiteral("ClaveRiesgo"), QStringLiteral("100")},
                  {QStringLiteral("FechaAlta"), QDate::currentDate()},
                  {QStringLiteral("ClavePais"), QStringLiteral("100")},
                  {QStringLiteral("ClaveNacion"), QStringLiteral("100")},
                  {QStringLiteral("Extranjero"), false}};
    m_insertando = true;
    m_estado.altaPendiente = true;
    muestraRegistro();
}

void TfrmClientes::cargaRegistro(const QString &clave)
{
    // Without a table nothing changes, neither the record nor the flags.
    if (!m_tabla)
        return;
    try {
        // The company's customer of the key, read by its primary key; a key that is not there
        // leaves the window on the customer it showed.
        m_tabla->close();
        // The key is unique only within a company, so both columns are needed to name one row.
        m_tabla->setFilter(db::Field("NumEmp") == dm().EmpresaActiva && db::Field("ClaveCliente") == clave);
        m_tabla->open();
        if (!m_tabla->isEmpty()) {
            // Cleared only when the row was found. All of its columns are kept, including those
            // with no control, so the save receives the complete record and not just what the
            // window shows.
            m_registro.clear();
            for (const QString &f : m_tabla->fieldNames())
                m_registro[f] = m_tabla->value(f);
        }
    } catch (const std::exception &e) {
        dm().MuestraErrorBD(e, QStringLiteral("tCliente"));
    }
    // Done whatever the outcome: the window leaves capture and edition, and the controls are
    // painted again from m_registro. Text typed since the last leeEntradas is lost, so callers
    // either save first or refuse to act while changes are pending.
    m_insertando = false;
    m_estado.modificado = false;
    muestraRegistro();
}

void TfrmClientes::muestraRegistro()
{
    // Set during the whole copy so that the signals of the controls are not taken for edits. There
    // is no early return below; adding one would leave the window deaf to the user's changes.
    m_mostrando = true;
    const G::Registro &r = m_registro;
    for (const Enlace &e : kTextos)
        (this->*e.edit)->setText(r.value(QString::fromLatin1(e.columna)).toString());
    for (const auto &[edit, columna] : kFechas) {
        // A null or invalid date is shown as an empty edit, where the mask leaves only the
        // slashes.
        const QDate d = r.value(QString::fromLatin1(columna)).toDate();
        (this->*edit)->setText(d.isValid() ? d.toString(kFormatoFecha) : QString());
    }
    const QString paisNac = r.value(QStringLiteral("ClavePais")).toString();
    // The states of the record's country must be listed before the loop over kCombos, which
    // selects the birth state; in a list of another country its key would not be found.
    llenaCombo(cbEstadoNac,
               QStringLiteral("SELECT ClaveEstado, Estado FROM tEstados WHERE ClavePais = ? ORDER BY ClaveEstado"),
               {paisNac}, QStringLiteral("tEstados"));
    for (const auto &[c, columna] : kCombos)
        eligeClave(this->*c, r.value(QString::fromLatin1(columna)).toString());
    const int genero = r.value(QStringLiteral("Genero")).toInt();
    // Stored 1 is index 0 and stored 2 is index 1; 0 or null selects nothing.
    cbGenero->setCurrentIndex(genero > 0 ? genero - 1 : -1);
    mmObjetoSocial->setPlainText(r.value(QStringLiteral("ObjetoSocial")).toString());
    // A null capital is shown as an empty text and a stored zero as "0", so the two remain
    // distinct when they are read back.
    edCapitalSocial->setText(r.value(QStringLiteral("CapitalSocial")).isNull()
                                 ? QString()
                                 : QString::number(r.value(QStringLiteral("CapitalSocial")).toLongLong()));
    // setChecked does not emit clicked, so the layout does not follow by itself. Callers that may
    // have changed the type of person call AjustaTipoPersona after this.
    chkEmpresa->setChecked(r.value(QStringLiteral("PersonaMoral")).toBool());
    chkFideicomiso->setChecked(r.value(QStringLiteral("Fideicomiso")).toBool());
    lbGblPersonId->setText(r.value(QStringLiteral("GblPersonId")).toString());
    lbNacionalidad->setText(r.value(QStringLiteral("Extranjero")).toBool() ? QStringLiteral("Extranjera")
                                                                           : QStringLiteral("Mexicana"));
    m_mostrando = false;
}

void TfrmClientes::leeEntradas()
{
    // Writes over the record in memory only; nothing reaches the database until Graba. Columns
    // with no control keep the value they were loaded with.
    G::Registro &r = m_registro;
    for (const Enlace &e : kTextos)
        r[QString::fromLatin1(e.columna)] = (this->*e.edit)->text();
    for (const auto &[edit, columna] : kFechas) {
        const QDate d = QDate::fromString((this->*edit)->text(), kFormatoFecha);
        // An empty or impossible date is stored as a null that still has the date type, so the
        // column is cleared with a value of its own kind and not with an untyped one.
        r[QString::fromLatin1(columna)] = d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
    }
    for (const auto &[c, columna] : kCombos) {
        // A list closed to the person's level reads as empty: the file keeps its value there,
        // a new one the default (the risk level a cashier may not choose).
        if ((this->*c)->property("tag").toInt() < dm().NivelEmpActual)
            continue;
        r[QString::fromLatin1(columna)] = claveDe(this->*c);
    }
    // With no gender selected the column keeps its former value; it is not cleared.
    if (cbGenero->currentIndex() >= 0)
        r[QStringLiteral("Genero")] = cbGenero->currentIndex() + 1;
    // The customer group is a currency row of its own group key.
    const QString grupo = claveDe(cbGrupo);
    // Replaces the text that the loop stored for this column with a number, or with null when no
    // group is chosen.
    r[QStringLiteral("NumeroDivisa")] = grupo.isEmpty() ? QVariant() : QVariant(grupo.toInt());
    // The group's own key is not in the list, so it is looked up by the number just read. Both
    // columns must change together, otherwise the customer would point to a currency of one group
    // and to the key of another.
    r[QStringLiteral("ClaveGrupo")] =
        grupo.isEmpty()
            ? QString()
            : ConsultaClte::DameValorCampo1(QStringLiteral("SELECT ClaveGrupo AS Campo1 FROM tDivisas WHERE "
                                                           "NumeroDivisa = ?"),
                                            {grupo.toInt()}, QStringLiteral("tDivisas"))
                  .toString();
    r[QStringLiteral("ObjetoSocial")] = mmObjetoSocial->toPlainText();
    bool ok = false;
    // The whole text must be an integer: "1500" is stored as 1500, and an empty text as null
    // rather than 0.
    const qlonglong capital = edCapitalSocial->text().toLongLong(&ok);
    r[QStringLiteral("CapitalSocial")] = ok ? QVariant(capital) : QVariant();
    // Read from the check boxes even when they are hidden, so AjustaTipoPersona has to leave them
    // in a state that fits the type of person.
    r[QStringLiteral("PersonaMoral")] = chkEmpresa->isChecked();
    r[QStringLiteral("Fideicomiso")] = chkFideicomiso->isChecked();
    m_estado.fideicomiso = chkFideicomiso->isChecked();
}

void TfrmClientes::entraEnEdicion()
{
    // Works on the first change alone: a new file is already being captured, a modified one was
    // already started, and a view-only window may not start at all.
    if (m_insertando || m_estado.modificado || !(m_estado.modoNuevo || m_estado.modoEdicion))
        return;
    // At this point the record still holds the stored values, since leeEntradas has not run. The
    // call therefore has to come with the first change, while the customer as it was can still be
    // seen.
    G::IniciaEdicion(m_registro, m_estado);
}

// Gives the text of the risk item without its key, or an empty string with nothing selected. The
// callers compare it with the names of the levels.
QString TfrmClientes::nombreRiesgo() const
{
    QString texto, clave;
    if (cbRiesgo->currentIndex() >= 0)
        general::DameClaveYTextoCombo(cbRiesgo, texto, clave, -1);
    return texto;
}

// ---------------------------------------------------------------------------------------
// Layout by person type

void TfrmClientes::AjustaTipoPersona(bool personaMoral, const QString &nombreRiesgo)
{
    const QString nombRFC = dm().Pref.NombRFC;
    // The caption of the tax number comes from the settings; a blank setting falls back to
    // "R.F.C.", and the colon is added in both cases.
    lbRFC->setText((nombRFC.isEmpty() ? QStringLiteral("R.F.C.") : nombRFC) + u':');
    lbNombre->setText(personaMoral ? QStringLiteral("Razón Social:") : QStringLiteral("Nombre:"));
    chkFideicomiso->setVisible(personaMoral);
    lbFideicomiso->setVisible(personaMoral);
    // Hiding the box would not be enough: leeEntradas reads it regardless of visibility, and a
    // person's file would be stored as a trust.
    if (!personaMoral)
        chkFideicomiso->setChecked(false);
    // Hiding a field does not clear it. Its text comes back if the switch is changed again, and
    // leeEntradas still reads it.
    for (QWidget *w :
         std::initializer_list<QWidget *>{lbApPaterno, edApPaterno, lbApMaterno, edApMaterno, lbGenero, cbGenero,
                                          btPaisNac, cbPaisNac, btEstadoNac, cbEstadoNac, lbCURP, edCURP})
        w->setVisible(!personaMoral);
    for (QWidget *w :
         std::initializer_list<QWidget *>{gbAdmon, lbObjetoSocial, mmObjetoSocial, lbCapitalSocial, edCapitalSocial,
                                          lbClaveORegistro, edClaveORegistro, lbNota, pnPropReal})
        w->setVisible(personaMoral);
    // The tab is hidden and not removed, so its page and grids stay alive and the other tabs can
    // still be found by their pages.
    pgDatos->setTabVisible(pgDatos->indexOf(tsSocios), personaMoral);
    lbFecNac->setText(personaMoral ? QStringLiteral("Fecha Const.:") : QStringLiteral("Fecha Nacim.:"));
    if (!personaMoral) {
        const int genero = m_registro.value(QStringLiteral("Genero")).toInt();
        if (genero > 0)
            cbGenero->setCurrentIndex(genero - 1);
    }

    const bool exige = m_estado.nivelExigencia != 0;
    // A requirement level of 0 asks for nothing: the captions are navy and plain. With any other
    // level the required ones are red and bold.
    const QColor marca = exige ? kRojo : kMarino;
    for (QLabel *l : {lbDomicilio, lbNumExt, lbColonia, lbCP, lbFecNac, lbGenero})
        pintaEtiqueta(l, marca, exige);
    for (QPushButton *b : {btCiudad, btSector, btNacion})
        pintaBoton(b, marca);
    const bool riesgoAlto = nombreRiesgo == QStringLiteral("Riesgo Alto");
    // Which number is required depends on the type: a company must give the tax number and a
    // person the identification. Each branch also repaints the caption of the other type, because
    // switching would otherwise leave the former mark. The purpose and the capital turn red only
    // with a requirement level and high risk together.
    if (personaMoral) {
        pintaEtiqueta(lbIdent, kMarino, false);
        pintaEtiqueta(lbRFC, marca, exige);
        pintaEtiqueta(lbObjetoSocial, exige && riesgoAlto ? kRojo : kMarino, false);
        pintaEtiqueta(lbCapitalSocial, exige && riesgoAlto ? kRojo : kMarino, false);
    } else {
        pintaEtiqueta(lbRFC, kMarino, false);
        pintaEtiqueta(lbIdent, marca, exige);
        pintaBoton(btPaisNac, marca);
    }
}

void TfrmClientes::chkEmpresaClick()
{
    // The edition starts before the layout is changed. A click comes from the user, yet the same
    // guard as in the other handlers is kept for calls made while a record is being painted.
    if (!m_mostrando)
        entraEnEdicion();
    AjustaTipoPersona(chkEmpresa->isChecked(), nombreRiesgo());
}

// ---------------------------------------------------------------------------------------
// Sub-records

void TfrmClientes::abreRelaciones()
{
    // Also refreshes the photo and the profile, so one call brings everything that depends on the
    // stored customer up to date. With an empty key the grids are left without a model.
    muestraFoto();
    abrePerfiles();
    const QString clave = m_estado.claveUsuario;
    std::pair<QStringList, QStringList> columnas;
    // Reads one grid again and returns its number of rows, or 0 without a key or when the query
    // fails. It takes its columns from the shared variable, which must be set before each call.
    const auto abre = [&clave, &columnas](Grid &g, QTableView *vista,
                                          bool (*consulta)(Consultas::ConsultaPtr &, const QString &)) {
        // The order avoids dangling pointers: the view lets go of the model, the model is
        // destroyed, and then the query whose dataset it was reading is released. The new model is
        // not created until the new query is open.
        vista->setModel(nullptr);
        delete g.modelo;
        g.modelo = nullptr;
        Consultas::LiberaConsulta(g.consulta);
        if (clave.isEmpty() || !consulta(g.consulta, clave))
            return 0;
        g.modelo = new db::DatasetModel(g.consulta->datos(), vista);
        g.modelo->setColumns(columnas.first, columnas.second);
        vista->setModel(g.modelo);
        return g.modelo->rowCount();
    };
    // The report buttons need the hook as well as rows; the button for the owners' details needs
    // rows alone.
    const bool hayReportes = static_cast<bool>(enlaces().reporteRelacionados);
    const QStringList persona{QStringLiteral("ApellidoPaterno"), QStringLiteral("ApellidoMaterno"),
                              QStringLiteral("Nombre")};
    const QStringList titulosPersona{QStringLiteral("Apellido Paterno"), QStringLiteral("Apellido Materno"),
                                     QStringLiteral("Nombre")};
    columnas = {persona + QStringList{QStringLiteral("Control"), QStringLiteral("Observaciones")},
                titulosPersona + QStringList{QStringLiteral("Control"), QStringLiteral("Observaciones")}};
    const int duenios = abre(m_propReal, grPropReal, ConsultaClte::AbrePropietariosReales);
    btInfoPropReal->setEnabled(duenios > 0);
    btDeclaracionPR->setEnabled(hayReportes && duenios > 0);
    columnas = {persona + QStringList{QStringLiteral("RFC"), QStringLiteral("Capital"), QStringLiteral("Porcentaje")},
                titulosPersona + QStringList{QStringLiteral("RFC"), QStringLiteral("Capital"), QStringLiteral("%")}};
    btRepSocios->setEnabled(hayReportes && abre(m_socios, grSocios, ConsultaClte::AbreSocios) > 0);
    columnas = {persona + QStringList{QStringLiteral("Cargo")}, titulosPersona + QStringList{QStringLiteral("Cargo")}};
    btRepCargos->setEnabled(hayReportes && abre(m_estructura, grEstructura, ConsultaClte::AbreEstructuraCorp) > 0);
}

int TfrmClientes::idActual(Grid &g, QTableView *vista, const QString &campo)
{
    // Returns 0 when there is no grid or no selected row, and the callers pass that on as "no
    // person chosen".
    if (!g.modelo || !vista->currentIndex().isValid())
        return 0;
    try {
        // The view and the dataset have separate positions. The dataset must be moved to the
        // selected row before the field is read, otherwise the id would belong to whichever row
        // was current.
        if (g.modelo->positionDataset(vista->currentIndex().row()))
            return int(g.consulta->datos().integer(campo));
    } catch (const db::DbError &e) {
        // Only logged: without the id the window still opens, with no row chosen.
        dm().GrabaError(e.message(), e.table());
    }
    return 0;
}

void TfrmClientes::muestraId(Grid &g, QTableView *vista, const QString &campo, int id)
{
    if (!g.modelo || id <= 0)
        return;
    try {
        db::Dataset &datos = g.consulta->datos();
        // Two steps, because the id is searched in the dataset while the view needs a row of the
        // model. The key of the located record joins them. An id that is no longer there leaves
        // the selection untouched.
        if (!datos.locate(campo, id))
            return;
        const int fila = g.modelo->rowForKey(datos.keyValues());
        if (fila >= 0)
            vista->setCurrentIndex(g.modelo->index(fila, 0));
    } catch (const db::DbError &e) {
        dm().GrabaError(e.message(), e.table());
    }
}

// Unlike guardadoParaAccion, this refuses a file with pending changes and does not save it. The
// sub-records hang from the customer's key, which a new file does not have yet, and the customer
// is read again afterwards, which would discard what was typed.
bool TfrmClientes::PuedeAgregar(const QString &que)
{
    const auto advierte = [](const QString &t) { DialogService::actual().mensaje(t, TipoMensaje::Advertencia); };
    if (m_registro.value(QStringLiteral("ClaveCliente")).toString().isEmpty() && !m_insertando) {
        advierte(QStringLiteral("No existen Usuarios para\ragregar ") + que);
        btCerrar->setFocus();
        return false;
    }
    if (m_insertando || m_estado.modificado) {
        advierte(QStringLiteral("Debe grabar los cambios realizados antes de \ragregar mas ") + que);
        return false;
    }
    if (m_estado.claveUsuario == kPublicoGeneral) {
        advierte(QStringLiteral("No es posible cambiar la informacion\ral Usuario: ") +
                 G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text()));
        return false;
    }
    return true;
}

void TfrmClientes::subregistro(const QString &que, const std::function<bool()> &abre)
{
    // The order of the two conditions counts: the window opens only when the check passes, and the
    // customer is saved again only when the window reports a change by returning true.
    if (PuedeAgregar(que) && abre())
        RegrabaUsuario();
}

void TfrmClientes::RegrabaUsuario()
{
    // Read again first, since the sub-record's window may have changed the customer's own row;
    // saving the copy in memory would undo that.
    cargaRegistro(m_estado.claveUsuario);
    // Called directly and not through entraEnEdicion, which would do nothing in a view-only
    // window. The update must be recorded there too, because the sub-record has already changed.
    G::IniciaEdicion(m_registro, m_estado);
    // No control shows this column for editing, so leeEntradas leaves the new date alone and it
    // reaches the save.
    m_registro[QStringLiteral("FecUltAct")] = QDate::currentDate();
    btActualizaClick();
}

// The guards of an action on the stored file: a customer to act on, stored first when it is
// being captured or changed, and never the general public. True when the action may go on.
bool TfrmClientes::guardadoParaAccion(const QString &sinUsuario, const std::function<QString()> &publicoGeneral)
{
    if (m_registro.value(QStringLiteral("ClaveCliente")).toString().isEmpty() && !m_insertando) {
        DialogService::actual().mensaje(sinUsuario, TipoMensaje::Advertencia);
        btCerrar->setFocus();
        return false;
    }
    if (m_insertando || m_estado.modificado) {
        btActualizaClick();
        // The save reports no result to this method. A rejected or failed one leaves the flags
        // set, so testing them again tells whether the customer was really stored.
        if (m_insertando || m_estado.modificado)
            return false;
    }
    if (m_estado.claveUsuario == kPublicoGeneral) {
        DialogService::actual().mensaje(publicoGeneral(), TipoMensaje::Advertencia);
        return false;
    }
    return true;
}

void TfrmClientes::btPerfilInicialClick()
{
    const QString nombre = G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text());
    // The warning is passed as a function, so its text is built only if it is needed.
    if (!guardadoParaAccion(QStringLiteral("No existen Usuarios para registrar Perfil Transaccional."), [&] {
            return QStringLiteral("No es posible registrar Perfil Transaccional\ral Usuario: ") + nombre;
        }))
        return;
    TfrmPerfilClte::MuestraPerfilInicial(m_estado.claveUsuario, false, this);
    // The window just closed may have changed the profile, so the grid and the score are
    // calculated again.
    abrePerfiles();
}

bool TfrmClientes::evaluaListas(QString &motivo)
{
    // Mixes two sources: the sector, activity and country risks come from the stored customer, and
    // the names from the edits. The result says whether the customer appears in the lists and
    // motivo says why; the separate esPEP answer is not passed on.
    const auto r = TextosRiesgo::LeeRiesgo(dm().EmpresaActiva, m_estado.claveUsuario);
    bool esPEP = false;
    return dm().EvaluaRiesgoCliente(edNombre->text(), edApPaterno->text(), edApMaterno->text(), QString(), QString(),
                                    r.SectorRiesgo, r.ClaveActividad, r.PaisRiesgo, chkEmpresa->isChecked(), false,
                                    motivo, esPEP);
}

void TfrmClientes::entraPerfil()
{
    // If the check fails, the error is shown and the label keeps its former text; the tab opens
    // all the same.
    try {
        QString motivo;
        const bool aparece = evaluaListas(motivo);
        lbListas->setText(TextosRiesgo::TextoListas(aparece, motivo, dm().Pref.UseQeQDB == 1));
    } catch (const db::DbError &e) {
        dm().MuestraErrorBD(e, QStringLiteral("tCliente"));
    }
    if (visibleYHabilitado(edFecActExp))
        edFecActExp->setFocus();
}

void TfrmClientes::btImprEvidenciaClick()
{
    if (!guardadoParaAccion(QStringLiteral("No existen Usuarios para Imprimir la Evidencia."), [&] {
            return QStringLiteral("No es posible imprimir la Evidencia\rdel Usuario: ") + edNombre->text();
        }))
        return;
    // The lists are consulted again for the print, so the evidence carries the result of this
    // moment and not the one last shown on the tab. When the check fails, nothing is printed.
    QString motivo;
    bool aparece = false;
    try {
        aparece = evaluaListas(motivo);
    } catch (const db::DbError &e) {
        dm().MuestraErrorBD(e, QStringLiteral("tCliente"));
        return;
    }
    EvidenciaClte::Imprime(m_estado.claveUsuario, EvidenciaClte::Clasificacion(aparece, motivo), FArchivoPdf);
}

void TfrmClientes::muestraComentRiesgo()
{
    try {
        // Uses the level selected in the list, which may not be saved yet.
        lbComentRiesgo->setText(TextosRiesgo::ComentariosNivel(claveDe(cbRiesgo)));
    } catch (const db::DbError &e) {
        dm().MuestraErrorBD(e, QStringLiteral("tNivRiesgo"));
    }
}

void TfrmClientes::muestraDatosPerfil()
{
    // Shows the record as last loaded or read, not the text being typed; the activity alone comes
    // from its list.
    const G::Registro &r = m_registro;
    const auto fecha = [&](const char *columna) {
        const QDate d = r.value(QString::fromLatin1(columna)).toDate();
        return d.isValid() ? d.toString(kFormatoFecha) : QString();
    };
    lbUsuarioPerfil->setText(G::NombYApellidos(r.value(QStringLiteral("Nombre")).toString(),
                                               r.value(QStringLiteral("ApellidoPaterno")).toString(),
                                               r.value(QStringLiteral("ApellidoMaterno")).toString()));
    lbFechaAlta->setText(fecha("FechaAlta"));
    lbFecUltAct->setText(fecha("FecUltAct"));
    QString sector, clave;
    if (cbSector->currentIndex() >= 0)
        general::DameClaveYTextoCombo(cbSector, sector, clave, -1);
    lbSectorPerfil->setText(sector);
    // Cleared first, so a new file, or one whose risk cannot be read, does not show the previous
    // sector's risk.
    lbSectorRiesgo->clear();
    muestraComentRiesgo();
    if (m_estado.claveUsuario.isEmpty() || m_insertando)
        return;
    try {
        const bool alto = TextosRiesgo::LeeRiesgo(dm().EmpresaActiva, m_estado.claveUsuario).SectorRiesgo;
        lbSectorRiesgo->setText(TextosRiesgo::TextoSectorRiesgo(alto));
        lbSectorRiesgo->setStyleSheet(alto ? QStringLiteral("color: maroon") : QStringLiteral("color: black"));
    } catch (const db::DbError &e) {
        dm().MuestraErrorBD(e, QStringLiteral("tSector"));
    }
}

void TfrmClientes::btImprPerfilesClick()
{
    // The permission is tested before anything is read or asked, as btGraficaClick also does.
    if (EvidenciaClte::NegadoACajero(dm().NivelEmpActual, dm().Pref.RepsVerCajero)) {
        DialogService::actual().mensaje(EvidenciaClte::kNegadoACajero, TipoMensaje::Advertencia);
        return;
    }
    if (m_estado.claveUsuario.isEmpty() || m_insertando)
        return;
    if (grPerfiles->model()->rowCount() == 0 &&
        !DialogService::actual().confirma(QStringLiteral("No existen Perfiles Transaccionales\rdel Usuario "
                                                         "seleccionado.\r\r¿Desea mostrar el Reporte en blanco?")))
        return;
    TfrmMensaje *aviso = frmMensaje();
    aviso->MuestraMensaje(QStringLiteral("Preparando Información..."));
    try {
        EvidenciaClte::ImprimePerfiles(m_estado.claveUsuario, FArchivoPdf);
    } catch (const db::DbError &e) {
        dm().MuestraErrorBD(e, QStringLiteral("tPerfilCltes"));
    }
    // Placed after the catch so that the notice is closed when the report fails with a database
    // error as well.
    aviso->close();
}

// ---------------------------------------------------------------------------------------
// Photo, pictures and printed file

void TfrmClientes::muestraFoto()
{
    // Cleared first: when no picture can be loaded, the label stays empty and does not show
    // another customer's face.
    lbFoto->clear();
    const QString clave = m_estado.claveUsuario;
    const QString carpeta = dm().RutaImagenes;
    QString guardada = FotosCliente::FotoDefecto;
    // The default picture stands until a stored one is found. A new file has no pictures to look
    // for, and a database error is only logged, so opening the customer is not interrupted by its
    // photo.
    if (!clave.isEmpty() && !m_insertando) {
        try {
            const QList<ImagenesClte::Fila> filas = ImagenesClte::Filas(dm(), clave);
            if (!filas.isEmpty())
                guardada = filas.first().imagen;
        } catch (const db::DbError &e) {
            dm().GrabaError(e.message(), QStringLiteral("tImagenes"));
        }
    }
    const QPixmap foto = ImagenesClte::Carga(ImagenesClte::Archivo(carpeta, guardada));
    // Scaled to fit inside 150 by 180 without distortion: a picture of 600 by 400 becomes 150 by
    // 100, as the width is what limits it.
    if (!foto.isNull())
        lbFoto->setPixmap(foto.scaled(lbFoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The guards of the photo and pictures buttons: a stored customer that is not the general public,
// with no changes pending. False after the warning.
bool TfrmClientes::guardaFotos(const QString &sinUsuario, const QString &editando, const QString &publicoGeneral)
{
    const auto advierte = [](const QString &t) { DialogService::actual().mensaje(t, TipoMensaje::Advertencia); };
    // The check for an empty file comes first because the later warnings speak about a customer.
    // Pending changes are refused and not saved: the photo buttons read the customer again when
    // they finish, and that would replace the typed data.
    if (m_registro.value(QStringLiteral("ClaveCliente")).toString().isEmpty() && !m_insertando) {
        advierte(sinUsuario);
        btCerrar->setFocus();
        return false;
    }
    if (m_insertando || m_estado.modificado) {
        advierte(editando);
        return false;
    }
    if (m_estado.claveUsuario == kPublicoGeneral) {
        advierte(publicoGeneral + G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text()));
        return false;
    }
    return true;
}

// The guards of the two prints: a customer being captured is stored first, one being changed
// prints as stored; never the general public.
bool TfrmClientes::guardaImpresion(const QString &sinUsuario, const QString &publicoGeneral)
{
    if (m_registro.value(QStringLiteral("ClaveCliente")).toString().isEmpty() && !m_insertando) {
        DialogService::actual().mensaje(sinUsuario, TipoMensaje::Advertencia);
        btCerrar->setFocus();
        return false;
    }
    // A print reads the customer from the database, so a new one has to be there first. Testing
    // m_insertando a second time detects a save that was rejected.
    if (m_insertando) {
        btActualizaClick();
        if (m_insertando)
            return false;
    }
    if (m_estado.claveUsuario == kPublicoGeneral) {
        DialogService::actual().mensaje(publicoGeneral, TipoMensaje::Advertencia);
        return false;
    }
    return true;
}

void TfrmClientes::grabaFoto(const QString &nombre)
{
    // When the record of the picture fails, the window stays as it is. On success the customer is
    // read again before the photo, so both show what is stored.
    try {
        ImagenesClte::GrabaFoto(dm(), m_estado.claveUsuario, nombre);
    } catch (const db::DbError &e) {
        dm().MuestraErrorBD(e, QStringLiteral("tImagenes"));
        return;
    }
    QCoreApplication::processEvents();
    cargaRegistro(m_estado.claveUsuario);
    muestraFoto();
}

void TfrmClientes::btTomarFotoClick()
{
    if (!guardaFotos(QStringLiteral("No existen Usuarios para tomar Fotos."),
                     QStringLiteral("Debe grabar los datos antes de tomar un Foto."),
                     QStringLiteral("No es posible cambiar la Foto\ral Usuario: ")))
        return;
    const QString nombre = TfrmTomaFoto::TomaFoto(m_estado.claveUsuario, 1);
    // An empty name means that no photo was taken, and nothing is recorded.
    if (!nombre.isEmpty())
        grabaFoto(nombre);
}

void TfrmClientes::btEscanerClick()
{
    if (!guardaFotos(QStringLiteral("No existen Usuarios para digitalizar Imagenes."),
                     QStringLiteral("Debe grabar los datos antes de digitalizar Imagenes."),
                     QStringLiteral("No es posible digitalizar una Imagen\rdel Usuario: ")))
        return;
    Escaner &escaner = Escaner::actual();
    if (escaner.EligeFuente() <= 0)
        return;
    const QString nombre = ImagenesClte::NombreCaptura(m_estado.claveUsuario, 1);
    // The picture is written to the images folder first and recorded only if that worked; the
    // reverse could leave a record with no file. The separators are adapted for the path on disk,
    // while the name recorded stays in its common form.
    if (escaner.Adquiere(dm().RutaImagenes + rutas::aLocal(nombre)) >= 0)
        grabaFoto(nombre);
}

void TfrmClientes::btImagenesClick()
{
    if (!guardaFotos(QStringLiteral("No existen Usuarios para agregar Imagenes."),
                     QStringLiteral("Debe grabar los datos antes de abrir\rla ventana de Imagenes."),
                     QStringLiteral("No es posible agregar o quitar Imagenes\ral Usuario: ")))
        return;
    const QString nombre = G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text());
    // True means that the pictures changed, and then the customer is stamped and read again. The
    // photo is redrawn in both cases.
    if (TfrmImags::MuestraImagenes(m_estado.claveUsuario, nombre, this)) {
        try {
            ImagenesClte::SellaCambio(dm(), m_estado.claveUsuario);
        } catch (const db::DbError &e) {
            dm().MuestraErrorBD(e, QStringLiteral("tCliente"));
        }
        cargaRegistro(m_estado.claveUsuario);
    }
    QCoreApplication::processEvents();
    muestraFoto();
}

void TfrmClientes::btImprCredClick()
{
    const QString nombre = G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text());
    if (!guardaImpresion(QStringLiteral("No existen Usuarios para Imprimir Credencial."),
                         QStringLiteral("No es posible imprimir la Credencial\rdel Usuario: ") + nombre))
        return;
    Preferencias &pref = dm().Pref;
    const Credencial::Diseno diseno = Credencial::DeLasPreferencias(pref);
    // Cell 1 is used when the design needs no choice. Otherwise the user picks the position, and 0
    // means that the question was cancelled, which ends the print with the remembered position
    // untouched.
    int celda = 1;
    if (Credencial::PideCelda(diseno)) {
        celda = TfrmIdPos::PidePosicion(pref.PosCredencial, this);
        if (celda == 0)
            return;
    }
    // The next position is worked out from the cell just chosen and kept in the settings, where
    // the next card will start its question. This is done before printing and does not depend on
    // its outcome.
    pref.PosCredencial = Credencial::Siguiente(diseno, celda, pref.PosCredencial);
    Credencial::Imprime(dm(), m_estado.claveUsuario, celda, FArchivoPdf);
}

void TfrmClientes::btImprCedulaClick()
{
    const QString nombre = G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text());
    if (!guardaImpresion(QStringLiteral("No existen Usuarios para Imprimir la Cédula."),
                         QStringLiteral("No es posible imprimir la Cédula\rdel Usuario: ") + nombre))
        return;
    // The card is read from the stored customer: a new file was saved by the guard above, while
    // pending changes to an existing one do not appear on it.
    CedulaClte::Imprime(m_estado.claveUsuario, FArchivoPdf);
}

void TfrmClientes::btGraficaClick()
{
    if (EvidenciaClte::NegadoACajero(dm().NivelEmpActual, dm().Pref.RepsVerCajero)) {
        DialogService::actual().mensaje(EvidenciaClte::kNegadoACajero, TipoMensaje::Advertencia);
        return;
    }
    TfrmGrfHistClte::MuestraGrafica(m_estado.claveUsuario, this);
}

void TfrmClientes::btInusualClick()
{
    const auto advierte = [](const QString &t) { DialogService::actual().mensaje(t, TipoMensaje::Advertencia); };
    // With no customer there is nothing to report, so it ends without a warning, unlike the photo
    // and print buttons.
    if (m_registro.value(QStringLiteral("ClaveCliente")).toString().isEmpty() && !m_insertando)
        return;
    if (m_insertando || m_estado.modificado) {
        advierte(QStringLiteral("Debe grabar los datos antes de agregar\ral Usuario como Operación Inusual."));
        return;
    }
    if (m_estado.claveUsuario.isEmpty() || m_estado.claveUsuario == kPublicoGeneral) {
        advierte(QStringLiteral("No es posible agregar al Usuario:\r") +
                 G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text()));
        return;
    }
    // The window closes only when the operation was added; otherwise the user stays on the file.
    if (ServiciosPLD::actual().AgregaUsuario(dm(), m_estado.claveUsuario, false, QString(), QString(), 0, false))
        close();
}

void TfrmClientes::abrePerfiles()
{
    muestraDatosPerfil();
    // A new model for each call: the former one is destroyed before the view receives the new one,
    // so rows of different customers cannot mix. The first call deletes a null pointer, which does
    // nothing.
    auto *modelo = new QStandardItemModel(0, int(TextosRiesgo::Encabezados.size()), grPerfiles);
    modelo->setHorizontalHeaderLabels(TextosRiesgo::Encabezados);
    delete grPerfiles->model();
    grPerfiles->setModel(modelo);
    // Taken down before the early return below, so the alert of one customer cannot stay on
    // another's file.
    lbMatriz->hide();
    lbMatriz->clear();
    const QString clave = m_estado.claveUsuario;
    // A new file and the general public get the headings with no rows.
    if (clave.isEmpty() || clave == kPublicoGeneral || m_insertando)
        return;
    try {
        for (const QStringList &fila : TextosRiesgo::Perfiles(dm().EmpresaActiva, clave)) {
            QList<QStandardItem *> celdas;
            for (const QString &t : fila)
                celdas << new QStandardItem(t);
            modelo->appendRow(celdas);
        }
        // The city is the one selected in the list and its state is derived from it, while the
        // rest of the evaluation goes by the customer's key. puntaje and tipo are filled by the
        // call, and the return value alone decides the alert.
        const QString ciudad = claveDe(cbCiudad);
        double puntaje = 0;
        QString tipo;
        const QDate hoy = QDate::currentDate();
        const bool alto = ServiciosPLD::actual().EvaluaMatrizRiesgo(
            dm(), clave, ciudad, TextosRiesgo::EstadoDeCiudad(ciudad), hoy, puntaje, tipo);
        lbPuntaje->setText(TextosRiesgo::TextoPuntaje(puntaje, hoy));
        if (alto) {
            lbMatriz->setText(QStringLiteral("Podría ser de Alto Riesgo de Acuerdo a Matriz"));
            lbMatriz->show();
        }
    } catch (const db::DbError &e) {
        dm().MuestraErrorBD(e, QStringLiteral("tPerfilCltes"));
    }
}

void TfrmClientes::btBoletinarClick()
{
    const auto advierte = [](const QString &t) { DialogService::actual().mensaje(t, TipoMensaje::Advertencia); };
    if (m_registro.value(QStringLiteral("ClaveCliente")).toString().isEmpty() && !m_insertando)
        return;
    const QString nombre = G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text());
    if (m_insertando || m_estado.modificado) {
        advierte(QStringLiteral("Debe grabar los datos antes de agregar\ral Usuario a la Lista de Boletinados."));
        return;
    }
    if (m_estado.claveUsuario == kPublicoGeneral) {
        advierte(QStringLiteral("No es posible agregar al Usuario:\r") + nombre);
        return;
    }
    try {
        // The list is searched by the full name, so a customer already in it is not added twice
        // from here. This is tested before the reason is asked for.
        if (BoletinClte::YaBoletinado(nombre)) {
            advierte(QStringLiteral("El Usuario: ") + nombre +
                     QStringLiteral("\rya se encuentra en la Base de Datos\rde Personas Boletinadas."));
            return;
        }
        const QString titulo = QStringLiteral("Registrar Motivo");
        const QString indicacion = QStringLiteral("Indique el Motivo por el que se agrega: ");
        const QString mensaje = QStringLiteral("\rSe va a agregar al Usuario:\r\r") + nombre +
                                QStringLiteral("\r\ra la Lista de Personas Bloqueadas.");
        QString motivo;
        // With the Qt dialogs the program's own capture window is used. Any other dialog service,
        // which may have no screen, is asked through its interface. In both branches a cancelled
        // question ends here with nothing added.
        if (dynamic_cast<QtDialogs *>(&DialogService::actual())) {
            if (!frmCapTexto()->CapturaTexto(motivo, titulo, mensaje, indicacion))
                return;
        } else {
            const auto r = DialogService::actual().pideTexto(titulo, mensaje + QStringLiteral("\r") + indicacion);
            if (!r)
                return;
            motivo = *r;
        }
        BoletinClte::Agrega(dm(), nombre, edRFC->text(), edIdent->text(), motivo, dm().ClaveEmpActual);
    } catch (const db::DbError &e) {
        dm().MuestraErrorBD(e, QStringLiteral("tBoletin"));
        // The return keeps the confirmation and the closing below for the case where the row was
        // really added.
        return;
    }
    DialogService::actual().mensaje(QStringLiteral("El Usuario: ") + nombre +
                                        QStringLiteral("\rfue agregado a la Base de Datos\rde Personas Boletinadas."),
                                    TipoMensaje::Informacion);
    close();
}

void TfrmClientes::btRelacionarClick()
{
    const auto advierte = [](const QString &t) { DialogService::actual().mensaje(t, TipoMensaje::Advertencia); };
    // The three refusals are tried in order and exclude each other; the selection window opens
    // only for a stored, unchanged customer that is not the general public.
    if (m_registro.value(QStringLiteral("ClaveCliente")).toString().isEmpty() && !m_insertando) {
        advierte(QStringLiteral("No existen Usuarios para Relacionar."));
        btCerrar->setFocus();
    } else if (m_insertando || m_estado.modificado) {
        advierte(QStringLiteral("Debe grabar los datos antes de abrir\rla ventana de Relación de Usuarios."));
    } else if (m_estado.claveUsuario == kPublicoGeneral) {
        advierte(QStringLiteral("No es posible Relacionar Usuarios\ral ") +
                 G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text()));
    } else {
        QString relacionado;
        TfrmRelCltes::SeleccionaRelacionado(m_estado.claveUsuario, chkEmpresa->isChecked(), false, relacionado, this);
        abreRelaciones();
    }
}

// ---------------------------------------------------------------------------------------
// Save and close

void TfrmClientes::btActualizaClick()
{
    // With nothing changed the record goes to the save as it was loaded. Reading the controls
    // anyway could alter it, for instance where an edit shows a value in another form.
    if (m_insertando || m_estado.modificado)
        leeEntradas();
    G::Resultado r;
    try {
        r = m_grabacion.Graba(m_registro, m_estado);
    } catch (const std::exception &e) {
        // A failure half way through a save must not close the window on what was typed.
        dmMain()->MuestraErrorBD(e, QStringLiteral("tCliente"));
        // Both flags are still set at this point, so the typed data can be corrected and saved
        // again.
        return;
    }
    // Graba only decides; what the window does next is all in aplicaResultado.
    aplicaResultado(r);
}

void TfrmClientes::aplicaResultado(const G::Resultado &r)
{
    switch (r.final) {
    // A rejected save returns before anything is read again, so the typed data and the pending
    // flags survive. guardadoParaAccion and guardaImpresion rely on this. When a country is
    // missing, its catalogue is opened first, and the focus goes to the rejected field after it.
    case G::Final::Detenido:
        if (r.rechazo.abrePaises)
            btNacion->click();
        enfoca(r.rechazo.pestana, r.rechazo.foco);
        return;
    case G::Final::Cerrar:
        close();
        return;
    // Read again by the key in the state, so that the window shows what the database holds,
    // including the key of a new customer. The names kept from before the save are dropped, since
    // the next edit starts from this version.
    case G::Final::Grabado:
        cargaRegistro(m_estado.claveUsuario);
        m_estado.nombreAnterior.clear();
        m_estado.admonAnterior.clear();
        break;
    case G::Final::Representante:
        cargaRegistro(m_estado.claveUsuario);
        // Queued so that the rest of this method finishes on the company just stored. A direct
        // call would show the empty representative first, and the lines below would then move the
        // focus to the close button.
        QMetaObject::invokeMethod(this, &TfrmClientes::NuevoRepresentante, Qt::QueuedConnection);
        break;
    }
    AjustaTipoPersona(chkEmpresa->isChecked(), nombreRiesgo());
    // Once stored, the customer keeps its type.
    chkEmpresa->setEnabled(false);
    btCerrar->setFocus();
}

void TfrmClientes::NuevoRepresentante()
{
    // Reuses the window for a second customer: the flags return to capture, and the company's key
    // waits in the state for Respuesta. A representative is a person, so the company switch is
    // hidden and the layout is fixed as a person's.
    nuevoRegistro();
    chkEmpresa->setVisible(false);
    lbEmpresa->setVisible(false);
    AjustaTipoPersona(false, nombreRiesgo());
    pgDatos->setCurrentWidget(tsBasicos);
    edNombre->setFocus();
}

void TfrmClientes::enfoca(G::Pestana pestana, const QString &foco)
{
    // The tab is changed before the focus is set, since a field on a hidden tab cannot receive it.
    // With Ninguna the current tab stays.
    switch (pestana) {
    case G::Pestana::DatosBasicos:
        pgDatos->setCurrentWidget(tsBasicos);
        break;
    case G::Pestana::DatosAdicionales:
        pgDatos->setCurrentWidget(tsAdicionales);
        break;
    case G::Pestana::PerfilYConocimiento:
        pgDatos->setCurrentWidget(tsPerfil);
        break;
    case G::Pestana::Ninguna:
        break;
    }
    // A name that matches no control, or one that is disabled, leaves the focus where it was.
    if (auto *w = findChild<QWidget *>(foco); w && w->isEnabled())
        w->setFocus();
}

void TfrmClientes::btCerrarClick()
{
    close();
}

void TfrmClientes::closeEvent(QCloseEvent *evento)
{
    // The blocked persons noted during the session are reported when the window closes and not at
    // each save. The administrator's name is read from the edits, so this must run while they
    // still hold the company's data.
    G::ReportaBloqueados(m_estado, G::NombYApellidos(edNombAdmon->text(), edApPatAdmon->text(), edApMatAdmon->text()),
                         [](const QString &clave, bool automatico, const QString &observaciones, const QString &motivo,
                            int clase, bool relacionado) {
                             return ServiciosPLD::actual().AgregaUsuario(dm(), clave, automatico, observaciones, motivo,
                                                                         clase, relacionado);
                         });
    // Cleared once reported, so that a second close event does not report the same persons again.
    m_estado.bloqueadoUsuario = m_estado.bloqueadoAdmon = false;
    QDialog::closeEvent(evento);
}

// ---------------------------------------------------------------------------------------
// Postal-code help

bool TfrmClientes::LlenaColoniasCP(const QString &codigoPostal)
{
    // Returns false for a list that is closed, a code that is not complete and the filler "00000",
    // all without touching the list.
    if (!cbCPsMunics->isEnabled() || !CodigosPostales::EsCodigoCompleto(codigoPostal) ||
        codigoPostal == QStringLiteral("00000"))
        return false;
    // While this is set, the handler of edCP does not empty the list being filled here. It has to
    // be cleared on every way out, so no return may be added between the two assignments.
    m_sinLimpiarColonias = true;
    const QStringList items = CodigosPostales::Asentamientos(codigoPostal);
    // A code with no neighbourhoods leaves the list as it was. Otherwise the first one is selected
    // and the focus moves to the list, but only if the list is on view.
    if (!items.isEmpty()) {
        cbCPsMunics->clear();
        cbCPsMunics->addItems(items);
        cbCPsMunics->setCurrentIndex(0);
        if (cbCPsMunics->isEnabled() && cbCPsMunics->isVisible())
            cbCPsMunics->setFocus();
    }
    m_sinLimpiarColonias = false;
    return !items.isEmpty();
}

void TfrmClientes::btBuscCPClick()
{
    TfrmBuscCodPos busqueda(this);
    QString codigo, asentamiento;
    if (!busqueda.BuscaCodigoPostal(TfrmBuscCodPos::ModoSeleccion, codigo, asentamiento))
        return;
    // The code is written with setText, which emits no textEdited: neither the edition nor the
    // search for neighbourhoods would start by itself, so both are called here.
    entraEnEdicion();
    edCP->setText(codigo);
    LlenaColoniasCP(codigo);
    // Selects the neighbourhood picked in the search. Nothing but the code has been written so
    // far; the user confirms the rest with the select button, which is why the focus goes there.
    const int i = general::BuscaTextoExactoCombo(cbCPsMunics, asentamiento, false);
    if (i >= 0) {
        cbCPsMunics->setCurrentIndex(i);
        btSelectCP->setFocus();
    }
}

void TfrmClientes::btSelectCPClick()
{
    QString codigo, asentamiento;
    CodigosPostales::Lugar lugar;
    // The item's text is the neighbourhood and its key is the postal code, and both are needed to
    // find the place. If that fails, the user is taken to the city to fill in the address by hand.
    if (!general::DameClaveYTextoCombo(cbCPsMunics, asentamiento, codigo, -1) ||
        !CodigosPostales::DameLugar(codigo, asentamiento, lugar)) {
        cbCiudad->setFocus();
        return;
    }
    // The question is asked only when a stored customer has another neighbourhood written. A new
    // file, an empty neighbourhood or the same one goes on without it, and a refusal leaves the
    // address as it was.
    if (!m_insertando && !edColonia->text().isEmpty() && edColonia->text() != asentamiento &&
        !frmConfirma()->MuestraAviso(QStringLiteral("Alerta y Confirmación"),
                                     QStringLiteral("Se van a modificar la Colonia que ya tenía escrita del "
                                                    "Usuario:\r\r") +
                                         G::NombYApellidos(edNombre->text(), edApPaterno->text(), edApMaterno->text()),
                                     QStringLiteral("¿ Desea cambiar la información ?"), false, true, 16777215, 128,
                                     255)) {
        cbCiudad->setFocus();
        return;
    }
    // Must come before the texts are changed, and by hand, since setText does not count as typing.
    entraEnEdicion();
    edColonia->setText(asentamiento);
    edMunicipio->setText(lugar.municipio);
    // The neighbourhood and the municipality are kept even when the city cannot be matched; the
    // focus then goes to the city, the one part left to choose.
    if (!CodigosPostales::UbicaCiudad(lugar)) {
        cbCiudad->setFocus();
        return;
    }
    eligeClave(cbCiudad, lugar.ciudad.ClaveCiudad);
    (visibleYHabilitado(edFecNac) ? edFecNac : edColonia)->setFocus();
}
