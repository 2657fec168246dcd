// A day of company 12 handed from one site to another: sent by mail or copied into a folder,
// taken from the mailbox or from that folder, and applied here whole or not at all.

#include "common/codec1252.h"
#include "common/testing/discochico.h"
#include "core/db/dataset.h"
#include "core/db/fieldtype.h"
#include "core/schema/esquema.h"
#include "interchange/envinfo.h"
#include "interchange/envmail.h"
#include "interchange/getinfodia.h"
#include "interchange/paquetedia.h"
#include "interchange/recepciondia.h"
#include "interchange/recmail.h"
#include "interchange/tests/sucursal_fixture.h"
#include "platform/rutas.h"
#include "platform/tests/pop3prueba.h"
#include "platform/tests/smtpprueba.h"
#include "shell/comandos.h"
#include "shell/main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <cstdio>

namespace {

// The day and its text form must change together, and so must the literals that repeat the date,
// such as Bitacora_12_05032024.CSV and the '2024-03-05' of the hand-made transfer rows.
const QDate kDia(2024, 3, 5); // a Tuesday; the company rests on Sundays
const QString kDiaTexto = QStringLiteral("05/03/2024");

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Missing parent folders are created and an earlier file is overwritten. The ASSERT leaves this
// helper alone, so after a failed open the calling test goes on with its next line.
void escribe(const QString &ruta, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// An operation row read as "Tipo Folio Divisa Cantidad".
QString fila(const QSqlQuery &q)
{
    // Values are taken by position, so a query must select Tipo, Folio, NumeroDivisa and Cantidad
    // in that order. Two fixed decimals make amounts comparable as text: 250.5 becomes "250.50",
    // giving a row such as "V 2 1 250.50".
    return QStringLiteral("%1 %2 %3 %4")
        .arg(q.value(0).toString())
        .arg(q.value(1).toInt())
        .arg(q.value(2).toInt())
        .arg(q.value(3).toDouble(), 0, 'f', 2);
}

// The rows of tEnvioInfo of a transfer database file, as "Tipo Folio Divisa Cantidad".
QStringList filasDe(const QString &archivo)
{
    QStringList filas;
    {
        // The connection and its query live in an inner scope because Qt wants both destroyed
        // before removeDatabase; otherwise it warns that the connection is still in use.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("revision"));
        c.setDatabaseName(archivo);
        // Read-only opening keeps SQLite from creating a file that is not there. A missing file,
        // one that is no database and an empty table all come back as an empty list.
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (c.open()) {
            QSqlQuery q(c);
            q.exec(QStringLiteral("SELECT Tipo, Folio, NumeroDivisa, Cantidad FROM tEnvioInfo ORDER BY Tipo, Folio"));
            while (q.next())
                filas << fila(q);
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("revision"));
    return filas;
}

// Runs `accion` once on the first visible window of type W while `corre` runs.
template <class W> bool conVentana(const std::function<void()> &corre, const std::function<void(W *)> &accion)
{
    // Becomes true when the window was seen, and is the return value. A command that is refused
    // and shows no W gives false, which the two-computer test relies on.
    bool hecha = false;
    QTimer vigia;
    // The timer is served while `corre` runs an event loop, so `accion` acts from inside the
    // window's own run. Polling avoids having to know when the window is created.
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget *v : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<W *>(v); w && w->isVisible() && !hecha) {
                // The flag is set and the timer stopped before the action, because the action may
                // itself run events and a second tick would otherwise start it again on the same
                // window.
                hecha = true;
                vigia.stop();
                accion(w);
            }
    });
    vigia.start();
    corre();
    return hecha;
}

// Fixture for one day's package. Operations and a journal entry are put into the branch database,
// sent by the windows under test, and then looked for in the transfer file, in the folder or back
// in tMovtos. One database plays both sites: after sending, the day is deleted from it and
// received again.
class InfoDia : public intertest::SucursalTest
{
protected:
    void SetUp() override
    {
        SucursalTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that method alone, so it has to
        // be checked here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        destino = carpeta.archivo(QStringLiteral("Memoria"));
        QDir().mkpath(destino);
        // The send window and the reception window both show this folder as theirs, so what one
        // test step copies here the next one can receive.
        dm->Pref.CopyTarget = destino;
    }

    void ejecuta(const char *sql, const QVariantList &valores = {})
    {
        dm->dbMain().exec(QString::fromUtf8(sql), valores);
    }

    void mov(const QString &tipo, int folio, int divisa, double cantidad, const QString &tabla = "tMovtos",
             const QDate &proceso = {}, const QDate &fecha = kDia)
    {
        // Inserts one operation of company 12. The filter on folio -1, which no test uses, opens
        // the dataset without loading existing rows, since the method does nothing but append.
        db::Dataset ds(dm->dbMain(), esquema::tabla(tabla));
        ds.setFilter(db::Field("Folio") == -1);
        ds.open();
        ds.append();
        ds.setValue("NumEmp", 12);
        ds.setValue("Tipo", tipo);
        ds.setValue("Folio", folio);
        ds.setValue("NumeroDivisa", divisa);
        ds.setValue("Cantidad", cantidad);
        ds.setValue("Cotizacion", 17.25);
        ds.setValue("Fecha", fecha);
        ds.setValue("Hora", QTime(11, 30));
        ds.setValue("ClaveEmp", QStringLiteral("ADMIN"));
        ds.setValue("ClaveCliente", QStringLiteral("10000000"));
        ds.setValue("Concepto", QStringLiteral("Operación ñ"));
        if (proceso.isValid())
            ds.setValue("FechaProceso", proceso);
        ds.post();
    }

    // A purchase and a sale of dollars, an exit the close split into 120.50 and 79.50.
    void diaConOperaciones()
    {
        mov("C", 1, 1, 100);
        mov("V", 2, 1, 250.5);
        // Both halves carry folio 3 and the operation date of kDia, but different process dates, 5
        // and 6 March. The package must join them again: 120.50 + 79.50 gives the single row "E 3
        // 0 200.00" of kEnviadas.
        mov("E", 3, 0, 120.50, "tProces", kDia);
        mov("E", 3, 0, 79.50, "tProces", kDia.addDays(1));
    }

