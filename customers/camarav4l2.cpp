/*
 * Drives a V4L2 capture device from probing to painted preview and saved still. Abre tries the
 * numbered devices through conecta, which settles the format and maps the driver's buffers;
 * arrancaFlujo and paraFlujo lend those buffers to the driver and take them back. The preview
 * timer and the still both pull frames through cuadro, which passes the raw bytes to
 * captura::ConvierteCuadro. m_fd is -1 while no device is connected, and m_flujo is true only
 * between a successful start of the stream and its stop.
 */
#include "customers/camarav4l2.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

const QString kSinDriver = QStringLiteral("No Driver");
constexpr int kBufers = 4;
constexpr int kEsperaToma = 2000;

// A signal can interrupt the call before it does its work; repeating it on EINTR leaves callers
// only real results and errors.
int xioctl(int fd, unsigned long peticion, void *arg)
{
    int r;
    do
        r = ::ioctl(fd, peticion, arg);
    while (r == -1 && errno == EINTR);
    return r;
}

// The YUV sums can leave the byte range: Y 255 with U and V at 128 gives (298 * 239 + 128) >> 8 =
// 278, cut to 255.
unsigned char recorta(int v)
{
    return static_cast<unsigned char>(std::clamp(v, 0, 255));
}

// YUYV first: it needs no decoder and every UVC camera offers it; MJPEG for the others.
unsigned eligeFormato(int fd)
{
    bool mjpeg = false;
    v4l2_fmtdesc d{};
    d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The driver fails past its last format, which ends the loop. YUYV wins wherever it stands in
    // the list, MJPEG is only remembered, and 0 makes conecta drop the device.
    for (d.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &d) == 0; ++d.index) {
        if (d.pixelformat == V4L2_PIX_FMT_YUYV)
            return V4L2_PIX_FMT_YUYV;
        mjpeg = mjpeg || d.pixelformat == V4L2_PIX_FMT_MJPEG;
    }
    return mjpeg ? V4L2_PIX_FMT_MJPEG : 0;
}

} // namespace

namespace captura {

// Checks nothing itself: each row must hold whole pairs of pixels, as ConvierteCuadro makes sure.
QImage DeYuyv(const unsigned char *datos, int ancho, int alto, int bytesPorLinea)
{
    QImage img(ancho, alto, QImage::Format_RGB32);
    for (int y = 0; y < alto; ++y) {
        const unsigned char *p = datos + static_cast<size_t>(y) * bytesPorLinea;
        auto *linea = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < ancho; ++x) {
            // Each pair of pixels shares its U and V: Y0 U Y1 V.
            const unsigned char *par = p + (x / 2) * 4;
            // Pixels 4 and 5 share the group at byte 8 and take Y from bytes 8 and 10. The factors
            // are scaled by 256, with 128 added to round: Y 235 with U and V at 128 gives (298 *
            // 219 + 128) >> 8 = 255, and Y 16 gives 0.
            const int c = par[x % 2 ? 2 : 0] - 16, d = par[1] - 128, e = par[3] - 128;
            linea[x] = qRgb(recorta((298 * c + 409 * e + 128) >> 8), recorta((298 * c - 100 * d - 208 * e + 128) >> 8),
                            recorta((298 * c + 516 * d + 128) >> 8));
        }
    }
    return img;
}

QImage ConvierteCuadro(unsigned formato, const unsigned char *datos, size_t largo, int ancho, int alto,
                       int bytesPorLinea)
{
    if (!datos || ancho <= 0 || alto <= 0)
        return {};
    if (formato == V4L2_PIX_FMT_YUYV) {
        // An odd width still needs a whole last pair: 641 pixels take 321 * 4 = 1284 bytes a row.
        // DeYuyv would read past the end of a shorter frame.
        if (bytesPorLinea < (ancho + 1) / 2 * 4 || largo < static_cast<size_t>(bytesPorLinea) * alto)
            return {};
        return DeYuyv(datos, ancho, alto, bytesPorLinea);
    }
    if (formato == V4L2_PIX_FMT_MJPEG) {
        // Cameras that leave out the Huffman tables are decoded with the standard ones by libjpeg.
        const QByteArray jpeg = QByteArray::fromRawData(reinterpret_cast<const char *>(datos), qsizetype(largo));
        // fromRawData copies nothing, so the buffer must stay untouched until the decoding ends.
        // Data that cannot be decoded gives a null image.
        return QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
    }
    return {};
}

} // namespace captura

CamaraV4l2::CamaraV4l2(QString prefijo) : m_prefijo(std::move(prefijo))
{
    // 25 ticks a second, more than the 15 frames asked of the camera; a tick without a new frame
    // leaves the last picture in place.
    m_vista.setInterval(40);
    QObject::connect(&m_vista, &QTimer::timeout, &m_vista, [this] { pintaVista(); });
}

