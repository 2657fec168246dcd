#pragma once
// The reports of a range of days (profit per purchase and sale, operations per customer and of
// a period, direct entries and exits, income and expenses) and those of a closed day read from
// what its close recorded (provenance of sold currency, document and exchanged-cheque
// operations): their currency lists, the gathering into the held work table and the
// description handed to the report component, every selection a bound value.

#include "dayclose/reportesdia.h"

#include <QDate>
#include <functional>
#include <optional>

class TdmMain;

namespace ReportesPeriodo {

using ReportesDia::Divisa;
using ReportesDia::Reporte;

// Entries and exits, income and expenses: every currency but a module's.
QList<Divisa> DivisasSinModulo(TdmMain &dm);
// The document-type currencies (Pagare).
QList<Divisa> DivisasDocumento(TdmMain &dm);
// LimMinimo of currency 1 when it is among the daily reports' currencies, else 0.
double LimiteIdentificacion(TdmMain &dm);

// One call of the entries-and-exits builder: currency, day and whether the net-profit rows
// are asked; its result 0, 1 or 2.
using CargaDia = std::function<int(int divisa, const QDate &dia, bool gananciaNeta)>;
// The builder itself, for the entries and exits (`ingresos` off) or the income and expenses.
CargaDia CargaEntradasSalidas(TdmMain &dm, bool ingresos);
// One call per currency and calendar day from `inicio` (moved to the next working day when
// it is not one) to `fin`, the net-profit rows asked in the very first call only when
// `ingresos`. 1 a call found rows, 0 none, 2 the work table is busy.
int ReunePorDia(TdmMain &dm, const QList<Divisa> &divisas, QDate inicio, const QDate &fin, bool ingresos,
                const CargaDia &carga, const std::function<void(const QString &)> &progreso);

// The typed dates of a period.
struct Periodo
{
    QDate inicio, fin;
    QString textoInicio, textoFin;
};

Reporte DescribeUtilidades(TdmMain &dm, bool diaPorDia, const Periodo &p);
// `forma` 0 totals (with the reference rate and the identification limit), 1 day by day,
// 2 operation by operation.
Reporte DescribeOperacionesCliente(TdmMain &dm, int forma, const Periodo &p, double tipoCambio, double limite);
Reporte DescribeOperacionesPeriodo(TdmMain &dm, bool diaPorDia, const Periodo &p);
Reporte DescribeEntradasSalidas(TdmMain &dm, bool conCancelados, bool conSistema, const Periodo &p);
Reporte DescribeIngresosEgresos(TdmMain &dm, bool detalle, const Periodo &p);

// Provenance of sold currency: the refusal of a day not closed yet (every day while the
// company was never closed), whether sale `folio` is in the day's balance, and the report of
// one sale (`folio` > 0) or of every sale of customer `claveCliente`.
QString RechazoSinCierre(TdmMain &dm, const QDate &fecha);
bool VentaEnBalance(TdmMain &dm, const QDate &fecha, int folio);
Reporte DescribeProcedencia(TdmMain &dm, const QDate &fecha, const QString &textoFecha, int folio,
                            const QString &claveCliente, bool mostrarCotizacion);

// Exchanged cheques of a day: one type or every one (-1), and with a value only the collected
// (true) or the uncollected; the existence test counts only rows not cancelled.
struct EleccionCheques
{
    int tipo = -1;
    std::optional<bool> cobrado;
    bool tabular = false;
};
bool HayCheques(TdmMain &dm, const QDate &fecha, const EleccionCheques &e);
Reporte DescribeCheques(TdmMain &dm, const QDate &fecha, const QString &textoFecha, const EleccionCheques &e);
Reporte DescribeDocumentos(TdmMain &dm, const QString &textoFecha);

} // namespace ReportesPeriodo
