// The tax authority's list: the file's taxpayers added, updated and deleted softly by their
// status, found by RFC; the customers of a definitive case added that day alerted; the summary,
// the date, the evidence and its reprint; the refused files and the refusal to a person of
// level Solo Consulta; on a started data module of either backend.

#include "common/inifile.h"
#include "compliance/importsat.h"
#include "compliance/lists/descargalistas.h"
#include "compliance/lists/evidencialistas.h"
#include "compliance/lists/importasat.h"
#include "listasdm_fixture.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using lstest::ImpresionGrabada;

// The fixture drives the import two ways. lee() hands a written file straight to the reader and
// returns its counts, while the window tests queue the answers in dialogos and then click.
// filas(), alertas() and fecha() read back what reached the taxpayers' table, the alerts and the
// settings file, so a test compares stored results and not the window's state alone.
class ImportSATTest : public lstest::ArchivosListaTest
{
protected:
    void SetUp() override
    {
        ArchivosListaTest::SetUp();
        // The base set-up can skip the test or fail fatally, and neither stops this function by
        // itself. Without this return the lines below would use a data module that may not have
        // been started.
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->Pref.UseSATdb = 1;
        // The recorder takes the place of the printing service, so a print request ends up in
        // impresion.trabajos, where the tests count and inspect it.
        EvidenciaListas::instala(&impresion);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it is taken out before the
        // fixture is destroyed; otherwise the next print request would go through a dangling
        // pointer.
        EvidenciaListas::instala(nullptr);
        ListasDataMainTest::TearDown();
    }

    // A line of the file: number, RFC, name, status, notice and 13 fields not used.
    static QString linea(int numero, const QString &rfc, const QString &nombre, const QString &estatus)
    {
        // Five fields and 13 fillers make the 18 that archivo() heads by default. The name goes in
        // quotes, so a comma in it, as in "Comercial Uno, S.A. de C.V.", does not open a new
        // field.
        return QStringLiteral("%1,%2,\"%3\",%4,500-05-2024 del 01/02/2024").arg(numero).arg(rfc, nombre, estatus) +
               QStringLiteral(",x").repeated(13);
    }
    // The heading is C0, C1 and so on up to campos fields, and the number of fields is what the
    // tests vary: 18 are accepted, 17 make the import refuse the file.
    QString archivo(const QStringList &lineas, int campos = 18)
    {
        QStringList encabezado;
        for (int i = 0; i < campos; ++i)
            encabezado << QStringLiteral("C%1").arg(i);
        return escribe(QStringLiteral("sat"), encabezado.join(u',').toLatin1(), lineas);
    }
    ResumenListas::Conteo lee(const QStringList &lineas) { return leido(ImportaSAT::LeeArchivo(*dm, archivo(lineas))); }
    // Enters a company-type customer with the whole name in Nombre. The company can be changed
    // because alerts are expected only for customers of the active one.
    void cliente(const QString &clave, const QString &nombre, int empresa = 1)
    {
        dm->dbMain().exec(QStringLiteral("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, PersonaMoral, "
                                         "ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (?, ?, ?, 1, 'MEX', '1', '1')"),
                          {empresa, clave, nombre});
    }
    QStringList filas() const
    {
        // Softly deleted rows are listed too, with 1 as the last value. The order by key puts
        // older rows first, so a taxpayer listed again appears after its deleted row.
        QStringList r;
        dm->dbListaSAT().forEach(QStringLiteral("SELECT RFC, Contribuyente, Estatus, Eliminado FROM tContribuyentes "
                                                "ORDER BY ClavePersona"),
                                 {}, [&](const QSqlQuery &q) {
                                     r << QStringLiteral("%1|%2|%3|%4")
                                              .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                   q.value(3).toString());
                                 });
        return r;
    }
    // Counts the whole table, so the figure accumulates over the imports of one test and each
    // expectation includes the earlier alerts.
    int alertas() const { return dm->dbMain().scalar(QStringLiteral("SELECT COUNT(*) FROM tRelevan")).toInt(); }
    QString fecha() const
    {
        // The settings file is opened anew at each call, so the value is the one on disk. A
        // missing key gives an empty text.
        return TIniFile(pravedb()).ReadString(QStringLiteral("Control"), QStringLiteral("FecActSAT"), {});
    }
    QString ultimo() const { return dialogos.textos().isEmpty() ? QString() : dialogos.textos().last(); }

    ImpresionGrabada impresion;
};

