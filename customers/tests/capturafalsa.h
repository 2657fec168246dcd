#pragma once
// Fakes of the picture devices for the customer window tests, and a press on the button of
// the modal window that shows next.

#include "customers/captura.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace capturatest {

// A camera that writes a small bitmap, or nothing when told to fail.
class CamaraFalsa : public Camara
{
public:
    bool falla = false;
    QStringList tomadas;
    bool Abre(QWidget *, QLabel *estado) override
    {
        estado->setText("Camara de prueba");
        return true;
    }
    void IniciaVista() override {}
    bool TomaImagen(const QString &archivo) override
    {
        tomadas << archivo;
        if (falla)
            return false;
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::blue);
        return img.save(archivo, "BMP");
    }
    void Cierra() override {}
};

class EscanerFalso : public Escaner
{
public:
    int fuente = 1, resultado = 0;
    int EligeFuente() override { return fuente; }
    int Adquiere(const QString &archivo) override
    {
        if (resultado >= 0) {
            QImage img(4, 4, QImage::Format_RGB32);
            img.fill(Qt::red);
            img.save(archivo, "BMP");
        }
        return resultado;
    }
};

// Runs `haz` on the modal window that shows next (waiting for it: a window may handle events
// while it is being built, before it is shown).
inline void alMostrarse(std::function<void(QWidget *)> haz)
{
    auto *espera = new QTimer;
    espera->setInterval(5);
    QObject::connect(espera, &QTimer::timeout, [espera, haz] {
        if (QWidget *w = QApplication::activeModalWidget(); w && w->isVisible()) {
            espera->stop();
            espera->deleteLater();
            haz(w);
        }
    });
    espera->start();
}

// Presses the button of the modal window that shows next.
inline void pulsaAlMostrarse(const QString &boton)
{
    alMostrarse([boton](QWidget *w) {
        if (auto *b = w->findChild<QPushButton *>(boton))
            b->click();
    });
}

} // namespace capturatest
