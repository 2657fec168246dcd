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
#include <QStringList>
#include <cmath>
#include <memory>
#include <vector>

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

// The journal lines of the rows a registration wrote, written once it committed.
using Anotaciones = std::vector<std::function<void()>>;

// Posts the row; it is journaled as it stands (found again by `llave`) after the commit.
void graba(TdmMain &dm, db::Dataset &ds, const QString &nombre, const db::Filter &llave, Anotaciones &anotaciones)
{
    try {
        ds.post();
    } catch (...) {
        ds.cancel();
        throw;
    }
    anotaciones.push_back([&dm, nombre, llave] {
        try {
            const auto escrita = tabla(dm, nombre, llave);
            if (!escrita->eof() && dm.GrabaBitacora(*escrita, 0, dm.ClaveEmpActual))
                return;
        } catch (const db::DbError &e) {
            qWarning().noquote() << e.message();
        }
        qWarning().noquote() << "No se escribió en la bitácora un renglón de" << nombre;
    });
}

QString campo(const TCsv &csv, int i)
{
    QByteArray t;
    csv.DameCampo(i, t);
    return codec1252::decodifica(t);
}

int compania(TdmMain &dm, const QString &nombre, Anotaciones &anotaciones)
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
    graba(dm, *ds, t, db::Filter::eq(QStringLiteral("NumeroBanco"), numero), anotaciones);
    return numero;
}

db::Filter igual(const QString &columna, const QString &texto)
{
    return db::Filter::equalsText(columna, texto, db::CaseSensitivity::Insensitive);
}

// The beneficiary's key; empty when a new customer could not be saved. The names are compared
// through the customers' search forms, so letter case does not count and the index serves.
QString beneficiario(TdmMain &dm, const QVariantList &empresas, const Renglon &r, const QDate &hoy,
                     Anotaciones &anotaciones)
{
    const QString t = QStringLiteral("tCliente");
    // Every company's customers, named so that the search indexes (company first) serve.
    db::Filter f = db::Filter::in(QStringLiteral("NumEmp"), empresas) &&
                   db::Filter::eq(QStringLiteral("BusNombre"), SombrasCliente::Forma(r.nombre));
    if (!r.apellidoPaterno.isEmpty())
        f &= db::Filter::eq(QStringLiteral("BusApPaterno"), SombrasCliente::Forma(r.apellidoPaterno));
    if (!r.apellidoMaterno.isEmpty())
        f &= db::Filter::eq(QStringLiteral("BusApMaterno"), SombrasCliente::Forma(r.apellidoMaterno));
    {
        const auto ds = tabla(dm, t, f);
        if (!ds->eof()) {
            const QString clave = ds->text(QStringLiteral("ClaveCliente"));
            if (ds->text(QStringLiteral("Tel")).isEmpty() && !r.tel.isEmpty()) {
                const db::Filter llave =
                    db::Filter::eq(QStringLiteral("NumEmp"), ds->integer(QStringLiteral("NumEmp"))) &&
                    db::Filter::eq(QStringLiteral("ClaveCliente"), clave);
                ds->edit();
                ds->setValue(QStringLiteral("Tel"), r.tel);
                ds->setValue(QStringLiteral("FecUltAct"), hoy);
                graba(dm, *ds, t, llave, anotaciones);
            }
            return clave;
        }
    }
    QString clave;
    try {
        db::insertWithNextNumber(dm.dbMain(), GrabaCliente::SorteoClave(dm.EmpresaActiva), [&](qint64 n) {
            clave = QString::number(n);
            // By the whole key, so the insert's dataset opens on the key and not on a scan.
            const auto ds = tabla(dm, t,
                                  db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                                      db::Filter::eq(QStringLiteral("ClaveCliente"), clave));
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
            SombrasCliente::Llena(*ds);
            graba(dm, *ds, t,
                  db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                      db::Filter::eq(QStringLiteral("ClaveCliente"), clave),
                  anotaciones);
        });
    } catch (const db::DbError &e) {
        // A value the row cannot hold (a key past eight digits) is refused before anything is
        // written: the order waits in the list. Any other failure ends the registration.
        if (e.kind() != db::DbErrorKind::InvalidValue)
            throw;
        qWarning().noquote() << "No se dio de alta al beneficiario" << r.nombre << ":" << e.message();
        return {};
    }
    return clave;
}

