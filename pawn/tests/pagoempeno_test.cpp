// Payments on a pawn ticket: the split of an amount between interest and capital with its
// checks, the cash entries, the ticket's balances and the items' costs after a payment and
// after its cancellation, and two tills paying one ticket at once.

#include "pawn/boletaempeno.h"
#include "pawn/pagoempeno.h"
#include "shell/tests/catalogo_fixture.h"

#include "core/db/money.h"

#include <QSqlQuery>

namespace {

using namespace PagoEmpeno;

// Checks payments on a pawn ticket in two layers. The PagoEmpenoReparto tests call Reparte on a
// ticket built in memory and need no database. The PagoEmpenoTest ones issue a real ticket and
// follow the full path: Lee reads it, Calcula works out the interest, Reparte splits the amount or
// answers with a refusal text, and Aplica writes the payment, which Cancela can later undo. Dates
// hang from this fixed day, so the results do not depend on when the tests run.
const QDate kHoy(2026, 12, 15);

// A ticket of 1,000.00 due today that charges 5.00 a day and owes 100.00 of interest.
struct Caso
{
    Boleta b;
    InteresEmpeno::Calculo c;
    Preferencias pref;
    Caso()
    {
        // The figures have to agree with one another because Reparte takes them as given: 20 days
        // at 5.00 make 100.00 of interest, and with the 1,000.00 of capital the most that can be
        // paid is 1,100.00.
        b.numero = 7;
        b.status = 1;
        b.fecha = kHoy.addDays(-20);
        b.fecIniPlazo = b.fecha;
        b.fecVenc = kHoy;
        b.saldoCapital = 1000;
        c.InteresDiario = 5;
        c.DiasTransc = 20;
        c.MasIntereses = 100;
        c.TotIntereses = 100;
        c.MaxPago = 1100;
        pref.PzoPagos = 1;
    }
    std::variant<Reparto, QString> reparte(double importe, bool otros = false) const
    {
        // The result holds either the split or the text of the refusal, so a std::get for the
        // wrong one throws and fails the test.
        return Reparte(b, c, otros, pref, importe, kHoy);
    }
};

TEST(PagoEmpenoReparto, SoloInteresesAmplianElPlazoPorLosDiasCubiertos)
{
    const auto r = std::get<Reparto>(Caso().reparte(60));
    EXPECT_DOUBLE_EQ(r.interes, 60);
    EXPECT_DOUBLE_EQ(r.capital, 0);
    EXPECT_DOUBLE_EQ(r.interesQueda, 40);
    // 60.00 at 5.00 a day covers 12 days, and the due date moves forward by as many, although
    // 40.00 of interest is still owed.
    EXPECT_EQ(r.nuevoVenc, kHoy.addDays(12));
    EXPECT_FALSE(r.liquida);
    const auto exacto = std::get<Reparto>(Caso().reparte(100));
    // Paying exactly the 100.00 owed sets a flag of its own, which selects a different
    // confirmation text.
    EXPECT_TRUE(exacto.soloInteresExacto);
    EXPECT_TRUE(TextoConfirmacion(Caso().b, exacto).contains(u"Solo los Intereses hasta la fecha del Empeño No. 7,"));
}

TEST(PagoEmpenoReparto, LosRechazosDelImporte)
{
    Caso plazo;
    // The minimum is the daily interest for PzoPagos days plus the interest balance: 7 x 5.00 +
    // 10.00 = 45.00. That is why 44.99 is refused and 45 accepted below.
    plazo.pref.PzoPagos = 7;
    plazo.b.saldoInteres = 10;
    plazo.c.TotIntereses = 110;
    const struct
    {
        const Caso caso;
        double importe;
        QString texto; // empty: accepted
    } casos[] = {
        {Caso(), 0, QStringLiteral("El Importe del Pago debe ser mayor que cero.")},
        {Caso(), 1100.01,
         QStringLiteral(
             "El Importe del Pago no puede ser Mayor\rque el Saldo del Empeño mas los Intereses ($1,100.00).")},
        {Caso(), 1100, {}},
        {plazo, 44.99, QStringLiteral("Por lo menos se deben cubrir\rel mínimo de Intereses de ($45.00).")},
        {plazo, 45, {}},
    };
    for (const auto &c : casos) {
        const auto r = c.caso.reparte(c.importe);
        // An accepted amount is checked just for having produced a split; the other tests look at
        // the figures inside it.
        if (c.texto.isEmpty())
            EXPECT_TRUE(std::holds_alternative<Reparto>(r)) << c.importe;
        else
            EXPECT_EQ(std::get<QString>(r), c.texto) << c.importe;
    }
}

TEST(PagoEmpenoReparto, ElDescuentoSeSumaAlImporteYLiquida)
{
    Caso caso;
    caso.c.DescEnPago = 5;
    // The customer hands over 1,095.00 and the discount of 5.00 is added to it, which gives the
    // 1,100.00 that covers 100.00 of interest and 1,000.00 of capital. The most payable is
    // therefore lowered by the discount.
    caso.c.MaxPago = 1095;
    const auto r = std::get<Reparto>(caso.reparte(1095));
    EXPECT_TRUE(r.liquida);
    EXPECT_DOUBLE_EQ(r.descuento, 5);
    EXPECT_DOUBLE_EQ(r.interes, 100);
    EXPECT_DOUBLE_EQ(r.capital, 1000);
    EXPECT_EQ(r.nuevoVenc, kHoy);
}

TEST(PagoEmpenoReparto, ConTasaCeroNoSeAmpliaElPlazo)
{
    Caso caso;
    // With no daily interest there is no number of days to be got by dividing the payment by it,
    // so the due date has to stay put. The amounts take both paths: 20.00 stays within the 50.00
    // of interest owed, while 300.00 also reaches the capital.
    caso.c.InteresDiario = 0;
    caso.b.saldoInteres = 50;
    caso.c.MasIntereses = 0;
    caso.c.TotIntereses = 50;
    caso.c.MaxPago = 1050;
    for (double importe : {20.0, 300.0})
        EXPECT_EQ(std::get<Reparto>(caso.reparte(importe)).nuevoVenc, kHoy) << importe;
}

class PagoEmpenoTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->EmpresaActiva = 1;
        // The last closing lies before both the lending date and the payments, so the tests start
        // with those days open.
        dm->FechaUltCierre = kHoy.addDays(-30);
        dm->Pref.PzoPagos = 1;
        dm->Pref.DiasLiq = 5;
        dm->Pref.IncDiaIni = 0;
        // No discount by default; the test that needs one sets it before it issues its ticket.
        dm->Pref.DescEmpe = 0;
        inserta(QStringLiteral("tGrpProd"), {{"ClaveGrupo", "100"},
                                             {"Grupo", "ORO"},
                                             {"PorcComisDiaria", 0.5},
                                             {"PorcComisMens", 15.0},
                                             {"DiasPlazo", 20},
                                             {"ClaveUni", "100"}});
        inserta(QStringLiteral("tProds"), {{"ClaveProd", "1000"}, {"Producto", "ANILLO"}, {"ClaveGrupo", "100"}});
    }
    // An issued ticket of 1,000.00 at 0.5 % a day lent 20 days before `hoy`, due today, with
    // items of 600.00 and 400.00.
    int boleta()
    {
        const int n = BoletaEmpeno::Nueva(
            *dm, {0, kHoy.addDays(-20), QStringLiteral("00000001"), QStringLiteral("100"), 20, 0.5, false});
        // The items go in before Emite, and their 600.00 and 400.00 make up the 1,000.00 lent.
        BoletaEmpeno::AgregaPartida(*dm, n, {QStringLiteral("1000"), {}, 600, 1, 600, 1});
        BoletaEmpeno::AgregaPartida(*dm, n, {QStringLiteral("1000"), {}, 400, 1, 400, 1});
        BoletaEmpeno::Emision e;
        EXPECT_EQ(BoletaEmpeno::Emite(*dm, n, QTime(9, 0), e), BoletaEmpeno::Resultado::Hecho);
        return n;
    }
    // Applies `importe` today; the payment's number, 0 when refused or not written.
    int paga(int numero, double importe, const QDate &hoy = kHoy)
    {
        const auto b = Lee(*dm, numero);
        // Follows the same steps as a till and reads the ticket afresh for each payment, so a
        // second call sees the balances left by the first. The ticket must exist, since the result
        // of Lee is dereferenced unchecked.
        const auto r = Reparte(*b, Calcula(*dm, *b, hoy), TienePagos(*dm, numero), dm->Pref, importe, hoy);
        if (!std::holds_alternative<Reparto>(r))
            return 0;
        Aplicado a;
        return Aplica(*dm, *b, std::get<Reparto>(r), hoy, QTime(12, 0), a) == Resultado::Hecho ? a.posicion : 0;
    }
    QStringList costos(int numero)
    {
        QStringList c;
        // The cost is read as its stored integer and formatted through Money, so the comparison
        // does not pass through a floating point number.
        dm->dbMain().forEach(QStringLiteral("SELECT Costo FROM tPartidasEmpeno WHERE Numero = ? ORDER BY Posicion"),
                             {numero},
                             [&](const QSqlQuery &q) { c << db::Money::fromRaw(q.value(0).toLongLong()).toString(); });
        return c;
    }
    QStringList movimientos()
    {
        QStringList m;
        // Issuing the ticket also writes movements with concept 10007. The filter keeps those of
        // that concept whose remarks begin with Abono, which leaves the entries of the payments.
        dm->dbMain().forEach(
            QStringLiteral("SELECT Tipo, NumeroDivisa, ClaveConcepto, Cantidad, Cancelado FROM tMovtos "
                           "WHERE ClaveConcepto <> '10007' OR Observaciones LIKE 'Abono%' ORDER BY "
                           "Tipo, Folio"),
            {}, [&](const QSqlQuery &q) {
                m << QStringLiteral("%1 %2 %3 %4%5")
                         .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              QString::number(q.value(3).toDouble(), 'f', 2),
                              q.value(4).toLongLong() ? QStringLiteral(" cancelado") : QString());
            });
        return m;
    }
};

