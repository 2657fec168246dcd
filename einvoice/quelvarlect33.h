#pragma once
// The invoicing facade: one object holds one voucher while it is built, with the switches,
// file parameters and the display data that only the printed invoice uses. Its building
// operations turn the caller's values into the voucher's attribute texts by the
// authority's catalogues and keep taxes, subtotal and total up to date concept by concept.

#include "common/interfacedpadre.h"
#include "einvoice/constantescfdi33.h"
#include "einvoice/pac.h"
#include "einvoice/xmlcfdi33.h"

class TQuelvarlect : public TInterfacedPadre
{
public:
    TQuelvarlect();

    TXMLIXmlCFDI33 Xml() const { return F_Xml; }
    void setXml(TXMLIXmlCFDI33 Xml) { F_Xml = std::move(Xml); }

    bool Pruebas() const { return F_bPACPruebas; }
    // Passed on to the provider client when there is one.
    void setPruebas(bool bValor);
    // With tpDigitalFactura a new provider client is made; any client there is then gets
    // the parameters and the test switch. Reading gives the client's parameters.
    void setDatosPAC(const TDatosConex &datos);
    TDatosConex DatosPAC() const;
    const IPACPtr &PAC() const { return F_PAC; }
    bool EnPapel() const { return F_bEnPapel; }
    void setEnPapel(bool bValor) { F_bEnPapel = bValor; }
    bool EsGlobal() const { return F_bEsGlobal; }
    void setEsGlobal(bool bValor) { F_bEsGlobal = bValor; }
    bool MuestraFOps() const { return F_bMuestraFOps; }
    void setMuestraFOps(bool bValor) { F_bMuestraFOps = bValor; }
    bool MuestraProc() const { return F_bMuestraProc; }
    void setMuestraProc(bool bValor) { F_bMuestraProc = bValor; }

    TDatosIni DatosIni() const { return F_DatosIni; }
    void setDatosIni(const TDatosIni &datos) { F_DatosIni = datos; }

    // The INI file holding the provider's addresses and the verification page; blank (the
    // default): the file of the program that loaded the library.
    void setRutaIni(const QString &sRutaIni) { F_sRutaIni = sRutaIni; }

    // Display data of the printed invoice.
    const TFEDomEmisor &DomFisEmisor() const { return F_DomFisEmisor; }
    const TFELEEmisor &LugExpEmisor() const { return F_LugExpEmisor; }
    const TFEDomReceptor &DomFisReceptor() const { return F_DomFisReceptor; }
    const TDatosCC &DatosCC() const { return F_DatosCC; }
    TDatosCC &DatosCC() { return F_DatosCC; }
    QString Moneda() const { return F_Moneda; }
    const ILogErroresPtr &Errores() const { return F_Errores; }

    void PonDatosComprobante(const QString &sSerie, int nFolio, const QDateTime &dtFecha, TFEFormaPago fpFormaPago,
                             const QString &sMoneda, double dTipoCambio, TFETipoComprobante tcTipoDeComprobante,
                             TFEMetodoPago mpMetodoPago, const QString &leLugarExpedicion);
    // `dom` is the issuer's fiscal address, kept for the printed invoice only.
    void PonEmisor(const QString &sRFC, const QString &sNombre, const TFEDomEmisor &dom, const QString &sRegistroCC,
                   const QDateTime &dtFechaRegCC, const QDateTime &dtFechaOpsCC, bool bMuestraDomFiscal);
    void PonExpedidoEnDomEmisor(bool bMuestraLugarExp);
    void PonExpedidoEn(const TFEDomicilio &dom, bool bMuestraLugarExp);
    void AgregaRegimenEmisor(const QString &sRegimen);
    void PonReceptor(const QString &sRFC, const QString &sNombre, const TFEDomReceptor &dom, TFEUsoCFDI usUsoCFDI,
                     bool bMuestraDom);
    // `nTipoImpuesto`: 1 transferred tax, 2 withheld tax, anything else no tax.
    void AgregaConcepto(TFEClaveProdServ cveClaveProdServ, const QString &sNoIdentificacion, double dCantidad,
                        TFEClaveUnidad sClaveUnidad, const QString &cuUnidad, const QString &sDescripcion,
                        double dValorUnitario, int nTipoImpuesto, TFEImpuesto impImpuesto, TFETipoFactor tfTipoFactor,
                        double dTasaOCuota);
    void PonComplDivisas(TFEDivTipoOp dtoTipoOperacion);

