/*
 * One dialog prints seven kinds of daily report. PonClase sets the kind and shows the controls it
 * needs, showEvent fills the lists, and btImprimirClick checks the date and passes to the Imprime
 * method of the kind. Those methods prepare the data, describe the report and end in ejecuta.
 * FClase steers all of this, so it must be set before the window is shown. FDivisas and FEmpleados
 * run parallel to their combos and are read by the combo's index.
 */
#include "dayclose/impdia.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/operacionesperiodo.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/geometria.h"
#include "shell/mensaje.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace ReportesDia;

namespace {

// The texts that change with the kind of report. An empty `grupo` or `detalle` hides its box, so
// the pointers must not be null: PonClase reads their first character.
struct Disposicion
{
    int clase;
    const char *caption;
    const char *grupo;   // the group box's caption; empty: hidden
    const char *detalle; // the detail box's
};

const Disposicion kDisposiciones[] = {
    {Operaciones, "Operaciones de C/V del Día", "&Agrupar por Cotización conforme entraron",
     "&Mostrar Operación por Operación (Consecutivo)"},
    {PorEmpleado, "Operaciones de C/V por Empleado", "&Agrupar por Cotización", "&Mostrar Operación por Operación"},
    {Balance, "Balance del día", "", ""},
    {Utilidad, "Determinación de Utilidad", "", ""},
    {PolizaCaja, "Póliza de Caja", "&Mostrar por Grupo de Divisa", "&Desglosar por Divisa y/o Cuenta"},
    {PolizaGeneral, "Póliza General", "&Mostrar por Grupo de Divisa", "&Desglosar por Divisa y/o Cuenta"},
    {Existencias, "Existencias Actuales", "&Agrupar por Cotización conforme entraron",
     "&Mostrar Operación por Operación"},
};

// An unknown kind falls back to the first row, so that row's place in the table matters.
const Disposicion &disposicion(int clase)
{
    for (const Disposicion &d : kDisposiciones)
        if (d.clase == clase)
            return d;
    return kDisposiciones[0];
}

// Shown and caught: the report's rows could not be read or written.
template <class F> void protegido(F &&f)
{
    try {
        f();
    } catch (const db::DbError &e) {
        // The error may strike while the wait window is open, so it is closed before the error is
        // shown.
        frmMensaje()->close();
        qWarning().noquote() << "El reporte del día se detuvo:" << e.message();
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

} // namespace

// Creates the controls of every kind once; PonClase later only shows, hides and renames them.
TfrmImpDia::TfrmImpDia(QWidget *parent) : QDialog(parent), calendario(EligeFecha)
{
    setObjectName(QStringLiteral("frmImpDia"));
    setWindowTitle(QStringLiteral("Impresión Diaria"));
    setToolTip(QStringLiteral("Consulta e Impresión"));
    auto *principal = new QVBoxLayout(this);

    grpDivisa = new QGroupBox(this);
    auto *divisa = new QGridLayout(grpDivisa);
    optTodasDivisa = new QRadioButton(QStringLiteral("&Todas las Divisas y Productos"), grpDivisa);
    chkInfoCltes = new QCheckBox(QStringLiteral("&Separar por Cliente"), grpDivisa);
    optUnaDivisa = new QRadioButton(QStringLiteral("&Una sola Divisa:"), grpDivisa);
    txDivisa = new QLabel(QStringLiteral("Divisa/Cta:"), grpDivisa);
    cbDivisas = new QComboBox(grpDivisa);
    cbDivisas->setObjectName(QStringLiteral("cbDivisas"));
    divisa->addWidget(optTodasDivisa, 0, 0);
    divisa->addWidget(chkInfoCltes, 0, 1);
    divisa->addWidget(optUnaDivisa, 1, 0);
    divisa->addWidget(txDivisa, 2, 0);
    divisa->addWidget(cbDivisas, 2, 1);
    principal->addWidget(grpDivisa);

    auto *datos = new QGridLayout;
    txEmpleado = new QLabel(QStringLiteral("Empleado:"), this);
    cbEmps = new QComboBox(this);
    cbEmps->setObjectName(QStringLiteral("cbEmps"));
    datos->addWidget(txEmpleado, 0, 0);
    datos->addWidget(cbEmps, 0, 1, 1, 2);
    VentanaDia::Crea(this, datos, 1, edFecha, btFecha);
    chkGrupo = new QCheckBox(this);
    chkGrupo->setObjectName(QStringLiteral("chkGrupo"));
    chkDetalle = new QCheckBox(this);
    chkDetalle->setObjectName(QStringLiteral("chkDetalle"));
    datos->addWidget(chkGrupo, 2, 0, 1, 3);
    datos->addWidget(chkDetalle, 3, 0, 1, 3);
    principal->addLayout(datos);

    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btImprimir, btCerrar}));

    connect(btImprimir, &QPushButton::clicked, this, &TfrmImpDia::btImprimirClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(btFecha, &QPushButton::clicked, this, &TfrmImpDia::btFechaClick);
    connect(optTodasDivisa, &QRadioButton::clicked, this, &TfrmImpDia::aplicaEleccion);
    connect(optUnaDivisa, &QRadioButton::clicked, this, &TfrmImpDia::aplicaEleccion);
    connect(chkInfoCltes, &QCheckBox::clicked, this, &TfrmImpDia::aplicaEleccion);
    // toggled also fires when code sets a box, so the boxes stay opposite then too. The radio
    // buttons above use clicked, which setChecked does not fire, and so PonClase has to call
    // aplicaEleccion itself.
    connect(chkGrupo, &QCheckBox::toggled, this, [this] { opuestas(chkGrupo); });
    connect(chkDetalle, &QCheckBox::toggled, this, [this] { opuestas(chkDetalle); });
    for (QWidget *w : std::initializer_list<QWidget *>{cbDivisas, cbEmps, edFecha})
        w->installEventFilter(this);
    VentanaDia::Pon(edFecha, QDate::currentDate());
    // Gives FClase and the controls a valid state before MuestraReporte chooses the real kind.
    PonClase(Operaciones);
}

