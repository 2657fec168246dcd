// The window in the test process: the files it looks for, the company it shows, and a run
// to its end against the recording stand-in of the library.

#include "cfdigen/principal.h"
#include "common/inifile.h"
#include "common/testing/scripteddialogs.h"
#include "common/testing/testsupport.h"
#include "einvoice/tests/imprimeqt.h"
#include "einvoice/tests/pruebascfdi.h"
#include "platform/clavesinstalacion.h"
#include "platform/procesos.h"
#include "platform/rutas.h"
#include "tablascfdi.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace TablasCFDI;

namespace {

// One name for every connection the tests open themselves; each is closed before the window runs,
// and TearDown closes it again in case a test stopped early.
const QString kConexion = QStringLiteral("cfdigen_ventana");

class Ventana : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpeta.valido());
        // Makes the temporary folder the program's folder, and tells the recording library through
        // the environment where to write its calls.
        Procesos::setCarpetaPrograma(carpeta.path());
        qputenv("QUELVAR_FALSO_REGISTRO", carpeta.archivo(QStringLiteral("llamadas.txt")).toLocal8Bit());
    }
    void TearDown() override
    {
        // Both settings belong to the process and not to the fixture, so they must be undone or
        // they would reach later tests.
        Procesos::setCarpetaPrograma({});
        qunsetenv("QUELVAR_FALSO_REGISTRO");
        db::Database::close(kConexion);
    }

    // The main program's folder with its database in the default folder "DataBase".
    void CreaBD()
    {
        ASSERT_TRUE(QDir(carpeta.path()).mkpath(QStringLiteral("DataBase")));
        const db::Database bd = db::Database::open(
            kConexion, db::ConnectionSpec::sqlite(carpeta.archivo(QStringLiteral("DataBase/Tavrin.db")), true));
        CreaTablas(bd);
        Inserta(bd, "tEmpresa", {{"NumEmp", 3}, {"Empresa", QStringLiteral("Divisas del Centro")}});
        Inserta(bd, "tEmpresa", {{"NumEmp", 4}, {"Empresa", QStringLiteral("Otra")}});
        db::Database::close(kConexion);
    }
    void CreaAjustes()
    {
        // Call CreaBD first, since Pravedb.zel goes into the DataBase folder that it makes.
        // Company 3 is the active one, and tEmpresa also has a 4, so the window has to pick the
        // right row.
        TIniFile(carpeta.archivo(QStringLiteral("Tavrin.INI")))
            .WriteInteger(QStringLiteral("Control"), QStringLiteral("EmpresaActiva"), 3);
        const auto clave = ClaveInstalacion::abre(carpeta.path());
        ASSERT_TRUE(clave);
        // The password is protected under the name of its setting, section and key, which must
        // match the place where it is stored. PassCert is left out on purpose: the generating test
        // expects it to be empty.
        TIniFile(carpeta.archivo(QStringLiteral("DataBase/Pravedb.zel")))
            .WriteString(QStringLiteral("Control"), QStringLiteral("CvePAC"),
                         *clave->protege(QStringLiteral("pac-1"), ClaveInstalacion::ajuste("Control", "CvePAC")));
    }

    // Shows the window and waits for the end of its run; the status once it was shown,
    // before the run began.
    QString corre(TfrmPrincipal &ventana)
    {
        ventana.setPausas({0, 0, 0});
        // Connected before show(), so the end of the run can't be missed.
        QSignalSpy fin(&ventana, &TfrmPrincipal::Terminado);
        ventana.show();
        // Read before the event loop turns again, because the run replaces this text.
        const QString alMostrar = ventana.Mensaje();
        EXPECT_TRUE(fin.wait(20000));
        // The end must be announced once, also when a file is missing.
        EXPECT_EQ(fin.count(), 1);
        return alMostrar;
    }

    TempDataFolder carpeta;
    ScriptedDialogs dialogos;
    ScopedDialogService servicio{dialogos};
};

