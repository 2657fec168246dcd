// The list-update window against a local HTTPS publisher: downloads received whole or not at
// all, the summaries and notices, the date of the last update, the evidence jobs and the
// automatic run of the day close; on a started data module of either backend.

#include "common/inifile.h"
#include "compliance/implistasdn.h"
#include "compliance/lists/descargalistas.h"
#include "compliance/lists/evidencialistas.h"
#include "compliance/lists/resumenlistas.h"
#include "listasdm_fixture.h"
#include "platform/reportes/reportlayout.h"
#include "platform/tests/httpsprueba.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using lstest::ImpresionGrabada;
using lstest::textoPdf;

// The macro has to expand to a string literal, because it is joined to the folder name at compile
// time. The closing slash lets the tests append bare file names.
const QString kDatos = QStringLiteral(TAVRIN_TESTDATA "/lists/");

// A file that cannot be opened reads the same as an empty one, so a comparison tells something
// only when one side is known to have content.
QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QFile::copy refuses to overwrite, so the target is removed first; a target that was not there is
// no error. The assertion leaves this helper but not the test that called it.
void copia(const QString &origen, const QString &destino)
{
    QFile::remove(destino);
    ASSERT_TRUE(QFile::copy(origen, destino)) << qPrintable(origen);
}

// Each test gets its own publisher: the files under publica are served over HTTPS with a
// certificate made on the spot, and the preferences and the ini file point the program to it.
// Tests bring about a fault by changing what is published, the address or the accepted
// certificate, then press a button and look at the table, the date, the dialogs and the recorded
// print jobs.
class ActListasTest : public lstest::ListasDataMainTest
{
protected:
    void SetUp() override
    {
        ListasDataMainTest::SetUp();
        // A skip or a fatal failure in the base leaves only the base's SetUp. Without this check
        // the lines below would go on with a data module that may not have started.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(DescargaListas::CarpetaListaPSR(*dm).isEmpty());
        QDir().mkpath(DescargaListas::CarpetaListaPSR(*dm));
        QDir(publica.path()).mkpath(QStringLiteral("ofac"));
        QDir(publica.path()).mkpath(QStringLiteral("onu"));
        copia(kDatos + QStringLiteral("ofac-sdn.csv"), publicado(QStringLiteral("ofac/sdn.csv")));
        copia(kDatos + QStringLiteral("ofac-add.csv"), publicado(QStringLiteral("ofac/add.csv")));
        copia(kDatos + QStringLiteral("ofac-alt.csv"), publicado(QStringLiteral("ofac/alt.csv")));
        copia(kDatos + QStringLiteral("un-consolidated-sample.xml"), publicado(QStringLiteral("onu/consolidated.xml")));
        cert = Certificado::genera(certificados.path(), QStringLiteral("editor"));
        servidor = std::make_unique<ServidorHttps>(publica.path(), cert);
        ASSERT_GT(servidor->puerto(), 0);
        // The publisher's certificate is made here and no public authority vouches for it, so the
        // downloader is told to accept it. The setting is static and outlives the test, which is
        // why TearDown clears it.
        DescargaListas::ArchivoCA = cert.certificado;
        dm->Pref.OfacSite = servidor->url() + QStringLiteral("ofac/");
        ajuste(QStringLiteral("URLListaONU"), servidor->url() + QStringLiteral("onu/consolidated.xml"));
        // The recorder takes the printer's place, so an evidence job ends up in impresion.trabajos
        // where the tests can read it.
        EvidenciaListas::instala(&impresion);
    }
    // Runs after a skipped or failed SetUp too, when servidor may still be null; reset() accepts
    // that. The recorder is uninstalled first because it is a member of the fixture, and the
    // pointer left behind would dangle once the fixture is destroyed.
    void TearDown() override
    {
        EvidenciaListas::instala(nullptr);
        DescargaListas::ArchivoCA.clear();
        servidor.reset();
        ListasDataMainTest::TearDown();
    }

