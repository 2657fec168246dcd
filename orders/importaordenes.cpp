#include "orders/importaordenes.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"
#include "customers/grabacliente.h"
#include "orders/registroordenes.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace ImportaOrdenes {

using ArchivosOrdenes::Lectura;
using ArchivosOrdenes::Renglon;

namespace {

const QString kEncabezado = QStringLiteral(
    "El archivo no contiene los campos necesarios:\rCompañía, Código o No., Fecha, Divisa, Cantidad,\rNombre, Ap. "
    "Paterno, Ap. Materno, Remitente,\rCd. Origen, Cd. Destino, Observaciones y Teléfono.\r\rRecuerde que la "
    "información de algunos es opcional\rpero el Encabezado debe estar completo.");

QString campo(const TCsv &csv, int i)
{
    QByteArray t;
    csv.DameCampo(i, t);
    return codec1252::decodifica(t);
}

int divisa(const QString &texto)
{
    if (texto.isEmpty())
        return -1;
    return texto == u"DOL" || texto == u"USD" ? 1 : 0;
}

qint64 centavos(double cantidad)
{
    // Rounded, not truncated: 19.99 is 1999 cents, not the 1998 its binary value truncates to.
    return std::llround(cantidad * 100);
}

QByteArray lineaCsv(const QStringList &campos)
{
    TCsv csv;
    for (const QString &c : campos)
        csv.AgregaCampo(codec1252::codifica(c));
    return csv.DameLinea() + "\r\n";
}

struct Pendiente
{
    qint64 id = 0;
    Renglon r;
};

// The staged rows, in the order they were read.
QList<Pendiente> lista(const db::Database &bd)
{
    QList<Pendiente> l;
    bd.forEach(
        QStringLiteral("SELECT IdRenglon, Company, Codigo, Fecha, Divisa, Cantidad, Nombre, ApellidoPaterno, "
                       "ApellidoMaterno, Remitente, CdOrigen, CdDestino, Observaciones, Tel, IdSecuencia, "
                       "IdOrdenPago FROM tTempOrd ORDER BY IdRenglon"),
        {},
        [&](const QSqlQuery &q) {
            Pendiente p;
            p.id = q.value(0).toLongLong();
            Renglon &r = p.r;
            r.company = q.value(1).toString();
            r.codigo = q.value(2).toString();
            r.fecha = QDate::fromString(q.value(3).toString().left(10), Qt::ISODate);
            r.divisa = q.value(4).toString();
            r.cantidad = q.value(5).toDouble();
            r.nombre = q.value(6).toString();
            r.apellidoPaterno = q.value(7).toString();
            r.apellidoMaterno = q.value(8).toString();
            r.remitente = q.value(9).toString();
            r.cdOrigen = q.value(10).toString();
            r.cdDestino = q.value(11).toString();
            r.observaciones = q.value(12).toString();
            r.tel = q.value(13).toString();
            r.idSecuencia = q.value(14).toString();
            r.idOrdenPago = q.value(15).toString();
            l.append(p);
        },
        QStringLiteral("tTempOrd"));
    return l;
}

} // namespace

Lectura LeeTavrin(const QByteArray &archivo, const QDate &hoy)
{
    Lectura l;
    QList<QByteArray> lineas = archivo.split('\n');
    for (QByteArray &linea : lineas)
        if (linea.endsWith('\r'))
            linea.chop(1);
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    TCsv csv(lineas.value(0));
    if (csv.DameNumCampos() < 13) {
        l.rechazo = kEncabezado;
        return l;
    }
    for (qsizetype i = 1; i < lineas.size(); ++i) {
        csv.PonLinea(lineas[i]);
        bool ok = false;
        const double cantidad = campo(csv, 4).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(cantidad) || cantidad <= 0) {
            ++l.omitidos;
            continue;
        }
        Renglon r;
        r.company = campo(csv, 0);
        r.codigo = campo(csv, 1);
        const QString fecha = campo(csv, 2).trimmed();
        r.fecha = fecha.isEmpty() ? hoy : QDate::fromString(fecha, QStringLiteral("dd/MM/yyyy"));
        if (!r.fecha.isValid()) {
            // A file is taken whole or not at all.
            l = {};
            l.rechazo = QStringLiteral("La Fecha de la línea %1 del archivo no es válida: \"%2\".\r\rNo se "
                                       "importó ninguna Orden.")
                            .arg(i + 1)
                            .arg(fecha);
            return l;
        }
        r.divisa = campo(csv, 3).toUpper();
        r.cantidad = cantidad;
        r.nombre = campo(csv, 5);
        r.apellidoPaterno = campo(csv, 6);
        r.apellidoMaterno = campo(csv, 7);
        r.remitente = campo(csv, 8);
        r.cdOrigen = campo(csv, 9);
        r.cdDestino = campo(csv, 10);
        r.observaciones = campo(csv, 11);
        r.tel = campo(csv, 12);
        l.renglones.append(r);
    }
    return l;
}

