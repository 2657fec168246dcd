// The reprint of receipts by folio range through its window: the typed folios' refusals, what
// is printed from the gathered range (missing folios, another employee's, a cancel between
// receipts, a printing problem), the summary, the refused close and the pause on a test clock.
// The receipts are recorded instead of printed.

#include "repdia_fixture.h"

#include "dayclose/impfolios.h"
#include "till/recibos.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace repdiatest;

// The notice expected when a receipt fails. The carriage returns are part of the text and are
// compared literally, so a change of line breaks in the message breaks the test.
const QString kFallaImpresion = QStringLiteral("Se presentó un problema al imprimir,\rverifique que la impresora "
                                               "sea la\rcorrecta (matriz de punto).");

// Runs the reprint window against a printer whose print step is replaced by a lambda, so each test
// reads in `folios` which receipts were tried and in the scripted dialogs what the user was told.
// `alImprimir` and `fallaEnFolio` let a test step in between two receipts.
class ImpFoliosTest : public RepDiaTest
{
protected:
    void SetUp() override
    {
        RepDiaTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before `dm` is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        impresora.ejecutaPlantilla = [this](const ImpresoraRecibos::Corrida &c, QString &error) {
            // The folio is noted before the hook and before the failure, so `folios` holds the
            // receipts tried, including the one that fails, and the hook already finds the current
            // receipt in the list.
            folios << c.datos.Folio;
            if (alImprimir)
                alImprimir();
            if (c.datos.Folio == fallaEnFolio) {
                error = QStringLiteral("la impresora no responde");
                return false;
            }
            return true;
        };
        // The printer's clock moves one second each time it waits, so a wait bounded by this clock
        // comes to its end without real time passing.
        impresora.reloj = [this] { return impresoraMs; };
        impresora.alEsperar = [this] { impresoraMs += 1000; };
        DataMain::instalaImpresionRecibos(&impresora);
        formulario(1, QStringLiteral("COMPR"), QStringLiteral("100"), 1);
        formulario(2, QStringLiteral("OTROS"), QStringLiteral("101"), 1);
        // No pause between receipts unless a test sets one.
        dm->Pref.PausaShowRpt = 0;
        persona(QStringLiteral("CAJ1"), QStringLiteral("CAJERO UNO"), 2);
        // The window is a member of the fixture, not a heap object, so Qt must not delete it when
        // it closes.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        // The pause has its own clock, apart from the printer's, so `relojMs` ends up holding
        // exactly the time spent pausing.
        w.pausa.reloj = [this] { return relojMs; };
        w.pausa.paso = [this] { relojMs += 1000; };
        w.show();
    }

    // Purchases of folios `desde` to `hasta` but `falta`, of cashier CAJ1 but folio `deOtro`.
    void compras(int desde, int hasta, int falta = 0, int deOtro = 0)
    {
        // The defaults of 0 match no folio when the range starts at 1: nothing is left out and
        // every purchase is CAJ1's.
        for (int f = desde; f <= hasta; ++f)
            if (f != falta)
                registra({{"Folio", f}, {"ClaveEmp", f == deOtro ? "K'O" : "CAJ1"}});
    }

    // Types both folios, presses print and returns the last message shown by this run, or an empty
    // text if it showed none. The count taken beforehand keeps a message of an earlier run from
    // being taken for a new one.
    QString imprime(const QString &ini, const QString &fin)
    {
        w.edFolioIni->setText(ini);
        w.edFolioFin->setText(fin);
        folios.clear();
        const int antes = dialogos.mensajes().size();
        w.btImprimirClick();
        return dialogos.mensajes().size() > antes ? dialogos.mensajes().last() : QString();
    }

    ImpresoraRecibos impresora;
    TfrmImpFolios w;
    QList<int> folios;
    std::function<void()> alImprimir;
    int fallaEnFolio = 0;
    qint64 relojMs = 0, impresoraMs = 0;
};

TEST_F(ImpFoliosTest, LosFoliosEscritosSeRevisanEnSuOrden)
{
    struct Caso
    {
        const char *ini, *fin, *mensaje;
    };
    // Each case passes the checks before its own and fails the next one: the initial folio is
    // checked for presence and digits, then the final one, and their order last. A lone space
    // counts as not written.
    for (const Caso &c : {Caso{"", "5", "Debe escribir el Folio Inicial."},
                          Caso{"1a", "5", "El Folio Inicial debe ser numérico."},
                          Caso{"1", " ", "Debe escribir el Folio Final."},
                          Caso{"1", "x", "El Folio Final debe ser numérico."},
                          Caso{"9", "5", "El Folio Final debe ser mayor o igual\ral Folio Inicial."}})
        EXPECT_EQ(imprime(QString::fromUtf8(c.ini), QString::fromUtf8(c.fin)), QString::fromUtf8(c.mensaje));
    EXPECT_TRUE(folios.isEmpty());

    // Leaving a box with a wrong folio.
    for (const auto &[texto, mensaje] : {std::pair{"abc", "Debe escribir un Folio Inicial correcto."},
                                         std::pair{"0", "El Folio Inicial debe ser mayor que cero."}}) {
        EXPECT_EQ(ReimpresionFolios::RechazoAlSalir(QString::fromUtf8(texto), true), QString::fromUtf8(mensaje));
    }
    EXPECT_EQ(ReimpresionFolios::RechazoAlSalir("-3", false), QStringLiteral("El Folio Final debe ser mayor que cero."));
    // An empty box may be left without a message; the same empty box is refused once print is
    // pressed.
    EXPECT_TRUE(ReimpresionFolios::RechazoAlSalir("", false).isEmpty());

    // An employee chosen from an empty list.
    w.rbEmpleado->click();
    EXPECT_TRUE(w.cbEmpleado->isEnabled());
    // With the list emptied nothing can be selected, so valid folios still end in the employee's
    // refusal.
    w.cbEmpleado->clear();
    EXPECT_EQ(imprime("1", "5"), QStringLiteral("Debe seleccionar un Empleado."));
    w.rbTodos->click();
    EXPECT_FALSE(w.cbEmpleado->isEnabled());
}

