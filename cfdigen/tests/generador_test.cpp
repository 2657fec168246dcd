// The program as the main program starts it: from the main program's folder, headless, on
// a database folder named by DataBasePath, against the provider's stand-in; its main
// database the shared file of that folder, or the server database of the main program's
// alias.

#include "common/inifile.h"
#include "common/testing/testsupport.h"
#include "einvoice/tests/imprimeqt.h"
#include "einvoice/tests/pacprueba.h"
#include "einvoice/tests/pruebascfdi.h"
#include "platform/aliasstore.h"
#include "platform/clavesinstalacion.h"
#include "platform/rutas.h"
#include "tablascfdi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <gtest/gtest.h>

using namespace TablasCFDI;

namespace {

const QString kUUID = QStringLiteral("5D6E7F80-1111-4222-8333-944455556666");
const QString kConexion = QStringLiteral("cfdigen_programa");

class Programa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(raiz.valido());
        ASSERT_TRUE(pac.iniciado()) << pac.error().toStdString();
        ASSERT_TRUE(QDir(raiz.path()).mkpath(QStringLiteral("Tavrin")));
        ASSERT_TRUE(QDir(raiz.path()).mkpath(QStringLiteral("Datos Compartidos")));
        ASSERT_TRUE(QDir(raiz.path()).mkpath(QStringLiteral("xml")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_CFDITAVRIN), programa(QStringLiteral("CFDITavrin"))));

        TIniFile propio(programa(QStringLiteral("CFDITavrin.INI")));
        for (const char *pausa : {"Inicio", "Cierre", "Pasos"})
            propio.WriteInteger(QStringLiteral("Pausas"), QString::fromLatin1(pausa), 0);
        pac.escribeIni(programa(QStringLiteral("CFDITavrin.INI")), 20);
        // The database folder is where the main program's settings say, not ".\DataBase".
        TIniFile(programa(QStringLiteral("Tavrin.INI")))
            .WriteString(QStringLiteral("Control"), QStringLiteral("DataBasePath"), rutas::aGuardada(datos()));

        if (servidor) {
            AliasStore(programa(QStringLiteral("Tavrin.INI"))).escribe(QStringLiteral("TavrinDb"), *servidor);
            // No Tavrin.db lies in the folder: the program must not look for one.
        }
        const auto clave = ClaveInstalacion::abre(programa({}));
        ASSERT_TRUE(clave);
        TIniFile zel(datos() + QStringLiteral("/Pravedb.zel"));
        zel.WriteString(QStringLiteral("Control"), QStringLiteral("PassCert"),
                        *clave->protege(PruebasCFDI::ClaveKey(), ClaveInstalacion::ajuste("Control", "PassCert")));
        zel.WriteString(QStringLiteral("Control"), QStringLiteral("CvePAC"),
                        *clave->protege(QStringLiteral("clave.demo"), ClaveInstalacion::ajuste("Control", "CvePAC")));

        const db::Database bd = abreBD(true);
        CreaTablas(bd);
        Inserta(bd, "tEmpresa", {{"NumEmp", 1}, {"Empresa", QStringLiteral("Casa de Cambio de Prueba")}});
        SiembraDosEmpresas(bd, {{"sRutaXMLDestino", raiz.archivo(QStringLiteral("xml"))}});
        db::Database::close(kConexion);
    }
    void TearDown() override
    {
        db::Database::close(kConexion);
        if (servidor) {
            db::Database::get(QStringLiteral("cfdigen_admin"))
                .exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(servidor->baseDatos));
            db::Database::close(QStringLiteral("cfdigen_admin"));
        }
    }

    QString programa(const QString &nombre) const { return raiz.archivo(QStringLiteral("Tavrin/") + nombre); }
    QString datos() const { return raiz.archivo(QStringLiteral("Datos Compartidos")); }
    db::Database abreBD(bool crea = false) const
    {
        if (servidor)
            return db::Database::open(kConexion, db::ConnectionSpec::postgres(servidor->host, servidor->puerto,
                                                                              servidor->usuario, servidor->baseDatos));
        return db::Database::open(kConexion, db::ConnectionSpec::sqlite(datos() + QStringLiteral("/Tavrin.db"), crea));
    }

    // Runs the program to its end, as the main program starts it; the working folder is
    // not the program's own.
    void ejecuta()
    {
        QProcess p;
        p.setWorkingDirectory(raiz.path());
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(entorno);
        p.start(programa(QStringLiteral("CFDITavrin")), {});
        ASSERT_TRUE(p.waitForStarted(10000)) << p.errorString().toStdString();
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished(5000);
            FAIL() << "CFDITavrin no terminó: " << p.readAllStandardError().toStdString();
        }
        salida = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << salida.toStdString();
    }

    // Stamps the invoice of SiembraDosEmpresas and checks what the program wrote back.
    void TimbraYDevuelveElResultado();

    TempDataFolder raiz;
    ServidorPacPrueba pac;
    QString salida;
    std::optional<AliasDestino> servidor; // the main database on a server, set before SetUp
};

