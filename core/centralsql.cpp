/*
 * Carries statements to the central server and keeps the ones waiting to be sent again. encola
 * stores a statement and its bound values as text rows, using serializaParametros, and
 * leeParametros turns that text back into values to bind. Servidor::interpreta splits the
 * configured server name, sondeaServidor tests whether it answers, and cadenaConexion builds the
 * string that ConexionCentral::abre opens. Statements and queries on that link go through intenta,
 * which may reopen a reused link once, so the state flags must follow the order reutiliza,
 * comienza, statements, then confirma or deshace. entrega plays queued rows through that sequence,
 * and CreaDSNSQL writes the user data source separately through the ODBC installer.
 */
#include "core/centralsql.h"

#include "common/conectores.h"
#include "core/db/transaction.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <memory>
#include <mutex>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <odbcinst.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace central {

// ---- bound values in the queue ----

namespace {

// One letter per type; a null keeps its type's letter under "k", so that it is bound as a
// null of that type again (a server will not put a text null into a date column).
QString letraDe(const QMetaType &tipo)
{
    switch (tipo.id()) {
    case QMetaType::Bool:
        return QStringLiteral("b");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return QStringLiteral("i");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("r");
    case QMetaType::QDate:
        return QStringLiteral("d");
    // Whatever has no letter of its own, a date with time or an invalid QVariant included, is kept
    // as text.
    default:
        return QStringLiteral("s");
    }
}

// Gives the type of a stored null. The integer types collapse into LongLong, so a null Int comes
// back as a null LongLong; an unknown or absent letter gives a null text.
QMetaType tipoDe(const QString &letra)
{
    if (letra == u"b")
        return QMetaType(QMetaType::Bool);
    if (letra == u"i")
        return QMetaType(QMetaType::LongLong);
    if (letra == u"r")
        return QMetaType(QMetaType::Double);
    if (letra == u"d")
        return QMetaType(QMetaType::QDate);
    return QMetaType(QMetaType::QString);
}

} // namespace

// Writes one object per value, in binding order. For the integer 42 and a null date the text is
// [{"t":"i","v":"42"},{"k":"d","t":"n"}]. leeParametros must accept whatever is written here, so a
// new letter has to be added in both, and in letraDe and tipoDe.
QString serializaParametros(const QVariantList &valores)
{
    QJsonArray lista;
    for (const QVariant &v : valores) {
        const QString letra = letraDe(v.metaType());
        QJsonObject o;
        // Nulls are tested before the letters: otherwise a null integer would be stored as 0 and a
        // null Boolean as false.
        if (v.isNull()) {
            o.insert(QStringLiteral("t"), QStringLiteral("n"));
            o.insert(QStringLiteral("k"), letra);
        } else if (letra == u"b") {
            o.insert(QStringLiteral("t"), letra);
            o.insert(QStringLiteral("v"), v.toBool());
        } else if (letra == u"i") {
            // As text: a JSON number would lose digits of a 64-bit integer.
            o.insert(QStringLiteral("t"), letra);
            o.insert(QStringLiteral("v"), QString::number(v.toLongLong()));
        } else if (letra == u"r") {
            o.insert(QStringLiteral("t"), letra);
            o.insert(QStringLiteral("v"), v.toDouble());
        } else if (letra == u"d") {
            o.insert(QStringLiteral("t"), letra);
            o.insert(QStringLiteral("v"), v.toDate().toString(Qt::ISODate));
        } else {
            o.insert(QStringLiteral("t"), letra);
            o.insert(QStringLiteral("v"), v.toString());
        }
        lista.append(o);
    }
    return QString::fromUtf8(QJsonDocument(lista).toJson(QJsonDocument::Compact));
}

