#pragma once
// Reads a stamped CFDI by element and attribute names (without prefix), over any CFDI 3.3
// text: what the printed invoice is filled from.

#include "common/interfacedpadre.h"
#include "common/logerrores.h"
#include "einvoice/xmlcfdi33.h"

class TErroresMnjXml : public TManejadorErrores
{
    friend class TManejadorErrores;

protected:
    TErroresMnjXml() = default;
    void CargaErrores() override;
};

struct TFETotalImpuestosTrasladados
{
    QString TasaOCuota;
    QString Impuesto;
    QString Importe;
};

class IManejadorXML
{
public:
    virtual ~IManejadorXML() = default;
    // Loads return true when the out error text is "1" (this module's success marker).
    virtual bool CargaArch(const TXMLIXmlCFDI33 &Xml, QString &sError, QString &sMsj) = 0;
    virtual bool CargaArch(const QString &sRutaXML, QString &sError, QString &sMsj) = 0;
    virtual QString DameDato(const QString &sAtributo, const QString &sElemento, int nIndex) const = 0;
    virtual bool TieneTimbre() const = 0;
    virtual bool TieneRFCExtr() const = 0;
    // The child elements of the first element so named (comments and text do not count).
    virtual int DameTotalNodos(const QString &sElemento) const = 0;
    virtual TFETotalImpuestosTrasladados DameTotalImpuestos(int nTipoImpuesto) const = 0;
    virtual bool DameConcepto(int nCont, QString &sCantidad, QString &sUnidad, QString &sImporte, QString &sNoIdent,
                              QString &sDescripcion, QString &sPrecioU, QString &sCveProdServ) const = 0;
};

class TManejadorXML : public TInterfacedPadre, public IManejadorXML
{
public:
    TManejadorXML();

    // Shares the caller's document; nothing is copied.
    bool CargaArch(const TXMLIXmlCFDI33 &Xml, QString &sError, QString &sMsj) override;
    bool CargaArch(const QString &sRutaXML, QString &sError, QString &sMsj) override;
    // The attribute on the first element of that name that carries it; only nIndex 1 reads.
    QString DameDato(const QString &sAtributo, const QString &sElemento, int nIndex) const override;
    bool TieneTimbre() const override;
    // The receiver is the generic foreign RFC "XEXX010101000".
    bool TieneRFCExtr() const override;
    // Child nodes of the first element so named (blank text between elements not counted).
    int DameTotalNodos(const QString &sElemento) const override;
    // The comprobante's first transferred (1) or withheld (2) tax line.
    TFETotalImpuestosTrasladados DameTotalImpuestos(int nTipoImpuesto) const override;
    bool DameConcepto(int nCont, QString &sCantidad, QString &sUnidad, QString &sImporte, QString &sNoIdent,
                      QString &sDescripcion, QString &sPrecioU, QString &sCveProdServ) const override;

private:
    xmlNodePtr BuscaNodo(const QString &sElemento) const;
    xmlNodePtr BuscaAtributo(const QString &sElemento, const QString &sAtributo) const;
    bool Termina(const QString &sCodigo, QString &sError, QString &sMsj);

    std::shared_ptr<TDocumentoXml> F_xmlCFDI;
    QString F_sError;
    QString F_sMsj;
};
