// The per-currency totals of a date: the rows open at its close copied into the report work
// table, then each currency totalled and its matching replayed by the same engine the close
// runs, so the profit of a past date is the profit its close recorded before rounding.

#include "common/codec1252.h"
#include "common/csv.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/datamain_p.h"
#include "core/db/transaction.h"
#include "core/emparejafifo.h"
#include "core/operacionesperiodo.h"
#include "platform/reportes/formatos.h"

#include <QFile>

using namespace datamain_p;

namespace {

const QString kTempMovtos = QStringLiteral("tTempMovtos");
const QString kTempPosicion = QStringLiteral("tTempPosicion");
const QString kCapitalInicial = QStringLiteral(" Capital Inicial");
const QString kGananciaInicial = QStringLiteral(" Ganancia Neta Inicial");

bool esEntrada(const QString &tipo)
{
    return tipo == QLatin1String("C") || tipo == QLatin1String("I");
}

void vacia(const db::Database &db, const QString &tabla)
{
    db.exec(QStringLiteral("DELETE FROM ") + db.dialect().quote(tabla), {}, tabla);
}

// The thirteen values of a currency, in the order of the file.
struct Posicion
{
    double Inicial = 0, EqInicial = 0, Entradas = 0, EqEnts = 0, Salidas = 0, EqSals = 0, Existencia = 0, EqExist = 0,
           Promedio = 0, Utilidad = 0, UtilInicial = 0, Ingresos = 0, Egresos = 0;
};

struct Divisa
{
    int numero = 0;
    QString nombre, grupo;
    bool bancos = false, modulo = false, pagare = false;
};

// A copied row as the totals read it.
struct Copia
{
    EmparejaFifo::Renglon renglon;
    QString concepto;
    int lugar = 0;
};

} // namespace

