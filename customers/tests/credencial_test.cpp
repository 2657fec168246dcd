// The photo credential: the cell's margins (a sheet with no cells across included), the position
// offered next, the checks of the layout and position windows, and the customer file's photo
// buttons and prints.

#include "capturafalsa.h"
#include "clientesfixture.h"
#include "customers/clientes.h"
#include "customers/credencial.h"
#include "customers/frmcredencial.h"
#include "shell/tests/catalogo_fixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace capturatest;
using namespace clientestest;

namespace {

class CredencialTest : public GrabaClienteTest
{
protected:
    QStringList tablasExtra() const override
    {
        return GrabaClienteTest::tablasExtra() +
               QStringList{"tDivisas", "tImagenes", "tPerfilCltes", "tDetenCont", "tSocios", "tEstrucCorp"};
    }
    // This class needs more tables than its base, so it hands the base a flag of its own; with a
    // shared one, tables made for another class could pass for these. Being static, it lasts from
    // one test to the next.
    bool &creadas() override { return s_propias; }
    static inline bool s_propias = false;

    void SetUp() override
    {
        GrabaClienteTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir(m_carpeta.path()).mkpath("Imagenes");
        m_dm.RutaImagenes = m_carpeta.filePath("Imagenes");
        m_dm.RutaBaseDatos = m_carpeta.path();
        m_dm.NombreEmpresaActiva = "CAMBIOS DEL NORTE";
        // The layout goes back to its defaults, on which the positions expected below rest:
        // margins of 0.625 and 0.8125 inches and cells of 3.5 by 2.
        m_dm.Pref = Preferencias{};
        Camara::instala(&m_camara);
        Escaner::instala(&m_escaner);
    }
    void TearDown() override
    {
        // The installed pointers outlive the test while both fakes are members of it, so they are
        // taken out before the members are destroyed.
        Camara::instala(nullptr);
        Escaner::instala(nullptr);
        GrabaClienteTest::TearDown();
    }
    // The window is shown and pending events are run before it is handed over, so a test can click
    // and type at once. The caller owns it, and a local pointer destroys it before TearDown.
    std::unique_ptr<TfrmClientes> abre(const QString &clave)
    {
        auto v = std::make_unique<TfrmClientes>();
        v->Prepara(clave, false, true, 0);
        v->show();
        QCoreApplication::processEvents();
        return v;
    }
    QList<QVariantList> imagenes()
    {
        QList<QVariantList> out;
        m_db.forEach("SELECT Posicion, Imagen FROM tImagenes ORDER BY Posicion", {},
                     [&](const QSqlQuery &q) { out.append({q.value(0).toInt(), q.value(1).toString()}); });
        return out;
    }
    // With no message yet the index is -1, for which value() gives an empty string where an index
    // operator would fail.
    QString ultimo() const { return m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1); }

    CamaraFalsa m_camara;
    EscanerFalso m_escaner;
};

using cattest::CatalogoTest;

} // namespace

TEST(CredencialMargenes, LaCeldaDaLosMargenesYLaSiguientePosicion)
{
    Credencial::Diseno d;
    d.MargSup = 0.5;
    d.MargLat = 0.25;
    d.ExtrHorz = 3.5;
    d.ExtrVert = 2;
    d.NumHorz = 2;
    d.NumVert = 5;
    d.IncAut = 1;
    // Cell 8 with two across is in the fourth row, second column: (8 - 1) / 2 = 3 rows down, and
    // the remainder of 1 is one column across.
    const auto m8 = Credencial::MargenesDe(d, 8);
    EXPECT_DOUBLE_EQ(m8.superior, 0.5 + 3 * 2);
    EXPECT_DOUBLE_EQ(m8.lateral, 0.25 + 3.5);
    // There are 1440 twips to the inch: 6.5 x 1440 = 9360, and 0.8125 x 1440 = 1170.
    EXPECT_EQ(Credencial::Twips(m8.superior), 9360);
    EXPECT_EQ(Credencial::Twips(0.8125), 1170);
    // With automatic increment the next cell follows the one printed, and after the last, 2 x 5 =
    // 10, it starts at 1 again. Without it, the third argument comes back unchanged.
    EXPECT_EQ(Credencial::Siguiente(d, 10, 4), 1);
    EXPECT_EQ(Credencial::Siguiente(d, 3, 4), 4);
    d.IncAut = 0;
    EXPECT_EQ(Credencial::Siguiente(d, 3, 7), 7);
    // No cells across (or down): the sheet's margins, never a division by zero.
    for (const auto &[horz, vert] : {std::pair{0, 5}, std::pair{2, 0}, std::pair{0, 0}}) {
        d.NumHorz = horz;
        d.NumVert = vert;
        const auto m = Credencial::MargenesDe(d, 3);
        EXPECT_DOUBLE_EQ(m.superior, 0.5);
        EXPECT_DOUBLE_EQ(m.lateral, 0.25);
    }
    d.NumHorz = 1;
    d.NumVert = 1;
    // A sheet of one cell leaves nothing to choose, so no position is asked for.
    EXPECT_FALSE(Credencial::PideCelda(d));
}

