/*
 * Fetches a day's package from a POP3 mailbox while a small modal window shows each step.
 * RecibeCorreo stores the request in members and runs the window; the first show event starts
 * BuscaMensajes, and Busca walks the mailbox and leaves its result in FEncontrado, FDia and
 * FResumenes for RecibeCorreo to hand back. A message is deleted from the server only after its
 * transfer database has been saved in the reception folder. mnuRecMailClick is the menu's way in,
 * and applies the received day once the window is gone.
 */
#include "interchange/recmail.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "interchange/paquetedia.h"
#include "interchange/recepciondia.h"
#include "platform/mime.h"
#include "shell/apoyodialogos.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// One set of options is shared by every window; a change through PonOpcionesRed reaches the next
// ClientePop3 that is built, not one already connected.
ClientePop3::OpcionesRed &opcionesRed()
{
    static ClientePop3::OpcionesRed o;
    return o;
}

const QString kFecha = QStringLiteral("dd/MM/yyyy");

} // namespace

// The data module is dereferenced here, so it must exist before the window is created.
TfrmRecMail::TfrmRecMail(QWidget *duenio) : QDialog(duenio), FDm(*dmMain())
{
    setObjectName(QStringLiteral("frmRecMail"));
    setWindowTitle(QStringLiteral("Recepción de información por e-mail"));
    // A bar with no range keeps moving by itself, as long as events run between the POP3 calls.
    aniCopia = new QProgressBar(this);
    aniCopia->setObjectName(QStringLiteral("aniCopia"));
    aniCopia->setRange(0, 0);
    aniCopia->setTextVisible(false);
    aniCopia->hide();
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setFrameShape(QFrame::Panel);
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    apoyo::ponHint(btCancelar, QStringLiteral("Cancelar la recepción del mensaje| "));
    auto *capas = new QVBoxLayout(this);
    capas->addWidget(aniCopia);
    capas->addWidget(lbStatus);
    capas->addLayout(apoyo::filaBotones({btCancelar}));
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 140);
}

void TfrmRecMail::PonOpcionesRed(const ClientePop3::OpcionesRed &opciones)
{
    opcionesRed() = opciones;
}

bool TfrmRecMail::RecibeCorreo(int empresa, const QString &servidor, const QString &cuenta, const QString &password,
                               const QString &asunto, bool descarga, QString &dia, QStringList &resumenes)
{
    // Everything left by an earlier call is reset first, so the same window can search again. The
    // answer comes from FEncontrado and not from the code exec returns.
    FEmpresa = empresa;
    FServidor = servidor;
    FCuenta = cuenta;
    FPassword = password;
    FAsunto = asunto;
    FDescarga = descarga;
    FEncontrado = false;
    FDia.clear();
    FResumenes.clear();
    FPendiente = true;
    historial.clear();
    exec();
    FPassword.fill(QChar(u'\0'));
    dia = FDia;
    resumenes = FResumenes;
    return FEncontrado;
}

void TfrmRecMail::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window is painted before the first POP3 call blocks.
    if (FPendiente) {
        // Cleared before the search is queued, so a later show event of the same run does not
        // start a second one.
        FPendiente = false;
        QTimer::singleShot(0, this, &TfrmRecMail::BuscaMensajes);
    }
}

void TfrmRecMail::estado(const QString &texto)
{
    lbStatus->setText(texto);
    historial << texto;
    qInfo().noquote() << "Recepción de correo:" << texto;
    // The POP3 calls block the event loop, so pending events are run here to repaint the label and
    // move the bar. Slots can therefore run in the middle of a search, wherever estado is called.
    QCoreApplication::processEvents();
}

void TfrmRecMail::BuscaMensajes()
{
    aniCopia->show();
    estado(QStringLiteral("Buscando mensajes en: ") + FCuenta);
    bool vacio = true;
    bool ok = false;
    {
        // The client lives only in this block, so it is destroyed before the closing texts and
        // accept.
        ClientePop3 cliente(FServidor, FCuenta, FPassword, opcionesRed());
        ok = Busca(cliente, vacio);
    }
    aniCopia->hide();
    if (!ok)
        return; // the window stays, with the error shown, until "Cancelar"
    estado(
        (vacio ? QStringLiteral("No se encontraron mensajes en: ") : QStringLiteral("Se encontrarón Mensajes en: ")) +
        FCuenta);
    accept();
}