    QString publicado(const QString &ruta) const { return publica.filePath(ruta); }
    void ajuste(const QString &clave, const QString &valor)
    {
        TIniFile(pravedb()).WriteString(QStringLiteral("Control"), clave, valor);
    }
    // A missing key reads as an empty string, so an empty result means that no update has been
    // stamped since the key was last deleted.
    QString fechaActualizacion() const
    {
        return TIniFile(pravedb()).ReadString(QStringLiteral("Control"), QStringLiteral("FecActLstBloq"), {});
    }
    static QString hoy() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }
    // The two flags together tell the kinds of row apart: true and false are the OFAC rows, true
    // and true the UN rows, false and true the house list of blocked persons.
    int filas(bool sistema, bool listaBlq) const
    {
        return dm->dbListaPSR()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tPersonasRiesgo WHERE Sistema = ? AND ListaBlq = ?"),
                    {sistema, listaBlq})
            .toInt();
    }
    void cliente(const QString &clave, const QString &nombre, bool moral = true)
    {
        dm->dbMain().exec(QStringLiteral("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, PersonaMoral, "
                                         "ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (1, ?, ?, ?, 'MEX', '1', '1')"),
                          {clave, nombre, moral});
    }
    // The window shown without its own loop, so the test presses its buttons.
    std::unique_ptr<TfrmImpListaSDN> abre(int modo)
    {
        auto w = std::make_unique<TfrmImpListaSDN>();
        // The mode goes in before the window is shown. The show() is needed as well, because
        // isVisible() of a button is false while its window is hidden, and ModesShowTheirButtons
        // depends on it.
        w->PonModo(modo);
        w->show();
        return w;
    }
    // Checks for an empty list first, since last() must not be called on one. A test that expected
    // a dialog and got none then fails on the text comparison.
    QString ultimo() const { return dialogos.textos().isEmpty() ? QString() : dialogos.textos().last(); }

    // Declared before the server and so destroyed after it: the server reads from publica, and its
    // certificate lies in certificados. Both folders are deleted with their contents when the
    // fixture goes.
    QTemporaryDir publica, certificados;
    Certificado cert;
    std::unique_ptr<ServidorHttps> servidor;
    ImpresionGrabada impresion;
};

