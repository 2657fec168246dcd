#pragma once
// The issuer's seal certificate: its data for the voucher (number, base64 text, validity)
// and whether a private key belongs to it. A certificate read and a pair proved are kept
// for the run while their files stay the same version (path, size, modification time).

#include "einvoice/constantescfdi33.h"
#include "einvoice/openssl33.h"

class ICertificado33
{
public:
    virtual ~ICertificado33() = default;
    // The record for the voucher, its base64 text filled in. Throws when the certificate
    // could not be read.
    virtual TFECertificado DatosFactura() = 0;
    // Whether the key (opened with its password) pairs with this certificate: their RSA
    // moduli are equal. Throws the key's failures (missing, wrong password, ...).
    virtual bool esParejaDe(const TFELlavePrivada &aLlavePrivada) = 0;
};

class TCertificado : public ICertificado33
{
public:
    // Never throws: a certificate that cannot be read leaves FueLeido false and the reason
    // in RazonNoLeido.
    explicit TCertificado(const QString &aRutaCertificado);

    TFECertificado DatosFactura() override;
    bool esParejaDe(const TFELlavePrivada &aLlavePrivada) override;

    // The certificate's DER bytes in base64 on one line, as the voucher's Certificado.
    QString ComoBase64() const;
    TFETipoCertificado Tipo() const { return fTipoCertificado; }
    bool Vigente() const;
    QDateTime VigenteDesde() const { return FVigenteDesde; }
    QDateTime VigenteHasta() const { return FVigenteHasta; }
    bool FueLeido() const { return FFueLeido; }
    QString RazonNoLeido() const { return FRazonNoLeido; }

    // Forgets the certificates read and the pairs proved in this run.
    static void VaciaCache();

private:
    std::shared_ptr<const struct TCertificadoLeido> fLeido;
    std::shared_ptr<const TX509Certificate> fx509Certificado;
    TFETipoCertificado fTipoCertificado = tcSellos;
    TFECertificado fCertificadoFacturas;
    bool FFueLeido = false;
    QString FRazonNoLeido;
    QDateTime FVigenteDesde;
    QDateTime FVigenteHasta;
};
