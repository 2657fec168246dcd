#pragma once
// Orbanel: the writer of the quarter's total-amounts XML file. The window hands it the report's
// data in a fixed order of calls, one method per call, and asks it at the end to write the file;
// it writes nothing before that. The real writer (OrbanelXml) builds the file from exactly what
// the calls passed; tests put a recording one in its place (InstalaFabrica).
//
// The file's layout is ours: every call becomes one element named after the call, its
// arguments child elements in order; it must be checked against the supervisor's published
// schema before it is sent.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Orbanel
{
public:
    virtual ~Orbanel() = default;

    // Opens the report: year, quarter, supervisor key, sector, registration, postal code.
    virtual void F01PonDatosReporte(int anio, int trimestre, const QString &claveSupervisor, const QString &sector,
                                    const QString &registro, const QString &codigoPostal) = 0;
    // One currency's totals of the quarter, every branch.
    virtual void F02AgregaDivisa(const QString &divisa, int compras, double montoCompra, int ventas,
                                 double montoVenta) = 0;
    // One counterpart institution's totals in one currency. A kind-1 institution comes with its
    // registration and an empty key, a kind-2 one with an empty registration and its key.
    virtual void F03AgregaContraparte(bool nacional, const QString &registro, const QString &sector,
                                      const QString &clave, const QString &nombre, const QString &divisa,
                                      double montoCompra, double montoVenta) = 0;
    // Writes file `archivo` of report kind `tipo` from everything passed since F01PonDatosReporte.
    // False with a code and a text when it could not.
    virtual bool F04GeneraXML(int tipo, const QString &archivo, int &codigoError, QString &textoError) = 0;

    // The writer the window binds: null when it cannot be had (told by the window).
    using Fabrica = std::function<std::unique_ptr<Orbanel>()>;
    static std::unique_ptr<Orbanel> Carga();
    // Puts `fabrica` in place of the real writer; an empty one brings the real writer back.
    static void InstalaFabrica(Fabrica fabrica);
};

// The real writer: UTF-8 XML through libxml2's text writer, to a temporary file beside the
// target that takes the target's place only once it is whole.
class OrbanelXml : public Orbanel
{
public:
    void F01PonDatosReporte(int anio, int trimestre, const QString &claveSupervisor, const QString &sector,
                            const QString &registro, const QString &codigoPostal) override;
    void F02AgregaDivisa(const QString &divisa, int compras, double montoCompra, int ventas,
                         double montoVenta) override;
    void F03AgregaContraparte(bool nacional, const QString &registro, const QString &sector, const QString &clave,
                              const QString &nombre, const QString &divisa, double montoCompra,
                              double montoVenta) override;
    bool F04GeneraXML(int tipo, const QString &archivo, int &codigoError, QString &textoError) override;

    // Error codes of F04GeneraXML.
    enum Codigo { SinDatosReporte = 1, DatoVacio = 2, NoSeEscribio = 3 };

private:
    struct Campo
    {
        QString nombre, valor;
        bool requerido = true;
    };
    struct Elemento
    {
        QString nombre;
        QList<Campo> campos;
        // Fields of which at least one must hold a value (a counterpart's registration or key).
        QStringList unoDe;
    };
    bool FConDatos = false;
    QList<Elemento> FElementos;
};
