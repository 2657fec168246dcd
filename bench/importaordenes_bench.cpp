// The order import on a busy branch: a 100,000-line Ria Envía file read and staged, and 5,000
// staged orders registered among the 200,000 customers of bench/datosbench.h and 7,500
// cities (half the beneficiaries and cities known, half new), each against its floor: the
// same inserts, look-ups and deletions as plain prepared statements. SQLite always;
// PostgreSQL when TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one).
#include "basesbench.h"
#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"
#include "datosbench.h"
#include "orders/archivosordenes.h"
#include "orders/importaordenes.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int LineasRia = 100000;
constexpr int Registradas = 5000;
// City keys are four digits: 7,500 cities leave room for the 2,500 new ones a run creates.
constexpr int Ciudades = 7500;

const QDate kHoy(2024, 3, 5);

void llena(const db::Database &bd)
{
    for (const db::TableDef &tabla : esquema::tablas(db::names::Main))
        bd.dropTable(tabla.name);
    for (const char *t : {"tOrdenes", "tCliente", "tCiudad", "tBancos", "tEmpresa", "tTempOrd"})
        bd.createTable(esquema::tabla(db::names::Main, QString::fromLatin1(t)));
    bd.exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (1, 'Casa de Cambio'), (2, 'Otra')"));
    bd.exec(QStringLiteral("INSERT INTO tBancos (NumeroBanco, Banco, EsPagoEnvios, IdAgencia) VALUES (5, 'RIA', ?, "
                           "'AG-1')"),
            {true});
    datosbench::inserta(
        bd, QStringLiteral("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado) VALUES (?, ?, '014')"), Ciudades,
        [](int i) {
            return QVariantList{QString::number(i).rightJustified(4, u'0'), QStringLiteral("CIUDAD %1").arg(i)};
        });
    datosbench::insertaClientes(bd, datosbench::Clientes);
}

QByteArray archivoRia()
{
    QByteArray a;
    for (int i = 0; i < LineasRia; ++i) {
        QStringList c(29);
        c[0] = QStringLiteral("AG-1");
        c[1] = QString::number(i);
        c[2] = QStringLiteral("OP%1").arg(i);
        c[4] = QStringLiteral("030524");
        c[5] = QStringLiteral("USD");
        c[6] = QStringLiteral("%1.50").arg(100 + i % 900);
        c[7] = QStringLiteral("RIA%1").arg(i, 8, 10, QLatin1Char('0'));
        c[10] = QStringLiteral("PEDRO");
        c[11] = QStringLiteral("SOLIS");
        c[19] = QStringLiteral("JUAN");
        c[20] = QStringLiteral("PEREZ");
        c[21] = QStringLiteral("LOPEZ");
        c[24] = QStringLiteral("TIJUANA");
        a += c.join(u'|').toLatin1() + "\r\n";
    }
    return a;
}

// Staged orders: even rows for a customer and a city that exist (in another letter case), odd
// rows for new ones.
QList<ArchivosOrdenes::Renglon> porRegistrar()
{
    QList<ArchivosOrdenes::Renglon> l;
    for (int i = 0; i < Registradas; ++i) {
        ArchivosOrdenes::Renglon r;
        r.company = QStringLiteral("RIA");
        r.codigo = QStringLiteral("R%1").arg(i);
        r.divisa = QStringLiteral("USD");
        r.cantidad = 150.25;
        if (i % 2 == 0) {
            const datosbench::ClienteBench c = datosbench::clienteBench(i * 11);
            r.nombre = c.nombre.toLower();
            r.apellidoPaterno = c.paterno;
            r.apellidoMaterno = c.materno;
            r.cdDestino = QStringLiteral("ciudad %1").arg(i);
        } else {
            r.nombre = QStringLiteral("NUEVO%1").arg(i);
            r.apellidoPaterno = QStringLiteral("IMPORTADO");
            r.cdDestino = QStringLiteral("NUEVA CIUDAD %1").arg(i);
        }
        l.append(r);
    }
    return l;
}

