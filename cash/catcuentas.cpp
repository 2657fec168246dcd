/*
 * Lists the active company's cheque accounts and lets the user add or delete one. The window is
 * either browsing or taking a new account, and estado switches between the two by setting FNueva,
 * the enabled fields and the colours together. The bank and currency lists serve both modes: they
 * offer the choices for a new account and supply the descriptions shown in the grid, so they are
 * filled before the dataset is opened. Saving and deleting go through CuentasCheques, after which
 * recarga brings the grid up to date.
 */
#include "cash/catcuentas.h"

#include "cash/cuentas.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/company.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

TfrmCuentas::TfrmCuentas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCuentas"));
    setWindowTitle(QStringLiteral("Cuentas"));
    // Closing destroys the window, so a pointer kept by the opener is no longer valid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 420);
    TdmMain &dm = *dmMain();
    auto *principal = new QVBoxLayout(this);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grdCuentas"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The grid is for choosing a row only; data is entered through the fields below it.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    principal->addWidget(grid, 1);
    auto *campos = new QFormLayout;
    // Kept because estado hides and shows whole rows of this form, label included.
    m_campos = campos;
    edNumCuenta = new QLineEdit(this);
    edNumCuenta->setObjectName(QStringLiteral("edNumCuenta"));
    edNumCuenta->setMaxLength(11);
    cbBanco = new QComboBox(this);
    cbBanco->setObjectName(QStringLiteral("cbBanco"));
    edNombre = new QLineEdit(this);
    edNombre->setObjectName(QStringLiteral("edNombre"));
    edNombre->setMaxLength(80);
    cbMoneda = new QComboBox(this);
    cbMoneda->setObjectName(QStringLiteral("cbMoneda"));
    campos->addRow(QStringLiteral("No. Cuenta:"), edNumCuenta);
    campos->addRow(QStringLiteral("Banco:"), cbBanco);
    campos->addRow(QStringLiteral("Nombre:"), edNombre);
    campos->addRow(QStringLiteral("Moneda:"), cbMoneda);
    principal->addLayout(campos);
    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btGrabar = apoyo::boton(this, QStringLiteral("&Grabar"), QStringLiteral("btGrabar"));
    btBorrar = apoyo::boton(this, QStringLiteral("Borrar"), QStringLiteral("btBorrar"));
    btBancos = apoyo::boton(this, QStringLiteral("&Bancos..."), QStringLiteral("btBancos"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btNuevo, btGrabar, btBorrar, btBancos, btCerrar}));
    // Levels 0 and 1 create accounts, level 0 alone deletes them.
    for (QWidget *w : std::initializer_list<QWidget *>{btNuevo, btGrabar, grid})
        w->setProperty("tag", 1);
    // The tags are the highest level number allowed to use each control; showEvent hands them to
    // AplicaNivelAcceso.
    btBorrar->setProperty("tag", 0);

    m_cuentas = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tCuentas")));
    // Restricts the grid to the active company's accounts.
    m_cuentas->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva));
    // The bank and the currency as their lists show them.
    m_cuentas->addCalcField(db::ColumnDef::text(QStringLiteral("DescBanco"), 70));
    m_cuentas->addCalcField(db::ColumnDef::text(QStringLiteral("DescMoneda"), 30));
    // Runs for each row and looks its codes up in the two lists rather than in the database. A
    // code that is not in its list, such as a bank no longer flagged EsBanco, leaves the
    // description empty. The texts are cut to 70 and 30 characters, the sizes declared for the
    // calculated fields.
    m_cuentas->events.calcFields = [this](db::Dataset &d) {
        const int banco = cbBanco->findData(int(d.integer(QStringLiteral("NumeroBanco"))));
        const int moneda = cbMoneda->findData(d.text(QStringLiteral("ClaveGrupo")));
        d.setValue(QStringLiteral("DescBanco"), banco < 0 ? QString() : cbBanco->itemText(banco).left(70));
        d.setValue(QStringLiteral("DescMoneda"), moneda < 0 ? QString() : cbMoneda->itemText(moneda).left(30));
    };
    m_modelo = new db::DatasetModel(*m_cuentas, this);
    grid->setModel(m_modelo);
    grid->horizontalHeader()->setStretchLastSection(true);
    try {
        // Both lists must be complete before open, since the calculated fields search them; filled
        // later, the descriptions would come out blank.
        llenaBancos();
        dm.dbMain().forEach(
            QStringLiteral("SELECT ClaveGrupo, Simbolo, DescCorta FROM tGrupos WHERE Bancos = ? ORDER BY ClaveGrupo"),
            {true},
            [&](const QSqlQuery &q) {
                // The item shows symbol and short description, but its data is ClaveGrupo, the
                // value that is searched for and saved.
                cbMoneda->addItem(QStringLiteral("(%1) %2").arg(q.value(1).toString(), q.value(2).toString()),
                                  q.value(0));
            },
            QStringLiteral("tGrupos"));
        m_cuentas->open();
        m_modelo->setColumns({QStringLiteral("NumCuenta"), QStringLiteral("DescBanco"), QStringLiteral("Nombre"),
                              QStringLiteral("DescMoneda")},
                             {QStringLiteral("No. Cuenta"), QStringLiteral("Banco"), QStringLiteral("Nombre"),
                              QStringLiteral("Moneda")});
        m_modelo->reload();
    } catch (const db::DbError &e) {
        // A failed load is reported and the window still opens, with whatever had been read by
        // then.
        dm.MuestraErrorBD(e, e.table());
    }
    connect(btNuevo, &QPushButton::clicked, this, &TfrmCuentas::btNuevoClick);
    connect(btGrabar, &QPushButton::clicked, this, &TfrmCuentas::btGrabarClick);
    connect(btBorrar, &QPushButton::clicked, this, &TfrmCuentas::btBorrarClick);
    connect(btBancos, &QPushButton::clicked, this, &TfrmCuentas::btBancosClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
}

