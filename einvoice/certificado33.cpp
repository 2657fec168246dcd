#include "einvoice/certificado33.h"

#include <QCryptographicHash>
#include <QHash>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <mutex>

// A till seals one invoice after another with the same certificate and key: reading and
// parsing the certificate and proving the pair again for each one costs as much as the
// signature itself. What was read is kept for the run, for as long as the files stay the
// same version.

// A certificate as read from one version of its file, shared by every object on it.
struct TCertificadoLeido
{
    THuellaArchivo huella;
    std::shared_ptr<const TX509Certificate> x509;
    TFECertificado datos; // StrBase64 filled; no key
    TFETipoCertificado tipo = tcSellos;
};

namespace {

// A pairing already proved: the two files' versions and the digest of the key's password.
struct Pareja
{
    THuellaArchivo certificado;
    THuellaArchivo llave;
    QByteArray huellaClave;
    bool operator==(const Pareja &) const = default;
};

struct CacheCertificados
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const TCertificadoLeido>> leidos;
    QList<std::pair<Pareja, bool>> parejas;
    QByteArray sal;

    CacheCertificados() : sal(16, '\0')
    {
        RAND_bytes(reinterpret_cast<unsigned char *>(sal.data()), static_cast<int>(sal.size()));
    }
};

CacheCertificados &Cache()
{
    static CacheCertificados cache;
    return cache;
}

// Reads and parses the certificate; throws the reading failures.
std::shared_ptr<const TCertificadoLeido> Lee(const QString &sRuta, const THuellaArchivo &huella)
{
    auto x509 = std::make_shared<TX509Certificate>();
    x509->LoadFromFile(sRuta);
    auto leido = std::make_shared<TCertificadoLeido>();
    leido->huella = huella;
    leido->datos.Ruta = sRuta;
    const unsigned int usos = x509->KeyUsage();
    leido->tipo = (usos & KU_DATA_ENCIPHERMENT) && (usos & KU_KEY_AGREEMENT) ? tcFIEL : tcSellos;
    leido->datos.VigenciaInicio = x509->NotBefore();
    leido->datos.VigenciaFin = x509->NotAfter();
    leido->datos.NumeroSerie = x509->SerialNumber();
    leido->datos.RFCAlQuePertenece = x509->UniqueIdentifier().left(13).trimmed().toUpper();
    leido->datos.StrBase64 = x509->AsBase64();
    leido->x509 = std::move(x509);
    return leido;
}

} // namespace

TCertificado::TCertificado(const QString &aRutaCertificado)
{
    try {
        const std::optional<THuellaArchivo> huella = THuellaArchivo::De(aRutaCertificado);
        if (!huella)
            throw EFECertificadoNoExisteException("No existe el archivo del certificado: " + aRutaCertificado);
        CacheCertificados &cache = Cache();
        std::shared_ptr<const TCertificadoLeido> leido;
        {
            std::lock_guard guarda(cache.mutex);
            leido = cache.leidos.value(huella->sRuta);
        }
        if (!leido || !(leido->huella == *huella)) {
            leido = Lee(aRutaCertificado, *huella);
            std::lock_guard guarda(cache.mutex);
            cache.leidos.insert(huella->sRuta, leido);
        }
        fLeido = leido;
        fx509Certificado = leido->x509;
        fCertificadoFacturas = leido->datos;
        fCertificadoFacturas.Ruta = aRutaCertificado;
        fTipoCertificado = leido->tipo;
        FVigenteDesde = leido->datos.VigenciaInicio;
        FVigenteHasta = leido->datos.VigenciaFin;
        FFueLeido = true;
    } catch (const EFEExcepcion &e) {
        FFueLeido = false;
        fx509Certificado.reset();
        fLeido.reset();
        fCertificadoFacturas = {};
        QString detalle;
        if (const auto *openssl = dynamic_cast<const EOpenSSL *>(&e))
            detalle = openssl->OpenSSLErrorMessage;
        FRazonNoLeido = e.Mensaje() + " (" + detalle + ")";
        ERR_clear_error();
    }
}

QString TCertificado::ComoBase64() const
{
    if (!fx509Certificado)
        throw EFEExcepcion(QStringLiteral("El certificado interno X509 fue nulo"));
    return fCertificadoFacturas.StrBase64;
}

TFECertificado TCertificado::DatosFactura()
{
    fCertificadoFacturas.StrBase64 = ComoBase64();
    return fCertificadoFacturas;
}

bool TCertificado::Vigente() const
{
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    return FFueLeido && fCertificadoFacturas.VigenciaInicio <= ahora && ahora <= fCertificadoFacturas.VigenciaFin;
}

bool TCertificado::esParejaDe(const TFELlavePrivada &aLlavePrivada)
{
    const std::optional<THuellaArchivo> llave = THuellaArchivo::De(aLlavePrivada.Ruta);
    if (!llave)
        throw ENoExisteArchivoException(QStringLiteral("El archivo de llave privada no existe"));
    TOpenSSL openssl;
    if (!fLeido) // not read: the file is read again, as it always was, and nothing is kept
        return openssl.ObtenerModulusDeLlavePrivada(aLlavePrivada.Ruta, aLlavePrivada.Clave) ==
               openssl.ObtenerModulusDeCertificado(fCertificadoFacturas.Ruta);

    CacheCertificados &cache = Cache();
    const Pareja pareja{fLeido->huella, *llave,
                        QCryptographicHash::hash(cache.sal + aLlavePrivada.Clave.toUtf8(), QCryptographicHash::Sha256)};
    {
        std::lock_guard guarda(cache.mutex);
        for (const auto &[conocida, resultado] : cache.parejas)
            if (conocida == pareja)
                return resultado;
    }
    const bool resultado = openssl.ObtenerModulusDeLlavePrivada(aLlavePrivada.Ruta, aLlavePrivada.Clave) ==
                           TOpenSSL::ObtenerModulusDeCertificado(*fx509Certificado);
    std::lock_guard guarda(cache.mutex);
    // A pair of files replaced by newer versions leaves its old entry behind.
    cache.parejas.removeIf([&](const auto &p) {
        return p.first.certificado.sRuta == pareja.certificado.sRuta && p.first.llave.sRuta == pareja.llave.sRuta;
    });
    cache.parejas.append({pareja, resultado});
    return resultado;
}

void TCertificado::VaciaCache()
{
    CacheCertificados &cache = Cache();
    std::lock_guard guarda(cache.mutex);
    cache.leidos.clear();
    cache.parejas.clear();
}