int TdmMain::CargaMovimientosTotales(bool vaciar, const QDate &fecha)
{
    const db::Database db = dbMain();
    const UsoTemporal uso(*this, kTempMovtos);
    if (!uso.ok()) {
        DialogService::actual().mensaje(DataMain::MensajeTablaOcupada, TipoMensaje::Advertencia);
        return 2;
    }
    DataMain::escribeProgreso(QStringLiteral("Preparando Información..."));
    const Sql q(db);
    db::Transaction tx(db, db::Transaction::Nesting::Join);
    if (vaciar)
        vacia(db, kTempMovtos);

    // Each source row is copied as it stands, then the pesos that each purchase or sale of the
    // date paid or received as a peso row beside it: two statements per table, no row read here.
    const QStringList &columnas = DataMain::ColumnasCopiaEstandar();
    QStringList destino = columnas;
    destino << QStringLiteral("NumEmp") << QStringLiteral("Cantidad") << QStringLiteral("LugarEnRpt")
            << QStringLiteral("FechaProceso");
    const QString empresa = QStringLiteral("CAST(? AS INTEGER)");
    QStringList pesos;
    for (const QString &c : columnas) {
        if (c == QLatin1String("NumeroDivisa"))
            pesos << QStringLiteral("0");
        else if (c == QLatin1String("Tipo"))
            pesos << QStringLiteral("CASE WHEN %1 = 'C' THEN 'E' ELSE 'I' END").arg(q(c));
        else if (c == QLatin1String("Sistema"))
            pesos << QStringLiteral("0");
        else
            pesos << q(c);
    }
    const QString delDia = QStringLiteral("%1 = ?").arg(q("Fecha"));
    const QString movidos = QStringLiteral(" AND %1 = ? AND %2 IN ('C', 'V') AND %3 <> 0 AND COALESCE(%4, 0) = 0 AND "
                                           "%5 = 1")
                                .arg(q("Fecha"), q("Tipo"), q("NumeroDivisa"), q("Sistema"), q("AfectaCaja"));
    auto copia = [&](const QString &tabla, const QString &donde, const QVariantList &params, bool procesadas) {
        const QString proceso = procesadas ? q("FechaProceso") : QStringLiteral("NULL");
        // A row of the date is in the report's body, but for the day's own initial capital.
        const int copiadas = db.exec(
            QStringLiteral("INSERT INTO %1 (%2) SELECT %3, %4, %5, CASE WHEN %6 AND COALESCE(%7, '') <> ? THEN 1 ELSE "
                           "0 END, %8 FROM %9 WHERE %10")
                .arg(q(kTempMovtos), q.lista(destino), q.lista(columnas), empresa, q("Cantidad"), delDia, q("Concepto"),
                     proceso, q(tabla))
                .arg(donde),
            QVariantList{EmpresaActiva, v(fecha), kCapitalInicial} + params, kTempMovtos);
        db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3, %4, %5, 1, %6 FROM %7 WHERE %8%9")
                    .arg(q(kTempMovtos), q.lista(destino), pesos.join(QStringLiteral(", ")), empresa, q("Cantidad"),
                         proceso, q(tabla), donde, movidos),
                QVariantList{EmpresaActiva} + params + QVariantList{v(fecha)}, kTempMovtos);
        return copiadas > 0;
    };

    const qint64 desde =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(q("IdRenglon"), q(kTempMovtos)), {},
                  kTempMovtos)
            .toLongLong();
    const bool abiertas =
        copia(QStringLiteral("tMovtos"), QStringLiteral("%1 = ? AND %2 <= ?").arg(q("NumEmp"), q("Fecha")),
              {EmpresaActiva, v(fecha)}, false);
    // Parts that this date's close or a later one processed were open at the close of the date;
    // the peso rows of earlier days are in the date's initial capital already.
    const bool procesadas = copia(QStringLiteral("tProces"),
                                  // The close date leads the search (FechaProcesoKey): "+ 0" and "|| ''" keep the
                                  // company's part of the primary key and the operation date's index from being taken
                                  // instead, which would read every row of the company, or every row up to the date.
                                  QStringLiteral("%1 >= ? AND %2 + 0 = ? AND %3 || '' <= ? AND NOT (%4 = 0 AND %3 < ?)")
                                      .arg(q("FechaProceso"), q("NumEmp"), q("Fecha"), q("NumeroDivisa")),
                                  {v(fecha), EmpresaActiva, v(fecha), v(fecha)}, true);
    // The quantities go in whole cents, by the house's rule; a quantity with a part of a cent
    // is rare, so only those rows are read back.
    std::vector<std::pair<qint64, double>> redondeadas;
    db.forEach(
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 > ? AND %2 * 100 <> ROUND(%2 * 100)")
            .arg(q("IdRenglon"), q("Cantidad"), q(kTempMovtos)),
        {desde},
        [&](const QSqlQuery &r) {
            const double cantidad = r.value(1).toDouble();
            const double enCentavos = pesosDeCentavos(centavos(cantidad));
            if (enCentavos != cantidad)
                redondeadas.emplace_back(r.value(0).toLongLong(), enCentavos);
        },
        kTempMovtos);
    for (const auto &[id, cantidad] : redondeadas)
        db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(q(kTempMovtos), q("Cantidad"), q("IdRenglon")),
                {cantidad, id}, kTempMovtos);
    tx.commit();
    return (abiertas || procesadas) ? 1 : 0;
}

