// Stock of a currency from the open operations, its balance, the rate at which an exit
// leaves, and a cashier's movements of one day.

#include "core/datamain.h"
#include "core/datamain_p.h"
#include "core/db/batchinsert.h"
#include "core/db/fieldtype.h"
#include "core/db/lease.h"
#include "core/db/transaction.h"
#include "core/existencias.h"
#include "core/operacionesperiodo.h"

#include <QDebug>
#include <algorithm>

using namespace datamain_p;

namespace {

// Rebuilds what is left of a currency's entries from the open operations and answers from it the
// stock, the result of a check and the rate of an exit. Stock and exit rate both pass through
// calculaLotes, which fills a shared work table, so its use must be taken first; the balance is
// summed straight from the operations. An exit is then recorded under a folio drawn together with
// its row. The cashier sums add up one day's transfers and operations, for one person or for
// everybody. Amounts are added as whole hundredths and turned back into pesos at the end.
const QString kTempExist = QStringLiteral("tTempExist");

// A new row as a dataset appends it, without opening one (which reads the table): each
// value checked against its column, the columns not given at their defaults.
void insertaFila(const db::Database &db, const db::TableDef &def, const QList<QPair<const char *, QVariant>> &dados)
{
    const Sql q(db);
    // The loop further down walks the table's columns, so a misspelled name in `dados` would just
    // never be matched and its value would be lost. This pass turns it into an exception before
    // anything is written.
    for (const auto &d : dados)
        def.column(QLatin1String(d.first)); // throws for a column the table does not have
    QStringList columnas, marcas;
    QVariantList valores;
    for (const db::ColumnDef &c : def.columns) {
        auto dado = std::find_if(dados.cbegin(), dados.cend(), [&](const auto &d) {
            return c.name.compare(QLatin1String(d.first), Qt::CaseInsensitive) == 0;
        });
        // A column left out of the statement is filled by the database, which an autonumber needs
        // when no value was given. A column with a declared default is written explicitly instead.
        if (dado == dados.cend() && (c.type == db::FieldType::AutoNumber || c.defaultValue.isNone()))
            continue;
        columnas << q(c.name);
        marcas << QStringLiteral("?");
        valores << db::toStorage(c, dado != dados.cend() ? dado->second : c.defaultValue.resolve(), def.name);
    }
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(q(def.name), columnas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
            valores, def.name);
}

bool esCompraVenta(const QString &tipo)
{
    return tipo == QLatin1String("C") || tipo == QLatin1String("V");
}

// Walks the open operations of the currency up to `fecha` into batches and writes them
// into the stock work table, whose exclusive use the caller holds.
DataMain::Lotes calculaLotes(const db::Database &db, int divisa, const QDate &fecha)
{
    const Sql q(db);
    const QString columnas = q.lista({"NumEmp", "Fecha", "Hora", "Tipo", "Folio", "NumeroDivisa", "Cotizacion",
                                      "Cantidad", "ClaveEmp", "ClaveCliente"});
    QString donde;
    QVariantList params;
    // Currency 0 stands for pesos and takes the other branch, because pesos also move in rows
    // whose own currency is a different one.
    if (divisa != 0) {
        donde = QStringLiteral("%1 <= ? AND %2 = ? AND %3 = ?").arg(q("Fecha"), q("NumeroDivisa"), q("Cancelado"));
        params = {v(fecha), divisa, v(false)};
    } else {
        // Pesos: what moves cash in the purchases and sales of every currency, and every
        // row in pesos.
        donde = QStringLiteral("((%1 = ? OR %1 = ?) AND %2 = ? OR %3 = ?) AND %4 <= ? AND %5 = ?")
                    .arg(q("Tipo"), q("AfectaCaja"), q("NumeroDivisa"), q("Fecha"), q("Cancelado"));
        params = {QStringLiteral("C"), QStringLiteral("V"), v(true), 0, v(fecha), v(false)};
    }
    // Rows reach the batches company by company and in time order, with the folio settling
    // operations of the same second. Consuming the oldest first depends on this order.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4, %5, %6, %7")
                            .arg(columnas, q("tMovtos"), donde, q("NumEmp"), q("Fecha"), q("Hora"), q("Folio"));
    DataMain::escribeProgreso(QStringLiteral("Buscando Existencias..."));
    DataMain::Lotes lotes;
    // Values are read by position, so the indexes here must follow the order of the names in
    // `columnas`.
    db.forEach(
        sql, params,
        [&](const QSqlQuery &r) {
            DataMain::Lote op;
            op.numEmp = r.value(0).toInt();
            op.fecha = campo(r, 1, db::FieldType::Date).toDate();
            op.hora = campo(r, 2, db::FieldType::Time).toTime();
            op.tipo = r.value(3).toString();
            op.folio = r.value(4).toInt();
            op.numeroDivisa = r.value(5).toInt();
            const double cotizacion = r.value(6).toDouble();
            const double cantidad = r.value(7).toDouble();
            op.claveEmp = r.value(8).toString();
            op.claveCliente = r.value(9).toString();
            // In the peso stock a batch is worth its pesos at rate 1: a purchase of 100 at 17.50
            // enters as 1750.00 with rate 1.0. In another currency the row keeps its own quantity
            // and rate.
            op.cotizacion = divisa == 0 ? 1.0 : cotizacion;
            op.centavos = centavos(divisa == 0 ? cantidad * cotizacion : cantidad);
            // The text is built for each row only when somebody is showing progress, which spares
            // the formatting on long reads.
            if (DataMain::hayProgreso())
                DataMain::escribeProgreso(
                    QStringLiteral("Considerando operación F:%1, T:%2...").arg(op.folio).arg(op.tipo));
            lotes.considera(op);
        },
        QStringLiteral("tMovtos"));

    // Emptying and refilling form one transaction, committed only after the last row, so a failure
    // halfway does not leave the work table committed empty or half filled.
    db::Transaction tx(db, db::Transaction::Nesting::Join);
    db.exec(QStringLiteral("DELETE FROM %1").arg(q(kTempExist)), {}, kTempExist);
    // Many batches may remain: they go in blocks of rows per statement, not one by one.
    db::BatchInsert inserta(db, kTempExist,
                            {"NumEmp", "Fecha", "Hora", "Tipo", "Folio", "NumeroDivisa", "Cotizacion", "Cantidad",
                             "ClaveEmp", "ClaveCliente"});
    for (const auto &[llave, l] : lotes.lotes())
        inserta.add({l.numEmp, v(l.fecha), v(l.hora), l.tipo, l.folio, l.numeroDivisa, l.cotizacion,
                     pesosDeCentavos(l.centavos), l.claveEmp, l.claveCliente});
    // The last block may still be waiting to be sent, so this has to come before the commit.
    inserta.finish();
    tx.commit();
    return lotes;
}

// Gives 1 when something is left and no exit went uncovered, and 0 when nothing is left or there
// is a shortage. Callers use 2 for a work table they could not take.
int resultado(const DataMain::Lotes &lotes)
{
    return lotes.vacio() || lotes.hayFaltante() ? 0 : 1;
}

} // namespace