TEST_F(PagoEmpenoTest, UnAbonoACapitalReduceLosCostosYSuCancelacionLosDevuelve)
{
    const int n = boleta();
    // 20 days at 5.00: 100.00 of interest, then 300.00 to the capital.
    const int pago = paga(n, 400);
    ASSERT_GT(pago, 0);
    auto b = Lee(*dm, n);
    EXPECT_DOUBLE_EQ(b->saldoCapital, 700);
    EXPECT_DOUBLE_EQ(b->saldoInteres, 0);
    EXPECT_EQ(b->fecIniPlazo, kHoy);
    EXPECT_EQ(b->fecVenc, kHoy.addDays(20));
    // The items shrink in proportion to the capital: 700 of 1,000 remain, so 600.00 becomes 420.00
    // and 400.00 becomes 280.00, which again add up to the balance.
    EXPECT_EQ(costos(n), QStringList({QStringLiteral("420.00"), QStringLiteral("280.00")}));
    EXPECT_EQ(movimientos(), QStringList({QStringLiteral("E 5 10007 300.00"), QStringLiteral("I 0 10026 100.00"),
                                          QStringLiteral("I 0 10007 300.00")}));

    // The number after the last payment does not exist and is answered as if none had been
    // selected. An empty result, as on the next check, means that the payment may be cancelled.
    EXPECT_EQ(*RevisaCancelacion(*dm, pago + 1), QStringLiteral("Debe seleccionar un Pago para poder Cancelarlo."));
    ASSERT_FALSE(RevisaCancelacion(*dm, pago).has_value());
    ASSERT_EQ(Cancela(*dm, pago, kHoy), Resultado::Hecho);
    b = Lee(*dm, n);
    EXPECT_DOUBLE_EQ(b->saldoCapital, 1000);
    EXPECT_EQ(b->fecVenc, kHoy);
    EXPECT_EQ(b->fecIniPlazo, kHoy.addDays(-20));
    EXPECT_EQ(b->status, 1);
    EXPECT_EQ(costos(n), QStringList({QStringLiteral("600.00"), QStringLiteral("400.00")}));
    // Cancelling keeps the movements with their amounts and marks them, so their number and order
    // stay the same.
    EXPECT_EQ(movimientos(),
              QStringList({QStringLiteral("E 5 10007 300.00 cancelado"), QStringLiteral("I 0 10026 100.00 cancelado"),
                           QStringLiteral("I 0 10007 300.00 cancelado")}));
    EXPECT_EQ(*RevisaCancelacion(*dm, pago), QStringLiteral("El Pago ya esta Cancelado."));
}

