/*
 * Builds the period report windows and turns their input into a report. A click on print validates
 * the dates, fixes them in a Periodo and, except in the profit report, has reune gather rows
 * currency by currency before ejecuta receives the description. The gathering callbacks answer 1
 * for rows, 0 for none and 2 for a busy work table. Their currency lists are read in showEvent, so
 * a window has to be shown before its print button can gather anything. Entries and exits share
 * one class with income and expenses, told apart by a flag fixed at construction.
 */
#include "dayclose/repperiodo.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "shell/apoyodialogos.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace ReportesPeriodo;

namespace {

// The currencies of a window; a database error is shown with the table's name.
QList<ReportesDia::Divisa> leeDivisas(const std::function<QList<ReportesDia::Divisa>(TdmMain &)> &lee)
{
    // A DbError is reported and turns into an empty list instead of leaving showEvent as an
    // exception. A window that loops over that list then makes no call and ends with 0, the answer
    // for no rows.
    TdmMain &dm = *dmMain();
    try {
        return lee(dm);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tDivisas"));
    }
    return {};
}

const QString kSinOperacionesPeriodo = QStringLiteral("No se encontraron Operaciones en el Período.");

} // namespace

// ---- profit per purchase and sale ----

TfrmImpRelUtil::TfrmImpRelUtil(QWidget *parent)
    : TfrmVentanaPeriodo(parent, QStringLiteral("frmImpRelUtil"), QStringLiteral("Relación de Utilidades por C/V"),
                         true)
{
    chDiaPorDia = casilla(this, QStringLiteral("&Mostrar día por día"), QStringLiteral("chDiaPorDia"), true);
    principal->addWidget(chDiaPorDia);
    agregaBotones();
    chDiaPorDia->installEventFilter(this);
    corren << chDiaPorDia;
    connect(btImprimir, &QPushButton::clicked, this, &TfrmImpRelUtil::btImprimirClick);
}

// Nothing is gathered for this report: the description is built straight from the dates and the
// box, so no text for an empty period is passed on here.
void TfrmImpRelUtil::btImprimirClick()
{
    if (!validaFechas())
        return;
    ejecuta(DescribeUtilidades(*dmMain(), chDiaPorDia->isChecked(), periodo()));
}

// ---- operations per customer ----

TfrmRepOpsClte::TfrmRepOpsClte(QWidget *parent)
    : TfrmVentanaPeriodo(parent, QStringLiteral("frmRepOpsClte"), QStringLiteral("Operaciones de C/V por Usuario"),
                         true)
{
    rbTodos = opcion(this, QStringLiteral("&Todos los Usuarios"), QStringLiteral("rbTodos"));
    rbUsuario = opcion(this, QStringLiteral("&Usuario:"), QStringLiteral("rbUsuario"));
    datos->addWidget(rbTodos, 2, 0);
    datos->addWidget(rbUsuario, 3, 0);
    creaBusqueda(3, QStringLiteral("Escriba la Identificación o el Apellido del Usuario para buscarlo"));
    // Qt makes radio buttons under one parent exclude each other. The group sets the customer pair
    // apart, so choosing one of the three report forms does not clear the choice between all
    // customers and one.
    auto *clientes = new QButtonGroup(this);
    clientes->addButton(rbTodos);
    clientes->addButton(rbUsuario);
    rbTotales = opcion(this, QStringLiteral("&1 Mostrar los Totales"), QStringLiteral("rbTotales"));
    rbPorDia = opcion(this, QStringLiteral("&2 Mostrar Día por Día"), QStringLiteral("rbPorDia"));
    rbDetalle = opcion(this, QStringLiteral("&3 Mostrar Operación por Operación"), QStringLiteral("rbDetalle"));
    rbTotales->setChecked(true);
    for (QRadioButton *r : {rbTotales, rbPorDia, rbDetalle})
        principal->addWidget(r);
    auto *txTipo = new QLabel(QStringLiteral("Tipo de Cambio Oficial"), this);
    edTipoCambio = new QLineEdit(this);
    edTipoCambio->setObjectName(QStringLiteral("edTipoCambio"));
    edTipoCambio->setToolTip(QStringLiteral("Tipo de cambio que se utiliza para las cifras estadísticas"));
    auto *fila = new QHBoxLayout;
    fila->addWidget(txTipo);
    fila->addWidget(edTipoCambio);
    principal->addLayout(fila);
    agregaBotones();
    // Connected last because habilita touches the search field, its button and the rate field,
    // which must exist by then. A change of choice emits toggled for the old and the new button,
    // so habilita runs twice; it only copies the current state, so the result is the same.
    for (QRadioButton *r : {rbTodos, rbUsuario, rbTotales, rbPorDia, rbDetalle})
        connect(r, &QRadioButton::toggled, this, &TfrmRepOpsClte::habilita);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmRepOpsClte::btImprimirClick);
}