    // A new country in the day's journal, as this site's journal of that day holds it.
    void bitacoraDelDia()
    {
        db::Dataset t(dm->dbMain(), esquema::tabla(QStringLiteral("tPaises")));
        t.open();
        t.append();
        t.setValue("ClavePais", QStringLiteral("ZZZ"));
        t.setValue("Pais", QStringLiteral("País Nuevo"));
        t.post();
        ASSERT_TRUE(dm->GrabaBitacora(t, 0, QStringLiteral("ADMIN")));
        // The entry is taken from the journal of the current date, so it is moved to kDia: the
        // file is read and removed, today's dd/MM/yyyy is replaced by 05/03/2024 throughout, and
        // the result is written under the name for that day. Working on bytes leaves the encoding
        // of "País Nuevo" as it was.
        const QString hoy = dm->ArchivoBitacora(QDate::currentDate());
        QByteArray lineas = lee(hoy);
        QFile::remove(hoy);
        lineas.replace(QDate::currentDate().toString("dd/MM/yyyy").toLatin1(), kDiaTexto.toLatin1());
        escribe(dm->ArchivoBitacora(kDia), lineas);
    }

    QStringList movimientos()
    {
        // Sorted by type and folio, so the list can be compared with kEnviadas whatever order the
        // rows were inserted in.
        QStringList filas;
        dm->dbMain().forEach(
            QStringLiteral("SELECT Tipo, Folio, NumeroDivisa, Cantidad FROM tMovtos ORDER BY Tipo, Folio"), {},
            [&](const QSqlQuery &q) { filas << fila(q); });
        return filas;
    }

    qint64 cuenta(const QString &sql) { return dm->dbMain().scalar(sql).toLongLong(); }

    // The day with its journal copied into the folder by the send window; then this database
    // stands for the other site, which has neither the operations nor the country, nor anything
    // in its own transfer table. The operations as they stood when sent.
    QStringList copiaDiaAOtraSucursal()
    {
        diaConOperaciones();
        bitacoraDelDia();
        TfrmEnvInfo envio;
        envio.FormShow();
        envio.edFecha->setText(kDiaTexto);
        // Answers are queued before the click, in the order the window asks: first the copy to the
        // folder, then the day that has not been closed. verifica comes after the click, once the
        // questions have been asked.
        dialogos.esperaConfirma(true, QStringLiteral("Se copiará"));
        dialogos.esperaConfirma(true, QStringLiteral("no ha sido cerrado"));
        envio.btCopiarClick();
        dialogos.verifica();
        // Taken before the rows are deleted. It reads tMovtos alone, so the exit held in tProces
        // is missing here although the package carries it.
        const QStringList enviadas = movimientos();
        ejecuta("DELETE FROM tMovtos");
        ejecuta("DELETE FROM tPaises WHERE ClavePais = 'ZZZ'");
        QFile::remove(dm->ArchivoBitacora(kDia));
        dm->BorraEnvioInfo();
        return enviadas;
    }

    QString destino;
};

// The day as the package holds it, and as tMovtos must hold it after reception. The order is by
// type, so the joined exit stands between the purchase and the sale.
const QStringList kEnviadas{"C 1 1 100.00", "E 3 0 200.00", "V 2 1 250.50"};

TEST_F(InfoDia, TheDayGoesByMailWithItsSubjectBodyAndTwoFilesThroughTheCommand)
{
    // The test server is given the same account and password that go into Pref.DirMail and
    // Pref.PassFrom below; the two sides have to agree for the mail to be accepted.
    ServidorSmtpPrueba smtp({QStringLiteral("norte@casa.example"), QStringLiteral("Cl4ve-Norte#1"), {}, {}});
    ASSERT_TRUE(smtp.iniciado()) << smtp.error().toStdString();
    dm->Pref.PassFrom = QStringLiteral("Cl4ve-Norte#1");
    dm->Pref.DirMail = QStringLiteral("norte@casa.example");
    dm->Pref.SMTPDir = QStringLiteral("127.0.0.1");
    dm->Pref.PortDir = smtp.puertoTexto();
    dm->Pref.RecMail = QStringLiteral("matriz@casa.example");
    TfrmEnviaMail::PonFuenteConfig({});
    diaConOperaciones();
    bitacoraDelDia();

    TfrmMain principal;
    principal.RegistraVentana(QStringLiteral("mnuEnvioEmail"),
                              [](QWidget *duenio) -> QWidget * { return new TfrmEnvInfo(duenio); });
    // btEnviarClick brings up the mail window while conVentana is still busy with the send window.
    // This second timer closes it once btCerrar is enabled, so the sending has ended by then and
    // nobody has to press the button.
    QTimer cierraCorreo;
    cierraCorreo.setInterval(5);
    QObject::connect(&cierraCorreo, &QTimer::timeout, [] {
        for (QWidget *v : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<TfrmEnviaMail *>(v); w && w->isVisible())
                if (auto *b = w->findChild<QPushButton *>(QStringLiteral("btCerrar")); b && b->isEnabled())
                    w->close();
    });
    cierraCorreo.start();
    // The window is reached through the command, as from the menu, and the questions about the day
    // are answered inside it.
    const bool corrida =
        conVentana<TfrmEnvInfo>([&] { principal.EjecutaComando(QStringLiteral("mnuEnvioEmail")); },
                                [&](TfrmEnvInfo *w) {
                                    w->edFecha->setText(kDiaTexto);
                                    dialogos.esperaConfirma(true, QStringLiteral("no ha sido cerrado"));
                                    w->btEnviarClick();
                                });
    ASSERT_TRUE(corrida);
    dialogos.verifica();

    const auto recibidos = smtp.mensajes();
    ASSERT_EQ(recibidos.size(), 1) << dialogos.textos().join(u'|').toStdString();
    const QJsonObject m = recibidos[0];
    EXPECT_EQ(m["subject"].toString(), QStringLiteral("Tavrin - Env. Aut. de Ops."));
    EXPECT_EQ(m["rcpt_tos"].toArray().at(0).toString(), QStringLiteral("matriz@casa.example"));
    // The body is compared byte by byte, CRLF included. These two lines are how the receiver
    // learns company and day, and the reference file of a folder copy repeats them.
    EXPECT_EQ(ServidorSmtpPrueba::bytes(m["body"].toObject()["b64"]), "Empresa:12;\r\nFecha Ops:05/03/2024;\r\n");
    const QJsonArray adjuntos = m["attachments"].toArray();
    ASSERT_EQ(adjuntos.size(), 2);
    EXPECT_EQ(adjuntos[0].toObject()["filename"].toString(), QStringLiteral("KeltTrans.db"));
    EXPECT_EQ(adjuntos[1].toObject()["filename"].toString(), QStringLiteral("Bitacora_12_05032024.CSV"));
    // The attachment is written to disk first because filasDe needs a file that SQLite can open.
    const QString llegada = carpeta.archivo(QStringLiteral("llegada.db"));
    escribe(llegada, ServidorSmtpPrueba::bytes(adjuntos[0].toObject()["b64"]));
    EXPECT_EQ(filasDe(llegada), kEnviadas);
    // The journal travels unchanged, byte for byte.
    EXPECT_EQ(ServidorSmtpPrueba::bytes(adjuntos[1].toObject()["b64"]), lee(dm->ArchivoBitacora(kDia)));
    // The work table is emptied after a mail.
    EXPECT_EQ(dm->dbTrans().scalar(QStringLiteral("SELECT COUNT(*) FROM tEnvioInfo")).toInt(), 0);
}

