#pragma once
// The order reports: the orders of a period per customer, and per transfer company the orders
// registered in a period, those paid on a day and those still pending on a day. Nothing is
// gathered: each layout reads tOrdenes through its statement, where the date rules, the
// minimum per customer and every choice are bound values, and only the active house
// company's orders are read.

#include "dayclose/reportesdia.h"

#include <QDate>
#include <QString>

class TdmMain;

namespace ReportesOrdenes {

// The kinds of the per-company window: registered in a period, paid on a day, pending on a day.
enum Clase { Registradas = 0, Pagadas = 1, Pendientes = 2 };

// The window's caption (and hint) of the kind.
QString Titulo(int clase);

struct EleccionClientes
{
    bool unCliente = false; // else every customer but the general public
    QString claveCliente;
    bool pagadas = true, pendientes = true; // "&1", "&2"
    bool direccion = true;                  // "&3": the customer's address and telephone
    bool detalle = true;                    // "&4": order by order, else one line per currency
    int minimo = 1;                         // orders in the period a customer needs to be listed
    QDate inicio, fin;
};

// The refusal of the marks, empty when the report may run.
QString RechazoClientes(const EleccionClientes &e);
// "Debe escribir un número..." or "El número mínimo..." for the typed minimum; empty, and the
// number in `minimo`, when it is a whole number above zero.
QString LeeMinimo(const QString &texto, int &minimo);
ReportesDia::Reporte DescribeClientes(TdmMain &dm, const EleccionClientes &e, const QString &empresa);

struct EleccionCompanias
{
    int clase = Registradas;
    bool todas = true; // else only `numeroBanco`
    int numeroBanco = -1;
    bool mostrarCompany = true;
    // Kind 0 only: "&1" paid by the end date, "&2" the cancelled ones too, "&3" not paid by
    // then, and the city of payment (an empty key: every city).
    bool pagadas = true, canceladas = false, pendientes = true;
    bool unaCiudad = false;
    QString claveCiudad;
    bool totales = false; // "&4", kinds 0 and 1
    QDate inicio, fin;    // kinds 1 and 2: the day in `inicio`
    QString textoInicio, textoFin;
};

// Kind 0's refusal of the marks ("&2" counts even while it is disabled), empty when it may run.
QString RechazoCompanias(const EleccionCompanias &e);
ReportesDia::Reporte DescribeCompanias(TdmMain &dm, const EleccionCompanias &e, const QString &empresa);

} // namespace ReportesOrdenes
