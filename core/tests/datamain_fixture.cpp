/*
 * Builds and tears down the data module for tests that run its real start in a temporary program
 * folder. SetUp creates the module, makes it the global one and fills its hooks with recorders;
 * only then may arranca run the start, which uses the folder, the INI file and the hooks. The two
 * free functions play a second computer: one launches this test program again, the other starts a
 * module inside that process.
 */
#include "datamain_fixture.h"

#include "common/inifile.h"
#include "core/schema/actualizaesquema.h"
#include "core/schema/esquema.h"
#include "core/tests/dbtest.h"
#include "platform/aliasstore.h"

#include <QCoreApplication>

namespace dmtest {

DataMainTest::DataMainTest() = default;

bool DataMainTest::esPostgres()
{
    return dbtest::backend() == db::Backend::PostgreSQL;
}

void DataMainTest::SetUp()
{
    TV_SKIP_WITHOUT_BACKEND();
    ASSERT_TRUE(carpeta.valido());
    dm = std::make_unique<TdmMain>();
    setDmMain(dm.get());
    dm->enlaces.marcaActualizacionesHechas = [this] {
        ++instalaciones;
        esquema::MarcaActualizacionesHechas(dm->RutaPravedb, dm->RutaIni);
    };
    dm->enlaces.enviaAvisoATodas = [this](const QString &aviso) { avisos << aviso; };
    dm->enlaces.registraComputadora = [this](bool quitar, bool agregar) {
        registros << QStringLiteral("%1,%2").arg(quitar).arg(agregar);
    };
    dm->enlaces.empresaOcupada = [this](int empresa) { return ocupadas.contains(empresa); };
    dm->enlaces.ponAliasSQL = [this] { ++aliasSQL; };
    if (esPostgres())
        preparaPrincipal();
}

// The server database outlives each test, unlike the temporary folder, so the main tables are
// dropped first and the start finds none from an earlier run.
void DataMainTest::preparaPrincipal()
{
    const db::ConnectionSpec spec = dbtest::spec();
    {
        db::Database limpia = db::Database::open(QStringLiteral("dmtest.limpieza"), spec);
        for (const db::TableDef &t : esquema::tablas(db::names::Main))
            limpia.dropTable(t.name);
    }
    // Closed by name only after the block has destroyed the handle that was using the connection.
    db::Database::close(QStringLiteral("dmtest.limpieza"));
    AliasDestino d;
    d.tipo = AliasDestino::Tipo::PostgreSQL;
    d.host = spec.host;
    d.puerto = spec.port;
    d.usuario = spec.user;
    d.baseDatos = spec.database;
    AliasStore(ini()).escribe(QStringLiteral("TavrinDb"), d);
    TIniFile(ini()).WriteString(QStringLiteral("Control"), QStringLiteral("DataBasePath"), datos());
    QDir().mkpath(datos());
}

void DataMainTest::arranca()
{
    dm->dmMainCreate(programa() + QStringLiteral("Tavrin"));
}

void DataMainArrancadoTest::SetUp()
{
    DataMainTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be checked here
    // before starting the module.
    if (IsSkipped())
        return;
    arranca();
    ASSERT_FALSE(dm->InicioFallido) << dialogos.textos().join(u'|').toStdString();
}

void DataMainTest::TearDown()
{
    // The module goes before the connections it uses are closed, and the global pointer is cleared
    // so that it does not dangle.
    dm.reset();
    setDmMain(nullptr);
    db::Database::closeAll();
}

::testing::AssertionResult otroProceso(QProcess &p, const char *variable, const QString &programa, const char *prueba,
                                       const char *marca, QByteArray &salida)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), programa);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(prueba)});
    if (!p.waitForStarted(30000))
        return ::testing::AssertionFailure() << "did not start";
    // Each wait has its own 60 seconds, so the limit is on silence and not on the total time. On
    // success the process is left running for the caller.
    while (!salida.contains(marca) && p.state() == QProcess::Running && p.waitForReadyRead(60000))
        salida += p.readAllStandardOutput();
    if (!salida.contains(marca))
        return ::testing::AssertionFailure() << salida.toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult arrancaOtraComputadora(TdmMain &dm, const QString &programa, const ScriptedDialogs &dialogos)
{
    setDmMain(&dm);
    dm.enlaces.marcaActualizacionesHechas = [] {};
    dm.enlaces.enviaAvisoATodas = [](const QString &) {};
    dm.enlaces.registraComputadora = [](bool, bool) {};
    dm.enlaces.empresaOcupada = [](int) { return false; };
    dm.enlaces.ponAliasSQL = [] {};
    dm.dmMainCreate(programa + QStringLiteral("Tavrin"));
    if (dm.InicioFallido)
        return ::testing::AssertionFailure() << dialogos.textos().join(u'|').toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace dmtest
