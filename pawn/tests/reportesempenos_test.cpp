// The pawn, negotiation and stock reports: the interest of the active tickets and of a period
// worked out ticket by ticket, the auction margin of the sold articles, the work table they
// fill, and every kind's layout rendered from a small fixture, an empty kind warning instead.

#include "pawn/reportesempenos.h"
#include "pawn/rptempenos.h"
#include "shell/tests/catalogo_fixture.h"

#include "core/db/money.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>

namespace {

using namespace ReportesEmpenos;

// 1,000.00 at 1 % a day lent on `fecha` for 30 days.
Boleta boleta(const QDate &fecha)
{
    Boleta b;
    b.numero = 5;
    b.status = 1;
    b.diasPlazo = 30;
    b.fecha = fecha;
    // Keep this in step with diasPlazo, since the due date is stored and not derived. At 1 % of
    // 1,000 the ticket earns 10.00 a day, the figure behind the expected amounts below.
    b.fecVenc = fecha.addDays(30);
    b.importe = 1000;
    b.porcComis = 1;
    return b;
}

TEST(ReportesEmpenosCalculo, ActivosCuentanLosDiasHastaLaReferencia)
{
    Preferencias pref;
    pref.ContGenInt = 1;
    const Boleta b = boleta(QDate(2026, 3, 1));
    // From 1 to 11 March there are 10 days, giving 100.00. With IncDiaIni set, the day of the loan
    // counts too: 11 days and 110.00.
    const struct
    {
        int incDiaIni;
        double generado;
        int dias;
    } casos[] = {{0, 100, 10}, {1, 110, 11}};
    for (const auto &c : casos) {
        pref.IncDiaIni = c.incDiaIni;
        const auto r = Activo(b, {}, QDate(2026, 3, 11), pref);
        ASSERT_TRUE(r.has_value());
        EXPECT_DOUBLE_EQ(r->generado, c.generado) << c.incDiaIni;
        EXPECT_EQ(r->dias, c.dias);
        EXPECT_DOUBLE_EQ(r->capital, 1000);
        // The ticket falls due on 31 March, after the reference date, so nothing is overdue yet.
        EXPECT_EQ(r->diasVencido, 0);
    }
    // Capital paid beyond what was owed reports the whole loan as paid; the ticket still shows
    // for the interest it generated.
    pref.IncDiaIni = 0;
    // Interest runs from 1 to 6 March, 5 days at 10.00 = 50.00, and stops there because no capital
    // is left. The 1,200 paid is capped at the 1,000 lent.
    const auto pagada = Activo(b, {{QDate(2026, 3, 6), 1200, 50}}, QDate(2026, 3, 11), pref);
    ASSERT_TRUE(pagada.has_value());
    EXPECT_DOUBLE_EQ(pagada->recibido, 1000);
    EXPECT_DOUBLE_EQ(pagada->capital, 0);
    EXPECT_DOUBLE_EQ(pagada->generado, 50);
    EXPECT_DOUBLE_EQ(pagada->cobrado, 50);
    // Past the due date, without ContGenInt the interest stops there and the overdue days count.
    pref.ContGenInt = 0;
    // 40 days have passed since the loan, but interest covers just the 30 up to 31 March: 300.00
    // instead of 400.00. The 10 days from then to 10 April are the overdue ones.
    const auto vencida = Activo(b, {}, QDate(2026, 4, 10), pref);
    EXPECT_DOUBLE_EQ(vencida->generado, 300);
    EXPECT_EQ(vencida->diasVencido, 10);
    // A ticket settled before the reference is not active.
    Boleta liquidada = b;
    liquidada.status = 3;
    liquidada.fecLiquida = QDate(2026, 3, 5);
    EXPECT_FALSE(Activo(liquidada, {}, QDate(2026, 3, 11), pref).has_value());
}

TEST(ReportesEmpenosCalculo, InteresesDeUnPeriodo)
{
    Preferencias pref;
    pref.ContGenInt = 1;
    // This ticket falls due on 3 March, inside the period, and with ContGenInt set its interest
    // keeps running to the period's end.
    const Boleta b = boleta(QDate(2026, 2, 1));
    const QDate inicio(2026, 3, 1), fin(2026, 3, 31);
    // The payment is interest alone, so the capital stays at 1,000 and the rate at 10.00 a day.
    // From 1 to 31 March that makes 30 days and 300.00.
    const auto r = Intereses(b, {{QDate(2026, 3, 10), 0, 50}}, inicio, fin, pref);
    ASSERT_TRUE(r.has_value());
    EXPECT_DOUBLE_EQ(r->generado, 300);
    EXPECT_EQ(r->dias, 30);
    EXPECT_DOUBLE_EQ(r->cobrado, 50);
    // A payment before the period counts no day of its own and marks the start day counted.
    pref.IncDiaIni = 1;
    // Although IncDiaIni is set, the earlier payment keeps the count at 30 days instead of 31. Its
    // 40.00 was collected outside the period and is left out of cobrado.
    const auto antes = Intereses(b, {{QDate(2026, 2, 20), 0, 40}}, inicio, fin, pref);
    EXPECT_EQ(antes->dias, 30);
    EXPECT_DOUBLE_EQ(antes->cobrado, 0);
    // Without an earlier payment IncDiaIni adds the period's first day, hence 31.
    const auto sinPagos = Intereses(b, {}, inicio, fin, pref);
    EXPECT_EQ(sinPagos->dias, 31);
    // No rate, no term: nothing.
    Boleta sinTasa = b;
    sinTasa.porcComis = 0;
    EXPECT_FALSE(Intereses(sinTasa, {}, inicio, fin, pref).has_value());
}

// Fixture that writes rows straight into the tables, bypassing the program's own operations, so a
// test must supply consistent data itself. Reports are then run through Construye or the window,
// and filas reads back the work table.
class ReportesEmpenosTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Must match the NumEmp of 1 that the helpers below write in their rows.
        dm->EmpresaActiva = 1;
        dm->NombreComputadora = QStringLiteral("CAJA1");
        dm->NombreEmpresaActiva = QStringLiteral("CAMBIOS D'LEÓN");
        dm->NombreEmpActual = QStringLiteral("ADMINISTRADOR");
        // Interest runs past the due date and the day of the loan is not counted. The expected
        // days and amounts in the tests below depend on this pair.
        dm->Pref.ContGenInt = 1;
        dm->Pref.IncDiaIni = 0;
    }
    // Money's raw value is in ten-thousandths, so 1,000.00 becomes 10,000,000. Rounding instead of
    // truncating keeps a double that lies slightly under its decimal value from losing a unit.
    static QVariant pesos(double v) { return QVariant::fromValue(db::Money::fromRaw(std::llround(v * 10000))); }
    // Stores a ticket together with a single article for the full loan. The due date is always 30
    // days after fecha, the valuation is one and a half times the loan, and a missing settlement
    // date is stored as null.
    void empeno(int numero, const QDate &fecha, double importe, double porc, int status = 1, const QDate &liquida = {})
    {
        inserta(QStringLiteral("tEmpenos"), {{"NumEmp", 1},
                                             {"Numero", numero},
                                             {"Fecha", fecha},
                                             {"ClaveCliente", "00000001"},
                                             {"ClaveGrupo", "100"},
                                             {"Importe", pesos(importe)},
                                             {"Avaluo", pesos(importe * 1.5)},
                                             {"PorcComis", porc},
                                             {"EsMensual", false},
                                             {"DiasPlazo", 30},
                                             {"ClaveEmpCapt", "CAJ1"},
                                             {"Status", status},
                                             {"FecVenc", fecha.addDays(30)},
                                             {"SaldoCapital", pesos(importe)},
                                             {"FecLiquida", liquida.isValid() ? QVariant(liquida) : QVariant()}});
        inserta(QStringLiteral("tPartidasEmpeno"), {{"NumEmp", 1},
                                                    {"Numero", numero},
                                                    {"Posicion", 1},
                                                    {"ClaveProd", "1000"},
                                                    {"Descripcion", "ANILLO DE ORO"},
                                                    {"PrecioBase", pesos(100)},
                                                    {"PesoValor", 2.0},
                                                    {"Importe", pesos(importe)}});
    }
    // Adds the payment row alone and leaves the ticket's SaldoCapital at the full loan, so
    // balances expected after a payment must come from the payments themselves. The caller picks
    // posicion and gives each payment in a test its own.
    void pago(int posicion, int numero, const QDate &fecha, double capital, double interes)
    {
        inserta(QStringLiteral("tPagEmpe"), {{"NumEmp", 1},
                                             {"Posicion", posicion},
                                             {"Numero", numero},
                                             {"Fecha", fecha},
                                             {"ImportePago", pesos(capital + interes)},
                                             {"AbonoCapital", pesos(capital)},
                                             {"AbonoInteres", pesos(interes)},
                                             {"Cancelado", false}});
    }
    // Records an auctioned article. No ticket with this numero needs to exist, which the margin
    // test uses for ticket 9. Cost and price go in as plain numbers, not through pesos.
    void remate(const char *codigo, int numero, const QDate &fecha, double costo, double precio, bool vendido)
    {
        inserta(QStringLiteral("tRemates"), {{"NumEmp", 1},
                                             {"Codigo", codigo},
                                             {"NEmpOrig", 1},
                                             {"NumeroEmpeno", numero},
                                             {"NumeroPartida", 1},
                                             {"ClaveProd", "1000"},
                                             {"ClaveGrupo", "100"},
                                             {"FechaReg", fecha},
                                             {"Descripcion", "RELOJ"},
                                             {"Costo", costo},
                                             {"Precio", precio},
                                             {"Vendido", vendido},
                                             {"Enviado", false},
                                             {"Pagado", false}});
    }
    // Returns the work table as one text per row, ordered by ticket and then by row, so a whole
    // report can be compared at once.
    QStringList filas()
    {
        QStringList r;
        dm->dbMain().forEach(
            QStringLiteral("SELECT Folio, Concepto, Cotizacion, Cantidad, LugarEnRpt, ImporteCaptura, Recibido FROM "
                           "tTempMovtos ORDER BY Folio, IdRenglon"),
            {}, [&](const QSqlQuery &q) {
                QStringList c;
                // Columns 0, 1 and 4 (ticket, concept and days) stay as text, and the four amounts
                // get two decimals, which avoids comparing raw doubles.
                for (int i = 0; i < 7; ++i)
                    c << (i >= 2 && i != 4 ? QString::number(q.value(i).toDouble(), 'f', 2) : q.value(i).toString());
                r << c.join(u' ');
            });
        return r;
    }
};

