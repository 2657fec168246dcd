#pragma once
// Stand-in for the MIME component of the old tcpip pack: reads a message as a mail server
// hands it over (RFC 5322 headers, RFC 2045 multipart bodies) into its decoded parts.
//
// Headers are unfolded and their RFC 2047 encoded words (B and Q, in UTF-8, ISO-8859-1,
// Windows-1252 or US-ASCII) decoded; bodies are decoded from base64 or quoted-printable.
// Nothing here touches a file: what to keep of a part, and under which name, is the
// caller's decision. A malformed message gives what could be read, never an exception.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct ParteMime
{
    // Names as they came, values unfolded and decoded, in order.
    QList<QPair<QString, QString>> encabezados;
    QString tipo;     // the content type without parameters, in lower case ("text/plain" when none)
    QByteArray datos; // the body, transfer encoding removed

    // The first header of that name (letter case aside); empty when there is none.
    QString encabezado(const QString &nombre) const;
    // A parameter of a structured header ("boundary", "charset", "filename"), quotes
    // removed; RFC 2231 values ("filename*=UTF-8''...") decoded.
    QString parametro(const QString &encabezado, const QString &nombre) const;
    QString disposicion() const { return encabezado(QStringLiteral("Content-Disposition")); }
    // The body as text, in the charset of the part (UTF-8 when it names none it knows).
    QString texto() const;
};

class MensajeMime
{
public:
    static MensajeMime Lee(const QByteArray &crudo);

    // The message's own headers (and, for a single-part message, its body).
    const ParteMime &cabecera() const { return FCabecera; }
    QString asunto() const { return FCabecera.encabezado(QStringLiteral("Subject")); }
    // The leaf parts in the order they appear; a single-part message is its own one part.
    const QList<ParteMime> &partes() const { return FPartes; }
    // The lines of the first text/plain part that is not an attachment (empty when none).
    QStringList lineasTexto() const;

    // Header helpers, exposed for the POP3 reader's summaries.
    static QString decodificaEncabezado(const QByteArray &valor);

private:
    ParteMime FCabecera;
    QList<ParteMime> FPartes;
};
