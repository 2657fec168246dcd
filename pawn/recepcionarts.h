#pragma once
// RecepcionArts: the articles a consignor hands in, read from a delimited file (Windows-1252,
// a header and 17 fields a line) into the sale stock, without widgets. Every line that can go
// in goes in one transaction with the stock entry and the consignor's exit for the cost
// received and the consignor's account entry, so a failure leaves no article, no movement and
// no entry. Lines are checked before they are written (numbers, sizes, codes already in the
// stock or earlier in the file), so a bad line is counted, never a reason to stop; the rows
// go in batches with one indexed look-up per line. Numbers are read with a point for decimals
// whatever the machine's settings.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <functional>

class TdmMain;

namespace RecepcionArts {

struct Recepcion
{
    QString claveCliente; // the consignor
    int numeroDivisa = 0; // the consignor's currency (its group of accounts)
    QDate fecha;
    QTime hora;
};

struct Resultado
{
    bool escrito = false; // false: the header was refused or nothing could be written
    QString mensaje;      // the information, the header's warning or the failure
    int agregados = 0, duplicados = 0, errores = 0;
    double recibido = 0; // cost of the articles added
};

// The warning of a header with fewer than 17 fields.
QString MensajeEncabezado();
// "Archivo procesado correctamente." with the counts.
QString TextoResultado(int agregados, int duplicados, int errores);

// Receives the file's contents; `avance` hears the name of each step.
Resultado Recibe(TdmMain &dm, const QByteArray &contenido, const Recepcion &r,
                 const std::function<void(const QString &)> &avance = {});

} // namespace RecepcionArts
