// Reader of the report layout files. A layout file keeps the template's own name as its file
// name ("RECIB100.RPT", "Divisas.Rpt": no extra extension) and holds XML in the format described
// at the top of reportlayout.h.
#include "platform/reportes/reportlayout.h"

#include <QDate>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace reportes {
namespace {

// A layout error: the Spanish reason, with the line of the file where it was found.
struct ErrorFormato
{
    // The text already carries its "línea N: " prefix, so analiza hands it to the caller
    // unchanged.
    QString texto;
};

// Ends the whole reading at the first error: the exception passes through every Lector method up
// to analiza, which catches it. Being [[noreturn]], it can also stand as the last statement of
// functions that return a value, such as booleano and nivelDe.
[[noreturn]] void falla(const QDomNode &nodo, const QString &texto)
{
    throw ErrorFormato{QStringLiteral("línea %1: %2").arg(nodo.lineNumber()).arg(texto)};
}

// Attribute names shared by several elements, which permite checks against. A new attribute has to
// be listed here, or in the element's own set, as well as read; otherwise a layout that uses it is
// refused.
const QSet<QString> kGeometria = {"x", "y", "ancho", "alto", "siCampo", "siValor"};
const QSet<QString> kTexto = {"familia", "puntos", "negrita",  "cursiva", "subrayado",
                              "color",   "alinea", "vertical", "ajuste"};

// Fills a ReportLayout from the XML tree. A thrown error leaves that layout half filled, so the
// object is only useful when lee returns normally; analiza discards it otherwise.
class Lector
{
public:
    Lector(const QString &ruta, ReportLayout &f) : F_Ruta(ruta), F_F(f) {}

    // Walks the root's children twice: the first pass collects what bands depend on, the second
    // builds the bands. Totals need the full group list to find their level, and conditions and
    // values need every parameter declared.
    void lee(const QDomElement &raiz)
    {
        if (raiz.tagName() != u"reporte")
            falla(raiz, QStringLiteral("el elemento principal debe ser <reporte>, no <%1>").arg(raiz.tagName()));
        permite(raiz, {"titulo"});
        F_F.titulo = raiz.attribute(QStringLiteral("titulo"));

        // The page, the default font, the parameters and the groups come first, whatever their
        // place in the file: the bands refer to them.
        F_Fuente = QFont(QStringLiteral("DejaVu Sans"));
        // Starting size for texts when neither a <fuente> element nor the element itself gives
        // one.
        F_Fuente.setPointSizeF(9);
        // This pass also refuses unknown tags, which is why the second one needs no final else. A
        // new band tag must be added to both: to the list of accepted names here and to the chain
        // that builds it below.
        for (QDomElement e = raiz.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName();
            if (tag == u"pagina")
                pagina(e);
            else if (tag == u"fuente")
                fuente(e);
            else if (tag == u"parametro")
                parametro(e);
            else if (tag == u"grupo") {
                // Only the group's attributes are read here; its <encabezado> and <pie> wait for
                // the second pass, when all groups and parameters are known.
                permite(e, {"campo", "nuevaPagina", "repetirEncabezado"});
                Grupo g;
                g.campo = requerido(e, "campo");
                g.nuevaPagina = booleano(e, "nuevaPagina", false);
                g.repetirEncabezado = booleano(e, "repetirEncabezado", false);
                // Document order is nesting order: the first <grupo> is the outermost, with index
                // 0, and each later one lies inside it.
                F_F.grupos.append(g);
            } else if (tag != u"titulo" && tag != u"encabezadoPagina" && tag != u"detalle" && tag != u"piePagina" &&
                       tag != u"resumen")
                falla(e, QStringLiteral("el elemento <%1> no se conoce").arg(tag));
        }
        // Counts the <grupo> elements in the same order as the first pass appended them, so it is
        // the index of the current one in F_F.grupos.
        int nivel = 0;
        // The level handed to each band is the group its totals belong to by default. The detail
        // takes the innermost group: index 1 with two groups, and -1 with none. Bands outside the
        // groups take -1, the whole report.
        for (QDomElement e = raiz.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName();
            if (tag == u"titulo")
                unica(e, F_F.bandaTitulo, TipoBanda::Titulo, -1);
            else if (tag == u"encabezadoPagina")
                unica(e, F_F.encabezadoPagina, TipoBanda::EncabezadoPagina, -1);
            else if (tag == u"detalle")
                unica(e, F_F.detalle, TipoBanda::Detalle, static_cast<int>(F_F.grupos.size()) - 1);
            else if (tag == u"piePagina")
                unica(e, F_F.piePagina, TipoBanda::PiePagina, -1);
            else if (tag == u"resumen")
                unica(e, F_F.resumen, TipoBanda::Resumen, -1);
            else if (tag == u"grupo") {
                // The reference stays valid because nothing is appended to the group list during
                // this pass.
                Grupo &g = F_F.grupos[nivel];
                for (QDomElement b = e.firstChildElement(); !b.isNull(); b = b.nextSiblingElement()) {
                    if (b.tagName() == u"encabezado")
                        unica(b, g.encabezado, TipoBanda::EncabezadoGrupo, nivel);
                    else if (b.tagName() == u"pie")
                        unica(b, g.pie, TipoBanda::PieGrupo, nivel);
                    else
                        falla(b,
                              QStringLiteral("en <grupo> solo caben <encabezado> y <pie>, no <%1>").arg(b.tagName()));
                }
                ++nivel;
            }
        }
    }

private:
    // Refuses attributes the element does not take.
    static void permite(const QDomElement &e, const QSet<QString> &nombres, const QSet<QString> &mas = {},
                        const QSet<QString> &otros = {})
    {
        // The sets are passed separately so that callers can join the shared ones with an
        // element's own names. Names must match exactly, letter case included, and the first
        // unknown one ends the reading, so a misspelt attribute is reported instead of being
        // ignored.
        const QDomNamedNodeMap atributos = e.attributes();
        for (int i = 0; i < atributos.count(); ++i) {
            const QString nombre = atributos.item(i).nodeName();
            if (!nombres.contains(nombre) && !mas.contains(nombre) && !otros.contains(nombre))
                falla(e, QStringLiteral("el atributo \"%1\" no se conoce en <%2>").arg(nombre, e.tagName()));
        }
    }