TEST_F(Ventana, ArchivoFaltanteTerminaSinGenerar)
{
    // The steps add up in one folder, so the order of the rows matters: each case adds one file
    // and reaches the next check. It also fixes the order of the checks: database, Tavrin.INI,
    // shared settings.
    const struct
    {
        int pasos; // 0 nothing, 1 the database, 2 and Tavrin.INI
        const char *mensaje;
    } casos[] = {
        {0, "No se encontró el archivo Tavrin.db"},
        {1, "No se encontró el archivo Tavrin.INI"},
        {2, "No se encontró el archivo .ZEL"},
    };
    for (const auto &caso : casos) {
        if (caso.pasos == 1)
            CreaBD();
        if (caso.pasos == 2)
            TIniFile(carpeta.archivo(QStringLiteral("Tavrin.INI")))
                .WriteInteger(QStringLiteral("Control"), QStringLiteral("EmpresaActiva"), 3);
        // Declared before the window that works with it, so it is destroyed after it.
        TColectorConxs colector;
        TfrmPrincipal ventana(colector, carpeta.path());
        EXPECT_EQ(corre(ventana), caso.mensaje);
        EXPECT_FALSE(ventana.GeneraCFDIListo());
        EXPECT_FALSE(colector.Conectado(TColectorConxs::BDPrincipal));
        // By the end the reason has given way to the closing notice, which is why corre returns
        // the earlier text.
        EXPECT_EQ(ventana.Mensaje(), "La ventana se cerrará.");
        // The recording library writes this file, so its absence shows that no call was recorded.
        EXPECT_FALSE(QFile::exists(carpeta.archivo(QStringLiteral("llamadas.txt"))));
    }
    EXPECT_TRUE(dialogos.mensajes().isEmpty());
}

TEST_F(Ventana, MuestraLaEmpresaYGeneraConLaClaveProtegida)
{
    CreaBD();
    CreaAjustes();
    {
        const db::Database bd = db::Database::open(
            kConexion, db::ConnectionSpec::sqlite(carpeta.archivo(QStringLiteral("DataBase/Tavrin.db"))));
        // The seed's invoice is checked below under company 1, while the active company is 3: the
        // window's name comes from the settings and the invoice from the hand-over row.
        SiembraDosEmpresas(bd);
        db::Database::close(kConexion);
    }
    // The recording library takes the real one's file name in the program's folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_QUELVAR_FALSO), carpeta.archivo(QStringLiteral("libQuelvar.so"))));

    TColectorConxs colector;
    TfrmPrincipal ventana(colector, carpeta.path());
    // An empty status means that every file was found.
    EXPECT_EQ(corre(ventana), "");
    EXPECT_TRUE(ventana.GeneraCFDIListo());
    EXPECT_EQ(ventana.DatosBD().sRazonSocial, "Divisas del Centro");
    EXPECT_EQ(ventana.DatosBD().sNumEmpresa, "3");
    EXPECT_EQ(ventana.findChild<QLabel *>("txEmpresa")->text(), "Divisas del Centro");
    EXPECT_EQ(ventana.findChild<QLabel *>("txVersion")->text(), "v1.0");
    EXPECT_EQ(ventana.windowTitle(), "Tavrin - Generacion de XML y Timbrado");

    QFile registro(carpeta.archivo(QStringLiteral("llamadas.txt")));
    ASSERT_TRUE(registro.open(QIODevice::ReadOnly));
    const QString llamadas = QString::fromUtf8(registro.readAll());
    // No certificate password was stored: an empty one, and the provider's from the settings.
    EXPECT_TRUE(llamadas.contains("F1PonParamsIni " + PruebasCFDI::RutaCer() + u'|' + PruebasCFDI::RutaKey() +
                                  "||/tmp|C_7001|\n"))
        << llamadas.toStdString();
    // The password was stored only in protected form, so "pac-1" in clear shows that it was opened
    // with the installation key before the call.
    EXPECT_TRUE(llamadas.contains("F2PonParamsPAC [12]EKU9003173C9|usuario.demo|pac-1|0"));

    const db::Database bd = db::Database::open(
        kConexion, db::ConnectionSpec::sqlite(carpeta.archivo(QStringLiteral("DataBase/Tavrin.db"))));
    // The folio fiscal is the one the recording library answers, so it has gone from the library's
    // reply to the table.
    EXPECT_EQ(Resultado(bd, 1), QStringList({"UUID-FALSO", "1", "", ""}));
    EXPECT_EQ(Marcas(bd), MarcasDeLaFactura());
    EXPECT_TRUE(dialogos.mensajes().isEmpty());
}

} // namespace

