/*
 * Exercises the stock, exit rate, balance and cashier transfer routines of the data module against
 * a real database. Each test writes operations with inserta, runs one routine, and compares its
 * return code, its out parameters and the rows it left in the tables. The stock tests read back
 * tTempExist, the work table that CalculaExistencias fills with one row per remaining batch, and
 * the last of them checks it against an in-memory model. The balance tests instead add up signed
 * rows by hand. Amounts that pass through a double are compared as whole cents where exactness
 * matters.
 */
#include "core/db/dataset.h"
#include "core/db/lease.h"
#include "core/operacionesperiodo.h"
#include "core/schema/esquema.h"
#include "datamaintest.h"
#include "lecturas.h"

#include <QRandomGenerator>
#include <deque>

using namespace dmtest;

namespace {

// One row of tTempExist. The quantity is held in whole cents so that the defaulted comparison is
// exact; the rate is compared as the double that was stored.
struct Lote
{
    QString tipo;
    int folio;
    qint64 centavos;
    double cotizacion;
    bool operator==(const Lote &o) const = default;
};

// Lets gtest print a batch when a comparison fails, for example C1:7000@17 for 70.00 left of
// purchase 1 at rate 17.
std::ostream &operator<<(std::ostream &os, const Lote &l)
{
    return os << l.tipo.toStdString() << l.folio << ":" << l.centavos << "@" << l.cotizacion;
}

} // namespace

class Existencias : public DatosMain
{
protected:
    // Reads the batches left by the last computation, oldest first. %1 and %2 are used again at
    // the end of the ORDER BY, so type and folio settle ties between rows of the same company,
    // date and time.
    std::vector<Lote> lotes()
    {
        std::vector<Lote> r;
        const auto &d = m_db.dialect();
        m_db.forEach(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 ORDER BY %6, %7, %8, %1, %2")
                         .arg(d.quote("Tipo"), d.quote("Folio"), d.quote("Cantidad"), d.quote("Cotizacion"),
                              d.quote("tTempExist"), d.quote("NumEmp"), d.quote("Fecha"), d.quote("Hora")),
                     {}, [&](const QSqlQuery &q) {
                         // Rounds instead of truncating: 0.29 * 100 is 28.999999999999996 as a
                         // double and must give 29 cents.
                         r.push_back({q.value(0).toString(), q.value(1).toInt(),
                                      std::llround(q.value(2).toDouble() * 100), q.value(3).toDouble()});
                     });
        return r;
    }
    // Passes on the return code: 1 when there is stock, 0 when there is none, 2 when another
    // computer holds the work table. Rows dated after fecha are left out.
    int existencias(int divisa, double &total, const QDate &fecha = QDate(2024, 3, 31))
    {
        return m_dm->CalculaExistencias(divisa, false, fecha, 0, total);
    }
    // Builds an operation at 9:00 plus the given minutes, so a rising minuto sets the order in
    // which batches are consumed. Fields not set here keep the defaults of Mov.
    Mov mov(const QString &tipo, int folio, double cantidad, double cotizacion, int minuto)
    {
        Mov m;
        m.tipo = tipo;
        m.folio = folio;
        m.cantidad = cantidad;
        m.cotizacion = cotizacion;
        m.hora = QTime(9, 0).addSecs(60 * minuto);
        return m;
    }
};

