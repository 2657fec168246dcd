/*
 * Gives the day's position and the general existences in the form the cashier reports use, so that
 * ReporteCajero::Ejecuta can print both. Genera has the data module build the totals, and Describe
 * then writes the statement that reads them from tTempPosicion. The caller must hold that table
 * across both steps and the printing.
 */
#include "cash/reporteposicion.h"

#include "core/datamain.h"
#include "core/db/fieldtype.h"

namespace ReportePosicion {

int Genera(TdmMain &dm, Clase clase, const QDate &fecha)
{
    return dm.GeneraTotalesDivisas(false, {}, fecha, clase == Clase::Existencias);
}

ReporteCajero::Reporte Describe(TdmMain &dm, Clase clase, const QDate &fecha, bool desglosada, const QDateTime &ahora)
{
    const QString dia = fecha.toString(QStringLiteral("dd/MM/yyyy"));
    const QString hora = ahora.time().toString(QStringLiteral("HH:mm:ss"));
    ReporteCajero::Reporte r;
    QString titulo;
    if (clase == Clase::Existencias) {
        titulo = QStringLiteral("EXISTENCIAS A LAS ") + hora + QStringLiteral(" DEL DIA ") + dia;
        r.titulo = QStringLiteral("Existencias Generales");
        r.archivo = QStringLiteral("ExistAll.Rpt");
    } else {
        // Asked on 05/03/2024 at 14:30:00, that same day gives "POSICION ACTUAL A LAS 14:30:00 DEL
        // DIA 05/03/2024", while 04/03/2024 gives "POSICION DEL DIA 04/03/2024" without a time.
        titulo = fecha == ahora.date()
                     ? QStringLiteral("POSICION ACTUAL A LAS ") + hora + QStringLiteral(" DEL DIA ") + dia
                     : QStringLiteral("POSICION DEL DIA ") + dia;
        r.titulo = QStringLiteral("Posición");
        r.archivo = desglosada ? QStringLiteral("ResumDet.Rpt") : QStringLiteral("Resumen.Rpt");
    }
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                 {QStringLiteral("EmpleadoImpr"), dm.NombreEmpActual},
                 {QStringLiteral("Titulo"), titulo}};
    r.sql = QStringLiteral(
        "SELECT p.NumeroDivisa, p.Inicial, p.EqInicial, p.Entradas, p.EqEnts, p.Salidas, p.EqSals, p.Existencia, "
        "p.EqExist, p.Promedio, p.Utilidad, p.UtilInicial, p.Ingresos, p.Egresos, d.Divisa, d.ClaveGrupo, g.Grupo "
        "FROM tTempPosicion p LEFT JOIN tDivisas d ON d.NumeroDivisa = p.NumeroDivisa "
        "LEFT JOIN tGrupos g ON g.ClaveGrupo = d.ClaveGrupo WHERE p.NumEmp = ? AND p.Fecha = ? ORDER BY ");
    // The breakdown applies to the position alone; for the existences `desglosada` changes
    // nothing. Ordering by ClaveGrupo first keeps the currencies of one group together.
    r.sql += desglosada && clase == Clase::Posicion ? QStringLiteral("d.ClaveGrupo, p.NumeroDivisa")
                                                    : QStringLiteral("p.NumeroDivisa");
    r.parametros = {dm.EmpresaActiva, db::toStorageUntyped(fecha)};
    return r;
}

} // namespace ReportePosicion