    // An attribute holding only spaces counts as missing. The value comes back trimmed, so names
    // can be compared without stray blanks.
    static QString requerido(const QDomElement &e, const char *nombre)
    {
        const QString n = QString::fromLatin1(nombre);
        if (!e.hasAttribute(n) || e.attribute(n).trimmed().isEmpty())
            falla(e, QStringLiteral("falta el atributo \"%1\" en <%2>").arg(n, e.tagName()));
        return e.attribute(n).trimmed();
    }

    // An absent attribute gives `omision`, unless it is obligatory; a present one must be a valid
    // number, so an empty text is an error and not the default. The decimal sign is a point
    // whatever the system's locale: "2.5" is taken, "2,5" is refused.
    static double numero(const QDomElement &e, const char *nombre, double omision, bool obligatorio = false)
    {
        const QString n = QString::fromLatin1(nombre);
        if (!e.hasAttribute(n)) {
            if (obligatorio)
                falla(e, QStringLiteral("falta el atributo \"%1\" en <%2>").arg(n, e.tagName()));
            return omision;
        }
        bool ok = false;
        const double v = e.attribute(n).trimmed().toDouble(&ok);
        // Zero passes here. Callers that need a positive number, such as the page size and the
        // letter size, check that themselves.
        if (!ok || v < 0)
            falla(e, QStringLiteral("el atributo \"%1\" debe ser un número de milímetros, no \"%2\"")
                         .arg(n, e.attribute(n)));
        return v;
    }

    // Ignores letter case and surrounding spaces: " SI " is true. Any other word, even an empty
    // one, is an error and does not fall back to `omision`.
    static bool booleano(const QDomElement &e, const char *nombre, bool omision)
    {
        const QString n = QString::fromLatin1(nombre);
        if (!e.hasAttribute(n))
            return omision;
        const QString v = e.attribute(n).trimmed().toLower();
        if (v == u"si" || v == u"sí")
            return true;
        if (v == u"no")
            return false;
        falla(e, QStringLiteral("el atributo \"%1\" debe ser \"si\" o \"no\", no \"%2\"").arg(n, e.attribute(n)));
    }

    // An invalid QColor can only come back as the caller's own `omision`, since a written colour
    // that is not valid is refused. The fill of <caja> relies on this to tell "not given" from a
    // colour.
    static QColor color(const QDomElement &e, const char *nombre, const QColor &omision)
    {
        const QString n = QString::fromLatin1(nombre);
        if (!e.hasAttribute(n))
            return omision;
        // Takes colour names such as "red" as well as the "#RRGGBB" form.
        const QColor c = QColor::fromString(e.attribute(n).trimmed());
        if (!c.isValid())
            falla(e, QStringLiteral("el color \"%1\" no se conoce").arg(e.attribute(n)));
        return c;
    }

