/*
 * Turns list files into database rows. The OFAC text files and the UN XML are staged through
 * Listas::LoteTempPersonas, while the house's own list is applied directly to the stored persons.
 * The text readers share one path: Lineas splits the file, a completeness check refuses it before
 * anything is written, and the fields are then decoded and folded line by line. LeeDomicilios and
 * LeeAlias look up staged rows by entry number, so LeeSDN has to run before them. The XML
 * functions share a libxml2 reader whose errors go to the application's log.
 */
#include "compliance/lists/lectoreslistas.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/general.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>

#include <libxml/xmlreader.h>

#include <memory>
#include <optional>
#include <vector>

namespace LectoresListas {

namespace {

const QString kSinRegistros = QStringLiteral("El archivo no contiene registros.");
const QString kSinCampos = QStringLiteral("El archivo no contiene los campos requeridos.");
// Widths in characters to which cities, countries and names are cut before they are looked up or
// stored, so that the look-up and the stored value agree.
constexpr int kAnchoCiudad = 50;
constexpr int kAnchoPais = 250;
constexpr int kAnchoNombre = 255;
// The Ctrl-Z byte that DOS programs put at the end of a text file. A line starting with it is
// skipped, neither checked for completeness nor read as an entry.
constexpr char kFinArchivo = '\x1A';
// Fields of each line of the publisher's OFAC files: names, addresses, aliases.
constexpr int kCamposSDN = 12;
constexpr int kCamposDomicilio = 6;
constexpr int kCamposAlias = 5;

void advierte(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
}

} // namespace

// Splits the file into raw lines without their line ends. Blank lines at the end are dropped but
// those in the middle stay, so index + 1 is still the line number in the file: "a\r\n\r\nb\r\n"
// gives "a", "" and "b".
QList<QByteArray> Lineas(const QString &ruta)
{
    QList<QByteArray> salida;
    QByteArray bytes;
    try {
        // A read failure is logged and gives an empty list, so callers treat an unreadable file
        // like one without records.
        bytes = codec1252::leeArchivoBytes(ruta);
    } catch (const TextFileError &e) {
        qWarning().noquote() << e.mensaje();
        return salida;
    }
    for (QByteArray linea : bytes.split('\n')) {
        if (linea.endsWith('\r'))
            linea.chop(1);
        salida.append(linea);
    }
    while (!salida.isEmpty() && salida.constLast().isEmpty())
        salida.removeLast();
    return salida;
}

// Asks for exactly `campos` fields in the first line; the lines after it are not examined. Shows
// the warning itself, so a caller just has to stop.
bool EncabezadoCompleto(const QList<QByteArray> &filas, int campos)
{
    if (filas.isEmpty()) {
        advierte(kSinRegistros);
        return false;
    }
    if (TCsv(filas.first()).DameNumCampos() != campos) {
        advierte(kSinCampos + QStringLiteral("\n\nRecuerde que la información de algunos es opcional\npero el "
                                             "Encabezado debe estar completo."));
        return false;
    }
    return true;
}

// The line is cut into fields as bytes, and each field is decoded from Windows-1252 afterwards.
QString Texto(const TCsv &csv, int indice)
{
    QByteArray bytes;
    csv.DameCampo(indice, bytes);
    return codec1252::decodifica(bytes);
}

namespace {

// A field of the line as text; OFAC's null marker "-0- " reads as empty.
QString campo(const TCsv &csv, int indice)
{
    const QString texto = Texto(csv, indice);
    return texto.trimmed() == u"-0-" ? QString() : texto;
}

// The entry number in the first field, or 0 when that is not a number. Callers accept numbers
// above 0, so such a line is no entry.
int numero(const TCsv &csv)
{
    bool ok = false;
    const int n = campo(csv, 0).trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Collapses blanks, trims and puts in capitals, but keeps accents and punctuation; callers that
// compare or store without accents remove them separately.
QString normaliza(const QString &texto)
{
    QString t = texto;
    general::QuitaEspaciosDobles(t);
    return t.trimmed().toUpper();
}

// Decides whether a name goes through ReordenaNombre. Any other type, an empty one included, keeps
// the order in which the name is written.
bool esIndividuo(const QString &tipo)
{
    return tipo.compare(QStringLiteral("individual"), Qt::CaseInsensitive) == 0;
}

// Whether every line of an OFAC file came whole: `minimo` fields at least and no quoted field
// left open (a transfer cut inside a name would otherwise store it one letter short). The
// end-of-file mark is no line. The number (from 1) of the first broken line, 0 when none.
qsizetype lineaIncompleta(const QList<QByteArray> &filas, int minimo)
{
    TCsv csv;
    for (qsizetype i = 0; i < filas.size(); ++i) {
        const QByteArray &linea = filas.at(i);
        if (linea.startsWith(kFinArchivo))
            continue;
        csv.PonLinea(linea);
        // An odd number of quotes means one was left open. A quote doubled inside a field adds
        // two, so it does not upset the count. The minimum is tested too, because a cut between
        // fields leaves the quotes even.
        if (linea.count('"') % 2 != 0 || csv.DameNumCampos() < minimo)
            return i + 1;
    }
    return 0;
}

// A secondary OFAC file (addresses, aliases) that was named must be the publisher's: lines,
// each of its fields. Otherwise its warning is shown and the update refused, since the list
// would lose every city or alias the file should have brought.
bool secundarioCompleto(const QList<QByteArray> &filas, int minimo, const QString &ruta)
{
    const QString nombre = QFileInfo(ruta).fileName();
    if (filas.isEmpty()) {
        advierte(kSinRegistros + QStringLiteral("\n\n") + nombre +
                 QStringLiteral(": la lista no se actualizó y se conserva como estaba."));
        return false;
    }
    if (const qsizetype mala = lineaIncompleta(filas, minimo)) {
        advierte(kSinCampos + QStringLiteral("\n\n") + nombre + QStringLiteral(", línea ") + QString::number(mala) +
                 QStringLiteral(": la lista no se actualizó y se conserva como estaba."));
        return false;
    }
    return true;
}

// The countries and cities looked up while one file is read, so a name repeated on many
// lines costs one query.
struct Catalogos
{
    // Held by reference, so the database must outlive this object, which is meant to live for one
    // file.
    const db::Database &psr;
    // Cities are remembered by name alone: the country passed with the first look-up of a city
    // serves for the rest of the file.
    QHash<QString, int> paises, ciudades;
    // Handed to the look-ups by address, so what they leave in them carries over from one call to
    // the next while the file is read.
    qint64 siguientePais = 0, siguienteCiudad = 0;
    int pais(const QString &nombre)
    {
        auto it = paises.find(nombre);
        // The key is kept whatever its value, so a name that got none is not asked for again.
        if (it == paises.end())
            it = paises.insert(nombre, Listas::DameOAgregaPais(psr, nombre, &siguientePais));
        return *it;
    }
    int ciudad(const QString &nombre, int clavePais)
    {
        auto it = ciudades.find(nombre);
        if (it == ciudades.end())
            it = ciudades.insert(nombre, Listas::DameOAgregaCiudad(psr, nombre, clavePais, &siguienteCiudad));
        return *it;
    }
};

// Every line of an OFAC file that holds an entry (a number above 0), the end-of-file mark
// skipped.
template <class PorEntrada> void paraCadaEntrada(const QList<QByteArray> &filas, PorEntrada &&porEntrada)
{
    TCsv csv;
    for (const QByteArray &linea : filas) {
        if (linea.startsWith(kFinArchivo))
            continue;
        csv.PonLinea(linea);
        const int n = numero(csv);
        if (n > 0)
            porEntrada(csv, n);
    }
}

} // namespace

// The tests run from the longer code to the shorter because "SDNTK" contains "SDNT": the other way
// round a kingpin would read as a plain trafficker. With several codes in the field the first test
// that matches wins, so "SDGT] [SDNTK" gives the kingpin text alone. A program with none of these
// codes is returned unchanged.
QString TraducePrograma(const QString &programa)
{
    if (programa.contains(QStringLiteral("SDNTK")))
        return QStringLiteral("Designated Narcotics Trafficking Kingpin");
    if (programa.contains(QStringLiteral("SDNT")))
        return QStringLiteral("Specially Designated Narcotics Trafficker");
    if (programa.contains(QStringLiteral("SDT")))
        return QStringLiteral("Specially Designated Terrorist");
    if (programa.contains(QStringLiteral("SDGT")))
        return QStringLiteral("Specially Designated Global Terrorists");
    return programa;
}

// ---- OFAC ---------------------------------------------------------------------------------

int LeeSDN(const db::Database &psr, const QString &ruta, const Listas::Avance &avance, Listas::Recortes *recortes)
{
    if (ruta.isEmpty())
        return -1;
    const QList<QByteArray> filas = Lineas(ruta);
    if (filas.isEmpty()) {
        advierte(kSinRegistros);
        return -1;
    }
    // The whole-file check below would refuse this too, but a first line that is already short
    // suggests the wrong file, and its message speaks of the fields rather than of one incomplete
    // line.
    if (TCsv(filas.first()).DameNumCampos() < kCamposSDN) {
        advierte(kSinCampos + QStringLiteral("\n\nRecuerde que la información de algunos es opcional (-0-)."));
        return -1;
    }
    if (const qsizetype mala = lineaIncompleta(filas, kCamposSDN)) {
        advierte(kSinCampos + QStringLiteral("\n\nLa línea ") + QString::number(mala) +
                 QStringLiteral(" está incompleta: la lista no se actualizó y se conserva como estaba."));
        return -1;
    }
    avance.ponEstado(QStringLiteral("Importando archivo de Nombres..."));
    int cuenta = 0;
    Listas::LoteTempPersonas lote(psr, recortes);
    paraCadaEntrada(filas, [&](const TCsv &csv, int n) {
        const QString tipo = campo(csv, 2);
        const bool individuo = esIndividuo(tipo);
        QString nombre = general::QuitaAcentos(normaliza(campo(csv, 1)));
        if (individuo)
            nombre = Listas::ReordenaNombre(nombre);
        const QString programa = TraducePrograma(campo(csv, 3));
        const QString titulo = general::QuitaAcentos(campo(csv, 4));
        avance.ponNombre(nombre);
        if (lote.agrega(n, nombre, tipo, false, {}, titulo, programa))
            ++cuenta;
        const QString notas = campo(csv, 11);
        static const QString aka = QStringLiteral("a.k.a. '");
        // Each alias runs from the opening mark to the next single quote, or to the end of the
        // notes if there is none. From "a.k.a. 'JOHN DOE'; a.k.a. 'JD'" the first is staged and
        // the second, without a blank, is skipped. Aliases carry the number, type, title and
        // program of their entry.
        for (qsizetype i = notas.indexOf(aka); i >= 0; i = notas.indexOf(aka, i + 1)) {
            const qsizetype inicio = i + aka.size();
            const qsizetype fin = notas.indexOf(u'\'', inicio);
            QString alias = notas.mid(inicio, fin < 0 ? -1 : fin - inicio);
            // A single word is too common a name to screen by.
            if (!alias.contains(u' '))
                continue;
            if (individuo)
                alias = Listas::ReordenaNombre(alias);
            if (lote.agrega(n, alias, tipo, false, {}, titulo, programa))
                ++cuenta;
        }
    });
    lote.graba();
    avance.ponNombre({});
    avance.ponEstado({});
    return cuenta;
}

// Gives the staged entries their city and country. No path means there is no address file and
// counts as success; false means the file was refused and the update should not go on.
bool LeeDomicilios(const db::Database &psr, const QString &ruta, const Listas::Avance &avance)
{
    if (ruta.isEmpty())
        return true;
    const QList<QByteArray> filas = Lineas(ruta);
    if (!secundarioCompleto(filas, kCamposDomicilio, ruta))
        return false;
    avance.ponEstado(QStringLiteral("Importando archivo de Ciudades y Países..."));
    Catalogos catalogos{psr, {}, {}, 0, 0};
    // A line without a country takes its entry's program instead: the lines are read first so
    // those programs are read many entries to a statement.
    struct Linea
    {
        int numero;
        QString ciudad, pais;
    };
    std::vector<Linea> lineas;
    QList<int> sinPais;
    paraCadaEntrada(filas, [&](const TCsv &csv, int n) {
        // Cut to the column widths here, before the look-ups, so that the same text serves as hash
        // key, catalogue name and stored value.
        lineas.push_back({n, general::QuitaAcentos(campo(csv, 3)).left(kAnchoCiudad),
                          general::QuitaAcentos(campo(csv, 4)).left(kAnchoPais)});
        if (lineas.back().pais.isEmpty())
            sinPais << n;
    });
    const QHash<int, Listas::FilaTemp> entradas = Listas::DameTempPersonas(psr, sinPais);
    // The cities are looked up and added all at once, each under the country of its first line.
    std::vector<const Linea *> conPais;
    QList<std::pair<QString, int>> ciudades;
    for (Linea &l : lineas) {
        // An entry that is not staged or has no program leaves the country empty, and its line is
        // passed over below.
        if (l.pais.isEmpty())
            l.pais = entradas.value(l.numero).PrgSancionado.left(kAnchoPais);
        avance.ponNombre(l.ciudad + u' ' + l.pais);
        if (l.pais.isEmpty())
            continue;
        const int clavePais = catalogos.pais(l.pais);
        if (clavePais <= 0)
            continue;
        // An address without a city takes the country's name: an empty city with "Cuba" is stored
        // as city "Cuba" in country "Cuba".
        if (l.ciudad.isEmpty())
            l.ciudad = l.pais.left(kAnchoCiudad);
        // Pointers into `lineas` stay valid because nothing is added to the vector after the
        // reading pass.
        conPais.push_back(&l);
        ciudades.append({l.ciudad, clavePais});
    }
    const QHash<QString, int> clavesCiudad = Listas::DameOAgregaCiudades(psr, ciudades);
    // An entry with several addresses keeps the last: each entry's rows are written once.
    QMap<int, Listas::DomicilioTemp> domicilios;
    // Going in file order makes a later address replace an earlier one: an entry listed first in
    // Havana and then in Panama keeps Panama. A line whose city got no key is ignored and does not
    // displace an earlier address.
    for (const Linea *l : conPais)
        if (const int claveCiudad = clavesCiudad.value(l->ciudad); claveCiudad > 0)
            domicilios.insert(l->numero, {l->numero, claveCiudad, l->ciudad, l->pais});
    Listas::PonDomiciliosTempPersonas(psr, domicilios.values());
    avance.ponNombre({});
    avance.ponEstado({});
    return true;
}

// Stages the alias file and returns the rows accepted: 0 when no file was named, -1 when it was
// refused.
int LeeAlias(const db::Database &psr, const QString &ruta, const Listas::Avance &avance, Listas::Recortes *recortes)
{
    if (ruta.isEmpty())
        return 0;
    const QList<QByteArray> filas = Lineas(ruta);
    if (!secundarioCompleto(filas, kCamposAlias, ruta))
        return -1;
    avance.ponEstado(QStringLiteral("Importando archivo de \"Alias\"..."));
    int cuenta = 0;
    // Each alias copies its entry's first staged row, which the aliases themselves never
    // precede: those rows are read many entries to a statement before the aliases are staged,
    // and the copies written many to a statement.
    QList<int> numeros;
    // A first pass just collects entry numbers, so that the staged rows can be read together; the
    // second pass builds the aliases.
    paraCadaEntrada(filas, [&](const TCsv &, int n) { numeros << n; });
    const QHash<int, Listas::FilaTemp> entradas = Listas::DameTempPersonas(psr, numeros);
    Listas::LoteTempPersonas lote(psr, recortes);
    paraCadaEntrada(filas, [&](const TCsv &csv, int n) {
        const auto it = entradas.constFind(n);
        const bool hay = it != entradas.cend();
        QString alias = normaliza(campo(csv, 3));
        if (hay && esIndividuo(it->TipoSDN))
            alias = Listas::ReordenaNombre(alias);
        alias = general::QuitaAcentos(alias);
        avance.ponNombre(alias);
        // An alias whose entry has no staged row has nothing to copy from and is left out.
        if (!hay)
            return;
        const Listas::FilaTemp &f = *it;
        // Country and city come from the staged row as it was read above, so an address set later
        // would not be in this copy. Single-word aliases are not filtered here, unlike those taken
        // from the notes.
        if (lote.agrega(n, alias, f.TipoSDN, false, f.Pais, f.Titulo, f.PrgSancionado, f.ClaveCiudad, f.Ciudad))
            ++cuenta;
    });
    lote.graba();
    avance.ponNombre({});
    avance.ponEstado({});
    return cuenta;
}

// ---- UN -----------------------------------------------------------------------------------

namespace {

// The reader's own copy of where its errors go, freed with it.
struct DestinoErrores
{
    TdmMain *dm;
    QString ruta;
};

// Frees a reader together with its error destination. The reader holds the last pointer to it, so
// it must be fetched before the reader is freed; it is deleted afterwards so that it exists for as
// long as the reader can report errors. With no handler set the pointer is null, and deleting null
// does nothing.
struct LiberaLector
{
    void operator()(xmlTextReaderPtr r) const
    {
        xmlTextReaderErrorFunc f = nullptr;
        void *destino = nullptr;
        xmlTextReaderGetErrorHandler(r, &f, &destino);
        xmlFreeTextReader(r);
        delete static_cast<DestinoErrores *>(destino);
    }
};

// Without a handler libxml2 prints a malformed file's errors on standard error, where nobody
// reads them: they go to the error log, with the file's name and line.
void XMLCALL anotaErrorXml(void *datos, xmlErrorPtr error)
{
    const auto *destino = static_cast<const DestinoErrores *>(datos);
    const QString texto = QStringLiteral("Error en el archivo XML %1, línea %2: %3")
                              .arg(destino->ruta)
                              .arg(error ? error->line : 0)
                              .arg(error && error->message ? QString::fromUtf8(error->message).trimmed() : QString());
    // Falls back to the console warning when there is no data module or when its log did not take
    // the message.
    if (!destino->dm || !destino->dm->GrabaError(texto, QString()))
        qWarning().noquote() << texto;
}

// Null when libxml2 cannot open the file. XML_PARSE_NONET keeps the parser from fetching anything
// over the network. The destination allocated here belongs to the reader and is released by
// LiberaLector.
std::unique_ptr<xmlTextReader, LiberaLector> abreLector(const QString &ruta, TdmMain *dm)
{
    std::unique_ptr<xmlTextReader, LiberaLector> lector(
        xmlReaderForFile(QFile::encodeName(ruta).constData(), nullptr, XML_PARSE_NONET));
    if (lector)
        xmlTextReaderSetStructuredErrorHandler(lector.get(), anotaErrorXml, new DestinoErrores{dm, ruta});
    return lector;
}

QString texto(const xmlChar *t)
{
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QString();
}

// The text inside the element the reader stands on (entities decoded).
QString valor(xmlTextReaderPtr lector)
{
    xmlChar *t = xmlTextReaderReadString(lector);
    const QString s = texto(t);
    xmlFree(t);
    return s;
}

// What has been gathered of one person or entity while its elements go by. `numero` stays at -1
// until a usable DATAID appears, and a record without one is discarded. The two `espera` flags
// tell whose text the next VALUE holds, since that element name is used under both DESIGNATION and
// NATIONALITY.
struct RegistroONU
{
    bool individuo = false;
    int numero = -1;
    QString nombre, tipoLista, designacion, nacionalidad, alias;
    bool esperaDesignacion = false, esperaNacionalidad = false, tieneDesignacion = false;
};

} // namespace

// Stages the UN list and returns the rows accepted. A missing or empty file gives 0, because QFile
// reports size 0 for both; one that cannot be opened or is malformed gives -1.
int LeeXMLONU(TdmMain &dm, const db::Database &psr, const QString &ruta, const Listas::Avance &avance,
              Listas::Recortes *recortes)
{
    if (QFile(ruta).size() == 0)
        return 0;
    const auto lector = abreLector(ruta, &dm);
    if (!lector)
        return -1;
    Listas::LoteTempPersonas lote(psr, recortes);
    const auto limpia = [&dm](const QString &t, bool individuo) {
        QString r;
        dm.QuitaCaracteresEspeciales(t, true, individuo, individuo, r);
        return r;
    };
    const auto parte = [](const QString &t) { return general::QuitaAcentos(normaliza(t)); };
    int cuenta = 0;
    std::optional<RegistroONU> reg;
    // Stages the finished record under its main name and then once per alias, and clears it so
    // that the next INDIVIDUAL or ENTITY can open another.
    const auto termina = [&] {
        if (reg->numero > 0) {
            const QString tipo = reg->individuo ? QStringLiteral("individual") : QStringLiteral("entity");
            const QString nombre = limpia(reg->nombre, reg->individuo);
            avance.ponNombre(nombre);
            if (lote.agrega(reg->numero, nombre, tipo, true, reg->nacionalidad, reg->designacion, reg->tipoLista))
                ++cuenta;
            // Aliases were gathered with semicolons between them: "Juan Perez" and "JP" arrive as
            // "JUAN PEREZ; JP", of which the first is staged and the second dropped as a single
            // word. A record without aliases splits into one empty piece, dropped by the same
            // test.
            for (QString a : normaliza(reg->alias).split(u';')) {
                a = a.trimmed();
                if (!a.contains(u' '))
                    continue;
                a = limpia(a.toUpper(), reg->individuo);
                avance.ponNombre(QStringLiteral("ALIAS \"") + a + QStringLiteral("\": "));
                if (lote.agrega(reg->numero, a, tipo, true, reg->nacionalidad, reg->designacion, reg->tipoLista))
                    ++cuenta;
            }
        }
        reg.reset();
    };
    int r;
    while ((r = xmlTextReaderRead(lector.get())) == 1) {
        const int clase = xmlTextReaderNodeType(lector.get());
        const QString nombre = texto(xmlTextReaderConstLocalName(lector.get()));
        if (clase == XML_READER_TYPE_END_ELEMENT) {
            // Nothing after the closing ENTITIES is read. The loop leaves `r` at 1, so the file
            // counts as well read.
            if (nombre == u"ENTITIES")
                break;
            // Without this reset a DESIGNATION with no VALUE inside would claim the VALUE of some
            // later element.
            if (reg && (nombre == u"DESIGNATION" || nombre == u"NATIONALITY"))
                reg->esperaDesignacion = reg->esperaNacionalidad = false;
            continue;
        }
        if (clase != XML_READER_TYPE_ELEMENT)
            continue;
        // Outside a record just the two opening elements matter; headings and the elements after a
        // record's end are passed over.
        if (!reg) {
            if (nombre == u"INDIVIDUAL" || nombre == u"ENTITY") {
                reg.emplace();
                reg->individuo = nombre == u"INDIVIDUAL";
            }
            continue;
        }
        // An element written as <X/> brings no closing event, so a flag set for it would never be
        // reset. It is therefore not set at all.
        const bool vacio = xmlTextReaderIsEmptyElement(lector.get()) == 1;
        if (nombre == u"DATAID") {
            bool ok = false;
            const int n = valor(lector.get()).trimmed().toInt(&ok);
            reg->numero = ok ? n : -1;
        } else if (nombre == u"FIRST_NAME") {
            // Replaces whatever the name held, while the other parts are appended; FIRST_NAME
            // therefore has to come before them.
            reg->nombre = parte(valor(lector.get()));
        } else if (nombre == u"SECOND_NAME" || nombre == u"THIRD_NAME" || nombre == u"FOURTH_NAME") {
            const QString p = parte(valor(lector.get()));
            // Empty parts and the filler "na" add nothing: "JUAN", "NA", "PEREZ" gives "JUAN
            // PEREZ".
            if (!p.isEmpty() && p.compare(QStringLiteral("na"), Qt::CaseInsensitive) != 0)
                reg->nombre += u' ' + p;
        } else if (nombre == u"UN_LIST_TYPE") {
            reg->tipoLista = valor(lector.get());
        } else if (nombre == u"DESIGNATION") {
            // The first designation and the first nationality with a value are kept; further ones
            // are ignored.
            reg->esperaDesignacion = !vacio && !reg->tieneDesignacion;
        } else if (nombre == u"NATIONALITY") {
            reg->esperaNacionalidad = !vacio && reg->nacionalidad.isEmpty();
        } else if (nombre == u"VALUE") {
            if (reg->esperaDesignacion) {
                reg->designacion = valor(lector.get());
                reg->tieneDesignacion = true;
                reg->esperaDesignacion = false;
            } else if (reg->esperaNacionalidad) {
                reg->nacionalidad = valor(lector.get());
                reg->esperaNacionalidad = false;
            }
        } else if (nombre == u"ALIAS_NAME") {
            const QString a = valor(lector.get());
            reg->alias = reg->alias.isEmpty() ? a : reg->alias + QStringLiteral("; ") + a;
        } else if (nombre == u"SORT_KEY") {
            // SORT_KEY is taken as the end of a record, so elements that follow it in the same
            // entry are not read.
            termina();
        }
    }
    avance.ponNombre({});
    // A negative result is a parse error; graba is then not called. Rows are counted as good once
    // the reading has ended without one.
    if (r < 0)
        return -1;
    lote.graba();
    return cuenta;
}

// ---- the house's own list -----------------------------------------------------------------

int LeeListaPropia(TdmMain &, const db::Database &psr, const QString &ruta, bool listaBlq, int &borrados,
                   const Listas::Avance &avance)
{
    borrados = 0;
    if (ruta.isEmpty())
        return -1;
    const QList<QByteArray> filas = Lineas(ruta);
    if (!EncabezadoCompleto(filas, 7))
        return -1;
    avance.ponEstado(listaBlq ? QStringLiteral("Registrando Personas Bloqueadas...")
                              : QStringLiteral("Registrando Personas OFAC..."));
    Catalogos catalogos{psr, {}, {}, 0, 0};
    int agregados = 0;
    TCsv csv;
    for (qsizetype i = 1; i < filas.size(); ++i) {
        csv.PonLinea(filas.at(i));
        const auto f = [&](int k) { return normaliza(campo(csv, k)); };
        // The screening folds a name this way, so a name it looks up is found as stored.
        const auto pliega = [](const QString &t) { return general::QuitaAcentosNombre(t); };
        // Without the first part of the name there is nobody to search for.
        if (f(1).isEmpty())
            continue;
        const QString accion = f(0);
        // Empty parts leave double blanks, collapsed next: "JUAN", "" and "PEREZ" give "JUAN
        // PEREZ" and then "JUAN PEREZ". The cut to width comes last so that it applies to the
        // final text.
        QString nombre = pliega(f(1) + u' ' + f(2) + u' ' + f(3));
        general::QuitaEspaciosDobles(nombre);
        nombre = nombre.trimmed().toUpper().left(kAnchoNombre);
        const QString ciudad = general::QuitaAcentos(f(5)).left(kAnchoCiudad);
        const QString pais = general::QuitaAcentos(f(6)).left(kAnchoPais);
        Listas::TRCR_PersonaSDN p;
        p.NumeroSuLista = 0;
        p.NombreSDN = nombre;
        p.TipoSDN = QStringLiteral("Individual");
        // The reason is kept to the column's width rather than refusing the whole file.
        p.PrgSancionado = f(4).left(200);
        // A missing country or city gets key 0 and is not added to the catalogue.
        const int clavePais = pais.isEmpty() ? 0 : catalogos.pais(pais);
        p.ClaveCiudad = ciudad.isEmpty() ? 0 : catalogos.ciudad(ciudad, clavePais);
        p.Ciudad = ciudad;
        p.Pais = pais;
        p.Sistema = false;
        p.ListaBlq = listaBlq;
        avance.ponNombre(nombre);
        // A negative key means not found. Adding somebody already present and removing somebody
        // absent both do nothing, so reading the same file twice does not duplicate persons.
        const int clave = Listas::BuscaPersona(psr, p);
        if (clave < 0 && (accion.isEmpty() || accion == u"ALTA")) {
            avance.ponEstado(QStringLiteral("Agregando Persona..."));
            if (Listas::DameOAgregaPersona(psr, p) > 0)
                ++agregados;
        } else if (clave >= 0 && accion == u"BAJA") {
            avance.ponEstado(QStringLiteral("Borrando Persona..."));
            if (Listas::BorraPersona(psr, clave))
                ++borrados;
        }
    }
    avance.ponNombre({});
    avance.ponEstado({});
    return agregados;
}

} // namespace LectoresListas

namespace FormatoXML_ONU {

// Changes nothing in the file: it reads it through to prove that it is well formed and that its
// root is CONSOLIDATED_LIST. Unlike LeeXMLONU, which stops at the closing ENTITIES, it goes on to
// the end, so a file cut short after that point is refused here.
bool FormateaXMLONU(const QString &ruta, const Listas::Avance &avance, TdmMain *dm)
{
    avance.ponEstado(QStringLiteral("Aplicando formato al archivo..."));
    const auto lector = LectoresListas::abreLector(ruta, dm);
    if (!lector)
        return false;
    bool raiz = false, primero = true;
    int r;
    while ((r = xmlTextReaderRead(lector.get())) == 1) {
        // The first element met is the root; comments or declarations before it do not count.
        if (primero && xmlTextReaderNodeType(lector.get()) == XML_READER_TYPE_ELEMENT) {
            raiz = LectoresListas::texto(xmlTextReaderConstLocalName(lector.get())) == u"CONSOLIDATED_LIST";
            primero = false;
        }
    }
    // Zero means the end of the document was reached and a negative value a parse error, so a file
    // with the right root but broken further on still fails.
    const bool bien = r == 0 && raiz;
    avance.ponEstado(bien ? QStringLiteral("Formato terminado...") : QString());
    return bien;
}

} // namespace FormatoXML_ONU
