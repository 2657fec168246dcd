#pragma once
// The reports of one day: the operations (all, per employee, per rate, per customer), the
// balance and the profit determination of a currency, the cash and general vouchers, the
// current stock, and the general detail and concentrate of a day. The rows are built into the
// shared work tables while this computer holds them; each template reads them back through
// its statement, every selection a bound value.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>

class TdmMain;

namespace ReportesDia {

// The kinds of the daily reports window.
enum Clase {
    Operaciones = 1,
    PorEmpleado = 2,
    Balance = 3,
    Utilidad = 4,
    PolizaCaja = 6,
    PolizaGeneral = 7,
    Existencias = 8
};

struct Divisa
{
    int numero = 0;
    QString nombre, claveInterna;
    QString descripcion() const { return QStringLiteral("(") + claveInterna + QStringLiteral(") ") + nombre; }
};
struct Empleado
{
    QString clave, nombre; // nombre: Nombre and both surnames
};

// The currencies the daily reports offer: neither direct, nor a module's, nor of group "1003".
// Throws db::DbError.
QList<Divisa> DivisasDia(TdmMain &dm);
// The concentrate's: neither a bank account, nor a module's, nor a product.
QList<Divisa> DivisasConcentrado(TdmMain &dm);
// The employees of level below 3, in key order.
QList<Empleado> Empleados(TdmMain &dm);

// A report ready to run: its template, window title, named values in order, and the rows'
// statement with its bound values.
struct Reporte
{
    QString archivo;
    QString titulo;
    QList<QPair<QString, QVariant>> valores;
    QString sql;
    QVariantList parametros;
};

// What the person chose for the operations of the day.
struct EleccionOperaciones
{
    int clase = Operaciones;
    bool todas = true;
    bool porCliente = false; // "&Separar por Cliente", kept while hidden
    bool detalle = false;
    Divisa divisa;
    Empleado empleado; // kind 2
    QString fecha;     // the date field's text
};
// The template, the window title and the named values of the operations report.
Reporte DescribeOperaciones(TdmMain &dm, const EleccionOperaciones &e);
// Whether the operations report reads tTempExist (one currency by rate) rather than tTempMovtos.
bool LeeExistencias(const EleccionOperaciones &e);
// The rows of the operations report into the held table: 1 rows, 0 none, 2 busy (told).
// `progreso` gets each currency's text. Throws db::DbError.
int PreparaOperaciones(TdmMain &dm, const EleccionOperaciones &e, const QDate &fecha, const QList<Divisa> &divisas,
                       const std::function<void(const QString &)> &progreso);
QString SinOperaciones(const EleccionOperaciones &e);

Reporte DescribeBalance(TdmMain &dm, int divisa, const QDate &fecha, const QString &textoFecha);
Reporte DescribeUtilidad(TdmMain &dm, const QString &textoFecha);
// The voucher of kind 6 (cash) or 7 (general), broken down by currency and account when `detalle`.
Reporte DescribePoliza(TdmMain &dm, int clase, bool detalle, const QString &textoFecha);
Reporte DescribeExistencias(TdmMain &dm, bool detalle, const QDate &fecha, const QTime &hora);

// The general detail of a day (kind 0) or the concentrate of one currency with the
// currencies related to it (kind 1).
Reporte DescribeCorteGral(TdmMain &dm, int clase, const Divisa &divisa, const QString &textoFecha);

// "Debe escribir una Fecha." for a blank date field, "Debe escribir una Fecha correcta." for
// a text that is not a date ("dd/MM/yyyy"); empty for a date. `cual` ("Inicial", "Final")
// names the field of a period.
QString RechazoTextoFecha(const QString &texto, const QString &cual = {});
// The refusal of a report of `fecha` whose previous working day is not closed yet (a company
// never closed accepts dates up to its start); empty when it may be shown.
QString RechazoSinCierreAnterior(TdmMain &dm, const QDate &fecha);

// Shared work tables held by this computer from their emptying to the end of a report.
class Retencion
{
public:
    Retencion(TdmMain &dm, const QStringList &tablas);
    ~Retencion();
    Retencion(const Retencion &) = delete;
    Retencion &operator=(const Retencion &) = delete;
    // False when another computer holds one of them.
    bool ok() const { return m_ok; }

private:
    TdmMain &m_dm;
    QStringList m_tomadas;
    bool m_ok = true;
};

// The statement of the work table's rows with their currency and customer names, in pesos and
// by side: what came in (purchases and entries) and what went out (sales and exits); bound
// values the company and, unless `conCancelados`, False for the cancelled rows the builders
// copy. `extra` adds columns.
QString FilasTemp(const QString &extra = {}, bool conCancelados = false);

// Runs `r` through the data module's main report component, to `archivoPdf` when it is set.
bool Ejecuta(const Reporte &r, const QString &archivoPdf);

} // namespace ReportesDia
