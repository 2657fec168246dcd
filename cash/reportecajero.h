#pragma once
// The cashier reports: what should be in one cashier's drawer (summary, detailed, or on the
// receipt printer) and the consolidated report of every cash box. The rows are built into the
// shared work table tTempMovtos, currency by currency, while this computer holds it, and the
// templates read them back filtered by bound values. The day-close check is shared with the
// position report.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class TdmMain;

namespace ReporteCajero {

enum class Clase { Resumen, Detalle, Recibo, Consolidado };

struct Cajero
{
    QString clave;
    QString nombre; // the full name: Nombre, ApellidoPaterno, ApellidoMaterno
};

// The people who may hold a cash box (level below 3), in key order. Throws db::DbError.
QList<Cajero> Cajeros(TdmMain &dm);
// The window's notice when there is none.
QString SinCajeros();

// The refusal of a typed date text ("dd/MM/yyyy" with its mask): "Debe escribir una Fecha."
// when blank, "Debe escribir una Fecha correcta." when it is not a date; empty when it is one.
QString RechazoTextoFecha(const QString &texto);

// The refusal of a report of `fecha` whose previous working day is not closed yet; empty when
// it may be shown. Throws db::DbError.
QString RechazoCierreAnterior(TdmMain &dm, const QDate &fecha);
// A non-working `fecha`: the next working day and the words that name it; nothing otherwise.
struct DiaNoLaboral
{
    QDate siguiente;
    QString aviso; // "La fecha seleccionada es un día no laborable, ... siguiente día disponible."
};
std::optional<DiaNoLaboral> RevisaDiaNoLaboral(TdmMain &dm, const QDate &fecha);

// tTempMovtos held by this computer from its emptying to the end of the report, so no other
// computer empties it in between. Released when it goes.
class TablaReporte
{
public:
    explicit TablaReporte(TdmMain &dm);
    ~TablaReporte();
    TablaReporte(const TablaReporte &) = delete;
    TablaReporte &operator=(const TablaReporte &) = delete;
    // False when another computer holds the table or it could not be emptied.
    bool ok() const { return m_ok; }

private:
    TdmMain &m_dm;
    bool m_ok = false;
};

enum class Resultado { Listo, SinOperaciones, Ocupada };
// The rows of the report of `clase` for `cajero` (every cashier for the consolidated one)
// into the table the caller holds. `progreso` gets each step's text. Throws db::DbError.
Resultado Prepara(TdmMain &dm, Clase clase, const QString &cajero, const QDate &fecha,
                  const std::function<void(const QString &)> &progreso);
// "No existen operaciones registradas por: " + name, or the consolidated one's text.
QString SinOperaciones(Clase clase, const QString &nombre);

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
Reporte Describe(TdmMain &dm, Clase clase, const Cajero &cajero, const QDate &fecha);

// Runs `r` through the data module's main report component, to its preview, to the printer
// (`impresora`) or to `archivoPdf` when that is set. False when it did not print.
bool Ejecuta(TdmMain &dm, const Reporte &r, bool impresora, const QString &archivoPdf);
// The summary on the receipt printer: this computer's form 18 or "RCAJA100.RPT" once, the
// copies paced by PausaPrn; a failed copy shows the printing problem and ends the copies.
bool ImprimeEnRecibo(TdmMain &dm, const Reporte &r);

} // namespace ReporteCajero
