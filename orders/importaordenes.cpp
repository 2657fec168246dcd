#include "orders/importaordenes.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "orders/registroordenes.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <cmath>
#include <memory>

namespace ImportaOrdenes {

using ArchivosOrdenes::Lectura;
using ArchivosOrdenes::Renglon;

namespace {

const QString kEncabezado = QStringLiteral(
    "El archivo no contiene los campos necesarios:\rCompañía, Código o No., Fecha, Divisa, Cantidad,\rNombre, Ap. "
    "Paterno, Ap. Materno, Remitente,\rCd. Origen, Cd. Destino, Observaciones y Teléfono.\r\rRecuerde que la "
    "información de algunos es opcional\rpero el Encabezado debe estar completo.");

std::unique_ptr<db::Dataset> tabla(TdmMain &dm, const QString &nombre, const db::Filter &filtro = {})
{
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(nombre));
    if (!filtro.isEmpty())
        ds->setFilter(filtro);
    ds->open();
    return ds;
}

// Posts the row, then journals it as it was written (found again by `llave`).
void graba(TdmMain &dm, db::Dataset &ds, const QString &nombre, const db::Filter &llave)
{
    try {
        ds.post();
    } catch (...) {
        ds.cancel();
        throw;
    }
    const auto escrita = tabla(dm, nombre, llave);
    if (!escrita->eof() && !dm.GrabaBitacora(*escrita, 0, dm.ClaveEmpActual))
        qWarning().noquote() << "No se escribió en la bitácora un renglón de" << nombre;
}

QString campo(const TCsv &csv, int i)
{
    QByteArray t;
    csv.DameCampo(i, t);
    return codec1252::decodifica(t);
}

// The next key after the last one in key order, read as a number; when that one is not a
// number, after the highest key that is, so that a stray key does not stop the import.
qint64 siguienteClave(TdmMain &dm, const QString &sqlUltima, const QString &sqlTodas, const QString &nombre,
                      qint64 vacia)
{
    const QVariant ultima = dm.dbMain().scalar(sqlUltima, {}, nombre);
    if (ultima.isNull())
        return vacia;
    bool ok = false;
    const qint64 n = ultima.toString().trimmed().toLongLong(&ok);
    if (ok)
        return n + 1;
    qint64 mayor = -1;
    dm.dbMain().forEach(
        sqlTodas, {},
        [&](const QSqlQuery &q) {
            bool esNumero = false;
            const qint64 v = q.value(0).toString().trimmed().toLongLong(&esNumero);
            if (esNumero && v > mayor)
                mayor = v;
        },
        nombre);
    return mayor < 0 ? vacia : mayor + 1;
}

int compania(TdmMain &dm, const QString &nombre)
{
    const QString t = QStringLiteral("tBancos");
    const auto ds = tabla(dm, t, db::Filter::eq(QStringLiteral("Banco"), nombre));
    if (!ds->eof())
        return int(ds->integer(QStringLiteral("NumeroBanco")));
    const int numero = dm.dbMain().scalar(QStringLiteral("SELECT MAX(NumeroBanco) FROM tBancos"), {}, t).toInt() + 1;
    ds->append();
    ds->setValue(QStringLiteral("NumeroBanco"), numero);
    ds->setValue(QStringLiteral("Banco"), nombre);
    ds->setValue(QStringLiteral("EsPagoEnvios"), true);
    ds->setValue(QStringLiteral("EsBanco"), false);
    ds->setValue(QStringLiteral("EsServicios"), false);
    graba(dm, *ds, t, db::Filter::eq(QStringLiteral("NumeroBanco"), numero));
    return numero;
}

db::Filter igual(const QString &columna, const QString &texto)
{
    return db::Filter::equalsText(columna, texto, db::CaseSensitivity::Insensitive);
}

// The beneficiary's key; empty when a new customer could not be saved.
QString beneficiario(TdmMain &dm, const Renglon &r, const QDate &hoy)
{
    const QString t = QStringLiteral("tCliente");
    db::Filter f = igual(QStringLiteral("Nombre"), r.nombre);
    if (!r.apellidoPaterno.isEmpty())
        f &= igual(QStringLiteral("ApellidoPaterno"), r.apellidoPaterno);
    if (!r.apellidoMaterno.isEmpty())
        f &= igual(QStringLiteral("ApellidoMaterno"), r.apellidoMaterno);
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(t));
    ds->setFilter(f);
    ds->open();
    if (!ds->eof()) {
        const QString clave = ds->text(QStringLiteral("ClaveCliente"));
        if (ds->text(QStringLiteral("Tel")).isEmpty() && !r.tel.isEmpty()) {
            const db::Filter llave = db::Filter::eq(QStringLiteral("NumEmp"), ds->integer(QStringLiteral("NumEmp"))) &&
                                     db::Filter::eq(QStringLiteral("ClaveCliente"), clave);
            ds->edit();
            ds->setValue(QStringLiteral("Tel"), r.tel);
            ds->setValue(QStringLiteral("FecUltAct"), hoy);
            graba(dm, *ds, t, llave);
        }
        return clave;
    }
    const QString clave = QString::number(siguienteClave(
        dm, QStringLiteral("SELECT ClaveCliente FROM tCliente ORDER BY NumEmp DESC, ClaveCliente DESC LIMIT 1"),
        QStringLiteral("SELECT ClaveCliente FROM tCliente"), t, 10000001));
    try {
        ds->append();
        ds->setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
        ds->setValue(QStringLiteral("ClaveCliente"), clave);
        ds->setValue(QStringLiteral("Nombre"), r.nombre);
        ds->setValue(QStringLiteral("ApellidoPaterno"), r.apellidoPaterno);
        ds->setValue(QStringLiteral("ApellidoMaterno"), r.apellidoMaterno);
        ds->setValue(QStringLiteral("Tel"), r.tel);
        ds->setValue(QStringLiteral("Ident"), clave);
        ds->setValue(QStringLiteral("ClaveSector"), QStringLiteral("1000"));
        ds->setValue(QStringLiteral("ClaveId"), QStringLiteral("100"));
        ds->setValue(QStringLiteral("NumeroDivisa"), 7);
        ds->setValue(QStringLiteral("ClaveGrupo"), QStringLiteral("1009"));
        ds->setValue(QStringLiteral("TipoCliente"), QVariant(0));
        ds->setValue(QStringLiteral("ClaveRiesgo"), QStringLiteral("100"));
        ds->setValue(QStringLiteral("ClavePais"), QStringLiteral("100"));
        ds->setValue(QStringLiteral("ClaveNacion"), QStringLiteral("100"));
        ds->setValue(QStringLiteral("FechaAlta"), hoy);
        ds->setValue(QStringLiteral("FecUltAct"), hoy);
        graba(dm, *ds, t,
              db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                  db::Filter::eq(QStringLiteral("ClaveCliente"), clave));
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se dio de alta al beneficiario" << r.nombre << ":" << e.message();
        return {};
    }
    return clave;
}

