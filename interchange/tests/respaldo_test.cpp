// The backup of the main database and the month's empty history database.

#include "common/testing/discochico.h"
#include "core/db/database.h"
#include "core/db/dataset.h"
#include "interchange/copydb.h"
#include "interchange/pasehist.h"
#include "interchange/respaldo.h"
#include "interchange/tests/sucursal_fixture.h"
#include "platform/rutas.h"
#include "shell/main.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

namespace {

// Returns void because ASSERT_TRUE needs it. A failed open ends only this helper, and the calling
// test goes on.
void escribe(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Each test starts with an existing, empty backup folder set as the preference. The helpers cover
// what the tests keep asking: whether the program is connected again, and how many rows a database
// file holds.
class RespaldoTest : public intertest::SucursalTest
{
protected:
    void SetUp() override
    {
        SucursalTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        destino = carpeta.archivo(QStringLiteral("Respaldo"));
        QDir().mkpath(destino);
        dm->Pref.CopyDBTarget = destino;
    }

    // The program works on its database again, with the tables of the start.
    void conectado()
    {
        // These assertions end only this helper, so a test that calls it goes on to its next line
        // after a failure.
        ASSERT_TRUE(db::Database::isOpen(db::names::Main));
        ASSERT_TRUE(dm->tDivisas && dm->tDivisas->isOpen());
        // Exactly one row: reconnecting may neither lose this computer's registration nor add a
        // second one.
        EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT COUNT(*) FROM tCompUsr WHERE CompName = 'CAJA1'")).toInt(),
                  1);
    }

    // Counts through a connection of its own, apart from the program's. The result is -1 when the
    // file does not open or the table is missing, so a count of 0 proves that both exist.
    static qint64 filas(const QString &archivo, const QString &tabla)
    {
        qint64 n = -1;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("revision"));
            c.setDatabaseName(archivo);
            // Without read-only, SQLite would create a missing file on opening it, and the check
            // itself would leave a database behind.
            c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (c.open()) {
                QSqlQuery q(c);
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + tabla) && q.next())
                    n = q.value(0).toLongLong();
            }
            c.close();
        }
        // Outside the inner block on purpose: the connection handle and the query must be
        // destroyed first, or Qt warns that the connection is still in use.
        QSqlDatabase::removeDatabase(QStringLiteral("revision"));
        return n;
    }

    // The caller owns the window and keeps it in a unique_ptr. CopyDBTarget has to be set before
    // the call.
    TfrmCopyDb *ventana()
    {
        auto *w = new TfrmCopyDb;
        // Closing must not delete the window, since the caller's unique_ptr deletes it as well.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->espera = {};
        w->FormShow();
        return w;
    }

    QString destino;
};

TEST_F(RespaldoTest, TheBackupHoldsTheLastWriteAndTheProgramIsConnectedAgainWhateverTheAnswer)
{
    if (esPostgres())
        GTEST_SKIP() << "the SQLite backup";
    // Another till's write, still in the write-ahead log while that till keeps its connection.
    QSqlDatabase otra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("otracaja"));
    otra.setDatabaseName(datos() + QStringLiteral("/Tavrin.db"));
    ASSERT_TRUE(otra.open());
    // Stops this connection from moving the log into the main file by itself. The new row then
    // stays in the write-ahead log, and a plain copy of Tavrin.db would miss it.
    QSqlQuery(otra).exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    ASSERT_TRUE(QSqlQuery(otra).exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (13, 'Sur')")));

    std::unique_ptr<TfrmCopyDb> w(ventana());
    EXPECT_EQ(w->lbDestino->text(), rutas::aGuardada(destino));
    EXPECT_TRUE(w->btCopiarClick());
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("La Base de Datos se copió correctamente."));
    conectado();
    const QString copia = destino + QStringLiteral("/Tavrin.db");
    // Branch 12 from the fixture and the 13 just inserted; a count of 1 would mean that the log
    // was left out.
    EXPECT_EQ(filas(copia, QStringLiteral("tEmpresa")), 2);

    // An existing backup and the answer No: no copy, and connected again.
    QSqlQuery(otra).exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (14, 'Este')"));
    dialogos.esperaConfirma(false, QStringLiteral("Ya existe una copia de la Base de Datos\ren la carpeta ") +
                                       rutas::aGuardada(destino) +
                                       QStringLiteral("\r\r¿Desea re-emplazar el archivo?"));
    EXPECT_FALSE(w->btCopiarClick());
    dialogos.verifica();
    conectado();
    EXPECT_EQ(filas(copia, QStringLiteral("tEmpresa")), 2);
    otra.close();
    // Drops the last handle on the connection, which removeDatabase needs in order to go without a
    // warning.
    otra = {};
    QSqlDatabase::removeDatabase(QStringLiteral("otracaja"));

    // A folder set by hand to the data folder: nothing at all happens.
    const qsizetype vistos = dialogos.textos().size();
    // Set straight in the preference, which goes round the refusals that btSelecClick makes when a
    // folder is picked.
    dm->Pref.CopyDBTarget = rutas::aGuardada(datos());
    std::unique_ptr<TfrmCopyDb> enDatos(ventana());
    EXPECT_FALSE(enDatos->btCopiarClick());
    // No message and no question were shown; the false result is the only sign that nothing was
    // copied.
    EXPECT_EQ(dialogos.textos().size(), vistos);
    conectado();
}

