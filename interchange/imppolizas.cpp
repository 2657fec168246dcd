/*
 * Prints one policy per working day of a date range, as a journal entry, a cash voucher or a
 * general voucher. The click handler guards the run and reports database errors; imprime checks
 * the type, the number and the dates, cuts the range at the last closed day and walks the days;
 * imprimeDia loads and prints a single day. Two results travel back from each day: whether the
 * loop may go on, and whether something was printed, which decides if the journal number advances.
 * The cash account read on the first show is used by the journal entries.
 */
#include "interchange/imppolizas.h"

#include "common/dialogservice.h"
#include "compliance/reports/apoyoexportacion.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/operacionesperiodo.h"
#include "dayclose/reportesdia.h"
#include "interchange/exportarcontpaq.h"
#include "interchange/polizas.h"
#include "platform/reportes/rowsource.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/mensaje.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

const QString kFormato = QStringLiteral("dd/MM/yyyy");

} // namespace

TfrmImpPolizas::TfrmImpPolizas(QWidget *duenio) : QDialog(duenio), FDm(*dmMain())
{
    setObjectName(QStringLiteral("frmImpPolizas"));
    setWindowTitle(QStringLiteral("Impresión de Pólizas"));
    apoyo::ponHint(this, QStringLiteral("Impresión de Pólizas en un Rango de Fechas"));
    // The picker is held in a replaceable function, so eligeFecha can run without opening the
    // calendar window.
    pideFecha = [](const QDate &d) { return EligeFecha(d); };

    QLayout *fechas = RangoPolizas::CreaFechas(this, edFecIni, btFecIni, edFecFin, btFecFin);

    grpTipo = new QGroupBox(QStringLiteral("Selección de Tipo de Pólizas a Imprimir"), this);
    grpTipo->setObjectName(QStringLiteral("grpTipo"));
    auto *tipos = new QVBoxLayout(grpTipo);
    optDiario = new QRadioButton(QStringLiteral("&1 Pólizas de Diario"), grpTipo);
    optDiario->setObjectName(QStringLiteral("optDiario"));
    optCaja = new QRadioButton(QStringLiteral("&2 Pólizas de Caja"), grpTipo);
    optCaja->setObjectName(QStringLiteral("optCaja"));
    optGeneral = new QRadioButton(QStringLiteral("&3 Pólizas Generales"), grpTipo);
    optGeneral->setObjectName(QStringLiteral("optGeneral"));
    edNumPoliza = new QLineEdit(QStringLiteral("1"), grpTipo);
    edNumPoliza->setObjectName(QStringLiteral("edNumPoliza"));
    chkDesglose = new QCheckBox(QStringLiteral("&Desglosar por Divisa y/o Cuenta"), grpTipo);
    chkDesglose->setObjectName(QStringLiteral("chkDesglose"));
    auto *numero = new QHBoxLayout;
    numero->addWidget(optDiario);
    numero->addWidget(new QLabel(QStringLiteral("No. Póliza Inicial:"), grpTipo));
    numero->addWidget(edNumPoliza);
    tipos->addLayout(numero);
    tipos->addWidget(optCaja);
    tipos->addWidget(optGeneral);
    tipos->addWidget(chkDesglose);

    btImprimir = apoyo::boton(this, QStringLiteral("&Imprimir"), QStringLiteral("btImprimir"));
    apoyo::ponHint(btImprimir, QStringLiteral("Imprimir directamente las Pólizas Seleccionadas| "));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    capas->addLayout(fechas);
    capas->addWidget(grpTipo);
    capas->addLayout(apoyo::filaBotones({btImprimir, btCerrar}));

    // The first choice is made before the signals are connected, so opcionCambio has to be called
    // by hand to set the enabled state of the fields.
    optDiario->setChecked(true);
    opcionCambio();
    for (QLineEdit *e : {edNumPoliza, edFecIni, edFecFin})
        e->installEventFilter(this);
    // A change of type emits toggled twice, for the button switched off and the one switched on.
    // opcionCambio only reads the current states, so the repetition does no harm.
    for (QRadioButton *r : {optDiario, optCaja, optGeneral})
        connect(r, &QRadioButton::toggled, this, [this] { opcionCambio(); });
    connect(btFecIni, &QPushButton::clicked, this, [this] { eligeFecha(edFecIni); });
    connect(btFecFin, &QPushButton::clicked, this, [this] { eligeFecha(edFecFin); });
    connect(btImprimir, &QPushButton::clicked, this, [this] { btImprimirClick(); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmImpPolizas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FMostrada) {
        FMostrada = true;
        FormShow();
    }
}

// A failed read is reported and leaves CtaContCaja as it was, empty on the first show; the dialog
// stays open.
void TfrmImpPolizas::FormShow()
{
    try {
        CtaContCaja = Polizas::CuentaCaja(FDm);
    } catch (const db::DbError &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tConcep"));
    }
}

// The starting number applies only to journal entries and the breakdown only to vouchers. A
// disabled box keeps its value, and imprime and imprimeDia read each one only for the types it
// belongs to.
void TfrmImpPolizas::opcionCambio()
{
    edNumPoliza->setEnabled(optDiario->isChecked());
    chkDesglose->setEnabled(optCaja->isChecked() || optGeneral->isChecked());
}

bool TfrmImpPolizas::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *caja = qobject_cast<QLineEdit *>(objeto);
    // Enter walks from the number to the first date, to the last date, and then prints. Returning
    // true consumes the key; otherwise the dialog would also handle it and could press its default
    // button.
    if (caja && apoyo::esEnter(evento)) {
        if (caja == edNumPoliza)
            edFecIni->setFocus();
        else if (caja == edFecIni)
            edFecFin->setFocus();
        else
            btImprimirClick();
        return true;
    }
    // The result is not used here, since imprime reads both dates again. The event goes on to the
    // base class, so the box still handles its own loss of focus.
    if (caja && (caja == edFecIni || caja == edFecFin) && evento->type() == QEvent::FocusOut &&
        apoyo::dejaElControl(evento, btCerrar))
        apoyoexportacion::LeeFechaDelRango(caja, caja == edFecIni, true);
    return QDialog::eventFilter(objeto, evento);
}

