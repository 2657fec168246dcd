/*
 * A dialog that lists auction and sale articles by group and origin, finds one by text, and takes
 * in articles from a file. The options are the single source of the list's condition: Criterios
 * reads them, and both reabre and Busca build their filter from that, so a search stays within
 * what the grid shows. A choice is left in m_codigo and the dialog accepted, after which
 * SeleccionaArticulo hands code and criteria to the caller.
 */
#include "pawn/artsremate.h"

#include "pawn/apoyoexistencia.h"
#include "pawn/recepcionarts.h"
#include "pawn/selcltar.h"

#include "common/codec1252.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

// The order matters: the options get their starting values and the group list is filled first,
// then dataset and model are created, then reabre loads the grid. The signals are connected last,
// so none of this setup triggers a reload on a model that does not exist yet.
TfrmArtsRemate::TfrmArtsRemate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmArtsRemate"));
    setWindowTitle(QStringLiteral("Consulta y Recepción de Artículos"));
    resize(900, 560);
    TdmMain &dm = *dmMain();
    auto *principal = new QVBoxLayout(this);
    auto *criterios = new QGroupBox(QStringLiteral("Criterios de Selección"), this);
    auto *rejilla = new QGridLayout(criterios);
    // Takes the member pointer by reference, so it creates the button and stores it in the member
    // in one step.
    const auto opcion = [&](QRadioButton *&r, const char *nombre, const QString &texto) {
        r = new QRadioButton(texto, criterios);
        r->setObjectName(QString::fromLatin1(nombre));
    };
    opcion(rbGrupo, "rbGrupo", QStringLiteral("Mostrar los Artículos del &Grupo:"));
    opcion(rbTodosGrupos, "rbTodosGrupos", QStringLiteral("M&ostrar Todos los Grupos de Artículos"));
    cbGrupos = new QComboBox(criterios);
    cbGrupos->setObjectName(QStringLiteral("cbGrupos"));
    rejilla->addWidget(rbGrupo, 0, 0);
    rejilla->addWidget(cbGrupos, 0, 1);
    rejilla->addWidget(rbTodosGrupos, 1, 0, 1, 2);
    auto *grupos = new QButtonGroup(criterios);
    grupos->addButton(rbGrupo);
    grupos->addButton(rbTodosGrupos);
    auto *origen = new QGroupBox(QStringLiteral("Origen de los Artículos"), criterios);
    auto *filaOrigen = new QVBoxLayout(origen);
    opcion(rbPropios, "rbPropios", QStringLiteral("Incluir Solo Artículos &Propios"));
    opcion(rbRecibidos, "rbRecibidos", QStringLiteral("Incluir Solo los Reci&bidos"));
    opcion(rbAmbos, "rbAmbos", QStringLiteral("&Incluir Propios y Recibidos"));
    for (QRadioButton *r : {rbPropios, rbRecibidos, rbAmbos}) {
        // The helper made them children of criterios. Under origen they form an exclusive set of
        // their own, so choosing an origin does not clear the choice of group.
        r->setParent(origen);
        filaOrigen->addWidget(r);
    }
    rejilla->addWidget(origen, 0, 2, 2, 1);
    principal->addWidget(criterios);
    rbTodosGrupos->setChecked(true);
    rbAmbos->setChecked(true);
    cbGrupos->setEnabled(false);
    dm.dbMain().forEach(
        QStringLiteral("SELECT ClaveGrupo, Grupo FROM tGrpProd ORDER BY ClaveGrupo"), {},
        [&](const QSqlQuery &q) {
            // The key travels as item data, and Criterios reads it from there, so the visible text
            // can change without touching the filter.
            cbGrupos->addItem(QStringLiteral("(%1) %2").arg(q.value(0).toString(), q.value(1).toString()), q.value(0));
        },
        QStringLiteral("tGrpProd"));

    grdArticulos = ApoyoExistencia::grilla(this, QStringLiteral("grdArticulos"));
    principal->addWidget(grdArticulos, 1);
    auto *busqueda = new QHBoxLayout;
    edBusca = new QLineEdit(this);
    edBusca->setObjectName(QStringLiteral("edBusca"));
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"));
    busqueda->addWidget(edBusca);
    busqueda->addWidget(btBuscar);
    principal->addLayout(busqueda);
    btSeleccionar = apoyo::boton(this, QStringLiteral("&Seleccionar"), QStringLiteral("btSeleccionar"));
    btTodos = apoyo::boton(this, QStringLiteral("Agr. &Todos"), QStringLiteral("btTodos"));
    btRecepcion = apoyo::boton(this, QStringLiteral("&Recepción..."), QStringLiteral("btRecepcion"));
    btRecepcion->setProperty("tag", 2);
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btSeleccionar, btTodos, btRecepcion, btCerrar}));

    m_remates = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tRemates")));
    m_remates->addCalcField(db::ColumnDef::text(QStringLiteral("Articulo"), 100));
    // Runs one query on tProds for each calculation. The name is cut to 100 characters, the size
    // declared for the field above. The description is passed empty because it has a column of its
    // own.
    m_remates->events.calcFields = [&dm](db::Dataset &d) {
        d.setValue(QStringLiteral("Articulo"),
                   ApoyoExistencia::nombreArticulo(dm, d.text(QStringLiteral("ClaveProd")), QString()).left(100));
    };
    m_modelo = new db::DatasetModel(*m_remates, this);
    grdArticulos->setModel(m_modelo);
    reabre();
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);

    for (QRadioButton *r : {rbGrupo, rbTodosGrupos, rbPropios, rbRecibidos, rbAmbos})
        connect(r, &QRadioButton::toggled, this, [this](bool marcado) {
            // Switching options emits toggled twice, once for the button going off and once for
            // the one going on. Reacting only to the latter reloads the list once.
            if (marcado)
                reabre();
        });
    connect(cbGrupos, &QComboBox::currentIndexChanged, this, [this] { reabre(); });
    connect(btBuscar, &QPushButton::clicked, this, [this] { Busca(edBusca->text()); });
    connect(edBusca, &QLineEdit::returnPressed, this, [this] { Busca(edBusca->text()); });
    // With no current row the code is empty and the dialog stays open.
    connect(btSeleccionar, &QPushButton::clicked, this, [this] {
        m_codigo = codigoActual();
        if (!m_codigo.isEmpty())
            accept();
    });
    // Goes through the button, so a double click does nothing while the button is disabled.
    connect(grdArticulos, &QTableView::doubleClicked, btSeleccionar, &QPushButton::click);
    connect(btTodos, &QPushButton::clicked, this, [this] {
        // Stands for the whole list instead of one code. The caller needs the criteria as well to
        // know which articles that means.
        m_codigo = QStringLiteral("*.*");
        accept();
    });
    connect(btRecepcion, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btRecepcionClick(); }); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header only declares db::Dataset, and the unique_ptr needs the complete
