#include "interchange/exportaoperaciones.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "common/inifile.h"
#include "compliance/screening/instrumentos.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "core/db/forwardreader.h"
#include "core/db/transaction.h"
#include "core/idusuario.h"
#include "core/operacionesperiodo.h"
#include "core/redondeo.h"
#include "customers/consultaclteebr.h"
#include "interchange/archivocsv.h"
#include "platform/reportes/formatos.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <array>
#include <cstring>
#include <map>
#include <optional>

namespace ExportaOperaciones {

namespace {

const QString kEnvioInfo = QStringLiteral("tEnvioInfo");
const QString kTempMovtos = QStringLiteral("tTempMovtos");
const QString kGeneral = QStringLiteral("10000000");
const QString kPublico = QStringLiteral("PUBLICO EN GENERAL");

// formatos::numero with "0.00", "0.0000" and "0.000000".
QString decimales(double v, int n)
{
    QByteArray t;
    formatos::agregaNumero(t, v, n);
    return QString::fromLatin1(t);
}
QString dos(double v)
{
    return decimales(v, 2);
}
QString cuatro(double v)
{
    return decimales(v, 4);
}
QString seis(double v)
{
    return decimales(v, 6);
}
QString verdad(bool v)
{
    return v ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString txt(const QSqlQuery &q, const char *campo)
{
    return q.value(QLatin1String(campo)).toString();
}
bool booleano(const QSqlQuery &q, const char *campo)
{
    return db::fromStorage(db::FieldType::Boolean, q.value(QLatin1String(campo))).toBool();
}
QDate fechaDe(const QSqlQuery &q, const char *campo)
{
    const QVariant v = q.value(QLatin1String(campo));
    return v.isNull() ? QDate() : db::fromStorage(db::FieldType::Date, v).toDate();
}

QString unidos(const QStringList &partes)
{
    QStringList r;
    for (const QString &p : partes)
        if (!p.isEmpty())
            r << p;
    return r.join(u' ');
}

// ---- the catalogues, read once ----

struct Divisa
{
    QString nombre, simbolo, grupo, instMonet;
    int divisaRel = 0;
    bool pagare = false;
    QString codigoInstrumento, nombreInstrumento;
};
struct Ciudad
{
    QString nombre, clave, localidad, estado, pais; // state and country names
};
struct Sector
{
    QString nombre, actividad;
    bool proveedores = false;
};

struct Catalogos
{
    QHash<int, Divisa> divisas;
    QHash<int, QString> bancos, tiposDocto;
    QHash<QString, Ciudad> ciudades;
    QHash<QString, QString> estados, paises, tiposId;
    QHash<QString, Sector> sectores;

    void lee(TdmMain &dm)
    {
        const db::Database db = dm.dbMain();
        db.forEach(
            QStringLiteral("SELECT d.NumeroDivisa, d.Divisa, d.Simbolo, d.DivisaRel, d.Pagare, g.Grupo, g.InstMonet "
                           "FROM tDivisas d LEFT JOIN tGrupos g ON g.ClaveGrupo = d.ClaveGrupo"),
            {},
            [&](const QSqlQuery &q) {
                Divisa d;
                d.nombre = txt(q, "Divisa");
                d.simbolo = txt(q, "Simbolo");
                d.divisaRel = q.value(QStringLiteral("DivisaRel")).toInt();
                d.pagare = booleano(q, "Pagare");
                d.grupo = txt(q, "Grupo");
                d.instMonet = txt(q, "InstMonet");
                divisas.insert(q.value(0).toInt(), d);
            },
            QStringLiteral("tDivisas"));
        for (auto it = divisas.begin(); it != divisas.end(); ++it)
            Instrumentos::DameInstrumentoMonetario(dm, it->instMonet, it.key(), it->grupo, it->nombreInstrumento,
                                                   it->codigoInstrumento);
        const auto mapa = [&](const char *sql, const char *tabla, auto &destino) {
            db.forEach(
                QString::fromLatin1(sql), {},
                [&](const QSqlQuery &q) {
                    using Llave = typename std::decay_t<decltype(destino)>::key_type;
                    if constexpr (std::is_same_v<Llave, int>)
                        destino.insert(q.value(0).toInt(), q.value(1).toString());
                    else
                        destino.insert(q.value(0).toString(), q.value(1).toString());
                },
                QString::fromLatin1(tabla));
        };
        mapa("SELECT NumeroBanco, Banco FROM tBancos", "tBancos", bancos);
        mapa("SELECT NumTipo, Descripcion FROM tTiposDocto", "tTiposDocto", tiposDocto);
        mapa("SELECT ClaveEstado, Estado FROM tEstados", "tEstados", estados);
        mapa("SELECT ClavePais, Pais FROM tPaises", "tPaises", paises);
        mapa("SELECT ClaveId, TipoId FROM tTiposId", "tTiposId", tiposId);
        db.forEach(
            QStringLiteral("SELECT c.ClaveCiudad, c.Ciudad, c.ClaveLocalidad, e.Estado, p.Pais FROM tCiudad c LEFT "
                           "JOIN tEstados e ON e.ClaveEstado = c.ClaveEstado LEFT JOIN tPaises p ON p.ClavePais = "
                           "e.ClavePais"),
            {},
            [&](const QSqlQuery &q) {
                ciudades.insert(txt(q, "ClaveCiudad"), {txt(q, "Ciudad"), txt(q, "ClaveCiudad"),
                                                        txt(q, "ClaveLocalidad"), txt(q, "Estado"), txt(q, "Pais")});
            },
            QStringLiteral("tCiudad"));
        db.forEach(
            QStringLiteral("SELECT ClaveSector, Sector, ClaveActividad, PermiteVtasGde FROM tSector"), {},
            [&](const QSqlQuery &q) {
                sectores.insert(txt(q, "ClaveSector"),
                                {txt(q, "Sector"), txt(q, "ClaveActividad"), booleano(q, "PermiteVtasGde")});
            },
            QStringLiteral("tSector"));
    }
};

// A stored date, as db::fromStorage reads it, without a text of its own.
QDate fechaIso(QByteArrayView t)
{
    if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
        int n[8], k = 0;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
            n[k++] = t[i] >= '0' && t[i] <= '9' ? t[i] - '0' : -1;
        if (std::all_of(std::begin(n), std::end(n), [](int x) { return x >= 0; }))
            return QDate(n[0] * 1000 + n[1] * 100 + n[2] * 10 + n[3], n[4] * 10 + n[5], n[6] * 10 + n[7]);
    }
    return t.isNull() ? QDate() : db::fromStorage(db::FieldType::Date, QString::fromUtf8(t)).toDate();
}

// ---- the customer of an operation ----

struct Cliente
{
    bool existe = false;
    QString clave, nombre, paterno, materno, rfc, domicilio, colonia, cp, ident, claveId;
    bool extranjero = false, moral = false;
    QDate fecNac;
    int genero = 0, gblPersonId = 0;
    Ciudad ciudad;
    Sector sector;
    QString paisNacion, paisNacim, estadoNac, tipoId;

    QString nombComp() const { return unidos({nombre, paterno, materno}); }
    QString apsYNomb() const { return moral ? nombre : unidos({paterno, materno, nombre}); }
    QString dirComp() const
    {
        QString d = domicilio;
        if (!colonia.isEmpty())
            d += u' ' + colonia;
        if (!cp.isEmpty())
            d += u' ' + cp;
        return d + u' ' + ciudad.nombre + u' ' + ciudad.estado + u' ' + ciudad.pais;
    }
};

// The company's customers by key, each read once: those of a block of operations together, by
// IN lists, before the block is written.
class Clientes
{
public:
    Clientes(TdmMain &dm, const Catalogos &cat) : m_dm(dm), m_cat(cat) {}