// A refused folder must leave the window on the earlier one, while an accepted folder changes both
// the window and the preference.
TEST_F(RespaldoTest, FoldersThatMayNotHoldTheBackupAreRefused)
{
    std::unique_ptr<TfrmCopyDb> w(ventana());
    const QString nombre = Respaldo::NombreRespaldo(*dm);
    struct Caso
    {
        QString carpeta, mensaje;
    };
    // The data folder is given in capitals and with a slash at the end, so the refusal has to
    // recognise it despite both differences.
    const QList<Caso> casos{
        {programa(), "No es posible utilizar la carpeta del Tavrin,\rIntentelo en otro directorio."},
        {datos().toUpper() + QStringLiteral("/"),
         "No es posible utilizar la misma carpeta de la Base de Datos,\rIntentelo en otro directorio."},
        {dm->RutaBitacora, "No es posible utilizar la carpeta Bitacora,\rIntentelo en otro directorio."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.carpeta.toStdString());
        dialogos.esperaArchivo(QDir(c.carpeta).filePath(nombre), QStringLiteral("Guardar como"));
        w->btSelecClick();
        EXPECT_EQ(dialogos.mensajes().last(), c.mensaje);
        EXPECT_EQ(w->carpeta(), QDir::cleanPath(destino));
    }
    const QString otra = carpeta.archivo(QStringLiteral("Otra"));
    QDir().mkpath(otra);
    // Typed without an extension: the window has to add the one that belongs to the database in
    // use.
    dialogos.esperaArchivo(otra + QStringLiteral("/Semanal"), QStringLiteral("Guardar como"));
    w->btSelecClick();
    dialogos.verifica();
    EXPECT_EQ(w->nombre(), esPostgres() ? QStringLiteral("Semanal.dump") : QStringLiteral("Semanal.db"));
    EXPECT_EQ(dm->Pref.CopyDBTarget, rutas::aGuardada(otra));
    EXPECT_EQ(dialogos.registros().last().texto, Respaldo::Filtro(*dm));
}

// The test has two passes. While discochico gives no folder, it hands itself to CorreTestActual
// and reports that result; with a folder given, it goes on to the checks below.
TEST_F(RespaldoTest, ABackupOnAFullDiskLeavesTheEarlierOneWholeAndTheProgramConnected)
{
    if (esPostgres())
        GTEST_SKIP() << "the SQLite backup";
    if (discochico::Carpeta().isEmpty()) {
        const int rc = discochico::CorreTestActual(destino, 64);
        // A negative result is taken as a system that cannot provide the small disk, which is a
        // skip and not a failure.
        if (rc < 0)
            GTEST_SKIP() << "no private mount namespace on this system";
        EXPECT_EQ(rc, 0);
        return;
    }
    const QString copia = discochico::Carpeta() + QStringLiteral("/Tavrin.db");
    // Not a real database but a short known text, so the final comparison shows byte by byte that
    // the earlier backup was not touched.
    escribe(copia, "la copia de ayer");
    dm->Pref.CopyDBTarget = discochico::Carpeta();
    std::unique_ptr<TfrmCopyDb> w(ventana());
    // The user agrees to the replacement, so the old file is at stake when the space runs out.
    dialogos.esperaConfirma(true, QStringLiteral("¿Desea re-emplazar el archivo?"));
    EXPECT_FALSE(w->btCopiarClick());
    dialogos.verifica();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("No hay suficiente espacio en el disco destino.\r\rSeleccione otra Carpeta."));
    QFile f(copia);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "la copia de ayer");
    // Hidden files are listed as well, so that a half-written temporary file would show up
    // whatever its name.
    EXPECT_EQ(QDir(discochico::Carpeta()).entryList(QDir::Files | QDir::Hidden), QStringList{"Tavrin.db"});
    conectado();
}

