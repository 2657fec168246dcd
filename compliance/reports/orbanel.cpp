/*
 * Collects a report in memory as a list of named elements with text fields, then checks the list
 * and writes it out as XML. F01PonDatosReporte restarts the list, the F02 and F03 calls append to
 * it, and F04GeneraXML validates the fields, builds the document in a memory buffer through
 * Escritor and only then goes to disk. Values become text on entry, so a bad year or quarter
 * travels as an empty field and is refused at the end. The list survives F04GeneraXML, so the same
 * data can be written again.
 */
#include "compliance/reports/orbanel.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <libxml/xmlwriter.h>

#include <algorithm>

namespace {

Orbanel::Fabrica &fabrica()
{
    static Orbanel::Fabrica f;
    return f;
}

QString monto(double v)
{
    // Two decimals and a point whatever the locale: 1234.5 gives 1234.50. Zero gives 0.00, which
    // is not blank, so a zero amount passes the required-field check in F04GeneraXML.
    return QString::number(v, 'f', 2);
}

// The libxml2 text writer into a memory buffer, freed with it.
class Escritor
{
public:
    Escritor() : FBuffer(xmlBufferCreate())
    {
        if (FBuffer)
            FW = xmlNewTextWriterMemory(FBuffer, 0);
        FOk = FW != nullptr;
    }
    ~Escritor()
    {
        // The writer goes first because freeing it flushes into the buffer, which must still
        // exist. After termina FW is null and only the buffer is left to free.
        if (FW)
            xmlFreeTextWriter(FW);
        if (FBuffer)
            xmlBufferFree(FBuffer);
    }
    Escritor(const Escritor &) = delete;
    Escritor &operator=(const Escritor &) = delete;

    bool ok() const { return FOk; }
    void inicia()
    {
        paso(xmlTextWriterSetIndent(FW, 1));
        paso(xmlTextWriterSetIndentString(FW, BAD_CAST "  "));
        paso(xmlTextWriterStartDocument(FW, "1.0", "UTF-8", nullptr));
    }
    void abre(const QString &nombre) { paso(xmlTextWriterStartElement(FW, xml(nombre))); }
    void atributo(const QString &nombre, const QString &valor)
    {
        paso(xmlTextWriterWriteAttribute(FW, xml(nombre), xml(valor)));
    }
    void elemento(const QString &nombre, const QString &valor)
    {
        paso(xmlTextWriterWriteElement(FW, xml(nombre), xml(valor)));
    }
    void cierra() { paso(xmlTextWriterEndElement(FW)); }
    QByteArray termina()
    {
        paso(xmlTextWriterEndDocument(FW));
        if (FW)
            xmlFreeTextWriter(FW); // flushes into the buffer
        // Cleared so the destructor does not free the writer a second time; a paso after this
        // point sets FOk to false.
        FW = nullptr;
        if (!FOk)
            return {};
        return QByteArray(reinterpret_cast<const char *>(xmlBufferContent(FBuffer)), xmlBufferLength(FBuffer));
    }

private:
    const xmlChar *xml(const QString &s)
    {
        // The returned pointer leads into this list, so the bytes outlive xml() and last until
        // paso clears them. Writing an attribute needs two such texts at once, hence a list.
        FTextos.push_back(s.toUtf8());
        return reinterpret_cast<const xmlChar *>(FTextos.back().constData());
    }
    void paso(int r)
    {
        // Failure is sticky: libxml2 signals an error with a negative result, and one of them
        // keeps FOk false to the end, so F04GeneraXML can chain its calls and test ok() once.
        FOk = FOk && FW && r >= 0;
        FTextos.clear();
    }

    xmlBufferPtr FBuffer = nullptr;
    xmlTextWriterPtr FW = nullptr;
    bool FOk = true;
    QList<QByteArray> FTextos;
};

} // namespace

std::unique_ptr<Orbanel> Orbanel::Carga()
{
    // An installed factory's result is returned as it is, null included, without falling back to
    // OrbanelXml.
    if (fabrica())
        return fabrica()();
    return std::make_unique<OrbanelXml>();
}

void Orbanel::InstalaFabrica(Fabrica f)
{
    fabrica() = std::move(f);
}

void OrbanelXml::F01PonDatosReporte(int anio, int trimestre, const QString &claveSupervisor, const QString &sector,
                                    const QString &registro, const QString &codigoPostal)
{
    // A new report starts over.
    FElementos.clear();
    FConDatos = true;
    // An out-of-range value is stored as empty text instead of being refused here: quarter 5 gives
    // an empty Trimestre, and F04GeneraXML then fails with DatoVacio, naming Trimestre and
    // PonDatosReporte.
    FElementos.append(
        {QStringLiteral("PonDatosReporte"),
         {{QStringLiteral("Year"), anio > 0 ? QString::number(anio) : QString()},
          {QStringLiteral("Trimestre"), trimestre >= 1 && trimestre <= 4 ? QString::number(trimestre) : QString()},
          {QStringLiteral("ClaveSupervisor"), claveSupervisor},
          {QStringLiteral("Sector"), sector},
          {QStringLiteral("Registro"), registro},
          {QStringLiteral("CodigoPostal"), codigoPostal}},
         {}});
}

