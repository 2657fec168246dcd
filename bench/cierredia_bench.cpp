// The whole day close and its reversal on a busy branch: 10,000 operations of the day across five
// currencies by 15 cashiers, 30,000 open purchases carried over from earlier days, on a main
// database with 1,000,000 processed rows, and the same day on 100,000 processed rows (the two
// should stay within 1.2x of each other). Each close is followed by its reversal, which gives
// the day back, so every run closes the same day. The length of the write transaction of the
// close is reported, and the plans of the statements that read tProces and tMovtos by a day
// (a scan of the whole table fails the program). SQLite always, PostgreSQL when
// TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one).
#include "basesbench.h"
#include "generabench.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/operacionesperiodo.h"
#include "core/schema/esquema.h"
#include "dayclose/cierredia.h"
#include "dayclose/reversion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace db;

namespace {

const QDate kDia(2024, 3, 5);
constexpr int kOperaciones = 10000;
constexpr int kArrastradas = 30000;
constexpr int kCajeros = 15;
const int kDivisas[] = {1, 2, 7, 9};

void prepara(const Database &db, int procesados)
{
    esquema::creaTablas(db, names::Main);
    db.exec("INSERT INTO tEmpresa (NumEmp, Empresa, FecIniOps, UltCierre, AntCierre, DiasSemNo) VALUES (1, 'Casa "
            "de Cambio', '2020-01-02', '2024-03-04', '2024-03-01', '1000001')");
    db.exec("DELETE FROM tDivisas");
    db.exec("INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo, Pagare, Bancos, Modulo, Activa) VALUES "
            "(0, 'Moneda Nacional', '1001', 0, 0, 0, 1), (1, 'DOLAR', '1000', 0, 0, 0, 1), "
            "(2, 'EURO', '1002', 0, 0, 0, 1), (7, 'LIBRA', '1000', 0, 0, 0, 1), (9, 'YEN', '1000', 0, 0, 0, 1)");
    db.exec("DELETE FROM tEmps WHERE ClaveEmp <> 'ADMIN'");
    for (int c = 1; c <= kCajeros; ++c)
        db.exec("INSERT INTO tEmps (ClaveEmp, Nombre, Nivel) VALUES (?, ?, 2)",
                {QStringLiteral("CAJ%1").arg(c), QStringLiteral("CAJERO %1").arg(c)});
    const QString movto = QStringLiteral("(NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, Cotizacion, "
                                         "Cancelado, AfectaCaja, Sistema, ClaveEmp, Concepto");
    // Processed parts of the years before, every currency, dated and processed the same day.
    db.exec(serie(db, procesados) + "INSERT INTO tProces " + movto +
            ", FechaProceso) SELECT 1, CASE WHEN i % 2 = 0 THEN 'C' ELSE 'V' END, 1000000 + i, "
            "CASE i % 4 WHEN 0 THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 7 ELSE 9 END, " +
            diaAntes(db, "2024-03-01", "i / 500") +
            ", '10:00:00', 100, 17.5, 0, 1, 0, 'CAJ' || (1 + i % 15), "
            "'Compra', " +
            diaAntes(db, "2024-03-01", "i / 500") + " FROM s");
    // Purchases still open from the days before.
    db.exec(serie(db, kArrastradas) + "INSERT INTO tMovtos " + movto +
            ") SELECT 1, 'C', 3000000 + i, CASE i % 4 WHEN 0 THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 7 ELSE 9 END, " +
            diaAntes(db, "2024-03-04", "i / 3000") +
            ", '09:00:00', 50 + i % 7, 17 + (i % 40) * 0.01, 0, 1, 0, 'CAJ' || (1 + i % 15), 'Compra' FROM s");
    // The day: purchases and sales of every currency by every cashier, some peso entries and exits.
    db.exec(serie(db, kOperaciones) + "INSERT INTO tMovtos " + movto +
            ") SELECT 1, CASE WHEN i % 50 = 0 THEN (CASE WHEN i % 100 = 0 THEN 'I' ELSE 'E' END) WHEN i % 3 = 0 THEN "
            "'C' ELSE 'V' END, 4000000 + i, CASE WHEN i % 50 = 0 THEN 0 ELSE (CASE i % 4 WHEN 0 THEN 1 WHEN 1 THEN 2 "
            "WHEN 2 THEN 7 ELSE 9 END) END, '2024-03-05', '12:00:00', CASE WHEN i % 50 = 0 THEN 500 ELSE 20 + i % 9 "
            "END, CASE WHEN i % 50 = 0 THEN 1 ELSE 17.6 END, CASE WHEN i % 97 = 0 THEN 1 ELSE 0 END, 1, 0, "
            "'CAJ' || (1 + i % 15), 'Operación' FROM s");
    db.exec("INSERT INTO tMovtos " + movto +
            ", ClaveConcepto) VALUES (1, 'I', 5000000, 0, '2024-03-05', '08:00:00', 500000, 1, 0, 1, 1, 'ADMIN', "
            "' Capital Inicial', '10000')");
    if (db.backend() == Backend::PostgreSQL)
        db.exec("ANALYZE");
}

// The plan of a statement of the close or the reversal; false when it reads tProces or tMovtos whole.
bool plan(const Database &db, const QString &etiqueta, const QString &sql)
{
    QStringList pasos;
    db.forEach((db.backend() == Backend::SQLite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + sql, {},
               [&](const QSqlQuery &q) { pasos << q.value(q.record().count() - 1).toString().simplified(); });
    const QString texto = pasos.join(" | ");
    const bool recorre =
        db.backend() == Backend::SQLite
            // A search by the company alone reads every row of a one-company database as well.
            ? QRegularExpression("SCAN (tProces|tMovtos)\\b(?! USING)|(tProces|tMovtos) USING (COVERING )?INDEX \\w+ "
                                 "\\(NumEmp=\\?\\)",
                                 QRegularExpression::CaseInsensitiveOption)
                  .match(texto)
                  .hasMatch()
            : QRegularExpression("Seq Scan on (tproces|tmovtos)\\b", QRegularExpression::CaseInsensitiveOption)
                  .match(texto)
                  .hasMatch();
    std::printf("  plan %s: %s%s\n", qPrintable(etiqueta), qPrintable(texto), recorre ? "  <- SCANS THE TABLE" : "");
    return !recorre;
}

bool planes(const Database &db)
{
    bool ok = true;
    // A cashier's holding of a currency at the end of the day (the initial transfers).
    ok &= plan(db, "tProces de un cajero y día",
               "SELECT Tipo, Cantidad FROM tProces WHERE NumeroDivisa = 1 AND Fecha = '2024-03-05' AND ClaveEmp = "
               "'CAJ1' AND Cancelado = 0 AND NumEmp = 1");
    ok &= plan(db, "tMovtos de un cajero y día",
               "SELECT Tipo, Cantidad FROM tMovtos WHERE NumeroDivisa = 1 AND Fecha = '2024-03-05' AND ClaveEmp = "
               "'CAJ1' AND Cancelado = 0 AND NumEmp = 1");
    // The open rows of a currency up to the day (the matching).
    ok &= plan(db, "tMovtos abiertas de una divisa",
               "SELECT Folio FROM tMovtos m WHERE m.NumEmp = 1 AND (m.Tipo = 'C' OR m.Tipo = 'I') AND m.Fecha <= "
               "'2024-03-05' AND m.NumeroDivisa = 1 ORDER BY m.Fecha, m.Hora, m.Folio, m.Tipo");
    // The reversal's parts of the close.
    ok &= plan(db, "tProces de un cierre",
               "SELECT Folio FROM tProces WHERE FechaProceso = '2024-03-05' AND NumEmp + 0 = 1 ORDER BY Tipo, Folio");
    ok &= plan(db, "tMovtos de una operación",
               "SELECT Cantidad FROM tMovtos WHERE NumEmp = 1 AND Tipo = 'C' AND Folio = 7");
    ok &= plan(db, "tMovtos del día siguiente",
               "SELECT Folio FROM tMovtos WHERE NumEmp = 1 AND Tipo = 'I' AND Fecha = '2024-03-06' AND NumeroDivisa = "
               "0 AND Sistema = 1");
    return ok;
}

struct Medida
{
    double cierre = 0, transaccion = 0, reversion = 0;
};

// Where a close spends its time: the wait window's texts, each phase by the first word of its text.
struct Fases
{
    QElapsedTimer reloj;
    QString actual;
    qint64 desde = 0;
    QList<std::pair<QString, qint64>> tiempos;
    void marca(const QString &texto)
    {
        const QString fase = texto.section(':', 0, 0).left(40);
        if (fase == actual)
            return;
        cierra();
        actual = fase;
        desde = reloj.elapsed();
    }
    void cierra()
    {
        if (!actual.isEmpty())
            tiempos.append({actual, reloj.elapsed() - desde});
        actual.clear();
    }
};

Medida corre(TdmMain &dm, bool conFases = false)
{
    Medida m;
    QElapsedTimer reloj;
    reloj.start();
    Fases fases;
    fases.reloj.start();
    CierreDelDia::Avance avance;
    if (conFases) {
        avance.espera = [&](const QString &t) { fases.marca(t); };
        DataMain::instalaProgreso([&](const QString &t) { fases.marca(t); });
    }
    const CierreDelDia::Resultado r = CierreDelDia::Cierra(dm, kDia, avance);
    if (conFases) {
        fases.cierra();
        DataMain::instalaProgreso({});
        for (const auto &[fase, ms] : std::as_const(fases.tiempos))
            if (ms >= 20)
                std::printf("  fase %s: %lld ms\n", qPrintable(fase), static_cast<long long>(ms));
    }
    m.cierre = reloj.nsecsElapsed() / 1e6;
    if (r.estado != CierreDelDia::Resultado::Cerrado)
        throw std::runtime_error("the day did not close: " + r.mensaje.toStdString());
    m.transaccion = double(r.msTransaccion);
    reloj.restart();
    ReversionCierre::Revierte(dm, kDia);
    m.reversion = reloj.nsecsElapsed() / 1e6;
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DialogService::setTituloPrograma(QStringLiteral("Tavrin"));
    SinDialogos sinDialogos;
    DialogService::instala(&sinDialogos);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    bool ok = true;
    for (const int procesados : {1000000, 100000}) {
        BasesBench bases(QStringLiteral("Tavrin%1.db").arg(procesados),
                         QStringLiteral("tv_cierredia_%1").arg(procesados));
        for (const auto &[label, spec] : bases.bases) {
            const Database db = Database::open(names::Main, spec);
            QElapsedTimer reloj;
            reloj.start();
            prepara(db, procesados);
            std::printf("%s, %d procesadas: datos preparados en %.1f s\n", qPrintable(label), procesados,
                        reloj.elapsed() / 1000.0);
            ok = planes(db) && ok;
            TdmMain dm;
            setDmMain(&dm);
            dm.EmpresaActiva = 1;
            dm.NombreComputadora = "BENCH";
            dm.ClaveEmpActual = "ADMIN";
            dm.RutaAplicacion = dir.path() + "/";
            dm.RutaBaseDatos = dir.path();
            dm.RutaPravedb = dir.path() + "/Pravedb.zel";
            dm.FechaIniOps = QDate(2020, 1, 2);
            dm.FechaUltCierre = QDate(2024, 3, 4);
            dm.FechaAntCierre = QDate(2024, 3, 1);
            dm.FechaTrabajo = kDia;
            corre(dm, true); // warms the caches of the engine, and shows where the time goes
            const std::string nombre = QStringLiteral("%1/%2-procesadas").arg(label).arg(procesados).toStdString();
            benchmark::RegisterBenchmark((nombre + "/CierreYReversion").c_str(),
                                         [&dm](benchmark::State &state) {
                                             Medida suma;
                                             for (auto _ : state) {
                                                 const Medida m = corre(dm);
                                                 suma.cierre += m.cierre, suma.transaccion += m.transaccion,
                                                     suma.reversion += m.reversion;
                                             }
                                             const double n = double(state.iterations());
                                             state.counters["cierre_ms"] = suma.cierre / n;
                                             state.counters["transaccion_ms"] = suma.transaccion / n;
                                             state.counters["reversion_ms"] = suma.reversion / n;
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
            benchmark::ConsoleReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            benchmark::ClearRegisteredBenchmarks();
            setDmMain(nullptr);
            Database::close(names::Main);
        }
    }
    return ok ? 0 : 1;
}
