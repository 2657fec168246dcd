#pragma once
// The printed invoice: fills the layout's variables and concept rows from a stamped CFDI
// (the document just stamped, or an XML file saved earlier) plus what the host passed
// (addresses, registration line, operations date, logo), and writes the PDF beside the XML.

#include "common/interfacedpadre.h"
#include "einvoice/constantescfdi33.h"
#include "einvoice/manejadorxml33.h"
#include "einvoice/reportecfdi33.h"
#include "einvoice/xmlcfdi33.h"

struct TDRArchivo
{
    QString sRutaPDF;
    QString sRutaXML;
};

class IGeneradorPDF
{
public:
    virtual ~IGeneradorPDF() = default;
    // True once the stamped document was read and filled in; a PDF that could not be
    // written still answers true, with "PDF-102". On success the error text is "1".
    virtual bool GeneraYGuardaPDF(const TXMLIXmlCFDI33 &Xml, const QString &sRuta, const TDatosCC &DatosCC,
                                  QString &sError, QString &sMsj) = 0;
    virtual bool RegenPDF(const TDRArchivo &Archivo, const TDatosCC &DatosRecibios, QString &sError, QString &sMsj) = 0;
};

class TGeneradorPDF : public TInterfacedPadre, public IGeneradorPDF
{
public:
    // With the host's address records (after stamping) or without them (regeneration).
    // `sRutaIni` blank: the INI file of the program that loaded the library, where the
    // verification page's address lives.
    TGeneradorPDF(bool bEnPapel, bool bDatosOps, const TFEDomEmisor &DomFisEmisor, const TFELEEmisor &LugExpEmisor,
                  const TFEDomReceptor &DomFisReceptor, const QString &sRutaIni = {});
    TGeneradorPDF(bool bEnPapel, bool bDatosOps, const QString &sRutaIni = {});

    bool GeneraYGuardaPDF(const TXMLIXmlCFDI33 &Xml, const QString &sRuta, const TDatosCC &DatosCC, QString &sError,
                          QString &sMsj) override;
    bool RegenPDF(const TDRArchivo &Archivo, const TDatosCC &DatosRecibios, QString &sError, QString &sMsj) override;

    // The filled layout of the last call.
    const ReporteCFDI &Reporte() const { return F_Reporte; }
    // The file the last call wrote (or tried to).
    QString RutaPDF() const { return F_sRutaEscrita; }

    // An amount as printed: 0.00 for zero or an unreadable text, four decimals below 0.1,
    // two otherwise, grouped as the machine's number settings say.
    static QString FormatoImporte(const QString &sImporte);
    // A tax rate (0.160000) as the percentage printed (16.00).
    static QString FormatoPorcentaje(const QString &sTasa);
    // A quantity as printed: up to two decimals, grouped.
    static QString FormatoCantidad(const QString &sCantidad);
    // The three lines of an address (CR LF between them).
    static QString ArmaDomicilio(const TFEDomicilio &dom);
    // The code followed by " - " and its catalogue description; the code alone otherwise.
    static QString ConDescripcion(const QString &sAtributo, const QString &sCodigo);

    static const char *const kURLVerificacion;

private:
    bool Genera(QString &sError, QString &sMsj);
    void LlenaVariables();
    void PonVariable(const char *sNombre, const QString &sValor);
    void PonVariableXML(const char *sVariable, const char *sAtributo, const char *sElemento, bool bImporte = false,
                        bool bCapital = false);
    QString Dato(const char *sAtributo, const char *sElemento) const;
    QString CadenaTimbre() const;
    QString TextoQR() const;
    void ExportaPDF();

    bool F_bEnPapel;
    bool F_bDatosEmRec;
    bool F_bDatosOps;
    std::unique_ptr<TManejadorXML> F_ManejadorXML;
    TDatosCC F_DatRecibidos;
    TDRArchivo F_Archivo;
    TFEDomEmisor F_DomFisEmisor;
    TFELEEmisor F_LugExpEmisor;
    TFEDomReceptor F_DomFisReceptor;
    QString F_sRutaIni;
    QString F_sError;
    QString F_sMsj;
    QString F_sRutaEscrita;
    TXMLIXmlCFDI33 F_Xml; // the document of GeneraYGuardaPDF, kept alive while it is read
    ReporteCFDI F_Reporte;
};
