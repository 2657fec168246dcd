/*
 * Builds and checks the date row, fills currency lists and runs a report over a held work table.
 * The date lives only as text in the edit: Pon writes it and Lee parses it back in the same
 * format, while Valida judges the raw text. ReporteDeMovimientos goes from hold to builder to
 * report, and the builder's result decides whether the report runs.
 */
#include "dayclose/ventanadia.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/operacionesperiodo.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace VentanaDia {

void Crea(QWidget *padre, QGridLayout *rejilla, int fila, QLineEdit *&edFecha, QPushButton *&btFecha)
{
    edFecha = new QLineEdit(padre);
    edFecha->setObjectName(QStringLiteral("edFecha"));
    // The slashes belong to the mask, so a blank field still reads as "//" and not as an empty
    // text.
    edFecha->setInputMask(QStringLiteral("99/99/0000;_"));
    btFecha = new QPushButton(QStringLiteral("..."), padre);
    btFecha->setObjectName(QStringLiteral("btFecha"));
    btFecha->setToolTip(QStringLiteral("Utilizar el calendario"));
    auto *etiqueta = new QLabel(QStringLiteral("Fecha:"), padre);
    etiqueta->setObjectName(QStringLiteral("txFecha"));
    rejilla->addWidget(etiqueta, fila, 0);
    rejilla->addWidget(edFecha, fila, 1);
    rejilla->addWidget(btFecha, fila, 2);
}

QDate Lee(const QLineEdit *edFecha)
{
    // Incomplete or impossible text, such as 31/02/2024, gives an invalid QDate, so callers check
    // it or run Valida first.
    return QDate::fromString(edFecha->text(), QStringLiteral("dd/MM/yyyy"));
}

void Pon(QLineEdit *edFecha, const QDate &fecha)
{
    edFecha->setText(fecha.toString(QStringLiteral("dd/MM/yyyy")));
}

bool Valida(QLineEdit *edFecha, const QString &cual)
{
    const QString rechazo = ReportesDia::RechazoTextoFecha(edFecha->text(), cual);
    if (rechazo.isEmpty())
        return true;
    apoyo::advierte(rechazo);
    edFecha->setFocus();
    return false;
}

bool Elige(const Calendario &calendario, QLineEdit *edFecha)
{
    const QDate escrita = Lee(edFecha);
    const std::optional<QDate> elegida = calendario(escrita.isValid() ? escrita : QDate::currentDate());
    // Without a chosen date the field keeps its text, and the false result lets the caller leave
    // the focus alone.
    if (elegida)
        Pon(edFecha, *elegida);
    return elegida.has_value();
}

QList<ReportesDia::Divisa> LlenaDivisas(QComboBox *combo,
                                        const std::function<QList<ReportesDia::Divisa>(TdmMain &)> &lee)
{
    QList<ReportesDia::Divisa> divisas;
    TdmMain &dm = *dmMain();
    try {
        divisas = lee(dm);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tDivisas"));
    }
    // Reached after a database error too, so entries from an earlier fill do not survive.
    combo->clear();
    for (const ReportesDia::Divisa &d : divisas)
        combo->addItem(d.descripcion(), d.numero);
    combo->setCurrentIndex(0);
    return divisas;
}

void ReporteDeMovimientos(const std::function<int()> &carga, QWidget *foco, const std::function<void()> &reporta,
                          const QString &sinFilas, const QString &tabla)
{
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Preparando Información..."));
    // A local of the whole function, so the hold lasts through both carga and reporta.
    const ReportesDia::Retencion retenida(*dmMain(), {tabla});
    if (!retenida.ok()) {
        progreso->close();
        apoyo::advierte(DataMain::MensajeTablaOcupada);
        return;
    }
    const int r = carga();
    progreso->close();
    // 0 means no rows and 1 means rows to report; any other result ends here without a message
    // from this function.
    if (r == 0) {
        apoyo::advierte(sinFilas);
        foco->setFocus();
    } else if (r == 1) {
        reporta();
    }
}

} // namespace VentanaDia
