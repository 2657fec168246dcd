// Forfeited pawn tickets passed to the sale stock: the unpaid interest and its share per item,
// the two linked movements, the ticket's status, a failure that leaves nothing, and the
// cancellation with its refusals.

#include "pawn/boletaempeno.h"
#include "pawn/paseremate.h"
#include "pawn/tests/existencia_fixture.h"

#include "core/db/money.h"

#include <QSqlQuery>

namespace {

using namespace PaseRemate;

using existenciatest::kHoy;

// Checks the interest on a Boleta built in memory, then the pass and its cancellation on tickets
// stored in the fixture's database. RevisaPase and RevisaCancelacion give the text of a refusal,
// or nothing when the step may go on; Pasa and Cancela do the work and answer Hecho or Falla. The
// tests look at the outcome through stock, movimientos and Lee, which turn rows into values that
// compare whole. A ticket goes from status 5 to 6 with the pass and back to 5 with its
// cancellation.
TEST(PaseRemateInteres, DiasTasaYFechaFinal)
{
    Boleta b;
    b.saldoCapital = 1000;
    b.porcComis = 0.5; // 5.00 a day
    b.fecIniPlazo = kHoy.addDays(-10);
    // From the start to this date there are 6 days, so interest that stops here is 6 x 5.00 = 30.
    b.fecVenc = kHoy.addDays(-4);
    const struct
    {
        bool pagos;
        // contGenInt 1 counts up to today, 10 x 5.00 = 50, and 0 stops at the due date. incDiaIni
        // 1 adds the first day, 11 x 5.00 = 55, but only while there are no payments.
        int contGenInt, incDiaIni;
        bool mensual;
        // saldoInteres is interest already owed and is added before rounding: 0.20 + 50.00 =
        // 50.20, which goes up to 50.50.
        double saldoInteres, esperado;
    } casos[] = {
        {false, 1, 0, false, 0, 50},     // ten days to today
        {false, 0, 0, false, 0, 30},     // stops at the due date
        {false, 1, 1, false, 0, 55},     // the first day counts without payments
        {true, 1, 1, false, 0, 50},      // ... and not with them
        {false, 1, 0, true, 0, 2},       // 0.5 % a month over 30 days: 1.67, to the half peso 2.00
        {false, 1, 0, false, 0.2, 50.5}, // any cents become the half peso
    };
    for (const auto &c : casos) {
        // Each case works on its own copy, so the monthly flag of one does not reach the next.
        Boleta x = b;
        x.esMensual = c.mensual;
        x.saldoInteres = c.saldoInteres;
        EXPECT_DOUBLE_EQ(InteresNoCobrado(x, c.pagos, c.contGenInt, c.incDiaIni, kHoy), c.esperado)
            << c.pagos << c.contGenInt << c.incDiaIni << c.mensual << c.saldoInteres;
    }
    // The term starts today and there are payments, so no day counts, not even the first one that
    // incDiaIni would add.
    Boleta hoy = b;
    hoy.fecIniPlazo = kHoy;
    EXPECT_DOUBLE_EQ(InteresNoCobrado(hoy, true, 1, 1, kHoy), 0);
}

// The fixture's ticket has two items, of 600 and 400, and unless a test says otherwise a capital
// of 1000 with 150 of unpaid interest. The helpers give text lines, so a failed comparison shows
// the whole row.
class PaseRemateTest : public existenciatest::ExistenciaTest
{
protected:
    int boleta(double saldoCapital = 1000) { return boletaParaRemate(saldoCapital); }
    QString codigo(int numero, int posicion)
    {
        return dm->dbMain()
            .scalar(QStringLiteral("SELECT Codigo FROM tPartidasEmpeno WHERE Numero = ? AND Posicion = ?"),
                    {numero, posicion})
            .toString();
    }
    // One line per article, ordered by code: the last two characters of the code, cost, interest
    // share, price, ticket and group. A NULL amount reads as 0.00.
    QStringList stock()
    {
        QStringList r;
        dm->dbMain().forEach(QStringLiteral("SELECT Codigo, Costo, IntNoCob, Precio, NumeroEmpeno, ClaveGrupo FROM "
                                            "tRemates ORDER BY Codigo"),
                             {}, [&](const QSqlQuery &q) {
                                 r << QStringLiteral("%1 %2 %3 %4 %5 %6")
                                          .arg(q.value(0).toString().right(2))
                                          .arg(q.value(1).toDouble(), 0, 'f', 2)
                                          .arg(q.value(2).toDouble(), 0, 'f', 2)
                                          .arg(q.value(3).toDouble(), 0, 'f', 2)
                                          .arg(q.value(4).toInt())
                                          .arg(q.value(5).toString());
                             });
        return r;
    }
    // The pass's movements: type, account, concept, amount, link and cancellation.
    QStringList movimientos()
    {
        QStringList m;
        // The two texts pick out only the movements of a pass. With Tipo in descending order the
        // "I" movement comes before the "E" one.
        dm->dbMain().forEach(
            QStringLiteral("SELECT Tipo, NumeroDivisa, ClaveConcepto, Cantidad, TipoCompl, EsCompl, Cancelado, "
                           "AfectaCaja, Sistema FROM tMovtos WHERE Observaciones IN ('Remate de Empeños', "
                           "'Abono a Empeños por Remate') ORDER BY Tipo DESC"),
            {}, [&](const QSqlQuery &q) {
                // Each flag brings its own leading space and appears only when set. A movement
                // that touched the cash would therefore show " caja" and break the comparison.
                m << QStringLiteral("%1 %2 %3 %4 %5%6%7%8%9")
                         .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              QString::number(q.value(3).toDouble(), 'f', 2), q.value(4).toString(),
                              q.value(5).toLongLong() ? QStringLiteral(" compl") : QString(),
                              q.value(6).toLongLong() ? QStringLiteral(" cancelado") : QString(),
                              q.value(7).toLongLong() ? QStringLiteral(" caja") : QString(),
                              q.value(8).toLongLong() ? QStringLiteral(" sistema") : QString());
            });
        return m;
    }
};

