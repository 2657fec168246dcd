#pragma once
// The customers' camera on Linux video capture (V4L2, memory-mapped streaming): the first of the
// devices 0 to 9 that captures in YUYV or MJPEG is connected, its name shown in the status label;
// the preview paints the frames into a label filling the host panel, and a still is the next
// frame saved as a bitmap. Without such a device the status keeps "No Driver" and nothing is
// grabbed.

#include "customers/captura.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <vector>

class CamaraV4l2 final : public Camara
{
public:
    // `prefijo` names the devices, the numbers 0 to 9 written after it.
    explicit CamaraV4l2(QString prefijo = QStringLiteral("/dev/video"));
    ~CamaraV4l2() override;

    bool Abre(QWidget *panel, QLabel *estado) override;
    void IniciaVista() override;
    bool TomaImagen(const QString &archivo) override;
    void Cierra() override;

private:
    struct Bufer
    {
        void *datos = nullptr;
        size_t largo = 0;
    };
    bool conecta(const QString &dispositivo);
    void desconecta();
    bool arrancaFlujo();
    void paraFlujo();
    // Requeues every frame already waiting, so the next one is taken after the call.
    void descarta();
    // The newest frame waiting, or the first within `esperaMs`; null when none came.
    QImage cuadro(int esperaMs);
    void pintaVista();

    QString m_prefijo;
    QString m_driver;
    int m_fd = -1;
    unsigned m_formato = 0;
    int m_ancho = 0, m_alto = 0, m_bytesPorLinea = 0;
    std::vector<Bufer> m_bufers;
    bool m_flujo = false;
    QPointer<QWidget> m_panel;
    QPointer<QLabel> m_video;
    QTimer m_vista;
};

namespace captura {

// A YUYV (4:2:2, BT.601 studio range) frame as RGB.
QImage DeYuyv(const unsigned char *datos, int ancho, int alto, int bytesPorLinea);
// A frame of the V4L2 pixel format `formato` (YUYV or MJPEG); null for another format or a
// frame shorter than its size says.
QImage ConvierteCuadro(unsigned formato, const unsigned char *datos, size_t largo, int ancho, int alto,
                       int bytesPorLinea);

} // namespace captura