    // Reads the size by name first, then the orientation, then explicit measures, which replace
    // the named size when both are given. What the element leaves out keeps the value the layout
    // already has.
    void pagina(const QDomElement &e)
    {
        permite(e, {"tamano", "orientacion", "ancho", "alto", "margenes"});
        // The keys are in lower case because the attribute is lowered before the search: "Carta"
        // and "carta" are the same size.
        static const QHash<QString, QPageSize> tamanos = {
            {"carta", QPageSize(QPageSize::Letter)},
            {"mediacarta", QPageSize(QPageSize::Statement)},
            {"oficio",
             QPageSize(QSizeF(216, 340), QPageSize::Millimeter, QStringLiteral("Oficio"), QPageSize::ExactMatch)},
            {"legal", QPageSize(QPageSize::Legal)},
            {"a4", QPageSize(QPageSize::A4)},
            {"a5", QPageSize(QPageSize::A5)},
        };
        if (e.hasAttribute(QStringLiteral("tamano"))) {
            const QString t = e.attribute(QStringLiteral("tamano")).trimmed().toLower();
            if (!tamanos.contains(t))
                falla(e, QStringLiteral("el tamaño de página \"%1\" no se conoce").arg(t));
            F_F.tamano = tamanos.value(t);
        }
        // Unlike the size name, this word is compared with its letter case. "vertical" writes
        // nothing and leaves the layout's own orientation.
        const QString orientacion = e.attribute(QStringLiteral("orientacion"), QStringLiteral("vertical")).trimmed();
        if (orientacion == u"horizontal")
            F_F.orientacion = QPageLayout::Landscape;
        else if (orientacion != u"vertical")
            falla(e,
                  QStringLiteral("la orientación debe ser \"vertical\" u \"horizontal\", no \"%1\"").arg(orientacion));
        // Giving either measure makes both obligatory: ancho="80" alone fails for want of "alto".
        if (e.hasAttribute(QStringLiteral("ancho")) || e.hasAttribute(QStringLiteral("alto"))) {
            const double ancho = numero(e, "ancho", 0, true);
            const double alto = numero(e, "alto", 0, true);
            if (ancho <= 0 || alto <= 0)
                falla(e, QStringLiteral("la página debe tener ancho y alto"));
            // A page wider than tall is a landscape page of the portrait size: printers take it so.
            if (ancho > alto)
                F_F.orientacion = QPageLayout::Landscape;
            // The size is stored with the short side first and the orientation says how it is
            // turned. For example ancho="297" alto="210" becomes 210 x 297 in landscape, and
            // tamanoMm gives 297 x 210 again. Storing 297 x 210 with landscape would turn it
            // twice.
            F_F.tamano = QPageSize(QSizeF(std::min(ancho, alto), std::max(ancho, alto)), QPageSize::Millimeter,
                                   QString(), QPageSize::ExactMatch);
        }
        if (e.hasAttribute(QStringLiteral("margenes"))) {
            // Repeated spaces between the numbers do no harm, as empty parts are skipped.
            const QStringList partes = e.attribute(QStringLiteral("margenes")).split(u' ', Qt::SkipEmptyParts);
            QList<double> m;
            for (const QString &p : partes) {
                bool ok = false;
                m.append(p.toDouble(&ok));
                if (!ok || m.last() < 0)
                    falla(e, QStringLiteral("los márgenes deben ser números de milímetros, no \"%1\"").arg(p));
            }
            // "10" puts 10 mm on all four sides; "10 5 10 8" is left 10, top 5, right 10, bottom
            // 8. Two or three numbers are refused.
            if (m.size() == 1)
                F_F.margenIzq = F_F.margenSup = F_F.margenDer = F_F.margenInf = m.at(0);
            else if (m.size() == 4) {
                F_F.margenIzq = m.at(0);
                F_F.margenSup = m.at(1);
                F_F.margenDer = m.at(2);
                F_F.margenInf = m.at(3);
            } else
                falla(e, QStringLiteral("los márgenes son uno o cuatro números (izquierdo superior derecho inferior)"));
        }
    }

    // Changes the font that later elements start from. As it runs in the first pass, it also
    // applies to bands written above it in the file, and a second <fuente> builds on the first.
    void fuente(const QDomElement &e)
    {
        permite(e, {"familia", "puntos", "negrita", "cursiva", "subrayado"});
        F_Fuente = leeFuente(e, F_Fuente);
    }

    // Starts from `base` and changes only what the element names. With a bold base of 9 points,
    // puntos="12" gives bold 12 points.
    static QFont leeFuente(const QDomElement &e, const QFont &base)
    {
        QFont f = base;
        if (e.hasAttribute(QStringLiteral("familia")))
            f.setFamily(e.attribute(QStringLiteral("familia")));
        if (e.hasAttribute(QStringLiteral("puntos"))) {
            // The default of 9 is never returned here, because the attribute is known to be
            // present.
            const double p = numero(e, "puntos", 9);
            if (p <= 0)
                falla(e, QStringLiteral("el tamaño de la letra debe ser mayor que 0"));
            f.setPointSizeF(p);
        }
        // The base's own setting is the default, so negrita="no" can switch off a bold that comes
        // from <fuente>, while leaving the attribute out keeps it.
        f.setBold(booleano(e, "negrita", base.bold()));
        f.setItalic(booleano(e, "cursiva", base.italic()));
        f.setUnderline(booleano(e, "subrayado", base.underline()));
        return f;
    }

