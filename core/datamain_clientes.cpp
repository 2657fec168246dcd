// A customer's accumulated operations, the branch's header lines and city, the activity
// class of the quarterly report, the postal-code lookup and the breakdown of the operation
// being recorded.

#include "common/csv.h"
#include "common/dialogservice.h"
#include "core/acumuladosclientes.h"
#include "core/datamain.h"
#include "core/datamain_p.h"
#include "core/operacionesperiodo.h"

#include <QDebug>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <tuple>
#include <vector>

using namespace datamain_p;

namespace {

// The defaults matter: a number missing from the catalogue is evaluated as a plain Divisa{}, which
// is neither product nor document and whose related currency, -1, matches none.
struct Divisa
{
    QString nombre, simbolo, grupo;
    int divisaRel = -1;
    bool esProducto = false;
    bool pagare = false;
};

// Loads the whole catalogue once into memory, keyed by currency number, so that the routines below
// can judge each operation row without a query per row.
QHash<int, Divisa> divisas(const db::Database &db)
{
    const Sql q(db);
    QHash<int, Divisa> r;
    db.forEach(
        QStringLiteral("SELECT %1 FROM %2")
            .arg(q.lista({"NumeroDivisa", "Divisa", "Simbolo", "ClaveGrupo", "DivisaRel", "EsProducto", "Pagare"}),
                 q("tDivisas")),
        {},
        [&](const QSqlQuery &f) {
            r.insert(f.value(0).toInt(),
                     Divisa{f.value(1).toString(), f.value(2).toString(), f.value(3).toString(), f.value(4).toInt(),
                            f.value(5).toLongLong() != 0, f.value(6).toLongLong() != 0});
        },
        QStringLiteral("tDivisas"));
    return r;
}

// The currency code of an operation row as the reports write it.
QString monTxt(int numeroDivisa, const QString &simbolo)
{
    const QString s = simbolo.trimmed().toUpper();
    // Number 0 is settled before the symbol is looked at, so it gives "1" whatever the catalogue
    // says.
    if (numeroDivisa == 0)
        return QStringLiteral("1");
    // An empty symbol lands here too, so a currency missing from the catalogue is written as "2"
    // unless its number is 0.
    if (numeroDivisa == 1 || s.isEmpty() || s == QLatin1String("USD") || s == QLatin1String("DLL") ||
        s == QLatin1String("DLLS") || s == QLatin1String("DOL"))
        return QStringLiteral("2");
    if (s == QLatin1String("M.N.") || s == QLatin1String("MXN"))
        return QStringLiteral("1");
    // Other symbols are cut to three characters: "euro " becomes "EURO" above and leaves as "EUR".
    return s.left(3);
}

// The monetary instrument of a currency: cash, unless a currency of the catalogue is a
// document or coined gold, platinum or silver.
int instrumento(int numeroDivisa, const QHash<int, Divisa> &cat)
{
    // Numbers 0 and 1 are cash by definition here, and the catalogue is not consulted for them; an
    // unknown number falls back to cash as well.
    if (numeroDivisa == 0 || numeroDivisa == 1 || !cat.contains(numeroDivisa))
        return 1;
    const Divisa &d = cat[numeroDivisa];
    const QString nombre = d.nombre.toUpper();
    // The document flag is tested before the name, so a document whose name mentions a metal still
    // gives 2.
    if (d.pagare)
        return 2;
    // The words are looked for anywhere in the upper-cased name, and this test runs first: a name
    // holding both ORO and PLATA gives 5, not 6.
    if (nombre.contains(QLatin1String("ORO")) || nombre.contains(QLatin1String("PLATINO")))
        return 5;
    if (nombre.contains(QLatin1String("PLATA")))
        return 6;
    return 1;
}

// Writes the fewest digits that read back as the same double, with no padding zeros: 20.0 gives
// "20" and 0.5 gives "0.5".
QString numeroCorto(double valor)
{
    return QString::number(valor, 'g', QLocale::FloatingPointShortest);
}

// Holds the opener in a function-local static, which is built on first use, so the installer may
// run at any moment of start-up. It is empty until something is installed, and whoever calls it
// must test that first.
std::function<void()> &reporteIdentificaciones()
{
    static std::function<void()> f;
    return f;
}

} // namespace

