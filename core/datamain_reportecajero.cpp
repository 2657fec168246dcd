// The cashier report's rows: what one cashier should hold of one currency at the end of a
// day. Transfers change only the balances between people, operations change the currency and,
// when cash moved, the pesos; the report and the printed physical count both read these rows.

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/datamain_p.h"
#include "core/db/transaction.h"
#include "core/operacionesperiodo.h"
#include "core/schema/esquema.h"

using namespace datamain_p;

namespace {

const QString kTempMovtos = QStringLiteral("tTempMovtos");
const QString kGrupoMN = QStringLiteral("1003");

// A concept longer than the work table's column would stop the whole report on a long
// currency name; the report only shows it, so it is cut to fit.
QString concepto(const QString &texto)
{
    // The column size is looked up once, at the first call, and kept for the later ones.
    static const int largo = esquema::tabla(kTempMovtos).column(QStringLiteral("Concepto")).size;
    return texto.left(largo);
}

bool esCompraVenta(const QString &tipo)
{
    return tipo == QLatin1String("C") || tipo == QLatin1String("V");
}

} // namespace

// Returns 2 when the work table is taken, 1 when the cashier had any transfer or operation that
// day and 0 when there was none. With vaciar false the rows are added to those already in the
// table, so several calls can build one report.
int TdmMain::CargaReporteCajero(int divisa, const QString &cajero, const QDate &dia, const QString &claveGrupo,
                                bool vaciar, bool avisa, bool bancos, bool copiaBancos)
{
    const db::Database db = dbMain();
    // Declared before the transaction and therefore destroyed after it, so the hold on the work
    // table outlasts the commit or the abandoned transaction.
    const UsoTemporal uso(*this, kTempMovtos);
    if (!uso.ok()) {
        if (avisa)
            DialogService::actual().mensaje(DataMain::MensajeTablaOcupada, TipoMensaje::Advertencia);
        return 2;
    }
    const Sql q(db);
    // The emptying and the inserts all fall between here and the commit at the end; an exception
    // midway leaves without reaching that commit.
    db::Transaction tx(db, db::Transaction::Nesting::Join);
    if (vaciar)
        db.exec(QStringLiteral("DELETE FROM ") + q(kTempMovtos), {}, kTempMovtos);

    // A currency that is not in tDivisas keeps an empty name and modulo false, and its rows are
    // still written.
    QString nombreDivisa;
    bool modulo = false;
    db.forEach(
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
            .arg(q("Divisa"), q("Modulo"), q("tDivisas"), q("NumeroDivisa")),
        {divisa},
        [&](const QSqlQuery &r) {
            nombreDivisa = r.value(0).toString();
            modulo = campo(r, 1, db::FieldType::Boolean).toBool();
        },
        QStringLiteral("tDivisas"));

    bool hallado = false;
    // Transfers are written with midnight as their Hora, since none is read from tDotsRets.
    const QVariant cero = v(QTime(0, 0));

    // 1. Transfers. A row given and received by the same person counts as received.
    {
        db::Statement inserta(
            db,
            q.insercion(kTempMovtos, {"NumEmp", "NumeroDivisa", "Folio", "Fecha", "Impreso", "Cancelado", "Cotizacion",
                                      "Hora", "Tipo", "Cantidad", "Concepto", "ClaveEmp"}),
            kTempMovtos);
        // The rows are gathered first and inserted once the query has ended, so no insert runs
        // while it is still being read.
        std::vector<QVariantList> filas;
        // A null Cancelado counts as not cancelled. The cashier is bound twice because he may be
        // the one who receives or the one who registered the transfer.
        db.forEach(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ? AND COALESCE(%6, ?) = ? "
                           "AND (%7 = ? OR %8 = ?) ORDER BY %9, %10")
                .arg(q.lista({"NumeroDivisa", "Folio", "Fecha", "Impreso", "Cancelado", "Tipo", "Cantidad", "ClaveEmp",
                              "EmpRecibe"}),
                     q("tDotsRets"), q("NumEmp"), q("NumeroDivisa"), q("Fecha"), q("Cancelado"), q("EmpRecibe"),
                     q("ClaveEmp"), q("Tipo"))
                .arg(q("Folio")),
            {EmpresaActiva, divisa, v(dia), v(false), v(false), cajero, cajero},
            [&](const QSqlQuery &r) {
                QVariantList f;
                for (int i = 0; i < 9; ++i)
                    f << r.value(i);
                filas.push_back(std::move(f));
            },
            QStringLiteral("tDotsRets"));
        for (const QVariantList &f : filas) {
            // Set before the modulo test: a currency with Modulo on writes no rows, yet the result
            // still tells that there was movement.
            hallado = true;
            if (modulo)
                continue;
            const bool dotacion = f.at(5).toString() == QLatin1String("D");
            const QString registra = f.at(7).toString(), recibe = f.at(8).toString();
            const qint64 monto = centavos(f.at(6).toDouble());
            QString tipo, texto;
            bool suma;
            // Type and sign are seen from this cashier's side. For a "D" of 500 registered by A
            // and received by B, B's report gets type D with +500 and A's gets type R with -500.
            // For any other type the signs turn round: the receiver gets R with -500 and the
            // registrar D with +500.
            if (recibe == cajero) {
                tipo = dotacion ? QStringLiteral("D") : QStringLiteral("R");
                suma = dotacion;
                texto =
                    (dotacion ? QStringLiteral("Dotación Recibida de: ") : QStringLiteral("Retiro Registrado por: ")) +
                    registra;
            } else {
                tipo = dotacion ? QStringLiteral("R") : QStringLiteral("D");
                suma = !dotacion;
                texto = (dotacion ? QStringLiteral("Retiro por Dot. a: ") : QStringLiteral("Dotación por Ret. a: ")) +
                        recibe;
            }
            // ClaveEmp is the reported cashier, not the person who registered the transfer, so
            // that all the rows belong to the same person. The amount is already in the currency
            // itself, hence the rate of 1.
            inserta.exec({EmpresaActiva, f.at(0), f.at(1), f.at(2), f.at(3), f.at(4), 1.0, cero, tipo,
                          pesosDeCentavos(suma ? monto : -monto), concepto(texto), cajero});
        }
    }

    // 2 and 3. The cashier's operations, open then processed, each followed by its pesos.
    const QStringList &columnas = DataMain::ColumnasCopiaEstandar();
    // Positions are found by name, so reordering the standard columns does no harm; removing one
    // of those asked for below would give -1 and an invalid index.
    auto indice = [&](const char *columna) { return int(columnas.indexOf(QLatin1String(columna))); };
    const int iTipo = indice("Tipo"), iFolio = indice("Folio"), iDivisa = indice("NumeroDivisa"),
              iCotizacion = indice("Cotizacion"), iConcepto = indice("Concepto"), iImpreso = indice("Impreso"),
              iCancelado = indice("Cancelado"), iObservaciones = indice("Observaciones"),
              iAfecta = indice("AfectaCaja");
    const int n = int(columnas.size());
    // The values must follow this order: the standard columns, then NumEmp, then Cantidad. Both
    // lists built in the loop end by appending the company and the signed amount.
    db::Statement inserta(db, q.insercion(kTempMovtos, columnas + QStringList{"NumEmp", "Cantidad"}), kTempMovtos);
    QStringList leidas = columnas;
    leidas << QStringLiteral("Cantidad");

    for (const QString &tabla : {QStringLiteral("tMovtos"), QStringLiteral("tProces")}) {
        std::vector<QVariantList> filas;
        db.forEach(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ? AND %6 = ? AND %7 = ? "
                           "ORDER BY %8, %9, %10")
                .arg(q.lista(leidas), q(tabla), q("NumEmp"), q("NumeroDivisa"), q("Fecha"), q("Cancelado"),
                     q("ClaveEmp"), q("Hora"), q("Tipo"))
                .arg(q("Folio")),
            {EmpresaActiva, divisa, v(dia), v(false), cajero},
            [&](const QSqlQuery &r) {
                QVariantList f;
                // Runs up to n inclusive because Cantidad was appended after the n standard
                // columns; it is read back as f.at(n).
                for (int i = 0; i <= n; ++i)
                    f << r.value(i);
                filas.push_back(std::move(f));
            },
            tabla);
        for (const QVariantList &f : filas) {
            hallado = true;
            if (modulo)
                continue;
            const QString tipo = f.at(iTipo).toString();
            const bool afecta = db::fromStorage(db::FieldType::Boolean, f.at(iAfecta)).toBool();
            const double cantidad = f.at(n).toDouble();
            // For banks the caller decides through copiaBancos. Otherwise a currency other than 0
            // is always copied, and currency 0 only when the operation affected the till.
            const bool copia = bancos ? copiaBancos : (divisa != 0 || afecta);
            if (copia) {
                const qint64 c = centavos(cantidad);
                // V and E take from the balance; every other type adds to it.
                const bool resta = tipo == QLatin1String("V") || tipo == QLatin1String("E");
                QVariantList valores = f.mid(0, n);
                valores << EmpresaActiva << pesosDeCentavos(resta ? -c : c);
                inserta.exec(valores);
            }
            // The second row, in pesos, is written only for purchases and sales that affected the
            // till, and not for banks of group 1003. It does not depend on copia, so it may appear
            // without the currency row.
            if (!afecta || !esCompraVenta(tipo) || (bancos && claveGrupo == kGrupoMN))
                continue;
            const bool venta = tipo == QLatin1String("V");
            // The product is rounded to whole cents once. A sale of 100 at 18.50 gives a row of
            // -100 in the currency and another of +1850.00 in pesos.
            const qint64 pesos = centavos(cantidad * f.at(iCotizacion).toDouble());
            QString texto = venta ? QStringLiteral("Entrada por Venta") : QStringLiteral("Salida por Compra");
            if (!bancos)
                texto += QStringLiteral(" de ") + nombreDivisa;
            QVariantList valores = f.mid(0, n);
            // The row becomes one of currency 0 with the type turned round, so that type and sign
            // agree as in the currency rows: pesos coming in from a sale are a C with a positive
            // amount, those going out for a purchase a V with a negative one.
            valores[iDivisa] = 0;
            valores[iTipo] = venta ? QStringLiteral("C") : QStringLiteral("V");
            // The pesos row takes no folio of its own, so it cannot be mistaken for the operation
            // it comes from.
            valores[iFolio] = -1;
            valores[iCotizacion] = 1.0;
            valores[iImpreso] = v(false);
            valores[iCancelado] = v(false);
            valores[iConcepto] = concepto(texto);
            valores[iObservaciones] = QVariant();
            valores[iAfecta] = v(false);
            valores << EmpresaActiva << pesosDeCentavos(venta ? pesos : -pesos);
            inserta.exec(valores);
        }
    }
    tx.commit();
    return hallado ? 1 : 0;
}