void TfrmRepOpsClte::showEvent(QShowEvent *event)
{
    TfrmVentanaPeriodo::showEvent(event);
    cargaPrimerCliente();
    FDivisas = leeDivisas(ReportesDia::DivisasDia);
    FLimite = LimiteIdentificacion(*dmMain());
    rbUsuario->setChecked(true);
    // Called explicitly because setChecked emits nothing when rbUsuario was already checked, as
    // can happen on a second showing. It also has to come before setFocus, since a disabled field
    // cannot take the focus.
    habilita();
    edBusca->setFocus();
}

void TfrmRepOpsClte::habilita()
{
    edBusca->setEnabled(rbUsuario->isChecked());
    btBusca->setEnabled(rbUsuario->isChecked());
    edTipoCambio->setEnabled(rbTotales->isChecked());
}

void TfrmRepOpsClte::btImprimirClick()
{
    if (!validaFechas())
        return;
    // The reference rate is demanded only for the totals; the other two forms pass on 0. Text that
    // leeNumero rejects gets the first message, while a number such as 0 or -1 gets the second.
    double tipoCambio = 0;
    if (rbTotales->isChecked()) {
        if (!apoyo::leeNumero(edTipoCambio->text(), tipoCambio)) {
            apoyo::advierte(QStringLiteral("Debe escribir un Tipo de Cambio Oficial\rde Referencia."));
            edTipoCambio->setFocus();
            return;
        }
        if (tipoCambio <= 0) {
            apoyo::advierte(QStringLiteral("Debe escribir un Tipo de Cambio Oficial\rde Referencia, mayor que Cero."));
            edTipoCambio->setFocus();
            return;
        }
    }
    const bool todos = rbTodos->isChecked();
    const QString clave = todos ? QString() : ClaveCliente;
    const QString sinFilas =
        todos ? QStringLiteral("No existen operaciones para imprimir.")
              : QStringLiteral("No existen operaciones registradas por el Usuario: \r") + EtiquetaCliente;
    // With rbPorDia checked the first test fails and the second yields 1; rbDetalle is not tested
    // itself and falls through to 2.
    const int forma = rbTotales->isChecked() ? 0 : rbPorDia->isChecked() ? 1 : 2;
    // The dates are copied once, so the gathering and the description speak of the same period.
    // The lambdas below hold local variables by reference and may run only before this method
    // returns.
    const Periodo p = periodo();
    TdmMain &dm = *dmMain();
    bool fallo = false;
    reune(
        [&](const std::function<void(const QString &)> &progreso) {
            bool hay = false;
            for (const ReportesDia::Divisa &d : FDivisas) {
                progreso(QStringLiteral("Buscando operaciones de: ") + d.nombre + QStringLiteral("..."));
                const int r =
                    dm.CargaOperacionesPeriodo(d.numero, QString(), p.inicio, p.fin, clave, false, true, true);
                fallo = r == 2;
                hay = hay || r == 1;
            }
            if (fallo) {
                apoyo::advierte(QStringLiteral("No fué posible mostrar la Consulta,\res probable que la base de datos "
                                               "se encuentre ocupada.\rPor favor intentelo mas tarde."));
                return 2;
            }
            return hay ? 1 : 0;
        },
        sinFilas, edFecIni, [&] { ejecuta(DescribeOperacionesCliente(dm, forma, p, tipoCambio, FLimite)); });
}

// ---- operations of a period ----

TfrmRptOpsPeriodo::TfrmRptOpsPeriodo(QWidget *parent)
    : TfrmVentanaPeriodo(parent, QStringLiteral("frmRptOpsPeriodo"),
                         QStringLiteral("Operaciones de C / V en un Rango de Fechas"), true)
{
    chDiaPorDia = casilla(this, QStringLiteral("&Mostrar día por día"), QStringLiteral("chDiaPorDia"), false);
    principal->addWidget(chDiaPorDia);
    agregaBotones();
    chDiaPorDia->installEventFilter(this);
    corren << chDiaPorDia;
    connect(btImprimir, &QPushButton::clicked, this, &TfrmRptOpsPeriodo::btImprimirClick);
}