TEST_F(Existencias, LotesDeLasOperaciones)
{
    // Starts at a value the routine cannot return for an empty stock, so the 0 below proves that
    // it was written.
    double total = -1;
    EXPECT_EQ(existencias(1, total), 0); // nothing at all
    EXPECT_EQ(total, 0);

    inserta(mov("C", 1, 100, 17, 0));
    inserta(mov("C", 2, 100, 18, 1));
    inserta(mov("V", 1, 30.004, 19, 2)); // rounded to cents: 30.00
    QStringList progreso;
    DataMain::instalaProgreso([&](const QString &l) { progreso << l; });
    EXPECT_EQ(existencias(1, total), 1);
    // The callback holds a reference to the local progreso and is installed on the class, not on
    // this object, so it must be removed before the test ends.
    DataMain::instalaProgreso({});
    EXPECT_EQ(progreso, QStringList({"Buscando Existencias...", "Considerando operación F:1, T:C...",
                                     "Considerando operación F:2, T:C...", "Considerando operación F:1, T:V..."}));
    // 100 + 100 - 30 = 170. The sale comes out of the oldest batch, which drops to 70.00, and the
    // second stays whole.
    EXPECT_EQ(total, 170);
    EXPECT_EQ(lotes(), (std::vector<Lote>{{"C", 1, 7000, 17}, {"C", 2, 10000, 18}}));

    // A sale larger than the stock leaves an outflow; a later purchase covers it first.
    inserta(mov("E", 1, 200, 19, 3));
    // 170 - 200 leaves 30 uncovered: the row keeps the type, folio and rate of the exit, and the
    // total is reported as 0, not as -30.
    EXPECT_EQ(existencias(1, total), 0);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(lotes(), (std::vector<Lote>{{"E", 1, 3000, 19}}));
    inserta(mov("I", 1, 50, 16.5, 4));
    // Of the 50 that enter, 30 cover the pending outflow and its row disappears; the other 20 form
    // a batch at the rate of the entry, 16.5.
    EXPECT_EQ(existencias(1, total), 1);
    EXPECT_EQ(total, 20);
    EXPECT_EQ(lotes(), (std::vector<Lote>{{"I", 1, 2000, 16.5}}));

    // Exactly consumed: no batch, and no stock.
    inserta(mov("V", 2, 20, 19, 5));
    EXPECT_EQ(existencias(1, total), 0);
    EXPECT_TRUE(lotes().empty());

    // Cancelled rows, rows after the date and other currencies never count.
    Mov cancelada = mov("C", 3, 500, 17, 6);
    cancelada.cancelado = true;
    inserta(cancelada);
    Mov despues = mov("C", 4, 500, 17, 6);
    despues.fecha = QDate(2024, 4, 1);
    inserta(despues);
    Mov euros = mov("C", 5, 500, 20, 6);
    euros.divisa = 2;
    inserta(euros);
    EXPECT_EQ(existencias(1, total), 0);
    EXPECT_TRUE(lotes().empty());
    // Moving the date one day on brings in purchase 4 alone: the cancelled row and the one in
    // currency 2 stay out, and the earlier stock was exactly zero.
    EXPECT_EQ(existencias(1, total, QDate(2024, 4, 1)), 1);
    EXPECT_EQ(total, 500);
}

// Pesos: every row in pesos, and the purchases and sales of any currency that move cash,
// counted at their amount in pesos, each batch at rate 1.
TEST_F(Existencias, PesosPorImporte)
{
    Mov entrada = mov("I", 1, 5000, 1, 0);
    entrada.divisa = 0;
    inserta(entrada);
    inserta(mov("V", 1, 100, 18.255, 1)); // 1825.50 pesos
    // Would take another 1800 pesos if it counted; it moves no cash, so the total stays at 5000 -
    // 1825.50 = 3174.50.
    Mov sinCaja = mov("V", 2, 100, 18, 2);
    sinCaja.afectaCaja = false;
    inserta(sinCaja);
    double total = 0;
    EXPECT_EQ(existencias(0, total), 1);
    EXPECT_EQ(total, 3174.5);
    EXPECT_EQ(lotes(), (std::vector<Lote>{{"I", 1, 317450, 1}}));
}

