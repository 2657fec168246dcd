/*
 * Builds a small company with known dates and rows, runs the real close and reversal on it, and
 * turns the affected tables into text that can be compared. SetUp replaces the catalogue and sets
 * the dates through fechas, which keeps the table and the data module's copies in step. op,
 * traspaso and diaCompleto add the rows to be closed. A dump taken with volcado before cierra can
 * then be set against one taken after revierte, and MismoVolcado reports the rows that differ.
 */
#include "cierredia_fixture.h"

#include "common/inifile.h"
#include "core/db/fieldtype.h"
#include "core/schema/esquema.h"
#include "dayclose/cierredia.h"
#include "dayclose/reversion.h"

#include <QSqlQuery>

namespace cierretest {

void CierreDiaTest::SetUp()
{
    CajaTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before dm is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    dm->NombreComputadora = QStringLiteral("CAJA1");
    const db::Database db = dm->dbMain();
    db.exec(QStringLiteral("DELETE FROM tDivisas"));
    struct D
    {
        int n;
        const char *nombre, *grupo;
    };
    // Dollar, pound and yen share group 1000, while the others have a group each. Modulo is true
    // only for the two counterpart accounts. The names hold accented letters, hence fromUtf8.
    for (const D &d :
         {D{kPesos, "Moneda Nacional", "1001"}, D{kDolar, "DÓLAR AMERICANO", "1000"}, D{kEuro, "EURO", "1002"},
          D{kCompanias, "Compañías de Envíos", "1005"}, D{kServicios, "Compañías de Servicios", "1006"},
          D{kLibra, "LIBRA ESTERLINA", "1000"}, D{kYen, "YEN JAPONES", "1000"}})
        inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", d.n},
                                             {"Divisa", QString::fromUtf8(d.nombre)},
                                             {"ClaveGrupo", QString::fromLatin1(d.grupo)},
                                             {"Pagare", false},
                                             {"Bancos", false},
                                             {"Modulo", d.n == kCompanias || d.n == kServicios},
                                             {"Activa", true}});
    // ADMIN has to stay, because traspaso records its rows under that key.
    db.exec(QStringLiteral("DELETE FROM tEmps WHERE ClaveEmp <> 'ADMIN'"));
    for (const auto &[clave, nivel] : {std::pair{"CAJ1", 2}, std::pair{"CAJ2", 2}, std::pair{"CONS", 3}})
        inserta(QStringLiteral("tEmps"), {{"ClaveEmp", clave}, {"Nombre", clave}, {"Nivel", nivel}});
    // One mark per weekday, with the first and last set for the weekend. It is written before
    // fechas, whose last step looks for the next working day.
    db.exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = ? WHERE NumEmp = 1"), {QStringLiteral("1000001")});
    dm->Pref.FecActLstBloq = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // Operations start on Friday 1 March, the last close is Monday 4 and the one before it Friday
    // 1, so the business date becomes Tuesday 5.
    fechas(kInicio, kLunes, kInicio);
}

void CierreDiaTest::fechas(const QDate &iniOps, const QDate &ultCierre, const QDate &antCierre)
{
    // An invalid date is stored as null, which is how a company without a last or previous close
    // is set up.
    const auto f = [](const QDate &d) { return d.isValid() ? db::toStorageUntyped(d) : QVariant(); };
    dm->dbMain().exec(
        QStringLiteral("UPDATE tEmpresa SET FecIniOps = ?, UltCierre = ?, AntCierre = ? WHERE NumEmp = 1"),
        {f(iniOps), f(ultCierre), f(antCierre)});
    // The copies in memory are read back from the table rather than taken from the arguments, so
    // they have gone through the same storage conversion.
    fechasDesdeTabla();
}

void CierreDiaTest::fechasDesdeTabla()
{
    dm->dbMain().forEach(QStringLiteral("SELECT FecIniOps, UltCierre, AntCierre FROM tEmpresa WHERE NumEmp = 1"), {},
                         [&](const QSqlQuery &q) {
                             dm->FechaIniOps = db::fromStorage(db::FieldType::Date, q.value(0)).toDate();
                             dm->FechaUltCierre = db::fromStorage(db::FieldType::Date, q.value(1)).toDate();
                             dm->FechaAntCierre = db::fromStorage(db::FieldType::Date, q.value(2)).toDate();
                         });
    // A last close on Friday 1 March gives Monday 4, as the weekend is off. With no close yet, the
    // business date is the start of operations.
    dm->FechaTrabajo =
        dm->FechaUltCierre.isValid() ? CierreDelDia::SiguienteLaboral(*dm, dm->FechaUltCierre) : dm->FechaIniOps;
}