QString ciudad(TdmMain &dm, const QString &nombre, const QString &estado)
{
    if (nombre.isEmpty())
        return {};
    const QString t = QStringLiteral("tCiudad");
    const auto ds = tabla(dm, t, igual(QStringLiteral("Ciudad"), nombre));
    if (!ds->eof())
        return ds->text(QStringLiteral("ClaveCiudad"));
    const QString clave = QString::number(
        siguienteClave(dm, QStringLiteral("SELECT ClaveCiudad FROM tCiudad ORDER BY ClaveCiudad DESC LIMIT 1"),
                       QStringLiteral("SELECT ClaveCiudad FROM tCiudad"), t, 1000));
    ds->append();
    ds->setValue(QStringLiteral("ClaveCiudad"), clave);
    ds->setValue(QStringLiteral("Ciudad"), nombre);
    ds->setValue(QStringLiteral("ClaveEstado"), estado);
    graba(dm, *ds, t, db::Filter::eq(QStringLiteral("ClaveCiudad"), clave));
    return clave;
}

int divisa(const QString &texto)
{
    if (texto.isEmpty())
        return -1;
    return texto == u"DOL" || texto == u"USD" ? 1 : 0;
}

qint64 centavos(double cantidad)
{
    // Truncated as the company expects, past the binary error of amounts such as 0.29.
    return qint64(std::trunc(cantidad * 100 + 1e-7));
}