// The work table is one for the whole branch: while another computer computes stock,
// this one gets "busy" and its batches are not touched.
TEST_F(Existencias, TablaOcupadaPorOtraComputadora)
{
    inserta(mov("C", 1, 100, 17, 0));
    // Takes the lease under the name of the work table for a second holder. Nothing is held until
    // acquire succeeds.
    db::ExclusiveLease otra(m_db, QStringLiteral("tTempExist"), QStringLiteral("CAJA2"));
    ASSERT_TRUE(otra.acquire());
    double total = 0;
    EXPECT_EQ(existencias(1, total), 2);
    int folio = 0;
    double cot = 0;
    // The rate of an exit comes from the batches, so the busy code reaches this caller too and no
    // exit is recorded: tMovtos keeps just the purchase.
    EXPECT_EQ(m_dm->CalculaCotizSalida(folio, 1, {}, QStringLiteral("Salida"), QStringLiteral("E"), QDate(2024, 3, 5),
                                       QTime(12, 0), 10, cot, 0, true, true, {}, {}, {}, 0),
              2);
    EXPECT_EQ(filas(QStringLiteral("tMovtos")), 1);
    otra.release();
    EXPECT_EQ(existencias(1, total), 1);
}

TEST_F(Existencias, CotizacionDeSalidaYSuRegistro)
{
    inserta(mov("C", 1, 100, 17, 0));
    inserta(mov("C", 2, 100, 18, 1));
    struct Caso
    {
        double cantidad;
        int resultado;
        double cotizacion;
    } casos[] = {
        {250, 0, 0},                              // more than the stock
        {80, 1, 17},                              // the first batch holds it
        {150, 1, (100.0 * 17 + 50.0 * 18) / 150}, // over two batches
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cantidad);
        // Removes the exit recorded by the previous case. Otherwise the 80 already taken would
        // leave 120 in stock, too little for the case of 150, and the folio drawn would no longer
        // be 1.
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                      .arg(m_db.dialect().quote("tMovtos"), m_db.dialect().quote("Tipo")),
                  {QStringLiteral("E")});
        int folio = 0;
        // A rate that no batch has, so the expected 17 can only come from the routine.
        double cot = 99;
        const int r = m_dm->CalculaCotizSalida(folio, 1, QStringLiteral("PAG"), QStringLiteral("Pago de orden"),
                                               QStringLiteral("E"), QDate(2024, 3, 5), QTime(12, 30, 15, 500),
                                               c.cantidad, cot, 0, true, true, QStringLiteral("10000001"),
                                               QStringLiteral("obs"), QStringLiteral("N"), 3);
        EXPECT_EQ(r, c.resultado);
        // A refused exit must leave no row behind, and there is no rate or folio to check.
        if (r != 1) {
            EXPECT_EQ(filas(QStringLiteral("tMovtos"), m_db.dialect().quote("Tipo") + QStringLiteral(" = 'E'")), 0);
            continue;
        }
        EXPECT_DOUBLE_EQ(cot, c.cotizacion);
        EXPECT_EQ(folio, 1);
        db::Dataset ds(m_db, esquema::tabla(QStringLiteral("tMovtos")));
        ds.setFilter(db::Field("Tipo") == "E");
        ds.open();
        ASSERT_FALSE(ds.eof());
        EXPECT_EQ(ds.integer("Folio"), folio);
        EXPECT_EQ(ds.integer("NumEmp"), 1);
        EXPECT_DOUBLE_EQ(ds.number("Cotizacion"), c.cotizacion);
        EXPECT_EQ(ds.number("Cantidad"), c.cantidad);
        // The time was passed with 500 milliseconds; the stored one has whole seconds.
        EXPECT_EQ(ds.time("Hora"), QTime(12, 30, 15));
        EXPECT_EQ(ds.text("ClaveEmp"), QStringLiteral("CAJ1"));
        EXPECT_EQ(ds.text("ClaveConcepto"), QStringLiteral("PAG"));
        EXPECT_EQ(ds.integer("NumeroBanco"), 3);
        EXPECT_TRUE(ds.boolean("Sistema"));
        EXPECT_FALSE(ds.boolean("Cancelado"));
        EXPECT_FALSE(ds.boolean("Impreso"));
    }
    // An entry, or an exit of pesos, keeps the rate given.
    int folio = 0;
    double cot = 1.5;
    EXPECT_EQ(m_dm->CalculaCotizSalida(folio, 1, {}, QStringLiteral("Entrada"), QStringLiteral("I"), QDate(2024, 3, 5),
                                       QTime(13, 0), 5000, cot, 0, true, true, {}, {}, {}, 0),
              1);
    EXPECT_EQ(cot, 1.5);
    EXPECT_EQ(folio, 1);
    // A text too long for its column is refused: nothing recorded.
    EXPECT_EQ(m_dm->CalculaCotizSalida(folio, 0, {}, QString(61, QLatin1Char('x')), QStringLiteral("E"),
                                       QDate(2024, 3, 5), QTime(13, 0), 5, cot, 0, true, true, {}, {}, {}, 0),
              3);
    // Two purchases, the exit of 150 left by the last case, and the entry just recorded. The
    // refused exit adds nothing.
    EXPECT_EQ(filas(QStringLiteral("tMovtos")), 4);
}