    // Notes a customer to read with the next carga(), unless it is known.
    void pide(const QString &clave)
    {
        if (m_cache.contains(clave))
            return;
        Cliente ninguno; // until read, and when it does not exist
        ninguno.clave = clave;
        m_cache.insert(clave, ninguno);
        m_pedidos << clave;
    }

    // Reads the customers asked for.
    void carga()
    {
        if (m_pedidos.isEmpty())
            return;
        const QStringList faltan = std::exchange(m_pedidos, {});
        const db::Database main = m_dm.dbMain();
        // One statement of a fixed size, the last slice filled with its own last key.
        const int porSentencia = std::min(kPorSentencia, db::valuesPerStatement(main) - 1);
        QStringList marcas;
        for (int i = 0; i < porSentencia; ++i)
            marcas << QStringLiteral("?");
        const QString sql = kLeeClientes.arg(marcas.join(u','));
        for (qsizetype desde = 0; desde < faltan.size(); desde += porSentencia) {
            QVariantList params{m_dm.EmpresaActiva};
            for (qsizetype i = 0; i < porSentencia; ++i)
                params << faltan.at(std::min(desde + i, faltan.size() - 1));
            db::ForwardReader lee(main, sql, params, QStringLiteral("tCliente"));
            while (lee.next())
                llena(lee);
        }
    }

    const Cliente &de(const QString &clave)
    {
        auto it = m_cache.constFind(clave);
        if (it == m_cache.constEnd()) {
            pide(clave);
            carga();
            it = m_cache.constFind(clave);
        }
        return *it;
    }

    // The "Id Usuario" of the supervisor's files, registering the customer on the central server
    // once when it has no number there yet.
    QString identificador(const QString &clave)
    {
        if (m_dm.Pref.UseSQL != 1)
            return clave;
        if (clave.isEmpty() || clave == kGeneral)
            return QStringLiteral("0");
        auto it = m_ids.constFind(clave);
        if (it != m_ids.constEnd())
            return *it;
        const Cliente &c = de(clave);
        QString id = clave;
        if (c.existe) {
            IdUsuario::Cliente u;
            u.NumEmp = m_dm.EmpresaActiva;
            u.ClaveCliente = clave;
            u.Nombre = c.nombre;
            if (!c.moral) {
                u.ApellidoPaterno = c.paterno;
                u.ApellidoMaterno = c.materno;
            }
            u.Ident = c.ident;
            u.ClaveId = c.claveId;
            u.RFC = c.rfc;
            u.PersonaMoral = c.moral;
            u.GblPersonId = c.gblPersonId;
            id = IdUsuario::Central(m_dm, u);
        }
        m_ids.insert(clave, id);
        return id;
    }

private:
    static constexpr int kPorSentencia = 250;
    inline static const QString kLeeClientes = QStringLiteral(
        "SELECT ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, Extranjero, PersonaMoral, FecNac, RFC, "
        "Domicilio, Colonia, CP, Genero, Ident, ClaveId, GblPersonId, CveEdoNac, ClaveSector, ClaveCiudad, "
        "ClaveNacion, ClavePais FROM tCliente WHERE NumEmp = ? AND ClaveCliente IN (%1)");

    // A row of kLeeClientes, by position.
    void llena(const db::ForwardReader &r)
    {
        const auto t = [&](int i) { return r.text(i); };
        Cliente c;
        c.clave = t(0);
        c.existe = true;
        c.nombre = t(1);
        c.paterno = t(2);
        c.materno = t(3);
        c.extranjero = r.toInt64(4) != 0;
        c.moral = r.toInt64(5) != 0;
        c.fecNac = fechaIso(r.utf8(6));
        c.rfc = t(7);
        c.domicilio = t(8);
        c.colonia = t(9);
        c.cp = t(10);
        c.genero = int(r.toInt64(11));
        c.ident = t(12);
        c.claveId = t(13);
        c.gblPersonId = int(r.toInt64(14));
        c.estadoNac = m_cat.estados.value(t(15));
        c.sector = m_cat.sectores.value(t(16));
        c.ciudad = m_cat.ciudades.value(t(17));
        c.paisNacion = m_cat.paises.value(t(18));
        c.paisNacim = m_cat.paises.value(t(19));
        c.tipoId = m_cat.tiposId.value(c.claveId);
        m_cache.insert(c.clave, c);
    }

    TdmMain &m_dm;
    const Catalogos &m_cat;
    QHash<QString, Cliente> m_cache;
    QStringList m_pedidos;
    QHash<QString, QString> m_ids;
};

// ---- a row of tEnvioInfo ----

// The columns every layout reads, then those of the documents, breakdowns and related customer.
const QString kColumnas = QStringLiteral(
    "NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cotizacion, Cantidad, Cancelado, ClaveEmp, ClaveCliente");
const QString kColumnasDocumento = QStringLiteral(", FormaCompl, NumeroBanco, NumeroCheque, DesgloseRecibe, "
                                                  "DesgloseEntrega, RemiteCheque, NumCuenta, ClteRel, TipoDocto");

const QString kCompra = QStringLiteral("C");
const QString kVenta = QStringLiteral("V");

// The short texts that come back row after row (times, cashiers, customer keys), each made
// once and shared: a month's rows would otherwise make a million texts of a few characters.
class Textos
{
public:
    // `id`, when given, numbers the distinct texts from 0 (-1 for one too long to keep);
    // `nuevo` tells whether the text had not come before.
    QString de(const db::ForwardReader &r, int columna, int *id = nullptr, bool *nuevo = nullptr)
    {
        const QByteArrayView t = r.utf8(columna);
        if (id)
            *id = -1;
        if (nuevo)
            *nuevo = true;
        if (t.isNull() || t.size() > 8)
            return r.text(columna);
        quint64 llave = 0;
        std::memcpy(&llave, t.data(), size_t(t.size()));
        QHash<quint64, Texto> &deLargo = m_cortos[size_t(t.size())];
        auto it = deLargo.constFind(llave);
        if (it != deLargo.constEnd()) {
            if (nuevo)
                *nuevo = false;
        } else {
            it = deLargo.insert(llave, {QString::fromUtf8(t), m_siguiente++});
        }
        if (id)
            *id = it->id;
        return it->texto;
    }

private:
    struct Texto
    {
        QString texto;
        int id;
    };
    std::array<QHash<quint64, Texto>, 9> m_cortos;
    int m_siguiente = 0;
};

struct Operacion
{
    QString tipo;
    qint64 folio = 0;
    int divisa = 0;
    QDate fecha;
    QString hora;
    double cotizacion = 0, cantidad = 0;
    bool cancelado = false;
    QString claveEmp, claveCliente, formaCompl, numeroCheque, desgloseRecibe, desgloseEntrega, remiteCheque, numCuenta,
        clteRel;
    int numeroBanco = 0;
    std::optional<int> tipoDocto;
    bool clienteNuevo = true; // its key had not come in an earlier row
    int idCliente = -1;       // the number Textos gave its key

    bool compra() const { return tipo == u"C"; }
    bool publico() const { return claveCliente.isEmpty() || claveCliente == kGeneral; }
    double pesos() const { return cantidad * cotizacion; }
    QString desglose() const { return compra() ? desgloseRecibe : desgloseEntrega; }