namespace DataMain {
// The identifications report window lives in a later folder; the program installs its opener.
void instalaReporteIdentificaciones(std::function<void()> abre)
{
    // A second installation replaces the first, and an empty function takes the opener away again.
    reporteIdentificaciones() = std::move(abre);
}
} // namespace DataMain

namespace {

// How one gathered operation row counts in a customer's totals; shared by the one-customer
// and the all-customers routines so that both give the same numbers.
struct Contada
{
    bool fuera = true;      // a product or a currency of group "1003": not looked at
    bool enDolares = false; // the currency, or its related one, is number 1
    bool cuenta = false;    // reaches the consideration limit (or every row counts)
    qint64 pesos = 0;       // quantity times rate, in cents
    int instrumento = 1;
};

// Judges one row without touching any total. With 200 units at a rate of 20 the row is worth
// 400000 cents; at a dollar rate of 16 that is 4000 / 16 = 250 dollars, so with the limit switched
// on and set at 300 it does not count, and at 250 it does.
Contada evalua(int numero, double cantidad, double cotizacion, const QHash<int, Divisa> &cat, double cotizUSD,
               double minUSD, bool soloIdentificables)
{
    Contada c;
    // value() gives a default Divisa for an unknown number, so such a row is still evaluated
    // instead of being left out.
    const Divisa d = cat.value(numero);
    // The result leaves with fuera still true and the rest at its defaults; callers have to test
    // fuera before they read the other fields.
    if (d.esProducto || d.grupo == QLatin1String("1003"))
        return c;
    c.fuera = false;
    c.pesos = centavos(cantidad * cotizacion);
    c.enDolares = numero == 1 || d.divisaRel == 1;
    // Dollar rows are measured by their quantity and the others by their pesos converted at
    // cotizUSD. Without a positive dollar rate the value is 0, which avoids the division and keeps
    // the row under any positive limit.
    const double valorUSD = c.enDolares ? cantidad : (cotizUSD > 0 ? pesosDeCentavos(c.pesos) / cotizUSD : 0);
    // The limit is inclusive, and with soloIdentificables off every row that got this far counts.
    c.cuenta = !(soloIdentificables && valorUSD < minUSD);
    c.instrumento = instrumento(numero, cat);
    return c;
}

// Adds a row the caller has already accepted, that is, with fuera false and cuenta true. The pesos
// go to centavosPeriodo and not to a.pesos, which the caller must fill from the cents once all
// rows are in.
void suma(DataMain::AcumuladoCliente &a, const Contada &c, bool compra, double cantidad, qint64 &centavosPeriodo)
{
    centavosPeriodo += c.pesos;
    ++a.numOps;
    if (compra)
        ++a.numCompras;
    else
        ++a.numVentas;
    if (c.enDolares)
        a.usd += cantidad;
    // The instrument number is itself the index into the array, so slot 0 stays untouched; the
    // range test guards the access if instrumento() ever returns a new number.
    if (c.instrumento >= 1 && c.instrumento <= 7)
        ++a.porInstrumento[size_t(c.instrumento)];
}

// Rounds a finished dollar sum; the callers apply it once after the last row, so that rounding
// errors do not pile up row by row. Zero and negative sums pass unchanged.
double dolaresRedondeados(double usd)
{
    return usd > 0 ? DataMain::Redondea(2, usd) : usd;
}

// The one-customer gathering through the transfer table: false when it could not gather.
bool acumulaCliente(TdmMain &dm, const QString &claveCliente, double &pesosDia, const QDate &fechaFin,
                    const QDate &fechaIni, double cotizUSD, double minUSD, double &pesosPeriodo, QString &folios,
                    QString &primeraFecha, QString &instrumentos, double &usdDia, DataMain::AcumuladoCliente &a)
{
    // All results are reset before anything can fail, so an early return leaves zeros and empty
    // texts instead of the previous customer's figures.
    pesosDia = pesosPeriodo = usdDia = 0;
    folios.clear();
    primeraFecha.clear();
    instrumentos.clear();
    a = DataMain::AcumuladoCliente{};
    qint64 cDia = 0, cPeriodo = 0;
    try {
        const db::Database trans = dm.dbTrans();
        // The table must be emptied before the load: the query further down has no customer filter
        // and would count any rows left from an earlier gathering.
        trans.exec(QStringLiteral("DELETE FROM ") + trans.dialect().quote(QStringLiteral("tEnvioInfo")), {},
                   QStringLiteral("tEnvioInfo"));
        // A result of 2 is treated as not gathered, and the rows in the table are then not read at
        // all.
        if (dm.CargaOperacionesPeriodo(-1, QString(), fechaIni, fechaFin, claveCliente, false, false, false) == 2)
            return false;

        const QHash<int, Divisa> cat = divisas(dm.dbMain());
        // This preference decides whether minUSD applies; at 0 every row that is not left out
        // counts towards the period.
        const bool soloIdentificables = dm.Pref.UtiLiIdInu != 0;
        const Sql q(trans);
        // The fixed order makes the texts repeatable: the folios and currency codes are appended
        // in the order in which the rows arrive.
        trans.forEach(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                .arg(q.lista({"Tipo", "Folio", "NumeroDivisa", "Cantidad", "Cotizacion", "Fecha"}), q("tEnvioInfo"),
                     q.lista({"NumEmp", "Tipo", "Folio", "NumeroDivisa"})),
            {},
            [&](const QSqlQuery &r) {
                const QString tipo = r.value(0).toString();
                const int numero = r.value(2).toInt();
                const double cantidad = r.value(3).toDouble();
                const QDate fecha = campo(r, 5, db::FieldType::Date).toDate();
                const Contada c =
                    evalua(numero, cantidad, r.value(4).toDouble(), cat, cotizUSD, minUSD, soloIdentificables);
                if (c.fuera)
                    return;
                // The day's totals are added before the limit test below, so they include rows of
                // fechaFin that are too small to count in the period.
                if (fecha == fechaFin)
                    cDia += c.pesos;
                if (c.enDolares && fecha == fechaFin)
                    usdDia += cantidad;
                // One row in another currency is enough to clear the flag, even if that row stays
                // under the limit and adds nothing else.
                if (!c.enDolares)
                    a.todoEnUSD = false;
                if (!c.cuenta)
                    return;
                suma(a, c, tipo == QLatin1String("C"), cantidad, cPeriodo);
                // Each counted row adds its type, folio and a dot, so purchase 12 followed by sale
                // 7 reads "C12.V7.". An operation with rows in two currencies shows its folio
                // twice.
                folios += tipo + r.value(1).toString() + QLatin1Char('.');
                const QString codigo = monTxt(numero, cat.value(numero).simbolo);
                // The first code brings the heading with it and later ones are appended if not yet
                // present: codes 1 and 2 give "Cves Monedas  1 2", with two spaces after the
                // heading.
                if (!instrumentos.contains(codigo))
                    instrumentos = (instrumentos.isEmpty() ? QStringLiteral("Cves Monedas ") : instrumentos) +
                                   QLatin1Char(' ') + codigo;
                if (primeraFecha.isEmpty())
                    primeraFecha = fecha.toString(QStringLiteral("dd/MM/yyyy"));
            },
            QStringLiteral("tEnvioInfo"));
    } catch (const db::DbError &e) {
        // Another till filling the transfer table, or a row it cannot take: the counts would lie.
        qWarning() << "customer totals: the operations of" << claveCliente << "cannot be gathered:" << e.what();
        // The failure may come halfway through the rows, so whatever was gathered is thrown away.
        // pesosDia and pesosPeriodo need no reset, since they are written only after the loop and
        // are still 0.
        folios.clear();
        primeraFecha.clear();
        instrumentos.clear();
        usdDia = 0;
        a = DataMain::AcumuladoCliente{};
        return false;
    }
    // The sums were kept as whole cents and become pesos only here, so adding many rows brings in
    // no floating-point drift.
    pesosDia = pesosDeCentavos(cDia);
    pesosPeriodo = a.pesos = pesosDeCentavos(cPeriodo);
    usdDia = dolaresRedondeados(usdDia);
    a.usd = dolaresRedondeados(a.usd);
    return true;
}

} // namespace

