#pragma once
// A customer's counted operations of a period as the monthly profiles need them: one customer
// through the transfer table, with its failure told apart from "no operations", and every
// customer at once from one read of the period. Both count as TdmMain::AcumulaOperacionesCliente
// does (products and group "1003" left out, the consideration limit when UtiLiIdInu is 1).

#include "core/datamain.h"

#include <QDate>
#include <QHash>
#include <QString>

namespace DataMain {

struct AcumuladoCliente
{
    int numOps = 0, numCompras = 0, numVentas = 0;
    double pesos = 0, usd = 0; // peso total of the counted operations; their dollar quantity
    bool todoEnUSD = true;
    TdmMain::ConteoInstrumentos porInstrumento{};
};

// False when the operations could not be gathered (another till holding the transfer table, a
// table that cannot be read): the counts then mean nothing.
bool AcumulaOperacionesCliente(TdmMain &dm, const QString &claveCliente, const QDate &fechaIni, const QDate &fechaFin,
                               double cotizUSD, double minUSD, AcumuladoCliente &acumulado);

// The period's purchases and sales of every customer read once; a customer without rows is
// absent. Touches no work table. Throws db::DbError.
QHash<QString, AcumuladoCliente> AcumulaOperacionesClientes(TdmMain &dm, const QDate &fechaIni, const QDate &fechaFin,
                                                            double cotizUSD, double minUSD);

// VencExp (days before a customer file expires) as the shared settings file holds it now; 30
// when missing.
int LeeVencExp(const TdmMain &dm);

} // namespace DataMain