    // A row of kColumnas, and of kColumnasDocumento when `documento`, read by position.
    void lee(const db::ForwardReader &r, bool documento, Textos &textos)
    {
        const QByteArrayView t = r.utf8(1);
        tipo = t == "C" ? kCompra : (t == "V" ? kVenta : r.text(1));
        folio = r.toInt64(2);
        divisa = int(r.toInt64(3));
        fecha = fechaIso(r.utf8(4));
        // Times are stored as "HH:mm:ss": taken as they are, read only when stored otherwise.
        hora = textos.de(r, 5);
        if (!r.isNull(5) && (hora.size() != 8 || hora.at(2) != u':'))
            hora = db::fromStorage(db::FieldType::Time, hora).toTime().toString(QStringLiteral("HH:mm:ss"));
        cotizacion = r.toDouble(6);
        cantidad = r.toDouble(7);
        cancelado = r.toInt64(8) != 0;
        claveEmp = textos.de(r, 9);
        claveCliente = textos.de(r, 10, &idCliente, &clienteNuevo);
        if (!documento)
            return;
        formaCompl = r.text(11);
        numeroBanco = int(r.toInt64(12));
        numeroCheque = r.text(13);
        desgloseRecibe = r.text(14);
        desgloseEntrega = r.text(15);
        remiteCheque = r.text(16);
        numCuenta = r.text(17);
        clteRel = r.text(18);
        tipoDocto.reset();
        if (!r.isNull(19))
            tipoDocto = int(r.toInt64(19));
    }
};

// Dates as the files write them, built by hand: a file of 300,000 lines writes a million.

// The ten characters of a valid date, day or month first.
void fechaEn(const QDate &d, bool mesPrimero, char t[10])
{
    int a = 0, m = 0, dia = 0;
    d.getDate(&a, &m, &dia);
    const int primero = mesPrimero ? m : dia, segundo = mesPrimero ? dia : m;
    const char r[] = {char('0' + primero / 10),  char('0' + primero % 10), '/',
                      char('0' + segundo / 10),  char('0' + segundo % 10), '/',
                      char('0' + a / 1000 % 10), char('0' + a / 100 % 10), char('0' + a / 10 % 10),
                      char('0' + a % 10)};
    std::copy(r, r + 10, t);
}
QString fechaTxt(const QDate &d, bool mesPrimero)
{
    if (!d.isValid())
        return {};
    char t[10];
    fechaEn(d, mesPrimero, t);
    return QString::fromLatin1(t, 10);
}
QString dma(const QDate &d)
{
    return fechaTxt(d, false);
}
QString mda(const QDate &d)
{
    return fechaTxt(d, true);
}
// dma() as a field, without a text of its own.
void campoDma(LineaCsv &a, const QDate &d)
{
    char t[10];
    if (d.isValid())
        fechaEn(d, false, t);
    a.campo(QLatin1StringView(t, d.isValid() ? 10 : 0));
}

// The currency text of a row.
QString monTxt(const Divisa &d, int numero, int formato)
{
    if (numero == 0)
        return QStringLiteral("MXP");
    if (numero == 1 || d.divisaRel == 1)
        return QStringLiteral("USD");
    const QString s = d.simbolo.trimmed().toUpper();
    static const QStringList dolares{"USD", "DLL", "DLLS", "DOL"};
    if (dolares.contains(s))
        return QStringLiteral("USD");
    if (s.isEmpty())
        return formato <= Orvex ? QStringLiteral("2") : QStringLiteral("OTR");
    if (s == u"M.N." || s == u"MXN")
        return QStringLiteral("MXP");
    static const QStringList deOrder{"CAD", "EUR", "STG", "JPY", "CHF"};
    if (formato == OrderExpress && !deOrder.contains(s))
        return QStringLiteral("OTR");
    return s.left(3);
}

// The eight denomination columns: the value of the notes of 1, 10, 100, 2, 20, 5 and 50, and
// the rest ("MORRALLA") as a plain number; all "0" for a document currency.
QStringList denominaciones(const Operacion &o, bool pagare)
{
    if (pagare)
        return QStringList(8, QStringLiteral("0"));
    TdmMain::Desglose d; // all 0 when the text holds no pairs
    TdmMain::LeeDesglose(o.desglose(), d);
    return {QString::number(d.b1),       QString::number(d.b10 * 10),      QString::number(d.b100 * 100),
            QString::number(d.b2 * 2),   QString::number(d.b20 * 20),      QString::number(d.b5 * 5),
            QString::number(d.b50 * 50), QString::number(d.otras, 'g', 15)};
}

using Archivo = ArchivoCsv;

struct Separadores
{
    char comilla, delimitador;
};
Separadores separadores(int formato)
{
    if (formato == OrderExpress)
        return {TCsv::SinComillas, '|'};
    if (formato == BoliviaDiario)
        return {TCsv::SinComillas, ','};
    return {'"', ','};
}

// The frame every layout shares: the file made aside, the body's lines, the file in place when
// whole. A body that ends with SinOperaciones still leaves its empty file.
Resultado enmarca(const QString &ruta, int formato, const std::function<void(Archivo &, Resultado &)> &cuerpo)
{
    Resultado r;
    const Separadores s = separadores(formato);
    Archivo a(ruta, s.comilla, s.delimitador);
    if (!a.abre()) {
        r.falla = Resultado::Falla::Archivo;
        return r;
    }
    try {
        cuerpo(a, r);
    } catch (const Codec1252Error &e) {
        a.descarta();
        r.falla = Resultado::Falla::Texto;
        r.error = e.mensaje();
        return r;
    } catch (...) {
        a.descarta();
        throw;
    }
    if (r.falla == Resultado::Falla::SinOperaciones) {
        if (!a.cierra())
            r.falla = Resultado::Falla::Archivo;
        return r;
    }
    if (r.falla != Resultado::Falla::Ninguna) {
        a.descarta();
        return r;
    }
    if (!a.cierra()) {
        r.falla = Resultado::Falla::Archivo;
        return r;
    }
    r.escrito = true;
    r.lineas = a.lineas();
    return r;
}

// What the writers of tEnvioInfo share.
struct Contexto
{
    TdmMain &dm;
    int formato;
    const Empresa &e;
    const Periodo &p;
    QDate hoy;
    Catalogos cat;
    std::optional<Clientes> clientes;
    Avance avance;
    QHash<int, QString> monedas;

    const Divisa &divisa(int n) const
    {
        static const Divisa ninguna;
        auto it = cat.divisas.constFind(n);
        return it == cat.divisas.constEnd() ? ninguna : *it;
    }
    // The currency text of a row, worked out once per currency.
    const QString &mon(const Operacion &o) { return mon(o.divisa); }
    const QString &mon(int numero)
    {
        auto it = monedas.constFind(numero);
        if (it == monedas.constEnd())
            it = monedas.insert(numero, monTxt(divisa(numero), numero, formato));
        return *it;
    }
    const QString &instrumento(const Operacion &o) const { return divisa(o.divisa).codigoInstrumento; }

