/*
 * Runs the window where pawn tickets are captured, listed, printed and cancelled. The current row
 * of the grid picks the ticket; muestra reads it from the database, fills both tabs and enables
 * the controls its state allows. The handlers check the input, let BoletaEmpeno or CapturaEmpeno
 * do the writing and then call recarga. FInsertando and FEditando mark a header in capture,
 * FPartidaNueva and m_posicion the article line in hand. A header is saved before articles are
 * added, and a ticket needs at least one article before its first printing, which issues it.
 */
#include "pawn/empenos.h"

#include "pawn/capturaempeno.h"
#include "pawn/impresionempeno.h"
#include "pawn/movtoempeno.h"
#include "pawn/ventanasempeno.h"

#include "cash/campofecha.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kBlanco = 16777215, kMarino = 8388608, kAmarillo = 65535;

// The result of leeNumero is not passed on, so callers cannot tell an unreadable text from a
// number; they check the range of the value instead.
double numero(const QLineEdit *ed)
{
    double v = 0;
    apoyo::leeNumero(ed->text(), v);
    return v;
}

QString cifra(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

// Returns a reference to a static, so assigning through it sets the customer search for all
// windows of this class. The function gets the parent and the typed text and returns the
// customer's key, empty when none was chosen. It is empty until assigned, so test it before
// calling.
std::function<QString(QWidget *, const QString &)> &TfrmEmpenos::buscaUsuario()
{
    static std::function<QString(QWidget *, const QString &)> f;
    return f;
}

// The same kind of hook for opening the articles window. While nothing is assigned, the click on
// btArticulos does nothing.
std::function<void(QWidget *)> &TfrmEmpenos::abreArticulos()
{
    static std::function<void(QWidget *)> f;
    return f;
}

// The order of the steps matters. The tabs come first because muestra fills their controls, and
// each model is set before its grid's selection model is connected, since setModel gives the view
// a new one.
TfrmEmpenos::TfrmEmpenos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEmpenos"));
    setWindowTitle(QStringLiteral("Recepción de Empeños"));
    // Closing deletes the window, so it has to be created with new, and pointers to it are invalid
    // after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 700);
    TdmMain &dm = *dmMain();
    auto *principal = new QVBoxLayout(this);
    grid = VentanasEmpeno::Rejilla(this, "grid");
    principal->addWidget(grid, 1);
    auto *ir = new QHBoxLayout;
    ir->addLayout(apoyo::barraNavegacion(this, grid, false));
    ir->addWidget(new QLabel(QStringLiteral("Ir al Empeño No.:"), this));
    edIrA = new QLineEdit(this);
    edIrA->setObjectName(QStringLiteral("edIrA"));
    edIrA->installEventFilter(this);
    ir->addWidget(edIrA);
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"));
    ir->addWidget(btBuscar);
    ir->addStretch(1);
    principal->addLayout(ir);

    paginas = new QTabWidget(this);
    auto *encabezado = new QWidget(paginas);
    auto *articulos = new QWidget(paginas);
    creaEncabezado(encabezado);
    creaArticulos(articulos);
    paginas->addTab(encabezado, QStringLiteral("Empeño"));
    paginas->addTab(articulos, QStringLiteral("Artículos"));
    principal->addWidget(paginas, 1);

    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btGrabar = apoyo::boton(this, QStringLiteral("&Grabar Encabezado"), QStringLiteral("btGrabar"));
    btImprimir = apoyo::boton(this, QStringLiteral("&Imprimir"), QStringLiteral("btImprimir"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    btCambUsuario = apoyo::boton(this, QStringLiteral("&z"), QStringLiteral("btCambUsuario"));
    btCambUsuario->setToolTip(QStringLiteral("Cambiar de Persona"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btNuevo, btGrabar, btImprimir, btCancelar, btCambUsuario, btCerrar}));
    for (QWidget *w : std::initializer_list<QWidget *>{btNuevo, btGrabar, btImprimir, btCancelar})
        w->setProperty("tag", 2);
    // btArticulos is made by creaArticulos, so this loop has to stay after the tabs are built.
    for (QWidget *w : std::initializer_list<QWidget *>{btCambUsuario, btCerrar, edIrA, btBuscar, btArticulos})
        w->setProperty("tag", -1);

    connect(btNuevo, &QPushButton::clicked, this, &TfrmEmpenos::btNuevoClick);
    connect(btGrabar, &QPushButton::clicked, this, &TfrmEmpenos::btGrabarClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmEmpenos::btImprimirClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmEmpenos::btCancelarClick);
    connect(btCambUsuario, &QPushButton::clicked, this, &TfrmEmpenos::btCambUsuarioClick);
    connect(btBuscar, &QPushButton::clicked, this, &TfrmEmpenos::btBuscarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);

    // The grid holds the active company's tickets not yet marked Procesado. Searches by number
    // look in these rows alone.
    m_boletas = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tEmpenos")));
    m_boletas->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                         db::Filter::eq(QStringLiteral("Procesado"), false));
    // The customer by name, read for each shown ticket by its key.
    m_boletas->addCalcField(db::ColumnDef::text(QStringLiteral("Usuario"), 120));
    // Runs as part of loading rows, so a failed read is logged and not shown in a message, which
    // could otherwise come up once per row. The name is then left empty.
    m_boletas->events.calcFields = [&dm](db::Dataset &d) {
        QString usuario;
        try {
            if (const auto c = VentanasEmpeno::LeeCliente(dm, d.text(QStringLiteral("ClaveCliente"))))
                usuario = c->completo();
        } catch (const db::DbError &e) {
            dm.GrabaError(e.message(), e.table());
        }
        // Cut to the 120 characters declared for the calculated column.
        d.setValue(QStringLiteral("Usuario"), usuario.left(120));
    };
    m_modelo = new db::DatasetModel(*m_boletas, this);
    m_modelo->setColumns({QStringLiteral("Numero"), QStringLiteral("Fecha"), QStringLiteral("Usuario"),
                          QStringLiteral("Importe"), QStringLiteral("Avaluo"), QStringLiteral("SaldoCapital"),
                          QStringLiteral("SaldoInteres"), QStringLiteral("PorcComis"), QStringLiteral("DiasPlazo"),
                          QStringLiteral("FecVenc"), QStringLiteral("ClaveGrupo"), QStringLiteral("ClaveEmpCapt")},
                         {QStringLiteral("Número"), QStringLiteral("Fecha"), QStringLiteral("Usuario"),
                          QStringLiteral("Préstamo"), QStringLiteral("Avalúo"), QStringLiteral("Saldo Capital"),
                          QStringLiteral("Saldo Intereses"), QStringLiteral("% Comisión"), QStringLiteral("Plazo"),
                          QStringLiteral("Vencimiento"), QStringLiteral("Grupo"), QStringLiteral("Capturó")});
    grid->setModel(m_modelo);
    m_partidas = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tPartidasEmpeno")));
    VentanasEmpeno::ArticuloDePartida(dm, *m_partidas);
    m_modeloPartidas = new db::DatasetModel(*m_partidas, this);
    m_modeloPartidas->setColumns({QStringLiteral("Posicion"), QStringLiteral("Articulo"), QStringLiteral("Kilataje"),
                                  QStringLiteral("Descripcion"), QStringLiteral("PrecioBase"),
                                  QStringLiteral("PesoValor"), QStringLiteral("Importe"), QStringLiteral("PesoTotal")},
                                 {QStringLiteral("Partida"), QStringLiteral("Artículo"), QStringLiteral("Kilataje"),
                                  QStringLiteral("Descripción"), QStringLiteral("Precio Base"),
                                  QStringLiteral("Peso/Cant."), QStringLiteral("Préstamo"),
                                  QStringLiteral("Peso Total")});
    grdPartidas->setModel(m_modeloPartidas);
    // While a new line is being typed, a move of the selection must not load another line over the
    // typed values.
    connect(grdPartidas->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!FPartidaNueva)
            muestraPartida();
    });
    // Has to come before recarga: muestra looks the ticket's group up in this list and reads the
    // articles of the group found.
    llenaGrupos();
    recarga(0);
    // During the capture of a header the row may change without the typed data being replaced. The
    // connection comes after the first recarga, which calls muestra by itself.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!editando())
            muestra();
    });
    VentanasEmpeno::NavegacionLibre(this);
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
    // Repeated after the access level is applied, so that for the controls muestra handles, the
    // ticket's state is the last thing to decide whether they are enabled.
    muestra();
}

