// The receipts of the cash movements and of the cashiers' transfers, rendered through their
// layouts to PDF and read back; which form prints, how many copies, and what a failed copy
// leaves behind.

#include "efectivo_fixture.h"

#include "cash/entsal.h"
#include "cash/movtoscaja.h"
#include "cash/traspasos.h"
#include "till/recibos.h"

#include <QSqlQuery>

namespace {

using namespace efectivotest;

// Prepares a company, a concept and a cashier whose names carry accents and apostrophes. The
// printer is a member, so the pointer given to instalaImpresionRecibos stays good for the whole
// body of a test.
class ComprobantesTest : public EfectivoTest
{
protected:
    void SetUp() override
    {
        EfectivoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A name and a concept with an apostrophe and an eñe print as they are.
        dm->NombreEmpresaActiva = QStringLiteral("CAMBIOS O'HIGGINS DE LA PEÑA");
        // The name is set both in memory and in tEmpresa, so a receipt shows the same one
        // whichever of the two it is read from.
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET Empresa = ? WHERE NumEmp = 1"),
                          {dm->NombreEmpresaActiva});
        inserta(QStringLiteral("tConcep"),
                {{"ClaveConcepto", "20002"}, {"Concepto", QStringLiteral("APORTACIÓN DE D'ARTAGNAN PIÑA")}});
        persona(QStringLiteral("CAJA"), QStringLiteral("ANA"), 2);
        QString estado, pais;
        // The expected place is built from what DameCiudadEmpresa returns, so the tests do not
        // depend on the city in the base data.
        dm->DameCiudadEmpresa(ciudad, estado, pais);
        lugar = ciudad + QStringLiteral(", ") + estado + QStringLiteral(" a:");
    }

    // The text of the PDF, its blanks folded.
    QString texto() { return textoPdf(impresora.archivoPdf).simplified(); }

    // Uses EXPECT and not ASSERT, so one run names every missing part, each with the whole text of
    // the PDF beside it.
    void contiene(const QString &texto, const QStringList &partes)
    {
        for (const QString &p : partes)
            EXPECT_TRUE(texto.contains(p)) << p.toStdString() << "\n" << texto.toStdString();
    }

    ImpresoraRecibos impresora;
    QString ciudad, lugar;
};

TEST_F(ComprobantesTest, ElComprobanteDeUnMovimientoMuestraSusDatos)
{
    copiaFormato(QStringLiteral("RINEG100.RPT"));
    impresora.archivoPdf = carpeta.archivo(QStringLiteral("movimiento.pdf"));
    DataMain::instalaImpresionRecibos(&impresora);
    registra({{"Folio", 7},
              {"Tipo", "I"},
              {"NumeroDivisa", 0},
              {"Cantidad", 1000.0},
              {"Cotizacion", 1.0},
              {"ImporteCaptura", 1000.0},
              {"ClaveConcepto", "20002"},
              {"Concepto", QStringLiteral("APORTACIÓN DE D'ARTAGNAN PIÑA")},
              {"Impreso", false},
              {"AfectaCaja", true}});
    // What Lee returns is a copy of the row as it was before printing. The last check reads the
    // movement again, since only the table tells whether it was marked as printed.
    auto m = MovtosCaja::Lee(*dm, QStringLiteral("I"), 7);
    ASSERT_TRUE(m);
    EXPECT_TRUE(MovtosCaja::ImprimeComprobante(*dm, *m, dm->NombreEmpresaActiva))
        << dialogos.textos().join(u'|').toStdString();
    // The amount in words comes from the same function the program offers, so this checks that it
    // reaches the receipt, not how it is worded.
    contiene(texto(),
             {QStringLiteral("Folio: 7"), QStringLiteral("Tipo: I"), QStringLiteral("1,000.00"),
              QStringLiteral("(") + dm->DameCantidadEnLetra(1000) + QStringLiteral(")"), lugar,
              QStringLiteral("APORTACIÓN DE D'ARTAGNAN PIÑA"), QStringLiteral("CAMBIOS O'HIGGINS DE LA PEÑA")});
    EXPECT_TRUE(MovtosCaja::Lee(*dm, QStringLiteral("I"), 7)->impreso);
}

