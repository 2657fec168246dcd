#pragma once
// A local SMTP peer for the mail tests: smtp_prueba.py beside this file, run on a free
// loopback port for as long as the object lives; what it receives is read back decoded.

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class ServidorSmtpPrueba
{
public:
    struct Opciones
    {
        QString usuario; // with a user, the server requires AUTH
        QString contrasena;
        QString starttls; // a name: STARTTLS offered with a self-signed certificate for it
        QString smtps;    // a name: implicit TLS with a certificate for it
    };

    explicit ServidorSmtpPrueba(const Opciones &opciones = {});
    ~ServidorSmtpPrueba();

    bool iniciado() const { return FPuerto != 0; }
    QString error() const { return FError; }
    quint16 puerto() const { return FPuerto; }
    QString puertoTexto() const { return QString::number(FPuerto); }
    // The folder where each message received is kept as NNN.eml.
    QString carpeta() const { return FCarpeta.path(); }
    // The certificate the server presents, to hand to the client as its trusted CA.
    QString certificado() const;
    // Every message received so far, in order of arrival (see smtp_prueba.py for the keys).
    QList<QJsonObject> mensajes() const;
    // The raw bytes of message `n` (0-based) as they arrived.
    QByteArray crudo(int n) const;

    // Decodes a base64 member of a message description.
    static QByteArray bytes(const QJsonValue &b64);
    // A loopback port on which nothing listens.
    static quint16 puertoCerrado();

private:
    QTemporaryDir FCarpeta;
    QProcess FProceso;
    quint16 FPuerto = 0;
    QString FError;
};