CamaraV4l2::~CamaraV4l2()
{
    // The video label is the panel's child and goes with it.
    desconecta();
}

bool CamaraV4l2::Abre(QWidget *panel, QLabel *estado)
{
    if (!panel)
        return false;
    Cierra();
    m_panel = panel;
    m_video = new QLabel(panel);
    m_video->setObjectName(QStringLiteral("lbVideo"));
    m_video->setAlignment(Qt::AlignCenter);
    m_video->setMinimumSize(1, 1);
    if (!panel->layout()) {
        auto *l = new QVBoxLayout(panel);
        l->setContentsMargins(0, 0, 0, 0);
    }
    panel->layout()->addWidget(m_video);
    m_video->show();
    m_driver = kSinDriver;
    // conecta leaves m_fd at -1 when it fails, so the loop moves to the next number and stops at
    // the first device that connects.
    for (int i = 0; i <= 9 && m_fd < 0; ++i)
        conecta(m_prefijo + QString::number(i));
    if (estado)
        estado->setText(m_driver);
    return true;
}

bool CamaraV4l2::conecta(const QString &dispositivo)
{
    const QByteArray ruta = QFile::encodeName(dispositivo);
    // With O_NONBLOCK, VIDIOC_DQBUF fails with EAGAIN when no frame waits; descarta and cuadro
    // rely on that to end their loops.
    m_fd = ::open(ruta.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    v4l2_capability cap{};
    const bool capta = xioctl(m_fd, VIDIOC_QUERYCAP, &cap) == 0 && [&cap] {
        // capabilities covers the whole physical device; device_caps, when present, tells what
        // this node does, which keeps out sibling nodes that do not capture video.
        const unsigned c = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        return (c & V4L2_CAP_VIDEO_CAPTURE) && (c & V4L2_CAP_STREAMING);
    }();
    m_formato = capta ? eligeFormato(m_fd) : 0;
    const auto *nombre = reinterpret_cast<const char *>(cap.card);
    if (!m_formato) {
        desconecta();
        return false;
    }
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = 640;
    f.fmt.pix.height = 480;
    f.fmt.pix.pixelformat = m_formato;
    f.fmt.pix.field = V4L2_FIELD_NONE;
    // The driver may alter the request and still succeed, so another pixel format is refused and
    // the size is read back from its answer.
    if (xioctl(m_fd, VIDIOC_S_FMT, &f) != 0 || f.fmt.pix.pixelformat != m_formato) {
        qWarning().noquote() << "La cámara" << dispositivo << "no acepta el formato de captura";
        desconecta();
        return false;
    }
    m_ancho = int(f.fmt.pix.width);
    m_alto = int(f.fmt.pix.height);
    m_bytesPorLinea = int(f.fmt.pix.bytesperline ? f.fmt.pix.bytesperline : f.fmt.pix.width * 2);
    // 15 frames a second where the driver lets the rate be set; its own rate otherwise.
    v4l2_streamparm p{};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    p.parm.capture.timeperframe = {1, 15};
    xioctl(m_fd, VIDIOC_S_PARM, &p);

    v4l2_requestbuffers rb{};
    rb.count = kBufers;
    rb.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    rb.memory = V4L2_MEMORY_MMAP;
    if (xioctl(m_fd, VIDIOC_REQBUFS, &rb) != 0 || rb.count == 0) {
        qWarning().noquote() << "La cámara" << dispositivo << "no da búferes de captura";
        desconecta();
        return false;
    }
    // The driver may grant another number than kBufers, so rb.count rules. Each mapping is stored
    // at once, so that desconecta can undo the earlier ones after a failure.
    for (unsigned i = 0; i < rb.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        void *m = MAP_FAILED;
        if (xioctl(m_fd, VIDIOC_QUERYBUF, &b) == 0)
            m = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, b.m.offset);
        if (m == MAP_FAILED) {
            qWarning().noquote() << "La cámara" << dispositivo << "no deja leer sus búferes:" << std::strerror(errno);
            desconecta();
            return false;
        }
        m_bufers.push_back({m, b.length});
    }
    m_driver = QString::fromUtf8(nombre, qstrnlen(nombre, sizeof cap.card));
    return true;
}

// Can be called from any point conecta has reached, and twice. The mappings go before the request
// with count 0, since a driver can refuse to free buffers still mapped.
void CamaraV4l2::desconecta()
{
    paraFlujo();
    for (const Bufer &b : m_bufers)
        ::munmap(b.datos, b.largo);
    m_bufers.clear();
    if (m_fd >= 0) {
        // Releasing the buffers before closing lets another program take the camera at once.
        v4l2_requestbuffers rb{};
        rb.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        rb.memory = V4L2_MEMORY_MMAP;
        xioctl(m_fd, VIDIOC_REQBUFS, &rb);
        ::close(m_fd);
    }
    m_fd = -1;
    m_formato = 0;
    m_driver = kSinDriver;
}