TEST_F(ImpFoliosTest, ResumenDeLoQueSeImprimio)
{
    // Nine purchases: 1 to 10 without 7, with folio 4 belonging to K'O. The sale added next shares
    // folio 3 with a purchase, so the type chosen in the window decides which of the two is meant.
    compras(1, 10, 7, 4);
    registra({{"Folio", 3}, {"Tipo", "V"}});
    // A missing folio is skipped quietly.
    EXPECT_EQ(imprime("1", "10"), QStringLiteral("No se imprimió 1 Operación."));
    // Ten folios asked for and nine printed give the 1 in the summary. Folio 3 comes out once
    // although a sale also carries it.
    EXPECT_EQ(folios, (QList<int>{1, 2, 3, 4, 5, 6, 8, 9, 10}));
    EXPECT_FALSE(w.Imprimiendo());
    EXPECT_TRUE(w.btImprimir->isEnabled());
    EXPECT_FALSE(w.btCancelar->isEnabled());
    EXPECT_EQ(imprime("2", "2"), QStringLiteral("Se imprimieron un total de 1 Folio(s)."));

    // One employee's: folio 4 is another's.
    w.rbEmpleado->click();
    w.cbEmpleado->setCurrentIndex(w.cbEmpleado->findData(QStringLiteral("CAJ1")));
    ASSERT_GE(w.cbEmpleado->currentIndex(), 0);
    // The range has ten folios; 7 does not exist and 4 is K'O's, so eight print and two are
    // reported. The hint about another user appears because an employee was chosen.
    EXPECT_EQ(imprime("1", "10"),
              QStringLiteral("No se imprimieron: 2 Operaciones.\r(Tal vez fue(ron) registrada(s) por otro usuario)."));
    EXPECT_FALSE(folios.contains(4));

    // Sales: only folio 3.
    w.rbTodos->click();
    w.rbVenta->setChecked(true);
    // Three folios asked for and one sale found leave two not printed, this time without the hint,
    // as all employees are chosen.
    EXPECT_EQ(imprime("1", "3"), QStringLiteral("No se imprimieron: 2 Operaciones."));
    EXPECT_EQ(folios, QList<int>{3});

    // Nothing in the range: the gatherer's message and no summary.
    w.rbCompra->setChecked(true);
    EXPECT_EQ(imprime("50", "60"), QStringLiteral("No existen operaciones en el rango de Folios"));
    EXPECT_TRUE(folios.isEmpty());
    EXPECT_TRUE(w.btImprimir->isEnabled());
}

TEST_F(ImpFoliosTest, CancelarOUnaFallaDetienenLaImpresion)
{
    compras(1, 10);
    // "Cancelar" pressed while the first receipt prints; closing was refused before it.
    alImprimir = [this] {
        // The hook runs for every receipt, but its checks belong to the first one only; `folios`
        // has one entry at that moment.
        if (folios.size() != 1)
            return;
        EXPECT_TRUE(w.Imprimiendo());
        EXPECT_FALSE(w.btCerrar->isEnabled());
        w.close();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Debe terminar de imprimir para cerrar la ventana."));
        w.btCancelar->click();
    };
    // The cancel lets the current receipt finish and stops before the second: 10 less 1 gives 9.
    EXPECT_EQ(imprime("1", "10"), QStringLiteral("No se imprimieron: 9 Operaciones."));
    EXPECT_EQ(folios, QList<int>{1});
    // Removed so that the next run is not cancelled as well.
    alImprimir = {};

    // A printing problem on folio 3: told once, the rest not tried.
    fallaEnFolio = 3;
    const int antes = dialogos.mensajes().size();
    // Folios 1 and 2 print and 3 fails, so 10 less 2 gives 8: the failed receipt counts as not
    // printed.
    EXPECT_EQ(imprime("1", "10"), QStringLiteral("No se imprimieron: 8 Operaciones."));
    EXPECT_EQ(folios, (QList<int>{1, 2, 3}));
    EXPECT_EQ(dialogos.mensajes().mid(antes),
              (QStringList{kFallaImpresion, QStringLiteral("No se imprimieron: 8 Operaciones.")}));
    EXPECT_FALSE(w.Imprimiendo());
    EXPECT_TRUE(w.btCerrar->isEnabled());
    w.grab().save(carpeta.archivo(QStringLiteral("impfolios.png")));
}

TEST_F(ImpFoliosTest, LaPausaTrasCadaReciboTerminaAunqueSeaLarga)
{
    compras(1, 2);
    dm->Pref.PausaShowRpt = 120;
    EXPECT_EQ(imprime("1", "2"), QStringLiteral("Se imprimieron un total de 2 Folio(s)."));
    // A setting of 120 lasts 120,000 ms on the test clock, and the last receipt is followed by a
    // pause too: two receipts take 240,000 ms.
    EXPECT_EQ(relojMs, 2 * 120000);
}

} // namespace