void Programa::TimbraYDevuelveElResultado()
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_LIBQUELVAR), programa(QStringLiteral("libQuelvar.so"))));
    pac.ponModo({{"modo", "timbra"}, {"uuid", kUUID}});
    ejecuta();

    const db::Database bd = abreBD();
    const QStringList r = Resultado(bd, 1);
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r, QStringList({kUUID, "1", "", ""})) << salida.toStdString();
    EXPECT_EQ(Resultado(bd, 2), QStringList({"(nulo)", "0", "(nulo)", "(nulo)"}));
    // The hand-over row never carries a password: the generator read both from the settings.
    EXPECT_EQ(bd.scalar("SELECT sClavePriv || '|' || sClave FROM tStrucFact WHERE NumEmp = 1").toString(), "|");
    const auto peticiones = pac.peticiones();
    ASSERT_EQ(peticiones.size(), 1);
    EXPECT_EQ(peticiones.first()["campos"].toObject()["Password"].toString(), "clave.demo");

    EXPECT_EQ(bd.scalar("SELECT count(*) FROM tFacturas").toInt(), 1);
    EXPECT_EQ(bd.scalar("SELECT NumEmp || Tipo || Folio || '|' || CFDI_UUID FROM tFacturas").toString(),
              "1C7001|" + kUUID);
    EXPECT_EQ(Marcas(bd), MarcasDeLaFactura());
    EXPECT_TRUE(QFile::exists(raiz.archivo(QStringLiteral("xml/C_7001.xml"))));
}

TEST_F(Programa, TimbraYDevuelveElResultadoALasTablas)
{
    TimbraYDevuelveElResultado();
}

// The tills of a branch that share one server database: the program invoices there, on the
// main program's alias, with no database file in the folder.
class ProgramaEnServidor : public Programa
{
protected:
    void SetUp() override
    {
        TAVRIN_PG_TEST_CONNECTION(pg);
        AliasDestino d;
        d.tipo = AliasDestino::Tipo::PostgreSQL;
        d.host = pg.host;
        d.puerto = pg.port;
        d.usuario = pg.user;
        d.baseDatos = QStringLiteral("tv_cfdigen_%1").arg(QCoreApplication::applicationPid());
        db::Database::open(QStringLiteral("cfdigen_admin"),
                           db::ConnectionSpec::postgres(pg.host, pg.port, pg.user, QStringLiteral("postgres")))
            .exec(QStringLiteral("CREATE DATABASE %1").arg(d.baseDatos));
        servidor = d;
        Programa::SetUp();
    }
};

TEST_F(ProgramaEnServidor, TimbraEnLaBaseDelServidor)
{
    TimbraYDevuelveElResultado();
    EXPECT_FALSE(QFile::exists(datos() + QStringLiteral("/Tavrin.db")));
}

TEST_F(Programa, SinLaLibreriaGrabaUnResultadoVacio)
{
    ejecuta();

    const db::Database bd = abreBD();
    EXPECT_EQ(Resultado(bd, 1), QStringList({"", "0", "", ""}));
    EXPECT_EQ(bd.scalar("SELECT count(*) FROM tFacturas").toInt(), 0);
    for (const QString &m : Marcas(bd))
        EXPECT_EQ(m, "/");
    EXPECT_TRUE(pac.peticiones().isEmpty());
}

} // namespace
