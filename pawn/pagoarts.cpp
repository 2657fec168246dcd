/*
 * Shows two grids for one consignor, the pending articles from the main database and the chosen
 * ones from the local database, and lets the user move articles between them and pay. The buttons
 * pass the current consignor, or the code under the cursor, to PagoArticulos and then call
 * recarga, which reads both lists and the total again, so the window keeps no count of its own.
 * m_cliente is the state the handlers share: MuestraUsuario sets it and the filters, the selection
 * calls and the payment depend on it.
 */
#include "pawn/pagoarts.h"

#include "pawn/apoyoexistencia.h"
#include "pawn/pagoarticulos.h"

#include "cash/cuentasclientes.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/capfecha.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

// The order matters: the widgets come first, then the datasets and their models, then the access
// level and the connections, and last the first customer, because showing one runs recarga, which
// uses all of the earlier parts.
TfrmPagoArts::TfrmPagoArts(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPagoArts"));
    setWindowTitle(QStringLiteral("Pago de Artículos Vendidos (Recibidos)"));
    resize(860, 600);
    TdmMain &dm = *dmMain();
    auto *principal = new QVBoxLayout(this);
    auto *usuario = new QHBoxLayout;
    usuario->addWidget(new QLabel(QStringLiteral("Usuario:"), this));
    lbUsuario = new QLabel(this);
    lbUsuario->setObjectName(QStringLiteral("lbUsuario"));
    usuario->addWidget(lbUsuario, 1);
    edBusca = new QLineEdit(this);
    edBusca->setObjectName(QStringLiteral("edBusca"));
    usuario->addWidget(edBusca);
    btBuscar = apoyo::boton(this, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBuscar"));
    usuario->addWidget(btBuscar);
    principal->addLayout(usuario);
    lbPendientes = new QLabel(QStringLiteral("Artículos recibidos pendientes de pago"), this);
    lbPendientes->setObjectName(QStringLiteral("lbPendientes"));
    principal->addWidget(lbPendientes);
    grdPendientes = ApoyoExistencia::grilla(this, QStringLiteral("grdPendientes"));
    principal->addWidget(grdPendientes, 1);
    btAgregar = apoyo::boton(this, QStringLiteral("&Agregar"), QStringLiteral("btAgregar"));
    btAgregarTodos = apoyo::boton(this, QStringLiteral("Agr. &Todos"), QStringLiteral("btAgregarTodos"));
    btQuitar = apoyo::boton(this, QStringLiteral("&Quitar"), QStringLiteral("btQuitar"));
    btQuitarTodos = apoyo::boton(this, QStringLiteral("Quit. T&odos"), QStringLiteral("btQuitarTodos"));
    principal->addLayout(apoyo::filaBotones({btAgregar, btAgregarTodos, btQuitar, btQuitarTodos}));
    principal->addWidget(new QLabel(QStringLiteral("Artículos seleccionados para pago"), this));
    grdSeleccion = ApoyoExistencia::grilla(this, QStringLiteral("grdSeleccion"));
    principal->addWidget(grdSeleccion, 1);
    auto *total = new QHBoxLayout;
    total->addStretch(1);
    total->addWidget(new QLabel(QStringLiteral("Total a pagar:"), this));
    lbTotal = new QLabel(this);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    total->addWidget(lbTotal);
    principal->addLayout(total);
    btPagar = apoyo::boton(this, QStringLiteral("&Pagar"), QStringLiteral("btPagar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btPagar, btCerrar}));
    // Has to be done before AplicaNivelAcceso is given this window further down. The search and
    // close buttons are left without the tag.
    for (QPushButton *b : {btAgregar, btAgregarTodos, btQuitar, btQuitarTodos, btPagar})
        b->setProperty("tag", 1);

    // The two datasets stand on different connections and schemas: the stock shared by the tills,
    // and the selection that belongs to this computer.
    m_pendientes = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tRemates")));
    m_seleccion =
        std::make_unique<db::Dataset>(dm.dbLocal(), esquema::tabla(db::names::Local, QStringLiteral("tTempArts")));
    for (db::Dataset *d : {m_pendientes.get(), m_seleccion.get()}) {
        // Both tables get the same calculated column, declared before recarga opens them. The name
        // is cut to 210 characters to fit the width declared for the field.
        d->addCalcField(db::ColumnDef::text(QStringLiteral("Articulo"), 210));
        d->events.calcFields = [&dm](db::Dataset &fila) {
            fila.setValue(QStringLiteral("Articulo"),
                          ApoyoExistencia::nombreArticulo(dm, fila.text(QStringLiteral("ClaveProd")),
                                                          fila.text(QStringLiteral("Descripcion")))
                              .left(210));
        };
    }
    m_modeloPendientes = new db::DatasetModel(*m_pendientes, this);
    m_modeloSeleccion = new db::DatasetModel(*m_seleccion, this);
    grdPendientes->setModel(m_modeloPendientes);
    grdSeleccion->setModel(m_modeloSeleccion);
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);

    // The handlers run inside protege because the PagoArticulos calls can throw db::DbError, and
    // an exception must not escape into the Qt event loop.
    connect(btBuscar, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btBuscarClick(); }); });
    connect(edBusca, &QLineEdit::returnPressed, this,
            [this] { ApoyoExistencia::protege([this] { btBuscarClick(); }); });
    connect(btAgregar, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btAgregarClick(); }); });
    connect(btAgregarTodos, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btAgregarTodosClick(); }); });
    connect(btQuitar, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btQuitarClick(); }); });
    connect(btQuitarTodos, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btQuitarTodosClick(); }); });
    connect(btPagar, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btPagarClick(); }); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::accept);
    // The grids carry no tag, so a double click checks the level itself: adding asks for level 0,
    // removing accepts 0 and 1.
    connect(grdPendientes, &QTableView::doubleClicked, this, [this] {
        if (dmMain()->NivelEmpActual == 0)
            ApoyoExistencia::protege([this] { btAgregarClick(); });
    });
    connect(grdSeleccion, &QTableView::doubleClicked, this, [this] {
        if (dmMain()->NivelEmpActual >= 0 && dmMain()->NivelEmpActual <= 1)
            ApoyoExistencia::protege([this] { btQuitarClick(); });
    });
    // The constructor does not run under protege, so it reports a database failure itself and the
    // window still opens. Without any customer the lists stay unopened and m_cliente empty.
    try {
        if (const auto primero = CuentasClientes::PrimerCliente(dm))
            MuestraUsuario(primero->clave);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}