// Reads the list back strictly: one element with an unknown letter, a value of the wrong JSON kind
// or an unreadable number or date rejects the whole text, because dropping it would shift the
// later values onto the wrong placeholders.
std::optional<QVariantList> leeParametros(const QString &texto)
{
    // A blank text is a statement without values, which differs from the empty optional returned
    // for a damaged text.
    if (texto.trimmed().isEmpty())
        return QVariantList{};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QVariantList valores;
    for (const QJsonValue &e : doc.array()) {
        // An element that is not an object becomes an empty one here, matches no letter and ends
        // in the final refusal.
        const QJsonObject o = e.toObject();
        const QString t = o.value(QStringLiteral("t")).toString();
        const QJsonValue v = o.value(QStringLiteral("v"));
        if (t == u"n") {
            valores.append(QVariant(tipoDe(o.value(QStringLiteral("k")).toString())));
        } else if (t == u"b" && v.isBool()) {
            valores.append(v.toBool());
        } else if (t == u"i" && v.isString()) {
            bool ok = false;
            const qlonglong n = v.toString().toLongLong(&ok);
            if (!ok)
                return std::nullopt;
            valores.append(n);
        } else if (t == u"r" && v.isDouble()) {
            valores.append(v.toDouble());
        } else if (t == u"d" && v.isString()) {
            const QDate d = QDate::fromString(v.toString(), Qt::ISODate);
            if (!d.isValid())
                return std::nullopt;
            valores.append(d);
        } else if (t == u"s" && v.isString()) {
            valores.append(v.toString());
        } else {
            return std::nullopt;
        }
    }
    return valores;
}

void encola(const db::Database &db, const QList<Pendiente> &lote)
{
    // The database draws each Id, so two computers queueing at once never take the same one.
    static const QString inserta =
        QStringLiteral("INSERT INTO tNoEnvSQL (InfoLocate, ValLocate, InfoUpdate, InfoValues, ValUpdate, Accion, Lote) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING Id");
    const QString tabla = QStringLiteral("tNoEnvSQL");
    db::Transaction t(db, db::Transaction::Nesting::Join);
    // Starts as a typed null, so the first row is inserted with a null Lote; its own Id is not
    // known until the insert returns it.
    QVariant primero(QMetaType(QMetaType::LongLong));
    for (const Pendiente &p : lote) {
        const QVariant id = db.scalar(inserta,
                                      {p.localiza.texto, serializaParametros(p.localiza.parametros), p.sentencia.texto,
                                       p.valores, serializaParametros(p.sentencia.parametros), p.accion, primero},
                                      tabla);
        // Runs for the first row of a batch of several. If the Ids drawn are 41, 42 and 43, row 41
        // is updated to Lote 41 and the other two are inserted with 41 directly. A single row
        // keeps its null Lote.
        if (primero.isNull() && lote.size() > 1) {
            primero = id.toLongLong();
            db.exec(QStringLiteral("UPDATE tNoEnvSQL SET Lote = ? WHERE Id = ?"), {primero, primero}, tabla);
        }
    }
    t.commit();
}

// ---- server address and probe ----

