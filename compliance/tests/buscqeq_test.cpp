// The direct search in the PEP web service, on a started data module with the stand-in of
// libSelvaro.so in the program folder.

#include "compliance/screening/buscqeq.h"
#include "shell/tests/catalogo_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

class BuscQeQTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // A skip or a fatal failure in the base SetUp only leaves that function, so without this
        // return the lines below would use a module that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_TEST_SELVARO), programa() + "libSelvaro.so"));
        qputenv("SELVARO_PRUEBA_BITACORA", carpeta.archivo("selvaro.log").toLocal8Bit());
        dm->Pref.UsrQeQ = "CASA";
        dm->Pref.PassQeQ = "secreto";
    }
    // One entry per line of the log, in order; a log that can't be opened gives an empty list, the
    // same as no calls.
    QStringList llamadas() const
    {
        QFile f(carpeta.archivo("selvaro.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    void busca(TfrmBuscQeQ &w, const QString &nombre)
    {
        w.edNombre->setText(nombre);
        w.btBuscarClick();
    }
};

TEST_F(BuscQeQTest, EmpresaLimpiaLoEscritoYCambiaLosCampos)
{
    TfrmBuscQeQ w;
    w.show();
    QTest::keyClicks(w.edNombre, "Juan");
    QTest::keyClicks(w.edPaterno, "Perez");
    w.chkEsEmpresa->click();
    EXPECT_TRUE(w.edNombre->text().isEmpty());
    EXPECT_TRUE(w.edPaterno->text().isEmpty());
    EXPECT_EQ(w.lbNombre->text(), "Razón Social");
    // isVisible() is true only while the window itself is shown, hence the show() above.
    EXPECT_TRUE(w.edRFC->isVisible());
    EXPECT_FALSE(w.edPaterno->isVisible());
    EXPECT_EQ(w.grdResultados->model()->headerData(3, Qt::Horizontal).toString(), "Nombre o Razón Social");
    QTest::keyClicks(w.edRFC, "ABC");
    w.chkEsEmpresa->click();
    EXPECT_TRUE(w.edRFC->text().isEmpty());
    EXPECT_EQ(w.lbNombre->text(), "Nombre");
    EXPECT_FALSE(w.edRFC->isVisible());
    EXPECT_EQ(w.grdResultados->model()->headerData(0, Qt::Horizontal).toString(), "Peso");
}

TEST_F(BuscQeQTest, LaBusquedaMuestraSoloLasCoincidenciasCompletasYSeBorranAlCerrar)
{
    TfrmBuscQeQ w;
    w.show();
    busca(w, "TRES");
    // Messages are counted through the whole test: 0 is this search, 1 is DEBIL, and FALLA adds
    // two, the error at 2 and the empty result at 3.
    EXPECT_EQ(dialogos.mensajes().value(0), "Encontré 2 coincidencias");
    EXPECT_EQ(w.lbCoincidencias->text(), "Coincidencias: 2");
    EXPECT_EQ(w.grdResultados->model()->rowCount(), 2);
    EXPECT_EQ(w.grdResultados->model()->index(1, 8).data().toString(), "JUEZ");
    if (qEnvironmentVariableIsSet("TAVRIN_CAPTURAS"))
        w.grab().save(qEnvironmentVariable("TAVRIN_CAPTURAS") + "/buscqeq.png");
    busca(w, "DEBIL");
    EXPECT_EQ(dialogos.mensajes().value(1), "No encontré coincidencias");
    EXPECT_EQ(w.lbCoincidencias->text(), "Coincidencias: 0");
    busca(w, "FALLA");
    EXPECT_TRUE(dialogos.mensajes().value(2).contains("Error: Error del servicio"));
    EXPECT_EQ(dialogos.mensajes().value(3), "No encontré coincidencias");
    // The failed search found nothing, so this one gives close() two rows to delete.
    busca(w, "TRES");
    EXPECT_EQ(cuenta("tTempQeQ", "ClaveEmp = 'ADMIN'"), 2);
    w.close();
    EXPECT_EQ(cuenta("tTempQeQ"), 0);
}

TEST_F(BuscQeQTest, ElServicioDePruebaUsaLaCuentaDePruebaDeLaInstalacion)
{
    dm->Pref.SvrQeQ = 0;
    // With the ordinary user and password emptied, the PRUEBA in the log can only come from the
    // protected keys stored below.
    dm->Pref.UsrQeQ.clear();
    dm->Pref.PassQeQ.clear();
    dm->GrabaClaveProtegida("UsrQeQPrueba", "PRUEBA");
    dm->GrabaClaveProtegida("PassQeQPrueba", "clave de prueba");
    TfrmBuscQeQ w;
    w.show();
    busca(w, "TRES");
    EXPECT_EQ(llamadas().mid(0, 5), (QStringList{"F00 pruebas", "F02", "F1 PRUEBA", "F1 con contrasena", "F2"}));
    EXPECT_EQ(dialogos.mensajes().value(0), "Encontré 2 coincidencias");
}

} // namespace