void TfrmImpPolizas::eligeFecha(QLineEdit *caja)
{
    apoyoexportacion::EligeFecha(caja, QDate::currentDate(), pideFecha);
}

// The button stays disabled during the run and is enabled again on success, refusal or database
// error alike. The message window is closed in the catch because an exception can leave imprimeDia
// between showing and closing it.
bool TfrmImpPolizas::btImprimirClick()
{
    btImprimir->setEnabled(false);
    bool hecho = false;
    try {
        hecho = imprime();
    } catch (const db::DbError &e) {
        frmMensaje()->close();
        qWarning().noquote() << "La impresión de pólizas se detuvo:" << e.message();
        FDm.MuestraErrorBD(e, e.table());
    }
    btImprimir->setEnabled(true);
    return hecho;
}

bool TfrmImpPolizas::imprime()
{
    if (!optDiario->isChecked() && !optCaja->isChecked() && !optGeneral->isChecked()) {
        apoyo::advierte(QStringLiteral("Por lo menos debe seleccionar un Tipo de Pólizas."));
        optDiario->setFocus();
        return false;
    }
    // Stays 0 for vouchers, which carry no number. For journal entries, "", "12a" and a value too
    // large for an int fail the conversion and get the first text; "0" and "-3" convert but get
    // the second.
    int numero = 0;
    if (optDiario->isChecked()) {
        bool entero = false;
        numero = edNumPoliza->text().trimmed().toInt(&entero);
        const QString rechazo = !entero       ? QStringLiteral("Debe escribir un Número de Póliza Inicial correcto.")
                                : numero <= 0 ? QStringLiteral("El Número de Póliza Inicial debe ser mayor que 0.")
                                              : QString();
        if (!rechazo.isEmpty()) {
            apoyo::advierte(rechazo);
            edNumPoliza->setFocus();
            return false;
        }
    }
    const std::optional<QDate> inicial = apoyoexportacion::LeeFechaDelRango(edFecIni, true, true);
    if (!inicial)
        return false;
    std::optional<QDate> final = apoyoexportacion::LeeFechaDelRango(edFecFin, false, true);
    if (!final)
        return false;
    // Equal dates pass, so a single day can be printed.
    if (*inicial > *final) {
        apoyo::advierte(QStringLiteral("La Fecha Final debe ser mayor o igual a la Inicial."));
        edFecFin->setFocus();
        return false;
    }
    // Only closed days are printed. With 10/03 as the last closed day, 12/03 to 15/03 is refused,
    // while 08/03 to 15/03 asks first and then prints 08/03 to 10/03. An invalid date here means
    // there is no closed day to print.
    const QDate cierre = FDm.FechaUltCierre;
    if (!cierre.isValid() || *inicial > cierre) {
        apoyo::advierte(
            QStringLiteral("No hay días ya cerrados en el período seleccionado,\rno es posible Imprimir las Pólizas."));
        edFecIni->setFocus();
        return false;
    }
    if (*final > cierre) {
        if (!DialogService::actual().confirma(
                QStringLiteral("La Fecha Final es mayor al Ultimo día Cerrado,\rsolo se imprimirá hasta el ") +
                cierre.toString(kFormato) + QStringLiteral("\r\r¿Desea continuar?")))
            return false;
        final = cierre;
    }
    // The number advances only after a journal entry that was printed, so a day without operations
    // leaves no gap: starting at 7 with nothing on the second of three days, the entries are 7 and
    // 8. A false from imprimeDia ends the loop without the final message, and the days printed
    // before it stay printed.
    for (const QDate &dia : Polizas::DiasLaborables(FDm, *inicial, *final)) {
        bool impreso = false;
        if (!imprimeDia(dia, numero, impreso))
            return false;
        if (impreso && optDiario->isChecked())
            ++numero;
    }
    apoyo::advierte(QStringLiteral("La impresión se realizó correctamente."));
    return true;
}

