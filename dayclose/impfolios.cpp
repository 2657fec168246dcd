/*
 * Runs the window that prints again the receipts between two folios. Pressing the print button
 * checks the range and the employee, locks the inputs, has the data module gather the rows and
 * gives the loop in reimpresion a set of callbacks tied to this window. FImprimiendo joins the
 * parts: cancel clears it, the loop reads it between folios and closing is refused while it is
 * set. The loop runs inside the button's handler, so a cancel is noticed only when events are
 * processed.
 */
#include "dayclose/impfolios.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "dayclose/reportesdia.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace ReimpresionFolios;

namespace {

// Qt makes radio buttons with the same parent exclusive, so `padre` decides which options form a
// set: the operation kind and the employee choice stay independent because each pair has its own
// group box.
QRadioButton *opcion(QWidget *padre, const QString &texto, const QString &nombre)
{
    auto *r = new QRadioButton(texto, padre);
    r->setObjectName(nombre);
    return r;
}

} // namespace

TfrmImpFolios::TfrmImpFolios(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImpFolios"));
    setWindowTitle(QStringLiteral("Impresión de Recibos"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);

    gbTipo = new QGroupBox(QStringLiteral("Tipo de Operación"), this);
    rbCompra = opcion(gbTipo, QStringLiteral("&1 Compra"), QStringLiteral("rbCompra"));
    rbVenta = opcion(gbTipo, QStringLiteral("&2 Venta"), QStringLiteral("rbVenta"));
    auto *tipos = new QHBoxLayout(gbTipo);
    tipos->addWidget(rbCompra);
    tipos->addWidget(rbVenta);
    rbCompra->setChecked(true);
    principal->addWidget(gbTipo);

    auto *folios = new QGridLayout;
    edFolioIni = new QLineEdit(this);
    edFolioIni->setObjectName(QStringLiteral("edFolioIni"));
    edFolioFin = new QLineEdit(this);
    edFolioFin->setObjectName(QStringLiteral("edFolioFin"));
    folios->addWidget(new QLabel(QStringLiteral("Folio Inicial:"), this), 0, 0);
    folios->addWidget(edFolioIni, 0, 1);
    folios->addWidget(new QLabel(QStringLiteral("Folio Final:"), this), 1, 0);
    folios->addWidget(edFolioFin, 1, 1);
    principal->addLayout(folios);

    gbEmpleado = new QGroupBox(QStringLiteral("Selección por Empleado"), this);
    rbTodos = opcion(gbEmpleado, QStringLiteral("&Todos"), QStringLiteral("rbTodos"));
    rbEmpleado = opcion(gbEmpleado, QStringLiteral("&Empleado:"), QStringLiteral("rbEmpleado"));
    cbEmpleado = new QComboBox(gbEmpleado);
    cbEmpleado->setObjectName(QStringLiteral("cbEmpleado"));
    cbEmpleado->setMinimumWidth(260);
    auto *empleados = new QGridLayout(gbEmpleado);
    empleados->addWidget(rbTodos, 0, 0);
    empleados->addWidget(rbEmpleado, 1, 0);
    empleados->addWidget(cbEmpleado, 1, 1);
    empleados->setColumnStretch(1, 1);
    principal->addWidget(gbEmpleado);

    btImprimir = apoyo::boton(this, QStringLiteral("&Imprimir"), QStringLiteral("btImprimir"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btImprimir, btCancelar, btCerrar}));

    for (QWidget *w : {static_cast<QWidget *>(edFolioIni), static_cast<QWidget *>(edFolioFin),
                       static_cast<QWidget *>(cbEmpleado)})
        w->installEventFilter(this);
    // Connected to clicked and not toggled: eligeEmpleados sets both buttons itself, and
    // setChecked does not emit clicked, so it is not entered again.
    connect(rbTodos, &QRadioButton::clicked, this, [this] { eligeEmpleados(false); });
    connect(rbEmpleado, &QRadioButton::clicked, this, [this] { eligeEmpleados(true); });
    connect(btImprimir, &QPushButton::clicked, this, &TfrmImpFolios::btImprimirClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmImpFolios::btCancelarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
}

// Returns the window to its resting state and reloads the employees, clearing the list first so a
// second show does not repeat them. If the read fails the list stays empty; printing for everyone
// remains possible.
void TfrmImpFolios::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FImprimiendo = false;
    rbTodos->setChecked(true);
    eligeEmpleados(false);
    habilita(false);
    cbEmpleado->clear();
    TdmMain &dm = *dmMain();
    try {
        for (const ReportesDia::Empleado &e : ReportesDia::Empleados(dm))
            cbEmpleado->addItem(QStringLiteral("(") + e.clave + QStringLiteral(") ") + e.nombre, e.clave);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tEmps"));
    }
    cbEmpleado->setCurrentIndex(0);
    edFolioIni->setFocus();
}