// Returns 2 with a total of 0 when the work table cannot be taken, otherwise the 0 or 1 of
// `resultado`. The total is filled in before that verdict, so it can carry a figure even when the
// result is 0.
int TdmMain::CalculaExistencias(int divisa, bool /*agrupar*/, const QDate &fecha, double /*cantidad*/, double &total)
{
    total = 0;
    const db::Database db = dbMain();
    // Has to live until calculaLotes returns, since that function deletes and rewrites the table
    // without checking who holds it.
    const UsoTemporal uso(*this, kTempExist);
    if (!uso.ok())
        return 2;
    const DataMain::Lotes lotes = calculaLotes(db, divisa, fecha);
    total = pesosDeCentavos(lotes.total());
    return resultado(lotes);
}

// Adds up signed movements without forming batches, so it needs no work table. The result tells
// whether any row matched, not whether the balance differs from zero: rows that are skipped below
// count as found too.
bool TdmMain::CalculaSaldoDivisa(int divisa, double &saldo, const QDate &fecha)
{
    saldo = 0;
    const db::Database db = dbMain();
    const Sql q(db);
    QString donde = QStringLiteral("%1 <= ? AND %2 = ?").arg(q("Fecha"), q("Cancelado"));
    QVariantList params{v(fecha), v(false)};
    if (divisa != 0) {
        // The currency condition goes to the front of the text, so its value must go to the front
        // of the parameters; placeholders are matched by position.
        donde = q("NumeroDivisa") + QStringLiteral(" = ? AND ") + donde;
        params.prepend(divisa);
    }
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4, %5, %6")
                            .arg(q.lista({"Tipo", "NumeroDivisa", "Cantidad", "Cotizacion", "Fecha", "Concepto",
                                          "AfectaCaja", "Sistema"}),
                                 q("tMovtos"), donde, q("Tipo"), q("Fecha"), q("Hora"));
    // Whole hundredths keep a long sum free of the drift that adding doubles would bring.
    qint64 suma = 0;
    bool hubo = false;
    db.forEach(
        sql, params,
        [&](const QSqlQuery &r) {
            hubo = true;
            const QString tipo = r.value(0).toString();
            const int numero = r.value(1).toInt();
            const bool afecta = campo(r, 6, db::FieldType::Boolean).toBool();
            // The leading space is part of the stored text being compared. For pesos, rows that do
            // not touch the cash are left out as well. The return only ends this row; the reading
            // goes on.
            if (r.value(5).toString() == QLatin1String(" Ganancia Neta Inicial") || (divisa == 0 && !afecta))
                return;
            const double cantidad = r.value(2).toDouble();
            if (numero == divisa) {
                const qint64 c = centavos(cantidad);
                // Entries and purchases add; every other type subtracts.
                suma += (tipo == QLatin1String("I") || tipo == QLatin1String("C")) ? c : -c;
            }
            // Pesos also move against purchases and sales of other currencies, but these count
            // only on `fecha` itself and when not marked as system rows. A sale of 100 at 18.00
            // adds 1800.00 pesos, and a purchase of 100 at 17.50 takes away 1750.00.
            if (divisa == 0 && numero != divisa && esCompraVenta(tipo) &&
                campo(r, 4, db::FieldType::Date).toDate() == fecha && !campo(r, 7, db::FieldType::Boolean).toBool()) {
                const qint64 p = centavos(cantidad * r.value(3).toDouble());
                suma += tipo == QLatin1String("V") ? p : -p;
            }
        },
        QStringLiteral("tMovtos"));
    if (suma != 0)
        saldo = pesosDeCentavos(suma);
    return hubo;
}

