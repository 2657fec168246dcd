#pragma once
// ExportaOrdenes: the orders of one transfer company paid on one day, as the file the house
// sends that company back: the program's own CSV, the Ria Envía layout or the Order Express
// layout. The list is read with bound values; the file is written in Windows-1252 with CR LF,
// every amount to the cent.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

class TdmMain;

namespace ExportaOrdenes {

enum class Formato { Tavrin = 1, Ria = 2, OrderExpress = 3 };

// One paid order with what the layouts write of it.
struct Orden
{
    QString codigo;
    QDate fecha;
    double cantidad = 0;
    QString divisa; // the currency's symbol, else its name
    QDate fecPago;
    QTime horaPago;
    QString idSecuencia;
    QString idOrdenPago;
    QString beneficiario;
    QString ident;
    QString claveId;
    QString tipoId;
};

struct Compania
{
    QString banco;
    QString idAgencia;
};

// The active company's orders of company `banco` paid on `dia` and not cancelled, by code.
// Throws db::DbError.
QList<Orden> Lista(TdmMain &dm, int banco, const QDate &dia);
Compania DameCompania(TdmMain &dm, int banco);

// "ExpOrds" + yyyymmdd + ".csv", "P" + mmddyy + "1.txt", "60" + yymmdd + ".MOV".
QString NombrePredeterminado(Formato formato, const QDate &dia);
// The save dialog's filter of the layout.
QString Filtro(Formato formato);

// The file's bytes: one line per order (after the own layout's header; the Order Express
// trailer dated `hoy` last). Throws Codec1252Error for a text Windows-1252 cannot hold.
QByteArray Contenido(Formato formato, const Compania &compania, const QList<Orden> &ordenes, const QDate &hoy);
// Amounts as the Order Express layout counts them: hundredths, rounded to the nearest.
qint64 Centesimos(double cantidad);

// Writes the file, replacing one of that name; false when it cannot be created or written.
bool Escribe(const QString &ruta, const QByteArray &contenido);

} // namespace ExportaOrdenes