    // Each row of tEnvioInfo in key order, with its document columns when `documento`. The rows
    // come in blocks whose customers (and related customers) are read together first.
    void recorre(const std::function<void(const Operacion &)> &fila, bool documento = true)
    {
        constexpr int kBloque = 2000;
        std::vector<Operacion> bloque(kBloque);
        int n = 0;
        const auto escribe = [&] {
            clientes->carga();
            for (int i = 0; i < n; ++i) {
                if (avance)
                    avance(progreso(bloque[i]));
                fila(bloque[i]);
            }
            n = 0;
        };
        db::ForwardReader r(dm.dbTrans(),
                            QStringLiteral("SELECT ") + kColumnas + (documento ? kColumnasDocumento : QString()) +
                                QStringLiteral(" FROM tEnvioInfo ORDER BY NumEmp, Tipo, Folio, NumeroDivisa"),
                            {}, kEnvioInfo);
        Textos textos;
        while (r.next()) {
            Operacion &o = bloque[n++];
            o.lee(r, documento, textos);
            if (o.clienteNuevo)
                clientes->pide(o.claveCliente);
            if (!o.clteRel.isEmpty())
                clientes->pide(o.clteRel);
            if (n == kBloque)
                escribe();
        }
        escribe();
    }
    QString progreso(const Operacion &o) const
    {
        if (formato == IRS)
            return QStringLiteral("Adding Transaction F: %1, %2...").arg(o.folio).arg(o.tipo);
        return QStringLiteral("Agregando La Operación F: %1, T: %2...").arg(o.folio).arg(o.tipo);
    }
};

const QStringList kEncabezadoPropio = {
    "REGISTRO CC",  "SUCURSAL",     "TIPO OP",     "FOLIO",     "FECHA OP",  "HORA OP",       "INSTRUMENTO",
    "MONEDA",       "MONTO",        "TIPO CAMBIO", "IMPORTE",   "CANCELADA", "EMPLEADO",      "CVE CLIENTE",
    "PERSONALIDAD", "RAZON SOCIAL", "NOMBRE",      "A PATERNO", "A MATERNO", "GENERO",        "FECHA NACIMIENTO",
    "RFC",          "DOMICILIO",    "COLONIA",     "CP",        "CIUDAD",    "CVE LOCALIDAD", "NACIONALIDAD",
    "ESTADO NACIM", "DESC ACTIV",   "CVE ACTIV"};

// Layouts 1 and 9: the own layout, and the same with the identification and birth country.
void escribePropio(Contexto &c, Archivo &a, bool talcen)
{
    QStringList encabezado = kEncabezadoPropio;
    if (talcen) {
        encabezado.insert(21, QStringLiteral("TIPO IDENT"));
        encabezado.insert(22, QStringLiteral("NUMERO IDENT"));
        encabezado.insert(31, QStringLiteral("PAIS NACIM"));
    }
    a.linea(encabezado);
    const QString empresa = QString::number(c.e.numero);
    // A missing birth date is the zero date, as the readers of the file expect.
    const QDate sinFecha(1899, 12, 30);
    // Field by field, and what the customer puts in its lines made once per customer: a file of
    // 300,000 lines would otherwise build ten million texts.
    const Separadores s = separadores(c.formato);
    LineaCsv trozo(s.comilla, s.delimitador);
    QHash<QString, QByteArray> deCliente; // by key, and by the number of its key
    std::vector<QByteArray> porNumero;
    const auto camposCliente = [&](const QString &clave) {
        const Cliente &cl = c.clientes->de(clave);
        const bool publico = clave.isEmpty() || clave == kGeneral, persona = !publico && !cl.moral,
                   moral = !publico && cl.moral;
        const auto de = [&](bool si, const QString &t) { return si ? QStringView(t) : QStringView(); };
        LineaCsv &a = trozo;
        a.limpia();
        a.continua();
        a.campo(c.clientes->identificador(clave));
        a.campo(moral ? "2" : "1");
        a.campo(de(moral, cl.nombre));
        a.campo(persona ? QStringView(cl.nombre) : de(publico, kPublico));
        a.campo(de(persona, cl.paterno));
        a.campo(de(persona, cl.materno));
        a.campo(persona && cl.genero == 1 ? "M" : (persona && cl.genero == 2 ? "F" : ""));
        if (persona)
            a.campo(dma(cl.fecNac.isValid() ? cl.fecNac : sinFecha));
        else
            a.campo("");
        if (talcen) {
            a.campo(de(!publico, cl.tipoId));
            a.campo(de(!publico, cl.ident));
        }
        a.campo(de(!publico, cl.rfc));
        a.campo(de(!publico, cl.domicilio));
        a.campo(de(!publico, cl.colonia));
        a.campo(de(!publico, cl.cp));
        a.campo(de(!publico, cl.ciudad.nombre));
        a.campo(de(!publico, cl.ciudad.localidad));
        a.campo(!publico && cl.extranjero ? "2" : "1");
        a.campo(de(persona, cl.estadoNac));
        if (talcen)
            a.campo(de(persona, cl.paisNacim));
        a.campo(de(!publico, cl.sector.nombre));
        a.campo(de(!publico, cl.sector.actividad));
        return *deCliente.insert(clave, a.bytes());
    };
    c.recorre(
        [&](const Operacion &o) {
            a.campo(c.e.registroCC);
            a.campo(empresa);
            a.campo(o.compra() ? "03" : "04");
            a.entero(o.folio);
            campoDma(a, o.fecha);
            a.campo(o.hora);
            a.campo(c.instrumento(o));
            a.campo(c.mon(o));
            a.numero(o.cantidad, 2);
            a.numero(o.cotizacion, 2);
            a.numero(o.pesos(), 2);
            a.campo(o.cancelado ? "TRUE" : "FALSE");
            a.campo(o.claveEmp);
            if (o.idCliente >= 0) {
                if (size_t(o.idCliente) >= porNumero.size())
                    porNumero.resize(o.idCliente + 1);
                QByteArray &campos = porNumero[o.idCliente];
                if (campos.isEmpty())
                    campos = camposCliente(o.claveCliente);
                a.campos(campos);
            } else {
                const auto cliente = deCliente.constFind(o.claveCliente);
                a.campos(cliente == deCliente.constEnd() ? camposCliente(o.claveCliente) : *cliente);
            }
            a.finLinea();
        },
        false);
}

// Layout 2: the supervisor's, without the operations of providers.
void escribeCNBV(Contexto &c, Archivo &a, Resultado &r)
{
    a.linea({"Id Usuario", "Nombre",   "Fecha Op",     "Hora Op",    "Folio",       "Sucursal",           "Tipo Op",
             "Inst Mone",  "Divisa",   "Monto Divisa", "T.C.",       "Contravalor", "Divisa Contravalor", "Monto Pesos",
             "Estatus",    "No._doc.", "Tipo_doc.",    "Nombre_rem", "No._cta.",    "Nom_banco"});
    const QString sucursal = c.e.sucursal();
    c.recorre([&](const Operacion &o) {
        const Cliente &cl = c.clientes->de(o.claveCliente);
        if (cl.sector.proveedores) {
            r.sinProveedores = true;
            return;
        }
        const Divisa &d = c.divisa(o.divisa);
        QStringList l{c.clientes->identificador(o.claveCliente),
                      o.publico() ? kPublico : cl.apsYNomb(),
                      dma(o.fecha),
                      o.hora,
                      QString::number(o.folio),
                      sucursal,
                      o.compra() ? QStringLiteral("Compra") : QStringLiteral("Venta"),
                      d.nombreInstrumento,
                      c.mon(o),
                      dos(o.cantidad),
                      dos(o.cotizacion),
                      o.formaCompl == u"B" ? QStringLiteral("Cheques") : QStringLiteral("Efectivo"),
                      QStringLiteral("Moneda Nacional"),
                      dos(o.pesos()),
                      o.cancelado ? QStringLiteral("Cancelada") : QStringLiteral("Activa")};
        if (d.pagare)
            l << o.numeroCheque << (o.tipoDocto ? c.cat.tiposDocto.value(*o.tipoDocto) : QString()) << o.remiteCheque
              << o.numCuenta << c.cat.bancos.value(o.numeroBanco);
        else
            l << QString() << QString() << QString() << QString() << QString();
        a.linea(l);
    });
}

// Layout 3: Orvex's, with the denominations.
void escribeOrvex(Contexto &c, Archivo &a)
{
    a.linea({"F CREACION",   "REGISTRO CC",      "SUCURSAL",     "TIPO OP",    "FOLIO",       "FECHA OP",
             "HORA OP",      "INSTRUMENTO",      "MONEDA",       "MONTO",      "CANCELADA",   "EMPLEADO",
             "CVE CLIENTE",  "PERSONALIDAD",     "RAZON SOCIAL", "NOMBRE",     "A PATERNO",   "A MATERNO",
             "NACIONALIDAD", "FECHA NACIMIENTO", "RFC",          "DOMICILIO",  "COLONIA",     "CVE LOCALIDAD",
             "DESC ACTIV",   "CVE ACTIV",        "BILLETE 1",    "BILLETE 10", "BILLETE 100", "BILLETE 2",
             "BILLETE 20",   "BILLETE 5",        "BILLETE 50",   "MORRALLA"});
    const QString hoy = dma(c.hoy);
    c.recorre([&](const Operacion &o) {
        const Cliente &cl = c.clientes->de(o.claveCliente);
        const bool publico = o.publico(), persona = !publico && !cl.moral, moral = !publico && cl.moral;
        QStringList l{hoy,
                      c.e.registroCC,
                      c.e.claveSucursal,
                      o.compra() ? QStringLiteral("03") : QStringLiteral("04"),
                      QString::number(o.folio),
                      dma(o.fecha),
                      o.hora,
                      c.instrumento(o),
                      c.mon(o),
                      dos(o.cantidad),
                      verdad(o.cancelado),
                      o.claveEmp,
                      o.claveCliente,
                      moral ? QStringLiteral("2") : QStringLiteral("1"),
                      moral ? cl.nombre : QString(),
                      persona ? cl.nombre : (publico ? kPublico : QString()),
                      persona ? cl.paterno : QString(),
                      persona ? cl.materno : QString(),
                      !publico && cl.extranjero ? QStringLiteral("2") : QStringLiteral("1"),
                      persona ? dma(cl.fecNac.isValid() ? cl.fecNac : QDate(1899, 12, 30)) : QString(),
                      moral ? cl.rfc : QString()};
        if (publico)
            l << QString() << QString() << QString() << QString() << QString();
        else
            l << cl.domicilio << cl.colonia << c.e.claveLocalidad << cl.sector.nombre << cl.sector.actividad;
        l << denominaciones(o, c.divisa(o.divisa).pagare);
        a.linea(l);
    });
}

// A purchase tied to a document sale, as its document columns need it.
struct Documento
{
    std::optional<int> tipoDocto;
    double cantidad = 0;
    QString numeroCheque, remiteCheque, numCuenta;
    int numeroBanco = 0;
};

// Layout 4: Order Express, one counter for the whole file.
void escribeOrderExpress(Contexto &c, Archivo &a)
{
    a.linea({"CONSECUTIVO",
             "F CREACION",
             "REGISTRO CC",
             "TIPO OPERACION",
             "FOLIO",
             "FECHA OPERACION",
             "INSTRUMENTO",
             "MONEDA",
             "MONTO",
             "TC",
             "CONTRAVALOR",
             "SUCURSAL",
             "LOCALIDAD",
             "NO CLIENTE",
             "PERSONALIDAD",
             "RAZON SOCIAL",
             "NOMBRE",
             "A PATERNO",
             "A MATERNO",
             "NACIONALIDAD",
             "FECHA NACIMIENTO",
             "RFC",
             "DOMICILIO",
             "NUMERO",
             "COLONIA",
             "CIUDAD",
             "MUNICIPIO",
             "ESTADO",
             "CODIGO POSTAL",
             "BILLETE 1",
             "BILLETE 10",
             "BILLETE 100",
             "BILLETE 2",
             "BILLETE 20",
             "BILLETE 5",
             "BILLETE 50",
             "MORRALLA",
             "TIPO DOCUMENTO",
             "MONTO_DOCTO",
             "NUMERO CHEQUE",
             "NOMBRE REMITENTE",
             "NOMBRE BENEFICIARIO",
             "NOMBRE BANCO",
             "NO CUENTA",
             ""});
    const QString hoy = dma(c.hoy);
    const QString sucursal =
        c.e.nomComercial.isEmpty() ? QStringLiteral("SUC. ") + QString::number(c.e.numero) : c.e.nomComercial.left(15);
    const db::Database main = c.dm.dbMain();
    int contador = 0;
    c.recorre([&](const Operacion &o) {
        const Divisa &d = c.divisa(o.divisa);
        const Cliente &cl = c.clientes->de(o.claveCliente);
        const bool moral = cl.moral;
        const bool minimo = c.e.limMinimo > 0 && (o.divisa == 1 || d.divisaRel == 1) && o.cantidad >= c.e.limMinimo;
        const double tc = DataMain::Redondea(4, o.cotizacion);
        QString rfc = cl.rfc;
        rfc.remove(u'-');
        const QStringList comunes{
            o.compra() ? QStringLiteral("01") : QStringLiteral("02"),
            QString::number(o.folio),
            dma(o.fecha),
            c.instrumento(o),
            c.mon(o),
            dos(o.cantidad),
            cuatro(tc),
            dos(o.cantidad * tc),
            sucursal,
            c.e.claveLocalidad,
            o.claveCliente,
            moral ? QStringLiteral("2") : QStringLiteral("1"),
            moral ? cl.nombre.left(50) : QString(),
            moral ? QString() : cl.nombre.left(30),
            moral ? QString() : (cl.paterno.isEmpty() ? QStringLiteral("XXXX") : cl.paterno.left(30)),
            moral ? QString() : (cl.materno.isEmpty() ? QStringLiteral("XXXX") : cl.materno.left(30)),
            cl.extranjero ? QStringLiteral("2") : QStringLiteral("1"),
            cl.fecNac.isValid() ? dma(cl.fecNac) : QString(),
            rfc.toUpper(),
            cl.domicilio.left(40),
            QStringLiteral("ID"),
            cl.colonia.isEmpty() ? (minimo ? QStringLiteral("XXXX") : QString()) : cl.colonia.left(40),
            cl.ciudad.nombre.left(50),
            cl.ciudad.nombre.left(50),
            cl.ciudad.estado.left(50),
            cl.cp.isEmpty() ? (minimo ? QStringLiteral("00000") : QString()) : cl.cp};
        const QStringList billetes = denominaciones(o, d.pagare);
        const auto escribe = [&](const Documento *doc) {
            QStringList l{(o.cancelado ? QStringLiteral("C") : QStringLiteral("L")) +
                              QStringLiteral("%1").arg(++contador, 5, 10, QLatin1Char('0')),
                          hoy, c.e.registroCC};
            l << comunes << billetes;
            if (d.pagare) {
                Documento propio{o.tipoDocto, o.cantidad, o.numeroCheque, o.remiteCheque, o.numCuenta, o.numeroBanco};
                const Documento &x = doc ? *doc : propio;
                l << (x.tipoDocto ? QString::number(*x.tipoDocto) : QStringLiteral("5")) << dos(x.cantidad)
                  << x.numeroCheque << x.remiteCheque.left(50) << cl.nombComp().left(50)
                  << c.cat.bancos.value(x.numeroBanco) << x.numCuenta.left(20);
            } else {
                l << QStringLiteral("0") << QStringLiteral("0") << QString() << QString() << QString() << QString()
                  << QString();
            }
            l << QString();
            a.linea(l);
        };
        if (!o.compra() && !o.cancelado && d.pagare && c.dm.CargaComprasDeVenta(o.divisa, int(o.folio))) {
            std::vector<Documento> compras;
            main.forEach(
                QStringLiteral("SELECT TipoDocto, Cantidad, NumeroCheque, RemiteCheque, NumCuenta, NumeroBanco FROM "
                               "tTempMovtos ORDER BY Folio, IdRenglon"),
                {},
                [&](const QSqlQuery &q) {
                    Documento x;
                    if (!q.value(0).isNull())
                        x.tipoDocto = q.value(0).toInt();
                    x.cantidad = q.value(1).toDouble();
                    x.numeroCheque = q.value(2).toString();
                    x.remiteCheque = q.value(3).toString();
                    x.numCuenta = q.value(4).toString();
                    x.numeroBanco = q.value(5).toInt();
                    compras.push_back(x);
                },
                kTempMovtos);
            for (const Documento &x : compras)
                escribe(&x);
        } else {
            escribe(nullptr);
        }
    });
}

// Layout 5: Grant Thornton's.
void escribeGrantThornton(Contexto &c, Archivo &a)
{
    a.linea({"FECHA OPERACION", "FOLIO OPERACION", "NOMBRE O RAZON SOCIAL", "TIPO OPERACION", "DIVISA",
             "INSTRUMENTO MONETARIO", "MONTO", "TIPO PERSONA", "CANCELADA", "TIPO CAMBIO", "IMPORTE M.N.",
             "HORA OPERACION", "SUCURSAL"});
    const QString sucursal = c.e.sucursal();
    c.recorre(
        [&](const Operacion &o) {
            const Cliente &cl = c.clientes->de(o.claveCliente);
            a.linea({dma(o.fecha), QString::number(o.folio), o.publico() ? kPublico : cl.nombComp(),
                     o.compra() ? QStringLiteral("COMPRA") : QStringLiteral("VENTA"), c.mon(o), c.instrumento(o),
                     dos(o.cantidad), cl.moral ? QStringLiteral("PERSONA MORAL") : QStringLiteral("PERSONA FISICA"),
                     verdad(o.cancelado), seis(o.cotizacion), dos(o.pesos()), o.hora, sucursal});
        },
        false);
}

// Layout 6: the US layout; a customer who came on the holder's behalf is described first.
void escribeIRS(Contexto &c, Archivo &a)
{
    a.linea({"TRANS TYPE",
             "TRANS RECEIPT NUM.",
             "TRANS DATE",
             "TRANS HOUR",
             "AMOUNT RECEIVED",
             "CURRENCY RECEIVED",
             "AMOUNT GIVEN",
             "CURRENCY GIVEN",
             "RATE OF EXCHANGE",
             "TRANS FEE",
             "CUSTOMER NAME",
             "CUSTOMER ADDRESS",
             "CUSTOMER SSN (US)",
             "CUSTOMER ID (ALIEN)",
             "COUNTRY OF ISSUANCE",
             "CUSTOMER DATE OF BIRTH",
             "CUSTOMER PHOTO ID NUMBER",
             "CUSTOMER PHOTO ID TYPE",
             "CUSTOMER PHOTO ID STATE/COUNTRY",
             "NAME OF PERSON ON BEHALF",
             "ADDRESS OF PERSON ON BEHALF",
             "FEIN OR SSN OF PERSON ON BEHALF",
             "LOCATION OF THE OFFICE",
             "EMPLOYEE CODE",
             "COMMENTS"});
    c.recorre([&](const Operacion &o) {
        const QString mon = c.mon(o), cantidad = dos(o.cantidad), pesos = dos(o.pesos());
        QStringList l{o.compra() ? QStringLiteral("BUY") : QStringLiteral("SELL"),
                      QString::number(o.folio),
                      mda(o.fecha),
                      o.hora,
                      o.compra() ? cantidad : pesos,
                      o.compra() ? mon : QStringLiteral("MXP"),
                      o.compra() ? pesos : cantidad,
                      o.compra() ? QStringLiteral("MXP") : mon,
                      seis(o.cotizacion),
                      QStringLiteral("0")};
        if (o.publico()) {
            l << kPublico;
            for (int i = 12; i <= 22; ++i)
                l << QString();
        } else {
            const Cliente titular = c.clientes->de(o.claveCliente);
            const Cliente *rel = nullptr;
            if (!o.clteRel.isEmpty()) {
                const Cliente &r = c.clientes->de(o.clteRel);
                if (r.existe)
                    rel = &r;
            }
            const Cliente &x = rel ? *rel : titular;
            const bool persona = !x.moral;
            l << x.nombComp() << x.dirComp() << (x.extranjero ? QString() : x.rfc) << (x.extranjero ? x.rfc : QString())
              << (x.extranjero ? x.paisNacion : QString())
              << (persona && x.fecNac.isValid() ? mda(x.fecNac) : QString())
              << (persona && !x.ident.isEmpty() ? u'\'' + x.ident : QString()) << (persona ? x.tipoId : QString())
              << (persona ? x.paisNacion : QString());
            if (rel)
                l << titular.nombComp() << titular.dirComp() << titular.rfc;
            else
                l << QString() << QString() << QString();
        }
        l << c.e.direccion << o.claveEmp << QString();
        a.linea(l);
    });
}

// Layout 7: Bolivia's daily file, unquoted.
void escribeBoliviaDiario(Contexto &c, Archivo &a)
{
    a.linea({"CTENT", "NCENT", "CTLOC", "DFPRT", "HHPRT", "COTRA", "TPTRA", "MOTRA", "MTTRA", "BSTRA", "TCTRA"});
    c.recorre(
        [&](const Operacion &o) {
            a.linea({c.e.claveSector, c.e.registroCC, c.e.claveLocalidad,
                     o.fecha.toString(QStringLiteral("yyyy-MM-dd")), o.hora, QString::number(o.folio), o.tipo, c.mon(o),
                     dos(o.cantidad), dos(DataMain::Redondea(2, o.pesos())), seis(o.cotizacion)});
        },
        false);
}

// Layout 8: Bolivia's monthly file, a line per day and currency.
void escribeBoliviaMensual(Contexto &c, Archivo &a)
{
    const auto titulo = [&](std::initializer_list<std::pair<int, QString>> campos) {
        QStringList l(15);
        for (const auto &[n, t] : campos)
            l[n - 1] = t;
        a.linea(l);
    };
    titulo({{6, QStringLiteral("REPORTE DE TRANSACCIONES DE CASAS DE CAMBIO")}});
    titulo({});
    titulo({{2, QStringLiteral("Nombre de la Casa de Cambio:")}, {4, c.e.nombre}});
    titulo({{2, QStringLiteral("NIT:")}});
    titulo({{2, QStringLiteral("Nombre de Propietarios o Socios:")}});
    titulo({{2, QStringLiteral("No. Cédulas de Identidad del Propietario o Socio:")}});
    titulo({});
    titulo({{10, QStringLiteral("Tipo de Cambio Venta")}, {13, QStringLiteral("Tipo de Cambio Compra")}});
    a.linea({"Nº", "Oficina Central o Agencia de Cambio", "Lugar", "Fecha", "Moneda", "Monto Comprado",
             "Nº Transacciones Compra", "Monto Vendido", "Nº Transacciones Venta", "Mínimo", "Máximo", "Promedio",
             "Mínimo", "Máximo", "Promedio"});

    struct Lado
    {
        double cantidad = 0, pesos = 0, minimo = 0, maximo = 0;
        int operaciones = 0;
        QStringList tasas() const
        {
            return {cuatro(minimo), cuatro(maximo), cuatro(cantidad != 0 ? pesos / cantidad : 0)};
        }
    };
    // Day and currency in order; each side summed in one statement.
    std::map<std::pair<QDate, int>, std::pair<Lado, Lado>> grupos; // purchases, sales
    c.dm.dbTrans().forEach(
        QStringLiteral("SELECT Fecha, NumeroDivisa, Tipo, SUM(Cantidad), COUNT(*), MIN(CASE WHEN Cotizacion <> 0 THEN "
                       "Cotizacion END), MAX(Cotizacion), SUM(Cantidad * Cotizacion) FROM tEnvioInfo GROUP BY Fecha, "
                       "NumeroDivisa, Tipo"),
        {},
        [&](const QSqlQuery &q) {
            auto &par = grupos[{fechaDe(q, "Fecha"), q.value(1).toInt()}];
            Lado &l = q.value(2).toString() == u"C" ? par.first : par.second;
            l.cantidad = q.value(3).toDouble();
            l.operaciones = q.value(4).toInt();
            l.minimo = q.value(5).isNull() ? 0 : q.value(5).toDouble();
            l.maximo = std::max(0.0, q.value(6).toDouble());
            l.pesos = q.value(7).toDouble();
        },
        kEnvioInfo);
    const QString sucursal = c.e.sucursal();
    int n = 0;
    QDate dia;
    for (const auto &[llave, par] : grupos) {
        if (llave.first != dia) {
            dia = llave.first;
            if (c.avance)
                c.avance(QStringLiteral("Operaciones del ") + dma(dia) + QStringLiteral("..."));
        }
        const auto &[compras, ventas] = par;
        QStringList l{QString::number(++n),
                      sucursal,
                      c.e.ciudad,
                      dma(llave.first),
                      monTxt(c.divisa(llave.second), llave.second, c.formato),
                      dos(compras.cantidad),
                      QString::number(compras.operaciones),
                      dos(ventas.cantidad),
                      QString::number(ventas.operaciones)};
        l << ventas.tasas() << compras.tasas();
        a.linea(l);
    }
}

// Layout 10: the risk-based one, of its own query over every company.
void escribeEBR(TdmMain &dm, Archivo &a, Resultado &r, const Empresa &e, const Periodo &p, const Avance &avance)
{
    ConsultaClte::SentenciaEBR s;
    ConsultaClte::DameSQLOperacionesEBR(s, p.inicial, p.final);
    const QString consulta = QStringLiteral("Consulta Compuesta");
    bool encabezado = false;
    ConsultaClte::ContextoEBR ctx(dm);
    dm.dbMain().forEach(
        s.sql, s.params,
        [&](const QSqlQuery &q) {
            if (r.falla != Resultado::Falla::Ninguna)
                return;
            ConsultaClte::RCR_EBR_OPS o;
            ConsultaClte::LlenaRegistroEBROperacion(o, q);
            ConsultaClte::RCR_EBR_USR u;
            ConsultaClte::LlenaRegistroEBRUsuario(u, q, ctx);
            if (ctx.codigoLista < 0) {
                r.falla = Resultado::Falla::Texto;
                r.error = ctx.motivo;
                return;
            }
            if (!encabezado) {
                encabezado = true;
                a.linea({"Registro CC",
                         "Sucursal",
                         "Tipo Op",
                         "Folio",
                         "Fecha",
                         "Hora",
                         "Instrumento",
                         "Simbolo",
                         "Divisa",
                         "Cantidad",
                         "Cotizacion",
                         "Importe Capturado",
                         "Importe Calculado",
                         "Cancelado",
                         "Clave Empleado",
                         "Autorizo",
                         "ClaveCliente",
                         "Nombre",
                         "ApellidoPaterno",
                         "ApellidoMaterno",
                         "NomComp",
                         "TipoPersona",
                         "PaisNacionalidad",
                         "EdoNacimiento",
                         "PaisNacimiento",
                         "FecNacConst",
                         "TipoIdentificacion",
                         "Identificacion",
                         "VencimientoIdent",
                         "Genero",
                         "Domicilio",
                         "NumExt",
                         "NumInt",
                         "Colonia",
                         "CP",
                         "Municipio",
                         "Ciudad",
                         "Estado",
                         "Pais",
                         "DomicilioCompleto",
                         "CveActividad",
                         "Actividad",
                         "Actividad Catalogo",
                         "RFC",
                         "CURP",
                         "Tel",
                         "EMail",
                         "Riesgo",
                         "EsPosiblePEP",
                         "FechaAlta",
                         "FIEL",
                         "ClaveORegistro",
                         "FecActExp",
                         "ObjetoSocial",
                         "CapitalSocial",
                         "Clave Acude",
                         "NombreAcude",
                         "ApPatAcude",
                         "ApMatAcude",
                         "NombreCompAcude",
                         "NumeroCheque",
                         "Tipo Documento",
                         "RemiteCheque",
                         "NumCuenta",
                         "Banco"});
            }
            if (avance)
                avance(QStringLiteral("Agregando La Operación F: %1, %2...").arg(o.FolioTxt, o.Tipo));
            a.linea(QStringList{e.registroCC,        o.NumEmpTxt,        o.Tipo,
                                o.FolioTxt,          o.FechaTxt,         o.HoraTxt,
                                o.InstMonet,         o.Simbolo,          o.Divisa,
                                seis(o.Cantidad),    seis(o.Cotizacion), seis(o.ImporteCaptura),
                                seis(o.ImporteCalc), o.CanceladoTxt,     o.ClaveEmp,
                                o.Observaciones,     o.ClaveCliente,     u.Nombre,
                                u.ApellidoPaterno,   u.ApellidoMaterno,  u.NombreCompleto} +
                    ConsultaClte::CamposUsuarioEBR(u) +
                    QStringList{o.ClteRel, o.NombreAcude, o.ApPatAcude, o.ApMatAcude, o.NombreCompAcude, o.NumeroCheque,
                                o.DescDocto, o.RemiteCheque, o.NumCuenta, o.Banco});
        },
        consulta);
    if (!encabezado && r.falla == Resultado::Falla::Ninguna)
        r.falla = Resultado::Falla::SinOperaciones;
}

// The currencies whose operations are exported, in key order.
struct DivisaListada
{
    int numero;
    QString nombre;
    double limMinimo;
};
std::vector<DivisaListada> divisasListadas(TdmMain &dm)
{
    std::vector<DivisaListada> r;
    dm.dbMain().forEach(
        QStringLiteral("SELECT NumeroDivisa, Divisa, LimMinimo FROM tDivisas WHERE COALESCE(Directo, ?) = ? AND "
                       "COALESCE(ClaveGrupo, '') <> ? AND COALESCE(Modulo, ?) = ? ORDER BY NumeroDivisa"),
        {db::toStorageUntyped(false), db::toStorageUntyped(false), QStringLiteral("1003"), db::toStorageUntyped(false),
         db::toStorageUntyped(false)},
        [&](const QSqlQuery &q) {
            r.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toDouble()});
        },
        QStringLiteral("tDivisas"));
    return r;
}

} // namespace

