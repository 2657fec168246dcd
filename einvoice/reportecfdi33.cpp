/*
 * Draws the printed invoice as a Letter-size PDF and saves it to disk. The concepts, logo and QR
 * image come from the report object's own fields and other values are looked up by name, so they
 * must be loaded before ExportaPDF is called. ExportaPDF ensures that a Qt GUI application exists,
 * has Pintor draw into a memory buffer, appends the author to the finished bytes and then saves
 * them. Pintor works downwards with one shared vertical position; blocks that need a frame or may
 * not fit on the page are measured first and painted second.
 */
#include "einvoice/reportecfdi33.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

#include <qrencode.h>

#include <clocale>
#include <string>

namespace {

// Painting text needs a Qt GUI application. The CFDI generator has one; a host without
// any gets one for the time of the painting, on the offscreen platform: the library only
// writes a PDF and never shows a window, and a display that cannot be reached would make
// Qt abort the host. Qt sets the C locale from the environment when it starts; the host's
// locale is put back afterwards.
class AplicacionGrafica
{
public:
    AplicacionGrafica()
    {
        // An application the host already has is used as it is, and F_App stays null so that the
        // destructor leaves it alone.
        if (QCoreApplication::instance())
            return;
        // The name is copied into a string because a later setlocale call may overwrite the text
        // the returned pointer refers to.
        const std::string locale = std::setlocale(LC_ALL, nullptr) ? std::setlocale(LC_ALL, nullptr) : "C";
        // Qt takes the options it reads out of the list, so every application gets a fresh one.
        F_Argc = 3;
        // QGuiApplication keeps using argc and argv for its whole life, so both are members and
        // not locals of the constructor.
        F_Argv[0] = F_Nombre;
        F_Argv[1] = F_Opcion;
        F_Argv[2] = F_Plataforma;
        F_Argv[3] = nullptr;
        F_App = new QGuiApplication(F_Argc, F_Argv);
        std::setlocale(LC_ALL, locale.c_str());
    }
    ~AplicacionGrafica()
    {
        if (!F_App)
            return;
        const std::string locale = std::setlocale(LC_ALL, nullptr) ? std::setlocale(LC_ALL, nullptr) : "C";
        delete F_App;
        std::setlocale(LC_ALL, locale.c_str());
    }
    // A copy would delete the same application twice.
    AplicacionGrafica(const AplicacionGrafica &) = delete;
    AplicacionGrafica &operator=(const AplicacionGrafica &) = delete;

    // A host may run a plain QCoreApplication, which cannot draw text. The cast then gives null,
    // and ExportaPDF stops with a message before drawing anything.
    static bool Lista() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

private:
    char F_Nombre[8] = "Quelvar";
    char F_Opcion[10] = "-platform";
    char F_Plataforma[10] = "offscreen";
    char *F_Argv[4] = {};
    int F_Argc = 0;
    QGuiApplication *F_App = nullptr;
};

// Title and author are free text placed inside XML, where a raw ampersand or angle bracket would
// break the metadata.
QString EscapaXml(const QString &texto)
{
    return texto.toHtmlEscaped();
}

// Metadata of the document with the author, which the writer's own metadata lacks.
QByteArray MetadatosXmp(const QString &sTitulo, const QString &sAutor)
{
    // The two-argument arg fills both places in one pass, so a title that happens to contain %2
    // keeps it literally instead of receiving the author.
    const QString xmp =
        QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
                       "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>"
                       "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>"
                       "<xmp:CreatorTool>%2</xmp:CreatorTool>"
                       "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>")
            .arg(EscapaXml(sTitulo), EscapaXml(sAutor));
    return xmp.toUtf8();
}

// A PDF text string: UTF-16 with its byte-order mark, in hexadecimal.
QByteArray TextoPdf(const QString &sTexto)
{
    QByteArray utf16("\xFE\xFF", 2);
    // Each UTF-16 unit goes out high byte first, so "ñ" (U+00F1) gives <FEFF00F1>. Hexadecimal
    // also avoids escaping parentheses and backslashes.
    for (const QChar c : sTexto) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xFF);
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

