/*
 * Serves all the report kinds with one window: PonClase stores the kind in FClase and shapes
 * captions, labels and visible rows from its Datos entry, and the later steps look the kind up
 * again through FClase. Printing validates the dates, asks Existe whether there is anything to
 * list and then runs the report. Kinds 3 and 10 take a detour through reune, because Construye has
 * to fill the work table before their report can read it.
 */
#include "pawn/rptempenos.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "pawn/reportesempenos.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ReportesEmpenos;

namespace {

// Walks the grid's full width; cells that are empty or hold no widget are skipped, so a row may
// have fewer widgets than the grid has columns.
void muestraFila(QGridLayout *rejilla, int fila, bool visible)
{
    for (int col = 0; col < rejilla->columnCount(); ++col)
        if (QLayoutItem *item = rejilla->itemAtPosition(fila, col); item && item->widget())
            item->widget()->setVisible(visible);
}

} // namespace

TfrmRptEmpenos::TfrmRptEmpenos(QWidget *parent)
    : TfrmVentanaPeriodo(parent, QStringLiteral("frmRptEmpenos"), QString(), true)
{
    chResumen = new QCheckBox(QStringLiteral("&1 Imprimir Resumen"), this);
    chResumen->setObjectName(QStringLiteral("chResumen"));
    chResumen->setChecked(true);
    principal->addWidget(chResumen);
    agregaBotones();
    connect(btImprimir, &QPushButton::clicked, this, &TfrmRptEmpenos::btImprimirClick);
    enterLleva(edFecIni, {edFecFin, btImprimir});
    corren << edFecFin;
    // Starts as kind 0, so FClase and the labels agree even before a caller picks a kind.
    PonClase(0);
}

// The result arrives through the finished signal; Rejected stands if that signal brings nothing
// else.
int TfrmRptEmpenos::MuestraReporte(int clase)
{
    PonClase(clase);
    int resultado = QDialog::Rejected;
    connect(this, &QDialog::finished, this, [&resultado](int r) { resultado = r; });
    apoyo::muestraModal(this);
    return resultado;
}

void TfrmRptEmpenos::PonClase(int clase)
{
    FClase = clase;
    const Clase &c = Datos(clase);
    setWindowTitle(c.titulo);
    // The static_cast checks nothing at run time: column 0 of rows 0 and 1 must hold a QLabel.
    static_cast<QLabel *>(datos->itemAtPosition(0, 0)->widget())->setText(c.etiquetaIni);
    if (c.fechas == Periodo)
        static_cast<QLabel *>(datos->itemAtPosition(1, 0)->widget())->setText(c.etiquetaFin);
    // Periodo shows both rows, Referencia the first one and ReferenciaOculta neither.
    muestraFila(datos, 0, c.fechas != ReferenciaOculta);
    muestraFila(datos, 1, c.fechas == Periodo);
    chResumen->setVisible(clase == 0 || clase == 2 || clase == 7 || clase == 9);
}

// Runs after the base class, so today replaces whatever the field held, at each showing of the
// window.
void TfrmRptEmpenos::showEvent(QShowEvent *event)
{
    TfrmVentanaPeriodo::showEvent(event);
    // A reference date proposes today.
    if (Datos(FClase).fechas != Periodo)
        VentanaDia::Pon(edFecIni, QDate::currentDate());
}

// Stops at the first refusal, and `campo` follows the field being checked so the focus lands
// there. The slashes are taken out before the test for emptiness, so a field showing nothing but
// its separators counts as empty, not as a wrong date.
bool TfrmRptEmpenos::validaFechas()
{
    const Clase &c = Datos(FClase);
    if (c.fechas == ReferenciaOculta)
        return true;
    const bool referencia = FClase == 2 || FClase == 3;
    QString rechazo;
    QLineEdit *campo = edFecIni;
    if (QString(edFecIni->text()).remove(u'/').trimmed().isEmpty())
        rechazo = referencia ? QStringLiteral("Debe escribir una Fecha de Referencia.")
                             : QStringLiteral("Debe escribir una Fecha Inicial.");
    else if (!VentanaDia::Lee(edFecIni).isValid())
        rechazo = referencia ? QStringLiteral("Debe escribir una Fecha correcta.")
                             : QStringLiteral("Debe escribir una Fecha Inicial correcta.");
    else if (c.fechas == Periodo) {
        campo = edFecFin;
        if (QString(edFecFin->text()).remove(u'/').trimmed().isEmpty())
            rechazo = QStringLiteral("Debe escribir una Fecha Final.");
        else if (!VentanaDia::Lee(edFecFin).isValid())
            rechazo = QStringLiteral("Debe escribir una Fecha Final correcta.");
    }
    if (rechazo.isEmpty())
        return true;
    apoyo::advierte(rechazo);
    campo->setFocus();
    return false;
}

void TfrmRptEmpenos::btImprimirClick()
{
    if (!validaFechas())
        return;
    TdmMain &dm = *dmMain();
    const Clase &c = Datos(FClase);
    Textos t;
    const QDate hoy = QDate::currentDate();
    if (c.fechas == Periodo) {
        t.inicio = VentanaDia::Lee(edFecIni);
        t.fin = VentanaDia::Lee(edFecFin);
        t.textoInicio = edFecIni->text();
        t.textoFin = edFecFin->text();
    } else {
        // The single date of a reference kind travels in `fin`, where Existe looks for it;
        // `inicio` stays null.
        t.fin = c.fechas == Referencia ? VentanaDia::Lee(edFecIni) : hoy;
        t.textoFin = c.fechas == Referencia ? edFecIni->text() : hoy.toString(QStringLiteral("dd/MM/yyyy"));
    }
    const QString aviso = Aviso(FClase, t.textoFin);
    QWidget *foco = c.focoCerrar ? static_cast<QWidget *>(btCerrar) : edFecIni;
    try {
        frmMensaje()->MuestraMensaje(QStringLiteral("Preparando Información..."));
        const bool hay = Existe(dm, FClase, t.inicio, t.fin);
        frmMensaje()->close();
        if (!hay) {
            apoyo::advierte(aviso);
            foco->setFocus();
            return;
        }
    } catch (const db::DbError &e) {
        frmMensaje()->close();
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    // Visibility counts too: the box starts ticked and stays so while hidden, so kind 5 gets false
    // here although isChecked is true.
    const bool resumen = chResumen->isVisible() && chResumen->isChecked();
    if (FClase != 3 && FClase != 10) {
        ejecuta(Describe(dm, FClase, resumen, t));
        return;
    }
    // Existe finding tickets does not ensure rows, since Construye can still return 0; that is why
    // the warning and its focus are passed along. The lambdas hold locals by reference, so they
    // must not be called after this method returns.
    reune(
        [&](const std::function<void(const QString &)> &progreso) {
            return Construye(dm, FClase, t.inicio, t.fin, progreso);
        },
        aviso, foco, [&] { ejecuta(Describe(dm, FClase, resumen, t)); });
}