// The order matters: the kind decides which controls are visible, the size follows from them, and
// only then does the window open and showEvent fill its lists.
int TfrmImpDia::MuestraReporte(int clase)
{
    PonClase(clase);
    // The window is kept between kinds: each kind's caption and controls size it again.
    geometria::ajusta(this);
    apoyo::muestraModal(this);
    return result();
}

void TfrmImpDia::PonClase(int clase)
{
    FClase = clase;
    const Disposicion &d = disposicion(clase);
    setWindowTitle(QString::fromUtf8(d.caption));
    const bool operaciones = clase == Operaciones || clase == PorEmpleado;
    const bool poliza = clase == PolizaCaja || clase == PolizaGeneral;
    grpDivisa->setVisible(!poliza);
    optTodasDivisa->setVisible(operaciones);
    optUnaDivisa->setVisible(operaciones);
    chkInfoCltes->setVisible(clase == Operaciones);
    txEmpleado->setVisible(clase == PorEmpleado);
    cbEmps->setVisible(clase == PorEmpleado);
    // The date's label has no member here, so it is found by its object name; it must exist under
    // "txFecha", as the pointer is used unchecked. Existencias hides the date because it reports
    // the present moment.
    for (QWidget *w :
         std::initializer_list<QWidget *>{edFecha, btFecha, findChild<QLabel *>(QStringLiteral("txFecha"))})
        w->setVisible(clase != Existencias);
    chkGrupo->setText(QString::fromUtf8(d.grupo));
    chkDetalle->setText(QString::fromUtf8(d.detalle));
    chkGrupo->setVisible(*d.grupo != '\0');
    chkDetalle->setVisible(*d.detalle != '\0');
    // For kinds without the choice the hidden button is still set to one currency, so eleccion()
    // never reports all currencies for them.
    if (operaciones)
        optTodasDivisa->setChecked(true);
    else
        optUnaDivisa->setChecked(true);
    // Has to run last: for the two operation kinds it overrides the visibility and text of the
    // boxes set above.
    aplicaEleccion();
}