Servidor Servidor::interpreta(const QString &nombre)
{
    // Peels the name from the outside in: prefix, port after the last comma, instance after the
    // backslash. "tcp:SRV\INST,1533" gives host SRV, instance INST and port 1533. The port has to
    // go first, or it would stay inside the instance name.
    Servidor s;
    QString resto = nombre.trimmed();
    if (resto.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        resto = resto.mid(4).trimmed();
    const int coma = resto.lastIndexOf(u',');
    if (coma >= 0) {
        bool ok = false;
        const int puerto = resto.mid(coma + 1).trimmed().toInt(&ok);
        if (ok && puerto > 0 && puerto < 65536)
            s.puerto = puerto;
        // The part after the comma is cut off even when it is no valid port: "SRV,abc" gives host
        // SRV and port 0, meaning not given.
        resto = resto.left(coma).trimmed();
    }
    const int barra = resto.indexOf(u'\\');
    if (barra >= 0) {
        s.instancia = resto.mid(barra + 1).trimmed();
        resto = resto.left(barra).trimmed();
    }
    s.host = resto;
    return s;
}

int Servidor::puertoSondeo() const
{
    if (puerto > 0)
        return puerto;
    // sondeaServidor answers false to port 0, so a caller has to treat a named instance without a
    // port separately from a server that does not answer.
    return instancia.isEmpty() ? PuertoSQLServer : 0;
}

namespace {

using Reloj = std::chrono::steady_clock;

// Parses a literal IPv4 or IPv6 address without asking the resolver. `largo` is set only on
// success, to the size of the family found, which connect needs along with the address.
std::optional<sockaddr_storage> numerica(const QString &host, int puerto, socklen_t &largo)
{
    sockaddr_storage dir{};
    const QByteArray h = host.toLatin1();
    auto *v4 = reinterpret_cast<sockaddr_in *>(&dir);
    if (inet_pton(AF_INET, h.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(quint16(puerto));
        largo = sizeof(sockaddr_in);
        return dir;
    }
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&dir);
    if (inet_pton(AF_INET6, h.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(quint16(puerto));
        largo = sizeof(sockaddr_in6);
        return dir;
    }
    return std::nullopt;
}

// The resolver has no time-out of its own: it runs on a thread of its own, which is left to
// finish by itself when the answer comes too late.
struct Resolucion
{
    std::mutex m;
    std::condition_variable cv;
    bool lista = false;
    std::vector<std::pair<sockaddr_storage, socklen_t>> direcciones;
};

std::vector<std::pair<sockaddr_storage, socklen_t>> resuelve(const QString &host, int puerto, int ms)
{
    // Held by a shared pointer that the thread copies: after a time-out resuelve returns while the
    // thread still runs, and the thread needs a mutex and a result that still exist.
    auto r = std::make_shared<Resolucion>();
    const QByteArray nombre = host.toUtf8();
    const QByteArray servicio = QByteArray::number(puerto);
    std::thread([r, nombre, servicio] {
        addrinfo pista{};
        pista.ai_family = AF_UNSPEC;
        // Without a socket type the resolver would list the same address once for each type, and
        // it would be tried several times.
        pista.ai_socktype = SOCK_STREAM;
        addrinfo *lista = nullptr;
        std::vector<std::pair<sockaddr_storage, socklen_t>> dirs;
        if (getaddrinfo(nombre.constData(), servicio.constData(), &pista, &lista) == 0) {
            for (addrinfo *a = lista; a; a = a->ai_next) {
                sockaddr_storage s{};
                std::memcpy(&s, a->ai_addr, a->ai_addrlen);
                dirs.emplace_back(s, a->ai_addrlen);
            }
            freeaddrinfo(lista);
        }
        // The lock is taken after getaddrinfo has finished; held during the lookup, it would keep
        // the waiting side from returning at its time-out.
        std::lock_guard<std::mutex> g(r->m);
        r->direcciones = std::move(dirs);
        r->lista = true;
        r->cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> g(r->m);
    // The predicate covers an answer that came before the wait began as well as a spurious
    // wake-up.
    if (!r->cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return r->lista; }))
        return {};
    return r->direcciones;
}

// Opens a connection just to see whether it is accepted, then closes it. The socket is
// non-blocking so that poll, and not the system's much longer connect time-out, sets the limit.
bool conectaTcp(const sockaddr_storage &dir, socklen_t largo, int ms)
{
    const int s = ::socket(dir.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    bool ok = false;
    if (::connect(s, reinterpret_cast<const sockaddr *>(&dir), largo) == 0) {
        ok = true;
    } else if (errno == EINPROGRESS) {
        pollfd p{s, POLLOUT, 0};
        // A result of 0 is the time-out and -1 an error or an interrupting signal; both count as
        // no connection.
        if (::poll(&p, 1, ms) == 1) {
            // poll also wakes up when the connection is refused, so the socket's pending error
            // tells success from failure.
            int error = 0;
            socklen_t l = sizeof error;
            ok = ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &l) == 0 && error == 0;
        }
    }
    ::close(s);
    return ok;
}

} // namespace

bool sondeaServidor(const QString &host, int puerto, int msPorIntento)
{
    if (host.isEmpty() || puerto <= 0)
        return false;
    socklen_t largo = 0;
    if (const auto dir = numerica(host, puerto, largo)) {
        // A numeric address gets a second try, as a lost first packet is not an absent server.
        return conectaTcp(*dir, largo, msPorIntento) || conectaTcp(*dir, largo, msPorIntento);
    }
    // The clock starts before the name is resolved, so the lookup uses up part of the total. With
    // 1000 ms per try, a lookup of 300 ms and a first address that times out after 1000 ms leave
    // 700 ms of the 2000 for the next address.
    const auto inicio = Reloj::now();
    const auto dirs = resuelve(host, puerto, msPorIntento);
    const auto limite = inicio + std::chrono::milliseconds(2 * msPorIntento);
    for (const auto &[dir, l] : dirs) {
        const auto quedan = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now()).count();
        if (quedan <= 0)
            break;
        if (conectaTcp(dir, l, int(std::min<qint64>(quedan, msPorIntento))))
            return true;
    }
    return false;
}

bool hayRedActiva()
{
    ifaddrs *lista = nullptr;
    if (getifaddrs(&lista) != 0)
        return false;
    bool hay = false;
    for (ifaddrs *i = lista; i && !hay; i = i->ifa_next) {
        const unsigned banderas = i->ifa_flags;
        // An interface can be listed without an address, so the pointer is tested before its
        // family is read. IFF_UP means switched on and IFF_RUNNING that the link is working; an
        // unplugged card may have the first without the second.
        hay = i->ifa_addr && (banderas & IFF_UP) && (banderas & IFF_RUNNING) && !(banderas & IFF_LOOPBACK) &&
              (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6);
    }
    freeifaddrs(lista);
    return hay;
}

// Compares the literal forms and resolves nothing: another host name gives false even if it leads
// to a loopback address.
bool esEsteEquipo(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == u"(local)" || host == u".")
        return true;
    socklen_t largo = 0;
    // The port plays no part in the comparison; 1 just fills the argument.
    const auto dir = numerica(host, 1, largo);
    if (!dir)
        return false;
    if (dir->ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in *>(&*dir)->sin_addr.s_addr) >> 24) == 127;
    return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6 *>(&*dir)->sin6_addr);
}

