/*
 * Maintains monthly customer profiles in tPerfilCltes and derives from them the level and habits
 * used to judge new operations. A month's row is dated on its last day and is either increased as
 * an operation comes in or rebuilt from the operations themselves; both ways write inside a
 * transaction. Initial profiles share the table under the EsInicial flag, and a system-made one is
 * dated before the company's start so that it sorts first. Readers average the rows up to the
 * month before the given date, so the current month does not influence its own evaluation.
 */
#include "compliance/screening/perfiltransaccional.h"

#include "compliance/screening/instrumentos.h"
#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"

#include <QHash>
#include <algorithm>

namespace PerfilTransaccional {

namespace {

const QString kPerfiles = QStringLiteral("tPerfilCltes");
const QString kClientePublico = QStringLiteral("10000000");

// The date that identifies a month's row: 10 February 2024 gives 29 February 2024. Writers must
// use it, or a month would end up with more than one row.
QDate ultimoDia(const QDate &fecha)
{
    return QDate(fecha.year(), fecha.month(), fecha.daysInMonth());
}

bool si(const QVariant &v)
{
    return !v.isNull() && v.toInt() != 0;
}

// "" with no purchases nor sales, "B" as many of each, "C" more purchases, else "V".
QString tipoComun(int compras, int ventas)
{
    if (compras == 0 && ventas == 0)
        return {};
    if (compras == ventas)
        return QStringLiteral("B");
    return ventas < compras ? QStringLiteral("C") : QStringLiteral("V");
}

// The column of instrument code "01" to "07"; empty for any other.
QString columnaInstrumento(const QString &codigo)
{
    // The result is spliced into SQL as a column name, so just the seven fixed names may come out.
    // A text that is not a number converts to 0 and gives an empty name.
    const int n = codigo.toInt();
    return n >= 1 && n <= 7 ? QStringLiteral("InstMon0%1").arg(n) : QString();
}

// A system-made initial profile sorts before every month: the last day of the month before
// the company's start of operations.
QDate fechaPerfilInicial(const TdmMain &dm, const QDate &fechaOperacion)
{
    // Without a valid start date the operation's own month is used. A start on 15 March 2020 gives
    // 29 February 2020.
    const QDate inicio = dm.FechaIniOps.isValid() ? dm.FechaIniOps : fechaOperacion;
    return QDate(inicio.year(), inicio.month(), 1).addDays(-1);
}

} // namespace

// Finds the level whose range holds the amount, or 0 when none does. A casa or transmisor is given
// 16 without consulting the table.
short DameNivelTransaccional(TdmMain &dm, bool casaOTransmisor, double importeUSD)
{
    if (casaOTransmisor)
        return 16;
    // The bounds are in cents with gaps of one cent between levels.
    const double importe = DataMain::Redondea(2, importeUSD);
    if (importe == 0)
        return 0;
    short nivel = 0;
    bool fin = false;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Nivel, LimInf, LimSup FROM tNivelAlertaOps ORDER BY Nivel"), {},
        [&](const QSqlQuery &q) {
            // The callback has no way to end the loop, so this flag makes the first decision final
            // and the remaining rows are passed over.
            if (fin)
                return;
            const double inf = q.value(1).toDouble(), sup = q.value(2).toDouble();
            // A lower bound of 0 or less ends the search, so the levels after such a row are not
            // considered.
            if (inf <= 0) {
                fin = true;
                return;
            }
            // An upper bound of 0 or less means no limit. With level 1 from 0.01 to 1000.00 and
            // level 2 from 1000.01 upwards, 1000.004 has been rounded to 1000.00 and falls in
            // level 1; unrounded it would fall in the gap between them.
            if (importe >= inf && (sup <= 0 || importe <= sup)) {
                nivel = short(q.value(0).toInt());
                fin = true;
            }
        },
        QStringLiteral("tNivelAlertaOps"));
    return nivel;
}