bool ConCancelados(int formato)
{
    return formato != IRS && formato != BoliviaDiario && formato != BoliviaMensual;
}

int CodigoRecordado(int formato)
{
    if (formato == Orvex)
        return 4;
    if (formato == OrderExpress)
        return 3;
    return formato >= Propio && formato <= Talcen ? formato : 0;
}

int FormatoRecordado(int codigo)
{
    if (codigo == 3)
        return OrderExpress;
    if (codigo == 4)
        return Orvex;
    return codigo >= Propio && codigo <= Talcen ? codigo : Propio;
}

QString Empresa::sucursal() const
{
    if (numero == 1)
        return QStringLiteral("MATRIZ");
    return nomComercial.isEmpty() ? QStringLiteral("SUCURSAL ") + QString::number(numero) : nomComercial;
}

Empresa LeeEmpresa(TdmMain &dm)
{
    Empresa e;
    e.numero = dm.EmpresaActiva;
    e.claveSucursal = QString::number(e.numero);
    const db::Database db = dm.dbMain();
    QString claveCiudad;
    QString dir1, dir2, cp;
    db.forEach(
        QStringLiteral("SELECT Empresa, NomComercial, RegistroCC, ClaveSucursal, ClaveCiudad, Direccion1, Direccion2, "
                       "CodigoPostal FROM tEmpresa WHERE NumEmp = ?"),
        {e.numero},
        [&](const QSqlQuery &q) {
            e.nombre = txt(q, "Empresa");
            e.nomComercial = txt(q, "NomComercial");
            if (!txt(q, "RegistroCC").isEmpty())
                e.registroCC = txt(q, "RegistroCC");
            if (!txt(q, "ClaveSucursal").isEmpty())
                e.claveSucursal = txt(q, "ClaveSucursal");
            claveCiudad = txt(q, "ClaveCiudad");
            dir1 = txt(q, "Direccion1");
            dir2 = txt(q, "Direccion2");
            cp = txt(q, "CodigoPostal");
        },
        QStringLiteral("tEmpresa"));
    QString estado, pais;
    if (!claveCiudad.isEmpty()) {
        e.claveLocalidad = claveCiudad;
        db.forEach(
            QStringLiteral("SELECT c.Ciudad, c.ClaveLocalidad, e.Estado, p.Pais FROM tCiudad c LEFT JOIN tEstados e ON "
                           "e.ClaveEstado = c.ClaveEstado LEFT JOIN tPaises p ON p.ClavePais = e.ClavePais WHERE "
                           "c.ClaveCiudad = ?"),
            {claveCiudad},
            [&](const QSqlQuery &q) {
                e.ciudad = txt(q, "Ciudad");
                e.claveLocalidad = txt(q, "ClaveLocalidad");
                estado = txt(q, "Estado");
                pais = txt(q, "Pais");
            },
            QStringLiteral("tCiudad"));
    }
    e.direccion = dir1;
    if (!dir2.isEmpty())
        e.direccion += u' ' + dir2;
    if (!cp.isEmpty())
        e.direccion += u' ' + cp;
    e.direccion += u' ' + e.ciudad + u' ' + estado + u' ' + pais;

    const TIniFile pravedb(dm.RutaPravedb);
    e.claveOrder = pravedb.ReadString(QStringLiteral("Control"), QStringLiteral("ClaveOrder"), QStringLiteral("XXXX"));
    if (!dm.Pref.ClaveSector.isEmpty())
        e.claveSector = dm.Pref.ClaveSector;
    for (const DivisaListada &d : divisasListadas(dm))
        if (d.numero == 1)
            e.limMinimo = d.limMinimo;
    return e;
}

