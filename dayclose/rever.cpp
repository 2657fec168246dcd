/*
 * Lets the user undo the last day close. The date goes from the data module into a label, and
 * AplicaFiltros reads it back from there into FFecha, the day handed to ReversionCierre. A click
 * checks for processed operations, locks the window, runs the reversal and then either unlocks it
 * after a database error or shows the new last close and accepts. FEnProceso blocks a second start
 * and refuses closing while the reversal runs.
 */
#include "dayclose/rever.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "dayclose/espera.h"
#include "dayclose/reversion.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmRevertir::TfrmRevertir(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRevertir"));
    setWindowTitle(QStringLiteral("Revertir Ultimo Cierre"));
    auto *principal = new QVBoxLayout(this);
    principal->addWidget(new QLabel(QStringLiteral("Fecha del Ultimo Cierre realizado:"), this));
    pnFecCierre = new QLabel(this);
    pnFecCierre->setObjectName(QStringLiteral("pnFecCierre"));
    pnFecCierre->setAlignment(Qt::AlignCenter);
    pnFecCierre->setMinimumSize(260, 36);
    pnFecCierre->setStyleSheet(QStringLiteral("QLabel { color: lime; background-color: black; font-size: 18pt; "
                                              "font-weight: bold; }"));
    principal->addWidget(pnFecCierre);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    btRever = new QPushButton(QStringLiteral("&Revertir"), this);
    btRever->setObjectName(QStringLiteral("btRever"));
    btCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    btCerrar->setObjectName(QStringLiteral("btCerrar"));
    botones->addWidget(btRever);
    botones->addWidget(btCerrar);
    principal->addLayout(botones);
    connect(btRever, &QPushButton::clicked, this, &TfrmRevertir::btReverClick);
    connect(btCerrar, &QPushButton::clicked, this, &TfrmRevertir::btCerrarClick);
}

void TfrmRevertir::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmRevertir::FormShow()
{
    // Enabled first because AplicaFiltros can only switch the button off.
    btRever->setEnabled(true);
    FEnProceso = false;
    const QDate ult = dmMain()->FechaUltCierre;
    pnFecCierre->setText(ult.isValid() ? ult.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    AplicaFiltros();
}

void TfrmRevertir::AplicaFiltros()
{
    // The label is the source of the date, so this format must match the one used to fill it. A
    // company with no close leaves the text empty, the parse gives an invalid date and the button
    // goes off.
    FFecha = QDate::fromString(pnFecCierre->text(), QStringLiteral("dd/MM/yyyy"));
    if (!FFecha.isValid())
        btRever->setEnabled(false);
}

void TfrmRevertir::btReverClick()
{
    if (FEnProceso || !FFecha.isValid())
        return;
    TdmMain &dm = *dmMain();
    try {
        if (!ReversionCierre::HayOperaciones(dm, FFecha) &&
            !DialogService::actual().confirma(
                QStringLiteral("No existen operaciones para revertir.\r\r¿ Desea Continuar ?")))
            return;
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    btRever->setEnabled(false);
    btCerrar->setEnabled(false);
    // Set before the long call so that FormCloseQuery refuses a close request that arrives while
    // it runs.
    FEnProceso = true;
    TfrmMensaje *espera = frmMensaje();
    espera->MuestraMensaje(QStringLiteral("Realizando el proceso de Revertir Cierre..."));
    ReversionCierre::Avance avance;
    avance.espera = EsperaCierre::Escritor(espera);
    try {
        ReversionCierre::Revierte(dm, FFecha, avance);
    } catch (const db::DbError &e) {
        // Rolled back: the last close stays as it was.
        espera->close();
        dm.MuestraErrorBD(e, e.table());
        btRever->setEnabled(true);
        btCerrar->setEnabled(true);
        FEnProceso = false;
        // Revierte reloads the folios only as its last step, which an error skips, so it is done
        // here.
        dm.CargaFolios();
        return;
    }
    // Revierte has put the earlier close in the data module, so the label and FFecha now move to
    // it; with none left the text is empty and the button stays off.
    const QDate ult = dm.FechaUltCierre;
    pnFecCierre->setText(ult.isValid() ? ult.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    AplicaFiltros();
    espera->close();
    DialogService::actual().mensaje(QStringLiteral("El Proceso terminó correctamente."), TipoMensaje::Informacion);
    btRever->setEnabled(FFecha.isValid());
    btCerrar->setEnabled(true);
    FEnProceso = false;
    accept();
}

void TfrmRevertir::btCerrarClick()
{
    close();
}

bool TfrmRevertir::FormCloseQuery()
{
    if (!FEnProceso)
        return true;
    DialogService::actual().mensaje(QStringLiteral("No es posible cerrar la ventana\rmientras se está procesando."),
                                    TipoMensaje::Advertencia);
    return false;
}

// QDialog sends Escape and its close event here, so this one test also covers btCerrarClick, which
// only calls close.
void TfrmRevertir::reject()
{
    if (FormCloseQuery())
        QDialog::reject();
}
