// The document window of a bought document, offscreen, with the scripted dialog service: the
// number of the company's documents, editing the same row again, closing without storing, the
// list check that only warns, and the promissory note.

#include "caja_fixture.h"

#include "till/cribadodocumento.h"
#include "till/pagares.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using cajatest::CajaTest;

// The carriage returns are part of the text, because the test compares the notice whole with what
// the dialog service recorded.
const QString kBoletinado = QStringLiteral("El Documento: CH-666\rse encuentra en la\rBase de Datos de "
                                           "Boletinados.\rDeberá seguir los procedimientos establecidos\ren su "
                                           "Empresa para estos casos.");

// Gives the tests a company with one promissory-note currency, three banks, one customer and two
// purchases. Each test opens a window over a purchase by its folio and then reads the tPagares
// rows, the recorded messages and the log.
class PagaresTest : public CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so this one
        // has to look at the result itself before it uses the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", 100},
                                             {"Divisa", "Cheques en Dólares"},
                                             {"ClaveGrupo", "1000"},
                                             {"Pagare", true},
                                             {"DivisaRel", 1}});
        // Number 2 has EsBanco false and must stay out of the window's list. The numbers and the
        // names sort differently (BANAMEX is 7, BANORTE is 1), so an order by number would show up
        // in the first test.
        for (auto [numero, banco, esBanco] :
             {std::tuple{1, "BANORTE", true}, std::tuple{2, "ENVIOS RAPIDOS", false}, std::tuple{7, "BANAMEX", true}})
            inserta(QStringLiteral("tBancos"), {{"NumeroBanco", numero}, {"Banco", banco}, {"EsBanco", esBanco}});
        cliente(QStringLiteral("00000123"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"), QStringLiteral("LOPEZ"));
        dm->dbMain().exec(QStringLiteral("UPDATE tCliente SET Ident = 'INE123' WHERE ClaveCliente = '00000123'"));
        // Two purchases of the same customer, so that a second document can be given its own
        // number. The amounts are 1,000 at 17.5, that is 17,500 pesos.
        for (int folio : {5, 6})
            registra({{"Folio", folio},
                      {"NumeroDivisa", 100},
                      {"Cantidad", 1000.0},
                      {"ImporteCaptura", 17500.0},
                      {"ClaveCliente", "00000123"}});
    }
    void TearDown() override
    {
        // The search function is held statically and outlives the test. One test installs a lambda
        // that refers to its own local list, so leaving it in place would let a later test call
        // into a variable that no longer exists.
        CribadoDocumento::PonBuscaEnListas({});
        CajaTest::TearDown();
    }

    // Opens the window of a purchase, types the document's data and stores it.
    void grabaDocumento(int folio, const QString &docto, int banco)
    {
        TfrmPagares w(folio, QStringLiteral("C"), QStringLiteral("00000123"));
        w.show();
        w.edNoDocto->setText(docto);
        w.edGirador->setText(QStringLiteral("ACME"));
        // The bank is found by its number, kept as the item's data, and not by position, since the
        // list is ordered by name.
        w.cbBanco->setCurrentIndex(w.cbBanco->findData(banco));
        w.btGrabar->click();
    }
    // Reads the number within the active company. The same folio can exist in two companies, so a
    // test must set EmpresaActiva before it asks.
    qint64 numeroDe(int folio)
    {
        return dm->dbMain()
            .scalar(QStringLiteral("SELECT Numero FROM tPagares WHERE NumEmp = ? AND Tipo = 'C' AND Folio = ?"),
                    {dm->EmpresaActiva, folio})
            .toLongLong();
    }
};