QString NombreArchivo(int formato, const Empresa &e, const Periodo &p, const QDate &hoy)
{
    const auto ymd = [](const QDate &d) { return d.toString(QStringLiteral("yyyyMMdd")); };
    const QString n = QString::number(e.numero);
    const QString rango = u'_' + ymd(p.inicial) + u'_' + ymd(p.final) + QStringLiteral(".csv");
    switch (formato) {
    case Propio:
    case Talcen:
        return QStringLiteral("Ops_") + n + rango;
    case CNBV:
    case GrantThornton:
        return QStringLiteral("BD_Ops_") + n + rango;
    case Orvex:
        return QStringLiteral("Ops_") + e.claveSucursal + rango;
    case OrderExpress:
        return e.claveOrder + u'_' + ymd(hoy) + QStringLiteral("_1.csv");
    case BoliviaDiario:
        return QStringLiteral("CV") + ymd(p.final) + QStringLiteral("A.txt");
    case BoliviaMensual:
        return QStringLiteral("Ops_Mensual_") + n + rango;
    case EBR:
        return QStringLiteral("Ops_EBR_") + n + rango;
    default:
        return QStringLiteral("OpsTemp_") + n + rango;
    }
}

bool FaltaClaveOrder(const QString &nombreArchivo)
{
    return nombreArchivo.contains(u' ') || nombreArchivo.contains(u'X');
}

