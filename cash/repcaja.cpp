/*
 * Asks for a cashier and a day and produces one of four reports: summary, detail, receipt or the
 * consolidated one of all boxes. FClase, set by PonClase, decides which controls are visible and
 * which report the print button gives. Both print buttons follow the same path: revisaFecha
 * settles the day, then genera prepares the data and prints or shows it. The list of cashiers is
 * read once, in the constructor, and the combo box keeps its order, so an index in one is valid in
 * the other.
 */
#include "cash/repcaja.h"

#include "cash/campofecha.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/operacionesperiodo.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfrmRepCaja::TfrmRepCaja(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRepCaja"));
    setWindowTitle(QStringLiteral("Reporte de Cajeros"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);
    auto *datos = new QGridLayout;
    txEmpleado = new QLabel(QStringLiteral("Empleado:"), this);
    cbEmpleados = new QComboBox(this);
    cbEmpleados->setObjectName(QStringLiteral("cbEmpleados"));
    datos->addWidget(txEmpleado, 0, 0);
    datos->addWidget(cbEmpleados, 0, 1, 1, 2);
    CampoFecha::Crea(this, datos, 1, edFecha, btFecha);
    chDetalle = new QCheckBox(QStringLiteral("Incluir &Detalle de Operaciones"), this);
    chDetalle->setObjectName(QStringLiteral("chDetalle"));
    datos->addWidget(chDetalle, 2, 0, 1, 3);
    principal->addLayout(datos);
    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    btRecibo = apoyo::boton(this, QStringLiteral("Imprimir en &Recibo"), QStringLiteral("btRecibo"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btImprimir, btRecibo, btCerrar}));
    connect(btImprimir, &QPushButton::clicked, this, &TfrmRepCaja::btImprimirClick);
    connect(btRecibo, &QPushButton::clicked, this, &TfrmRepCaja::btReciboClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(btFecha, &QPushButton::clicked, this, &TfrmRepCaja::btFechaClick);
    connect(chDetalle, &QCheckBox::clicked, this, &TfrmRepCaja::chDetalleClick);
    // These three controls send their keys through eventFilter, which moves the focus on Enter and
    // checks the date on leaving its field.
    for (QWidget *w : std::initializer_list<QWidget *>{cbEmpleados, edFecha, chDetalle})
        w->installEventFilter(this);
    abreDatos();
    PonClase(0);
}

void TfrmRepCaja::MuestraReporte(int clase)
{
    PonClase(clase);
    apoyo::muestraModal(this);
}

// Class 1 is the consolidated report, which covers no single cashier and has neither detail nor
// receipt; any other class shows all the controls.
void TfrmRepCaja::PonClase(int clase)
{
    FClase = clase;
    const bool consolidado = clase == 1;
    setWindowTitle(consolidado ? QStringLiteral("Reporte Consolidado de Cajas") : QStringLiteral("Reporte de Cajeros"));
    txEmpleado->setVisible(!consolidado);
    cbEmpleados->setVisible(!consolidado);
    // setChecked does not emit clicked, so chDetalleClick does not run, and the receipt button has
    // to be set separately below.
    chDetalle->setChecked(false);
    chDetalle->setVisible(!consolidado);
    btRecibo->setVisible(!consolidado);
}

// The people who may hold a cash box, before the window is first sized.
void TfrmRepCaja::abreDatos()
{
    TdmMain &dm = *dmMain();
    try {
        FCajeros = ReporteCajero::Cajeros(dm);
    } catch (const db::DbError &e) {
        // After an error the list stays empty, and showEvent then warns and closes the window.
        dm.MuestraErrorBD(e, e.table());
    }
    cbEmpleados->clear();
    for (const ReporteCajero::Cajero &c : FCajeros)
        cbEmpleados->addItem(QStringLiteral("(") + c.clave + QStringLiteral(") ") + c.nombre, c.clave);
}

void TfrmRepCaja::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The setup runs on the first show only; a later one keeps the date and the cashier already
    // chosen.
    if (std::exchange(FAbierta, true))
        return;
    if (FCajeros.isEmpty()) {
        apoyo::advierte(ReporteCajero::SinCajeros());
        // The close waits for the event loop, because the window is still in the middle of being
        // shown.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    CampoFecha::Pon(edFecha, QDate::currentDate());
    cbEmpleados->setCurrentIndex(0);
    (FClase == 1 ? static_cast<QWidget *>(btImprimir) : cbEmpleados)->setFocus();
}