TEST_F(RespaldoTest, OnPostgreSQLTheDumpRestoresTheSameRowsAndThePasswordStaysOffTheCommandLine)
{
    if (!esPostgres())
        GTEST_SKIP() << "the PostgreSQL dump";
    // pg_dump through a wrapper that records the arguments it was given.
    const QString argumentos = carpeta.archivo(QStringLiteral("argumentos.txt"));
    const QString envoltura = carpeta.archivo(QStringLiteral("pg_dump"));
    // The script writes each argument on a line of its own and then uses exec, which puts the real
    // pg_dump in the shell's place, so the exit code the program sees is pg_dump's own.
    escribe(envoltura,
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argumentos.toUtf8() + "'\nexec /usr/bin/pg_dump \"$@\"\n");
    // The file is created without the right to be executed, and the program could not start it.
    QFile::setPermissions(envoltura, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Respaldo::PonPgDump(envoltura);
    dm->dbMain().exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (13, 'Sur')"));

    std::unique_ptr<TfrmCopyDb> w(ventana());
    EXPECT_EQ(w->nombre(), QStringLiteral("Tavrin.dump"));
    const bool hecho = w->btCopiarClick();
    // The usual path is put back before the result is asserted, because a failed ASSERT leaves the
    // test at once and the wrapper would stay set.
    Respaldo::PonPgDump(QStringLiteral("/usr/bin/pg_dump"));
    ASSERT_TRUE(hecho) << dialogos.textos().join(u'|').toStdString();
    conectado();
    const db::ConnectionSpec spec = dm->dbMain().spec();
    QFile a(argumentos);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    const QString dados = QString::fromUtf8(a.readAll());
    EXPECT_TRUE(dados.contains(QStringLiteral("--format=custom")));
    // Every text contains the empty text, so without a password this check would fail for no
    // reason.
    if (!spec.password.isEmpty()) {
        EXPECT_FALSE(dados.contains(spec.password));
    }

    // Restored into a scratch database, the dump holds the same rows.
    const QString scratch = QStringLiteral("tavrin_restaura_%1").arg(QCoreApplication::applicationPid());
    dm->dbMain().exec(QStringLiteral("CREATE DATABASE ") + scratch);
    QProcess r;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The PostgreSQL tools read the password from this variable, so it stays out of the arguments
    // here as well.
    if (!spec.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), spec.password);
    r.setProcessEnvironment(env);
    r.start(QStringLiteral("/usr/bin/pg_restore"),
            {QStringLiteral("--no-owner"), QStringLiteral("-h"), spec.host, QStringLiteral("-p"),
             QString::number(spec.port), QStringLiteral("-U"), spec.user, QStringLiteral("-d"), scratch,
             destino + QStringLiteral("/Tavrin.dump")});
    // Waits at most 120000 ms, two minutes; the exit code is worth reading only once the process
    // has ended.
    ASSERT_TRUE(r.waitForFinished(120000));
    EXPECT_EQ(r.exitCode(), 0) << r.readAllStandardError().toStdString();
    db::ConnectionSpec otro = spec;
    otro.database = scratch;
    {
        const db::Database restaurada = db::Database::open(QStringLiteral("restaurada"), otro);
        EXPECT_EQ(restaurada.scalar(QStringLiteral("SELECT COUNT(*) FROM tEmpresa")).toInt(), 2);
    }
    // The connection is closed before the drop, because PostgreSQL refuses to drop a database that
    // still has sessions.
    db::Database::close(QStringLiteral("restaurada"));
    dm->dbMain().exec(QStringLiteral("DROP DATABASE ") + scratch);

    // A server that cannot be reached: the error text with pg_dump's exit code, connected again.
    db::ConnectionSpec caido = spec;
    // Only the port is changed, to one where no server is expected, so the failure comes from
    // connecting and not from the user or the database name.
    caido.port = 1;
    const auto fallo = Respaldo::Respalda(caido, destino + QStringLiteral("/Otro.dump"));
    EXPECT_FALSE(fallo.hecho());
    EXPECT_EQ(Respaldo::TextoFalla(fallo),
              QStringLiteral("Se presentó un error (%1) al grabar la información.").arg(fallo.codigo));
    EXPECT_NE(fallo.codigo, 0);
    EXPECT_FALSE(QFile::exists(destino + QStringLiteral("/Otro.dump")));
}

