/*
 * Base window for customer reports: it lets the user choose all customers or one, checks the
 * choice and passes the key to the derived window's imprime(). abreLista fills the grid from the
 * database, and the search button moves the grid's current row, which claveActual turns into a
 * key. An empty key passed to imprime() means all customers, so a missing choice has to be stopped
 * before it. If the list was not opened or failed to open, the model is null and the methods that
 * read it answer with nothing.
 */
#include "customers/reporteclientes.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/db/filter.h"
#include "core/schema/esquema.h"
#include "customers/apoyolistados.h"
#include "customers/buscclte.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kCliente = QStringLiteral("tCliente");
}

// Builds the choice, the grid and the buttons. The list stays empty until abreLista is called,
// which leaves the derived window to say whether it wants companies only.
VentanaReporteClientes::VentanaReporteClientes(QWidget *parent) : QWidget(parent)
{
    resize(640, 440);
    auto *capa = new QVBoxLayout(this);
    rbTodos = new QRadioButton(QStringLiteral("&Todos los Usuarios"), this);
    rbTodos->setObjectName(QStringLiteral("rbTodos"));
    rbUsuario = new QRadioButton(QStringLiteral("&Usuario:"), this);
    rbUsuario->setObjectName(QStringLiteral("rbUsuario"));
    edBuscar = new QLineEdit(this);
    edBuscar->setObjectName(QStringLiteral("edBuscar"));
    apoyo::mayusculas(edBuscar);
    btBuscar = apoyo::boton(this, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBuscar"));
    auto *fila = new QHBoxLayout;
    fila->addWidget(rbUsuario);
    fila->addWidget(edBuscar, 1);
    fila->addWidget(btBuscar);
    capa->addWidget(rbTodos);
    capa->addLayout(fila);
    grid = apoyolistados::rejilla(this);
    grid->horizontalHeader()->setStretchLastSection(true);
    capa->addWidget(grid);
    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    capa->addLayout(apoyo::filaBotones({btImprimir, btCerrar}));

    rbTodos->setChecked(true);
    // The initial check is made before the signal is connected, so the search controls are
    // disabled by this direct call.
    eleccionCambio();
    for (QWidget *w : std::initializer_list<QWidget *>{rbTodos, rbUsuario, edBuscar})
        w->installEventFilter(this);
    // Listening to one radio button is enough: the two exclude each other, so rbUsuario toggles
    // whichever of them is clicked.
    connect(rbUsuario, &QRadioButton::toggled, this, &VentanaReporteClientes::eleccionCambio);
    connect(btBuscar, &QPushButton::clicked, this, &VentanaReporteClientes::btBuscarClick);
    connect(btImprimir, &QPushButton::clicked, this, &VentanaReporteClientes::btImprimirClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);

    // Opened by commands that are not windows of their own, and by the customer file.
    geometria::alMostrarse(this);
    // A replaceable function, so that a caller can supply the key without opening the search
    // window. The default returns `clave` as the search left it, empty if nothing was chosen.
    buscaCliente = [this](const QString &texto, int persona) {
        TfrmBuscClte busca(this);
        busca.setWindowFlag(Qt::Window);
        QString clave, ident, claveId;
        int tipo = -1;
        busca.BuscaUsuarioTipo(clave, ident, claveId, tipo, texto, true, false, false, false, false, 0, persona);
        return clave;
    };
}

// Defined here and not in the header because unique_ptr needs the complete db::Dataset type to
// destroy it, and the header only declares that class.
VentanaReporteClientes::~VentanaReporteClientes() = default;

QString VentanaReporteClientes::textoEmpresa()
{
    return apoyolistados::textoEmpresa(*dmMain());
}

// With 0, "all" is checked first so that btImprimirClick skips the single-customer checks and
// prints with an empty key; the window then closes without being shown from here. Any other value
// opens it for the user to choose.
void VentanaReporteClientes::muestraOImprime(int mostrar)
{
    if (mostrar == 0) {
        rbTodos->setChecked(true);
        btImprimirClick();
        close();
        return;
    }
    apoyo::muestraModal(this);
}

void VentanaReporteClientes::eleccionCambio()
{
    const bool uno = rbUsuario->isChecked();
    edBuscar->setEnabled(uno);
    btBuscar->setEnabled(uno);
}

// Can be called again to change the scope: the earlier model and dataset are dropped first, the
// model before the data it reads.
void VentanaReporteClientes::abreLista(bool soloEmpresas)
{
    // Kept for btBuscarClick, so the search offers the same kind of customers as the list.
    m_soloEmpresas = soloEmpresas;
    TdmMain &dm = *dmMain();
    if (m_modelo) {
        grid->setModel(nullptr);
        delete m_modelo;
        m_modelo = nullptr;
    }
    m_clientes.reset();
    try {
        // The dataset is prepared in a local pointer and handed to m_clientes only once it is
        // open. An exception on the way leaves both members null.
        auto ds = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(db::names::Main, kCliente));
        // The general public's key is left out of the list, so a single-customer report cannot be
        // asked for it by picking a row.
        db::Filter f = db::Field(QStringLiteral("NumEmp")) == dm.EmpresaActiva &&
                       db::Field(QStringLiteral("ClaveCliente")) != QStringLiteral("10000000");
        if (soloEmpresas)
            f &= db::Field(QStringLiteral("PersonaMoral")) == true;
        ds->setFilter(f);
        ds->addCalcField(db::ColumnDef::text(QStringLiteral("Descripcion"), 255));
        // The text of the one visible column, set up before open() so that the rows have it when
        // read. Ident 123, ANA, LOPEZ and an empty second surname give "(123) ANA LOPEZ " with a
        // blank at the end, as the separators are added regardless.
        ds->events.calcFields = [](db::Dataset &t) {
            t.setValue(QStringLiteral("Descripcion"),
                       QStringLiteral("(") + t.text(QStringLiteral("Ident")) + QStringLiteral(") ") +
                           t.text(QStringLiteral("Nombre")) + QStringLiteral(" ") +
                           t.text(QStringLiteral("ApellidoPaterno")) + QStringLiteral(" ") +
                           t.text(QStringLiteral("ApellidoMaterno")));
        };
        ds->open();
        m_clientes = std::move(ds);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kCliente);
        return;
    }
    m_modelo = new db::DatasetModel(*m_clientes, this);
    m_modelo->setColumns({QStringLiteral("Descripcion")}, {QStringLiteral("Usuario")});
    grid->setModel(m_modelo);
    // Every heading shown whole, the list filled after the window took its size.
    grid->resizeColumnsToContents();
    if (m_modelo->rowCount() > 0)
        grid->selectRow(0);
}