// Defined here, where db::Dataset is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TfrmCuentas::~TfrmCuentas() = default;

void TfrmCuentas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The level rules go first and estado second, because estado has the last word on btGrabar: it
    // stays disabled while browsing, whatever the level allows.
    dmMain()->AplicaNivelAcceso(this, dmMain()->NivelEmpActual);
    estado(false);
}

void TfrmCuentas::llenaBancos()
{
    // The list is filled again after the bank window closes; without the clear each bank would
    // appear twice.
    cbBanco->clear();
    dmMain()->dbMain().forEach(
        QStringLiteral("SELECT NumeroBanco, Banco FROM tBancos WHERE EsBanco = ? ORDER BY NumeroBanco"), {true},
        [&](const QSqlQuery &q) {
            cbBanco->addItem(QStringLiteral("(%1) %2").arg(q.value(0).toString(), q.value(1).toString()), q.value(0));
        },
        QStringLiteral("tBancos"));
}

void TfrmCuentas::estado(bool nueva)
{
    FNueva = nueva;
    // The level is checked here too, so at level 2 the fields and btGrabar stay disabled even in
    // the new-account mode.
    const bool puede = nueva && dmMain()->NivelEmpActual <= 1;
    btGrabar->setEnabled(puede);
    for (QWidget *w : std::initializer_list<QWidget *>{edNumCuenta, cbBanco, edNombre, cbMoneda})
        w->setEnabled(puede);
    // Browsing: the grid and the lists silver, the lists hidden; a new account: white.
    const QColor fondo = puede ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0);
    for (QWidget *w : std::initializer_list<QWidget *>{grid, cbBanco, cbMoneda}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, fondo);
        p.setColor(QPalette::Button, fondo);
        w->setPalette(p);
    }
    // The rows follow the mode itself and not the level, unlike the enabling and the colours
    // above.
    m_campos->setRowVisible(cbBanco, nueva);
    m_campos->setRowVisible(cbMoneda, nueva);
    // The texts are emptied on the way back to browsing, so the next new account starts blank. A
    // failed save does not pass through here and keeps what was typed.
    if (!nueva) {
        edNumCuenta->clear();
        edNombre->clear();
    }
}

