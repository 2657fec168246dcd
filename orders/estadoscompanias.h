#pragma once
// The companies' statements and lists of a period: the opening balance of each company and
// currency (the earliest monthly balance on or before the month before the start, plus the
// ledger up to the day before it) and the period's movements into the shared work table
// tTempECCompany, the payments made to a service company and the services received for it.
// Everything is of the active house company only: another branch's money never shows.

#include "dayclose/reportesdia.h"

#include <QDate>
#include <QString>

class TdmMain;

namespace EstadosCompanias {

// 0 statements of the transfer companies, 1 of the service companies, 2 the payments to a
// service company, 3 the services received for one.
enum Clase { EdoEnvios = 0, EdoServicios = 1, Pagos = 2, Servicios = 3 };

// The window's caption and hint of the kind.
QString Titulo(int clase);
QString Hint(int clase);
// The companies the kind lists: EsPagoEnvios for kind 0, EsServicios for the others.
QString FiltroCompanias(int clase);

struct Eleccion
{
    int clase = EdoEnvios;
    bool todas = true;      // kinds 0 and 1: every listed company
    int numeroCompany = -1; // else this one
    QDate inicio, fin;
    QString textoInicio, textoFin; // as typed
};

// Fills the emptied work table (the caller holds it) with the statement's rows; returns how many.
// Throws db::DbError.
int Prepara(TdmMain &dm, const Eleccion &e);
// Whether the kind 2 or 3 list has a row. Throws db::DbError.
bool HayFilas(TdmMain &dm, const Eleccion &e);
// "No existen Operaciones en el período." or, for kind 3, "No existen Servicios en el período.".
QString SinFilas(int clase);

// The report of the choice under the company label `empresa`.
ReportesDia::Reporte Describe(TdmMain &dm, const Eleccion &e, const QString &empresa);

} // namespace EstadosCompanias