TEST_F(PagoEmpenoTest, ElDescuentoLiquidaYSeAsientaEnNegativo)
{
    dm->Pref.DescEmpe = 10;
    // Qt numbers the days from Monday 1 to Sunday 7, and the remainder turns Sunday into 0. The
    // preference thus matches the weekday of the payment, and the discount applies.
    dm->Pref.TipoBonifPromo = kHoy.dayOfWeek() % 7;
    const int n = boleta();
    const auto b = Lee(*dm, n);
    const auto c = Calcula(*dm, *b, kHoy);
    ASSERT_DOUBLE_EQ(c.DescEnPago, 10);
    ASSERT_GT(paga(n, c.MaxPago), 0);
    const auto despues = Lee(*dm, n);
    EXPECT_EQ(despues->status, 3);
    EXPECT_DOUBLE_EQ(despues->saldoCapital, 0);
    // The interest is entered in full and the discount as a negative income: 100.00 - 10.00 +
    // 1,000.00 = 1,090.00 received.
    EXPECT_EQ(movimientos(), QStringList({QStringLiteral("E 5 10007 1000.00"), QStringLiteral("I 0 10026 100.00"),
                                          QStringLiteral("I 0 10031 -10.00"), QStringLiteral("I 0 10007 1000.00")}));
    // A payment that settles the ticket leaves the items' costs alone; reducing them in proportion
    // to a zero balance would wipe them out.
    EXPECT_EQ(costos(n), QStringList({QStringLiteral("600.00"), QStringLiteral("400.00")}));
}

