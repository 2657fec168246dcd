/*
 * Runs one period window for four kinds of company report, with the kind held in FClase deciding
 * the caption, the companies listed and the controls shown. MuestraReporte sets the kind through
 * PonClase before the window opens modally. On printing, eleccion turns the controls into one
 * EstadosCompanias::Eleccion, which drives both the search for rows and the description of the
 * report. The statement kinds pass through the work table tTempECCompany by way of reune, while
 * the two list kinds only check that rows exist.
 */
#include "orders/edocomp.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "shell/apoyodialogos.h"
#include "shell/main.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>

TfrmEdoCompany::TfrmEdoCompany(QWidget *parent)
    : TfrmVentanaPeriodo(parent, QStringLiteral("frmEdoCompany"), EstadosCompanias::Titulo(0), true)
{
    rbTodas = new QRadioButton(QStringLiteral("&Todas las Compañías"), this);
    rbTodas->setObjectName(QStringLiteral("rbTodas"));
    rbUna = new QRadioButton(QStringLiteral("&Una sola Compañía:"), this);
    rbUna->setObjectName(QStringLiteral("rbUna"));
    lbCompania = new QLabel(QStringLiteral("Compañía:"), this);
    cbCompany = new QComboBox(this);
    cbCompany->setObjectName(QStringLiteral("cbCompany"));
    auto *grupo = new QButtonGroup(this);
    grupo->addButton(rbTodas);
    grupo->addButton(rbUna);
    datos->addWidget(rbTodas, 2, 0, 1, 3);
    datos->addWidget(rbUna, 3, 0);
    datos->addWidget(lbCompania, 4, 0);
    datos->addWidget(cbCompany, 3, 1, 1, 2);
    agregaBotones();
    connect(rbUna, &QRadioButton::toggled, this, [this](bool una) {
        cbCompany->setEnabled(una);
        if (una)
            cbCompany->setFocus();
    });
    connect(btImprimir, &QPushButton::clicked, this, &TfrmEdoCompany::btImprimirClick);
    enterLleva(cbCompany, {edFecIni});
    enterLleva(edFecIni, {edFecFin});
    enterLleva(edFecFin, {btImprimir});
    // Gives the window a complete state before a caller picks a kind. It comes last because
    // PonClase uses the radio buttons, the combo and btImprimir.
    PonClase(EstadosCompanias::EdoEnvios);
}

void TfrmEdoCompany::MuestraReporte(int clase)
{
    PonClase(clase);
    apoyo::muestraModal(this);
}

void TfrmEdoCompany::PonClase(int clase)
{
    FClase = clase;
    setWindowTitle(EstadosCompanias::Titulo(clase));
    apoyo::ponHint(btImprimir, EstadosCompanias::Hint(clase));
    // Kinds 0 and 1 offer all companies or one; kinds 2 and 3 take a single company, so the label
    // replaces the radio buttons.
    const bool estados = clase <= EstadosCompanias::EdoServicios;
    rbTodas->setVisible(estados);
    rbUna->setVisible(estados);
    lbCompania->setVisible(!estados);
    cbCompany->clear();
    try {
        dmMain()->dbMain().forEach(
            QStringLiteral("SELECT NumeroBanco, Banco FROM tBancos WHERE ") + EstadosCompanias::FiltroCompanias(clase) +
                QStringLiteral(" = ? ORDER BY NumeroBanco"),
            {true},
            [&](const QSqlQuery &q) {
                cbCompany->addItem(QStringLiteral("(%1) %2").arg(q.value(0).toString(), q.value(1).toString()),
                                   q.value(0).toInt());
            },
            QStringLiteral("tBancos"));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    cbCompany->setCurrentIndex(cbCompany->count() > 0 ? 0 : -1);
    rbTodas->setChecked(true);
    // Must follow setChecked(true): that can switch rbUna off, and its handler disables the combo,
    // which kinds 2 and 3 need enabled.
    cbCompany->setEnabled(!estados);
}

void TfrmEdoCompany::showEvent(QShowEvent *event)
{
    TfrmVentanaPeriodo::showEvent(event);
    btImprimir->setFocus();
}

EstadosCompanias::Eleccion TfrmEdoCompany::eleccion() const
{
    EstadosCompanias::Eleccion e;
    const ReportesPeriodo::Periodo p = periodo();
    e.clase = FClase;
    // rbTodas stays checked while hidden in kinds 2 and 3, so the kind is tested as well.
    e.todas = FClase <= EstadosCompanias::EdoServicios && rbTodas->isChecked();
    e.numeroCompany = cbCompany->currentData().toInt();
    e.inicio = p.inicio;
    e.fin = p.fin;
    e.textoInicio = p.textoInicio;
    e.textoFin = p.textoFin;
    return e;
}

void TfrmEdoCompany::btImprimirClick()
{
    if (cbCompany->count() == 0 || !validaFechas())
        return;
    TdmMain &dm = *dmMain();
    const EstadosCompanias::Eleccion e = eleccion();
    TfrmMain *principal = frmMain();
    const QString empresa = principal ? principal->TextoEmpresa() : dm.NombreEmpresaActiva;
    if (FClase <= EstadosCompanias::EdoServicios) {
        // The row count is reduced to 1 or 0 for reune. The report is described and run in the
        // second callback, since its query reads the rows that Prepara left in the work table.
        reune([&](const auto &) { return EstadosCompanias::Prepara(dm, e) > 0 ? 1 : 0; },
              EstadosCompanias::SinFilas(FClase), btImprimir,
              [&] { ejecuta(EstadosCompanias::Describe(dm, e, empresa)); }, QStringLiteral("tTempECCompany"));
        return;
    }
    try {
        if (!EstadosCompanias::HayFilas(dm, e)) {
            apoyo::advierte(EstadosCompanias::SinFilas(FClase));
            return;
        }
        ejecuta(EstadosCompanias::Describe(dm, e, empresa));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}
