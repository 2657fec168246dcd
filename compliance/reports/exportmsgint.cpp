/*
 * Runs the dialog in which two dates are typed or picked and then handed to
 * MensajesAnonimos::Exporta. The first show fills both boxes from FHoy. A box's exit and the
 * export both read through fechaDe, so a date is judged by one rule wherever it is checked. The
 * dialog touches no message itself; it keeps only the path of the last file, which the export
 * fills in.
 */
#include "compliance/reports/exportmsgint.h"

#include "compliance/reports/apoyoexportacion.h"
#include "compliance/reports/mensajesanonimos.h"
#include "core/datamain.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kFormato = QStringLiteral("dd/MM/yyyy");
}

// dmMain() is dereferenced here, so the data module must exist before the dialog is built.
// FormShow and the picker read FHoy later, so PonHoy changes the first dates only when called
// before the first show.
TfrmExportMsgInt::TfrmExportMsgInt(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmExportMsgInt"));
    setWindowTitle(QStringLiteral("Exportación de Mensajes Internos"));
    pideFecha = [](const QDate &d) { return EligeFecha(d); };
    edFechaIni = apoyoexportacion::CajaFecha(this, QStringLiteral("edFechaIni"));
    edFechaFin = apoyoexportacion::CajaFecha(this, QStringLiteral("edFechaFin"));
    btFechaIni = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFechaIni"));
    btFechaFin = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFechaFin"));
    btExport = apoyo::boton(this, QStringLiteral("&Exportar"), QStringLiteral("btExport"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    auto *fechas = apoyoexportacion::FilaFechas(this, edFechaIni, btFechaIni, edFechaFin, btFechaFin, true);
    capas->addLayout(fechas);
    capas->addStretch();
    capas->addLayout(apoyo::filaBotones({btExport, btCerrar}));

    for (QLineEdit *e : {edFechaIni, edFechaFin})
        e->installEventFilter(this);
    connect(btFechaIni, &QPushButton::clicked, this, &TfrmExportMsgInt::btFechaIniClick);
    connect(btFechaFin, &QPushButton::clicked, this, &TfrmExportMsgInt::btFechaFinClick);
    connect(btExport, &QPushButton::clicked, this, [this] { Exporta(); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    resize(420, 180);
}

// A dialog gets a show event each time it reappears; the flag keeps a later one from overwriting
// the dates typed before.
void TfrmExportMsgInt::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FMostrada)
        FormShow();
}

void TfrmExportMsgInt::FormShow()
{
    FMostrada = true;
    // With FHoy at 17 March 2024 the range becomes 01/03/2024 to 17/03/2024.
    edFechaIni->setText(QDate(FHoy.year(), FHoy.month(), 1).toString(kFormato));
    edFechaFin->setText(FHoy.toString(kFormato));
    edFechaIni->setFocus();
}

std::optional<QDate> TfrmExportMsgInt::fechaDe(QLineEdit *caja, bool avisa)
{
    return apoyoexportacion::LeeFecha(caja, QStringLiteral("Debe escribir una Fecha."),
                                      QStringLiteral("Debe escribir una Fecha correcta."), avisa);
}

bool TfrmExportMsgInt::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *caja = qobject_cast<QLineEdit *>(objeto);
    if (caja && (caja == edFechaIni || caja == edFechaFin)) {
        // Enter moves to the next control and Shift+Enter to the previous one. Returning true
        // consumes the key, so the dialog does not also treat it as a press of its default button.
        if (apoyo::esEnter(evento)) {
            const bool atras = static_cast<QKeyEvent *>(evento)->modifiers() & Qt::ShiftModifier;
            focusNextPrevChild(!atras);
            return true;
        }
        // The value is dropped: leaving the box only warns, and LeeFechas reads the text again at
        // export time.
        if (evento->type() == QEvent::FocusOut && apoyo::dejaElControl(evento, btCerrar))
            fechaDe(caja, true);
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmExportMsgInt::eligeFecha(QLineEdit *caja)
{
    if (apoyoexportacion::EligeFecha(caja, FHoy, pideFecha))
        btExport->setFocus();
}

void TfrmExportMsgInt::btFechaIniClick()
{
    eligeFecha(edFechaIni);
}

void TfrmExportMsgInt::btFechaFinClick()
{
    eligeFecha(edFechaFin);
}

// The outputs are assigned only after both boxes pass, so a refusal leaves them untouched. The
// first refusal ends the reading, and the second box then gives no warning.
bool TfrmExportMsgInt::LeeFechas(QDate &primero, QDate &ultimo)
{
    const auto ini = fechaDe(edFechaIni, true);
    if (!ini)
        return false;
    const auto fin = fechaDe(edFechaFin, true);
    if (!fin)
        return false;
    primero = *ini;
    ultimo = *fin;
    return true;
}

std::optional<int> TfrmExportMsgInt::Exporta()
{
    QDate primero, ultimo;
    if (!LeeFechas(primero, ultimo))
        return std::nullopt;
    const auto r = MensajesAnonimos::Exporta(FDm, FDm.RutaArchTexto, primero, ultimo, &FArchivo, abreCarpeta);
    if (r == MensajesAnonimos::ResultadoExporta::SinRegistros)
        edFechaIni->setFocus();
    // The position in ResultadoExporta, from 0 for NoCreado to 3 for Exportado; reordering that
    // enum changes what callers receive.
    return int(r);
}
