// The anonymous messages to the compliance officer: the stored text and its number per company,
// two tills writing at once, nothing of the writer kept or mailed, the month's list and the
// byte-exact export.
#include "compliance/reports/consmsgint.h"
#include "compliance/reports/envmens.h"
#include "compliance/reports/exportmsgint.h"
#include "compliance/reports/mensajesanonimos.h"
#include "core/db/database.h"
#include "cumplimiento_fixture.h"
#include "interchange/tests/buzonprueba.h"
#include "listasdm_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <thread>

namespace {

// Messages are written through the employee's window or directly with MensajesAnonimos::Graba,
// which numbers them within a company. The tests then follow them to where they come out: the
// table, the notice mailed to the officer, the exported file and the printed list of the month.
// What must not appear counts as much as what must, so the journal, the error log and the raw mail
// are examined too. The text below is the window's notice when the mail settings are incomplete, a
// state in which messages are still stored.
const QString kSinCorreo =
    QStringLiteral("La información para poder enviar correo está incompleta.\rLos mensajes solo "
                   "se grabarán en la Base Datos para\rsu posterior consulta por parte del O.C.");

class MensajesAnonimosTest : public cumtest::CumplimientoTest
{
protected:
    // Inserts the row directly, with the number and date the test chooses, which Graba would
    // otherwise settle. The branch is the company's number as text.
    void mensaje(int empresa, int numero, const char *fecha, const char *texto)
    {
        ejecuta("INSERT INTO tMsgInterno (NumEmp, Numero, TipoMsg, Fecha, Mensaje, ClaveSucursal, Leido) VALUES (?, "
                "?, 'P', ?, ?, ?, ?)",
                {empresa, numero, QString::fromLatin1(fecha), QString::fromUtf8(texto), QString::number(empresa),
                 db::toStorageUntyped(false)});
    }
    // Writes through the window as an employee would; the number written.
    int escribe(const QString &texto)
    {
        TfrmMsgInterno ventana;
        ventana.show();
        ventana.mmMensaje->setPlainText(texto);
        ventana.btEnviarClick();
        EXPECT_FALSE(ventana.isVisible()) << "the window closes itself after saving";
        // Closing only hides the window, so the number can still be asked for.
        return ventana.Numero();
    }
    // A file that cannot be opened gives a marker text instead of nothing, so that a missing
    // export is never taken for an empty one.
    static QByteArray lee(const QString &ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sin archivo>");
    }
};

TEST_F(MensajesAnonimosTest, ElMensajeSeGuardaSinQuienLoEscribioConNumeroPorEmpresa)
{
    mensaje(1, 1, "2024-01-10", "ANTERIOR");
    mensaje(1, 2, "2024-01-11", "OTRO");
    dm->EmpresaActiva = 2;
    // Company 2 has no messages yet, so its numbering starts at 1 despite the two of company 1.
    // The line breaks typed here are stored as blanks.
    EXPECT_EQ(escribe(QStringLiteral("El cajero de la tarde\nno cuenta los billetes\ndelante del cliente")), 1);
    // The mail settings are empty: the window says so on opening, and the message is kept all the same.
    EXPECT_EQ(dialogos.mensajes(), QStringList{kSinCorreo});
    dm->EmpresaActiva = 1;
    // Company 1 already has 1 and 2, and the message of company 2 in between does not advance its
    // count.
    EXPECT_EQ(escribe(QStringLiteral("Tercero")), 3);
    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    // Filtering by today leaves out the two seeded rows of 2024. The order is by company, so the
    // message written second comes first.
    EXPECT_EQ(filas("SELECT NumEmp, Numero, TipoMsg, Fecha, Mensaje, ClaveSucursal, Leido FROM tMsgInterno WHERE "
                    "Fecha = ? ORDER BY NumEmp",
                    {hoy}),
              (QStringList{"1|3|P|" + hoy + "|Tercero|1|0",
                           "2|1|P|" + hoy + "|El cajero de la tarde no cuenta los billetes delante del cliente|2|0"}));
    // Neither the change journal nor the error log holds a line of it: both name the user.
    EXPECT_FALSE(QFile::exists(dm->ArchivoBitacora(QDate::currentDate())));
    EXPECT_FALSE(QFile::exists(dm->ArchivoErrores(QDate::currentDate())));

    // A memo with nothing written is refused and nothing is stored.
    TfrmMsgInterno ventana;
    ventana.show();
    ventana.mmMensaje->setPlainText(QStringLiteral("  \n "));
    // Blanks and a line break count as nothing written.
    ventana.btEnviarClick();
    EXPECT_EQ(dialogos.mensajes().last(), u"Debe escribir el mensaje");
    EXPECT_TRUE(ventana.isVisible());
    // Two seeded and two written; the refused one added none.
    EXPECT_EQ(dm->dbMain().scalar("SELECT COUNT(*) FROM tMsgInterno").toInt(), 4);
}

TEST_F(MensajesAnonimosTest, DosCajasALaVezNoCompartenNumero)
{
    constexpr int cada = 15;
    const db::ConnectionSpec spec = dm->dbMain().spec();
    QList<int> otros;
    // The second till is a thread with a connection of its own, opened from the same settings.
    // Only this thread touches `otros` until the join.
    std::thread otra([&] {
        {
            // The inner block ends the life of `c` before the connection is closed by name.
            db::Database c = db::Database::open(QStringLiteral("otraCaja"), spec);
            for (int i = 0; i < cada; ++i)
                otros << MensajesAnonimos::Graba(c, 1, QStringLiteral("DE LA CAJA 2"), QDate(2024, 3, 5));
        }
        db::Database::close(QStringLiteral("otraCaja"));
    });
    QList<int> propios;
    for (int i = 0; i < cada; ++i)
        propios << MensajesAnonimos::Graba(dm->dbMain(), 1, QStringLiteral("DE LA CAJA 1"), QDate(2024, 3, 5));
    // Must come before `otros` is read; until then the other thread may still be adding to it.
    otra.join();
    QSet<int> todos(propios.begin(), propios.end());
    todos.unite(QSet<int>(otros.begin(), otros.end()));
    // A set drops repeats, so 30 members mean that none of the 30 numbers was given twice. With
    // the highest also 30, there are no gaps either.
    EXPECT_EQ(todos.size(), 2 * cada);
    EXPECT_EQ(dm->dbMain().scalar("SELECT MAX(Numero) FROM tMsgInterno WHERE NumEmp = 1").toInt(), 2 * cada);
}

TEST_F(MensajesAnonimosTest, ElOficialRecibeElAvisoSinElMensajeNiElUsuario)
{
    BuzonPrueba buzon;
    // A fatal failure inside a helper returns only from the helper; this wrapper ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(buzon.instala());
    const ServidorSmtpPrueba &servidor = buzon.servidor;
    dm->Pref.DirMail = buzon.remitente;
    dm->Pref.SMTPDir = QStringLiteral("127.0.0.1");
    dm->Pref.PassFrom = buzon.clave;

    EXPECT_EQ(escribe(QStringLiteral("El gerente pide no registrar\nlas compras grandes")), 1);
    // The sender belongs to the local `buzon`, so it is taken out before the checks below, one of
    // which may end the test early.
    DataMain::instalaEnvioCorreo(nullptr);
    TfrmEnviaMail::PonFuenteConfig({});
    // With the settings complete, neither the opening nor the sending has anything to say.
    EXPECT_TRUE(dialogos.mensajes().isEmpty()) << dialogos.mensajes().join(u'|').toStdString();

    const auto recibidos = servidor.mensajes();
    ASSERT_EQ(recibidos.size(), 1);
    EXPECT_EQ(recibidos[0]["rcpt_tos"].toArray(), QJsonArray({QStringLiteral("oficial@casa.example")}));
    EXPECT_EQ(recibidos[0]["subject"].toString(), QStringLiteral("Tavrin - Consultar Mensaje Interno."));
    const QString cuerpo = QString::fromUtf8(ServidorSmtpPrueba::bytes(recibidos[0]["body"]["b64"]));
    // Accepts either line ending, as the mail may arrive with CR LF.
    const QStringList lineas = cuerpo.split(QRegularExpression(QStringLiteral("\r?\n")));
    // Fatal, because the fourth line is indexed below.
    ASSERT_GE(lineas.size(), 6) << cuerpo.toStdString();
    EXPECT_EQ(lineas.mid(0, 3), (QStringList{"Se registró un Mensaje Anónimo", "para el Oficial de Cumplimiento", ""}));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Fecha: \\d\\d/\\d\\d/\\d{4}, Hora: \\d\\d:\\d\\d:\\d\\d$"))
                    .match(lineas[3])
                    .hasMatch())
        << lineas[3].toStdString();
    EXPECT_EQ(lineas.mid(4, 2), (QStringList{"", "Deberá acceder al Tavrin para consultarlo."}));
    // The raw mail covers the headers, and the decoded body covers words that a transfer encoding
    // would hide in the raw bytes.
    const QByteArray crudo = servidor.crudo(0);
    for (const char *ausente : {"gerente", "compras grandes", "ANA"})
        EXPECT_FALSE(crudo.contains(ausente) || cuerpo.contains(QLatin1String(ausente))) << ausente;