int Agrega(TdmMain &dm, const QList<Renglon> &renglones)
{
    static const QStringList columnas{QStringLiteral("Company"),
                                      QStringLiteral("Codigo"),
                                      QStringLiteral("Fecha"),
                                      QStringLiteral("Divisa"),
                                      QStringLiteral("Cantidad"),
                                      QStringLiteral("Nombre"),
                                      QStringLiteral("ApellidoPaterno"),
                                      QStringLiteral("ApellidoMaterno"),
                                      QStringLiteral("Remitente"),
                                      QStringLiteral("CdOrigen"),
                                      QStringLiteral("CdDestino"),
                                      QStringLiteral("Observaciones"),
                                      QStringLiteral("Tel"),
                                      QStringLiteral("IdSecuencia"),
                                      QStringLiteral("IdOrdenPago")};
    const db::TableDef &def = esquema::tabla(QStringLiteral("tTempOrd"));
    db::Transaction tx(dm.dbMain());
    db::BatchInsert lista(dm.dbMain(), QStringLiteral("tTempOrd"), columnas, db::BatchInsert::Envio::Documento);
    // The widths of the text columns, found once for the whole file.
    std::vector<qsizetype> anchos;
    for (const QString &columna : columnas) {
        const db::ColumnDef *c = def.find(columna);
        anchos.push_back(c && c->type == db::FieldType::Text ? c->size : -1);
    }
    // The rows of a file mostly share their date.
    QDate fecha;
    QVariant fechaGuardada;
    int fallidos = 0;
    for (const Renglon &r : renglones) {
        if (r.fecha != fecha) {
            fecha = r.fecha;
            fechaGuardada = fecha.isValid() ? db::toStorageUntyped(fecha) : QVariant();
        }
        const QVariantList valores{r.company,   r.codigo,      fechaGuardada,     r.divisa,
                                   r.cantidad,  r.nombre,      r.apellidoPaterno, r.apellidoMaterno,
                                   r.remitente, r.cdOrigen,    r.cdDestino,       r.observaciones,
                                   r.tel,       r.idSecuencia, r.idOrdenPago};
        // A text longer than its column leaves that row out; a failure of the database itself
        // leaves the whole file out.
        bool cabe = true;
        for (qsizetype i = 0; i < columnas.size() && cabe; ++i)
            cabe = anchos[i] < 0 || valores[i].toString().size() <= anchos[i];
        if (!cabe) {
            qWarning().noquote() << "No se guardó la orden importada" << r.codigo << ": un dato es demasiado largo";
            ++fallidos;
            continue;
        }
        lista.add(valores);
    }
    lista.finish();
    tx.commit();
    return fallidos;
}

QList<Renglon> Pendientes(TdmMain &dm)
{
    QList<Renglon> l;
    for (const Pendiente &p : lista(dm.dbMain()))
        l.append(p.r);
    return l;
}

QDate FechaRegistro(TdmMain &dm, const QDate &hoy)
{
    const QDate cierre =
        QDate::fromString(dm.dbMain()
                              .scalar(QStringLiteral("SELECT UltCierre FROM tEmpresa WHERE NumEmp = ?"),
                                      {dm.EmpresaActiva}, QStringLiteral("tEmpresa"))
                              .toString()
                              .left(10),
                          Qt::ISODate);
    QDate d = !cierre.isValid() || hoy > cierre ? hoy : cierre.addDays(1);
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, d, siguiente, descripcion) && siguiente.isValid())
        d = siguiente;
    return d;
}

QString PreguntaRegistro(const QString &empresa, const QDate &fecha)
{
    return QStringLiteral("Se registrarán Ordenes pendientes de pago\ren la Empresa: ") + empresa +
           QStringLiteral(".\rcon fecha: ") + fecha.toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral("\r\r¿ Desea continuar ?");
}

