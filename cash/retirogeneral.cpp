/*
 * Brings the balances of the other people to zero with transfer rows in favour of the current
 * user. Rechazo is the date check to ask first, as Genera does not repeat it. Genera reads the
 * people and the cash currencies into lists, then walks them person by person, getting each
 * balance from SumaTraspasosCajero and writing it through grabaSaldo. Peso amounts are gathered
 * over all the currencies and written as one last row per person.
 */
#include "cash/retirogeneral.h"

#include "cash/fechaoperacion.h"
#include "cash/traspasos.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"

#include <QSqlQuery>
#include <cmath>

namespace RetiroGeneral {

namespace {

struct Divisa
{
    int numero = 0;
    QString nombre;
    QString claveGrupo;
    bool bancos = false;
};

// The row that brings `saldo` to zero: what is held comes back ("R"), what is owed is handed
// over ("D").
void grabaSaldo(TdmMain &dm, const QString &persona, int divisa, const QDate &fecha, double saldo)
{
    Traspasos::Traspaso t;
    // The sign goes into the type and the amount is never negative: 150 gives "R" of 150, -40
    // gives "D" of 40, and an exact zero gives "D" of 0.
    t.tipo = saldo > 0 ? QStringLiteral("R") : QStringLiteral("D");
    t.divisa = divisa;
    t.fecha = fecha;
    t.cantidad = saldo > 0 ? saldo : -saldo;
    t.claveEmp = dm.ClaveEmpActual;
    t.empRecibe = persona;
    t.sistema = true;
    Traspasos::Graba(dm, t);
}

} // namespace

QString Rechazo(TdmMain &dm, const QDate &fecha)
{
    const FechaOperacion::Fechas f = FechaOperacion::DameFechas(dm);
    // Before the first close there is no closed day to compare with, so the date is accepted.
    if (!f.ultCierre.isValid())
        return {};
    // Run after the day's close its rows would belong to a closed day no close marks.
    if (fecha <= f.ultCierre)
        return FechaOperacion::DiaCerrado();
    QDate anterior, siguiente;
    QString descripcion;
    dm.ChecaDiaNoLaboral(nullptr, anterior, fecha, siguiente, descripcion);
    // With a last close of 04/03, running on 05/03 is accepted because 04/03 is the working day
    // before it; running on 06/03 is refused because 05/03 is still open.
    if (anterior.isValid() && anterior > f.ultCierre)
        return QStringLiteral(
                   "No es posible generar los Retiros\rporque no ha efectuado el cierre del día anterior (") +
               anterior.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(").");
    return {};
}

int Genera(TdmMain &dm, const QDate &fecha, const Avance &avance)
{
    const db::Database base = dm.dbMain();
    QStringList personas;
    base.forEach(
        QStringLiteral("SELECT ClaveEmp FROM tEmps WHERE Nivel < 3 AND ClaveEmp <> ? ORDER BY ClaveEmp"),
        {dm.ClaveEmpActual}, [&](const QSqlQuery &q) { personas << q.value(0).toString(); }, QStringLiteral("tEmps"));
    QList<Divisa> divisas;
    base.forEach(
        QStringLiteral("SELECT NumeroDivisa, Divisa, ClaveGrupo, Bancos FROM tDivisas WHERE Bancos = ? AND Modulo = ? "
                       "ORDER BY NumeroDivisa"),
        {db::toStorageUntyped(false), db::toStorageUntyped(false)},
        [&](const QSqlQuery &q) {
            divisas.append(
                {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toLongLong() != 0});
        },
        QStringLiteral("tDivisas"));

    // An empty callback means go on, so Genera can be called without any Avance.
    const auto sigue = [&] { return !avance.sigue || avance.sigue(); };
    int filas = 0;
    for (const QString &persona : std::as_const(personas)) {
        // Adding doubles can leave a residue: 0.1 + 0.2 - 0.3 is about 0.00000000000000006, which
        // would be written as an "R". Rounded to the cent below it becomes 0 and takes the "D"
        // branch.
        double totalPesos = 0;
        for (const Divisa &d : std::as_const(divisas)) {
            if (!sigue())
                return filas;
            if (avance.muestra)
                avance.muestra(QStringLiteral("Buscando operaciones de: ") + persona + QStringLiteral(" en ") +
                               d.nombre + QStringLiteral("..."));
            double pesos = 0, saldo = 0;
            dm.SumaTraspasosCajero(d.numero, persona, fecha, d.claveGrupo, d.bancos, pesos, saldo);
            totalPesos += pesos;
            // Currency 0 is the pesos: it adds to totalPesos like the others but gets no row here,
            // since its row can be written only when every currency has been summed.
            if (d.numero != 0) {
                grabaSaldo(dm, persona, d.numero, fecha, saldo);
                ++filas;
            }
        }
        if (!sigue())
            return filas;
        // Sums of many amounts: to the cent, so that a zero balance is a "D" of 0.
        grabaSaldo(dm, persona, 0, fecha, static_cast<double>(std::llround(totalPesos * 100)) / 100);
        ++filas;
    }
    return filas;
}

} // namespace RetiroGeneral