Reunion Reune(TdmMain &dm, int formato, const Periodo &p, const Avance &avance)
{
    std::vector<DivisaListada> divisas;
    db::Database trans;
    // The whole gathering is one transaction: a failure leaves no half-filled table.
    std::optional<db::Transaction> tx;
    try {
        trans = dm.dbTrans();
        tx.emplace(trans, db::Transaction::Nesting::Join);
        trans.exec(QStringLiteral("DELETE FROM tEnvioInfo"), {}, kEnvioInfo);
    } catch (const db::DbError &e) {
        dm.GrabaError(e.message(), QStringLiteral("DELETE FROM tEnvioInfo"));
        return Reunion::Ocupada;
    }
    bool hay = false;
    try {
        divisas = divisasListadas(dm);
        QList<int> numeros;
        for (const DivisaListada &d : divisas)
            numeros << d.numero;
        if (!numeros.isEmpty()) {
            const int r =
                DataMain::CargaOperacionesEnvio(dm, numeros, p.inicial, p.final, ConCancelados(formato), [&](int i) {
                    if (avance)
                        avance(QStringLiteral("Buscando operaciones de: ") + divisas[i].nombre + QStringLiteral("..."));
                });
            if (r == 2)
                return Reunion::Fallida;
            hay = r == 1;
        }
        tx->commit();
    } catch (const db::DbError &e) {
        dm.GrabaError(e.message(), {});
        return Reunion::Fallida;
    }
    return hay ? Reunion::Hecha : Reunion::Vacia;
}