// All currencies or one, in kinds 1 and 2; one currency with the combo enabled otherwise.
void TfrmImpDia::aplicaEleccion()
{
    const bool operaciones = FClase == Operaciones || FClase == PorEmpleado;
    if (!operaciones) {
        cbDivisas->setEnabled(true);
        return;
    }
    // All currencies: no combo and no grouping box, and the detail box shows only for Operaciones
    // when not separated by customer. One currency: the combo and both boxes, with separation by
    // customer disabled.
    const bool todas = optTodasDivisa->isChecked();
    cbDivisas->setEnabled(!todas);
    chkInfoCltes->setEnabled(todas);
    if (todas) {
        chkGrupo->setVisible(false);
        chkDetalle->setText(QString::fromUtf8(disposicion(FClase).detalle));
        chkDetalle->setVisible(FClase == Operaciones && !chkInfoCltes->isChecked());
    } else {
        chkGrupo->setVisible(true);
        chkDetalle->setVisible(true);
        chkDetalle->setText(QStringLiteral("&Mostrar Operación por Operación"));
        // PonClase also comes through here while the window is still hidden, when the focus should
        // not be moved.
        if (isVisible())
            cbDivisas->setFocus();
    }
}

// Ticking one of the two boxes unticks the other.
void TfrmImpDia::opuestas(QCheckBox *marcada)
{
    if (FCambiando)
        return;
    // Setting the other box fires its toggled signal, which leads back here; the flag ends that
    // second pass at once.
    FCambiando = true;
    (marcada == chkGrupo ? chkDetalle : chkGrupo)->setChecked(!marcada->isChecked());
    FCambiando = false;
    btImprimir->setFocus();
}

// Runs at each opening, since the window is kept between reports: the lists are read anew and the
// boxes go back to grouped without detail.
void TfrmImpDia::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    TdmMain &dm = *dmMain();
    FDivisas = VentanaDia::LlenaDivisas(cbDivisas, DivisasDia);
    if (FClase == PorEmpleado) {
        try {
            // If the reading throws, the assignment does not happen and the combo is refilled from
            // the former list, so its index still matches FEmpleados.
            FEmpleados = Empleados(dm);
        } catch (const db::DbError &e) {
            dm.MuestraErrorBD(e, QStringLiteral("tEmps"));
        }
        cbEmps->clear();
        for (const Empleado &e : FEmpleados)
            cbEmps->addItem(QStringLiteral("(") + e.clave + QStringLiteral(") ") + e.nombre, e.clave);
        cbEmps->setCurrentIndex(0);
    }
    // The hidden field could still hold the date chosen for another kind.
    if (FClase == Existencias)
        VentanaDia::Pon(edFecha, QDate::currentDate());
    chkGrupo->setChecked(true);
    chkDetalle->setChecked(false);
    btImprimir->setFocus();
}

// Enter moves to the next control in use: from the currency to the employee if shown, else to the
// date, else to the print button. For Existencias, with neither shown, it goes straight to the
// button. Returning true keeps the dialog from also taking Enter as a press of its default button.
bool TfrmImpDia::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        const bool fecha = edFecha->isVisible() && edFecha->isEnabled();
        if (objeto == cbDivisas)
            (cbEmps->isVisible() ? static_cast<QWidget *>(cbEmps)
             : fecha             ? static_cast<QWidget *>(edFecha)
                                 : btImprimir)
                ->setFocus();
        else if (objeto == cbEmps)
            (fecha ? static_cast<QWidget *>(edFecha) : btImprimir)->setFocus();
        else if (objeto == edFecha)
            btImprimir->setFocus();
        else
            return QDialog::eventFilter(objeto, evento);
        return true;
    }
    // The conditions are tested in this order so that the date is validated only when the focus
    // really leaves the field; a refused date takes the focus back.
    if (objeto == edFecha && evento->type() == QEvent::FocusOut && apoyo::dejaElControl(evento) && !edFechaExit())
        edFecha->setFocus();
    return QDialog::eventFilter(objeto, evento);
}

