/*
 * Gathers a period, a customer choice, four display options and a minimum number of orders, and
 * turns them into an orders-per-customer report. The constructor adds its controls to what
 * TfrmVentanaPeriodo provides, showEvent sets the starting choice at each show, and habilita keeps
 * the search controls in step with the radio buttons. btImprimirClick fills one EleccionClientes
 * from the fields, stops at the first rejection and otherwise hands the described report to
 * ejecuta.
 */
#include "orders/ordxclte.h"

#include "cash/cuentasclientes.h"
#include "core/datamain.h"
#include "shell/apoyodialogos.h"
#include "shell/main.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmOrdxClte::TfrmOrdxClte(QWidget *parent)
    : TfrmVentanaPeriodo(parent, QStringLiteral("frmOrdxClte"), QStringLiteral("Relación de Ordenes por Usuario"), true)
{
    ClienteExcluido = CuentasClientes::kPublicoGeneral;
    rbTodos = opcion(this, QStringLiteral("&Todos los Usuarios:"), QStringLiteral("rbTodos"));
    rbUno = opcion(this, QStringLiteral("&Un solo Usuario:"), QStringLiteral("rbUno"));
    auto *clientes = new QButtonGroup(this);
    clientes->addButton(rbTodos);
    clientes->addButton(rbUno);
    datos->addWidget(rbTodos, 2, 0, 1, 3);
    datos->addWidget(rbUno, 3, 0);
    creaBusqueda(3, QStringLiteral("Escriba la Identificación o el Apellido del Usuario para buscarlo"));
    chPagadas = casilla(this, QStringLiteral("&1 Mostrar Pagadas"), QStringLiteral("chPagadas"), true);
    chPendientes = casilla(this, QStringLiteral("&2 Mostrar Pendientes de Pago"), QStringLiteral("chPendientes"), true);
    chDireccion = casilla(this, QStringLiteral("&3 Mostrar la Dirección, Teléfono, etc. de los Usuarios"),
                          QStringLiteral("chDireccion"), true);
    chDetalle = casilla(this, QStringLiteral("&4 Mostrar el detalle de la información de las Ordenes"),
                        QStringLiteral("chDetalle"), true);
    for (QCheckBox *c : {chPagadas, chPendientes, chDireccion, chDetalle})
        principal->addWidget(c);
    edMinimo = new QLineEdit(QStringLiteral("1"), this);
    edMinimo->setObjectName(QStringLiteral("edMinimo"));
    edMinimo->setMaximumWidth(60);
    auto *minimo = new QHBoxLayout;
    minimo->addWidget(new QLabel(QStringLiteral("Mostrar los Usuario que tengan"), this));
    minimo->addWidget(edMinimo);
    minimo->addWidget(new QLabel(QStringLiteral("o mas Ordenes Registradas"), this));
    minimo->addStretch();
    principal->addLayout(minimo);
    agregaBotones();
    // A change of choice fires toggled on both buttons, so habilita runs twice; it derives
    // everything from rbUno, so the repeat changes nothing.
    for (QRadioButton *r : {rbTodos, rbUno})
        connect(r, &QRadioButton::toggled, this, &TfrmOrdxClte::habilita);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmOrdxClte::btImprimirClick);
    // The two choices part here: rbUno leads to edBusca, while rbTodos goes straight to chPagadas
    // because edBusca is disabled for it.
    enterLleva(rbTodos, {chPagadas});
    enterLleva(rbUno, {edBusca});
    enterLleva(chPagadas, {chPendientes});
    enterLleva(chPendientes, {chDireccion});
    enterLleva(chDireccion, {chDetalle});
    enterLleva(chDetalle, {edMinimo});
    enterLleva(edMinimo, {edFecIni});
    enterLleva(edFecIni, {edFecFin});
    enterLleva(edFecFin, {btImprimir});
}

void TfrmOrdxClte::showEvent(QShowEvent *event)
{
    TfrmVentanaPeriodo::showEvent(event);
    cargaPrimerCliente();
    rbTodos->setChecked(true);
    // Called outright because toggled fires only on a change: if rbTodos was already checked, the
    // line before it triggers nothing.
    habilita();
    rbTodos->setFocus();
}

void TfrmOrdxClte::habilita()
{
    edBusca->setEnabled(rbUno->isChecked());
    btBusca->setEnabled(rbUno->isChecked());
}

void TfrmOrdxClte::btImprimirClick()
{
    if (!validaFechas())
        return;
    ReportesOrdenes::EleccionClientes e;
    e.unCliente = rbUno->isChecked();
    e.claveCliente = ClaveCliente;
    e.pagadas = chPagadas->isChecked();
    e.pendientes = chPendientes->isChecked();
    e.direccion = chDireccion->isChecked();
    e.detalle = chDetalle->isChecked();
    // The choice is judged as a whole, so the options are filled in before this call; an empty
    // text means it was accepted.
    if (const QString rechazo = ReportesOrdenes::RechazoClientes(e); !rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        chPagadas->setFocus();
        return;
    }
    // The minimum is free text: LeeMinimo leaves the number in e.minimo or returns why it cannot,
    // and the focus goes back to the field.
    if (const QString rechazo = ReportesOrdenes::LeeMinimo(edMinimo->text(), e.minimo); !rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        edMinimo->setFocus();
        return;
    }
    const ReportesPeriodo::Periodo p = periodo();
    e.inicio = p.inicio;
    e.fin = p.fin;
    TdmMain &dm = *dmMain();
    TfrmMain *principal = frmMain();
    // frmMain may give null; the company name then comes from the data module.
    ejecuta(ReportesOrdenes::DescribeClientes(dm, e, principal ? principal->TextoEmpresa() : dm.NombreEmpresaActiva));
}