bool CamaraV4l2::arrancaFlujo()
{
    if (m_fd < 0)
        return false;
    if (m_flujo)
        return true;
    // The driver needs buffers to write into, so each one is queued before the stream starts.
    for (unsigned i = 0; i < m_bufers.size(); ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        if (xioctl(m_fd, VIDIOC_QBUF, &b) != 0)
            return false;
    }
    int tipo = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    m_flujo = xioctl(m_fd, VIDIOC_STREAMON, &tipo) == 0;
    if (!m_flujo)
        qWarning().noquote() << "La cámara no inicia la captura:" << std::strerror(errno);
    return m_flujo;
}

void CamaraV4l2::paraFlujo()
{
    m_vista.stop();
    if (!m_flujo)
        return;
    // Stopping the stream also takes every buffer back from the driver.
    int tipo = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(m_fd, VIDIOC_STREAMOFF, &tipo);
    m_flujo = false;
}

void CamaraV4l2::descarta()
{
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    while (m_flujo && xioctl(m_fd, VIDIOC_DQBUF, &b) == 0)
        xioctl(m_fd, VIDIOC_QBUF, &b);
}

QImage CamaraV4l2::cuadro(int esperaMs)
{
    if (!m_flujo)
        return {};
    v4l2_buffer ultimo{};
    bool hay = false;
    bool esperado = false;
    for (;;) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (xioctl(m_fd, VIDIOC_DQBUF, &b) == 0) {
            // A newer frame came, so the older goes back to the driver unused and at most one
            // buffer is held.
            if (hay)
                xioctl(m_fd, VIDIOC_QBUF, &ultimo);
            ultimo = b;
            hay = true;
            continue;
        }
        // Waits only while no frame is held, and just once: after select reports data the loop
        // dequeues again, and a second EAGAIN ends it.
        if (errno != EAGAIN || hay || esperado || esperaMs <= 0)
            break;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(m_fd, &fds);
        timeval t{esperaMs / 1000, (esperaMs % 1000) * 1000};
        esperado = true;
        if (::select(m_fd + 1, &fds, nullptr, nullptr, &t) <= 0)
            break;
    }
    if (!hay)
        return {};
    QImage img;
    if (!(ultimo.flags & V4L2_BUF_FLAG_ERROR) && ultimo.index < m_bufers.size())
        img = captura::ConvierteCuadro(m_formato, static_cast<const unsigned char *>(m_bufers[ultimo.index].datos),
                                       ultimo.bytesused, m_ancho, m_alto, m_bytesPorLinea);
    // Requeued only after the conversion, as the driver may overwrite the buffer from then on. A
    // frame flagged with an error goes back too, and the caller gets a null image.
    xioctl(m_fd, VIDIOC_QBUF, &ultimo);
    return img;
}

void CamaraV4l2::IniciaVista()
{
    if (m_fd < 0 || !arrancaFlujo())
        return;
    m_vista.start();
}

void CamaraV4l2::pintaVista()
{
    // A hidden window lets the camera rest; showing it again starts the preview.
    if (!m_video || !m_video->isVisible()) {
        // This stops the timer along with the stream, so ticks resume with the next IniciaVista.
        paraFlujo();
        return;
    }
    const QImage img = cuadro(0);
    if (!img.isNull())
        m_video->setPixmap(
            QPixmap::fromImage(img.scaled(m_video->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool CamaraV4l2::TomaImagen(const QString &archivo)
{
    if (m_fd < 0)
        return false;
    // Without a preview the stream runs just for this still; a running preview is left as it was.
    const bool temporal = !m_flujo;
    if (!arrancaFlujo())
        return false;
    // Frames queued while nobody looked may be old: the still is one taken after the press.
    descarta();
    const QImage img = cuadro(kEsperaToma);
    if (temporal)
        paraFlujo();
    if (img.isNull()) {
        qWarning() << "La cámara no entregó un cuadro";
        return false;
    }
    if (!img.save(archivo, "BMP")) {
        qWarning().noquote() << "No se pudo guardar la imagen de la cámara en" << archivo;
        return false;
    }
    return true;
}

void CamaraV4l2::Cierra()
{
    desconecta();
    // The QPointer is null if the panel already destroyed the label, so nothing is deleted twice,
    // and it clears itself after this delete.
    delete m_video;
    m_panel = nullptr;
}