int VentanaReporteClientes::filasOfrecidas() const
{
    if (!m_modelo)
        return 0;
    // settle() makes the model read the remaining rows, so the count covers the whole list and not
    // just the part loaded so far.
    m_modelo->settle();
    return m_modelo->rowCount();
}

QString VentanaReporteClientes::claveActual() const
{
    if (!m_modelo || m_modelo->rowCount() == 0)
        return {};
    // With no current cell the first row stands for the choice, so a non-empty list yields a row
    // to read.
    const int fila = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    // The row key is the pair company number and customer key, in the order muestraCliente passes
    // to rowForKey; position 1 is the customer.
    return m_modelo->keyAt(fila).value(1).toString();
}

// Searches within the active company. A key outside the list, such as a person when only companies
// were loaded, gives false and leaves the current row alone.
bool VentanaReporteClientes::muestraCliente(const QString &clave)
{
    if (!m_modelo)
        return false;
    const int fila = m_modelo->rowForKey({dmMain()->EmpresaActiva, clave});
    if (fila < 0)
        return false;
    grid->selectRow(fila);
    // claveActual reads the current index, so this is what decides which customer gets printed.
    grid->setCurrentIndex(m_modelo->index(fila, 0));
    return true;
}

void VentanaReporteClientes::btBuscarClick()
{
    if (!buscaCliente)
        return;
    // Sends 2 when the list holds companies only and 0 otherwise, so that the search does not
    // offer customers the grid lacks.
    const QString clave = buscaCliente(edBuscar->text().trimmed(), m_soloEmpresas ? 2 : 0);
    if (clave.isEmpty())
        return;
    if (muestraCliente(clave))
        btImprimir->setFocus();
}

// For all customers `clave` stays empty and goes straight to imprime().
void VentanaReporteClientes::btImprimirClick()
{
    QString clave;
    if (rbUsuario->isChecked()) {
        clave = claveActual();
        if (clave == u"10000000") {
            apoyo::advierte(rechazoPublico());
            return;
        }
        // This check keeps an empty list from turning into a report of all customers, since
        // imprime() would read the empty key that way.
        if (clave.isEmpty()) {
            apoyo::advierte(QStringLiteral("Deberá seleccionar un Usuario para poder generar un reporte"));
            return;
        }
    }
    imprime(clave);
}

// Makes Enter act like Tab, and Shift+Enter like Shift+Tab, in the radio buttons and the search
// box. Returning true keeps the key from being handled a second time.
bool VentanaReporteClientes::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        const bool atras = static_cast<QKeyEvent *>(evento)->modifiers() & Qt::ShiftModifier;
        // Going forward from "all customers" skips the search controls, which are disabled for
        // that choice, and lands on the print button.
        if (objeto == rbTodos && !atras)
            btImprimir->setFocus();
        else
            focusNextPrevChild(!atras);
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}