TEST(CredencialVerifica, LasCajasSeRevisanEnOrdenYLaPosicionEnSusLimites)
{
    // The order of the boxes is fixed: margins (top, side), extremes (horizontal, vertical), card
    // height and width, then cells across and down. Swapping two would tie an error to the wrong
    // box.
    const QStringList buenas{"0.625", "0.8125", "3.5", "2", "2", "3.5", "2", "5"};
    struct Caso
    {
        int caja;
        QString texto, error;
    };
    // Each case spoils one box of a good set, so the text and the box number both point to it. The
    // counts must be whole, which is why "2.5" is refused as not numeric; width 3.6 exceeds the
    // extreme of 3.5, and height 2.01 that of 2.
    for (const Caso &c : {Caso{0, "abc", "El Margen Superior debe ser numérico."},
                          Caso{1, "-1", "El Margen Lateral debe ser mayor o igual que 0."},
                          Caso{6, "2.5", "El Número Horizontal debe ser numérico."},
                          Caso{7, "-2", "El Número Vertical debe ser mayor o igual que 0."},
                          Caso{5, "3.6", "El Ancho de Credencial no puede ser mayor que el Extremo Horizontal."},
                          Caso{4, "2.01", "El Alto de Credencial no puede ser mayor que el Extremo Vertical."}}) {
        QStringList t = buenas;
        t[c.caja] = c.texto;
        const auto r = Credencial::Verifica(t, 0);
        EXPECT_FALSE(r.diseno);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.campo, c.caja);
    }
    // Letters in the first box are refused before the later (also wrong) boxes are read.
    EXPECT_EQ(Credencial::Verifica({"x", "y", "z", "", "", "", "", ""}, 0).campo, 0);
    QStringList igual = buenas;
    // The limit itself is allowed: a card 3.5 wide fits an extreme of 3.5.
    igual[5] = "3.5";
    EXPECT_TRUE(Credencial::Verifica(igual, 1).diseno);
    Credencial::Diseno d;
    d.NumHorz = 2;
    d.NumVert = 5;
    // The upper limit is across times down, 2 x 5 = 10, and 10 itself passes. With no cells across
    // the product is 0, so even position 1 is refused.
    EXPECT_EQ(Credencial::RevisaPosicion("x", d).error, "La Posición debe ser numérica.");
    EXPECT_EQ(Credencial::RevisaPosicion("0", d).error, "La Posición debe ser mayor que cero.");
    EXPECT_EQ(Credencial::RevisaPosicion("11", d).error, "La Posición no puede ser mayor que 10");
    EXPECT_EQ(Credencial::RevisaPosicion("10", d).posicion, 10);
    d.NumHorz = 0;
    EXPECT_EQ(Credencial::RevisaPosicion("1", d).error, "La Posición no puede ser mayor que 0");
}

class DisenoCredencial : public cattest::CatalogoTest
{
};