// Table-driven check of PreparaInformacion. The cases share one window and one transfer table, so
// a case starts from what the previous one left behind.
TEST_F(InfoDia, TheDayIsCheckedBeforeAnythingGoesOut)
{
    mov("I", 1, 0, 50, "tMovtos", {}, QDate(2024, 3, 4)); // the Monday after a Sunday
    TfrmEnvInfo w;
    w.FormShow();
    struct Caso
    {
        const char *nombre;
        QString fecha;
        QList<std::pair<bool, QString>> respuestas; // the questions answered in order
        // The expected result of PreparaInformacion: true when the day may go out.
        bool sale;
        QString campo;     // the field afterwards
        QString mensaje;   // the last message, empty when none
        QStringList filas; // tEnvioInfo afterwards
    };
    const QString sinFilas = QStringLiteral("No existen operaciones para Copiar,\rsi afectó catálogos o información "
                                            "adicional\rdeberá esperar hasta que haya operaciones\rpara poder "
                                            "enviar tales afectaciones.");
    // The start day is 2 January, so 1 January is refused without a question. Sunday 3 March moves
    // the field to Monday 4 March even when the suggestion is rejected. 6 March asks about the
    // open day and then finds no rows, while 29 February, already closed, finds none without
    // asking.
    const QList<Caso> casos{
        {"antes del inicio",
         "01/01/2024",
         {},
         false,
         "01/01/2024",
         "No es posible Copiar información con Fecha\ranterior al Día de Inicio de Operaciones (02/01/2024).",
         {}},
        {"domingo, sugerencia aceptada",
         "03/03/2024",
         {{true, "La fecha seleccionada es un día no laborable,\r\rDomingo\r\rLa fecha sugerida es el siguiente día "
                 "disponible.\r\r¿Desea realizar la Operación de Copiar?"},
          {true, "La fecha seleccionada es un día que no ha sido cerrado,\r\r¿Desea continuar con la Operación de "
                 "Copiar?"}},
         true,
         "04/03/2024",
         {},
         {"I 1 0 50.00"}},
        {"domingo, sugerencia rechazada",
         "03/03/2024",
         {{false, "día no laborable"}},
         false,
         "04/03/2024",
         {},
         {"I 1 0 50.00"}},
        {"día sin operaciones", "06/03/2024", {{true, "no ha sido cerrado"}}, false, "06/03/2024", sinFilas, {}},
        {"día cerrado sin operaciones", "29/02/2024", {}, false, "29/02/2024", sinFilas, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The number of messages so far. If it has not grown after the call, the case showed
        // nothing and an empty text is compared instead of the last message of an earlier case.
        const qsizetype antes = dialogos.mensajes().size();
        w.edFecha->setText(c.fecha);
        for (const auto &[si, texto] : c.respuestas)
            dialogos.esperaConfirma(si, texto);
        EXPECT_EQ(w.PreparaInformacion(true), c.sale);
        dialogos.verifica();
        EXPECT_EQ(w.edFecha->text(), c.campo);
        EXPECT_EQ(dialogos.mensajes().size() > antes ? dialogos.mensajes().last() : QString(), c.mensaje);
        // Reading the database file over a second connection shows committed rows, not what the
        // application's own connection may still hold open.
        EXPECT_EQ(filasDe(dm->dbTrans().spec().path), c.filas);
    }
}

TEST_F(InfoDia, AFolderCopyWritesTheReferenceFileAndTheTransferDatabaseWithOrWithoutJournal)
{
    diaConOperaciones();
    TfrmEnvInfo w;
    w.FormShow();
    EXPECT_EQ(w.lbDestino->text(), rutas::aGuardada(destino));
    // The second pass copies into the same folder, so it also shows that the files of the first
    // copy are replaced.
    for (const bool conBitacora : {false, true}) {
        SCOPED_TRACE(conBitacora ? "con bitácora" : "sin bitácora");
        if (conBitacora)
            bitacoraDelDia();
        w.edFecha->setText(kDiaTexto);
        dialogos.esperaConfirma(true, QStringLiteral("Se copiará la información del día a la carpeta: \r") +
                                          rutas::aGuardada(destino) +
                                          QStringLiteral("\r\r¿Desea realizar la Operación?"));
        dialogos.esperaConfirma(true, QStringLiteral("no ha sido cerrado"));
        w.btCopiarClick();
        dialogos.verifica();
        EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("La Información se copió correctamente."));
        // The reference file is Windows-1252 text: \xf3 is ó and \xed is í. The literal is cut
        // after \xed because the following "a" is a hexadecimal digit and would be read as part of
        // the escape.
        EXPECT_EQ(lee(destino + QStringLiteral("/RefCopiaDb.icd")),
                  QByteArray("Archivo de Referencia de Copia de\r\nInformaci\xf3n del Tavrin del d\xed"
                             "a: 05/03/2024\r\n"
                             "Empresa:12;\r\nFecha Ops:05/03/2024;\r\nNo Borrar\r\n"));
        EXPECT_EQ(filasDe(destino + QStringLiteral("/KeltTrans.db")), kEnviadas);
        // The whole folder is compared, hidden files included, so a temporary file left by the
        // copy would show up. The journal is prepended because the listing is sorted by name and B
        // comes before K.
        QStringList esperados{"KeltTrans.db", "RefCopiaDb.icd"};
        if (conBitacora)
            esperados.prepend("Bitacora_12_05032024.CSV");
        EXPECT_EQ(QDir(destino).entryList(QDir::Files | QDir::Hidden, QDir::Name), esperados);
    }
}

