/*
 * Gathers one customer's operations of a period into the shared table tEnvioInfo and turns them
 * into chart points, an average, texts and a printed report. Reune has to run first, since Puntos
 * and Imprime read whatever rows that table holds at the moment. Currency data comes from dbMain
 * and the gathered rows from dbTrans. Database errors pass to the caller, except in Imprime, which
 * shows those raised while its rows are read and returns false.
 */
#include "customers/grafhistclte.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/formatos.h"
#include "platform/reportes/rowsource.h"

#include <QHash>
#include <QSqlQuery>

namespace GrafHistClte {

QList<Divisa> DivisasGraficadas(TdmMain &dm)
{
    QList<Divisa> divisas;
    dm.dbMain().forEach(QStringLiteral("SELECT NumeroDivisa, Divisa FROM tDivisas WHERE Directo = ? AND ClaveGrupo <> "
                                       "'1003' AND Modulo = ? AND EsProducto = ? ORDER BY NumeroDivisa"),
                        {false, false, false},
                        [&](const QSqlQuery &q) { divisas.append({q.value(0).toInt(), q.value(1).toString()}); },
                        QStringLiteral("tDivisas"));
    return divisas;
}

Reunion Reune(TdmMain &dm, const QString &claveCliente, const QDate &desde, const QDate &hasta,
              const std::function<void(const QString &)> &progreso)
{
    progreso(QStringLiteral("Preparando Información..."));
    // A true result ends the gathering before anything is loaded, because appending to a table
    // that was not emptied would mix in earlier rows.
    if (dm.BorraEnvioInfo())
        return Reunion::Ocupada;
    const QList<Divisa> divisas = DivisasGraficadas(dm);
    for (const Divisa &d : divisas) {
        progreso(QStringLiteral("Buscando operaciones de: ") + d.nombre + QStringLiteral("..."));
        // Result 2 stops at the first failing currency. Rows of the currencies before it stay in
        // tEnvioInfo until a later call empties it.
        if (dm.CargaOperacionesPeriodo(d.numero, QString(), desde, hasta, claveCliente, false, false, false) == 2)
            return Reunion::Fallo;
    }
    const int filas = dm.dbTrans().scalar(QStringLiteral("SELECT COUNT(*) FROM tEnvioInfo"), {},
                                          QStringLiteral("tEnvioInfo")).toInt();
    return filas > 0 ? Reunion::ConOperaciones : Reunion::SinOperaciones;
}

QList<Punto> Puntos(TdmMain &dm)
{
    QHash<int, QString> nombres;
    // The names live in dbMain and the rows in dbTrans, so they are matched in memory by currency
    // number. A number missing from this list gives an empty name, not an error.
    for (const Divisa &d : DivisasGraficadas(dm))
        nombres.insert(d.numero, d.nombre);
    QList<Punto> puntos;
    // The order matters beyond display: the chart takes the first and last points as the ends of
    // its time axis. Folio settles equal times.
    dm.dbTrans().forEach(QStringLiteral("SELECT Fecha, Hora, ImporteCaptura, Tipo, Folio, NumeroDivisa, Cantidad, "
                                        "Cotizacion FROM tEnvioInfo ORDER BY Fecha, Hora, Folio"),
                         {},
                         [&](const QSqlQuery &q) {
                             // Values are positional: the column indexes follow the SELECT and the
                             // braces follow the field order of Punto, so a change in one needs
                             // the others.
                             puntos.append({QDateTime(q.value(0).toDate(), q.value(1).toTime()),
                                            q.value(2).toDouble(), q.value(3).toString(), q.value(4).toInt(),
                                            nombres.value(q.value(5).toInt()), q.value(6).toDouble(),
                                            q.value(7).toDouble()});
                         },
                         QStringLiteral("tEnvioInfo"));
    return puntos;
}

double Promedio(const QList<Punto> &puntos)
{
    // An empty list gives 0 instead of dividing by zero. Amounts 100, 250 and 400 give 750 / 3 =
    // 250.
    if (puntos.isEmpty())
        return 0;
    double suma = 0;
    for (const Punto &p : puntos)
        suma += p.importe;
    return suma / double(puntos.size());
}

QString Titulo(const QString &nombComp, const QDate &desde, const QDate &hasta)
{
    const QString f = QStringLiteral("dd/MM/yyyy");
    return QStringLiteral("OPERACIONES DEL USUARIO: ") + nombComp + QStringLiteral("  DEL ") + desde.toString(f) +
           QStringLiteral(" AL ") + hasta.toString(f);
}

QString TextoImporte(double importe)
{
    // The grid's amount column uses this text too, so a new pattern changes both places.
    return formatos::numero(importe, QStringLiteral("$#,##0.##"));
}

bool Imprime(TdmMain &dm, const QImage &grafica, const QString &titulo, const QString &archivoPdf)
{
    MemoryRowSource filas({QStringLiteral("Fecha"), QStringLiteral("Hora"), QStringLiteral("Tipo"),
                           QStringLiteral("Folio"), QStringLiteral("Divisa"), QStringLiteral("Cantidad"),
                           QStringLiteral("Cotizacion"), QStringLiteral("ImporteCaptura")});
    try {
        // The values must follow the column names given above; the amount goes last here although
        // it is second in Punto.
        for (const Punto &p : Puntos(dm))
            filas.agregaFila(QVariantList{p.momento.date(), p.momento.time(), p.tipo, p.folio, p.divisa, p.cantidad,
                                          p.cotizacion, p.importe});
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tEnvioInfo"));
        return false;
    }
    ComponenteReporte rpt(QStringLiteral("rptMain"));
    rpt.setReportName(QStringLiteral("GrafOpsClte.Rpt"));
    rpt.setTitulo(QStringLiteral("Gráfica de Operaciones"));
    rpt.setArchivoPdf(archivoPdf);
    rpt.ponValor(QStringLiteral("Empresa"), dm.NombreEmpresaActiva);
    rpt.ponValor(QStringLiteral("Titulo"), titulo);
    rpt.ponValor(QStringLiteral("Grafica"), grafica);
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm.RutaBaseDatos;
    carpetas.aplicacion = dm.RutaAplicacion;
    // The result is kept so that the report's values are cleared whether or not it ran.
    const bool ok = rpt.ejecuta(filas, carpetas, dm.Pref.PausaShowRpt);
    rpt.limpiaValores();
    return ok;
}

} // namespace GrafHistClte
