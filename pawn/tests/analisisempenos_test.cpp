// The pawn balance analysis: the tickets counted and totalled by status against the pawn
// account's rows of the operation tables, the differences a cancelled ticket with open rows
// leaves, the correction that settles them once, and the dates on which none is offered.

#include "boletas_fixture.h"

#include "pawn/analisisempenos.h"

#include "core/db/money.h"

#include <QSqlQuery>

namespace {

using AnalisisEmpenos::Analiza;
using AnalisisEmpenos::Cifras;

class AnalisisEmpenosTest : public boletastest::BoletasTest
{
protected:
    // Picks the correction rows out of tMovtos by their exact Observaciones text, so the rows of
    // issues and payments stay out. Ordering by Tipo puts E before I, and each row becomes one
    // line such as "E 5 100.00 10007 sin caja".
    QStringList correcciones()
    {
        QStringList r;
        dm->dbMain().forEach(QStringLiteral("SELECT Tipo, NumeroDivisa, Cantidad, ClaveConcepto, AfectaCaja FROM "
                                            "tMovtos WHERE Observaciones = ? ORDER BY Tipo"),
                             {QStringLiteral("*Correccion Saldos Empeños")}, [&](const QSqlQuery &q) {
                                 r << QStringLiteral("%1 %2 %3 %4 %5")
                                          .arg(q.value(0).toString(), q.value(1).toString(),
                                               QString::number(q.value(2).toDouble(), 'f', 2), q.value(3).toString(),
                                               q.value(4).toLongLong() ? "caja" : "sin caja");
                             });
        return r;
    }
};

// Builds one ticket or more in each status so that every figure of the analysis gets its own
// expected value.
TEST_F(AnalisisEmpenosTest, LasBoletasYLaCuentaCuadranPorEstadoYPorConcepto)
{
    // With no tickets and no rows both sides are zero, which already counts as balanced.
    EXPECT_TRUE(Analiza(*dm).cuadra());
    EXPECT_EQ(AnalisisEmpenos::Mensaje(Analiza(*dm), std::nullopt),
              QStringLiteral("El Análisis terminó correctamente\ry no se encontró ninguna diferencia."));

    const int activa = emite(1000);
    ASSERT_GT(paga(activa, 400), 0); // 100.00 of interest, 300.00 of capital
    const int pagada = emite(500);
    // The 550.00 splits into 50.00 of interest and 500.00 of capital; only the capital enters the
    // repayments below.
    ASSERT_GT(paga(pagada, 550), 0); // settled
    const int rematada = emite(800);
    // Only the status changes here, so the cash side of the sale has to be inserted by hand. It
    // goes to tProces rather than tMovtos, which makes the analysis read both tables.
    estado(rematada, BoletaEmpeno::Rematado);
    // The pass to the sale stock, already processed by a day close.
    inserta(QStringLiteral("tProces"), {{"NumEmp", 1},
                                        {"Tipo", "E"},
                                        {"Folio", 900},
                                        {"NumeroDivisa", 5},
                                        {"Fecha", hoy},
                                        {"Hora", QTime(10, 0)},
                                        {"Cantidad", 800.0},
                                        {"Cotizacion", 1.0},
                                        {"Observaciones", QStringLiteral("Abono a Empeños por Remate No. 3")},
                                        {"FechaProceso", hoy}});
    emite(50); // a second active ticket
    // Has no items and is not issued: it raises the count of registered and pending tickets but
    // adds nothing to the money lent.
    BoletaEmpeno::Nueva(*dm, {0, hoy, QStringLiteral("00000001"), QStringLiteral("100"), 20, 0.5, false});
    const int cancelada = emite(70);
    // A regular cancellation also marks the ticket's rows, so its 70.00 is missing from the
    // tickets and from the account alike and no difference arises.
    ASSERT_EQ(BoletaEmpeno::Cancela(*dm, cancelada), BoletaEmpeno::Resultado::Hecho);
    // Rows of another currency and of another company count for nothing.
    inserta(QStringLiteral("tMovtos"), {{"NumEmp", 2},
                                        {"Tipo", "I"},
                                        {"Folio", 901},
                                        {"NumeroDivisa", 5},
                                        {"Cantidad", 99.0},
                                        {"Observaciones", QStringLiteral("Préstamo por el Empeño No. 1")}});

    const Cifras c = Analiza(*dm);
    // The names travel with the values so that a failed comparison says which figure is off. The
    // order must match that of esperadas.
    const std::pair<const char *, qint64> figuras[] = {
        {"registrados", c.registrados},
        {"activos", c.activos},
        {"pagados", c.pagados},
        {"rematados", c.rematados},
        {"cancelados", c.cancelados},
        {"pendientes", c.pendientes},
        {"prestado", c.prestado},
        {"abonos", c.abonosDirectos},
        {"remate", c.abonosRemate},
        {"saldo", c.saldoBoletas},
        {"entradas prestamo", c.entradasPrestamos},
        {"salidas abonos", c.salidasAbonos},
        {"salidas remate", c.salidasRemates},
        {"salidas otras", c.salidasOtros},
    };
    // Amounts are in hundredths. Lent: 1000 + 500 + 800 + 50 = 2350.00, without the cancelled 70.
    // Repaid directly: 300 + 500 = 800.00; by sale: 800.00. The balance left is 2350 - 800 - 800 =
    // 750.00, that is 700 on the first ticket and 50 on the last active one.
    const qint64 esperadas[] = {6, 2, 1, 1, 1, 1, 235000, 80000, 80000, 75000, 235000, 80000, 80000, 0};
    for (size_t i = 0; i < std::size(figuras); ++i)
        EXPECT_EQ(figuras[i].second, esperadas[i]) << figuras[i].first;
    EXPECT_TRUE(c.cuadra());
}

TEST_F(AnalisisEmpenosTest, UnaBoletaCanceladaConSusFilasAbiertasSeCorrigeUnaVez)
{
    // The 1234.00 ends up only on the account side, because setting the status directly does not
    // touch the cash rows written by the issue.
    const int n = emite(1234);
    // Cancelled by an older program that left both rows open.
    estado(n, BoletaEmpeno::Cancelado);
    // A ticket whose payments repaid more than it lent counts only its loan.
    const int otra = emite(100);
    // Inserted straight into the payments table without a cash row, so the account shows no
    // repayment to set against it.
    inserta(QStringLiteral("tPagEmpe"), {{"NumEmp", 1},
                                         {"Posicion", 50},
                                         {"Numero", otra},
                                         {"AbonoCapital", QVariant::fromValue(db::Money::fromUnits(150))},
                                         {"Cancelado", false}});
    // Tickets lent 100.00, but the account's entries hold 1234 + 100 = 1334.00, hence a difference
    // of 100 - 1334 = -1234.00. The payment of 150.00 is cut to the 100.00 lent, and with no
    // outgoing row against it the other difference is +100.00.
    Cifras c = Analiza(*dm);
    EXPECT_EQ(c.prestado, 10000);
    EXPECT_EQ(c.entradas(), 133400);
    EXPECT_EQ(c.abonosDirectos, 10000);
    EXPECT_EQ(c.diferenciaEntradas(), -123400);
    EXPECT_EQ(c.diferenciaSalidas(), 10000);
    ASSERT_FALSE(c.cuadra());
    // The fixture's dates accept postings today, so RevisaFecha has nothing to object and the
    // message closes with the question.
    EXPECT_TRUE(AnalisisEmpenos::Mensaje(c, AnalisisEmpenos::RevisaFecha(*dm, hoy))
                    .endsWith(QStringLiteral("Afectaciones Contables.\r\r¿ Desea corregirlas ?")));

    ASSERT_TRUE(AnalisisEmpenos::Corrige(*dm, c, hoy, QTime(18, 0)));
    EXPECT_EQ(correcciones(), QStringList({"E 5 100.00 10007 sin caja", "I 5 -1234.00 10007 sin caja"}));
    // The correction rows are counted under the "otros" figures and the loan rows stay untouched:
    // 1334.00 - 1234.00 = 100.00 equals what the tickets lent. As the analysis now balances, there
    // is nothing left to correct a second time.
    c = Analiza(*dm);
    EXPECT_TRUE(c.cuadra()) << c.diferenciaEntradas() << " " << c.diferenciaSalidas();
    EXPECT_EQ(c.entradasOtros, -123400);
    EXPECT_EQ(c.salidasOtros, 10000);
}

// On a day that takes no postings the differences are reported and no correction offered.
TEST_F(AnalisisEmpenosTest, EnUnDiaQueNoAdmiteMovimientosNoSeOfreceLaCorreccion)
{
    const int n = emite(500);
    estado(n, BoletaEmpeno::Cancelado);
    const Cifras c = Analiza(*dm);
    ASSERT_FALSE(c.cuadra());
    struct Caso
    {
        QDate ultCierre, iniOps;
        QString linea;
    };
    // Each case breaks a single rule. In the first, today is the last closed day while operations
    // began a year ago; in the second, the last close is 30 days back but operations start
    // tomorrow.
    for (const Caso &k :
         {Caso{hoy, hoy.addDays(-365), QStringLiteral("a un día que no este cerrado.")},
          Caso{hoy.addDays(-30), hoy.addDays(1), QStringLiteral("a un día posterior al Inicio de Operaciones.")}}) {
        dm->FechaUltCierre = k.ultCierre;
        dm->FechaIniOps = k.iniOps;
        const auto fecha = AnalisisEmpenos::RevisaFecha(*dm, hoy);
        ASSERT_TRUE(fecha.has_value());
        EXPECT_EQ(*fecha, k.linea);
        // The line returned by RevisaFecha is passed on unchanged and becomes the end of the
        // message, in place of the offer to correct.
        const QString m = AnalisisEmpenos::Mensaje(c, fecha);
        EXPECT_TRUE(m.endsWith(QStringLiteral("cambiando la Fecha de la Computadora\r") + k.linea)) << m.toStdString();
        EXPECT_FALSE(m.contains(QStringLiteral("corregirlas")));
    }
}

} // namespace
