// The order search on a busy branch: 100,000 unprocessed orders of the transfer companies
// among the 200,000 customers of bench/datosbench.h, searched for "PEREZ" from the search
// button to the filled list (the window's search with its message window, the results
// written to this computer's found orders and the grid read again), against its floor: the
// same joined statement and the same multi-row inserts as plain prepared statements. SQLite always;
// PostgreSQL when TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one).
#include "basesbench.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/datasetmodel.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "datosbench.h"
#include "orders/buscord.h"
#include "orders/busquedaordenes.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int Ordenes = 100000;

void llena(const db::Database &bd)
{
    for (const db::TableDef &tabla : esquema::tablas(db::names::Main))
        bd.dropTable(tabla.name);
    for (const char *t : {"tOrdenes", "tCliente", "tCiudad", "tBancos", "tDivisas", "tEmpresa"})
        bd.createTable(esquema::tabla(db::names::Main, QString::fromLatin1(t)));
    bd.exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (1, 'Casa de Cambio'), (2, 'Otra')"));
    bd.exec(QStringLiteral("INSERT INTO tBancos (NumeroBanco, Banco, EsPagoEnvios) VALUES (5, 'ENVIOS RAPIDOS', ?), "
                           "(6, 'DINERO YA', ?)"),
            {true, true});
    bd.exec(QStringLiteral("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado) VALUES ('0001', 'GUADALAJARA', "
                           "'114'), ('0002', 'LOS ANGELES', '900')"));
    datosbench::insertaClientes(bd, datosbench::Clientes);
    // Orders of company 1's customers, a tenth of them paid, sent by people of the same names.
    datosbench::inserta(bd,
                        QStringLiteral("INSERT INTO tOrdenes (NumEmp, Codigo, ClaveCliente, NumeroBanco, Fecha, "
                                       "NumeroDivisa, Cantidad, Remitente, Pagado, Impreso, Cancelado, Procesado, "
                                       "Bloqueada, CdOrigen, CdDestino, FolioEgr) VALUES (1, ?, ?, ?, '2024-03-05', 1, "
                                       "300, ?, ?, 0, 0, 0, 0, '0002', '0001', -1)"),
                        Ordenes, [](int i) {
                            const datosbench::ClienteBench remitente = datosbench::clienteBench(i * 3 + 11);
                            return QVariantList{QStringLiteral("MTCN%1").arg(i, 8, 10, QLatin1Char('0')),
                                                QString::number(10000001 + (i * 7) % (datosbench::Clientes / 2)),
                                                5 + i % 2, remitente.nombre + u' ' + remitente.paterno,
                                                int(i % 10 == 0)};
                        });
}

const BusquedaOrdenes::Filtro kFiltro{1, false, false};

