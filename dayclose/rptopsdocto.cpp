/*
 * Collects the choices for a one-day report and takes one of two routes according to FClase. Kind
 * 0 loads operations currency by currency through reune and then describes what was loaded; kind 1
 * fills an EleccionCheques, checks that cheques exist for it and describes them directly. PonClase
 * relabels the shared controls for the kind, and showEvent fills the currency list that both
 * routes use to translate the combo's index into a number.
 */
#include "dayclose/rptopsdocto.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "shell/apoyodialogos.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace ReportesPeriodo;

TfrmRptOpsDocto::TfrmRptOpsDocto(QWidget *parent)
    : TfrmVentanaPeriodo(parent, QStringLiteral("frmRptOpsDocto"), QString(), false)
{
    rbTodas = new QRadioButton(this);
    rbTodas->setObjectName(QStringLiteral("rbTodas"));
    rbUna = new QRadioButton(this);
    rbUna->setObjectName(QStringLiteral("rbUna"));
    auto *grupo = new QButtonGroup(this);
    grupo->addButton(rbTodas);
    grupo->addButton(rbUna);
    cbDivisas = new QComboBox(this);
    cbDivisas->setObjectName(QStringLiteral("cbDivisas"));
    datos->addWidget(rbTodas, 1, 0, 1, 3);
    datos->addWidget(rbUna, 2, 0);
    datos->addWidget(cbDivisas, 2, 1, 1, 2);
    chTabular = new QCheckBox(QStringLiteral("&1 Mostrar solo Tabular para Cobranza"), this);
    chCobrados = new QCheckBox(QStringLiteral("&2 Incluir Documentos ya Cobrados"), this);
    chNoCobrados = new QCheckBox(QStringLiteral("&3 Incluir Documento que no han sido Cobrados"), this);
    chTabular->setObjectName(QStringLiteral("chTabular"));
    chCobrados->setObjectName(QStringLiteral("chCobrados"));
    chNoCobrados->setObjectName(QStringLiteral("chNoCobrados"));
    // One of the two boxes starts checked, so turning on the tabular listing gives a usable
    // selection at once.
    chNoCobrados->setChecked(true);
    chCobrados->setEnabled(false);
    chNoCobrados->setEnabled(false);
    for (QCheckBox *c : {chTabular, chCobrados, chNoCobrados})
        principal->addWidget(c);
    agregaBotones();
    rbTodas->setChecked(true);
    // Disabled by hand because rbUna starts unchecked and emits no toggled signal that would do
    // it.
    cbDivisas->setEnabled(false);
    connect(rbUna, &QRadioButton::toggled, cbDivisas, &QWidget::setEnabled);
    // Unchecking the tabular box only disables the other two; their marks stay as they were.
    connect(chTabular, &QCheckBox::toggled, this, [this](bool marcada) {
        chCobrados->setEnabled(marcada);
        chNoCobrados->setEnabled(marcada);
        if (marcada)
            chCobrados->setFocus();
    });
    connect(btImprimir, &QPushButton::clicked, this, &TfrmRptOpsDocto::btImprimirClick);
    corren << edFecIni;
    enterLleva(cbDivisas, {edFecIni});
    enterLleva(chTabular, {chCobrados, chNoCobrados, edFecIni});
    enterLleva(chCobrados, {chNoCobrados, edFecIni});
    enterLleva(chNoCobrados, {edFecIni});
    PonClase(0);
}

int TfrmRptOpsDocto::MuestraReporte(int clase)
{
    PonClase(clase);
    // The window goes when it closes: its result is kept as it finishes.
    int resultado = QDialog::Rejected;
    // The lambda writes to a local by reference, so finished must arrive before this method
    // returns. If it does not arrive, the result stays Rejected.
    connect(this, &QDialog::finished, this, [&resultado](int r) { resultado = r; });
    apoyo::muestraModal(this);
    return resultado;
}

