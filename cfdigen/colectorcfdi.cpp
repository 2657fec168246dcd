/*
 * Opens the main connection either through the inherited collector or through a PostgreSQL
 * connector, depending on what the location parses to. CreaBDPrinc makes the choice once; for a
 * server it builds the connection, and setConecta later parses the location again from the
 * connection string to fill in host, port, user and database.
 */
#include "cfdigen/colectorcfdi.h"

#include "platform/aliasstore.h"

#include <QSqlError>

namespace {

// The alias's value when it names a server; nothing for a file.
std::optional<AliasDestino> Servidor(const QString &sUbicacion)
{
    const std::optional<AliasDestino> d = AliasStore::intentaAnalizar(sUbicacion);
    if (d && d->tipo == AliasDestino::Tipo::PostgreSQL)
        return d;
    return std::nullopt;
}

} // namespace

TConectServidorBD::TConectServidorBD() : TConector(QStringLiteral("QPSQL"), QStringLiteral("TConectServidorBD")) {}

void TConectServidorBD::setConecta(bool bConecta)
{
    if (!bConecta) {
        F_Conector.close();
        return;
    }
    // An open connection is kept as it is, so a changed connection string takes effect only after
    // setConecta(false).
    if (F_Conector.isOpen())
        return;
    QString error;
    const std::optional<AliasDestino> d =
        AliasStore::intentaAnalizar(CadenaConexion::valor(F_sStrConexion, QStringLiteral("Data Source")), &error);
    // The parser's own message is preferred; the fixed text serves when it gave none, as for an
    // alias that names a file.
    if (!d || d->tipo != AliasDestino::Tipo::PostgreSQL) {
        reporta(error.isEmpty() ? QStringLiteral("El alias no indica un servidor de base de datos.") : error);
        return;
    }
    F_Conector.setHostName(d->host);
    F_Conector.setPort(d->puerto);
    F_Conector.setUserName(d->usuario);
    F_Conector.setDatabaseName(d->baseDatos);
    F_Conector.setPassword(CadenaConexion::valor(F_sStrConexion, QStringLiteral("Database Password")));
    // The main program may be writing: a lock it holds is waited for a while, as the file's is.
    F_Conector.setConnectOptions(QStringLiteral("connect_timeout=10;options='-c lock_timeout=10000'"));
    if (!F_Conector.open()) {
        // Reported before close(), while the error is still that of the failed open.
        reporta(F_Conector.lastError().text());
        F_Conector.close();
    }
}

void TColectorCFDI::CreaBDPrinc(const QString &sUbicacionBD, const QString &sPuerto, bool bConectado,
                                const QString &sPassw)
{
    // A second call changes nothing, even with another location or password.
    if (F_GpoConexiones.contains(BDPrincipal))
        return;
    if (!Servidor(sUbicacionBD)) {
        TColectorConxs::CreaBDPrinc(sUbicacionBD, sPuerto, bConectado, sPassw);
        return;
    }
    auto conexion = std::make_shared<TConexion>(TTipoMotorBD::tmAccess, std::make_shared<TConectServidorBD>());
    conexion->setPassw(sPassw);
    conexion->setUbicacion(sUbicacionBD);
    conexion->setPuerto(sPuerto);
    conexion->Conecta(bConectado);
    // Registered whether or not the connection opened, as no result of Conecta is checked here.
    registra(BDPrincipal, conexion);
}