QByteArray lineaCsv(const QStringList &campos)
{
    TCsv csv;
    for (const QString &c : campos)
        csv.AgregaCampo(codec1252::codifica(c));
    return csv.DameLinea() + "\r\n";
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
        r.fecha = QDate::fromString(campo(csv, 2).trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!r.fecha.isValid())
            r.fecha = hoy;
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
    const auto ds = tabla(dm, QStringLiteral("tTempOrd"));
    int fallidos = 0;
    for (const Renglon &r : renglones) {
        try {
            ds->append();
            ds->setValue(QStringLiteral("Company"), r.company);
            ds->setValue(QStringLiteral("Codigo"), r.codigo);
            ds->setValue(QStringLiteral("Fecha"), r.fecha.isValid() ? QVariant(r.fecha) : QVariant());
            ds->setValue(QStringLiteral("Divisa"), r.divisa);
            ds->setValue(QStringLiteral("Cantidad"), r.cantidad);
            ds->setValue(QStringLiteral("Nombre"), r.nombre);
            ds->setValue(QStringLiteral("ApellidoPaterno"), r.apellidoPaterno);
            ds->setValue(QStringLiteral("ApellidoMaterno"), r.apellidoMaterno);
            ds->setValue(QStringLiteral("Remitente"), r.remitente);
            ds->setValue(QStringLiteral("CdOrigen"), r.cdOrigen);
            ds->setValue(QStringLiteral("CdDestino"), r.cdDestino);
            ds->setValue(QStringLiteral("Observaciones"), r.observaciones);
            ds->setValue(QStringLiteral("Tel"), r.tel);
            ds->setValue(QStringLiteral("IdSecuencia"), r.idSecuencia);
            ds->setValue(QStringLiteral("IdOrdenPago"), r.idOrdenPago);
            ds->post();
        } catch (const db::DbError &e) {
            ds->cancel();
            qWarning().noquote() << "No se guardó la orden importada" << r.codigo << ":" << e.message();
            ++fallidos;
        }
    }
    return fallidos;
}

QList<Renglon> Pendientes(TdmMain &dm)
{
    QList<Renglon> l;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Company, Codigo, Fecha, Divisa, Cantidad, Nombre, ApellidoPaterno, ApellidoMaterno, "
                       "Remitente, CdOrigen, CdDestino, Observaciones, Tel, IdSecuencia, IdOrdenPago FROM tTempOrd "
                       "ORDER BY IdRenglon"),
        {},
        [&](const QSqlQuery &q) {
            Renglon r;
            r.company = q.value(0).toString();
            r.codigo = q.value(1).toString();
            r.fecha = QDate::fromString(q.value(2).toString().left(10), Qt::ISODate);
            r.divisa = q.value(3).toString();
            r.cantidad = q.value(4).toDouble();
            r.nombre = q.value(5).toString();
            r.apellidoPaterno = q.value(6).toString();
            r.apellidoMaterno = q.value(7).toString();
            r.remitente = q.value(8).toString();
            r.cdOrigen = q.value(9).toString();
            r.cdDestino = q.value(10).toString();
            r.observaciones = q.value(11).toString();
            r.tel = q.value(12).toString();
            r.idSecuencia = q.value(13).toString();
            r.idOrdenPago = q.value(14).toString();
            l.append(r);
        },
        QStringLiteral("tTempOrd"));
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

