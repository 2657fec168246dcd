#pragma once
// The customers' transactional profile (tPerfilCltes: one row per month with counted
// operations plus one initial profile) and the transactional level of a US-dollar amount
// (tNivelAlertaOps). Rows of the active company. Database errors (db::DbError) reach the
// caller; every routine that writes does it in one transaction (joining the caller's).

#include <QDate>
#include <QString>

#include <array>

class TdmMain;

namespace PerfilTransaccional {

// The level of an amount in dollars: 16 for an exchange house or money transmitter, 0 for
// 0 or for an amount no level row takes. The amount is taken to the cent first, so that an
// amount between one level's upper bound and the next one's lower bound (1000.004) is not
// left without a level.
short DameNivelTransaccional(TdmMain &dm, bool casaOTransmisor, double importeUSD);

// After a saved purchase ("C") or sale of a customer other than the general public: makes the
// system's initial profile when the customer has none (CreaPerfilIni 1), and from LimConsInu
// on (or always for an exchange house) adds the operation to its month's row. The earlier
// count and totals of the period are those the caller accumulated; they only start a month
// that has no row yet.
void ActualizaPerfilConOperacion(TdmMain &dm, const QString &claveCliente, int numeroDivisa, const QString &tipo,
                                 const QDate &fecha, bool casaOTransmisor, int opsPrevias, double pesosOperacion,
                                 double pesosPrevios, double usdOperacion, double usdPrevios, double limConsInu,
                                 double limRelevant);

// After a cancellation: the month of `fecha` computed again from its operations; a month left
// without operations loses its row, and with it a system-made initial profile that was the
// customer's only other row.
void RecalculaPerfilMes(TdmMain &dm, const QString &claveCliente, bool casaOTransmisor, const QDate &fecha,
                        double cotizUSD, double limConsInu, double limRelevant);

// When the customer has exactly one profile row, its rows that are initial and system-made go.
void BorraPerfilInicialSistema(TdmMain &dm, const QString &claveCliente);

// qPerfilesCalcFields' InstMonCom: "0" and the instrument (1 to 7) counted most, the first
// winning ties; "00" when all are 0.
QString InstMonCom(const std::array<int, 7> &instMon);

struct Resumen
{
    double promMontoUSD = 0;    // average of the monthly MontoAcEqDll
    double promPromedioUSD = 0; // average of the monthly PromedioDlls
    double porcentaje = 0;      // alert percentage of the average level
    bool todasOps = false;      // every operation of the level is reported
    int promOps = 0;            // average operations per month
    QString instrumento;        // usual instrument code
    QString tipoOperaciones;    // "Compra", "Venta" or "Compra y Venta"
};
// The profile up to the end of the month before `fecha`; returns the average level.
int DamePerfilTransaccional(TdmMain &dm, const QString &claveCliente, const QString &claveActividad, const QDate &fecha,
                            Resumen &resumen);

// The initial profile: kind 0 none, 1 captured, 3 made by the system; its dollar amount.
void DamePerfilInicial(TdmMain &dm, const QString &claveCliente, int &tipo, double &montoUSD);

} // namespace PerfilTransaccional
