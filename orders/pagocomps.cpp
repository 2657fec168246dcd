/*
 * Lets the user pick services of one company and settle them in a single payment. Two grids show
 * the same query under different filters: the services still pending, and those in the selection
 * that Liquidaciones keeps. The four selection buttons change that selection through Liquidaciones
 * and then call FiltraServicios, which rereads both lists and the total. btPagarClick reads the
 * selection, asks for a date and a confirmation, and passes the numbers to Liquidaciones::Paga.
 * Both datasets and models must exist before FiltraServicios runs, so the constructor opens them
 * first.
 */
#include "orders/pagocomps.h"

#include "cash/listaoperaciones.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "orders/liquidaciones.h"
#include "orders/listasenvios.h"
#include "orders/servicios.h"
#include "shell/apoyodialogos.h"
#include "shell/capfecha.h"
#include "shell/geometria.h"
#include "shell/mensaje.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

// Returns a reference to one function shared by the whole program, so assigning to the result
// replaces the date dialog for later payments. The initial one shows TfrmCapFecha; its bool result
// says whether a date was chosen, and the date travels in and out through the reference.
std::function<bool(QWidget *, QDate &)> &TfrmPagoComps::pideFecha()
{
    static std::function<bool(QWidget *, QDate &)> f = [](QWidget *duenio, QDate &fecha) {
        TfrmCapFecha captura(duenio);
        return captura.PideFecha(fecha, false, QStringLiteral("Fecha de Liquidación."),
                                 QStringLiteral("Fecha de Pago:"));
    };
    return f;
}