// type to delete it.
TfrmArtsRemate::~TfrmArtsRemate() = default;

// The group is filled in only when its option is checked, and otherwise keeps its default. An
// origin that is neither own nor received means both.
VentaArts::Criterios TfrmArtsRemate::Criterios() const
{
    VentaArts::Criterios c;
    if (rbGrupo->isChecked())
        c.grupo = cbGrupos->currentData().toString();
    c.origen = rbPropios->isChecked()     ? VentaArts::Criterios::Origen::Propios
               : rbRecibidos->isChecked() ? VentaArts::Criterios::Origen::Recibidos
                                          : VentaArts::Criterios::Origen::Todos;
    return c;
}

// Closes the dataset before changing its filter, then opens it, names the columns and reloads the
// model. A database error is shown here and not passed on, so the signal handlers can call this
// directly.
void TfrmArtsRemate::reabre()
{
    TdmMain &dm = *dmMain();
    cbGrupos->setEnabled(rbGrupo->isChecked());
    try {
        m_remates->close();
        m_remates->setFilter(VentaArts::FiltroLista(dm, Criterios()));
        m_remates->open();
        // The two lists run in parallel, field name and heading, so a column must be added or
        // removed at the same place in both.
        m_modelo->setColumns({QStringLiteral("Codigo"), QStringLiteral("Articulo"), QStringLiteral("Descripcion"),
                              QStringLiteral("Costo"), QStringLiteral("IntNoCob"), QStringLiteral("Precio"),
                              QStringLiteral("FechaReg")},
                             {QStringLiteral("Código"), QStringLiteral("Artículo"), QStringLiteral("Descripción"),
                              QStringLiteral("Costo"), QStringLiteral("Int. No Cobrados"), QStringLiteral("Precio"),
                              QStringLiteral("Fecha Reg.")});
        m_modelo->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}

QString TfrmArtsRemate::codigoActual() const
{
    const int fila = grdArticulos->currentIndex().row();
    if (fila < 0 || fila >= m_modelo->rowCount())
        return {};
    // The key is company then code, the same pair Busca gives to rowForKey, so index 1 is the
    // code.
    return m_modelo->keyAt(fila).value(1).toString();
}

// Tries three conditions in turn and stops at the first article that can be selected in the grid:
// the exact code, the start of a description, then a part of an article's name. All ignore case.
// Empty text skips the searches and ends in the beep.
bool TfrmArtsRemate::Busca(const QString &texto)
{
    TdmMain &dm = *dmMain();
    // A code found in the database may be absent from the loaded grid, for instance when another
    // station added it after the last reload. It then returns false and the search goes on.
    const auto muestra = [this](const QVariant &codigo) {
        const int fila = m_modelo->rowForKey({dmMain()->EmpresaActiva, codigo});
        if (fila < 0)
            return false;
        grdArticulos->selectRow(fila);
        grdArticulos->setFocus();
        return true;
    };
    // The list's own condition, then the text: the code, a description's start, an article's name.
    const db::Filter lista = VentaArts::FiltroLista(dm, Criterios());
    // Uses a dataset of its own, so the grid's dataset and its position are not disturbed. A null
    // result means no match.
    const auto primero = [&](const db::Filter &f) -> QVariant {
        db::Dataset d(dm.dbMain(), esquema::tabla(QStringLiteral("tRemates")));
        d.setFilter(lista && f);
        d.open();
        return d.eof() ? QVariant() : d.value(QStringLiteral("Codigo"));
    };
    if (!texto.isEmpty()) {
        for (const db::Filter &f :
             {db::Filter::equalsText(QStringLiteral("Codigo"), texto, db::CaseSensitivity::Insensitive),
              db::Filter::startsWith(QStringLiteral("Descripcion"), texto, db::CaseSensitivity::Insensitive)}) {
            const QVariant codigo = primero(f);
            if (!codigo.isNull() && muestra(codigo))
                return true;
        }
        db::Dataset prods(dm.dbMain(), esquema::tabla(QStringLiteral("tProds")));
        prods.setIndex(QStringLiteral("ProductoKey"));
        prods.setFilter(db::Filter::contains(QStringLiteral("Producto"), texto, db::CaseSensitivity::Insensitive));
        prods.open();
        // Several article names can contain the text, and an article may have no stock in the
        // list, so each one is tried in ProductoKey order with one query apiece. If the first two
        // names have no stock and the third does, the third one's row is selected.
        for (; !prods.eof(); prods.next()) {
            const QVariant codigo =
                primero(db::Filter::eq(QStringLiteral("ClaveProd"), prods.value(QStringLiteral("ClaveProd"))));
            if (!codigo.isNull() && muestra(codigo))
                return true;
        }
    }
    QApplication::beep();
    edBusca->setFocus();
    return false;
}

// The button stays disabled while the file is chosen and received, so a second reception cannot be
// started from it. Errors from reading or receiving are shown here, and the list is reloaded in
// either case.
void TfrmArtsRemate::btRecepcionClick()
{
    TdmMain &dm = *dmMain();
    btRecepcion->setEnabled(false);
    QString clave, archivo;
    int numeroDivisa = 0;
    QDate fecha;
    if ((new TfrmSelCltAr(this))->SeleccionaUsuario(clave, archivo, TfrmSelCltAr::Recepcion, numeroDivisa, fecha)) {
        try {
            const QByteArray contenido = codec1252::leeArchivoBytes(archivo);
            TfrmMensaje *progreso = frmMensaje();
            progreso->MuestraMensaje(QStringLiteral("Recibiendo Artículos..."));
            // The file has already been read whole into contenido; the callback only passes each
            // step's text to the progress window.
            const RecepcionArts::Resultado r =
                RecepcionArts::Recibe(dm, contenido, {clave, numeroDivisa, fecha, QTime::currentTime()},
                                      [progreso](const QString &paso) { progreso->PonPaso(paso); });
            progreso->close();
            DialogService::actual().mensaje(r.mensaje, r.escrito ? TipoMensaje::Informacion : TipoMensaje::Advertencia);
        } catch (const std::exception &e) {
            DialogService::actual().mensaje(QString::fromUtf8(e.what()), TipoMensaje::Error);
        }
        // Back to the widest list, so that a group or origin chosen earlier does not hide the
        // received articles.
        rbTodosGrupos->setChecked(true);
        rbAmbos->setChecked(true);
        // Needed even after the two lines above, because checking an option that is already
        // checked emits no signal.
        reabre();
        grdArticulos->setFocus();
    }
    // Restored by level, not unconditionally: levels 0 to 2 get the button back, while level 3
    // does not.
    btRecepcion->setEnabled(dm.NivelEmpActual >= 0 && dm.NivelEmpActual <= 2);
}

bool TfrmArtsRemate::SeleccionaArticulo(const QString &texto, QString &codigo, VentaArts::Criterios &criterios,
                                        QWidget *parent)
{
    TfrmArtsRemate ventana(parent);
    if (!texto.isEmpty()) {
        ventana.edBusca->setText(texto);
        // Delayed until the event loop of exec runs, so the search selects its row and sets the
        // focus in a window already being shown. The text is copied into the lambda, and the
        // window as context drops the call if it is gone.
        QTimer::singleShot(0, &ventana, [&ventana, texto] { ventana.Busca(texto); });
    } else {
        ventana.edBusca->setFocus();
    }
    codigo.clear();
    // On closing, codigo is already empty and criterios keeps the caller's value.
    if (ventana.exec() != QDialog::Accepted)
        return false;
    codigo = ventana.m_codigo;
    criterios = ventana.Criterios();
    return !codigo.isEmpty();
}
