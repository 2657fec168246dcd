#pragma once
// Trevasso: the writer of the quarterly XML file of cash purchases of US dollars. The report's
// window calls it in a fixed order: the file, the report's data, then per purchase its start,
// settlement, person (natural or legal), address (national or foreign) and telephone, last the
// generation. The interface lets tests record the calls; TrevassoXml writes the file.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Trevasso
{
public:
    virtual ~Trevasso() = default;

    virtual void F01FijaRutaNomArch(const QString &nombreArchivo, const QString &carpeta) = 0;
    virtual void F02FijaDatosRep(const QString &periodo, const QString &claveSupervisor,
                                 const QString &claveEntidad) = 0;
    virtual void F03AgregaOpDatosIni(const QString &consecutivo, const QDateTime &fechaHora, int tipo,
                                     const QString &folio, double monto, const QString &divisa, int instrumento,
                                     const QString &codPostSuc, const QString &texto) = 0;
    virtual void F04FijaEnOpLiquidacion(const QString &folio, double importe, const QString &divisa,
                                        int instrumento) = 0;
    virtual void F05FijaEnOpPersRepFisica(const QString &nombre, const QString &apPaterno, const QString &apMaterno,
                                          const QDate &fecNac, const QString &curp, const QString &rfc,
                                          const QString &paisNacim, const QString &paisNacion, const QString &actividad,
                                          const QString &eMail, const QString &fiel) = 0;
    virtual void F06FijaEnOpPersRepMoral(const QString &razonSocial, const QDate &fecConstitucion, const QString &rfc,
                                         const QString &paisNacion, const QString &actividad, const QString &eMail,
                                         const QString &fiel, const QString &nombAdmon, const QString &apPatAdmon,
                                         const QString &apMatAdmon) = 0;
    virtual void F07FijaEnPersDomicilioNac(const QString &cveEntFed, const QString &codPostal, const QString &ciudad,
                                           const QString &cveMunic, const QString &colonia, const QString &calle,
                                           const QString &numExt, const QString &numInt) = 0;
    virtual void F08FijaEnPersDomicilioExt(const QString &cvePais, const QString &estado, const QString &codPostal,
                                           const QString &ciudad, const QString &colonia, const QString &calle,
                                           const QString &numExt, const QString &numInt) = 0;
    virtual void F09FijaEnPersTel(const QString &cvePais, const QString &telefono, const QString &texto) = 0;
    // True when the file was written from everything passed since F01; else the code and text.
    virtual bool F10GeneraXML(int &codigoError, QString &textoError) = 0;
};

// The file in UTF-8: a root element "ComprasEfectivoUSD" holding, in call order, one element per
// call named after the call (without its number) with one attribute per argument; dates ISO,
// amounts with two decimals. The folder of F01 names where the file goes, not what it holds.
// The file is written beside its target and renamed over it, so a failure leaves no half file.
class TrevassoXml : public Trevasso
{
public:
    // Codes of F10GeneraXML.
    enum Error { SinArchivo = 1, SinDatosReporte = 2, DatoFaltante = 3, NoEscrito = 4, DatoInvalido = 5 };

    void F01FijaRutaNomArch(const QString &nombreArchivo, const QString &carpeta) override;
    void F02FijaDatosRep(const QString &periodo, const QString &claveSupervisor, const QString &claveEntidad) override;
    void F03AgregaOpDatosIni(const QString &consecutivo, const QDateTime &fechaHora, int tipo, const QString &folio,
                             double monto, const QString &divisa, int instrumento, const QString &codPostSuc,
                             const QString &texto) override;
    void F04FijaEnOpLiquidacion(const QString &folio, double importe, const QString &divisa, int instrumento) override;
    void F05FijaEnOpPersRepFisica(const QString &nombre, const QString &apPaterno, const QString &apMaterno,
                                  const QDate &fecNac, const QString &curp, const QString &rfc,
                                  const QString &paisNacim, const QString &paisNacion, const QString &actividad,
                                  const QString &eMail, const QString &fiel) override;
    void F06FijaEnOpPersRepMoral(const QString &razonSocial, const QDate &fecConstitucion, const QString &rfc,
                                 const QString &paisNacion, const QString &actividad, const QString &eMail,
                                 const QString &fiel, const QString &nombAdmon, const QString &apPatAdmon,
                                 const QString &apMatAdmon) override;
    void F07FijaEnPersDomicilioNac(const QString &cveEntFed, const QString &codPostal, const QString &ciudad,
                                   const QString &cveMunic, const QString &colonia, const QString &calle,
                                   const QString &numExt, const QString &numInt) override;
    void F08FijaEnPersDomicilioExt(const QString &cvePais, const QString &estado, const QString &codPostal,
                                   const QString &ciudad, const QString &colonia, const QString &calle,
                                   const QString &numExt, const QString &numInt) override;
    void F09FijaEnPersTel(const QString &cvePais, const QString &telefono, const QString &texto) override;
    bool F10GeneraXML(int &codigoError, QString &textoError) override;

private:
    struct Atributo
    {
        QString nombre, valor;
        bool requerido = false;
    };
    struct Elemento
    {
        QString nombre;
        QList<Atributo> atributos;
    };
    void agrega(const QString &nombre, QList<Atributo> atributos);

    QString FNombre, FCarpeta;
    bool FConDatos = false;
    QList<Elemento> FElementos;
};

// Where the window gets its writer (TrevassoXml unless a test puts another). Nothing when the
// writer cannot be had; the window then refuses as it does for a library that cannot be bound.
namespace TrevassoFabrica {
using Fabrica = std::function<std::unique_ptr<Trevasso>()>;
std::unique_ptr<Trevasso> Crea();
// An empty function puts TrevassoXml back.
void Pon(Fabrica fabrica);
} // namespace TrevassoFabrica
