// The order reports: which orders each choice lists (paid or pending on a day, a payment
// cancelled, the cancelled orders, one company or city, the minimum per customer, never the
// general public nor another branch's orders), the windows' refusals and marks, and the seven
// layouts read back from their PDF.

#include "companias_fixture.h"

#include "orders/ordxclte.h"
#include "orders/reportesordenes.h"
#include "orders/rptorcomp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using ReportesOrdenes::EleccionClientes;
using ReportesOrdenes::EleccionCompanias;

// Runs the order reports against a small set of orders whose dates, companies, currencies and
// customers are chosen so that each filter gives a different list. SetUp stores those orders. Some
// tests build a choice, have it described as SQL with parameters and run that SQL directly. Others
// drive the real windows, print to one PDF path and look for texts in what comes back. The
// expected rows and sums all derive from the orders in SetUp, so a change to one amount or date
// there moves figures in several tests.
const QString kPublico = QStringLiteral("10000000");

// Holds the shared orders, the builders for them, the base choices that the cases vary, and the
// helpers that read a report as rows or as PDF text.
class ReportesOrdenesTest : public companiastest::CompaniasTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the rest of this method writes through dm and uses
        // its customers.
        CompaniasTest::SetUp();
        // A fatal assertion or a skip inside the base SetUp only leaves that function, so without
        // this check the inserts below would still run on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        cliente(kPublico, QStringLiteral("PUBLICO EN GENERAL"));
        // Gives Ana the address, city and telephone that the per-customer layout prints as one
        // line, "AV. VALLARTA 10, GUADALAJARA, Tel. 3311223344".
        dm->dbMain().exec(QStringLiteral("UPDATE tCliente SET Domicilio = 'AV. VALLARTA 10', Tel = '3311223344', "
                                         "ClaveCiudad = '0001' WHERE ClaveCliente = ?"),
                          {ordenestest::kAna});
        // Company 1's orders of early March, and one of February.
        paga(QStringLiteral("A1"), 5, 0, 1500, QDate(2024, 3, 5), QDate(2024, 3, 6), ordenestest::kJuan);
        // The only order sent to city 0002, and the only one of company 6 that is neither paid nor
        // cancelled, so both the city and the company filter single it out.
        pendiente(QStringLiteral("A2"), 6, 1, 100, QDate(2024, 3, 5), ordenestest::kJuan, QStringLiteral("0002"));
        // Paid on the 8th, one day after the period of 1 to 7 March ends: the company report
        // counts it as pending, the customer report as paid.
        paga(QStringLiteral("A3"), 5, 0, 300, QDate(2024, 3, 7), QDate(2024, 3, 8), ordenestest::kJuan);
        // Its payment was cancelled: pending again, its payment fields emptied.
        pendiente(QStringLiteral("A4"), 5, 0, 400, QDate(2024, 3, 6), ordenestest::kAna);
        // Paid, then the order was cancelled.
        paga(QStringLiteral("A5"), 6, 0, 500, QDate(2024, 3, 6), QDate(2024, 3, 6), ordenestest::kAna, true);
        // Belongs to the general public: the company reports list it, the customer reports must
        // leave it out.
        pendiente(QStringLiteral("A6"), 5, 0, 600, QDate(2024, 3, 6), kPublico);
        // Registered before March, so the period's lists skip it, yet it is still pending on the
        // 6th and appears in that day's pending list.
        pendiente(QStringLiteral("A7"), 5, 0, 700, QDate(2024, 2, 20), ordenestest::kJuan);
        // In currency 1, so its amount of 200 and its Importe of 3400 differ and show which of the
        // two a column adds up.
        paga(QStringLiteral("A8"), 5, 1, 200, QDate(2024, 3, 4), QDate(2024, 3, 6), ordenestest::kJuan);
        // Registered before the day, paid after it: pending on the day.
        paga(QStringLiteral("A9"), 5, 0, 900, QDate(2024, 3, 5), QDate(2024, 3, 8), ordenestest::kJuan);
        // Another branch's, paid on the day.
        orden(QStringLiteral("B1"), {{"NumEmp", 2},
                                     {"ClaveCliente", ordenestest::kAna},
                                     {"Fecha", QDate(2024, 3, 6)},
                                     {"Cantidad", 7777.0},
                                     {"Pagado", true},
                                     {"FecPago", QDate(2024, 3, 6)},
                                     {"Importe", 7777.0}});
    }
    // Stores an order without any payment field and with a zero Importe, the state an order also
    // returns to when its payment is cancelled.
    void pendiente(const QString &codigo, int compania, int divisa, double cantidad, const QDate &fecha,
                   const QString &cliente, const QString &ciudad = QStringLiteral("0001"))
    {
        orden(codigo, {{"NumeroBanco", compania},
                       {"NumeroDivisa", divisa},
                       {"Cantidad", cantidad},
                       {"Fecha", fecha},
                       {"ClaveCliente", cliente},
                       {"CdDestino", ciudad},
                       {"Importe", 0.0}});
    }
    // Stores an order paid at 11:00 on `pago`, which may fall after the end of a report's period.
    // `cancelada` marks the order itself as cancelled and leaves its payment fields filled, as in
    // A5.
    void paga(const QString &codigo, int compania, int divisa, double cantidad, const QDate &fecha, const QDate &pago,
              const QString &cliente, bool cancelada = false)
    {
        // Importe is the amount in pesos: currency 1 is multiplied by 17, so 200 becomes 3400, and
        // any other currency keeps its amount.
        orden(codigo, {{"NumeroBanco", compania},
                       {"NumeroDivisa", divisa},
                       {"Cantidad", cantidad},
                       {"Fecha", fecha},
                       {"ClaveCliente", cliente},
                       {"CdDestino", "0001"},
                       {"Pagado", true},
                       {"FecPago", pago},
                       {"HoraPago", QTime(11, 0)},
                       {"ClaveEmpPag", "CAJ1"},
                       {"Importe", cantidad * (divisa == 1 ? 17 : 1)},
                       {"Cancelado", cancelada},
                       {"FolioEgr", 1}});
    }
    // The report's rows, each its columns `columnas` joined by blanks.
    QStringList filas(const ReportesDia::Reporte &r, const QStringList &columnas)
    {
        // Runs the report's own SQL with its own parameters, so the rows keep the order that the
        // query gives them and no layout is involved.
        QStringList resultado;
        dm->dbMain().forEach(r.sql, r.parametros, [&](const QSqlQuery &q) {
            QStringList partes;
            for (const QString &c : columnas) {
                const QVariant v = q.value(c);
                // Doubles are fixed at two decimals so that expected rows can be written as plain
                // text, 1500 as "1500.00". An empty column still leaves its blank, which is why
                // some expected rows start with one.
                partes << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2) : v.toString());
            }
            resultado << partes.join(u' ');
        });
        return resultado;
    }
    QStringList codigos(const ReportesDia::Reporte &r) { return filas(r, {QStringLiteral("Codigo")}); }
    // The base choice for the period of 1 to 7 March. What is not set here stays at the struct's
    // defaults, which the first case below shows to be both marks on, every company and no
    // cancelled orders. The dates go in twice, as values and as text.
    static EleccionCompanias registradas()
    {
        EleccionCompanias e;
        e.inicio = QDate(2024, 3, 1);
        e.fin = QDate(2024, 3, 7);
        e.textoInicio = QStringLiteral("01/03/2024");
        e.textoFin = QStringLiteral("07/03/2024");
        return e;
    }
    // The choice for the reports of a single day, 6 March: both ends of the period hold the same
    // date, and `clase` tells paid from pending.
    static EleccionCompanias delDia(int clase)
    {
        EleccionCompanias e;
        e.clase = clase;
        e.inicio = e.fin = QDate(2024, 3, 6);
        e.textoInicio = e.textoFin = QStringLiteral("06/03/2024");
        return e;
    }
    // The base choice for the customer reports, over the same 1 to 7 March. Its defaults include
    // both marks and the detail, as the first case of that test shows.
    static EleccionClientes porCliente()
    {
        EleccionClientes e;
        e.inicio = QDate(2024, 3, 1);
        e.fin = QDate(2024, 3, 7);
        return e;
    }
    // Every print of a test goes to this one path, so a report has to be read before the next one
    // is printed.
    QString pdf() { return carpeta.archivo(QStringLiteral("ordenes.pdf")); }
    QString leePdf()
    {
        // Runs of blanks and line breaks become single blanks, so a title that the layout wraps
        // can still be found as one text.
        const QString texto = textoPdf(pdf()).simplified();
        // Removing the file after reading keeps a later check from passing on the previous
        // report's text when a print has produced nothing.
        QFile::remove(pdf());
        return texto;
    }
};

