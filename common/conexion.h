#pragma once
// One connection of the connection layer: its description in separate parts (or a ready
// connection string) and its connector. The string is assembled from the parts with
// every value quoted, never pasted, and no password is built in: it comes from settings.

#include "common/conectores.h"

#include <memory>

class TConexion
{
public:
    explicit TConexion(TTipoMotorBD tipoMotor);
    // A connection over a connector the program brings (the CFDI generator's for a main
    // database on a server); the engine still says which of the collector's calls hands it out.
    TConexion(TTipoMotorBD tipoMotor, IConectorPtr conector);

    void setStrConexion(const QString &s) { F_sSrtConexion = s; }
    QString StrConexion() const { return F_sSrtConexion; }
    // Connects (true) or disconnects (false); the result is also kept as Conectado().
    bool Conecta(bool bConecta);
    bool Conectado() const { return F_bConectado; }
    TTipoMotorBD TipoMotorBD() const { return F_TipoMotorBD; }
    IConectorPtr Conector() const { return F_Conector; }

    void setUsuario(const QString &v) { F_sUsuario = v; }
    QString Usuario() const { return F_sUsuario; }
    void setPassw(const QString &v) { F_sPassw = v; }
    QString Passw() const { return F_sPassw; }
    void setBDNombre(const QString &v) { F_sBDNombre = v; }
    QString BDNombre() const { return F_sBDNombre; }
    void setUbicacion(const QString &v) { F_sUbicacion = v; }
    QString Ubicacion() const { return F_sUbicacion; }
    void setInstancia(const QString &v) { F_sInstancia = v; }
    QString Instancia() const { return F_sInstancia; }
    void setPuerto(const QString &v) { F_sPuerto = v; }
    QString Puerto() const { return F_sPuerto; }
    // The ODBC driver that reaches SQL Server on this machine (FreeTDS on Debian); PostgreSQL's
    // driver (psqlODBC) gets its own form of the connection string.
    void setControladorODBC(const QString &v) { F_sControladorODBC = v; }
    QString ControladorODBC() const { return F_sControladorODBC; }

    // Builds the connection string from the parts. False (nothing built) when every part
    // is blank, or when the port is not a number.
    bool ArmaStrConexion();

private:
    TTipoMotorBD F_TipoMotorBD;
    QString F_sSrtConexion;
    QString F_sUsuario;
    QString F_sPassw;
    QString F_sBDNombre;
    QString F_sUbicacion;
    QString F_sInstancia;
    QString F_sPuerto;
    QString F_sControladorODBC = QStringLiteral("FreeTDS");
    bool F_bConectado = false;
    IConectorPtr F_Conector;
};

using IConexionPtr = std::shared_ptr<TConexion>;
