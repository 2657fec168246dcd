// The Linux picture devices without hardware: the frames a camera and a scanner hand over become
// the right pixels, and a machine with no camera or scanner answers as the windows expect.

#include "customers/camarav4l2.h"
#include "customers/escanersane.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

namespace {

struct Pixel
{
    int x, y;
    QRgb esperado;
};

void comparaPixeles(const QImage &img, const std::vector<Pixel> &pixeles)
{
    for (const Pixel &p : pixeles) {
        const QRgb c = img.pixel(p.x, p.y);
        EXPECT_NEAR(qRed(c), qRed(p.esperado), 2) << p.x << "," << p.y;
        EXPECT_NEAR(qGreen(c), qGreen(p.esperado), 2) << p.x << "," << p.y;
        EXPECT_NEAR(qBlue(c), qBlue(p.esperado), 2) << p.x << "," << p.y;
    }
}

} // namespace

TEST(CamaraV4l2, CuadrosYuyvYMjpegComoImagen)
{
    // 4 × 2 pixels, each line padded to 12 bytes; each pair shares its U and V (Y0 U Y1 V).
    const unsigned char yuyv[] = {
        16,  128, 235, 128, 81, 90,  81, 240, 0xEE, 0xEE, 0xEE, 0xEE, // black, white, red, red
        145, 54,  145, 34,  41, 240, 41, 110, 0xEE, 0xEE, 0xEE, 0xEE, // green, green, blue, blue
    };
    const QImage img = captura::ConvierteCuadro(V4L2_PIX_FMT_YUYV, yuyv, sizeof yuyv, 4, 2, 12);
    ASSERT_EQ(img.size(), QSize(4, 2));
    comparaPixeles(img, {{0, 0, qRgb(0, 0, 0)},
                         {1, 0, qRgb(255, 255, 255)},
                         {2, 0, qRgb(255, 0, 0)},
                         {3, 0, qRgb(255, 0, 0)},
                         {1, 1, qRgb(0, 255, 0)},
                         {3, 1, qRgb(0, 0, 255)}});
    // A frame cut short and a format the camera was never set to give nothing.
    EXPECT_TRUE(captura::ConvierteCuadro(V4L2_PIX_FMT_YUYV, yuyv, sizeof yuyv - 1, 4, 2, 12).isNull());
    EXPECT_TRUE(captura::ConvierteCuadro(V4L2_PIX_FMT_RGB24, yuyv, sizeof yuyv, 4, 2, 12).isNull());

    QImage rojo(16, 8, QImage::Format_RGB32);
    rojo.fill(qRgb(200, 30, 40));
    QByteArray jpeg;
    QBuffer b(&jpeg);
    ASSERT_TRUE(rojo.save(&b, "JPEG", 95));
    const QImage mj = captura::ConvierteCuadro(V4L2_PIX_FMT_MJPEG, reinterpret_cast<const unsigned char *>(jpeg.data()),
                                               size_t(jpeg.size()), 16, 8, 0);
    ASSERT_EQ(mj.size(), QSize(16, 8));
    EXPECT_NEAR(qRed(mj.pixel(8, 4)), 200, 6);
    EXPECT_NEAR(qGreen(mj.pixel(8, 4)), 30, 6);
}

TEST(CamaraV4l2, SinCamaraNoDriverYNadaTomado)
{
    QTemporaryDir dir;
    // A file that is no capture device is passed over like a missing one.
    QFile falso(dir.filePath("video0"));
    ASSERT_TRUE(falso.open(QIODevice::WriteOnly));
    falso.close();
    CamaraV4l2 camara(dir.filePath("video"));
    QWidget panel;
    QLabel estado;
    EXPECT_FALSE(camara.Abre(nullptr, &estado));
    ASSERT_TRUE(camara.Abre(&panel, &estado));
    EXPECT_EQ(estado.text(), "No Driver");
    camara.IniciaVista();
    const QString archivo = dir.filePath("C11.bmp");
    EXPECT_FALSE(camara.TomaImagen(archivo));
    EXPECT_FALSE(QFile::exists(archivo));
    camara.Cierra();
}

TEST(EscanerSane, PaginasDeLineaYGris16)
{
    // Line art, 10 pixels in 2 bytes a line: a set bit is black. The half line after is dropped.
    const QImage arte = captura::DePagina(false, 1, 10, 2, QByteArray("\x80\x40\xff\xff\x00", 5));
    ASSERT_EQ(arte.size(), QSize(10, 2));
    comparaPixeles(arte, {{0, 0, qRgb(0, 0, 0)},
                          {1, 0, qRgb(255, 255, 255)},
                          {9, 0, qRgb(0, 0, 0)},
                          {8, 0, qRgb(255, 255, 255)},
                          {5, 1, qRgb(0, 0, 0)}});
    const quint16 gris[] = {0x0000, 0x8000, 0xffff};
    const QImage g16 = captura::DePagina(false, 16, 3, 6, QByteArray(reinterpret_cast<const char *>(gris), 6));
    ASSERT_EQ(g16.size(), QSize(3, 1));
    comparaPixeles(g16, {{0, 0, qRgb(0, 0, 0)}, {1, 0, qRgb(128, 128, 128)}, {2, 0, qRgb(255, 255, 255)}});
    const unsigned char rgb[] = {10, 20, 30, 40, 50, 60};
    comparaPixeles(captura::DePagina(true, 8, 2, 6, QByteArray(reinterpret_cast<const char *>(rgb), 6)),
                   {{1, 0, qRgb(40, 50, 60)}});
    // A line longer than its bytes is no page.
    EXPECT_TRUE(captura::DePagina(true, 8, 3, 6, QByteArray(6, '\0')).isNull());
}

TEST(EscanerSane, SinEscanerNingunaFuente)
{
    // SANE with no backend configured sees no device, as a machine without a scanner.
    QTemporaryDir dir;
    const QByteArray antes = qgetenv("SANE_CONFIG_DIR");
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(dir.path()));
    {
        EscanerSane escaner;
        EXPECT_EQ(escaner.EligeFuente(), 0);
        const QString archivo = dir.filePath("C11.bmp");
        EXPECT_LT(escaner.Adquiere(archivo), 0);
        EXPECT_FALSE(QFile::exists(archivo));
    }
    if (antes.isNull())
        qunsetenv("SANE_CONFIG_DIR");
    else
        qputenv("SANE_CONFIG_DIR", antes);
}
