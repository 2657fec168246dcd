// The data module's start on temporary program and data folders: aliases, databases,
// folders, the old own PEP list, the base tables, the active company and the error box.

#include "datamain_fixture.h"

#include "common/inifile.h"
#include "core/schema/esquema.h"
#include "platform/aliasstore.h"
#include "platform/rutas.h"

#include <QFile>
#include <QFileInfo>

using namespace dmtest;

namespace {

// The same section name is read in both the program's INI and the pravedb() file, so a check has
// to pass the right file as well as the key.
const QString kControl = QStringLiteral("Control");

// The file is opened afresh on each call, so a test sees what the start left on disk. The default
// "<falta>" keeps a key that is not there apart from one that is there but empty, a difference the
// PEP list test relies on.
QString leeIni(const QString &ini, const QString &seccion, const QString &clave)
{
    return TIniFile(ini).ReadString(seccion, clave, QStringLiteral("<falta>"));
}

// Makes the parent folders first, then replaces whatever the file held. The ASSERT only leaves
// this helper: the calling test carries on with a failure recorded, so later checks may fail as a
// consequence.
void escribeArchivo(const QString &ruta, const QByteArray &contenido)
{
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenido);
}

// A file that is missing or cannot be opened reads as empty, so comparing with non-empty content
// also proves that the file exists.
QByteArray leeArchivo(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The module is not started by the fixture here. Each test first prepares its INI, files or hooks
// and then calls arranca() itself, because the start reads them at that moment.
class InicioTest : public DataMainTest
{
};

TEST_F(InicioTest, DataFolderEmptyGoesBesideTheProgramAndTheStartMakesItsFolders)
{
    if (esPostgres())
        GTEST_SKIP() << "the main database's folder is a file path";
    arranca();

    EXPECT_FALSE(dm->InicioFallido);
    EXPECT_EQ(dm->TituloAplicacion, QStringLiteral("Tavrin"));
    EXPECT_EQ(DialogService::tituloPrograma(), QStringLiteral("Tavrin"));
    EXPECT_EQ(dm->RutaAplicacion, programa());
    EXPECT_EQ(dm->RutaBaseDatos, datos());
    // Paths are kept in the INI in the form aGuardada() gives, with backslashes, so an expected
    // key or alias must go through it. AliasStore::destino() gives back the path in the form the
    // program uses.
    EXPECT_EQ(leeIni(ini(), kControl, QStringLiteral("DataBasePath")), rutas::aGuardada(datos()));
    // datos() has no closing separator and programa() has one, which is why only the first is
    // joined with a slash.
    EXPECT_EQ(AliasStore(ini()).destino(QStringLiteral("TavrinDb")).ruta, datos() + QStringLiteral("/Tavrin.db"));
    EXPECT_EQ(AliasStore(ini()).destino(QStringLiteral("KeltLocDb")).ruta, programa() + QStringLiteral("KeltLoc.db"));
    EXPECT_EQ(AliasStore(ini()).destino(QStringLiteral("KeltTransDb")).ruta,
              programa() + QStringLiteral("KeltTrans.db"));
    EXPECT_TRUE(QFileInfo::exists(datos() + QStringLiteral("/Tavrin.db")));
    EXPECT_TRUE(dm->dbMain().tableExists(QStringLiteral("tEmpresa")));
    // The counter goes up through the marcaActualizacionesHechas hook, so 1 means that the main
    // database was installed once during this start.
    EXPECT_EQ(instalaciones, 1);

    // The loop checks isDir() and not just existence, since a plain file with one of these names
    // would otherwise pass.
    for (const QString &sub :
         {QStringLiteral("/Bitacora"), QStringLiteral("/ArchTexto"), QStringLiteral("/DbMensuales"),
          QStringLiteral("/Archivos CFDI"), QStringLiteral("/Archivos CFDI/Cancelados")})
        EXPECT_TRUE(QFileInfo(datos() + sub).isDir()) << sub.toStdString();
    // The images folder has a path after the start but is not created by it, unlike the ones
    // above.
    EXPECT_FALSE(QFileInfo::exists(dm->RutaImagenes));
    EXPECT_EQ(dm->RutaArchivosCFDI, datos() + QStringLiteral("/Archivos CFDI"));

    // Every database of the installation is made, silently.
    EXPECT_TRUE(dm->ListaPSRDisponible);
    EXPECT_TRUE(dialogos.textos().isEmpty()) << dialogos.textos().join(u'|').toStdString();
    // Nor is the PEP-list library: the entry stays empty.
    EXPECT_EQ(dm->F01BuscaPEP, nullptr);
    EXPECT_GE(dm->IndiceImpresora, -1);
    // Days and months are looked up counting from 1, and the week begins on Sunday.
    // QDate::dayOfWeek() counts Monday as 1, so its result cannot be used here as it is.
    EXPECT_EQ(dm->DiasSemana.value(1), QStringLiteral("Domingo"));
    EXPECT_EQ(dm->MesesMayusculas.value(12), QStringLiteral("DICIEMBRE"));
    EXPECT_EQ(dm->MesesAbrev.value(8), QStringLiteral("Ago"));
    EXPECT_EQ(leeIni(ini(), kControl, QStringLiteral("VerTipo")), QStringLiteral("1"));

    EXPECT_EQ(instalaciones, 1);
    // Each row pairs a connection with its file and one table of its schema. Checking all three
    // tells apart a file that was never made, one that was made but not left open, and one that
    // was opened without its tables.
    const struct
    {
        QString conexion, archivo, tabla;
    } hechas[] = {
        {db::names::Local, programa() + QStringLiteral("KeltLoc.db"), QStringLiteral("tRecibos")},
        {db::names::Trans, programa() + QStringLiteral("KeltTrans.db"), QStringLiteral("tEnvioInfo")},
        {db::names::ListaPSR, datos() + QStringLiteral("/ListaPSRDb/ListaPSR.db"), QStringLiteral("tPersonasRiesgo")},
        {db::names::ListaPEPs, datos() + QStringLiteral("/ListaPEPs/ListaPEPs.db"), QStringLiteral("tPEPsLocal")},
        {db::names::ListaSAT, datos() + QStringLiteral("/ListaSAT/ListaSAT.db"), QStringLiteral("tContribuyentes")},
        {db::names::ListaCPs, datos() + QStringLiteral("/ListaCPsDb/ListaCPs.db"), QStringLiteral("tCodigosPostales")},
    };
    for (const auto &h : hechas) {
        EXPECT_TRUE(QFileInfo::exists(h.archivo)) << h.archivo.toStdString();
        EXPECT_TRUE(db::Database::isOpen(h.conexion)) << h.conexion.toStdString();
        EXPECT_TRUE(dm->baseDatos(h.conexion).tableExists(h.tabla)) << h.tabla.toStdString();
    }
}

// Covers two kinds of damage: the PSR list is gone altogether, and the SAT list is a valid
// database with no tables. Both must come back complete, so the start has to look at the tables
// and not only at whether the file exists.
TEST_F(InicioTest, ListDatabaseLostOrLeftWithoutTablesIsMadeAgainAtTheNextStart)
{
    if (esPostgres())
        GTEST_SKIP() << "the lists are files beside the main database";
    arranca();
    const QString psr = datos() + QStringLiteral("/ListaPSRDb/ListaPSR.db");
    const QString sat = datos() + QStringLiteral("/ListaSAT/ListaSAT.db");
    // The module goes before the connections it uses, and closeAll() comes before the files are
    // touched: SQLite must not hold them while they are deleted or replaced.
    dm.reset();
    db::Database::closeAll();
    // The -wal and -shm files are SQLite's companions of a database in write-ahead mode. They go
    // with the main file, because a log left behind could be taken for that of the new database.
    for (const QString &sufijo : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(psr + sufijo);
    QFile::remove(sat);
    // Opening and closing the file just removed leaves a list database that opens without error
    // but has no tables.
    db::Database::open(QStringLiteral("vacia"), db::ConnectionSpec::sqlite(sat, true));
    db::Database::close(QStringLiteral("vacia"));

    dm = std::make_unique<TdmMain>();
    SetUp();
    arranca();
    EXPECT_FALSE(dm->InicioFallido);
    EXPECT_TRUE(dm->ListaPSRDisponible);
    EXPECT_TRUE(dm->dbListaPSR().tableExists(QStringLiteral("tPersonasRiesgo")));
    EXPECT_TRUE(dm->dbListaSAT().tableExists(QStringLiteral("tContribuyentes")));
    // The count is carried over from the first start, so 1 means that the second one added
    // nothing.
    EXPECT_EQ(instalaciones, 1) << "the main database is not installed again";
}

// With the main database on a server its alias is not a file path, so the start must leave it
// alone while still working out a local data folder for the shared files.
TEST_F(InicioTest, MainDatabaseOnAServerKeepsItsAliasAndIsInstalledThere)
{
    if (!esPostgres())
        GTEST_SKIP() << "needs the PostgreSQL test server";
    // The alias is read before the start, to be compared afterwards character by character.
    const QString alias = TIniFile(ini()).ReadString(AliasStore::kSeccion, QStringLiteral("TavrinDb"), {});
    // An empty DataBasePath makes the start choose the data folder by itself; the check further
    // down expects the key to be filled in.
    TIniFile(ini()).WriteString(kControl, QStringLiteral("DataBasePath"), QString());
    arranca();
    ASSERT_FALSE(dm->InicioFallido) << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(leeIni(ini(), AliasStore::kSeccion, QStringLiteral("TavrinDb")), alias);
    EXPECT_EQ(dm->dbMain().backend(), db::Backend::PostgreSQL);
    EXPECT_EQ(instalaciones, 1);
    // The shared files still go to the data folder beside the program.
    EXPECT_EQ(leeIni(ini(), kControl, QStringLiteral("DataBasePath")), rutas::aGuardada(datos()));
    EXPECT_TRUE(QFileInfo(datos() + QStringLiteral("/Bitacora")).isDir());

    // The next start finds it made.
    dm = std::make_unique<TdmMain>();
    // The new module has none of the hooks set on the old one. This one goes on adding to the same
    // counter, so a second installation would show as 2.
    dm->enlaces.marcaActualizacionesHechas = [this] { ++instalaciones; };
    dm->enlaces.ponAliasSQL = [] {};
    arranca();
    EXPECT_FALSE(dm->InicioFallido);
    EXPECT_EQ(instalaciones, 1);
}

// The main alias is rewritten only when it names another folder than DataBasePath; a
// value spelt with "\.\" shows whether it was written again.
TEST_F(InicioTest, MainAliasIsRewrittenOnlyWhenItNamesAnotherFolder)
{
    if (esPostgres())
        GTEST_SKIP() << "the main database's folder is a file path";
    const QString otra = carpeta.archivo(QStringLiteral("Otra"));
    const QString datosG = rutas::aGuardada(datos());
    // The two aliases spelt with a dot folder name the same place as the key and must keep their
    // spelling. For "alias elsewhere" the alias names Otra while the key names the data folder:
    // the key wins and the alias becomes the data folder plus \Tavrin.db, without the dot. The key
    // itself is never rewritten in these cases, not even to drop its trailing separator.
    const struct
    {
        const char *caso;
        QString clave, alias;
        QString aliasDespues, claveDespues;
    } casos[] = {
        {"same folder", datosG, datosG + QStringLiteral("\\.\\Tavrin.db"), datosG + QStringLiteral("\\.\\Tavrin.db"),
         datosG},
        {"key with a trailing separator", datosG + QStringLiteral("\\"), datosG + QStringLiteral("\\.\\Tavrin.db"),
         datosG + QStringLiteral("\\.\\Tavrin.db"), datosG + QStringLiteral("\\")},
        {"alias elsewhere", datosG, rutas::aGuardada(otra) + QStringLiteral("\\Tavrin.db"),
         datosG + QStringLiteral("\\Tavrin.db"), datosG},
        {"no alias", datosG, QString(), datosG + QStringLiteral("\\Tavrin.db"), datosG},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // This object lives until the end of the pass, so the start runs while it is still open.
        // The test therefore needs WriteString() to reach the file at once and not when the object
        // is destroyed.
        TIniFile f(ini());
        f.WriteString(kControl, QStringLiteral("DataBasePath"), c.clave);
        f.WriteString(AliasStore::kSeccion, QStringLiteral("TavrinDb"), c.alias);
        SetUp();
        arranca();
        EXPECT_FALSE(dm->InicioFallido);
        // The path in memory is the plain one in every case, also when the key ends in a
        // separator.
        EXPECT_EQ(dm->RutaBaseDatos, datos());
        EXPECT_EQ(leeIni(ini(), AliasStore::kSeccion, QStringLiteral("TavrinDb")), c.aliasDespues);
        EXPECT_EQ(leeIni(ini(), kControl, QStringLiteral("DataBasePath")), c.claveDespues);
        // Each pass must begin with no module and no open connection, or the next start could go
        // on using the database of the previous case.
        dm.reset();
        db::Database::closeAll();
    }
}

// The key and the alias decide together. A folder other than the default is kept when the alias
// names a different one or is empty, and the alias then follows the key. When the alias already
// agrees with that other folder, both go back to the default.
TEST_F(InicioTest, ListFolderOffItsDefaultGoesBackUnlessTheAliasPointedElsewhere)
{
    const QString defecto = datos() + QStringLiteral("/ListaSAT");
    const QString x = carpeta.archivo(QStringLiteral("ListasX"));
    const QString y = carpeta.archivo(QStringLiteral("ListasY"));
    const auto g = [](const QString &r) { return rutas::aGuardada(r); };
    // Two cases side by side: key ListasX with alias ListasX ends with both at the default, while
    // key ListasX with alias ListasY ends with both at ListasX. An empty key gives the default
    // whatever the alias says. The dot folder again shows that an alias already at the default is
    // not written a second time.
    const struct
    {
        const char *caso;
        QString clave, alias;
        QString claveDespues, aliasDespues;
    } casos[] = {
        {"nothing set", QString(), QString(), g(defecto), g(defecto) + QStringLiteral("\\ListaSAT.db")},
        {"default, alias there", g(defecto), g(defecto) + QStringLiteral("\\.\\ListaSAT.db"), g(defecto),
         g(defecto) + QStringLiteral("\\.\\ListaSAT.db")},
        {"other folder, alias there", g(x), g(x) + QStringLiteral("\\ListaSAT.db"), g(defecto),
         g(defecto) + QStringLiteral("\\ListaSAT.db")},
        {"other folder, alias elsewhere", g(x), g(y) + QStringLiteral("\\ListaSAT.db"), g(x),
         g(x) + QStringLiteral("\\ListaSAT.db")},
        {"other folder, no alias", g(x), QString(), g(x), g(x) + QStringLiteral("\\ListaSAT.db")},
        {"key empty, alias elsewhere", QString(), g(y) + QStringLiteral("\\ListaSAT.db"), g(defecto),
         g(defecto) + QStringLiteral("\\ListaSAT.db")},
    };
    // Only the SAT list is set by hand. The other lists go through every pass with what the start
    // itself wrote, and the checks after the loop look at that.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        TIniFile f(ini());
        f.WriteString(kControl, QStringLiteral("DataBaseListaSAT"), c.clave);
        f.WriteString(AliasStore::kSeccion, QStringLiteral("ListaSAT"), c.alias);
        SetUp();
        arranca();
        ASSERT_FALSE(dm->InicioFallido);
        EXPECT_EQ(leeIni(ini(), kControl, QStringLiteral("DataBaseListaSAT")), c.claveDespues);
        EXPECT_EQ(leeIni(ini(), AliasStore::kSeccion, QStringLiteral("ListaSAT")), c.aliasDespues);
        dm.reset();
        db::Database::closeAll();
    }
    // The other lists keep to the same rule with their own subfolders.
    EXPECT_EQ(AliasStore(ini()).destino(QStringLiteral("ListaPSRDb")).ruta,
              datos() + QStringLiteral("/ListaPSRDb/ListaPSR.db"));
    EXPECT_EQ(AliasStore(ini()).destino(QStringLiteral("ListaCPsDb")).ruta,
              datos() + QStringLiteral("/ListaCPsDb/ListaCPs.db"));
    EXPECT_EQ(AliasStore(ini()).destino(QStringLiteral("ListaPEPs")).ruta,
              datos() + QStringLiteral("/ListaPEPs/ListaPEPs.db"));
}

// The two failures give different boxes. A folder that cannot be made ends in the text that blames
// the network, and a file that is not a database ends in the text with the engine's code; 26 is
// SQLite's code for such a file.
TEST_F(InicioTest, MainDatabaseThatCannotBeOpenedStopsTheStartWithItsBox)
{
    if (esPostgres())
        GTEST_SKIP() << "the main database's file is what fails here";
    const struct
    {
        const char *caso;
        bool basura;
        QString texto;
    } casos[] = {
        {"folder that cannot be made", false,
         QStringLiteral("No es posible abrir Base de Datos.\r\rVerifique que esté funcionando la Red.")},
        {"not a database", true,
         QStringLiteral("No es posible abrir la Base de Datos (error: 26).\rEs probable que no funcione la red\ro que "
                        "requiera Compactarla y Repararla\rcon el programa Microsoft® Access ©")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        TempDataFolder otra;
        // Not a database, or a file where the data folder's parent should be.
        escribeArchivo(otra.archivo(QStringLiteral("Tavrin.db")), QByteArray(4096, 'x'));
        // In the folder case the path runs through Tavrin.db, which is a plain file, so DataBase
        // cannot be created below it. In the other case the folder is fine and the file inside it
        // is what fails.
        const QString carpetaDatos = c.basura ? otra.path() : otra.archivo(QStringLiteral("Tavrin.db/DataBase"));
        TIniFile(ini()).WriteString(kControl, QStringLiteral("DataBasePath"), carpetaDatos);
        // Each pass has its own dialog recorder, so the check for exactly one message does not see
        // the box of the previous case.
        ScriptedDialogs propios;
        ScopedDialogService instalado(propios);
        SetUp();
        arranca();
        EXPECT_TRUE(dm->InicioFallido);
        // A failed opening only stops the start. The restart flag is kept for an upgrade that asks
        // for one.
        EXPECT_FALSE(dm->ReiniciarAlSalir);
        EXPECT_EQ(propios.mensajes(), QStringList{c.texto});
        EXPECT_FALSE(db::Database::isOpen(db::names::Main));
        // The start stops before it makes its working folders, so a failed one leaves no trace
        // beside the database.
        EXPECT_FALSE(QFileInfo::exists(carpetaDatos + QStringLiteral("/Bitacora")));
        // A file that is not a database is left for someone to look at, never replaced.
        EXPECT_EQ(leeArchivo(otra.archivo(QStringLiteral("Tavrin.db"))), QByteArray(4096, 'x'));
        EXPECT_EQ(instalaciones, 0);
        dm->AbreTablasIniciales(); // does nothing after a failed start
        EXPECT_EQ(propios.mensajes().size(), 1);
        dm.reset();
        db::Database::closeAll();
    }
}

// This list is optional: when its file is unreadable the start goes on without a box and only
// ListaPSRDisponible tells. Code that uses the list has to look at that flag first. A list that is
// absent or has no tables is made again instead of being turned off.
TEST_F(InicioTest, BlockedPersonsListOpensWhenItIsADatabaseAndOtherwiseIsOffSilently)
{
    const QString lista = datos() + QStringLiteral("/ListaPSRDb/ListaPSR.db");
    escribeArchivo(lista, QByteArray(4096, 'x'));
    arranca();
    EXPECT_FALSE(dm->InicioFallido);
    EXPECT_FALSE(dm->ListaPSRDisponible);
    EXPECT_TRUE(dialogos.textos().isEmpty());
    dm.reset();
    db::Database::closeAll();

    // The garbage must go first, since SQLite would refuse to create tables in a file that is not
    // a database.
    QFile::remove(lista);
    // The list is built here under another connection name and closed again, so the start finds a
    // finished file and opens it by itself.
    esquema::creaTablas(db::Database::open(QStringLiteral("hecha"), db::ConnectionSpec::sqlite(lista, true)),
                        db::names::ListaPSR);
    db::Database::close(QStringLiteral("hecha"));
    dm = std::make_unique<TdmMain>();
    SetUp();
    arranca();
    EXPECT_TRUE(dm->ListaPSRDisponible);
    EXPECT_TRUE(dm->dbListaPSR().tableExists(QStringLiteral("tPersonasRiesgo")));
}

TEST_F(InicioTest, SettingsFileThatCannotBeReadStopsTheStartWithItsReason)
{
    // The file has to be removed first, because mkpath() cannot make a folder where a file of the
    // same name stands.
    QFile::remove(ini());
    ASSERT_TRUE(QDir().mkpath(ini())); // a folder where Tavrin.INI should be
    arranca();
    EXPECT_TRUE(dm->InicioFallido);
    // ASSERT is needed here because first() on an empty list is not allowed; with EXPECT the test
    // would go on to the next line.
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_TRUE(dialogos.mensajes().first().contains(QStringLiteral("Tavrin.INI")));
}

// When the actualizaEsquema hook returns true the schema was changed in a way that needs a new
// run. The start then ends as failed, but with ReiniciarAlSalir set and without a message, which
// is how this differs from a real error.
TEST_F(InicioTest, UpgradeThatNeedsARestartStopsTheStart)
{
    int llamadas = 0;
    // The hook counts its calls and answers true from the first, so the check for 1 also shows
    // that the start does not ask twice.
    dm->enlaces.actualizaEsquema = [&](TdmMain &) { return ++llamadas > 0; };
    arranca();
    EXPECT_EQ(llamadas, 1);
    EXPECT_TRUE(dm->InicioFallido);
    EXPECT_TRUE(dm->ReiniciarAlSalir);
    // The upgrade comes before the working folders are made, so stopping there leaves them out.
    EXPECT_FALSE(QFileInfo::exists(datos() + QStringLiteral("/Bitacora")));
    EXPECT_TRUE(dialogos.textos().isEmpty());
}

TEST_F(InicioTest, OldOwnPEPListMovesIntoItsNewFolderOnce)
{
    const QString viejaCarpeta = datos() + QStringLiteral("/ListaPEPsZut");
    // The length is given because the text holds a zero byte, where a plain conversion would stop.
    // SQLite's header takes 16 bytes, the words 17 and the literal's own closing zero 1, which
    // makes 34. Beyond the header it is not a real database, so a byte comparison shows that the
    // file was moved as it was.
    const QByteArray contenido("SQLite format 3\0 una lista propia", 34);
    escribeArchivo(viejaCarpeta + QStringLiteral("/ListaPEPsZut.db"), contenido);
    // The two CSV files lie beside the database in the old folder. They must go too, since the
    // whole folder is expected to be gone afterwards.
    escribeArchivo(viejaCarpeta + QStringLiteral("/Lista PEPs Zut Nueva.csv"), "a,b\r\n");
    escribeArchivo(viejaCarpeta + QStringLiteral("/Lista PEPs IFE Zut Inicial.csv"), "a,b\r\n");
    TIniFile(ini()).WriteString(AliasStore::kSeccion, QStringLiteral("ListaPEPsZut"),
                                rutas::aGuardada(viejaCarpeta + QStringLiteral("/ListaPEPsZut.db")));
    TIniFile(ini()).WriteString(kControl, QStringLiteral("DataBaseLiPEPsZut"), rutas::aGuardada(viejaCarpeta));
    arranca();
    ASSERT_FALSE(dm->InicioFallido);

    EXPECT_EQ(leeArchivo(datos() + QStringLiteral("/ListaPEPs/ListaPEPs.db")), contenido);
    EXPECT_FALSE(QFileInfo::exists(viejaCarpeta));
    // The mark is written to the pravedb() file and not to the program's INI; 0 is what a
    // completed move leaves there.
    EXPECT_EQ(leeIni(pravedb(), kControl, QStringLiteral("CpyDbPAnt")), QStringLiteral("0"));
    // The two old entries end differently: the folder key stays with an empty value, while the
    // alias is deleted, so only the alias reads as "<falta>".
    EXPECT_EQ(leeIni(ini(), kControl, QStringLiteral("DataBaseLiPEPsZut")), QString());
    EXPECT_EQ(leeIni(ini(), AliasStore::kSeccion, QStringLiteral("ListaPEPsZut")), QStringLiteral("<falta>"));
    EXPECT_EQ(AliasStore(ini()).destino(QStringLiteral("ListaPEPs")).ruta,
              datos() + QStringLiteral("/ListaPEPs/ListaPEPs.db"));
}

// A failed copy must lose nothing. The old file stays whole, the move is not marked as done, and
// the program starts without a box.
TEST_F(InicioTest, OldOwnPEPListStaysWhenItCannotBeCopied)
{
    const QString vieja = datos() + QStringLiteral("/ListaPEPsZut/ListaPEPsZut.db");
    escribeArchivo(vieja, "SQLite format 3");
    // A file where the new folder should go: the copy cannot be made.
    escribeArchivo(datos() + QStringLiteral("/ListaPEPs"), "estorbo");
    arranca();
    ASSERT_FALSE(dm->InicioFallido);
    EXPECT_EQ(leeArchivo(vieja), QByteArray("SQLite format 3"));
    EXPECT_EQ(leeIni(pravedb(), kControl, QStringLiteral("CpyDbPAnt")), QStringLiteral("<falta>"));
    EXPECT_TRUE(dialogos.textos().isEmpty());
}

TEST_F(InicioTest, PEPSearchLibraryIsBoundFromTheProgramFolderAndABadOneIsLeftOut)
{
    const QString libreria = programa() + QStringLiteral("libBuscKorvelDb.so");
    // QFile::copy() does not overwrite, so this also fails if a library is already there. The
    // source path is a macro set when the tests are built.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_TEST_BUSCAPEP), libreria));
    arranca();
    ASSERT_NE(dm->F01BuscaPEP, nullptr);
    const char *puesto = nullptr, *observaciones = nullptr, *ciudad = nullptr, *pais = nullptr;
    // The function returns 1 when the name is found and hands its texts back through the four
    // pointers. A name that is not listed gives 0, and the test does not look at the pointers
    // then.
    EXPECT_EQ(dm->F01BuscaPEP("JUAN PEREZ", &puesto, &observaciones, &ciudad, &pais), 1);
    EXPECT_STREQ(puesto, "DIPUTADO");
    EXPECT_STREQ(pais, "MEXICO");
    EXPECT_EQ(dm->F01BuscaPEP("ANA LOPEZ", &puesto, &observaciones, &ciudad, &pais), 0);
    // Destroying the module's state must also clear the entry, because a pointer kept after the
    // library is released would lead to code that is no longer loaded.
    dm->dmMainDestroy();
    EXPECT_EQ(dm->F01BuscaPEP, nullptr);

    // The library is deleted before the garbage is written, so a new file is made instead of
    // truncating one that the process may still have mapped.
    QFile::remove(libreria);
    escribeArchivo(libreria, QByteArray(512, 'x'));
    SetUp();
    arranca();
    EXPECT_FALSE(dm->InicioFallido);
    EXPECT_EQ(dm->F01BuscaPEP, nullptr);
    EXPECT_TRUE(dialogos.textos().isEmpty());
}

// ---- base tables and the active company -------------------------------------------------

class EmpresaTest : public DataMainArrancadoTest
{
protected:
    // Adds two companies to a module that has already started. The first has every field the
    // activation reads; the second has no closing dates, trade name or RegistroCC, so it shows
    // what is used in their place.
    void SetUp() override
    {
        DataMainArrancadoTest::SetUp();
        // A skip or a fatal failure in the base SetUp() only returns from that function. Without
        // this check the code below would use a database that may not be open.
        if (IsSkipped() || HasFatalFailure())
            return;
        // 5 March 2024 is a Tuesday, so the next business date should be Wednesday the 6th unless
        // that day is listed as a holiday. DiasSemNo holds one flag for each day of the week, and
        // the one set here does not hold back that Wednesday or the Thursday after it.
        agrega(QStringLiteral("tEmpresa"), {{QStringLiteral("NumEmp"), 1},
                                            {QStringLiteral("Empresa"), QStringLiteral("Cambios del Norte, S.A.")},
                                            {QStringLiteral("UltCierre"), QDate(2024, 3, 5)},
                                            {QStringLiteral("AntCierre"), QDate(2024, 3, 4)},
                                            {QStringLiteral("DiasSemNo"), QStringLiteral("1000000")},
                                            {QStringLiteral("NomComercial"), QStringLiteral("Cambios Norte")},
                                            {QStringLiteral("FecIniOps"), QDate(2020, 1, 2)},
                                            {QStringLiteral("RegistroCC"), QStringLiteral("R0001")}});
        agrega(QStringLiteral("tEmpresa"), {{QStringLiteral("NumEmp"), 2},
                                            {QStringLiteral("Empresa"), QStringLiteral("Sucursal Sur")},
                                            {QStringLiteral("FecIniOps"), QDate(2023, 6, 1)},
                                            {QStringLiteral("ClaveCentroCamb"), QStringLiteral("C00077")}});
        // Both hooks write to members of the fixture. The menus are collected in a list and not in
        // a single value, so a test also sees how many times they were switched.
        dm->enlaces.habilitaMenus = [this](bool si) { menus << si; };
        dm->enlaces.muestraEmpresa = [this](const QString &texto) { ticker = texto; };
    }

    // Adds one row through a Dataset built on the table's schema. Columns not named are left to
    // the dataset, and nothing is stored until post().
    void agrega(const QString &t, const QList<std::pair<QString, QVariant>> &valores)
    {
        db::Dataset ds(dm->dbMain(), esquema::tabla(db::names::Main, t));
        ds.open();
        ds.append();
        for (const auto &[campo, valor] : valores)
            ds.setValue(campo, valor);
        ds.post();
    }

    QList<bool> menus;
    QString ticker;
};

TEST_F(EmpresaTest, CompanyBecomesActiveAndItsNumberIsWrittenBackOnlyOnSuccess)
{
    // The -1 stays if the hook never runs, and the read uses it for a missing key too, so the 0
    // expected later proves both that the hook was called and that the key was there.
    int enIniDuranteLaBusqueda = -1;
    // The hook runs in the middle of the activation and looks at the INI at that moment. The key
    // must already be 0, so that a run cut short there does not leave a company marked as active;
    // the number returns only once the activation has succeeded.
    dm->enlaces.empresaOcupada = [&](int) {
        enIniDuranteLaBusqueda =
            TIniFile(ini()).ReadInteger(QStringLiteral("Control"), QStringLiteral("EmpresaActiva"), -1);
        return false;
    };
    dm->EmpresaActiva = 1;
    EXPECT_TRUE(dm->ActivaEmpresa(true));
    EXPECT_EQ(enIniDuranteLaBusqueda, 0);
    EXPECT_EQ(leeIni(ini(), kControl, QStringLiteral("EmpresaActiva")), QStringLiteral("1"));
    EXPECT_EQ(dm->FechaUltCierre, QDate(2024, 3, 5));
    EXPECT_EQ(dm->FechaAntCierre, QDate(2024, 3, 4));
    EXPECT_EQ(dm->FechaIniOps, QDate(2020, 1, 2));
    // The last closing was on 5 March, so the business date is the following day, the 6th.
    EXPECT_EQ(dm->FechaTrabajo, QDate(2024, 3, 6));
    // The full name is kept for the module, while the ticker prefers the trade name and takes the
    // full one when that is empty, as the second company shows.
    EXPECT_EQ(dm->NombreEmpresaActiva, QStringLiteral("Cambios del Norte, S.A."));
    EXPECT_EQ(ticker, QStringLiteral("Cambios Norte"));
    EXPECT_EQ(menus, QList<bool>{true});
    // The database name is the prefix dbci followed by RegistroCC. The second company has none, so
    // its ClaveCentroCamb is used and gives dbciC00077.
    EXPECT_EQ(dm->Pref.SQLDBName, QStringLiteral("dbciR0001"));
    EXPECT_EQ(leeIni(pravedb(), kControl, QStringLiteral("SQLDBName")), QStringLiteral("dbciR0001"));
    // Each entry holds the company number and then the outcome: 1 here, and 0 when the company is
    // refused as busy.
    EXPECT_EQ(registros, QStringList{QStringLiteral("1,1")});
    EXPECT_TRUE(dialogos.textos().isEmpty());

    // Never closed: the business date is the first day of operations; the working-day rule
    // comes from its own routine when there is one.
    dm->Pref.SQLDBName.clear();
    dm->EmpresaActiva = 2;
    EXPECT_TRUE(dm->ActivaEmpresa(true));
    EXPECT_EQ(dm->FechaTrabajo, QDate(2023, 6, 1));
    EXPECT_EQ(ticker, QStringLiteral("Sucursal Sur"));
    EXPECT_EQ(dm->Pref.SQLDBName, QStringLiteral("dbciC00077"));

    // The next working day skips the company's holidays.
    agrega(QStringLiteral("tDiasNo"), {{QStringLiteral("Fecha"), QDate(2024, 3, 6)}});
    dm->EmpresaActiva = 1;
    EXPECT_TRUE(dm->ActivaEmpresa(false));
    EXPECT_EQ(dm->FechaTrabajo, QDate(2024, 3, 7));
    // One call for each of the three activations that have succeeded so far.
    EXPECT_EQ(aliasSQL, 3);

    // A company that is not there leaves 0 behind.
    dm->EmpresaActiva = 7;
    EXPECT_FALSE(dm->ActivaEmpresa(true));
    EXPECT_EQ(leeIni(ini(), kControl, QStringLiteral("EmpresaActiva")), QStringLiteral("0"));
    EXPECT_EQ(dialogos.mensajes(), QStringList{QStringLiteral("Debe registrar la información de la Empresa\ro "
                                                              "predeterminar la actual\rpara utilizar el Tavrin.")});
}

// A refusal clears everything that depends on a company: the number, the dates and the menus. The
// name falls back to a fixed text, and the INI keeps 0, so the next start does not take up the
// busy company by itself.
TEST_F(EmpresaTest, BusyCompanyIsRefusedAndTheProgramRunsWithNone)
{
    ocupadas = {1};
    dm->EmpresaActiva = 1;
    EXPECT_FALSE(dm->ActivaEmpresa(true));
    EXPECT_EQ(dialogos.mensajes(),
              QStringList{QStringLiteral("La Empresa predeterminada actualmente se\rencuentra ocupada en algún Proceso "
                                         "Unico.\r\rNo podrá trabajar en ella,\rdeberá esperar.")});
    EXPECT_EQ(dm->EmpresaActiva, 0);
    EXPECT_FALSE(dm->FechaTrabajo.isValid());
    EXPECT_FALSE(dm->FechaUltCierre.isValid());
    EXPECT_EQ(dm->NombreEmpresaActiva, QStringLiteral("Belmora, Inc."));
    EXPECT_EQ(menus, QList<bool>{false});
    EXPECT_EQ(registros, QStringList{QStringLiteral("1,0")});
    EXPECT_EQ(leeIni(ini(), kControl, QStringLiteral("EmpresaActiva")), QStringLiteral("0"));

    // Without the notice nothing is shown.
    dm->EmpresaActiva = 1;
    // The argument only decides whether the box appears. The company is refused in the same way,
    // so callers must look at the result and not at the messages.
    EXPECT_FALSE(dm->ActivaEmpresa(false));
    EXPECT_EQ(dialogos.mensajes().size(), 1);

    // The one-user mark another computer left in tCompUsr, read by the real routine.
    dm->enlaces.empresaOcupada = nullptr;
    // The mark names company 2 only, so 2 is refused while 1, checked right after, can still be
    // activated.
    agrega(QStringLiteral("tCompUsr"), {{QStringLiteral("CompName"), QStringLiteral("CAJA2")},
                                        {QStringLiteral("ClaveEmp"), QStringLiteral("ANA")},
                                        {QStringLiteral("NumEmp"), 2},
                                        {QStringLiteral("OcupadoCR"), true}});
    dm->EmpresaActiva = 2;
    EXPECT_FALSE(dm->ActivaEmpresa(false));
    dm->EmpresaActiva = 1;
    EXPECT_TRUE(dm->ActivaEmpresa(false));
}

TEST_F(EmpresaTest, BaseTablesOpenAndThePesoTextsAreRead)
{
    // The currencies are the seeded ones; the year's non-working days are ours.
    const db::Database bd = dm->dbMain();
    bd.exec(QStringLiteral("DELETE FROM tDiasNo"));
    const int anio = QDate::currentDate().year();
    // The four dates lie on both sides of each end of the current year. The two inside, 1 January
    // and 31 December, must be in tDiasNo, and all four in tAllDiasNo, so a limit that leaves out
    // its own day would be noticed.
    for (const QDate &d : {QDate(anio - 1, 12, 25), QDate(anio, 1, 1), QDate(anio, 12, 31), QDate(anio + 1, 1, 1)})
        agrega(QStringLiteral("tDiasNo"), {{QStringLiteral("Fecha"), d}});
    {
        // One currency is marked Directo so that the filter on tDivisas has something to leave
        // out. The inner block ends the dataset's life before the module opens its own on the same
        // table.
        db::Dataset divisas(bd, esquema::tabla(db::names::Main, QStringLiteral("tDivisas")));
        divisas.open();
        ASSERT_TRUE(divisas.locate(QStringLiteral("NumeroDivisa"), 8));
        divisas.edit();
        divisas.setValue(QStringLiteral("Directo"), true);
        divisas.post();
    }
    // The expected counts come from the database itself, so the test holds when the seeded
    // currencies change.
    const qint64 noDirectas =
        bd.scalar(QStringLiteral("SELECT COUNT(*) FROM tDivisas WHERE Directo = ?"), {0}).toLongLong();
    const qint64 enBarra =
        bd.scalar(QStringLiteral("SELECT COUNT(*) FROM tDivisas WHERE MostrarBarra = ?"), {1}).toLongLong();
    // Makes sure that at least one currency is excluded; otherwise a tDivisas without its filter
    // would give the same count.
    ASSERT_LT(noDirectas, bd.scalar(QStringLiteral("SELECT COUNT(*) FROM tDivisas")).toLongLong());

    dm->AbreTablasIniciales();
    ASSERT_FALSE(dm->InicioFallido) << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(dm->DivisaMN, QStringLiteral("Moneda Nacional"));
    EXPECT_EQ(dm->DescCortaMN, QStringLiteral("Pesos"));
    EXPECT_EQ(dm->SimboloMN, QStringLiteral("M.N."));
    EXPECT_EQ(dm->tDivisas->recordCount(), noDirectas);
    EXPECT_EQ(dm->tDivParaBarra->recordCount(), enBarra);
    EXPECT_EQ(dm->tDiasNo->recordCount(), 2);
    EXPECT_EQ(dm->tAllDiasNo->recordCount(), 4);
    EXPECT_TRUE(dm->tRecibos->isOpen());
    // The national currency's texts are kept in members of dm, and this dataset is not left open
    // after the tables are read.
    EXPECT_FALSE(dm->tDivMN->isOpen());
    EXPECT_TRUE(dialogos.textos().isEmpty());
}

// The missing table is tCuentas, but the box says tAllCuentas: the message carries the name of the
// module's dataset, not that of the table behind it.
TEST_F(EmpresaTest, BaseTableThatIsMissingStopsTheStartWithItsBox)
{
    dm->dbMain().dropTable(QStringLiteral("tCuentas"));
    dm->AbreTablasIniciales();
    EXPECT_TRUE(dm->InicioFallido);
    EXPECT_EQ(
        dialogos.mensajes(),
        QStringList{QStringLiteral(
            "No se encuentra tAllCuentas.\r\rVerifique que esté funcionando la Red\ro que no haya sido borrada.")});
}

// ---- the database-error box ---------------------------------------------------------------

TEST(MuestraErrorBD, EachKindOfFailureHasItsText)
{
    using db::DbError;
    using db::DbErrorKind;
    // This module is never started, so the title has to be set by hand. The box needs no database,
    // only the exception and a table name.
    TdmMain dm;
    dm.TituloAplicacion = QStringLiteral("Tavrin");
    const QString t = QStringLiteral("tMovtos");
    // The kind of error picks the text, and then its details. CannotOpen names the table without a
    // code, but shows the code when there is one. Busy takes what follows "User: " and cuts it to
    // 15 characters, so CAJA-PRINCIPAL-0123456789 becomes CAJA-PRINCIPAL-; with nothing after it,
    // the general text is used. An exception that is not a DbError gets the same text as an
    // invalid value.
    const struct
    {
        std::function<void()> lanza;
        QString texto;
    } casos[] = {
        {[] { throw DbError(DbErrorKind::DuplicateKey, QStringLiteral("UNIQUE"), QStringLiteral("tMovtos")); },
         QStringLiteral("El registro está duplicado\rNo podrá grabar la información.")},
        {[] { throw DbError(DbErrorKind::CannotOpen, QStringLiteral("x"), QStringLiteral("tMovtos")); },
         QStringLiteral("No es posible abrir tMovtos.\r\rVerifique que esté funcionando la Red.")},
        {[] { throw DbError(DbErrorKind::CannotOpen, QStringLiteral("x"), {}, {}, QStringLiteral("11")); },
         QStringLiteral("No es posible abrir la Base de Datos (error: 11).\rEs probable que no funcione la red\ro que "
                        "requiera Compactarla y Repararla\rcon el programa Microsoft® Access ©")},
        {[] { throw DbError(DbErrorKind::MissingTable, QStringLiteral("no such table")); },
         QStringLiteral("No se encuentra tMovtos.\r\rVerifique que esté funcionando la Red\ro que no haya sido "
                        "borrada.")},
        {[] { throw DbError(DbErrorKind::Busy, QStringLiteral("database is locked")); },
         QStringLiteral("El registro está siendo Editado por otra Persona\ren otra computadora")},
        {[] { throw DbError(DbErrorKind::Busy, QStringLiteral("en uso. User: ")); },
         QStringLiteral("El registro está siendo Editado por otra Persona\ren otra computadora")},
        {[] { throw DbError(DbErrorKind::Busy, QStringLiteral("bloqueado. User: CAJA-PRINCIPAL-0123456789")); },
         QStringLiteral("El registro está siendo Editado por otra Persona\ren la computadora: CAJA-PRINCIPAL-")},
        {[] { throw DbError(DbErrorKind::Constraint, QStringLiteral("CHECK"), {}, {}, QStringLiteral("275")); },
         QStringLiteral("Se presentó el error: 275\ren la Tabla: tMovtos.\r\rNo podrá trabajar con el Tavrin\rni "
                        "grabar información.")},
        {[] { throw DbError(DbErrorKind::InvalidValue, QStringLiteral("demasiado largo")); },
         QStringLiteral("Se presentó un error\ren la Tabla: tMovtos.\r\rNo podrá grabar la información.")},
        {[] { throw std::runtime_error("otra cosa"); },
         QStringLiteral("Se presentó un error\ren la Tabla: tMovtos.\r\rNo podrá grabar la información.")},
    };
    ScriptedDialogs dialogos;
    ScopedDialogService servicio(dialogos);
    QStringList esperados;
    for (const auto &c : casos) {
        // Each error is really thrown and caught by reference as std::exception, so
        // MuestraErrorBD() has to find the actual type behind the base, as it would in a caller's
        // handler.
        try {
            c.lanza();
        } catch (const std::exception &e) {
            EXPECT_TRUE(dm.MuestraErrorBD(e, t));
        }
        // The text is added whether or not something was thrown. A case that did not throw would
        // leave the lists with different lengths and fail the comparison below.
        esperados << c.texto;
    }
    EXPECT_EQ(dialogos.mensajes(), esperados);
    // All of these boxes are shown as warnings, whatever the kind of failure.
    for (const ScriptedDialogs::Registro &r : dialogos.registros())
        EXPECT_EQ(r.tipoMensaje, TipoMensaje::Advertencia);
}
