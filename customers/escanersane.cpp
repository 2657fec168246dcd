/*
 * Scans one page through SANE and saves it as a BMP file. EligeFuente lets the user pick a device
 * and remembers its name in m_fuente; Adquiere needs that name, reads the raw page into memory and
 * has captura::DePagina turn it into an image. Both start SANE on demand through inicia, and the
 * destructor shuts it down.
 */
#include "customers/escanersane.h"

#include "common/dialogservice.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QStringList>
#include <cstring>
#include <sane/sane.h>
#include <vector>

namespace captura {

// Returns a null image for unsupported depths or impossible sizes. A line may be longer than its
// pixels need but not shorter: 100 colour pixels at 8 bits take 2400 bits, so bytesPorLinea must
// be at least 300.
QImage DePagina(bool color, int profundidad, int pixelesPorLinea, int bytesPorLinea, const QByteArray &datos)
{
    const int muestras = color ? 3 : 1;
    if (pixelesPorLinea <= 0 || bytesPorLinea <= 0 || (profundidad != 1 && profundidad != 8 && profundidad != 16) ||
        (color && profundidad == 1) ||
        qsizetype(bytesPorLinea) * 8 < qsizetype(pixelesPorLinea) * muestras * profundidad)
        return {};
    // The height comes from the data received, and the division drops an incomplete last line:
    // 1000 bytes at 300 per line give 3 lines.
    const int lineas = int(datos.size() / bytesPorLinea);
    if (lineas == 0)
        return {};
    QImage img(pixelesPorLinea, lineas, QImage::Format_RGB32);
    const auto *d = reinterpret_cast<const unsigned char *>(datos.constData());
    for (int y = 0; y < lineas; ++y) {
        const unsigned char *p = d + qsizetype(y) * bytesPorLinea;
        auto *linea = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < pixelesPorLinea; ++x) {
            // Eight pixels share a byte: pixel 10 is in byte 1 under the mask 0x80 >> 2, that is
            // 0x20.
            if (profundidad == 1) {
                // SANE's line art marks black with a set bit, the most significant first.
                const bool negro = p[x / 8] & (0x80 >> (x % 8));
                linea[x] = negro ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                continue;
            }
            // Sixteen-bit samples come in the machine's byte order; their high byte is enough.
            auto muestra = [&](int i) -> int {
                if (profundidad == 8)
                    return p[x * muestras + i];
                quint16 v;
                // Copied instead of read through a cast pointer, because the sample may not be
                // aligned for a quint16.
                std::memcpy(&v, p + (x * muestras + i) * 2, 2);
                return v >> 8;
            };
            linea[x] = color ? qRgb(muestra(0), muestra(1), muestra(2)) : qRgb(muestra(0), muestra(0), muestra(0));
        }
    }
    return img;
}

} // namespace captura

namespace {

// The wait cursor while a device answers: SANE's calls block.
struct Espera
{
    Espera() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Espera() { QGuiApplication::restoreOverrideCursor(); }
};

QString texto(SANE_String_Const s)
{
    return s ? QString::fromUtf8(s).trimmed() : QString();
}

} // namespace

EscanerSane::~EscanerSane()
{
    if (m_iniciado)
        sane_exit();
}

// A failed start is not remembered, so the next call tries again; after a success sane_init is not
// repeated.
bool EscanerSane::inicia()
{
    if (!m_iniciado) {
        SANE_Int version = 0;
        const SANE_Status st = sane_init(&version, nullptr);
        m_iniciado = st == SANE_STATUS_GOOD;
        if (!m_iniciado)
            qWarning().noquote() << "SANE no inicia:" << sane_strstatus(st);
    }
    return m_iniciado;
}

int EscanerSane::EligeFuente()
{
    // Forgotten first, so that after a cancel or a failure Adquiere returns -1 instead of using
    // the earlier device.
    m_fuente.clear();
    if (!inicia())
        return 0;
    const SANE_Device **lista = nullptr;
    {
        // The inner block ends the wait cursor before the selection dialog appears.
        Espera espera;
        if (sane_get_devices(&lista, SANE_FALSE) != SANE_STATUS_GOOD || !lista)
            return 0;
    }
    std::vector<QByteArray> nombres;
    QStringList botones;
    // SANE ends the device list with a null pointer.
    for (int i = 0; lista[i]; ++i) {
        const SANE_Device *d = lista[i];
        nombres.emplace_back(d->name);
        botones << QStringLiteral("%1 %2 (%3)").arg(texto(d->vendor), texto(d->model), texto(d->name)).trimmed();
    }
    if (nombres.empty())
        return 0;
    botones << QStringLiteral("&Cancelar");
    const int eleccion = DialogService::actual().pregunta(QStringLiteral("Seleccione la fuente:"), botones);
    // Cancel comes after the devices, so its index equals their count: with two devices the valid
    // answers are 0 and 1.
    if (eleccion < 0 || eleccion >= int(nombres.size()))
        return 0;
    m_fuente = nombres[size_t(eleccion)];
    return 1;
}

int EscanerSane::Adquiere(const QString &archivo)
{
    if (m_fuente.isEmpty() || !inicia())
        return -1;
    Espera espera;
    SANE_Handle h = nullptr;
    SANE_Status st = sane_open(m_fuente.constData(), &h);
    if (st != SANE_STATUS_GOOD) {
        qWarning().noquote() << "El escáner" << m_fuente << "no abre:" << sane_strstatus(st);
        return -1;
    }
    QByteArray datos;
    SANE_Parameters par{};
    st = sane_start(h);
    // Asked after sane_start, when SANE's parameters are those of the actual scan and no longer an
    // estimate.
    if (st == SANE_STATUS_GOOD)
        st = sane_get_parameters(h, &par);
    if (st == SANE_STATUS_GOOD && par.format != SANE_FRAME_GRAY && par.format != SANE_FRAME_RGB) {
        qWarning() << "El escáner entrega la página en varias pasadas; no se admite";
        st = SANE_STATUS_UNSUPPORTED;
    }
    std::vector<SANE_Byte> bufer(64 * 1024);
    while (st == SANE_STATUS_GOOD) {
        SANE_Int leidos = 0;
        st = sane_read(h, bufer.data(), SANE_Int(bufer.size()), &leidos);
        if (st == SANE_STATUS_GOOD)
            datos.append(reinterpret_cast<const char *>(bufer.data()), leidos);
    }
    // Reached after errors as well as after a full page, so an opened handle is closed in either
    // case.
    sane_cancel(h);
    sane_close(h);
    // The read loop runs until the status stops being good; end of file is the one ending that
    // means a whole page. A cancelled scan also returns -1, but without a warning.
    if (st != SANE_STATUS_EOF) {
        if (st != SANE_STATUS_CANCELLED)
            qWarning().noquote() << "El escáner" << m_fuente << "falló:" << sane_strstatus(st);
        return -1;
    }
    const QImage img =
        captura::DePagina(par.format == SANE_FRAME_RGB, par.depth, par.pixels_per_line, par.bytes_per_line, datos);
    if (img.isNull() || !img.save(archivo, "BMP")) {
        qWarning().noquote() << "No se pudo guardar la página escaneada en" << archivo;
        return -1;
    }
    return 0;
}
