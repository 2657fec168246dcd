/*
 * Chooses cheque accounts, has the statement builder fill tTempMovtos for them and describes the
 * report over that table. The list from Cuentas goes to Prepara, and the report of Describe is run
 * once Prepara has finished. NumeroDivisa identifies an account throughout, since the builder and
 * the report both work by it and not by the account number.
 */
#include "cash/estadoscuenta.h"

#include "core/datamain.h"
#include "core/estadocuenta.h"

#include <QSqlQuery>

namespace EstadosCuenta {

QList<Cuenta> Cuentas(TdmMain &dm, const QString &numCuenta, const QString &claveGrupo)
{
    QString sql = QStringLiteral("SELECT NumCuenta, NumeroDivisa FROM tCuentas WHERE Activa = ?");
    QVariantList params{true};
    // The account number wins over the group: when both are given, claveGrupo is ignored.
    if (!numCuenta.isEmpty()) {
        sql += QStringLiteral(" AND NumCuenta = ?");
        params << numCuenta;
    } else if (!claveGrupo.isEmpty()) {
        sql += QStringLiteral(" AND ClaveGrupo = ?");
        params << claveGrupo;
    }
    sql += QStringLiteral(" ORDER BY ClaveGrupo, NumCuenta, NumEmp");
    QList<Cuenta> r;
    dm.dbMain().forEach(
        sql, params,
        [&](const QSqlQuery &q) {
            // Compared by NumeroDivisa because Prepara calls the builder once per element, and a
            // repeated one would be loaded twice.
            const Cuenta c{q.value(0).toString(), q.value(1).toInt()};
            // Two companies' accounts of one number share their currency: one statement.
            for (const Cuenta &ya : r)
                if (ya.numeroDivisa == c.numeroDivisa)
                    return;
            r << c;
        },
        QStringLiteral("tCuentas"));
    return r;
}

Resultado Prepara(TdmMain &dm, const QList<Cuenta> &cuentas, const QDate &inicio, const QDate &fin,
                  const std::function<void(const QString &)> &progreso)
{
    // True when the table could not be emptied.
    if (dm.BorraTempMovtos())
        return Resultado::Ocupada;
    bool alguna = false;
    for (const Cuenta &c : cuentas) {
        if (progreso)
            progreso(QStringLiteral("Buscando operaciones de: ") + c.numCuenta + QStringLiteral("..."));
        const int r = DataMain::CargaEstadoCuenta(dm, c.numeroDivisa, true, inicio, fin, false, false);
        // A result of 2 ends the whole run as Ocupada, even if earlier accounts had operations; 1
        // means this account had some.
        if (r == 2)
            return Resultado::Ocupada;
        alguna = alguna || r == 1;
    }
    return alguna ? Resultado::Listo : Resultado::SinOperaciones;
}

ReportesDia::Reporte Describe(TdmMain &dm, bool detalle, const QString &textoInicio, const QString &textoFin)
{
    ReportesDia::Reporte r;
    // The flag alone picks the layout; the query and its values are the same for both.
    r.archivo = detalle ? QStringLiteral("CargAbon.Rpt") : QStringLiteral("CarAbTot.Rpt");
    r.titulo = QStringLiteral("Estado de Cuenta");
    r.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                 {QStringLiteral("Titulo"),
                  QStringLiteral("ESTADO DE CUENTA  DEL ") + textoInicio + QStringLiteral(" AL ") + textoFin}};
    // The balance row (folio -1) carries its own sign; every other row adds as an entry or
    // subtracts as an exit.
    r.sql = QStringLiteral(
        "SELECT t.NumeroDivisa, d.Divisa AS NumCuenta, g.Simbolo, g.DescCorta, t.Fecha, t.Tipo, t.Folio, "
        "t.Concepto, t.NumeroCheque, t.Observaciones, "
        "CASE WHEN t.Folio = -1 THEN t.Cantidad END AS SaldoInicial, "
        "CASE WHEN t.Folio <> -1 AND t.Tipo IN (?, ?) THEN t.Cantidad END AS Abono, "
        "CASE WHEN t.Folio <> -1 AND t.Tipo NOT IN (?, ?) THEN t.Cantidad END AS Cargo, "
        "CASE WHEN t.Folio = -1 OR t.Tipo IN (?, ?) THEN t.Cantidad ELSE -t.Cantidad END AS Movimiento "
        "FROM tTempMovtos t LEFT JOIN tDivisas d ON d.NumeroDivisa = t.NumeroDivisa "
        "LEFT JOIN tGrupos g ON g.ClaveGrupo = d.ClaveGrupo "
        "ORDER BY g.ClaveGrupo, t.NumeroDivisa, t.Fecha, t.Hora, t.Folio");
    // Fills the six placeholders of the three type lists, each needing "I" and "C" in that order.
    // A row of any other type with 100 shows 100 as Cargo and -100 as Movimiento.
    for (int i = 0; i < 3; ++i)
        r.parametros << QStringLiteral("I") << QStringLiteral("C");
    return r;
}

} // namespace EstadosCuenta
