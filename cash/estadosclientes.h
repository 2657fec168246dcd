#pragma once
// The statements of the customers' current accounts: which customers a choice takes, each
// one's opening balance (from the earliest monthly balance on or before the month before the
// start, plus the applied entries after it) and the entries of the period into the shared
// work table tTmpECClte, and the report over it. Only applied entries that are not cancelled
// count, here as in the monthly close.

#include "dayclose/reportesdia.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class TdmMain;

namespace EstadosClientes {

enum class Alcance { Uno, Grupo, Todos };

struct Eleccion
{
    Alcance alcance = Alcance::Uno;
    QString claveCliente; // Uno
    int grupo = 0;        // Grupo: the group's NumeroDivisa (7 when 0 or less)
    QString nombreGrupo;  // Grupo: the group's Divisa
    bool detalle = false;
    bool conAdeudo = true, saldoAFavor = true, saldoCero = false;
    QDate inicio, fin;
    QString textoInicio, textoFin; // the dates as typed
};

// The customers' keys the choice takes, in key order. Throws db::DbError.
QStringList Clientes(TdmMain &dm, const Eleccion &e);

// The balance of `claveCliente` before `inicio`. Throws db::DbError.
double SaldoInicial(TdmMain &dm, const QString &claveCliente, const QDate &inicio);

enum class Resultado { Listo, SinOperaciones };
// Empties the work table and writes, per customer, the opening line and the entries of the
// period; `progreso` gets each customer's name. The caller holds the work table
// (ReportesDia::Retencion) until the report ran. Throws db::DbError.
Resultado Prepara(TdmMain &dm, const Eleccion &e, const std::function<void(const QString &)> &progreso);

// Whether an empty period is asked about: for one customer, or with the detail.
bool PreguntaSinOperaciones(const Eleccion &e);
QString PreguntaVacio();

// "CyACltes.rpt" for one customer or with the detail, else "CyAClTT.rpt", with the balance
// flags (all of them for one customer) choosing the customers by the sign of their final
// balance.
ReportesDia::Reporte Describe(TdmMain &dm, const Eleccion &e);

} // namespace EstadosClientes
