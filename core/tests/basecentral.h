#pragma once
// A central database of this process on the test PostgreSQL server, made on first use and
// dropped at the end of the run, for the tests that reach the central link through ODBC.

#include "common/testing/testsupport.h"

#include <QSqlDatabase>
#include <QString>

class TdmMain;

namespace pruebacentral {

class BaseCentral
{
public:
    // `prefijo` names the databases made (prefijo_<pid>_<random>); `conexionAdmin` is the
    // connection to the server's postgres database, `conexionPrueba` the one the tests open on
    // the central database, closed before it is dropped. The object must live until the end of
    // the run: it registers its own clean-up with GoogleTest.
    BaseCentral(QString prefijo, QString conexionAdmin, QString conexionPrueba);

    static QSqlDatabase abre(const PgTestConnection &pg, const QString &base, const QString &conexion);
    void asegura(const PgTestConnection &servidor);
    // The central database on `conexionPrueba`.
    QSqlDatabase abre() const;
    // The data module's link to it as the settings keep it: on, through the server's ODBC
    // driver, with the password protected under the key of the installation in `carpeta`.
    // False when that key cannot be had.
    bool enlaza(TdmMain &dm, const QString &carpeta) const;
    // The same link under the key of the installation in dm.RutaAplicacion, failing the test when
    // that key cannot be had. Where the server is, is the caller's.
    void apunta(TdmMain &dm) const;
    // Then the ODBC source "TavrinSQLDB" on the server's loopback port, registered.
    void registraFuente(TdmMain &dm) const;
    // Runs at the end of the test run, while the program's Qt objects still exist: the
    // connections cannot be released safely from a destructor at exit.
    void limpia();

    QString nombre;
    PgTestConnection pg;

private:
    QString m_prefijo;
    QString m_conexionAdmin;
    QString m_conexionPrueba;
};

// A loopback port where nothing listens: the server "down".
int puertoCerrado();

} // namespace pruebacentral
