#pragma once
// ReportesEmpenos: the eleven listings of the pawn shop, the loans against documents and the
// sale stock, without widgets: each kind's dates, existence check, warning and layout, the
// statement its layout reads (the active company and the kind's dates bound), and for the
// active tickets (kind 3) and the interest of a period (kind 10) the interest figures of every
// ticket, worked out by plain loops over rows already read and then written into the held
// work table tTempMovtos in one transaction: one ordered read of the tickets and one of their
// payments, never a query per ticket.

#include "core/datamain_preferencias.h"
#include "dayclose/reportesdia.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TdmMain;

namespace ReportesEmpenos {

enum Fechas {
    Periodo,          // start and end
    Referencia,       // one reference date
    ReferenciaOculta, // the reference is today, its field hidden
};

// What a kind (0 to 10) shows and asks.
struct Clase
{
    QString titulo;      // the window's caption
    QString tituloVista; // the preview's title
    Fechas fechas = Periodo;
    QString etiquetaIni, etiquetaFin; // the date labels
    QString aviso;                    // the warning of an empty check (kinds 2, 3 and 10 add the date)
    bool focoCerrar = false;          // the warning leaves the focus on "&Cerrar"
    QString resumen, detalle;         // templates: with the summary box ticked, and without it
    bool cajero = false;              // a cashier may open it whatever RepsVerCajero says
};
const Clase &Datos(int clase);
// The warning of an empty kind, with the date typed where it says it.
QString Aviso(int clase, const QString &textoFecha);

// The kind's existence check: `inicio` and `fin` as the kind reads them (the reference in
// `fin`). Throws db::DbError.
bool Existe(TdmMain &dm, int clase, const QDate &inicio, const QDate &fin);

// A ticket and a payment as the interest builders read them.
struct Boleta
{
    int numero = 0, status = 0, diasPlazo = 0;
    QDate fecha, fecVenc, fecLiquida;
    double importe = 0, porcComis = 0;
    bool esMensual = false;
    QString claveEmpCapt, claveCliente;
};
struct Pago
{
    QDate fecha;
    double abonoCapital = 0, abonoInteres = 0;
};
// One row of the work table (the columns the two kinds write).
struct Renglon
{
    int folio = 0;
    double capital = 0;  // Cotizacion
    double generado = 0; // Cantidad, to the half peso
    QDate fecha;         // the ticket's date
    QDate fecVenc;       // kind 3: the ticket's due date
    int dias = 0;        // LugarEnRpt
    QString concepto;
    QString claveEmp, claveCliente;
    double cobrado = 0;   // ImporteCaptura
    double recibido = 0;  // Recibido: kind 3 the capital paid, kind 10 the auction margin
    int diasVencido = -1; // FolioComprob (kind 3 only)
    int ultimos = -1;     // FolioCompl (kind 3 only)
};
// Kind 3 for one ticket and its payments (not cancelled, up to `referencia`, in key order).
std::optional<Renglon> Activo(const Boleta &b, const QList<Pago> &pagos, const QDate &referencia,
                              const Preferencias &pref);
// Kind 10 for one ticket and its payments (not cancelled, up to `fin`, in key order).
std::optional<Renglon> Intereses(const Boleta &b, const QList<Pago> &pagos, const QDate &inicio, const QDate &fin,
                                 const Preferencias &pref);

// Builds kind 3 (`inicio` unused) or kind 10 into tTempMovtos, emptied and held by the caller.
// `progreso` gets the texts of the tickets analysed. 1 rows written, 0 none. Throws db::DbError.
int Construye(TdmMain &dm, int clase, const QDate &inicio, const QDate &fin,
              const std::function<void(const QString &)> &progreso);

// The report of a kind: its template (by the summary box), title, named values and statement.
struct Textos
{
    QDate inicio, fin;
    QString textoInicio, textoFin;
};
ReportesDia::Reporte Describe(TdmMain &dm, int clase, bool resumen, const Textos &t);

} // namespace ReportesEmpenos