QString ciudad(TdmMain &dm, const QString &nombre, const QString &estado, Anotaciones &anotaciones)
{
    if (nombre.isEmpty())
        return {};
    const QString t = QStringLiteral("tCiudad");
    const auto ds = tabla(dm, t, igual(QStringLiteral("Ciudad"), nombre));
    if (!ds->eof())
        return ds->text(QStringLiteral("ClaveCiudad"));
    // The highest key that is a number, plus one ("1000" for the first); keys that are not
    // numbers are passed over, so that a stray one does not stop the import.
    db::NumberDraw sorteo;
    sorteo.sources = {{esquema::tabla(t), QStringLiteral("ClaveCiudad"), {}}};
    sorteo.atLeast = 999;
    QString clave;
    db::insertWithNextNumber(dm.dbMain(), sorteo, [&](qint64 n) {
        clave = QString::number(n);
        ds->append();
        ds->setValue(QStringLiteral("ClaveCiudad"), clave);
        ds->setValue(QStringLiteral("Ciudad"), nombre);
        ds->setValue(QStringLiteral("ClaveEstado"), estado);
        graba(dm, *ds, t, db::Filter::eq(QStringLiteral("ClaveCiudad"), clave), anotaciones);
    });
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
    db::BatchInsert lista(dm.dbMain(), QStringLiteral("tTempOrd"), columnas);
    int fallidos = 0;
    for (const Renglon &r : renglones) {
        const QVariantList valores{r.company,
                                   r.codigo,
                                   r.fecha.isValid() ? db::toStorageUntyped(r.fecha) : QVariant(),
                                   r.divisa,
                                   r.cantidad,
                                   r.nombre,
                                   r.apellidoPaterno,
                                   r.apellidoMaterno,
                                   r.remitente,
                                   r.cdOrigen,
                                   r.cdDestino,
                                   r.observaciones,
                                   r.tel,
                                   r.idSecuencia,
                                   r.idOrdenPago};
        // A text longer than its column leaves that row out; a failure of the database itself
        // leaves the whole file out.
        bool cabe = true;
        for (qsizetype i = 0; i < columnas.size() && cabe; ++i) {
            const db::ColumnDef *c = def.find(columnas[i]);
            cabe = !c || c->type != db::FieldType::Text || valores[i].toString().size() <= c->size;
        }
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

std::function<void(int)> antesDeOrden;

Resumen Registra(TdmMain &dm, const QDate &fecha, Registro registro, const QString &archivo, const QDateTime &ahora)
{
    Resumen res;
    // Written under a temporary name and put in place only after the commit: a registration
    // that fails leaves no register of orders that are not there.
    QSaveFile salida(archivo);
    const bool conArchivo = !archivo.isEmpty() && salida.open(QIODevice::WriteOnly);
    qint64 total = 0;
    const auto escribe = [&](const QByteArray &linea) {
        if (conArchivo)
            salida.write(linea);
    };
    Anotaciones anotaciones;
    QList<RegistroOrdenes::Clave> ordenes;

    db::Transaction tx(dm.dbMain());
    QList<qint64> renglones;
    dm.dbMain().forEach(
        QStringLiteral("SELECT IdRenglon FROM tTempOrd ORDER BY IdRenglon"), {},
        [&](const QSqlQuery &q) { renglones.append(q.value(0).toLongLong()); }, QStringLiteral("tTempOrd"));
    QVariantList empresas;
    dm.dbMain().forEach(
        QStringLiteral("SELECT DISTINCT NumEmp FROM tCliente"), {},
        [&](const QSqlQuery &q) { empresas.append(q.value(0).toInt()); }, QStringLiteral("tCliente"));
    for (const qint64 renglon : renglones) {
        const auto ds = tabla(dm, QStringLiteral("tTempOrd"), db::Filter::eq(QStringLiteral("IdRenglon"), renglon));
        if (ds->eof())
            continue;
        const QString company = ds->text(QStringLiteral("Company"));
        const QString codigo = ds->text(QStringLiteral("Codigo"));
        const QString divisaTexto = ds->text(QStringLiteral("Divisa"));
        Renglon r;
        r.nombre = ds->text(QStringLiteral("Nombre")).toUpper();
        r.apellidoPaterno = ds->text(QStringLiteral("ApellidoPaterno")).toUpper();
        r.apellidoMaterno = ds->text(QStringLiteral("ApellidoMaterno")).toUpper();
        r.tel = ds->text(QStringLiteral("Tel"));
        const int numeroBanco = compania(dm, company, anotaciones);
        if (RegistroOrdenes::Lee(dm, {dm.EmpresaActiva, numeroBanco, codigo})) {
            ++res.repetidas;
            continue;
        }
        const QString cliente = beneficiario(dm, empresas, r, ahora.date(), anotaciones);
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
        o.cdOrigen = ciudad(dm, ds->text(QStringLiteral("CdOrigen")), QStringLiteral("099"), anotaciones);
        o.cdDestino = ciudad(dm, ds->text(QStringLiteral("CdDestino")), QStringLiteral("098"), anotaciones);
        o.observaciones = ds->text(QStringLiteral("Observaciones"));
        o.claveEmpCapt = dm.ClaveEmpActual;
        o.idSecuencia = ds->text(QStringLiteral("IdSecuencia"));
        o.idOrdenPago = ds->text(QStringLiteral("IdOrdenPago"));
        if (antesDeOrden)
            antesDeOrden(res.generadas + 1);
        RegistroOrdenes::Graba(dm, o, std::nullopt, false);
        ordenes.append(RegistroOrdenes::ClaveDe(o));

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
    tx.commit();
    if (conArchivo && salida.commit())
        res.archivo = archivo;
    for (const auto &anota : anotaciones)
        anota();
    for (const RegistroOrdenes::Clave &c : ordenes)
        RegistroOrdenes::Anota(dm, c);
    return res;
}

} // namespace ImportaOrdenes