// Defined where db::Dataset is a complete type, which unique_ptr needs in order to delete it.
TfrmEmpenos::~TfrmEmpenos() = default;

void TfrmEmpenos::creaEncabezado(QWidget *pagina)
{
    auto *l = new QGridLayout(pagina);
    // The next free row of the grid. A label is placed at f and its control at f++, so the control
    // must be the second of the pair.
    int f = 0;
    const auto edicion = [&](const char *nombre) {
        auto *ed = new QLineEdit(pagina);
        ed->setObjectName(QString::fromLatin1(nombre));
        return ed;
    };
    const auto etiqueta = [&](const char *nombre) {
        auto *lb = new QLabel(pagina);
        lb->setObjectName(QString::fromLatin1(nombre));
        return lb;
    };
    edNumero = edicion("edNumero");
    l->addWidget(new QLabel(QStringLiteral("No. de Empeño:"), pagina), f, 0);
    l->addWidget(edNumero, f++, 1);
    CampoFecha::Crea(pagina, l, f++, edFecha, btFecha);
    l->addWidget(new QLabel(QStringLiteral("Usuario:"), pagina), f, 0);
    edBuscaUsuario = edicion("edBuscaUsuario");
    edBuscaUsuario->setToolTip(QStringLiteral("Escriba la Identificación o el Apellido del Usuario para buscarlo"));
    edBuscaUsuario->installEventFilter(this);
    btClientes = apoyo::boton(pagina, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btClientes"));
    btLimpiarClte = apoyo::boton(pagina, QStringLiteral("X"), QStringLiteral("btLimpiarClte"));
    auto *usuario = new QHBoxLayout;
    usuario->addWidget(edBuscaUsuario, 1);
    usuario->addWidget(btClientes);
    usuario->addWidget(btLimpiarClte);
    l->addLayout(usuario, f++, 1);
    lbUsuario = etiqueta("lbUsuario");
    l->addWidget(lbUsuario, f++, 1);
    cbGrupo = new QComboBox(pagina);
    cbGrupo->setObjectName(QStringLiteral("cbGrupo"));
    l->addWidget(new QLabel(QStringLiteral("Grupo:"), pagina), f, 0);
    l->addWidget(cbGrupo, f++, 1);
    edDiasPlazo = edicion("edDiasPlazo");
    edPorcComis = edicion("edPorcComis");
    chkMensual = new QCheckBox(QStringLiteral("Mensual"), pagina);
    chkMensual->setObjectName(QStringLiteral("chkMensual"));
    auto *tasa = new QHBoxLayout;
    tasa->addWidget(new QLabel(QStringLiteral("Plazo:"), pagina));
    tasa->addWidget(edDiasPlazo);
    tasa->addWidget(new QLabel(QStringLiteral("% Comisión:"), pagina));
    tasa->addWidget(edPorcComis);
    tasa->addWidget(chkMensual);
    l->addLayout(tasa, f++, 1);
    lbPorcDiario = etiqueta("lbPorcDiario");
    lbPComisSAvaluo = etiqueta("lbPComisSAvaluo");
    lbImporte = etiqueta("lbImporte");
    lbAvaluo = etiqueta("lbAvaluo");
    lbStatus = etiqueta("lbStatus");
    lbStatus->setStyleSheet(QStringLiteral("font-weight: bold"));
    for (const auto &[texto, lb] :
         {std::pair{"Porc. Diario:", lbPorcDiario}, std::pair{"Porc. de Comisión sobre Avaluo:", lbPComisSAvaluo},
          std::pair{"Préstamo:", lbImporte}, std::pair{"Avalúo:", lbAvaluo}, std::pair{"Status:", lbStatus}}) {
        l->addWidget(new QLabel(QString::fromUtf8(texto), pagina), f, 0);
        l->addWidget(lb, f++, 1);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{edNumero, edFecha, btFecha, edBuscaUsuario, btClientes,
                                                       btLimpiarClte, cbGrupo, edDiasPlazo, edPorcComis, chkMensual})
        w->setProperty("tag", 2);
    // Puts a saved ticket into edit mode at the first change by the user. A new ticket already has
    // FInsertando, and with no current ticket there is nothing to edit. The connections below take
    // copies of it, so it may outlive this method.
    const auto marca = [this] {
        if (!FInsertando && numeroActual() > 0)
            FEditando = true;
    };
    // textEdited reports typing and not setText, so muestra can fill the fields without starting
    // an edit.
    connect(edFecha, &QLineEdit::textEdited, this, marca);
    connect(edPorcComis, &QLineEdit::textEdited, this, marca);
    connect(chkMensual, &QCheckBox::clicked, this, marca);
    connect(edDiasPlazo, &QLineEdit::textEdited, this, [this, marca] {
        marca();
        edDiasPlazoChange();
    });
    // marca goes first because cbGrupoClick returns at once when nothing is being edited. The
    // other way round, the first change of group on a saved ticket would not bring in its term.
    connect(cbGrupo, &QComboBox::activated, this, [this, marca] {
        marca();
        cbGrupoClick();
    });
    connect(btClientes, &QPushButton::clicked, this, &TfrmEmpenos::btClientesClick);
    connect(btLimpiarClte, &QPushButton::clicked, this, &TfrmEmpenos::btLimpiarClteClick);
    // A calendar that is closed without a date must not start an edit, so marca depends on the
    // answer of Elige.
    connect(btFecha, &QPushButton::clicked, this, [this, marca] {
        if (CampoFecha::Elige(preguntas, edFecha))
            marca();
    });
}

void TfrmEmpenos::creaArticulos(QWidget *pagina)
{
    auto *l = new QVBoxLayout(pagina);
    grdPartidas = VentanasEmpeno::Rejilla(pagina, "grdPartidas");
    l->addWidget(grdPartidas, 1);
    auto *datos = new QGridLayout;
    cbArticulo = new QComboBox(pagina);
    cbArticulo->setObjectName(QStringLiteral("cbArticulo"));
    const auto edicion = [&](const char *nombre) {
        auto *ed = new QLineEdit(pagina);
        ed->setObjectName(QString::fromLatin1(nombre));
        return ed;
    };
    edDescripcion = edicion("edDescripcion");
    edDescripcion->setMaxLength(100);
    edPrecioBase = edicion("edPrecioBase");
    edPesoValor = edicion("edPesoValor");
    edImporte = edicion("edImporte");
    edPesoTotal = edicion("edPesoTotal");
    lbInfoPrecios = new QLabel(pagina);
    lbInfoPrecios->setObjectName(QStringLiteral("lbInfoPrecios"));
    int f = 0;
    for (const auto &[texto, w] :
         std::initializer_list<std::pair<const char *, QWidget *>>{{"Artículo:", cbArticulo},
                                                                   {"Descripción:", edDescripcion},
                                                                   {"Precio Base:", edPrecioBase},
                                                                   {"Peso/Cant.:", edPesoValor},
                                                                   {"Préstamo:", edImporte},
                                                                   {"Peso Total:", edPesoTotal}}) {
        datos->addWidget(new QLabel(QString::fromUtf8(texto), pagina), f, 0);
        datos->addWidget(w, f++, 1);
        w->setProperty("tag", 2);
    }
    datos->addWidget(lbInfoPrecios, 0, 2);
    l->addLayout(datos);
    btAgregaArt = apoyo::boton(pagina, QStringLiteral("&Agr. Artic."), QStringLiteral("btAgregaArt"));
    btGrabaArt = apoyo::boton(pagina, QStringLiteral("G&rab. Artic"), QStringLiteral("btGrabaArt"));
    btBorraArt = apoyo::boton(pagina, QStringLiteral("&Borr. Artic."), QStringLiteral("btBorraArt"));
    btArticulos = apoyo::boton(pagina, QStringLiteral("Artícu&los..."), QStringLiteral("btArticulos"));
    for (QWidget *w : std::initializer_list<QWidget *>{btAgregaArt, btGrabaArt, btBorraArt})
        w->setProperty("tag", 2);
    l->addLayout(apoyo::filaBotones({btAgregaArt, btGrabaArt, btBorraArt, btArticulos}));
    connect(btAgregaArt, &QPushButton::clicked, this, &TfrmEmpenos::btAgregaArtClick);
    connect(btGrabaArt, &QPushButton::clicked, this, &TfrmEmpenos::btGrabaArtClick);
    connect(btBorraArt, &QPushButton::clicked, this, &TfrmEmpenos::btBorraArtClick);
    connect(btArticulos, &QPushButton::clicked, this, [this] {
        if (abreArticulos())
            abreArticulos()(this);
    });
    connect(cbArticulo, &QComboBox::activated, this, &TfrmEmpenos::cbArticuloClick);
    // Price and weight recalculate the loan at each keystroke. As textEdited ignores setText, the
    // price that edImporteChange writes back does not set off another calculation.
    connect(edPrecioBase, &QLineEdit::textEdited, this, &TfrmEmpenos::edPesoPrecioChange);
    connect(edPesoValor, &QLineEdit::textEdited, this, &TfrmEmpenos::edPesoPrecioChange);
    // The loan is checked when the entry is finished, by Enter or by leaving the field. Checked at
    // each keystroke, half-typed amounts would already change the price.
    connect(edImporte, &QLineEdit::editingFinished, this, &TfrmEmpenos::edImporteChange);
}

void TfrmEmpenos::llenaGrupos()
{
    cbGrupo->clear();
    try {
        dmMain()->dbMain().forEach(
            QStringLiteral("SELECT ClaveGrupo, Grupo FROM tGrpProd ORDER BY Grupo"), {},
            [&](const QSqlQuery &q) {
                // The group's key travels as the item's data, and the queries, leeEncabezado and
                // findData work with it. The text is for reading only.
                cbGrupo->addItem(QStringLiteral("(%1) %2").arg(q.value(0).toString(), q.value(1).toString()),
                                 q.value(0).toString());
            },
            QStringLiteral("tGrpProd"));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

void TfrmEmpenos::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    btNuevo->setFocus();
}

// Returning true consumes Enter. Passed on, it would reach the dialog, where Enter presses the
// default button.
bool TfrmEmpenos::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == edBuscaUsuario) {
            if (edBuscaUsuario->text().trimmed().isEmpty())
                QApplication::beep();
            else
                btClientesClick();
            return true;
        }
        if (objeto == edIrA) {
            btBuscarClick();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// The key of a row is company and number, in the order recarga uses for rowForKey. Returns 0 when
// there is no current row, and callers take 0 as "no ticket".
int TfrmEmpenos::numeroActual() const
{
    const QModelIndex i = grid->currentIndex();
    if (!i.isValid() || m_modelo->rowCount() == 0)
        return 0;
    const QVariantList clave = m_modelo->keyAt(i.row());
    return clave.size() >= 2 ? clave.at(1).toInt() : 0;
}

// Rereads the tickets and selects the given one. With 0, or a number no longer in the list, the
// last row is taken: row 4 of 5 rows, counting from 0. An empty list leaves nothing selected.
void TfrmEmpenos::recarga(int numero)
{
    VentanasEmpeno::Recarga(*m_boletas, *m_modelo);
    int fila = numero > 0 ? m_modelo->rowForKey({dmMain()->EmpresaActiva, numero}) : -1;
    if (fila < 0 && m_modelo->rowCount() > 0)
        fila = m_modelo->rowCount() - 1;
    if (fila >= 0)
        grid->selectRow(fila);
    // Called directly because selecting a row that is already current emits no signal, and then
    // the fields would keep the old data.
    muestra();
}

void TfrmEmpenos::recargaPartidas()
{
    TdmMain &dm = *dmMain();
    // A ticket not yet saved is given the number -1, which leaves the list of articles empty
    // instead of showing those of the row selected in the grid.
    m_partidas->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                          db::Filter::eq(QStringLiteral("Numero"), FInsertando ? -1 : numeroActual()));
    VentanasEmpeno::Recarga(*m_partidas, *m_modeloPartidas);
    // A position loaded before the reload may no longer match a line, so it is dropped. For a new
    // line it is already 0.
    if (!FPartidaNueva)
        m_posicion = 0;
}

// Brings the whole window in line with the current ticket and the capture state. The header is
// read by key from the table and not from the grid. While inserting, the header fields are left
// alone, since they hold what the user has typed, and the ticket counts as pending. It also
// refills the list of articles, so callers must choose an article after this call, not before.
void TfrmEmpenos::muestra()
{
    TdmMain &dm = *dmMain();
    edNumero->setVisible(dm.Pref.EmpenosArranque == 1);
    int status = BoletaEmpeno::Pendiente;
    if (!FInsertando) {
        const int numero = numeroActual();
        edNumero->setText(numero > 0 ? QString::number(numero) : QString());
        QString cliente, grupo;
        double importe = 0, avaluo = 0;
        try {
            dm.dbMain().forEach(
                QStringLiteral("SELECT Fecha, ClaveCliente, ClaveGrupo, DiasPlazo, PorcComis, EsMensual, Importe, "
                               "Avaluo, Status FROM tEmpenos WHERE NumEmp = ? AND Numero = ?"),
                {dm.EmpresaActiva, numero},
                [&](const QSqlQuery &q) {
                    // The first ten characters are the date; a time after them is dropped:
                    // "2024-03-05T10:30:00" gives 2024-03-05.
                    CampoFecha::Pon(edFecha, QDate::fromString(q.value(0).toString().left(10), Qt::ISODate));
                    cliente = q.value(1).toString();
                    grupo = q.value(2).toString();
                    edDiasPlazo->setText(q.value(3).toString());
                    edPorcComis->setText(QString::number(q.value(4).toDouble()));
                    chkMensual->setChecked(q.value(5).toLongLong() != 0);
                    importe = MovtoEmpeno::Pesos(q.value(6));
                    avaluo = MovtoEmpeno::Pesos(q.value(7));
                    status = q.value(8).toInt();
                },
                QStringLiteral("tEmpenos"));
        } catch (const db::DbError &e) {
            dm.MuestraErrorBD(e, e.table());
        }
        m_cliente.clear();
        ponCliente(cliente);
        // findData gives -1 for a group that is not in the list, which leaves no group selected
        // and so an empty list of articles.
        cbGrupo->setCurrentIndex(cbGrupo->findData(grupo));
        lbImporte->setText(apoyo::formatoM(importe));
        lbAvaluo->setText(apoyo::formatoM(avaluo));
        lbStatus->setText(numero > 0 ? BoletaEmpeno::TextoEstado(status) : QString());
    }
    // The articles of the ticket's group only.
    cbArticulo->clear();
    try {
        // Takes the group from cbGrupo, so it must run after the group has been set above.
        dm.dbMain().forEach(
            QStringLiteral("SELECT ClaveProd, Producto FROM tProds WHERE ClaveGrupo = ? ORDER BY Producto"),
            {cbGrupo->currentData().toString()},
            [&](const QSqlQuery &q) {
                cbArticulo->addItem(QStringLiteral("(%1) %2").arg(q.value(0).toString(), q.value(1).toString()),
                                    q.value(0).toString());
            },
            QStringLiteral("tProds"));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    recargaPartidas();
    // Besides Pendiente, the statuses above Rematado count as open to changes here.
    const bool pendiente = status == BoletaEmpeno::Pendiente || status > BoletaEmpeno::Rematado;
    const bool nivel = dm.NivelEmpActual <= 2;
    for (QWidget *w : std::initializer_list<QWidget *>{edNumero, edFecha, btFecha, edBuscaUsuario, btClientes,
                                                       btLimpiarClte, cbGrupo})
        w->setEnabled(nivel && pendiente && (FInsertando || numeroActual() > 0));
    // Has to follow the loop, which enables the number along with the rest. The number is part of
    // the ticket's key, so it can be typed for a new ticket but not changed in a saved one.
    edNumero->setEnabled(FInsertando);
    // Reads the status from lbStatus, so the label must already show the current ticket.
    aplicaTasa();
    for (QWidget *w : std::initializer_list<QWidget *>{cbArticulo, edDescripcion, edPrecioBase, edPesoValor, edImporte,
                                                       edPesoTotal, btGrabaArt})
        w->setEnabled(nivel && pendiente && partidaEnEdicion());
    // Lines are added to and erased from a saved ticket, so both buttons stay off while the header
    // is in capture.
    btAgregaArt->setEnabled(nivel && pendiente && !editando());
    btBorraArt->setEnabled(nivel && pendiente && !editando());
    muestraDerivados();
}

// Term and commission have a permission of their own, given by the employee's level and
// PermsEmpenos, which is why muestra does not include them in its loop. The status is compared by
// its displayed text, here and in the article methods; a change to the text of TextoEstado has to
// be made there too.
void TfrmEmpenos::aplicaTasa()
{
    TdmMain &dm = *dmMain();
    const bool editable = FInsertando || FEditando || lbStatus->text() == u"PENDIENTE";
    const bool puede = CapturaEmpeno::PuedeCambiarTasa(dm.NivelEmpActual, dm.Pref.PermsEmpenos) && editable;
    for (QWidget *w : std::initializer_list<QWidget *>{edDiasPlazo, edPorcComis, chkMensual})
        w->setEnabled(puede);
}

// The loan and the appraisal are read back from their labels, without the $ sign, so the labels
// must be set before this call. The percentage comes from its field, which lets the figures follow
// what is being typed.
void TfrmEmpenos::muestraDerivados()
{
    const double porc = numero(edPorcComis);
    lbPorcDiario->setText(QString::number(BoletaEmpeno::PorcDiarioCalc(porc, chkMensual->isChecked()), 'f', 6));
    double importe = 0, avaluo = 0;
    apoyo::leeNumero(QString(lbImporte->text()).remove(u'$'), importe);
    apoyo::leeNumero(QString(lbAvaluo->text()).remove(u'$'), avaluo);
    lbPComisSAvaluo->setText(QString::number(CapturaEmpeno::PComisSAvaluo(porc, avaluo, importe), 'f', 4));
}

// Makes the given customer the ticket's customer. A key that is not found, or a read that fails,
// leaves no customer at all, and btGrabarClick then refuses to save.
void TfrmEmpenos::ponCliente(const QString &clave)
{
    TdmMain &dm = *dmMain();
    lbUsuario->clear();
    std::optional<VentanasEmpeno::Cliente> c;
    try {
        c = VentanasEmpeno::LeeCliente(dm, clave);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    if (!c) {
        m_cliente.clear();
        return;
    }
    lbUsuario->setText(c->conIdent());
    // Compared before m_cliente is replaced. Choosing the same customer again does not repeat the
    // check against the lists.
    const bool nuevo = m_cliente != clave;
    m_cliente = clave;
    // Screened when chosen for the ticket being edited: a hit warns and lets the capture go on.
    if (nuevo && editando()) {
        QString motivo;
        const int codigo =
            dm.BuscaEnListas(c->nombre, c->paterno, c->materno, c->rfc, c->moral, c->ident, 0, QString(), true, motivo);
        if (codigo > 0)
            frmConfirma()->MuestraAviso(QStringLiteral("Aviso"),
                                        CapturaEmpeno::AvisoLista(c->completo(), codigo, motivo, dm.Pref.NombRFC), {},
                                        true, false, kBlanco, kMarino, kAmarillo);
    }
}

void TfrmEmpenos::btClientesClick()
{
    if (!editando())
        return;
    const QString texto = edBuscaUsuario->text();
    // The typed text is taken out before the search, so the field is empty again whatever the
    // result.
    edBuscaUsuario->clear();
    const QString clave = buscaUsuario() ? buscaUsuario()(this, texto) : QString();
    // No key, or no search assigned, keeps the customer the ticket already had.
    if (clave.isEmpty()) {
        QApplication::beep();
        return;
    }
    ponCliente(clave);
    cbGrupo->setFocus();
}

// The header cannot be saved after this until another customer is chosen.
void TfrmEmpenos::btLimpiarClteClick()
{
    if (!editando())
        return;
    m_cliente.clear();
    lbUsuario->clear();
}

// Takes the group's own term as the starting value. setText does not emit textEdited, so the rate
// for that term has to be asked for explicitly.
void TfrmEmpenos::cbGrupoClick()
{
    if (!editando())
        return;
    const QVariant dias =
        dmMain()->dbMain().scalar(QStringLiteral("SELECT DiasPlazo FROM tGrpProd WHERE ClaveGrupo = ?"),
                                  {cbGrupo->currentData().toString()}, QStringLiteral("tGrpProd"));
    edDiasPlazo->setText(QString::number(dias.toInt()));
    edDiasPlazoChange();
}

// Works out commission and monthly mark from the term, the group's two rates and the PlazoDM
// preference. It overwrites a percentage typed before, so a rate set by hand has to be entered
// after the term. A term that is not a whole number counts as 0, and without a group both rates
// are 0.
void TfrmEmpenos::edDiasPlazoChange()
{
    TdmMain &dm = *dmMain();
    double diaria = 0, mensual = 0;
    dm.dbMain().forEach(
        QStringLiteral("SELECT PorcComisDiaria, PorcComisMens FROM tGrpProd WHERE ClaveGrupo = ?"),
        {cbGrupo->currentData().toString()},
        [&](const QSqlQuery &q) {
            diaria = q.value(0).toDouble();
            mensual = q.value(1).toDouble();
        },
        QStringLiteral("tGrpProd"));
    const BoletaEmpeno::Tasa t =
        BoletaEmpeno::TasaDelPlazo(edDiasPlazo->text().trimmed().toInt(), diaria, mensual, dm.Pref.PlazoDM);
    edPorcComis->setText(QString::number(t.porcComis));
    chkMensual->setChecked(t.esMensual);
    muestraDerivados();
}

void TfrmEmpenos::btNuevoClick()
{
    if (editando())
        return;
    // Set before muestra, which would otherwise load the ticket selected in the grid over the
    // cleared fields. Nothing is written to the database until btGrabarClick.
    FInsertando = true;
    FPartidaNueva = false;
    m_posicion = 0;
    m_cliente.clear();
    lbUsuario->clear();
    edNumero->clear();
    CampoFecha::Pon(edFecha, QDate::currentDate());
    cbGrupo->setCurrentIndex(-1);
    edDiasPlazo->setText(QStringLiteral("0"));
    edPorcComis->setText(QStringLiteral("0"));
    chkMensual->setChecked(false);
    // Both amounts are set to zero before muestra, because muestraDerivados calculates from these
    // labels.
    lbImporte->setText(apoyo::formatoM(0));
    lbAvaluo->setText(apoyo::formatoM(0));
    lbStatus->setText(BoletaEmpeno::TextoEstado(BoletaEmpeno::Pendiente));
    paginas->setCurrentIndex(0);
    muestra();
    // isVisible is true only if the parents are showing too, so the first tab has to be opened
    // before this test. muestra has already decided whether the number is offered.
    if (edNumero->isVisible())
        edNumero->setFocus();
    else
        edBuscaUsuario->setFocus();
}

BoletaEmpeno::Encabezado TfrmEmpenos::leeEncabezado() const
{
    BoletaEmpeno::Encabezado e;
    // The typed number counts only when EmpenosArranque is 1; otherwise it is 0. Text that is not
    // a whole number also gives 0, which btGrabarClick refuses for a new ticket with a typed
    // number.
    e.numero = dmMain()->Pref.EmpenosArranque == 1 ? edNumero->text().trimmed().toInt() : 0;
    e.fecha = CampoFecha::Lee(edFecha);
    e.claveCliente = m_cliente;
    e.claveGrupo = cbGrupo->currentData().toString();
    e.diasPlazo = edDiasPlazo->text().trimmed().toInt();
    e.porcComis = numero(edPorcComis);
    e.esMensual = chkMensual->isChecked();
    return e;
}

// Returns true only when the header has been saved. Missing data keeps the capture open with the
// focus on the field to fill in. A date refused by RevisaFecha, or an update that CapturaEmpeno
// does not accept, ends the capture and goes back to the stored data.
bool TfrmEmpenos::btGrabarClick()
{
    if (!editando())
        return false;
    TdmMain &dm = *dmMain();
    const BoletaEmpeno::Encabezado e = leeEncabezado();
    const auto descarta = [this] {
        // The flags go down before the reload: with FInsertando still set, muestra would keep the
        // rejected values in the fields.
        FInsertando = FEditando = false;
        recarga(numeroActual());
    };
    if (!e.fecha.isValid()) {
        apoyo::advierte(QStringLiteral("Debe escribir una Fecha correcta."));
        edFecha->setFocus();
        return false;
    }
    if (const auto rechazo = CapturaEmpeno::RevisaFecha(dm, e.fecha)) {
        apoyo::advierte(*rechazo);
        descarta();
        return false;
    }
    if (FInsertando && dm.Pref.EmpenosArranque == 1 && e.numero <= 0) {
        apoyo::advierte(QStringLiteral("Debe escribir el Número del Empeño."));
        edNumero->setFocus();
        return false;
    }
    if (e.claveCliente.isEmpty()) {
        apoyo::advierte(QStringLiteral("Debe seleccionar el Usuario del Empeño."));
        edBuscaUsuario->setFocus();
        return false;
    }
    if (e.claveGrupo.isEmpty()) {
        apoyo::advierte(QStringLiteral("Debe seleccionar el Grupo de Artículos del Empeño."));
        cbGrupo->setFocus();
        return false;
    }
    int numero = numeroActual();
    try {
        if (FInsertando) {
            // The number of the new ticket comes from Nueva, and recarga needs it to select the
            // ticket.
            numero = BoletaEmpeno::Nueva(dm, e);
        } else if (!CapturaEmpeno::ActualizaEncabezado(dm, numero, e)) {
            descarta();
            return false;
        }
    } catch (const db::DbError &err) {
        // The flags stay set after a database error, so the typed header is kept and can be saved
        // again.
        dm.MuestraErrorBD(err, err.table());
        return false;
    }
    FInsertando = FEditando = false;
    recarga(numero);
    // With the header saved, the articles are the next step.
    paginas->setCurrentIndex(1);
    return true;
}

// The column name is put into the SQL text because a name cannot be a bound value. Pass only fixed
// column names of tProds, as the callers do, and no typed text. Each call is a query of its own.
double TfrmEmpenos::precioArticulo(const QString &campo) const
{
    const QVariant v = dmMain()->dbMain().scalar(QStringLiteral("SELECT %1 FROM tProds WHERE ClaveProd = ?").arg(campo),
                                                 {cbArticulo->currentData().toString()}, QStringLiteral("tProds"));
    return MovtoEmpeno::Pesos(v);
}

// Loads the selected line into the fields so it can be changed. This needs a pending ticket with
// no header in capture. The line's key is company, number and position, hence the test for three
// parts.
void TfrmEmpenos::muestraPartida()
{
    TdmMain &dm = *dmMain();
    m_posicion = 0;
    const QModelIndex i = grdPartidas->currentIndex();
    const QVariantList clave = i.isValid() ? m_modeloPartidas->keyAt(i.row()) : QVariantList();
    if (clave.size() >= 3 && !editando() && lbStatus->text() == u"PENDIENTE") {
        try {
            dm.dbMain().forEach(
                QStringLiteral("SELECT ClaveProd, Descripcion, PrecioBase, PesoValor, Importe, PesoTotal FROM "
                               "tPartidasEmpeno WHERE NumEmp = ? AND Numero = ? AND Posicion = ?"),
                {dm.EmpresaActiva, numeroActual(), clave.at(2)},
                [&](const QSqlQuery &q) {
                    // Set only once the row has been read. If the line is gone or the read fails,
                    // it stays 0 and the fields below are disabled.
                    m_posicion = clave.at(2).toInt();
                    cbArticulo->setCurrentIndex(cbArticulo->findData(q.value(0).toString()));
                    edDescripcion->setText(q.value(1).toString());
                    edPrecioBase->setText(cifra(MovtoEmpeno::Pesos(q.value(2))));
                    edPesoValor->setText(QString::number(q.value(3).toDouble()));
                    edImporte->setText(cifra(MovtoEmpeno::Pesos(q.value(4))));
                    edPesoTotal->setText(QString::number(q.value(5).toDouble()));
                },
                QStringLiteral("tPartidasEmpeno"));
        } catch (const db::DbError &e) {
            dm.MuestraErrorBD(e, e.table());
        }
    }
    for (QWidget *w : std::initializer_list<QWidget *>{cbArticulo, edDescripcion, edPrecioBase, edPesoValor, edImporte,
                                                       edPesoTotal, btGrabaArt})
        w->setEnabled(dm.NivelEmpActual <= 2 && m_posicion > 0);
}

void TfrmEmpenos::btAgregaArtClick()
{
    if (editando() || numeroActual() == 0) {
        apoyo::advierte(QStringLiteral("Debe grabar la información del Empeño antes\rde registrar Artículos."));
        paginas->setCurrentIndex(0);
        return;
    }
    if (lbStatus->text() != u"PENDIENTE")
        return;
    // Set before muestra, so that the reload of the lines does not load an existing line into the
    // fields just cleared.
    FPartidaNueva = true;
    m_posicion = 0;
    for (QLineEdit *ed : {edDescripcion, edPrecioBase, edPesoValor, edImporte, edPesoTotal})
        ed->clear();
    muestra();
    if (cbArticulo->count() > 0) {
        cbArticulo->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, so the prices of the first article are asked
        // for here. muestra has just refilled the list, which is why the choice comes after it.
        cbArticuloClick();
    }
    cbArticulo->setFocus();
}

void TfrmEmpenos::cbArticuloClick()
{
    if (!partidaEnEdicion())
        return;
    // Replaces the price with the article's base price. The change made by setText goes
    // unreported, so the loan is recalculated by the call at the end.
    edPrecioBase->setText(cifra(precioArticulo(QStringLiteral("PrecioBase"))));
    lbInfoPrecios->setText(QStringLiteral("P. Info. Min.: ") + apoyo::formatoM(precioArticulo("PrecioMinInfo")) +
                           QStringLiteral("\nP. Info. Max.: ") + apoyo::formatoM(precioArticulo("PrecioMaxInfo")));
    edPesoPrecioChange();
}

// Goes from weight and price to the loan, while edImporteChange goes from the loan back to the
// price. The guard keeps the amount as it is when no line is being edited.
void TfrmEmpenos::edPesoPrecioChange()
{
    if (partidaEnEdicion())
        edImporte->setText(cifra(BoletaEmpeno::ImportePartida(numero(edPesoValor), numero(edPrecioBase))));
}

// Takes the loan typed by the user and derives the price from it, after checking it against the
// article's PrecioTope. A refused loan is replaced with the one the base price gives.
void TfrmEmpenos::edImporteChange()
{
    if (!partidaEnEdicion())
        return;
    const double peso = numero(edPesoValor), importe = numero(edImporte);
    if (const auto rechazo = BoletaEmpeno::RevisaImporte(peso, importe, precioArticulo(QStringLiteral("PrecioTope")))) {
        // Back to the loan of the article's base price.
        const double base = precioArticulo(QStringLiteral("PrecioBase"));
        edPrecioBase->setText(cifra(base));
        edImporte->setText(cifra(BoletaEmpeno::ImportePartida(peso, base)));
        // The notice comes after the fields are restored. If the loss of focus makes edImporte
        // report again, it finds the corrected amount.
        apoyo::advierte(*rechazo);
        return;
    }
    // Four decimals keep weight times price close to the loan: 100 over a weight of 3 gives
    // 33.3333 and back 99.9999, where two decimals would give 99.99. A weight of 0 skips the
    // division.
    if (peso != 0)
        edPrecioBase->setText(QString::number(importe / peso, 'f', 4));
}

bool TfrmEmpenos::btGrabaArtClick()
{
    if (!partidaEnEdicion())
        return false;
    TdmMain &dm = *dmMain();
    const double peso = numero(edPesoValor);
    if (peso <= 0) {
        apoyo::advierte(QStringLiteral("El Peso o Valor no puede ser menor o igual a 0"));
        edPesoValor->setFocus();
        return false;
    }
    const double importe = numero(edImporte);
    // Checked again because a loan calculated from weight and price is put in with setText and has
    // not passed through edImporteChange.
    if (const auto rechazo = BoletaEmpeno::RevisaImporte(peso, importe, precioArticulo(QStringLiteral("PrecioTope")))) {
        edImporte->setText(cifra(BoletaEmpeno::ImportePartida(peso, precioArticulo(QStringLiteral("PrecioBase")))));
        apoyo::advierte(*rechazo);
        return false;
    }
    BoletaEmpeno::Partida p;
    p.claveProd = cbArticulo->currentData().toString();
    p.descripcion = edDescripcion->text().trimmed();
    p.precioBase = numero(edPrecioBase);
    p.pesoValor = peso;
    p.importe = importe;
    p.pesoTotal = numero(edPesoTotal);
    const int n = numeroActual();
    try {
        // A new line is saved when AgregaPartida returns more than 0; an existing one is changed
        // at m_posicion, the position muestraPartida loaded. If either refuses, the line stays in
        // capture.
        const bool grabada = FPartidaNueva ? BoletaEmpeno::AgregaPartida(dm, n, p) > 0
                                           : BoletaEmpeno::CambiaPartida(dm, n, m_posicion, p);
        if (!grabada)
            return false;
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    // Cleared before recarga, so that selecting a line in the grid loads it again. The reload also
    // brings the ticket's totals up to date from the table.
    FPartidaNueva = false;
    m_posicion = 0;
    recarga(n);
    paginas->setCurrentIndex(1);
    return true;
}

// Erases the selected line without asking. It does nothing while a header is in capture. The
// reload runs after a failure too, so the window shows what the database holds.
void TfrmEmpenos::btBorraArtClick()
{
    const QModelIndex i = grdPartidas->currentIndex();
    if (editando() || !i.isValid())
        return;
    const QVariantList clave = m_modeloPartidas->keyAt(i.row());
    if (clave.size() < 3)
        return;
    const int n = numeroActual();
    try {
        BoletaEmpeno::BorraPartida(*dmMain(), n, clave.at(2).toInt());
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    recarga(n);
    paginas->setCurrentIndex(1);
}

void TfrmEmpenos::btBuscarClick()
{
    const QString escrito = edIrA->text().trimmed();
    bool ok = false;
    const int n = escrito.toInt(&ok);
    // Looks in the loaded rows, so a ticket the filter leaves out is reported as not found, and so
    // is text that is not a whole number.
    const int fila = ok ? m_modelo->rowForKey({dmMain()->EmpresaActiva, n}) : -1;
    if (fila < 0) {
        apoyo::advierte(QStringLiteral("El Empeño No.: ") + escrito + QStringLiteral("\rno se encuentra."));
        return;
    }
    grid->selectRow(fila);
    muestra();
}

// Has two ways through. A ticket already printed needs a confirmation and an authorization, and is
// just printed again. Any other that is not cancelled is checked, confirmed and issued by Emite
// before it is printed. Returns true when the printing step was reached.
bool TfrmEmpenos::btImprimirClick()
{
    TdmMain &dm = *dmMain();
    paginas->setCurrentIndex(0);
    const int n = numeroActual();
    if (n == 0) {
        apoyo::advierte(QStringLiteral("No existen Empenos para Imprimir."));
        return false;
    }
    if (editando()) {
        apoyo::advierte(QStringLiteral("Debe Grabar el Empeño y registrar Productos\rantes de Imprimir."));
        return false;
    }
    // Read from the table and not from the label, so a change made since the last reload counts.
    const int status = dm.dbMain()
                           .scalar(QStringLiteral("SELECT Status FROM tEmpenos WHERE NumEmp = ? AND Numero = ?"),
                                   {dm.EmpresaActiva, n}, QStringLiteral("tEmpenos"))
                           .toInt();
    if (status == BoletaEmpeno::Cancelado) {
        apoyo::advierte(QStringLiteral("No es posible imprimir un Empeño cancelado."));
        return false;
    }
    // Relies on the numeric order of the statuses: those from Impreso to Rematado have been
    // issued, and Emite must not run for them again.
    if (status >= BoletaEmpeno::Impreso && status <= BoletaEmpeno::Rematado) {
        if (!DialogService::actual().confirma(QStringLiteral("El Empeño No. ") + QString::number(n) +
                                              QStringLiteral("\rya fué impreso,\r\r¿desea volver a imprimirlo?")))
            return false;
        if (!ImpresionEmpeno::AutorizaReimpresion(dm, preguntas, QStringLiteral("Re-imprimir Empeño."),
                                                  QStringLiteral("Solo las Personas con Nivel Responsable o Acceso "
                                                                 "Total\restán autorizadas a Re-Imprimir Empeños.")))
            return false;
        ImpresionEmpeno::ImprimeBoleta(dm, n, false);
        return true;
    }
    // A line still being typed is given up here; what gets issued are the lines already saved.
    FPartidaNueva = false;
    m_posicion = 0;
    if (m_modeloPartidas->rowCount() == 0) {
        apoyo::advierte(QStringLiteral("Debe registrar por lo menos un Artículo."));
        paginas->setCurrentIndex(1);
        return false;
    }
    double importe = 0, porcMin = 0, prestamoBase = 0;
    try {
        dm.dbMain().forEach(
            QStringLiteral("SELECT e.Importe, g.PorcComisMin, g.PrestamoBase FROM tEmpenos e JOIN tGrpProd g ON "
                           "g.ClaveGrupo = e.ClaveGrupo WHERE e.NumEmp = ? AND e.Numero = ?"),
            {dm.EmpresaActiva, n},
            [&](const QSqlQuery &q) {
                importe = MovtoEmpeno::Pesos(q.value(0));
                porcMin = q.value(1).toDouble();
                prestamoBase = MovtoEmpeno::Pesos(q.value(2));
            },
            QStringLiteral("tEmpenos"));
        const bool minima = BoletaEmpeno::UsaComisionMinima(dm, n);
        // Asked before anything is issued, so a "no" leaves the ticket as it was and it can still
        // be changed.
        if (!frmConfirma()->MuestraAviso(QStringLiteral("Confirmación"),
                                         CapturaEmpeno::TextoConfirmacion(importe, minima, porcMin, prestamoBase,
                                                                          dm.Pref.BoletasFoliadas == 1, n),
                                         QStringLiteral("¿ Es correcto ?"), true, true, kBlanco, kMarino, kAmarillo))
            return false;
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    // Keeps a second click from starting another issue if events are handled while the progress
    // window is open. It is enabled again before the result is examined, so a failure does not
    // leave it off.
    btImprimir->setEnabled(false);
    TfrmMensaje *progreso = frmMensaje();
    progreso->PonPaso(QStringLiteral("Generando Movimientos..."));
    BoletaEmpeno::Emision emision;
    const BoletaEmpeno::Resultado r = BoletaEmpeno::Emite(dm, n, QTime::currentTime(), emision);
    progreso->close();
    btImprimir->setEnabled(true);
    // Nothing is printed unless Emite reports Hecho. The reload shows the state the ticket was
    // left in.
    if (r != BoletaEmpeno::Resultado::Hecho) {
        QApplication::beep();
        apoyo::advierte(BoletaEmpeno::MensajeFalla());
        recarga(n);
        return false;
    }
    recarga(n);
    // Printing follows the issue, so the paper is made from a ticket already recorded. The last
    // argument is true for this first printing and false for a repeated one.
    ImpresionEmpeno::ImprimeBoleta(dm, n, true);
    try {
        BoletaEmpeno::Bitacora(dm, n, true);
    } catch (const db::DbError &e) {
        // The ticket has been issued by now, so a failure of the log entry is recorded and does
        // not turn the result into an error.
        dm.GrabaError(e.message(), e.table());
    }
    DialogService::actual().mensaje(CapturaEmpeno::TextoEmitido(emision), TipoMensaje::Informacion);
    return true;
}

// Goes from the checks to the authorization and then the question, and calls Cancela last. Leaving
// at one of the earlier steps changes nothing in the ticket.
void TfrmEmpenos::btCancelarClick()
{
    TdmMain &dm = *dmMain();
    if (editando())
        return;
    const int n = numeroActual();
    try {
        if (n == 0) {
            apoyo::advierte(QStringLiteral("No existen Empeños activos para Cancelar."));
            return;
        }
        // A value means the cancellation is refused; no value lets it go on.
        if (const auto rechazo = BoletaEmpeno::RevisaCancelacion(dm, n)) {
            // An empty text: the routine that refused has told why.
            if (!rechazo->isEmpty())
                apoyo::advierte(*rechazo);
            return;
        }
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    if (!VentanasEmpeno::AutorizaCancelacion(dm, preguntas))
        return;
    // Takes what follows the first ") " of the label: "(A15) NOMBRE APELLIDO" gives "NOMBRE
    // APELLIDO". The name may contain that sign again, since the rest is taken whole.
    const QString nombre = lbUsuario->text().section(QStringLiteral(") "), 1);
    if (!DialogService::actual().confirma(QStringLiteral("¿Está seguro de querer CANCELAR el Empeño No.: ") +
                                          QString::number(n) + QStringLiteral(" ?\rdel Usuario: ") + nombre))
        return;
    TfrmMensaje *progreso = frmMensaje();
    progreso->PonPaso(QStringLiteral("Cancelando Movimientos..."));
    const BoletaEmpeno::Resultado r = BoletaEmpeno::Cancela(dm, n);
    progreso->close();
    if (r != BoletaEmpeno::Resultado::Hecho) {
        apoyo::advierte(BoletaEmpeno::MensajeFalla());
        recarga(n);
        return;
    }
    try {
        BoletaEmpeno::Bitacora(dm, n, false);
    } catch (const db::DbError &e) {
        // The cancellation already stands at this point, so a failed log entry is recorded without
        // stopping the final message.
        dm.GrabaError(e.message(), e.table());
    }
    recarga(n);
    DialogService::actual().mensaje(
        QStringLiteral("El Empeño y la Operación en Caja han sido cancelados correctamente."),
        TipoMensaje::Informacion);
}

void TfrmEmpenos::btCambUsuarioClick()
{
    // A header or line in capture has to be finished first, so that it is not saved under another
    // person.
    if (editando() || partidaEnEdicion()) {
        Peticiones::AvisoControl(QStringLiteral("Debe grabar el Empeño actual para poder cambiar de Persona."));
        return;
    }
    Peticiones::CambiaPersona(*dmMain(), preguntas, this);
    // The new person may have another access level, and muestra enables the controls by the
    // current one.
    muestra();
}
