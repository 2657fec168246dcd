/*
 * Scores a customer by matching the transactional profile, the city and the state against the
 * matrix's rows, then compares the average with the reference in the preferences. The profile has
 * to be computed first, since its monthly operations, usual instrument and level are what the rows
 * are matched with. Rows are read in Numero order, and a later match of the same kind replaces an
 * earlier one.
 */
#include "compliance/screening/matrizriesgo.h"

#include "compliance/screening/perfiltransaccional.h"
#include "core/datamain.h"
#include "core/redondeo.h"

namespace MatrizRiesgo {

bool EvaluaMatrizRiesgo(TdmMain &dm, const QString &claveCliente, const QString &claveCiudad,
                        const QString &claveEstado, const QDate &fecha, double &puntaje, QString &tipoOperaciones)
{
    puntaje = 0;
    const db::Database bd = dm.dbMain();
    const QString matriz = QStringLiteral("tMatrizRiesgo");
    // On this return the score is 0 and `tipoOperaciones` keeps the caller's value.
    if (dm.Pref.PuntRsRef == 0 || claveCliente.isEmpty() || claveCliente == QLatin1String("10000000") ||
        bd.scalar(QStringLiteral("SELECT COUNT(*) FROM tMatrizRiesgo"), {}, matriz).toLongLong() == 0)
        return false;

    PerfilTransaccional::Resumen perfil;
    // No activity is passed, so the level rests on the stored months alone and is 0 without any.
    const int nivel = PerfilTransaccional::DamePerfilTransaccional(dm, claveCliente, QString(), fecha, perfil);
    const int ops = perfil.promOps;
    tipoOperaciones = perfil.tipoOperaciones;

    QString ciudadEmpresa;
    bd.forEach(
        QStringLiteral("SELECT ClaveCiudad FROM tEmpresa WHERE NumEmp = ?"), {dm.EmpresaActiva},
        [&](const QSqlQuery &q) { ciudadEmpresa = q.value(0).toString(); }, QStringLiteral("tEmpresa"));

    int valorO = 0, ciudadExacta = 0, otraCiudad = 0, estado = 0, valorI = 0, valorP = 0;
    bd.forEach(
        QStringLiteral("SELECT TipoVal, LimONivInf, LimONivSup, ClaveCiudad, ClaveEstado, InstMonet, ValorRiesgo FROM "
                       "tMatrizRiesgo ORDER BY Numero"),
        {},
        [&](const QSqlQuery &q) {
            const QString tipo = q.value(0).toString();
            const double inf = q.value(1).toDouble(), sup = q.value(2).toDouble();
            const QString ciudad = q.value(3).toString();
            const int valor = q.value(6).toInt();
            if (tipo == QLatin1String("O")) {
                // An upper bound of 0 or less leaves the range open, and a customer with no
                // operations matches no row.
                if (ops > 0 && ops >= inf && (sup <= 0 || ops <= sup))
                    valorO = valor;
            } else if (tipo == QLatin1String("C")) {
                if (claveCiudad.isEmpty())
                    return;
                // A row without a city stands for any city but the company's own, and does not
                // apply once an exact match has scored.
                if (!ciudad.isEmpty() && ciudad == claveCiudad)
                    ciudadExacta = valor;
                else if (ciudad.isEmpty() && ciudadExacta == 0 && claveCiudad != ciudadEmpresa)
                    otraCiudad = valor;
            } else if (tipo == QLatin1String("E")) {
                if (!claveEstado.isEmpty() && q.value(4).toString() == claveEstado)
                    estado = valor;
            } else if (tipo == QLatin1String("I")) {
                if (!perfil.instrumento.isEmpty() && q.value(5).toString() == perfil.instrumento)
                    valorI = valor;
            } else if (tipo == QLatin1String("P")) {
                // Here an upper bound of 0 matches nothing.
                if (nivel > 0 && nivel >= inf && nivel <= sup)
                    valorP = valor;
            }
        },
        matriz);
    // The most specific location wins, not the highest: an exact city worth 3 beats a state worth
    // 5. A part worth 0 counts as not matched.
    const int ubicacion = ciudadExacta >= 1 ? ciudadExacta : estado >= 1 ? estado : otraCiudad;
    // Always divided by four, so a part without a match lowers the score: 3, 2, 0 and 4 add up to
    // 9 and give 2.25.
    puntaje = DataMain::Redondea(2, (valorO + ubicacion + valorI + valorP) / 4.0);
    return puntaje > dm.Pref.PuntRsRef;
}

} // namespace MatrizRiesgo
