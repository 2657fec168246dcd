/*
 * Base dialog for report windows that ask for one date or a range, with an optional client search.
 * The constructor builds the date rows; a window then adds its own controls through creaBusqueda
 * and enterLleva, and its buttons through agregaBotones. One event filter handles Enter and checks
 * dates when focus leaves them. To print, validaFechas checks the text, periodo reads it, reune
 * fills the work table under a hold and ejecuta runs the report. btImprimir and btCerrar must
 * exist before the user can act, since the filter and the date picker use them.
 */
#include "dayclose/ventanaperiodo.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/operacionesperiodo.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

TfrmVentanaPeriodo::BuscaUsuario &buscador()
{
    // One function shared by all the windows, created on first use and empty until PonBuscaUsuario
    // sets it.
    static TfrmVentanaPeriodo::BuscaUsuario f;
    return f;
}

QString etiquetaCliente(const QSqlQuery &q, int desde)
{
    // desde is the column of Ident, and the three name parts must follow it: 1 when ClaveCliente
    // comes first in the SELECT, 0 when it is absent.
    return QStringLiteral("(") + q.value(desde).toString() + QStringLiteral(") ") +
           TdmMain::UneNombreCompleto(q.value(desde + 1).toString(), q.value(desde + 2).toString(),
                                      q.value(desde + 3).toString());
}

} // namespace

void TfrmVentanaPeriodo::PonBuscaUsuario(BuscaUsuario busca)
{
    buscador() = std::move(busca);
}

TfrmVentanaPeriodo::TfrmVentanaPeriodo(QWidget *parent, const QString &nombre, const QString &titulo, bool periodo)
    : QDialog(parent), calendario(EligeFecha), FPeriodo(periodo)
{
    setObjectName(nombre);
    setWindowTitle(titulo);
    // The window deletes itself when closed; an owner that also deletes it, such as a smart
    // pointer, must turn this off first.
    setAttribute(Qt::WA_DeleteOnClose);
    principal = new QVBoxLayout(this);
    datos = new QGridLayout;
    principal->addLayout(datos);
    VentanaDia::Crea(this, datos, 0, edFecIni, btFecIni);
    edFecIni->installEventFilter(this);
    // edFecFin is created further down, but the lambda reads it at the click, when the constructor
    // has finished.
    connect(btFecIni, &QPushButton::clicked, this, [this] { eligeFecha(edFecIni, FPeriodo ? edFecFin : nullptr); });
    if (!periodo)
        return;
    edFecIni->setObjectName(QStringLiteral("edFecIni"));
    // The cast relies on VentanaDia::Crea placing the label in column 0 of its row.
    static_cast<QLabel *>(datos->itemAtPosition(0, 0)->widget())->setText(QStringLiteral("Fecha Inicial:"));
    VentanaDia::Crea(this, datos, 1, edFecFin, btFecFin);
    edFecFin->setObjectName(QStringLiteral("edFecFin"));
    btFecFin->setObjectName(QStringLiteral("btFecFin"));
    static_cast<QLabel *>(datos->itemAtPosition(1, 0)->widget())->setText(QStringLiteral("Fecha Final:"));
    edFecFin->installEventFilter(this);
    connect(btFecFin, &QPushButton::clicked, this, [this] { eligeFecha(edFecFin, nullptr); });
}

void TfrmVentanaPeriodo::agregaBotones()
{
    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    // Appended to the end of the main layout, so whatever should appear above the buttons has to
    // be added earlier.
    principal->addLayout(apoyo::filaBotones({btImprimir, btCerrar}));
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
}

QCheckBox *TfrmVentanaPeriodo::casilla(QWidget *padre, const QString &texto, const QString &nombre, bool marcada)
{
    auto *c = new QCheckBox(texto, padre);
    c->setObjectName(nombre);
    c->setChecked(marcada);
    return c;
}

QRadioButton *TfrmVentanaPeriodo::opcion(QWidget *padre, const QString &texto, const QString &nombre)
{
    auto *r = new QRadioButton(texto, padre);
    r->setObjectName(nombre);
    return r;
}

