#pragma once
// Stand-in for the POP3 component of the old tcpip pack, on libcurl: one session with a
// mailbox, in which messages are listed, their headers or whole texts read and marked for
// deletion; the marks take effect when the session ends (QUIT), as POP3 has it.
//
// The connection is encrypted and the server's certificate checked, as Mirtano does for
// SMTP: port 995 speaks POP3S, any other port must accept STLS; only a server on this same
// computer (localhost, 127.0.0.1, ::1) may be spoken to in plain text. The server setting
// is "host" or "host:port" (110 by default). The password goes to libcurl alone and is
// scrubbed from every text handed back. Every call has time-outs.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class ClientePop3
{
public:
    struct OpcionesRed
    {
        long segundosConexion = 20;               // TCP connect, TLS handshake and greeting
        long segundosRespuesta = 60;              // each reply of the server
        long segundosTotal = 300;                 // a whole call
        QString archivoCA;                        // empty: the system's certificate store
        QStringList conectaA;                     // libcurl CONNECT_TO entries, for tests
        qint64 bytesMaximos = 64ll * 1024 * 1024; // a message larger than this is not read
    };

    // False with a code and a Spanish text: libcurl's error number, or 1001 for settings this
    // client refuses before talking to the server.
    struct Resultado
    {
        bool ok = false;
        qint32 codigo = 0;
        QString texto;
    };

    ClientePop3(const QString &servidor, const QString &cuenta, const QString &password);
    ClientePop3(const QString &servidor, const QString &cuenta, const QString &password, const OpcionesRed &opciones);
    ~ClientePop3(); // ends the session: the marked messages are deleted
    ClientePop3(const ClientePop3 &) = delete;
    ClientePop3 &operator=(const ClientePop3 &) = delete;

    // Logs in and reads the list of messages; `cuantos` is their number (numbered from 1 in
    // the server's order).
    Resultado Entra(int &cuantos);
    // The headers of message `numero` (TOP n 0).
    Resultado Encabezados(int numero, QByteArray &texto);
    // The whole message (RETR).
    Resultado Mensaje(int numero, QByteArray &texto);
    // Marks message `numero` for deletion (DELE).
    Resultado Borra(int numero);
    // Ends the session now (QUIT).
    void Sale();

private:
    Resultado Pide(const QByteArray &ruta, const QByteArray &orden, bool sinCuerpo, QByteArray *salida);
    Resultado Falla(qint32 codigo, const QString &texto) const;
    QString Limpia(QString texto) const;

    struct Sesion;
    std::unique_ptr<Sesion> FSesion;
    OpcionesRed FRed;
    QString FServidor, FHost, FCuenta, FPassword;
    int FPuerto = 110;
    bool FValido = false;
};
