// The commission invoice of a day: the grouping and the tax taken out of the amounts, the
// invoice, lines and marks written together, the folio shared by the companies, and the window
// that chooses the entries and prints the invoice.

#include "caja_fixture.h"
#include "core/db/dberror.h"
#include "till/facturacomisiones.h"
#include "till/recibos.h"
#include "till/selopfactura.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace cajatest;
using FacturaComisiones::Entrada;

namespace {

const QDate kDia(2024, 3, 5); // a Tuesday

// The helpers write rows through entrada() and read them back as one string per row, with the
// columns joined by bars. A single comparison then covers all the columns, and a change to a
// SELECT list here means changing every expected string in the same order.
class FacturaComisionesTest : public CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        // A return inside the base SetUp leaves only that function, so a skip or fatal failure
        // there has to be checked again before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->Pref.PausaPrn = 0;
        dm->NombreComputadora = QStringLiteral("CAJA1");
        // The first element names std::pair because the type of the list is deduced from it; the
        // second pair of braces is then converted to that type.
        for (const auto &[clave, nombre] : {std::pair{"20001", "Comisión por Cambio"}, {"20002", "Servicio Envío"}})
            inserta(QStringLiteral("tConcep"), {{"ClaveConcepto", clave}, {"Concepto", nombre}, {"Resultados", true}});
        // The shared folio test saves an entry and an invoice under this company and later makes
        // it the active one.
        inserta(QStringLiteral("tEmpresa"), {{"NumEmp", 2}, {"Empresa", "SUCURSAL DOS"}});
        // This is the key the replaced customer dialog returns, and the name the printing tests
        // look for.
        cliente(QStringLiteral("00000123"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"));
    }

    // An income entry of the day, in tMovtos.
    Entrada entrada(int folio, const QString &concepto, int divisa, double cantidad, double cotizacion, int emp = 1)
    {
        // The fields are filled by position and the first three are integers, so swapping company,
        // folio and currency would still compile.
        Entrada e{emp, folio, divisa, concepto, cantidad, cotizacion, kDia, QTime(11, 0), QStringLiteral("10000000")};
        registra({{"NumEmp", emp},
                  {"Tipo", "I"},
                  {"Folio", folio},
                  {"NumeroDivisa", divisa},
                  {"ClaveConcepto", concepto},
                  {"Cantidad", cantidad},
                  {"Cotizacion", cotizacion},
                  {"ImporteCaptura", 0.0},
                  {"AfectaCaja", true},
                  {"Fecha", kDia}});
        return e;
    }

    // Returns one string per invoice line in order of Posicion, so comparing the lists also checks
    // the order of the lines. An invoice without lines gives an empty list.
    QStringList partidas(int emp, int folio)
    {
        QStringList r;
        dm->dbMain().forEach(QStringLiteral("SELECT Posicion, Cantidad, Concepto, PUnitario, Importe, CantDivisa, "
                                            "Cotizacion, TotalOrdPago FROM tPartFactura WHERE NumEmp = ? AND Tipo = "
                                            "'F' AND Folio = ? ORDER BY Posicion"),
                             {emp, folio}, [&](const QSqlQuery &q) {
                                 // Each arg() fills the lowest marker left, so a concept name
                                 // holding a percent sign and a digit would be taken for a marker
                                 // by the next call. Prices have two decimals and the rate four,
                                 // while quantities keep their short form, such as 116.
                                 r << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                                          .arg(q.value(0).toInt())
                                          .arg(q.value(1).toDouble())
                                          .arg(q.value(2).toString())
                                          .arg(q.value(3).toDouble(), 0, 'f', 2)
                                          .arg(q.value(4).toDouble(), 0, 'f', 2)
                                          .arg(q.value(5).toDouble())
                                          .arg(q.value(6).toDouble(), 0, 'f', 4)
                                          .arg(q.value(7).toDouble());
                             });
        return r;
    }

    // Returns an empty string when the invoice does not exist, which differs from any stored row
    // because the bars would still be there.
    QString factura(int emp, int folio)
    {
        QString r;
        dm->dbMain().forEach(QStringLiteral("SELECT SubTotal, Impuesto, ImpImpuesto, ClaveCliente, Observaciones, "
                                            "Impreso, Cancelado, ClaveEmp FROM tFacturas WHERE NumEmp = ? AND Tipo "
                                            "= 'F' AND Folio = ?"),
                             {emp, folio}, [&](const QSqlQuery &q) {
                                 r = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                                         .arg(q.value(0).toDouble(), 0, 'f', 2)
                                         .arg(q.value(1).toDouble())
                                         .arg(q.value(2).toDouble(), 0, 'f', 2)
                                         .arg(q.value(3).toString(), q.value(4).toString())
                                         .arg(q.value(5).toInt())
                                         .arg(q.value(6).toInt())
                                         .arg(q.value(7).toString());
                             });
        return r;
    }

    // Tells a missing row from an unmarked one: no row gives an empty string, while a row with no
    // voucher gives "/0", an empty type and folio zero. The table name goes in as text because SQL
    // does not take it as a bound parameter.
    QString marca(const QString &tabla, int emp, int folio)
    {
        QString r;
        dm->dbMain().forEach(
            QStringLiteral("SELECT TipoComprob, FolioComprob FROM %1 WHERE NumEmp = ? AND Tipo = 'I' AND Folio = ?")
                .arg(tabla),
            {emp, folio},
            [&](const QSqlQuery &q) { r = q.value(0).toString() + u'/' + QString::number(q.value(1).toInt()); });
        return r;
    }
};

// The tax is taken out of the amounts, which include it; entries of one concept and currency
// make one line, the lines follow the concept key, and a peso group's rate is 1.
TEST_F(FacturaComisionesTest, AgrupaYQuitaElImpuestoIncluido)
{
    struct Caso
    {
        const char *nombre;
        double tasa;
        QList<Entrada> entradas;
        QString factura;
        QStringList partidas;
    };
    // The entries are saved while this list is built, so all six are in tMovtos before the first
    // invoice is made, and their folios must differ between cases. In the second case the peso
    // line is 58 / 1.16 = 50, and each dollar line is 10 x 17.4 = 174, then 174 / 1.16 = 150. The
    // subtotal is 350 and the tax 56, which add up to the 406 charged.
    const QList<Caso> casos = {
        {"una de 116.00 al 16 %",
         16,
         {entrada(1, "20001", 0, 116.0, 1.0)},
         "100.00|16|16.00|10000000|Recibo Ingreso: 1|1|0|CAJ1",
         {"1|1|Comisión por Cambio, Moneda Nacional|100.00|100.00|116|1.0000|0"}},
        {"dos de una divisa y concepto, y otras",
         16,
         {entrada(2, "20002", 1, 10.0, 17.4), entrada(3, "20001", 1, 5.0, 17.4), entrada(4, "20001", 1, 5.0, 17.4),
          entrada(5, "20001", 0, 58.0, 1.0)},
         "350.00|16|56.00|10000000|Recibos Ingresos dentro del 2 al 5|1|0|CAJ1",
         {"1|1|Comisión por Cambio, Moneda Nacional|50.00|50.00|58|1.0000|0",
          "2|1|Comisión por Cambio, Dólar Americano|150.00|150.00|10|17.4000|0",
          "3|1|Servicio Envío, Dólar Americano|150.00|150.00|10|17.4000|0"}},
        {"sin impuesto",
         0,
         {entrada(6, "20001", 0, 116.0, 1.0)},
         "116.00|0|0.00|10000000|Recibo Ingreso: 6|1|0|CAJ1",
         {"1|1|Comisión por Cambio, Moneda Nacional|116.00|116.00|116|1.0000|0"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The returned folio is used to read everything back, so the cases do not depend on which
        // number each invoice draws.
        const int folio = FacturaComisiones::Registra(*dm, {kDia, QStringLiteral("10000000"), c.tasa, c.entradas});
        EXPECT_EQ(factura(1, folio), c.factura);
        EXPECT_EQ(partidas(1, folio), c.partidas);
        for (const Entrada &e : c.entradas)
            EXPECT_EQ(marca(QStringLiteral("tMovtos"), 1, e.folio), QStringLiteral("F/%1").arg(folio));
    }
}

// The companies of one database number their invoices from one series: each new invoice follows
// the highest of any company, so neither company draws a folio it already used. The processed
// part of an entry is marked with it; the other company's entry of the same folio is not.
TEST_F(FacturaComisionesTest, LasEmpresasNoChocanYSoloSeMarcaLaPropia)
{
    const Entrada e1 = entrada(10, "20001", 0, 116.0, 1.0);
    // The same entry, by company, type and folio, also has a row in tProces; both rows must end up
    // with the mark.
    registra({{"NumEmp", 1}, {"Tipo", "I"}, {"Folio", 10}, {"Fecha", kDia}, {"FechaProceso", kDia}},
             QStringLiteral("tProces"));
    // Only the stored row matters here, so the returned Entrada is dropped: it has folio 10 like
    // e1 but belongs to company 2.
    entrada(10, "20001", 0, 50.0, 1.0, 2);
    // Company 2 holds the highest folio, 7, and company 1 only 3. A series per company would give
    // company 1 folio 4, while the shared one gives 8.
    inserta(QStringLiteral("tFacturas"), {{"NumEmp", 2}, {"Tipo", "F"}, {"Folio", 7}});
    inserta(QStringLiteral("tFacturas"), {{"NumEmp", 1}, {"Tipo", "F"}, {"Folio", 3}});

    const int primera = FacturaComisiones::Registra(*dm, {kDia, QStringLiteral("10000000"), 16, {e1}});
    EXPECT_EQ(primera, 8);
    EXPECT_EQ(marca(QStringLiteral("tMovtos"), 1, 10), "F/8");
    EXPECT_EQ(marca(QStringLiteral("tProces"), 1, 10), "F/8");
    EXPECT_EQ(marca(QStringLiteral("tMovtos"), 2, 10), "/0");

    // The list of entries may be empty and the invoice still takes a folio. Company 2 draws 9, and
    // company 1 then draws 10 although its own last one is 8.
    dm->EmpresaActiva = 2;
    const int deLaDos = FacturaComisiones::Registra(*dm, {kDia, QStringLiteral("10000000"), 16, {}});
    dm->EmpresaActiva = 1;
    const int segunda = FacturaComisiones::Registra(*dm, {kDia, QStringLiteral("10000000"), 16, {}});
    EXPECT_EQ(deLaDos, 9);
    EXPECT_EQ(segunda, 10);
}

// A line that cannot be written leaves nothing: no invoice without its lines, no marked entry.
TEST_F(FacturaComisionesTest, UnaPartidaQueFallaNoDejaNada)
{
    const Entrada e = entrada(20, "20001", 0, 116.0, 1.0);
    // A stray line where the first line of invoice 1 goes.
    inserta(QStringLiteral("tPartFactura"), {{"NumEmp", 1}, {"Tipo", "F"}, {"Folio", 1}, {"Posicion", 1}});
    // With tFacturas empty the invoice draws folio 1, so its first line meets the stray row at
    // position 1. The test depends on that number: an invoice saved earlier would move the folio
    // and the lines would no longer collide.
    EXPECT_THROW(FacturaComisiones::Registra(*dm, {kDia, QStringLiteral("10000000"), 16, {e}}), db::DbError);
    EXPECT_EQ(cuenta(QStringLiteral("tFacturas")), 0);
    EXPECT_EQ(marca(QStringLiteral("tMovtos"), 1, 20), "/0");
}

// Runs the real window with its two outside contacts replaced: template runs are recorded in
// corridas, and the customer dialog is answered from receptor.
class VentanaFacturaTest : public FacturaComisionesTest
{
protected:
    void SetUp() override
    {
        FacturaComisionesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->NivelEmpActual = 0;
        // Returning true reports the copy as printed; the unused string is where a failing run
        // would put its error text.
        impresora.ejecutaPlantilla = [this](const ImpresoraRecibos::Corrida &c, QString &) {
            corridas << c;
            return true;
        };
        DataMain::instalaImpresionRecibos(&impresora);
        // The lambda reads receptor when it is called, so a test can change the answer after
        // SetUp.
        EnlacesFacturacion::actuales().eligeReceptor = [this](QWidget *, const QString &clave, const QDate &) {
            receptores << clave;
            return receptor;
        };
    }
    void TearDown() override
    {
        // The hooks outlive the test object and capture this, so they are emptied before the
        // fixture goes away; otherwise a later call would reach a destroyed object.
        EnlacesFacturacion::actuales() = {};
        FacturaComisionesTest::TearDown();
    }

    // Entries have to be saved before this is called, because the lists are expected to be filled
    // on return. The date is set by code, so the handler for leaving the date field is called by
    // hand.
    std::unique_ptr<TfrmSelOpFactura> abre()
    {
        auto w = std::make_unique<TfrmSelOpFactura>();
        w->show();
        QCoreApplication::processEvents();
        w->ponFecha(kDia);
        w->edFechaExit();
        return w;
    }

    ImpresoraRecibos impresora;
    QList<ImpresoraRecibos::Corrida> corridas;
    QStringList receptores;
    // An empty optional stands for a cancelled dialog.
    std::optional<QString> receptor = QStringLiteral("00000123");
};

// The window: the day's pending income entries of result concepts, chosen all at once, make one
// invoice for the customer the dialog returned, printed with the tax's name; the entries leave
// the pending list.
TEST_F(VentanaFacturaTest, GeneraEImprimeLaFacturaDelDia)
{
    dm->FechaUltCierre = kDia;
    entrada(1, "20001", 0, 116.0, 1.0);
    entrada(2, "20001", 0, 58.0, 1.0);
    registra({{"Tipo", "I"}, {"Folio", 3}, {"ClaveConcepto", "10000"}, {"Cantidad", 9.0}, {"Cotizacion", 1.0}});
    auto w = abre();
    // Folio 3 is left out: its concept, 10000, is not one of the two that SetUp inserts with
    // Resultados.
    EXPECT_EQ(w->listas().pendientes().recordCount(), 2);
    w->btAllClick();
    EXPECT_EQ(w->listas().seleccionadas().recordCount(), 2) << dialogos.textos().join(u'|').toStdString();
    // The two entries add up to 116 + 58 = 174; without the 16 % that is 174 / 1.16 = 150, and the
    // tax is 24.
    EXPECT_EQ(w->txSubTotal->text(), "$150.00");
    EXPECT_EQ(w->txIVA->text(), "$24.00");
    EXPECT_EQ(w->txTotal->text(), "$174.00");
    EXPECT_EQ(w->labIVA->text(), "I.V.A.:");

    // The answer is queued before the click because the question is asked while btImprimirClick
    // runs.
    dialogos.esperaConfirma(true, QStringLiteral("Se va a generar la Factura de las Operaciones\rdel "));
    w->btImprimirClick();
    // The dialog is called once, with 10000000, but the invoice below carries the 00000123 it
    // returned.
    EXPECT_EQ(receptores, QStringList{"10000000"});
    EXPECT_EQ(factura(1, 1), "150.00|16|24.00|00000123|Recibos Ingresos dentro del 1 al 2|1|0|CAJ1");
    ASSERT_EQ(corridas.size(), 1);
    EXPECT_EQ(corridas[0].plantilla, "FACTU100.RPT");
    // Both entries share concept and currency, so they print as one line.
    EXPECT_EQ(corridas[0].filas.size(), 1);
    QMap<QString, QVariant> valores;
    for (const auto &[nombre, valor] : corridas[0].valores)
        valores.insert(nombre, valor);
    EXPECT_EQ(valores.value("IvaName").toString(), "I.V.A.");
    EXPECT_EQ(valores.value("Cliente").toString(), "JUAN PEREZ");
    EXPECT_EQ(valores.value("Total").toString(), "$174.00");
    EXPECT_TRUE(dialogos.mensajes().last().startsWith("Se generó e imprimió correctamente la Factura."));
    EXPECT_EQ(w->listas().pendientes().recordCount(), 0);
    EXPECT_TRUE(w->btImprimir->isEnabled());
}

// An empty choice only warns; a cancelled customer dialog leaves the button as it was; at 0 %
// the subtotal and tax are hidden.
TEST_F(VentanaFacturaTest, SinSeleccionOCanceladoNoCambiaNada)
{
    // The rate is set before the window opens, and the labels are checked right after.
    dm->Pref.IVA = 0;
    entrada(1, "20001", 0, 116.0, 1.0);
    auto w = abre();
    EXPECT_FALSE(w->labIVA->isVisible());
    EXPECT_FALSE(w->txSubTotal->isVisible());
    w->btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), "No hay Operaciones seleccionadas para registrar.");

    w->btAllClick();
    // The entry is already chosen, so this second click gets past the warning and stops at the
    // customer dialog.
    receptor.reset();
    w->btImprimirClick();
    EXPECT_TRUE(w->btImprimir->isEnabled());
    EXPECT_EQ(cuenta(QStringLiteral("tFacturas")), 0);
    // The choice survives the cancelled dialog, and at 0 % the total is the whole amount.
    EXPECT_EQ(w->txTotal->text(), "$116.00");
}

// The invoice layout prints: the lines, the totals and the amount in words reach the page.
TEST_F(VentanaFacturaTest, ElFormatoDeLaFacturaSeImprime)
{
    copiaFormato(QStringLiteral("FACTU100.RPT"));
    // No ejecutaPlantilla is set on this printer, so the layout itself runs and its page goes to
    // the PDF file. It takes the place of the recording printer installed by SetUp.
    ImpresoraRecibos real;
    real.archivoPdf = carpeta.archivo(QStringLiteral("factura.pdf"));
    DataMain::instalaImpresionRecibos(&real);
    const Entrada e = entrada(1, "20001", 0, 116.0, 1.0);
    // The customer goes straight to Registra, so neither the dialog nor the choice of entries
    // takes part.
    const int folio = FacturaComisiones::Registra(*dm, {kDia, QStringLiteral("00000123"), 16, {e}});
    TfrmSelOpFactura w;
    ASSERT_TRUE(w.ImprimeFactura(QStringLiteral("F"), folio)) << dialogos.textos().join(u'|').toStdString();
    const QString texto = textoPdf(real.archivoPdf);
    for (const char *parte : {"FACTURA", "JUAN PEREZ", "Comisión por Cambio, Moneda Nacional", "100.00", "$16.00",
                              "$116.00", "CIENTO DIECISEIS PESOS"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << parte << "\n" << texto.toStdString();
}

} // namespace