TEST_F(ActListasTest, DownloadOfOFACUpdatesTheListStampsTheDateAndPrintsItsEvidence)
{
    // Has to be set up before the click, because the question comes up while btSelectClick() is
    // still running. Answering yes leads to the print job checked below; most other tests answer
    // no.
    dialogos.esperaConfirma(true, QStringLiteral("¿Desea imprimir el Resultado de la Actualización?"));
    auto w = abre(1);
    QSignalSpy cerrada(w.get(), &QDialog::finished);
    w->btSelectClick();

    // The row count in the table is the reference for the rest of the test: the notice, the
    // formula of the first job and that of the reprint must all show this same number.
    const int agregados = filas(true, false);
    ASSERT_GT(agregados, 17); // names and aliases
    EXPECT_TRUE(ultimo().startsWith(QStringLiteral("Notificación\r\rEl Proceso terminó correctamente.\r\r%1 registros "
                                                   "fueron agregados.")
                                        .arg(agregados)))
        << qPrintable(ultimo());
    EXPECT_EQ(fechaActualizacion(), hoy());
    const ImportaListas::ArchivosOFAC locales = DescargaListas::ArchivosOFAC(*dm);
    EXPECT_EQ(lee(locales.sdn), lee(kDatos + QStringLiteral("ofac-sdn.csv")));
    EXPECT_EQ(lee(locales.alias), lee(kDatos + QStringLiteral("ofac-alt.csv")));

    ASSERT_EQ(impresion.trabajos.size(), 1);
    const EvidenciaListas::Trabajo t = impresion.trabajos.first(); // a copy: the reprint adds jobs
    EXPECT_EQ(t.plantilla, QStringLiteral("EvidActualiz.Rpt"));
    // Asserted and not just expected, because the indexes below reach up to 6 and would run past
    // the end of a shorter list.
    ASSERT_EQ(t.formulas.size(), 7);
    EXPECT_EQ(t.formulas[4], QStringLiteral("Titulo = 'Evidencia de Actualización de Lista SDN/OFAC'"));
    EXPECT_EQ(t.formulas[5], QStringLiteral("Titulo2 = 'Fecha de Actualización: ") + hoy() + u'\'');
    EXPECT_EQ(t.formulas[6], QStringLiteral("TotAgrYAdd = %1").arg(agregados));
    const QDate d = QDate::currentDate();
    // The date parts are plain numbers without padding: on 5 March 2024 the condition reads Date(
    // 2024, 3, 5). The Sistema and ListaBlq pair is the one that filas(true, false) counts, so the
    // report covers the same kind of rows.
    EXPECT_EQ(t.seleccion, QStringLiteral("{tpersonasriesgo.FecUltAct} = Date( %1, %2, %3) AND "
                                          "{tpersonasriesgo.Sistema} = TRUE AND {tpersonasriesgo.ListaBlq} = FALSE")
                               .arg(d.year())
                               .arg(d.month())
                               .arg(d.day()));
    EXPECT_TRUE(t.sistema);
    EXPECT_FALSE(t.listaBlq);
    EXPECT_EQ(cerrada.count(), 0) << "the evidence printed, the window stays";

    // The reprint takes the rows changed today of the mode's first kind that has any.
    w->btReimprimeClick();
    ASSERT_EQ(impresion.trabajos.size(), 2);
    EXPECT_EQ(impresion.trabajos[1].formulas[6], QStringLiteral("TotAgrYAdd = %1").arg(agregados));
    EXPECT_EQ(impresion.trabajos[1].seleccion, t.seleccion);

    // The job as the report engine prints it, the program's layout in the list folder.
    copia(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/EvidActualiz.Rpt"),
          QDir(DescargaListas::CarpetaListaPSR(*dm)).filePath(QStringLiteral("EvidActualiz.Rpt")));
    dm->Pref.PausaShowRpt = 0;
    // The real printer is called directly and not installed, so the recorder stays in place. The
    // PDF goes to the temporary folder and its text is read back from there.
    EvidenciaListas::ImpresionReportes reportes;
    reportes.archivoPdf = certificados.filePath(QStringLiteral("evidencia.pdf"));
    ASSERT_TRUE(reportes.imprime(*dm, t)) << qPrintable(ultimo());
    const QString texto = textoPdf(reportes.archivoPdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("Evidencia de Actualización de Lista SDN/OFAC"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("IRAN AIRCRAFT MANUFACTURING INDUSTRIAL COMPANY"))) << qPrintable(texto);
}

