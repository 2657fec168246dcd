#pragma once
// A local POP3 peer for the mail tests: pop3_prueba.py beside this file, run on a free
// loopback port for as long as the object lives. It serves the NNN.eml files of a folder:
// what the SMTP peer received (ServidorSmtpPrueba::carpeta()) or what a test put there.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class ServidorPop3Prueba
{
public:
    struct Opciones
    {
        QString usuario = QStringLiteral("sucursal12@casa.example");
        QString contrasena = QStringLiteral("Buz0n-Secreto#4");
        QString stls;  // a name: STLS offered with a self-signed certificate for it
        QString pop3s; // a name: TLS from the start with a certificate for it
    };

    // Serves `carpeta`; an empty one is a folder of its own (carpeta()).
    ServidorPop3Prueba() : ServidorPop3Prueba(QString(), Opciones()) {}
    ServidorPop3Prueba(const QString &carpeta, const Opciones &opciones);
    ~ServidorPop3Prueba();

    bool iniciado() const { return FPuerto != 0; }
    QString error() const { return FError; }
    quint16 puerto() const { return FPuerto; }
    // "127.0.0.1:<port>", as the POP3 setting names a server.
    QString servidor() const { return QStringLiteral("127.0.0.1:%1").arg(FPuerto); }
    QString carpeta() const { return FCarpetaServida; }
    const Opciones &opciones() const { return FOpciones; }
    QString certificado() const { return FCarpetaServida + QStringLiteral("/pop3.pem"); }
    // Puts a message in the mailbox, after those already there.
    void agrega(const QByteArray &crudo);
    // The messages still in the mailbox, in order.
    QStringList mensajes() const;

private:
    QTemporaryDir FPropia;
    QString FCarpetaServida;
    Opciones FOpciones;
    QProcess FProceso;
    quint16 FPuerto = 0;
    QString FError;
};
