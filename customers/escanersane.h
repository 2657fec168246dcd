#pragma once
// The customers' scanner on SANE: the source is chosen from the devices SANE lists (local and
// on the network), and a page of it is acquired with the device's own settings and saved as a
// bitmap. Without a device no source is offered.

#include "customers/captura.h"

#include <QByteArray>
#include <QImage>

class EscanerSane final : public Escaner
{
public:
    ~EscanerSane() override;
    int EligeFuente() override;
    int Adquiere(const QString &archivo) override;

private:
    bool inicia();
    bool m_iniciado = false;
    QByteArray m_fuente;
};

namespace captura {

// One single-pass SANE frame (grey or RGB, depth 1, 8 or 16) as an image; null for any other
// kind or when the data fall short of a line.
QImage DePagina(bool color, int profundidad, int pixelesPorLinea, int bytesPorLinea, const QByteArray &datos);

} // namespace captura