TEST_F(ReportesOrdenesTest, TheRegisteredOrdersFollowThePaidAndPendingMarksByTheEndDate)
{
    // Applies one change to a fresh base choice, so no case inherits what another one set.
    const auto con = [](const std::function<void(EleccionCompanias &)> &cambia) {
        EleccionCompanias e = registradas();
        cambia(e);
        return e;
    };
    const struct
    {
        const char *caso;
        EleccionCompanias eleccion;
        QStringList codigos;
    } casos[] = {
        {"both marks, no cancelled one", registradas(), {"A1", "A2", "A3", "A4", "A6", "A8", "A9"}},
        {"paid by the end date", con([](auto &e) { e.pendientes = false; }), {"A1", "A8"}},
        {"paid, with the cancelled ones",
         con([](auto &e) {
             // A1 and A8 were paid by the 7th. The cancelled mark adds A5, while A3 and A9, paid
             // on the 8th, stay out.
             e.pendientes = false;
             e.canceladas = true;
         }),
         {"A1", "A5", "A8"}},
        {"not paid by the end date", con([](auto &e) { e.pagadas = false; }), {"A2", "A3", "A4", "A6", "A9"}},
        {"the cancelled mark counts while disabled",
         con([](auto &e) {
             // The same list as without the mark: the period's one cancelled order, A5, was paid
             // on the 6th and so is not among the unpaid.
             e.pagadas = false;
             e.canceladas = true;
         }),
         {"A2", "A3", "A4", "A6", "A9"}},
        {"one company",
         con([](auto &e) {
             // The company's number is given together with `todas` off. A5 is also of company 6
             // but is cancelled, which leaves A2.
             e.todas = false;
             e.numeroBanco = 6;
         }),
         {"A2"}},
        {"one city of payment",
         con([](auto &e) {
             e.unaCiudad = true;
             e.claveCiudad = QStringLiteral("0002");
         }),
         {"A2"}},
        {"a city option left without a key",
         con([](auto &e) { e.unaCiudad = true; }),
         {"A1", "A2", "A3", "A4", "A6", "A8", "A9"}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        QStringList obtenidos = codigos(ReportesOrdenes::DescribeCompanias(*dm, c.eleccion, QString()));
        // These cases check which orders are listed, not their sequence; the sequence is compared
        // unsorted after the loop.
        obtenidos.sort();
        EXPECT_EQ(obtenidos, c.codigos);
    }
    // The states as of the end date, by company and currency.
    EXPECT_EQ(filas(ReportesOrdenes::DescribeCompanias(*dm, registradas(), QString()),
                    {QStringLiteral("Compania"), QStringLiteral("NumeroDivisa"), QStringLiteral("Codigo"),
                     QStringLiteral("Estado")}),
              (QStringList{"(5) ENVIOS RAPIDOS 0 A1 PAGADO", "(5) ENVIOS RAPIDOS 0 A9 PEND. PAGO",
                           "(5) ENVIOS RAPIDOS 0 A4 PEND. PAGO", "(5) ENVIOS RAPIDOS 0 A6 PEND. PAGO",
                           "(5) ENVIOS RAPIDOS 0 A3 PEND. PAGO", "(5) ENVIOS RAPIDOS 1 A8 PAGADO",
                           "(6) DINERO YA 1 A2 PEND. PAGO"}));
    // The totals keep the cancelled orders; without the names every company makes one line.
    EleccionCompanias totales = registradas();
    // Company 5 in pesos has five orders: A1 paid with 1500, and A3, A4, A6 and A9 pending with
    // 300 + 400 + 600 + 900 = 2200. Company 6's line in pesos is A5 alone, counted although the
    // cancelled mark is off.
    totales.totales = true;
    const QStringList columnas{QStringLiteral("Compania"),     QStringLiteral("NumeroDivisa"),
                               QStringLiteral("Ordenes"),      QStringLiteral("NumPagadas"),
                               QStringLiteral("CantPagada"),   QStringLiteral("NumPendientes"),
                               QStringLiteral("CantPendiente")};
    EXPECT_EQ(filas(ReportesOrdenes::DescribeCompanias(*dm, totales, QString()), columnas),
              (QStringList{"(5) ENVIOS RAPIDOS 0 5 1 1500.00 4 2200.00", "(5) ENVIOS RAPIDOS 1 1 1 200.00 0 0.00",
                           "(6) DINERO YA 0 1 1 500.00 0 0.00", "(6) DINERO YA 1 1 0 0.00 1 100.00"}));
    // With the names off, the companies merge and only the currency separates the lines: in pesos
    // 5 + 1 orders, with 1500 + 500 = 2000 paid. The company column comes back empty, hence the
    // leading blank.
    totales.mostrarCompany = false;
    EXPECT_EQ(filas(ReportesOrdenes::DescribeCompanias(*dm, totales, QString()), columnas),
              (QStringList{" 0 6 2 2000.00 4 2200.00", " 1 2 1 200.00 1 100.00"}));
}

TEST_F(ReportesOrdenesTest, TheOrdersOfADayAreThosePaidOnItOrStillPendingAtItsEnd)
{
    // A5 is listed although it was cancelled after its payment, and B1, paid the same day in
    // another branch, is not. Company 5 comes first with its currencies in order, then company 6.
    EXPECT_EQ(codigos(ReportesOrdenes::DescribeCompanias(*dm, delDia(ReportesOrdenes::Pagadas), QString())),
              (QStringList{"A1", "A8", "A5"}));
    EleccionCompanias una = delDia(ReportesOrdenes::Pagadas);
    una.todas = false;
    una.numeroBanco = 6;
    EXPECT_EQ(codigos(ReportesOrdenes::DescribeCompanias(*dm, una, QString())), QStringList{"A5"});
    // Cantidad stays in the order's currency and Importe is in pesos, so A8 shows 200.00 beside
    // 3400.00.
    EleccionCompanias totales = delDia(ReportesOrdenes::Pagadas);
    totales.totales = true;
    EXPECT_EQ(filas(ReportesOrdenes::DescribeCompanias(*dm, totales, QString()),
                    {QStringLiteral("Compania"), QStringLiteral("NumeroDivisa"), QStringLiteral("Ordenes"),
                     QStringLiteral("Cantidad"), QStringLiteral("Importe")}),
              (QStringList{"(5) ENVIOS RAPIDOS 0 1 1500.00 1500.00", "(5) ENVIOS RAPIDOS 1 1 200.00 3400.00",
                           "(6) DINERO YA 0 1 500.00 500.00"}));

    // Registered by the day, not cancelled, and not paid by its end: a payment made later or
    // cancelled leaves the order pending.
    QStringList pendientes =
        codigos(ReportesOrdenes::DescribeCompanias(*dm, delDia(ReportesOrdenes::Pendientes), QString()));
    pendientes.sort();
    // A9 is here because its payment came on the 8th. A3 is missing because it was only registered
    // on the 7th, and A1, A5 and A8 because they were paid on the 6th itself.
    EXPECT_EQ(pendientes, (QStringList{"A2", "A4", "A6", "A7", "A9"}));
    EleccionCompanias bloqueada = delDia(ReportesOrdenes::Pendientes);
    // Blocks A7 only after the list above was checked, to show that a blocked order stays among
    // the pending ones with a state of its own.
    dm->dbMain().exec(QStringLiteral("UPDATE tOrdenes SET Bloqueada = ? WHERE Codigo = 'A7'"),
                      {db::toStorageUntyped(true)});
    bloqueada.todas = false;
    bloqueada.numeroBanco = 5;
    // Not sorted here, so this also fixes the sequence by registration date: 20 February, 5 March,
    // then the two of the 6th.
    EXPECT_EQ(filas(ReportesOrdenes::DescribeCompanias(*dm, bloqueada, QString()),
                    {QStringLiteral("Codigo"), QStringLiteral("Estado")}),
              (QStringList{"A7 BLOQUEADA", "A9 PEND. PAGO", "A4 PEND. PAGO", "A6 PEND. PAGO"}));
}

TEST_F(ReportesOrdenesTest, TheOrdersPerCustomerKeepTheMinimumAndNeverTheGeneralPublic)
{
    // The same helper as in the company test, starting from the customer choice.
    const auto con = [](const std::function<void(EleccionClientes &)> &cambia) {
        EleccionClientes e = porCliente();
        cambia(e);
        return e;
    };
    const struct
    {
        const char *caso;
        EleccionClientes eleccion;
        QStringList filas;
    } casos[] = {
        {"everybody's, paid or not",
         porCliente(),
         {"00000101 5 A8", "00000101 5 A1", "00000101 5 A9", "00000101 5 A2", "00000101 5 A3", "00000102 2 A4",
          "00000102 2 A5"}},
        {"at least three",
         con([](auto &e) { e.minimo = 3; }),
         {"00000101 5 A8", "00000101 5 A1", "00000101 5 A9", "00000101 5 A2", "00000101 5 A3"}},
        {"the paid ones, at least two of them",
         con([](auto &e) {
             // The minimum counts the orders left after the marks: Ana has two orders but only A5
             // paid, so she drops out. Paid means paid at any date here, so A3 and A9 count
             // although their payment came after the period, unlike in the company report.
             e.pendientes = false;
             e.minimo = 2;
         }),
         {"00000101 4 A8", "00000101 4 A1", "00000101 4 A9", "00000101 4 A3"}},
        {"the pending ones", con([](auto &e) { e.pagadas = false; }), {"00000101 1 A2", "00000102 1 A4"}},
        {"one customer",
         con([](auto &e) {
             e.unCliente = true;
             e.claveCliente = ordenestest::kAna;
         }),
         {"00000102 2 A4", "00000102 2 A5"}},
        {"the general public asked for by name",
         con([](auto &e) {
             // A6 lies within the period and belongs to this customer, so the empty list comes
             // from the exclusion and not from a lack of orders.
             e.unCliente = true;
             e.claveCliente = kPublico;
         }),
         {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(filas(ReportesOrdenes::DescribeClientes(*dm, c.eleccion, QString()),
                        {QStringLiteral("ClaveCliente"), QStringLiteral("Ordenes"), QStringLiteral("Codigo")}),
                  c.filas);
    }
    // Without the detail there is one line per customer and currency. The first count remains the
    // customer's total, so Juan shows 5 on both lines: three orders in pesos with 1500 + 300 + 900
    // = 2700, and two in currency 1 with 200 + 100 = 300.
    EleccionClientes resumen = porCliente();
    resumen.detalle = false;
    EXPECT_EQ(filas(ReportesOrdenes::DescribeClientes(*dm, resumen, QString()),
                    {QStringLiteral("ClaveCliente"), QStringLiteral("Ordenes"), QStringLiteral("NumeroDivisa"),
                     QStringLiteral("OrdenesDivisa"), QStringLiteral("Cantidad"), QStringLiteral("NumPagadas"),
                     QStringLiteral("NumPendientes")}),
              (QStringList{"00000101 5 0 3 2700.00 3 0", "00000101 5 1 2 300.00 1 1", "00000102 2 0 2 900.00 1 1"}));

    // LeeMinimo answers with the refusal's text, or an empty one when it accepts, and hands the
    // number back through this variable. Text that is no number and a number below one have
    // different refusals; blanks around the number are allowed.
    int minimo = 0;
    EXPECT_EQ(ReportesOrdenes::LeeMinimo(QStringLiteral("dos"), minimo),
              u"Debe escribir un número de mínimo de Ordenes\rregistradas por Usuario para hacer la selección.");
    EXPECT_EQ(ReportesOrdenes::LeeMinimo(QStringLiteral("0"), minimo),
              u"El número mínimo de Ordenes registradas\rpor Usuario debe ser mayor que cero.");
    EXPECT_TRUE(ReportesOrdenes::LeeMinimo(QStringLiteral(" 3 "), minimo).isEmpty());
    EXPECT_EQ(minimo, 3);
}

TEST_F(ReportesOrdenesTest, ThePerCompanyWindowRefusesWithoutACriterionAndItsReportsReadBackFromPdf)
{
    // The layouts this window chooses among by its class and its totals mark; they are copied
    // before the first print.
    for (const char *f : {"OrdxComp.Rpt", "TotOrds.Rpt", "OrdPags.Rpt", "OrdPgRes.Rpt", "OrdsPend.Rpt"})
        copiaFormato(QString::fromLatin1(f));
    TfrmRptOrComp w;
    // The window lives on the stack and is closed and shown again below. With this attribute on,
    // close() would have Qt delete an object that was never allocated with new.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // Directs the window's prints to the file that leePdf reads.
    w.archivoPdf = pdf();
    w.show();
    EXPECT_EQ(w.windowTitle(), u"Relación de Ordenes Registradas por Compañía");
    EXPECT_TRUE(w.rbTodas->isChecked());
    EXPECT_FALSE(w.cbCompany->isEnabled());
    EXPECT_EQ(w.cbCompany->currentData().toInt(), 5);
    EXPECT_TRUE(w.rbTodasCiudades->isChecked());
    EXPECT_EQ(w.cbCiudad->currentData().toString(), u"0001") << "the company's city";
    // "&2" waits for "&1" with its mark kept, and the mark still counts.
    w.chCanceladas->setChecked(true);
    // Unchecking the paid mark disables the cancelled one but must not clear it.
    w.chPagadas->setChecked(false);
    EXPECT_FALSE(w.chCanceladas->isEnabled());
    EXPECT_TRUE(w.chCanceladas->isChecked());
    w.chPendientes->setChecked(false);
    w.edFecIni->setText(QStringLiteral("01/03/2024"));
    w.edFecFin->setText(QStringLiteral("07/03/2024"));
    // Messages are counted from here, so the next two clicks are judged by what each one adds.
    const qsizetype antes = dialogos.mensajes().size();
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().size(), antes) << "the cancelled mark is a criterion";
    w.chCanceladas->setChecked(false);
    w.btImprimirClick();
    // Stops the test if the refusal did not come, since the next line reads the last message of
    // the list.
    ASSERT_EQ(dialogos.mensajes().size(), antes + 1);
    EXPECT_EQ(dialogos.mensajes().last(),
              u"Debe seleccionar por lo menos alguno de\rlos tres primeros criterio para Mostrar.");
    // The click accepted above may have left a report, which must not be taken for the next one.
    QFile::remove(pdf());

    w.chPagadas->setChecked(true);
    w.chPendientes->setChecked(true);
    w.btImprimirClick();
    EXPECT_EQ(w.UltimoReporte.archivo, u"OrdxComp.Rpt");
    // The 3,700.00 sought below is company 5's total in pesos: 1500 + 900 + 400 + 600 + 300.
    QString texto = leePdf();
    for (const QString &p : {QStringLiteral("RELACION DE ORDENES RECIBIDAS POR COMPAÑIA DEL 01/03/2024 AL 07/03/2024"),
                             QStringLiteral("(5) ENVIOS RAPIDOS"), QStringLiteral("JUAN PEREZ LOPEZ"),
                             QStringLiteral("PEND. PAGO"), QStringLiteral("3,700.00"), QStringLiteral("GUADALAJARA")})
        EXPECT_TRUE(texto.contains(p)) << p.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("7,777.00"))) << "another branch's";
    w.chTotales->setChecked(true);
    w.btImprimirClick();
    EXPECT_EQ(w.UltimoReporte.titulo, u"Totales por Compañía");
    texto = leePdf();
    EXPECT_TRUE(texto.contains(QStringLiteral("TOTALES DE ORDENES POR COMPAÑIA"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("2,200.00"))) << texto.toStdString();

    // A day's paid orders: one date, the period's marks and the cities gone.
    w.close();
    // The class is changed while the window is closed, and the following show brings the title,
    // the visible controls and today's date into line with it. Marks such as the totals one
    // survive the change.
    w.PonClase(ReportesOrdenes::Pagadas);
    w.show();
    EXPECT_EQ(w.windowTitle(), u"Relación de Ordenes Pagadas en un Día");
    EXPECT_FALSE(w.edFecFin->isVisible());
    EXPECT_FALSE(w.gbCiudades->isVisible());
    EXPECT_FALSE(w.chPagadas->isVisible());
    EXPECT_TRUE(w.chTotales->isVisible());
    EXPECT_EQ(w.edFecIni->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    w.edFecIni->setText(QStringLiteral("06/03/2024"));
    w.btImprimirClick();
    EXPECT_EQ(w.UltimoReporte.archivo, u"OrdPgRes.Rpt") << "the totals mark kept";
    texto = leePdf();
    EXPECT_TRUE(texto.contains(QStringLiteral("TOTALES DE ORDENES PAGADAS EL 06/03/2024"))) << texto.toStdString();
    // The day's total in pesos over both companies: 1500 + 3400 + 500.
    EXPECT_TRUE(texto.contains(QStringLiteral("5,400.00"))) << texto.toStdString();
    w.chTotales->setChecked(false);
    w.btImprimirClick();
    texto = leePdf();
    for (const QString &p : {QStringLiteral("RELACION DE ORDENES PAGADAS EL 06/03/2024"), QStringLiteral("11:00:00"),
                             QStringLiteral("ANA RUIZ"), QStringLiteral("3,400.00")})
        EXPECT_TRUE(texto.contains(p)) << p.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("7,777.00")));

    w.close();
    w.PonClase(ReportesOrdenes::Pendientes);
    w.show();
    EXPECT_FALSE(w.chTotales->isVisible());
    w.edFecIni->setText(QStringLiteral("06/03/2024"));
    w.rbUna->setChecked(true);
    // An assertion that stops the test, because the checks below only make sense with company 6
    // chosen.
    ASSERT_TRUE(efectivotest::EfectivoTest::elige(w.cbCompany, 6));
    // With the names off the list must still be filtered by company: A2 is printed, but not the
    // name of its company.
    w.chMostrarCompany->setChecked(false);
    w.btImprimirClick();
    EXPECT_EQ(w.UltimoReporte.archivo, u"OrdsPend.Rpt");
    texto = leePdf();
    EXPECT_TRUE(texto.contains(QStringLiteral("RELACION DE ORDENES PENDIENTES DE PAGO HASTA EL 06/03/2024")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("A2"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("DINERO YA"))) << "names not shown";
    EXPECT_FALSE(texto.contains(QStringLiteral("A4"))) << "another company's";
    // What the date field holds when nothing has been typed: the separators alone. It must be
    // refused as a missing date.
    w.edFecIni->setText(QStringLiteral("  /  /    "));
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), u"Debe escribir una Fecha.");
}