TEST_F(ReportesEmpenosTest, LosInteresesDelPeriodoConElMargenDeLosRemates)
{
    empeno(1, QDate(2026, 2, 1), 1000, 1);
    pago(1, 1, QDate(2026, 3, 10), 0, 50);
    // A ticket that generates nothing in the period; its sold article still counts.
    empeno(2, QDate(2026, 2, 1), 500, 0);
    // Ticket 1 gains 180 - 100 = 80 from A, and the unsold E adds nothing. Ticket 2 gains 260 -
    // 200 = 60 from B, and the loss of 50 on C is ignored, not subtracted. D gives 30 - 10 = 20 to
    // ticket 9.
    remate("A", 1, QDate(2026, 3, 15), 100, 180, true);
    remate("B", 2, QDate(2026, 3, 16), 200, 260, true);
    remate("C", 2, QDate(2026, 3, 16), 200, 150, true); // sold at a loss: no margin
    remate("D", 9, QDate(2026, 3, 17), 10, 30, true);   // of no ticket of the company
    remate("E", 1, QDate(2026, 3, 18), 10, 90, false);  // not sold
    // The result is not a row count: it is 1 here and in the next test, while both produce three
    // rows. The callback receives texts that the test discards.
    ASSERT_EQ(Construye(*dm, 10, QDate(2026, 3, 1), QDate(2026, 3, 31), [](const QString &) {}), 1);
    // After the concept come capital, interest generated, days, interest collected and, for this
    // kind, the auction margin. Ticket 2 has a zero rate and ticket 9 does not exist, so both
    // appear under the auction concept with nothing but a margin.
    EXPECT_EQ(filas(), QStringList({"1 Intereses Generados 1000.00 300.00 30 50.00 80.00",
                                    "2 Intereses en Remate 0.00 0.00 0 0.00 60.00",
                                    "9 Intereses en Remate 0.00 0.00 0 0.00 20.00"}));
    // With no ticket to take a customer from, the row gets the general public's key.
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT ClaveCliente FROM tTempMovtos WHERE Folio = 9")).toString(),
              QStringLiteral("10000000"));
}

