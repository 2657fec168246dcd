/*
 * Drives the day close from a dialog: it proposes a date, lists the type "C" movements up to it
 * and, on the button, hands the work to CierreDelDia. One click runs in a fixed order: the date
 * check, the control checks, then the close itself under a wait window. A refusal, a stop or an
 * error leads back to an idle window. FFecha holds the day in hand, and FEnProceso, raised while
 * the control checks and the close run, keeps the window from being closed half-way.
 */
#include "dayclose/calculo.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/operacionesperiodo.h"
#include "core/schema/esquema.h"
#include "dayclose/cierredia.h"
#include "dayclose/espera.h"
#include "shell/apoyodialogos.h"
#include "shell/confirma.h"
#include "shell/main.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The notices' colours as the callers give them (blue-green-red).
constexpr int kRojo = 255, kBlanco = 16777215, kMarino = 8388608, kGris = 8421504;

const QString kNoCerrar = QStringLiteral("No es posible cerrar la ventana\rmientras se está procesando.");

QString corta(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The check that refused has already chosen the presentation and the text; the two notice styles
// share one confirmation window and differ only in title and colours.
void muestraRechazo(const CierreDelDia::Rechazo &r)
{
    switch (r.como) {
    case CierreDelDia::Presentacion::Mensaje:
        DialogService::actual().mensaje(r.texto, TipoMensaje::Advertencia);
        break;
    case CierreDelDia::Presentacion::AlertaCritica:
        frmConfirma()->MuestraAviso(QStringLiteral("Alerta Crítica"), r.texto, QString(), true, false, kRojo, kBlanco,
                                    kRojo);
        break;
    case CierreDelDia::Presentacion::Notificacion:
        frmConfirma()->MuestraAviso(QStringLiteral("Notificación"), r.texto, QString(), true, false, kBlanco, kMarino,
                                    kGris);
        break;
    }
}

} // namespace

TfrmCalculo::TfrmCalculo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCalculo"));
    setWindowTitle(QStringLiteral("Cierre del Día"));
    setToolTip(QStringLiteral("Realiza el cierre del día"));
    auto *principal = new QVBoxLayout(this);
    principal->addWidget(new QLabel(QStringLiteral("Se realizará el Cierre del Día:"), this));
    pnFecCierre = new QLabel(this);
    pnFecCierre->setObjectName(QStringLiteral("pnFecCierre"));
    pnFecCierre->setAlignment(Qt::AlignCenter);
    pnFecCierre->setMinimumHeight(36);
    pnFecCierre->setStyleSheet(QStringLiteral("QLabel { color: lime; background-color: black; font-size: 18pt; "
                                              "font-weight: bold; }"));
    principal->addWidget(pnFecCierre);
    principal->addWidget(new QLabel(QStringLiteral("Información de Compras o Entradas a Procesar"), this));
    grdConsidera = new QTableView(this);
    grdConsidera->setObjectName(QStringLiteral("grdConsidera"));
    grdConsidera->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdConsidera->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdConsidera->verticalHeader()->hide();
    // The rate ("###,##0.0000") and quantity ("#,###,###,##0.00") columns.
    apoyo::columnaNumerica(grdConsidera, 2, 4);
    apoyo::columnaNumerica(grdConsidera, 3, 2);
    principal->addWidget(grdConsidera, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    btCalculo = new QPushButton(QStringLiteral("&Realizar Cierre"), this);
    btCalculo->setObjectName(QStringLiteral("btCalculo"));
    btCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    btCerrar->setObjectName(QStringLiteral("btCerrar"));
    botones->addWidget(btCalculo);
    botones->addWidget(btCerrar);
    principal->addLayout(botones);
    connect(btCalculo, &QPushButton::clicked, this, &TfrmCalculo::btCalculoClick);
    connect(btCerrar, &QPushButton::clicked, this, &TfrmCalculo::btCerrarClick);
    // An invalid date makes the filter end at 30/12/1899, so the grid gets its columns here,
    // before FormShow knows the real day.
    AplicaFiltros(QDate());
}

TfrmCalculo::~TfrmCalculo()
{
    // The grid is a child that Qt deletes in the base destructor, after the members are gone, so
    // it lets go of the model while that still exists. m_modelo is declared after tCompras and so
    // dies before the dataset it was built on.
    grdConsidera->setModel(nullptr);
}

