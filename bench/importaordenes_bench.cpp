// The order import on a busy branch: a 100,000-line Ria Envía file and a 20,000-block Intermex
// receipt file read and staged, and 5,000 staged orders registered among the 200,000 customers
// of bench/datosbench.h and 7,500 cities (half the beneficiaries and cities known, half new),
// each timed in the same run beside its floor: the same lines split and the same inserts,
// look-ups and deletions as plain prepared statements. SQLite always; PostgreSQL when
// TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one). The targets: each reading
// under 5 s, the registration under 10 s.
#include "basesbench.h"
#include "common/codec1252.h"
#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"
#include "datosbench.h"
#include "orders/archivosordenes.h"
#include "orders/importaordenes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

namespace {

// Each of these counts sizes the generated input and is also the total its case must report, so
// changing one moves the work and the check together.
constexpr int LineasRia = 100000;
constexpr int BloquesRecibo = 20000;
constexpr int Registradas = 5000;
// City keys are four digits: 7,500 cities leave room for the 2,500 new ones a run creates.
constexpr int Ciudades = 7500;

// Passed to both readers and to the registration instead of today's date, so a run does not depend
// on the day it is made. The order insert in pisoRegistro repeats it as the literal '2024-03-05',
// and the two must change together.
const QDate kHoy(2024, 3, 5);

// Destroys whatever the database held: the tables the schema lists for Main are dropped first,
// then only the ones this bench works with are created and filled.
void llena(const db::Database &bd)
{
    for (const db::TableDef &tabla : esquema::tablas(db::names::Main))
        bd.dropTable(tabla.name);
    for (const char *t : {"tOrdenes", "tCliente", "tCiudad", "tBancos", "tEmpresa", "tTempOrd"})
        bd.createTable(esquema::tabla(db::names::Main, QString::fromLatin1(t)));
    // Company 1 is the one main makes active. Company 2 has no orders here, but the customer
    // look-ups search NumEmp IN (1, 2), so both exist.
    bd.exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (1, 'Casa de Cambio'), (2, 'Otra')"));
    // Bank 5 ties the data together: its IdAgencia is the AG-1 that opens each Ria line, and its
    // number is the one pisoRegistro and planes use for the orders. The boolean is bound, not
    // written as a literal, so one text serves both backends.
    bd.exec(QStringLiteral("INSERT INTO tBancos (NumeroBanco, Banco, EsPagoEnvios, IdAgencia) VALUES (5, 'RIA', ?, "
                           "'AG-1')"),
            {true});
    datosbench::inserta(
        bd, QStringLiteral("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado) VALUES (?, ?, '014')"), Ciudades,
        [](int i) {
            // Row 7 becomes key 0007, CIUDAD 7. The keys run from 0000 to 7499, which leaves 7500
            // as the first free one for pisoRegistro.
            return QVariantList{QString::number(i).rightJustified(4, u'0'), QStringLiteral("CIUDAD %1").arg(i)};
        });
    // porRegistrar picks customers up to number 4998 * 11 = 54978, so the count loaded here must
    // stay above that or the even rows would name people who are not in the table.
    datosbench::insertaClientes(bd, datosbench::Clientes);
}

QByteArray archivoRia()
{
    QByteArray a;
    for (int i = 0; i < LineasRia; ++i) {
        // 29 empty fields, of which only some are filled; the rest still produce their separators,
        // so the positions stay fixed. pisoLectura skips a line with fewer than 28 fields.
        QStringList c(29);
        c[0] = QStringLiteral("AG-1");
        c[1] = QString::number(i);
        c[2] = QStringLiteral("OP%1").arg(i);
        c[4] = QStringLiteral("030524");
        c[5] = QStringLiteral("USD");
        // Amounts cycle from 100.50 to 999.50 as i % 900 goes from 0 to 899.
        c[6] = QStringLiteral("%1.50").arg(100 + i % 900);
        c[7] = QStringLiteral("RIA%1").arg(i, 8, 10, QLatin1Char('0'));
        c[10] = QStringLiteral("PEDRO");
        c[11] = QStringLiteral("SOLIS");
        c[19] = QStringLiteral("JUAN");
        c[20] = QStringLiteral("PEREZ");
        c[21] = QStringLiteral("LOPEZ");
        c[24] = QStringLiteral("TIJUANA");
        // The fields are plain ASCII, so Latin-1 loses nothing. Since the last line also ends in a
        // line break, splitting the file on it yields one empty piece at the end, which readers
        // have to skip.
        a += c.join(u'|').toLatin1() + "\r\n";
    }
    return a;
}

// The receipts Intermex prints: per order a block of eight lines (a blank line between blocks,
// which the reader drops), an amount in dollars or pesos, a name of two to five words.
QByteArray archivoRecibo()
{
    // The Ñ is stored as UTF-8 here, which is why the names go through fromUtf8 before the whole
    // text is encoded as Windows-1252.
    static const char *const nombres[] = {"JUAN PEREZ", "ANA MARIA RUIZ", "JOSE LUIS MORA DIAZ",
                                          "MARIA DE LA LUZ PEÑA"};
    QString a;
    for (int i = 0; i < BloquesRecibo; ++i) {
        a += QStringLiteral("Consecutivo: %1\r\n").arg(i + 1, 6, 10, QLatin1Char('0'));
        // The key is printed with a space inside, IX 00000042, and pisoRecibo removes it to get
        // IX00000042. The two spaces after the colon count too, because the floor cuts at fixed
        // offsets from the labels.
        a += QStringLiteral("Clave de envío:  IX %1 Agencia: CENTRO\r\n").arg(i, 8, 10, QLatin1Char('0'));
        // One block in three is in pesos with a thousands comma: block 0 reads $ 1,100.50 MN and
        // block 1 reads $ 101.25 DLL. The variable part stays between 100 and 999, so the group
        // after the comma has three digits.
        a += i % 3 == 0 ? QStringLiteral("Monto:  $ 1,%1.50 MN\r\n").arg(100 + i % 900)
                        : QStringLiteral("Monto:  $ %1.25 DLL\r\n").arg(100 + i % 900);
        a += QStringLiteral("Beneficiario:  %1\r\n").arg(QString::fromUtf8(nombres[i % 4]));
        a += QStringLiteral("Envía:  PEDRO SOLIS\r\n");
        a += QStringLiteral("Pagar en efectivo\r\n");
        // The second line break makes the blank line between blocks. Without blanks a block is
        // seven lines, from Consecutivo to Teléfono, and pisoRecibo steps by that number.
        a += QStringLiteral("Teléfono: (33) 1234-%1\r\n\r\n").arg(i % 10000, 4, 10, QLatin1Char('0'));
    }
    // The accented labels become single bytes here, so a reader must decode the same code page
    // before it can find envío or Envía.
    return codec1252::codifica(a);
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
        // The factor 11 spreads the known customers over the table instead of taking neighbouring
        // ones: row 2 is customer 22, row 4 is customer 44.
        if (i % 2 == 0) {
            const datosbench::ClienteBench c = datosbench::clienteBench(i * 11);
            // Lower case makes the match depend on the folded search forms; a plain comparison
            // with the stored name would miss it.
            r.nombre = c.nombre.toLower();
            r.apellidoPaterno = c.paterno;
            r.apellidoMaterno = c.materno;
            r.cdDestino = QStringLiteral("ciudad %1").arg(i);
        } else {
            // Each odd row has its own name and city, so it cannot match one created by an earlier
            // row. The surname IMPORTADO and the prefix NUEVA CIUDAD are what deshaz deletes by,
            // so they must change there too.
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
    // The known cities start with CIUDAD, not NUEVA, so the pattern leaves them in place.
    bd.exec(QStringLiteral("DELETE FROM tCiudad WHERE Ciudad LIKE 'NUEVA CIUDAD %'"));
}

// The reading's floor: the same lines split and the same rows inserted by one prepared statement.
int pisoLectura(const db::Database &bd, const QByteArray &archivo)
{
    // One transaction for the whole file, so the floor pays for a single commit and not for one
    // per row.
    db::Transaction t(bd);
    QSqlQuery q(bd.qt());
    q.prepare(QStringLiteral("INSERT INTO tTempOrd (Company, Codigo, Divisa, Cantidad, Nombre, ApellidoPaterno, "
                             "ApellidoMaterno, CdDestino) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    int n = 0;
    for (const QByteArray &linea : archivo.split('\n')) {
        // Trimming drops the carriage return that splitting on the line feed alone leaves at the
        // end.
        const QList<QByteArray> c = linea.trimmed().split('|');
        if (c.size() < 28)
            continue;
        // The values follow the order of the column list above, as they are bound by position. The
        // indexes are the ones archivoRia fills: 7 the code, 5 the currency, 6 the amount, 19 to
        // 21 the name, 24 the city.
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

// The receipts' floor: the same blocks found by plain searches of their lines and the same rows
// inserted by one prepared statement.
int pisoRecibo(const db::Database &bd, const QByteArray &archivo)
{
    // Blank lines go first, so the lines of a block sit next to each other and can be reached by a
    // fixed distance from its Consecutivo line.
    QStringList lineas;
    for (const QString &l : codec1252::decodifica(archivo).split(u'\n'))
        if (!l.trimmed().isEmpty())
            lineas << l;
    db::Transaction t(bd);
    QSqlQuery q(bd.qt());
    q.prepare(QStringLiteral("INSERT INTO tTempOrd (Company, Codigo, Divisa, Cantidad, Nombre, Remitente, Tel) "
                             "VALUES ('INTERMEX', ?, ?, ?, ?, ?, ?)"));
    int n = 0;
    // The bound keeps lineas[i + 6] inside the list, so an incomplete block at the end is never
    // read.
    for (qsizetype i = 0; i + 6 < lineas.size(); ++i) {
        if (!lineas[i].startsWith(u"Consecutivo"))
            continue;
        const QString &clave = lineas[i + 1];
        // The label envío, its colon and two spaces take eight characters, so the key starts at
        // envio + 8 and runs up to Agencia.
        const qsizetype envio = clave.indexOf(u"envío"), agencia = clave.indexOf(u"Agencia");
        const QString &monto = lineas[i + 2];
        const qsizetype signo = monto.indexOf(u'$');
        const bool dolares = monto.contains(u"DLL");
        // For $ 1,100.50 MN the cut runs from after the dollar sign to the last space, and without
        // the comma it converts to 1100.5. The offsets 15 and 8 skip the labels Beneficiario and
        // Envía with their colon and two spaces.
        const QVariantList v{clave.mid(envio + 8, agencia - envio - 8).remove(u' '),
                             dolares ? QStringLiteral("USD") : QStringLiteral("MN"),
                             monto.mid(signo + 1, monto.lastIndexOf(u' ') - signo - 1).remove(u',').toDouble(),
                             lineas[i + 3].mid(15).trimmed(),
                             lineas[i + 4].mid(8).trimmed(),
                             lineas[i + 6].mid(10).remove(u' ').remove(u'(').remove(u')').remove(u'-')};
        for (int c = 0; c < v.size(); ++c)
            q.bindValue(c, v[c]);
        q.exec();
        ++n;
        // Together with the loop's own increment this moves seven lines on, to the next
        // Consecutivo.
        i += 6;
    }
    t.commit();
    return n;
}

// The registration's floor: per row the customer and city looked up by their indexed forms,
// a new one inserted when missing, the order inserted and the staged row deleted.
int pisoRegistro(const db::Database &bd, const QList<ArchivosOrdenes::Renglon> &l)
{
    db::Transaction t(bd);
    // The five statements are prepared once and rebound for each order, so parsing is not paid
    // 5,000 times.
    QSqlQuery cliente(bd.qt()), ciudad(bd.qt()), nuevoCliente(bd.qt()), nuevaCiudad(bd.qt()), orden(bd.qt());
    cliente.prepare(QStringLiteral("SELECT ClaveCliente FROM tCliente WHERE NumEmp IN (1, 2) AND BusNombre = ? AND "
                                   "BusApPaterno = ? LIMIT 1"));
    // The column is folded in SQL and the bound name is lowered in the loop, so ciudad 8 finds
    // CIUDAD 8.
    ciudad.prepare(QStringLiteral("SELECT ClaveCiudad FROM tCiudad WHERE %1 = ?")
                       .arg(bd.dialect().foldedSql(bd.dialect().quote(QStringLiteral("Ciudad")))));
    nuevoCliente.prepare(QStringLiteral("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, "
                                        "ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (1, ?, ?, 'IMPORTADO', "
                                        "'100', '1000', '100')"));
    nuevaCiudad.prepare(QStringLiteral("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado) VALUES (?, ?, '098')"));
    orden.prepare(QStringLiteral("INSERT INTO tOrdenes (NumEmp, Codigo, ClaveCliente, NumeroBanco, Fecha, "
                                 "NumeroDivisa, Cantidad, Pagado, Impreso, Cancelado, Procesado, Bloqueada, CdDestino, "
                                 "FolioEgr) VALUES (1, ?, ?, 5, '2024-03-05', 1, ?, 0, 0, 0, 0, 0, ?, -1)"));
    // Both counters are raised before use: the first new customer is 20000001 and the first new
    // city 7500. The 2,500 new cities end at 9999, the last four-digit key.
    int claveCliente = 20000000, claveCiudad = Ciudades - 1;
    for (const ArchivosOrdenes::Renglon &r : l) {
        // The search columns hold normalised text, so the name must pass through the same Forma
        // before it is compared.
        cliente.bindValue(0, SombrasCliente::Forma(r.nombre));
        cliente.bindValue(1, SombrasCliente::Forma(r.apellidoPaterno));
        cliente.exec();
        // An empty key stands for not found, and sends the row to the insert below.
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
    // The staged rows go in one statement at the end, inside the same transaction as the orders.
    bd.exec(QStringLiteral("DELETE FROM tTempOrd"));
    t.commit();
    return int(l.size());
}

// The plans of the registration's look-ups, in the shape it runs them (two rows of values): the
// beneficiaries by their search forms, the cities by their folded name, the orders by their key.
void planes(const db::Database &bd)
{
    const db::Dialect &d = bd.dialect();
    const QString ciudad = d.foldedSql(d.quote(QStringLiteral("Ciudad")));
    // The second query below looks for a prefix by means of a range, which is only right if the
    // text is compared by code point and not by a language's collation.
    const QString apsNomb = d.codePointSql(QStringLiteral("c.BusApsNomb"));
    // Plain EXPLAIN in SQLite lists the bytecode of the statement; the QUERY PLAN form gives the
    // readable steps. Neither form runs the query.
    const QString explica =
        bd.backend() == db::Backend::SQLite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ");
    // Only the first row carries casts, as they settle the column types for both. The six markers
    // are filled by one arg call per query: three texts for each row.
    const QString valores =
        QStringLiteral("(VALUES (CAST(0 AS INTEGER), CAST('JUAN' AS TEXT), CAST('%1' AS TEXT), "
                       "CAST('%2' AS TEXT), CAST('%3' AS TEXT)), (1, 'ANA', '%4', '%5', '%6')) AS v");
    // In the second query the range from 'PEREZ ' to 'PEREZ!' is a prefix search: the exclamation
    // mark follows the space in code point order, so 'PEREZ ANA' falls inside and 'PEREZA'
    // outside. These texts are copies of the registration's shape and have to be kept in step with
    // it by hand.
    for (const QString &consulta :
         {QStringLiteral("SELECT v.column1, c.NumEmp, MIN(c.ClaveCliente) FROM %1 CROSS JOIN tCliente c WHERE "
                         "c.NumEmp IN (1, 2) AND c.BusNombre = v.column2 AND c.BusApsNomb = v.column3 AND "
                         "c.BusApPaterno = v.column4 AND c.BusApMaterno = v.column5 GROUP BY v.column1, c.NumEmp")
              .arg(valores.arg("PEREZ LOPEZ JUAN", "PEREZ", "LOPEZ", "RUIZ DIAZ ANA", "RUIZ", "DIAZ")),
          QStringLiteral("SELECT v.column1, c.NumEmp, MIN(c.ClaveCliente) FROM %1 CROSS JOIN tCliente c WHERE "
                         "c.NumEmp IN (1, 2) AND c.BusNombre = v.column2 AND %2 >= v.column3 AND %2 < v.column4 AND "
                         "c.BusApPaterno = v.column5 GROUP BY v.column1, c.NumEmp")
              .arg(valores.arg("PEREZ ", "PEREZ!", "PEREZ", "RUIZ ", "RUIZ!", "RUIZ"), apsNomb),
          QStringLiteral("SELECT %1, MIN(ClaveCiudad) FROM tCiudad WHERE %1 IN ('ciudad 7', 'nueva ciudad 9') GROUP "
                         "BY %1")
              .arg(ciudad),
          QStringLiteral("SELECT Codigo FROM tOrdenes WHERE NumEmp = 1 AND NumeroBanco = 5 AND Codigo IN ('R1', "
                         "'R2')")}) {
        // The first two queries share their first 90 characters, so their headings look alike and
        // only their order tells them apart.
        std::printf("  %s\n", qPrintable(consulta.left(90) + QStringLiteral("...")));
        // The text of the plan is the last column in both backends: SQLite puts its detail after
        // the numeric ones, and PostgreSQL returns a single column.
        bd.forEach(explica + consulta, {}, [](const QSqlQuery &q) {
            std::printf("    plan: %s\n", qPrintable(q.value(q.record().count() - 1).toString()));
        });
    }
}

// One case: the program's work and its floor on the same data, each after `antes` (not timed).
struct Caso
{
    // Follows the base's name and a slash in the benchmark's name, which is also the key of its
    // row in the final table.
    QString nombre;
    double objetivoMs;
    // Runs twice per iteration, before the program and again before the floor, so it must restore
    // the same start whichever of the two ran last.
    std::function<void()> antes;
    std::function<bool()> programa; // false when it did not do the whole work
    std::function<void()> piso;
};

struct Cifra
{
    // Means per iteration in milliseconds, except objetivo, which is the target as given.
    double programa = 0, piso = 0, objetivo = 0;
};

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the QApplication is built, which is when Qt picks its platform; with
    // offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BasesBench bases(QStringLiteral("Tavrin.db"), QStringLiteral("importaordenes_bench"));
    // The inputs are built once, outside any timing, and shared by the bases, so each backend gets
    // identical bytes and rows.
    const QByteArray ria = archivoRia();
    const QByteArray recibo = archivoRecibo();
    const QList<ArchivosOrdenes::Renglon> renglones = porRegistrar();
    // Declared outside the loop because the benchmarks write into it by reference and the table is
    // printed after the last base is closed.
    std::map<std::string, Cifra> cifras;
    for (const auto &[nombre, spec] : bases.bases) {
        const db::Database bd = db::Database::open(db::names::Main, spec);
        llena(bd);
        // Fresh statistics for the tables just loaded, as PostgreSQL's planner would otherwise
        // choose its plans on defaults.
        if (bd.backend() == db::Backend::PostgreSQL)
            bd.exec(QStringLiteral("ANALYZE"));
        TdmMain dm;
        dm.EmpresaActiva = 1;
        dm.NivelEmpActual = 0;
        dm.ClaveEmpActual = QStringLiteral("ADMIN");
        // The pointer refers to a local of this turn of the loop, so it is cleared below before dm
        // goes out of scope.
        setDmMain(&dm);

        const auto vaciaLista = [&] { bd.exec(QStringLiteral("DELETE FROM tTempOrd")); };
        // The order matters: deshaz also empties tTempOrd, so staging first would leave nothing to
        // register.
        const auto listaPorRegistrar = [&] {
            deshaz(bd);
            ImportaOrdenes::Agrega(dm, renglones);
        };
        const QList<Caso> casos{
            {QStringLiteral("ria-100000-lineas"), 5000, vaciaLista,
             [&] {
                 // The timed work covers parsing and staging, but the check counts only the parsed
                 // lines.
                 const auto l = ArchivosOrdenes::LeeRiaEnvia(ria, kHoy);
                 ImportaOrdenes::Agrega(dm, l.renglones);
                 return l.renglones.size() == LineasRia;
             },
             [&] { benchmark::DoNotOptimize(pisoLectura(bd, ria)); }},
            {QStringLiteral("intermex-recibo-20000-bloques"), 5000, vaciaLista,
             [&] {
                 const auto l = ArchivosOrdenes::LeeIntermexRecibo(recibo, kHoy);
                 ImportaOrdenes::Agrega(dm, l.renglones);
                 return l.renglones.size() == BloquesRecibo;
             },
             [&] { benchmark::DoNotOptimize(pisoRecibo(bd, recibo)); }},
            {QStringLiteral("registro-5000-ordenes"), 10000, listaPorRegistrar,
             [&] {
                 const auto r = ImportaOrdenes::Registra(dm, kHoy, ImportaOrdenes::Registro::Csv, {},
                                                         QDateTime::currentDateTime());
                 return r.generadas == Registradas;
             },
             [&] { benchmark::DoNotOptimize(pisoRegistro(bd, renglones)); }},
        };
        for (const Caso &caso : casos) {
            const std::string clave = (nombre + u'/' + caso.nombre).toStdString();
            // The case and its key are copied into the lambda because the benchmarks run after
            // this loop has ended; only cifras, which lives longer, is held by reference.
            benchmark::RegisterBenchmark(clave.c_str(),
                                         [&cifras, caso, clave](benchmark::State &estado) {
                                             Cifra suma;
                                             for (auto _ : estado) {
                                                 caso.antes();
                                                 QElapsedTimer reloj;
                                                 reloj.start();
                                                 if (!caso.programa())
                                                     estado.SkipWithError("no hizo todo el trabajo");
                                                 // Read before the second preparation, so resetting
                                                 // the data does not count as program time.
                                                 const double programa = double(reloj.nsecsElapsed()) / 1e6;
                                                 caso.antes();
                                                 reloj.restart();
                                                 caso.piso();
                                                 suma.piso += double(reloj.nsecsElapsed()) / 1e6;
                                                 suma.programa += programa;
                                                 // The library expects seconds, so 2500 ms is handed
                                                 // over as 2.5. Only the program's time is reported
                                                 // this way; the floor appears in the counters.
                                                 estado.SetIterationTime(programa / 1e3);
                                             }
                                             const double n = double(estado.iterations());
                                             Cifra &c = cifras[clave];
                                             // Assigned, not added, so if the library calls the
                                             // function again for the same key the last call's
                                             // means remain.
                                             c = {suma.programa / n, suma.piso / n, caso.objetivoMs};
                                             estado.counters["programa_ms"] = c.programa;
                                             estado.counters["piso_ms"] = c.piso;
                                             estado.counters["x"] = c.programa / c.piso;
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(2);
        }
        // A reporter of its own for each base: the library's default one does not outlive a run.
        benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        // The registered cases hold references to this turn's bd and dm. Left in place, they would
        // run again with the next base, after those objects are gone.
        benchmark::ClearRegisteredBenchmarks();
        // After the runs, with the orders they registered in the tables.
        if (bd.backend() == db::Backend::PostgreSQL)
            bd.exec(QStringLiteral("ANALYZE"));
        std::printf("%s:\n", qPrintable(nombre));
        // Needs the connection still open and the tables still filled, so it comes before the
        // close.
        planes(bd);
        setDmMain(nullptr);
        db::Database::close(db::names::Main);
    }
    // Each figure beside its floor and its target; the machine's load, as it moves the figures.
    double carga[3] = {0, 0, 0};
    // The averages over 1, 5 and 15 minutes; the zeros stay if the system cannot give them.
    getloadavg(carga, 3);
    std::printf("\n%-42s %12s %10s %6s %12s\n", "", "programa_ms", "piso_ms", "x", "objetivo_ms");
    // The map sorts by key, so the rows come out grouped by base. A case left out by a command
    // line filter has no row, and a missed target only adds the note, as the exit code stays 0.
    for (const auto &[clave, c] : cifras)
        std::printf("%-42s %12.0f %10.0f %6.2f %12.0f%s\n", clave.c_str(), c.programa, c.piso, c.programa / c.piso,
                    c.objetivo, c.programa < c.objetivo ? "" : "  (por encima del objetivo)");
    std::printf("carga media: %.2f %.2f %.2f\n", carga[0], carga[1], carga[2]);
    benchmark::Shutdown();
    return 0;
}