// ---- the connection of one routine ----

QString cadenaConexion(const QString &dsn, const Servidor &servidor, const QString &baseDatos, const QString &usuario,
                       const QString &clave)
{
    // Plain values go as they are (not every driver reads braces); anything that could end
    // or open a value is braced, with its closing braces doubled.
    auto cita = [](const QString &valor) {
        // Spaces are accepted inside a plain value but not at its ends. A backslash is not in the
        // set, so a host with an instance, such as SRV\INST, goes through CadenaConexion::cita.
        static const QRegularExpression llano(
            QStringLiteral("^[A-Za-z0-9._:\\-]([A-Za-z0-9._:\\ -]*[A-Za-z0-9._:\\-])?$"));
        return valor.isEmpty() || llano.match(valor).hasMatch() ? valor : CadenaConexion::cita(valor);
    };
    QString host = servidor.host;
    if (!servidor.instancia.isEmpty())
        host += u'\\' + servidor.instancia;
    QString c = QStringLiteral("DSN=") + cita(dsn) + QStringLiteral(";SERVER=") + cita(host);
    // With no port given the key is left out altogether, and finding the port is left to the
    // driver.
    if (servidor.puerto > 0)
        c += QStringLiteral(";PORT=") + QString::number(servidor.puerto);
    c += QStringLiteral(";DATABASE=") + cita(baseDatos) + QStringLiteral(";UID=") + cita(usuario) +
         QStringLiteral(";PWD=") + cita(clave);
    return c;
}

ConexionCentral::~ConexionCentral()
{
    cierra();
}

// Drops any link this object holds, then registers and opens a new one. The string and time-out
// are kept for reabre. The connection name is shared by the whole process, so a second object that
// opens takes the registration away from the first.
bool ConexionCentral::abre(const QString &cadena, int segundos)
{
    cierra();
    error_.clear();
    cadena_ = cadena;
    segundos_ = segundos;
    if (QSqlDatabase::contains(NombreConexion))
        QSqlDatabase::removeDatabase(NombreConexion);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), NombreConexion);
    registrada_ = true;
    db_.setDatabaseName(cadena);
    db_.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(segundos));
    if (!db_.open()) {
        // The error is copied before cierra, which discards the handle it is read from.
        error_ = db_.lastError().text();
        cierra();
        return false;
    }
    return true;
}