// The movement goes in without a read of the operations for it: the routine reads
// tMovtos only as the folio draw does.
TEST_F(Existencias, RegistraSinLeerLasOperaciones)
{
    inserta(mov("C", 1, 100, 17, 0));
    // Measures what a folio draw alone reads, as the baseline for the full routine. The inner
    // block ends the first counter before the second starts, and as this draw records nothing, the
    // next one gives folio 1 again.
    qint64 delSorteo = 0;
    {
        dbtest::Lecturas lecturas(m_db);
        EXPECT_EQ(m_dm->DameFolio(QStringLiteral("I")), 1);
        delSorteo = lecturas.lecturasDe(QStringLiteral("tMovtos"));
    }
    dbtest::Lecturas lecturas(m_db);
    int folio = 0;
    double cot = 1;
    ASSERT_EQ(m_dm->CalculaCotizSalida(folio, 1, {}, QStringLiteral("Entrada"), QStringLiteral("I"), QDate(2024, 3, 5),
                                       QTime(13, 0), 50, cot, 0, true, true, {}, {}, {}, 0),
              1);
    EXPECT_EQ(lecturas.lecturasDe(QStringLiteral("tMovtos")), delSorteo) << lecturas.detalle().toStdString();
    EXPECT_EQ(folio, 1);
    EXPECT_EQ(filas(QStringLiteral("tMovtos")), 2);
}

// Random days of purchases, sales, entries and exits against a plain model of batches
// consumed oldest first, each direction held in its own queue.
TEST_F(Existencias, PropiedadContraModeloDeLotes)
{
    // The fixed seed repeats the same operations on every run, so a failing round can be
    // reproduced.
    QRandomGenerator azar(4242);
    for (int ronda = 0; ronda < 12 && !HasFailure(); ++ronda) {
        m_db.exec(QStringLiteral("DELETE FROM ") + m_db.dialect().quote("tMovtos"));
        std::deque<Lote> entradas, salidas;
        qint64 neto = 0;
        const int n = 10 + int(azar.bounded(50));
        int folios[4] = {0, 0, 0, 0};
        const char *tipos[4] = {"C", "V", "I", "E"};
        for (int i = 0; i < n; ++i) {
            const int k = int(azar.bounded(4));
            const qint64 cent = 1 + azar.bounded(50000);
            const double cot = 15 + azar.bounded(500) / 100.0;
            // The minute is the loop index, so the insertion order that the model follows is also
            // the order by time. The folio advances even for rows that end up cancelled or out of
            // range.
            Mov m = mov(tipos[k], ++folios[k], cent / 100.0, cot, i);
            m.cancelado = azar.bounded(10) == 0;
            if (azar.bounded(10) == 0)
                m.fecha = QDate(2024, 4, 2); // after the date asked
            inserta(m);
            if (m.cancelado || m.fecha > QDate(2024, 3, 31))
                continue;
            const bool entra = k == 0 || k == 2;
            neto += entra ? cent : -cent;
            // An entry first pays pending outflows, and an exit first consumes stock, so each row
            // works against the queue of the opposite direction.
            std::deque<Lote> &contra = entra ? salidas : entradas;
            qint64 q = cent;
            // With entries of 100 and 50 waiting, an exit of 120 empties and removes the first,
            // takes 20 from the second and leaves it at 30.
            while (q > 0 && !contra.empty()) {
                const qint64 toma = std::min(q, contra.front().centavos);
                q -= toma;
                contra.front().centavos -= toma;
                if (contra.front().centavos == 0)
                    contra.pop_front();
            }
            // Whatever the opposite queue could not absorb becomes a new batch with this row's own
            // folio and rate.
            if (q > 0)
                (entra ? entradas : salidas).push_back({QString::fromLatin1(tipos[k]), m.folio, q, cot});
        }
        double total = -1;
        const int r = existencias(1, total);
        // Joining the queues keeps the order by time because at most one of them has batches, as
        // checked at the end of the round.
        std::vector<Lote> esperado(entradas.begin(), entradas.end());
        esperado.insert(esperado.end(), salidas.begin(), salidas.end());
        SCOPED_TRACE(ronda);
        EXPECT_EQ(lotes(), esperado);
        // A negative net shows up only as outflow batches; the total itself stops at 0.
        EXPECT_EQ(std::llround(total * 100), std::max<qint64>(neto, 0));
        EXPECT_EQ(r, neto > 0 ? 1 : 0);
        EXPECT_TRUE(entradas.empty() || salidas.empty());
    }
}