TEST_F(ImportSATTest, StatusesAddUpdateAndDeleteSoftlyByRFC)
{
    const QString rfc = QStringLiteral("CUN010101AAA");
    // Of these five lines only the first is taken. The others carry an RFC made of twelve X, the
    // number 0, no number at all, and a status that neither lists nor clears a taxpayer.
    ResumenListas::Conteo c =
        lee({linea(1, rfc, QStringLiteral("Comercial Uno, S.A. de C.V."), QStringLiteral("Presunto")),
             linea(2, QStringLiteral("XXXXXXXXXXXX"), QStringLiteral("SIN RFC"), QStringLiteral("DEFINITIVO")),
             linea(0, QStringLiteral("CER000000AAA"), QStringLiteral("CERO"), QStringLiteral("DEFINITIVO")),
             QStringLiteral("total,,,,") + QStringLiteral(",x").repeated(13),
             linea(3, QStringLiteral("OTR010101AAA"), QStringLiteral("OTRO"), QStringLiteral("EN PROCESO"))});
    EXPECT_EQ(c.agregados, 1);
    // The stored name is normalised: upper case, without comma or periods, so "S.A. de C.V."
    // becomes "SA DE CV". The status is put in upper case as well.
    EXPECT_EQ(filas(), QStringList{"CUN010101AAA|COMERCIAL UNO SA DE CV|PRESUNTO|0"});

    // Presumed then definitive, another form of the name: updated; the same line again: nothing.
    c = lee({linea(1, rfc, QStringLiteral("COMERCIAL UNO SA"), QStringLiteral("DEFINITIVO"))});
    EXPECT_EQ(c.actualizados, 1);
    EXPECT_EQ(c.agregados, 0);
    c = lee({linea(1, rfc, QStringLiteral("COMERCIAL UNO SA"), QStringLiteral("DEFINITIVO"))});
    EXPECT_EQ(c.actualizados + c.agregados + c.borrados, 0);

    // Cleared: deleted softly, journalled, no longer screened; listed again: a new row.
    QString motivo;
    // The name must be found before it is cleared; without this check the 0 expected after the
    // clearing would prove nothing.
    EXPECT_EQ(cribado.BuscaEnListaSAT(*dm, QStringLiteral("COMERCIAL UNO SA"), {}, {}, {}, motivo), 12);
    c = lee({linea(1, rfc, QStringLiteral("COMERCIAL UNO SA"), QStringLiteral("Desvirtuado"))});
    EXPECT_EQ(c.borrados, 1);
    EXPECT_EQ(cribado.BuscaEnListaSAT(*dm, QStringLiteral("COMERCIAL UNO SA"), {}, {}, {}, motivo), 0);
    // The journal is looked up by today's date, and the deletion must have left the table's name
    // in it.
    QFile bitacora(dm->ArchivoBitacora(QDate::currentDate()));
    ASSERT_TRUE(bitacora.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bitacora.readAll().contains("tContribuyentes"));
    c = lee({linea(1, rfc, QStringLiteral("COMERCIAL UNO SA"), QStringLiteral("PRESUNTOS"))});
    EXPECT_EQ(c.agregados, 1);
    // The deleted row is not revived. It keeps its flag and the status that cleared it, and the
    // new listing gets a row of its own, here with the plural PRESUNTOS, which counts as a listing
    // too.
    EXPECT_EQ(filas(), (QStringList{"CUN010101AAA|COMERCIAL UNO SA|DESVIRTUADO|1",
                                    "CUN010101AAA|COMERCIAL UNO SA|PRESUNTOS|0"}));

    // Two taxpayers of one name and two RFCs are two cases; a line without RFC goes by the name.
    c = lee({linea(1, QStringLiteral("AAA010101AAA"), QStringLiteral("JUAN PEREZ"), QStringLiteral("PRESUNTO")),
             linea(2, QStringLiteral("BBB010101BBB"), QStringLiteral("JUAN PEREZ"), QStringLiteral("DEFINITIVO")),
             linea(3, QString(), QStringLiteral("JUAN PEREZ"), QStringLiteral("SENTENCIA FAVORABLE"))});
    EXPECT_EQ(c.agregados, 2);
    EXPECT_EQ(c.borrados, 1);
    // mid(2) skips the two rows of the first taxpayer. The line without RFC matched both JUAN
    // PEREZ by name and cleared just the one with the lower key, AAA010101AAA; the other stays
    // listed.
    EXPECT_EQ(filas().mid(2),
              (QStringList{"AAA010101AAA|JUAN PEREZ|SENTENCIA FAVORABLE|1", "BBB010101BBB|JUAN PEREZ|DEFINITIVO|0"}));
}