void TfrmRptOpsPeriodo::showEvent(QShowEvent *event)
{
    TfrmVentanaPeriodo::showEvent(event);
    FDivisas = leeDivisas(ReportesDia::DivisasDia);
}

void TfrmRptOpsPeriodo::btImprimirClick()
{
    if (!validaFechas())
        return;
    const Periodo p = periodo();
    TdmMain &dm = *dmMain();
    reune(
        [&](const std::function<void(const QString &)> &progreso) {
            bool hay = false;
            for (const ReportesDia::Divisa &d : FDivisas) {
                progreso(QStringLiteral("Buscando operaciones de: ") + d.nombre + QStringLiteral("..."));
                const int r =
                    dm.CargaOperacionesPeriodo(d.numero, QString(), p.inicio, p.fin, QString(), true, true, true);
                // A busy answer ends the search at once, whereas a 1 is remembered over later
                // zeros: 0, 1, 0 gives 1 and 0, 1, 2 gives 2.
                if (r == 2)
                    return 2;
                hay = hay || r == 1;
            }
            return hay ? 1 : 0;
        },
        kSinOperacionesPeriodo, edFecIni,
        [&] { ejecuta(DescribeOperacionesPeriodo(dm, chDiaPorDia->isChecked(), p)); });
}

// ---- entries and exits, income and expenses ----

TfrmRepEntSal::TfrmRepEntSal(QWidget *parent) : TfrmRepEntSal(parent, false) {}

// One constructor serves both windows. The builder is chosen from the parameter and not from
// FIngresos, because carga is declared before that flag and members are initialized in declaration
// order, so the flag has no value yet at that point.
TfrmRepEntSal::TfrmRepEntSal(QWidget *parent, bool ingresos)
    : TfrmVentanaPeriodo(parent, ingresos ? QStringLiteral("frmRptIngEgr") : QStringLiteral("frmRepEntSal"),
                         ingresos ? QStringLiteral("Relación de Ingresos y Egresos")
                                  : QStringLiteral("Relación de Entradas y Salidas Directas, Depósitos y Retiros"),
                         true),
      carga(ReportesPeriodo::CargaEntradasSalidas(*dmMain(), ingresos)), FIngresos(ingresos)
{
    if (ingresos) {
        chDetalle = casilla(this, QStringLiteral("&Mostrar detalle"), QStringLiteral("chDetalle"), false);
        principal->addWidget(chDetalle);
        chDetalle->installEventFilter(this);
        corren << chDetalle;
    } else {
        chCancelados = casilla(this, QStringLiteral("&Mostrar Cancelados"), QStringLiteral("chCancelados"), false);
        chSistema = casilla(this, QStringLiteral("Incluir &Generados por otros Módulos en el Sistema"),
                            QStringLiteral("chSistema"), false);
        principal->addWidget(chCancelados);
        principal->addWidget(chSistema);
    }
    agregaBotones();
    connect(btImprimir, &QPushButton::clicked, this, &TfrmRepEntSal::btImprimirClick);
}

void TfrmRepEntSal::showEvent(QShowEvent *event)
{
    TfrmVentanaPeriodo::showEvent(event);
    FDivisas = leeDivisas(DivisasSinModulo);
}

void TfrmRepEntSal::btImprimirClick()
{
    if (!validaFechas())
        return;
    const Periodo p = periodo();
    TdmMain &dm = *dmMain();
    reune(
        [&](const std::function<void(const QString &)> &progreso) {
            return ReunePorDia(dm, FDivisas, p.inicio, p.fin, FIngresos, carga, progreso);
        },
        kSinOperacionesPeriodo, edFecIni,
        [&] {
            // Only the boxes of the chosen window exist and the others stay null, so this test has
            // to match the one in the constructor.
            ejecuta(FIngresos ? DescribeIngresosEgresos(dm, chDetalle->isChecked(), p)
                              : DescribeEntradasSalidas(dm, chCancelados->isChecked(), chSistema->isChecked(), p));
        });
}