// Records a movement and returns 1 when it is written, 0 when the stock does not cover the exit, 2
// when the work table cannot be taken and 3 when the row or its folio fails. Only an exit ("E") of
// a currency above 0 is checked against stock and has its rate replaced; other movements are
// written with the rate the caller passed. `folio` is left untouched on 0 and 2.
int TdmMain::CalculaCotizSalida(int &folio, int divisa, const QString &claveConcepto, const QString &concepto,
                                const QString &tipo, const QDate &fecha, const QTime &hora, double cantidad,
                                double &cotizacion, double recibido, bool afectaCaja, bool sistema,
                                const QString &claveCliente, const QString &observaciones, const QString &formaCompl,
                                int numeroBanco)
{
    const db::Database db = dbMain();
    if (divisa > 0 && tipo == QLatin1String("E")) {
        const UsoTemporal uso(*this, kTempExist);
        if (!uso.ok())
            return 2;
        const DataMain::Lotes lotes = calculaLotes(db, divisa, fecha);
        // A shortage anywhere in the currency's history stops the exit, even if the amount asked
        // for would fit in what remains.
        if (resultado(lotes) != 1)
            return 0;
        // The exit leaves at the rates of the active company's batches it consumes, oldest first.
        const qint64 pedido = centavos(cantidad);
        // This total is not limited to the active company, so passing it is not enough; the cost
        // calculation below decides for that company alone.
        if (pedido > lotes.total())
            return 0;
        std::vector<DataMain::Porcion> porciones;
        // Only entry batches of this company and currency can pay for the exit. They are passed in
        // the order the batches are kept, which is the order they are consumed in.
        for (const auto &[llave, l] : lotes.lotes())
            if (l.numEmp == EmpresaActiva && l.esEntrada() && l.numeroDivisa == divisa)
                porciones.push_back({l.centavos, l.cotizacion});
        const DataMain::CostoSalida costo = DataMain::CostoDeSalida(porciones, pedido);
        if (costo.faltante > 0)
            return 0; // the active company does not hold it, whatever the others hold
        // Goes back to the caller through the reference and is also the rate stored in the new row
        // below.
        cotizacion = costo.cotizacion;
    }

    try {
        // The row is written from inside the folio draw, so number and row are committed together.
        // The time is cut to whole seconds: 10:15:30.750 is stored as 10:15:30.
        folio = DameFolio(tipo, [&](int nuevo) {
            insertaFila(db, esquema::tabla(QStringLiteral("tMovtos")),
                        {{"NumEmp", EmpresaActiva},
                         {"Tipo", tipo},
                         {"Folio", nuevo},
                         {"Fecha", fecha},
                         {"Hora", QTime(hora.hour(), hora.minute(), hora.second())},
                         {"NumeroDivisa", divisa},
                         {"Cotizacion", cotizacion},
                         {"Cantidad", cantidad},
                         {"Concepto", concepto},
                         {"Sistema", sistema},
                         {"Impreso", false},
                         {"Cancelado", false},
                         {"ClaveEmp", ClaveEmpActual},
                         {"ClaveCliente", claveCliente},
                         {"ClaveConcepto", claveConcepto},
                         {"Observaciones", observaciones},
                         {"AfectaCaja", afectaCaja},
                         {"FormaCompl", formaCompl},
                         {"NumeroBanco", numeroBanco},
                         {"Recibido", recibido}});
        });
    } catch (const db::DbError &e) {
        // Database errors end here as a result code; exceptions of other kinds go on to the
        // caller.
        qWarning() << "system movement not recorded:" << e.what();
        return 3;
    }
    // A type without folios gives -1 and no row is written, which is reported as 3 too.
    return folio > 0 ? 1 : 3;
}