// Follows one ticket through the pass, a second attempt, the cancellation and a second
// cancellation.
TEST_F(PaseRemateTest, PasaReparteLosInteresesYSuCancelacionLoDeshace)
{
    const int n = boleta();
    ASSERT_FALSE(RevisaPase(*dm, n, kHoy).has_value());
    ASSERT_EQ(Pasa(*dm, n, kHoy, QTime(10, 0)), Resultado::Hecho);
    // The 150 of interest is shared in proportion to the items: 150 x 600 / 1000 = 90 and 150 x
    // 400 / 1000 = 60. The price stays without it because the setting that forces it is off.
    EXPECT_EQ(stock(), QStringList({QStringLiteral("01 600.00 90.00 600.00 %1 100").arg(n),
                                    QStringLiteral("02 400.00 60.00 400.00 %1 100").arg(n)}));
    // Both movements carry the same amount, and each holds the other's type in TipoCompl.
    EXPECT_EQ(movimientos(), QStringList({QStringLiteral("I 8 10010 1000.00 E compl sistema"),
                                          QStringLiteral("E 5 10007 1000.00 I sistema")}));
    auto b = Lee(*dm, n);
    EXPECT_EQ(b->status, 6);
    EXPECT_EQ(b->tipoRem, QStringLiteral("I"));
    EXPECT_EQ(b->fecLiquida, kHoy);
    // The ticket keeps the folio of the "I" movement, the one on account 8.
    EXPECT_EQ(b->folioRem,
              dm->dbMain().scalar(QStringLiteral("SELECT Folio FROM tMovtos WHERE Tipo = 'I' AND NumeroDivisa = 8")));
    EXPECT_EQ(*RevisaPase(*dm, n, kHoy), QStringLiteral("El Empeño No.: %1\rya está Rematado.").arg(n));
    // Pasa refuses by itself a ticket already passed, even if the caller skips RevisaPase.
    EXPECT_EQ(Pasa(*dm, n, kHoy, QTime(10, 0)), Resultado::Falla);

    ASSERT_FALSE(RevisaCancelacion(*dm, n).has_value());
    ASSERT_EQ(Cancela(*dm, n), Resultado::Hecho);
    EXPECT_TRUE(stock().isEmpty());
    // The stock rows are gone, but the movements remain, marked as cancelled with their amounts
    // unchanged.
    EXPECT_EQ(movimientos(), QStringList({QStringLiteral("I 8 10010 1000.00 E compl cancelado sistema"),
                                          QStringLiteral("E 5 10007 1000.00 I cancelado sistema")}));
    b = Lee(*dm, n);
    EXPECT_EQ(b->status, 5);
    EXPECT_FALSE(b->fecLiquida.isValid());
    // -1 is the folio of a ticket without a linked movement.
    EXPECT_EQ(b->folioRem, -1);
    EXPECT_EQ(*RevisaCancelacion(*dm, n), QStringLiteral("El Empeño No.: %1\rno ha sido Rematado.").arg(n));
}

// The first ticket has no capital and the second has the usual 1000, both with the price forced to
// include the interest.
TEST_F(PaseRemateTest, SinSaldoNoHayMovimientosYElPrecioForzadoLlevaLosIntereses)
{
    dm->Pref.ForzaInteresesNoCob = 1;
    const int n = boleta(0);
    ASSERT_EQ(Pasa(*dm, n, kHoy, QTime(10, 0)), Resultado::Hecho);
    EXPECT_TRUE(movimientos().isEmpty());
    EXPECT_EQ(Lee(*dm, n)->folioRem, -1);
    // Without capital no item carries a share of the interest.
    EXPECT_EQ(stock(), QStringList({QStringLiteral("01 600.00 0.00 600.00 %1 100").arg(n),
                                    QStringLiteral("02 400.00 0.00 400.00 %1 100").arg(n)}));
    // Cancelling must also work when there are no movements to mark.
    ASSERT_EQ(Cancela(*dm, n), Resultado::Hecho);
    EXPECT_TRUE(movimientos().isEmpty());

    const int m = boleta();
    ASSERT_EQ(Pasa(*dm, m, kHoy, QTime(10, 0)), Resultado::Hecho);
    // The forced price is 600 + 90 = 690 and 400 + 60 = 460. The first ticket's rows are no longer
    // listed because its pass was cancelled.
    EXPECT_EQ(stock(), QStringList({QStringLiteral("01 600.00 90.00 690.00 %1 100").arg(m),
                                    QStringLiteral("02 400.00 60.00 460.00 %1 100").arg(m)}));
    // The ticket's own item holds the forced price too, not just the stock row.
    EXPECT_DOUBLE_EQ(
        dm->dbMain()
            .scalar(QStringLiteral("SELECT Precio FROM tPartidasEmpeno WHERE Numero = ? AND Posicion = 1"), {m})
            .toDouble(),
        690);
}