TEST_F(ReportesEmpenosTest, LosActivosLeenLosPagosDeCadaBoleta)
{
    empeno(1, QDate(2026, 3, 1), 1000, 1);
    empeno(2, QDate(2026, 3, 1), 2000, 1);
    empeno(3, QDate(2026, 3, 1), 3000, 1, 2); // cancelled
    empeno(4, QDate(2026, 3, 1), 400, 1);
    // Ticket 2 earns 20.00 a day for 4 days, 80.00, and after half the capital is repaid 10.00 a
    // day for 6 more, 60.00: the 140.00 expected below.
    pago(1, 2, QDate(2026, 3, 5), 1000, 80);
    // Ticket 4 is fully repaid after one day, so it earns 4.00 and stops. It is still listed, with
    // zero capital, because its status remains 1.
    pago(2, 4, QDate(2026, 3, 2), 400, 4);
    // This kind looks at a single reference date, so the start is left empty.
    ASSERT_EQ(Construye(*dm, 3, {}, QDate(2026, 3, 11), [](const QString &) {}), 1);
    // The last column here holds the capital received, not an auction margin as in kind 10. The
    // cancelled ticket 3 has no row.
    EXPECT_EQ(filas(), QStringList({"1 Intereses Generados 1000.00 100.00 10 0.00 0.00",
                                    "2 Intereses Generados 1000.00 140.00 10 80.00 1000.00",
                                    "4 Intereses Generados 0.00 4.00 1 4.00 400.00"}));
}