namespace {

// The running sums of one person and currency at the end of a day, fed row by row: transfers
// count in pesos for the national currency, else in the currency.
struct SumaCajero
{
    // Must be set before the first transfer is added, because it selects which of the two sums
    // receives it.
    int divisa = 0;
    // Both are in hundredths; `pesos` holds the cash side and `cantidad` the currency side.
    qint64 pesos = 0, cantidad = 0;

    qint64 &monto() { return divisa == 0 ? pesos : cantidad; }
    // A transfer the person received (an assignment adds, a withdrawal takes away) or gave.
    void recibe(bool asignacion, double cant) { monto() += asignacion ? centavos(cant) : -centavos(cant); }
    // Mirror image of `recibe`: an assignment of 500 gives the receiver +500 and the giver -500,
    // and a withdrawal reverses both signs.
    void entrega(bool asignacion, double cant) { monto() += asignacion ? -centavos(cant) : centavos(cant); }

    // A purchase of 100 at 17.50 that touches the cash adds 100 to the quantity and takes 1750
    // from the pesos. Entries and exits of another currency move the quantity alone.
    void operacion(const QString &tipo, double cant, double cotizacion, bool afecta, bool bancos,
                   const QString &claveGrupo)
    {
        const qint64 c = centavos(cant);
        const qint64 p = centavos(cant * cotizacion);
        // In bank mode only the peso side of purchases and sales counts, and only outside group
        // "1003"; the quantity is never changed.
        if (bancos) {
            if (claveGrupo != QLatin1String("1003") && esCompraVenta(tipo) && afecta)
                pesos += tipo == QLatin1String("V") ? p : -p;
            return;
        }
        // Another currency's quantity moves even when the cash is not touched, while peso rows
        // need the cash flag.
        if (divisa != 0 || afecta) {
            const bool entra = tipo == QLatin1String("C") || tipo == QLatin1String("I");
            cantidad += entra ? c : -c;
        }
        if (divisa == 0 && afecta) {
            // the peso row itself, and (below) the pesos of a purchase or sale
            if (tipo == QLatin1String("I"))
                pesos += c;
            else if (tipo == QLatin1String("E"))
                pesos -= c;
        }
        if (esCompraVenta(tipo) && afecta)
            pesos += tipo == QLatin1String("V") ? p : -p;
    }
};

// The order matters: both cashier functions read these columns by position, and so they do with
// the operation columns below.
const QStringList kColumnasTraspaso{"Tipo", "Cantidad", "EmpRecibe", "ClaveEmp", "NumeroDivisa"};
const QStringList kColumnasOperacion{"Tipo", "Cantidad", "Cotizacion", "AfectaCaja", "ClaveEmp", "NumeroDivisa"};
const QStringList kTablasOperacion{QStringLiteral("tMovtos"), QStringLiteral("tProces")};

} // namespace

