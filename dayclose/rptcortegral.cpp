/*
 * Asks for a date, and in kind 1 also a currency, then runs a report of that day's operations.
 * PonClase fixes the kind before the window shows, and showEvent uses it to decide whether the
 * currency list is filled. btImprimirClick checks the date, loads the day's movements and passes a
 * description of the report to ejecuta, with database errors caught around the whole sequence.
 */
#include "dayclose/rptcortegral.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/operacionesperiodo.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/mensaje.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ReportesDia;

TfrmRptCorteGral::TfrmRptCorteGral(QWidget *parent) : QDialog(parent), calendario(EligeFecha)
{
    setObjectName(QStringLiteral("frmRptCorteGral"));
    // Closing destroys the dialog, so it must be created with new and its pointer not used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);
    auto *datos = new QGridLayout;
    txDivisa = new QLabel(QStringLiteral("Divisa:"), this);
    cbDivisas = new QComboBox(this);
    cbDivisas->setObjectName(QStringLiteral("cbDivisas"));
    datos->addWidget(txDivisa, 0, 0);
    datos->addWidget(cbDivisas, 0, 1, 1, 2);
    VentanaDia::Crea(this, datos, 1, edFecha, btFecha);
    principal->addLayout(datos);
    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btImprimir, btCerrar}));
    connect(btImprimir, &QPushButton::clicked, this, &TfrmRptCorteGral::btImprimirClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(btFecha, &QPushButton::clicked, this, &TfrmRptCorteGral::btFechaClick);
    for (QWidget *w : std::initializer_list<QWidget *>{cbDivisas, edFecha})
        w->installEventFilter(this);
    PonClase(0);
}

void TfrmRptCorteGral::MuestraReporte(int clase)
{
    PonClase(clase);
    apoyo::muestraModal(this);
}

void TfrmRptCorteGral::PonClase(int clase)
{
    FClase = clase;
    setWindowTitle(clase == 1 ? QStringLiteral("Concentrado de Operaciones")
                              : QStringLiteral("Detalle General de Operaciones"));
    txDivisa->setVisible(clase == 1);
    cbDivisas->setVisible(clase == 1);
}

void TfrmRptCorteGral::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    VentanaDia::Pon(edFecha, QDate::currentDate());
    // Kind 0 hides the currency row, so FDivisas is not filled and the focus starts on the print
    // button.
    if (FClase != 1) {
        btImprimir->setFocus();
        return;
    }
    // The combo's index is later used to look up FDivisas, so both must keep the same order.
    FDivisas = VentanaDia::LlenaDivisas(cbDivisas, DivisasConcentrado);
    cbDivisas->setFocus();
}

bool TfrmRptCorteGral::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter walks from currency to date to print button. Returning true consumes the key, which
    // would otherwise reach the dialog and could press its default button.
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento) && (objeto == cbDivisas || objeto == edFecha)) {
        (objeto == cbDivisas ? static_cast<QWidget *>(edFecha) : btImprimir)->setFocus();
        return true;
    }
    if (objeto == edFecha && evento->type() == QEvent::FocusOut && apoyo::dejaElControl(evento) &&
        !VentanaDia::Valida(edFecha))
        edFecha->setFocus();
    return QDialog::eventFilter(objeto, evento);
}

void TfrmRptCorteGral::btFechaClick()
{
    if (VentanaDia::Elige(calendario, edFecha))
        btImprimir->setFocus();
}

void TfrmRptCorteGral::btImprimirClick()
{
    if (!VentanaDia::Valida(edFecha))
        return;
    TdmMain &dm = *dmMain();
    const QDate fecha = VentanaDia::Lee(edFecha);
    try {
        // An empty text means the date is accepted; otherwise it is the warning to show.
        const QString rechazo = RechazoSinCierreAnterior(dm, fecha);
        if (!rechazo.isEmpty()) {
            apoyo::advierte(rechazo);
            edFecha->setFocus();
            return;
        }
        // Both lambdas capture locals by reference, so they are valid only while this function
        // runs.
        VentanaDia::ReporteDeMovimientos(
            [&] { return dm.CargaMovimientosPoliza(false, false, fecha, true, true); }, edFecha,
            [&] {
                // With an empty FDivisas, as in kind 0, value() returns a default Divisa instead
                // of reading out of range.
                ejecuta(DescribeCorteGral(dm, FClase, FDivisas.value(cbDivisas->currentIndex()), edFecha->text()));
            });
    } catch (const db::DbError &e) {
        frmMensaje()->close();
        qWarning().noquote() << "El detalle general se detuvo:" << e.message();
        dm.MuestraErrorBD(e, e.table());
    }
}

void TfrmRptCorteGral::ejecuta(const Reporte &r)
{
    // Kept before running, so the description remains available even if Ejecuta throws.
    UltimoReporte = r;
    Ejecuta(r, archivoPdf);
}
