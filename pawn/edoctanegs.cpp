/*
 * Lets the user choose a period and one customer or all of them, and turns that choice into a
 * statement. The option buttons decide which controls are enabled, through habilita. Printing
 * checks the dates, has EdoCtaNegociaciones::Reune gather the rows inside the inherited reune, and
 * shows the report that Describe returns.
 */
#include "pawn/edoctanegs.h"

#include "core/datamain.h"
#include "pawn/edoctanegociaciones.h"
#include "shell/apoyodialogos.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmEdoCtaNegs::TfrmEdoCtaNegs(QWidget *parent)
    : TfrmVentanaPeriodo(parent, QStringLiteral("frmEdoCtaNegs"),
                         QStringLiteral("Estados de Cuenta de Usuarios con Negociaciones"), true)
{
    rbTodos = new QRadioButton(QStringLiteral("&Todos los Usuarios con Cargos y/o Abonos"), this);
    rbTodos->setObjectName(QStringLiteral("rbTodos"));
    rbUno = new QRadioButton(QStringLiteral("&Un solo Usuario:"), this);
    rbUno->setObjectName(QStringLiteral("rbUno"));
    auto *grupo = new QButtonGroup(this);
    grupo->addButton(rbTodos);
    grupo->addButton(rbUno);
    datos->addWidget(rbTodos, 2, 0, 1, 3);
    datos->addWidget(rbUno, 3, 0);
    creaBusqueda(3, QStringLiteral("Escriba la Identificación o el Apellido del Usuario para buscarlo"));
    chDetalle = new QCheckBox(QStringLiteral("&Mostrar Detalle de Operaciones"), this);
    chDetalle->setObjectName(QStringLiteral("chDetalle"));
    principal->addWidget(chDetalle);
    agregaBotones();
    rbUno->setChecked(true);
    // The two buttons exclude each other, so the toggling of rbTodos reports a change in either
    // direction.
    connect(rbTodos, &QRadioButton::toggled, this, &TfrmEdoCtaNegs::habilita);
    // Uses clicked, which setChecked does not emit, so the focus moves on a user's click and not
    // when code selects the option.
    connect(rbUno, &QRadioButton::clicked, this, [this] { edBusca->setFocus(); });
    connect(btImprimir, &QPushButton::clicked, this, &TfrmEdoCtaNegs::btImprimirClick);
    enterLleva(edFecIni, {edFecFin});
    corren << edFecFin;
    habilita();
}

void TfrmEdoCtaNegs::showEvent(QShowEvent *event)
{
    TfrmVentanaPeriodo::showEvent(event);
    cargaPrimerCliente();
    rbUno->setChecked(true);
    // Needed because setChecked emits nothing when rbUno was already selected.
    habilita();
    edBusca->setFocus();
}

void TfrmEdoCtaNegs::habilita()
{
    const bool todos = rbTodos->isChecked();
    edBusca->setEnabled(!todos);
    btBusca->setEnabled(!todos);
    chDetalle->setEnabled(todos);
}

void TfrmEdoCtaNegs::btImprimirClick()
{
    if (!validaFechas())
        return;
    TdmMain &dm = *dmMain();
    const ReportesPeriodo::Periodo p = periodo();
    const bool uno = rbUno->isChecked();
    const QString cliente = uno ? ClaveCliente : QString();
    // An empty key means all customers to Reune, so a single customer that was not found must stop
    // here or the whole list would be printed.
    if (uno && cliente.isEmpty()) {
        apoyo::advierte(EdoCtaNegociaciones::SinInformacion(EtiquetaCliente));
        return;
    }
    reune(
        [&](const std::function<void(const QString &)> &progreso) {
            return EdoCtaNegociaciones::Reune(dm, p.inicio, p.fin, cliente, progreso);
        },
        EdoCtaNegociaciones::SinInformacion(uno ? EtiquetaCliente : QString()), edFecIni,
        [&] { ejecuta(EdoCtaNegociaciones::Describe(dm, p.textoInicio, p.textoFin)); });
}
