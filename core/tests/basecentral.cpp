/*
 * Creates one PostgreSQL database per process and points a TdmMain at it through ODBC. asegura
 * comes first: it fills `pg` and `nombre`, which the connection and link methods read. An empty
 * `nombre` means there is no database, and both asegura and limpia decide by it. GoogleTest calls
 * limpia once the tests are over.
 */
#include "basecentral.h"

#include "core/centralsql.h"
#include "core/datamain.h"
#include "platform/clavesinstalacion.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace pruebacentral {

namespace {

// Keeps only a reference, so the BaseCentral must outlive the test run.
class LimpiaCentral : public ::testing::Environment
{
public:
    explicit LimpiaCentral(BaseCentral &base) : m_base(base) {}
    void TearDown() override { m_base.limpia(); }

private:
    BaseCentral &m_base;
};

} // namespace

// GoogleTest takes ownership of the environment, which has to be added before RUN_ALL_TESTS.
BaseCentral::BaseCentral(QString prefijo, QString conexionAdmin, QString conexionPrueba)
    : m_prefijo(std::move(prefijo)), m_conexionAdmin(std::move(conexionAdmin)),
      m_conexionPrueba(std::move(conexionPrueba))
{
    ::testing::AddGlobalTestEnvironment(new LimpiaCentral(*this));
}

// A failed ASSERT returns only from this method; the calling test goes on unless it checks for it.
void BaseCentral::apunta(TdmMain &dm) const
{
    ASSERT_TRUE(enlaza(dm, dm.RutaAplicacion));
}

void BaseCentral::registraFuente(TdmMain &dm) const
{
    dm.Pref.SQLDSNName = QStringLiteral("TavrinSQLDB");
    dm.Pref.SQLServerName = QStringLiteral("127.0.0.1,%1").arg(pg.port);
    ASSERT_TRUE(CreateSQLODBC::CreaDSNSQL(dm.Pref.SQLDSNName, dm.Pref.SQLServerName, dm.ControladorSQL));
}

QSqlDatabase BaseCentral::abre(const PgTestConnection &pg, const QString &base, const QString &conexion)
{
    // A name already in use returns its existing connection, whatever `pg` and `base` say.
    if (QSqlDatabase::contains(conexion))
        return QSqlDatabase::database(conexion);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conexion);
    db.setHostName(pg.host);
    db.setPort(pg.port);
    db.setUserName(pg.user);
    db.setDatabaseName(base);
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    return db;
}

QSqlDatabase BaseCentral::abre() const
{
    return abre(pg, nombre, m_conexionPrueba);
}

// The settings are changed before the key is tried, so they stay changed when this returns false.
bool BaseCentral::enlaza(TdmMain &dm, const QString &carpeta) const
{
    dm.Pref.UseSQL = 1;
    dm.ControladorSQL = QStringLiteral("PostgreSQL Unicode");
    dm.Pref.SQLDBName = nombre;
    dm.Pref.SQLUID = pg.user;
    const auto clave = ClaveInstalacion::abre(carpeta);
    if (!clave)
        return false;
    dm.SQLUPS = *clave->protege(QStringLiteral("clave central"), ClaveInstalacion::ajuste("Control", "SQLUPS"));
    return true;
}

void BaseCentral::asegura(const PgTestConnection &servidor)
{
    if (!nombre.isEmpty())
        return;
    pg = servidor;
    // Prefix "prueba", pid 4321 and random 0xab12 give prueba_4321_0000ab12. The name goes
    // unquoted into the SQL, where PostgreSQL folds capitals, so the prefix must be lower case.
    const QString candidato = QStringLiteral("%1_%2_%3")
                                  .arg(m_prefijo)
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QSqlQuery q(abre(pg, QStringLiteral("postgres"), m_conexionAdmin));
    if (!q.exec(QStringLiteral("CREATE DATABASE ") + candidato))
        throw std::runtime_error(q.lastError().text().toStdString());
    // Set only after the creation succeeded, so a failed attempt can be repeated.
    nombre = candidato;
}

void BaseCentral::limpia()
{
    if (nombre.isEmpty())
        return;
    // The tests may never have opened this connection.
    if (QSqlDatabase::contains(m_conexionPrueba)) {
        QSqlDatabase::database(m_conexionPrueba).close();
        QSqlDatabase::removeDatabase(m_conexionPrueba);
    }
    {
        // The block destroys the query before its connection is removed, as Qt requires. FORCE
        // ends sessions still open, which would otherwise block the drop.
        QSqlQuery q(abre(pg, QStringLiteral("postgres"), m_conexionAdmin));
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + nombre + QStringLiteral(" WITH (FORCE)"));
    }
    QSqlDatabase::database(m_conexionAdmin).close();
    QSqlDatabase::removeDatabase(m_conexionAdmin);
    nombre.clear();
}

// Binding to port 0 lets the system pick a free port, which getsockname reads back. The socket
// never listens and is closed, so connections there are refused unless another process takes the
// port.
int puertoCerrado()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&dir), sizeof dir);
    socklen_t largo = sizeof dir;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&dir), &largo);
    ::close(s);
    return ntohs(dir.sin_port);
}

} // namespace pruebacentral