// Can be called repeatedly, also when nothing was opened. It clears the reuse and transaction
// marks as well, which is why intenta saves enTransaccion_ before reopening.
void ConexionCentral::cierra()
{
    reutilizada_ = false;
    enTransaccion_ = false;
    if (!registrada_)
        return;
    if (db_.isOpen())
        db_.close();
    // Qt wants no QSqlDatabase copy alive when a connection is removed, so the member is emptied
    // first. Queries on the link must be gone too; in ejecuta and consulta they live inside the
    // step and end with it.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(NombreConexion);
    registrada_ = false;
}

bool ConexionCentral::abierta() const
{
    return registrada_ && db_.isOpen();
}

void ConexionCentral::reutiliza(std::function<bool()> sondeo)
{
    // The mark lasts until the first step run by intenta; confirma, deshace and cierra clear it
    // too. comienza leaves it set when the transaction begins at the first attempt.
    reutilizada_ = true;
    sinServidor_ = false;
    sondeo_ = std::move(sondeo);
}

// Called after a failure with its text in error_. That text is copied first because abre clears
// it, and it is put back with a suffix if the server cannot be reached.
bool ConexionCentral::reabre()
{
    const QString cadena = cadena_;
    const QString error = error_;
    // The probe runs before the login, so an absent server costs the short probe and not the login
    // time-out. Without a probe set, nothing is reopened.
    if (sondeo_ && sondeo_() && abre(cadena, segundos_))
        return true;
    // The link stays closed: the next routine probes and connects anew.
    cierra();
    sinServidor_ = true;
    error_ = error + QStringLiteral(" (y no se pudo conectar de nuevo)");
    return false;
}

// Runs a step and gives it a second chance only if it is the first one after reutiliza. If the
// link had died inside a transaction, the transaction is begun again before the step is repeated;
// as it was the first statement, no earlier work of that transaction is lost.
bool ConexionCentral::intenta(const std::function<bool(bool &reintentable)> &paso)
{
    const bool primero = reutilizada_;
    // Cleared before the step runs, so later steps get no second attempt and the comienza called
    // below cannot reopen the link again.
    reutilizada_ = false;
    bool reintentable = true;
    if (paso(reintentable))
        return true;
    if (!primero || !reintentable)
        return false;
    const bool enTransaccion = enTransaccion_;
    if (!reabre() || (enTransaccion && !comienza()))
        return false;
    return paso(reintentable);
}

bool ConexionCentral::ejecutaEn(QSqlQuery &q, const Sentencia &s)
{
    if (!abierta()) {
        error_ = QStringLiteral("sin conexión");
        return false;
    }
    // Has to be set before the statement runs; rows are then read once in order and not cached.
    q.setForwardOnly(true);
    if (!q.prepare(s.texto)) {
        error_ = q.lastError().text();
        return false;
    }
    for (const QVariant &v : s.parametros)
        q.addBindValue(v);
    if (!q.exec()) {
        error_ = q.lastError().text();
        return false;
    }
    return true;
}

bool ConexionCentral::ejecuta(const Sentencia &s, int *filas)
{
    return intenta([&](bool &) {
        // The query is created inside the step, so a second attempt builds it on the reopened link
        // and not on the dead one.
        QSqlQuery q(db_);
        if (!ejecutaEn(q, s))
            return false;
        if (filas)
            *filas = q.numRowsAffected();
        return true;
    });
}

// Rows reach `fila` as they are read, so when the result is false some may already have been
// handled.
bool ConexionCentral::consulta(const Sentencia &s, const std::function<void(const QSqlQuery &)> &fila)
{
    return intenta([&](bool &reintentable) {
        QSqlQuery q(db_);
        if (!ejecutaEn(q, s))
            return false;
        while (q.next()) {
            reintentable = false; // a row handed on is not handed on twice
            fila(q);
        }
        // next() returns false both at the end of the rows and when reading breaks off; the error
        // tells a complete result from a cut one.
        if (q.lastError().isValid()) {
            error_ = q.lastError().text();
            return false;
        }
        return true;
    });
}

// Keeps three answers apart: rows, no rows, and failure. The query is read to its end, so a narrow
// search is cheaper.
std::optional<bool> ConexionCentral::hayFilas(const Sentencia &s)
{
    bool hay = false;
    if (!consulta(s, [&](const QSqlQuery &) { hay = true; }))
        return std::nullopt;
    return hay;
}