void TfrmCalculo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmCalculo::FormShow()
{
    TdmMain &dm = *dmMain();
    if (!dm.FechaIniOps.isValid()) {
        DialogService::actual().mensaje(QStringLiteral("No se ha fijado la Fecha de Inicio de Operaciones,\rverifique "
                                                       "que ya se haya establecido la Empresa pre-determinada."),
                                        TipoMensaje::Advertencia);
        btCalculo->setEnabled(false);
        // The zero timer puts the rejection off until control is back in the event loop, so the
        // dialog is not dismissed from inside its own show event.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    btCalculo->setEnabled(true);
    FEnProceso = false;
    // Worked out again at each showing, as the last close may have changed since the window was
    // built.
    ponFecha(CierreDelDia::FechaPropuesta(dm));
    AplicaFiltros(FFecha);
}

void TfrmCalculo::ponFecha(const QDate &dia)
{
    FFecha = dia;
    pnFecCierre->setText(corta(dia));
}

void TfrmCalculo::AplicaFiltros(const QDate &dia)
{
    TdmMain &dm = *dmMain();
    try {
        // One dataset and model for the window's life, so the grid is sized with its headings
        // before the window first shows; each date only changes the filter.
        if (!tCompras) {
            tCompras = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tMovtos")));
            tCompras->setIndex(QStringLiteral("CalculaKey"));
        }
        tCompras->close();
        // Takes the movements up to and including the day, not just that day's: with day 7, an
        // entry of day 5 is listed too.
        tCompras->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                            db::Filter::eq(QStringLiteral("Tipo"), QStringLiteral("C")) &&
                            db::Filter::le(QStringLiteral("Fecha"), dia.isValid() ? dia : QDate(1899, 12, 30)));
        tCompras->open();
        if (!m_modelo) {
            m_modelo = std::make_unique<db::DatasetModel>(*tCompras);
            m_modelo->setColumns({"NumeroDivisa", "Folio", "Cotizacion", "Cantidad", "Fecha", "Concepto"},
                                 {"No. Divisa", "Folio", "Cotizacion", "Cantidad", "Fecha", "Concepto"});
        }
        m_modelo->reload();
        // btCalculoClick takes the model off the grid before a close; this is what puts it back,
        // whether the close succeeded or not.
        if (grdConsidera->model() != m_modelo.get())
            grdConsidera->setModel(m_modelo.get());
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}

bool TfrmCalculo::RevisionSellosActiva()
{
    return CierreDelDia::RevisionSellosActiva(*dmMain());
}

void TfrmCalculo::recupera()
{
    TdmMain &dm = *dmMain();
    // Override cursors are stacked and one restore removes just the top one, so the loop runs
    // until none is left.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    btCalculo->setEnabled(true);
    btCerrar->setEnabled(true);
    FEnProceso = false;
    // btCerrar has to be enabled before this, as a disabled button does not take the focus.
    btCerrar->setFocus();
    AplicaFiltros(FFecha);
    dm.CargaFolios();
}

void TfrmCalculo::btCalculoClick()
{
    if (FEnProceso)
        return;
    TdmMain &dm = *dmMain();
    QDate dia = FFecha;
    try {
        const QDate leida = dia;
        const auto rechazo = CierreDelDia::RevisaFecha(dm, dia);
        // RevisaFecha may move the day through its reference. Label and grid follow before a
        // refusal is shown, so the message and the screen speak of the same day.
        if (dia != leida) {
            ponFecha(dia);
            AplicaFiltros(dia);
        }
        if (rechazo) {
            muestraRechazo(*rechazo);
            return;
        }
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    DialogService::actual().mensaje(
        QStringLiteral("Este Proceso graba la información contable\ry esconde de las ventanas las operaciones que ya "
                       "se hayan\rprocesado o que ya no sean necesarias\r\rUsted podrá regresar las operaciones "
                       "mediante el Proceso\rpara Revertir el Cierre."),
        TipoMensaje::Advertencia);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btCalculo->setEnabled(false);
    btCerrar->setEnabled(false);
    // From here attempts to close the window are refused. Each way out below has to lower the
    // flag, through recupera or at the end of a good close.
    FEnProceso = true;
    try {
        if (const auto rechazo = CierreDelDia::RevisaControles(dm, dia)) {
            // The wait cursor goes first, since the notice expects an answer from the user.
            QApplication::restoreOverrideCursor();
            muestraRechazo(*rechazo);
            recupera();
            return;
        }
    } catch (const db::DbError &e) {
        QApplication::restoreOverrideCursor();
        dm.MuestraErrorBD(e, e.table());
        recupera();
        return;
    }

    TfrmMensaje *espera = frmMensaje();
    espera->MuestraMensaje(QStringLiteral("Realizando el proceso del Cierre de día: ") + corta(dia) +
                           QStringLiteral("..."));
    const auto escribe = EsperaCierre::Escritor(espera);
    // The same writer serves as the global progress sink and as the close's own. The global one
    // would stay installed after this method, so it is taken out before the wait window closes.
    DataMain::instalaProgreso(escribe);
    CierreDelDia::Avance avance;
    avance.espera = escribe;
    avance.trasDivisa = trasDivisa;
    // The grid does not read while the close writes.
    grdConsidera->setModel(nullptr);
    CierreDelDia::Resultado r;
    // When Cierra throws, r is never assigned and keeps its initial estado, which is Cerrado
    // (Cierra relies on that start value), so the failure needs its own flag.
    bool fallo = false;
    try {
        r = CierreDelDia::Cierra(dm, dia, avance);
    } catch (const db::DbError &e) {
        fallo = true;
        DataMain::instalaProgreso({});
        espera->close();
        QApplication::restoreOverrideCursor();
        dm.MuestraErrorBD(e, e.table());
    }
    // After an error these two calls have already run once: there the wait window had to go before
    // the error message appeared.
    DataMain::instalaProgreso({});
    espera->close();
    if (fallo || r.estado != CierreDelDia::Resultado::Cerrado) {
        // Detenido brings a text to show; when the work tables could not be taken, Cierra has
        // already given its own message.
        if (r.estado == CierreDelDia::Resultado::Detenido)
            DialogService::actual().mensaje(r.mensaje, TipoMensaje::Advertencia);
        // Proposed again from the dates in dm, which Cierra puts back when it undoes a close;
        // recupera then refills the grid for that day.
        ponFecha(CierreDelDia::FechaPropuesta(dm));
        recupera();
        return;
    }

    // Stays off until FormShow turns it on again, so the button closes one day at most per
    // showing.
    btCalculo->setEnabled(false);
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    ponFecha(r.siguiente);
    AplicaFiltros(r.siguiente);
    DialogService::actual().mensaje(QStringLiteral("El Proceso terminó correctamente."), TipoMensaje::Informacion);
    btCerrar->setEnabled(true);
    // Lowered after the final message, so the window cannot be dismissed while that is still open.
    FEnProceso = false;

    // The question is put only when the reminder is due, as && stops at the first false; a yes
    // queues the update instead of running it here.
    if (CierreDelDia::RecordatorioListas(dm) &&
        frmConfirma()->MuestraAviso(QStringLiteral("Alerta"),
                                    QStringLiteral("Han pasado más de siete días desde la última\rActualización de "
                                                   "las Listas de Personas Bloqueadas y SDN/OFAC."),
                                    QStringLiteral("¿Desea realizar el proceso de Actualización ahora?"), true, true,
                                    kBlanco, kRojo, kRojo)) {
        // The main window starts the update once this window is gone.
        if (TfrmMain *principal = frmMain())
            principal->PostMensaje(TfrmMain::WM_ActualizaListasCierre);
    }
    // accept does not pass through reject, so FormCloseQuery is not asked on this way out.
    accept();
}

void TfrmCalculo::btCerrarClick()
{
    // close sends a close event, which QDialog answers by calling reject; the check for a running
    // close is made there.
    close();
}

bool TfrmCalculo::FormCloseQuery()
{
    if (!FEnProceso)
        return true;
    DialogService::actual().mensaje(kNoCerrar, TipoMensaje::Advertencia);
    return false;
}

void TfrmCalculo::reject()
{
    // On a no the base reject is not called and the dialog stays visible, which makes QDialog
    // ignore the close event.
    if (FormCloseQuery())
        QDialog::reject();
}