// A download that did not arrive whole changes nothing: not the list, not the date, not the
// file the previous download left.
TEST_F(ActListasTest, FailedDownloadsLeaveListDateAndPreviousFile)
{
    struct Caso
    {
        const char *nombre;
        // Breaks one thing just before the window opens. The end of the loop puts it right again,
        // so each case fails for its own reason and not for the one before it.
        std::function<void()> prepara;
    };
    // The four cases are a port where nobody listens, a certificate that is not the publisher's, a
    // transfer cut midway by the empty marker file beside sdn.csv, and no address at all. All of
    // them must end in the same connection message.
    const QList<Caso> casos{
        {"servidor apagado",
         [this] { dm->Pref.OfacSite = QStringLiteral("https://127.0.0.1:%1/ofac/").arg(puertoLibre()); }},
        {"certificado ajeno",
         [this] {
             DescargaListas::ArchivoCA = Certificado::genera(certificados.path(), QStringLiteral("ajeno")).certificado;
         }},
        {"transferencia cortada",
         [this] {
             QFile marca(publicado(QStringLiteral("ofac/sdn.csv.corte")));
             ASSERT_TRUE(marca.open(QIODevice::WriteOnly));
         }},
        {"sin dirección", [this] { dm->Pref.OfacSite.clear(); }},
    };
    const ImportaListas::ArchivosOFAC locales = DescargaListas::ArchivosOFAC(*dm);
    // Differs from the published file, so a download that overwrote the local copy, even in part,
    // would show in the comparison.
    const QByteArray anterior = "10,\"ANTERIOR\",\"individual\"\n";
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        {
            // The block closes the file, which puts the bytes on disk before the download starts.
            QFile f(locales.sdn);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(anterior);
        }
        const QString fecha = fechaActualizacion();
        const int antes = filas(true, false);
        c.prepara();
        auto w = abre(1);
        w->btSelectClick();
        EXPECT_EQ(ultimo(),
                  QStringLiteral("No fué posible realizar la conexíón con el Servidor\r\rInténtelo más tarde o "
                                 "llame a Soporte\rTécnico para más opciones."));
        EXPECT_EQ(filas(true, false), antes);
        EXPECT_EQ(fechaActualizacion(), fecha);
        EXPECT_EQ(lee(locales.sdn), anterior);
        EXPECT_TRUE(impresion.trabajos.isEmpty());
        // Restores the certificate, the address and the transfer for the next case. In the cases
        // that made no marker the remove finds nothing, which does no harm.
        DescargaListas::ArchivoCA = cert.certificado;
        dm->Pref.OfacSite = servidor->url() + QStringLiteral("ofac/");
        QFile::remove(publicado(QStringLiteral("ofac/sdn.csv.corte")));
    }
}

// The UN button sends the user after a network fault only when the download failed: a
// database error shows its own box, a file that is not the list says so.
TEST_F(ActListasTest, UNButtonTellsADatabaseOrFileErrorApartFromAFailedDownload)
{
    dm->Pref.DownListaONU = 1;
    // With the key gone, a date found afterwards could only come from this run.
    TIniFile(pravedb()).DeleteKey(QStringLiteral("Control"), QStringLiteral("FecActLstBloq"));
    const QString sinConexion = QStringLiteral("No fué posible realizar la conexíón con el Servidor");
    // Aliases repeat their entry's number: the merge's insert is refused.
    dm->dbListaPSR().exec(QStringLiteral("CREATE UNIQUE INDEX prueba_unico ON tPersonasRiesgo (NumeroSuLista)"));
    auto w = abre(0);
    w->btDescONUClick();
    // Dropped right after the click, so that the second half of the test works on the table
    // without the restriction.
    dm->dbListaPSR().exec(QStringLiteral("DROP INDEX prueba_unico"));
    EXPECT_FALSE(ultimo().contains(sinConexion)) << qPrintable(ultimo());
    EXPECT_TRUE(ultimo().contains(QStringLiteral("No podrá grabar la información."))) << qPrintable(ultimo());
    // Entries that went in before the refused one must not stay either: the merge is taken whole
    // or not at all.
    EXPECT_EQ(filas(true, true), 0);
    EXPECT_TRUE(fechaActualizacion().isEmpty());

    // The server delivers this page without any fault, so the download itself succeeds and the
    // content is what gets refused. That has to give the file message and not the connection one.
    QFile pagina(publicado(QStringLiteral("onu/consolidated.xml")));
    ASSERT_TRUE(pagina.open(QIODevice::WriteOnly));
    pagina.write("<!DOCTYPE html>\n<html><body>Service Unavailable</body></html>\n");
    // Closed by hand because the variable lives to the end of the test, and the server has to find
    // the whole page on disk.
    pagina.close();
    auto otra = abre(0);
    otra->btDescONUClick();
    EXPECT_EQ(ultimo(), ResumenListas::TextoArchivoONU());
    EXPECT_EQ(filas(true, true), 0);
    EXPECT_TRUE(fechaActualizacion().isEmpty());
}

