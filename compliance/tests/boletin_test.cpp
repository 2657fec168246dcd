// The black-list window on a started data module: the document rule, capitals, the number of
// a new entry, the journal, the search, the sort by column and the printed list.

#include "compliance/lists/boletin.h"
#include "shell/tests/catalogo_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

// Drives the black-list window as a user would and checks what reaches tBoletin, the journal, the
// grid and the printed list. The fixture adds one bank and one entry that is not a bank, then
// offers agrega() to fill in and save an entry and valor() to read a stored column back. Entries
// go through the window when the saving rules are at stake and straight into the table when only
// search, order or print matter. Rows inserted directly have to be there before the window is
// created.
class BoletinTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // The base SetUp may have skipped or failed, and returning from it does not stop this one;
        // the inserts need the data module it starts.
        if (IsSkipped() || HasFatalFailure())
            return;
        inserta("tBancos", {{"NumeroBanco", 3}, {"Banco", "BANCO TRES"}, {"EsBanco", true}});
        // Not a bank, so it must be missing from the window's list; the first test counts on that.
        inserta("tBancos", {{"NumeroBanco", 4}, {"Banco", "AGENCIA"}, {"EsBanco", false}});
    }
    // A new entry typed as a cashier would; the bank by its number (0: none).
    bool agrega(TfrmBoletin &w, const QString &nombre, const QString &docto = {}, int banco = 0)
    {
        // Returns whether the entry was saved. When it is refused the window stays in editing, so
        // a test can correct the same entry and save again.
        w.Nuevo();
        // Key events, not setText, so that whatever the field does while someone types takes part
        // as well.
        QTest::keyClicks(w.edNombre, nombre);
        QTest::keyClicks(w.edNoDocto, docto);
        w.cbBanco->setCurrentIndex(w.cbBanco->findData(banco));
        w.marcaCambio();
        return w.Graba(false);
    }
    QVariant valor(int numero, const QString &campo)
    {
        // The column is placed into the text because a name cannot be bound as a parameter; the
        // number is bound.
        return dm->dbMain().scalar(QStringLiteral("SELECT %1 FROM tBoletin WHERE NoBoletin = ?").arg(campo), {numero});
    }
};

TEST_F(BoletinTest, UnDocumentoYSuBancoVanJuntos)
{
    TfrmBoletin w;
    w.show();
    EXPECT_EQ(w.cbBanco->count(), 2) << "only banks, and an empty entry";
    EXPECT_EQ(w.cbBanco->itemText(1), "(3) BANCO TRES");
    EXPECT_FALSE(agrega(w, "juan", "A1", 0));
    EXPECT_TRUE(w.editando());
    EXPECT_EQ(dialogos.mensajes().value(0), "Debe seleccionar el Banco\ral que pertenece el Documento.");
    // The opposite half of the rule, on the entry just refused: a bank without a document.
    w.edNoDocto->clear();
    w.cbBanco->setCurrentIndex(1);
    EXPECT_FALSE(w.Graba(false));
    EXPECT_EQ(dialogos.mensajes().value(1), "Si seleccionó un Banco\rdebe escribir el No. de Documento.");
    // Neither of the two is acceptable, so a plain name can be listed.
    w.cbBanco->setCurrentIndex(0);
    ASSERT_TRUE(w.Graba(false));
    EXPECT_EQ(valor(1, "Nombre").toString(), "JUAN") << "typed in capitals";
    // toInt() also gives 0 for a NULL, so this says that no bank is stored, not how its absence is
    // written.
    EXPECT_EQ(valor(1, "NoBanco").toInt(), 0);
    EXPECT_TRUE(agrega(w, "pedro", "CH-9", 3));
    EXPECT_EQ(w.modelo().data(w.modelo().index(w.filaActual(), 4)).toString(), "BANCO TRES");
}

TEST_F(BoletinTest, ElRFCYLaIdentificacionSeGuardanEnMayusculas)
{
    TfrmBoletin w;
    w.show();
    w.Nuevo();
    QTest::keyClicks(w.edNombre, "ana");
    // Pasted rather than typed: the save still puts the letters a to z in capitals.
    w.edRFC->setText("xaxx010101ñ00");
    w.edIdent->setText("pasaporte é1");
    ASSERT_TRUE(w.Graba(false));
    // The two fields differ: the ñ of the RFC stays small, as only a to z are raised, while the é
    // of the identification becomes É.
    EXPECT_EQ(valor(1, "RFC").toString(), "XAXX010101ñ00");
    EXPECT_EQ(valor(1, "Ident").toString(), "PASAPORTE É1");
}