// What a registration leaves is taken away again, so every run starts from the same data.
void deshaz(const db::Database &bd)
{
    bd.exec(QStringLiteral("DELETE FROM tOrdenes"));
    bd.exec(QStringLiteral("DELETE FROM tTempOrd"));
    bd.exec(QStringLiteral("DELETE FROM tCliente WHERE ApellidoPaterno = 'IMPORTADO'"));
    bd.exec(QStringLiteral("DELETE FROM tCiudad WHERE Ciudad LIKE 'NUEVA CIUDAD %'"));
}

// The reading's floor: the same lines split and the same rows inserted by one prepared statement.
int pisoLectura(const db::Database &bd, const QByteArray &archivo)
{
    db::Transaction t(bd);
    QSqlQuery q(bd.qt());
    q.prepare(QStringLiteral("INSERT INTO tTempOrd (Company, Codigo, Divisa, Cantidad, Nombre, ApellidoPaterno, "
                             "ApellidoMaterno, CdDestino) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    int n = 0;
    for (const QByteArray &linea : archivo.split('\n')) {
        const QList<QByteArray> c = linea.trimmed().split('|');
        if (c.size() < 28)
            continue;
        const QVariantList v{QStringLiteral("RIA"),      QString::fromLatin1(c[7]),
                             QString::fromLatin1(c[5]),  c[6].toDouble(),
                             QString::fromLatin1(c[19]), QString::fromLatin1(c[20]),
                             QString::fromLatin1(c[21]), QString::fromLatin1(c[24])};
        for (int i = 0; i < v.size(); ++i)
            q.bindValue(i, v[i]);
        q.exec();
        ++n;
    }
    t.commit();
    return n;
}

// The registration's floor: per row the customer and city looked up by their indexed forms,
// a new one inserted when missing, the order inserted and the staged row deleted.
int pisoRegistro(const db::Database &bd, const QList<ArchivosOrdenes::Renglon> &l)
{
    db::Transaction t(bd);
    QSqlQuery cliente(bd.qt()), ciudad(bd.qt()), nuevoCliente(bd.qt()), nuevaCiudad(bd.qt()), orden(bd.qt());
    cliente.prepare(QStringLiteral("SELECT ClaveCliente FROM tCliente WHERE NumEmp IN (1, 2) AND BusNombre = ? AND "
                                   "BusApPaterno = ? LIMIT 1"));
    ciudad.prepare(QStringLiteral("SELECT ClaveCiudad FROM tCiudad WHERE %1 = ?")
                       .arg(bd.dialect().foldedSql(QStringLiteral("\"Ciudad\""))));
    nuevoCliente.prepare(QStringLiteral("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, "
                                        "ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (1, ?, ?, 'IMPORTADO', "
                                        "'100', '1000', '100')"));
    nuevaCiudad.prepare(QStringLiteral("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado) VALUES (?, ?, '098')"));
    orden.prepare(QStringLiteral("INSERT INTO tOrdenes (NumEmp, Codigo, ClaveCliente, NumeroBanco, Fecha, "
                                 "NumeroDivisa, Cantidad, Pagado, Impreso, Cancelado, Procesado, Bloqueada, CdDestino, "
                                 "FolioEgr) VALUES (1, ?, ?, 5, '2024-03-05', 1, ?, 0, 0, 0, 0, 0, ?, -1)"));
    int claveCliente = 20000000, claveCiudad = Ciudades - 1;
    for (const ArchivosOrdenes::Renglon &r : l) {
        cliente.bindValue(0, SombrasCliente::Forma(r.nombre));
        cliente.bindValue(1, SombrasCliente::Forma(r.apellidoPaterno));
        cliente.exec();
        QString clave = cliente.next() ? cliente.value(0).toString() : QString();
        if (clave.isEmpty()) {
            clave = QString::number(++claveCliente);
            nuevoCliente.bindValue(0, clave);
            nuevoCliente.bindValue(1, r.nombre);
            nuevoCliente.exec();
        }
        ciudad.bindValue(0, r.cdDestino.toLower());
        ciudad.exec();
        QString cd = ciudad.next() ? ciudad.value(0).toString() : QString();
        if (cd.isEmpty()) {
            cd = QString::number(++claveCiudad);
            nuevaCiudad.bindValue(0, cd);
            nuevaCiudad.bindValue(1, r.cdDestino);
            nuevaCiudad.exec();
        }
        orden.bindValue(0, r.codigo);
        orden.bindValue(1, clave);
        orden.bindValue(2, r.cantidad);
        orden.bindValue(3, cd);
        orden.exec();
    }
    bd.exec(QStringLiteral("DELETE FROM tTempOrd"));
    t.commit();
    return int(l.size());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BasesBench bases(QStringLiteral("Tavrin.db"), QStringLiteral("importaordenes_bench"));
    const QByteArray ria = archivoRia();
    const QList<ArchivosOrdenes::Renglon> renglones = porRegistrar();
    for (const auto &[nombre, spec] : bases.bases) {
        const db::Database bd = db::Database::open(db::names::Main, spec);
        llena(bd);
        TdmMain dm;
        dm.EmpresaActiva = 1;
        dm.NivelEmpActual = 0;
        dm.ClaveEmpActual = QStringLiteral("ADMIN");
        setDmMain(&dm);
        const QString plan =
            bd.backend() == db::Backend::SQLite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ");
        for (const QString &consulta :
             {QStringLiteral("SELECT ClaveCiudad FROM tCiudad WHERE %1 = 'ciudad 7'")
                  .arg(bd.dialect().foldedSql(QStringLiteral("\"Ciudad\""))),
              QStringLiteral("SELECT ClaveCliente FROM tCliente WHERE NumEmp IN (1, 2) AND BusNombre = 'JUAN' AND "
                             "BusApPaterno = 'PEREZ'")})
            bd.forEach(plan + consulta, {}, [](const QSqlQuery &q) {
                std::printf("  plan: %s\n", qPrintable(q.value(q.record().count() - 1).toString()));
            });

        benchmark::RegisterBenchmark((nombre + QStringLiteral("/ria-lee-y-agrega")).toStdString().c_str(),
                                     [&](benchmark::State &estado) {
                                         for (auto _ : estado) {
                                             const auto l = ArchivosOrdenes::LeeRiaEnvia(ria, kHoy);
                                             ImportaOrdenes::Agrega(dm, l.renglones);
                                             estado.PauseTiming();
                                             if (l.renglones.size() != LineasRia)
                                                 estado.SkipWithError("no leyó todas las líneas");
                                             bd.exec(QStringLiteral("DELETE FROM tTempOrd"));
                                             estado.ResumeTiming();
                                         }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
        benchmark::RegisterBenchmark((nombre + QStringLiteral("/ria-piso-sentencias")).toStdString().c_str(),
                                     [&](benchmark::State &estado) {
                                         for (auto _ : estado) {
                                             benchmark::DoNotOptimize(pisoLectura(bd, ria));
                                             estado.PauseTiming();
                                             bd.exec(QStringLiteral("DELETE FROM tTempOrd"));
                                             estado.ResumeTiming();
                                         }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
        benchmark::RegisterBenchmark((nombre + QStringLiteral("/registro-5000")).toStdString().c_str(),
                                     [&](benchmark::State &estado) {
                                         for (auto _ : estado) {
                                             estado.PauseTiming();
                                             deshaz(bd);
                                             ImportaOrdenes::Agrega(dm, renglones);
                                             estado.ResumeTiming();
                                             const auto r =
                                                 ImportaOrdenes::Registra(dm, kHoy, ImportaOrdenes::Registro::Csv, {},
                                                                          QDateTime::currentDateTime());
                                             if (r.generadas != Registradas)
                                                 estado.SkipWithError("no registró todas las órdenes");
                                         }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
        benchmark::RegisterBenchmark((nombre + QStringLiteral("/registro-piso-sentencias")).toStdString().c_str(),
                                     [&](benchmark::State &estado) {
                                         for (auto _ : estado) {
                                             estado.PauseTiming();
                                             deshaz(bd);
                                             ImportaOrdenes::Agrega(dm, renglones);
                                             estado.ResumeTiming();
                                             benchmark::DoNotOptimize(pisoRegistro(bd, renglones));
                                         }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::ClearRegisteredBenchmarks();
        setDmMain(nullptr);
        db::Database::close(db::names::Main);
    }
    benchmark::Shutdown();
    return 0;
}