TEST_F(InfoDia, AFolderCopyOnAFullDiskLeavesNoHalfWrittenTransferDatabase)
{
    // The test runs in two layers. Without a small disk, Carpeta() is empty and this same test is
    // started again where there is one; its result becomes the result here. A negative code means
    // the system cannot provide the disk, which skips the test.
    if (discochico::Carpeta().isEmpty()) {
        const int rc = discochico::CorreTestActual(destino, 16);
        if (rc < 0)
            GTEST_SKIP() << "no private mount namespace on this system";
        EXPECT_EQ(rc, 0);
        return;
    }
    // In the inner run the small disk takes the place of the folder chosen in SetUp.
    destino = discochico::Carpeta();
    dm->Pref.CopyTarget = destino;
    // The transfer table grows past what the small disk holds.
    for (int folio = 1; folio <= 300; ++folio)
        mov("C", folio, 1, folio);
    TfrmEnvInfo w;
    w.FormShow();
    w.edFecha->setText(kDiaTexto);
    dialogos.esperaConfirma(true, QStringLiteral("Se copiará"));
    dialogos.esperaConfirma(true, QStringLiteral("no ha sido cerrado"));
    w.btCopiarClick();
    dialogos.verifica();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No hay suficiente espacio en el disco destino.\r\r"
                                                         "Seleccione otra Carpeta y/o otro Nombre."));
    // The reference file, small enough to fit, stays. The transfer database must leave neither a
    // partial file nor a hidden temporary one, hence the listing with QDir::Hidden.
    EXPECT_EQ(QDir(destino).entryList(QDir::Files | QDir::Hidden), QStringList{"RefCopiaDb.icd"});
}

TEST_F(InfoDia, ADaySentByOneSiteLandsTheSameOnAnotherThroughTheFolderCommand)
{
    const QStringList enviadas = copiaDiaAOtraSucursal();
    mov("C", 1, 1, 999); // a stale local copy of a sent operation is replaced

    TfrmMain principal;
    principal.RegistraVentana(QStringLiteral("mnuGetInfoDia"),
                              [](QWidget *duenio) -> QWidget * { return new TfrmGetInfoDia(duenio); });
    bool aplicado = false;
    ASSERT_TRUE(conVentana<TfrmGetInfoDia>([&] { principal.EjecutaComando(QStringLiteral("mnuGetInfoDia")); },
                                           [&](TfrmGetInfoDia *w) {
                                               EXPECT_EQ(w->lbCarpeta->text(), rutas::aGuardada(destino));
                                               dialogos.esperaConfirma(
                                                   true, QStringLiteral("Se encontró información de la Empresa:\r"
                                                                        "Casa Norte\rdel día : 05/03/2024"));
                                               // The result is kept outside the action because
                                               // conVentana reports just whether the window
                                               // appeared.
                                               aplicado = w->btAceptarClick();
                                               w->close();
                                           }));
    dialogos.verifica();
    EXPECT_TRUE(aplicado) << dialogos.textos().join(u'|').toStdString();
    // Folio 1 must be back at 100.00 instead of the local 999, and the exit arrives as one row of
    // 200.00.
    EXPECT_EQ(movimientos(), kEnviadas);
    EXPECT_EQ(enviadas, QStringList({"C 1 1 100.00", "V 2 1 250.50"})); // the exit was processed there
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM tPaises WHERE ClavePais = 'ZZZ'")), 1);
}

// The other computer of the test below, as the same user: its own program folder, in the
// environment variable, with this installation's settings.
const char *kOtraCaja = "TAVRIN_INFODIA_OTRA_CAJA";
// Names the variable that tells the child process where the package lies.
const char *kCarpetaPaquete = "TAVRIN_INFODIA_PAQUETE";

