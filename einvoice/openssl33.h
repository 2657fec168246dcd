#pragma once
// Certificates, private keys and signatures through OpenSSL 3: the seal certificate
// (".cer", DER), its password-protected PKCS#8 key (".key", DER) and the RSA-SHA256 seal.

#include "einvoice/constantescfdi33.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

// Every failure of this layer: a Spanish message for the person and the log.
class EFEExcepcion : public std::exception
{
public:
    explicit EFEExcepcion(QString sMensaje) : F_sMensaje(std::move(sMensaje)), F_Utf8(F_sMensaje.toUtf8()) {}
    const QString &Mensaje() const { return F_sMensaje; }
    const char *what() const noexcept override { return F_Utf8.constData(); }

private:
    QString F_sMensaje;
    QByteArray F_Utf8;
};

// A failure of libcrypto itself, with the oldest queued error code and its text.
class EOpenSSL : public EFEExcepcion
{
public:
    explicit EOpenSSL(const QString &sMensaje);
    unsigned long OpenSSLError = 0;
    QString OpenSSLErrorMessage;
};

#define TAVRIN_EXCEPCION_FE(Nombre)                                                                                    \
    class Nombre : public EFEExcepcion                                                                                 \
    {                                                                                                                  \
    public:                                                                                                            \
        using EFEExcepcion::EFEExcepcion;                                                                              \
    };
TAVRIN_EXCEPCION_FE(ENoExisteArchivoException)
TAVRIN_EXCEPCION_FE(ECertificadoFallaLecturaException)
TAVRIN_EXCEPCION_FE(ELlaveFormatoIncorrectoException)
TAVRIN_EXCEPCION_FE(ELlaveLecturaException)
TAVRIN_EXCEPCION_FE(ELlavePrivadaClaveIncorrectaException)
TAVRIN_EXCEPCION_FE(ELlavePareceSerFiel)
TAVRIN_EXCEPCION_FE(ELongitudBufferPequenoException)
TAVRIN_EXCEPCION_FE(EFECertificadoNoExisteException)
#undef TAVRIN_EXCEPCION_FE

enum class TEncoding { Auto, PEM, DER, SMIME, NETSCAPE, PKCS12 };

// An X.509 certificate read from a file.
class TX509Certificate
{
public:
    TX509Certificate();
    ~TX509Certificate();
    TX509Certificate(const TX509Certificate &) = delete;
    TX509Certificate &operator=(const TX509Certificate &) = delete;

    // Auto tries DER, then PEM, then PKCS#12 without password. Throws EOpenSSL.
    void LoadFromFile(const QString &sArchivo, TEncoding encoding = TEncoding::Auto);

    bool Cargado() const { return fCertificate != nullptr; }
    X509 *Certificado() const { return fCertificate; }
    QString Issuer() const;
    QString Subject() const;
    // The serial number's octets taken as characters, up to the first zero octet, at most
    // 21: the authority's certificates carry their 20-digit number there.
    QString SerialNumber() const;
    QDateTime NotBefore() const; // UTC
    QDateTime NotAfter() const;  // UTC
    QString Text() const;
    // The DER bytes in base64 on one line.
    QString AsBase64() const;
    // The value of the subject's x500UniqueIdentifier entry; empty when it has none.
    QString UniqueIdentifier() const;
    unsigned int KeyUsage() const;

    // An ASN.1 time as a UTC date-time; throws EOpenSSL on a malformed one.
    static QDateTime DecodificaFecha(const void *asn1Time);

private:
    X509 *fCertificate = nullptr;
};

// A decrypted private key, shared by every use in the run.
using TLlaveAbierta = std::shared_ptr<EVP_PKEY>;

// Which version of a file a kept result came from: a file written again, or another file
// put at the same path, has another size, modification time or identity.
struct THuellaArchivo
{
    QString sRuta; // absolute
    qint64 nDispositivo = 0;
    qint64 nNodo = 0;
    qint64 nTamano = 0;
    qint64 nModificado = 0; // nanoseconds
    qint64 nCambiado = 0;   // nanoseconds

    // Nothing when the path names no regular file.
    static std::optional<THuellaArchivo> De(const QString &sRuta);
    bool operator==(const THuellaArchivo &) const = default;
};

class TOpenSSL
{
public:
    // The decrypted key of a ".key" file. The key is decrypted once per run: later calls
    // for the same version of the file with the same password reuse it.
    TLlaveAbierta AbrirLlavePrivada(const QString &Ruta, const QString &ClaveLlavePrivada);
    // The base64 signature of `sCadena` with the key (RSA PKCS#1 v1.5 over the digest).
    QString HacerDigestion(const QString &ArchivoLlavePrivada, const QString &ClaveLlavePrivada,
                           const QByteArray &sCadena, TTipoDigestionOpenSSL trTipo);
    static QString Firma(EVP_PKEY *llave, const QByteArray &sCadena, TTipoDigestionOpenSSL trTipo);
    // RSA moduli as upper-case hexadecimal texts, to tell whether key and certificate pair.
    QString ObtenerModulusDeLlavePrivada(const QString &aRutaLlavePrivada, const QString &aClaveLlavePrivada);
    QString ObtenerModulusDeCertificado(const QString &aRutaCertificado);
    static QString ObtenerModulusDeCertificado(const TX509Certificate &certificado);

    // Forgets every decrypted key (tests and benchmarks measure the first decryption).
    static void VaciaCacheLlaves();
    // How many times a key was actually decrypted in this run.
    static int DesencriptadosRealizados();

    static constexpr int kMaxCadena = 999'999;
};