// Defined here and not in the header, where db::Dataset is only declared: unique_ptr needs the
// complete type to delete it.
TfrmPagoArts::~TfrmPagoArts() = default;

// A key that is not found leaves the consignor and the labels as they were, but the lists are
// still read again. The key kept is the one from the record, not the text passed in.
void TfrmPagoArts::MuestraUsuario(const QString &clave)
{
    TdmMain &dm = *dmMain();
    if (const auto c = CuentasClientes::LeeCliente(dm, clave)) {
        m_cliente = c->clave;
        m_nombre = c->nombre;
        lbUsuario->setText(c->descripcion());
        lbPendientes->setText(QStringLiteral("Artículos recibidos de ") + c->nombre +
                              QStringLiteral(" pendientes de pago"));
    }
    recarga();
}

void TfrmPagoArts::recarga()
{
    TdmMain &dm = *dmMain();
    try {
        // Each dataset is closed, given the filter of the current consignor and opened again,
        // which also brings in what other tills have changed in the stock.
        m_pendientes->close();
        m_pendientes->setFilter(PagoArticulos::FiltroPendientes(dm, m_cliente));
        m_pendientes->open();
        m_seleccion->close();
        m_seleccion->setFilter(PagoArticulos::FiltroSeleccion(dm, m_cliente));
        m_seleccion->open();
        // The field names and the headings are matched by position, so both lists must change
        // together.
        m_modeloPendientes->setColumns(
            {QStringLiteral("Codigo"), QStringLiteral("Articulo"), QStringLiteral("PesoValor"),
             QStringLiteral("PesoTotal"), QStringLiteral("Costo"), QStringLiteral("Precio")},
            {QStringLiteral("Código"), QStringLiteral("Artículo"), QStringLiteral("Peso/Cant."),
             QStringLiteral("Peso Total"), QStringLiteral("Costo"), QStringLiteral("Precio")});
        m_modeloSeleccion->setColumns(
            {QStringLiteral("Codigo"), QStringLiteral("Articulo"), QStringLiteral("Costo"), QStringLiteral("Precio")},
            {QStringLiteral("Código"), QStringLiteral("Artículo"), QStringLiteral("Costo"), QStringLiteral("Precio")});
        m_modeloPendientes->reload();
        m_modeloSeleccion->reload();
        lbTotal->setText(apoyo::formatoM(PagoArticulos::Total(dm, m_cliente)));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // Puts the cursor back on the first row after every reload; codigoEn needs a current row, so
    // the buttons work without a click on the grid first.
    if (m_modeloPendientes->rowCount() > 0)
        grdPendientes->selectRow(0);
    if (m_modeloSeleccion->rowCount() > 0)
        grdSeleccion->selectRow(0);
}

// Returns an empty text when no row is current or the row is past the end of the model. The key is
// made of company and code, hence position 1.
QString TfrmPagoArts::codigoEn(QTableView *grid, db::DatasetModel *modelo) const
{
    const int fila = grid->currentIndex().row();
    if (fila < 0 || fila >= modelo->rowCount())
        return {};
    return modelo->keyAt(fila).value(1).toString();
}

void TfrmPagoArts::btBuscarClick()
{
    const QString clave = ApoyoExistencia::buscaCliente(this, edBusca->text());
    if (clave.isEmpty()) {
        QApplication::beep();
        edBusca->setFocus();
        return;
    }
    MuestraUsuario(clave);
    // The focus goes to the likely next step: another search when nothing is pending, otherwise
    // adding everything.
    if (m_modeloPendientes->rowCount() == 0)
        edBusca->setFocus();
    else
        btAgregarTodos->setFocus();
}

void TfrmPagoArts::btAgregarClick()
{
    const QString codigo = codigoEn(grdPendientes, m_modeloPendientes);
    if (codigo.isEmpty()) {
        DialogService::actual().mensaje(QStringLiteral("No existen Artículos para seleccionar."),
                                        TipoMensaje::Advertencia);
        return;
    }
    // The result is not needed: when another till paid the article meanwhile nothing is added, and
    // the reload drops it from the pending grid. An article that was added stays in that grid too,
    // because the pending filter looks only at the stock.
    PagoArticulos::Agrega(*dmMain(), m_cliente, codigo);
    recarga();
}

void TfrmPagoArts::btAgregarTodosClick()
{
    if (m_modeloPendientes->rowCount() == 0) {
        DialogService::actual().mensaje(QStringLiteral("No existen Artículos para agregar."), TipoMensaje::Advertencia);
        return;
    }
    PagoArticulos::AgregaTodos(*dmMain(), m_cliente);
    recarga();
}

void TfrmPagoArts::btQuitarClick()
{
    const QString codigo = codigoEn(grdSeleccion, m_modeloSeleccion);
    // With nothing selected there is no message, only the reload.
    if (!codigo.isEmpty())
        PagoArticulos::Quita(*dmMain(), codigo);
    recarga();
}

void TfrmPagoArts::btQuitarTodosClick()
{
    PagoArticulos::QuitaTodos(*dmMain(), m_cliente);
    recarga();
}

void TfrmPagoArts::btPagarClick()
{
    TdmMain &dm = *dmMain();
    DialogService &dialogos = DialogService::actual();
    int cuantos = 0;
    const double total = PagoArticulos::Total(dm, m_cliente, &cuantos);
    // The count decides and not the amount, because articles with a cost of 0 would also give a
    // total of 0.
    if (cuantos == 0) {
        dialogos.mensaje(QStringLiteral("No se agregaron Artículos para pagar."), TipoMensaje::Advertencia);
        return;
    }
    // Keeps the state the button had, so that the end of the method puts that state back instead
    // of enabling it outright. Meanwhile a second click cannot start another payment.
    const bool estaba = btPagar->isEnabled();
    btPagar->setEnabled(false);
    QDate fecha = QDate::currentDate();
    // The date is asked first and the confirmation appears only if one was given; leaving either
    // question pays nothing. The field starts at today.
    if (TfrmCapFecha(this).PideFecha(fecha, false, QStringLiteral("Fecha de Pago de Artículos."),
                                     QStringLiteral("Fecha de Pago:")) &&
        dialogos.confirma(QStringLiteral("Se generará el Pago por: ") + apoyo::formatoM(total) +
                          QStringLiteral("\ral Usuario: ") + m_nombre + QStringLiteral("\r\r¿Es correcto?"))) {
        // The amount is not passed on: Paga reads the selection and the costs again, and `total`
        // served only for the question.
        const PagoArticulos::Pago p = PagoArticulos::Paga(dm, m_cliente, fecha, QTime::currentTime());
        if (p.hecho) {
            dialogos.mensaje(QStringLiteral("Se generó correctamente el Pago a: ") + m_nombre);
            recarga();
            btCerrar->setFocus();
        } else {
            dialogos.mensaje(p.mensaje, TipoMensaje::Advertencia);
            // A refusal can mean that the stock has changed, so the lists are read again. The
            // article named in the message leaves the pending grid but stays chosen until the user
            // removes it, and blocks the payment until then.
            recarga();
        }
    }
    btPagar->setEnabled(estaba);
}