namespace {

TEST(AjustesTavrin, LaBasePrincipalEsLaQueFijaElModuloDeDatos)
{
    TempDataFolder carpeta;
    const QString ini = carpeta.archivo(QStringLiteral("Tavrin.INI"));
    const QString datos = carpeta.archivo(QStringLiteral("Datos")), otra = carpeta.archivo(QStringLiteral("Otra"));
    const QString servidor = QStringLiteral("postgresql://tavrin@10.0.0.5:5432/sucursal");
    // The first two fields are written to Tavrin.INI and the last two are expected. An alias to a
    // file counts only inside the folder that DataBasePath names: Datos/Principal.db is taken, but
    // with Otra/Tavrin.db, or with no DataBasePath, the answer is Tavrin.db in the database
    // folder. A server alias wins with or without DataBasePath and leaves the file path empty.
    const struct
    {
        QString dataBasePath, alias, rutaBD, servidorBD;
    } casos[] = {
        {{}, {}, carpeta.archivo(QStringLiteral("DataBase/Tavrin.db")), {}},
        {datos, datos + QStringLiteral("/Principal.db"), datos + QStringLiteral("/Principal.db"), {}},
        {datos, otra + QStringLiteral("/Tavrin.db"), datos + QStringLiteral("/Tavrin.db"), {}},
        {{},
         carpeta.archivo(QStringLiteral("DataBase/Principal.db")),
         carpeta.archivo(QStringLiteral("DataBase/Tavrin.db")),
         {}},
        {datos, servidor, {}, servidor},
        {{}, servidor, {}, servidor},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.alias.toStdString());
        // The alias is written only when the case has one, so without this the alias of an earlier
        // case would remain.
        QFile::remove(ini);
        TIniFile(ini).WriteString(QStringLiteral("Control"), QStringLiteral("DataBasePath"),
                                  rutas::aGuardada(c.dataBasePath));
        // A server address is stored as it stands; only file paths are turned into their stored
        // form.
        if (!c.alias.isEmpty())
            TIniFile(ini).WriteString(QStringLiteral("Aliases"), QStringLiteral("TavrinDb"),
                                      c.alias.startsWith(QLatin1String("postgresql")) ? c.alias
                                                                                      : rutas::aGuardada(c.alias));
        // None of these databases is created, so the answer comes from the settings and not from
        // files found on disk.
        const TRutasTavrin r = TRutasTavrin::Busca(carpeta.path());
        EXPECT_EQ(r.sRutaBD, c.rutaBD);
        EXPECT_EQ(r.sServidorBD, c.servidorBD);
        EXPECT_EQ(r.EnServidor(), !c.servidorBD.isEmpty());
        // The shared settings file is the database folder's whatever the main database is.
        EXPECT_EQ(r.sRutaZEL,
                  (c.dataBasePath.isEmpty() ? carpeta.archivo(QStringLiteral("DataBase")) : c.dataBasePath) +
                      QStringLiteral("/Pravedb.zel"));
    }
}

TEST(AjustesTavrin, SecretosProtegidos)
{
    TempDataFolder carpeta;
    const QString zel = carpeta.archivo(QStringLiteral("Pravedb.zel"));
    TIniFile(zel).WriteString(QStringLiteral("Control"), QStringLiteral("PassCert"), QStringLiteral("en claro"));
    // A value with the mark of a protected one that can't be opened: it must be refused and not
    // handed over as if it were clear text.
    TIniFile(zel).WriteString(QStringLiteral("Control"), QStringLiteral("CvePAC"), QStringLiteral("enc1:AAAA"));
    const TTavrinIT ajustes(carpeta.archivo(QStringLiteral("Tavrin.INI")), zel, carpeta.path());

    // An older installation's clear value is read, then kept protected.
    EXPECT_EQ(ajustes.DameSecreto(QStringLiteral("PassCert")), QString("en claro"));
    // Read through a new TIniFile, to see what was really saved. DameSecreto is const, yet its
    // first read of a clear value rewrites the shared file.
    const QString guardado = TIniFile(zel).ReadString(QStringLiteral("Control"), QStringLiteral("PassCert"), {});
    EXPECT_TRUE(ClaveInstalacion::estaProtegido(guardado)) << guardado.toStdString();
    // This second read goes through the protected value and must give the same text.
    EXPECT_EQ(ajustes.DameSecreto(QStringLiteral("PassCert")), QString("en claro"));

    QString error;
    // Callers have to tell the two answers apart: nullopt is a value that can't be read, with the
    // reason in error, while the empty text below is a setting that was never stored.
    EXPECT_EQ(ajustes.DameSecreto(QStringLiteral("CvePAC"), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ajustes.DameSecreto(QStringLiteral("PassQeQ")), QString());
    // Nothing read was written back as a missing key.
    EXPECT_FALSE(TIniFile(zel).ValueExists(QStringLiteral("Control"), QStringLiteral("PassQeQ")));
}

} // namespace
