// The daily reports window on a closed day of a busy branch: "Operaciones de C/V del Día" (every
// currency), "Balance del día" and "Determinación de Utilidad" (of the dollar), each from the
// press of "Mostrar / &Imprimir" to its pages written, with the report pause at 0, on a day of
// 500 operations closed by the close engine, over 1,000,000 processed rows of earlier days, their
// 500,000 matches and 5,000 purchases still open. Beside each, its gathering alone and its floor:
// the same rows gathered by plain statements (INSERT ... SELECT into the work table, then the
// report's read). The plans of the reads by the day are printed (a scan of a whole table fails
// the program). SQLite always, PostgreSQL when TAVRIN_TEST_PG_HOST/PORT name a server
// (scripts/bench starts one).
#include "basesbench.h"
#include "core/datamain.h"
#include "core/operacionesperiodo.h"
#include "core/schema/esquema.h"
#include "dayclose/cierredia.h"
#include "dayclose/impdia.h"
#include "dayclose/reportesdia.h"
#include "dayclose/ventanadia.h"
#include "generabench.h"
#include "platform/procesos.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/reportengine.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace db;

namespace {

const QDate kDia(2024, 3, 5);
constexpr int kProcesados = 1000000;
constexpr int kBalances = 500000;
constexpr int kAbiertas = 5000;
constexpr int kOperaciones = 500;
constexpr int kClientes = 20000;

void prepara(const Database &db)
{
    esquema::creaTablas(db, names::Main);
    casaDelCierre(db);
    db.exec(serie(db, kClientes) +
            "INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, ClaveNacion, "
            "ClaveSector, ClaveRiesgo) SELECT 1, CAST(10000001 + i AS VARCHAR(8)), 'CLIENTE', 'NUMERO', "
            "CAST(i AS VARCHAR(8)), 'MEX', '01', '1' FROM s");
    const QString movto = "(NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, Cotizacion, Cancelado, "
                          "AfectaCaja, Sistema, ClaveEmp, ClaveCliente, Concepto";
    const QString divisa = "CASE i % 4 WHEN 0 THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 7 ELSE 9 END";
    const QString cliente = QString("CAST(10000001 + i % %1 AS VARCHAR(8))").arg(kClientes);
    // Processed parts of the years before, dated and processed the same day, and their matches.
    db.exec(serie(db, kProcesados) + "INSERT INTO tProces " + movto +
            ", FechaProceso) SELECT 1, CASE WHEN i % 2 = 0 THEN 'C' ELSE 'V' END, 1000000 + i, " + divisa + ", " +
            diaAntes(db, "2024-03-01", "i / 500") + ", '10:00:00', 100, 17.5, 0, 1, 0, 'ADMIN', " + cliente +
            ", 'Compra', " + diaAntes(db, "2024-03-01", "i / 500") + " FROM s");
    db.exec(serie(db, kBalances) +
            "INSERT INTO tBalance (FechaBalance, NumEmp, NumeroDivisa, FolioVenta, FechaVenta, CotVenta, CantVenta, "
            "CantidadDivisa, FolioCompra, FechaCompra, CotCompra, CantCompra, TipoCompIngr, TipoVentEgr) SELECT " +
            diaAntes(db, "2024-03-01", "i / 250") + ", 1, " + divisa + ", 1000001 + 2 * i, " +
            diaAntes(db, "2024-03-01", "i / 250") + ", 17.6, 100, 100, 1000000 + 2 * i, " +
            diaAntes(db, "2024-03-01", "i / 250") + ", 17.5, 100, 'C', 'V' FROM s");
    // Purchases still open from the days before.
    db.exec(serie(db, kAbiertas) + "INSERT INTO tMovtos " + movto + ") SELECT 1, 'C', 3000000 + i, " + divisa + ", " +
            diaAntes(db, "2024-03-04", "i / 500") +
            ", '09:00:00', 50 + i % 7, 17 + (i % 40) * 0.01, 0, 1, 0, 'ADMIN', " + cliente + ", 'Compra' FROM s");
    // The day: purchases and sales of every currency, a few of them cancelled.
    db.exec(serie(db, kOperaciones) + "INSERT INTO tMovtos " + movto +
            ") SELECT 1, CASE WHEN i % 3 = 0 THEN 'V' ELSE 'C' END, 4000000 + i, " + divisa +
            ", '2024-03-05', '12:00:00', 20 + i % 9, 17.6, CASE WHEN i % 97 = 0 THEN 1 ELSE 0 END, 1, 0, 'ADMIN', " +
            cliente + ", 'Operación' FROM s");
    db.exec("INSERT INTO tMovtos " + movto +
            ", ClaveConcepto) VALUES (1, 'I', 5000000, 0, '2024-03-05', '08:00:00', 500000, 1, 0, 1, 1, 'ADMIN', "
            "'10000000', ' Capital Inicial', '10000')");
    if (db.backend() == Backend::PostgreSQL)
        db.exec("ANALYZE");
}

// The plans of the reports' reads by the day; false when one reads tProces, tMovtos or tBalance whole.
bool planes(const Database &db)
{
    const auto plan = [&db](const char *etiqueta, const char *sql) {
        return planSinRecorrer(db, etiqueta, sql, QStringLiteral("tProces|tMovtos|tBalance"));
    };
    bool ok = true;
    // The builders read every company's rows (the reports take no company condition): tMovtos keeps
    // only what no close has processed, so reading it whole is bounded by the stock, and its plans
    // are shown only; tProces keeps every day ever closed, and must be read by an index.
    // The operations of the day, one currency at a time.
    plan("tMovtos del día", "SELECT Folio FROM tMovtos WHERE (Tipo = 'C' OR Tipo = 'V') AND Fecha = '2024-03-05' AND "
                            "NumeroDivisa = 1");
    ok &= plan("tProces del día", "SELECT Folio FROM tProces WHERE (Tipo = 'C' OR Tipo = 'V') AND Fecha = "
                                  "'2024-03-05' AND NumeroDivisa = 1");
    // The balance: the matches of the day the close wrote.
    ok &= plan("tBalance del día",
               "SELECT FolioVenta FROM tBalance WHERE NumEmp = 1 AND FechaBalance = '2024-03-05' AND NumeroDivisa = 1");
    // The profit determination: the open rows of the currency up to the day and the parts processed
    // from the day on.
    plan("tMovtos de una divisa hasta el día",
         "SELECT Folio FROM tMovtos WHERE NumeroDivisa = 1 AND Fecha <= '2024-03-05'");
    ok &= plan("tProces procesadas desde el día",
               "SELECT Folio FROM tProces WHERE FechaProceso >= '2024-03-05' AND NumeroDivisa = 1 AND Fecha || '' <= "
               "'2024-03-05'");
    return ok;
}

// ---- the floor: the same rows as plain statements ----

// Every row of `sql`, read as a report reads them.
int leeTodo(const Database &db, const QString &sql, const QVariantList &parametros)
{
    int filas = 0;
    db.forEach(sql, parametros, [&](const QSqlQuery &q) {
        benchmark::DoNotOptimize(q.value(0));
        ++filas;
    });
    return filas;
}

// INSERT ... SELECT of the standard copy's columns into tTempMovtos, under company 1 at `lugar`,
// from the rows of `tabla` that meet `donde`.
void copia(const Database &db, const QString &tabla, const QString &lugar, const QString &donde,
           const QVariantList &parametros)
{
    const QStringList columnas = DataMain::ColumnasCopiaEstandar();
    const QString proceso = tabla == "tProces" ? "FechaProceso" : "NULL";
    db.exec("INSERT INTO tTempMovtos (NumEmp, " + columnas.join(", ") + ", Cantidad, FechaProceso, LugarEnRpt) " +
                "SELECT 1, " + columnas.join(", ") + ", Cantidad, " + proceso + ", " + lugar + " FROM " + tabla +
                " WHERE " + donde,
            parametros);
}

// The day's operations of every currency listed: the open rows, then the processed parts of the
// operations that have none (on a closed day, every operation wholly processed).
void pisoOperaciones(const Database &db, const QList<int> &divisas, const ReportesDia::Reporte &r)
{
    db.exec("DELETE FROM tTempMovtos");
    QStringList marcas;
    QVariantList parametros{kDia.toString(Qt::ISODate)};
    for (const int d : divisas)
        marcas << "?", parametros << d;
    const QString donde = "(Tipo = 'C' OR Tipo = 'V') AND Fecha = ? AND NumeroDivisa IN (" + marcas.join(", ") + ")";
    copia(db, "tMovtos", "0", donde, parametros);
    copia(db, "tProces", "0",
          donde + " AND NOT EXISTS (SELECT 1 FROM tTempMovtos t WHERE t.NumEmp = 1 AND t.Tipo = tProces.Tipo AND "
                  "t.Folio = tProces.Folio)",
          parametros);
    leeTodo(db, r.sql, r.parametros);
}

void pisoUtilidad(const Database &db, const ReportesDia::Reporte &r)
{
    const QString dia = kDia.toString(Qt::ISODate);
    db.exec("DELETE FROM tTempMovtos");
    copia(db, "tMovtos", "0", "NumeroDivisa = 1 AND Fecha < ?", {dia});
    copia(db, "tMovtos", "2", "NumeroDivisa = 1 AND Fecha <= ?", {dia});
    const QString procesadas = "FechaProceso >= ? AND NumeroDivisa = 1 AND Fecha || '' <= ?";
    copia(db, "tProces", "0", procesadas + " AND Fecha || '' < ?", {dia, dia, dia});
    copia(db, "tProces", "CASE WHEN FechaProceso = '" + dia + "' THEN 1 ELSE 2 END", procesadas, {dia, dia});
    leeTodo(db, r.sql, r.parametros);
}

// The pages of `r` laid out from the rows gathered, as the preview gets them.
void maqueta(TdmMain &dm, const ReportesDia::Reporte &r)
{
    ComponenteReporte rpt(QStringLiteral("rptMain"));
    rpt.setReportName(r.archivo);
    ReportEngine motor;
    if (!motor.cargaFormato(rpt.rutaPlantilla({dm.RutaBaseDatos, {}, {}, dm.RutaAplicacion})))
        throw std::runtime_error("no layout " + r.archivo.toStdString());
    for (const auto &[nombre, valor] : r.valores)
        motor.ponValor(nombre, valor);
    SqlRowSource filas(dm.dbMain().qt(), r.sql, r.parametros);
    const std::optional<reportes::ReportDocument> doc = motor.genera(filas);
    if (!doc)
        throw std::runtime_error("the pages were not laid out");
    benchmark::DoNotOptimize(doc->paginas());
}

struct Medida
{
    double programa = 0, reune = 0, maqueta = 0, piso = 0;
    int filas = 0;
};

double ms(const std::function<void()> &trabajo)
{
    QElapsedTimer reloj;
    reloj.start();
    trabajo();
    return reloj.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    DialogService::setTituloPrograma(QStringLiteral("Tavrin"));
    SinDialogos sinDialogos;
    DialogService::instala(&sinDialogos);
    // The program's own report layouts.
    Procesos::setCarpetaPrograma(QStringLiteral(TAVRIN_BINARY_DIR "/app"));
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("reporte.pdf");
    bool ok = true;
    std::map<std::pair<QString, QString>, Medida> medidas;
    BasesBench bases(QStringLiteral("Tavrin.db"), QStringLiteral("tv_reportesdia"));
    for (const auto &[label, spec] : bases.bases) {
        const Database db = Database::open(names::Main, spec);
        QElapsedTimer reloj;
        reloj.start();
        prepara(db);
        TdmMain dm;
        setDmMain(&dm);
        dm.EmpresaActiva = 1;
        dm.NombreComputadora = "BENCH";
        dm.ClaveEmpActual = "ADMIN";
        dm.NombreEmpActual = "ADMINISTRADOR";
        dm.NombreEmpresaActiva = "Casa de Cambio";
        dm.DivisaMN = "Moneda Nacional";
        dm.RutaAplicacion = dir.path() + "/";
        dm.RutaBaseDatos = dir.path();
        dm.RutaPravedb = dir.path() + "/Pravedb.zel";
        dm.FechaIniOps = QDate(2020, 1, 2);
        dm.FechaUltCierre = QDate(2024, 3, 4);
        dm.FechaAntCierre = QDate(2024, 3, 1);
        dm.FechaTrabajo = kDia;
        const CierreDelDia::Resultado cierre = CierreDelDia::Cierra(dm, kDia);
        if (cierre.estado != CierreDelDia::Resultado::Cerrado) {
            std::fprintf(stderr, "%s: the day did not close: %s\n", qPrintable(label), qPrintable(cierre.mensaje));
            return 1;
        }
        dm.FechaUltCierre = kDia;
        if (db.backend() == Backend::PostgreSQL)
            db.exec("ANALYZE");
        std::printf("%s: datos preparados y día cerrado en %.1f s\n", qPrintable(label), reloj.elapsed() / 1000.0);
        ok = planes(db) && ok;

        // The report pause is the only wait the program adds; it is left out here.
        dm.Pref.PausaShowRpt = 0;
        TfrmImpDia ventana;
        ventana.archivoPdf = pdf;
        const auto abre = [&](int clase) {
            ventana.hide();
            ventana.PonClase(clase);
            ventana.show();
            VentanaDia::Pon(ventana.edFecha, kDia);
            if (clase != ReportesDia::Operaciones)
                ventana.cbDivisas->setCurrentIndex(ventana.cbDivisas->findData(1));
        };
        const auto imprime = [&] {
            QFile::remove(pdf);
            ventana.btImprimirClick();
            if (!QFile::exists(pdf))
                throw std::runtime_error("the report was not written");
        };
        QList<int> divisas;
        for (const ReportesDia::Divisa &d : ReportesDia::DivisasDia(dm))
            divisas << d.numero;
        ReportesDia::EleccionOperaciones todas;
        const ReportesDia::Reporte operaciones = ReportesDia::DescribeOperaciones(dm, todas);
        const ReportesDia::Reporte balance = ReportesDia::DescribeBalance(dm, 1, kDia, "05/03/2024");
        const ReportesDia::Reporte utilidad = ReportesDia::DescribeUtilidad(dm, "05/03/2024");

        struct Caso
        {
            const char *nombre;
            int clase;
            const ReportesDia::Reporte &reporte;
            std::function<void()> prepara, piso; // the program's builder; the floor's statements and read
        };
        const std::vector<Caso> casos{
            {"Operaciones de C/V del Día", ReportesDia::Operaciones, operaciones,
             [&] {
                 const ReportesDia::Retencion tabla(dm, {"tTempMovtos"});
                 ReportesDia::PreparaOperaciones(dm, todas, kDia, ReportesDia::DivisasDia(dm), [](const QString &) {});
             },
             [&] { pisoOperaciones(db, divisas, operaciones); }},
            // The balance reads what the close wrote: its gathering is the report's read.
            {"Balance del día", ReportesDia::Balance, balance, [] {},
             [&] { leeTodo(db, balance.sql, balance.parametros); }},
            {"Determinación de Utilidad", ReportesDia::Utilidad, utilidad,
             [&] {
                 const ReportesDia::Retencion tabla(dm, {"tTempMovtos"});
                 dm.CargaDeterminacionUtilidad(1, true, kDia, false, true);
             },
             [&] { pisoUtilidad(db, utilidad); }},
        };
        for (const Caso &caso : casos) {
            abre(caso.clase);
            imprime(); // warms the caches
            const QString nombre = QString::fromUtf8(caso.nombre);
            int filas = 0;
            benchmark::RegisterBenchmark(
                QStringLiteral("%1/%2").arg(label, nombre).toStdString().c_str(),
                [&, clave = std::pair{label, nombre}](benchmark::State &state) {
                    Medida suma;
                    for (auto _ : state) {
                        suma.programa += ms(imprime);
                        suma.reune += ms(caso.prepara);
                        suma.reune += ms([&] { filas = leeTodo(db, caso.reporte.sql, caso.reporte.parametros); });
                        suma.maqueta += ms([&] { maqueta(dm, caso.reporte); });
                        suma.piso += ms(caso.piso);
                    }
                    const double n = double(state.iterations());
                    Medida &m = medidas[clave];
                    m = {suma.programa / n, suma.reune / n, suma.maqueta / n, suma.piso / n, filas};
                    state.counters["programa_ms"] = m.programa;
                    state.counters["reune_ms"] = m.reune;
                    state.counters["maqueta_ms"] = m.maqueta;
                    state.counters["piso_ms"] = m.piso;
                })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
            benchmark::ConsoleReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            benchmark::ClearRegisteredBenchmarks();
        }
        ventana.hide();
        setDmMain(nullptr);
        Database::close(names::Main);
    }
    // Each report from the button to its PDF file; its gathering (the builder and the read of its
    // rows) beside the floor, the same rows gathered by plain statements; the layout of its pages
    // from the rows gathered. The report's own work, the gathering and the layout, is held to half
    // a second; the PDF file also paints every page, which the preview does one page at a time.
    std::printf("\n%-12s %-28s %6s %9s %9s %9s %7s %9s\n", "", "reporte", "filas", "programa", "reune", "piso", "x",
                "maqueta");
    for (const auto &[clave, m] : medidas) {
        const double propio = m.reune + m.maqueta;
        std::printf("%-12s %-28s %6d %9.1f %9.1f %9.1f %7.2f %9.1f%s\n", qPrintable(clave.first),
                    qPrintable(clave.second), m.filas, m.programa, m.reune, m.piso, m.reune / m.piso, m.maqueta,
                    propio > 500 ? "  GATHERING AND LAYOUT OVER 500 ms" : "");
    }
    return ok ? 0 : 1;
}