// Does two independent things in one transaction: creates the initial profile if the preferences
// ask for it and there is none, and adds the operation to its month if it is large enough. The
// opsPrevias, pesosPrevios and usdPrevios arguments count just when the month has no row yet.
void ActualizaPerfilConOperacion(TdmMain &dm, const QString &claveCliente, int numeroDivisa, const QString &tipo,
                                 const QDate &fecha, bool casaOTransmisor, int opsPrevias, double pesosOperacion,
                                 double pesosPrevios, double usdOperacion, double usdPrevios, double limConsInu,
                                 double limRelevant)
{
    QString nombre, codigo;
    // Neither a code nor an extra text is given, so the instrument depends on the currency alone.
    Instrumentos::DameInstrumentoMonetario(dm, {}, numeroDivisa, {}, nombre, codigo);
    const QString instrumento = columnaInstrumento(codigo);
    const bool compra = tipo == QLatin1String("C");
    const int empresa = dm.EmpresaActiva;
    const db::Database bd = dm.dbMain();
    db::Transaction t(bd, db::Transaction::Nesting::Join);

    const bool hayInicial =
        bd.scalar(QStringLiteral("SELECT COUNT(*) FROM tPerfilCltes WHERE NumEmp = ? AND ClaveCliente = ? AND "
                                 "EsInicial = ?"),
                  {empresa, claveCliente, true}, kPerfiles)
            .toLongLong() > 0;
    if (!hayInicial && dm.Pref.CreaPerfilIni == 1) {
        // The declared amount is never below limConsInu: an operation of 200 with a limit of 500
        // creates a profile of 500. It is also the average, because the row states one operation.
        const double monto = std::max(usdOperacion, limConsInu);
        const QString origen = QStringLiteral("Actividad a la que se dedica");
        // Sistema set to true is what makes DamePerfilInicial report kind 3 and lets
        // BorraPerfilInicialSistema delete the row later.
        bd.exec(QStringLiteral("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha, NumOps, MontoAcumMN, "
                               "MontoAcEqDll, PromedioMN, PromedioDlls, NivelTrans, %1, EsInicial, FecUltActPI, "
                               "TipoMComun, OrigenRecs, DestinoRecs, NumComps, NumVents, Sistema, OrigenActiv, "
                               "DestinoActiv) VALUES (?, ?, ?, 1, 0, ?, 0, ?, 0, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(instrumento.isEmpty() ? QStringLiteral("InstMon01") : instrumento),
                {empresa, claveCliente, fechaPerfilInicial(dm, fecha), monto, monto, true, QDate::currentDate(),
                 compra ? QStringLiteral("C") : QStringLiteral("V"), origen, origen, compra ? 1 : 0, compra ? 0 : 1,
                 true, true, true},
                kPerfiles);
    }

    // Smaller operations leave the month's row as it is, and a limit of 0 turns the amount test
    // off. A casa or transmisor is recorded whatever the amount.
    if (casaOTransmisor || (limConsInu > 0 && limConsInu <= usdOperacion)) {
        const QDate mes = ultimoDia(fecha);
        // The literal 0 keeps six columns in the SELECT when there is no instrument column, so
        // that index 5 can still be read.
        const QString cuentaInst = instrumento.isEmpty() ? QStringLiteral("0") : instrumento;
        // Starting totals from the caller, replaced by the stored ones when the month already has
        // a row.
        int n = opsPrevias, compras = 0, ventas = 0, enInstrumento = 0;
        double pesos = pesosPrevios, usd = usdPrevios;
        bool hay = false;
        bd.forEach(
            QStringLiteral("SELECT NumOps, MontoAcumMN, MontoAcEqDll, NumComps, NumVents, %1 FROM tPerfilCltes "
                           "WHERE NumEmp = ? AND ClaveCliente = ? AND Fecha = ?")
                .arg(cuentaInst),
            {empresa, claveCliente, mes},
            [&](const QSqlQuery &q) {
                hay = true;
                n = q.value(0).toInt();
                pesos = q.value(1).toDouble();
                usd = q.value(2).toDouble();
                compras = q.value(3).toInt();
                ventas = q.value(4).toInt();
                enInstrumento = q.value(5).toInt();
            },
            kPerfiles);
        // Creating a bare row first lets the single UPDATE below serve both new and existing
        // months.
        if (!hay)
            bd.exec(
                QStringLiteral("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha, Sistema) VALUES (?, ?, ?, ?)"),
                {empresa, claveCliente, mes, true}, kPerfiles);
        const int ops = n + 1;
        pesos += pesosOperacion;
        usd += usdOperacion;
        // Here n is still the count before this operation, so the first one of a month gets level
        // 0 unless it reaches limRelevant or comes from a casa or transmisor. The level itself is
        // taken from the month's accumulated dollars, not from this operation's.
        const bool conNivel = n > 0 || casaOTransmisor || (limRelevant > 0 && limRelevant <= usdOperacion);
        const short nivel = conNivel ? DameNivelTransaccional(dm, casaOTransmisor, usd) : short(0);
        (compra ? compras : ventas) += 1;
        QString sql = QStringLiteral("UPDATE tPerfilCltes SET NumOps = ?, MontoAcumMN = ?, MontoAcEqDll = ?, "
                                     "PromedioMN = ?, PromedioDlls = ?, NivelTrans = ?, NumComps = ?, NumVents = ?, "
                                     "TipoMComun = ?");
        // The values follow the order of the placeholders. The purchase or sale has to be counted
        // beforehand, because tipoComun compares the new counts. Dividing by ops is safe from zero
        // as it is n + 1.
        QVariantList valores{
            ops,   pesos,   usd,    DataMain::Redondea(2, pesos / ops), DataMain::Redondea(2, usd / ops),
            nivel, compras, ventas, tipoComun(compras, ventas)};
        // The optional column and its value are both added before the WHERE part and its keys;
        // otherwise the placeholders and values would no longer correspond.
        if (!instrumento.isEmpty()) {
            sql += QStringLiteral(", %1 = ?").arg(instrumento);
            valores << enInstrumento + 1;
        }
        sql += QStringLiteral(" WHERE NumEmp = ? AND ClaveCliente = ? AND Fecha = ?");
        valores << empresa << claveCliente << mes;
        bd.exec(sql, valores, kPerfiles);
    }
    t.commit();
}

// Replaces the month's figures with totals gathered anew instead of adding to them, so repeating
// it over the same operations gives the same row. A month left without operations loses its row,
// unless the customer is a casa or transmisor.
void RecalculaPerfilMes(TdmMain &dm, const QString &claveCliente, bool casaOTransmisor, const QDate &fecha,
                        double cotizUSD, double limConsInu, double limRelevant)
{
    const QDate primero(fecha.year(), fecha.month(), 1), mes = ultimoDia(fecha);
    double pesosDia = 0, pesos = 0, usdDia = 0, usdCantidad = 0;
    QString folios, primeraFecha, claves;
    bool todoEnUSD = false;
    int ops = 0, compras = 0, ventas = 0;
    TdmMain::ConteoInstrumentos instrumentos{};
    // Fills the totals through its reference arguments. The daily amounts, folios, first date and
    // keys are required by the call but not used afterwards.
    dm.AcumulaOperacionesCliente(claveCliente, pesosDia, mes, primero, cotizUSD, limConsInu, pesos, folios,
                                 primeraFecha, claves, todoEnUSD, usdDia, usdCantidad, ops, compras, ventas,
                                 instrumentos);
    const int empresa = dm.EmpresaActiva;
    const db::Database bd = dm.dbMain();
    db::Transaction t(bd, db::Transaction::Nesting::Join);
    if (ops > 0 || casaOTransmisor) {
        double usd = 0;
        // When all was in dollars and LimDllsVal is on, the dollar quantity is taken as it is;
        // otherwise pesos are converted, 20000 at 18 giving 1111.11. Without a positive rate the
        // dollars stay at 0.
        if (todoEnUSD && dm.Pref.LimDllsVal)
            usd = usdCantidad;
        else if (cotizUSD > 0)
            usd = DataMain::Redondea(2, pesos / cotizUSD);
        // A casa or transmisor can get here with no operations, hence the guard against dividing
        // by zero.
        const double promMN = ops > 0 ? DataMain::Redondea(2, pesos / ops) : 0;
        const double promUSD = ops > 0 ? DataMain::Redondea(2, usd / ops) : 0;
        // ops already includes the whole month, so more than one here matches the n > 0 of
        // ActualizaPerfilConOperacion.
        const bool conNivel = ops > 1 || casaOTransmisor || (limRelevant > 0 && limRelevant <= usd);
        const short nivel = conNivel ? DameNivelTransaccional(dm, casaOTransmisor, usd) : short(0);
        const bool hay = bd.scalar(QStringLiteral("SELECT COUNT(*) FROM tPerfilCltes WHERE NumEmp = ? AND "
                                                  "ClaveCliente = ? AND Fecha = ?"),
                                   {empresa, claveCliente, mes}, kPerfiles)
                             .toLongLong() > 0;
        if (!hay)
            bd.exec(
                QStringLiteral("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha, Sistema) VALUES (?, ?, ?, ?)"),
                {empresa, claveCliente, mes, true}, kPerfiles);
        QVariantList valores{ops, pesos, usd, promMN, promUSD, nivel};
        // Slot 0 is left out: slots 1 to 7 match InstMon01 to InstMon07, and they must be added
        // between the level and the counts, as in the UPDATE.
        for (size_t i = 1; i <= 7; ++i)
            valores << instrumentos[i];
        valores << compras << ventas << tipoComun(compras, ventas) << empresa << claveCliente << mes;
        bd.exec(
            QStringLiteral("UPDATE tPerfilCltes SET NumOps = ?, MontoAcumMN = ?, MontoAcEqDll = ?, PromedioMN = ?, "
                           "PromedioDlls = ?, NivelTrans = ?, InstMon01 = ?, InstMon02 = ?, InstMon03 = ?, "
                           "InstMon04 = ?, InstMon05 = ?, InstMon06 = ?, InstMon07 = ?, NumComps = ?, NumVents = ?, "
                           "TipoMComun = ? WHERE NumEmp = ? AND ClaveCliente = ? AND Fecha = ?"),
            valores, kPerfiles);
    } else {
        // Restricted to rows that are not initial, so an initial profile bearing the same date
        // survives.
        bd.exec(QStringLiteral("DELETE FROM tPerfilCltes WHERE NumEmp = ? AND ClaveCliente = ? AND Fecha = ? AND "
                               "EsInicial = ?"),
                {empresa, claveCliente, mes, false}, kPerfiles);
        // Must follow the DELETE above, because it acts just when a single row is left for the
        // customer.
        BorraPerfilInicialSistema(dm, claveCliente);
    }
    t.commit();
}

// An initial profile made by the system is dropped once it is the customer's last row; while
// another row remains, nothing is touched. A last row that is a month's, or an initial profile not
// made by the system, fails the DELETE's conditions and stays.
void BorraPerfilInicialSistema(TdmMain &dm, const QString &claveCliente)
{
    const db::Database bd = dm.dbMain();
    const QVariantList clave{dm.EmpresaActiva, claveCliente};
    if (bd.scalar(QStringLiteral("SELECT COUNT(*) FROM tPerfilCltes WHERE NumEmp = ? AND ClaveCliente = ?"), clave,
                  kPerfiles)
            .toLongLong() != 1)
        return;
    bd.exec(QStringLiteral("DELETE FROM tPerfilCltes WHERE NumEmp = ? AND ClaveCliente = ? AND EsInicial = ? AND "
                           "Sistema = ?"),
            clave + QVariantList{true, true}, kPerfiles);
}

// Turns the position of the highest count into a code: a highest count in the fifth place gives
// "05", and all zeros give "00". The comparison is strict, so equal counts go to the lower code.
QString InstMonCom(const std::array<int, 7> &instMon)
{
    size_t mayor = 0;
    for (size_t i = 1; i < instMon.size(); ++i)
        if (instMon[i] > instMon[mayor])
            mayor = i;
    return instMon[mayor] > 0 ? QStringLiteral("0%1").arg(mayor + 1) : QStringLiteral("00");
}

// Returns the level and fills `r` with averages and habits from the stored rows. `r` is reset
// first, so an excluded customer leaves it with its defaults and level 0.
int DamePerfilTransaccional(TdmMain &dm, const QString &claveCliente, const QString &claveActividad, const QDate &fecha,
                            Resumen &r)
{
    r = Resumen{};
    if (claveCliente.isEmpty() || claveCliente == kClientePublico)
        return 0;
    int nivel = 0;
    // This 16 is a starting value that lasts only when there are no stored rows; otherwise their
    // average replaces it below.
    if (dm.Pref.NivelUnPorc == 0 &&
        (claveActividad == QLatin1String("9503005") || claveActividad == QLatin1String("6999992"))) {
        nivel = 16;
        r.todasOps = true;
    }
    // The month of `fecha` is left out: 15 May gives 30 April. Initial profiles are not filtered
    // out, so one within the range weighs in the averages like a month.
    const QDate hasta = QDate(fecha.year(), fecha.month(), 1).addDays(-1);
    int filas = 0, compras = 0, ventas = 0;
    double sumaNivel = 0, sumaMonto = 0, sumaPromedio = 0, sumaOps = 0;
    QHash<QString, int> usos;
    QString usual;
    dm.dbMain().forEach(
        QStringLiteral("SELECT NivelTrans, MontoAcEqDll, PromedioDlls, NumOps, TipoMComun, InstMon01, InstMon02, "
                       "InstMon03, InstMon04, InstMon05, InstMon06, InstMon07 FROM tPerfilCltes WHERE NumEmp = ? AND "
                       "ClaveCliente = ? AND Fecha <= ? ORDER BY Fecha"),
        {dm.EmpresaActiva, claveCliente, hasta},
        [&](const QSqlQuery &q) {
            ++filas;
            sumaNivel += q.value(0).toDouble();
            sumaMonto += q.value(1).toDouble();
            sumaPromedio += q.value(2).toDouble();
            sumaOps += q.value(3).toDouble();
            const QString tipo = q.value(4).toString();
            // A "B" month counts on both sides, so it does not tip the comparison between
            // purchases and sales.
            if (tipo == QLatin1String("C") || tipo == QLatin1String("B"))
                ++compras;
            if (tipo == QLatin1String("V") || tipo == QLatin1String("B"))
                ++ventas;
            std::array<int, 7> inst{};
            for (int i = 0; i < 7; ++i)
                inst[size_t(i)] = q.value(5 + i).toInt();
            const QString codigo = InstMonCom(inst);
            const int veces = ++usos[codigo];
            // Counts how often each code was a month's main instrument. A tie stays with the code
            // that reached the count first: 01, 05, 05, 01 gives 05. Months without instruments
            // count as "00".
            if (usual.isEmpty() || veces > usos.value(usual))
                usual = codigo;
        },
        kPerfiles);
    if (filas > 0) {
        // The mean is rounded to a whole level, since it is looked up by number below: levels 0, 3
        // and 4 average 2.33 and give 2.
        nivel = int(DataMain::Redondea(0, sumaNivel / filas));
        r.promMontoUSD = sumaMonto > 0 ? DataMain::Redondea(2, sumaMonto / filas) : 0;
        r.promPromedioUSD = sumaPromedio > 0 ? DataMain::Redondea(2, sumaPromedio / filas) : 0;
        r.promOps = sumaOps > 0 ? int(DataMain::Redondea(0, sumaOps / filas)) : 0;
    }
    // "01" covers the case of no rows; rows whose instruments are all zero can still yield "00".
    r.instrumento = usual.isEmpty() ? QStringLiteral("01") : usual;
    r.tipoOperaciones = compras == ventas  ? QStringLiteral("Compra y Venta")
                        : ventas < compras ? QStringLiteral("Compra")
                                           : QStringLiteral("Venta");
    if (nivel > 0)
        dm.dbMain().forEach(
            QStringLiteral("SELECT Porcentaje, TodasOps FROM tNivelAlertaOps WHERE Nivel = ?"), {nivel},
            [&](const QSqlQuery &q) {
                r.porcentaje = q.value(0).toDouble();
                // When NivelUnPorc is 0 the level's own setting replaces the one made above for
                // the activity; with another value it is not taken from the table.
                if (dm.Pref.NivelUnPorc == 0)
                    r.todasOps = si(q.value(1));
            },
            QStringLiteral("tNivelAlertaOps"));
    return nivel;
}

// `tipo` ends as 0 without an initial profile, 3 for one made by the system and 1 for any other.
// Should there be several, the oldest decides.
void DamePerfilInicial(TdmMain &dm, const QString &claveCliente, int &tipo, double &montoUSD)
{
    tipo = 0;
    montoUSD = 0;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Sistema, MontoAcEqDll FROM tPerfilCltes WHERE NumEmp = ? AND ClaveCliente = ? AND "
                       "EsInicial = ? ORDER BY Fecha LIMIT 1"),
        {dm.EmpresaActiva, claveCliente, true},
        [&](const QSqlQuery &q) {
            tipo = si(q.value(0)) ? 3 : 1;
            montoUSD = q.value(1).toDouble();
        },
        kPerfiles);
}

} // namespace PerfilTransaccional
