/*
 * Asks for the choices of the per-company order reports and starts the chosen one. One window
 * serves the three kinds: PonClase stores the kind and hides the controls it does not use, and
 * must run before the window is shown, because showEvent fills the lists according to it. Printing
 * checks the dates, gathers the controls into an EleccionCompanias, checks the marks, and passes
 * the report that DescribeCompanias builds to ejecuta. Hidden controls keep their state, so the
 * gathering step takes the kind into account.
 */
#include "orders/rptorcomp.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "orders/listasenvios.h"
#include "shell/apoyodialogos.h"
#include "shell/main.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

TfrmRptOrComp::TfrmRptOrComp(QWidget *parent)
    : TfrmVentanaPeriodo(parent, QStringLiteral("frmRptOrComp"), ReportesOrdenes::Titulo(0), true)
{
    gbCompanias = new QGroupBox(this);
    gbCompanias->setObjectName(QStringLiteral("gbCompanias"));
    rbTodas = opcion(gbCompanias, QStringLiteral("&Todas las Compañías"), QStringLiteral("rbTodas"));
    rbUna = opcion(gbCompanias, QStringLiteral("&Una sola Compañía:"), QStringLiteral("rbUna"));
    cbCompany = new QComboBox(gbCompanias);
    cbCompany->setObjectName(QStringLiteral("cbCompany"));
    chMostrarCompany = casilla(gbCompanias, QStringLiteral("&Mostrar los Nombres de las Compañías"),
                               QStringLiteral("chMostrarCompany"), true);
    auto *companias = new QGridLayout(gbCompanias);
    companias->addWidget(rbTodas, 0, 0, 1, 2);
    companias->addWidget(rbUna, 1, 0);
    companias->addWidget(cbCompany, 1, 1);
    companias->addWidget(chMostrarCompany, 2, 0, 1, 2);
    auto *grupo = new QButtonGroup(this);
    grupo->addButton(rbTodas);
    grupo->addButton(rbUna);
    principal->addWidget(gbCompanias);

    chPagadas = casilla(this, QStringLiteral("&1 Mostrar las Pagadas hasta la Fecha Final indicada"),
                        QStringLiteral("chPagadas"), true);
    chCanceladas = casilla(this, QStringLiteral("&2 Mostrar las Canceladas"), QStringLiteral("chCanceladas"), false);
    chPendientes = casilla(this, QStringLiteral("&3 Mostrar las Pendientes de Pago hasta la Fecha Final indicada"),
                           QStringLiteral("chPendientes"), true);
    chTotales = casilla(this, QStringLiteral("&4 Mostrar solo los Totales"), QStringLiteral("chTotales"), false);
    for (QCheckBox *c : {chPagadas, chCanceladas, chPendientes, chTotales})
        principal->addWidget(c);

    gbCiudades = new QGroupBox(QStringLiteral("Seleccionar por Ciudad de Pago"), this);
    gbCiudades->setObjectName(QStringLiteral("gbCiudades"));
    rbTodasCiudades = opcion(gbCiudades, QStringLiteral("&5 Todas las Ciudades"), QStringLiteral("rbTodasCiudades"));
    rbUnaCiudad = opcion(gbCiudades, QStringLiteral("&6 Ciudad de pago:"), QStringLiteral("rbUnaCiudad"));
    cbCiudad = new QComboBox(gbCiudades);
    cbCiudad->setObjectName(QStringLiteral("cbCiudad"));
    auto *ciudades = new QGridLayout(gbCiudades);
    ciudades->addWidget(rbTodasCiudades, 0, 0, 1, 2);
    ciudades->addWidget(rbUnaCiudad, 1, 0);
    ciudades->addWidget(cbCiudad, 1, 1);
    principal->addWidget(gbCiudades);
    agregaBotones();

    // The company and the city lists stay grey until their own option is chosen; "&2" only
    // counts with "&1", and keeps its mark while it waits.
    connect(rbUna, &QRadioButton::toggled, this, [this](bool una) {
        cbCompany->setEnabled(una);
        if (una)
            cbCompany->setFocus();
    });
    connect(rbUnaCiudad, &QRadioButton::toggled, this, [this](bool una) {
        cbCiudad->setEnabled(una);
        if (una)
            cbCiudad->setFocus();
    });
    connect(chPagadas, &QCheckBox::toggled, chCanceladas, &QWidget::setEnabled);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmRptOrComp::btImprimirClick);
    enterLleva(cbCompany, {chMostrarCompany});
    // The later entries matter for the kinds that hide the earlier ones: the paid kind has no
    // chPagadas but keeps chTotales, and the pending kind has neither, which leaves the start
    // date.
    enterLleva(chMostrarCompany, {chPagadas, chTotales, edFecIni});
    enterLleva(chPagadas, {chCanceladas, chPendientes});
    enterLleva(chCanceladas, {chPendientes});
    enterLleva(chPendientes, {chTotales});
    enterLleva(chTotales, {rbTodasCiudades, edFecIni});
    enterLleva(cbCiudad, {edFecIni});
    enterLleva(edFecIni, {edFecFin, btImprimir});
    enterLleva(edFecFin, {btImprimir});
    // Has to come last, since it touches controls and layouts created above.
    PonClase(ReportesOrdenes::Registradas);
}

int TfrmRptOrComp::MuestraReporte(int clase)
{
    PonClase(clase);
    // The window goes when it closes: its result is kept as it finishes.
    int resultado = QDialog::Rejected;
    connect(this, &QDialog::finished, this, [&resultado](int r) { resultado = r; });
    // The handler above writes to a local variable by reference, so this call must not return
    // before the window has finished. Afterwards only that local is read, not a member.
    apoyo::muestraModal(this);
    return resultado;
}