// Only the second item is spoiled, with a NULL code. The first one is good, so a pass that kept
// part of its work would leave a row or a movement behind.
TEST_F(PaseRemateTest, UnArticuloQueNoEntraDejaLaBoletaParaRemateYNadaEscrito)
{
    const int n = boleta();
    dm->dbMain().exec(QStringLiteral("UPDATE tPartidasEmpeno SET Codigo = NULL WHERE Numero = ? AND Posicion = 2"),
                      {n});
    EXPECT_EQ(Pasa(*dm, n, kHoy, QTime(10, 0)), Resultado::Falla);
    EXPECT_EQ(Lee(*dm, n)->status, 5);
    EXPECT_EQ(cuenta(QStringLiteral("tRemates")), 0);
    EXPECT_TRUE(movimientos().isEmpty());
}

TEST_F(PaseRemateTest, UnCodigoQueYaEstaEnExistenciaConservaSuRenglon)
{
    const int n = boleta();
    // The code of the first item is already in the stock with other data: cost 5, ticket 99, group
    // 200 and no price.
    articulo(codigo(n, 1), 5, {{"NEmpOrig", 1}, {"NumeroEmpeno", 99}, {"ClaveGrupo", "200"}, {"Precio", QVariant()}});
    ASSERT_EQ(Pasa(*dm, n, kHoy, QTime(10, 0)), Resultado::Hecho);
    // The row that was there keeps its values and the NULL price shows as 0.00. The second item
    // still gets its own 60.00, not the whole interest.
    EXPECT_EQ(stock(), QStringList({QStringLiteral("01 5.00 0.00 0.00 99 200"),
                                    QStringLiteral("02 400.00 60.00 400.00 %1 100").arg(n)}));
    EXPECT_EQ(Lee(*dm, n)->status, 6);
}

TEST_F(PaseRemateTest, LosRechazosDelPaseYDeSuCancelacion)
{
    const int n = boleta();
    dm->FechaUltCierre = kHoy;
    // A closing date equal to the day of the pass already refuses it; with the closing on the day
    // before, the pass below goes through.
    EXPECT_EQ(*RevisaPase(*dm, n, kHoy),
              QStringLiteral("No es posible Pasar un Empeño a Remate en un día ya cerrado."));
    dm->FechaUltCierre = kHoy.addDays(-1);
    ASSERT_EQ(Pasa(*dm, n, kHoy, QTime(10, 0)), Resultado::Hecho);

    const struct
    {
        // Column of tRemates that blocks the cancellation when set. It goes into the statement as
        // text because a column name cannot be a bound parameter.
        const char *marca;
        QString texto;
    } casos[] = {
        {"Vendido", QStringLiteral("ya fué Vendido.")},
        {"Enviado", QStringLiteral("ya fué Enviado.")},
        {"PendVta", QStringLiteral("está en un Remate o Remisión pendiente.")},
    };
    for (const auto &c : casos) {
        // A mark on one of the two articles is enough to stop the whole cancellation, and the
        // message must name that article.
        dm->dbMain().exec(QStringLiteral("UPDATE tRemates SET %1 = 1 WHERE Codigo = ?").arg(QLatin1String(c.marca)),
                          {codigo(n, 2)});
        EXPECT_EQ(*RevisaCancelacion(*dm, n), QStringLiteral("No es posible Cancelar el Pase a Remate porque\rel "
                                                             "Artículo: ") +
                                                  codigo(n, 2) + QStringLiteral("\r") + c.texto)
            << c.marca;
        EXPECT_EQ(Cancela(*dm, n), Resultado::Falla);
        // Clears the mark so that the next case is refused for its own reason.
        dm->dbMain().exec(QStringLiteral("UPDATE tRemates SET %1 = 0 WHERE Codigo = ?").arg(QLatin1String(c.marca)),
                          {codigo(n, 2)});
    }
    EXPECT_EQ(cuenta(QStringLiteral("tRemates")), 2);
    EXPECT_EQ(Lee(*dm, n)->status, 6);

    // Now the day of the pass itself is closed. With no mark left on the articles, the date alone
    // refuses the cancellation.
    dm->FechaUltCierre = kHoy;
    EXPECT_TRUE(RevisaCancelacion(*dm, n)->startsWith(u"No es posible Cancelar un Pase a Remate\rque se aplicó"));
}

} // namespace