TEST_F(ActListasTest, MissingAliasFileUpdatesWithoutAliases)
{
    // An alias file of an earlier download must not come in with the new names.
    const ImportaListas::ArchivosOFAC locales = DescargaListas::ArchivosOFAC(*dm);
    copia(kDatos + QStringLiteral("ofac-alt.csv"), locales.alias);
    ASSERT_TRUE(QFile::remove(publicado(QStringLiteral("ofac/alt.csv"))));
    dialogos.esperaConfirma(false, QStringLiteral("El Proceso terminó correctamente."));
    auto w = abre(1);
    w->btSelectClick();
    const int sinAlias = filas(true, false);
    EXPECT_GT(sinAlias, 0);

    // The same files with the aliases give more rows.
    dm->dbListaPSR().exec(QStringLiteral("DELETE FROM tPersonasRiesgo"));
    // Publishes the alias file again. With the table emptied just before, the second run starts
    // from the same point as the first and differs from it in the aliases alone.
    copia(kDatos + QStringLiteral("ofac-alt.csv"), publicado(QStringLiteral("ofac/alt.csv")));
    dialogos.esperaConfirma(false, QStringLiteral("El Proceso terminó correctamente."));
    auto otra = abre(1);
    otra->btSelectClick();
    EXPECT_GT(filas(true, false), sinAlias);
}

// Customers found: the level-0 user is sent on to the detection window, anybody else is told
// the officer's work.
TEST_F(ActListasTest, CustomersFoundNoticeAndResultByLevel)
{
    // The name is one of the published OFAC entries, the same one the evidence report is searched
    // for, so the update must find this customer.
    cliente(QStringLiteral("00000001"), QStringLiteral("IRAN AIRCRAFT MANUFACTURING INDUSTRIAL COMPANY"));
    struct Caso
    {
        int nivel;
        QString lineas;
        bool resultado;
    };
    for (const Caso &c :
         {Caso{0, QStringLiteral("\r\rAl cerrar este proceso se mostrará la ventana\rpara agregarlos como Alerta"),
               true},
          Caso{2, QStringLiteral("\rEl Oficial de Cumplimiento deberá realizar\rlos Dictámenes correspondientes,"),
               false}}) {
        SCOPED_TRACE(c.nivel);
        // Both tables are emptied so that the second pass adds the names and detects the customer
        // afresh. Otherwise the count of 1 at the end could be left over from the first pass.
        dm->dbListaPSR().exec(QStringLiteral("DELETE FROM tPersonasRiesgo"));
        dm->dbMain().exec(QStringLiteral("DELETE FROM tUsrDetecBloq"));
        dm->NivelEmpActual = c.nivel;
        dialogos.esperaConfirma(false, QStringLiteral("Alerta Crítica\r\r"));
        auto w = abre(1);
        w->btSelectClick();
        EXPECT_TRUE(
            ultimo().contains(QStringLiteral("IMPORTANTE: Se encontraron Usuarios en la Lista SDN/OFAC.") + c.lineas))
            << qPrintable(ultimo());
        // The result tells the caller whether to go on to the detection window: true for level 0,
        // false for level 2, although the customer is found and recorded in both.
        EXPECT_EQ(w->resultado(), c.resultado);
        EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT COUNT(*) FROM tUsrDetecBloq")).toInt(), 1);
    }
}