TEST_F(RespaldoTest, TheHistoryWindowOffersThePreviousMonthAndMakesItsEmptyDatabase)
{
    struct Caso
    {
        QDate hoy;
        QString mes;
        int anio;
        QString archivo;
    };
    // January has to step back over the year end to December 2024. The month goes into the file
    // name without padding: March 2024 gives 20243 and December 202412.
    const Caso casos[] = {
        {QDate(2025, 1, 15), "DICIEMBRE", 2024, "Tavrin202412.db"},
        {QDate(2024, 4, 2), "MARZO", 2024, "Tavrin20243.db"},
    };
    for (const Caso &c : casos) {
        TfrmPaseHist w;
        w.espera = {};
        // The day is fixed before FormShow, so that the month offered does not depend on the date
        // of the test run.
        w.PonHoy(c.hoy);
        w.FormShow();
        EXPECT_EQ(w.cbMes->currentText(), c.mes);
        EXPECT_EQ(w.edAnio->value(), c.anio);
        EXPECT_EQ(w.lbArchivo->text(), c.archivo);
    }

    TfrmPaseHist w;
    w.espera = {};
    w.PonHoy(QDate(2024, 4, 2));
    w.FormShow();
    const QDir historial(dm->RutaDbMensuales);
    // With the template gone, the click has to build it anew before the month's file can be made.
    QFile::remove(historial.filePath(QStringLiteral("DBBase.db")));
    EXPECT_TRUE(w.btCopiarClick());
    // The template has the main tables and none of their seed rows; the month's file opens with them.
    EXPECT_EQ(filas(historial.filePath(QStringLiteral("DBBase.db")), QStringLiteral("tDivisas")), 0);
    EXPECT_EQ(filas(historial.filePath(QStringLiteral("Tavrin20243.db")), QStringLiteral("tMovtos")), 0);
    EXPECT_EQ(filas(historial.filePath(QStringLiteral("Tavrin20243.db")), QStringLiteral("tProces")), 0);

    dialogos.esperaConfirma(false, QStringLiteral("Ya existe la Base de Datos del Mes\ren la carpeta ") +
                                       rutas::aGuardada(dm->RutaDbMensuales) +
                                       QStringLiteral("\r\r¿Desea re-emplazarla?"));
    EXPECT_FALSE(w.btCopiarClick());
    dialogos.verifica();

    // With the main connection closed the process must end in a message, not in an exception that
    // reaches the test.
    db::Database::close(db::names::Main);
    EXPECT_FALSE(w.btCopiarClick());
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible realizar el Proceso\rporqué la Base de Datos "
                                                         "se encuentra bloqueada.\r\rDeberá intentarlo más tarde"));
    dm->baseDatos(db::names::Main);
}

TEST_F(RespaldoTest, TheBackupCommandOpensItsWindow)
{
    TfrmMain principal;
    principal.RegistraVentana(QStringLiteral("mnuCopyDb"),
                              [](QWidget *duenio) -> QWidget * { return new TfrmCopyDb(duenio); });
    bool vista = false;
    QTimer vigia;
    vigia.setInterval(5);
    // The result is checked as soon as EjecutaComando returns, so the window has to be found and
    // closed while the command still runs. The timer does this from inside the window's own event
    // loop.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget *v : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<TfrmCopyDb *>(v); w && w->isVisible() && !vista) {
                // Set before anything else, so that a later tick does not handle the window a
                // second time.
                vista = true;
                EXPECT_EQ(w->windowTitle(), QStringLiteral("Copia de la Base de Datos para Respaldo"));
                EXPECT_EQ(w->lbDestino->text(), rutas::aGuardada(destino));
                // Lets the command return; while the window stays open, the test would wait in it.
                w->close();
            }
    });
    vigia.start();
    principal.EjecutaComando(QStringLiteral("mnuCopyDb"));
    EXPECT_TRUE(vista);
}

} // namespace
