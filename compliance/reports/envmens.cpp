/*
 * Takes a short message from an employee, stores it and then sends a notice. limitaLargo trims the
 * text while it is typed, and btEnviarClick joins its lines, saves it through MensajesAnonimos and
 * closes the window. Saving and notifying fail separately: without the save the window stays open,
 * while a failed notice leaves the stored message valid.
 */
#include "compliance/reports/envmens.h"

#include "compliance/reports/mensajesanonimos.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "shell/apoyodialogos.h"

#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
constexpr int kLargoMensaje = 100;
}

TfrmMsgInterno::TfrmMsgInterno(QWidget *duenio) : QDialog(duenio), FDm(*dmMain())
{
    setObjectName(QStringLiteral("frmMsgInterno"));
    setWindowTitle(QStringLiteral("Grabación de Mensaje Anónimo para el Oficial de Cumplimiento"));
    pnFecha = new QLabel(this);
    pnFecha->setObjectName(QStringLiteral("pnFecha"));
    pnFecha->setStyleSheet(QStringLiteral("font-weight:bold;color:#000080"));
    mmMensaje = new QPlainTextEdit(this);
    mmMensaje->setObjectName(QStringLiteral("mmMensaje"));
    btEnviar = apoyo::boton(this, QStringLiteral("&Grabar"), QStringLiteral("btEnviar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    capas->addWidget(pnFecha);
    capas->addWidget(new QLabel(QStringLiteral("Mensaje:"), this));
    capas->addWidget(mmMensaje, 1);
    capas->addLayout(apoyo::filaBotones({btEnviar, btCerrar}));

    connect(mmMensaje, &QPlainTextEdit::textChanged, this, &TfrmMsgInterno::limitaLargo);
    connect(btEnviar, &QPushButton::clicked, this, &TfrmMsgInterno::btEnviarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    for (QWidget *w :
         {static_cast<QWidget *>(mmMensaje), static_cast<QWidget *>(btEnviar), static_cast<QWidget *>(btCerrar)})
        w->setProperty("tag", -1);
    resize(560, 300);
}

void TfrmMsgInterno::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FMostrada)
        FormShow();
}

void TfrmMsgInterno::FormShow()
{
    FMostrada = true;
    try {
        // A notice, or a database failure while looking for it, does not stop the window from
        // opening.
        if (const auto aviso = MensajesAnonimos::AvisoApertura(FDm))
            apoyo::advierte(*aviso);
    } catch (const db::DbError &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tEmpresa"));
    }
    pnFecha->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    mmMensaje->setFocus();
}

void TfrmMsgInterno::limitaLargo()
{
    const QString texto = mmMensaje->toPlainText();
    if (texto.size() <= kLargoMensaje)
        return;
    // Without the blocker, setPlainText would emit textChanged again and re-enter this method.
    const QSignalBlocker b(mmMensaje);
    // Pasting 130 characters into an empty box keeps the first 100. Replacing the text sends the
    // cursor to the start, hence the move to the end.
    mmMensaje->setPlainText(texto.left(kLargoMensaje));
    mmMensaje->moveCursor(QTextCursor::End);
}

void TfrmMsgInterno::btEnviarClick()
{
    // Tested for emptiness after joining, so the check applies to the text that would be stored.
    const QString texto = MensajesAnonimos::UneLineas(mmMensaje->toPlainText().split(u'\n'));
    if (texto.isEmpty()) {
        apoyo::advierte(QStringLiteral("Debe escribir el mensaje"));
        mmMensaje->setFocus();
        return;
    }
    // Read once, so the stored date and the notice refer to the same moment; the date shown in
    // pnFecha is not used.
    const QDateTime ahora = QDateTime::currentDateTime();
    try {
        FNumero = MensajesAnonimos::Graba(FDm.dbMain(), FDm.EmpresaActiva, texto, ahora.date());
    } catch (const db::DbError &e) {
        // Neither the text nor the user goes to a log: only the kind of failure.
        qWarning().noquote() << "anonymous message not saved:" << db::kindName(e.kind());
        FDm.MuestraErrorBD(e, QStringLiteral("tMsgInterno"));
        // The window stays open with the text in place, so the user can try again.
        return;
    }
    try {
        MensajesAnonimos::EnviaAviso(FDm, ahora);
    } catch (const db::DbError &e) {
        // The message is already stored, so the user is not told to repeat it and the window
        // closes as usual.
        qWarning().noquote() << "anonymous message notice not sent:" << db::kindName(e.kind());
    }
    close();
}
