/*
 * Takes one day from the user and has GeneraTotalesDivisas write its totals to Totales.csv under
 * RutaArchTexto. The date box holds the chosen day: the calendar button writes into it, and
 * btExportClick reads it afresh instead of keeping a parsed copy. ExportaTotalesDia fills the box
 * before the modal run, while showEvent fills it for a window shown directly, and FMostrada keeps
 * the second from following the first. PonHoy has to be called before either one for its day to
 * appear.
 */
#include "interchange/exportgen.h"

#include "common/dialogservice.h"
#include "compliance/reports/apoyoexportacion.h"
#include "core/datamain.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");

// An empty result stops btExportClick; the focus-out check ignores the result, as it only wants
// the notice.
std::optional<QDate> leeFecha(QLineEdit *caja, bool avisa)
{
    return apoyoexportacion::LeeFecha(caja, QStringLiteral("Debe escribir una Fecha."),
                                      QStringLiteral("Debe escribir una Fecha correcta."), avisa);
}
} // namespace

TfrmExportGen::TfrmExportGen(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmExportGen"));
    setWindowTitle(QStringLiteral("Exportación General de la Operación del Día"));
    pideFecha = [](const QDate &d) { return EligeFecha(d); };
    edFecha = apoyoexportacion::CajaFecha(this, QStringLiteral("edFecha"));
    btFecha = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFecha"));
    btFecha->setFixedWidth(36);
    btExport = apoyo::boton(this, QStringLiteral("&Exportar"), QStringLiteral("btExport"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    auto *fecha = new QGridLayout;
    fecha->addWidget(new QLabel(QStringLiteral("Fecha:"), this), 0, 0);
    fecha->addWidget(edFecha, 0, 1);
    fecha->addWidget(btFecha, 0, 2);
    fecha->setColumnStretch(3, 1);
    capas->addLayout(fecha);
    capas->addLayout(apoyo::filaBotones({btExport, btCerrar}));

    edFecha->installEventFilter(this);
    connect(btFecha, &QPushButton::clicked, this, &TfrmExportGen::btFechaClick);
    connect(btExport, &QPushButton::clicked, this, [this] { btExportClick(); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmExportGen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FMostrada) {
        FMostrada = true;
        // The mask's underscores and slashes are stripped first, so "__/__/____" counts as blank
        // and gets today, while "05/__/____" leaves "05" and stays as typed.
        if (edFecha->text().remove(u'_').remove(u'/').trimmed().isEmpty())
            edFecha->setText(FHoy.toString(kFormatoFecha));
    }
}

void TfrmExportGen::ExportaTotalesDia()
{
    // Raised before the window shows, so showEvent leaves the box alone. Each call puts today
    // back, even over a day typed earlier.
    FMostrada = true;
    edFecha->setText(FHoy.toString(kFormatoFecha));
    apoyo::muestraModal(this);
}

std::optional<int> TfrmExportGen::btExportClick()
{
    const std::optional<QDate> dia = leeFecha(edFecha, true);
    if (!dia)
        return std::nullopt;
    // An earlier file of the name is replaced; the routine tells its own failures.
    const QString ruta = FDm.RutaArchTexto + QStringLiteral("/Totales.csv");
    const int r = FDm.GeneraTotalesDivisas(true, ruta, *dia, false);
    if (r == 1)
        DialogService::actual().mensaje(QStringLiteral("El Archivo: ") + ruta +
                                            QStringLiteral("\rse generó correctamente."),
                                        TipoMensaje::Informacion);
    btCerrar->setFocus();
    return r;
}

void TfrmExportGen::btFechaClick()
{
    if (apoyoexportacion::EligeFecha(edFecha, FHoy, pideFecha))
        btExport->setFocus();
}

bool TfrmExportGen::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == edFecha) {
        // Moving the focus sends the box a FocusOut, which comes back through this filter and
        // checks the date. That event is passed on, since the line edit still has to handle it.
        if (apoyo::esEnter(evento)) {
            btExport->setFocus();
            return true;
        }
        if (evento->type() == QEvent::FocusOut && apoyo::dejaElControl(evento, btCerrar))
            leeFecha(edFecha, true);
    }
    return QDialog::eventFilter(objeto, evento);
}
