/*
 * Rebuilds one month's transactional profile rows in tPerfilCltes and supplies the date, name and
 * code texts that go with them. Recalcula drives the run: it lists the customers, gets each one's
 * totals through an Acumulador, and then deletes the row, writes what CalculaPerfil derives, or
 * leaves the row alone. LeeValoresDolar has to run first, since its rate and limits feed both the
 * accumulation and the dollar figures. Writes go in batches, each in its own transaction, and the
 * counters gathered on the way end up in MensajeFinal.
 */
#include "customers/perfilesmes.h"

#include "core/db/database.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "core/db/primerafila.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "core/serviciospld.h"

#include <QSqlQuery>
#include <vector>

namespace PerfilesMes {

namespace {

const QString kPerfiles = QStringLiteral("tPerfilCltes");
const QString kPublico = QStringLiteral("10000000");
// Customers written per transaction: one customer's row is never half written, and the run
// does not pay a commit per customer.
constexpr int kPorTransaccion = 500;

QVariant v(const QVariant &valor)
{
    return db::toStorageUntyped(valor);
}

struct Cliente
{
    QString clave, nombre;
    bool casa = false;
};

// Ordering by key and then company puts a customer's rows side by side, so comparing with the
// previous key is enough to keep one entry; the lowest company number supplies the name and
// activity. The LEFT JOIN keeps customers whose sector is not in tSector, with a blank activity
// and casa false.
std::vector<Cliente> leeClientes(const db::Database &db)
{
    const db::Dialect &d = db.dialect();
    std::vector<Cliente> r;
    QString ultima;
    db.forEach(
        QStringLiteral("SELECT c.%1, c.%2, c.%3, c.%4, s.%5 FROM %6 c LEFT JOIN %7 s ON s.%8 = c.%8 "
                       "WHERE c.%1 <> ? ORDER BY c.%1, c.%9")
            .arg(d.quote("ClaveCliente"), d.quote("Nombre"), d.quote("ApellidoPaterno"), d.quote("ApellidoMaterno"),
                 d.quote("ClaveActividad"), d.quote("tCliente"), d.quote("tSector"), d.quote("ClaveSector"),
                 d.quote("NumEmp")),
        {kPublico},
        [&](const QSqlQuery &q) {
            const QString clave = q.value(0).toString();
            if (clave == ultima)
                return; // the same key in another company is the same customer's month
            ultima = clave;
            const QString actividad = q.value(4).toString().trimmed();
            r.push_back({clave, NombreCompleto(q.value(1).toString(), q.value(2).toString(), q.value(3).toString()),
                         actividad == QLatin1String("9503005") || actividad == QLatin1String("6999992")});
        },
        QStringLiteral("tCliente"));
    return r;
}

} // namespace

// The official rate wins only when above 0: with TipCambOfic 0 and CotizCompra 17.50 the rate is
// 17.50. Both may be 0, which is why CalculaPerfil guards its division.
ValoresDolar LeeValoresDolar(TdmMain &dm)
{
    ValoresDolar r;
    const auto f =
        db::primeraFila(dm.dbMain(),
                        QStringLiteral("SELECT TipCambOfic, CotizCompra, LimConsInu, LimRelevant FROM tDivisas WHERE "
                                       "NumeroDivisa = ?"),
                        {1}, QStringLiteral("tDivisas"));
    if (!f)
        return r;
    const double oficial = f->at(0).toDouble();
    r.cotizacion = oficial > 0 ? oficial : f->at(1).toDouble();
    r.limConsInu = f->at(2).toDouble();
    r.limRelevant = f->at(3).toDouble();
    return r;
}

// Going through the next month avoids month lengths and leap years: February 2024 goes from 1
// March back to the 29th, and December crosses into January and returns to the 31st.
QDate UltimoDia(int anio, int mes)
{
    return QDate(anio, mes, 1).addMonths(1).addDays(-1);
}

QString MesCorto(int mes)
{
    static const char *const m[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
    return mes >= 1 && mes <= 12 ? QString::fromLatin1(m[mes - 1]) : QString();
}

QString NombreMes(int mes)
{
    static const char *const m[] = {"ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                                    "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    return mes >= 1 && mes <= 12 ? QString::fromLatin1(m[mes - 1]) : QString();
}

// Parts are trimmed first, so a surname of blanks counts as absent: "Ana", " ", "Ruiz" gives "Ana
// Ruiz". An empty first name leaves no leading blank.
QString NombreCompleto(const QString &nombre, const QString &paterno, const QString &materno)
{
    QString r = nombre.trimmed();
    for (const QString &p : {paterno.trimmed(), materno.trimmed()})
        if (!p.isEmpty())
            r += (r.isEmpty() ? QString() : QStringLiteral(" ")) + p;
    return r;
}

// mejor is an index from 0, with -1 until some count is above 0. The strict comparison keeps the
// earlier one on a tie: {0, 3, 3, 0, 0, 0, 0} stays at index 1 and gives "02".
QString InstrumentoComun(const std::array<int, 7> &instMon)
{
    int mejor = -1;
    for (int i = 0; i < 7; ++i)
        if (instMon[size_t(i)] > 0 && (mejor < 0 || instMon[size_t(i)] > instMon[size_t(mejor)]))
            mejor = i;
    return mejor < 0 ? QString() : QStringLiteral("0") + QString::number(mejor + 1);
}

QString TipoOperacionTexto(const QString &tipoMComun)
{
    if (tipoMComun == QLatin1String("B"))
        return QStringLiteral("Ambas");
    if (tipoMComun == QLatin1String("C"))
        return QStringLiteral("Compra");
    if (tipoMComun == QLatin1String("V"))
        return QStringLiteral("Venta");
    return {};
}

Perfil CalculaPerfil(TdmMain &dm, const DataMain::AcumuladoCliente &a, const ValoresDolar &dolar, bool casaOTransmisor)
{
    Perfil p;
    p.numOps = a.numOps;
    p.numComps = a.numCompras;
    p.numVents = a.numVentas;
    p.montoAcumMN = a.pesos;
    // The accumulated dollars are used directly only when everything was in dollars and the
    // preference is on; otherwise the pesos are converted. With 35,000 pesos, 4 operations and a
    // rate of 17.50 that is 2,000 dollars, averaging 500 dollars and 8,750 pesos. With a rate of 0
    // the equivalent stays 0.
    if (a.todoEnUSD && dm.Pref.LimDllsVal)
        p.montoAcEqDll = a.usd;
    else if (dolar.cotizacion > 0)
        p.montoAcEqDll = DataMain::Redondea(2, a.pesos / dolar.cotizacion);
    if (a.numOps > 0) {
        p.promedioMN = DataMain::Redondea(2, a.pesos / a.numOps);
        p.promedioDlls = DataMain::Redondea(2, p.montoAcEqDll / a.numOps);
    }
    // A level is asked for with two or more operations, for a house or transmitter, or when the
    // dollar total reaches the relevance limit; otherwise it stays 0. A limit of 0 is ignored, or
    // every single operation would qualify.
    if (a.numOps > 1 || casaOTransmisor || (dolar.limRelevant > 0 && dolar.limRelevant <= p.montoAcEqDll))
        p.nivelTrans = ServiciosPLD::actual().DameNivelTransaccional(dm, casaOTransmisor, p.montoAcEqDll);
    // porInstrumento is read from position 1, so instrument 1 lands in instMon[0], the value for
    // InstMon01.
    for (size_t i = 0; i < 7; ++i)
        p.instMon[i] = a.porInstrumento[i + 1];
    // Counts decide here, not amounts: 3 purchases and 3 sales give B, 3 and 2 give C. The case
    // without either must be tested first, or two equal zeros would come out as B.
    if (a.numCompras == 0 && a.numVentas == 0)
        p.tipoMComun.clear();
    else if (a.numCompras == a.numVentas)
        p.tipoMComun = QStringLiteral("B");
    else if (a.numVentas < a.numCompras)
        p.tipoMComun = QStringLiteral("C");
    else
        p.tipoMComun = QStringLiteral("V");
    return p;
}

// The returned function holds dm by reference, so dm must outlive it; the date and dollar values
// are copied. A failed accumulation becomes nullopt, which Recalcula counts without touching the
// row.
Acumulador AcumuladorPorCliente(TdmMain &dm, const QDate &ultimoDia, const ValoresDolar &dolar)
{
    return [&dm, ultimoDia, dolar](const QString &clave) -> std::optional<DataMain::AcumuladoCliente> {
        DataMain::AcumuladoCliente a;
        if (!DataMain::AcumulaOperacionesCliente(dm, clave, QDate(ultimoDia.year(), ultimoDia.month(), 1), ultimoDia,
                                                 dolar.cotizacion, dolar.limConsInu, a))
            return std::nullopt;
        return a;
    };
}

qint64 CuentaClientes(TdmMain &dm)
{
    return dm.dbMain()
        .scalar(QStringLiteral("SELECT COUNT(DISTINCT ClaveCliente) FROM tCliente WHERE ClaveCliente <> ?"), {kPublico},
                QStringLiteral("tCliente"))
        .toLongLong();
}

Resultado Recalcula(TdmMain &dm, const QDate &ultimoDia, const ValoresDolar &dolar,
                    const std::function<void(const QString &)> &avance, Acumulador acumula)
{
    const db::Database db = dm.dbMain();
    const std::vector<Cliente> clientes = leeClientes(db);
    Resultado r;
    r.clientes = int(clientes.size());

    // The month read once; when that read fails no customer can be recomputed.
    QHash<QString, DataMain::AcumuladoCliente> mes;
    bool mesLeido = true;
    if (!acumula) {
        try {
            mes = DataMain::AcumulaOperacionesClientes(dm, QDate(ultimoDia.year(), ultimoDia.month(), 1), ultimoDia,
                                                dolar.cotizacion, dolar.limConsInu);
        } catch (const db::DbError &e) {
            dm.GrabaError(e.message(), QStringLiteral("SELECT FROM tMovtos, tProces"));
            mesLeido = false;
        }
        // A customer absent from the hash gets a default record, not nullopt, because having no
        // movements in the month is a valid answer; only the failed read yields nullopt. mes is
        // held by reference and must stay alive through the loop.
        acumula = [&mes, mesLeido](const QString &clave) -> std::optional<DataMain::AcumuladoCliente> {
            if (!mesLeido)
                return std::nullopt;
            return mes.value(clave);
        };
    }

    const db::Dialect &d = db.dialect();
    const QString llave = QStringLiteral("%1 = ? AND %2 = ? AND %3 = ?")
                              .arg(d.quote("NumEmp"), d.quote("ClaveCliente"), d.quote("Fecha"));
    // This order is a contract with valores further down, whose 17 values are bound by position.
    // EsInicial is not listed, so an update leaves it as it is.
    const QStringList columnas{"NumOps",    "MontoAcumMN", "MontoAcEqDll", "PromedioMN", "PromedioDlls", "NivelTrans",
                               "InstMon01", "InstMon02",   "InstMon03",    "InstMon04",  "InstMon05",    "InstMon06",
                               "InstMon07", "NumComps",    "NumVents",     "Sistema",    "TipoMComun"};
    QStringList asignaciones, nombres, marcas;
    for (const QString &c : columnas) {
        asignaciones << d.quote(c) + QStringLiteral(" = ?");
        nombres << d.quote(c);
        marcas << QStringLiteral("?");
    }
    // The key columns go last so that valores + clave serves both the UPDATE, whose WHERE comes at
    // the end, and the INSERT.
    for (const char *c : {"NumEmp", "ClaveCliente", "Fecha"}) {
        nombres << d.quote(QString::fromLatin1(c));
        marcas << QStringLiteral("?");
    }
    const QVariant fecha = v(ultimoDia);
    const QVariant empresa = dm.EmpresaActiva;

    size_t i = 0;
    while (i < clientes.size()) {
        db::Transaction t(db);
        db::Statement borra(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(d.quote(kPerfiles), llave), kPerfiles);
        db::Statement actualiza(
            db, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(d.quote(kPerfiles), asignaciones.join(u','), llave),
            kPerfiles);
        db::Statement inserta(db,
                              QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(d.quote(kPerfiles), nombres.join(u','), marcas.join(u',')),
                              kPerfiles);
        // i is shared with the outer loop, which carries the walk on to the next batch: 1,200
        // customers make batches of 500, 500 and 200.
        for (const size_t fin = std::min(clientes.size(), i + kPorTransaccion); i < fin; ++i) {
            const Cliente &c = clientes[i];
            if (avance)
                avance(c.nombre);
            const std::optional<DataMain::AcumuladoCliente> a = acumula(c.clave);
            if (!a) {
                ++r.sinCalcular;
                continue;
            }
            const QVariantList clave{empresa, c.clave, fecha};
            // With nothing counted in the month no row should remain. The delete matches nothing
            // if there was none, yet borrados still goes up.
            if (a->numOps == 0) {
                borra.exec(clave);
                ++r.borrados;
                continue;
            }
            const Perfil p = CalculaPerfil(dm, *a, dolar, c.casa);
            QVariantList valores{p.numOps, p.montoAcumMN, p.montoAcEqDll, p.promedioMN, p.promedioDlls, p.nivelTrans};
            for (int n : p.instMon)
                valores << n;
            valores << p.numComps << p.numVents << v(true) << p.tipoMComun;
            actualiza.exec(valores + clave);
            if (actualiza.rowsAffected() <= 0)
                inserta.exec(valores + clave);
            ++r.calculados;
        }
        t.commit();
    }
    return r;
}

QString MensajeFinal(const Resultado &r, bool &advertencia)
{
    // advertencia is assigned on both outcomes, so the caller need not preset it. One failure
    // reads "un Usuario", three read "3 Usuarios".
    advertencia = r.sinCalcular > 0;
    if (!advertencia)
        return QStringLiteral("El Proceso terminó correctamente.");
    return QStringLiteral("El Proceso terminó, pero no fue posible obtener los Acumulados de ") +
           (r.sinCalcular == 1 ? QStringLiteral("un Usuario") : QString::number(r.sinCalcular) + " Usuarios") +
           QStringLiteral(".\r\rSus Perfiles del Mes quedaron como estaban; vuelva a realizar la Actualización.");
}

} // namespace PerfilesMes