TEST_F(ComprobantesTest, ElComprobanteDeUnTraspasoLlevaLaCantidadConLetra)
{
    copiaFormato(QStringLiteral("RDTRT100.RPT"));
    impresora.archivoPdf = carpeta.archivo(QStringLiteral("traspaso.pdf"));
    DataMain::instalaImpresionRecibos(&impresora);
    Traspasos::Traspaso t{QStringLiteral("D"), 0, 0, kOperacion, 1000, QStringLiteral("ADMIN"), QStringLiteral("CAJA")};
    t.impreso = true;
    // The transfer is built without a folio. Graba returns 1 and the receipt printed from the same
    // object shows "Folio: 1", so Graba also leaves the number in t.
    ASSERT_EQ(Traspasos::Graba(*dm, t), 1);
    // Here the words are written out, so the wording itself is checked: 1000 with no cents is
    // "(MIL 00/100)".
    EXPECT_EQ(Traspasos::CantidadEnLetra(1000), QStringLiteral("(MIL 00/100)"));
    EXPECT_TRUE(Traspasos::ImprimeComprobante(*dm, t)) << dialogos.textos().join(u'|').toStdString();
    contiene(texto(), {QStringLiteral("Folio: 1"), QStringLiteral("Tipo: D"), QStringLiteral("Traspaso"),
                       QStringLiteral("1,000.00"), QStringLiteral("(MIL 00/100)"), lugar, QStringLiteral("ANA"),
                       QStringLiteral("CAMBIOS O'HIGGINS DE LA PEÑA")});
}

// Nothing is rendered in this test. The function put in the printer notes each run, which is
// enough to check the form, the title and the number of copies.
TEST_F(ComprobantesTest, SinSuFormularioSeImprimeUnaVezYUnaFallaDejaElMovimientoImpreso)
{
    registra({{"Folio", 1}, {"Tipo", "E"}, {"NumeroDivisa", 0}, {"Impreso", false}, {"AfectaCaja", true}});
    QStringList corridas;
    bool falla = false;
    // Stands for the real printing and captures by reference, so changing falla later makes the
    // next run fail. A false result with a text in error is a failed copy.
    impresora.ejecutaPlantilla = [&](const ImpresoraRecibos::Corrida &c, QString &error) {
        corridas << c.plantilla + QLatin1Char('|') + c.titulo;
        if (falla)
            error = QStringLiteral("sin papel");
        return !falla;
    };
    DataMain::instalaImpresionRecibos(&impresora);
    // This computer's form 3 prints three copies.
    formulario(3, QStringLiteral("RINEG"), QStringLiteral("101"), 3);
    const auto m = MovtosCaja::Lee(*dm, QStringLiteral("E"), 1);
    ASSERT_TRUE(m);
    dm->Pref.PausaPrn = 0;
    EXPECT_TRUE(MovtosCaja::ImprimeComprobante(*dm, *m, dm->NombreEmpresaActiva));
    // Three equal entries, one for each copy. The layout's name joins the form's two parts: RINEG
    // and 101 give RINEG101.RPT.
    EXPECT_EQ(corridas, QStringList(3, QStringLiteral("RINEG101.RPT|Comprobante")));
    // Without it, "RINEG100.RPT" once.
    dm->dbLocal().exec(QStringLiteral("DELETE FROM tRecibos WHERE Numero = 3"));
    // Empties the list so that the next check counts only the second printing.
    corridas.clear();
    EXPECT_TRUE(MovtosCaja::ImprimeComprobante(*dm, *m, dm->NombreEmpresaActiva));
    EXPECT_EQ(corridas, QStringList{QStringLiteral("RINEG100.RPT|Comprobante")});

    // A copy that fails says so, and the movement counts as printed all the same.
    dm->dbMain().exec(QStringLiteral("UPDATE tMovtos SET Impreso = ? WHERE Tipo = 'E'"), {db::toStorageUntyped(false)});
    falla = true;
    EXPECT_FALSE(MovtosCaja::ImprimeComprobante(*dm, *m, dm->NombreEmpresaActiva));
    EXPECT_EQ(dialogos.mensajes().last(), DataMain::TextoFallaImpresion(false));
    // The two good printings had already marked the movement, which is why Impreso was set back to
    // false. The true read here comes from the failed copy alone.
    EXPECT_TRUE(MovtosCaja::Lee(*dm, QStringLiteral("E"), 1)->impreso);
}

} // namespace