    // Without the officer's address the window warns on opening and mails nothing.
    ejecuta("UPDATE tEmpresa SET eMailOficial = NULL");
    // Installed again so that a mail, if one were sent, would reach the server and be counted. The
    // message itself is still stored, as number 2.
    DataMain::instalaEnvioCorreo(&buzon.envio);
    EXPECT_EQ(escribe(QStringLiteral("Segundo")), 2);
    DataMain::instalaEnvioCorreo(nullptr);
    EXPECT_TRUE(dialogos.mensajes().value(0).startsWith(
        QStringLiteral("No se ha registrado el eMail de la Persona Designada.\r")));
    EXPECT_EQ(servidor.mensajes().size(), 1);
}

TEST_F(MensajesAnonimosTest, LaExportacionDelRangoEsExactaYLaVaciaQuedaEnBlanco)
{
    // The rows sit on the edges of January: the 31st is inside, while 1 February and 31 December
    // are each one day out. The quotes in the text exercise the quoting of the export.
    mensaje(1, 1, "2024-01-31", "Dijo \"no lo anotes\" al cliente");
    mensaje(2, 1, "2024-01-15", "Revisen la caja 3");
    mensaje(1, 2, "2024-02-01", "FUERA DEL RANGO");
    mensaje(1, 3, "2023-12-31", "TAMPOCO");
    TfrmExportMsgInt ventana;
    // A fixed today makes the proposed range predictable: from the first of that month to the day
    // itself.
    ventana.PonHoy(QDate(2024, 2, 10));
    QStringList abiertas;
    // Records the folder that would be opened, so no file manager starts during the test.
    ventana.abreCarpeta = [&](const QString &c) { abiertas << c; };
    ventana.show();
    EXPECT_EQ(ventana.edFechaIni->text(), u"01/02/2024");
    EXPECT_EQ(ventana.edFechaFin->text(), u"10/02/2024");
    ventana.edFechaIni->setText(QStringLiteral("01/01/2024"));
    ventana.edFechaFin->setText(QStringLiteral("31/01/2024"));
    // Prepared beforehand, since the question comes up inside Exporta().
    dialogos.esperaConfirma(true, QStringLiteral("El Proceso terminó correctamente."));
    ASSERT_EQ(ventana.Exporta(), int(MensajesAnonimos::ResultadoExporta::Exportado));
    dialogos.verifica();
    const QString ruta = QDir(dm->RutaArchTexto).filePath(QStringLiteral("MsgInt_1_20240101_20240131.csv"));
    EXPECT_EQ(ventana.archivo(), ruta);
    // Compared byte for byte with the sample kept in the sources, so encoding, quoting and line
    // ends count too.
    EXPECT_EQ(lee(ruta),
              lee(QStringLiteral(TAVRIN_SOURCE_DIR "/compliance/tests/exportaciones/MsgInt_1_20240101_20240131.csv")));
    EXPECT_EQ(abiertas, QStringList{dm->RutaArchTexto});

    // A range without messages leaves the computed file, empty, and says so.
    ventana.edFechaIni->setText(QStringLiteral("01/03/2024"));
    ventana.edFechaFin->setText(QStringLiteral("31/03/2024"));
    ASSERT_EQ(ventana.Exporta(), int(MensajesAnonimos::ResultadoExporta::SinRegistros));
    EXPECT_EQ(lee(QDir(dm->RutaArchTexto).filePath(QStringLiteral("MsgInt_1_20240301_20240331.csv"))), QByteArray());
    EXPECT_TRUE(dialogos.mensajes().last().contains(QStringLiteral("No se encontraron registros para exportar .")));

    // A box left blank or wrong is refused before anything is written.
    ventana.edFechaFin->setText(QString());
    // A refusal returns 0, unlike the results compared above.
    EXPECT_FALSE(ventana.Exporta());
    EXPECT_EQ(dialogos.mensajes().last(), u"Debe escribir una Fecha.");
    // Well formed, but February has no day 31.
    ventana.edFechaFin->setText(QStringLiteral("31/02/2024"));
    EXPECT_FALSE(ventana.Exporta());
    EXPECT_EQ(dialogos.mensajes().last(), u"Debe escribir una Fecha correcta.");
}