TEST_F(DisenoCredencial, ElDisenoSeGrabaYSeAvisa)
{
    TfrmCredencial v;
    EXPECT_EQ(v.edMargSup->text(), "0.625");
    EXPECT_EQ(v.edMargLat->text(), "0.8125");
    v.edMargSup->setText("abc");
    v.edNumHorz->setText("x");
    // Both boxes are wrong, but just the first is reported, and no change notice goes out.
    v.btAceptarClick();
    EXPECT_EQ(dialogos.mensajes().value(0), "El Margen Superior debe ser numérico.");
    EXPECT_TRUE(avisos.isEmpty());
    v.edMargSup->setText("0.5");
    v.edNumHorz->setText("2");
    v.edNumVert->setText("5");
    v.chIncAut->setChecked(true);
    v.grab().save(QDir::temp().filePath("credencial.png"));
    dm->Pref.PosCredencial = 4;
    v.btAceptarClick();
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_EQ(dm->Pref.NumHorz, 2);
    EXPECT_EQ(dm->Pref.IncAut, 1);
    EXPECT_EQ(dm->Pref.PosCredencial, 4) << "automatic increment keeps the next position";
    EXPECT_EQ(avisos, QStringList{"Cambio en Prefer"});
    // Read back from the file, because dm->Pref alone would not show that the layout was written
    // to disk.
    QFile zel(pravedb());
    ASSERT_TRUE(zel.open(QIODevice::ReadOnly));
    const QString texto = QString::fromLatin1(zel.readAll());
    EXPECT_TRUE(texto.contains("NumVert=5")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("MargSup=0.5"));
    EXPECT_TRUE(texto.contains("IncAut=1"));
    // Off again: the next position returns to 1.
    TfrmCredencial otra;
    otra.chIncAut->setChecked(false);
    otra.btAceptarClick();
    EXPECT_EQ(dm->Pref.PosCredencial, 1);
}

TEST_F(CredencialTest, LaCeldaDiezOfreceLaUnoYSinColumnasNoSePregunta)
{
    m_dm.Pref.NumHorz = 2;
    m_dm.Pref.NumVert = 5;
    m_dm.Pref.IncAut = 1;
    cliente("10000001", "D'ANGELO", "O'HARA", "");
    // The template has to be in the folder set as RutaBaseDatos, here the temporary one, before
    // the button is pressed.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/CltId5x8.Rpt"),
                            m_carpeta.filePath("CltId5x8.Rpt")));
    auto v = abre("10000001");
    v->FArchivoPdf = m_carpeta.filePath("cred.pdf");
    QString ofrecida;
    // The dialog holds up the click until it is closed, so what to do with it has to be arranged
    // beforehand.
    alMostrarse([&](QWidget *w) {
        auto *pos = static_cast<TfrmIdPos *>(w);
        ofrecida = pos->edPosicion->text();
        pos->grab().save(QDir::temp().filePath("idpos.png"));
        pos->edPosicion->setText("10");
        pos->btImprimirClick();
    });
    v->btImprCred->click();
    EXPECT_EQ(ofrecida, "1");
    EXPECT_EQ(m_dm.Pref.PosCredencial, 1) << "cell 10 of 2 x 5 offers 1 next";
    const QString cred = CatalogoTest::textoPdf(v->FArchivoPdf);
    EXPECT_TRUE(cred.contains("D'ANGELO O'HARA")) << cred.toStdString();
    EXPECT_TRUE(cred.contains("CAMBIOS DEL NORTE"));
    // Cell 10 of two across is the second column of the fifth row: the card starts at MargLat +
    // ExtrHorz and MargSup + 4 x ExtrVert inches (the label "No. Interno:" 31 and 9 mm inside it).
    QProcess caja;
    // pdftotext has to be installed; with -bbox it gives the box of each word in points, 72 to the
    // inch, measured from the top left corner.
    caja.start("pdftotext", {"-bbox", v->FArchivoPdf, "-"});
    caja.waitForFinished();
    const QString html = QString::fromUtf8(caja.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>No\.</word>\s*<word[^>]*>Interno:)re").match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    // Works out at 310.5 + 87.9 = 398.4 points across and 621 + 25.5 = 646.5 down, with a
    // tolerance of 3 and 4 points.
    EXPECT_NEAR(m.captured(1).toDouble(), (0.8125 + 3.5) * 72 + 31 / 25.4 * 72, 3);
    EXPECT_NEAR(m.captured(2).toDouble(), (0.625 + 4 * 2) * 72 + 9 / 25.4 * 72, 4);
    // Cancelling the dialog prints nothing.
    QFile::remove(v->FArchivoPdf);
    // The file of the first print was removed just above, so finding one now would mean that
    // cancelling still printed.
    pulsaAlMostrarse("btCancelar");
    v->btImprCred->click();
    EXPECT_FALSE(QFile::exists(v->FArchivoPdf));
    // A sheet with no cells across prints without the dialog, at the margins.
    m_dm.Pref.NumHorz = 0;
    m_dm.Pref.NumVert = 1;
    v->btImprCred->click();
    EXPECT_TRUE(QFile::exists(v->FArchivoPdf));
    // The record card through its own routine.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/FichaClte.Rpt"),
                            m_carpeta.filePath("FichaClte.Rpt")));
    v->FArchivoPdf = m_carpeta.filePath("cedula.pdf");
    v->btImprCedula->click();
    EXPECT_TRUE(CatalogoTest::textoPdf(v->FArchivoPdf).contains("D'ANGELO"));
}