// Swaps two states: while printing only btCancelar answers, otherwise everything but it.
// Re-enabling gbEmpleado does not enable cbEmpleado if eligeEmpleados had disabled it, so the
// employee choice survives a run.
void TfrmImpFolios::habilita(bool imprimiendo)
{
    for (QWidget *w : {static_cast<QWidget *>(gbTipo), static_cast<QWidget *>(edFolioIni),
                       static_cast<QWidget *>(edFolioFin), static_cast<QWidget *>(gbEmpleado),
                       static_cast<QWidget *>(btImprimir), static_cast<QWidget *>(btCerrar)})
        w->setEnabled(!imprimiendo);
    btCancelar->setEnabled(imprimiendo);
}

void TfrmImpFolios::eligeEmpleados(bool uno)
{
    rbTodos->setChecked(!uno);
    rbEmpleado->setChecked(uno);
    cbEmpleado->setEnabled(uno);
    if (uno)
        cbEmpleado->setFocus();
}

void TfrmImpFolios::btImprimirClick()
{
    const Revision r = RevisaRango(edFolioIni->text(), edFolioFin->text());
    if (!r.rechazo.isEmpty()) {
        apoyo::advierte(r.rechazo);
        (r.campo == 0 ? edFolioIni : edFolioFin)->setFocus();
        return;
    }
    const QString tipo = rbCompra->isChecked() ? QStringLiteral("C") : QStringLiteral("V");
    QString clave;
    if (rbEmpleado->isChecked()) {
        clave = cbEmpleado->currentData().toString();
        // An empty key means every employee to ImprimeFolios, so a missing selection must stop
        // here; otherwise everybody's receipts would be printed.
        if (clave.isEmpty()) {
            apoyo::advierte(QStringLiteral("Debe seleccionar un Empleado."));
            cbEmpleado->setFocus();
            return;
        }
    }
    ImprimeFolios(tipo, r.primero, r.ultimo, clave);
}

// Serves the button and also the end of a run. It does not break the loop itself: it clears the
// flag that `sigue` returns once the current folio is done.
void TfrmImpFolios::btCancelarClick()
{
    habilita(false);
    FImprimiendo = false;
}

void TfrmImpFolios::ImprimeFolios(const QString &tipo, int primero, int ultimo, const QString &claveEmp)
{
    const int total = ultimo - primero + 1;
    habilita(true);
    FImprimiendo = true;
    TdmMain &dm = *dmMain();
    int reunidas = 0;
    try {
        // The last folio goes first in this call. After a DbError `reunidas` keeps its 0, so the
        // failure leaves through the same branch as any result other than 1, which unlocks the
        // window.
        reunidas = dm.CargaRangoFolios(ultimo, primero, tipo);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    if (reunidas != 1) {
        btCancelarClick();
        return;
    }
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Preparando la Impresión..."));
    Ciclo c;
    c.progreso = [progreso](const QString &texto) { progreso->PonMensaje(texto); };
    // Turns a database error into the loop's result 3, so Imprime ends in order and still returns
    // its count. The progress window closes before the error is shown.
    c.imprime = [&](int folio) {
        try {
            // An operation of earlier days, read from the gathered rows; a missing folio is skipped quietly.
            return dm.ImprimeRecibo(folio, tipo, claveEmp, false, false, false);
        } catch (const db::DbError &e) {
            progreso->close();
            dm.MuestraErrorBD(e, e.table());
            return 3;
        }
    };
    c.pausa = [&] { pausa.espera(dm.Pref.PausaShowRpt); };
    // Events must run before the flag is read: a click on cancel may still be waiting in the
    // queue, and its handler is what clears FImprimiendo.
    c.sigue = [this] {
        QCoreApplication::processEvents();
        return FImprimiendo;
    };
    const Avance a = Imprime(primero, ultimo, c);
    progreso->close();
    if (a.fallo)
        btCancelarClick();
    // Shown after a cancel or a failure too, where folios not reached count as not printed: with
    // 100 to 104 `total` is 5, so 2 printed reports 3 missing.
    apoyo::advierte(Resumen(total, a.impresos, !claveEmp.isEmpty()));
    btCancelarClick();
}

void TfrmImpFolios::reject()
{
    if (FImprimiendo) {
        apoyo::advierte(QStringLiteral("Debe terminar de imprimir para cerrar la ventana."));
        return;
    }
    QDialog::reject();
}

bool TfrmImpFolios::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter is consumed so that it moves the focus instead of pressing the dialog's default
    // button. After the last folio or the employee list it goes to print, or to cancel while print
    // is disabled.
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == edFolioIni)
            edFolioFin->setFocus();
        else
            (btImprimir->isEnabled() ? btImprimir : btCancelar)->setFocus();
        return true;
    }
    if ((objeto == edFolioIni || objeto == edFolioFin) && evento->type() == QEvent::FocusOut &&
        apoyo::dejaElControl(evento, btCerrar)) {
        auto *caja = static_cast<QLineEdit *>(objeto);
        const QString rechazo = RechazoAlSalir(caja->text(), caja == edFolioIni);
        if (!rechazo.isEmpty()) {
            apoyo::advierte(rechazo);
            caja->setFocus();
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
