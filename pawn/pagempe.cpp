/*
 * Takes payments against a customer's pawn tickets, reprints their receipts and cancels them. A
 * search by customer or by ticket number ends in ponCliente, which filters the ticket grid;
 * recarga then reloads it and muestraBoleta shows the chosen ticket's payments and what it owes at
 * hoy. btNuevoClick opens a pending payment, which lives only in FNuevo and edImporte until
 * btImprimirClick splits it, has it confirmed and applies it through PagoEmpeno. FNuevo decides
 * what the buttons may do: with it set, Print applies the payment; without it, Print reprints the
 * one selected.
 */
#include "pawn/pagempe.h"

#include "pawn/artxempe.h"
#include "pawn/boletaempeno.h"
#include "pawn/impresionempeno.h"
#include "pawn/ventanasempeno.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "customers/fotoscliente.h"
#include "shell/apoyodialogos.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Packed with red in the lowest byte and blue in the highest: 8388608 is 0x800000, so only blue is
// on at half strength (navy), and 65535 is 0x00FFFF, red and green at full (yellow).
constexpr int kBlanco = 16777215, kMarino = 8388608, kAmarillo = 65535;

// The change journal gets the payment as it was written.
void bitacoraPago(TdmMain &dm, int posicion)
{
    // The row is read back from the table by company and position, so this must run after the
    // payment has been applied or cancelled. If no row matches, nothing is journaled.
    db::Dataset p(dm.dbMain(), esquema::tabla(QStringLiteral("tPagEmpe")));
    p.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                db::Filter::eq(QStringLiteral("Posicion"), posicion));
    p.open();
    if (!p.eof())
        dm.GrabaBitacora(p, 0, dm.ClaveEmpActual);
}

} // namespace

// Returns a reference to one shared function object, so assigning to the result installs the
// search for later windows too. It is empty until then, and calling an empty std::function throws,
// so btClientesClick tests it first.
std::function<QString(QWidget *, const QString &)> &TfrmPagEmpe::buscaUsuario()
{
    static std::function<QString(QWidget *, const QString &)> f;
    return f;
}

// Installed the same way as buscaUsuario. While it is empty, btImprimirClick skips the change
// window and the payment goes on without it.
std::function<void(QWidget *, double, const QString &)> &TfrmPagEmpe::darCambio()
{
    static std::function<void(QWidget *, double, const QString &)> f;
    return f;
}