TEST_F(PagaresTest, ElPrimerDocumentoEsElUnoYReabrirEditaLaMismaFila)
{
    const QDate hoy = QDate::currentDate();
    {
        TfrmPagares w(5, QStringLiteral("C"), QStringLiteral("00000123"));
        w.show();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Información de Documento"));
        EXPECT_EQ(w.txCantidad->text(), QStringLiteral("1,000.00"));
        EXPECT_EQ(w.txDivisa->text(), QStringLiteral("Cheques en Dólares"));
        EXPECT_EQ(w.txCotizacion->text(), QStringLiteral("17.5000"));
        EXPECT_EQ(w.txImporte->text(), QStringLiteral("17,500.00"));
        EXPECT_EQ(w.txCliente->text(), QStringLiteral("(INE123) JUAN PEREZ LOPEZ"));
        // Banks only, by name; a new document has none chosen and is due in DiasPlazo days.
        ASSERT_EQ(w.cbBanco->count(), 2);
        EXPECT_EQ(w.cbBanco->itemText(0), QStringLiteral("(7) BANAMEX"));
        EXPECT_EQ(w.cbBanco->itemText(1), QStringLiteral("(1) BANORTE"));
        EXPECT_EQ(w.cbBanco->currentIndex(), -1);
        EXPECT_EQ(w.edFechaLimite->text(), hoy.addDays(30).toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_EQ(cuenta(QStringLiteral("tPagares")), 0); // opening stores nothing

        w.edNoDocto->setText(QStringLiteral("CH-001"));
        w.edGirador->setText(QStringLiteral("ACME"));
        // Position 0 is BANAMEX, and the stored row must carry its number, 7, and not the
        // position.
        w.cbBanco->setCurrentIndex(0);
        w.edNoCuenta->setText(QStringLiteral("0123456789"));
        w.btGrabar->click();
        EXPECT_TRUE(w.isVisible());
    }
    ASSERT_EQ(cuenta(QStringLiteral("tPagares")), 1);
    EXPECT_EQ(numeroDe(5), 1);
    EXPECT_EQ(
        cuenta(QStringLiteral("tPagares"),
               QStringLiteral("NoDocto = 'CH-001' AND NumeroBanco = 7 AND ClaveCliente = '00000123' AND Fecha = ? "
                              "AND FechaLimite = ?"),
               {hoy.toString(Qt::ISODate), hoy.addDays(30).toString(Qt::ISODate)}),
        1);
    // Without the lists' search the document is stored all the same, and the cashier is told.
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_TRUE(dialogos.mensajes()[0].contains(QStringLiteral("no fue posible verificarlo")));
    EXPECT_TRUE(bitacora().filter(QStringLiteral("tPagares")).size() == 1) << bitacora().join(u'\n').toStdString();

    {
        // The first window has already been destroyed with its block, so what this one shows was
        // read back from the stored row.
        TfrmPagares w(5, QStringLiteral("C"), QStringLiteral("00000123"));
        w.show();
        EXPECT_EQ(w.edNoDocto->text(), QStringLiteral("CH-001"));
        EXPECT_EQ(w.cbBanco->currentText(), QStringLiteral("(7) BANAMEX"));
        w.edGirador->setText(QStringLiteral("ACME SA DE CV"));
        // Typed as day, month and year, and expected in the table as 2030-12-31.
        w.edFechaLimite->setText(QStringLiteral("31/12/2030"));
        w.btGrabar->click();
    }
    EXPECT_EQ(cuenta(QStringLiteral("tPagares")), 1);
    EXPECT_EQ(numeroDe(5), 1);
    EXPECT_EQ(
        cuenta(QStringLiteral("tPagares"), QStringLiteral("Girador = 'ACME SA DE CV' AND FechaLimite = '2030-12-31'")),
        1);
    EXPECT_EQ(bitacora().filter(QStringLiteral("tPagares")).size(), 2);

    // The next document of the company, and the first of another company.
    grabaDocumento(6, QStringLiteral("CH-002"), 1);
    // Number 2 and not 3: storing folio 5 a second time edited its row and used up no number.
    EXPECT_EQ(numeroDe(6), 2);
    // Folio 5 is registered again, now for company 2. Its document is number 1 because the
    // numbering runs separately for each company, although company 1 has already reached 2.
    dm->EmpresaActiva = 2;
    registra({{"NumEmp", 2}, {"Folio", 5}, {"NumeroDivisa", 100}, {"ClaveCliente", "00000123"}});
    grabaDocumento(5, QStringLiteral("CH-900"), 1);
    EXPECT_EQ(numeroDe(5), 1);
}

TEST_F(PagaresTest, CerrarSinGrabarNoGuardaNada)
{
    TfrmPagares w(5, QStringLiteral("C"), QStringLiteral("00000123"));
    w.show();
    w.edNoDocto->setText(QStringLiteral("CH-001"));
    // February has no day 31, so the text has the right shape but is no date.
    w.edFechaLimite->setText(QStringLiteral("31/02/2030"));
    w.btGrabar->click(); // not a date: refused before anything is stored
    // The whole list is compared, so the refusal is the only message: the notice about the lists,
    // which follows a stored document in the first test, must not appear.
    EXPECT_EQ(dialogos.mensajes(), QStringList{"Debe escribir una Fecha correcta."});
    w.btCerrar->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(cuenta(QStringLiteral("tPagares")), 0);
    EXPECT_TRUE(bitacora().filter(QStringLiteral("tPagares")).isEmpty());
}

TEST_F(PagaresTest, UnDocumentoBoletinadoSeGuardaConElAviso)
{
    // Records the arguments of each search, so that the test can tell that the window asked once
    // and passed the bank's number with the document's.
    QList<std::pair<int, QString>> buscados;
    CribadoDocumento::PonBuscaEnListas([&buscados](int banco, const QString &docto, QString &motivo) {
        buscados.append({banco, docto});
        if (banco == 7 && docto == u"CH-666") {
            motivo = QStringLiteral("Boletín propio");
            // A result other than 0 means that the document is listed. The reason is filled in
            // too, but the expected notice does not contain it.
            return 14;
        }
        return 0;
    });
    TfrmPagares w(5, QStringLiteral("C"), QStringLiteral("00000123"));
    w.show();
    w.edNoDocto->setText(QStringLiteral("CH-666"));
    w.cbBanco->setCurrentIndex(w.cbBanco->findData(7));
    w.btGrabar->click();
    EXPECT_EQ(dialogos.mensajes(), QStringList{kBoletinado});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(numeroDe(5), 1);
    EXPECT_EQ(buscados, (QList<std::pair<int, QString>>{{7, QStringLiteral("CH-666")}}));

    // Not listed: no message.
    grabaDocumento(6, QStringLiteral("CH-002"), 7);
    // The count is still the one message of the first document, as the messages add up during the
    // test.
    EXPECT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_EQ(numeroDe(6), 2);
}

TEST_F(PagaresTest, ElPagareLlevaLaCantidadYElImporteConLetra)
{
    copiaFormato(QStringLiteral("Pagare.Rpt"));
    // A search that finds nothing keeps the notice about an unchecked document out of this test.
    CribadoDocumento::PonBuscaEnListas([](int, const QString &, QString &) { return 0; });
    TfrmPagares w(5, QStringLiteral("C"), QStringLiteral("00000123"));
    // Sends the note to a file, whose text is read back below.
    w.archivoPdf = carpeta.archivo(QStringLiteral("pagare.pdf"));
    w.show();
    w.edNoDocto->setText(QStringLiteral("CH-001"));
    w.edGirador->setText(QStringLiteral("ACME"));
    w.btImprime->click(); // stores the row first
    // Printing closes the window, whereas storing with btGrabar leaves it open. A failure prints
    // the dialogs' texts, which would tell why the note was not printed.
    EXPECT_FALSE(w.isVisible()) << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(numeroDe(5), 1);
    // Runs of blanks and line breaks become one blank, so a phrase that the layout splits over two
    // lines is still found.
    const QString texto = textoPdf(w.archivoPdf).simplified();
    // The quantity of 1,000 is written without a currency name, and the amount of 17,500 with
    // PESOS.
    for (const char *parte :
         {"(MIL 00/100)", "(DIECISIETE MIL QUINIENTOS PESOS 00/100)", "CH-001", "ACME", "JUAN PEREZ LOPEZ", "No. 1"})
        EXPECT_TRUE(texto.contains(QString::fromLatin1(parte))) << parte << "\n" << texto.toStdString();
}

} // namespace