// Spreads the gathered totals over the separate output parameters. The success flag is dropped
// here, so a failed gathering looks like a customer without operations; a caller who needs to tell
// them apart can use the DataMain function of the same name.
void TdmMain::AcumulaOperacionesCliente(const QString &claveCliente, double &pesosDia, const QDate &fechaFin,
                                        const QDate &fechaIni, double cotizUSD, double minUSD, double &pesosPeriodo,
                                        QString &folios, QString &primeraFecha, QString &instrumentos, bool &todoEnUSD,
                                        double &usdDia, double &usdPeriodo, int &numOps, int &numCompras,
                                        int &numVentas, ConteoInstrumentos &porInstrumento)
{
    DataMain::AcumuladoCliente a;
    acumulaCliente(*this, claveCliente, pesosDia, fechaFin, fechaIni, cotizUSD, minUSD, pesosPeriodo, folios,
                   primeraFecha, instrumentos, usdDia, a);
    todoEnUSD = a.todoEnUSD;
    usdPeriodo = a.usd;
    numOps = a.numOps;
    numCompras = a.numCompras;
    numVentas = a.numVentas;
    porInstrumento = a.porInstrumento;
}

// Returns the totals in one structure and discards the day figures and texts. False means that the
// rows could not be gathered, while true with zeros means that nothing counted.
bool DataMain::AcumulaOperacionesCliente(TdmMain &dm, const QString &claveCliente, const QDate &fechaIni,
                                         const QDate &fechaFin, double cotizUSD, double minUSD,
                                         AcumuladoCliente &acumulado)
{
    double pesosDia = 0, pesosPeriodo = 0, usdDia = 0;
    QString folios, primera, instrumentos;
    return acumulaCliente(dm, claveCliente, pesosDia, fechaFin, fechaIni, cotizUSD, minUSD, pesosPeriodo, folios,
                          primera, instrumentos, usdDia, acumulado);
}