void OrbanelXml::F02AgregaDivisa(const QString &divisa, int compras, double montoCompra, int ventas, double montoVenta)
{
    FElementos.append({QStringLiteral("AgregaDivisa"),
                       {{QStringLiteral("Divisa"), divisa},
                        {QStringLiteral("NumOpsCompra"), QString::number(compras)},
                        {QStringLiteral("MontoCompra"), monto(montoCompra)},
                        {QStringLiteral("NumOpsVenta"), QString::number(ventas)},
                        {QStringLiteral("MontoVenta"), monto(montoVenta)}},
                       {}});
}

void OrbanelXml::F03AgregaContraparte(bool nacional, const QString &registro, const QString &sector,
                                      const QString &clave, const QString &nombre, const QString &divisa,
                                      double montoCompra, double montoVenta)
{
    // The false flags make Registro and Clave optional one by one, while the last list demands at
    // least one of the two. Both filled is accepted; both blank fails as "Registro o Clave".
    FElementos.append({QStringLiteral("AgregaContraparte"),
                       {{QStringLiteral("Nacional"), nacional ? QStringLiteral("true") : QStringLiteral("false")},
                        {QStringLiteral("Registro"), registro, false},
                        {QStringLiteral("Sector"), sector},
                        {QStringLiteral("Clave"), clave, false},
                        {QStringLiteral("Nombre"), nombre},
                        {QStringLiteral("Divisa"), divisa},
                        {QStringLiteral("MontoCompra"), monto(montoCompra)},
                        {QStringLiteral("MontoVenta"), monto(montoVenta)}},
                       {QStringLiteral("Registro"), QStringLiteral("Clave")}});
}

bool OrbanelXml::F04GeneraXML(int tipo, const QString &archivo, int &codigoError, QString &textoError)
{
    codigoError = 0;
    textoError.clear();
    const auto falla = [&](int codigo, const QString &texto) {
        codigoError = codigo;
        textoError = texto;
        return false;
    };
    if (!FConDatos)
        return falla(SinDatosReporte, QStringLiteral("No se recibieron los datos del reporte."));
    if (archivo.trimmed().isEmpty())
        return falla(DatoVacio, QStringLiteral("Falta el nombre del archivo."));
    // Runs before any output, so a gap leaves an existing file untouched. The first blank field in
    // call order is the one reported, and text made only of spaces counts as blank.
    for (const Elemento &e : std::as_const(FElementos)) {
        for (const Campo &c : e.campos)
            if (c.requerido && c.valor.trimmed().isEmpty())
                return falla(DatoVacio, QStringLiteral("Falta el dato %1 en %2.").arg(c.nombre, e.nombre));
        if (!e.unoDe.isEmpty() && std::none_of(e.campos.cbegin(), e.campos.cend(), [&](const Campo &c) {
                return e.unoDe.contains(c.nombre) && !c.valor.trimmed().isEmpty();
            }))
            return falla(DatoVacio,
                         QStringLiteral("Falta el dato %1 en %2.").arg(e.unoDe.join(QStringLiteral(" o ")), e.nombre));
    }

    Escritor w;
    if (!w.ok())
        return falla(NoSeEscribio, QStringLiteral("No fue posible preparar el Archivo XML."));
    w.inicia();
    w.abre(QStringLiteral("MontosTotales"));
    w.atributo(QStringLiteral("Tipo"), QString::number(tipo));
    for (const Elemento &e : std::as_const(FElementos)) {
        w.abre(e.nombre);
        for (const Campo &c : e.campos)
            w.elemento(c.nombre, c.valor);
        w.cierra();
    }
    w.cierra();
    const QByteArray xml = w.termina();
    if (!w.ok())
        return falla(NoSeEscribio, QStringLiteral("No fue posible preparar el Archivo XML."));

    // The old file stays whole until the new one is.
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    QSaveFile destino(archivo);
    // A short write or a failed commit counts as failure, and QSaveFile discards its temporary
    // file when destroyed without a commit. A folder that could not be created shows up here as a
    // failed open.
    if (!destino.open(QIODevice::WriteOnly) || destino.write(xml) != xml.size() || !destino.commit())
        return falla(NoSeEscribio, QStringLiteral("No fue posible escribir el Archivo: ") + archivo + u'.');
    return true;
}
