/*
 * Dialog that passes pawn tickets to Remate and cancels such passes, with the tickets in the upper
 * grid and the items of the selected one in the lower. The constructor builds the grids,
 * creaTablas attaches a dataset and a model to each, and from then on a change of row in the upper
 * grid makes muestraPartidas reload the lower. Passing and cancelling share one path: a check by
 * PaseRemate, the user's consent, the operation with a progress window, and recarga. Throughout,
 * Status 5 is a ticket ready to pass and 6 one already passed.
 */
#include "pawn/remempe.h"

#include "pawn/apoyoexistencia.h"
#include "pawn/paseremate.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

TfrmRemEmpe::TfrmRemEmpe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRemEmpe"));
    setWindowTitle(QStringLiteral("Pase de Empeños a Remate"));
    resize(900, 600);
    auto *principal = new QVBoxLayout(this);
    principal->addWidget(new QLabel(QStringLiteral("Relación de Empeños listos para pasar a Remate y pasados a Remate "
                                                   "después del Ultimo Cierre"),
                                    this));
    grdEmpenos = ApoyoExistencia::grilla(this, QStringLiteral("grdEmpenos"));
    principal->addWidget(grdEmpenos, 2);
    auto *busqueda = new QHBoxLayout;
    busqueda->addWidget(new QLabel(QStringLiteral("Ir al Empeño No.:"), this));
    edBusca = new QLineEdit(this);
    edBusca->setObjectName(QStringLiteral("edBusca"));
    busqueda->addWidget(edBusca);
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"));
    busqueda->addWidget(btBuscar);
    // The navigation bar is given grdEmpenos, so the grid has to exist by now.
    busqueda->addLayout(apoyo::barraNavegacion(this, grdEmpenos, false));
    principal->addLayout(busqueda);
    principal->addWidget(new QLabel(QStringLiteral("Artículos contenidos en el Empeño"), this));
    grdPartidas = ApoyoExistencia::grilla(this, QStringLiteral("grdPartidas"));
    principal->addWidget(grdPartidas, 1);
    btRemate = apoyo::boton(this, QStringLiteral("&Pasar el Empeño a Remate"), QStringLiteral("btRemate"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar el Pase a Remate"), QStringLiteral("btCancelar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btRemate, btCancelar, btCerrar}));
    // Needs both grids to exist, and creates the models that the handlers connected below work on.
    creaTablas();
    connect(btRemate, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btRemateClick(); }); });
    connect(btCancelar, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btCancelarClick(); }); });
    connect(btBuscar, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btBuscarClick(); }); });
    connect(edBusca, &QLineEdit::returnPressed, this,
            [this] { ApoyoExistencia::protege([this] { btBuscarClick(); }); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::accept);
    // A double-click on a ticket for the stock passes it and moves on to the next such ticket;
    // on a passed one it leads to the cancellation.
    connect(grdEmpenos, &QTableView::doubleClicked, this, [this] {
        ApoyoExistencia::protege([this] {
            // The status is read again from the database, not taken from the grid, which may be
            // out of date. With no ticket selected the number is 0.
            const auto b = PaseRemate::Lee(*dmMain(), NumeroActual());
            if (!b || b->status != 5) {
                btCancelar->setFocus();
                return;
            }
            btRemateClick();
            // Looks only below the current row and does not wrap round, so the selection stays
            // where it is when no later ticket is ready. Column 6 is StatusTxt in the list given
            // to setColumns, and the text compared is the one calcFields writes: changing either
            // one means changing this test.
            for (int fila = grdEmpenos->currentIndex().row() + 1; fila < m_modeloEmpenos->rowCount(); ++fila)
                if (m_modeloEmpenos->index(fila, 6).data().toString() == u"Para Remate") {
                    grdEmpenos->selectRow(fila);
                    break;
                }
        });
    });
}

// Defined here, where db::Dataset is a complete type, which a std::unique_ptr needs to delete it.
TfrmRemEmpe::~TfrmRemEmpe() = default;

