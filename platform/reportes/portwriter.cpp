/*
 * Collects a receipt line by line and sends it in one go when closed, either as bytes to a port's
 * device or as drawn text to a printer or PDF file. An opening method picks the output,
 * escribeLinea adds to the buffer of that output, and cierra does the sending. A non-empty
 * F_Dispositivo marks the port and F_EnImpresora the printer. Opening and closing report failure
 * by returning false with the text in F_Error, while escribeLinea throws PortError.
 */
#include "platform/reportes/portwriter.h"

#include "common/codec1252.h"
#include "common/inifile.h"
#include "platform/impresoras.h"
#include "platform/puertos.h"
#include "platform/rutas.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

// The base class holds the message as UTF-8 for what(), and F_Mensaje keeps the original QString.
PortError::PortError(const QString &mensaje) : std::runtime_error(mensaje.toStdString()), F_Mensaje(mensaje) {}

// A receipt that was not closed (a line failed half way) is dropped, never printed in part.
PortWriter::~PortWriter() = default;

// Spaces and case are ignored but the colon is required: " lpt1: " matches and "LPT1" does not.
bool PortWriter::esPuertoDirecto(const QString &puerto)
{
    const QString p = puerto.trimmed().toUpper();
    return p == u"LPT1:" || p == u"LPT2:" || p == u"LPT3:";
}

QString PortWriter::rutaDispositivo(const QString &puerto, const QString &rutaIni)
{
    const QString ruta = Puertos::rutaDispositivo(puerto, rutaIni).trimmed();
    return ruta.isEmpty() ? QString() : rutas::aLocal(ruta);
}

// Returns false so that callers can record the error and leave in one statement.
bool PortWriter::falla(const QString &mensaje)
{
    F_Error = mensaje;
    qWarning().noquote() << QString(mensaje).replace(u'\r', u' ');
    return false;
}

bool PortWriter::abrePuerto(const QString &puerto, const QString &rutaIni)
{
    // An output still open is closed first, which sends its lines, so two receipts do not mix.
    if (abierto())
        cierra();
    F_Error.clear();
    const QString ruta = rutaDispositivo(puerto, rutaIni);
    if (ruta.isEmpty())
        return falla(QStringLiteral("El puerto %1 no está definido en la sección %2 de %3.")
                         .arg(puerto, Puertos::kSeccion, rutaIni));
    // Only existence is checked here; the port is written to in cierra, which can still fail.
    if (!QFileInfo::exists(ruta))
        return falla(QStringLiteral("No se pudo abrir el puerto %1: no existe %2.").arg(puerto, ruta));
    F_Puerto = puerto;
    F_Dispositivo = ruta;
    F_Bytes.clear();
    return true;
}

bool PortWriter::abreImpresora(const QString &impresora)
{
    if (abierto())
        cierra();
    F_Error.clear();
    // With a PDF folder set, no printer has to exist, so the name is kept without looking it up
    // and may be empty.
    if (!Impresoras::carpetaPdf().isEmpty()) {
        F_EnImpresora = true;
        F_Impresora = impresora;
        F_Lineas.clear();
        return true;
    }
    const QPrinterInfo info =
        impresora.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(impresora);
    if (info.isNull())
        return falla(QStringLiteral("No se encontró la impresora: %1").arg(impresora));
    F_EnImpresora = true;
    // Stores the real name even when the default printer was asked for, because cierra looks the
    // printer up by name.
    F_Impresora = info.printerName();
    F_Lineas.clear();
    return true;
}

void PortWriter::escribeLinea(const QString &linea)
{
    if (!abierto())
        throw PortError(QStringLiteral("La salida de impresión no está abierta."));
    QString error;
    // Encoded for both outputs, so a printer refuses the same characters as a port. The throw
    // comes before anything is added, which leaves the buffer as it was.
    const std::optional<QByteArray> bytes = codec1252::intentaCodificar(linea, &error);
    if (!bytes)
        throw PortError(error);
    if (F_EnImpresora) {
        F_Lineas.append(linea);
        return;
    }
    F_Bytes += *bytes + "\r\n";
}

bool PortWriter::cierra()
{
    if (!F_Dispositivo.isEmpty()) {
        // The state is emptied before writing, so the writer ends closed even if the port fails,
        // and a second call sends nothing.
        const QString ruta = std::exchange(F_Dispositivo, {});
        const QByteArray bytes = std::exchange(F_Bytes, {});
        switch (Puertos::escribe(ruta, bytes)) {
        case Puertos::Escritura::Completa:
            return true;
        case Puertos::Escritura::NoAbierto:
            return falla(QStringLiteral("No se pudo abrir el puerto %1 (%2).").arg(F_Puerto, ruta));
        case Puertos::Escritura::Incompleta:
            return falla(QStringLiteral("El puerto %1 (%2) no recibió todo el recibo.").arg(F_Puerto, ruta));
        }
    }
    if (!F_EnImpresora)
        return true;
    F_EnImpresora = false;
    const QStringList lineas = std::exchange(F_Lineas, {});
    if (!Impresoras::carpetaPdf().isEmpty()) {
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(Impresoras::archivoPdf(F_Impresora.isEmpty() ? QStringLiteral("Recibo") : F_Impresora));
        if (!imprimeLineas(pdf, lineas))
            return falla(QStringLiteral("No fue posible escribir el archivo: %1").arg(pdf.outputFileName()));
        return true;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(F_Impresora);
    QPrinter printer(info, QPrinter::HighResolution);
    if (!imprimeLineas(printer, lineas))
        return falla(QStringLiteral("No fue posible imprimir en la impresora: %1").arg(F_Impresora));
    return true;
}

bool PortWriter::imprimeLineas(QPrinter &printer, const QStringList &lineas)
{
    // Coordinates start at the corner of the paper, so the 10 mm margins are measured from its
    // edge.
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    QFont fuente(QStringLiteral("DejaVu Sans Mono"));
    fuente.setStyleHint(QFont::Monospace);
    fuente.setPointSizeF(10);
    p.setFont(fuente);
    // Dots per millimetre: at 600 dpi about 23.6, which makes the margin 236 dots.
    const double s = printer.logicalDpiY() / 25.4;
    const double margen = 10 * s;
    const QRectF pagina = printer.pageLayout().fullRectPixels(printer.resolution());
    const double alto = QFontMetricsF(fuente, &printer).lineSpacing();
    const double ascenso = QFontMetricsF(fuente, &printer).ascent();
    double y = margen;
    for (const QString &linea : lineas) {
        // The second condition lets each page take at least one line, however short the page is.
        if (y + alto > pagina.height() - margen && y > margen) {
            printer.newPage();
            y = margen;
        }
        // drawText takes the baseline, so the ascent is added to the top of the line.
        p.drawText(QPointF(margen, y + ascenso), linea);
        y += alto;
    }
    return p.end() && printer.printerState() != QPrinter::Error;
}