// The same work as plain statements: the search's joined statement and the inserts into the
// found orders, each a prepared query run directly.
int piso(const db::Database &principal, const db::Database &local, const QString &texto)
{
    QSqlQuery q(principal.qt());
    q.setForwardOnly(true);
    q.prepare(BusquedaOrdenes::Consulta(principal.dialect(), kFiltro));
    for (const QVariant &v : BusquedaOrdenes::Parametros(texto, kFiltro))
        q.addBindValue(v.typeId() == QMetaType::Bool ? QVariant(int(v.toBool())) : v);
    q.exec();
    QSqlQuery borra(local.qt());
    borra.exec(QStringLiteral("DELETE FROM tOrdFound"));
    // As many rows a statement as the engine takes bound values, like the program.
    const int porSentencia = std::max(1, db::valuesPerStatement(local) / 16);
    const QString fila = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const auto sentencia = [&](int filas) {
        QStringList grupos;
        for (int i = 0; i < filas; ++i)
            grupos << fila;
        return QStringLiteral("INSERT INTO tOrdFound (NumEmp, NumeroBanco, Codigo, ClaveCliente, Fecha, "
                              "NumeroDivisa, Cantidad, Remitente, Pagado, Impreso, Cancelado, Procesado, "
                              "FechaProceso, CdOrigen, CdDestino, Bloqueada) VALUES ") +
               grupos.join(u',');
    };
    QSqlQuery llena(local.qt());
    llena.prepare(sentencia(porSentencia));
    QVariantList valores;
    const auto envia = [&](QSqlQuery &qq) {
        for (int i = 0; i < valores.size(); ++i)
            qq.bindValue(i, valores[i]);
        qq.exec();
        valores.clear();
    };
    db::Transaction t(local);
    int filas = 0;
    while (q.next()) {
        for (int i = 0; i < 16; ++i)
            valores << q.value(i);
        if (++filas % porSentencia == 0)
            envia(llena);
    }
    if (!valores.isEmpty()) {
        QSqlQuery resto(local.qt());
        resto.prepare(sentencia(int(valores.size() / 16)));
        envia(resto);
    }
    t.commit();
    return filas;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BasesBench bases(QStringLiteral("Tavrin.db"), QStringLiteral("buscaordenes_bench"));
    QTemporaryDir carpeta;
    const db::Database local = db::Database::open(
        db::names::Local, db::ConnectionSpec::sqlite(carpeta.filePath(QStringLiteral("TavrinLocal.db")), true));
    local.createTable(esquema::tabla(db::names::Local, QStringLiteral("tOrdFound")));
    for (const auto &[nombre, spec] : bases.bases) {
        const db::Database bd = db::Database::open(db::names::Main, spec);
        llena(bd);
        TdmMain dm;
        dm.EmpresaActiva = 1;
        dm.NivelEmpActual = 0;
        setDmMain(&dm);
        // PostgreSQL explains no prepared statement: the plan is read with the values written in.
        QString explicada = BusquedaOrdenes::Consulta(bd.dialect(), kFiltro);
        for (const QVariant &v : BusquedaOrdenes::Parametros(QStringLiteral("PEREZ"), kFiltro))
            explicada.replace(explicada.indexOf(u'?'), 1,
                              v.typeId() == QMetaType::QString ? u'\'' + v.toString() + u'\''
                                                               : QString::number(v.toInt()));
        bd.forEach(
            (bd.backend() == db::Backend::SQLite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) +
                explicada,
            {}, [](const QSqlQuery &q) {
                std::printf("  plan: %s\n", qPrintable(q.value(q.record().count() - 1).toString()));
            });
        std::printf("%s: %d orders found by the plain statements\n", qPrintable(nombre),
                    piso(bd, local, QStringLiteral("PEREZ")));
        benchmark::RegisterBenchmark((nombre + QStringLiteral("/boton-a-lista")).toStdString().c_str(),
                                     [](benchmark::State &estado) {
                                         TfrmBuscOrd ventana(kFiltro);
                                         ventana.edBusca->setText(QStringLiteral("PEREZ"));
                                         for (auto _ : estado) {
                                             ventana.EjecutaBusqueda();
                                             ventana.modelo->settle();
                                             if (ventana.modelo->rowCount() == 0)
                                                 estado.SkipWithError("no encontró órdenes");
                                         }
                                     })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((nombre + QStringLiteral("/piso-sentencias")).toStdString().c_str(),
                                     [bd, local](benchmark::State &estado) {
                                         for (auto _ : estado)
                                             benchmark::DoNotOptimize(piso(bd, local, QStringLiteral("PEREZ")));
                                     })
            ->Unit(benchmark::kMillisecond);
        // A second run through the library's own default reporter calls a reporter it has
        // already destroyed: each backend gets its own.
        benchmark::ConsoleReporter informe;
        benchmark::RunSpecifiedBenchmarks(&informe);
        benchmark::ClearRegisteredBenchmarks();
        setDmMain(nullptr);
        db::Database::close(db::names::Main);
    }
    benchmark::Shutdown();
    return 0;
}
