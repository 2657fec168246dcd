// The active pawn tickets (kind 3) and the interest of a period (kind 10) of the pawn reports
// on a busy pawn shop: 50,000 tickets with 200,000 payments, worked out ticket by ticket and
// written into the work table. Each figure is printed beside its floor, one ordered scan of the
// tickets and one of the payments, in the same run; the goal is under 10 s on either engine.
// SQLite always, PostgreSQL when TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one).
#include "basesbench.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "generabench.h"
#include "pawn/reportesempenos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <limits>

using namespace db;

namespace {

constexpr int kBoletas = 50000;
constexpr int kPagosPorBoleta = 4;
const QDate kInicio(2026, 3, 1), kFin(2026, 3, 31);

// `dias` (a signed expression) days from 1 March 2026, as "yyyy-MM-dd".
QString dia(const Database &db, const QString &dias)
{
    return db.backend() == Backend::SQLite
               ? QStringLiteral("date('2026-03-01', (%1) || ' days')").arg(dias)
               : QStringLiteral("to_char(DATE '2026-03-01' + (%1), 'YYYY-MM-DD')").arg(dias);
}

void prepara(const Database &db)
{
    esquema::creaTablas(db, names::Main);
    // Tickets of 1,000.00 to 5,000.00 lent over the 200 days before March, a tenth of them settled.
    db.exec(serie(db, kBoletas) +
            "INSERT INTO tEmpenos (NumEmp, Numero, Fecha, ClaveCliente, ClaveGrupo, Importe, Avaluo, PorcComis, "
            "EsMensual, DiasPlazo, ClaveEmpCapt, Status, FecVenc, SaldoCapital, FecLiquida) SELECT 1, i + 1, " +
            dia(db, "-(i % 200)") +
            ", '00000001', '100', (1000 + (i % 5) * 1000) * 10000, 0, 0.5, 0, 30, 'CAJ1', "
            "CASE WHEN i % 10 = 0 THEN 3 ELSE 1 END, " +
            dia(db, "30 - (i % 200)") + ", 0, CASE WHEN i % 10 = 0 THEN " + dia(db, "-(i % 200) + 25") + " END FROM s");
    // Four payments a ticket, five days apart, a quarter of them with capital.
    db.exec(serie(db, kBoletas * kPagosPorBoleta) +
            "INSERT INTO tPagEmpe (NumEmp, Posicion, Numero, Fecha, AbonoCapital, AbonoInteres, Cancelado) SELECT 1, "
            "i + 1, i / 4 + 1, " +
            dia(db, "-((i / 4) % 200) + 5 * (i % 4 + 1)") +
            ", CASE WHEN i % 4 = 3 THEN 1000000 ELSE 0 END, 250000, CASE WHEN i % 97 = 0 THEN 1 ELSE 0 END FROM s");
    db.exec(serie(db, 2000) +
            "INSERT INTO tRemates (NumEmp, Codigo, NEmpOrig, NumeroEmpeno, NumeroPartida, ClaveProd, ClaveGrupo, "
            "FechaReg, Costo, Precio, Vendido, Enviado, Pagado) SELECT 1, 'R' || i, 1, i * 20 + 1, 1, '1000', '100', " +
            dia(db, "i % 31") + ", 100, 150, 1, 0, 0 FROM s");
    db.exec("ANALYZE");
}

// The floor: the tickets and the payments read once each, in order.
int piso(const Database &db)
{
    int filas = 0;
    db.forEach("SELECT Numero, Status, DiasPlazo, Fecha, FecVenc, FecLiquida, Importe, PorcComis, EsMensual, "
               "ClaveEmpCapt, ClaveCliente FROM tEmpenos WHERE NumEmp = ? AND Fecha <= ? AND Status <> ? AND Status "
               "<> ? ORDER BY Numero",
               {1, kFin.toString(Qt::ISODate), 0, 2}, [&](const QSqlQuery &) { ++filas; });
    db.forEach("SELECT Numero, Fecha, AbonoCapital, AbonoInteres FROM tPagEmpe WHERE NumEmp = ? AND Cancelado = ? "
               "AND Fecha <= ? ORDER BY Numero, Posicion",
               {1, 0, kFin.toString(Qt::ISODate)}, [&](const QSqlQuery &) { ++filas; });
    return filas;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    SinDialogos sinDialogos;
    DialogService::instala(&sinDialogos);
    bool ok = true;
    BasesBench bases(QStringLiteral("Tavrin.db"), QStringLiteral("tv_rptempenos"));
    for (const auto &[label, spec] : bases.bases) {
        const Database db = Database::open(names::Main, spec);
        QElapsedTimer reloj;
        reloj.start();
        prepara(db);
        std::printf("%s: datos preparados en %.1f s\n", qPrintable(label), reloj.elapsed() / 1000.0);
        TdmMain dm;
        setDmMain(&dm);
        dm.EmpresaActiva = 1;
        dm.ClaveEmpActual = QStringLiteral("ADMIN");
        dm.Pref.ContGenInt = 1;
        // The best of three runs of each, milliseconds.
        const auto mejor = [](const std::function<void()> &trabajo) {
            qint64 ms = std::numeric_limits<qint64>::max();
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer t;
                t.start();
                trabajo();
                ms = std::min(ms, t.elapsed());
            }
            return ms;
        };
        const qint64 msPiso = mejor([&] { benchmark::DoNotOptimize(piso(db)); });
        for (const int clase : {3, 10}) {
            const qint64 ms = mejor([&] {
                db.exec("DELETE FROM tTempMovtos");
                ReportesEmpenos::Construye(dm, clase, kInicio, kFin, [](const QString &) {});
            });
            const qint64 filas = db.scalar("SELECT COUNT(*) FROM tTempMovtos").toLongLong();
            std::printf("%s, clase %d, %d boletas y %d pagos: %lld ms (%lld filas); piso de las dos lecturas "
                        "ordenadas: %lld ms; %.1fx; meta: menos de 10000 ms%s\n",
                        qPrintable(label), clase, kBoletas, kBoletas * kPagosPorBoleta, ms, filas, msPiso,
                        double(ms) / std::max<qint64>(1, msPiso), ms < 10000 ? "" : " NO CUMPLIDA");
            ok = ok && ms < 10000;
        }
        setDmMain(nullptr);
        Database::close(names::Main);
    }
    return ok ? 0 : 1;
}