void CierreDiaTest::op(const QString &tipo, int folio, int divisa, double cantidad, double cotizacion,
                       const QDate &fecha, const QVariantMap &extra)
{
    // ImporteCaptura is worked out from the arguments, for example 250.00 at 17.25 gives 4312.50.
    // Overriding Cantidad or Cotizacion through extra does not recalculate it.
    QVariantMap campos{{"Tipo", tipo},
                       {"Folio", folio},
                       {"NumeroDivisa", divisa},
                       {"Cantidad", cantidad},
                       {"Cotizacion", cotizacion},
                       {"ImporteCaptura", cantidad * cotizacion},
                       {"Fecha", fecha},
                       {"Cancelado", false},
                       {"AfectaCaja", true},
                       {"Sistema", false},
                       {"Concepto", tipo == "C"   ? "Compra"
                                    : tipo == "V" ? "Venta"
                                                  : "Movimiento"}};
    if (tipo == "I" || tipo == "E")
        campos.insert("ClaveConcepto", "10061");
    // Applied last, so a key in extra replaces the default set above, including ClaveConcepto.
    for (auto i = extra.begin(); i != extra.end(); ++i)
        campos.insert(i.key(), i.value());
    registra(campos);
}

void CierreDiaTest::traspaso(const QString &tipo, int folio, int divisa, const QDate &fecha, double cantidad,
                             const QString &recibe, bool sistema)
{
    // The row starts printed, not cancelled and not processed; only the Sistema mark can be varied
    // by the caller.
    inserta(QStringLiteral("tDotsRets"), {{"NumEmp", 1},
                                          {"Tipo", tipo},
                                          {"Folio", folio},
                                          {"NumeroDivisa", divisa},
                                          {"Fecha", fecha},
                                          {"Cantidad", cantidad},
                                          {"EmpRecibe", recibe},
                                          {"ClaveEmp", "ADMIN"},
                                          {"Impreso", true},
                                          {"Cancelado", false},
                                          {"Procesado", false},
                                          {"Sistema", sistema}});
}

void CierreDiaTest::diaCompleto(const QDate &dia)
{
    // This is the calendar day before, not the previous working day: for Monday 4 March it is
    // Sunday 3.
    const QDate antes = dia.addDays(-1);
    int folio = 1;
    // For each currency the sales add up to 320.35, more than the 300.10 carried over, so at least
    // 20.25 must come from the day's own purchase. Purchases of 550.10 less those sales leave
    // 229.75. The four currencies use folios 1 to 20 and the peso rows continue with 21 to 23.
    for (const int d : {kDolar, kEuro, kLibra, kYen}) {
        // Carried over, bought the day before; then the day's purchases and sales.
        op("C", folio++, d, 300.10, 17.05, antes);
        op("C", folio++, d, 250.00, 17.25, dia, {{"ClaveEmp", "CAJ2"}, {"Hora", QTime(9, 15)}});
        op("V", folio++, d, 120.35, 17.80, dia);
        op("V", folio++, d, 200.00, 17.90, dia, {{"ClaveEmp", "CAJ2"}, {"Hora", QTime(12, 0)}});
        // A cancelled purchase; counting it by mistake would raise the balance by 10.00.
        op("C", folio++, d, 10.00, 17.00, dia, {{"Cancelado", true}});
    }
    op("I", folio++, kPesos, 50000.00, 1, antes, {{"Concepto", " Capital Inicial"}, {"Sistema", true}});
    op("E", folio++, kPesos, 350.50, 1, dia, {{"ClaveConcepto", "10061"}});
    op("I", folio++, kPesos, 1000.00, 1, dia, {{"ClaveConcepto", "10061"}});
    traspaso("D", 1, kDolar, dia, 100.00, "CAJ1");
    traspaso("D", 2, kPesos, dia, 5000.00, "CAJ2");
    traspaso("R", 3, kEuro, dia, 20.00, "CAJ1");
    inserta(QStringLiteral("tCheqCambio"),
            {{"NumEmp", 1}, {"Numero", 1}, {"Fecha", dia}, {"Cobrado", true}, {"Procesado", false}});
    inserta(QStringLiteral("tDenomCambio"), {{"NumEmp", 1}, {"Numero", 1}, {"Fecha", dia}, {"Procesado", false}});
    inserta(QStringLiteral("tFacturas"), {{"NumEmp", 1},
                                          {"Tipo", "F"},
                                          {"Folio", 1},
                                          {"Fecha", dia},
                                          {"Impreso", true},
                                          {"Cancelado", false},
                                          {"Procesado", false}});
}

