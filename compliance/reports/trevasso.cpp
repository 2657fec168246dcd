/*
 * Records each call as a named element with its attributes, and turns the whole record into XML
 * only at the end. F01 starts a fresh record, F02 to F09 append to it without checking anything,
 * and F10 validates every value, builds the document in memory with libxml2 and then saves it.
 * Because validation waits until F10, a missing or unacceptable value is reported there and no
 * file is written. The record is kept after F10, so another file needs a new F01. A replaceable
 * factory decides which writer callers receive.
 */
#include "compliance/reports/trevasso.h"

#include <QDir>
#include <QSaveFile>

#include <libxml/xmlwriter.h>

namespace {

// Fixed notation with a point as decimal mark whatever the locale, never an exponent: 1234.5 gives
// "1234.50".
QString importe(double valor)
{
    return QString::number(valor, 'f', 2);
}

// An invalid date becomes empty text, which F10 then treats as missing where the attribute is
// required.
QString fecha(const QDate &d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

// Seconds are the finest unit written and no zone offset is added; an invalid moment gives empty
// text, as with dates.
QString fechaHora(const QDateTime &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

// A character that XML 1.0 cannot hold (controls other than tab and line ends, lone surrogates):
// a branch's pass file may bring one, and the file would not be well formed.
bool admisibleEnXml(const QString &t)
{
    // Checked by code point rather than by UTF-16 unit, so a character outside the basic plane,
    // stored as a surrogate pair, is accepted.
    for (const char32_t c : t.toUcs4())
        if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE ||
            c == 0xFFFF)
            return false;
    return true;
}

// Lends the array's own bytes without copying. A temporary passed here lives until the end of the
// full expression, so the result may be used inside the same libxml2 call but not kept in a
// variable.
const xmlChar *x(const QByteArray &b)
{
    return reinterpret_cast<const xmlChar *>(b.constData());
}

} // namespace

// Elements are only ever appended, so the order of calls is the order in the file and also decides
// which operation F10 blames for an error.
void TrevassoXml::agrega(const QString &nombre, QList<Atributo> atributos)
{
    FElementos.append({nombre, std::move(atributos)});
}

void TrevassoXml::F01FijaRutaNomArch(const QString &nombreArchivo, const QString &carpeta)
{
    FNombre = nombreArchivo;
    FCarpeta = carpeta;
    // Dropping the earlier elements lets one object write several files; it also means that
    // anything passed before F01 is lost.
    FElementos.clear();
    FConDatos = false;
    agrega(QStringLiteral("FijaRutaNomArch"), {{QStringLiteral("nombreArchivo"), nombreArchivo, true}});
}

void TrevassoXml::F02FijaDatosRep(const QString &periodo, const QString &claveSupervisor, const QString &claveEntidad)
{
    // Marks that the call was made, whatever its values; F10 checks the values themselves later.
    FConDatos = true;
    agrega(QStringLiteral("FijaDatosRep"), {{QStringLiteral("periodo"), periodo, true},
                                            {QStringLiteral("claveSupervisor"), claveSupervisor, true},
                                            {QStringLiteral("claveEntidad"), claveEntidad, true}});
}

void TrevassoXml::F03AgregaOpDatosIni(const QString &consecutivo, const QDateTime &fechaHoraOp, int tipo,
                                      const QString &folio, double monto, const QString &divisa, int instrumento,
                                      const QString &codPostSuc, const QString &texto)
{
    // The consecutive number has to stay the first attribute, since F10 reads it by position to
    // name the operation in its messages. Attributes without the trailing true are optional and
    // may go out empty, as the text does here.
    agrega(QStringLiteral("AgregaOpDatosIni"), {{QStringLiteral("consecutivo"), consecutivo, true},
                                                {QStringLiteral("fechaHora"), fechaHora(fechaHoraOp), true},
                                                {QStringLiteral("tipo"), QString::number(tipo), true},
                                                {QStringLiteral("folio"), folio, true},
                                                {QStringLiteral("monto"), importe(monto), true},
                                                {QStringLiteral("divisa"), divisa, true},
                                                {QStringLiteral("instrumento"), QString::number(instrumento), true},
                                                {QStringLiteral("codPostSuc"), codPostSuc, true},
                                                {QStringLiteral("texto"), texto}});
}

void TrevassoXml::F04FijaEnOpLiquidacion(const QString &folio, double importeOp, const QString &divisa, int instrumento)
{
    // A numeric argument always yields text, so a zero amount is written as "0.00" and passes the
    // required check.
    agrega(QStringLiteral("FijaEnOpLiquidacion"),
           {{QStringLiteral("folio"), folio, true},
            {QStringLiteral("importe"), importe(importeOp), true},
            {QStringLiteral("divisa"), divisa, true},
            {QStringLiteral("instrumento"), QString::number(instrumento), true}});
}

void TrevassoXml::F05FijaEnOpPersRepFisica(const QString &nombre, const QString &apPaterno, const QString &apMaterno,
                                           const QDate &fecNac, const QString &curp, const QString &rfc,
                                           const QString &paisNacim, const QString &paisNacion,
                                           const QString &actividad, const QString &eMail, const QString &fiel)
{
    // Birth date, country of birth and nationality are required for a natural person, while tax
    // and population keys, activity, mail and signature may be blank.
    agrega(QStringLiteral("FijaEnOpPersRepFisica"), {{QStringLiteral("nombre"), nombre, true},
                                                     {QStringLiteral("apPaterno"), apPaterno, true},
                                                     {QStringLiteral("apMaterno"), apMaterno, true},
                                                     {QStringLiteral("fecNac"), fecha(fecNac), true},
                                                     {QStringLiteral("curp"), curp},
                                                     {QStringLiteral("rfc"), rfc},
                                                     {QStringLiteral("paisNacim"), paisNacim, true},
                                                     {QStringLiteral("paisNacion"), paisNacion, true},
                                                     {QStringLiteral("actividad"), actividad},
                                                     {QStringLiteral("eMail"), eMail},
                                                     {QStringLiteral("fiel"), fiel}});
}

void TrevassoXml::F06FijaEnOpPersRepMoral(const QString &razonSocial, const QDate &fecConstitucion, const QString &rfc,
                                          const QString &paisNacion, const QString &actividad, const QString &eMail,
                                          const QString &fiel, const QString &nombAdmon, const QString &apPatAdmon,
                                          const QString &apMatAdmon)
{
    // Unlike the birth date of a natural person, the date of incorporation is optional: an invalid
    // one is written as an empty attribute and does not stop the file.
    agrega(QStringLiteral("FijaEnOpPersRepMoral"), {{QStringLiteral("razonSocial"), razonSocial, true},
                                                    {QStringLiteral("fecConstitucion"), fecha(fecConstitucion)},
                                                    {QStringLiteral("rfc"), rfc},
                                                    {QStringLiteral("paisNacion"), paisNacion, true},
                                                    {QStringLiteral("actividad"), actividad},
                                                    {QStringLiteral("eMail"), eMail},
                                                    {QStringLiteral("fiel"), fiel},
                                                    {QStringLiteral("nombAdmon"), nombAdmon},
                                                    {QStringLiteral("apPatAdmon"), apPatAdmon},
                                                    {QStringLiteral("apMatAdmon"), apMatAdmon}});
}

void TrevassoXml::F07FijaEnPersDomicilioNac(const QString &cveEntFed, const QString &codPostal, const QString &ciudad,
                                            const QString &cveMunic, const QString &colonia, const QString &calle,
                                            const QString &numExt, const QString &numInt)
{
    // Only the municipality key and the interior number may be blank in a national address.
    agrega(QStringLiteral("FijaEnPersDomicilioNac"), {{QStringLiteral("cveEntFed"), cveEntFed, true},
                                                      {QStringLiteral("codPostal"), codPostal, true},
                                                      {QStringLiteral("ciudad"), ciudad, true},
                                                      {QStringLiteral("cveMunic"), cveMunic},
                                                      {QStringLiteral("colonia"), colonia, true},
                                                      {QStringLiteral("calle"), calle, true},
                                                      {QStringLiteral("numExt"), numExt, true},
                                                      {QStringLiteral("numInt"), numInt}});
}

void TrevassoXml::F08FijaEnPersDomicilioExt(const QString &cvePais, const QString &estado, const QString &codPostal,
                                            const QString &ciudad, const QString &colonia, const QString &calle,
                                            const QString &numExt, const QString &numInt)
{
    // The state is required here, and the interior number is the only optional part.
    agrega(QStringLiteral("FijaEnPersDomicilioExt"), {{QStringLiteral("cvePais"), cvePais, true},
                                                      {QStringLiteral("estado"), estado, true},
                                                      {QStringLiteral("codPostal"), codPostal, true},
                                                      {QStringLiteral("ciudad"), ciudad, true},
                                                      {QStringLiteral("colonia"), colonia, true},
                                                      {QStringLiteral("calle"), calle, true},
                                                      {QStringLiteral("numExt"), numExt, true},
                                                      {QStringLiteral("numInt"), numInt}});
}

void TrevassoXml::F09FijaEnPersTel(const QString &cvePais, const QString &telefono, const QString &texto)
{
    // Nothing is required, so a blank telephone never stops the file, though a character XML
    // cannot hold still does.
    agrega(QStringLiteral("FijaEnPersTel"), {{QStringLiteral("cvePais"), cvePais},
                                             {QStringLiteral("telefono"), telefono},
                                             {QStringLiteral("texto"), texto}});
}

// Stops at the first problem found, in this order: target, report data, then each value in call
// order. On success the code is 0 and the text empty.
bool TrevassoXml::F10GeneraXML(int &codigoError, QString &textoError)
{
    codigoError = 0;
    textoError.clear();
    if (FNombre.trimmed().isEmpty() || FCarpeta.trimmed().isEmpty()) {
        codigoError = SinArchivo;
        textoError = QStringLiteral("No se indicó el nombre o la carpeta del archivo.");
        return false;
    }
    // Needed as its own check because the loop below sees only recorded elements and would not
    // notice that F02 was never called.
    if (!FConDatos) {
        codigoError = SinDatosReporte;
        textoError = QStringLiteral("No se indicaron los datos del reporte.");
        return false;
    }
    // The operation a missing value belongs to, for the text.
    QString consecutivo;
    for (const Elemento &e : FElementos) {
        // Settlement, person, address and telephone elements carry no number of their own, so the
        // last operation started is remembered for them.
        if (e.nombre == u"AgregaOpDatosIni")
            consecutivo = e.atributos.constFirst().valor;
        for (const Atributo &a : e.atributos) {
            // Tested before the required check so that optional values are covered too; one bad
            // character would spoil the whole document.
            if (!admisibleEnXml(a.valor)) {
                codigoError = DatoInvalido;
                textoError = QStringLiteral("El dato \"%1\" en \"%2\" tiene un carácter que no se admite.")
                                 .arg(a.nombre, e.nombre);
                return false;
            }
            // Blanks alone count as missing for a required value.
            if (!a.requerido || !a.valor.trimmed().isEmpty())
                continue;
            // The same gap gets a different code by element: a blank "periodo" in "FijaDatosRep"
            // gives SinDatosReporte, a blank "folio" in an operation gives DatoFaltante.
            codigoError = e.nombre == u"FijaDatosRep" ? SinDatosReporte : DatoFaltante;
            textoError = QStringLiteral("Falta el dato \"%1\" en \"%2\"").arg(a.nombre, e.nombre);
            // Empty until the first operation, so errors in the file or report data end without
            // this part.
            if (!consecutivo.isEmpty())
                textoError += QStringLiteral(" de la operación ") + consecutivo;
            textoError += u'.';
            return false;
        }
    }

    // The document is built in memory first, so a libxml2 failure is known before the disk is
    // touched.
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlTextWriterPtr w = buffer ? xmlNewTextWriterMemory(buffer, 0) : nullptr;
    bool ok = w != nullptr;
    if (ok) {
        xmlTextWriterSetIndent(w, 1);
        xmlTextWriterSetIndentString(w, x("  "));
        ok = xmlTextWriterStartDocument(w, "1.0", "UTF-8", nullptr) >= 0 &&
             xmlTextWriterStartElement(w, x("ComprasEfectivoUSD")) >= 0;
        // Once a step fails, ok stays false and the remaining writes are skipped, but the writer
        // and buffer are still freed below.
        for (const Elemento &e : FElementos) {
            if (!ok)
                break;
            ok = xmlTextWriterStartElement(w, x(e.nombre.toUtf8())) >= 0;
            // The writer escapes quotes, ampersands and angle brackets, so values are passed raw.
            for (const Atributo &a : e.atributos)
                ok = ok && xmlTextWriterWriteAttribute(w, x(a.nombre.toUtf8()), x(a.valor.toUtf8())) >= 0;
            ok = ok && xmlTextWriterEndElement(w) >= 0;
        }
        ok = ok && xmlTextWriterEndElement(w) >= 0 && xmlTextWriterEndDocument(w) >= 0;
        // Freeing the writer flushes what it still holds but leaves the buffer alive, so it comes
        // before the content is read.
        xmlFreeTextWriter(w);
    }
    QByteArray contenido;
    // A deep copy, needed because the buffer is freed right after.
    if (ok)
        contenido = QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    if (buffer)
        xmlBufferFree(buffer);
    if (!ok) {
        codigoError = NoEscrito;
        textoError = QStringLiteral("No fue posible armar el contenido del archivo.");
        return false;
    }
    QSaveFile archivo(QDir(FCarpeta).filePath(FNombre));
    // Only commit replaces the target; a failed open, a short write or a failed commit leaves any
    // earlier file as it was.
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(contenido) != contenido.size() || !archivo.commit()) {
        codigoError = NoEscrito;
        textoError = QStringLiteral("No fue posible grabar el archivo: ") + archivo.errorString();
        return false;
    }
    return true;
}

namespace TrevassoFabrica {

namespace {
// Built on first use, so a factory may be put in place even during static initialisation.
Fabrica &fabrica()
{
    static Fabrica f;
    return f;
}
} // namespace

std::unique_ptr<Trevasso> Crea()
{
    // An installed factory may return null, which is passed on unchanged; the default writer is
    // used only when no factory is set.
    if (fabrica())
        return fabrica()();
    return std::make_unique<TrevassoXml>();
}

void Pon(Fabrica f)
{
    // Replaces the factory for the whole process and affects later calls to Crea, not writers
    // already handed out.
    fabrica() = std::move(f);
}

} // namespace TrevassoFabrica
