/*
 * Searches pay orders by a text and gives back the bank and code of the one chosen. BuscaOrden
 * opens the dialog modally; EjecutaBusqueda runs the search through BusquedaOrdenes and then reads
 * the results table tOrdFound again into the grid. btSeleccionarClick stores the key of the chosen
 * row in m_banco and m_codigo before it accepts the dialog, and BuscaOrden returns them from
 * there.
 */
#include "orders/buscord.h"

#include "cash/listaoperaciones.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "orders/listasenvios.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds a lookup column of the results grid: propios are the fields of the result row, claves the
// ones they match in tabla, and campo the value shown.
db::LookupField busca(const QString &nombre, const QStringList &propios, const QString &tabla,
                      const QStringList &claves, const QString &campo)
{
    // The results are on this computer; what they point at is in the main database.
    return ListasEnvios::Columna(nombre, propios, tabla, claves, campo, dmMain()->dbMain());
}

} // namespace

TfrmBuscOrd::TfrmBuscOrd(const BusquedaOrdenes::Filtro &filtro, QWidget *parent) : QDialog(parent), m_filtro(filtro)
{
    setObjectName(QStringLiteral("frmBuscOrd"));
    setWindowTitle(QStringLiteral("Búsqueda de Ordenes de Pago de Envío de Dinero"));
    TdmMain &dm = *dmMain();
    auto *principal = new QVBoxLayout(this);
    auto *fila = new QHBoxLayout;
    edBusca = new QLineEdit(this);
    edBusca->setObjectName(QStringLiteral("edBusca"));
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar Ordenes"), QStringLiteral("btBuscar"));
    fila->addWidget(new QLabel(QStringLiteral("Buscar:"), this));
    fila->addWidget(edBusca, 1);
    fila->addWidget(btBuscar);
    principal->addLayout(fila);
    grid = new QTableView(this);
    ListaOperaciones::PreparaRejilla(grid);
    principal->addWidget(grid, 1);
    btSeleccionar = apoyo::boton(this, QStringLiteral("&Seleccionar"), QStringLiteral("btSeleccionar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btSeleccionar, btCerrar}));

    m_encontradas = std::make_unique<db::Dataset>(dm.dbLocal(), esquema::tabla(QStringLiteral("tOrdFound")));
    // A client is identified by company and key together, and both fields have the same names in
    // the results and in tCliente, so this one list serves as both sides of the lookup.
    const QStringList cliente{QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente")};
    for (const QString &campo : {QStringLiteral("Nombre"), QStringLiteral("ApellidoPaterno"),
                                 QStringLiteral("ApellidoMaterno"), QStringLiteral("Ident")})
        m_encontradas->addLookupField(busca(campo, cliente, QStringLiteral("tCliente"), cliente, campo));
    m_encontradas->addLookupField(busca(QStringLiteral("CiudadOrigen"), {QStringLiteral("CdOrigen")},
                                        QStringLiteral("tCiudad"), {QStringLiteral("ClaveCiudad")},
                                        QStringLiteral("Ciudad")));
    m_encontradas->addLookupField(busca(QStringLiteral("Divisa"), {QStringLiteral("NumeroDivisa")},
                                        QStringLiteral("tDivisas"), {QStringLiteral("NumeroDivisa")},
                                        QStringLiteral("Divisa")));
    m_encontradas->addCalcField(db::ColumnDef::of(QStringLiteral("Status"), db::FieldType::Text));
    // Status is not read as a field of its own: it is worked out from the four flags of the row.
    m_encontradas->events.calcFields = [](db::Dataset &d) {
        d.setValue(QStringLiteral("Status"),
                   BusquedaOrdenes::Estado(d.boolean(QStringLiteral("Cancelado")), d.boolean(QStringLiteral("Impreso")),
                                           d.boolean(QStringLiteral("Pagado")),
                                           d.boolean(QStringLiteral("Bloqueada"))));
    };
    modelo = new db::DatasetModel(*m_encontradas, this);
    modelo->setColumns({QStringLiteral("Codigo"), QStringLiteral("Fecha"), QStringLiteral("Nombre"),
                        QStringLiteral("ApellidoPaterno"), QStringLiteral("ApellidoMaterno"), QStringLiteral("Ident"),
                        QStringLiteral("Status"), QStringLiteral("Remitente"), QStringLiteral("CiudadOrigen"),
                        QStringLiteral("Cantidad"), QStringLiteral("Divisa")},
                       {QStringLiteral("No. o Código"), QStringLiteral("Fecha"), QStringLiteral("Beneficiario"),
                        QStringLiteral("Ap. Paterno"), QStringLiteral("Ap. Materno"), QStringLiteral("Ident."),
                        QStringLiteral("Status"), QStringLiteral("Remitente"), QStringLiteral("Cd. Origen"),
                        QStringLiteral("Cantidad"), QStringLiteral("Divisa")});
    try {
        m_encontradas->open();
        modelo->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    grid->setModel(modelo);
    // Position 9, counted from 0 in the list given to setColumns, is Cantidad. A column inserted
    // before it shifts this number.
    apoyo::columnaNumerica(grid, 9);
    grid->horizontalHeader()->setStretchLastSection(true);

    connect(btBuscar, &QPushButton::clicked, this, &TfrmBuscOrd::EjecutaBusqueda);
    connect(btSeleccionar, &QPushButton::clicked, this, &TfrmBuscOrd::btSeleccionarClick);
    connect(grid, &QTableView::doubleClicked, this, &TfrmBuscOrd::btSeleccionarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::reject);
    edBusca->installEventFilter(this);
    grid->installEventFilter(this);
    resize(900, 450);
}

TfrmBuscOrd::~TfrmBuscOrd() = default;

// exec blocks until the dialog is closed, so the dialog can live on the stack and its members can
// still be read afterwards. The text is set before exec because showEvent decides by it whether to
// search at once.
QPair<int, QString> TfrmBuscOrd::BuscaOrden(const QString &texto, const BusquedaOrdenes::Filtro &filtro, QWidget *padre)
{
    TfrmBuscOrd w(filtro, padre);
    w.setWindowFlag(Qt::Window);
    w.edBusca->setText(texto);
    w.exec();
    return {w.m_banco, w.m_codigo};
}

void TfrmBuscOrd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for example after being hidden. The flag keeps the
    // search from starting again and the focus from jumping back.
    if (m_mostrada)
        return;
    m_mostrada = true;
    // The search runs once the window is on screen.
    if (edBusca->text().trimmed().isEmpty())
        edBusca->setFocus();
    else
        QTimer::singleShot(0, this, &TfrmBuscOrd::EjecutaBusqueda);
}

bool TfrmBuscOrd::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter searches from the text field and selects from the grid. With an empty text it does
    // nothing, but it is still consumed, so that QDialog does not take it as a click on its
    // default button.
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == edBusca) {
            if (!edBusca->text().trimmed().isEmpty()) {
                EjecutaBusqueda();
                grid->setFocus();
            }
            return true;
        }
        if (objeto == grid) {
            btSeleccionarClick();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmBuscOrd::EjecutaBusqueda()
{
    TdmMain &dm = *dmMain();
    // Emptied first, so a search that fails or is refused does not leave the fields of the
    // previous one behind.
    m_campos.clear();
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Buscando Ordenes..."));
    // The message window follows the search without holding it back.
    QElapsedTimer reloj;
    reloj.start();
    std::optional<QList<BusquedaOrdenes::Campo>> campos;
    try {
        campos = BusquedaOrdenes::Busca(dm, edBusca->text(), m_filtro, [&](BusquedaOrdenes::Campo c) {
            // Notices less than 100 ms after the last one shown are dropped. With calls at 40, 90
            // and 130 ms only the third changes the text, and the next change can come from 230 ms
            // on.
            if (reloj.elapsed() < 100)
                return;
            reloj.restart();
            progreso->PonMensaje(BusquedaOrdenes::Aviso(c));
        });
    } catch (const db::DbError &e) {
        progreso->close();
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    progreso->close();
    // No value means the search could not be used because another person holds it, and the dialog
    // closes. This differs from a search that finds nothing, which leaves the dialog open with an
    // empty grid.
    if (!campos) {
        apoyo::advierte(QStringLiteral("Otra Persona no permite utilizar\resta opción por el momento.\r\rDeberá "
                                       "intentarlo mas tarde."));
        reject();
        return;
    }
    m_campos = *campos;
    // The dataset has been open since the constructor, so it must read the table again before the
    // model is reloaded; reloading the model alone would show the earlier rows.
    m_encontradas->refresh();
    modelo->reload();
    if (modelo->rowCount() > 0)
        grid->selectRow(0);
}

void TfrmBuscOrd::btSeleccionarClick()
{
    if (modelo->rowCount() == 0) {
        apoyo::advierte(
            QStringLiteral("No ha seleccionado ninguna Orden\rdeberá realizar otra búsqueda con otro criterio."));
        edBusca->setFocus();
        return;
    }
    // With rows but no current one, the first row is taken.
    const int fila = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    const QVariantList clave = modelo->keyAt(fila);
    // Element 1 of the key is the bank and element 2 the code, so a shorter key cannot name an
    // order and the dialog stays open.
    if (clave.size() < 3)
        return;
    m_banco = clave.at(1).toInt();
    m_codigo = clave.at(2).toString();
    // Comes after both members are set, since accept ends the exec in BuscaOrden, which then reads
    // them.
    accept();
}
