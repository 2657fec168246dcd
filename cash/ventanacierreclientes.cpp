/*
 * Builds the window of a monthly close: a label with the last closed month, a grid of rows and one
 * process button. Both constructors make the controls first and then give a Lista to ponLista,
 * which takes over its dataset and calls Muestra. Muestra writes the label before it opens or
 * refreshes the rows, because a calculated column may read the label. ejecuta and termina are for
 * derived windows, which can run their process with the first and, when it gives true, finish with
 * the second.
 */
#include "cash/ventanacierreclientes.h"

#include "cash/cierreclientes.h"
#include "cash/cuentasclientes.h"
#include "common/dialogservice.h"
#include "common/inifile.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

VentanaCierreClientes::VentanaCierreClientes(const QString &nombre, const QString &titulo, const QString &boton,
                                             bool porCliente, QWidget *parent)
    : QDialog(parent), m_ultimo(&Preferencias::FecUltCierreCltes)
{
    creaControles(nombre, titulo, boton);
    grid->setObjectName(QStringLiteral("grdClientes"));
    TdmMain &dm = *dmMain();
    Lista l;
    l.datos = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tCliente")));
    // The active company is read here once: the filter keeps it for the life of the window.
    l.datos->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                       db::Filter::ne(QStringLiteral("ClaveCliente"), CuentasClientes::kPublicoGeneral) &&
                       db::Filter::eq(QStringLiteral("IncEnEdoCta"), true));
    l.datos->addCalcField(db::ColumnDef::text(QStringLiteral("NombreCompleto"), 230));
    l.datos->addCalcField(db::ColumnDef::text(QStringLiteral("MesTxt"), 30));
    l.datos->events.calcFields = [this, &dm, porCliente](db::Dataset &d) {
        // Empty surnames leave double blanks, which simplified() folds: "A", "" and "B" join as "A
        // B" and become "A B". The cut to 230 keeps to the column's size.
        d.setValue(QStringLiteral("NombreCompleto"),
                   (d.text(QStringLiteral("Nombre")) + u' ' + d.text(QStringLiteral("ApellidoPaterno")) + u' ' +
                    d.text(QStringLiteral("ApellidoMaterno")))
                       .simplified()
                       .left(230));
        d.setValue(QStringLiteral("MesTxt"),
                   porCliente ? CierreClientes::TextoMes(dm, int(d.integer(QStringLiteral("MesUltCierre"))),
                                                         int(d.integer(QStringLiteral("YearUltCierre"))))
                              : MesUltCierre().left(30));
    };
    l.campos = QStringList{QStringLiteral("Ident"), QStringLiteral("NombreCompleto"), QStringLiteral("MesTxt")};
    l.titulos = QStringList{QStringLiteral("Ident."), QStringLiteral("Nombre"), QStringLiteral("Mes Ult. Cierre")};
    ponLista(std::move(l));
}

VentanaCierreClientes::VentanaCierreClientes(const QString &nombre, const QString &titulo, const QString &boton,
                                             QDate Preferencias::*ultimo,
                                             const std::function<Lista(VentanaCierreClientes &)> &lista,
                                             QWidget *parent)
    : QDialog(parent), m_ultimo(ultimo)
{
    creaControles(nombre, titulo, boton);
    // The label is still empty when `lista` runs and gets its text in ponLista, so a row that
    // shows the month must read MesUltCierre() from calcFields, not while the list is made. The
    // members of a derived window do not exist yet either.
    ponLista(lista(*this));
}

void VentanaCierreClientes::creaControles(const QString &nombre, const QString &titulo, const QString &boton)
{
    setObjectName(nombre);
    setWindowTitle(titulo);
    // Closing deletes the window, so it must be created with new and not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 460);
    auto *principal = new QVBoxLayout(this);
    auto *mes = new QHBoxLayout;
    lbMesUltCierre = new QLabel(this);
    lbMesUltCierre->setObjectName(QStringLiteral("lbMesUltCierre"));
    mes->addWidget(new QLabel(QStringLiteral("Mes Ult. Cierre:"), this));
    mes->addWidget(lbMesUltCierre, 1);
    principal->addLayout(mes);
    grid = new QTableView(this);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    principal->addWidget(grid, 1);
    btProceso = apoyo::boton(this, boton, QStringLiteral("btProceso"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btProceso, btCerrar}));
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
}

void VentanaCierreClientes::ponLista(Lista lista)
{
    // The dataset is stored first because the model is built on it and Muestra opens it through
    // m_clientes.
    m_clientes = std::move(lista.datos);
    m_campos = lista.campos;
    m_titulos = lista.titulos;
    m_modelo = new db::DatasetModel(*m_clientes, this);
    grid->setModel(m_modelo);
    grid->horizontalHeader()->setStretchLastSection(true);
    Muestra();
}

// Defined here, where db::Dataset is complete, as the unique_ptr needs in order to delete it.
VentanaCierreClientes::~VentanaCierreClientes() = default;

QString VentanaCierreClientes::MesUltCierre() const
{
    return lbMesUltCierre->text();
}

void VentanaCierreClientes::Muestra()
{
    TdmMain &dm = *dmMain();
    // m_ultimo picks which date of the settings this window shows, so one method serves each kind
    // of close.
    const QDate ultimo = dm.Pref.*m_ultimo;
    lbMesUltCierre->setText(ultimo.isValid() ? CierreClientes::TextoMes(dm, ultimo.month(), ultimo.year())
                                             : QStringLiteral("..."));
    try {
        // The first call opens the rows; later ones read them again.
        if (!m_clientes->isOpen())
            m_clientes->open();
        else
            m_clientes->refresh();
        m_modelo->setColumns(m_campos, m_titulos);
        m_modelo->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}

bool VentanaCierreClientes::ejecuta(
    const std::function<void(const std::function<void(const QString &)> &avance)> &proceso)
{
    TfrmMensaje *progreso = frmMensaje();
    try {
        proceso([progreso](const QString &t) { progreso->MuestraMensaje(t); });
    } catch (const db::DbError &e) {
        // The progress window goes first, so that it is not left open while the error is shown.
        progreso->close();
        dmMain()->MuestraErrorBD(e, e.table());
        return false;
    } catch (const IniFileError &e) {
        progreso->close();
        DialogService::actual().mensaje(e.mensaje(), TipoMensaje::Error);
        return false;
    }
    progreso->close();
    return true;
}

void VentanaCierreClientes::termina()
{
    DialogService::actual().mensaje(QStringLiteral("El Proceso terminó correctamente."), TipoMensaje::Informacion);
    close();
}