    // Declares a named value with its type and, if given, its default. The default is converted
    // here, so one that does not fit its type is reported when the layout is loaded and not when
    // the report is printed.
    void parametro(const QDomElement &e)
    {
        permite(e, {"nombre", "tipo", "omision"});
        Parametro p;
        p.nombre = requerido(e, "nombre");
        // The search ignores letter case, so "Empresa" and "EMPRESA" are the same parameter and
        // cannot both be declared.
        if (F_F.parametro(p.nombre))
            falla(e, QStringLiteral("el parámetro \"%1\" se declaró dos veces").arg(p.nombre));
        static const QHash<QString, TipoParametro> tipos = {
            {"texto", TipoParametro::Texto}, {"numero", TipoParametro::Numero},     {"entero", TipoParametro::Entero},
            {"fecha", TipoParametro::Fecha}, {"booleano", TipoParametro::Booleano}, {"imagen", TipoParametro::Imagen},
        };
        // Type names are trimmed but not lowered: "Texto" is refused.
        const QString tipo = e.attribute(QStringLiteral("tipo"), QStringLiteral("texto")).trimmed();
        if (!tipos.contains(tipo))
            falla(e, QStringLiteral("el tipo \"%1\" no se conoce (texto, numero, entero, fecha, booleano, imagen)")
                         .arg(tipo));
        p.tipo = tipos.value(tipo);
        // Presence is tested, not content, so omision="" gives a text parameter an empty default,
        // which is different from having none.
        if (e.hasAttribute(QStringLiteral("omision"))) {
            const QString texto = e.attribute(QStringLiteral("omision"));
            QVariant v;
            bool ok = true;
            switch (p.tipo) {
            case TipoParametro::Texto:
            case TipoParametro::Imagen:
                // Texts are kept with their spaces. An image path stays as written: it is not
                // joined to the layout's folder here, as the `archivo` of <imagen> is.
                v = texto;
                break;
            case TipoParametro::Numero:
                v = texto.trimmed().toDouble(&ok);
                break;
            case TipoParametro::Entero:
                // Accepts whole numbers only: "12.5" fails instead of being cut to 12.
                v = texto.trimmed().toLongLong(&ok);
                break;
            case TipoParametro::Fecha: {
                // The ISO form is tried first, then day/month/year: "2024-03-05" and "05/03/2024"
                // are both the 5th of March.
                QDate d = QDate::fromString(texto.trimmed(), Qt::ISODate);
                if (!d.isValid())
                    d = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
                ok = d.isValid();
                v = d;
                break;
            }
            case TipoParametro::Booleano: {
                const QString t = texto.trimmed().toLower();
                ok = t == u"si" || t == u"sí" || t == u"no";
                // Anything but "no" gives true at this point; the check of `ok` after the switch
                // is what refuses the other words.
                v = t != u"no";
                break;
            }
            }
            if (!ok)
                falla(e, QStringLiteral("el valor por omisión \"%1\" no es de tipo %2").arg(texto, tipo));
            p.omision = v;
        }
        F_F.parametros.append(p);
    }

    // The filled optional itself marks a band as seen, so the check must come before the
    // assignment; otherwise a second band would silently replace the first.
    void unica(const QDomElement &e, std::optional<Banda> &destino, TipoBanda tipo, int nivel)
    {
        if (destino)
            falla(e, QStringLiteral("la banda <%1> aparece dos veces").arg(e.tagName()));
        destino = banda(e, tipo, nivel);
    }

    // Reads the optional siCampo and siValor of a band, an element or a part. A leading "!"
    // negates: siValor="!Copia" gives valor "Copia" and negarValor true. Only the value's name can
    // be checked here, since the columns of the rows are not known while the layout is read.
    Condicion condicion(const QDomElement &e)
    {
        Condicion c;
        QString campo = e.attribute(QStringLiteral("siCampo")).trimmed();
        if (campo.startsWith(u'!')) {
            c.negarCampo = true;
            campo = campo.mid(1).trimmed();
        }
        c.campo = campo;
        QString valor = e.attribute(QStringLiteral("siValor")).trimmed();
        if (valor.startsWith(u'!')) {
            c.negarValor = true;
            valor = valor.mid(1).trimmed();
        }
        c.valor = valor;
        if (!c.valor.isEmpty())
            declarado(e, c.valor);
        // An absent attribute means no condition, but one that is present and holds nothing, or
        // just "!", is an error.
        if ((e.hasAttribute(QStringLiteral("siCampo")) && c.campo.isEmpty()) ||
            (e.hasAttribute(QStringLiteral("siValor")) && c.valor.isEmpty()))
            falla(e, QStringLiteral("la condición está vacía"));
        return c;
    }

    // Relies on the first pass having gathered every <parametro>; it can therefore be used only
    // while bands are being built.
    void declarado(const QDomElement &e, const QString &valor) const
    {
        if (!F_F.parametro(valor))
            falla(e, QStringLiteral("el valor \"%1\" no está declarado con <parametro>").arg(valor));
    }