Resultado Escribe(TdmMain &dm, int formato, const QString &ruta, const Periodo &p, const Empresa &e, const QDate &hoy,
                  const Avance &avance)
{
    if (formato == EBR)
        return enmarca(ruta, formato, [&](Archivo &a, Resultado &r) { escribeEBR(dm, a, r, e, p, avance); });

    // The tied purchases go through the shared work table, held for the whole file so no other
    // computer's fill mixes in.
    const bool tomaTabla = formato == OrderExpress && !dm.TieneTablaTrabajo(kTempMovtos);
    if (tomaTabla && !dm.TomaTablaTrabajo(kTempMovtos)) {
        Resultado r;
        r.falla = Resultado::Falla::Texto;
        r.error = DataMain::MensajeTablaOcupada;
        return r;
    }
    struct Suelta
    {
        TdmMain &dm;
        bool suelta;
        ~Suelta()
        {
            if (suelta)
                dm.LiberaTablaTrabajo(kTempMovtos);
        }
    } suelta{dm, tomaTabla};

    Contexto c{dm, formato, e, p, hoy, {}, {}, avance, {}};
    c.cat.lee(dm);
    c.clientes.emplace(dm, c.cat);
    return enmarca(ruta, formato, [&](Archivo &a, Resultado &r) {
        switch (formato) {
        case Propio:
            escribePropio(c, a, false);
            break;
        case Talcen:
            escribePropio(c, a, true);
            break;
        case CNBV:
            escribeCNBV(c, a, r);
            break;
        case Orvex:
            escribeOrvex(c, a);
            break;
        case OrderExpress:
            escribeOrderExpress(c, a);
            break;
        case GrantThornton:
            escribeGrantThornton(c, a);
            break;
        case IRS:
            escribeIRS(c, a);
            break;
        case BoliviaDiario:
            escribeBoliviaDiario(c, a);
            break;
        case BoliviaMensual:
            escribeBoliviaMensual(c, a);
            break;
        default:
            break;
        }
    });
}

QString MensajeErrorArchivo()
{
    return QStringLiteral(
        "No es posible crear el Archivo\rpara exportar la información.\r\rSeleccione otra Carpeta y/o otro Nombre.");
}

QString MensajeSinOperaciones()
{
    return QStringLiteral(
        "No se encontraron Operaciones\rpara exportar la información.\r\rSeleccione otro rango de fechas.");
}

QString MensajeOcupada()
{
    return QStringLiteral(
        "Otro Usuario no permite utilizar\resta opción por el momento.\r\rDeberá intentarlo mas tarde.");
}

QString MensajeFallida()
{
    return QStringLiteral("No fué posible generar la Información,\res probable que la base de datos se encuentre "
                          "ocupada.\rPor favor intentelo mas tarde.");
}

QString MensajeVacia()
{
    return QStringLiteral("No se encontraron Operaciones\r\ren el período seleccionado.");
}

} // namespace ExportaOperaciones
