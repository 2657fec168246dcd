// The batch collection of 500 exchanged cheques on both backends: each cheque its own
// transaction (the document exit, the cash entry, their link and the exchange marked, its
// journal line after the commit, the row leaving this computer's selection) beside its floor,
// 500 small transactions of the same three writes as plain statements.
#include "core/datamain.h"
#include "core/db/database.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "pawn/cambiocheque.h"

#include "basesbench.h"
#include "datosbench.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <functional>
#include <list>
#include <string>

namespace {

// Times the collection of a batch of cheques through CambioCheque and, beside it, the bare SQL
// writes of the same work. main first fills every base and registers two benchmarks for it, and
// only then runs them all, so each benchmark reopens the name Main on its own base. Before every
// iteration reinicia puts the cheques back to unpaid, since both jobs leave them marked as
// collected. The selection sits in a separate local database that stays open throughout.
constexpr int Cheques = 500;
constexpr int Tipo = 21; // a kind of cheque paid in pesos
const QDate kDia(2026, 12, 15);

void llena(const db::Database &bd)
{
    datosbench::rehaceTablas(bd, db::names::Main);
    // The currency number must equal Tipo, and the cheques below repeat it as a literal 21; change
    // all three together.
    bd.exec(QStringLiteral("INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo, Pagare, DivisaRel) VALUES (21, "
                           "'Cheques M.N.', '1002', 1, 0)"));
    bd.exec(QStringLiteral("INSERT INTO tConcep (ClaveConcepto, Concepto) VALUES ('10060', 'Cambio de Cheques')"));
    datosbench::inserta(bd,
                        QStringLiteral("INSERT INTO tCheqCambio (NumEmp, Numero, NumeroDivisa, Fecha, ClaveCliente, "
                                       "NoDocto, NumeroBanco, ValorDocto, PorcComis, CantComis, CantidadPagar, "
                                       "Cotizacion, Impreso, Cancelado, Cobrado, Procesado, FolioIng, FolioComis, "
                                       "FolioCobro) VALUES (1, ?, 21, '2026-12-14', '00000001', ?, 3, ?, 0, 0, ?, 1, "
                                       "1, 0, 0, 0, ?, -1, -1)"),
                        Cheques, [](int i) {
                            // Example: i = 0 gives cheque 1, document CH-0, value and amount to
                            // pay 100.0, entry folio 1; i = 499 gives cheque 500 with 599.0.
                            return QVariantList{i + 1, QStringLiteral("CH-%1").arg(i), 100.0 + i, 100.0 + i, i + 1};
                        });
}

// Undoes one iteration. The movements go because the next pass writes its own again, and the
// cheques return to Cobrado = 0 because the update in piso matches only unpaid ones. The selection
// for Tipo is then removed and added afresh.
void reinicia(TdmMain &dm, const db::Database &bd)
{
    bd.exec(QStringLiteral("DELETE FROM tMovtos"));
    bd.exec(QStringLiteral("UPDATE tCheqCambio SET Cobrado = 0, TipoCobro = NULL, FolioCobro = -1"));
    CambioCheque::Quita(dm, Tipo);
    CambioCheque::Agrega(dm, Tipo);
}

// The floor: per cheque one transaction of the exit, the entry and the exchange's update.
void piso(const db::Database &bd)
{
    // Both statements are built once and reused for the 500 cheques; only their values change.
    db::Statement movto(bd,
                        QStringLiteral("INSERT INTO tMovtos (NumEmp, Tipo, Folio, Fecha, Hora, NumeroDivisa, Cantidad, "
                                       "Cotizacion, Cancelado) VALUES (1, ?, ?, ?, ?, ?, ?, 1, 0)"));
    db::Statement marca(bd, QStringLiteral("UPDATE tCheqCambio SET Cobrado = 1, TipoCobro = 'E', FolioCobro = ? "
                                           "WHERE NumEmp = 1 AND Numero = ? AND Cobrado = 0"));
    for (int i = 0; i < Cheques; ++i) {
        // The transaction lives inside the loop, so there are 500 commits, one per cheque. Moving
        // it outside would turn the floor into a single commit and make the comparison
        // meaningless.
        db::Transaction t(bd);
        movto.exec({QStringLiteral("E"), i + 1, kDia, QTime(12, 0), Tipo, 100.0 + i});
        movto.exec({QStringLiteral("I"), i + 1, kDia, QTime(12, 0), 0, 100.0 + i});
        marca.exec({i + 1, i + 1});
        t.commit();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BasesBench bases(QStringLiteral("Tavrin.db"), QStringLiteral("cobrocheques_bench"));
    TdmMain dm;
    dm.EmpresaActiva = 1;
    dm.ClaveEmpActual = QStringLiteral("ADMIN");
    // The folder and its files are deleted when carpeta is destroyed, so nothing of the run's own
    // paths remains.
    QTemporaryDir carpeta;
    dm.RutaAplicacion = carpeta.path() + QLatin1Char('/');
    dm.RutaBaseDatos = carpeta.path();
    dm.RutaBitacora = carpeta.path() + QLatin1Char('/');
    setDmMain(&dm);
    // The selection lives in this computer's own database, a SQLite file on both runs.
    const db::Database local = db::Database::open(
        db::names::Local, db::ConnectionSpec::sqlite(carpeta.filePath(QStringLiteral("Loc.db")), true));
    for (const db::TableDef &tabla : esquema::tablas(db::names::Local))
        local.createTable(tabla);
    // Holds the benchmark names until the run. A list never moves its elements as it grows, so the
    // c_str pointers handed out stay valid.
    std::list<std::string> nombres;
    for (const auto &[nombre, spec] : bases.bases) {
        llena(db::Database::open(db::names::Main, spec));
        // Frees the name Main for the next base; the rows stay in the database for the benchmark
        // to find.
        db::Database::close(db::names::Main);
        // A copy that the benchmark captures by value, since it runs after this loop is over.
        const db::ConnectionSpec conexion = spec;
        // Each figure starts from the same unpaid cheques; only the work itself is timed.
        const auto registra = [&](const QString &prueba,
                                  std::function<void(const db::Database &, benchmark::State &)> trabajo) {
            benchmark::RegisterBenchmark(nombres.emplace_back((nombre + prueba).toStdString()).c_str(),
                                         [&dm, conexion, trabajo](benchmark::State &estado) {
                                             // Opened outside the timed loop, so connecting is not
                                             // part of the figure.
                                             const db::Database bd = db::Database::open(db::names::Main, conexion);
                                             for (auto _ : estado) {
                                                 estado.PauseTiming();
                                                 reinicia(dm, bd);
                                                 estado.ResumeTiming();
                                                 trabajo(bd, estado);
                                             }
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        };
        registra(QStringLiteral("/cobro-500-cheques"), [&dm](const db::Database &, benchmark::State &estado) {
            const auto l = CambioCheque::CobraSeleccion(dm, Tipo, kDia, QTime(12, 0));
            // A batch that collects fewer than 500 would look fast, so it is reported as an error
            // with the messages of the result.
            if (l.cobrados != Cheques)
                estado.SkipWithError(qPrintable(l.aviso + l.falla));
        });
        registra(QStringLiteral("/piso-500-transacciones"),
                 [](const db::Database &bd, benchmark::State &) { piso(bd); });
    }
    benchmark::RunSpecifiedBenchmarks();
    // Clears the global pointer while dm still exists.
    setDmMain(nullptr);
    db::Database::close(db::names::Main);
    benchmark::Shutdown();
    return 0;
}