// Reads both operation tables directly, without the transfer table, and groups the rows by
// customer in memory. A customer without rows in the period is absent from the result, while one
// whose rows are all left out has an entry with zero totals. Database errors are not caught here
// and reach the caller.
QHash<QString, DataMain::AcumuladoCliente> DataMain::AcumulaOperacionesClientes(TdmMain &dm, const QDate &fechaIni,
                                                                                const QDate &fechaFin, double cotizUSD,
                                                                                double minUSD)
{
    // The rows as the one-customer routine gathers them: the open rows each on its own, every
    // processed part added onto the customer's row of the same type and folio (the one of the
    // lowest currency number), or on its own when there is none.
    struct Fila
    {
        QString tipo;
        qint64 folio = 0;
        int numero = 0;
        qint64 cantidad = 0; // cents
        double cotizacion = 0;
    };
    const db::Database db = dm.dbMain();
    const Sql q(db);
    QHash<QString, std::vector<Fila>> porCliente;
    // The open rows have to be read first, because each processed part looks for a row already
    // stored to join.
    for (const QString &tabla : {QStringLiteral("tMovtos"), QStringLiteral("tProces")}) {
        const bool procesada = tabla == QLatin1String("tProces");
        db.forEach(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ? AND %3 <= ? AND (%4 = ? OR %4 = ?) AND %5 = ? AND %6 <> ?")
                .arg(q.lista({"ClaveCliente", "Tipo", "Folio", "NumeroDivisa", "Cantidad", "Cotizacion"}), q(tabla),
                     q("Fecha"), q("Tipo"), q("Cancelado"), q("ClaveCliente")),
            {v(fechaIni), v(fechaFin), QStringLiteral("C"), QStringLiteral("V"), v(false), QStringLiteral("")},
            [&](const QSqlQuery &r) {
                std::vector<Fila> &filas = porCliente[r.value(0).toString()];
                Fila f{r.value(1).toString(), r.value(2).toLongLong(), r.value(3).toInt(),
                       centavos(r.value(4).toDouble()), r.value(5).toDouble()};
                if (procesada) {
                    // Picks the matching row with the lowest currency number. The candidates
                    // include processed parts stored earlier on their own, so several parts of one
                    // operation without an open row also end up together.
                    Fila *destino = nullptr;
                    for (Fila &e : filas)
                        if (e.tipo == f.tipo && e.folio == f.folio && (!destino || e.numero < destino->numero))
                            destino = &e;
                    if (destino) {
                        // Only the quantity is added; the row keeps its own currency and rate. An
                        // open row of 100.00 with a part of 50.00 becomes 10000 + 5000 = 15000
                        // cents, still one operation.
                        destino->cantidad += f.cantidad;
                        return;
                    }
                }
                filas.push_back(std::move(f));
            },
            tabla);
    }

    const QHash<int, Divisa> cat = divisas(db);
    const bool soloIdentificables = dm.Pref.UtiLiIdInu != 0;
    QHash<QString, DataMain::AcumuladoCliente> r;
    r.reserve(porCliente.size());
    for (auto it = porCliente.begin(); it != porCliente.end(); ++it) {
        std::vector<Fila> &filas = it.value();
        // Sorts by type, folio and currency number, so the dollar quantities, which are doubles,
        // are added in an order that does not depend on how the database returned the rows.
        std::sort(filas.begin(), filas.end(), [](const Fila &a, const Fila &b) {
            return std::tie(a.tipo, a.folio, a.numero) < std::tie(b.tipo, b.folio, b.numero);
        });
        DataMain::AcumuladoCliente a;
        qint64 cPeriodo = 0;
        for (const Fila &f : filas) {
            const double cantidad = pesosDeCentavos(f.cantidad);
            // The limit is tested after the parts were joined, so it applies to the whole: with a
            // limit of 1000 dollars, an open 600 and a processed 500 count as one operation of
            // 1100.
            const Contada c = evalua(f.numero, cantidad, f.cotizacion, cat, cotizUSD, minUSD, soloIdentificables);
            if (c.fuera)
                continue;
            if (!c.enDolares)
                a.todoEnUSD = false;
            if (c.cuenta)
                suma(a, c, f.tipo == QLatin1String("C"), cantidad, cPeriodo);
        }
        a.pesos = pesosDeCentavos(cPeriodo);
        a.usd = dolaresRedondeados(a.usd);
        r.insert(it.key(), a);
    }
    return r;
}