TEST_F(BoletinTest, UnaEntradaNuevaTomaElNumeroSiguienteAlMayorYTodoQuedaEnLaBitacora)
{
    TfrmBoletin w;
    w.show();
    for (const char *nombre : {"UNO", "DOS", "TRES"})
        ASSERT_TRUE(agrega(w, nombre));
    // Finds the row in the table first, then moves the window to it, since the deletion acts on
    // the selected row.
    ASSERT_TRUE(w.localiza("NoBoletin", 3));
    ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({3})));
    dialogos.esperaConfirma(true, "¿ Esta seguro de querer borrar el Registro seleccionado ?");
    w.Borra();
    dialogos.verifica();
    EXPECT_EQ(cuenta("tBoletin"), 2);
    ASSERT_TRUE(agrega(w, "CUATRO"));
    // The next number is the highest plus one. With 3 deleted the highest is 2, so the new entry
    // takes 3 again.
    EXPECT_EQ(valor(3, "Nombre").toString(), "CUATRO");

    const QStringList lineas = bitacora();
    // Three additions, one deletion and one more addition; refused or repeated saves would change
    // the count.
    ASSERT_EQ(lineas.size(), 5);
    // The journal line opens with 0 for an addition and 1 for a deletion, followed by the table
    // and its key.
    EXPECT_TRUE(lineas[2].contains("\"0\",\"tBoletin\",\"PrimaryKey\",\"1\",\"NoBoletin\",\"3\""))
        << lineas[2].toStdString();
    EXPECT_TRUE(lineas[3].contains("\"1\",\"tBoletin\",\"PrimaryKey\",\"1\",\"NoBoletin\",\"3\""))
        << lineas[3].toStdString();
    EXPECT_TRUE(lineas[3].contains("\"TRES\""));
    EXPECT_TRUE(lineas[4].contains("\"CUATRO\""));
}

TEST_F(BoletinTest, LaBusquedaPrefiereElNombreYElTituloMarcaElOrden)
{
    // Set before the window is built, which takes both the label and the column title from it.
    dm->Pref.NombRFC = "NIT";
    // The RFC of this row starts with ROSA and the name of the next one contains it, so a search
    // for rosa could stop at either.
    inserta("tBoletin", {{"NoBoletin", 1}, {"Nombre", "PEDRO"}, {"RFC", "ROSA800101"}});
    inserta("tBoletin", {{"NoBoletin", 2}, {"Nombre", "MARIA ROSA"}, {"RFC", "AAA800101"}});
    TfrmBoletin w;
    w.show();
    EXPECT_EQ(w.lbRFC->text(), "NIT:");
    const auto titulo = [&w](int c) { return w.modelo().headerData(c, Qt::Horizontal).toString(); };
    EXPECT_EQ(titulo(0), "^ Nombre");
    EXPECT_EQ(titulo(1), "NIT");

    w.edBuscar->setText("rosa");
    w.Busca();
    EXPECT_EQ(w.tabla().integer("NoBoletin"), 2);
    // No name contains aaa8, so the match can only come from the RFC AAA800101.
    w.edBuscar->setText("aaa8");
    w.Busca();
    EXPECT_EQ(w.tabla().integer("NoBoletin"), 2);
    w.edBuscar->setText("nadie");
    w.Busca();
    EXPECT_EQ(w.tabla().integer("NoBoletin"), 2) << "nothing found, nothing moves";
    EXPECT_TRUE(dialogos.mensajes().isEmpty());

    w.grid->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(titulo(0), "Nombre");
    EXPECT_EQ(titulo(1), "^ NIT");
    EXPECT_EQ(w.tabla().indexName(), "RFCKey");
    EXPECT_EQ(w.modelo().data(w.modelo().index(0, 0)).toString(), "MARIA ROSA") << "AAA before ROSA";
    // Sorting moves rows about but must not change which one is current, or the next edit would
    // land on another entry.
    EXPECT_EQ(w.tabla().integer("NoBoletin"), 2) << "the row stays the current one";
    w.grid->horizontalHeader()->sectionClicked(5);
    EXPECT_EQ(w.tabla().indexName(), "RFCKey") << "the reason column does not sort";
}

TEST_F(BoletinTest, LaListaImpresaLlevaLosBoletinadosConSuBanco)
{
    // The report is drawn from this template, so it has to be in place before printing.
    copiaFormato("Boletin.Rpt");
    inserta(
        "tBoletin",
        {{"NoBoletin", 1}, {"Nombre", "JORGE CHEQUE"}, {"NoBanco", 3}, {"NoDocto", "A1"}, {"Motivo", "CHEQUE ROBADO"}});
    // Has the higher number but the earlier name, so an order by number would print it second.
    inserta("tBoletin", {{"NoBoletin", 2}, {"Nombre", "ANA RUIZ"}, {"RFC", "RUAA800101AB1"}});
    TfrmBoletin w;
    // Set before printing so that the list goes to a file whose text can be read back.
    w.archivoPdf = carpeta.archivo("boletin.pdf");
    w.show();
    w.btImprimirClick();
    const QString texto = textoPdf(w.archivoPdf);
    EXPECT_TRUE(texto.contains("Lista Propia de Personas y Documentos Boletinados")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("BANCO TRES"));
    EXPECT_TRUE(texto.contains("CHEQUE ROBADO"));
    EXPECT_LT(texto.indexOf("ANA RUIZ"), texto.indexOf("JORGE CHEQUE")) << "by name";
    // Takes no part in the checks: with the variable set, a picture of the window and the PDF are
    // kept in that folder for a person to look at.
    if (qEnvironmentVariableIsSet("TAVRIN_CAPTURAS")) {
        w.grab().save(qEnvironmentVariable("TAVRIN_CAPTURAS") + "/boletin.png");
        QFile::copy(w.archivoPdf, qEnvironmentVariable("TAVRIN_CAPTURAS") + "/boletin.pdf");
    }
}

} // namespace