TfrmPagoComps::TfrmPagoComps(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPagoComps"));
    setWindowTitle(QStringLiteral("Selección de Servicios para Liquidación"));
    // Closing the window also deletes it, so it has to be created with new and no pointer to it
    // may be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    cbCompany = new QComboBox(this);
    cbCompany->setObjectName(QStringLiteral("cbCompany"));
    arriba->addWidget(new QLabel(QStringLiteral("Compañía:"), this));
    arriba->addWidget(cbCompany, 1);
    principal->addLayout(arriba);

    gridPendientes = new QTableView(this);
    gridPendientes->setObjectName(QStringLiteral("gridPendientes"));
    gridSeleccion = new QTableView(this);
    gridSeleccion->setObjectName(QStringLiteral("gridSeleccion"));
    for (QTableView *g : {gridPendientes, gridSeleccion}) {
        ListaOperaciones::PreparaRejilla(g);
        // The window watches both grids so that eventFilter can turn Enter into adding or removing
        // the current service.
        g->installEventFilter(this);
    }
    principal->addWidget(gridPendientes, 1);
    principal->addLayout(apoyo::barraNavegacion(this, gridPendientes, false));
    btAdd = apoyo::boton(this, QStringLiteral("&Agregar"), QStringLiteral("btAdd"));
    btAll = apoyo::boton(this, QStringLiteral("Agr. &Todos"), QStringLiteral("btAll"));
    btQuitar = apoyo::boton(this, QStringLiteral("&Quitar"), QStringLiteral("btQuitar"));
    btQuitAll = apoyo::boton(this, QStringLiteral("Quit. T&odos"), QStringLiteral("btQuitAll"));
    principal->addLayout(apoyo::filaBotones({btAdd, btAll, btQuitar, btQuitAll}));
    principal->addWidget(gridSeleccion, 1);
    auto *total = new QHBoxLayout;
    lbTotal = new QLabel(this);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    total->addStretch(1);
    total->addWidget(new QLabel(QStringLiteral("Total a pagar:"), this));
    total->addWidget(lbTotal);
    principal->addLayout(total);
    btPagar = apoyo::boton(this, QStringLiteral("&Pagar"), QStringLiteral("btPagar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btPagar, btCerrar}));
    for (QWidget *w : std::initializer_list<QWidget *>{btAdd, btAll, btQuitar, btQuitAll, btPagar})
        w->setProperty("tag", 2);
    cbCompany->setProperty("tag", -1);
    btCerrar->setProperty("tag", -1);

    // The activated signal comes from the user's choice only, not from setCurrentIndex, so the
    // constructor has to call FiltraServicios itself for the first company.
    connect(cbCompany, &QComboBox::activated, this, &TfrmPagoComps::FiltraServicios);
    connect(btAdd, &QPushButton::clicked, this, &TfrmPagoComps::btAddClick);
    connect(btAll, &QPushButton::clicked, this, &TfrmPagoComps::btAllClick);
    connect(btQuitar, &QPushButton::clicked, this, &TfrmPagoComps::btQuitarClick);
    connect(btQuitAll, &QPushButton::clicked, this, &TfrmPagoComps::btQuitAllClick);
    connect(btPagar, &QPushButton::clicked, this, &TfrmPagoComps::btPagarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    // A double click reaches the grid even when the button is disabled, so the button's state is
    // checked here to hold the same restriction for both ways of adding.
    connect(gridPendientes, &QTableView::doubleClicked, this, [this] {
        if (btAdd->isEnabled())
            btAddClick();
    });
    connect(gridSeleccion, &QTableView::doubleClicked, this, [this] {
        if (btQuitar->isEnabled())
            btQuitarClick();
    });

    TdmMain &dm = *dmMain();
    ListasEnvios::LlenaCompaniasServicios(cbCompany);
    m_pendientes = abre(m_modeloPendientes, gridPendientes);
    m_seleccion = abre(m_modeloSeleccion, gridSeleccion);
    if (cbCompany->count() > 0)
        cbCompany->setCurrentIndex(0);
    FiltraServicios();
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
    adjustSize();
}

TfrmPagoComps::~TfrmPagoComps() = default;

// Builds one of the two lists: the dataset goes to the caller, which owns it, while the model
// comes back through the reference and is a child of the window. The model reads from the dataset,
// so the result must be stored and not discarded.
std::unique_ptr<db::Dataset> TfrmPagoComps::abre(db::DatasetModel *&modelo, QTableView *grid)
{
    // Both lists are services with their customer's name and their concept's text.
    db::QueryDef q;
    q.sql = QStringLiteral(
        "SELECT s.NumEmp, s.Numero, s.NumeroCompany, s.Fecha, s.Cantidad, s.Cancelado, s.Pagado, s.Procesado, "
        "c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, k.Concepto FROM tServicios s LEFT JOIN tCliente c ON "
        "c.NumEmp = s.NumEmp AND c.ClaveCliente = s.ClaveCliente LEFT JOIN tConcep k ON k.ClaveConcepto = "
        "s.ClaveConcepto");
    // The order matters: numeroEn takes the service number from the second position of this key.
    q.keyColumns = {QStringLiteral("NumEmp"), QStringLiteral("Numero")};
    q.columnTypes = {db::ColumnDef::of(QStringLiteral("NumEmp"), db::FieldType::Integer),
                     db::ColumnDef::of(QStringLiteral("Numero"), db::FieldType::Integer),
                     db::ColumnDef::of(QStringLiteral("NumeroCompany"), db::FieldType::Integer),
                     db::ColumnDef::of(QStringLiteral("Fecha"), db::FieldType::Date),
                     db::ColumnDef::of(QStringLiteral("Cantidad"), db::FieldType::Double),
                     db::ColumnDef::of(QStringLiteral("Cancelado"), db::FieldType::Boolean),
                     db::ColumnDef::of(QStringLiteral("Pagado"), db::FieldType::Boolean),
                     db::ColumnDef::of(QStringLiteral("Procesado"), db::FieldType::Boolean)};
    q.tableForErrors = QStringLiteral("tServicios");
    auto ds = std::make_unique<db::Dataset>(dmMain()->dbMain(), q);
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("Usuario"), 222));
    // Joins the customer's name parts with single spaces. Blank parts are skipped, so a missing
    // second surname leaves no trailing space, and a service whose customer is not found by the
    // LEFT JOIN gets an empty name.
    ds->events.calcFields = [](db::Dataset &d) {
        QStringList partes;
        for (const char *c : {"Nombre", "ApellidoPaterno", "ApellidoMaterno"})
            if (const QString p = d.text(QString::fromLatin1(c)).trimmed(); !p.isEmpty())
                partes << p;
        d.setValue(QStringLiteral("Usuario"), partes.join(u' '));
    };
    // A query's fields are known once it is open: opened on no row until a company is chosen.
    ds->setFilter(db::Filter::in(QStringLiteral("Numero"), {}));
    // A failure is shown but does not stop the construction: the model is still created on the
    // dataset, so the rest of the window can rely on a non-null model.
    try {
        ds->open();
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    modelo = new db::DatasetModel(*ds, this);
    modelo->setColumns({QStringLiteral("Numero"), QStringLiteral("Fecha"), QStringLiteral("Usuario"),
                        QStringLiteral("Cantidad"), QStringLiteral("Concepto")},
                       {QStringLiteral("Número"), QStringLiteral("Fecha"), QStringLiteral("Usuario"),
                        QStringLiteral("Cantidad"), QStringLiteral("Concepto")});
    grid->setModel(modelo);
    // Index 3 is Cantidad in the column list given to the model; it must follow any change of that
    // list.
    apoyo::columnaNumerica(grid, 3);
    grid->horizontalHeader()->setStretchLastSection(true);
    return ds;
}

void TfrmPagoComps::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // On an available height of 599 the window is maximized, on 600 it keeps its size. A window
    // already maximized is left alone.
    if (geometria::area().height() < 600 && !isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
    cbCompany->setFocus();
}

// Gives the number stored with the chosen company, or -1 when the list has no current entry, so
// callers always get an int to filter by.
int TfrmPagoComps::compania() const
{
    return cbCompany->currentIndex() < 0 ? -1 : cbCompany->currentData().toInt();
}

// Gives the service number of the grid's current row, or -1 when there is no current row or the
// key has fewer than its two parts.
int TfrmPagoComps::numeroEn(const QTableView *grid, const db::DatasetModel *modelo)
{
    if (!grid->currentIndex().isValid())
        return -1;
    const QVariantList clave = modelo->keyAt(grid->currentIndex().row());
    return clave.size() < 2 ? -1 : clave.at(1).toInt();
}

// Rereads both lists and the total for the chosen company. Each dataset is closed, given its
// filter, opened and only then shown through its model's reload. The selection's numbers are read
// first, since they form the filter of the second list.
void TfrmPagoComps::FiltraServicios()
{
    TdmMain &dm = *dmMain();
    try {
        QVariantList numeros;
        for (const int n : Liquidaciones::Seleccion(dm, compania()))
            numeros << n;
        m_pendientes->close();
        m_pendientes->setFilter(Liquidaciones::Pendientes(dm, compania()));
        m_pendientes->open();
        m_modeloPendientes->reload();
        // The selection as it stands: a service cancelled or settled elsewhere still shows, and
        // the payment names it.
        m_seleccion->close();
        m_seleccion->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                               db::Filter::eq(QStringLiteral("NumeroCompany"), compania()) &&
                               db::Filter::in(QStringLiteral("Numero"), numeros));
        m_seleccion->open();
        m_modeloSeleccion->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // Puts each filled grid on its first row, since the reload leaves the buttons and Enter in
    // need of a current row to act on.
    for (QTableView *g : {gridPendientes, gridSeleccion})
        if (g->model()->rowCount() > 0)
            g->selectRow(0);
    CalculaTotal();
}

// The total is asked of Liquidaciones and not summed from the rows of the grid, so it does not
// depend on what the grid shows.
void TfrmPagoComps::CalculaTotal()
{
    try {
        m_total = Liquidaciones::Total(*dmMain(), compania());
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    lbTotal->setText(apoyo::formatoM(m_total));
}

void TfrmPagoComps::btAddClick()
{
    // With nothing pending there is no row to add; the focus goes to the company list, where
    // another choice may bring services.
    if (m_modeloPendientes->rowCount() == 0) {
        apoyo::advierte(QStringLiteral("No existen Servicios para seleccionar."));
        cbCompany->setFocus();
        return;
    }
    try {
        Liquidaciones::Agrega(*dmMain(), compania(), numeroEn(gridPendientes, m_modeloPendientes));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    // Runs after a failure too, so the lists show what is really stored and not what the click
    // intended.
    FiltraServicios();
}

void TfrmPagoComps::btAllClick()
{
    if (m_modeloPendientes->rowCount() == 0) {
        apoyo::advierte(QStringLiteral("No existen Servicios para agregar."));
        cbCompany->setFocus();
        return;
    }
    try {
        // Works by company and not by the rows on screen, so it needs no current row, unlike
        // btAddClick.
        Liquidaciones::AgregaTodos(*dmMain(), compania());
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    FiltraServicios();
}

void TfrmPagoComps::btQuitarClick()
{
    // With no current row the click does nothing and shows no warning.
    const int numero = numeroEn(gridSeleccion, m_modeloSeleccion);
    if (numero < 0)
        return;
    try {
        Liquidaciones::Quita(*dmMain(), compania(), numero);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    FiltraServicios();
}

void TfrmPagoComps::btQuitAllClick()
{
    try {
        Liquidaciones::QuitaTodos(*dmMain(), compania());
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    FiltraServicios();
}

// Settles the selection and returns true only when Paga succeeded; an empty selection, a cancelled
// date, a refused confirmation and a rejected payment all return false. The local compania holds
// the company's name and hides the method of that name, hence the this-> in the calls.
bool TfrmPagoComps::btPagarClick()
{
    TdmMain &dm = *dmMain();
    QList<int> numeros;
    QString compania;
    try {
        numeros = Liquidaciones::Seleccion(dm, this->compania());
        compania = Servicios::NombreCompania(dm, this->compania());
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    if (numeros.isEmpty()) {
        apoyo::advierte(QStringLiteral("No se agregaron Servicios para liquidar."));
        (m_modeloPendientes->rowCount() == 0 ? static_cast<QWidget *>(cbCompany) : btAll)->setFocus();
        return false;
    }
    // The button stays disabled while the dialogs are open, so a second payment cannot start from
    // it. The guard restores the earlier state at each return, and restores that state instead of
    // plain true so a button that was disabled stays so.
    const bool habilitado = btPagar->isEnabled();
    btPagar->setEnabled(false);
    const auto fin = qScopeGuard([&] { btPagar->setEnabled(habilitado); });
    QDate fecha = QDate::currentDate();
    if (!pideFecha() || !pideFecha()(this, fecha))
        return false;
    // Reread after the date dialog, just before the amount is put in the confirmation.
    CalculaTotal();
    if (!DialogService::actual().confirma(QStringLiteral("Se generará el Pago por: ") + apoyo::formatoM(m_total) +
                                          QStringLiteral("\r") + QStringLiteral("a la Compañía: ") + compania +
                                          QStringLiteral("\r\r") + QStringLiteral("¿Es correcto?")))
        return false;
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Generando Movimientos..."));
    // Pays the numbers read at the start of the method, not a fresh reading of the selection.
    const Liquidaciones::Pago pago = Liquidaciones::Paga(dm, this->compania(), numeros, fecha, QTime::currentTime());
    progreso->close();
    // Refreshes before the result is looked at, so a rejected payment also leaves the lists up to
    // date behind the warning.
    FiltraServicios();
    if (!pago) {
        apoyo::advierte(pago.rechazo);
        return false;
    }
    DialogService::actual().mensaje(QStringLiteral("Se generó correctamente la Salida de Caja en ") + dm.DivisaMN +
                                        QStringLiteral("\r") + QStringLiteral("por concepto de: ") + pago.concepto +
                                        QStringLiteral("\r") + QStringLiteral("como pago a la Compañía: ") + compania,
                                    TipoMensaje::Informacion);
    btCerrar->setFocus();
    return true;
}

// Enter on a grid acts like its button, and returning true keeps the key from going any further.
// When the button is disabled, or for any other key or object, the event goes on to QDialog.
bool TfrmPagoComps::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == gridPendientes && btAdd->isEnabled()) {
            btAddClick();
            return true;
        }
        if (objeto == gridSeleccion && btQuitar->isEnabled()) {
            btQuitarClick();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