bool TfrmImpDia::edFechaExit()
{
    return VentanaDia::Valida(edFecha);
}

void TfrmImpDia::btFechaClick()
{
    if (VentanaDia::Elige(calendario, edFecha))
        btImprimir->setFocus();
}

// Takes a snapshot of the controls. chkGrupo is not read, as it is the opposite of chkDetalle. An
// index outside a list gives a default currency or employee.
EleccionOperaciones TfrmImpDia::eleccion() const
{
    EleccionOperaciones e;
    e.clase = FClase;
    e.todas = optTodasDivisa->isChecked();
    e.porCliente = chkInfoCltes->isChecked();
    e.detalle = chkDetalle->isChecked();
    e.divisa = FDivisas.value(cbDivisas->currentIndex());
    e.empleado = FEmpleados.value(cbEmps->currentIndex());
    e.fecha = edFecha->text();
    return e;
}

void TfrmImpDia::btImprimirClick()
{
    // Stock is reported as of now, so none of the date checks below apply.
    if (FClase == Existencias) {
        protegido([this] { ImprimeExistencias(); });
        return;
    }
    // Checked here as well as on leaving the field, so that the date is read only from a valid
    // text.
    if (!edFechaExit())
        return;
    TdmMain &dm = *dmMain();
    QDate fecha = VentanaDia::Lee(edFecha);
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, fecha, siguiente, descripcion)) {
        // The field moves to the suggested day before the question is asked and keeps it even if
        // the answer is no.
        VentanaDia::Pon(edFecha, siguiente);
        if (!DialogService::actual().confirma(QStringLiteral("La fecha seleccionada es un día no laborable,\r\r") +
                                              descripcion +
                                              QStringLiteral("\r\rLa fecha sugerida es el siguiente día disponible."
                                                             "\r\r¿Desea realizar la impresión?"))) {
            edFecha->setFocus();
            return;
        }
        // From here on the date and the text of the field agree; the reports use both.
        fecha = siguiente;
    }
    // The operation reports leave here, so the warning about a day not yet closed is only for the
    // balance, the profit and the policies.
    if (FClase == Operaciones || FClase == PorEmpleado) {
        protegido([&] { ImprimeOperaciones(fecha); });
        return;
    }
    // With a last close on the 10th, the 10th prints at once and the 11th asks first. An invalid
    // last close means no day is closed, so every date asks.
    if (!dm.FechaUltCierre.isValid() || fecha > dm.FechaUltCierre) {
        if (!DialogService::actual().confirma(
                QStringLiteral("La fecha seleccionada es un día que no ha sido cerrado,\res probable que la "
                               "información no esté correcta.\r\r¿ Desea continuar con la impresión ?"))) {
            if (edFecha->isVisible() && edFecha->isEnabled())
                edFecha->setFocus();
            return;
        }
    }
    protegido([&] {
        if (FClase == Balance)
            ImprimeBalance(fecha);
        else if (FClase == Utilidad)
            ImprimeUtilidad(fecha);
        else
            ImprimePoliza(fecha);
    });
}