Resumen Registra(TdmMain &dm, const QDate &fecha, Registro registro, const QString &archivo, const QDateTime &ahora)
{
    Resumen res;
    QFile salida(archivo);
    const bool conArchivo = !archivo.isEmpty() && salida.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (conArchivo)
        res.archivo = archivo;
    qint64 total = 0;
    // What is written is flushed at once: an error part-way must leave in the file every order
    // that stays registered.
    const auto escribe = [&](const QByteArray &linea) {
        if (conArchivo) {
            salida.write(linea);
            salida.flush();
        }
    };

    // The rows are taken one by one from their numbers, since each registered one leaves the list.
    QList<qint64> renglones;
    dm.dbMain().forEach(
        QStringLiteral("SELECT IdRenglon FROM tTempOrd ORDER BY IdRenglon"), {},
        [&](const QSqlQuery &q) { renglones.append(q.value(0).toLongLong()); }, QStringLiteral("tTempOrd"));
    for (const qint64 renglon : renglones) {
        const auto ds = tabla(dm, QStringLiteral("tTempOrd"), db::Filter::eq(QStringLiteral("IdRenglon"), renglon));
        if (ds->eof())
            continue; // registered or deleted meanwhile at another till
        const QString company = ds->text(QStringLiteral("Company"));
        const QString codigo = ds->text(QStringLiteral("Codigo"));
        const QString divisaTexto = ds->text(QStringLiteral("Divisa"));
        Renglon r;
        r.nombre = ds->text(QStringLiteral("Nombre")).toUpper();
        r.apellidoPaterno = ds->text(QStringLiteral("ApellidoPaterno")).toUpper();
        r.apellidoMaterno = ds->text(QStringLiteral("ApellidoMaterno")).toUpper();
        r.tel = ds->text(QStringLiteral("Tel"));
        const int numeroBanco = compania(dm, company);
        if (RegistroOrdenes::Lee(dm, {dm.EmpresaActiva, numeroBanco, codigo})) {
            ++res.repetidas;
            continue;
        }
        const QString cliente = beneficiario(dm, r, ahora.date());
        if (cliente.isEmpty()) {
            ++res.clientesFallidos;
            continue;
        }
        RegistroOrdenes::Orden o;
        o.numEmp = dm.EmpresaActiva;
        o.numeroBanco = numeroBanco;
        o.codigo = codigo;
        o.claveCliente = cliente;
        o.fecha = fecha;
        o.numeroDivisa = divisa(divisaTexto);
        o.cantidad = ds->number(QStringLiteral("Cantidad"));
        o.remitente = ds->text(QStringLiteral("Remitente")).toUpper();
        o.cdOrigen = ciudad(dm, ds->text(QStringLiteral("CdOrigen")), QStringLiteral("099"));
        o.cdDestino = ciudad(dm, ds->text(QStringLiteral("CdDestino")), QStringLiteral("098"));
        o.observaciones = ds->text(QStringLiteral("Observaciones"));
        o.claveEmpCapt = dm.ClaveEmpActual;
        o.idSecuencia = ds->text(QStringLiteral("IdSecuencia"));
        o.idOrdenPago = ds->text(QStringLiteral("IdOrdenPago"));
        RegistroOrdenes::Graba(dm, o, std::nullopt);

        ++res.generadas;
        if (registro == Registro::OrderExpress) {
            total += centavos(o.cantidad);
            escribe(codec1252::codifica(LineaOrderExpress(res.generadas, o.cantidad, o.idOrdenPago, o.codigo, ahora)) +
                    "\r\n");
        } else {
            if (res.generadas == 1)
                escribe(
                    lineaCsv({QStringLiteral("Compañía"), QStringLiteral("Código o No."), QStringLiteral("Fecha"),
                              QStringLiteral("Divisa"), QStringLiteral("Cantidad"), QStringLiteral("Nombre"),
                              QStringLiteral("Ap. Pater."), QStringLiteral("Ap. Mater."), QStringLiteral("Remitente"),
                              QStringLiteral("Id. Secuencia"), QStringLiteral("Id. Orden Pago")}));
            escribe(lineaCsv({company, codigo, fecha.toString(QStringLiteral("dd/MM/yyyy")), divisaTexto,
                              QLocale::c().toString(o.cantidad, 'f', QLocale::FloatingPointShortest), r.nombre,
                              r.apellidoPaterno, r.apellidoMaterno, o.remitente, o.idSecuencia, o.idOrdenPago}));
        }
        dm.dbMain().exec(QStringLiteral("DELETE FROM tTempOrd WHERE IdRenglon = ?"), {renglon},
                         QStringLiteral("tTempOrd"));
    }
    if (registro == Registro::OrderExpress && res.generadas > 0)
        escribe(codec1252::codifica(TrailerOrderExpress(res.generadas, total, ahora.date())) + "\r\n");
    return res;
}

} // namespace ImportaOrdenes