// The same person on two computers takes the same day from the same folder at once, both on one
// PostgreSQL main database: the command's one-user mark lets one in and refuses the other while
// the first one works, so the day is received once.
TEST_F(InfoDia, OneUserOnTwoComputersReceivesTheSameDayOnce)
{
    if (!esPostgres())
        GTEST_SKIP() << "two computers share a main database on PostgreSQL only";
    copiaDiaAOtraSucursal();

    // The closing slash lets file names be appended directly, as the copies below do.
    const QString otra = carpeta.archivo(QStringLiteral("Caja2")) + u'/';
    QDir().mkpath(otra);
    for (const char *n : {"Tavrin.INI", "Tavrin.key"})
        if (QFile::exists(programa() + QLatin1String(n))) {
            ASSERT_TRUE(QFile::copy(programa() + QLatin1String(n), otra + QLatin1String(n)));
        }
    // Set before the child is started, so that the child inherits it.
    qputenv(kCarpetaPaquete, destino.toUtf8());
    QProcess hijo;
    QByteArray salida;
    // The child prints "lista" when its session is ready and then blocks on its input. Both sides
    // are thus prepared before either runs the command.
    ASSERT_TRUE(dmtest::otroProceso(hijo, kOtraCaja, otra, "InfoDiaOtraCaja.RecibeAlOirSigue", "lista", salida));
    // Collects the child's output until one of two words has appeared. Words already read count,
    // so a late call returns at once. It also gives up when the child ends or stays silent for 60
    // seconds; the checks at the end then judge what was collected.
    const auto espera = [&](const char *una, const char *otraMarca) {
        while (!salida.contains(una) && !salida.contains(otraMarca) && hijo.waitForReadyRead(60000))
            salida += hijo.readAllStandardOutput();
    };

    TfrmMain principal;
    principal.RegistraVentana(QStringLiteral("mnuGetInfoDia"),
                              [](QWidget *duenio) -> QWidget * { return new TfrmGetInfoDia(duenio); });
    // The child is released just before this process runs its own command, so both compete for the
    // mark and either may win. The rest of the test has to hold for both outcomes.
    hijo.write("sigue\n");
    bool aplicado = false;
    const bool dentro =
        conVentana<TfrmGetInfoDia>([&] { principal.EjecutaComando(QStringLiteral("mnuGetInfoDia")); },
                                   [&](TfrmGetInfoDia *w) {
                                       // The other computer tries while this one holds the day.
                                       espera("rechazada", "dentro");
                                       dialogos.esperaConfirma(true, QStringLiteral("del día : 05/03/2024"));
                                       aplicado = w->btAceptarClick();
                                       w->close();
                                   });
    if (!dentro) {
        // The index may be -1 when no message was shown; value() then yields an empty text, and
        // the comparison fails in the ordinary way, where last() on an empty list would not be
        // allowed.
        EXPECT_EQ(dialogos.mensajes().value(dialogos.mensajes().size() - 1), comandos::textoOcupada());
        espera("dentro", "rechazada");
    }
    if (hijo.state() == QProcess::Running) {
        // The second line lets a child that is inside its window take the day. Closing the channel
        // ends the input, so a further read by the child would return instead of blocking.
        hijo.write("sigue\n");
        hijo.closeWriteChannel();
    }
    ASSERT_TRUE(hijo.waitForFinished(120000));
    salida += hijo.readAllStandardOutput();
    ASSERT_EQ(hijo.exitCode(), 0) << salida.toStdString();
    qunsetenv(kCarpetaPaquete);

    const bool suyo = salida.contains("dentro");
    // Exactly one of the two got in: both or neither makes the values equal. The next checks
    // follow from it: the child was refused precisely when this process was inside, and the one
    // inside applied the day.
    EXPECT_NE(dentro, suyo) << salida.toStdString();
    EXPECT_EQ(salida.contains("rechazada"), dentro) << salida.toStdString();
    EXPECT_TRUE(dentro ? aplicado : salida.contains("aplicado 1")) << salida.toStdString();
    EXPECT_EQ(movimientos(), kEnviadas);
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM tPaises WHERE ClavePais = 'ZZZ'")), 1);
    // The mark must be released on both computers, or the command would remain occupied for the
    // next use.
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM tCompUsr WHERE OcupadoCR = 1")), 0);
}

// The other computer of the test above: it starts on its own program folder as the same user of
// branch 12, says it is ready, and at the first line runs the folder command; inside its window
// it says so and waits for a second line before it takes the day.
TEST(InfoDiaOtraCaja, RecibeAlOirSigue)
{
    // The variable is set for the child alone, so an ordinary run of the whole suite skips this
    // test.
    const QString programa = qEnvironmentVariable(kOtraCaja);
    if (programa.isEmpty())
        GTEST_SKIP() << "only as the child of OneUserOnTwoComputersReceivesTheSameDayOnce";
    ScriptedDialogs dialogos;
    ScopedDialogService servicio(dialogos);
    TdmMain dm;
    ASSERT_TRUE(dmtest::arrancaOtraComputadora(dm, programa, dialogos));
    // The session of the other computer is filled in by hand: same company and user, a different
    // computer name. With the last close on 1 March, the package's 5 March is still an open day.
    dm.EmpresaActiva = 12;
    dm.NombreEmpresaActiva = QStringLiteral("Casa Norte");
    dm.ClaveEmpActual = QStringLiteral("ADMIN");
    dm.NivelEmpActual = 0;
    dm.NombreComputadora = QStringLiteral("CAJA2");
    dm.FechaIniOps = QDate(2024, 1, 2);
    dm.FechaUltCierre = QDate(2024, 3, 1);
    dm.Pref.CopyTarget = qEnvironmentVariable(kCarpetaPaquete);
    dm.RegistraComputadora(false, true);
    TfrmMain principal;
    principal.RegistraVentana(QStringLiteral("mnuGetInfoDia"),
                              [](QWidget *duenio) -> QWidget * { return new TfrmGetInfoDia(duenio); });
    std::fputs("lista\n", stdout);
    // Output to a pipe is buffered, so without the flush the parent would not see the word and
    // would keep waiting.
    std::fflush(stdout);
    char linea[16];
    // Blocks until the parent writes its first line. If the input ends instead, fgets returns null
    // and the test fails here.
    ASSERT_TRUE(std::fgets(linea, sizeof linea, stdin));
    bool aplicado = false;
    const bool dentro =
        conVentana<TfrmGetInfoDia>([&] { principal.EjecutaComando(QStringLiteral("mnuGetInfoDia")); },
                                   [&](TfrmGetInfoDia *w) {
                                       // Printed from inside the window, while this process holds
                                       // the command. The parent can then see its own attempt
                                       // refused, or know that it lost, before it sends the line
                                       // that lets the reception go on.
                                       std::fputs("dentro\n", stdout);
                                       std::fflush(stdout);
                                       char otra[16];
                                       (void)std::fgets(otra, sizeof otra, stdin);
                                       dialogos.esperaConfirma(true, QStringLiteral("del día : 05/03/2024"));
                                       aplicado = w->btAceptarClick();
                                       w->close();
                                   });
    // One of three reports reaches the parent: the result of the reception, the refusal for an
    // occupied command, or the texts of whatever else happened, so that the parent's failure
    // output explains it. The parent looks for "aplicado 1" literally.
    if (dentro)
        std::printf("aplicado %d\n", int(aplicado));
    else if (dialogos.mensajes().value(dialogos.mensajes().size() - 1) == comandos::textoOcupada())
        std::fputs("rechazada\n", stdout);
    else
        std::printf("otra cosa: %s\n", qPrintable(dialogos.textos().join(u'|')));
    std::fflush(stdout);
    dm.RegistraComputadora(true, false);
    // dm is a local of this test, so the global pointer is cleared before it is destroyed.
    setDmMain(nullptr);
}

