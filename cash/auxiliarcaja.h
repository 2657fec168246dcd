#pragma once
// The cashier's physical count (tAuxCaja): how many bills or packages of each denomination of
// each currency the cashier counted at the end of a day, one row per denomination. Printing it
// sets the count beside the system's own cut (the cashier report's rows) and marks it printed;
// with CorteDefinitivo a printed count of the business date locks the cashier out of recording
// (TdmMain::CorteCajeroImpreso) until a person of level 0 releases it.

#include "cash/reportecajero.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class TdmMain;

namespace AuxiliarCaja {

struct Denominacion
{
    int numero = 0;
    double valor = 0;
    bool paquete = false;
};

// Denomination `numero` of the currency; nothing when the catalogue lacks that number, which
// ends the count: it walks the numbers in order and stops at the first gap. Throws db::DbError.
std::optional<Denominacion> BuscaDenominacion(TdmMain &dm, int divisa, int numero);
// "Billete de 1,000.00" or "Paquete de 1,000.00".
QString DescBillPaq(double valor, bool paquete);
// The number after the last one counted of the cashier's currency and day (1 for none).
int SiguienteNumero(TdmMain &dm, const QString &cajero, const QDate &fecha, int divisa);

// True when the cashier counted anything that day, in any currency, in the active company.
bool HayConteo(TdmMain &dm, const QString &cajero, const QDate &fecha);
// The report rows of the count, into the work table the caller holds: one "A" row per counted
// denomination (the number counted at the face value as rate), then, with `conCorte`, the
// system's cut of every currency (`progreso` gets each one's text). Throws db::DbError.
void PreparaRenglones(TdmMain &dm, const QString &cajero, const QDate &fecha, bool conCorte,
                      const std::function<void(const QString &)> &progreso);
// The count's report, "AuxCaja.Rpt", for the cashier of full name `nombre`.
ReporteCajero::Reporte Describe(TdmMain &dm, const QString &cajero, const QString &nombre, const QDate &fecha,
                                bool conCorte);

// Sets (or clears) the printed mark of every row of the cashier's day. A failure would leave a
// definitive cut printed and the cashier unlocked without anyone knowing: it is shown with the
// table's error box and logged, and false returned.
bool MarcaImpreso(TdmMain &dm, const QString &cajero, const QDate &fecha, bool impreso);

// The release's refusal.
QString SoloAccesoTotal();

} // namespace AuxiliarCaja