// Runs inside protegido, so a database error thrown at any step also closes the wait window opened
// here.
void TfrmImpDia::ImprimeOperaciones(const QDate &fecha)
{
    TdmMain &dm = *dmMain();
    const EleccionOperaciones e = eleccion();
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Preparando Información..."));
    // The table to hold depends on where the chosen report reads its rows. `tabla` is a local that
    // lives until the method returns, so it spans both the filling and the printing.
    const Retencion tabla(dm, {LeeExistencias(e) ? QStringLiteral("tTempExist") : QStringLiteral("tTempMovtos")});
    if (!tabla.ok()) {
        progreso->close();
        apoyo::advierte(DataMain::MensajeTablaOcupada);
        return;
    }
    const int r = PreparaOperaciones(dm, e, fecha, FDivisas, [progreso](const QString &t) { progreso->PonMensaje(t); });
    // With all currencies chosen, the disabled combo goes back to its first entry; otherwise the
    // index is set to itself and nothing changes.
    cbDivisas->setCurrentIndex(e.todas ? 0 : cbDivisas->currentIndex());
    progreso->close();
    // A result of 2 ends here with no message of its own, 0 warns that there are no operations,
    // and other values go on to print.
    if (r == 2)
        return;
    if (r == 0) {
        apoyo::advierte(SinOperaciones(e));
        return;
    }
    ejecuta(DescribeOperaciones(dm, e));
}

void TfrmImpDia::ImprimeBalance(const QDate &fecha)
{
    ejecuta(DescribeBalance(*dmMain(), FDivisas.value(cbDivisas->currentIndex()).numero, fecha, edFecha->text()));
}

void TfrmImpDia::ImprimeUtilidad(const QDate &fecha)
{
    TdmMain &dm = *dmMain();
    const int divisa = FDivisas.value(cbDivisas->currentIndex()).numero;
    // Loading and printing are handed over as two functions. Both capture locals by reference, so
    // they may run only while this call lasts.
    VentanaDia::ReporteDeMovimientos([&] { return dm.CargaDeterminacionUtilidad(divisa, true, fecha, false, true); },
                                     cbDivisas, [&] { ejecuta(DescribeUtilidad(dm, edFecha->text())); });
}

void TfrmImpDia::ImprimePoliza(const QDate &fecha)
{
    TdmMain &dm = *dmMain();
    // One flag fills two arguments of the loading and tells the cash policy from the general one;
    // the description takes FClase itself.
    const bool caja = FClase == PolizaCaja;
    VentanaDia::ReporteDeMovimientos(
        [&] { return dm.CargaMovimientosPoliza(caja, caja, fecha, true, false); }, edFecha,
        [&] { ejecuta(DescribePoliza(dm, FClase, chkDetalle->isChecked(), edFecha->text())); });
}

void TfrmImpDia::ImprimeExistencias()
{
    TdmMain &dm = *dmMain();
    const Divisa divisa = FDivisas.value(cbDivisas->currentIndex());
    // The moment is taken once, so the calculation and the printed date and time agree even if
    // midnight passes in between.
    const QDateTime ahora = QDateTime::currentDateTime();
    const Retencion tabla(dm, {QStringLiteral("tTempExist")});
    double total = 0;
    // A table that cannot be held counts as result 2, so it gives the same message as a
    // calculation that another user blocks, and the calculation is not started.
    const int r = tabla.ok() ? dm.CalculaExistencias(divisa.numero, false, ahora.date(), 0, total) : 2;
    if (r == 2) {
        apoyo::advierte(QStringLiteral(
            "Otra Persona no permite obtener\rlas existencias por el momento.\r\rDeberá intentarlo mas tarde."));
        return;
    }
    if (r == 0) {
        apoyo::advierte(QStringLiteral("No se encuentran Existencias por el momento\rde ") + divisa.nombre);
        return;
    }
    frmMensaje()->close();
    ejecuta(DescribeExistencias(dm, chkDetalle->isChecked(), ahora.date(), ahora.time()));
}

void TfrmImpDia::ejecuta(const Reporte &r)
{
    // Stored before the run, so UltimoReporte holds this report even if running it throws.
    UltimoReporte = r;
    Ejecuta(r, archivoPdf);
}