std::optional<qint64> ConexionCentral::insertaLeyendoId(const QString &tabla, const QString &columnas,
                                                        const QString &marcas, const QString &columna,
                                                        const QVariantList &parametros)
{
    if (!abierta()) {
        error_ = QStringLiteral("sin conexión");
        return std::nullopt;
    }
    // The one statement the two servers write differently: how an insert hands back its identity.
    QString texto;
    // The kind of server is asked of the driver, which needs an open link; hence the check above,
    // before any statement runs.
    if (db_.driver()->dbmsType() == QSqlDriver::MSSqlServer)
        texto =
            QStringLiteral("INSERT INTO %1 (%2) OUTPUT INSERTED.%3 VALUES (%4)").arg(tabla, columnas, columna, marcas);
    else
        texto = QStringLiteral("INSERT INTO %1 (%2) VALUES (%4) RETURNING %3").arg(tabla, columnas, columna, marcas);
    std::optional<qint64> id;
    // Run as a query and not through ejecuta, because the new identity comes back as a row.
    if (!consulta({texto, parametros}, [&](const QSqlQuery &q) {
            if (!id)
                id = q.value(0).toLongLong();
        }))
        return std::nullopt;
    // Reached when the statement ran without error but gave no row back; error_ would otherwise
    // hold no text for this case.
    if (!id)
        error_ = QStringLiteral("el servidor no devolvió la clave del registro");
    return id;
}

bool ConexionCentral::comienza()
{
    // Some drivers begin a transaction without asking the server: a dead link then shows at
    // its first statement, which is still tried again.
    if (abierta() && db_.transaction()) {
        enTransaccion_ = true;
        return true;
    }
    // Set before reabre is tried, since reabre builds its own message from the text found here.
    error_ = abierta() ? db_.lastError().text() : QStringLiteral("sin conexión");
    if (reutilizada_ && reabre() && db_.transaction()) {
        enTransaccion_ = true;
        return true;
    }
    return false;
}

// The commit does not go through intenta: a reopened link would hold a new, empty transaction, and
// committing that would report work that was lost.
bool ConexionCentral::confirma()
{
    reutilizada_ = false;
    enTransaccion_ = false;
    if (!abierta() || !db_.commit()) {
        error_ = db_.lastError().text();
        return false;
    }
    return true;
}

// Also called after a failed step that may have closed the link; with no open link there is
// nothing left to roll back from here.
void ConexionCentral::deshace()
{
    reutilizada_ = false;
    enTransaccion_ = false;
    if (abierta())
        db_.rollback();
}

bool entrega(ConexionCentral &conexion, const QList<Pendiente> &filas)
{
    if (!conexion.comienza())
        return false;
    for (const Pendiente &p : filas) {
        if (p.accion == 0 && !p.localiza.vacia()) {
            const std::optional<bool> esta = conexion.hayFilas(p.localiza);
            // A failed search must not be taken for "not there", or a row the server already has
            // could be inserted twice.
            if (!esta) {
                conexion.deshace();
                return false;
            }
            if (*esta)
                continue;
        }
        // The two parts are joined with no separator, so any space needed between them must
        // already be in the stored text. For other actions `valores` is ignored.
        const QString texto = p.accion == 0 ? p.sentencia.texto + p.valores : p.sentencia.texto;
        if (!conexion.ejecuta({texto, p.sentencia.parametros})) {
            conexion.deshace();
            return false;
        }
    }
    if (!conexion.confirma()) {
        conexion.deshace();
        return false;
    }
    return true;
}

} // namespace central

// ---- the ODBC user data source ----

