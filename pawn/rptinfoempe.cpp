/*
 * Prints the general information of one ticket: the button and Enter both reach btImprimirClick,
 * where RevisaNumero turns the typed text into a number or a refusal, and an accepted number goes
 * on to ImprimeInformacion with today's date.
 */
#include "pawn/rptinfoempe.h"

#include "pawn/relacionempenos.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "shell/apoyodialogos.h"

#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmRptInfoEmpe::TfrmRptInfoEmpe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRptInfoEmpe"));
    setWindowTitle(QStringLiteral("Información General de Boletas"));
    // The window is deleted on closing, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);
    auto *datos = new QFormLayout;
    edNumero = new QLineEdit(this);
    edNumero->setObjectName(QStringLiteral("edNumero"));
    edNumero->installEventFilter(this);
    datos->addRow(QStringLiteral("No. de Empeño:"), edNumero);
    principal->addLayout(datos);
    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btImprimir, btCerrar}));
    connect(btImprimir, &QPushButton::clicked, this, &TfrmRptInfoEmpe::btImprimirClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
}

// Returning true keeps Enter from the dialog as well, which could otherwise press a button on top
// of the print started here.
bool TfrmRptInfoEmpe::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == edNumero && evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        btImprimirClick();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

bool TfrmRptInfoEmpe::btImprimirClick()
{
    TdmMain &dm = *dmMain();
    std::variant<int, QString> numero;
    try {
        numero = RelacionEmpenos::RevisaNumero(dm, edNumero->text());
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    // A QString in the variant is the refusal to show. Past this block it holds the int, so the
    // std::get<int> below cannot throw.
    if (const QString *rechazo = std::get_if<QString>(&numero)) {
        apoyo::advierte(*rechazo);
        edNumero->setFocus();
        return false;
    }
    return RelacionEmpenos::ImprimeInformacion(dm, std::get<int>(numero), QDate::currentDate(), archivoPdf);
}