void TfrmRemEmpe::creaTablas()
{
    TdmMain &dm = *dmMain();
    m_empenos = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tEmpenos")));
    // Restricts the list to the active company's tickets in the two states. Procesado may be null,
    // and in SQL a comparison with false does not match null, so those rows need their own
    // condition.
    m_empenos->setFilter(
        db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
        db::Filter::in(QStringLiteral("Status"), {5, 6}) &&
        (db::Filter::eq(QStringLiteral("Procesado"), false) || db::Filter::isNull(QStringLiteral("Procesado"))));
    // These four fields are not in tEmpenos; calcFields fills them for each record. Their sizes
    // are limits, which is why the customer's name is cut to 200 below.
    m_empenos->addCalcField(db::ColumnDef::text(QStringLiteral("Cliente"), 200));
    m_empenos->addCalcField(db::ColumnDef::of(QStringLiteral("TotIntNoCob"), db::FieldType::Double));
    m_empenos->addCalcField(db::ColumnDef::text(QStringLiteral("StatusTxt"), 20));
    m_empenos->addCalcField(db::ColumnDef::text(QStringLiteral("FecParaRemate"), 10));
    m_empenos->events.calcFields = [&dm](db::Dataset &d) {
        const QString cliente = ApoyoExistencia::nombreCliente(dm, d.text(QStringLiteral("ClaveCliente")), true);
        d.setValue(QStringLiteral("Cliente"), cliente.left(200));
        // The ticket is read through PaseRemate so that the interest shown comes from that
        // module's own calculation, as of today; a ticket that cannot be read shows 0.
        const auto b = PaseRemate::Lee(dm, int(d.integer(QStringLiteral("Numero"))));
        d.setValue(QStringLiteral("TotIntNoCob"), b ? PaseRemate::InteresNoCobrado(dm, *b, QDate::currentDate()) : 0.0);
        // The filter admits only 5 and 6, so whatever is not 5 here is 6.
        d.setValue(QStringLiteral("StatusTxt"), d.integer(QStringLiteral("Status")) == 5 ? QStringLiteral("Para Remate")
                                                                                         : QStringLiteral("Rematado"));
        // A ticket without an estimated date shows an empty cell.
        const QDate estimada = d.date(QStringLiteral("FecEstPRemate"));
        d.setValue(QStringLiteral("FecParaRemate"),
                   estimada.isValid() ? estimada.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    };
    m_modeloEmpenos = new db::DatasetModel(*m_empenos, this);
    grdEmpenos->setModel(m_modeloEmpenos);

    m_partidas = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tPartidasEmpeno")));
    m_partidas->setIndex(QStringLiteral("EmpenoKey"));
    m_partidas->addCalcField(db::ColumnDef::text(QStringLiteral("Articulo"), 210));
    m_partidas->addCalcField(db::ColumnDef::of(QStringLiteral("IntNoCob"), db::FieldType::Double));
    m_partidas->addCalcField(db::ColumnDef::text(QStringLiteral("StatusTxt"), 10));
    m_partidas->events.calcFields = [&dm](db::Dataset &d) {
        d.setValue(QStringLiteral("Articulo"), ApoyoExistencia::nombreArticulo(dm, d.text(QStringLiteral("ClaveProd")),
                                                                               d.text(QStringLiteral("Descripcion")))
                                                   .left(210));
        // These values stand when the item has no row in tRemates: no interest and a blank status.
        double intereses = 0;
        QString estado;
        dm.dbMain().forEach(
            QStringLiteral("SELECT IntNoCob, Vendido, Enviado FROM tRemates WHERE NumEmp = ? AND Codigo = ?"),
            {dm.EmpresaActiva, d.text(QStringLiteral("Codigo"))},
            [&](const QSqlQuery &q) {
                intereses = q.value(0).toDouble();
                // Sold is tested before sent, so an item with both marks shows "Vendido"; one with
                // neither stays blank.
                estado = q.value(1).toLongLong()   ? QStringLiteral("Vendido")
                         : q.value(2).toLongLong() ? QStringLiteral("Enviado")
                                                   : QString();
            },
            QStringLiteral("tRemates"));
        d.setValue(QStringLiteral("IntNoCob"), intereses);
        d.setValue(QStringLiteral("StatusTxt"), estado);
    };
    m_modeloPartidas = new db::DatasetModel(*m_partidas, this);
    grdPartidas->setModel(m_modeloPartidas);
    try {
        // Only the tickets are opened here; the items wait for muestraPartidas, which sets their
        // filter first.
        m_empenos->open();
        // The two lists run in parallel, field names and then headings, so a column has to be
        // added or moved in both.
        m_modeloEmpenos->setColumns(
            {QStringLiteral("Numero"), QStringLiteral("Fecha"), QStringLiteral("Importe"), QStringLiteral("Cliente"),
             QStringLiteral("FecVenc"), QStringLiteral("TotIntNoCob"), QStringLiteral("StatusTxt"),
             QStringLiteral("FecParaRemate")},
            {QStringLiteral("Numero"), QStringLiteral("Fecha"), QStringLiteral("Importe"), QStringLiteral("Cliente"),
             QStringLiteral("Fec. Venc."), QStringLiteral("Tot. Int. no Cob."), QStringLiteral("Status"),
             QStringLiteral("Fec. Para Remate")});
        m_modeloEmpenos->reload();
        m_modeloPartidas->setColumns(
            {QStringLiteral("Codigo"), QStringLiteral("Articulo"), QStringLiteral("PesoValor"), QStringLiteral("Costo"),
             QStringLiteral("IntNoCob"), QStringLiteral("Precio"), QStringLiteral("StatusTxt")},
            {QStringLiteral("Código"), QStringLiteral("Artículo"), QStringLiteral("Peso/Cant."),
             QStringLiteral("Costo"), QStringLiteral("Int. no Cob."), QStringLiteral("Precio"),
             QStringLiteral("Status")});
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // Connected after setModel, because the view gets a new selection model each time a model is
    // set and an earlier connection would be left on the old one.
    connect(grdEmpenos->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { muestraPartidas(); });
    if (m_modeloEmpenos->rowCount() > 0)
        grdEmpenos->selectRow(0);
    // Selecting the first row already triggers this through the signal, but an empty list raises
    // none and the items still have to be opened.
    muestraPartidas();
}

int TfrmRemEmpe::NumeroActual() const
{
    // Without a current row this is -1 and the method answers 0, which callers pass on as the
    // number of no ticket.
    const int fila = grdEmpenos->currentIndex().row();
    if (fila < 0 || fila >= m_modeloEmpenos->rowCount())
        return 0;
    // The key is the company and the number.
    return m_modeloEmpenos->keyAt(fila).value(1).toInt();
}

void TfrmRemEmpe::muestraPartidas()
{
    TdmMain &dm = *dmMain();
    try {
        // The dataset is closed before its filter is replaced and opened again for the ticket now
        // selected.
        m_partidas->close();
        m_partidas->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                              db::Filter::eq(QStringLiteral("Numero"), NumeroActual()));
        m_partidas->open();
        m_modeloPartidas->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}

void TfrmRemEmpe::recarga(int numero)
{
    m_modeloEmpenos->reload();
    // The ticket is found again by key, as its row may have moved in the reload. If it is no
    // longer listed, the selection is left to the model and the view.
    const int fila = m_modeloEmpenos->rowForKey({dmMain()->EmpresaActiva, numero});
    if (fila >= 0)
        grdEmpenos->selectRow(fila);
    // Called directly because reselecting the same row need not raise currentRowChanged, and the
    // items' own status and interest may have changed.
    muestraPartidas();
}

void TfrmRemEmpe::btRemateClick()
{
    TdmMain &dm = *dmMain();
    DialogService &dialogos = DialogService::actual();
    // Disabled until the end of the method so that a second click cannot start another pass while
    // the messages or the progress window are up.
    btRemate->setEnabled(false);
    const int numero = NumeroActual();
    // One date serves both the check and the pass, so the two agree even if midnight falls between
    // them.
    const QDate hoy = QDate::currentDate();
    // A refusal is shown before anything is asked, and as nothing was written the list is not
    // reloaded.
    if (const auto rechazo = PaseRemate::RevisaPase(dm, numero, hoy)) {
        dialogos.mensaje(*rechazo, TipoMensaje::Advertencia);
    } else if (dialogos.confirma(QStringLiteral("Se realizará el Pase a Remate del Empeño No.: ") +
                                 QString::number(numero) + QStringLiteral("\r\r¿Desea continuar?"))) {
        TfrmMensaje *progreso = frmMensaje();
        progreso->MuestraMensaje(QStringLiteral("Realizando el Pase a Remate del Empeño: ") + QString::number(numero) +
                                 QStringLiteral("..."));
        const auto r = PaseRemate::Pasa(dm, numero, hoy, QTime::currentTime(),
                                        [progreso](const QString &paso) { progreso->PonPaso(paso); });
        // Closed before the result is shown, so the progress window does not stay up behind the
        // message.
        progreso->close();
        if (r == PaseRemate::Resultado::Hecho)
            dialogos.mensaje(QStringLiteral("El Empeño se Pasó a Remate correctamente."));
        else
            dialogos.mensaje(PaseRemate::MensajeFalla(), TipoMensaje::Error);
        // Runs after a failure too, so the grids show what the database really holds.
        recarga(numero);
    }
    btRemate->setEnabled(true);
}

void TfrmRemEmpe::btCancelarClick()
{
    TdmMain &dm = *dmMain();
    DialogService &dialogos = DialogService::actual();
    btCancelar->setEnabled(false);
    const int numero = NumeroActual();
    // Three gates in order: the refusal, the authorisation and the question. Short-circuiting
    // means the user is not asked to confirm without authorisation, and Cancela runs only when all
    // three are passed.
    if (const auto rechazo = PaseRemate::RevisaCancelacion(dm, numero)) {
        dialogos.mensaje(*rechazo, TipoMensaje::Advertencia);
    } else if (ApoyoExistencia::autorizaCancelacion(dm) &&
               dialogos.confirma(QStringLiteral("¿Está seguro de querer CANCELAR\rel Pase a Remate del Empeño: ") +
                                 QString::number(numero) + QStringLiteral("?"))) {
        TfrmMensaje *progreso = frmMensaje();
        progreso->MuestraMensaje(QStringLiteral("Cancelando el Pase a Remate del Empeño: ") + QString::number(numero) +
                                 QStringLiteral("..."));
        const auto r = PaseRemate::Cancela(dm, numero, [progreso](const QString &paso) { progreso->PonPaso(paso); });
        progreso->close();
        if (r == PaseRemate::Resultado::Hecho)
            dialogos.mensaje(QStringLiteral("El Pase a Remate del Empeño se Canceló correctamente."));
        else
            dialogos.mensaje(PaseRemate::MensajeFalla(), TipoMensaje::Error);
        // The ticket stays selected if it is still listed, now with the status and items read
        // afresh.
        recarga(numero);
    }
    btCancelar->setEnabled(true);
}

void TfrmRemEmpe::btBuscarClick()
{
    const QString texto = edBusca->text().trimmed();
    // An empty box is not treated as an error; the cursor just goes back to it.
    if (texto.isEmpty()) {
        edBusca->setFocus();
        return;
    }
    bool ok = false;
    // The whole text must be a number: "120" is looked up, "120a" is refused.
    const int numero = texto.toInt(&ok);
    if (!ok) {
        DialogService::actual().mensaje(QStringLiteral("Debe escribir un Número para buscar un Empeño."),
                                        TipoMensaje::Advertencia);
        return;
    }
    // Searches the loaded list and not the table, so a ticket in another state or already
    // processed is reported as not found even if it exists.
    const int fila = m_modeloEmpenos->rowForKey({dmMain()->EmpresaActiva, numero});
    if (fila < 0) {
        DialogService::actual().mensaje(
            QStringLiteral("El Empeño No.: ") + texto + QStringLiteral("\rno se encuentra."), TipoMensaje::Advertencia);
        return;
    }
    grdEmpenos->selectRow(fila);
    // Puts the focus on the action that fits the ticket: passing for 5, cancelling for 6. If its
    // state has changed since the list was loaded, or it cannot be read, the focus goes to the
    // grid.
    const auto b = PaseRemate::Lee(*dmMain(), numero);
    if (b && b->status == 5)
        btRemate->setFocus();
    else if (b && b->status == 6)
        btCancelar->setFocus();
    else
        grdEmpenos->setFocus();
}