TEST_F(CredencialTest, LaFotoVaALaPosicionUnoYSoloCuandoSeEscribio)
{
    cliente("10000000", "PUBLICO", "EN", "GENERAL");
    cliente("10000001", "JUAN");
    // An old date in the rows makes it visible whether taking a photo touched the customer: it has
    // to stay after a failed shot and move to today after a good one.
    m_db.exec("UPDATE tCliente SET FecUltAct = ?", {QDate(2020, 1, 1)});
    // Positions 2 and 3 are taken and 1 is free, so a photo placed after the last picture would
    // land on 4 and be noticed.
    m_db.exec("INSERT INTO tImagenes (NumEmp, ClaveCliente, Posicion, Imagen) VALUES (1, '10000001', 2, "
              "'\\doc2.bmp'), (1, '10000001', 3, '\\doc3.bmp')");
    auto v = abre("10000001");
    EXPECT_TRUE(v->lbFoto->pixmap().isNull()) << "the first picture's file is missing";
    m_camara.falla = true;
    pulsaAlMostrarse("btTomar");
    v->btTomarFoto->click();
    EXPECT_EQ(imagenes().size(), 2) << "a camera that wrote nothing adds no row";
    EXPECT_EQ(valor("SELECT FecUltAct FROM tCliente WHERE ClaveCliente = '10000001'").toDate(), QDate(2020, 1, 1));
    m_camara.falla = false;
    pulsaAlMostrarse("btTomar");
    v->btTomarFoto->click();
    // The file name is the customer's key followed by the position: 10000001 and 1 give 100000011.
    EXPECT_EQ(imagenes().value(0), (QVariantList{1, "\\100000011.bmp"}));
    EXPECT_EQ(imagenes().size(), 3);
    EXPECT_EQ(valor("SELECT FecUltAct FROM tCliente WHERE ClaveCliente = '10000001'").toDate(), QDate::currentDate());
    EXPECT_FALSE(v->lbFoto->pixmap().isNull());
    // The scanner replaces the photo row's file name.
    m_db.exec("UPDATE tImagenes SET Imagen = '\\vieja.bmp' WHERE Posicion = 1");
    v->btEscaner->click();
    // The count is still three, so the existing row was changed and not joined by another.
    EXPECT_EQ(imagenes().value(0), (QVariantList{1, "\\100000011.bmp"}));
    EXPECT_EQ(imagenes().size(), 3);

    // The guards of the five buttons for the general public.
    auto g = abre("10000000");
    for (const auto &[boton, texto] :
         {std::pair{g->btTomarFoto, "No es posible cambiar la Foto\ral Usuario: PUBLICO EN GENERAL"},
          std::pair{g->btEscaner, "No es posible digitalizar una Imagen\rdel Usuario: PUBLICO EN GENERAL"},
          std::pair{g->btImagenes, "No es posible agregar o quitar Imagenes\ral Usuario: PUBLICO EN GENERAL"},
          std::pair{g->btImprCred, "No es posible imprimir la Credencial\rdel Usuario: PUBLICO EN GENERAL"},
          std::pair{g->btImprCedula, "No es posible imprimir la Cédula\rdel Usuario: PUBLICO EN GENERAL"}}) {
        boton->click();
        EXPECT_EQ(ultimo(), texto);
    }
    // Unsaved changes: the photo buttons refuse.
    v->edTel->setFocus();
    // Keys are sent as if typed because setText does not emit textEdited, the signal of a change
    // made by the user.
    QTest::keyClicks(v->edTel, "1");
    for (const auto &[boton, texto] :
         {std::pair{v->btTomarFoto, "Debe grabar los datos antes de tomar un Foto."},
          std::pair{v->btEscaner, "Debe grabar los datos antes de digitalizar Imagenes."},
          std::pair{v->btImagenes, "Debe grabar los datos antes de abrir\rla ventana de Imagenes."}}) {
        boton->click();
        EXPECT_EQ(ultimo(), texto);
    }
}
