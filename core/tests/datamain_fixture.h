#pragma once
// A program folder in a temporary directory for the data module's start: the program file
// "Tavrin" lives there, so Tavrin.INI, the per-computer databases and the installation key
// go there too. The databases get the real structure; the main one is a SQLite file in the
// data folder, or, with TAVRIN_TEST_BACKEND=postgresql, the test server named by its alias.

#include "common/testing/scripteddialogs.h"
#include "common/testing/testsupport.h"
#include "core/datamain.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace dmtest {

class DataMainTest : public ::testing::Test
{
protected:
    DataMainTest();
    void SetUp() override;
    void TearDown() override;

    // The program's folder, with a trailing "/".
    QString programa() const { return carpeta.path() + QLatin1Char('/'); }
    QString datos() const { return carpeta.path() + QStringLiteral("/DataBase"); }
    QString ini() const { return carpeta.archivo(QStringLiteral("Tavrin.INI")); }
    QString pravedb() const { return datos() + QStringLiteral("/Pravedb.zel"); }

    // Fills the hooks the schema and the other routines would fill, then runs the start.
    void arranca();
    // With PostgreSQL, points the main alias at the test server before the start.
    void preparaPrincipal();
    static bool esPostgres();

    TempDataFolder carpeta;
    ScriptedDialogs dialogos;
    ScopedDialogService servicio{dialogos};
    std::unique_ptr<TdmMain> dm;
    QStringList avisos;    // notices sent to every computer
    QStringList registros; // "quitar,agregar" of each registration of the computer
    QList<int> ocupadas;   // companies a one-user process holds
    int instalaciones = 0; // fresh installs of the main database
    int aliasSQL = 0;      // the central data source written
};

// The same, started: every test begins after a good start on a fresh data folder.
class DataMainArrancadoTest : public DataMainTest
{
protected:
    void SetUp() override;
};

// This test program again as another computer of the program folder `programa` (its path in
// the environment variable `variable`), running only the test `prueba`, until it prints `marca`.
::testing::AssertionResult otroProceso(QProcess &p, const char *variable, const QString &programa, const char *prueba,
                                       const char *marca, QByteArray &salida);
// The data module of that other computer, started on its program folder with hooks that do nothing.
::testing::AssertionResult arrancaOtraComputadora(TdmMain &dm, const QString &programa,
                                                  const ScriptedDialogs &dialogos);

} // namespace dmtest