bool TfrmRecMail::Busca(ClientePop3 &cliente, bool &vacio)
{
    // Shows the server's answer and returns false, so each failing step can leave Busca with a
    // single return.
    const auto falla = [&](const ClientePop3::Resultado &r) {
        aniCopia->hide(); // nothing is being copied while the error shows, nor after it
        DialogService::actual().mensaje(QStringLiteral("Error (%1) | ").arg(r.codigo) + r.texto, TipoMensaje::Error);
        return false;
    };
    estado(QStringLiteral("Entrando a la Cuenta..."));
    int cuantos = 0;
    auto r = cliente.Entra(cuantos);
    if (!r.ok)
        return falla(r);
    // This tells whether the mailbox holds any mail, not whether a package was found: with four
    // unrelated messages the closing text still says that messages were found.
    vacio = cuantos == 0;
    estado(QStringLiteral("Obteniendo encabezados..."));
    QStringList asuntos;
    // POP3 numbers messages from 1 while the list starts at 0, so message n has its subject in
    // asuntos[n - 1]. All the headers are read first, and a full message is downloaded only when
    // its subject matches.
    for (int n = 1; n <= cuantos; ++n) {
        QByteArray encabezados;
        r = cliente.Encabezados(n, encabezados);
        if (!r.ok)
            return falla(r);
        asuntos << MensajeMime::Lee(encabezados).asunto();
        FResumenes << QStringLiteral("%1 %2").arg(n).arg(asuntos.last());
    }
    // With no subject to look for, the call only lists the mailbox in FResumenes.
    if (FAsunto.isEmpty())
        return true;
    for (int n = 1; n <= cuantos && !FEncontrado; ++n) {
        estado(QStringLiteral("Checando mensaje %1...").arg(n - 1));
        if (asuntos[n - 1] != FAsunto)
            continue;
        QByteArray crudo;
        r = cliente.Mensaje(n, crudo);
        if (!r.ok)
            return falla(r);
        estado(QStringLiteral("Analizando mensaje %1...").arg(n - 1));
        const MensajeMime mensaje = MensajeMime::Lee(crudo);
        const auto origen = RecepcionDia::LeeCuerpo(mensaje.lineasTexto(), QDate::currentDate());
        if (!origen || origen->empresa != FEmpresa) {
            estado(QStringLiteral("Mensaje para otra Empresa (no se descarga)..."));
            continue;
        }
        // The closing day itself is refused too: with a last close of 10/03/2024, a package of
        // 10/03 is skipped and one of 11/03 goes on. Without a valid closing date no day is
        // refused.
        if (FDm.FechaUltCierre.isValid() && origen->dia <= FDm.FechaUltCierre) {
            estado(QStringLiteral("Mensaje de Día Cerrado (no se descarga)..."));
            continue;
        }
        FEncontrado = true;
        FDia = origen->dia.toString(kFecha);
        // A caller that does not want the download learns the day, and the message is left on the
        // server.
        if (!FDescarga)
            break;
        estado(QStringLiteral("Mensaje encontrado, buscando archivo adjunto..."));
        // Only the package's two files, under the names this site computes, into its own
        // private folder emptied first; any other part of the mail is not written anywhere.
        bool conTransferencia = false;
        if (RecepcionDia::PreparaCarpeta(FDm)) {
            const QString transferencia = PaqueteDia::NombreTransferencia();
            const QStringList locales{transferencia, PaqueteDia::NombreBitacora(FEmpresa, origen->dia)};
            for (const ParteMime &parte : mensaje.partes()) {
                const QString local = RecepcionDia::NombreLocal(parte.disposicion(), locales);
                if (local.isEmpty())
                    continue;
                QSaveFile archivo(QDir(FDm.CarpetaRecepcion()).filePath(local));
                // The QSaveFile replaces the target only at commit, which is reached only when all
                // the bytes were written; a failed write leaves no partial file under the local
                // name.
                const bool guardado = archivo.open(QIODevice::WriteOnly) &&
                                      archivo.write(parte.datos) == parte.datos.size() && archivo.commit();
                if (!guardado)
                    qWarning().noquote() << "No se guardó el adjunto" << local << ":" << archivo.errorString();
                // Only the transfer database counts here. Once it is saved, later parts of the
                // mail cannot turn the flag back to false.
                conTransferencia = conTransferencia || (guardado && local == transferencia);
            }
        }
        // A package without its transfer database is not the day: it stays on the server.
        if (!conTransferencia) {
            FEncontrado = false;
            FDia.clear();
            continue;
        }
        estado(QStringLiteral("Borrando mensaje encontrado..."));
        r = cliente.Borra(n);
        if (!r.ok)
            return falla(r);
    }
    // POP3 carries out deletions when the session is closed properly, so this has to come after
    // Borra.
    cliente.Sale();
    return true;
}

void TfrmRecMail::mnuRecMailClick(TdmMain &dm, QWidget *duenio)
{
    const Preferencias &p = dm.Pref;
    DialogService &dialogos = DialogService::actual();
    if (p.PopDir.isEmpty() || p.CtaMail.isEmpty() || p.PassMail.isEmpty()) {
        dialogos.mensaje(QStringLiteral("La información del correo para recepción está incompleta,\rdeberá entrar a "
                                        "la configuración del e-Mail."),
                         TipoMensaje::Advertencia);
        return;
    }
    QString dia;
    QStringList resumenes;
    auto *ventana = new TfrmRecMail(duenio);
    const bool encontrado = ventana->RecibeCorreo(dm.EmpresaActiva, p.PopDir, p.CtaMail, p.PassMail,
                                                  PaqueteDia::kAsunto, true, dia, resumenes);
    // The window is deleted before the day is applied, so the messages that follow do not appear
    // over it.
    delete ventana;
    if (encontrado)
        RecepcionDia::Descarga(dm, dia);
    else
        dialogos.mensaje(QStringLiteral("No se encontraron operaciones en el e-Mail\rpara la Empresa: ") +
                             dm.NombreEmpresaActiva +
                             QStringLiteral("\r\rRecuerde que el sistema no recibe operaciones\rde Días ya Cerrados."),
                         TipoMensaje::Advertencia);
}