// The day close's entry: both downloads at once, without buttons, through the queued call.
TEST_F(ActListasTest, AutomaticRunCombinesTheDownloadsAndStampsOnlyAnUpdate)
{
    // The flags ofac and onu say which download can succeed, pregunta whether the evidence
    // question is expected, and fecha whether the run must stamp the date.
    struct Caso
    {
        const char *nombre;
        bool ofac, onu;
        int descargaONU;
        QString inicio;
        bool pregunta;
        bool fecha;
    };
    // Used for both lists. When both fail, the second sentence is built as "Y s" plus
    // error.mid(1), which drops the capital S and gives "Y se presentó un error al descargar la".
    const QString error = QStringLiteral("Se presentó un error al descargar la\r");
    // The list table is not emptied between the cases, so later runs meet the OFAC rows already
    // there. For that reason the texts of the runs that bring something in stop before the counts.
    const QList<Caso> casos{
        {"falla la ONU", true, false, 1, QStringLiteral("Notificación\r\r") + error + QStringLiteral("Lista ONU.\r\r"),
         true, true},
        {"fallan ambas", false, false, 1,
         QStringLiteral("Notificación\r\r") + error + QStringLiteral("Lista SDN/OFAC.\rY s") + error.mid(1) +
             QStringLiteral("Lista ONU.\r\rNo se agregó ningún registro nuevo."),
         false, false},
        {"sin ONU", true, false, 0, QStringLiteral("Notificación\r\rEl Proceso terminó correctamente.\r\r"), true,
         true},
        {"ambas", true, true, 1, QStringLiteral("Notificación\r\rEl Proceso terminó correctamente.\r\r"), true, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        TIniFile(pravedb()).DeleteKey(QStringLiteral("Control"), QStringLiteral("FecActLstBloq"));
        // Removes the file an earlier run may have left, since the check at the end of the loop
        // takes its existence as proof of this run's download.
        QFile::remove(DescargaListas::ArchivoONU(*dm));
        dm->Pref.DownListaONU = c.descargaONU;
        dm->Pref.OfacSite = c.ofac ? servidor->url() + QStringLiteral("ofac/")
                                   : QStringLiteral("https://127.0.0.1:%1/ofac/").arg(puertoLibre());
        // The address that fails points to a file the running server does not have, so here the UN
        // download fails by a missing file and the OFAC one by a dead port.
        ajuste(QStringLiteral("URLListaONU"), servidor->url() + (c.onu ? QStringLiteral("onu/consolidated.xml")
                                                                       : QStringLiteral("onu/no-existe.xml")));
        if (c.pregunta)
            dialogos.esperaConfirma(false, c.inicio);
        // Returns false in all four cases: no customer has been entered, so there is nobody to
        // take to the detection window.
        EXPECT_FALSE(ImpListaSDN::MuestraActualizacion(-1));
        EXPECT_TRUE(ultimo().startsWith(c.inicio)) << qPrintable(ultimo());
        EXPECT_EQ(fechaActualizacion(), c.fecha ? hoy() : QString());
        EXPECT_EQ(QFile::exists(DescargaListas::ArchivoONU(*dm)), c.onu && c.descargaONU == 1);
    }
    EXPECT_GT(filas(true, true), 0) << "the UN list came in";
}

TEST_F(ActListasTest, HouseFileRefusedClosesTheWindowOneThatAddsNothingKeepsIt)
{
    const QString archivo = certificados.filePath(QStringLiteral("propia.csv"));
    // Truncates, so the second text replaces the first completely, and the file is closed on
    // return, before the window reads it.
    const auto escribe = [&](const QByteArray &texto) {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    };
    {
        // The eighth column, EXTRA, is what gets the file refused; the second file has the same
        // header without it and is accepted. The refusal shows a message, adds no row and closes
        // the window.
        escribe("ACCION,NOMBRE,PATERNO,MATERNO,MOTIVO,CIUDAD,PAIS,EXTRA\r\nALTA,JUAN,PEREZ,LOPEZ,X,,\r\n");
        auto w = abre(0);
        // Stands in for the file dialog: the path returned is taken as the user's choice.
        w->enlaces.eligeArchivo = [&](const QString &titulo, const QString &, const QString &) {
            EXPECT_EQ(titulo, QStringLiteral("Archivo a Importar"));
            return archivo;
        };
        QSignalSpy cerrada(w.get(), &QDialog::finished);
        w->btActFormPropClick();
        EXPECT_EQ(cerrada.count(), 1);
        EXPECT_FALSE(dialogos.mensajes().isEmpty());
        EXPECT_EQ(filas(false, true), 0);
    }
    {
        // A well-formed file that asks to remove somebody who is not in the list. Nothing is added
        // or removed, so the date must stay as it was and the window stays open for another try.
        escribe("ACCION,NOMBRE,PATERNO,MATERNO,MOTIVO,CIUDAD,PAIS\r\nBAJA,NADIE,EN,LISTA,X,,\r\n");
        const QString fecha = fechaActualizacion();
        dialogos.esperaConfirma(false, QStringLiteral("No se agregó ningún registro nuevo.\rSe recomienda actualizar "
                                                      "también desde la lista SDN/OFAC"));
        auto w = abre(0);
        w->enlaces.eligeArchivo = [&](const QString &, const QString &, const QString &) { return archivo; };
        QSignalSpy cerrada(w.get(), &QDialog::finished);
        w->btActFormPropClick();
        EXPECT_EQ(cerrada.count(), 0);
        EXPECT_EQ(fechaActualizacion(), fecha) << "nothing added or removed";
    }
}

TEST_F(ActListasTest, CancelledFileDialogChangesNothing)
{
    auto w = abre(1);
    QStringList pedidos;
    w->enlaces.eligeArchivo = [&](const QString &titulo, const QString &filtro, const QString &propuesto) {
        // The filter has bars of its own, so in the expected text the first piece is the title,
        // the last one the proposed name, and the four between them are the filter.
        pedidos << titulo + u'|' + filtro + u'|' + propuesto;
        return QString();
    };
    w->btActOfacArchClick();
    // A list with exactly one entry, so this also proves that the dialog was opened once.
    EXPECT_EQ(pedidos, QStringList{QStringLiteral("Archivo a Importar|Delimitado por Comas (*.csv)|*.csv|Todos "
                                                  "(*.*)|*.*|sdn.csv")});
    EXPECT_TRUE(dialogos.textos().isEmpty());
    EXPECT_TRUE(fechaActualizacion().isEmpty());
    EXPECT_EQ(filas(true, false), 0);
}

TEST_F(ActListasTest, ReprintWithoutChangesTodaySaysSo)
{
    auto w = abre(1);
    w->btReimprimeClick();
    EXPECT_EQ(ultimo(), QStringLiteral("No se han actualizados las listas el dia de hoy"));
    EXPECT_TRUE(impresion.trabajos.isEmpty());
}

TEST_F(ActListasTest, ModesShowTheirButtons)
{
    auto uno = abre(1);
    EXPECT_EQ(uno->windowTitle(), QStringLiteral("Actualización de Lista SDN/OFAC"));
    EXPECT_TRUE(uno->btSelect->isVisible());
    EXPECT_TRUE(uno->btActOfacArch->isVisible());
    EXPECT_FALSE(uno->btDescONU->isVisible());
    EXPECT_EQ(uno->btActFormProp->text(), QStringLiteral("Actualizar &Lista desde archivo con formato Tavrin..."));
    // The preference is set before the window is opened, so each pass gets a new window. In mode 0
    // the UN button follows the preference; in mode 1 it stays hidden.
    for (int descarga : {1, 0}) {
        dm->Pref.DownListaONU = descarga;
        auto cero = abre(0);
        EXPECT_EQ(cero->windowTitle(), QStringLiteral("Actualización de Lista de Personas Bloqueadas y Lista ONU"));
        EXPECT_FALSE(cero->btSelect->isVisible());
        EXPECT_EQ(cero->btDescONU->isVisible(), descarga == 1);
        EXPECT_EQ(cero->btActFormProp->text(), QStringLiteral("Actualizar &Lista desde archivo..."));
    }
}

} // namespace