QString LineaOrderExpress(int posicion, double cantidad, const QString &idOrdenPago, const QString &codigo,
                          const QDateTime &ahora)
{
    return QStringLiteral("D60") + QString::number(posicion).rightJustified(5, u'0') + QStringLiteral("03") +
           QString::number(centavos(cantidad)).rightJustified(15, u'0') + idOrdenPago.leftJustified(15, u' ') +
           codigo.leftJustified(15, u' ') + ahora.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString TrailerOrderExpress(int ordenes, qint64 centavos, const QDate &hoy)
{
    return u'T' + QString::number(ordenes).rightJustified(5, u'0') +
           QString::number(centavos).rightJustified(15, u'0') + hoy.toString(QStringLiteral("yyyyMMdd"));
}

QString TextoResumen(const Resumen &r)
{
    QStringList l;
    if (r.generadas > 0)
        l << QStringLiteral("Se generaron %1 Ordenes.").arg(r.generadas);
    if (r.repetidas > 0)
        l << QStringLiteral("Se encontraron %1 repetidas.").arg(r.repetidas);
    if (r.clientesFallidos > 0)
        l << QStringLiteral("No se pudieron dar de alta %1 Usuarios.").arg(r.clientesFallidos);
    if (l.isEmpty())
        l << QStringLiteral("No se registró ninguna Orden.");
    QString t = l.join(u'\r');
    if (!r.archivo.isEmpty()) {
        const QFileInfo f(r.archivo);
        t += QStringLiteral("\r\rSe creó el archivo de Registro:\r") + f.fileName() +
             QStringLiteral("\r\ren la carpeta: ") + QDir::toNativeSeparators(f.absolutePath());
    }
    return t;
}

std::function<void(int)> antesDeOrden;

namespace {

// The registration works on the whole list at once: it reads the rows, then finds their
// companies, orders, beneficiaries and cities with a few statements of many keys each (the
// search forms and the folded city index serve them), decides in memory, row by row in list
// order, what registering one row after another would (a row finds the customer, city or
// order a row before it created), and writes each kind of row in multi-row statements.

const QString kBancos = QStringLiteral("tBancos");
const QString kCliente = QStringLiteral("tCliente");
const QString kCiudad = QStringLiteral("tCiudad");
const QString kOrdenes = QStringLiteral("tOrdenes");
const QString kTemp = QStringLiteral("tTempOrd");

QString marcas(qsizetype n)
{
    QStringList m(n, QStringLiteral("?"));
    return m.join(QStringLiteral(", "));
}

// Runs `sql`, whose "%1" stands for a list of marks, once per slice of `llaves`, each slice bound
// after `antes`.
void porRebanadas(const db::Database &bd, const QString &sql, const QVariantList &antes, const QVariantList &llaves,
                  const std::function<void(const QSqlQuery &)> &fila, const QString &tabla)
{
    const qsizetype porSentencia = std::max<qsizetype>(1, db::valuesPerStatement(bd) - antes.size());
    for (qsizetype desde = 0; desde < llaves.size(); desde += porSentencia) {
        const QVariantList parte = llaves.mid(desde, porSentencia);
        bd.forEach(sql.arg(marcas(parte.size())), antes + parte, fila, tabla);
    }
}

// A value ready for its column, as a dataset would store it; throws db::DbError(InvalidValue)
// for one the column cannot hold.
QVariant guardado(const QString &tabla, const QString &columna, const QVariant &valor)
{
    return db::toStorage(esquema::tabla(tabla).column(columna), valor, tabla);
}

// Each company name's number: the company whose name is exactly that one (letter case
// included), or a new transfer company numbered after the highest, in the order the list names
// them. The new ones' numbers go to `nuevas`.
QHash<QString, int> companias(const db::Database &bd, const QList<Pendiente> &pendientes, QVariantList &nuevas)
{
    QStringList nombres;
    QSet<QString> vistos;
    for (const Pendiente &p : pendientes)
        if (!vistos.contains(p.r.company)) {
            vistos.insert(p.r.company);
            nombres << p.r.company;
        }
    QHash<QString, int> numeros;
    porRebanadas(
        bd, QStringLiteral("SELECT Banco, MIN(NumeroBanco) FROM tBancos WHERE Banco IN (%1) GROUP BY Banco"), {},
        QVariantList(nombres.cbegin(), nombres.cend()),
        [&](const QSqlQuery &q) { numeros.insert(q.value(0).toString(), q.value(1).toInt()); }, kBancos);
    QStringList faltan;
    for (const QString &n : std::as_const(nombres))
        if (!numeros.contains(n))
            faltan << n;
    if (faltan.isEmpty())
        return numeros;
    db::NumberDraw sorteo;
    sorteo.sources = {{esquema::tabla(kBancos), QStringLiteral("NumeroBanco"), {}}};
    db::insertWithNextNumber(bd, sorteo, [&](qint64 n) {
        nuevas.clear();
        db::BatchInsert alta(bd, kBancos,
                             {QStringLiteral("NumeroBanco"), QStringLiteral("Banco"), QStringLiteral("EsPagoEnvios"),
                              QStringLiteral("EsBanco"), QStringLiteral("EsServicios")});
        for (const QString &nombre : std::as_const(faltan)) {
            const qint64 numero = n + nuevas.size();
            alta.add({guardado(kBancos, QStringLiteral("NumeroBanco"), numero),
                      guardado(kBancos, QStringLiteral("Banco"), nombre), qint64(1), qint64(0), qint64(0)});
            nuevas << numero;
        }
        alta.finish();
    });
    for (qsizetype i = 0; i < faltan.size(); ++i)
        numeros.insert(faltan[i], nuevas[i].toInt());
    return numeros;
}

QString llaveOrden(int banco, const QString &codigo)
{
    return QString::number(banco) + u'\x1f' + codigo;
}

// The list's orders the active company already has.
QSet<QString> ordenesExistentes(const db::Database &bd, int empresa, const QList<Pendiente> &pendientes,
                                const QHash<QString, int> &bancos)
{
    QHash<int, QVariantList> codigos;
    for (const Pendiente &p : pendientes)
        codigos[bancos.value(p.r.company)] << p.r.codigo;
    QSet<QString> hay;
    for (auto it = codigos.cbegin(); it != codigos.cend(); ++it) {
        const int banco = it.key();
        porRebanadas(
            bd, QStringLiteral("SELECT Codigo FROM tOrdenes WHERE NumEmp = ? AND NumeroBanco = ? AND Codigo IN (%1)"),
            {empresa, banco}, it.value(),
            [&](const QSqlQuery &q) { hay.insert(llaveOrden(banco, q.value(0).toString())); }, kOrdenes);
    }
    return hay;
}

// A customer of any company, ordered as the customers' key orders them: company, then key.
struct Cliente
{
    int numEmp = 0;
    QString clave;
    bool operator<(const Cliente &o) const { return numEmp != o.numEmp ? numEmp < o.numEmp : clave < o.clave; }
    QString llave() const { return QString::number(numEmp) + u'\x1f' + clave; }
};

// What a beneficiary is looked for by: the search forms of the first name and of the surnames
// the row gives (an empty surname is not compared).
struct Busqueda
{
    QString nombre, paterno, materno;
    int grupo() const { return (paterno.isEmpty() ? 0 : 1) | (materno.isEmpty() ? 0 : 2); }
    QString llave() const
    {
        return QString::number(grupo()) + u'\x1f' + nombre + u'\x1f' + paterno + u'\x1f' + materno;
    }
};

Busqueda busquedaDe(const Renglon &r)
{
    return {SombrasCliente::Forma(r.nombre), SombrasCliente::Forma(r.apellidoPaterno),
            SombrasCliente::Forma(r.apellidoMaterno)};
}

// The companies that have customers, read from the key index a company at a time.
QVariantList empresasConClientes(const db::Database &bd)
{
    QVariantList l;
    QVariant n = bd.scalar(QStringLiteral("SELECT MIN(NumEmp) FROM tCliente"), {}, kCliente);
    while (n.isValid() && !n.isNull()) {
        l << n.toInt();
        n = bd.scalar(QStringLiteral("SELECT MIN(NumEmp) FROM tCliente WHERE NumEmp > ?"), {n.toInt()}, kCliente);
    }
    return l;
}

// The first customer in key order each search finds among every company's customers, many
// searches per statement. Each group of searches (by the surnames they compare) joins its values
// to tCliente on the search forms after the company, as the search indexes begin.
QHash<QString, Cliente> buscaClientes(const db::Database &bd, const QVariantList &empresas,
                                      const QList<Busqueda> &busquedas)
{
    QHash<QString, Cliente> hallados;
    if (empresas.isEmpty())
        return hallados;
    QList<Busqueda> grupos[4];
    for (const Busqueda &b : busquedas)
        grupos[b.grupo()] << b;
    const QString apsNomb = bd.dialect().codePointSql(QStringLiteral("c.BusApsNomb"));
    for (int g = 0; g < 4; ++g) {
        // The first name and the full name in surname order (BusNombreKey's columns after the
        // company) narrow the index range to the surnames given; the surnames' own forms then
        // decide, as a blank inside a surname could make two full names alike.
        QStringList condiciones{QStringLiteral("c.BusNombre = ?")};
        std::function<QVariantList(const Busqueda &)> valores;
        switch (g) {
        case 3:
            condiciones << QStringLiteral("c.BusApsNomb = ?") << QStringLiteral("c.BusApPaterno = ?")
                        << QStringLiteral("c.BusApMaterno = ?");
            valores = [](const Busqueda &b) {
                return QVariantList{b.nombre, SombrasCliente::Valores(b.nombre, b.paterno, b.materno, {}, {}).at(3),
                                    b.paterno, b.materno};
            };
            break;
        case 1:
            condiciones << apsNomb + QStringLiteral(" >= ?") << apsNomb + QStringLiteral(" < ?")
                        << QStringLiteral("c.BusApPaterno = ?");
            valores = [](const Busqueda &b) {
                return QVariantList{b.nombre, b.paterno + u' ', b.paterno + u'!', b.paterno};
            };
            break;
        case 2:
            condiciones << QStringLiteral("c.BusApMaterno = ?");
            valores = [](const Busqueda &b) { return QVariantList{b.nombre, b.materno}; };
            break;
        default:
            valores = [](const Busqueda &b) { return QVariantList{b.nombre}; };
        }
        // Each mark compares with the next column of the values joined.
        QStringList tipos{QStringLiteral("INTEGER")};
        for (qsizetype i = 0; i < condiciones.size(); ++i) {
            tipos << QStringLiteral("TEXT");
            condiciones[i].replace(u'?', QStringLiteral("v.column%1").arg(i + 2));
        }
        const qsizetype porSentencia =
            std::max<qsizetype>(1, (db::valuesPerStatement(bd) - empresas.size()) / tipos.size());
        const QList<Busqueda> &grupo = grupos[g];
        for (qsizetype desde = 0; desde < grupo.size(); desde += porSentencia) {
            const QList<Busqueda> parte = grupo.mid(desde, porSentencia);
            QVariantList params;
            for (qsizetype i = 0; i < parte.size(); ++i)
                params << qint64(i) << valores(parte[i]);
            params += empresas;
            bd.forEach(
                QStringLiteral("SELECT v.column1, c.NumEmp, MIN(c.ClaveCliente) FROM %1 AS v CROSS JOIN "
                               "tCliente c WHERE c.NumEmp IN (%2) AND %3 GROUP BY v.column1, c.NumEmp")
                    .arg(db::valuesTable(int(parte.size()), tipos), marcas(empresas.size()),
                         condiciones.join(QStringLiteral(" AND "))),
                params,
                [&](const QSqlQuery &q) {
                    const QString llave = parte[q.value(0).toInt()].llave();
                    const Cliente c{q.value(1).toInt(), q.value(2).toString()};
                    const auto it = hallados.constFind(llave);
                    if (it == hallados.cend() || c < *it)
                        hallados.insert(llave, c);
                },
                kCliente);
        }
    }
    return hallados;
}

// The telephones of the customers given, by Cliente::llave.
QHash<QString, QString> telefonos(const db::Database &bd, const QList<Cliente> &clientes)
{
    QHash<int, QVariantList> porEmpresa;
    for (const Cliente &c : clientes)
        porEmpresa[c.numEmp] << c.clave;
    QHash<QString, QString> tels;
    for (auto it = porEmpresa.cbegin(); it != porEmpresa.cend(); ++it) {
        const int numEmp = it.key();
        porRebanadas(
            bd, QStringLiteral("SELECT ClaveCliente, Tel FROM tCliente WHERE NumEmp = ? AND ClaveCliente IN (%1)"),
            {numEmp}, it.value(),
            [&](const QSqlQuery &q) {
                tels.insert(Cliente{numEmp, q.value(0).toString()}.llave(), q.value(1).toString());
            },
            kCliente);
    }
    return tels;
}

// The key of each city name (folded to lower case) that the catalogue has, the first in key
// order, read through the folded index.
QHash<QString, QString> ciudadesExistentes(const db::Database &bd, const QList<Pendiente> &pendientes)
{
    QSet<QString> vistos;
    QVariantList nombres;
    for (const Pendiente &p : pendientes)
        for (const QString &n : {p.r.cdOrigen, p.r.cdDestino})
            if (!n.isEmpty()) {
                const QString f = n.toLower();
                if (!vistos.contains(f)) {
                    vistos.insert(f);
                    nombres << f;
                }
            }
    QHash<QString, QString> claves;
    const QString folded = bd.dialect().foldedSql(bd.dialect().quote(QStringLiteral("Ciudad")));
    porRebanadas(
        bd,
        QStringLiteral("SELECT %1, MIN(ClaveCiudad) FROM tCiudad WHERE %1 IN (%2) GROUP BY %1")
            .arg(folded, QStringLiteral("%1")),
        {}, nombres, [&](const QSqlQuery &q) { claves.insert(q.value(0).toString(), q.value(1).toString()); }, kCiudad);
    return claves;
}

// What the list's rows find in the database before anything of theirs is written.
struct Contexto
{
    int empresa = 0;
    QDate fecha, hoy;
    QString usuario;
    QList<Pendiente> pendientes;
    QHash<QString, int> bancos;
    QSet<QString> existentes;
    QHash<QString, Cliente> hallados;
    QHash<QString, QString> telefonos;
    QHash<QString, QString> ciudades;
};

struct NuevoCliente
{
    QString clave;
    QVariantList valores; // in the order of columnasCliente()
};

const QStringList &columnasCliente()
{
    static const QStringList c =
        QStringList{QStringLiteral("NumEmp"),          QStringLiteral("ClaveCliente"),    QStringLiteral("Nombre"),
                    QStringLiteral("ApellidoPaterno"), QStringLiteral("ApellidoMaterno"), QStringLiteral("Tel"),
                    QStringLiteral("Ident"),           QStringLiteral("ClaveSector"),     QStringLiteral("ClaveId"),
                    QStringLiteral("NumeroDivisa"),    QStringLiteral("ClaveGrupo"),      QStringLiteral("TipoCliente"),
                    QStringLiteral("ClaveRiesgo"),     QStringLiteral("ClavePais"),       QStringLiteral("ClaveNacion"),
                    QStringLiteral("FechaAlta"),       QStringLiteral("FecUltAct")} +
        SombrasCliente::Columnas();
    return c;
}
constexpr int kTelCliente = 5;

// A new beneficiary's row with the defaults of an imported customer and its search forms;
// throws db::DbError(InvalidValue) when a value does not fit (a key past eight digits).
NuevoCliente nuevoCliente(int empresa, const QString &clave, const Renglon &r, const QDate &hoy)
{
    const QVariantList propios{empresa,
                               clave,
                               r.nombre,
                               r.apellidoPaterno,
                               r.apellidoMaterno,
                               r.tel,
                               clave,
                               QStringLiteral("1000"),
                               QStringLiteral("100"),
                               7,
                               QStringLiteral("1009"),
                               0,
                               QStringLiteral("100"),
                               QStringLiteral("100"),
                               QStringLiteral("100"),
                               hoy,
                               hoy};
    NuevoCliente n{clave, {}};
    const QStringList &columnas = columnasCliente();
    for (qsizetype i = 0; i < propios.size(); ++i)
        n.valores << guardado(kCliente, columnas[i], propios[i]);
    n.valores += SombrasCliente::Valores(r.nombre, r.apellidoPaterno, r.apellidoMaterno, clave, {});
    return n;
}

// An order to write; a city created by this registration is named by its place in Plan::ciudades.
struct OrdenPlan
{
    RegistroOrdenes::Orden o;
    int origenNueva = -1, destinoNueva = -1;
    Renglon r; // the staged row, for the register
};

struct Plan
{
    QList<NuevoCliente> clientes;
    QHash<QString, std::pair<Cliente, QString>> telefonos; // found customers given the row's telephone
    QList<std::pair<QString, QString>> ciudades;           // new cities: name and state
    QList<OrdenPlan> ordenes;
    QVariantList registrados; // staged rows that become orders
    int repetidas = 0;
    int clientesFallidos = 0;
};

// The steps of the registration, row by row in list order, over what the database holds and
// what the rows before added: the repeated orders, the beneficiary found or created (new keys
// from `primeraClave` on), the telephones given, the cities found or created.
Plan planea(const Contexto &cx, qint64 primeraClave)
{
    Plan p;
    QSet<QString> registradas;
    // The new customers by each search that finds them: the first created is the first in key order.
    QHash<QString, int> nuevosPor;
    QHash<QString, int> ciudadNueva;
    QHash<QString, QString> telefono = cx.telefonos;
    qint64 siguiente = primeraClave;
    const auto ciudad = [&](const QString &nombre, const QString &estado, QString &clave, int &nueva) {
        if (nombre.isEmpty())
            return;
        const QString f = nombre.toLower();
        if (const auto it = cx.ciudades.constFind(f); it != cx.ciudades.cend()) {
            clave = *it;
            return;
        }
        if (const auto it = ciudadNueva.constFind(f); it != ciudadNueva.cend()) {
            nueva = *it;
            return;
        }
        nueva = int(p.ciudades.size());
        ciudadNueva.insert(f, nueva);
        p.ciudades.append({nombre, estado});
    };
    for (const Pendiente &s : cx.pendientes) {
        const Renglon &r = s.r;
        const int banco = cx.bancos.value(r.company);
        const QString orden = llaveOrden(banco, r.codigo);
        if (cx.existentes.contains(orden) || registradas.contains(orden)) {
            ++p.repetidas;
            continue;
        }
        const Busqueda b = busquedaDe(r);
        const QString llave = b.llave();
        std::optional<Cliente> cliente;
        if (const auto it = cx.hallados.constFind(llave); it != cx.hallados.cend())
            cliente = *it;
        int nuevo = -1;
        if (const auto it = nuevosPor.constFind(llave); it != nuevosPor.cend()) {
            const Cliente c{cx.empresa, p.clientes[*it].clave};
            if (!cliente || c < *cliente) {
                cliente = c;
                nuevo = *it;
            }
        }
        if (!cliente) {
            const QString clave = QString::number(siguiente);
            try {
                p.clientes.append(nuevoCliente(cx.empresa, clave, r, cx.hoy));
            } catch (const db::DbError &e) {
                // A value the row cannot hold: the order waits in the list.
                if (e.kind() != db::DbErrorKind::InvalidValue)
                    throw;
                qWarning().noquote() << "No se dio de alta al beneficiario" << r.nombre << ":" << e.message();
                ++p.clientesFallidos;
                continue;
            }
            ++siguiente;
            const int i = int(p.clientes.size() - 1);
            const QString n = SombrasCliente::Forma(r.nombre), pa = SombrasCliente::Forma(r.apellidoPaterno),
                          ma = SombrasCliente::Forma(r.apellidoMaterno);
            for (const Busqueda &otra :
                 {Busqueda{n, {}, {}}, Busqueda{n, pa, {}}, Busqueda{n, {}, ma}, Busqueda{n, pa, ma}})
                if (!nuevosPor.contains(otra.llave()))
                    nuevosPor.insert(otra.llave(), i);
            cliente = Cliente{cx.empresa, clave};
        } else if (!r.tel.isEmpty()) {
            if (nuevo >= 0) {
                QVariant &tel = p.clientes[nuevo].valores[kTelCliente];
                if (tel.toString().isEmpty())
                    tel = guardado(kCliente, QStringLiteral("Tel"), r.tel);
            } else if (QString &tel = telefono[cliente->llave()]; tel.isEmpty()) {
                tel = r.tel;
                p.telefonos.insert(cliente->llave(), {*cliente, r.tel});
            }
        }

        OrdenPlan op;
        op.r = r;
        RegistroOrdenes::Orden &o = op.o;
        o.numEmp = cx.empresa;
        o.numeroBanco = banco;
        o.codigo = r.codigo;
        o.claveCliente = cliente->clave;
        o.fecha = cx.fecha;
        o.numeroDivisa = divisa(r.divisa);
        o.cantidad = r.cantidad;
        o.remitente = r.remitente;
        ciudad(r.cdOrigen, QStringLiteral("099"), o.cdOrigen, op.origenNueva);
        ciudad(r.cdDestino, QStringLiteral("098"), o.cdDestino, op.destinoNueva);
        o.observaciones = r.observaciones;
        o.claveEmpCapt = cx.usuario;
        o.idSecuencia = r.idSecuencia;
        o.idOrdenPago = r.idOrdenPago;
        registradas.insert(orden);
        p.ordenes.append(op);
        p.registrados << s.id;
    }
    return p;
}

void insertaClientes(const db::Database &bd, const QList<NuevoCliente> &clientes)
{
    if (clientes.isEmpty())
        return;
    db::BatchInsert alta(bd, kCliente, columnasCliente(), db::BatchInsert::Envio::Documento);
    for (const NuevoCliente &c : clientes)
        alta.add(c.valores);
    alta.finish();
}

void actualizaTelefonos(const db::Database &bd, const Plan &p, const QDate &hoy)
{
    QVariantList valores;
    for (const auto &[cliente, tel] : p.telefonos)
        valores << cliente.numEmp << cliente.clave << guardado(kCliente, QStringLiteral("Tel"), tel);
    const qsizetype porSentencia = std::max(1, (db::valuesPerStatement(bd) - 1) / 3) * 3;
    for (qsizetype desde = 0; desde < valores.size(); desde += porSentencia) {
        const QVariantList parte = valores.mid(desde, porSentencia);
        bd.exec(QStringLiteral("UPDATE tCliente SET Tel = v.column3, FecUltAct = ? FROM %1 AS v WHERE "
                               "tCliente.NumEmp = v.column1 AND tCliente.ClaveCliente = v.column2")
                    .arg(db::valuesTable(int(parte.size() / 3),
                                         {QStringLiteral("INTEGER"), QStringLiteral("TEXT"), QStringLiteral("TEXT")})),
                QVariantList{guardado(kCliente, QStringLiteral("FecUltAct"), hoy)} + parte, kCliente);
    }
}

// The draw of a new city key: the highest key that is a number, plus one ("1000" the first); keys
// that are not numbers are passed over, so that a stray one does not stop the import. Keys have
// four characters, and four digits sort as text as they do as numbers, so the highest of them
// is found walking the key index down; the draw then reads only the keys from it up (any key
// of fewer digits that is a greater number also sorts after it).
db::NumberDraw sorteoCiudad(const db::Database &bd)
{
    db::NumberDraw sorteo;
    sorteo.atLeast = 999;
    db::Filter desde;
    bool hallada = false;
    bd.forEach(
        QStringLiteral("SELECT ClaveCiudad FROM tCiudad WHERE ClaveCiudad >= ? AND ClaveCiudad <= ? ORDER BY "
                       "ClaveCiudad DESC LIMIT 50"),
        {QStringLiteral("0000"), QStringLiteral("9999")},
        [&](const QSqlQuery &q) {
            const QString clave = q.value(0).toString();
            if (hallada || clave.size() != 4 ||
                !std::all_of(clave.cbegin(), clave.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
                return;
            hallada = true;
            sorteo.atLeast = std::max<qint64>(sorteo.atLeast, clave.toLongLong());
            desde = db::Field(QStringLiteral("ClaveCiudad")) >= clave;
        },
        kCiudad);
    sorteo.sources = {{esquema::tabla(kCiudad), QStringLiteral("ClaveCiudad"), desde}};
    return sorteo;
}

// The new cities, keyed after the highest numeric key ("1000" the first); their keys in order.
QStringList insertaCiudades(const db::Database &bd, const Plan &p)
{
    QStringList claves;
    if (p.ciudades.isEmpty())
        return claves;
    db::insertWithNextNumber(bd, sorteoCiudad(bd), [&](qint64 n) {
        claves.clear();
        db::BatchInsert alta(bd, kCiudad,
                             {QStringLiteral("ClaveCiudad"), QStringLiteral("Ciudad"), QStringLiteral("ClaveEstado")});
        for (const auto &[nombre, estado] : p.ciudades) {
            const QString clave = QString::number(n + claves.size());
            alta.add({guardado(kCiudad, QStringLiteral("ClaveCiudad"), clave),
                      guardado(kCiudad, QStringLiteral("Ciudad"), nombre),
                      guardado(kCiudad, QStringLiteral("ClaveEstado"), estado)});
            claves << clave;
        }
        alta.finish();
    });
    return claves;
}

const QStringList &columnasOrden()
{
    static const QStringList c{
        QStringLiteral("NumEmp"),       QStringLiteral("Codigo"),      QStringLiteral("ClaveCliente"),
        QStringLiteral("NumeroBanco"),  QStringLiteral("Fecha"),       QStringLiteral("NumeroDivisa"),
        QStringLiteral("Cantidad"),     QStringLiteral("Remitente"),   QStringLiteral("Pagado"),
        QStringLiteral("Impreso"),      QStringLiteral("Cancelado"),   QStringLiteral("Procesado"),
        QStringLiteral("CdOrigen"),     QStringLiteral("CdDestino"),   QStringLiteral("Observaciones"),
        QStringLiteral("ClaveEmpCapt"), QStringLiteral("ClaveEmpPag"), QStringLiteral("Bloqueada"),
        QStringLiteral("IdSecuencia"),  QStringLiteral("IdOrdenPago"), QStringLiteral("Importe"),
        QStringLiteral("TipoEgr"),      QStringLiteral("FolioEgr")};
    return c;
}

void insertaOrdenes(const db::Database &bd, const Plan &p)
{
    db::BatchInsert alta(bd, kOrdenes, columnasOrden(), db::BatchInsert::Envio::Documento);
    for (qsizetype i = 0; i < p.ordenes.size(); ++i) {
        const RegistroOrdenes::Orden &o = p.ordenes[i].o;
        if (antesDeOrden)
            antesDeOrden(int(i + 1));
        const QVariantList valores{o.numEmp,       o.codigo,      o.claveCliente, o.numeroBanco, o.fecha,
                                   o.numeroDivisa, o.cantidad,    o.remitente,    o.pagado,      o.impreso,
                                   o.cancelado,    o.procesado,   o.cdOrigen,     o.cdDestino,   o.observaciones,
                                   o.claveEmpCapt, o.claveEmpPag, o.bloqueada,    o.idSecuencia, o.idOrdenPago,
                                   o.importe,      o.tipoEgr,     o.folioEgr};
        QVariantList fila;
        for (qsizetype c = 0; c < valores.size(); ++c)
            fila << guardado(kOrdenes, columnasOrden()[c], valores[c]);
        alta.add(fila);
    }
    alta.finish();
}

// The journal lines of the rows `filtro` finds, as they stand.
void lineasDe(TdmMain &dm, const QString &tabla, const db::Filter &filtro, QStringList &lineas)
{
    db::Dataset ds(dm.dbMain(), esquema::tabla(tabla));
    ds.setFilter(filtro);
    ds.open();
    for (ds.first(); !ds.eof(); ds.next())
        lineas << dm.LineaBitacora(ds, 0, dm.ClaveEmpActual);
}

// `filtro` over each slice of `llaves` in `campo`.
void lineasPorRebanadas(TdmMain &dm, const QString &tabla, const db::Filter &filtro, const QString &campo,
                        const QVariantList &llaves, QStringList &lineas)
{
    // A slice leaves room for the filter's other values and the page's.
    const qsizetype porLectura = std::max(1, db::valuesPerStatement(dm.dbMain()) - 20);
    for (qsizetype desde = 0; desde < llaves.size(); desde += porLectura)
        lineasDe(dm, tabla, filtro && db::Filter::in(campo, llaves.mid(desde, porLectura)), lineas);
}

// Every row the registration wrote, journaled once it committed, in one write of the journal.
void anota(TdmMain &dm, const QVariantList &bancos, const Plan &p, const QStringList &ciudades)
{
    QStringList lineas;
    try {
        lineasPorRebanadas(dm, kBancos, {}, QStringLiteral("NumeroBanco"), bancos, lineas);
        QHash<int, QVariantList> clientes;
        for (const NuevoCliente &c : p.clientes)
            clientes[dm.EmpresaActiva] << c.clave;
        for (const auto &[cliente, tel] : p.telefonos)
            clientes[cliente.numEmp] << cliente.clave;
        for (auto it = clientes.cbegin(); it != clientes.cend(); ++it)
            lineasPorRebanadas(dm, kCliente, db::Filter::eq(QStringLiteral("NumEmp"), it.key()),
                               QStringLiteral("ClaveCliente"), it.value(), lineas);
        lineasPorRebanadas(dm, kCiudad, {}, QStringLiteral("ClaveCiudad"),
                           QVariantList(ciudades.cbegin(), ciudades.cend()), lineas);
        QMap<int, QVariantList> ordenes;
        for (const OrdenPlan &o : p.ordenes)
            ordenes[o.o.numeroBanco] << o.o.codigo;
        for (auto it = ordenes.cbegin(); it != ordenes.cend(); ++it)
            lineasPorRebanadas(dm, kOrdenes,
                               db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                                   db::Filter::eq(QStringLiteral("NumeroBanco"), it.key()),
                               QStringLiteral("Codigo"), it.value(), lineas);
    } catch (const db::DbError &e) {
        qWarning().noquote() << e.message();
    }
    if (!dm.GrabaLineasBitacora(lineas))
        qWarning().noquote() << "No se escribieron en la bitácora los renglones de la importación de órdenes";
}

} // namespace

Resumen Registra(TdmMain &dm, const QDate &fecha, Registro registro, const QString &archivo, const QDateTime &ahora)
{
    Resumen res;
    // Written under a temporary name and put in place only after the commit: a registration
    // that fails leaves no register of orders that are not there.
    QSaveFile salida(archivo);
    const bool conArchivo = !archivo.isEmpty() && salida.open(QIODevice::WriteOnly);
    const db::Database bd = dm.dbMain();

    db::Transaction tx(bd);
    Contexto cx;
    cx.empresa = dm.EmpresaActiva;
    cx.fecha = fecha;
    cx.hoy = ahora.date();
    cx.usuario = dm.ClaveEmpActual;
    cx.pendientes = lista(bd);
    // The names and the sender are registered upper-cased.
    for (Pendiente &p : cx.pendientes)
        for (QString *t : {&p.r.nombre, &p.r.apellidoPaterno, &p.r.apellidoMaterno, &p.r.remitente})
            *t = t->toUpper();
    QVariantList bancosNuevos;
    Plan plan;
    QStringList ciudades;
    if (!cx.pendientes.isEmpty()) {
        cx.bancos = companias(bd, cx.pendientes, bancosNuevos);
        cx.existentes = ordenesExistentes(bd, cx.empresa, cx.pendientes, cx.bancos);
        QSet<QString> vistas;
        QList<Busqueda> busquedas;
        for (const Pendiente &p : std::as_const(cx.pendientes)) {
            const Busqueda b = busquedaDe(p.r);
            if (!vistas.contains(b.llave())) {
                vistas.insert(b.llave());
                busquedas << b;
            }
        }
        cx.hallados = buscaClientes(bd, empresasConClientes(bd), busquedas);
        cx.telefonos = telefonos(bd, cx.hallados.values());
        cx.ciudades = ciudadesExistentes(bd, cx.pendientes);
        // The new customers' keys are drawn once for the whole list.
        db::insertWithNextNumber(bd, GrabaCliente::SorteoClave(cx.empresa), [&](qint64 n) {
            plan = planea(cx, n);
            insertaClientes(bd, plan.clientes);
        });
        actualizaTelefonos(bd, plan, cx.hoy);
        ciudades = insertaCiudades(bd, plan);
        for (OrdenPlan &o : plan.ordenes) {
            if (o.origenNueva >= 0)
                o.o.cdOrigen = ciudades[o.origenNueva];
            if (o.destinoNueva >= 0)
                o.o.cdDestino = ciudades[o.destinoNueva];
        }
        insertaOrdenes(bd, plan);
        db::inBatches(bd, QStringLiteral("DELETE FROM tTempOrd WHERE IdRenglon IN (%1)"), {}, plan.registrados, kTemp);
    }
    res.generadas = int(plan.ordenes.size());
    res.repetidas = plan.repetidas;
    res.clientesFallidos = plan.clientesFallidos;

    qint64 total = 0;
    for (qsizetype i = 0; i < plan.ordenes.size() && conArchivo; ++i) {
        const RegistroOrdenes::Orden &o = plan.ordenes[i].o;
        const Renglon &r = plan.ordenes[i].r;
        if (registro == Registro::OrderExpress) {
            total += centavos(o.cantidad);
            salida.write(
                codec1252::codifica(LineaOrderExpress(int(i + 1), o.cantidad, o.idOrdenPago, o.codigo, ahora)) +
                "\r\n");
            continue;
        }
        if (i == 0)
            salida.write(
                lineaCsv({QStringLiteral("Compañía"), QStringLiteral("Código o No."), QStringLiteral("Fecha"),
                          QStringLiteral("Divisa"), QStringLiteral("Cantidad"), QStringLiteral("Nombre"),
                          QStringLiteral("Ap. Pater."), QStringLiteral("Ap. Mater."), QStringLiteral("Remitente"),
                          QStringLiteral("Id. Secuencia"), QStringLiteral("Id. Orden Pago")}));
        salida.write(lineaCsv({r.company, r.codigo, fecha.toString(QStringLiteral("dd/MM/yyyy")), r.divisa,
                               QLocale::c().toString(o.cantidad, 'f', QLocale::FloatingPointShortest), r.nombre,
                               r.apellidoPaterno, r.apellidoMaterno, o.remitente, o.idSecuencia, o.idOrdenPago}));
    }
    if (conArchivo && registro == Registro::OrderExpress && res.generadas > 0)
        salida.write(codec1252::codifica(TrailerOrderExpress(res.generadas, total, ahora.date())) + "\r\n");
    tx.commit();
    if (conArchivo && salida.commit())
        res.archivo = archivo;
    anota(dm, bancosNuevos, plan, ciudades);
    return res;
}

} // namespace ImportaOrdenes