const QStringList &CierreDiaTest::Tablas()
{
    // A table left out of this list can change without a comparison noticing, so one newly written
    // by the close or reversal must be added.
    static const QStringList t{"tMovtos",      "tProces",   "tBalance",  "tUtils",   "tDotsRets",  "tCheqCambio",
                               "tDenomCambio", "tFacturas", "tPosicion", "tEmpresa", "tHistCierre"};
    return t;
}

Volcado CierreDiaTest::volcado() const
{
    Volcado r;
    const db::Database db = dm->dbMain();
    for (const QString &tabla : Tablas()) {
        // Columns come from the schema definition, so a column added there enters the dump without
        // changes here.
        const db::TableDef &def = esquema::tabla(db::names::Main, tabla);
        QStringList columnas;
        for (const db::ColumnDef &c : def.columns)
            columnas << c.name;
        // An explicit order makes two dumps comparable whatever order the database returns rows
        // in.
        QStringList orden = def.primaryKey;
        // The match rows' own numbers are drawn anew by each close: they are ordered by what they say.
        if (tabla == QLatin1String("tBalance"))
            orden = columnas.mid(1);
        QStringList filas;
        // For tBalance the first column is left out of the ordering only; its value still appears
        // in each dumped row.
        db.forEach(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columnas.join(u','), tabla, orden.join(u',')),
                   {}, [&](const QSqlQuery &q) {
                       QStringList valores;
                       for (int i = 0; i < columnas.size(); ++i) {
                           const QVariant v = q.value(i);
                           // Null gets its own sign so that it differs from an empty text.
                           // Seventeen significant digits tell any two different doubles apart, so
                           // even a last-bit change shows.
                           valores << (v.isNull()                        ? QStringLiteral("∅")
                                       : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                                         : v.toString());
                       }
                       filas << valores.join(u'|');
                   });
        r.insert(tabla, filas);
    }
    return r;
}

void CierreDiaTest::cierra(const QDate &dia)
{
    const CierreDelDia::Resultado r = CierreDelDia::Cierra(*dm, dia);
    // ASSERT_EQ returns only from this helper; the calling test goes on unless it checks for a
    // fatal failure itself.
    ASSERT_EQ(r.estado, CierreDelDia::Resultado::Cerrado) << r.mensaje.toStdString();
}

void CierreDiaTest::revierte(const QDate &dia)
{
    // Exceptions are not caught here, so a database error during the reversal reaches the test.
    ReversionCierre::Revierte(*dm, dia);
}

::testing::AssertionResult MismoVolcado(const Volcado &antes, const Volcado &despues)
{
    QStringList diferencias;
    // Only tables in the first dump are visited, which is enough because volcado gives each dump
    // the same keys.
    for (auto i = antes.begin(); i != antes.end(); ++i) {
        const QStringList otra = despues.value(i.key());
        if (otra == i.value())
            continue;
        // Rows marked - exist only before and those marked + only after. Lists that differ just in
        // order or repeats, such as a, a against a, show the table name alone but still count as a
        // difference.
        QStringList d{i.key() + QStringLiteral(":")};
        for (const QString &f : i.value())
            if (!otra.contains(f))
                d << QStringLiteral("  - ") + f;
        for (const QString &f : otra)
            if (!i.value().contains(f))
                d << QStringLiteral("  + ") + f;
        diferencias << d.join(u'\n');
    }
    if (diferencias.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << diferencias.join(u'\n').toStdString();
}

} // namespace cierretest