// The file is read as a whole, yet each line sees the list as the lines before it left it: a
// taxpayer added and changed by one file, cleared by name and listed again; a row changed by its
// name and then named by its RFC.
TEST_F(ImportSATTest, EachLineSeesTheChangesOfTheLinesBeforeIt)
{
    // BETO is stored by an earlier import, so the second file changes a row already in the table,
    // while ANA exists only through the lines of that same file.
    lee({linea(1, QStringLiteral("BBB010101BBB"), QStringLiteral("BETO"), QStringLiteral("PRESUNTO"))});
    const ResumenListas::Conteo c =
        lee({linea(1, QStringLiteral("AAA010101AAA"), QStringLiteral("ANA"), QStringLiteral("PRESUNTO")),
             linea(2, QStringLiteral("AAA010101AAA"), QStringLiteral("ANA"), QStringLiteral("DEFINITIVO")),
             linea(3, QString(), QStringLiteral("ANA"), QStringLiteral("DESVIRTUADO")),
             linea(4, QStringLiteral("AAA010101AAA"), QStringLiteral("ANA"), QStringLiteral("PRESUNTO")),
             linea(5, QString(), QStringLiteral("BETO"), QStringLiteral("DEFINITIVO")),
             linea(6, QStringLiteral("BBB010101BBB"), QStringLiteral("BETO"), QStringLiteral("DEFINITIVO")),
             linea(7, QStringLiteral("BBB010101BBB"), QStringLiteral("BETO S"), QStringLiteral("DEFINITIVO"))});
    EXPECT_EQ(c.agregados, 2);
    EXPECT_EQ(c.actualizados, 3); // lines 2, 5 and 7; line 6 finds what line 5 wrote
    EXPECT_EQ(c.borrados, 1);
    EXPECT_EQ(filas(), (QStringList{"BBB010101BBB|BETO S|DEFINITIVO|0", "AAA010101AAA|ANA|DESVIRTUADO|1",
                                    "AAA010101AAA|ANA|PRESUNTO|0"}));
}

