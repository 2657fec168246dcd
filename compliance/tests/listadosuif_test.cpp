// The printed lists of the three regulator windows, rendered to PDF and read back.
#include "common/testing/scripteddialogs.h"
#include "compliance/reports/listadosuif.h"
#include "compliance/reports/opsinu.h"
#include "cumplimiento_fixture.h"
#include "listasdm_fixture.h"

#include <QFile>

namespace {

// Renders each list to PDF and reads the text back, so query, layout and period are tested
// together. The base fixture supplies the data module and the folder; this one adds the layouts,
// one customer and one employee whose accented names must survive the printing.
class ListadosUIFTest : public cumtest::CumplimientoTest
{
protected:
    void SetUp() override
    {
        CumplimientoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *nombre : {"OpsInusu.Rpt", "Relevan.Rpt", "OpsPreoc.Rpt"}) {
            const QString destino = dm->RutaBaseDatos + u'/' + QString::fromLatin1(nombre);
            // An older layout is removed because QFile::copy refuses to replace an existing file.
            QFile::remove(destino);
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/") + QString::fromLatin1(nombre), destino));
        }
        dm->NombreEmpresaActiva = QStringLiteral("Casa Centro");
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ClaveNacion, ClaveSector, "
                "ClaveRiesgo) VALUES (1, '00000001', 'Ana', 'Peña', '100', '1000', '100')");
        ejecuta("INSERT INTO tEmps (ClaveEmp, Nombre, ApellidoPaterno) VALUES ('LGOMEZ', 'Luis', 'Gómez')");
    }
    void fila(int no, const char *tipoRelev, const char *fecha, const char *cliente, const char *emp)
    {
        ejecuta("INSERT INTO tRelevan (NoRelevan, NumEmp, Tipo, Folio, Fecha, FechaDetec, NumeroDivisa, Cantidad, "
                "ClaveEmp, ClaveCliente, Observaciones, Motivo, TipoRelev, SubTipoRelev) VALUES (?, 1, 'C', ?, ?, ?, "
                "1, 1234.5, ?, ?, 'Compra fraccionada', 'MOTIVO DEL OFICIAL', ?, 1)",
                {no, 700 + no, QString::fromLatin1(fecha), QString::fromLatin1(fecha), QString::fromLatin1(emp),
                 QString::fromLatin1(cliente), QString::fromLatin1(tipoRelev)});
    }
};

TEST_F(ListadosUIFTest, LasTresRelacionesImpresas)
{
    // Each row belongs to a different list. The third has no customer, as it concerns the employee
    // LGOMEZ, whose name must come from tEmps.
    fila(1, "I", "2024-04-02", "00000001", "ANA");
    fila(2, "R", "2024-05-10", "00000001", "ANA");
    fila(3, "P", "2024-04-20", "", "LGOMEZ");
    ScriptedDialogs d;
    ScopedDialogService s(d);

    // The unusual alerts through the window's button.
    TfrmOpsInu ventana;
    // Fixing today at 15 April 2024 makes the window choose the whole month, 01/04 to 30/04,
    // whatever day the test runs.
    ventana.PonHoy(QDate(2024, 4, 15));
    ventana.archivoPdf = carpeta.archivo(QStringLiteral("inusuales.pdf"));
    ventana.show();
    ventana.btImprimirClick();
    QString texto = lstest::textoPdf(ventana.archivoPdf);
    EXPECT_TRUE(texto.contains("RELACION DE ALERTAS DE POSIBLES OPERACIONES INUSUALES DEL 01/04/2024 AL 30/04/2024"))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains("Ana Peña"));
    EXPECT_TRUE(texto.contains("1,234.50"));
    EXPECT_TRUE(texto.contains("MOTIVO DEL OFICIAL"));
    // None reported in April: asked, then printed blank with its text.
    d.esperaConfirma(true, QStringLiteral("¿Desea presentarla en blanco?"));
    // The alert of April was inserted without being marked as reported, so this list is empty and
    // the question appears. The answer must be queued before the click, and the PDF is written
    // over the previous one.
    ventana.btImprInuRepClick();
    texto = lstest::textoPdf(ventana.archivoPdf);
    EXPECT_TRUE(texto.contains("NO SE CONSIDERARON OPERACIONES INUSUALES REPORTADAS EN EL PERIODO"))
        << texto.toStdString();
    d.verifica();

    const QString pdf = carpeta.archivo(QStringLiteral("relevantes.pdf"));
    // The periods count from 0: number 1 of three months runs from April to June, and number 3 of
    // one month, used below, is April. The row of 10 May is therefore inside the quarter.
    ASSERT_TRUE(ListadosUIF::Muestra(*dm, ListadosUIF::Listado::Relevantes, ArchivosUIF::PeriodoDe(1, 3, 2024), pdf));
    texto = lstest::textoPdf(pdf);
    EXPECT_TRUE(texto.contains("RELACION DE OPERACIONES RELEVANTES DEL 01/04/2024 AL 30/06/2024"))
        << texto.toStdString();
    // The row stores only the letter C as its type; the list has to print it as COMPRA.
    EXPECT_TRUE(texto.contains("COMPRA"));

    ASSERT_TRUE(ListadosUIF::Muestra(*dm, ListadosUIF::Listado::Preocupantes, ArchivosUIF::PeriodoDe(3, 1, 2024), pdf));
    texto = lstest::textoPdf(pdf);
    EXPECT_TRUE(texto.contains("RELACION DE OPERACIONES INTERNAS PREOCUPANTES DEL 01/04/2024 AL 30/04/2024"))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains("Luis Gómez"));
    EXPECT_TRUE(texto.contains("Compra fraccionada"));
    // With the variable set, a copy of the window's last PDF is kept for viewing, which by now is
    // the blank list.
    if (qEnvironmentVariableIsSet("TAVRIN_CAPTURAS"))
        QFile::copy(ventana.archivoPdf, qEnvironmentVariable("TAVRIN_CAPTURAS") + "/opsinu.pdf");
}

} // namespace