bool TfrmRepCaja::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter walks from cashier to date to detail to the print button. With the detail box hidden,
    // the date goes straight to the button.
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == cbEmpleados)
            edFecha->setFocus();
        else if (objeto == edFecha)
            (chDetalle->isVisible() ? static_cast<QWidget *>(chDetalle) : btImprimir)->setFocus();
        else if (objeto == chDetalle)
            btImprimir->setFocus();
        else
            return QDialog::eventFilter(objeto, evento);
        // The key stops here; passed on, Enter could also press the dialog's default button.
        return true;
    }
    // The date is validated only when the other conditions hold, and a bad one brings the focus
    // back to its field.
    if (objeto == edFecha && evento->type() == QEvent::FocusOut && apoyo::dejaElControl(evento) && !edFechaExit())
        edFecha->setFocus();
    return QDialog::eventFilter(objeto, evento);
}

bool TfrmRepCaja::edFechaExit()
{
    return CampoFecha::Valida(edFecha);
}

void TfrmRepCaja::btFechaClick()
{
    if (CampoFecha::Elige(preguntas, edFecha))
        btImprimir->setFocus();
}

void TfrmRepCaja::chDetalleClick()
{
    // The receipt has no detailed form, so its button goes away while the detail box is checked.
    btRecibo->setVisible(!chDetalle->isChecked());
}

// Returns true with the day to report in `fecha`; on false the user has already been told or has
// declined, and `fecha` must not be used.
bool TfrmRepCaja::revisaFecha(QDate &fecha, bool conCierre)
{
    if (!edFechaExit())
        return false;
    fecha = CampoFecha::Lee(edFecha);
    TdmMain &dm = *dmMain();
    try {
        // Only the print button asks for the check of the previous closing; the receipt goes
        // without it.
        if (conCierre) {
            const QString rechazo = ReporteCajero::RechazoCierreAnterior(dm, fecha);
            if (!rechazo.isEmpty()) {
                apoyo::advierte(rechazo);
                edFecha->setFocus();
                return false;
            }
        }
        if (const auto noLaboral = ReporteCajero::RevisaDiaNoLaboral(dm, fecha)) {
            // The field changes before the question, so it already shows the proposed day while
            // the user decides, and keeps it if the answer is no.
            CampoFecha::Pon(edFecha, noLaboral->siguiente);
            if (!DialogService::actual().confirma(noLaboral->aviso +
                                                  QStringLiteral("\r\r¿Desea realizar la impresión?"))) {
                edFecha->setFocus();
                return false;
            }
            fecha = noLaboral->siguiente;
        }
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    return true;
}

void TfrmRepCaja::btImprimirClick()
{
    QDate fecha;
    if (!revisaFecha(fecha, true))
        return;
    using ReporteCajero::Clase;
    // The consolidated class is tested first, so the detail box only matters for the reports of
    // one cashier.
    genera(FClase == 1 ? Clase::Consolidado : chDetalle->isChecked() ? Clase::Detalle : Clase::Resumen, fecha);
}

void TfrmRepCaja::btReciboClick()
{
    QDate fecha;
    if (revisaFecha(fecha, false))
        genera(ReporteCajero::Clase::Recibo, fecha);
}

void TfrmRepCaja::genera(ReporteCajero::Clase clase, const QDate &fecha)
{
    using namespace ReporteCajero;
    TdmMain &dm = *dmMain();
    // Stays empty for the consolidated report, so Prepara and Describe then receive no cashier.
    Cajero cajero;
    if (clase != Clase::Consolidado && cbEmpleados->currentIndex() >= 0)
        cajero = FCajeros.value(cbEmpleados->currentIndex());
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Preparando Información..."));
    // Held in a local until the method ends, so it covers the preparation as well as the printing;
    // narrowing its scope would end it too early.
    const TablaReporte tabla(dm);
    if (!tabla.ok()) {
        progreso->close();
        apoyo::advierte(DataMain::MensajeTablaOcupada);
        return;
    }
    try {
        const Resultado r =
            Prepara(dm, clase, cajero.clave, fecha, [progreso](const QString &t) { progreso->PonMensaje(t); });
        // Closed before the result is examined, so the progress window is not left over a warning
        // or the report.
        progreso->close();
        if (r == Resultado::Ocupada) {
            apoyo::advierte(DataMain::MensajeTablaOcupada);
            return;
        }
        if (r == Resultado::SinOperaciones) {
            apoyo::advierte(SinOperaciones(clase, cajero.nombre));
            return;
        }
        // The report is described only once Prepara has found operations, since both other results
        // have returned by now.
        const Reporte reporte = Describe(dm, clase, cajero, fecha);
        if (clase == Clase::Recibo)
            ImprimeEnRecibo(dm, reporte);
        else
            Ejecuta(dm, reporte, false, archivoPdf);
    } catch (const db::DbError &e) {
        // The error may come from Prepara, while the progress window is still open, so it is
        // closed here too.
        progreso->close();
        qWarning().noquote() << "El reporte de cajeros se detuvo:" << e.message();
        dm.MuestraErrorBD(e, e.table());
    }
}