    // Builds a band with its children in file order. `tipo` and `nivel` do not affect the band's
    // own attributes; they travel down to elemento, where totals use them to settle their scope.
    Banda banda(const QDomElement &e, TipoBanda tipo, int nivel)
    {
        permite(e, {"alto", "saltoDespues", "siCampo", "siValor"});
        Banda b;
        b.tipo = tipo;
        // The height must be written, though 0 is accepted.
        b.alto = numero(e, "alto", 0, true);
        b.saltoDespues = booleano(e, "saltoDespues", false);
        b.condicion = condicion(e);
        for (QDomElement hijo = e.firstChildElement(); !hijo.isNull(); hijo = hijo.nextSiblingElement())
            b.elementos.append(elemento(hijo, tipo, nivel));
        return b;
    }

    // Position may be left out and is then 0, but width and height are obligatory. Lines do not
    // come through here: they are placed by their two ends.
    void geometria(const QDomElement &e, Elemento &el)
    {
        const double x = numero(e, "x", 0);
        const double y = numero(e, "y", 0);
        const double ancho = numero(e, "ancho", 0, true);
        const double alto = numero(e, "alto", 0, true);
        el.rect = QRectF(x, y, ancho, alto);
        el.condicion = condicion(e);
    }

    // Applies the text attributes over the layout's default font. Without them the text is black,
    // aligned left, centred vertically and with `ajuste` off.
    void estiloTexto(const QDomElement &e, Elemento &el)
    {
        el.fuente = leeFuente(e, F_Fuente);
        el.color = color(e, "color", Qt::black);
        el.ajuste = booleano(e, "ajuste", false);
        Qt::Alignment h = Qt::AlignLeft;
        const QString alinea = e.attribute(QStringLiteral("alinea"), QStringLiteral("izquierda")).trimmed();
        if (alinea == u"centro")
            h = Qt::AlignHCenter;
        else if (alinea == u"derecha")
            h = Qt::AlignRight;
        else if (alinea != u"izquierda")
            falla(e, QStringLiteral("alinea debe ser \"izquierda\", \"centro\" o \"derecha\", no \"%1\"").arg(alinea));
        Qt::Alignment v = Qt::AlignVCenter;
        const QString vertical = e.attribute(QStringLiteral("vertical"), QStringLiteral("centro")).trimmed();
        if (vertical == u"arriba")
            v = Qt::AlignTop;
        else if (vertical == u"abajo")
            v = Qt::AlignBottom;
        else if (vertical != u"centro")
            falla(e, QStringLiteral("vertical debe ser \"arriba\", \"centro\" o \"abajo\", no \"%1\"").arg(vertical));
        // The horizontal and vertical choices are kept apart until here so that each one replaces
        // only its own default.
        el.alineacion = h | v;
    }

