/*
 * Places a customer's credential in one cell of a sheet divided into a grid, and checks and stores
 * the measures of that grid. A Diseno carries the layout: Verifica builds one from the window's
 * texts, Graba stores it, and DeLasPreferencias reads it back for Imprime, so a print follows the
 * layout held in dm.Pref. Cells count from 1, row by row, and MargenesDe, Siguiente and
 * RevisaPosicion must agree on that. Lengths stay in inches until Twips converts them for the
 * report.
 */
#include "customers/credencial.h"

#include "common/inifile.h"
#include "core/datamain.h"
#include "customers/fotoscliente.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/rowsource.h"
#include "shell/apoyodialogos.h"

#include <cmath>

namespace Credencial {

Diseno DeLasPreferencias(const Preferencias &p)
{
    // Filled by position, so the order must match Diseno's members; two swapped lengths would
    // still compile.
    return {p.MargSup, p.MargLat, p.ExtrHorz, p.ExtrVert, p.IdAlto, p.IdAncho, p.NumHorz, p.NumVert, p.IncAut};
}

Margenes MargenesDe(const Diseno &d, int posicion)
{
    // With no cells across the row and column cannot be counted (nor down): the sheet's margins.
    if (d.NumHorz <= 0 || d.NumVert <= 0 || posicion < 1)
        return {d.MargSup, d.MargLat};
    // With 3 across, position 5 gives row 4 / 3 = 1 and column 4 % 3 = 1, both from 0: one step
    // down and one step right of the first cell.
    const int fila = (posicion - 1) / d.NumHorz;
    const int columna = (posicion - 1) % d.NumHorz;
    return {d.MargSup + fila * d.ExtrVert, d.MargLat + columna * d.ExtrHorz};
}

int Twips(double pulgadas)
{
    // An inch is 1440 twips; rounding to the nearest keeps a product just under a whole number
    // from losing a twip. 0.8125 gives 1170.
    return int(std::lround(pulgadas * 1440.0));
}

bool PideCelda(const Diseno &d)
{
    return d.NumHorz > 1 || d.NumVert > 1;
}

int Siguiente(const Diseno &d, int celda, int actual)
{
    if (d.IncAut != 1)
        return actual;
    // On a sheet of 2 by 5, cell 9 leads to 10 and cell 10 back to 1.
    return celda + 1 > d.NumHorz * d.NumVert ? 1 : celda + 1;
}

Revision RevisaPosicion(const QString &texto, const Diseno &d)
{
    bool ok = false;
    // toInt also refuses an empty box and decimals such as "2.5".
    const int p = texto.trimmed().toInt(&ok);
    if (!ok)
        return {0, QStringLiteral("La Posición debe ser numérica.")};
    if (p <= 0)
        return {0, QStringLiteral("La Posición debe ser mayor que cero.")};
    const int celdas = d.NumHorz * d.NumVert;
    if (p > celdas)
        return {0, QStringLiteral("La Posición no puede ser mayor que ") + QString::number(celdas)};
    return {p, {}};
}

Verificacion Verifica(const QStringList &textos, int incAut)
{
    static const char *nombres[8] = {"El Margen Superior",    "El Margen Lateral",      "El Extremo Horizontal",
                                     "El Extremo Vertical",   "El Alto de Credencial",  "El Ancho de Credencial",
                                     "El Número Horizontal", "El Número Vertical"};
    double valores[8] = {};
    for (int i = 0; i < 8; ++i) {
        const QString nombre = QString::fromUtf8(nombres[i]);
        // value(i) gives an empty text when the list is short, instead of reading past its end.
        const QString t = textos.value(i).trimmed();
        bool ok = false;
        if (i < 6) {
            ok = apoyo::leeNumero(t, valores[i]);
        } else {
            // The two counts must be whole numbers; the double holds them exactly until the cast
            // back to int.
            valores[i] = t.toInt(&ok);
        }
        if (!ok)
            return {std::nullopt, nombre + QStringLiteral(" debe ser numérico."), i};
        // Zero passes, even for the counts; MargenesDe then falls back to the sheet's margins.
        if (valores[i] < 0)
            return {std::nullopt, nombre + QStringLiteral(" debe ser mayor o igual que 0."), i};
    }
    Diseno d{valores[0], valores[1], valores[2], valores[3], valores[4], valores[5], int(valores[6]), int(valores[7]),
             incAut};
    // The extent is the step between cells, so a wider credential would run into its neighbour;
    // equal sizes just touch.
    if (d.IdAncho > d.ExtrHorz)
        return {std::nullopt, QStringLiteral("El Ancho de Credencial no puede ser mayor que el Extremo Horizontal."),
                5};
    if (d.IdAlto > d.ExtrVert)
        return {std::nullopt, QStringLiteral("El Alto de Credencial no puede ser mayor que el Extremo Vertical."), 4};
    return {d, {}, -1};
}

QString TextoReal(double valor)
{
    // Fifteen significant digits without trailing zeros, with a point for decimals whatever the
    // locale: 2 gives "2".
    return QString::number(valor, 'g', 15);
}

void Graba(TdmMain &dm, const Diseno &d)
{
    // Written before dm.Pref is touched, so an exception here leaves the layout in memory as it
    // was.
    dm.GrabaClavesControl({{QStringLiteral("MargSup"), TextoReal(d.MargSup)},
                           {QStringLiteral("MargLat"), TextoReal(d.MargLat)},
                           {QStringLiteral("ExtrHorz"), TextoReal(d.ExtrHorz)},
                           {QStringLiteral("ExtrVert"), TextoReal(d.ExtrVert)},
                           {QStringLiteral("IdAlto"), TextoReal(d.IdAlto)},
                           {QStringLiteral("IdAncho"), TextoReal(d.IdAncho)},
                           {QStringLiteral("NumHorz"), QString::number(d.NumHorz)},
                           {QStringLiteral("NumVert"), QString::number(d.NumVert)},
                           {QStringLiteral("IncAut"), QString::number(d.IncAut)}});
    Preferencias &p = dm.Pref;
    p.MargSup = d.MargSup;
    p.MargLat = d.MargLat;
    p.ExtrHorz = d.ExtrHorz;
    p.ExtrVert = d.ExtrVert;
    p.IdAlto = d.IdAlto;
    p.IdAncho = d.IdAncho;
    p.NumHorz = d.NumHorz;
    p.NumVert = d.NumVert;
    p.IncAut = d.IncAut;
    if (d.IncAut != 1)
        p.PosCredencial = 1;
    // Announced last, once the stored keys and dm.Pref both hold the new layout.
    dm.AvisaCambioPreferencias();
}

bool Imprime(TdmMain &dm, const QString &claveCliente, int celda, const QString &archivoPdf)
{
    const Margenes m = MargenesDe(DeLasPreferencias(dm.Pref), celda);
    ComponenteReporte rpt(QStringLiteral("rptIdClte"));
    rpt.setReportName(QStringLiteral("CltId5x8.Rpt"));
    rpt.setTitulo(QStringLiteral("Impresión de Credencial"));
    rpt.setArchivoPdf(archivoPdf);
    rpt.setMargenesTwips(std::pair{Twips(m.superior), Twips(m.lateral)});
    rpt.ponValor(QStringLiteral("Empresa"), dm.NombreEmpresaActiva);
    rpt.ponValor(QStringLiteral("Foto"), FotosCliente::Lee(FotosCliente::Imagenes(claveCliente).value(0)).toImage());
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm.RutaBaseDatos;
    carpetas.aplicacion = dm.RutaAplicacion;
    SqlRowSource filas(dm.dbMain().qt(),
                       QStringLiteral("SELECT * FROM tCliente WHERE NumEmp = ? AND ClaveCliente = ?"),
                       {dm.EmpresaActiva, claveCliente});
    // The result is kept so the values and margins are cleared whether or not the report ran.
    const bool ok = rpt.ejecuta(filas, carpetas, dm.Pref.PausaShowRpt);
    rpt.limpiaValores();
    rpt.setMargenesTwips(std::nullopt);
    return ok;
}

} // namespace Credencial