// Falls back to 30 when the setting is empty or not a whole number. " 45 " gives 45 and "45 d"
// gives 30; zero and negative numbers are accepted as written.
int DataMain::LeeVencExp(const TdmMain &dm)
{
    bool ok = false;
    const int dias = datamain_p::ajustePravedb(dm, QStringLiteral("VencExp")).trimmed().toInt(&ok);
    return ok ? dias : 30;
}

// Looks for one uncancelled purchase or sale with both dates included, first among the open rows
// and then among the processed ones. It stops at the first hit, so the second table is read only
// when the first has none.
bool TdmMain::TieneOperacionesCliente(const QString &claveCliente, const QString &nombre, const QDate &fechaIni,
                                      const QDate &fechaFin)
{
    DataMain::escribeProgreso(QStringLiteral("Buscando operaciones de ") + nombre + QStringLiteral("..."));
    const db::Database db = dbMain();
    const Sql q(db);
    for (const QString &tabla : {QStringLiteral("tMovtos"), QStringLiteral("tProces")}) {
        bool hay = false;
        db.forEach(
            QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND (%3 = ? OR %3 = ?) AND %4 >= ? AND %4 <= ? AND %5 = ? "
                           "LIMIT 1")
                .arg(q(tabla), q("ClaveCliente"), q("Tipo"), q("Fecha"), q("Cancelado")),
            {claveCliente, QStringLiteral("C"), QStringLiteral("V"), v(fechaIni), v(fechaFin), v(false)},
            [&](const QSqlQuery &) { hay = true; }, tabla);
        if (hay)
            return true;
    }
    return false;
}

// A row that relates the customer to itself does not count, nor does one whose related key is
// NULL, because the SQL comparison is then not true.
bool TdmMain::TieneRelacionados(const QString &claveCliente)
{
    const db::Database db = dbMain();
    const Sql q(db);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 <> %2")
                         .arg(q("tRelCltes"), q("ClaveCliente"), q("ClaveClienteRel")),
                     {claveCliente}, QStringLiteral("tRelCltes"))
               .toLongLong() > 0;
}