int TdmMain::GeneraTotalesDivisas(bool exportar, const QString &nombreArchivo, const QDate &fecha, bool soloDivisas)
{
    if (exportar && nombreArchivo.isEmpty())
        return -1;
    const db::Database db = dbMain();
    const Sql q(db);
    auto ocupada = [] {
        DialogService::actual().mensaje(DataMain::MensajeTablaOcupada, TipoMensaje::Advertencia);
        return 2;
    };
    const QString fechaCorta = fecha.toString(QStringLiteral("dd/MM/yyyy"));
    DataMain::escribeProgreso(QStringLiteral("Generando Totales del ") + fechaCorta + QStringLiteral("..."));
    // Both work tables stay this build's until it ends, so no other computer empties them.
    const UsoTemporal usoMovtos(*this, kTempMovtos);
    if (!usoMovtos.ok())
        return ocupada();
    const UsoTemporal usoPosicion(*this, kTempPosicion);
    if (!usoPosicion.ok())
        return ocupada();
    vacia(db, kTempMovtos);
    vacia(db, kTempPosicion);

    if (CargaMovimientosTotales(false, fecha) == 0) {
        DialogService::actual().mensaje(QStringLiteral("No existen operaciones en el día."), TipoMensaje::Advertencia);
        return 0;
    }

    QFile archivo(nombreArchivo);
    TCsv csv;
    auto escribeLinea = [&] {
        archivo.write(csv.DameLinea() + QByteArrayLiteral("\r\n"));
        csv.Limpia();
    };
    if (exportar) {
        if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            DialogService::actual().mensaje(
                QStringLiteral("No es posible crear el Archivo\rpara exportar la información."),
                TipoMensaje::Advertencia);
            return -1;
        }
        for (const char *t : {"Divisa", "Inicial", "Eq Inicial", "Entradas", "Eq Ents", "Salidas", "Eq Sals",
                              "Existencia", "Eq Exist", "Promedio", "Utilidad", "Util Ini", "Ingresos", "Egresos"})
            csv.AgregaCampo(t);
        escribeLinea();
    }
    DataMain::escribeProgreso(QStringLiteral("Generando Totales del ") + fechaCorta + QStringLiteral("..."));

    std::vector<Divisa> divisas;
    db.forEach(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 NOT IN (3, 4, 5, 6, 8)%4 ORDER BY %3")
            .arg(q.lista({"NumeroDivisa", "Divisa", "ClaveGrupo", "Bancos", "Modulo", "Pagare"}), q("tDivisas"),
                 q("NumeroDivisa"),
                 soloDivisas ? QStringLiteral(" AND %1 = ? AND %2 = ?").arg(q("Bancos"), q("Modulo")) : QString()),
        soloDivisas ? QVariantList{v(false), v(false)} : QVariantList{},
        [&](const QSqlQuery &r) {
            divisas.push_back({r.value(0).toInt(), r.value(1).toString(), r.value(2).toString(),
                               campo(r, 3, db::FieldType::Boolean).toBool(),
                               campo(r, 4, db::FieldType::Boolean).toBool(),
                               campo(r, 5, db::FieldType::Boolean).toBool()});
        },
        QStringLiteral("tDivisas"));

    // One order for the close and the replay; an operation's parts go in the order the closes
    // consumed them, its open rest last, so the replay matches the same quantities the close did.
    // Every currency in one read, currency by currency: the work table has no index to read
    // one currency by, and one sort costs less than a walk of it for each.
    const QString selecciona =
        QStringLiteral("SELECT t.%1, (SELECT c.%2 FROM %3 c WHERE c.%4 = t.%4), t.%7 FROM %5 t WHERE t.%6 = ? "
                       "AND t.%8 = ? ORDER BY t.%7, t.%9, t.%10, t.%11, t.%12, "
                       "CASE WHEN t.%13 IS NULL THEN 1 ELSE 0 END, t.%13")
            .arg(QStringList{q("Tipo"), q("Folio"), q("Cotizacion"), q("Cantidad"), q("Fecha"), q("Concepto"),
                             q("AfectaCaja"), q("TipoVtaEgr"), q("FolioVtaEgr"), q("LugarEnRpt")}
                     .join(QStringLiteral(", t.")),
                 q("Resultados"), q("tConcep"), q("ClaveConcepto"), q(kTempMovtos), q("NumEmp"), q("NumeroDivisa"),
                 q("Cancelado"), q("Fecha"))
            .arg(q("Hora"), q("Folio"), q("Tipo"), q("FechaProceso"));
    std::map<int, std::vector<Copia>> porDivisa;
    db.forEach(
        selecciona, {EmpresaActiva, v(false)},
        [&](const QSqlQuery &r) {
            Copia c;
            c.renglon.tipo = r.value(0).toString();
            c.renglon.folio = r.value(1).toInt();
            c.renglon.cotizacion = r.value(2).toDouble();
            c.renglon.cantidad = r.value(3).toDouble();
            c.renglon.fecha = campo(r, 4, db::FieldType::Date).toDate();
            c.concepto = r.value(5).toString();
            c.renglon.afectaCaja = campo(r, 6, db::FieldType::Boolean).toBool();
            c.renglon.tipoVtaEgr = r.value(7).toString();
            c.renglon.folioVtaEgr = r.value(8).toInt();
            c.lugar = r.value(9).toInt();
            c.renglon.resultados = campo(r, 10, db::FieldType::Boolean).toBool();
            porDivisa[r.value(11).toInt()].push_back(std::move(c));
        },
        kTempMovtos);
    const QString insertaPosicion =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(q(kTempPosicion), q.lista({"NumEmp", "Fecha", "NumeroDivisa", "Inicial", "EqInicial", "Entradas",
                                            "EqEnts", "Salidas", "EqSals", "Existencia", "EqExist", "Promedio",
                                            "Utilidad", "UtilInicial", "Ingresos", "Egresos"}));

    db::Transaction tx(db, db::Transaction::Nesting::Join);
    for (const Divisa &d : divisas) {
        DataMain::escribeProgreso(QStringLiteral("Calculando Totales de: ") + d.nombre + QStringLiteral("..."));
        const std::vector<Copia> &filas = porDivisa[d.numero];
        if (filas.empty())
            continue;

        const bool cuenta = d.bancos && d.grupo == QLatin1String("1003");
        const bool conPesos = d.numero != 0 && !d.modulo && !cuenta;
        Posicion p;
        qint64 inicial = 0, entradas = 0, salidas = 0, existencia = 0, ingresos = 0, egresos = 0;
        double eqInicial = 0, eqEnts = 0, eqSals = 0;
        std::vector<EmparejaFifo::Renglon> compras, ventas;
        for (const Copia &c : filas) {
            const EmparejaFifo::Renglon &r = c.renglon;
            if (c.concepto == kGananciaInicial) {
                p.UtilInicial = r.cantidad;
                continue;
            }
            if (d.numero == 0 && !r.afectaCaja)
                continue;
            const qint64 a = d.numero == 0 ? centavos(r.cantidad * r.cotizacion) : centavos(r.cantidad);
            const double eq = conPesos ? r.cantidad * r.cotizacion : 0.0;
            const bool entra = esEntrada(r.tipo);
            if (r.fecha == fecha && r.resultados) {
                if (r.tipo == QLatin1String("I"))
                    ingresos += centavos(r.cantidad * r.cotizacion);
                else if (r.tipo == QLatin1String("E"))
                    egresos += centavos(r.cantidad * r.cotizacion);
            }
            if (c.lugar == 0) {
                inicial += entra ? a : -a;
                eqInicial += entra ? eq : -eq;
                existencia += entra ? a : -a;
            } else {
                (entra ? entradas : salidas) += a;
                (entra ? eqEnts : eqSals) += eq;
                existencia += entra ? a : -a;
            }
            (entra ? compras : ventas).push_back(r);
        }
        p.Inicial = pesosDeCentavos(inicial);
        p.EqInicial = eqInicial;
        p.Entradas = pesosDeCentavos(entradas);
        p.EqEnts = eqEnts;
        p.Salidas = pesosDeCentavos(salidas);
        p.EqSals = eqSals;
        p.Existencia = pesosDeCentavos(existencia);
        p.Egresos = pesosDeCentavos(egresos);

        if (conPesos) {
            EmparejaFifo::Opciones o;
            o.documentos = !d.bancos && d.pagare;
            const EmparejaFifo::Resultado r = EmparejaFifo::Empareja(compras, ventas, o);
            // A quantity that no close could take leaves the stock as the rows add it up.
            if (!r.invalido) {
                p.Utilidad = r.utilidad;
                qint64 quedan = 0, costo = 0;
                bool hayCompras = false;
                for (size_t j = 0; j < compras.size(); ++j)
                    if (r.restoCompras[j] > 0) {
                        hayCompras = true;
                        quedan += r.restoCompras[j];
                        costo += centavos(pesosDeCentavos(r.restoCompras[j]) * compras[j].cotizacion);
                    }
                if (!hayCompras)
                    for (qint64 resto : r.restoVentas)
                        quedan -= resto;
                p.Existencia = pesosDeCentavos(quedan);
                p.EqExist = pesosDeCentavos(costo);
                p.Promedio = quedan > 0 ? p.EqExist / p.Existencia : 0.0;
            }
        }
        p.Ingresos = pesosDeCentavos(ingresos) + p.Utilidad;

        const std::array<double, 13> valores{p.Inicial,     p.EqInicial,  p.Entradas, p.EqEnts,   p.Salidas,
                                             p.EqSals,      p.Existencia, p.EqExist,  p.Promedio, p.Utilidad,
                                             p.UtilInicial, p.Ingresos,   p.Egresos};
        if (exportar) {
            csv.AgregaCampo(codec1252::codifica(d.nombre));
            for (size_t i = 0; i < valores.size(); ++i)
                csv.AgregaCampo(codec1252::codifica(formatos::numero(valores[i], i == 8 ? QStringLiteral("#,##0.000000")
                                                                                        : QStringLiteral("#,##0.00"))));
            escribeLinea();
        } else {
            QVariantList fila{EmpresaActiva, v(fecha), d.numero};
            for (double x : valores)
                fila << x;
            db.exec(insertaPosicion, fila, kTempPosicion);
        }
    }
    tx.commit();
    if (exportar) {
        archivo.close();
        if (archivo.error() != QFileDevice::NoError) {
            DialogService::actual().mensaje(
                QStringLiteral("No es posible crear el Archivo\rpara exportar la información."),
                TipoMensaje::Advertencia);
            return -1;
        }
    }
    return 1;
}