void TfrmVentanaPeriodo::creaBusqueda(int fila, const QString &hint)
{
    edBusca = new QLineEdit(this);
    edBusca->setObjectName(QStringLiteral("edBusca"));
    apoyo::ponHint(edBusca, hint);
    btBusca = apoyo::boton(this, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBusca"));
    txCliente = new QLabel(this);
    txCliente->setObjectName(QStringLiteral("txCliente"));
    datos->addWidget(edBusca, fila, 1);
    datos->addWidget(btBusca, fila, 2);
    // The label fills the following row across two columns, so the caller must keep both fila and
    // fila + 1 free.
    datos->addWidget(txCliente, fila + 1, 1, 1, 2);
    edBusca->installEventFilter(this);
    connect(btBusca, &QPushButton::clicked, this, &TfrmVentanaPeriodo::btBuscaClick);
}

void TfrmVentanaPeriodo::cargaPrimerCliente()
{
    // Cleared before the query, so an empty table or a database error leaves no client from an
    // earlier load.
    FHayClientes = false;
    ClaveCliente.clear();
    EtiquetaCliente.clear();
    TdmMain &dm = *dmMain();
    try {
        // The excluded key is replaced when null because a comparison with SQL NULL is true for no
        // row, which would hide every client.
        dm.dbMain().forEach(
            QStringLiteral("SELECT ClaveCliente, Ident, Nombre, ApellidoPaterno, ApellidoMaterno FROM "
                           "tCliente WHERE ClaveCliente <> ? ORDER BY ClaveCliente LIMIT 1"),
            {ClienteExcluido.isNull() ? QStringLiteral("") : ClienteExcluido},
            [&](const QSqlQuery &q) {
                FHayClientes = true;
                ClaveCliente = q.value(0).toString();
                EtiquetaCliente = etiquetaCliente(q, 1);
            },
            QStringLiteral("tCliente"));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tCliente"));
    }
    // The label exists only in windows that called creaBusqueda; the others still get the key and
    // the label text.
    if (txCliente)
        txCliente->setText(EtiquetaCliente);
}

void TfrmVentanaPeriodo::btBuscaClick()
{
    const QString clave = buscador() ? buscador()(this, edBusca->text()) : QString();
    // Turns true only when a row arrives. With no search function set, an empty answer, the
    // excluded client or an unknown key, it stays false and the previous ClaveCliente and
    // EtiquetaCliente remain.
    bool hallado = false;
    if (!clave.isEmpty() && clave != ClienteExcluido)
        dmMain()->dbMain().forEach(
            QStringLiteral(
                "SELECT Ident, Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente WHERE ClaveCliente = ? "
                "ORDER BY NumEmp LIMIT 1"),
            {clave},
            [&](const QSqlQuery &q) {
                hallado = true;
                ClaveCliente = clave;
                EtiquetaCliente = etiquetaCliente(q, 0);
            },
            QStringLiteral("tCliente"));
    if (!hallado) {
        QApplication::beep();
        edBusca->setFocus();
        return;
    }
    txCliente->setText(EtiquetaCliente);
    focusNextChild();
}

void TfrmVentanaPeriodo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QDate hoy = QDate::currentDate();
    // On 15/03/2024 a range starts as 01/03/2024 to 15/03/2024 and a single date as 15/03/2024.
    // This runs on each show event, so a date set before show() is overwritten.
    VentanaDia::Pon(edFecIni, FPeriodo ? QDate(hoy.year(), hoy.month(), 1) : hoy);
    if (edFecFin)
        VentanaDia::Pon(edFecFin, hoy);
}

bool TfrmVentanaPeriodo::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        // Looked up first, so a route set by enterLleva overrides the default Enter behaviour of
        // the same control below.
        if (const auto destinos = FLlevan.constFind(objeto); destinos != FLlevan.constEnd()) {
            // The list is in order of preference: the first visible and enabled control takes the
            // focus.
            for (QWidget *w : *destinos)
                if (w->isVisible() && w->isEnabled()) {
                    w->setFocus();
                    break;
                }
            // Enter is consumed even if no target could take the focus, so it does not reach the
            // dialog and press a default button.
            return true;
        }
        if (objeto == edBusca) {
            if (edBusca->text().trimmed().isEmpty())
                QApplication::beep();
            else
                btBuscaClick();
            return true;
        }
        // Enter in these controls acts as a click on the print button, which does nothing while
        // that button is disabled.
        if (corren.contains(objeto)) {
            btImprimir->click();
            return true;
        }
        if (objeto == edFecIni || objeto == edFecFin) {
            focusNextChild();
            return true;
        }
    }
    // Worked out for every event, but used only for the date fields, so "Final" for other objects
    // has no effect.
    const QString cual = !FPeriodo            ? QString()
                         : objeto == edFecIni ? QStringLiteral("Inicial")
                                              : QStringLiteral("Final");
    // Valida comes last because it shows a message: the short circuit keeps it from running for
    // other objects, other events or a focus change that dejaElControl does not count as leaving.
    if ((objeto == edFecIni || objeto == edFecFin) && evento->type() == QEvent::FocusOut &&
        apoyo::dejaElControl(evento, btCerrar) && !VentanaDia::Valida(static_cast<QLineEdit *>(objeto), cual))
        static_cast<QWidget *>(objeto)->setFocus();
    return QDialog::eventFilter(objeto, evento);
}