// Filters by the one currency given, so the pesos moved by buying or selling it are returned with
// that currency. Asking for currency 0 does not include them; a person's full peso cash is the sum
// over the currencies. Both outputs are overwritten.
void TdmMain::SumaTraspasosCajero(int divisa, const QString &cajero, const QDate &fecha, const QString &claveGrupo,
                                  bool bancos, double &pesos, double &cantidad)
{
    SumaCajero suma;
    suma.divisa = divisa;
    const db::Database db = dbMain();
    const Sql q(db);

    // A transfer whose cancelled mark is null counts as not cancelled, hence the two false values
    // in the parameters: one for the null, one to compare with.
    db.forEach(
        QStringLiteral(
            "SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND COALESCE(%5, ?) = ? AND (%6 = ? OR %7 = ?) AND %8 = ?")
            .arg(q.lista(kColumnasTraspaso), q("tDotsRets"), q("NumeroDivisa"), q("Fecha"), q("Cancelado"),
                 q("EmpRecibe"), q("ClaveEmp"), q("NumEmp")),
        {divisa, v(fecha), v(false), v(false), cajero, cajero, EmpresaActiva},
        [&](const QSqlQuery &r) {
            const bool asignacion = r.value(0).toString() == QLatin1String("D");
            // Two separate tests, not an either-or: somebody who is both receiver and giver gets
            // both entries, and they cancel out.
            if (r.value(2).toString() == cajero)
                suma.recibe(asignacion, r.value(1).toDouble());
            if (r.value(3).toString() == cajero)
                suma.entrega(asignacion, r.value(1).toDouble());
        },
        QStringLiteral("tDotsRets"));

    for (const QString &tabla : kTablasOperacion) {
        db.forEach(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ? AND %6 = ? AND %7 = ?")
                .arg(q.lista(kColumnasOperacion), q(tabla), q("NumeroDivisa"), q("Fecha"), q("Cancelado"),
                     q("ClaveEmp"), q("NumEmp")),
            {divisa, v(fecha), v(false), cajero, EmpresaActiva},
            [&](const QSqlQuery &r) {
                suma.operacion(r.value(0).toString(), r.value(1).toDouble(), r.value(2).toDouble(),
                               campo(r, 3, db::FieldType::Boolean).toBool(), bancos, claveGrupo);
            },
            tabla);
    }
    pesos = pesosDeCentavos(suma.pesos);
    cantidad = pesosDeCentavos(suma.cantidad);
}

// Does the work of SumaTraspasosCajero for everybody in one pass, keyed by person and currency. A
// pair without movements that day has no entry in the map.
std::map<std::pair<QString, int>, TdmMain::Tenencia> TdmMain::TenenciasCajeros(const QDate &fecha)
{
    std::map<std::pair<QString, int>, SumaCajero> sumas;
    auto de = [&](const QString &persona, int divisa) -> SumaCajero & {
        // The first use of a pair creates its sums at zero with currency 0, so the real currency
        // is set before the reference is handed out.
        SumaCajero &s = sumas[{persona, divisa}];
        s.divisa = divisa;
        return s;
    };
    const db::Database db = dbMain();
    const Sql q(db);
    db.forEach(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND COALESCE(%4, ?) = ? AND %5 = ?")
            .arg(q.lista(kColumnasTraspaso), q("tDotsRets"), q("Fecha"), q("Cancelado"), q("NumEmp")),
        {v(fecha), v(false), v(false), EmpresaActiva},
        [&](const QSqlQuery &r) {
            const bool asignacion = r.value(0).toString() == QLatin1String("D");
            const int divisa = r.value(4).toInt();
            de(r.value(2).toString(), divisa).recibe(asignacion, r.value(1).toDouble());
            de(r.value(3).toString(), divisa).entrega(asignacion, r.value(1).toDouble());
        },
        QStringLiteral("tDotsRets"));
    for (const QString &tabla : kTablasOperacion)
        db.forEach(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ?")
                .arg(q.lista(kColumnasOperacion), q(tabla), q("NumEmp"), q("Fecha"), q("Cancelado")),
            {EmpresaActiva, v(fecha), v(false)},
            [&](const QSqlQuery &r) {
                // Bank mode is off here, so the group key plays no part and can stay empty.
                de(r.value(4).toString(), r.value(5).toInt())
                    .operacion(r.value(0).toString(), r.value(1).toDouble(), r.value(2).toDouble(),
                               campo(r, 3, db::FieldType::Boolean).toBool(), false, QString());
            },
            tabla);
    std::map<std::pair<QString, int>, Tenencia> tenencias;
    for (const auto &[llave, s] : sumas)
        tenencias[llave] = {pesosDeCentavos(s.pesos), pesosDeCentavos(s.cantidad)};
    return tenencias;
}

// A lease already held is kept if it can be renewed. Otherwise the assignment destroys the old one
// before the new one tries to acquire, so the two do not compete for the table. False means the
// table was not obtained.
bool TdmMain::TomaTablaTrabajo(const QString &tabla)
{
    auto &uso = FUsoTablas[tabla];
    if (uso && uso->isHeld() && uso->renew())
        return true;
    uso = std::make_unique<db::ExclusiveLease>(dbMain(), tabla, NombreComputadora);
    return uso->acquire();
}

// An entry in the map is no proof of holding the table, since a failed attempt leaves its lease
// there; the lease itself is asked.
bool TdmMain::TieneTablaTrabajo(const QString &tabla) const
{
    const auto it = FUsoTablas.find(tabla);
    return it != FUsoTablas.end() && it->second && it->second->isHeld();
}

// Releasing a table that was never taken does nothing.
void TdmMain::LiberaTablaTrabajo(const QString &tabla)
{
    FUsoTablas.erase(tabla); // the lease lets go as it goes
}