namespace {

// Needs neither data module nor server: it reads the layout from the source folder, and on failure
// prints the reader's own error text.
TEST(EvidenciaListas, TheProgramsLayoutReads)
{
    QString error;
    EXPECT_TRUE(reportes::ReportLayout::lee(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/EvidActualiz.Rpt"), &error))
        << error.toStdString();
}

} // namespace

namespace {

TEST(ResumenListas, CountsAndFoundLinesOfEachCommand)
{
    using ResumenListas::Comando;
    const QString ok = QStringLiteral("El Proceso terminó correctamente.\r\r");
    struct Caso
    {
        Comando comando;
        // The counts stand in the order added, updated, removed, customers found. {1, 1, 0, 0}
        // gives one line for added and one for updated, and {0, 0, 2, 0} reports two removals.
        ResumenListas::Conteo conteo;
        int nivel;
        QString texto;
    };
    // The cases cover singular against plural (1 and 3), the added line that appears even at zero,
    // unlike the updated and removed ones, and the advice to update from SDN/OFAC when a house
    // blocked list adds nothing. With customers found, the closing lines depend on the command and
    // the level.
    const QList<Caso> casos{
        {Comando::OFAC, {1, 1, 0, 0}, 0, ok + QStringLiteral("1 registro fué agregado.\r1 registro fué actualizado.")},
        {Comando::PropiaBloq,
         {0, 0, 2, 0},
         0,
         ok + QStringLiteral("No se agregó ningún registro nuevo.\rSe recomienda actualizar también desde la lista "
                             "SDN/OFAC\rSe dieron de baja 2 registros.")},
        {Comando::PropiaSDN,
         {3, 0, 1, 0},
         0,
         ok + QStringLiteral("3 registros fueron agregados.\rSe dió de baja 1 registro.")},
        {Comando::ONU,
         {2, 0, 0, 1},
         2,
         ok + QStringLiteral("2 registros fueron agregados.\r\rIMPORTANTE: Se encontraron Usuarios en la Lista de "
                             "Personas Bloqueadas.\rEl Oficial de Cumplimiento deberá realizar\rlos procedimientos "
                             "correspondientes para\rreportar las Operaciones Inusuales.")},
        {Comando::PropiaBloq,
         {1, 0, 0, 1},
         0,
         ok + QStringLiteral("1 registro fué agregado.\r\rIMPORTANTE: Se encontraron Usuarios en la Lista de Personas "
                             "Bloqueadas.\r\rAl cerrar este proceso se mostrará la ventana\rpara agregarlos y "
                             "reportarlos como Operación Inusual,\ry realizar los Dictámenes correspondientes.")},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ResumenListas::Texto(c.comando, c.conteo, c.nivel), c.texto);
    // Level 1 gets the officer's text, as level 2 does above. Only the ending is compared.
    EXPECT_TRUE(ResumenListas::TextoTodo(true, true, {0, 0, 0, 1}, 1)
                    .endsWith(QStringLiteral("IMPORTANTE: Se encontraron Usuarios en las Listas.\rEl Oficial de "
                                             "Cumplimiento deberá realizar\rlos Dictámenes y/o Reportes "
                                             "correspondientes\rde Posibles Operaciones Inusuales.")));
}

TEST(ResumenListas, ReprintTakesTheModesFirstKindChangedToday)
{
    using EvidenciaListas::Tipo;
    const Listas::ActualizadosHoy todas{5, 4, 3, 2}; // ofac, onu, house blocked, house SDN
    // Without downloaded rows, mode -1 falls through to the house SDN list with its count of 2,
    // and mode 0 to the house blocked list. With all four present, mode 1 takes OFAC and mode 0
    // takes the UN list.
    const Listas::ActualizadosHoy propias{0, 0, 3, 2};
    EXPECT_EQ(ResumenListas::EligeReimpresion(1, todas)->tipo, Tipo::OFAC);
    EXPECT_EQ(ResumenListas::EligeReimpresion(-1, propias)->tipo, Tipo::PropiaSDN);
    EXPECT_EQ(ResumenListas::EligeReimpresion(-1, propias)->numero, 2);
    EXPECT_EQ(ResumenListas::EligeReimpresion(0, todas)->tipo, Tipo::ONU);
    EXPECT_EQ(ResumenListas::EligeReimpresion(0, propias)->tipo, Tipo::PropiaBloq);
    // There are changes today, 5 OFAC and 2 house SDN rows, but neither kind belongs to mode 0, so
    // there is nothing to reprint.
    EXPECT_FALSE(ResumenListas::EligeReimpresion(0, {5, 0, 0, 2}).has_value());
}

} // namespace