namespace CreateSQLODBC {

namespace {

// A list of names separated by NUL and ended by a second NUL, as the installer hands them.
QStringList listaDoble(const char *buf, int largo)
{
    // Six characters holding A, NUL, B, C, NUL, NUL give the names A and BC. The length is checked
    // as well as the NULs, so a list filling the whole buffer does not run past its end.
    QStringList nombres;
    int i = 0;
    while (i < largo && buf[i] != '\0') {
        const int inicio = i;
        while (i < largo && buf[i] != '\0')
            ++i;
        nombres.append(QString::fromUtf8(buf + inicio, i - inicio));
        ++i;
    }
    return nombres;
}

// Reads the first entry of the installer's error list, so it must be called straight after the
// call that failed, before another installer call replaces it.
QString errorInstalador()
{
    DWORD codigo = 0;
    char texto[SQL_MAX_MESSAGE_LENGTH] = {};
    WORD largo = 0;
    if (SQLInstallerError(1, &codigo, texto, sizeof texto, &largo) == SQL_SUCCESS)
        return QString::fromUtf8(texto);
    return QStringLiteral("error del instalador de ODBC");
}

// The installer works in one mode at a time; the mode is put back however the routine ends.
struct ModoUsuario
{
    ModoUsuario() { SQLSetConfigMode(ODBC_USER_DSN); }
    // Goes back to the installer's default of user and system sources together, not to a mode read
    // beforehand.
    ~ModoUsuario() { SQLSetConfigMode(ODBC_BOTH_DSN); }
};

} // namespace

// Checks the name, then that it is new, then that the driver is installed, and only after that
// writes. An existing source gives false with an empty `mensaje`, which is how the caller tells it
// from a failure with a text.
bool CreaDSNSQL(const QString &nombreDSN, const QString &servidor, const QString &controlador, QString *mensaje)
{
    auto falla = [&](const QString &texto) {
        if (mensaje)
            *mensaje = texto;
        return false;
    };
    if (mensaje)
        mensaje->clear();
    const QByteArray dsn = nombreDSN.toUtf8();
    // The name becomes a section heading in odbc.ini, where brackets and the equals sign have a
    // meaning of their own.
    if (dsn.isEmpty() || dsn.contains('[') || dsn.contains(']') || dsn.contains('='))
        return falla(QStringLiteral("nombre de origen de datos no válido"));
    // Must come before the first installer call, so that both the search for the name and the
    // writing concern the user's sources alone.
    ModoUsuario modo;

    std::vector<char> buf(64 * 1024, '\0');
    // With no section given, the installer returns the list of section names, which are the data
    // sources.
    const int n = SQLGetPrivateProfileString(nullptr, nullptr, "", buf.data(), int(buf.size()), "odbc.ini");
    if (n > 0 && listaDoble(buf.data(), n).contains(nombreDSN, Qt::CaseSensitive))
        return falla({});

    // The driver comes with its package, registered for the whole computer; here it is only
    // looked for, as a user cannot register one.
    std::fill(buf.begin(), buf.end(), '\0');
    WORD usados = 0;
    // The size is passed as a 16-bit WORD: the buffer's 65536 would wrap to 0, so it is capped at
    // 65535.
    if (!SQLGetInstalledDrivers(buf.data(), WORD(std::min<size_t>(buf.size(), 0xFFFF)), &usados))
        return falla(errorInstalador());
    if (!listaDoble(buf.data(), usados).contains(controlador, Qt::CaseInsensitive))
        return falla(QStringLiteral("el controlador ODBC \"%1\" no está instalado").arg(controlador));

    const QByteArray drv = controlador.toUtf8();
    // Creates the section with its driver; the keys written below are added to it.
    if (!SQLWriteDSNToIni(dsn.constData(), drv.constData()))
        return falla(errorInstalador());
    auto escribe = [&](const char *clave, const QString &valor) {
        return SQLWritePrivateProfileString(dsn.constData(), clave, valor.toUtf8().constData(), "odbc.ini");
    };
    if (!escribe("Description", QStringLiteral("Base de Datos Central del Tavrin")))
        return falla(errorInstalador());
    const central::Servidor s = central::Servidor::interpreta(servidor);
    if (!s.host.isEmpty()) {
        QString host = s.host;
        if (!s.instancia.isEmpty())
            host += u'\\' + s.instancia;
        // The instance stays in the Server value, as in cadenaConexion, and Port is written only
        // when the setting gave one. With an empty host neither key is written.
        if (!escribe("Server", host) || (s.puerto > 0 && !escribe("Port", QString::number(s.puerto))))
            return falla(errorInstalador());
    }
    return true;
}

} // namespace CreateSQLODBC