    // The seal step of the generation: reads the certificate, checks that the key pairs
    // with it, writes NoCertificado, the Sello over the cadena original and Certificado.
    // On failure "FE-CER-104" (key of another certificate) or "FE-CER-106" (certificate,
    // key, password or signature failed; the reason follows the code's text).
    bool Sella(QString &sError, QString &sMsj);

    // Checks the files, tidies, validates and seals the voucher; with `bTimbrar` has it
    // stamped and writes the stamped XML and its PDF, otherwise writes the sealed XML.
    // The code and message are those of the first step that failed; after a stamped run
    // whose PDF was written the code is the PDF's success marker "1". Nothing is written
    // after a failure. Never throws.
    bool GeneraFactura(QString &sUUID, QString &sError, QString &sMsj, bool bTimbrar);
    // Prints the PDF again from a stamped XML file, beside it. Never throws.
    bool ReGenPDFdeXML(const QString &sRuta, const QString &sRutaLogo, QString &sError, QString &sMsj,
                       const QString &sRegistroCC, const QDateTime &dtFechaRegCC);

    // A progress text, in a message box only while MuestraProc is on.
    void MuestraProceso(const QString &sTexto) const;

private:
    bool RevisaArchivos(QString &sError, QString &sMsj);
    void LimpiaImpuestos();
    void LimpiaComplemento();
    bool Timbra(QString &sUUID, QString &sError, QString &sMsj);
    // What makes the provider's stamped voucher another than the one sent (any attribute of
    // the voucher, else its cadena original, or the stamp's seal); empty when it is the same.
    static QString DiferenciaConElEnviado(const TXMLIXmlCFDI33 &enviado, const TXMLIXmlCFDI33 &timbrado,
                                          const TXMLNodo &timbre);
    // The voucher as last sent to the provider, kept until its answer is known.
    QString RutaSinRespuesta() const;
    // When a voucher of this file name was sent without an answer: the same voucher built again
    // takes its text and document; another voucher under that name is refused ("FE-PAC-106").
    bool TomaEnviadoSinRespuesta(QString &sTexto, TXMLIXmlCFDI33 &enviado, QString &sError, QString &sMsj) const;
    void GuardaSinRespuesta(const QString &sTexto) const;
    void BorraSinRespuesta() const;
    bool Guarda(const TXMLIXmlCFDI33 &xml, const QString &sUUID, QString &sError, QString &sMsj) const;
    QString RutaDestino(const char *sExtension) const;

    void AgregaTraslado(TXMLComprobante_Conceptos_Concepto &concepto, double dBase, TFEImpuesto impImpuesto,
                        TFETipoFactor tfTipoFactor, double dTasaOCuota);
    void AgregaRetencion(TXMLComprobante_Conceptos_Concepto &concepto, double dBase, TFEImpuesto impImpuesto,
                         TFETipoFactor tfTipoFactor, double dTasaOCuota);
    void ActualizaTotales(double dBase);
    QString Importe(double dValor) const;

    TXMLIXmlCFDI33 F_Xml;
    bool F_bPACPruebas = true;
    IPACPtr F_PAC;
    bool F_bEnPapel = false;
    bool F_bEsGlobal = false;
    bool F_bMuestraFOps = false;
    bool F_bMuestraProc = false;
    TDatosIni F_DatosIni;
    TFEDomEmisor F_DomFisEmisor;
    TFELEEmisor F_LugExpEmisor;
    TFEDomReceptor F_DomFisReceptor;
    QString F_Moneda;
    TDatosCC F_DatosCC;
    QString F_sRutaIni;
};