void TfrmVentanaPeriodo::enterLleva(QWidget *desde, const QList<QWidget *> &a)
{
    // A second call for the same control replaces its list. Without the filter installed here, the
    // route would never be consulted.
    FLlevan.insert(desde, a);
    desde->installEventFilter(this);
}

void TfrmVentanaPeriodo::eligeFecha(QLineEdit *edFecha, QWidget *siguiente)
{
    // After a choice the focus goes from the initial date to the final one, and from there to the
    // print button; without a choice it is not moved here.
    if (VentanaDia::Elige(calendario, edFecha))
        (siguiente ? siguiente : btImprimir)->setFocus();
}

bool TfrmVentanaPeriodo::validaFechas()
{
    if (!FPeriodo)
        return VentanaDia::Valida(edFecIni);
    // Stops at the first refusal, so the user gets one message at a time and the focus goes to the
    // field it names.
    return VentanaDia::Valida(edFecIni, QStringLiteral("Inicial")) &&
           VentanaDia::Valida(edFecFin, QStringLiteral("Final"));
}

ReportesPeriodo::Periodo TfrmVentanaPeriodo::periodo() const
{
    // Needs the final date field, so it is only for windows built with periodo true. Call
    // validaFechas first, since unreadable text gives invalid dates here.
    return {VentanaDia::Lee(edFecIni), VentanaDia::Lee(edFecFin), edFecIni->text(), edFecFin->text()};
}

bool TfrmVentanaPeriodo::fechaLaborable(QDate &fecha)
{
    QDate anterior, siguiente;
    QString descripcion;
    // The date is accepted unchanged unless the check reports it and also gives a valid following
    // day to suggest.
    if (!dmMain()->ChecaDiaNoLaboral(nullptr, anterior, fecha, siguiente, descripcion) || !siguiente.isValid())
        return true;
    // Written before the question, so after a refusal the field already shows the suggested day;
    // the caller's fecha changes only on acceptance.
    VentanaDia::Pon(edFecIni, siguiente);
    if (!DialogService::actual().confirma(QStringLiteral("La fecha seleccionada es un día no laborable,\r\r") +
                                          descripcion + QStringLiteral("\r\r") +
                                          QStringLiteral("La fecha sugerida es el siguiente día disponible.") +
                                          QStringLiteral("\r\r") + QStringLiteral("¿Desea realizar la impresión?"))) {
        edFecIni->setFocus();
        return false;
    }
    fecha = siguiente;
    return true;
}

void TfrmVentanaPeriodo::reune(const std::function<int(const std::function<void(const QString &)> &)> &carga,
                               const QString &sinFilas, QWidget *foco, const std::function<void()> &reporta,
                               const QString &tabla)
{
    TdmMain &dm = *dmMain();
    try {
        VentanaDia::ReporteDeMovimientos(
            [&] {
                // The name of a work table of the schema, never a value typed or read.
                dm.dbMain().exec(QStringLiteral("DELETE FROM ") + tabla, {}, tabla);
                return carga([](const QString &linea) {
                    // The builder blocks the event loop, so pending events are processed after
                    // each line to let the progress window repaint.
                    frmMensaje()->PonMensaje(linea);
                    QCoreApplication::processEvents();
                });
            },
            foco, reporta, sinFilas, tabla);
    } catch (const db::DbError &e) {
        // An exception from the builder skips the close in ReporteDeMovimientos, so the progress
        // window is closed here before the error is shown.
        frmMensaje()->close();
        qWarning().noquote() << "El reporte se detuvo:" << e.message();
        dm.MuestraErrorBD(e, e.table());
    }
}

void TfrmVentanaPeriodo::ejecuta(const ReportesDia::Reporte &r)
{
    // Stored before the run, so the description is available even if Ejecuta throws.
    UltimoReporte = r;
    ReportesDia::Ejecuta(r, archivoPdf);
}
