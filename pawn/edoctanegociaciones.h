#pragma once
// EdoCtaNegociaciones: the account statement of the customers with loans against documents
// for a period, built into the shared work table tTempMovtos (held by the caller): for each
// customer its loans up to the period's end in date order, each followed by its payments that
// are not cancelled, then the customer's opening row with what was lent and repaid before
// the period. Two ordered reads (the loans, then their payments) and the rows written in
// multi-row statements, whatever the number of loans.

#include "dayclose/reportesdia.h"

#include <QDate>
#include <QString>
#include <functional>

class TdmMain;

namespace EdoCtaNegociaciones {

// The statement of customer `claveCliente` (every customer with a loan when empty) for the
// period from `inicio` to `fin` into tTempMovtos, emptied by the caller. `progreso` gets each
// customer's text. 1 rows were written, 0 no loan up to `fin`. Throws db::DbError.
int Reune(TdmMain &dm, const QDate &inicio, const QDate &fin, const QString &claveCliente,
          const std::function<void(const QString &)> &progreso);

// "No existe información de Negociaciones\r" ... for one customer (its text) or for all (empty).
QString SinInformacion(const QString &textoCliente);

// The report of the rows written, with the period's dates as they were typed.
ReportesDia::Reporte Describe(TdmMain &dm, const QString &textoInicio, const QString &textoFin);

} // namespace EdoCtaNegociaciones