    // Gives the index of the group by its field, ignoring letter case; the outermost one if two
    // share the field. It never returns -1: an unknown field ends the reading.
    int nivelDe(const QDomElement &e, const QString &campo) const
    {
        for (qsizetype i = 0; i < F_F.grupos.size(); ++i)
            if (F_F.grupos.at(i).campo.compare(campo, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        falla(e, QStringLiteral("no hay un <grupo> por el campo \"%1\"").arg(campo));
    }

    // Each branch reads what is particular to its tag; position, condition and text style are
    // added at the end for those that share them. The meaning of `texto` depends on the type:
    // literal text, the name of a field or value, or the page number's format. Code that reads it
    // must look at `tipo` first.
    Elemento elemento(const QDomElement &e, TipoBanda tipoBanda, int nivel)
    {
        Elemento el;
        el.linea = e.lineNumber();
        const QString tag = e.tagName();
        if (tag == u"texto") {
            permite(e, kGeometria, kTexto);
            el.tipo = TipoElemento::Texto;
            // Trimmed so that the line breaks and indentation around the text in the XML do not
            // become part of it.
            el.texto = e.text().trimmed();
        } else if (tag == u"campo" || tag == u"valor") {
            permite(e, kGeometria, kTexto, {"nombre", "formato"});
            el.tipo = tag == u"campo" ? TipoElemento::Campo : TipoElemento::Valor;
            el.texto = requerido(e, "nombre");
            el.formato = e.attribute(QStringLiteral("formato"));
            // A value must be declared in the layout, but a field's name can only be compared with
            // the rows later; camposUsados lists the names for that.
            if (el.tipo == TipoElemento::Valor)
                declarado(e, el.texto);
        } else if (tag == u"total") {
            permite(e, kGeometria, kTexto, {"funcion", "campo", "formato", "ambito", "grupo"});
            el.tipo = TipoElemento::Total;
            static const QHash<QString, FuncionTotal> funciones = {
                {"suma", FuncionTotal::Suma},         {"cuenta", FuncionTotal::Cuenta},
                {"promedio", FuncionTotal::Promedio}, {"minimo", FuncionTotal::Minimo},
                {"maximo", FuncionTotal::Maximo},     {"acumulado", FuncionTotal::Acumulado},
            };
            const QString funcion = e.attribute(QStringLiteral("funcion"), QStringLiteral("suma")).trimmed();
            if (!funciones.contains(funcion))
                falla(e, QStringLiteral("la función \"%1\" no se conoce (suma, cuenta, promedio, minimo, maximo, "
                                        "acumulado)")
                             .arg(funcion));
            el.funcion = funciones.value(funcion);
            el.texto = e.attribute(QStringLiteral("campo")).trimmed();
            // Counting needs no field, so <total funcion="cuenta"/> is valid without one; the
            // other functions have nothing to work on if it is missing.
            if (el.texto.isEmpty() && el.funcion != FuncionTotal::Cuenta)
                falla(e, QStringLiteral("falta el atributo \"campo\" en <total>"));
            el.formato = e.attribute(QStringLiteral("formato"));
            const bool enGrupo = tipoBanda == TipoBanda::EncabezadoGrupo || tipoBanda == TipoBanda::PieGrupo ||
                                 tipoBanda == TipoBanda::Detalle;
            // Without further attributes a total covers the group of its band, or the innermost
            // group when it stands in the detail. In the title, page and summary bands it covers
            // the whole report.
            el.nivelGrupo = enGrupo ? nivel : -1;
            const QString ambito = e.attribute(QStringLiteral("ambito")).trimmed();
            if (ambito == u"reporte")
                el.nivelGrupo = -1;
            else if (!ambito.isEmpty() && ambito != u"grupo")
                falla(e, QStringLiteral("ambito debe ser \"grupo\" o \"reporte\", no \"%1\"").arg(ambito));
            // Read after `ambito`, so a named group wins over it. With groups at levels 0 and 1, a
            // band of level 1 may ask for either one, but a band of level 0 asking for level 1 is
            // refused, as 1 > 0.
            if (e.hasAttribute(QStringLiteral("grupo"))) {
                const int pedido = nivelDe(e, e.attribute(QStringLiteral("grupo")).trimmed());
                if (!enGrupo || pedido > nivel)
                    falla(e, QStringLiteral("el total de un grupo solo cabe en las bandas de ese grupo, de sus "
                                            "grupos interiores o del detalle"));
                el.nivelGrupo = pedido;
            }
            // Derived last, once the level is final, so the two fields cannot disagree.
            el.ambitoReporte = el.nivelGrupo < 0;
        } else if (tag == u"compuesto") {
            permite(e, kGeometria, kTexto, {"separador"});
            el.tipo = TipoElemento::Compuesto;
            // A single space joins the parts unless the attribute says otherwise; separador=""
            // joins them with nothing, because the default only applies when it is absent.
            el.separador = e.attribute(QStringLiteral("separador"), QStringLiteral(" "));
            for (QDomElement p = e.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
                el.partes.append(parte(p));
        } else if (tag == u"numeroPagina") {
            permite(e, kGeometria, kTexto, {"formato"});
            el.tipo = TipoElemento::NumeroPagina;
            // The format goes into `texto` here, whereas the print date below keeps its own in
            // `formato`.
            el.texto = e.attribute(QStringLiteral("formato"), QStringLiteral("{pagina}"));
        } else if (tag == u"fechaImpresion") {
            permite(e, kGeometria, kTexto, {"formato"});
            el.tipo = TipoElemento::FechaImpresion;
            el.formato = e.attribute(QStringLiteral("formato"), QStringLiteral("dd/MM/yyyy"));
        } else if (tag == u"linea") {
            permite(e, {"x1", "y1", "x2", "y2", "grosor", "color", "siCampo", "siValor"});
            el.tipo = TipoElemento::Linea;
            el.p1 = QPointF(numero(e, "x1", 0), numero(e, "y1", 0));
            el.p2 = QPointF(numero(e, "x2", 0), numero(e, "y2", 0));
            el.grosor = numero(e, "grosor", 0.2);
            el.color = color(e, "color", Qt::black);
            el.condicion = condicion(e);
            // The ends keep their written order while the rectangle is normalised: a line from x
            // 50 to x 10 gets a rectangle starting at 10 and 40 wide, not one of negative width.
            el.rect = QRectF(el.p1, el.p2).normalized();
            // Returns early because a line has no x, y, ancho or alto; going on to geometria would
            // fail for want of a width.
            return el;
        } else if (tag == u"caja") {
            permite(e, kGeometria, {"grosor", "color", "relleno"});
            el.tipo = TipoElemento::Caja;
            el.grosor = numero(e, "grosor", 0.2);
            el.color = color(e, "color", Qt::black);
            // Without the attribute the colour stays invalid, which tells a box with no fill from
            // one filled in some colour.
            el.relleno = color(e, "relleno", QColor());
        } else if (tag == u"imagen") {
            permite(e, kGeometria, {"archivo", "campo", "valor", "escala"});
            el.tipo = TipoElemento::Imagen;
            fuenteDeDatos(e, el, "archivo");
            if (!el.archivo.isEmpty()) {
                const QFileInfo info(el.archivo);
                // A relative path is taken from the layout's folder, not from the program's
                // working directory: "logo.png" in /formatos/Recibo.rpt becomes
                // /formatos/logo.png.
                el.archivo = info.isAbsolute() ? el.archivo : QFileInfo(F_Ruta).dir().filePath(el.archivo);
            }
            const QString escala = e.attribute(QStringLiteral("escala"), QStringLiteral("proporcional")).trimmed();
            if (escala == u"estirar")
                el.estirar = true;
            else if (escala != u"proporcional")
                falla(e, QStringLiteral("escala debe ser \"proporcional\" o \"estirar\", no \"%1\"").arg(escala));
        } else if (tag == u"codigo") {
            permite(e, kGeometria, {"tipo", "campo", "valor", "texto", "conTexto", "familia", "puntos"});
            el.tipo = TipoElemento::Codigo;
            const QString tipo = e.attribute(QStringLiteral("tipo"), QStringLiteral("qr")).trimmed();
            if (tipo == u"code39")
                el.codigo = TipoCodigo::Code39;
            else if (tipo != u"qr")
                falla(e, QStringLiteral("el tipo de código \"%1\" no se conoce (qr, code39)").arg(tipo));
            fuenteDeDatos(e, el, "texto");
            el.conTexto = booleano(e, "conTexto", false);
            // Codes skip estiloTexto, so their font and alignment are set here; the attributes for
            // colour and alignment are not accepted on them.
            el.fuente = leeFuente(e, F_Fuente);
            el.alineacion = Qt::AlignHCenter | Qt::AlignBottom;
        } else {
            falla(e, QStringLiteral("el elemento <%1> no se conoce").arg(tag));
        }
        geometria(e, el);
        // Boxes and images carry no text, and a code already has its font, so running estiloTexto
        // on a code would overwrite the alignment set above.
        if (tag != u"caja" && tag != u"imagen" && tag != u"codigo")
            estiloTexto(e, el);
        return el;
    }

    // Exactly one of campo, valor and the element's own source attribute.
    void fuenteDeDatos(const QDomElement &e, Elemento &el, const char *propio)
    {
        const QString nombrePropio = QString::fromLatin1(propio);
        // Counts the attributes present, even when empty: campo and valor together give 2 and none
        // gives 0, and both cases are refused.
        const int fuentes = int(e.hasAttribute(QStringLiteral("campo"))) +
                            int(e.hasAttribute(QStringLiteral("valor"))) + int(e.hasAttribute(nombrePropio));
        if (fuentes != 1)
            falla(
                e,
                QStringLiteral("<%1> lleva uno solo de \"campo\", \"valor\" o \"%2\"").arg(e.tagName(), nombrePropio));
        el.campo = e.attribute(QStringLiteral("campo")).trimmed();
        el.valor = e.attribute(QStringLiteral("valor")).trimmed();
        // A file name is trimmed, but the text of a code keeps its spaces, since they are part of
        // what is encoded.
        if (nombrePropio == u"archivo")
            el.archivo = e.attribute(nombrePropio).trimmed();
        else
            el.texto = e.attribute(nombrePropio);
        if (!el.valor.isEmpty())
            declarado(e, el.valor);
    }

    // Reads one piece of a <compuesto>. Parts have no position or style attributes: those belong
    // to the element that holds them, while each part may have its own condition and separator.
    Parte parte(const QDomElement &e)
    {
        Parte p;
        const QString tag = e.tagName();
        if (tag == u"texto") {
            permite(e, {"separador", "siCampo", "siValor"});
            p.tipo = TipoElemento::Texto;
            p.texto = e.text().trimmed();
        } else if (tag == u"campo" || tag == u"valor") {
            permite(e, {"nombre", "formato", "separador", "siCampo", "siValor"});
            p.tipo = tag == u"campo" ? TipoElemento::Campo : TipoElemento::Valor;
            p.texto = requerido(e, "nombre");
            p.formato = e.attribute(QStringLiteral("formato"));
            if (p.tipo == TipoElemento::Valor)
                declarado(e, p.texto);
        } else {
            falla(e, QStringLiteral("en <compuesto> solo caben <texto>, <campo> y <valor>, no <%1>").arg(tag));
        }
        // Assigned only when written, so a part without the attribute keeps the state a new Parte
        // has.
        if (e.hasAttribute(QStringLiteral("separador")))
            p.separador = e.attribute(QStringLiteral("separador"));
        p.condicion = condicion(e);
        return p;
    }

    // Used to find image files with relative paths; the reader does not open the layout file
    // itself.
    QString F_Ruta;
    // Refers to the caller's layout, which must outlive the reader.
    ReportLayout &F_F;
    // The default font for texts and codes; it is final once the first pass of lee ends.
    QFont F_Fuente;
};

// Adds a field unless it is empty or already listed in any letter case. The first spelling stays:
// "Clave" followed by "CLAVE" leaves only "Clave".
void agregaCampo(QStringList &campos, const QString &campo)
{
    if (campo.isEmpty())
        return;
    for (const QString &c : std::as_const(campos))
        if (c.compare(campo, Qt::CaseInsensitive) == 0)
            return;
    campos.append(campo);
}

// Visits every place of a band where a field can be named: conditions, elements, image and code
// sources, and the parts of a compound. A new kind of element that reads a field must be covered
// here, or camposUsados will not list it.
void camposDeBanda(QStringList &campos, const std::optional<Banda> &b)
{
    if (!b)
        return;
    agregaCampo(campos, b->condicion.campo);
    for (const Elemento &el : b->elementos) {
        agregaCampo(campos, el.condicion.campo);
        // In these two types `texto` names a field; in the others it is a literal, a parameter or
        // a format and must stay out of the list. A count without a field adds nothing, as
        // agregaCampo skips empty names.
        if (el.tipo == TipoElemento::Campo || el.tipo == TipoElemento::Total)
            agregaCampo(campos, el.texto);
        agregaCampo(campos, el.campo);
        for (const Parte &p : el.partes) {
            agregaCampo(campos, p.condicion.campo);
            if (p.tipo == TipoElemento::Campo)
                agregaCampo(campos, p.texto);
        }
    }
}

} // namespace

// The full page as it is read, with width and height already exchanged in landscape. The margins
// given are zero and do not matter, since fullRect ignores them.
QSizeF ReportLayout::tamanoMm() const
{
    return QPageLayout(tamano, orientacion, QMarginsF()).fullRect(QPageLayout::Millimeter).size();
}

// Gives each field once, the group fields first and then those of the bands, so a name written in
// several ways appears with the spelling of its <grupo> if it has one.
QStringList ReportLayout::camposUsados() const
{
    QStringList campos;
    for (const Grupo &g : grupos)
        agregaCampo(campos, g.campo);
    camposDeBanda(campos, bandaTitulo);
    camposDeBanda(campos, encabezadoPagina);
    for (const Grupo &g : grupos) {
        camposDeBanda(campos, g.encabezado);
        camposDeBanda(campos, g.pie);
    }
    camposDeBanda(campos, detalle);
    camposDeBanda(campos, piePagina);
    camposDeBanda(campos, resumen);
    return campos;
}

// Ignores letter case and gives null for an undeclared name. The pointer leads into `parametros`,
// so it must not be kept across a change to that list.
const Parametro *ReportLayout::parametro(const QString &nombre) const
{
    for (const Parametro &p : parametros)
        if (p.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// `error` may be null when the reason is not wanted, and it is left untouched on success, so the
// returned optional is what tells the outcome.
std::optional<ReportLayout> ReportLayout::lee(const QString &ruta, QString *error)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("no se pudo leer el archivo (%1)").arg(archivo.errorString());
        return std::nullopt;
    }
    return analiza(archivo.readAll(), ruta, error);
}

// Works on XML already in memory. `ruta` is not opened: it only gives the layout its names and
// serves as the base for relative image paths.
std::optional<ReportLayout> ReportLayout::analiza(const QByteArray &xml, const QString &ruta, QString *error)
{
    QDomDocument doc;
    QString mensaje;
    int linea = 0;
    int columna = 0;
    // Catches text that is not well-formed XML; a well-formed file with wrong contents gets past
    // this and is refused by Lector.
    if (!doc.setContent(xml, &mensaje, &linea, &columna)) {
        if (error)
            *error = QStringLiteral("línea %1: el XML no es válido (%2)").arg(linea).arg(mensaje);
        return std::nullopt;
    }
    ReportLayout f;
    f.archivo = ruta;
    f.nombre = QFileInfo(ruta).fileName();
    try {
        // The exception never leaves this function: callers see an empty optional, and the partly
        // filled layout is dropped.
        Lector(ruta, f).lee(doc.documentElement());
    } catch (const ErrorFormato &e) {
        if (error)
            *error = e.texto;
        return std::nullopt;
    }
    return f;
}

// Names a type with its article, ready to be placed inside a Spanish sentence. The switch has no
// default, so that a compiler can warn when a new type is left without its text.
QString nombreTipo(TipoParametro tipo)
{
    switch (tipo) {
    case TipoParametro::Texto:
        return QStringLiteral("un texto");
    case TipoParametro::Numero:
        return QStringLiteral("un número");
    case TipoParametro::Entero:
        return QStringLiteral("un número entero");
    case TipoParametro::Fecha:
        return QStringLiteral("una fecha");
    case TipoParametro::Booleano:
        return QStringLiteral("sí o no");
    case TipoParametro::Imagen:
        return QStringLiteral("una imagen");
    }
    // Reached only by a number that matches none of the cases above; the text is then empty.
    return {};
}

} // namespace reportes
