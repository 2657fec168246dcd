#pragma once
// EstadisticaCNBV: the rules behind the supervisor's statistics (TfrmRepCuestCNBV), without
// widgets: the currencies examined, the load of the range's operations currency by currency
// into tTempMovtos, the rate list tTempCotiz of the traded ones, the checks before printing
// and the job of "CuestCnbv.Rpt" (per traded currency: the count and amount bought and sold in
// the range, with the typed rates and the pesos at those rates).
//
// Routines that read or write the database throw db::DbError.

#include "compliance/reports/listadosuif.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TdmMain;

namespace EstadisticaCNBV {

struct Divisa
{
    int numero = 0;
    QString nombre;
};

// The currencies examined: neither direct, document, bank nor module ones, in key order.
QList<Divisa> Divisas(TdmMain &dm);

// Empties the rate list.
void VaciaCotizaciones(TdmMain &dm);

// The load of one currency's operations: TdmMain::CargaOperacionesPeriodo's result (0 none,
// 1 copied, 2 the work table busy or not open).
using Carga = std::function<int(int divisa, const QDate &primero, const QDate &ultimo)>;

enum class Resultado {
    Ocupada,    // another computer holds tTempMovtos (the warning was shown)
    Incompleta, // some currency could not be loaded (the warning was shown)
    Hecha
};

// "&Obtener Información...": empties tTempMovtos (held from then on for this computer until
// LiberaOperaciones) and the rate list, loads the non-cancelled purchases and sales of the
// range currency by currency and lists each currency that had some, its rates empty. Every
// currency's load is checked, not only the last one's. `carga` is the data module's by default.
Resultado ObtenInformacion(TdmMain &dm, const QDate &primero, const QDate &ultimo, const Carga &carga = {});
// Lets the work table go.
void LiberaOperaciones(TdmMain &dm);

struct Cotizacion
{
    int numeroDivisa = 0;
    QString divisa;
    std::optional<double> compra, venta;
};
// The rate list, in key order.
QList<Cotizacion> Cotizaciones(TdmMain &dm);
// Saves a row's two rates (an empty one stays empty).
void GrabaCotizacion(TdmMain &dm, int numeroDivisa, std::optional<double> compra, std::optional<double> venta);

// The refusal of "Mostrar / &Imprimir" for the list, empty when it may print.
QString RevisaCotizaciones(const QList<Cotizacion> &cotizaciones);

// The job of "CuestCnbv.Rpt" for the range as typed; `empresa` is the company the main
// window shows.
ListadosUIF::Trabajo Arma(TdmMain &dm, const QString &empresa, const QString &primero, const QString &ultimo);

} // namespace EstadisticaCNBV