namespace {

struct Ciudad
{
    QString ciudad, estado, pais;
    // Tells a city that exists but has blank names from a key that was not found; both leave the
    // three texts empty.
    bool encontrada = false;
};

// The left joins keep the city when its state or country has no row, and the missing names come
// back empty. An empty key returns at once without a query.
Ciudad ciudadDe(const db::Database &db, const QString &clave)
{
    Ciudad c;
    if (clave.isEmpty())
        return c;
    const Sql q(db);
    db.forEach(
        QStringLiteral("SELECT c.%1, e.%2, p.%3 FROM %4 c LEFT JOIN %5 e ON e.%6 = c.%6 "
                       "LEFT JOIN %7 p ON p.%8 = e.%8 WHERE c.%9 = ?")
            .arg(q("Ciudad"), q("Estado"), q("Pais"), q("tCiudad"), q("tEstados"), q("ClaveEstado"), q("tPaises"),
                 q("ClavePais"), q("ClaveCiudad")),
        {clave},
        [&](const QSqlQuery &r) {
            c = {r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), true};
        },
        QStringLiteral("tCiudad"));
    return c;
}

} // namespace

void TdmMain::DameEncabezadoSucursal(QString &linea1, QString &linea2, QString &linea3)
{
    linea1.clear();
    linea2.clear();
    linea3.clear();
    const db::Database db = dbMain();
    const Sql q(db);
    // The code below reaches the values by their position in this list, so a new field belongs at
    // the end; inserting one in the middle would shift the address parts, the city key, the postal
    // code and the RFC.
    const QStringList campos{"NomComercial", "Direccion1",  "NumExt",       "NumInt",
                             "Direccion2",   "ClaveCiudad", "CodigoPostal", "RFC"};
    QStringList valores;
    db.forEach(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(q.lista(campos), q("tEmpresa"), q("NumEmp")),
        {EmpresaActiva},
        [&](const QSqlQuery &r) {
            // Trimming here lets the tests below treat a field of blanks as empty.
            for (int i = 0; i < campos.size(); ++i)
                valores << r.value(i).toString().trimmed();
        },
        QStringLiteral("tEmpresa"));
    // Without a row for the active branch the three lines stay empty, and the positions used below
    // would not exist.
    if (valores.isEmpty())
        return;
    // Branch 3 with the trade name "Centro" gives "Sucursal No.: 3, Centro"; number 1 is the one
    // labelled as the office.
    linea1 = (EmpresaActiva == 1 ? QStringLiteral("Oficina No.: ") : QStringLiteral("Sucursal No.: ")) +
             QString::number(EmpresaActiva);
    if (!valores[0].isEmpty())
        linea1 += QStringLiteral(", ") + valores[0];

    // The street and its numbers are joined by spaces, the later parts by commas: "Hidalgo", "25"
    // and the second address line "Centro" give "Hidalgo 25, Centro".
    QStringList calle;
    for (int i : {1, 2, 3})
        if (!valores[i].isEmpty())
            calle << valores[i];
    linea2 = calle.join(u' ');
    const Ciudad c = ciudadDe(db, valores[5]);
    for (const QString &parte : {valores[4], c.ciudad, c.estado, c.pais}) {
        if (parte.isEmpty())
            continue;
        // The comma is written only when something already stands on the line, so an address
        // without a street does not begin with one.
        linea2 += (linea2.isEmpty() ? QString() : QStringLiteral(", ")) + parte;
    }
    if (!valores[6].isEmpty())
        linea2 += QStringLiteral(", C.P. ") + valores[6];
    if (!valores[7].isEmpty())
        linea3 = Pref.NombRFC + QStringLiteral(": ") + valores[7];
}

void TdmMain::DameCiudadEmpresa(QString &ciudad, QString &estado, QString &pais)
{
    // The defaults are set first and stay when there is no active branch, the branch has no city
    // key or the key is not in the catalogue.
    ciudad = QStringLiteral("Guadalajara");
    estado = QStringLiteral("Jalsico");
    pais = QStringLiteral("México");
    if (EmpresaActiva <= 0)
        return;
    const db::Database db = dbMain();
    const Sql q(db);
    const QString clave =
        db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(q("ClaveCiudad"), q("tEmpresa"), q("NumEmp")),
                  {EmpresaActiva}, QStringLiteral("tEmpresa"))
            .toString()
            .trimmed();
    const Ciudad c = ciudadDe(db, clave);
    // The three texts are replaced together, so a default is never mixed with a found city; a
    // state or country missing from the catalogue comes out empty.
    if (c.encontrada) {
        ciudad = c.ciudad;
        estado = c.estado;
        pais = c.pais;
    }
}