class SaldosYTraspasos : public DatosMain
{
protected:
    // Writes one transfer row, with da as the employee who records it and recibe as the one on the
    // other side. The filter on folio -1 matches none of the test's rows, so the dataset opens
    // empty and serves only to append.
    void traspaso(const QString &tipo, int folio, double cantidad, const QString &da, const QString &recibe,
                  bool cancelado = false, int divisa = 1)
    {
        db::Dataset ds(m_db, esquema::tabla(QStringLiteral("tDotsRets")));
        ds.setFilter(db::Field("Folio") == -1);
        ds.open();
        ds.append();
        ds.setValue("NumEmp", 1);
        ds.setValue("Tipo", tipo);
        ds.setValue("Folio", folio);
        ds.setValue("NumeroDivisa", divisa);
        ds.setValue("Fecha", QDate(2024, 3, 5));
        ds.setValue("Cantidad", cantidad);
        ds.setValue("ClaveEmp", da);
        ds.setValue("EmpRecibe", recibe);
        ds.setValue("Cancelado", cancelado);
        ds.post();
    }
};

TEST_F(SaldosYTraspasos, SaldoDeDivisaYDePesos)
{
    double saldo = -1;
    EXPECT_FALSE(m_dm->CalculaSaldoDivisa(1, saldo, QDate(2024, 3, 5)));
    EXPECT_EQ(saldo, 0);
    Mov m;
    // The balance in the currency takes this as 100.00, but the pesos balance multiplies the
    // unrounded quantity: 1710.07, not 1710.00.
    m.tipo = "C", m.folio = 1, m.cantidad = 100.004, m.cotizacion = 17.1;
    inserta(m);
    m.tipo = "V", m.folio = 1, m.cantidad = 40, m.cotizacion = 18.25;
    inserta(m);
    m.tipo = "V", m.folio = 2, m.cantidad = 10, m.fecha = QDate(2024, 3, 4); // the day before
    inserta(m);
    // The variable is reused, so this row also keeps the date of the day before.
    m.tipo = "I", m.folio = 1, m.cantidad = 7, m.concepto = " Ganancia Neta Inicial";
    inserta(m);
    Mov p;
    p.divisa = 0, p.tipo = "I", p.folio = 2, p.cantidad = 10000, p.cotizacion = 1;
    inserta(p);
    // Moves no cash, so these 2500 do not lower the pesos balance. The flag is set back for the
    // next row.
    p.tipo = "E", p.folio = 1, p.cantidad = 2500, p.afectaCaja = false;
    inserta(p);
    p.tipo = "E", p.folio = 2, p.cantidad = 1000, p.afectaCaja = true;
    inserta(p);

    EXPECT_TRUE(m_dm->CalculaSaldoDivisa(1, saldo, QDate(2024, 3, 5)));
    EXPECT_EQ(saldo, 50); // 100 - 40 - 10, the initial profit row left out
    EXPECT_TRUE(m_dm->CalculaSaldoDivisa(0, saldo, QDate(2024, 3, 5)));
    // 10000 - 1000 in pesos, plus the sale of the day (730.00) less its purchase (100.004 x
    // 17.1 = 1710.07); yesterday's sale is already in the day's initial pesos.
    EXPECT_DOUBLE_EQ(saldo, 8019.93);
}

