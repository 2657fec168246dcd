/*
 * Asks for a date and prints the position or the existences, or does it at once for today without
 * showing itself. MuestraReporte is the entry: it stores the mode and the class, and both ways end
 * in btImprimirClick, which reads the controls even when they were never seen. Printing goes
 * through the closing check, then takes tTempPosicion, builds the totals, prints them and releases
 * the table.
 */
#include "cash/rptresumen.h"

#include "cash/campofecha.h"
#include "cash/reportecajero.h"
#include "cash/reporteposicion.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/operacionesperiodo.h"
#include "shell/apoyodialogos.h"

#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmRptResumen::TfrmRptResumen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRptResumen"));
    setWindowTitle(QStringLiteral("Posición Actual"));
    apoyo::ponHint(this, QStringLiteral("Muestra e imprime la Posición Actual"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);
    auto *datos = new QGridLayout;
    // Crea supplies edFecha and btFecha, so it has to run before the connections and event filters
    // below, which use those pointers.
    CampoFecha::Crea(this, datos, 0, edFecha, btFecha);
    chDesglose = new QCheckBox(QStringLiteral("&Desglosar por Divisa, Cuenta, Grupo Usuarios, etc."), this);
    chDesglose->setObjectName(QStringLiteral("chDesglose"));
    datos->addWidget(chDesglose, 1, 0, 1, 3);
    principal->addLayout(datos);
    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btImprimir, btCerrar}));
    connect(btImprimir, &QPushButton::clicked, this, &TfrmRptResumen::btImprimirClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(btFecha, &QPushButton::clicked, this, &TfrmRptResumen::btFechaClick);
    edFecha->installEventFilter(this);
    chDesglose->installEventFilter(this);
}

void TfrmRptResumen::MuestraReporte(bool pregunta, int clase)
{
    FPregunta = pregunta;
    FClase = clase;
    CampoFecha::Pon(edFecha, ahora().date());
    if (pregunta) {
        apoyo::muestraModal(this);
        return;
    }
    // Unseen, the check box still carries the choice, because btImprimirClick reads it from there.
    // Only a preference of exactly 1 asks for the breakdown.
    chDesglose->setChecked(dmMain()->Pref.ShwPosDesglosada == 1);
    btImprimirClick();
    // With WA_DeleteOnClose set, closing also schedules the dialog's deletion, so a caller should
    // not use it after this way of printing.
    close();
}

bool TfrmRptResumen::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter moves from the date to the check box and from there prints. The key is consumed in
    // both cases, so the dialog does not also act on it.
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == edFecha && FPregunta)
            chDesglose->setFocus();
        else if (objeto == chDesglose)
            btImprimirClick();
        return true;
    }
    // The validation comes last in the condition, so it runs only when the focus really leaves the
    // date; a refused date gets the focus back.
    if (objeto == edFecha && evento->type() == QEvent::FocusOut && apoyo::dejaElControl(evento) && !edFechaExit())
        edFecha->setFocus();
    return QDialog::eventFilter(objeto, evento);
}

bool TfrmRptResumen::edFechaExit()
{
    return CampoFecha::Valida(edFecha);
}

void TfrmRptResumen::btFechaClick()
{
    if (CampoFecha::Elige(preguntas, edFecha) && FPregunta)
        btImprimir->setFocus();
}

void TfrmRptResumen::btImprimirClick()
{
    // Validated again here because printing can start without the date ever losing the focus, as
    // it does when the window is not shown.
    if (!edFechaExit())
        return;
    TdmMain &dm = *dmMain();
    const QDate fecha = CampoFecha::Lee(edFecha);
    const auto clase = FClase == 1 ? ReportePosicion::Clase::Existencias : ReportePosicion::Clase::Posicion;
    try {
        const QString rechazo = ReporteCajero::RechazoCierreAnterior(dm, fecha);
        if (!rechazo.isEmpty()) {
            apoyo::advierte(rechazo);
            if (FPregunta)
                edFecha->setFocus();
            return;
        }
    } catch (const db::DbError &e) {
        // The work table is not taken yet at this point, so returning leaves nothing to release.
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    // Held from the build to the end of the report: another computer's totals must never print
    // under this date's title.
    const QString posicion = QStringLiteral("tTempPosicion");
    // From here every path must reach LiberaTablaTrabajo at the end. That is why the block below
    // has no return and catches the database error itself.
    if (!dm.TomaTablaTrabajo(posicion)) {
        apoyo::advierte(DataMain::MensajeTablaOcupada);
        return;
    }
    // Only the answer 2 skips the printing; with 0, no operation up to the date, the report is
    // still run.
    try {
        // The totals routine told what stopped it; with a work table busy there is nothing of
        // this date to print.
        if (ReportePosicion::Genera(dm, clase, fecha) != 2)
            ReporteCajero::Ejecuta(dm, ReportePosicion::Describe(dm, clase, fecha, chDesglose->isChecked(), ahora()),
                                   false, archivoPdf);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "La posición no se generó:" << e.message();
        dm.MuestraErrorBD(e, e.table());
    }
    dm.LiberaTablaTrabajo(posicion);
}
