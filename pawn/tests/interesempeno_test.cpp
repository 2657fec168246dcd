// What a ticket owes today, against figures worked out by hand: days charged by the period,
// the rate of one day, the accrued interest rounded up to the half peso, the group's least
// interest on a first payment, the promotional discount and the totals.

#include "pawn/interesempeno.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using InteresEmpeno::Calcula;
using InteresEmpeno::Calculo;

// Two consecutive days, so that a discount tied to Tuesday can be tried on its day and on the day
// after.
const QDate kMartes(2026, 12, 15);
const QDate kMiercoles(2026, 12, 16);
// 10 % of 1,000.00 is 100.00 for a month of 30 days, which gives 3.3333 a day.
constexpr double kDiarioMensual10 = 1000 * 10 * 0.01 / 30; // 3.3333...
// A negative mark cannot be mistaken for a daily interest that a case expects.
constexpr double kSinRevisar = -1;

// The complete input of one calculation, with defaults that already make a valid ticket. A case
// changes just what it is about and then calls calcula().
struct Entrada
{
    InteresEmpeno::Boleta boleta;
    InteresEmpeno::Grupo grupo;
    bool pagos = true;
    Preferencias pref;
    QDate hoy = kMartes;

    // A ticket of 1,000.00 at 10 % a month whose running period began `dias` days ago; a
    // ticket without payments was lent that day.
    Entrada()
    {
        boleta.SaldoCapital = 1000;
        boleta.PorcComis = 10;
        boleta.EsMensual = true;
        // With payments, the ticket is older than its running period, so the loan date and the
        // period's start are different days.
        boleta.Fecha = hoy.addDays(-60);
        // A first payment made before these 24 days can take the group's daily rate in place of
        // the monthly one.
        pref.PlazoDM = 24;
        pref.IncDiaIni = 0;
        pref.PzoPagos = 1;
        pref.DescEmpe = 0;
        // Comes after hoy and pagos have their values, because it reads both.
        transcurridos(16);
    }
    // Counts back from hoy, so it has to be called again after hoy changes. Without payments the
    // loan date moves along with the start of the period.
    void transcurridos(int dias)
    {
        boleta.FecIniPlazo = hoy.addDays(-dias);
        if (!pagos)
            boleta.Fecha = boleta.FecIniPlazo;
    }
    void sinPagos(int dias)
    {
        // Set before the call below, which moves the loan date only when there are no payments.
        pagos = false;
        transcurridos(dias);
    }
    // Takes a percentage per day: 0.25 on 1,000.00 is 2.50 a day.
    void diario(double porcentaje)
    {
        boleta.EsMensual = false;
        boleta.PorcComis = porcentaje;
    }
    Calculo calcula() const { return Calcula(boleta, grupo, pagos, pref, hoy); }
};

// One row of the table. The interest net of discount and the total interest have no column,
// because the test derives them from masIntereses, descuento and the ticket's own balance.
struct Caso
{
    const char *nombre;
    // Receives a freshly built Entrada, so a row does not depend on the ones before it.
    std::function<void(Entrada &)> ajusta;
    int dias;
    double interesDiario; // kSinRevisar: not looked at
    double masIntereses;
    double descuento;
    double maxPago;
};

// The percentage is fixed at 10 and tipo picks when it applies. In the cases below 2 grants it on
// a Tuesday, -1 covers the first month of tickets lent up to FecVigProm, and 65535 grants nothing.
void aplicaDescuento(Entrada &e, int tipo)
{
    e.pref.DescEmpe = 10;
    e.pref.TipoBonifPromo = tipo;
}

// Five days at 2.50 accrue 12.50, well under the least interest of 30.00, so the minimum decides
// what is charged.
void minimoDe30(Entrada &e)
{
    e.diario(0.25);
    e.sinPagos(5);
    e.grupo.ImpIntMin = 30;
}