TEST_F(ImportSATTest, WindowAlertsCustomersOfANewDefinitiveCaseAndPrintsTheEvidence)
{
    // The first two customers match the case once their names are normalised. The third has the
    // same name but belongs to company 2, so two alerts are expected and not three.
    cliente(QStringLiteral("10000001"), QStringLiteral("COMERCIAL DOS SA"));
    cliente(QStringLiteral("10000002"), QStringLiteral("Comercial Dos, S.A."));
    cliente(QStringLiteral("10000003"), QStringLiteral("COMERCIAL DOS SA"), 2);
    TfrmImportSAT w;
    w.show();
    // The answers are queued before the click, in the order the window asks: first the file, then
    // the question about printing. The click runs the whole import before it returns.
    dialogos.esperaArchivo(archivo({linea(1, QStringLiteral("CDO010101AAA"), QStringLiteral("COMERCIAL DOS SA"),
                                          QStringLiteral("DEFINITIVO"))}),
                           QStringLiteral("Archivo a Importar"));
    dialogos.esperaConfirma(true, ResumenListas::kPreguntaImprimir);
    w.btImportarClick();
    EXPECT_EQ(alertas(), 2) << "each customer of the active company named like the case";
    // A true result tells the caller to open the review of unusual operations after the window
    // closes.
    EXPECT_TRUE(w.resultado());
    EXPECT_EQ(ultimo(), QStringLiteral("Notificación\r\rEl Proceso terminó correctamente.\r\r1 registro fué agregado."
                                       "\r\rIMPORTANTE: Se encontraron Usuarios en las Listas.\r\rAl cerrar este "
                                       "proceso se mostrará la ventana de Operaciones Inusuales para realizar los "
                                       "Dictámenes correspondientes y/o reportarlos como Operación Inusual, según sea "
                                       "el caso.\r\r¿Desea imprimir el Resultado de la Actualización?"))
        << qPrintable(ultimo());
    EXPECT_EQ(fecha(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    ASSERT_EQ(impresion.trabajos.size(), 1);
    // The job is copied, as the list it comes from grows when the reprint is asked for further
    // down.
    const EvidenciaListas::Trabajo t = impresion.trabajos[0];
    EXPECT_EQ(t.plantilla, QStringLiteral("ListaSAT.rpt"));
    EXPECT_EQ(t.componente, QStringLiteral("rptListaSat"));
    EXPECT_EQ(t.formulas.size(), 4);
    EXPECT_EQ(t.seleccion, QStringLiteral("{tContribuyentes.FecUltAct} = Date( CurrentDateTime  ) AND "
                                          "{tContribuyentes.Eliminado} = FALSE"));

    // The job as the report engine prints it, the program's layout in the list's folder.
    const QString carpeta = DescargaListas::CarpetaLista(*dm, QStringLiteral("DataBaseListaSAT"));
    // An empty folder must stop the test here, since QDir takes an empty path as the current
    // directory and the layout would be removed and copied there.
    ASSERT_FALSE(carpeta.isEmpty());
    QDir().mkpath(carpeta);
    // QFile::copy does not overwrite, so a layout already in the folder is removed before the
    // program's own is put in its place.
    QFile::remove(QDir(carpeta).filePath(t.plantilla));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/ListaSAT.rpt"), QDir(carpeta).filePath(t.plantilla)));
    dm->Pref.PausaShowRpt = 0;
    EvidenciaListas::ImpresionReportes reportes;
    reportes.archivoPdf = temporal.filePath(QStringLiteral("sat.pdf"));
    ASSERT_TRUE(reportes.imprime(*dm, t)) << qPrintable(ultimo());
    QProcess pdf;
    // With "-" as output pdftotext writes to its standard output, which is read below. If the tool
    // cannot be started, waitForFinished returns false and the test fails there.
    pdf.start(QStringLiteral("pdftotext"), {reportes.archivoPdf, QStringLiteral("-")});
    ASSERT_TRUE(pdf.waitForFinished(30000));
    // Runs of blanks and line breaks become single blanks, so a name that the layout breaks over
    // two lines is still found.
    const QString texto = QString::fromUtf8(pdf.readAllStandardOutput()).simplified();
    EXPECT_TRUE(texto.contains(QStringLiteral("COMERCIAL DOS SA"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("CDO010101AAA"))) << qPrintable(texto);

    // A status changed to definitive adds nothing: no comparison, no alert; the reprint prints.
    dialogos.esperaArchivo(archivo(
        {linea(1, QStringLiteral("CTR010101AAA"), QStringLiteral("COMERCIAL TRES SA"), QStringLiteral("PRESUNTO"))}));
    dialogos.esperaConfirma(false);
    w.btImportarClick();
    // The customer is entered after the second import and before the status turns definitive. The
    // third import updates one row and adds none, so it compares nothing and the count stays at 2
    // + 2 = 4.
    cliente(QStringLiteral("10000004"), QStringLiteral("COMERCIAL TRES SA"));
    dialogos.esperaArchivo(archivo(
        {linea(1, QStringLiteral("CTR010101AAA"), QStringLiteral("COMERCIAL TRES SA"), QStringLiteral("DEFINITIVO"))}));
    dialogos.esperaConfirma(false, QStringLiteral("Se actualizó 1 registro."));
    w.btImportarClick();
    EXPECT_EQ(alertas(), 4) << "the second file added a taxpayer: every definitive case of the day alerts again";
    w.btReimprimeClick();
    // One job comes from the first import and one from the reprint; the two imports in between
    // were answered with no.
    EXPECT_EQ(impresion.trabajos.size(), 2);

    // A person of another level reads the compliance officer's lines and opens no review.
    TfrmImportSAT otra;
    // No customer bears the name COMERCIAL CUATRO SA. The alerts behind this notice come from the
    // earlier definitive cases of the day, compared again because this file adds a taxpayer.
    dm->NivelEmpActual = 1;
    otra.show();
    dialogos.esperaArchivo(archivo({linea(1, QStringLiteral("CCU010101AAA"), QStringLiteral("COMERCIAL CUATRO SA"),
                                          QStringLiteral("DEFINITIVO"))}));
    dialogos.esperaConfirma(false, QStringLiteral("El Oficial de Cumplimiento deberá realizar los Dictámenes"));
    otra.btImportarClick();
    EXPECT_FALSE(otra.resultado());
}

TEST_F(ImportSATTest, RefusedFilesCloseTheWindowAndSoloConsultaIsRefused)
{
    TfrmImportSAT w;
    w.show();
    // A heading alone: nothing changed, the date written, the notice with one button.
    dialogos.esperaArchivo(archivo({}));
    w.btImportarClick();
    EXPECT_EQ(ultimo(),
              QStringLiteral("Notificación\r\rEl Proceso terminó correctamente.\r\rNo se agregó ningún registro."));
    EXPECT_TRUE(w.isVisible());
    // No row changed today: the reprint says so.
    w.btReimprimeClick();
    EXPECT_EQ(ultimo(), QStringLiteral("No se han actualizados las listas el dia de hoy"));
    EXPECT_TRUE(impresion.trabajos.isEmpty());

    // The import of the heading alone has written today's date, so a marker replaces it. If the
    // marker is still there after the refusal, the refused file wrote no date.
    TIniFile(pravedb()).WriteString(QStringLiteral("Control"), QStringLiteral("FecActSAT"), QStringLiteral("x"));
    dialogos.esperaArchivo(
        archivo({linea(1, QStringLiteral("CUN010101AAA"), QStringLiteral("UNO"), QStringLiteral("DEFINITIVO"))}, 17));
    w.btImportarClick();
    // Pending events are run first, so that a close queued by the refusal has taken effect when
    // the visibility is checked.
    QApplication::processEvents();
    EXPECT_TRUE(ultimo().startsWith(QStringLiteral("El archivo no contiene los campos requeridos.")));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(fecha(), QStringLiteral("x"));
    // The line itself was acceptable; a heading one field short is enough to keep it out of the
    // table.
    EXPECT_TRUE(filas().isEmpty());

    TfrmImportSAT consulta;
    // No file is queued for this window, because the refusal comes before a file is asked for.
    dm->NivelEmpActual = 3;
    consulta.show();
    consulta.btImportarClick();
    EXPECT_EQ(ultimo(), QStringLiteral("La opción de Actualización por menú no está disponible\rpara Personas con "
                                       "Nivel Solo Consulta."));
}

TEST_F(ImportSATTest, ReviewFollowsOnlyWhenInstalledAndTheWindowSaysSo)
{
    int abiertas = 0;
    // The callback stands for the review window and counts its openings. It holds a reference to a
    // local variable, so it has to be removed before the test returns.
    ImportSAT::PonRevisionInusuales([&](QWidget *) { ++abiertas; });
    cliente(QStringLiteral("10000001"), QStringLiteral("COMERCIAL DOS SA"));
    const QString ruta = archivo(
        {linea(1, QStringLiteral("CDO010101AAA"), QStringLiteral("COMERCIAL DOS SA"), QStringLiteral("DEFINITIVO"))});
    // The modal window answers its dialogs, then its Close.
    dialogos.esperaArchivo(ruta);
    dialogos.esperaConfirma(false);
    // MuestraLista blocks until its window closes, so the clicks are scheduled beforehand and run
    // inside its event loop. The window is created in there, hence the search among the top-level
    // widgets. Without the close() the call would not return.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *sat = qobject_cast<TfrmImportSAT *>(w); sat && sat->isVisible()) {
                sat->btImportarClick();
                sat->close();
            }
    });
    ImportSAT::MuestraLista();
    EXPECT_EQ(abiertas, 1);
    ImportSAT::PonRevisionInusuales({});
}

} // namespace