void TfrmRptOpsDocto::PonClase(int clase)
{
    FClase = clase;
    const bool cheques = clase == 1;
    setWindowTitle(cheques ? QStringLiteral("Operaciones de Cambio de Cheques Con Comisión.")
                           : QStringLiteral("Operaciones de C/V de Divisas Tipo Docto."));
    rbTodas->setText(cheques ? QStringLiteral("&Todos los Tipos de Docto.") : QStringLiteral("&Todas las Divisas"));
    rbUna->setText(cheques ? QStringLiteral("&Un Tipo de Docto.:") : QStringLiteral("&Una Sola Divisa:"));
    // Hiding the boxes does not clear them, which is why btImprimirClick also tests FClase before
    // trusting chTabular.
    for (QCheckBox *c : {chTabular, chCobrados, chNoCobrados})
        c->setVisible(cheques);
}

void TfrmRptOpsDocto::showEvent(QShowEvent *event)
{
    TfrmVentanaPeriodo::showEvent(event);
    FDivisas = VentanaDia::LlenaDivisas(cbDivisas, DivisasDocumento);
    if (FDivisas.isEmpty()) {
        apoyo::advierte(QStringLiteral("No existen Divisas tipo Documento\rpara utilizar esta opción."));
        // The close is queued for the event loop, so this show event finishes before the window
        // goes away.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    cbDivisas->setEnabled(rbUna->isChecked());
}

void TfrmRptOpsDocto::btImprimirClick()
{
    if (!validaFechas())
        return;
    TdmMain &dm = *dmMain();
    QDate fecha = VentanaDia::Lee(edFecIni);
    if (!fechaLaborable(fecha))
        return;
    const bool tabular = FClase == 1 && chTabular->isChecked();
    // With neither box checked the tabular listing would have nothing to select.
    if (tabular && !chCobrados->isChecked() && !chNoCobrados->isChecked()) {
        apoyo::advierte(QStringLiteral("Debe seleccionar Documentos Cobrados,\rDocumentos No Cobrados o Ambos."));
        chCobrados->setFocus();
        return;
    }
    // Read again after the working-day check, so the date and the text taken below both reflect
    // what the field holds now.
    fecha = VentanaDia::Lee(edFecIni);
    // -1 stands for all of them; the filter below tests una >= 0 so that a currency numbered 0 can
    // still be chosen.
    const int una = rbUna->isChecked() ? FDivisas.value(cbDivisas->currentIndex()).numero : -1;
    const QString texto = edFecIni->text();
    if (FClase == 0) {
        // The loader gives 2 as soon as one currency returns 2, skipping the rest; otherwise 1 if
        // at least one returned 1, else 0. Results of 0, 1, 0 give 1, while 0, 2 give 2 without
        // loading a third.
        reune(
            [&](const std::function<void(const QString &)> &progreso) {
                bool hay = false;
                for (const ReportesDia::Divisa &d : FDivisas) {
                    if (una >= 0 && d.numero != una)
                        continue;
                    progreso(QStringLiteral("Buscando operaciones de: ") + d.nombre + QStringLiteral("..."));
                    const int r = dm.CargaOperacionesDia(d.numero, QString(), fecha, QString(), QStringLiteral("*.*"),
                                                         true, false);
                    if (r == 2)
                        return 2;
                    hay = hay || r == 1;
                }
                return hay ? 1 : 0;
            },
            QStringLiteral("No existen operaciones de Compra/Venta para imprimir."), edFecIni,
            [&] { ejecuta(DescribeDocumentos(dm, texto)); });
        return;
    }
    EleccionCheques e;
    e.tipo = una;
    e.tabular = tabular;
    // When just one box is checked, cobrado is true for chCobrados and false for chNoCobrados.
    // When both are in the same state it keeps its initial value.
    if (chCobrados->isChecked() != chNoCobrados->isChecked())
        e.cobrado = chCobrados->isChecked();
    try {
        // The same selection is used for the check and for the report, so both look for the same
        // cheques.
        if (!HayCheques(dm, fecha, e)) {
            apoyo::advierte(QStringLiteral("No existen operaciones de Cambio\rde Cheques con Comisión para imprimir."));
            edFecIni->setFocus();
            return;
        }
        ejecuta(DescribeCheques(dm, fecha, texto, e));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}
