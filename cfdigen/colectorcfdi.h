#pragma once
// The generator's collector of connections: the main database is the main program's, which
// is either the shared database file or, for the tills of a branch that share one server, a
// PostgreSQL database named by the main program's alias. Both are handed out as the main
// connection "BDPrincipal"; only the connector differs.

#include "common/colectorconxs.h"

// The connector of a main database on a server: the connection string's "Data Source" is
// the alias's value (postgresql://user@host:port/dbname) and "Database Password" the main
// database's password from the protected settings. A failure to connect is reported as
// "BD-101" and leaves the connection closed.
class TConectServidorBD : public TConector
{
public:
    TConectServidorBD();
    void setConecta(bool bConecta) override;
};

class TColectorCFDI : public TColectorConxs
{
public:
    // `sUbicacionBD`: the database file, or the alias's value of a server.
    void CreaBDPrinc(const QString &sUbicacionBD, const QString &sPuerto, bool bConectado,
                     const QString &sPassw = {}) override;
};