TEST_F(ReportesOrdenesTest, ThePerCustomerWindowRefusesItsMarksAndMinimumAndReadsBackFromPdf)
{
    for (const char *f : {"OrdxClte.Rpt", "OrdCltRes.Rpt"})
        copiaFormato(QString::fromLatin1(f));
    TfrmOrdxClte w;
    // Needed for the same reason as in the company window: a local object that is closed and shown
    // again.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.archivoPdf = pdf();
    w.show();
    EXPECT_EQ(w.windowTitle(), u"Relación de Ordenes por Usuario");
    EXPECT_TRUE(w.rbTodos->isChecked());
    EXPECT_FALSE(w.edBusca->isEnabled());
    EXPECT_EQ(w.ClaveCliente, ordenestest::kJuan) << "the first customer but the general public";
    w.edFecIni->setText(QStringLiteral("01/03/2024"));
    w.edFecFin->setText(QStringLiteral("07/03/2024"));
    w.chPagadas->setChecked(false);
    w.chPendientes->setChecked(false);
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(),
              u"Debe seleccionar \"Mostrar Ordenes Pagadas\",\r\"Ordenes Pendientes de Pago\" o Ambas.");
    w.chPagadas->setChecked(true);
    w.chPendientes->setChecked(true);
    // A negative number gets the same refusal as zero.
    w.edMinimo->setText(QStringLiteral("-1"));
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(),
              u"El número mínimo de Ordenes registradas\rpor Usuario debe ser mayor que cero.");
    // Covers both refusals above: neither the missing marks nor the bad minimum may leave a report
    // behind.
    EXPECT_FALSE(QFile::exists(pdf()));

    // Two is the highest minimum that still keeps Ana, whose orders are A4 and the cancelled A5;
    // the latter gives the CANCELADO sought below.
    w.edMinimo->setText(QStringLiteral("2"));
    w.btImprimirClick();
    QString texto = leePdf();
    for (const QString &p : {QStringLiteral("RELACION DE ORDENES POR USUARIO DEL 01/03/2024 AL 07/03/2024"),
                             QStringLiteral("(IFE-4455) JUAN PEREZ LOPEZ"), QStringLiteral("ANA RUIZ"),
                             QStringLiteral("AV. VALLARTA 10, GUADALAJARA, Tel. 3311223344"),
                             QStringLiteral("DINERO YA"), QStringLiteral("CANCELADO")})
        EXPECT_TRUE(texto.contains(p)) << p.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("PUBLICO"))) << texto.toStdString();

    w.chDireccion->setChecked(false);
    w.chDetalle->setChecked(false);
    // No customer is searched for, so the report is of Juan, whom the window chose when it was
    // shown.
    w.rbUno->setChecked(true);
    w.btImprimirClick();
    EXPECT_EQ(w.UltimoReporte.archivo, u"OrdCltRes.Rpt");
    texto = leePdf();
    EXPECT_TRUE(texto.contains(QStringLiteral("RESUMEN DE ORDENES POR USUARIO"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("2,700.00"))) << "Juan's pesos: " << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("ANA RUIZ"))) << "one customer";
    EXPECT_FALSE(texto.contains(QStringLiteral("VALLARTA")));

    // The general public is never the customer shown, first in key order or found by a search.
    TfrmVentanaPeriodo::PonBuscaUsuario([](QWidget *, const QString &) { return kPublico; });
    // The search has been replaced by one that answers with the general public whatever is typed;
    // the window must then keep the customer it had.
    w.edBusca->setText(QStringLiteral("PUBLICO"));
    w.btBuscaClick();
    EXPECT_EQ(w.ClaveCliente, ordenestest::kJuan);
    // The replacement was set through the class and not on this window, so it would outlast it; an
    // empty function takes it away.
    TfrmVentanaPeriodo::PonBuscaUsuario({});
    // Leaves the general public with the first key, 10000000, followed by 10000001, so the window
    // has to skip it to find a customer. This comes last because the customers of the stored
    // orders are gone afterwards.
    dm->dbMain().exec(QStringLiteral("DELETE FROM tCliente WHERE ClaveCliente <> ?"), {kPublico});
    cliente(QStringLiteral("10000001"), QStringLiteral("LUIS"), QStringLiteral("MORA"));
    // The first customer is looked up when the window is shown, so it has to be closed and opened
    // again to see the new table.
    w.close();
    w.show();
    EXPECT_EQ(w.ClaveCliente, u"10000001");
}

