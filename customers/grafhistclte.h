#pragma once
// GrafHistClte: what the history chart of a customer gathers and prints, without widgets: the
// currencies whose operations count, the customer's purchases and sales of a period gathered
// into the shared transfer table tEnvioInfo, the points of the chart and its printed layout
// ("GrafOpsClte.Rpt", the chart handed to it as a picture).

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>

class TdmMain;

namespace GrafHistClte {

struct Divisa
{
    int numero = 0;
    QString nombre;
};
// The currencies gathered: never direct ones, those of group "1003", modules or products, in
// key order. Throws db::DbError.
QList<Divisa> DivisasGraficadas(TdmMain &dm);

enum class Reunion { Ocupada, Fallo, SinOperaciones, ConOperaciones };
// Empties tEnvioInfo and appends, currency by currency, the customer's purchases and sales of the
// period, cancelled ones left out. Ocupada when another station holds the table, Fallo when a
// gathering reported the table busy (the loop stops there). `progreso` receives each line.
Reunion Reune(TdmMain &dm, const QString &claveCliente, const QDate &desde, const QDate &hasta,
              const std::function<void(const QString &)> &progreso);

struct Punto
{
    QDateTime momento;
    double importe = 0;
    QString tipo;
    int folio = 0;
    QString divisa;
    double cantidad = 0, cotizacion = 0;
};
// The gathered operations in time order, each with its currency's name. Throws db::DbError.
QList<Punto> Puntos(TdmMain &dm);
double Promedio(const QList<Punto> &puntos);

// "OPERACIONES DEL USUARIO: " + name + "  DEL " + start + " AL " + end.
QString Titulo(const QString &nombComp, const QDate &desde, const QDate &hasta);
// The left axis' labels.
QString TextoImporte(double importe);

// Prints the chart and the gathered operations; with `archivoPdf` it is written there. False
// when the report could not run.
bool Imprime(TdmMain &dm, const QImage &grafica, const QString &titulo, const QString &archivoPdf = {});

} // namespace GrafHistClte
