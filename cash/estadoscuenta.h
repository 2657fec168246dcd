#pragma once
// The statements of the cheque accounts: which accounts a choice takes, their rows through
// the statement builder into tTempMovtos, and the report that shows them with each
// account's running balance.

#include "dayclose/reportesdia.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class TdmMain;

namespace EstadosCuenta {

struct Cuenta
{
    QString numCuenta;
    int numeroDivisa = 0;
};

// The active accounts of every company: the one numbered `numCuenta` (every company's of
// that number) or, with an empty number, those of group `claveGrupo` (all when empty).
// Throws db::DbError.
QList<Cuenta> Cuentas(TdmMain &dm, const QString &numCuenta, const QString &claveGrupo);

enum class Resultado { Listo, SinOperaciones, Ocupada };
// Empties the work table and writes each account's statement (with its balance, without
// cancelled rows); `progreso` gets "Buscando operaciones de: <account>...". The caller holds
// the work table (ReportesDia::Retencion) until the report ran. Throws db::DbError.
Resultado Prepara(TdmMain &dm, const QList<Cuenta> &cuentas, const QDate &inicio, const QDate &fin,
                  const std::function<void(const QString &)> &progreso);

// "CargAbon.Rpt" for one account or with the detail, else "CarAbTot.Rpt", over the work
// table; the dates as they were typed.
ReportesDia::Reporte Describe(TdmMain &dm, bool detalle, const QString &textoInicio, const QString &textoFin);

} // namespace EstadosCuenta
