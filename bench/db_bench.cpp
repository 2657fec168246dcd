// The data layer against the same work done with a raw prepared statement on the same
// connection, on a table of 1,000,000 operation-like rows keyed by (company, type, folio):
// locate by key, find-key, filtered iteration of 10,000 rows; and the grid: its first page
// (before the count), a jump to a key in the middle and to the last key against a raw keyset
// seek, a positional jump to the middle and to the last row against the raw OFFSET query.
// Each pair is reported by its median over five repetitions beside its raw figure, as a ratio
// with its goal. Then two processes draw and insert 1,000 numbers each at the same time, and
// the result is checked for duplicates and losses.
// SQLite always; PostgreSQL when TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench
// starts one).
#include "basesbench.h"
#include "core/db/database.h"
#include "core/db/datasetmodel.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <string_view>

using namespace db;

namespace {

constexpr int Rows = 1000000;
constexpr int Companies = 10;
constexpr int FoliosPerKind = Rows / (Companies * 4);
const char *const Kinds[] = {"C", "V", "I", "E"};

TableDef movtos()
{
    return TableDef("tMovtos")
        .add("NumEmp", FieldType::Integer, 0, true)
        .add("Tipo", FieldType::Text, 1, true)
        .add("Folio", FieldType::Integer, 0, true)
        .add("Fecha", FieldType::Date, 0, true)
        .add("Hora", FieldType::Time)
        .add("NumeroDivisa", FieldType::Integer)
        .add("Cantidad", FieldType::Currency)
        .add("Cotizacion", FieldType::Double)
        .add("ClaveCliente", FieldType::Text, 8)
        .add(ColumnDef::of("Cancelado", FieldType::Boolean).setRequired().setDefault(false))
        .key({"NumEmp", "Tipo", "Folio"});
}

TableDef folios()
{
    return TableDef("tFolios")
        .add("NumEmp", FieldType::Integer, 0, true)
        .add("Tipo", FieldType::Text, 1, true)
        .add("Folio", FieldType::Integer, 0, true)
        .add("Origen", FieldType::Text, 10, true)
        .key({"NumEmp", "Tipo", "Folio"});
}

const QString Columns = "NumEmp, Tipo, Folio, Fecha, Hora, NumeroDivisa, Cantidad, Cotizacion, ClaveCliente, Cancelado";

QStringList specArguments(const ConnectionSpec &s)
{
    if (s.backend == Backend::SQLite)
        return {"sqlite", s.path};
    return {"postgresql", s.host, QString::number(s.port), s.user, s.database};
}

ConnectionSpec specFromArguments(const QStringList &a, int i)
{
    if (a.value(i) == "sqlite")
        return ConnectionSpec::sqlite(a.value(i + 1));
    return ConnectionSpec::postgres(a.value(i + 1), a.value(i + 2).toInt(), a.value(i + 3), a.value(i + 4));
}

// --child-draw <count> <origin> <connection...>: one of the two drawing processes.
int childDraw(const QStringList &args)
{
    try {
        Database db = Database::open(names::Main, specFromArguments(args, 4));
        Dataset ds(db, folios());
        ds.setFilter(Field("NumEmp") == 1 && Field("Tipo") == "C");
        ds.open();
        const int count = args.value(2).toInt();
        for (int i = 0; i < count; ++i) {
            Transaction tx(db);
            ds.append();
            ds.setValue("NumEmp", 1);
            ds.setValue("Tipo", "C");
            ds.setValue("Origen", args.value(3));
            postWithNextNumber(ds, "Folio", {}, Field("NumEmp") == 1 && Field("Tipo") == "C");
            tx.commit();
        }
        std::printf("%d\n", count);
        ds.close();
        Database::closeAll();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

QVariantList readRow(const QSqlQuery &q, int n)
{
    QVariantList row;
    row.reserve(n);
    for (int i = 0; i < n; ++i)
        row.append(q.value(i));
    return row;
}

void mustPrepare(QSqlQuery &q, const QString &sql)
{
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

void mustExec(QSqlQuery &q)
{
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

struct Key
{
    int emp;
    QString tipo;
    int folio;
};

void bindKey(QSqlQuery &q, const Key &k)
{
    q.bindValue(0, k.emp);
    q.bindValue(1, k.tipo);
    q.bindValue(2, k.folio);
}

std::vector<QVariantList> readAll(QSqlQuery &q, int n)
{
    std::vector<QVariantList> rows;
    while (q.next())
        rows.push_back(readRow(q, n));
    q.finish();
    return rows;
}

Key randomKey(QRandomGenerator &rng)
{
    return {1 + int(rng.bounded(Companies)), Kinds[rng.bounded(4)], 1 + int(rng.bounded(FoliosPerKind))};
}

void registerPairs(const Database &db, const QString &label)
{
    const std::string prefix = label.toStdString() + "/";
    const int ncols = int(movtos().columns.size());

    benchmark::RegisterBenchmark((prefix + "locate/dataset").c_str(), [db](benchmark::State &state) {
        Dataset ds(db, movtos());
        ds.open();
        QRandomGenerator rng(1);
        for (auto _ : state) {
            const Key k = randomKey(rng);
            if (!ds.locate({"NumEmp", "Tipo", "Folio"}, {k.emp, k.tipo, k.folio}))
                state.SkipWithError("not found");
            benchmark::DoNotOptimize(ds.integer("Folio"));
        }
    });
    benchmark::RegisterBenchmark((prefix + "locate/raw").c_str(), [db, ncols](benchmark::State &state) {
        QSqlQuery q(db.qt());
        q.setForwardOnly(true);
        mustPrepare(q, "SELECT " + Columns + " FROM tMovtos WHERE NumEmp = ? AND Tipo = ? AND Folio = ?");
        QRandomGenerator rng(1);
        for (auto _ : state) {
            bindKey(q, randomKey(rng));
            mustExec(q);
            if (!q.next())
                state.SkipWithError("not found");
            benchmark::DoNotOptimize(readRow(q, ncols));
            q.finish();
        }
    });

    benchmark::RegisterBenchmark((prefix + "findkey/dataset").c_str(), [db](benchmark::State &state) {
        Dataset ds(db, movtos());
        ds.setIndex("PrimaryKey");
        ds.open();
        QRandomGenerator rng(2);
        for (auto _ : state) {
            const Key k = randomKey(rng);
            if (!ds.findKey({k.emp, k.tipo, k.folio}))
                state.SkipWithError("not found");
            benchmark::DoNotOptimize(ds.integer("Folio"));
        }
    });
    benchmark::RegisterBenchmark((prefix + "findkey/raw").c_str(), [db, ncols](benchmark::State &state) {
        QSqlQuery q(db.qt());
        q.setForwardOnly(true);
        mustPrepare(q, "SELECT " + Columns +
                           " FROM tMovtos WHERE NumEmp = ? AND Tipo = ? AND Folio = ? ORDER BY NumEmp, Tipo, Folio "
                           "LIMIT 1");
        QRandomGenerator rng(2);
        for (auto _ : state) {
            bindKey(q, randomKey(rng));
            mustExec(q);
            if (!q.next())
                state.SkipWithError("not found");
            benchmark::DoNotOptimize(readRow(q, ncols));
            q.finish();
        }
    });

    benchmark::RegisterBenchmark((prefix + "filtered-10000/dataset").c_str(), [db](benchmark::State &state) {
        Dataset ds(db, movtos());
        QRandomGenerator rng(3);
        for (auto _ : state) {
            const int emp = 1 + int(rng.bounded(Companies));
            const int from = 1 + int(rng.bounded(FoliosPerKind - 10000));
            ds.close();
            ds.setFilter(Field("NumEmp") == emp && Field("Tipo") == "V" && Filter::between("Folio", from, from + 9999));
            ds.open();
            qint64 sum = 0;
            int n = 0;
            for (; !ds.eof(); ds.next(), ++n)
                sum += ds.money("Cantidad").raw() + ds.integer("Folio");
            if (n != 10000)
                state.SkipWithError("wrong row count");
            benchmark::DoNotOptimize(sum);
        }
    });
    benchmark::RegisterBenchmark((prefix + "filtered-10000/raw").c_str(), [db, ncols](benchmark::State &state) {
        QSqlQuery q(db.qt());
        q.setForwardOnly(true);
        mustPrepare(q, "SELECT " + Columns +
                           " FROM tMovtos WHERE NumEmp = ? AND Tipo = 'V' AND Folio >= ? AND Folio <= ? "
                           "ORDER BY NumEmp, Tipo, Folio");
        QRandomGenerator rng(3);
        for (auto _ : state) {
            const int emp = 1 + int(rng.bounded(Companies));
            const int from = 1 + int(rng.bounded(FoliosPerKind - 10000));
            q.bindValue(0, emp);
            q.bindValue(1, from);
            q.bindValue(2, from + 9999);
            mustExec(q);
            qint64 sum = 0;
            int n = 0;
            while (q.next()) {
                const QVariantList row = readRow(q, ncols);
                sum += row[6].toLongLong() + row[2].toLongLong();
                ++n;
            }
            if (n != 10000)
                state.SkipWithError("wrong row count");
            benchmark::DoNotOptimize(sum);
            q.finish();
        }
    });

    // The grid: each iteration paints one cell; the raw side runs the statements that cell
    // needs. The first page: a fresh grid (reload), shown before it is counted.
    const QString pageSql = "SELECT " + Columns + " FROM tMovtos ORDER BY NumEmp, Tipo, Folio LIMIT 100";
    benchmark::RegisterBenchmark((prefix + "grid-first-page/dataset").c_str(), [db](benchmark::State &state) {
        Dataset ds(db, movtos());
        ds.open();
        DatasetModel model(ds);
        for (auto _ : state) {
            model.reload();
            benchmark::DoNotOptimize(model.rowCount());
            benchmark::DoNotOptimize(model.data(model.index(0, 2), Qt::EditRole));
            if (model.isSettled())
                state.SkipWithError("counted before the first page was shown");
        }
    });
    benchmark::RegisterBenchmark((prefix + "grid-first-page/raw").c_str(),
                                 [db, ncols, pageSql](benchmark::State &state) {
                                     QSqlQuery page(db.qt());
                                     page.setForwardOnly(true);
                                     mustPrepare(page, pageSql);
                                     for (auto _ : state) {
                                         mustExec(page);
                                         benchmark::DoNotOptimize(readAll(page, ncols));
                                     }
                                 });
    // What the first page no longer waits for.
    benchmark::RegisterBenchmark((prefix + "count/raw").c_str(), [db](benchmark::State &state) {
        QSqlQuery count(db.qt());
        count.setForwardOnly(true);
        mustPrepare(count, "SELECT COUNT(*) FROM tMovtos");
        for (auto _ : state) {
            mustExec(count);
            count.next();
            benchmark::DoNotOptimize(count.value(0).toLongLong());
            count.finish();
        }
    });

    // A jump to a key ("go to folio", a search result) in a grid already shown: the key's
    // page, against the raw keyset seek of the same keys. Keys in the middle: companies 5
    // and 6 of 10. The key's exact row number is counted after the jump has been shown.
    const QString seekSql =
        "SELECT " + Columns +
        " FROM tMovtos WHERE (NumEmp, Tipo, Folio) >= (?, ?, ?) ORDER BY NumEmp, Tipo, Folio LIMIT 100";
    const auto middleKey = [](QRandomGenerator &rng) {
        return Key{5 + int(rng.bounded(2)), Kinds[rng.bounded(4)], 1 + int(rng.bounded(FoliosPerKind))};
    };
    const auto lastKey = [](QRandomGenerator &) { return Key{Companies, "V", FoliosPerKind}; };
    struct KeyJump
    {
        std::string work;
        std::function<Key(QRandomGenerator &)> pick;
    };
    for (const KeyJump &jump : {KeyJump{"grid-key-middle", middleKey}, KeyJump{"grid-key-last", lastKey}}) {
        const std::string work = jump.work;
        const auto pick = jump.pick;
        benchmark::RegisterBenchmark((prefix + work + "/dataset").c_str(), [db, pick](benchmark::State &state) {
            Dataset ds(db, movtos());
            ds.open();
            // A grid shown and counted, as when the user asks for a folio.
            DatasetModel model(ds);
            model.rowCount();
            model.settle();
            QRandomGenerator rng(4);
            for (auto _ : state) {
                const Key k = pick(rng);
                const int row = model.rowForKey({k.emp, k.tipo, k.folio});
                if (row < 0)
                    state.SkipWithError("not found");
                benchmark::DoNotOptimize(model.data(model.index(row, 2), Qt::EditRole));
            }
        });
        benchmark::RegisterBenchmark((prefix + work + "/raw").c_str(),
                                     [db, ncols, pick, seekSql](benchmark::State &state) {
                                         QSqlQuery q(db.qt());
                                         q.setForwardOnly(true);
                                         mustPrepare(q, seekSql);
                                         QRandomGenerator rng(4);
                                         for (auto _ : state) {
                                             bindKey(q, pick(rng));
                                             mustExec(q);
                                             if (readAll(q, ncols).empty())
                                                 state.SkipWithError("not found");
                                         }
                                     });
    }

    // A positional jump (the scroll bar dragged) to the middle and to the last row of a
    // fresh grid, counted when the view asks for more: the raw side counts and reads the
    // page by OFFSET (the last one from the end).
    for (const bool middle : {true, false}) {
        const std::string work = middle ? "grid-middle-row" : "grid-last-row";
        benchmark::RegisterBenchmark((prefix + work + "/dataset").c_str(), [db, middle](benchmark::State &state) {
            Dataset ds(db, movtos());
            ds.open();
            DatasetModel model(ds);
            for (auto _ : state) {
                model.reload();
                model.rowCount();
                model.fetchMore();
                const int row = middle ? model.rowCount() / 2 : model.rowCount() - 1;
                benchmark::DoNotOptimize(model.data(model.index(row, 2), Qt::EditRole));
            }
        });
        benchmark::RegisterBenchmark((prefix + work + "/raw").c_str(), [db, ncols, middle](benchmark::State &state) {
            QSqlQuery count(db.qt());
            count.setForwardOnly(true);
            mustPrepare(count, "SELECT COUNT(*) FROM tMovtos");
            QSqlQuery page(db.qt());
            page.setForwardOnly(true);
            // The last row is read from the end, as the grid does.
            mustPrepare(page, "SELECT " + Columns + " FROM tMovtos ORDER BY " +
                                  (middle ? "NumEmp, Tipo, Folio" : "NumEmp DESC, Tipo DESC, Folio DESC") +
                                  " LIMIT ? OFFSET ?");
            for (auto _ : state) {
                mustExec(count);
                count.next();
                const qint64 half = count.value(0).toLongLong() / 2;
                count.finish();
                page.bindValue(0, 100);
                page.bindValue(1, middle ? half - half % 100 : 0);
                mustExec(page);
                benchmark::DoNotOptimize(readAll(page, ncols));
            }
        });
    }
}

// Keeps each run's time per iteration so the pairs can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With --benchmark_repetitions the median stands for the pair.
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.str()] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

bool concurrentDraw(const Database &db, const QString &label)
{
    db.dropTable("tFolios");
    db.createTable(folios());
    const int each = 1000;
    QElapsedTimer timer;
    timer.start();
    QProcess a, b;
    const QStringList conn = specArguments(db.spec());
    const QString self = QCoreApplication::applicationFilePath();
    a.start(self, QStringList{"--child-draw", QString::number(each), "A"} + conn);
    b.start(self, QStringList{"--child-draw", QString::number(each), "B"} + conn);
    bool ok = terminanBien({&a, &b});
    const qint64 rows = db.scalar("SELECT COUNT(*) FROM tFolios").toLongLong();
    const qint64 distinct = db.scalar("SELECT COUNT(DISTINCT Folio) FROM tFolios").toLongLong();
    const qint64 highest = db.scalar("SELECT MAX(Folio) FROM tFolios").toLongLong();
    const qint64 fromA = db.scalar("SELECT COUNT(*) FROM tFolios WHERE Origen = 'A'").toLongLong();
    ok = ok && rows == 2 * each && distinct == rows && highest == rows && fromA == each;
    std::printf("%s: two processes x %d draws: %lld rows, %lld distinct, highest %lld, %lld from A, %.1f s: %s\n",
                qPrintable(label), each, rows, distinct, highest, fromA, timer.elapsed() / 1000.0,
                ok ? "no duplicate, no lost insert" : "FAILED");
    return ok;
}

Database prepare(const ConnectionSpec &spec, const QString &label)
{
    Database db = Database::open(names::Main, spec);
    db.dropTable("tMovtos");
    db.createTable(movtos());
    QElapsedTimer t;
    t.start();
    db.exec("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < " + QString::number(Rows - 1) +
            ") INSERT INTO tMovtos (" + Columns +
            ") SELECT 1 + i % 10, CASE (i / 10) % 4 WHEN 0 THEN 'C' WHEN 1 THEN 'V' WHEN 2 THEN 'I' ELSE 'E' END, "
            "1 + i / 40, '2024-03-15', '10:30:00', 1 + i % 7, (i % 1000) * 10000, 17.25, '10000000', 0 FROM s");
    db.exec("ANALYZE");
    std::printf("%s: %d rows loaded in %.1f s\n", qPrintable(label), Rows, t.elapsed() / 1000.0);
    return db;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == "--child-draw")
        return childDraw(app.arguments());
    // Each pair is compared by its median over repetitions: one run of a few milliseconds
    // moves by more than the goals allow on a loaded machine.
    std::vector<char *> args(argv, argv + argc);
    static char repeticiones[] = "--benchmark_repetitions=5";
    if (std::none_of(args.begin(), args.end(),
                     [](const char *a) { return std::string_view(a).starts_with("--benchmark_repetitions"); }))
        args.push_back(repeticiones);
    int nargs = int(args.size());
    benchmark::Initialize(&nargs, args.data());

    BasesBench bench("bench.db", "tv_bench");
    const auto &backends = bench.bases;

    bool ok = true;
    std::vector<std::pair<QString, std::map<std::string, double>>> results;
    for (const auto &[label, spec] : backends) {
        Database db = prepare(spec, label);
        registerPairs(db, label);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::ClearRegisteredBenchmarks();
        results.push_back({label, reporter.times});
        ok = concurrentDraw(db, label) && ok;
        db.dropTable("tMovtos");
        Database::close(names::Main);
    }

    // Each pair with its goal: within 1.3 of the raw statements for the cursor's work and for
    // the grid's jumps to a key; a positional jump no slower than the raw OFFSET
    // (1.05 allows for noise); the first page as fast as the raw page, its count not waited for.
    struct Goal
    {
        const char *work;
        double most;
    };
    const Goal goals[] = {{"locate", 1.3},           {"findkey", 1.3},         {"filtered-10000", 1.3},
                          {"grid-first-page", 1.3},  {"grid-key-middle", 1.3}, {"grid-key-last", 1.3},
                          {"grid-middle-row", 1.05}, {"grid-last-row", 1.05}};
    std::printf("\nThe data layer against the raw statements of the same run (medians, ms per call, ratio, goal):\n");
    for (const auto &[label, times] : results) {
        for (const Goal &g : goals) {
            const std::string base = label.toStdString() + "/" + g.work;
            const auto ours = times.find(base + "/dataset");
            const auto raw = times.find(base + "/raw");
            if (ours == times.end() || raw == times.end())
                continue;
            const double ratio = ours->second / raw->second;
            std::printf("  %-36s %9.3f %9.3f %6.2f  <= %.2f%s\n", base.c_str(), ours->second / 1e6, raw->second / 1e6,
                        ratio, g.most, ratio > g.most ? "  ABOVE" : "");
        }
        const auto count = times.find(label.toStdString() + "/count/raw");
        const auto first = times.find(label.toStdString() + "/grid-first-page/dataset");
        if (count != times.end() && first != times.end())
            std::printf("  %-36s first page shown in %.3f ms, before its count (%.3f ms)\n",
                        (label.toStdString() + "/grid-first-page").c_str(), first->second / 1e6, count->second / 1e6);
    }
    return ok ? 0 : 1;
}