void TfrmRptOrComp::PonClase(int clase)
{
    // Kept for showEvent, eleccion and the printing, which all depend on the kind.
    FClase = clase;
    const bool periodo = clase == ReportesOrdenes::Registradas;
    setWindowTitle(ReportesOrdenes::Titulo(clase));
    apoyo::ponHint(btImprimir, ReportesOrdenes::Titulo(clase));
    ponPeriodo(periodo);
    // Relies on cell (0, 0) of the `datos` grid being a QLabel; the cast is not checked, so a
    // change to that grid must keep the label there.
    static_cast<QLabel *>(datos->itemAtPosition(0, 0)->widget())
        ->setText(periodo ? QStringLiteral("Fecha Inicial:") : QStringLiteral("Fecha:"));
    // Row 1 holds the end date, which a one-day kind does not need. Each of its three cells must
    // contain a widget, as the result is used without a null test.
    for (int columna = 0; columna < 3; ++columna)
        datos->itemAtPosition(1, columna)->widget()->setVisible(periodo);
    // The list type is spelled out because the check boxes and the group box have different
    // pointer types, from which none could be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{chPagadas, chCanceladas, chPendientes, gbCiudades})
        w->setVisible(periodo);
    // Pending orders have no totals layout.
    chTotales->setVisible(clase != ReportesOrdenes::Pendientes);
    adjustSize();
}

void TfrmRptOrComp::showEvent(QShowEvent *event)
{
    TfrmVentanaPeriodo::showEvent(event);
    // The list is refilled at each showing, and the company choice returns to all of them.
    ListasEnvios::LlenaCompanias(cbCompany);
    cbCompany->setCurrentIndex(cbCompany->count() > 0 ? 0 : -1);
    rbTodas->setChecked(true);
    // Set by hand because toggled is emitted only on a change: at the first showing rbUna was not
    // checked before, so its handler does not run. The same holds for chCanceladas and the city
    // list below.
    cbCompany->setEnabled(false);
    chCanceladas->setEnabled(chPagadas->isChecked());
    if (FClase == ReportesOrdenes::Registradas) {
        llenaCiudades();
        rbTodasCiudades->setChecked(true);
        cbCiudad->setEnabled(false);
    }
    btImprimir->setFocus();
}

void TfrmRptOrComp::llenaCiudades()
{
    TdmMain &dm = *dmMain();
    cbCiudad->clear();
    try {
        // The key is stored as the item's data and the text is for display, so eleccion reads the
        // data. Both texts go into one arg call, so a percent sign in a key is not taken for a
        // placeholder.
        dm.dbMain().forEach(
            QStringLiteral("SELECT ClaveCiudad, Ciudad FROM tCiudad ORDER BY ClaveCiudad"), {},
            [&](const QSqlQuery &q) {
                cbCiudad->addItem(QStringLiteral("(%1) %2").arg(q.value(0).toString(), q.value(1).toString()),
                                  q.value(0).toString());
            },
            QStringLiteral("tCiudad"));
        const QString propia = dm.dbMain()
                                   .scalar(QStringLiteral("SELECT ClaveCiudad FROM tEmpresa WHERE NumEmp = ?"),
                                           {dm.EmpresaActiva}, QStringLiteral("tEmpresa"))
                                   .toString();
        // Proposes the active company's own city. When it is not in the list, findData gives -1
        // and nothing is selected.
        cbCiudad->setCurrentIndex(cbCiudad->findData(propia));
    } catch (const db::DbError &e) {
        // A failed read is reported and the window stays usable, with whatever cities were added
        // before the failure.
        dm.MuestraErrorBD(e, e.table());
    }
}

ReportesOrdenes::EleccionCompanias TfrmRptOrComp::eleccion() const
{
    ReportesOrdenes::EleccionCompanias e;
    const ReportesPeriodo::Periodo p = periodo();
    e.clase = FClase;
    e.todas = rbTodas->isChecked();
    // With no company selected the number is -1; it is used in the statement only when a single
    // company is asked for.
    e.numeroBanco = cbCompany->currentIndex() < 0 ? -1 : cbCompany->currentData().toInt();
    e.mostrarCompany = chMostrarCompany->isChecked();
    e.pagadas = chPagadas->isChecked();
    e.canceladas = chCanceladas->isChecked();
    e.pendientes = chPendientes->isChecked();
    // The box may still be marked while the pending kind hides it, so the kind is tested first.
    e.totales = FClase != ReportesOrdenes::Pendientes && chTotales->isChecked();
    e.unaCiudad = rbUnaCiudad->isChecked();
    e.claveCiudad = cbCiudad->currentIndex() < 0 ? QString() : cbCiudad->currentData().toString();
    e.inicio = p.inicio;
    // A one-day kind gets the same day at both ends, whatever the hidden end date holds.
    e.fin = FClase == ReportesOrdenes::Registradas ? p.fin : p.inicio;
    e.textoInicio = p.textoInicio;
    e.textoFin = p.textoFin;
    return e;
}

void TfrmRptOrComp::btImprimirClick()
{
    // Dates are checked before the choices are read, so eleccion works on a period that passed
    // validaFechas.
    if (!validaFechas())
        return;
    const ReportesOrdenes::EleccionCompanias e = eleccion();
    // The window stays open after a refusal, with the focus on the first of the marks to correct.
    if (const QString rechazo = ReportesOrdenes::RechazoCompanias(e); !rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        chPagadas->setFocus();
        return;
    }
    TdmMain &dm = *dmMain();
    TfrmMain *principal = frmMain();
    // Without a main window the plain name of the active company serves as the heading value.
    ejecuta(ReportesOrdenes::DescribeCompanias(dm, e, principal ? principal->TextoEmpresa() : dm.NombreEmpresaActiva));
}