// Sets the class and returns whether there is one; clase is 0 whenever the result is false, as it
// is for anyone who is not a personaMoral. Activity "8100000" gives class 1 with permiteVtasGde
// and none without it, while "9503005" gives class 2 only without permiteVtasGde and with
// aceptaGrupo2.
bool TdmMain::ClasificaActividad(bool personaMoral, bool permiteVtasGde, const QString &actividad, bool aceptaVacia,
                                 bool aceptaGrupo2, int &clase)
{
    clase = 0;
    if (!personaMoral)
        return false;
    static const QStringList grupo1{"8219025", "8100000", "9911018"};
    static const QStringList grupo2{"9503005", "6999992", "8123094"};
    // Once an activity belongs to a group the later branches are not tried, even if the condition
    // inside fails. The codes must match exactly, with no trimming.
    if (grupo1.contains(actividad)) {
        if (permiteVtasGde)
            clase = 1;
    } else if (grupo2.contains(actividad)) {
        if (!permiteVtasGde && aceptaGrupo2)
            clase = 2;
    } else if (aceptaVacia && actividad.isEmpty() && permiteVtasGde) {
        clase = 3;
    }
    return clase != 0;
}

// Fills the outputs only when the code is found; on false they keep what the caller had in them,
// so they should not be read as a result.
bool TdmMain::BuscaCodigoPostal(const QString &codigoPostal, QString &ciudad, QString &claveEstado, QString &estado,
                                QString &claveMunicipio, QString &municipio, QString &claveUIF)
{
    if (codigoPostal.isEmpty() || codigoPostal == QLatin1String("00000"))
        return false;
    const db::Database db = dbListaCPs();
    const Sql q(db);
    bool hay = false;
    // The municipality is matched by state key and municipality key together. These are inner
    // joins, so a postal code whose state or municipality is missing counts as not found, and
    // among several rows the lowest Id wins. The placeholders are filled in two steps, %1 to %9
    // and then %10 and %11, and the names must keep that order.
    db.forEach(
        QStringLiteral("SELECT c.%1, c.%2, e.%3, c.%4, m.%5, m.%6 FROM %7 c "
                       "JOIN %8 m ON m.%4 = c.%4 AND m.%2 = c.%2 JOIN %9 e ON e.%2 = c.%2 "
                       "WHERE c.%10 = ? ORDER BY c.%11 LIMIT 1")
            .arg(q("Ciudad"), q("ClaveEstado"), q("Estado"), q("ClaveMunicipio"), q("Municipio"), q("ClaveUIF"),
                 q("tCodigosPostales"), q("tMunicipios"), q("tEstados"))
            .arg(q("CodigoPostal"), q("Id")),
        {codigoPostal},
        [&](const QSqlQuery &r) {
            hay = true;
            ciudad = r.value(0).toString();
            claveEstado = r.value(1).toString();
            estado = r.value(2).toString();
            claveMunicipio = r.value(3).toString();
            municipio = r.value(4).toString();
            claveUIF = r.value(5).toString();
        },
        QStringLiteral("tCodigosPostales"));
    return hay;
}

QString TdmMain::TextoCodigoPostalNoEncontrado(const QString &codigoPostal) const
{
    QString texto = QStringLiteral("El Código Postal: ") + codigoPostal +
                    QStringLiteral(" no se encuentra en el Catálogo de SEPOMEX.");
    // Starts as true and is cleared only by a row, so a catalogue that cannot be read also leads
    // to the advice to load it. The error itself goes to the log, and the user still gets the
    // message.
    bool vacio = true;
    try {
        const db::Database db = dbListaCPs();
        db.forEach(
            QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(Sql(db)("tCodigosPostales")), {},
            [&](const QSqlQuery &) { vacio = false; }, QStringLiteral("tCodigosPostales"));
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se pudo leer el catálogo de códigos postales:" << e.message();
    }
    if (vacio)
        texto += QStringLiteral("\r\rEl Catálogo de Códigos Postales no ha sido cargado.\rCárguelo desde el menú "
                                "Archivo, \"E. Actualizar Códigos Postales desde el Catálogo SEPOMEX...\"");
    return texto;
}