// Builds the controls first, then the datasets and their models, then shows an empty customer. The
// order matters at the end: ponCliente uses both datasets, both models and the labels, so it
// cannot run any earlier.
TfrmPagEmpe::TfrmPagEmpe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPagEmpe"));
    setWindowTitle(QStringLiteral("Pago de Empeños"));
    // Closing the window also deletes it, so it must be created with new, and a pointer kept by
    // the caller is dead after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1200, 680);
    TdmMain &dm = *dmMain();
    auto *principal = new QVBoxLayout(this);

    auto *busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Buscar por Usuario:"), this));
    edBuscaUsuario = new QLineEdit(this);
    edBuscaUsuario->setObjectName(QStringLiteral("edBuscaUsuario"));
    btClientes = apoyo::boton(this, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btClientes"));
    busca->addWidget(edBuscaUsuario, 1);
    busca->addWidget(btClientes);
    busca->addWidget(new QLabel(QStringLiteral("Buscar por No. de Empeño:"), this));
    edBuscaEmpeno = new QLineEdit(this);
    edBuscaEmpeno->setObjectName(QStringLiteral("edBuscaEmpeno"));
    btBuscaEmp = apoyo::boton(this, QStringLiteral("B&uscar Emp."), QStringLiteral("btBuscaEmp"));
    busca->addWidget(edBuscaEmpeno);
    busca->addWidget(btBuscaEmp);
    principal->addLayout(busca);
    lbRelacion = new QLabel(this);
    lbRelacion->setObjectName(QStringLiteral("lbRelacion"));
    principal->addWidget(lbRelacion);

    // The tickets, with the customer's picture, the ticket's status and its figures beside them.
    auto *boletas = new QHBoxLayout;
    grdEmpenos = VentanasEmpeno::Rejilla(this, "grdEmpenos");
    boletas->addWidget(grdEmpenos, 1);
    auto *lado = new QVBoxLayout;
    imgFoto = new QLabel(this);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgFoto->setFixedSize(96, 112);
    imgFoto->setScaledContents(true);
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
    btArticulos = apoyo::boton(this, QStringLiteral("Artículos"), QStringLiteral("btArticulos"));
    lado->addWidget(imgFoto);
    lado->addWidget(lbStatus);
    lado->addWidget(btArticulos);
    lado->addStretch(1);
    boletas->addLayout(lado);
    auto *figuras = new QVBoxLayout;
    lbFiguras = new QLabel(this);
    lbFiguras->setObjectName(QStringLiteral("lbFiguras"));
    lbAvisos = new QLabel(this);
    lbAvisos->setObjectName(QStringLiteral("lbAvisos"));
    figuras->addWidget(lbFiguras);
    figuras->addWidget(lbAvisos);
    figuras->addStretch(1);
    boletas->addLayout(figuras);
    principal->addLayout(boletas, 1);

    principal->addWidget(new QLabel(QStringLiteral("Registro y Relación de Pagos del Empeño"), this));
    grdPagos = VentanasEmpeno::Rejilla(this, "grdPagos");
    principal->addWidget(grdPagos, 1);
    edImporte = new QLineEdit(this);
    edImporte->setObjectName(QStringLiteral("edImporte"));

    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btImprimir = apoyo::boton(this, QStringLiteral("&Imprimir"), QStringLiteral("btImprimir"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    btCambUsuario = apoyo::boton(this, QStringLiteral("&z"), QStringLiteral("btCambUsuario"));
    btCambUsuario->setToolTip(QStringLiteral("Cambiar de Persona"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    auto *pie = new QHBoxLayout;
    pie->addWidget(new QLabel(QStringLiteral("Importe Pago:"), this));
    pie->addWidget(edImporte);
    pie->addLayout(apoyo::filaBotones({btNuevo, btImprimir, btCancelar, btCambUsuario, btCerrar}), 1);
    principal->addLayout(pie);
    for (QWidget *w : std::initializer_list<QWidget *>{btNuevo, btImprimir, btCancelar, edBuscaUsuario, btClientes,
                                                       edBuscaEmpeno, btBuscaEmp, btArticulos, edImporte})
        w->setProperty("tag", 2);
    btCambUsuario->setProperty("tag", -1);
    btCerrar->setProperty("tag", -1);
    // Enter is caught in these three before the dialog sees it. In a QDialog an unhandled Enter
    // presses the default button, which would start some other action instead of the search or the
    // article list.
    for (QWidget *w : std::initializer_list<QWidget *>{edBuscaUsuario, edBuscaEmpeno, grdEmpenos})
        w->installEventFilter(this);

    connect(btClientes, &QPushButton::clicked, this, &TfrmPagEmpe::btClientesClick);
    connect(btBuscaEmp, &QPushButton::clicked, this, &TfrmPagEmpe::btBuscaEmpClick);
    connect(btArticulos, &QPushButton::clicked, this, &TfrmPagEmpe::btArticulosClick);
    connect(grdEmpenos, &QTableView::doubleClicked, this, &TfrmPagEmpe::btArticulosClick);
    connect(btNuevo, &QPushButton::clicked, this, &TfrmPagEmpe::btNuevoClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmPagEmpe::btImprimirClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmPagEmpe::btCancelarClick);
    connect(btCambUsuario, &QPushButton::clicked, this, &TfrmPagEmpe::btCambUsuarioClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);

    m_boletas = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tEmpenos")));
    // Each shown ticket with what it owes today; the grid holds one customer's tickets only.
    m_boletas->addCalcField(db::ColumnDef::of(QStringLiteral("TotIntereses"), db::FieldType::Double));
    m_boletas->addCalcField(db::ColumnDef::of(QStringLiteral("MaxPago"), db::FieldType::Double));
    // Runs for a ticket row as the dataset computes its calculated fields, and reads that ticket
    // again through PagoEmpeno::Lee, so a longer list costs more queries. If the ticket is missing
    // or the calculation throws, c keeps its initial values and those go into both columns.
    m_boletas->events.calcFields = [this](db::Dataset &d) {
        TdmMain &dm = *dmMain();
        InteresEmpeno::Calculo c;
        try {
            if (const auto b = PagoEmpeno::Lee(dm, int(d.integer(QStringLiteral("Numero")))))
                c = PagoEmpeno::Calcula(dm, *b, hoy);
        } catch (const db::DbError &e) {
            // A cell is no place for a message box: the figures stay blank and the log says why.
            dm.GrabaError(e.message(), e.table());
        }
        d.setValue(QStringLiteral("TotIntereses"), c.TotIntereses);
        d.setValue(QStringLiteral("MaxPago"), c.MaxPago);
    };
    m_modeloBoletas = new db::DatasetModel(*m_boletas, this);
    // Fields and headings are two lists matched by position, ten of each; a column added to one
    // needs its heading at the same place in the other.
    m_modeloBoletas->setColumns(
        {QStringLiteral("Numero"), QStringLiteral("Fecha"), QStringLiteral("Importe"), QStringLiteral("SaldoCapital"),
         QStringLiteral("SaldoInteres"), QStringLiteral("PorcComis"), QStringLiteral("DiasPlazo"),
         QStringLiteral("FecVenc"), QStringLiteral("TotIntereses"), QStringLiteral("MaxPago")},
        {QStringLiteral("Número"), QStringLiteral("Fecha"), QStringLiteral("Préstamo"), QStringLiteral("Saldo Capital"),
         QStringLiteral("Saldo Intereses"), QStringLiteral("% Comisión"), QStringLiteral("Plazo"),
         QStringLiteral("Vencimiento"), QStringLiteral("Intereses a Pagar"), QStringLiteral("Pago Máximo")});
    grdEmpenos->setModel(m_modeloBoletas);
    m_pagos = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tPagEmpe")));
    m_pagos->addCalcField(db::ColumnDef::text(QStringLiteral("CanceladoTxt"), 10));
    // Turns the Cancelado flag into a word for the grid; a payment in force shows nothing in that
    // column.
    m_pagos->events.calcFields = [](db::Dataset &d) {
        d.setValue(QStringLiteral("CanceladoTxt"),
                   d.boolean(QStringLiteral("Cancelado")) ? QStringLiteral("CANCELADO") : QString());
    };
    m_modeloPagos = new db::DatasetModel(*m_pagos, this);
    m_modeloPagos->setColumns(
        {QStringLiteral("Posicion"), QStringLiteral("Fecha"), QStringLiteral("Hora"), QStringLiteral("ImportePago"),
         QStringLiteral("BonifPorDesc"), QStringLiteral("AbonoCapital"), QStringLiteral("AbonoInteres"),
         QStringLiteral("CanceladoTxt")},
        {QStringLiteral("Folio"), QStringLiteral("Fecha"), QStringLiteral("Hora"), QStringLiteral("Importe Pago"),
         QStringLiteral("Bonif. x Desc."), QStringLiteral("Parte para Préstamo"),
         QStringLiteral("Parte para Intereses"), QString()});
    grdPagos->setModel(m_modeloPagos);
    // Starts with no customer, which gives both datasets a filter before they are first loaded.
    ponCliente({});
    // Must come after setModel, because the view gets a new selection model with each model it is
    // given; a connection made earlier would listen to the old one.
    connect(grdEmpenos->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!FNuevo)
            muestraBoleta();
    });
    // Done last, when the window holds all its controls and their tag properties are set.
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
}

// Defaulted here, where db::Dataset is a complete type; deleting through m_boletas and m_pagos
// needs that.
TfrmPagEmpe::~TfrmPagEmpe() = default;

void TfrmPagEmpe::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    edBuscaUsuario->setFocus();
}

// Returning true swallows the Enter; other keys and other objects fall through to QDialog.
bool TfrmPagEmpe::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == edBuscaUsuario) {
            // With text, Enter searches. With the box empty it moves on instead: to the ticket
            // number when no tickets are listed, or to the New button when a customer's tickets
            // are already there.
            if (!edBuscaUsuario->text().trimmed().isEmpty())
                btClientesClick();
            else if (m_modeloBoletas->rowCount() == 0)
                edBuscaEmpeno->setFocus();
            else
                btNuevo->setFocus();
            return true;
        }
        if (objeto == edBuscaEmpeno) {
            btBuscaEmpClick();
            return true;
        }
        if (objeto == grdEmpenos) {
            btArticulosClick();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// Makes clave the customer shown and tells whether it was found. When it was not, the name, the
// picture and the ticket list are cleared as well, so a false result does not leave the previous
// customer on screen.
bool TfrmPagEmpe::ponCliente(const QString &clave)
{
    TdmMain &dm = *dmMain();
    // The user is told, not asked: the pending amount was worked out for a ticket of the customer
    // being left, so it is dropped before the list changes.
    if (FNuevo) {
        DialogService::actual().mensaje(QStringLiteral("El Pago Pendiente será eliminado."), TipoMensaje::Advertencia);
        descarta();
    }
    // A read error leaves c empty, so after its message the window goes on exactly as for a
    // customer that does not exist.
    std::optional<VentanasEmpeno::Cliente> c;
    try {
        c = VentanasEmpeno::LeeCliente(dm, clave);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    const bool hay = c.has_value();
    m_cliente = hay ? clave : QString();
    m_nombre = hay ? c->conIdent() : QString();
    lbRelacion->setText(hay ? QStringLiteral("Relación de Empeños de: ") + m_nombre : QString());
    // The customer's picture, or the default one; neither loading only beeps.
    imgFoto->setPixmap(hay ? FotosCliente::Carga(FotosCliente::Imagenes(clave).value(0), FotosCliente::FotoDefecto)
                           : QPixmap());
    // The tickets that still take payments or show them: neither pending, cancelled nor passed
    // to the sale stock, and not processed.
    m_boletas->setFilter(
        db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
        db::Filter::eq(QStringLiteral("ClaveCliente"), hay ? clave : QStringLiteral("-")) &&
        !db::Filter::in(QStringLiteral("Status"),
                        {int(BoletaEmpeno::Pendiente), int(BoletaEmpeno::Cancelado), int(BoletaEmpeno::Rematado)}) &&
        db::Filter::eq(QStringLiteral("Procesado"), false));
    // 0 asks for no ticket in particular, so the first one is selected.
    recarga(0);
    return hay;
}

// Reloads the tickets and puts the selection back on numero. If numero is 0, or that ticket no
// longer passes the filter, the first row is taken; an empty list selects nothing.
void TfrmPagEmpe::recarga(int numero)
{
    VentanasEmpeno::Recarga(*m_boletas, *m_modeloBoletas);
    // The row key is company, then ticket number; numeroActual takes the number from that same
    // second place.
    int fila = numero > 0 ? m_modeloBoletas->rowForKey({dmMain()->EmpresaActiva, numero}) : -1;
    if (fila < 0 && m_modeloBoletas->rowCount() > 0)
        fila = 0;
    if (fila >= 0)
        grdEmpenos->selectRow(fila);
    // Called outright and not left to the selection signal: selecting a row that is already
    // current raises no signal, and the handler does nothing while a payment is pending. Without
    // this call the figures could stay as they were before the reload.
    muestraBoleta();
}

// The ticket under the cursor, or 0 when there is none; callers use 0 as the sign for no ticket.
// The row count is checked too, so an index over an emptied list is not used.
int TfrmPagEmpe::numeroActual() const
{
    const QModelIndex i = grdEmpenos->currentIndex();
    if (!i.isValid() || m_modeloBoletas->rowCount() == 0)
        return 0;
    const QVariantList clave = m_modeloBoletas->keyAt(i.row());
    return clave.size() >= 2 ? clave.at(1).toInt() : 0;
}

// Works as numeroActual does, over the payments grid: the second part of the key is the payment's
// Posicion, and 0 means none is chosen.
int TfrmPagEmpe::pagoActual() const
{
    const QModelIndex i = grdPagos->currentIndex();
    if (!i.isValid() || m_modeloPagos->rowCount() == 0)
        return 0;
    const QVariantList clave = m_modeloPagos->keyAt(i.row());
    return clave.size() >= 2 ? clave.at(1).toInt() : 0;
}

// Loads the payments of the ticket under the cursor, so the ticket grid must already be on the
// right row.
void TfrmPagEmpe::recargaPagos()
{
    TdmMain &dm = *dmMain();
    m_pagos->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                       db::Filter::eq(QStringLiteral("Numero"), numeroActual()));
    VentanasEmpeno::Recarga(*m_pagos, *m_modeloPagos);
    // The last row is selected, so Print and Cancel act on the last payment listed unless the user
    // picks another.
    if (m_modeloPagos->rowCount() > 0)
        grdPagos->selectRow(m_modeloPagos->rowCount() - 1);
}

// The payments are reloaded and the labels cleared before the early returns, so having no ticket,
// a missing one or a failed read does not leave another ticket's figures on screen.
void TfrmPagEmpe::muestraBoleta()
{
    TdmMain &dm = *dmMain();
    recargaPagos();
    lbFiguras->clear();
    lbAvisos->clear();
    lbStatus->clear();
    const int numero = numeroActual();
    if (numero == 0)
        return;
    try {
        const auto b = PagoEmpeno::Lee(dm, numero);
        if (!b)
            return;
        const InteresEmpeno::Calculo c = PagoEmpeno::Calcula(dm, *b, hoy);
        QStringList f;
        if (dm.Pref.PzoPagos > 1)
            f << QStringLiteral("Días Reales Transc.: %1").arg(c.DiasReales);
        f << QStringLiteral("Días Transcurridos para cálculo de Interés Adicional: %1").arg(c.DiasTransc)
          << QStringLiteral("Tasa: %1% %2").arg(b->porcComis).arg(c.MensualTxt)
          << QStringLiteral("Intereses calculados desde el últ. Pago: ") + apoyo::formatoM(c.MasIntereses);
        if (!c.DescPromTxt.isEmpty())
            f << c.DescPromTxt + u' ' + c.ShowDescProm;
        f << QStringLiteral("Intereses adicionales al día de hoy: ") + apoyo::formatoM(c.InteresAlDia)
          << QStringLiteral("Total de Intereses a Pagar: ") + apoyo::formatoM(c.TotIntereses)
          << QStringLiteral("Pago máximo a realizar: ") + apoyo::formatoM(c.MaxPago);
        if (c.MuestraFecIniPz.isValid())
            f << QStringLiteral("Nueva Fecha de Inicio de Plazo: ") +
                     c.MuestraFecIniPz.toString(QStringLiteral("dd/MM/yyyy"));
        lbFiguras->setText(f.join(u'\n'));
        // Joining with a carriage return leaves a stray one when a notice is empty, and trimmed
        // removes it: an empty first notice and "B" give just "B", while "A" and "B" give two
        // lines.
        lbAvisos->setText(
            QStringList({c.InfoComisMinTxt, c.InfoIntMinTxt}).join(u'\r').trimmed().replace(u'\r', u'\n'));
        // Indexed by the status number, so the order must follow the values in BoletaEmpeno.
        // Statuses 0 to 2 show nothing, 3 shows Pagado and 6 Rematado; a number past the end gives
        // an empty text through value().
        static const QStringList textos = {{},
                                           {},
                                           {},
                                           QStringLiteral("Pagado"),
                                           QStringLiteral("Vencido"),
                                           QStringLiteral("Para Remate"),
                                           QStringLiteral("Rematado")};
        lbStatus->setText(textos.value(b->status));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}

void TfrmPagEmpe::btClientesClick()
{
    const QString texto = edBuscaUsuario->text();
    edBuscaUsuario->clear();
    // A search that returns no key stops before ponCliente, so the customer shown and any pending
    // payment stay untouched. A key that cannot be found does reach ponCliente, which clears the
    // window.
    const QString clave = buscaUsuario() ? buscaUsuario()(this, texto) : QString();
    if (clave.isEmpty() || !ponCliente(clave)) {
        QApplication::beep();
        edBuscaUsuario->setFocus();
        return;
    }
    grdEmpenos->setFocus();
}

// Finds whose ticket it is, loads all that customer's listed tickets and then moves to the one
// asked for.
void TfrmPagEmpe::btBuscaEmpClick()
{
    TdmMain &dm = *dmMain();
    const QString escrito = edBuscaEmpeno->text().trimmed();
    bool ok = false;
    // The whole text must be a number that fits an int: "12a", an empty box or too many digits all
    // leave ok false.
    const int numero = escrito.toInt(&ok);
    if (!ok) {
        apoyo::advierte(QStringLiteral("Debe escribir un Número para buscar un Empeño."));
        edBuscaEmpeno->setFocus();
        return;
    }
    QString cliente;
    try {
        // A ticket that is absent, or whose state keeps it out of the list, yields no customer and
        // is reported below as not found.
        cliente = dm.dbMain()
                      .scalar(QStringLiteral("SELECT ClaveCliente FROM tEmpenos WHERE NumEmp = ? AND Numero = ? AND "
                                             "Status NOT IN (?, ?, ?) AND Procesado = ?"),
                              {dm.EmpresaActiva, numero, int(BoletaEmpeno::Pendiente), int(BoletaEmpeno::Cancelado),
                               int(BoletaEmpeno::Rematado), false},
                              QStringLiteral("tEmpenos"))
                      .toString();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    // ponCliente runs only when the query found an owner, so a mistyped number does not discard a
    // pending payment.
    if (cliente.isEmpty() || !ponCliente(cliente)) {
        apoyo::advierte(QStringLiteral("El Empeño No.: ") + escrito + QStringLiteral("\rno se encuentra."));
        edBuscaEmpeno->setFocus();
        return;
    }
    edBuscaEmpeno->clear();
    // ponCliente left the first ticket selected; this second reload moves to the one searched for.
    recarga(numero);
    btNuevo->setFocus();
}

void TfrmPagEmpe::btArticulosClick()
{
    if (const int numero = numeroActual(); numero > 0)
        TfrmArtXEmpe::Muestra(numero, m_nombre, this);
}

// Returns the reason why no payment can be registered at hoy, or nullopt when one can. The tests
// run in order: start of operations, non-working day, last closing; the first that fails gives the
// text.
std::optional<QString> TfrmPagEmpe::revisaFecha() const
{
    TdmMain &dm = *dmMain();
    if (dm.FechaIniOps.isValid() && hoy < dm.FechaIniOps)
        return QStringLiteral("No es posible registrar Pagos con Fecha\ranterior al Día de Inicio de Operaciones (") +
               dm.FechaIniOps.toString(QStringLiteral("dd/MM/yyyy")) +
               QStringLiteral(").\rVerifique la Fecha de la computadora.");
    QDate anterior, siguiente;
    QString descripcion;
    // Also takes the two neighbouring dates as arguments, but only the description is used here,
    // in the message.
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, hoy, siguiente, descripcion))
        return QStringLiteral("No es posible registrar Pagos en un\rdía no laborable (") + descripcion +
               QStringLiteral(").\rVerifique la Fecha de la computadora.");
    // The closing day itself is refused: with the last closing on the 10th, the 10th is rejected
    // and the 11th passes. With no valid closing date the test is skipped.
    if (dm.FechaUltCierre.isValid() && hoy <= dm.FechaUltCierre)
        return QStringLiteral("No es posible registrar Pagos en un día ya cerrado.");
    return std::nullopt;
}

// Opens a pending payment without writing anything to the database. FNuevo is set only after every
// check and the calculation have succeeded, so a refusal or an error leaves the amount box and the
// flag as they were.
void TfrmPagEmpe::btNuevoClick()
{
    TdmMain &dm = *dmMain();
    const int numero = numeroActual();
    if (numero == 0) {
        apoyo::advierte(QStringLiteral("Debe seleccionar un Empeño para registrar Pagos."));
        return;
    }
    if (FNuevo) {
        apoyo::advierte(QStringLiteral("Debe terminar de registrar el Pago actual\rantes de capturar uno Nuevo."));
        return;
    }
    // Read again from the table and not taken from the grid, which may be older than the ticket's
    // present state.
    std::optional<PagoEmpeno::Boleta> b;
    try {
        b = PagoEmpeno::Lee(dm, numero);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    if (!b)
        return;
    // Paid tickets do appear in the list, since its filter does not exclude them, so they have to
    // be refused here. Auctioned ones are filtered out, but the ticket may have changed since the
    // list was loaded.
    if (b->status == BoletaEmpeno::Pagado || b->status == BoletaEmpeno::Rematado) {
        apoyo::advierte(QStringLiteral("No es posible registrar Pagos a un Empeño") +
                        (b->status == BoletaEmpeno::Pagado ? QStringLiteral(" que ya ha sido Pagado.")
                                                           : QStringLiteral(" Rematado.")));
        return;
    }
    // A refused day also closes the window. The zero timer puts the close off until this click has
    // been fully handled and control is back in the event loop.
    if (const auto rechazo = revisaFecha()) {
        apoyo::advierte(*rechazo);
        // The computer's date is wrong: the window has nothing more to do today.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    double maximo = 0;
    try {
        maximo = PagoEmpeno::Calcula(dm, *b, hoy).MaxPago;
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    FNuevo = true;
    // Offers the most that can be paid, with two decimals: 1234.5 becomes 1234.50. It is selected
    // whole so that typing a smaller amount replaces it.
    edImporte->setText(QString::number(maximo, 'f', 2));
    edImporte->setStyleSheet(QStringLiteral("background: white"));
    edImporte->setFocus();
    edImporte->selectAll();
}

// Nothing has been stored for a pending payment, so clearing the flag and the box is all there is
// to undo.
void TfrmPagEmpe::descarta()
{
    FNuevo = false;
    edImporte->clear();
    edImporte->setStyleSheet({});
}

// Does two jobs, told apart by FNuevo: reprints the selected payment, or applies the pending one
// and prints its first receipt. Returns true when it gets as far as the receipt, and false when it
// is refused, declined or fails earlier.
bool TfrmPagEmpe::btImprimirClick()
{
    TdmMain &dm = *dmMain();
    const int numero = numeroActual();
    if (!FNuevo) {
        // A reprint of the payment the grid stands on.
        const int posicion = pagoActual();
        if (posicion == 0)
            return false;
        bool cancelado = false;
        double importe = 0;
        try {
            dm.dbMain().forEach(
                QStringLiteral("SELECT Cancelado, ImportePago FROM tPagEmpe WHERE NumEmp = ? AND Posicion = ?"),
                {dm.EmpresaActiva, posicion},
                [&](const QSqlQuery &q) {
                    cancelado = q.value(0).toLongLong() != 0;
                    // Amounts are read as whole ten-thousandths: 1234500 is 123.45.
                    importe = q.value(1).toLongLong() / 10000.0;
                },
                QStringLiteral("tPagEmpe"));
        } catch (const db::DbError &e) {
            dm.MuestraErrorBD(e, e.table());
            return false;
        }
        if (cancelado) {
            apoyo::advierte(QStringLiteral("No es posible imprimir un Pago cancelado."));
            return false;
        }
        if (!DialogService::actual().confirma(QStringLiteral("El Pago por: ") + apoyo::formatoM(importe) +
                                              QStringLiteral("\rya fué impreso,\r\r¿desea volver a imprimirlo?")))
            return false;
        // Authorisation is asked for only after the user has confirmed the reprint, so declining
        // costs no one a password.
        if (!ImpresionEmpeno::AutorizaReimpresion(dm, preguntas, QStringLiteral("Re-imprimir Operación."),
                                                  QStringLiteral("Solo las Personas con Nivel Responsable o Acceso "
                                                                 "Total\restán autorizadas a Re-Imprimir Recibos.")))
            return false;
        // The final false marks a reprint; the receipt of a newly applied payment passes true.
        ImpresionEmpeno::ImprimeRecibo(dm, posicion, PagoEmpeno::TienePagos(dm, numero, posicion), false);
        return true;
    }

    double importe = 0;
    apoyo::leeNumero(edImporte->text(), importe);
    // Disabled while the ticket is read and the payment split, so a second click cannot start
    // another pass. Each way out of this stretch has to enable it again.
    btImprimir->setEnabled(false);
    std::optional<PagoEmpeno::Boleta> b;
    std::variant<PagoEmpeno::Reparto, QString> reparto;
    bool otros = false;
    try {
        // Read and calculated afresh, not reused from btNuevoClick, because the ticket may have
        // changed while the amount was being typed.
        b = PagoEmpeno::Lee(dm, numero);
        if (!b) {
            btImprimir->setEnabled(true);
            return false;
        }
        // Asked before Aplica writes the new payment, so that payment cannot count itself. The
        // same answer serves the split here and the receipt further down.
        otros = PagoEmpeno::TienePagos(dm, numero);
        reparto = PagoEmpeno::Reparte(*b, PagoEmpeno::Calcula(dm, *b, hoy), otros, dm.Pref, importe, hoy);
    } catch (const db::DbError &e) {
        btImprimir->setEnabled(true);
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    btImprimir->setEnabled(true);
    // Reparte answers with either a split or the text of a refusal. On a refusal FNuevo stays set,
    // so the user can correct the amount and press Print again.
    if (const QString *rechazo = std::get_if<QString>(&reparto)) {
        apoyo::advierte(*rechazo);
        edImporte->setFocus();
        return false;
    }
    const PagoEmpeno::Reparto &r = std::get<PagoEmpeno::Reparto>(reparto);
    // Answering no leaves the payment pending with its amount, and nothing has been written yet.
    if (!frmConfirma()->MuestraAviso(QStringLiteral("Confirmación"), PagoEmpeno::TextoConfirmacion(*b, r),
                                     QStringLiteral("¿ Es correcto ?"), true, true, kBlanco, kMarino, kAmarillo))
        return false;
    btImprimir->setEnabled(false);
    TfrmMensaje *progreso = frmMensaje();
    progreso->PonPaso(QStringLiteral("Generando Movimientos..."));
    PagoEmpeno::Aplicado a;
    // Applies the split just confirmed, against the ticket as it was read before the question. a
    // receives the new payment's position and its cash folios, which are used below only once the
    // result is Hecho.
    const PagoEmpeno::Resultado hecho = PagoEmpeno::Aplica(dm, *b, r, hoy, QTime::currentTime(), a);
    progreso->close();
    btImprimir->setEnabled(true);
    if (hecho != PagoEmpeno::Resultado::Hecho) {
        // Nothing was written: the payment stays pending over the ticket as it is now.
        QApplication::beep();
        apoyo::advierte(BoletaEmpeno::MensajeFalla());
        recarga(numero);
        return false;
    }
    // Ends the pending state as soon as the payment is written, before anything else can go wrong;
    // were FNuevo still set, the next Print would apply the payment a second time.
    descarta();
    // The payment already stands, so a failure to journal it goes to the error log only and does
    // not hold back the receipt.
    try {
        BoletaEmpeno::Bitacora(dm, numero, false);
        bitacoraPago(dm, a.posicion);
    } catch (const db::DbError &e) {
        dm.GrabaError(e.message(), e.table());
    }
    recarga(numero);
    ImpresionEmpeno::ImprimeRecibo(dm, a.posicion, otros, true);
    // Only the lowest bit of the preference counts here: 1 and 3 open the change window, 0 and 2
    // do not.
    if ((dm.Pref.ShowVentanaCambio & 1) && darCambio())
        darCambio()(this, r.importe, dm.DivisaMN);
    // A folio above 0 means that part produced a cash entry. A payment covering both interest and
    // capital has two, hence the plural message.
    const bool ambas = a.folioInteres > 0 && a.folioCapital > 0;
    DialogService::actual().mensaje(ambas ? QStringLiteral("Se generaron correctamente las Entradas en Caja.")
                                          : QStringLiteral("Se generó correctamente la Entrada en Caja."),
                                    TipoMensaje::Informacion);
    btNuevo->setFocus();
    return true;
}

// Checks run from cheapest to most final: no pending payment, whether this one can be cancelled,
// authorisation, then confirmation with the amount. Nothing changes until Cancela.
void TfrmPagEmpe::btCancelarClick()
{
    TdmMain &dm = *dmMain();
    if (FNuevo) {
        apoyo::advierte(QStringLiteral("Debe terminar de registrar el Pago actual\rantes de intentar Cancelarlo."));
        return;
    }
    // Both numbers are taken before any dialog or reload, so the rest of the method keeps to the
    // payment chosen at the click, wherever the grids stand later.
    const int posicion = pagoActual();
    const int numero = numeroActual();
    try {
        // Comes before the authorisation, so no one is asked to approve a cancellation that would
        // be refused anyway.
        if (const auto rechazo = PagoEmpeno::RevisaCancelacion(dm, posicion)) {
            apoyo::advierte(*rechazo);
            return;
        }
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    if (!VentanasEmpeno::AutorizaCancelacion(dm, preguntas))
        return;
    // Read only to name the amount in the question, in the same ten-thousandths as above: 500000
    // is shown as 50.
    double importe = 0;
    try {
        importe = dm.dbMain()
                      .scalar(QStringLiteral("SELECT ImportePago FROM tPagEmpe WHERE NumEmp = ? AND Posicion = ?"),
                              {dm.EmpresaActiva, posicion}, QStringLiteral("tPagEmpe"))
                      .toLongLong() /
                  10000.0;
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    if (!DialogService::actual().confirma(QStringLiteral("¿Está seguro de querer CANCELAR el Pago por: ") +
                                          apoyo::formatoM(importe) + QStringLiteral(" ?")))
        return;
    TfrmMensaje *progreso = frmMensaje();
    progreso->PonPaso(QStringLiteral("Cancelando Movimientos..."));
    const PagoEmpeno::Resultado hecho = PagoEmpeno::Cancela(dm, posicion, hoy);
    progreso->close();
    // On failure the ticket is reloaded, so the screen shows what is really stored and not what it
    // showed before the attempt.
    if (hecho != PagoEmpeno::Resultado::Hecho) {
        apoyo::advierte(BoletaEmpeno::MensajeFalla());
        recarga(numero);
        return;
    }
    // As with a new payment, the cancellation is already done, so a journal error is logged
    // without telling the user that the cancellation failed.
    try {
        BoletaEmpeno::Bitacora(dm, numero, false);
        bitacoraPago(dm, posicion);
    } catch (const db::DbError &e) {
        dm.GrabaError(e.message(), e.table());
    }
    // Recalculates the ticket's figures and reloads its payments, where the cancelled one now
    // carries its mark.
    recarga(numero);
    DialogService::actual().mensaje(
        QStringLiteral("El Pago y la(s) Operación(es) en Caja\rha(n) sido cancelado(s) correctamente."),
        TipoMensaje::Informacion);
}

// Refused while a payment is pending, so that a payment is begun and applied under the same
// person.
void TfrmPagEmpe::btCambUsuarioClick()
{
    if (FNuevo) {
        Peticiones::AvisoControl(QStringLiteral("Debe grabar la Operación actual para poder cambiar de Persona."));
        return;
    }
    Peticiones::CambiaPersona(*dmMain(), preguntas, this);
}