// The return value and `impreso` answer different questions. False ends the whole range; true with
// `impreso` still false means this day gave nothing and the next one follows. The caller must pass
// `impreso` as false, because the early exits do not set it.
bool TfrmImpPolizas::imprimeDia(const QDate &dia, int numero, bool &impreso)
{
    TfrmMensaje *mensaje = frmMensaje();
    mensaje->MuestraMensaje(QStringLiteral("Buscando operaciones del día: ") + dia.toString(kFormato) +
                            QStringLiteral("..."));
    // An empty path is passed on when no folder is set. With a folder, 5 March 2024 goes to
    // "20240305.pdf", so a second run over the same day uses the same name.
    const QString pdf =
        carpetaPdf.isEmpty() ? QString() : QDir(carpetaPdf).filePath(dia.toString(QStringLiteral("yyyyMMdd")) + ".pdf");
    if (optDiario->isChecked()) {
        const Polizas::Poliza p = Polizas::Construye(FDm, dia);
        mensaje->close();
        if (p.estado == Polizas::Poliza::Ocupada)
            return false;
        if (p.estado == Polizas::Poliza::SinOperaciones)
            return true;
        // Noted before printing, so the list holds the jobs attempted, whatever `impreso` says
        // afterwards.
        impresos << QStringLiteral("PolDia.Rpt|%1|%2").arg(dia.toString(kFormato)).arg(numero);
        impreso = Polizas::ImprimeDiario(FDm, p, dia, numero, CtaContCaja, true, pdf);
        return true;
    }
    const bool caja = optCaja->isChecked();
    // The hold on the work table lasts until the function returns, so it covers both the loading
    // of the movements and the report printed from them. Narrowing its scope would let go of the
    // table before the printing is done.
    const ReportesDia::Retencion tabla(FDm, {QStringLiteral("tTempMovtos")});
    if (!tabla.ok()) {
        mensaje->close();
        apoyo::advierte(DataMain::MensajeTablaOcupada);
        return false;
    }
    // A result of 2 stops the range and 0 skips the day; otherwise the voucher is printed. The
    // message window is closed before the result is tested, so no exit leaves it open.
    const int r = FDm.CargaMovimientosPoliza(caja, caja, dia, true, false);
    mensaje->close();
    if (r == 2)
        return false;
    if (r == 0)
        return true;
    const ReportesDia::Reporte reporte =
        ReportesDia::DescribePoliza(FDm, caja ? ReportesDia::PolizaCaja : ReportesDia::PolizaGeneral,
                                    chkDesglose->isChecked(), dia.toString(kFormato));
    impresos << QStringLiteral("%1|%2|").arg(reporte.archivo, dia.toString(kFormato));
    SqlRowSource filas(FDm.dbMain().qt(), reporte.sql, reporte.parametros);
    impreso = Polizas::Ejecuta(FDm, reporte.archivo, reporte.titulo, reporte.valores, filas, true, pdf);
    return true;
}
