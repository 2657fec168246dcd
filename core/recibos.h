#pragma once
// The receipt of a till operation as the data module hands it around: the record of the
// operation with what its receipt shows (RCR_DatosMovto), and the interface through which
// TdmMain::ImprimeRecibo and TdmMain::ImprimeReciboTexto reach the till, which composes and
// prints the receipts. The till lives in a later folder, so the program installs its printer
// here at start-up (a test installs its own); without one nothing is printed.

#include <QDate>
#include <QString>
#include <QTime>

class TdmMain;

// One operation row and its look-ups, as its receipt prints them.
struct RCR_DatosMovto
{
    int Folio = 0;
    QString Tipo;
    // The company of the row (tEmpresa by NumEmp) and its city, state and country.
    QString Empresa, NomComercial, Direccion1, NumExt, NumInt, Direccion2;
    QString Ciudad, Estado, Pais;
    QString CPEmp, RFC, Tel, RegistroCC;
    QDate FecRegistro;
    QDate Fecha;
    QTime Hora;
    QString ClaveCliente;
    // The customer (tCliente by company and key) and the city of his address.
    QString Nombre, ApellidoPaterno, ApellidoMaterno, RFCClte, DomClte, ColClte, CdClte, EsClte, PsClte;
    QString TipoDesc; // the operation type's description (tTipos)
    int NumeroDivisa = 0;
    QString Divisa, DivDescCorta, Simbolo;
    bool Bancos = false; // the currency is a bank document
    double Cantidad = 0, Cotizacion = 0, ImporteCaptura = 0, Recibido = 0;
    QString Observaciones, ClaveEmp;
    bool Cancelado = false;
    QString NumeroCheque;
    bool PersonaMoral = false;
    QString ClteRel;
    // The company's branch address.
    QString DomSuc1, DomSuc2, CdSuc, EsSuc, PaSuc, CodPostSuc, NExtSuc, NIntSuc;
    double CantComis = 0;
};

namespace DataMain {

class ImpresionRecibos
{
public:
    virtual ~ImpresionRecibos() = default;
    // What TdmMain::ImprimeRecibo and TdmMain::ImprimeReciboTexto do; see there.
    virtual int ImprimeRecibo(TdmMain &dm, int folio, const QString &tipo, const QString &claveEmp, bool nuevaOperacion,
                              bool tablaActiva, bool mostrarNoEncontrado) = 0;
    virtual bool ImprimeReciboTexto(TdmMain &dm, const QString &puerto, const QString &cantLetra,
                                    const RCR_DatosMovto &datos) = 0;
};

// The warning of a receipt that did not print; a new operation is to be printed again.
QString TextoFallaImpresion(bool nuevaOperacion);

// The printer in force, or nullptr. `impresion` is not owned; nullptr removes it.
ImpresionRecibos *impresionRecibos();
void instalaImpresionRecibos(ImpresionRecibos *impresion);

} // namespace DataMain