TEST_F(ReportesOrdenesTest, EachReportOpensByItsCommand)
{
    const struct
    {
        const char *comando;
        // The class handed to PonClase; -1 stands for the customer window, which has none.
        int clase;
        const char16_t *titulo;
    } comandos[] = {
        {"mnuRptOrdxComp", 0, u"Relación de Ordenes Registradas por Compañía"},
        {"mnuRptOrdPagadas", 1, u"Relación de Ordenes Pagadas en un Día"},
        {"mnuRepOrdsPend", 2, u"Relación de Ordenes Pendientes hasta un Día"},
        {"mnuRptOrdxClte", -1, u"Relación de Ordenes por Usuario"},
    };
    for (const auto &c : comandos) {
        SCOPED_TRACE(c.comando);
        // The first function builds the window that the command opens. The second receives a
        // widget and returns whether it was the report's window, checking the title only in that
        // case.
        conComando(
            QString::fromLatin1(c.comando),
            [&](QWidget *duenio) -> QWidget * {
                if (c.clase < 0)
                    return new TfrmOrdxClte(duenio);
                auto *w = new TfrmRptOrComp(duenio);
                w->PonClase(c.clase);
                return w;
            },
            [&](QWidget *w) {
                // Both report windows derive from this type, so one test recognises either and
                // passes over other widgets.
                if (!qobject_cast<TfrmVentanaPeriodo *>(w))
                    return false;
                EXPECT_EQ(w->windowTitle(), QStringView(c.titulo));
                return true;
            });
    }
}

} // namespace