// Works in two modes. With documentos it fills totalDivisa alone and leaves the texts empty and
// totalPesos at 0; otherwise it breaks down the pieces by denomination. It returns true when a
// total is above zero.
bool TdmMain::DameDesglose(double &totalDivisa, double &totalPesos, bool documentos, QString &desglosePesos,
                           QString &desgloseDivisa)
{
    totalDivisa = totalPesos = 0;
    desglosePesos.clear();
    desgloseDivisa.clear();
    const db::Database local = dbLocal();
    const Sql q(local);
    if (documentos) {
        // The amounts are added as whole ten-thousandths, so that three times 0.1 is 3000 and
        // gives 0.3, without the error of adding doubles.
        qint64 diezmilesimos = 0;
        local.forEach(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND (%4 = ? OR %4 = ?) AND %5 = ? AND %6 = ?")
                .arg(q("Monto"), q("tTempDgDocto"), q("NumEmp"), q("Tipo"), q("ClaveEmp"), q("Aplicado")),
            {EmpresaActiva, QStringLiteral("C"), QStringLiteral("I"), ClaveEmpActual, v(true)},
            [&](const QSqlQuery &r) { diezmilesimos += std::llround(r.value(0).toDouble() * 10000); },
            QStringLiteral("tTempDgDocto"));
        totalDivisa = static_cast<double>(diezmilesimos) / 10000.0;
        return totalDivisa > 0;
    }
    // The value of one piece comes from the denominations of the main database.
    QHash<QPair<int, int>, double> valor;
    const db::Database main = dbMain();
    const Sql qm(main);
    // The pieces are in the local database and their values in the main one, so the two are
    // matched in memory by currency and denomination number.
    main.forEach(
        QStringLiteral("SELECT %1 FROM %2")
            .arg(qm.lista({"NumeroDivisa", "NumDenomin", "Denominacion"}), qm("tDenomin")),
        {},
        [&](const QSqlQuery &r) {
            valor.insert({r.value(0).toInt(), r.value(1).toInt()}, r.value(2).toDouble());
        },
        QStringLiteral("tDenomin"));
    TCsv pesos, divisa;
    qint64 enPesos = 0, enDivisa = 0;
    local.forEach(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 > 0 ORDER BY %5, %6")
            .arg(q.lista({"NumeroDivisa", "NumDenomin", "Cantidad"}), q("tTempDgDivisa"), q("Aplicado"), q("Cantidad"),
                 q("NumeroDivisa"), q("Numero")),
        {v(true)},
        [&](const QSqlQuery &r) {
            const int numero = r.value(0).toInt();
            const qint64 piezas = r.value(2).toLongLong();
            // A denomination that is not in the table is worth 0: its pieces still appear in the
            // breakdown, as "D0", but add nothing to the total.
            const double pieza = valor.value({numero, r.value(1).toInt()});
            // Currency 0 goes to the pesos line and all the others share the second one, where
            // their face values are added into a single total.
            TCsv &linea = numero == 0 ? pesos : divisa;
            // Each row adds two fields, the denomination and the number of pieces. Three pieces of
            // 50 add "D50" and "3", and 3 * 50 * 10000 = 1500000 to the sum, which ends as 150.
            linea.AgregaCampo((QStringLiteral("D") + numeroCorto(pieza)).toLatin1());
            linea.AgregaCampo(QByteArray::number(piezas));
            (numero == 0 ? enPesos : enDivisa) += std::llround(piezas * pieza * 10000);
        },
        QStringLiteral("tTempDgDivisa"));
    desglosePesos = QString::fromLatin1(pesos.DameLinea());
    desgloseDivisa = QString::fromLatin1(divisa.DameLinea());
    totalPesos = static_cast<double>(enPesos) / 10000.0;
    totalDivisa = static_cast<double>(enDivisa) / 10000.0;
    return totalPesos > 0 || totalDivisa > 0;
}

void TdmMain::MuestraReporteIdentificaciones()
{
    // Level 2 needs both preferences at exactly 1; the other levels are not checked against them.
    const bool cajeroConPermiso = Pref.RepsVerCajero == 1 && Pref.RepsVerCajUts == 1;
    if (NivelEmpActual == 2 && !cajeroConPermiso) {
        DialogService::actual().mensaje(
            QStringLiteral("Esta opción no está disponible\rpara Personas con Nivel Cajero."),
            TipoMensaje::Advertencia);
        return;
    }
    // Calling an empty std::function would throw, so without an installed opener the request ends
    // in a log entry and the user sees nothing.
    if (reporteIdentificaciones())
        reporteIdentificaciones()();
    else
        qWarning() << "the identifications report is not installed";
}