TEST_F(SaldosYTraspasos, MovimientosDelCajeroEnElDia)
{
    traspaso("D", 1, 500, "ADMIN", "CAJ1");        // given to the cashier
    traspaso("R", 1, 120, "ADMIN", "CAJ1");        // taken from the cashier
    traspaso("D", 2, 50, "CAJ1", "CAJ2");          // the cashier gave an allocation
    traspaso("R", 2, 30, "CAJ1", "CAJ3");          // a withdrawal the cashier recorded
    traspaso("D", 3, 1000, "ADMIN", "CAJ1", true); // cancelled
    traspaso("D", 4, 1000, "ADMIN", "CAJ2");       // another cashier's
    Mov m;
    m.tipo = "C", m.folio = 1, m.cantidad = 100, m.cotizacion = 17;
    inserta(m);
    m.tipo = "V", m.folio = 1, m.cantidad = 20, m.cotizacion = 18;
    // Goes to the processed table, and must count together with the open rows of the same day.
    inserta(m, QStringLiteral("tProces"), QDate(2024, 3, 5));
    m.tipo = "E", m.folio = 1, m.cantidad = 5, m.afectaCaja = false;
    inserta(m);
    m.tipo = "C", m.folio = 2, m.claveEmp = "CAJ2"; // another cashier's
    inserta(m);

    double pesos = -1, cantidad = -1;
    m_dm->SumaTraspasosCajero(1, QStringLiteral("CAJ1"), QDate(2024, 3, 5), QStringLiteral("1001"), false, pesos,
                              cantidad);
    // For the cashier, a D received adds and one given subtracts; an R has the opposite signs.
    // That makes 360, and the day's operations bring it to 435, including the exit that moves no
    // cash.
    EXPECT_EQ(cantidad, 500 - 120 - 50 + 30 + 100 - 20 - 5);
    EXPECT_EQ(pesos, -1700 + 360);
    m_dm->SumaTraspasosCajero(1, QStringLiteral("CAJ1"), QDate(2024, 3, 5), QStringLiteral("1001"), true, pesos,
                              cantidad);
    EXPECT_EQ(cantidad, 500 - 120 - 50 + 30); // a cheque account: only the transfers in the currency
    EXPECT_EQ(pesos, -1700 + 360);
    // Only the account differs from the previous call, and the pesos go from -1340 to 0: the
    // account passed decides which purchases and sales count.
    m_dm->SumaTraspasosCajero(1, QStringLiteral("CAJ1"), QDate(2024, 3, 5), QStringLiteral("1003"), true, pesos,
                              cantidad);
    EXPECT_EQ(pesos, 0);

    // Pesos: the transfers and the cash rows count in pesos, and so do the amounts of the
    // purchases and sales of the day.
    traspaso("D", 5, 3000, "ADMIN", "CAJ1", false, 0);
    Mov p;
    p.divisa = 0, p.tipo = "I", p.folio = 3, p.cantidad = 200, p.cotizacion = 1;
    inserta(p);
    m_dm->SumaTraspasosCajero(0, QStringLiteral("CAJ1"), QDate(2024, 3, 5), QStringLiteral("1000"), false, pesos,
                              cantidad);
    // The transfer of 3000 enters the pesos only, while the entry of 200 shows in both results.
    EXPECT_EQ(pesos, 3000 + 200);
    EXPECT_EQ(cantidad, 200);
}