TEST_F(ReportesEmpenosTest, CadaClaseSeImprimeYUnaVaciaAvisa)
{
    // Dates hang from today so that the rows fall within the dates typed into the window below,
    // whenever the test runs.
    const QDate hoy = QDate::currentDate();
    const QDate dia = hoy.addDays(-3);
    empeno(1, dia, 1000, 1);
    empeno(2, dia, 700, 1, 6, dia.addDays(1));
    // Lent 60 days ago for 30, so it has been past due for 30 days and gives the overdue reports
    // something to list.
    empeno(3, hoy.addDays(-60), 300, 1, 4);
    pago(1, 1, dia.addDays(1), 100, 10);
    remate("A", 2, dia, 100, 180, false);
    inserta(QStringLiteral("tVtasArts"), {{"NumEmp", 1},
                                          {"Folio", 1},
                                          {"Fecha", dia},
                                          {"ClaveCliente", "00000001"},
                                          {"Importe", 180.0},
                                          {"TotCosto", 100.0},
                                          {"Impreso", true},
                                          {"Cancelado", false}});
    inserta(QStringLiteral("tCheqNeg"), {{"NumEmp", 1},
                                         {"TipoNeg", "D"},
                                         {"Numero", 1},
                                         {"Fecha", dia},
                                         {"ClaveCliente", "00000001"},
                                         {"NoDocto", "CH-77"},
                                         {"NumeroBanco", 1},
                                         {"PrestSolic", 1500.0},
                                         {"ValorDocto", 1650.0},
                                         {"Status", 1}});
    // TipoNeg and Numero repeat those of the negotiation above, which ties this payment to it. Its
    // 500 + 30 is the 530.00 looked for in kind 5.
    inserta(QStringLiteral("tPagCheqNeg"), {{"NumEmp", 1},
                                            {"TipoNeg", "D"},
                                            {"Posicion", 1},
                                            {"Numero", 1},
                                            {"Fecha", dia},
                                            {"AbonoCapital", 500.0},
                                            {"AbonoInteres", 30.0},
                                            {"Cancelado", false}});
    const QString pdf = carpeta.archivo(QStringLiteral("reporte.pdf"));
    const QString desde = dia.addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
    const QString hasta = hoy.toString(QStringLiteral("dd/MM/yyyy"));
    // Each case names the kind, whether the summary or the detail layout is used, and a text its
    // PDF must contain. The 1,500.00 of kind 0 is ticket 1's valuation, 1,000 x 1.5.
    const struct
    {
        int clase;
        bool resumen;
        const char *contiene;
    } casos[] = {
        {0, true, "RELACION DE EMPEÑOS RECIBIDOS DEL"},
        {0, false, "1,500.00"},
        {1, true, "RELACION DE PAGOS A EMPEÑOS"},
        {2, true, "VENCIDO"},
        {2, false, "RELACION DE EMPEÑOS VENCIDOS AL DIA"},
        {3, true, "RELACION DE EMPEÑOS ACTIVOS AL"},
        {4, true, "CH-77"},
        {5, true, "530.00"},
        {6, true, "RELOJ"},
        {7, true, "180.00"},
        {7, false, "80.00"},
        {8, true, "ANILLO DE ORO"},
        {9, true, "RELACION DE EMPEÑOS REMATADOS"},
        {9, false, "REMATADO"},
        {10, true, "Intereses Generados"},
    };
    for (const auto &c : casos) {
        const ReportesEmpenos::Clase &datos = Datos(c.clase);
        copiaFormato(c.resumen ? datos.resumen : datos.detalle);
        auto *w = new TfrmRptEmpenos;
        // The test deletes the window itself. If closing it also freed it, that delete would act
        // on a dangling pointer.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->PonClase(c.clase);
        w->archivoPdf = pdf;
        w->show();
        // Kinds that work on a period take a start date in the first field. The others get the
        // reference date there, today.
        w->edFecIni->setText(datos.fechas == Periodo ? desde : hasta);
        w->edFecFin->setText(hasta);
        w->chResumen->setChecked(c.resumen);
        // The cases share one path, so a leftover PDF would let a case that printed nothing be
        // judged on the previous one's text.
        QFile::remove(pdf);
        w->btImprimirClick();
        const QString texto = textoPdf(pdf).simplified();
        EXPECT_TRUE(texto.contains(QString::fromUtf8(c.contiene)))
            << c.clase << " " << c.contiene << "\n"
            << texto.toStdString() << dialogos.mensajes().join(u'|').toStdString();
        delete w;
    }
    // A period with nothing warns and makes no report.
    auto *w = new TfrmRptEmpenos;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->PonClase(0);
    w->archivoPdf = pdf;
    w->show();
    // January 2020 lies before every row inserted above, so the kind finds nothing to list.
    w->edFecIni->setText(QStringLiteral("01/01/2020"));
    w->edFecFin->setText(QStringLiteral("31/01/2020"));
    // Needed for the check below, since the last case of the loop left its PDF at this path.
    QFile::remove(pdf);
    w->btImprimirClick();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No existen Empeños en el período."));
    // The same window is switched to another kind with its dates kept. This kind's warning names
    // the final date alone, not a period.
    w->PonClase(10);
    w->btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No existen Empeños hasta el día: 31/01/2020."));
    delete w;
}

} // namespace