void TfrmCuentas::recarga()
{
    // The dataset is read again before the model, which shows the dataset's rows.
    m_cuentas->refresh();
    m_modelo->reload();
}

void TfrmCuentas::btNuevoClick()
{
    // A second click must not disturb the account being typed.
    if (FNueva)
        return;
    estado(true);
    edNumCuenta->setFocus();
}

bool TfrmCuentas::btGrabarClick()
{
    if (!FNueva)
        return false;
    TdmMain &dm = *dmMain();
    // An index below 0 means that nothing is chosen, as when a list is empty. The name is not
    // required.
    if (edNumCuenta->text().trimmed().isEmpty() || cbBanco->currentIndex() < 0 || cbMoneda->currentIndex() < 0) {
        apoyo::advierte(QStringLiteral("Debe indicar el Número de Cuenta, el Banco y la Moneda."));
        return false;
    }
    // Bank and currency come from the item data, not the visible text. The number is stored
    // without surrounding blanks, the name as typed.
    CuentasCheques::Cuenta c{edNumCuenta->text().trimmed(), cbBanco->currentData().toInt(), edNombre->text(),
                             cbMoneda->currentData().toString()};
    try {
        CuentasCheques::Alta(dm, c);
    } catch (const db::DbError &e) {
        // The new row stays as it was typed, to be corrected.
        dm.MuestraErrorBD(e, QStringLiteral("tCuentas"));
        return false;
    }
    // Reached only after Alta succeeded: the window leaves the new-account mode and then shows the
    // saved row.
    estado(false);
    recarga();
    return true;
}

void TfrmCuentas::btBorrarClick()
{
    // Deleting works on a saved row chosen in the grid, so it does nothing while a new account is
    // being typed.
    if (FNueva || !grid->currentIndex().isValid())
        return;
    TdmMain &dm = *dmMain();
    const QVariantList clave = m_modelo->keyAt(grid->currentIndex().row());
    // The account number is the second value of the row's key; a shorter key has none to delete
    // by.
    if (clave.size() < 2)
        return;
    const QString numCuenta = clave.at(1).toString();
    try {
        // The currency number is not among the grid's columns, so it is read from the table for
        // the check that follows.
        const int divisa =
            dm.dbMain()
                .scalar(QStringLiteral("SELECT NumeroDivisa FROM tCuentas WHERE NumEmp = ? AND NumCuenta = ?"),
                        {dm.EmpresaActiva, numCuenta}, QStringLiteral("tCuentas"))
                .toInt();
        // The refusal is checked before the question, so the user is not asked to confirm a
        // deletion that cannot be done.
        const QString rechazo = CuentasCheques::RechazoBorrado(dm, numCuenta, divisa);
        if (!rechazo.isEmpty()) {
            DialogService::actual().mensaje(rechazo, TipoMensaje::Advertencia);
            return;
        }
        if (!DialogService::actual().confirma(QStringLiteral("¿ Esta seguro de querer borrar la Cuenta: \r") +
                                              numCuenta + QStringLiteral(" ?")))
            return;
        CuentasCheques::Borra(dm, numCuenta);
        recarga();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tCuentas"));
    }
}

void TfrmCuentas::btBancosClick()
{
    auto *w = new TfrmCompany(this);
    w->setWindowFlag(Qt::Window);
    apoyo::muestraModal(w);
    try {
        // The banks may have changed in that window, so the list is read again before the rows are
        // shown anew.
        llenaBancos();
        m_modelo->reload();
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    cbBanco->setFocus();
}