// The first row shows the rounding: 16 days at 3.3333 are 53.33, which rises to 53.50, and the
// largest payment is 1,053.50. Fifteen days give exactly 50.00 and stay there.
const Caso kCasos[] = {
    {"mensual con pagos, 16 dias", [](Entrada &) {}, 16, kDiarioMensual10, 53.50, 0, 1053.50},
    {"mensual con pagos, 15 dias", [](Entrada &e) { e.transcurridos(15); }, 15, kDiarioMensual10, 50.00, 0, 1050.00},
    {"primer pago antes del plazo con la tasa diaria del grupo",
     [](Entrada &e) {
         // Ten days fall short of the 24 of PlazoDM, so the group's 0.5 % a day applies: 5.00 a
         // day, 50.00 in all.
         e.sinPagos(10);
         e.grupo.PorcComisDiaria = 0.5;
     },
     10, 5.00, 50.00, 0, 1050.00},
    {"diario, el dia del prestamo contando ese dia",
     [](Entrada &e) {
         // Zero days have passed, but IncDiaIni counts the day of the loan, so one day at 5.00 is
         // charged.
         e.diario(0.5);
         e.sinPagos(0);
         e.pref.IncDiaIni = 1;
     },
     1, 5.00, 5.00, 0, 1005.00},
    {"diario, el dia del prestamo sin contarlo ni cobrar el minimo",
     [](Entrada &e) {
         // With no day charged there is no interest to raise, so the minimum of 30.00 stays out
         // and the capital alone is owed.
         e.diario(0.5);
         e.sinPagos(0);
         e.grupo.ImpIntMin = 30;
     },
     0, kSinRevisar, 0, 0, 1000.00},
    {"plazos semanales, 8 dias cobran 14",
     [](Entrada &e) {
         // A week once begun is charged whole: 8 days become 14, and 14 at 3.3333 are 46.67,
         // rounded up to 47.00.
         e.transcurridos(8);
         e.pref.PzoPagos = 7;
     },
     14, kDiarioMensual10, 47.00, 0, 1047.00},
    {"plazos quincenales, 1 dia cobra 15",
     [](Entrada &e) {
         e.transcurridos(1);
         e.pref.PzoPagos = 15;
     },
     15, kDiarioMensual10, 50.00, 0, 1050.00},
    {"primer pago bajo el minimo del grupo", minimoDe30, 5, 2.50, 30.00, 0, 1030.00},
    {"el minimo no se cobra con pagos anteriores",
     [](Entrada &e) {
         // minimoDe30 has just marked the ticket as having no payments, so this must follow it.
         // The interest stays at 5 x 2.50 = 12.50.
         minimoDe30(e);
         e.pagos = true;
     },
     5, 2.50, 12.50, 0, 1012.50},
    {"descuento del primer mes cubre 30 dias",
     [](Entrada &e) {
         // The accrued 45 days come to 150.00, but the 10 % is taken on 30 days, 100.00, hence a
         // discount of 10.00. sinPagos goes first because FecVigProm below copies the loan date it
         // sets; a ticket lent on that very date still qualifies.
         e.sinPagos(45);
         aplicaDescuento(e, -1);
         e.pref.FecVigProm = e.boleta.Fecha.toString(QStringLiteral("dd/MM/yyyy"));
     },
     45, kDiarioMensual10, 150.00, 10.00, 1140.00},
    {"sin descuento del primer mes a una boleta posterior a la vigencia",
     [](Entrada &e) {
         // The promotion ended one day before the loan, which marks the other side of the limit
         // tried above.
         e.sinPagos(45);
         aplicaDescuento(e, -1);
         e.pref.FecVigProm = e.boleta.Fecha.addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
     },
     45, kDiarioMensual10, 150.00, 0, 1150.00},
    {"sin descuento del primer mes sin fecha de vigencia",
     [](Entrada &e) {
         e.sinPagos(45);
         aplicaDescuento(e, -1);
         e.pref.FecVigProm = QString();
     },
     45, kDiarioMensual10, 150.00, 0, 1150.00},
    {"descuento del martes sobre el interes sin redondear", [](Entrada &e) { aplicaDescuento(e, 2); }, 16,
     kDiarioMensual10, 53.50, 5.50, 1048.00},
    {"sin descuento del martes en miercoles",
     [](Entrada &e) {
         // The date changes first and the period is then counted from it, which keeps the 16 days.
         // In the other order 17 would be charged.
         e.hoy = kMiercoles;
         e.transcurridos(16);
         aplicaDescuento(e, 2);
     },
     16, kDiarioMensual10, 53.50, 0, 1053.50},
    {"descuento tomado antes del minimo",
     [](Entrada &e) {
         // The discount is 10 % of the accrued 12.50, 1.25 rounded up to 1.50, and not 10 % of the
         // 30.00 charged. That leaves 28.50 of interest to pay.
         minimoDe30(e);
         aplicaDescuento(e, 2);
     },
     5, 2.50, 30.00, 1.50, 1028.50},
    {"sin descuento de una clase desconocida", [](Entrada &e) { aplicaDescuento(e, 65535); }, 16, kDiarioMensual10,
     53.50, 0, 1053.50},
    {"plazos semanales cobran la tasa mensual desde el primer pago",
     [](Entrada &e) {
         // Three days are charged as one whole week: 7 x 3.3333 = 23.33, rounded up to 23.50.
         e.sinPagos(3);
         e.pref.PzoPagos = 7;
     },
     7, kDiarioMensual10, 23.50, 0, 1023.50},
    {"boleta pagada sin capital",
     [](Entrada &e) {
         e.boleta.Status = 3;
         e.boleta.SaldoCapital = 0;
     },
     16, kSinRevisar, 0, 0, 0},
    {"el saldo de intereses se suma", [](Entrada &e) { e.boleta.SaldoInteres = 20; }, 16, kDiarioMensual10, 53.50, 0,
     1073.50},
    {"medio peso: 30.03 sube a 30.50",
     [](Entrada &e) {
         // 3.003 % of 1,000.00 is 30.03 for the single day. This row and the next sit on either
         // side of 30.50 to show that the half peso is reached by going up, not to the nearest.
         e.diario(3.003);
         e.transcurridos(1);
     },
     1, 30.03, 30.50, 0, 1030.50},
    {"medio peso: 30.51 sube a 31.00",
     [](Entrada &e) {
         e.diario(3.051);
         e.transcurridos(1);
     },
     1, 30.51, 31.00, 0, 1031.00},
};