TEST_F(PagoEmpenoTest, CancelarLaLiquidacionVencidaDevuelveElEstadoPorLosDiasDeGracia)
{
    const struct
    {
        // The ticket was due on kHoy and the cancellation comes 3 days later. That is within 5
        // days of grace, which gives status 4, but beyond 2, which gives status 5.
        int diasLiq, status;
    } casos[] = {{5, 4}, {2, 5}};
    for (const auto &c : casos) {
        dm->Pref.DiasLiq = c.diasLiq;
        const int n = boleta();
        const auto b = Lee(*dm, n);
        const int pago = paga(n, Calcula(*dm, *b, kHoy).MaxPago);
        ASSERT_GT(pago, 0);
        ASSERT_EQ(Lee(*dm, n)->status, 3);
        ASSERT_EQ(Cancela(*dm, pago, kHoy.addDays(3)), Resultado::Hecho);
        EXPECT_EQ(Lee(*dm, n)->status, c.status) << c.diasLiq;
        EXPECT_DOUBLE_EQ(Lee(*dm, n)->saldoCapital, 1000);
    }
}

TEST_F(PagoEmpenoTest, SoloSeCancelaElUltimoPago)
{
    const int n = boleta();
    const int primero = paga(n, 60);
    const int segundo = paga(n, 60);
    ASSERT_GT(primero, 0);
    EXPECT_EQ(segundo, primero + 1);
    EXPECT_EQ(*RevisaCancelacion(*dm, primero), QStringLiteral("Solo es posible Cancelar el último Pago."));
    // Cancela makes the check itself and does not count on the caller having asked
    // RevisaCancelacion first. Payments have to be undone from the newest back, and the first can
    // be cancelled once the second is.
    EXPECT_EQ(Cancela(*dm, primero, kHoy), Resultado::Falla);
    EXPECT_EQ(Cancela(*dm, segundo, kHoy), Resultado::Hecho);
    EXPECT_EQ(Cancela(*dm, primero, kHoy), Resultado::Hecho);
    EXPECT_DOUBLE_EQ(Lee(*dm, n)->saldoInteres, 0);
    // Closing the day does not change the answer for a payment that was already cancelled.
    dm->FechaUltCierre = kHoy;
    EXPECT_TRUE(RevisaCancelacion(*dm, segundo)->startsWith(u"El Pago ya esta"));
}

TEST_F(PagoEmpenoTest, DosCajasPaganLaMismaBoletaYSoloUnaLoGraba)
{
    const int n = boleta();
    const auto b = Lee(*dm, n);
    // One reading and one split serve both tills, so the second Aplica arrives with balances that
    // the first has already changed and must write nothing.
    const auto r = std::get<Reparto>(Reparte(*b, Calcula(*dm, *b, kHoy), false, dm->Pref, 400, kHoy));
    Aplicado a1, a2;
    ASSERT_EQ(Aplica(*dm, *b, r, kHoy, QTime(12, 0), a1), Resultado::Hecho);
    EXPECT_EQ(Aplica(*dm, *b, r, kHoy, QTime(12, 0), a2), Resultado::Falla);
    EXPECT_EQ(cuenta(QStringLiteral("tPagEmpe")), 1);
    // Three movements come from the payment and two were there from issuing the ticket; a second
    // payment would have added to them.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 5);
    EXPECT_DOUBLE_EQ(Lee(*dm, n)->saldoCapital, 700);
    EXPECT_EQ(costos(n), QStringList({QStringLiteral("420.00"), QStringLiteral("280.00")}));
}

} // namespace