// The document information with the author, which the writer cannot set, as an update
// appended to the writer's PDF: a new information dictionary and a trailer naming it over
// the previous cross-reference table. Empty when the PDF's trailer is not where it should be.
QByteArray InformacionConAutor(const QByteArray &pdf, const QString &sTitulo, const QString &sAutor)
{
    // Anchored to the end of the file, so the offset captured is that of the last cross-reference
    // table, which the new trailer must name in /Prev.
    static const QRegularExpression fin(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    static const QRegularExpression tamano(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression raiz(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    if (trailer < 0)
        return {};
    const QString cola = QString::fromLatin1(pdf.mid(trailer));
    const auto xref = fin.match(cola);
    const auto size = tamano.match(cola);
    const auto root = raiz.match(cola);
    if (!xref.hasMatch() || !size.hasMatch() || !root.hasMatch())
        return {};
    // /Size is one more than the highest object number, so it is itself the first free one: with
    // /Size 20 the new dictionary becomes object 20 and the new trailer says /Size 21.
    const int objeto = size.captured(1).toInt();
    QByteArray salida = "\n";
    // Offsets count from the start of the whole file, so the size of the original PDF is added.
    // After a PDF of 1000 bytes the line feed sits at 1000 and the object starts at 1001, written
    // in the table as 0000001001.
    const qsizetype inicio = pdf.size() + salida.size();
    salida += QByteArray::number(objeto) + " 0 obj\n<< /Title " + TextoPdf(sTitulo) + " /Author " + TextoPdf(sAutor) +
              " /Creator " + TextoPdf(sAutor) + " /Producer " + TextoPdf(QStringLiteral("Quelvar")) + " >>\nendobj\n";
    const qsizetype tabla = pdf.size() + salida.size();
    // Cross-reference entries are exactly 20 bytes long, so the zero padding and the space before
    // the line feed have to stay. /Root is repeated because a reader starts from the newest
    // trailer; /Prev leads it on to the unchanged objects.
    salida += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(objeto) + " 1\n" +
              QByteArray::number(inicio).rightJustified(10, '0') + " 00000 n \ntrailer\n<< /Size " +
              QByteArray::number(objeto + 1) + " /Root " + root.captured(1).toLatin1() + " /Info " +
              QByteArray::number(objeto) + " 0 R /Prev " + xref.captured(1).toLatin1() + " >>\nstartxref\n" +
              QByteArray::number(tabla) + "\n%%EOF\n";
    return salida;
}

// Lines of a value without the empty ones at its ends.
QString SinLineasVacias(QString texto)
{
    // Line ends are unified first, otherwise a leading \r would stop the trimming.
    // "\r\nA\r\n\r\nB\r\n" becomes "A\n\nB": blank lines inside the text stay.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (texto.startsWith(QLatin1Char('\n')))
        texto.remove(0, 1);
    while (texto.endsWith(QLatin1Char('\n')))
        texto.chop(1);
    return texto;
}

} // namespace

// ---------------------------------------------------------------------------------------

class ReporteCFDI::Pintor
{
public:
    // Only references are kept, so the report, writer and painter must outlive this object. The
    // painter must already be active and the writer's resolution final, because the pen is set
    // here with a width converted by mm.
    Pintor(const ReporteCFDI &r, QPdfWriter &w, QPainter &p) : R(r), W(w), P(p)
    {
        F_Normal = QFont(QStringLiteral("DejaVu Sans"));
        F_Normal.setPointSizeF(7.5);
        F_Negrita = F_Normal;
        F_Negrita.setBold(true);
        F_Chico = F_Normal;
        F_Chico.setPointSizeF(5.5);
        F_Titulo = F_Negrita;
        F_Titulo.setPointSizeF(11);
        F_Nombre = F_Negrita;
        F_Nombre.setPointSizeF(9.5);
        P.setPen(QPen(Qt::black, mm(0.25)));
    }

    // The order fixes the layout: each section starts at the y left by the one before and moves it
    // past its own height.
    void Pinta()
    {
        y = mm(kMargen);
        Encabezado();
        Receptor();
        Conceptos();
        Resumen();
        Pie();
    }

private:
    // Letter size in millimetres, which must match the page size set in ExportaPDF. The writer's
    // own margins are zero, so the margin exists only here: the usable width is 191.9 mm and the
    // lower limit 267.4 mm.
    static constexpr double kMargen = 12;
    static constexpr double kAnchoPagina = 215.9;
    static constexpr double kAltoPagina = 279.4;

    // Millimetres to device units: at 300 dots per inch, 25.4 mm are 300 units and the 12 mm
    // margin is about 141.7.
    double mm(double v) const { return v * W.resolution() / 25.4; }
    double Izq() const { return mm(kMargen); }
    double Ancho() const { return mm(kAnchoPagina - 2 * kMargen); }
    double Fondo() const { return mm(kAltoPagina - kMargen); }
    QString V(const char *nombre) const { return SinLineasVacias(R.Variable(QString::fromLatin1(nombre))); }

    // Height a text takes in a width; paints it when asked.
    double Texto(double x, double yy, double ancho, const QString &texto, const QFont &fuente,
                 int alineacion = Qt::AlignLeft, bool pinta = true, bool cualquierParte = false)
    {
        if (texto.isEmpty())
            return 0;
        P.setFont(fuente);
        int banderas = alineacion | Qt::AlignTop | (cualquierParte ? Qt::TextWrapAnywhere : Qt::TextWordWrap);
        // The 500 mm are only room to measure in, more than a page is tall; the box that comes
        // back has the height of the text itself.
        QRectF caja = P.boundingRect(QRectF(x, yy, ancho, mm(500)), banderas, texto);
        // A word wider than its room (a long folio, a seal) breaks anywhere instead of
        // running over its neighbour.
        if (caja.width() > ancho + 0.5) {
            banderas = (banderas & ~Qt::TextWordWrap) | Qt::TextWrapAnywhere;
            caja = P.boundingRect(QRectF(x, yy, ancho, mm(500)), banderas, texto);
        }
        if (pinta)
            P.drawText(QRectF(x, yy, ancho, caja.height()), banderas, texto);
        return caja.height();
    }

    // Label in bold and value after it on the same line.
    // `ancFijo` above 0 fixes the label's width, so that values line up.
    double Dato(double x, double yy, double ancho, const QString &etiqueta, const QString &valor, bool pinta = true,
                double ancFijo = 0)
    {
        // Without a fixed width the label gets its own width plus 1 mm, but at most 60% of the
        // room, so a long label wraps and the value keeps at least 40%.
        const double ancEtiqueta =
            ancFijo > 0 ? ancFijo : qMin(QFontMetricsF(F_Negrita, &W).horizontalAdvance(etiqueta) + mm(1), ancho * 0.6);
        const double altoEtiqueta = Texto(x, yy, ancEtiqueta, etiqueta, F_Negrita, Qt::AlignLeft, pinta);
        const double altoValor = Texto(x + ancEtiqueta, yy, ancho - ancEtiqueta, valor, F_Normal, Qt::AlignLeft, pinta);
        return qMax(qMax(altoEtiqueta, altoValor), QFontMetricsF(F_Normal, &W).height());
    }

    // Has to run before the text of the box is painted, since the fill would cover it. With
    // F_bImprimible on, only the outline is drawn.
    void Relleno(const QRectF &caja)
    {
        if (!R.F_bImprimible)
            P.fillRect(caja, QColor(232, 236, 242));
        P.drawRect(caja);
    }

    // Heights measured before this call stay valid after it, because they depend on the width and
    // not on y.
    void NuevaPagina()
    {
        W.newPage();
        y = mm(kMargen);
    }

    void Encabezado()
    {
        const double x0 = Izq();
        double alto = 0;
        double xEmisor = x0;
        if (R.LogoVisible()) {
            const QSizeF caja(mm(38), mm(24));
            // Fits the logo into 38 by 24 mm without distortion, enlarging small images too: 400
            // by 100 pixels come out as 38 by 9.5 mm.
            QSizeF tam = QSizeF(R.F_Logo.size()).scaled(caja, Qt::KeepAspectRatio);
            P.drawImage(QRectF(QPointF(x0, y), tam), R.F_Logo);
            alto = tam.height();
            xEmisor = x0 + mm(42);
        }
        const double ancTitulo = mm(64);
        const double xTitulo = x0 + Ancho() - ancTitulo;
        // The issuer gets what the title box and a 4 mm gap leave: 123.9 mm without a logo, 81.9
        // mm with one.
        const double ancEmisor = xTitulo - xEmisor - mm(4);
        double ye = y;
        ye += Texto(xEmisor, ye, ancEmisor, V("Emisor"), F_Nombre);
        ye += Texto(xEmisor, ye, ancEmisor, V("DomEmisor"), F_Normal);
        ye += Dato(xEmisor, ye, ancEmisor, QStringLiteral("RFC: "), V("RFCEmisor"));
        ye += Dato(xEmisor, ye, ancEmisor, QStringLiteral("Régimen fiscal: "), V("RegFiscalEmisor"));
        alto = qMax(alto, ye - y);

        // The title box.
        const double pad = mm(1.5);
        const double anc = ancTitulo - 2 * pad;
        // One lambda serves both passes, so measuring and painting cannot drift apart: the first
        // gives Relleno its height, the second writes over the fill.
        auto bloque = [&](bool pinta) {
            double yt = y + pad;
            yt +=
                Texto(xTitulo + pad, yt, anc, QStringLiteral("Factura Electrónica"), F_Titulo, Qt::AlignHCenter, pinta);
            yt += Texto(xTitulo + pad, yt, anc, QStringLiteral("(CFDI v3.3)"), F_Negrita, Qt::AlignHCenter, pinta);
            yt += mm(1);
            const std::pair<QString, QString> datos[] = {
                {QStringLiteral("Folio interno: "), V("SerieFolioEmisor")},
                {QStringLiteral("Fecha de emisión: "), V("FechaEmision")},
                {QStringLiteral("Fecha de certificación: "), V("FechaCertificacion")},
            };
            for (const auto &[etiqueta, valor] : datos)
                yt += Dato(xTitulo + pad, yt, anc, etiqueta, valor, pinta, anc * 0.42);
            return yt + pad - y;
        };
        const double altoTitulo = bloque(false);
        Relleno(QRectF(xTitulo, y, ancTitulo, altoTitulo));
        bloque(true);
        y += qMax(alto, altoTitulo) + mm(4);
    }

    // Two columns in one frame: the left ends before 48% of the width and the right starts at 50%.
    // They advance separately, and the taller one sets the frame's height.
    void Receptor()
    {
        const double x0 = Izq(), pad = mm(1.5);
        const double ancIzq = Ancho() * 0.48 - pad, xDer = x0 + Ancho() * 0.5, ancDer = Ancho() * 0.5 - pad;
        auto bloque = [&](bool pinta) {
            double yi = y + pad;
            yi += Texto(x0 + pad, yi, ancIzq, QStringLiteral("Receptor"), F_Negrita, Qt::AlignLeft, pinta);
            yi += Texto(x0 + pad, yi, ancIzq, V("Receptor"), F_Nombre, Qt::AlignLeft, pinta);
            yi += Dato(x0 + pad, yi, ancIzq, QStringLiteral("RFC: "), V("RFCReceptor"), pinta);
            yi += Texto(x0 + pad, yi, ancIzq, V("DomReceptor"), F_Normal, Qt::AlignLeft, pinta);
            double yd = y + pad;
            const std::pair<QString, QString> datos[] = {
                {QStringLiteral("Lugar de expedición: "), V("LugarExpEmisor")},
                {QStringLiteral("Uso del CFDI: "), V("UsoCFDI")},
                {QStringLiteral("Folio fiscal: "), V("FolioFiscal")},
                {QStringLiteral("No. de serie del CSD del emisor: "), V("NumCSDEmisor")},
                {QStringLiteral("No. de serie del CSD del SAT: "), V("NumCSDSAT")},
                {QStringLiteral("Efecto del comprobante: "), V("EfectoComprobante")},
            };
            for (const auto &[etiqueta, valor] : datos)
                yd += Dato(xDer, yd, ancDer, etiqueta, valor, pinta);
            return qMax(yi, yd) + pad - y;
        };
        const double alto = bloque(false);
        P.drawRect(QRectF(x0, y, Ancho(), alto));
        bloque(true);
        y += alto + mm(4);
    }

    struct Columna
    {
        QString titulo;
        double ancho; // mm; 0: what the others leave
        int alineacion;
    };

    // The fixed widths add up to 127 mm, which leaves 64.9 mm for the description. Only one column
    // may have width 0, since Fila gives such a column the whole remainder. The order must match
    // the list of texts built in Conceptos.
    QList<Columna> Columnas() const
    {
        return {{QStringLiteral("Cantidad"), 17, Qt::AlignRight},
                {QStringLiteral("Unidad"), 20, Qt::AlignLeft},
                {QStringLiteral("Clave prod./serv."), 20, Qt::AlignLeft},
                {QStringLiteral("No. identificación"), 22, Qt::AlignLeft},
                {QStringLiteral("Descripción"), 0, Qt::AlignLeft},
                {QStringLiteral("Precio unitario"), 24, Qt::AlignRight},
                {QStringLiteral("Importe"), 24, Qt::AlignRight}};
    }

    // Paints (or measures) one row of the table; its height.
    double Fila(const QStringList &textos, const QFont &fuente, bool pinta)
    {
        const QList<Columna> columnas = Columnas();
        double fijo = 0;
        for (const Columna &c : columnas)
            fijo += c.ancho;
        const double pad = mm(1);
        double x = Izq(), alto = 0;
        for (int i = 0; i < columnas.size(); ++i) {
            const double ancho = columnas[i].ancho > 0 ? mm(columnas[i].ancho) : Ancho() - mm(fijo);
            // A list shorter than the columns gives blank cells, as value returns an empty string
            // past the end. The tallest cell sets the row's height.
            alto = qMax(
                alto, Texto(x + pad, y + pad, ancho - 2 * pad, textos.value(i), fuente, columnas[i].alineacion, pinta));
            x += ancho;
        }
        return alto + 2 * pad;
    }

    void EncabezadoTabla()
    {
        QStringList titulos;
        for (const Columna &c : Columnas())
            titulos << c.titulo;
        const double alto = Fila(titulos, F_Negrita, false);
        Relleno(QRectF(Izq(), y, Ancho(), alto));
        Fila(titulos, F_Negrita, true);
        y += alto;
    }

    void Conceptos()
    {
        EncabezadoTabla();
        for (const TFilaConcepto &c : R.F_Conceptos) {
            const QStringList textos{c.Cantidad,    c.Unidad,  c.CveProdServ, c.NoIdent,
                                     c.Descripcion, c.PrecioU, c.Importe};
            // Measured first so that a row can move whole to the next page: at y = 260 mm a 10 mm
            // row would end at 270, past the 267.4 limit. The headings are repeated there before
            // it.
            const double alto = Fila(textos, F_Normal, false);
            if (y + alto > Fondo()) {
                NuevaPagina();
                EncabezadoTabla();
            }
            Fila(textos, F_Normal, true);
            y += alto;
            P.drawLine(QPointF(Izq(), y), QPointF(Izq() + Ancho(), y));
        }
        y += mm(3);
    }

    void Resumen()
    {
        const double x0 = Izq(), ancIzq = Ancho() * 0.62, xDer = x0 + Ancho() * 0.66, ancDer = Ancho() * 0.34;
        // Captures y by reference, so after NuevaPagina the painting pass starts at the top of the
        // new page and the summary moves as one block.
        auto bloque = [&](bool pinta) {
            double yi = y;
            yi += Texto(x0, yi, ancIzq, QStringLiteral("Importe con letra:"), F_Negrita, Qt::AlignLeft, pinta);
            yi += Texto(x0, yi, ancIzq, V("TotalLetra"), F_Normal, Qt::AlignLeft, pinta) + mm(1);
            // These three are optional and get a row only when they have a value; the rows already
            // in the list below are painted even when empty.
            const QString numCuenta = V("NumCuenta"), complDiv = V("ComplDivisas"), fechaOps = V("FechaOps");
            QList<std::pair<QString, QString>> datos = {
                {QStringLiteral("Moneda: "), V("Moneda")},
                {QStringLiteral("Tipo de cambio: "), V("TipoCambio")},
                {QStringLiteral("Forma de pago: "), V("FormaPago")},
                {QStringLiteral("Método de pago: "), V("MetodoPago")},
            };
            if (!numCuenta.isEmpty())
                datos.append({QStringLiteral("Número de Cuenta de Pago: "), numCuenta});
            if (!complDiv.isEmpty())
                datos.append({QStringLiteral("Tipo de Operación del Complemento de Divisas: "), complDiv});
            if (!fechaOps.isEmpty())
                datos.append({V("FechaOpsTxT"), fechaOps});
            for (const auto &[etiqueta, valor] : datos)
                yi += Dato(x0, yi, ancIzq, etiqueta, valor, pinta);

            double yd = y;
            const double ancEtiqueta = ancDer * 0.55;
            // trimmed removes the space left over when the tax has no name or no percentage.
            const std::pair<QString, QString> totales[] = {
                {QStringLiteral("Subtotal $"), V("Subtotal")},
                {(V("NombreImpuesto") + QLatin1Char(' ') + V("ImpuestoPorcentaje")).trimmed(), V("ImpuestoTotal")},
                {QStringLiteral("Total $"), V("Total")},
            };
            for (const auto &[etiqueta, valor] : totales) {
                const double h =
                    qMax(Texto(xDer, yd, ancEtiqueta, etiqueta, F_Negrita, Qt::AlignRight, pinta),
                         Texto(xDer + ancEtiqueta, yd, ancDer - ancEtiqueta, valor, F_Normal, Qt::AlignRight, pinta));
                yd += qMax(h, QFontMetricsF(F_Normal, &W).height());
            }
            return qMax(yi, yd) - y;
        };
        const double alto = bloque(false);
        if (y + alto > Fondo())
            NuevaPagina();
        bloque(true);
        y += alto + mm(4);
    }

    void Pie()
    {
        const double lado = mm(35);
        const double xTexto = Izq() + lado + mm(4), ancho = Ancho() - lado - mm(4);
        auto bloque = [&](bool pinta) {
            double yt = y;
            const std::pair<QString, QString> sellos[] = {
                {QStringLiteral("Sello digital del CFDI:"), V("SelloCFDI")},
                {QStringLiteral("Sello digital del SAT:"), V("SelloSAT")},
                {QStringLiteral("Cadena original del complemento de certificación digital del SAT:"),
                 V("CadOrigCertSAT")},
            };
            for (const auto &[etiqueta, valor] : sellos) {
                yt += Texto(xTexto, yt, ancho, etiqueta, F_Negrita, Qt::AlignLeft, pinta);
                // Seals are long runs without spaces, so they break at any character from the
                // start instead of trying whole words first.
                yt += Texto(xTexto, yt, ancho, valor, F_Chico, Qt::AlignLeft, pinta, true) + mm(1);
            }
            // With short or empty seals the QR square still sets the least height, so the closing
            // line does not run into it.
            yt = qMax(yt, y + lado) + mm(2);
            yt += Texto(Izq(), yt, Ancho(), QStringLiteral("Este documento es una representación impresa de un CFDI"),
                        F_Negrita, Qt::AlignHCenter, pinta);
            return yt - y;
        };
        const double alto = bloque(false);
        if (y + alto > Fondo())
            NuevaPagina();
        if (!R.F_QR.isNull())
            P.drawImage(QRectF(Izq(), y, lado, lado), R.F_QR);
        bloque(true);
        y += alto;
    }

    const ReporteCFDI &R;
    QPdfWriter &W;
    QPainter &P;
    QFont F_Normal, F_Negrita, F_Chico, F_Titulo, F_Nombre;
    // Top of the next section, in device units from the top of the current page.
    double y = 0;
};

// ---------------------------------------------------------------------------------------

QImage ReporteCFDI::CodigoQR(const QByteArray &texto, int nModulo)
{
    // The null image returned here is what Pie takes as "no code": it leaves the square blank.
    if (texto.isEmpty() || nModulo < 1)
        return {};
    // Version 0 lets libqrencode choose the smallest symbol that holds the text at level M. The
    // text is read as a C string, so it ends at the first zero byte.
    QRcode *codigo = QRcode_encodeString(texto.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!codigo)
        return {};
    // Seeks stronger error correction without a bigger symbol. H is tried before Q, and a result
    // counts only if it kept the version, because the library moves to a larger one when the text
    // does not fit. If neither qualifies, the level M symbol stays.
    for (QRecLevel nivel : {QR_ECLEVEL_H, QR_ECLEVEL_Q}) {
        QRcode *mayor = QRcode_encodeString(texto.constData(), codigo->version, nivel, QR_MODE_8, 1);
        if (mayor && mayor->version == codigo->version) {
            // The replaced symbol is freed before its pointer is overwritten and a rejected one
            // right after its check, so exactly one is left for the final QRcode_free.
            QRcode_free(codigo);
            codigo = mayor;
            break;
        }
        QRcode_free(mayor);
    }
    // Readers need a light border of four modules on each side. A version 5 symbol has 37 modules,
    // so 45 with the border, or 180 pixels at 4 pixels per module.
    constexpr int kZona = 4;
    const int modulos = codigo->width + 2 * kZona;
    QImage imagen(modulos * nModulo, modulos * nModulo, QImage::Format_Grayscale8);
    imagen.fill(255);
    for (int fila = 0; fila < codigo->width; ++fila) {
        for (int col = 0; col < codigo->width; ++col) {
            // Only the lowest bit tells dark from light; the other bits describe the kind of
            // module.
            if (codigo->data[fila * codigo->width + col] & 1) {
                for (int dy = 0; dy < nModulo; ++dy) {
                    uchar *linea = imagen.scanLine((fila + kZona) * nModulo + dy);
                    std::fill_n(linea + (col + kZona) * nModulo, nModulo, uchar(0));
                }
            }
        }
    }
    QRcode_free(codigo);
    return imagen;
}

void ReporteCFDI::PonQRCode(const QString &sTexto)
{
    F_sTextoQR = sTexto;
    // Four pixels per module is only the stored size, as Pie scales the image to its 35 mm square.
    // An empty text clears an earlier code.
    F_QR = CodigoQR(sTexto.toUtf8(), 4);
}

void ReporteCFDI::CargaLogoEmp(const QString &sRutaLogo)
{
    // Cleared first so that a blank path or a missing file does not leave the previous logo in
    // place. An image that cannot be decoded also ends up null.
    F_Logo = QImage();
    if (sRutaLogo.isEmpty() || !QFileInfo(sRutaLogo).isFile())
        return;
    QImageReader lector(sRutaLogo);
    lector.setAutoTransform(true);
    F_Logo = lector.read();
}

bool ReporteCFDI::ExportaPDF(const QString &sRuta, const QString &sTitulo, const QString &sAutor, QString &sRazon) const
{
    sRazon.clear();
    // Declared first so that it is destroyed last: the writer, the painter and the fonts need the
    // application while they exist.
    AplicacionGrafica aplicacion;
    if (!AplicacionGrafica::Lista()) {
        sRazon = QStringLiteral("El programa no permite dibujar el PDF (no es una aplicación gráfica de Qt).");
        return false;
    }
    // Built in memory because the author update needs the complete bytes and their offsets, and so
    // that a failure to start drawing leaves the target file untouched.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter escritor(&pdf);
        escritor.setPageSize(QPageSize(QPageSize::Letter));
        escritor.setPageMargins(QMarginsF(0, 0, 0, 0));
        escritor.setResolution(300);
        escritor.setTitle(sTitulo);
        escritor.setCreator(sAutor);
        if (!sAutor.isEmpty())
            escritor.setDocumentXmpMetadata(MetadatosXmp(sTitulo, sAutor));
        QPainter pintor;
        if (!pintor.begin(&escritor)) {
            sRazon = QStringLiteral("No fue posible iniciar el dibujo del PDF.");
            return false;
        }
        Pintor(*this, escritor, pintor).Pinta();
        // Ending the painter completes the PDF with its cross-reference table and trailer, which
        // InformacionConAutor searches for.
        pintor.end();
    }
    QByteArray bytes = pdf.data();
    // When InformacionConAutor returns nothing, the PDF is still saved, only without the appended
    // information dictionary.
    if (!sAutor.isEmpty())
        bytes += InformacionConAutor(bytes, sTitulo, sAutor);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed or
    // short write leaves an existing PDF as it was.
    QSaveFile archivo(sRuta);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size() || !archivo.commit()) {
        sRazon = archivo.errorString();
        return false;
    }
    return true;
}