TEST_F(MensajesAnonimosTest, UnaConsultaFallidaNoDejaUnArchivoQueParezcaVacio)
{
    const QString ruta = QDir(dm->RutaArchTexto).filePath(QStringLiteral("MsgInt_1_20240101_20240131.csv"));
    QDir().mkpath(dm->RutaArchTexto);
    // Without its table the query must fail, which is not the same as finding no rows: that case
    // leaves an empty file, this one must leave none.
    dm->dbMain().dropTable(QStringLiteral("tMsgInterno"));
    QString escrito;
    EXPECT_EQ(MensajesAnonimos::Exporta(*dm, dm->RutaArchTexto, QDate(2024, 1, 1), QDate(2024, 1, 31), &escrito),
              MensajesAnonimos::ResultadoExporta::FallaConsulta);
    // The path is reported even though no file was left there.
    EXPECT_EQ(escrito, ruta);
    EXPECT_FALSE(QFile::exists(ruta));
    EXPECT_TRUE(dialogos.mensajes().last().contains(QStringLiteral("No es posible obtener los Mensajes")))
        << dialogos.mensajes().join(u'|').toStdString();
}

TEST_F(MensajesAnonimosTest, LaConsultaDelMesListaTodasLasEmpresasEImprimeLaActiva)
{
    const QString formato = dm->RutaBaseDatos + QStringLiteral("/MsgsInt.Rpt");
    // QFile::copy fails if the target exists, so an earlier layout is removed first.
    QFile::remove(formato);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/MsgsInt.Rpt"), formato));
    dm->NombreEmpresaActiva = QStringLiteral("Casa Centro");
    mensaje(1, 1, "2024-01-31", "ULTIMO DIA DEL MES");
    mensaje(2, 1, "2024-01-05", "DE OTRA SUCURSAL");
    mensaje(1, 2, "2024-02-01", "DE FEBRERO");
    TfrmConsMsgInt ventana;
    // Any day of the month will do: from 20 January the window works out the range from the 1st to
    // the 31st.
    ventana.PonHoy(QDate(2024, 1, 20));
    ventana.archivoPdf = carpeta.archivo(QStringLiteral("mensajes.pdf"));
    ventana.show();
    EXPECT_EQ(ventana.PrimerDia(), QDate(2024, 1, 1));
    EXPECT_EQ(ventana.UltimoDia(), QDate(2024, 1, 31));
    ASSERT_TRUE(ventana.modelo());
    // The list holds January's messages of both companies; the printed report below keeps only
    // those of the active one.
    EXPECT_EQ(ventana.modelo()->rowCount(), 2);
    ventana.btImprimirClick();
    const QString texto = lstest::textoPdf(ventana.archivoPdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("RELACION DE MENSAJES ANÓNIMOS DEL 01/01/2024 AL 31/01/2024")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("ULTIMO DIA DEL MES")));
    EXPECT_FALSE(texto.contains(QStringLiteral("DE OTRA SUCURSAL")));

    // A month without messages asks before printing blank.
    ventana.cbPerMens->setCurrentIndex(2);
    // Changing the month is enough to load the list again.
    EXPECT_EQ(ventana.modelo()->rowCount(), 0);
    dialogos.esperaConfirma(true, QStringLiteral("¿Desea presentarla en blanco?"));
    ventana.btImprimirClick();
    dialogos.verifica();
    // Printed over the same PDF path, which now carries the sentence for a period without
    // messages.
    EXPECT_TRUE(lstest::textoPdf(ventana.archivoPdf)
                    .contains(QStringLiteral("NO SE REGISTRARON MENSAJES ANÓNIMOS EN EL PERIODO")));
}

} // namespace
