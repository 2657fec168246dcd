/*
 * Turns the closed working days of a date range into one text file of policies. A click on the
 * export button disables the window, reads both dates, checks the range, settles the path, takes
 * hold of the work tables and generates the policies day by day into a list of lines in memory.
 * That list goes to disk in one step at the end, so a stop on the way leaves the chosen path as it
 * was. Steps that refuse return false or an empty value, and database errors travel as db::DbError
 * up to the click handler.
 */
#include "interchange/exportarcontpaq.h"

#include "common/dialogservice.h"
#include "compliance/reports/apoyoexportacion.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/operacionesperiodo.h"
#include "dayclose/reportesdia.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/carpetaexportacion.h"
#include "shell/mensaje.h"

#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

const QString kFormato = QStringLiteral("dd/MM/yyyy");
// Shown both when the trial opening of the path fails and when the final writing does; the cause
// itself goes to the log.
const QString kNoCreado =
    QStringLiteral("No es posible crear el Archivo\rpara exportar la información.\r\rSeleccione otra Carpeta y/o otro "
                   "Nombre.");

// The window stays disabled while an export runs, whatever ends it.
class Ocupada
{
public:
    Ocupada(QWidget *ventana, QWidget *foco) : m_ventana(ventana), m_foco(foco) { ventana->setEnabled(false); }
    // Runs on every way out, exceptions included. The window is enabled before the focus is set
    // because Qt gives no focus to a disabled widget.
    ~Ocupada()
    {
        frmMensaje()->close();
        m_ventana->setEnabled(true);
        m_foco->setFocus();
    }
    // A copy would enable the window as soon as it died, with the export still running.
    Ocupada(const Ocupada &) = delete;
    Ocupada &operator=(const Ocupada &) = delete;

private:
    QWidget *m_ventana, *m_foco;
};

} // namespace

namespace RangoPolizas {

// Hands the four widgets back through the reference parameters. The caller still has to install
// the returned layout and connect the calendar buttons, as the constructor below does.
QLayout *CreaFechas(QWidget *padre, QLineEdit *&ini, QPushButton *&calIni, QLineEdit *&fin, QPushButton *&calFin)
{
    ini = apoyoexportacion::CajaFecha(padre, QStringLiteral("edFecIni"));
    fin = apoyoexportacion::CajaFecha(padre, QStringLiteral("edFecFin"));
    calIni = apoyo::boton(padre, QStringLiteral("..."), QStringLiteral("btFecIni"));
    calFin = apoyo::boton(padre, QStringLiteral("..."), QStringLiteral("btFecFin"));
    for (QPushButton *b : {calIni, calFin})
        apoyo::ponHint(b, QStringLiteral("Utilizar el calendario| "));
    const QDate hoy = QDate::currentDate();
    ini->setText(QDate(hoy.year(), hoy.month(), 1).toString(kFormato));
    fin->setText(hoy.toString(kFormato));
    return apoyoexportacion::FilaFechas(padre, ini, calIni, fin, calFin, true);
}

} // namespace RangoPolizas

