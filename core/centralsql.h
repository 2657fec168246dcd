#pragma once
// What the link to the central server is made of, beside the data module's routines: a
// statement with its values kept apart, the typed form in which the re-send queue stores
// those values, the server address with its probe, the ODBC connection of one routine, and
// the ODBC user data source through which it connects.

#include "core/db/database.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace central {

// A statement written in the code, its values bound in order to its `?`.
struct Sentencia
{
    QString texto;
    QVariantList parametros;

    bool vacia() const { return texto.trimmed().isEmpty(); }
};

// A row of the re-send queue tNoEnvSQL.
struct Pendiente
{
    qint64 id = 0;
    Sentencia localiza;  // finds the row at the server (may be empty)
    Sentencia sentencia; // the statement's text, or its first part, with every value of the statement
    QString valores;     // the rest of the statement's text (may be empty)
    int accion = 0;      // 0 insert-or-statement, 2 plain statement
    qint64 lote = 0;     // rows of one batch share the first row's Id; 0 alone
};

// Appends the rows to the queue tNoEnvSQL of `db` in one transaction (joining the caller's),
// the Ids drawn by the database; a batch of several rows gets the first row's Id as its Lote.
// Throws DbError.
void encola(const db::Database &db, const QList<Pendiente> &lote);

// The queue's form of bound values: a JSON list of typed values (null, integer, real, text,
// date, Boolean), read back with the same types. Nothing for a text that is not one.
QString serializaParametros(const QVariantList &valores);
std::optional<QVariantList> leeParametros(const QString &texto);

// The setting that names the central server: "host", "host,port", "host\instance", any of them
// with the "tcp:" prefix of the SQL Server clients.
struct Servidor
{
    QString host;
    QString instancia;
    int puerto = 0; // 0: not given
    static constexpr int PuertoSQLServer = 1433;

    static Servidor interpreta(const QString &nombre);
    // The port to try: the one given, else SQL Server's own; 0 for a named instance without a
    // port, whose port only the server's browser knows.
    int puertoSondeo() const;
};

// Whether a TCP connection to host:port opens within `msPorIntento`: the name taken first as a
// numeric address, then resolved (the resolution also bounded by the same time); each address
// tried once. Never blocks longer than about twice the time given.
bool sondeaServidor(const QString &host, int puerto, int msPorIntento);

// Whether this computer has a network interface up other than the loopback one.
bool hayRedActiva();
// Whether `host` names this computer (a loopback address or "localhost").
bool esEsteEquipo(const QString &host);

// The ODBC connection to the central server. It is kept from one routine to the next while
// it works, so that a routine does not pay for the probe and the login each time. Every
// failure is a result, with the driver's text in ultimoError() for the log (never with the
// password).
class ConexionCentral
{
public:
    static inline const QString NombreConexion = QStringLiteral("dbSQLMain");

    ConexionCentral() = default;
    ~ConexionCentral();
    ConexionCentral(const ConexionCentral &) = delete;
    ConexionCentral &operator=(const ConexionCentral &) = delete;

    // `cadena`: the ODBC connection string; `segundos`: the login time-out.
    bool abre(const QString &cadena, int segundos);
    void cierra();
    bool abierta() const;

    // What the link was made from (the settings it stands for), to tell whether it still
    // serves when they may have changed.
    void ponOrigen(const QString &origen) { origen_ = origen; }
    const QString &origen() const { return origen_; }
    // The link is handed to another routine. A kept link may have died while it waited (the
    // server restarted, a firewall dropped it): when the routine's first statement fails,
    // `sondeo` (the probe of the server) is asked, the link is opened again with the same
    // connection string and the statement runs once more. Only a first statement is tried
    // again, and a query only when it delivered no row: every routine begins with a statement
    // that may run twice (a search, a transaction's first statement, a cancellation).
    void reutiliza(std::function<bool()> sondeo);
    // After a failure: the kept link had died and the server could not be reached again, so
    // the routine has no connection rather than a failed statement.
    bool sinServidor() const { return sinServidor_; }

    // Runs a statement; `filas` receives the rows it changed.
    bool ejecuta(const Sentencia &s, int *filas = nullptr);
    // Runs a query and hands each row to `fila`; false when it failed.
    bool consulta(const Sentencia &s, const std::function<void(const QSqlQuery &)> &fila);
    // Whether the query returns at least one row; nothing when it failed.
    std::optional<bool> hayFilas(const Sentencia &s);
    // An insert that reads back the identity column `columna` the server drew for the row.
    // `columnas` and `marcas` are the insert's column list and its VALUES list, both written
    // in the code. Nothing when refused.
    std::optional<qint64> insertaLeyendoId(const QString &tabla, const QString &columnas, const QString &marcas,
                                           const QString &columna, const QVariantList &parametros);

    bool comienza();
    bool confirma();
    void deshace();

    const QString &ultimoError() const { return error_; }

private:
    // Prepares, binds and runs the statement on `q`.
    bool ejecutaEn(QSqlQuery &q, const Sentencia &s);
    // Runs `paso`; on a reused link whose first step fails, opens the link again and runs it
    // once more unless `paso` cleared `reintentable`.
    bool intenta(const std::function<bool(bool &reintentable)> &paso);
    bool reabre();
    QSqlDatabase db_;
    bool registrada_ = false;
    QString error_;
    QString cadena_;
    int segundos_ = 0;
    QString origen_;
    bool reutilizada_ = false;
    bool enTransaccion_ = false;
    bool sinServidor_ = false;
    std::function<bool()> sondeo_;
};

// Delivers queued rows in one transaction of the server: a row of action 0 whose locate finds
// its row counts as delivered, otherwise its statement runs (text and rest of the text); a row
// of action 2 runs its statement's text. False, with nothing left applied, at the first failure.
bool entrega(ConexionCentral &conexion, const QList<Pendiente> &filas);

// The ODBC connection string of the central database: the data source, the server (with its
// port when known), the database and the login. Every value is quoted, so none can add a key.
QString cadenaConexion(const QString &dsn, const Servidor &servidor, const QString &baseDatos, const QString &usuario,
                       const QString &clave);

} // namespace central

namespace CreateSQLODBC {
// The ODBC driver that reaches SQL Server on this platform.
inline const QString ControladorSQLServer = QStringLiteral("FreeTDS");

// Creates the user data source `nombreDSN` for the driver `controlador` when no user data
// source has exactly that name; `servidor`, when given, is written as its server (and port).
// True when it created it; false when it existed or could not be created (`mensaje` says why).
bool CreaDSNSQL(const QString &nombreDSN, const QString &servidor, const QString &controlador = ControladorSQLServer,
                QString *mensaje = nullptr);
} // namespace CreateSQLODBC