TEST_F(InfoDia, AFolderWhosePackageIsNotThisCompanysOpenDayIsRefused)
{
    TfrmGetInfoDia w;
    w.FormShow();
    const QString noValido = QStringLiteral("El archivo de referencia no es válido,\rseleccione otra carpeta.");
    // Four lines, without the closing "No Borrar" line that a complete reference file has; company
    // and day are otherwise right.
    const QByteArray lineas12 = "Archivo\r\nInfo\r\nEmpresa:12;\r\nFecha Ops:05/03/2024;\r\n";
    struct Caso
    {
        const char *nombre;
        QByteArray referencia;
        bool conTransferencia;
        QString mensaje;
    };
    // The defects follow the reading of the package: first the shape and values of the reference
    // file, where 31/02/2024 is no date, then the company, then the presence of the transfer
    // database, and last its content. The later cases use a reference made by PaqueteDia itself,
    // so the fault lies elsewhere.
    const QList<Caso> casos{
        {"cuatro líneas", lineas12, true, noValido},
        {"empresa cero", "a\r\nb\r\nEmpresa:0;\r\nFecha Ops:05/03/2024;\r\nNo Borrar\r\n", true, noValido},
        {"sin fecha", "a\r\nb\r\nEmpresa:12;\r\nFecha Ops:31/02/2024;\r\nNo Borrar\r\n", true, noValido},
        {"otra empresa", PaqueteDia::Referencia(7, kDia), true,
         "La Información contenida en el archivo\rpertenece a otra Empresa o Sucursal.\r\rSeleccione otra carpeta."},
        {"sin base de transferencia", PaqueteDia::Referencia(12, kDia), false,
         "La carpeta de búsqueda seleccionada no contiene\rel archivo necesario (KeltTrans.db) para descargar "
         "información.\r\rSeleccione otra Carpeta."},
        {"no es una base de datos", PaqueteDia::Referencia(12, kDia), true,
         "La base de datos recibida (KeltTrans.db) no es válida,\rno es posible realizar la descarga."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        escribe(destino + QStringLiteral("/RefCopiaDb.icd"), c.referencia);
        QFile::remove(destino + QStringLiteral("/KeltTrans.db"));
        // Written under a different letter case on purpose. The last case gets the message about
        // an invalid database, not the one about a missing file, so the name is matched without
        // regard to case.
        if (c.conTransferencia)
            escribe(destino + QStringLiteral("/kelttrans.DB"), "no es una base de datos");
        else
            QFile::remove(destino + QStringLiteral("/kelttrans.DB"));
        EXPECT_FALSE(w.btAceptarClick());
        EXPECT_EQ(dialogos.mensajes().last(), c.mensaje);
    }
    // No refusal may have brought operations in.
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM tMovtos")), 0);
}

// ---- the received transfer database is outside input ----

class Recibida : public InfoDia
{
protected:
    void SetUp() override
    {
        InfoDia::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The reception folder has to exist before a test writes into it; CargaTransferencia later
        // reads the file placed there.
        ASSERT_TRUE(RecepcionDia::PreparaCarpeta(*dm));
        // This computer's transfer table holds a row the failed receptions must leave.
        mov("I", 77, 0, 1);
        // Loads the operation just inserted into the transfer table. The result 1 confirms the row
        // is there, since the tests compare against "I 77 0 1.00" afterwards.
        ASSERT_EQ(dm->CargaEntSalParaEnvio(0, kDia), 1);
        archivo = QDir(dm->CarpetaRecepcion()).filePath(QStringLiteral("KeltTrans.db"));
    }
    // A database with tEnvioInfo as `ddl` makes it and one row inserted by `fila`.
    void base(const QString &ddl, const QString &fila)
    {
        // Starts from no file, because CREATE TABLE would fail on the table left by the previous
        // case.
        QFile::remove(archivo);
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hostil"));
            c.setDatabaseName(archivo);
            ASSERT_TRUE(c.open());
            QSqlQuery q(c);
            // SQLite's driver runs one statement per call, so the DDL is cut at semicolons; it
            // must therefore not contain one inside a literal.
            for (const QString &s : ddl.split(u';', Qt::SkipEmptyParts))
                ASSERT_TRUE(q.exec(s)) << s.toStdString();
            if (!fila.isEmpty()) {
                ASSERT_TRUE(q.exec(fila)) << fila.toStdString();
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hostil"));
    }
    QString archivo;
};

TEST_F(Recibida, AnUnsoundTransferDatabaseChangesNoLocalRow)
{
    const QString columnas = QStringLiteral("NumEmp, Tipo, Folio, NumeroDivisa, Sistema, Fecha, Hora, Cotizacion, "
                                            "Cantidad");
    QStringList todas;
    // Column names come from the schema, so the table follows it when columns are added. They are
    // declared without a type, which lets SQLite store 'x' or 'ayer' exactly as given.
    for (const db::ColumnDef &c : esquema::tabla(db::names::Trans, QStringLiteral("tEnvioInfo")).columns)
        todas << c.name;
    const QString crea = QStringLiteral("CREATE TABLE tEnvioInfo (%1)").arg(todas.join(QStringLiteral(", ")));
    QStringList sinUna = todas;
    // CantComis is not among the columns the sample row fills, so that row still goes in and the
    // missing column is the sole defect.
    sinUna.removeAll(QStringLiteral("CantComis"));
    // A sound row of the day. The bad cases replace one value in it: the folio 9 by 'x', the date
    // by 'ayer', or the type 'C' by 'CC'.
    const QString buena = QStringLiteral("INSERT INTO tEnvioInfo (%1) VALUES (12, 'C', 9, 1, 0, '2024-03-05', "
                                         "'11:30:00', 17.5, 10)")
                              .arg(columnas);
    struct Caso
    {
        const char *nombre;
        QString ddl, fila;
        QByteArray crudo; // instead of a database
    };
    // The first case starts with the genuine SQLite signature, so looking at the opening bytes is
    // not enough to reject it.
    const QList<Caso> casos{
        {"bytes que no son base de datos",
         {},
         {},
         QByteArray("SQLite format 3") + '\0' + "basura basura basura basura"},
        {"falta una columna",
         QStringLiteral("CREATE TABLE tEnvioInfo (%1)").arg(sinUna.join(QStringLiteral(", "))),
         buena,
         {}},
        {"una vista en lugar de la tabla",
         QStringLiteral("CREATE TABLE t (%1);CREATE VIEW tEnvioInfo AS SELECT * FROM t").arg(todas.join(u',')),
         {},
         {}},
        {"texto donde va un folio",
         crea,
         QString(buena).replace(QStringLiteral("'C', 9"), QStringLiteral("'C', 'x'")),
         {}},
        {"fecha que no es fecha",
         crea,
         QString(buena).replace(QStringLiteral("2024-03-05"), QStringLiteral("ayer")),
         {}},
        {"texto más largo que la columna",
         crea,
         QString(buena).replace(QStringLiteral("'C'"), QStringLiteral("'CC'")),
         {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.crudo.isEmpty())
            base(c.ddl, c.fila);
        else
            escribe(archivo, c.crudo);
        EXPECT_FALSE(RecepcionDia::CargaTransferencia(*dm));
        EXPECT_EQ(dialogos.mensajes().last(),
                  QStringLiteral("La base de datos recibida (KeltTrans.db) no es válida,\rno es posible realizar la "
                                 "descarga."));
        // The row loaded in SetUp must still be alone in the table: a refused file neither empties
        // it nor adds to it.
        EXPECT_EQ(filasDe(dm->dbTrans().spec().path), QStringList{"I 77 0 1.00"});
    }
    // The same file, sound, replaces the local rows.
    base(crea, buena);
    // The control for the cases above: the same table and row without a defect are accepted, and
    // the local row gives way to the received one.
    EXPECT_TRUE(RecepcionDia::CargaTransferencia(*dm));
    EXPECT_EQ(filasDe(dm->dbTrans().spec().path), QStringList{"C 9 1 10.00"});
}

// ---- the mailbox ----

QByteArray paquete(int empresa, const QString &fecha, const QList<std::pair<QByteArray, QByteArray>> &adjuntos,
                   const QString &asunto = PaqueteDia::kAsunto)
{
    // Builds a multipart mail by hand: the headers, a text part with the company and day lines,
    // and one part per attachment, separated by the boundary "lim" and ended by "--lim--".
    QByteArray m = "From: sur@casa.example\r\nTo: norte@casa.example\r\nSubject: " + asunto.toUtf8() +
                   "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"lim\"\r\n\r\n--lim\r\n"
                   "Content-Type: text/plain; charset=UTF-8\r\n\r\nEmpresa:" +
                   QByteArray::number(empresa) + ";\r\nFecha Ops:" + fecha.toLatin1() + ";\r\n";
    // The disposition is inserted as given, so a test controls quoting, paths and inline or
    // attachment itself. The data goes as base64, which lets the binary database through.
    for (const auto &[disposicion, datos] : adjuntos)
        m += "--lim\r\nContent-Type: application/octet-stream\r\nContent-Disposition: " + disposicion +
             "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + datos.toBase64() + "\r\n";
    return m + "--lim--\r\n";
}

// Adds a POP3 test server and the bytes of a sound transfer database to the day's fixture. SetUp
// produces those bytes with the sending code and then wipes the day, so a test can wrap them in
// whatever mail it needs and receive them as the other site.
class Buzon : public InfoDia
{
protected:
    void SetUp() override
    {
        InfoDia::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(pop.iniciado()) << pop.error().toStdString();
        dm->Pref.PopDir = pop.servidor();
        dm->Pref.CtaMail = pop.opciones().usuario;
        dm->Pref.PassMail = pop.opciones().contrasena;
        TfrmRecMail::PonOpcionesRed({});
        // A sound transfer database of the day, as the other site sent it.
        diaConOperaciones();
        ASSERT_EQ(PaqueteDia::Prepara(*dm, kDia, {}), PaqueteDia::Carga::ConFilas);
        const QString copia = carpeta.archivo(QStringLiteral("envio.db"));
        ASSERT_TRUE(PaqueteDia::CopiaTransferencia(*dm, copia).hecho());
        // The file is kept in memory because the same bytes serve several messages.
        transferencia = lee(copia);
        // From here on the database has none of the day, so what a test finds later can only come
        // from the mail.
        dm->BorraEnvioInfo();
        ejecuta("DELETE FROM tMovtos");
        ejecuta("DELETE FROM tProces");
    }
    bool recibe(QString &dia, QStringList &estados)
    {
        QStringList resumenes;
        TfrmRecMail w;
        // The animation is looked at whenever events run between the POP3 steps.
        animada = false;
        QTimer vigia;
        // An interval of zero fires whenever the event loop is idle. The animation is hidden again
        // by the time RecibeCorreo returns, so it has to be caught while it runs.
        vigia.setInterval(0);
        QObject::connect(&vigia, &QTimer::timeout, [&] { animada = animada || w.aniCopia->isVisible(); });
        vigia.start();
        const bool r = w.RecibeCorreo(12, dm->Pref.PopDir, dm->Pref.CtaMail, dm->Pref.PassMail, PaqueteDia::kAsunto,
                                      true, dia, resumenes);
        // Copied out before the window is destroyed at the end of this method.
        estados = w.historial;
        EXPECT_TRUE(w.aniCopia->isHidden());
        return r;
    }
    bool animada = false;
    ServidorPop3Prueba pop;
    QByteArray transferencia;
};

TEST_F(Buzon, TheNextOpenDayIsTakenAndDeletedWhileEverythingElseIsPassedOver)
{
    const QByteArray bitacora = "\"05/03/2024\",\"ADMIN\",\"0\",\"tPaises\"\r\n";
    // Three mails that must be passed over: a different subject, 1 March, which is already closed,
    // and an open day that brings a journal but no transfer database.
    pop.agrega(paquete(12, "04/03/2024", {{"attachment; filename=\"KeltTrans.db\"", transferencia}}, "Otro asunto"));
    pop.agrega(paquete(12, "01/03/2024", {{"attachment; filename=\"KeltTrans.db\"", transferencia}}));
    pop.agrega(paquete(12, "04/03/2024", {{"attachment; filename=\"Bitacora_12_04032024.CSV\"", bitacora}}));
    // The wanted mail, mixed with parts that must not be stored. The database comes with a Windows
    // path and another letter case, and a second journal is marked inline. "\x7f" and "ELF" are
    // separate literals because E would otherwise be read as a hexadecimal digit.
    pop.agrega(paquete(12, kDiaTexto,
                       {{"attachment; filename=\"../libQuelvar.so\"", "\x7f"
                                                                      "ELF"},
                        {"attachment; filename=\"C:\\\\Tavrin\\\\kelttrans.DB\"; size=10", transferencia},
                        {"attachment; filename=\"Bitacora_12_05032024.CSV\"", bitacora},
                        {"inline; filename=\"Bitacora_12_05032024.CSV\"", "no"},
                        {"attachment; filename=\"Tavrin.INI\"", "[Control]"}}));
    QString dia;
    QStringList estados;
    EXPECT_TRUE(recibe(dia, estados));
    EXPECT_TRUE(animada);
    EXPECT_EQ(dia, kDiaTexto);
    for (const char *e : {"Mensaje de Día Cerrado (no se descarga)...", "Borrando mensaje encontrado...",
                          "Se encontrarón Mensajes en: sucursal12@casa.example"})
        EXPECT_TRUE(estados.contains(QString::fromUtf8(e))) << e << "\n" << estados.join(u'\n').toStdString();
    // Only the found message left the mailbox: the closed day and the one without the
    // transfer database stay as they came.
    EXPECT_EQ(pop.mensajes(), QStringList({"001.eml", "002.eml", "003.eml"}));
    const QDir staging(dm->CarpetaRecepcion());
    // Two files are kept, under their plain names: the path is gone and kelttrans.DB has become
    // KeltTrans.db.
    EXPECT_EQ(staging.entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"Bitacora_12_05032024.CSV", "KeltTrans.db"}));
    // The content tells the two journals apart: the attachment was stored, not the inline part
    // holding "no".
    EXPECT_EQ(lee(staging.filePath("Bitacora_12_05032024.CSV")), bitacora);
    // The mask picks out reading by group and others and entering by others; none of these may be
    // set on the reception folder.
    EXPECT_EQ(QFileInfo(staging.path()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());
    for (const QString &nombre : {QStringLiteral("libQuelvar.so"), QStringLiteral("Tavrin.INI")})
        EXPECT_FALSE(QFile::exists(staging.filePath(nombre))) << nombre.toStdString();
    // Its name began with "../", so the folder of the test is looked at as well as the reception
    // folder.
    EXPECT_FALSE(QFile::exists(carpeta.archivo(QStringLiteral("libQuelvar.so"))));

    dialogos.esperaConfirma(true, QStringLiteral("del día : 05/03/2024"));
    // The day text returned by the mailbox step is handed on to the step that applies the package.
    EXPECT_TRUE(RecepcionDia::Descarga(*dm, dia));
    dialogos.verifica();
    EXPECT_EQ(movimientos(), kEnviadas);
}

TEST_F(Buzon, AnotherCompanysOrAnUnreadableDaysPackage)
{
    struct Caso
    {
        const char *nombre;
        int empresa;
        QString fecha;
        bool encontrado;
        QString dia;
        QString estado;
    };
    // A package for company 7 stays unread. One with a date that does not exist is taken all the
    // same, and the day reported for it is the current date.
    const QList<Caso> casos{
        {"empresa 7", 7, kDiaTexto, false, {}, "Mensaje para otra Empresa (no se descarga)..."},
        {"31 de febrero", 12, "31/02/2024", true, QDate::currentDate().toString("dd/MM/yyyy"),
         "Borrando mensaje encontrado..."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        pop.agrega(paquete(c.empresa, c.fecha, {{"attachment; filename=KeltTrans.db", transferencia}}));
        QString dia;
        QStringList estados;
        EXPECT_EQ(recibe(dia, estados), c.encontrado);
        EXPECT_EQ(dia, c.dia);
        EXPECT_TRUE(estados.contains(c.estado)) << estados.join(u'\n').toStdString();
        // The mailbox is emptied between cases, so the next one meets its own message and nothing
        // else.
        for (const QString &m : pop.mensajes())
            QFile::remove(QDir(pop.carpeta()).filePath(m));
    }
}

TEST_F(Buzon, TheCommandReportsAnEmptyMailboxAndAFailedLoginKeepsTheWindowUntilCancel)
{
    TfrmMain principal;
    // The handler is registered as an action, not as a window, because mnuRecMailClick makes its
    // own window and reports the outcome itself.
    principal.RegistraAccion(QStringLiteral("mnuRecMail"), [&] { TfrmRecMail::mnuRecMailClick(*dm, &principal); });
    principal.EjecutaComando(QStringLiteral("mnuRecMail"));
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No se encontraron operaciones en el e-Mail\rpara la "
                                                         "Empresa: Casa Norte\r\rRecuerde que el sistema no recibe "
                                                         "operaciones\rde Días ya Cerrados."));

    // From here the login fails, since the server still expects the password set in SetUp.
    dm->Pref.PassMail = QStringLiteral("equivocada");
    bool seguiaAbierta = false, animacionParada = false;
    ASSERT_TRUE(conVentana<TfrmRecMail>([&] { principal.EjecutaComando(QStringLiteral("mnuRecMail")); },
                                        [&](TfrmRecMail *w) {
                                            // The look is delayed by 300 ms so that the failed
                                            // login has time to happen. The window should then
                                            // still be open with the animation stopped, and
                                            // pressing btCancelar ends the command.
                                            QTimer::singleShot(300, w, [&, w] {
                                                seguiaAbierta = w->isVisible();
                                                animacionParada = w->aniCopia->isHidden();
                                                w->btCancelar->click();
                                            });
                                        }));
    EXPECT_TRUE(seguiaAbierta);
    EXPECT_TRUE(animacionParada) << "the window waits for Cancelar with nothing being copied";
    const QStringList m = dialogos.mensajes();
    // Required before the next lines index the message before the last one.
    ASSERT_GE(m.size(), 2);
    EXPECT_TRUE(m[m.size() - 2].contains(QStringLiteral("rechazó la cuenta"))) << m[m.size() - 2].toStdString();
    // The message names the rejected account but must not repeat the password that was tried.
    EXPECT_FALSE(m[m.size() - 2].contains(QStringLiteral("equivocada")));

    // Without a server name the command stops at the incomplete settings, and the message sends
    // the user to the configuration.
    dm->Pref.PopDir.clear();
    principal.EjecutaComando(QStringLiteral("mnuRecMail"));
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("La información del correo para recepción está incompleta,"
                                                         "\rdeberá entrar a la configuración del e-Mail."));
}

} // namespace