TfrmExportarContPaq::TfrmExportarContPaq(QWidget *duenio) : QDialog(duenio), FDm(*dmMain())
{
    setObjectName(QStringLiteral("frmExportarContPaq"));
    setWindowTitle(QStringLiteral("Exportar a ContPaq(tm)"));
    documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    pideFecha = [](const QDate &d) { return EligeFecha(d); };

    QLayout *fechas = RangoPolizas::CreaFechas(this, edFecIni, btFecIni, edFecFin, btFecFin);
    btExportar = apoyo::boton(this, QStringLiteral("&Exportar"), QStringLiteral("btExportar"));
    apoyo::ponHint(btExportar, QStringLiteral("Exportar la Póliza al Formato de ContPaq(tm)| "));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    capas->addLayout(fechas);
    capas->addLayout(apoyo::filaBotones({btExportar, btCerrar}));

    for (QLineEdit *e : {edFecIni, edFecFin})
        e->installEventFilter(this);
    connect(btFecIni, &QPushButton::clicked, this, [this] { eligeFecha(edFecIni); });
    connect(btFecFin, &QPushButton::clicked, this, [this] { eligeFecha(edFecFin); });
    connect(btExportar, &QPushButton::clicked, this, [this] { btExportarClick(); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
}

bool TfrmExportarContPaq::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter leads from the initial date to the final one and from there to the export button.
    // Returning true swallows the key, which QDialog would otherwise take as a press of its
    // default button.
    if ((objeto == edFecIni || objeto == edFecFin) && apoyo::esEnter(evento)) {
        (objeto == edFecIni ? static_cast<QWidget *>(edFecFin) : static_cast<QWidget *>(btExportar))->setFocus();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmExportarContPaq::eligeFecha(QLineEdit *caja)
{
    // Text that is no real date, such as 31/02/2024, is cleared before the picker gets the box.
    if (!QDate::fromString(caja->text(), kFormato).isValid())
        caja->clear();
    apoyoexportacion::EligeFecha(caja, QDate::currentDate(), pideFecha);
}

bool TfrmExportarContPaq::btExportarClick()
{
    // Declared outside the try so that it outlives the catch block: the window is still disabled
    // while the error is shown and is enabled only on return.
    const Ocupada ocupada(this, edFecIni);
    try {
        return exporta();
    } catch (const db::DbError &e) {
        qWarning().noquote() << "La exportación de pólizas se detuvo:" << e.message();
        frmMensaje()->close();
        FDm.MuestraErrorBD(e, e.table());
        return false;
    }
}

bool TfrmExportarContPaq::exporta()
{
    // The first flag tells which end of the range the box holds; the second asks for a message
    // when the date cannot be read.
    const std::optional<QDate> inicial = apoyoexportacion::LeeFechaDelRango(edFecIni, true, true);
    if (!inicial)
        return false;
    const std::optional<QDate> final = apoyoexportacion::LeeFechaDelRango(edFecFin, false, true);
    if (!final)
        return false;
    const QString rechazo = ValidaRango(*inicial, *final);
    if (!rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        return false;
    }
    frmMensaje()->MuestraMensaje(QStringLiteral("Preparando Información..."));
    const QString ruta = CreaArchivo(*inicial, *final);
    if (ruta.isEmpty())
        return false;
    // Both work tables stay this computer's from the first day's load to the file's last line.
    const ReportesDia::Retencion tablas(FDm, {QStringLiteral("tTempMovtos"), QStringLiteral("tPolizas")});
    // Checked before the first policy is generated. The hold lasts until this method returns, by
    // whichever exit, since the destructor of the local object ends it.
    if (!tablas.ok()) {
        frmMensaje()->close();
        apoyo::advierte(DataMain::MensajeTablaOcupada);
        return false;
    }
    const std::optional<QStringList> lineas = GeneraArchivo(*inicial, *final);
    if (!lineas)
        return false;
    QString error;
    if (!Polizas::EscribeArchivo(ruta, *lineas, error)) {
        frmMensaje()->close();
        qWarning().noquote() << "No se escribió" << ruta << ":" << error;
        apoyo::advierte(kNoCreado);
        return false;
    }
    frmMensaje()->close();
    apoyo::advierte(QStringLiteral("El archivo de Pólizas se generó correctamente"));
    return true;
}

QString TfrmExportarContPaq::ValidaRango(const QDate &inicial, const QDate &final)
{
    if (inicial > final)
        return QStringLiteral("Debe ecribir una Fecha Inicial anterior o igual a la Fecha Final.");
    // Only working days count from here on, so a range may begin or end on a day that has none.
    const QList<QDate> dias = Polizas::DiasLaborables(FDm, inicial, final);
    if (dias.isEmpty())
        return QStringLiteral("El rango de las fechas seleccionadas no genera ninguna Póliza");
    // Comparing the last working day is enough because the days come in ascending order. With the
    // last close on 10/05/2024, a range whose last working day is the 11th is refused, while one
    // that ends on a non-working 11th passes. An invalid close date refuses every range.
    if (!FDm.FechaUltCierre.isValid() || dias.last() > FDm.FechaUltCierre)
        return QStringLiteral("El rango de las fechas seleccionadas contiene día(s) que no ha(n) sido cerrado(s)");
    return {};
}

QString TfrmExportarContPaq::CreaArchivo(const QDate &inicial, const QDate &final)
{
    frmMensaje()->MuestraMensaje(QStringLiteral("Creando archivo de Póliza..."));
    const QString carpeta = CarpetaExportacion::Actual(FDm, documentos);
    frmMensaje()->close();
    const QString ruta = DialogService::actual().guardaArchivo(
        QStringLiteral("Guardar como"), QStringLiteral("Documentos de Texto (*txt)|*.txt|Todos los Archivos (*.*)|*.*"),
        carpeta + u'/' + Polizas::NombreArchivoRango(inicial, final), QStringLiteral(".txt"));
    if (ruta.isEmpty())
        return {};
    // An empty text means the folder was accepted; a refusal ends the export before any policy is
    // generated.
    const QString rechazo = CarpetaExportacion::Cambia(FDm, QFileInfo(ruta).absolutePath());
    if (!rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        return {};
    }
    // Tried at once, as the file was always created here; written only at the end.
    QSaveFile prueba(ruta);
    // QSaveFile opens a temporary file and replaces the target only on commit, so this tests the
    // path while a file already there keeps its content.
    if (!prueba.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "No se puede crear" << ruta << ":" << prueba.errorString();
        apoyo::advierte(kNoCreado);
        return {};
    }
    prueba.cancelWriting();
    return ruta;
}

std::optional<QStringList> TfrmExportarContPaq::GeneraArchivo(const QDate &inicial, const QDate &final)
{
    TfrmMensaje *mensaje = frmMensaje();
    QStringList lineas;
    int contador = 0;
    // Year and month become one number, so December 2023 (24288) and January 2024 (24289) differ
    // by one and a change of year counts as a change of month.
    int mes = inicial.year() * 12 + inicial.month();
    for (const QDate &dia : Polizas::DiasLaborables(FDm, inicial, final)) {
        // Numbered within the month, January included.
        if (dia.year() * 12 + dia.month() != mes) {
            mes = dia.year() * 12 + dia.month();
            contador = 0;
        }
        mensaje->MuestraMensaje(QStringLiteral("Generando la Póliza: ") + QString::number(contador) +
                                QStringLiteral("..."));
        // The counter holds the policies already numbered in this month, so the next one is the
        // counter plus one. If all days are working days, a range from 30/04 to 02/05 gives 1,
        // then 1 and 2. A range that starts in mid-month also starts at 1.
        const Polizas::Poliza p =
            Polizas::Genera(FDm, {FDm.EmpresaActiva, contador + 1, dia, Polizas::kConceptoDia}, true);
        mensaje->close();
        if (p.estado == Polizas::Poliza::Ocupada)
            return std::nullopt;
        // One working day without operations ends the whole export; the lines gathered for earlier
        // days are dropped with the list.
        if (p.estado == Polizas::Poliza::SinOperaciones) {
            apoyo::advierte(QStringLiteral("No existen operaciones el día ") + dia.toString(kFormato) +
                            QStringLiteral("\rNo es posible generar la información."));
            return std::nullopt;
        }
        ++contador;
        if (p.estado == Polizas::Poliza::SinCuenta) {
            apoyo::advierte(Polizas::MensajeSinCuenta);
            return std::nullopt;
        }
        EscribePoliza(lineas, p, dia, contador);
    }
    return lineas;
}

void TfrmExportarContPaq::EscribePoliza(QStringList &lineas, const Polizas::Poliza &p, const QDate &dia, int numero)
{
    frmMensaje()->MuestraMensaje(QStringLiteral("Guardando Póliza: ") + QString::number(numero) +
                                 QStringLiteral("..."));
    // With SucPoliz at 1 the concept names the company first: company 3 gives "Suc: 3 " and then
    // the day's concept. Genera received the plain concept in either case.
    const QString concepto = FDm.Pref.SucPoliz == 1 ? QStringLiteral("Suc: ") + QString::number(FDm.EmpresaActiva) +
                                                          u' ' + Polizas::kConceptoDia
                                                    : Polizas::kConceptoDia;
    // Appended to the caller's list, so the file keeps the order in which GeneraArchivo walks the
    // days.
    lineas << Polizas::Lineas(FDm, p, dia, numero, concepto, Polizas::Estilo::Rango);
}