TEST(InteresEmpenoTest, CifrasDeLaBoletaAlCentavo)
{
    for (const Caso &caso : kCasos) {
        // Adds the name of the row to each failure, since the rows share the same checks.
        SCOPED_TRACE(caso.nombre);
        Entrada e;
        caso.ajusta(e);
        const Calculo c = e.calcula();
        EXPECT_EQ(c.DiasTransc, caso.dias);
        if (caso.interesDiario != kSinRevisar) {
            EXPECT_NEAR(c.InteresDiario, caso.interesDiario, 1e-9);
        }
        EXPECT_NEAR(c.MasIntereses, caso.masIntereses, 1e-9);
        EXPECT_NEAR(c.DescEnPago, caso.descuento, 1e-9);
        EXPECT_NEAR(c.InteresAlDia, caso.masIntereses - caso.descuento, 1e-9);
        // The balance of earlier interest enters here and not in InteresAlDia. In the row with a
        // balance of 20.00, 20.00 + 53.50 = 73.50, and MaxPago is 1,073.50.
        EXPECT_NEAR(c.TotIntereses, e.boleta.SaldoInteres + caso.masIntereses - caso.descuento, 1e-9);
        EXPECT_NEAR(c.MaxPago, caso.maxPago, 1e-9);
    }
}

// The notices belong to different situations, so each half of the test also checks that the other
// half's notice stays empty.
TEST(InteresEmpenoTest, AvisosDeLaTasaDelPrimerPagoYDelMinimo)
{
    Entrada tasa;
    tasa.sinPagos(10);
    tasa.grupo.PorcComisDiaria = 0.5;
    Calculo c = tasa.calcula();
    EXPECT_EQ(c.MensualTxt, QStringLiteral("Mensual"));
    EXPECT_EQ(c.InfoComisMinTxt, QStringLiteral("1er Pago antes\rdel plazo mínimo\restablecido de 24\rdías, se "
                                                "cobrará\runa comisión de \r0.5% diario"));
    EXPECT_TRUE(c.InfoIntMinTxt.isEmpty());

    // Nothing charged yet: the rate is not explained.
    tasa.transcurridos(0);
    EXPECT_TRUE(tasa.calcula().InfoComisMinTxt.isEmpty());

    Entrada minimo;
    minimoDe30(minimo);
    c = minimo.calcula();
    EXPECT_EQ(c.MensualTxt, QStringLiteral("Diario"));
    EXPECT_EQ(c.DiasReales, 5);
    // The notice quotes both figures: the 12.50 accrued in 5 days and the 30.00 that replaces it.
    EXPECT_EQ(c.InfoIntMinTxt,
              QStringLiteral("Interés al día muy\rbajo ($12.50),\rse cobrará el \rmínimo de \r$30.00"));
    EXPECT_TRUE(c.InfoComisMinTxt.isEmpty());
    EXPECT_TRUE(c.DescPromTxt.isEmpty());
    EXPECT_TRUE(c.ShowDescProm.isEmpty());
}

TEST(InteresEmpenoTest, LineaDelDescuentoSoloCuandoSeConcede)
{
    Entrada e;
    aplicaDescuento(e, 2);
    Calculo c = e.calcula();
    EXPECT_EQ(c.DescPromTxt, QStringLiteral("Bonif. por Descuento por Promoción:"));
    EXPECT_EQ(c.ShowDescProm, QStringLiteral("$5.50"));

    // Only the date moves, so the period grows to 17 days; the checks look just at the discount
    // texts, which a Wednesday leaves empty.
    e.hoy = kMiercoles;
    c = e.calcula();
    EXPECT_TRUE(c.DescPromTxt.isEmpty());
    EXPECT_TRUE(c.ShowDescProm.isEmpty());
}

TEST(InteresEmpenoTest, DiasRealesYNuevaFechaDeInicio)
{
    // Weekly periods show the real days beside the charged ones.
    Entrada semanal;
    // The same 8 days that the table charges as 14; DiasReales keeps the 8.
    semanal.transcurridos(8);
    semanal.pref.PzoPagos = 7;
    Calculo c = semanal.calcula();
    EXPECT_EQ(c.DiasReales, 8);
    EXPECT_EQ(c.MuestraFecIniPz, kMartes.addDays(-8));

    // With payments, a period that starts today or later charges nothing, the first day not counted.
    Entrada hoy;
    // Turned on to show that it adds no day once the ticket has payments.
    hoy.pref.IncDiaIni = 1;
    // A negative count puts the start two days after today. The real days stop at 0 instead of
    // going to -2.
    hoy.transcurridos(-2);
    c = hoy.calcula();
    EXPECT_EQ(c.DiasReales, 0);
    EXPECT_EQ(c.MaxPago, 1000);

    // The first period shows no new start date.
    Entrada primero;
    primero.sinPagos(10);
    EXPECT_FALSE(primero.calcula().MuestraFecIniPz.isValid());
}

} // namespace
