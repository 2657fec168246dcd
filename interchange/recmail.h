#pragma once
// TfrmRecMail: the day package of another site looked for in this site's mailbox. The window
// shows each step of the POP3 work; what a message says and which of its files are kept is
// RecepcionDia's, and the day is applied by the data module.

#include "platform/pop3.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class TdmMain;

class TfrmRecMail : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRecMail(QWidget *duenio = nullptr);

    // Runs the reception in the window: true when a message of `empresa` for a day after the
    // last close was found (with `descarga`, once its transfer database was kept in the
    // staging folder and the message deleted from the server). `dia` is that day as
    // dd/mm/yyyy (empty when none); `resumenes` the messages the server listed.
    bool RecibeCorreo(int empresa, const QString &servidor, const QString &cuenta, const QString &password,
                      const QString &asunto, bool descarga, QString &dia, QStringList &resumenes);

    // The mailbox command: the settings, the reception, then the day applied or the notice
    // that no operations were found.
    static void mnuRecMailClick(TdmMain &dm, QWidget *duenio);

    // Time-outs, trusted certificates and, for tests, the address a server name points to.
    static void PonOpcionesRed(const ClientePop3::OpcionesRed &opciones);

    // The copy's animation: moving while the mailbox is read, gone once the work ends.
    QProgressBar *aniCopia;
    QLabel *lbStatus;
    QPushButton *btCancelar;
    // Every status text shown, in order (the log keeps them too).
    QStringList historial;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuscaMensajes();
    // False when the POP3 session failed (the error was shown).
    bool Busca(ClientePop3 &cliente, bool &vacio);
    void estado(const QString &texto);

    TdmMain &FDm;
    int FEmpresa = 0;
    QString FServidor, FCuenta, FPassword, FAsunto;
    bool FDescarga = false;
    bool FEncontrado = false;
    QString FDia;
    QStringList FResumenes;
    bool FPendiente = false;
};
