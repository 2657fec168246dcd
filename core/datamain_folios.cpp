// Folios of operations and transfers, working days of the company and of the official
// calendar, and the date texts of printed documents.

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/datamain_p.h"
#include "core/db/dataset.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/fechastexto.h"
#include "core/schema/esquema.h"

#include <QApplication>
#include <QDebug>
#include <QHash>
#include <QScopeGuard>

using namespace datamain_p;

namespace {

// Numbers operations and transfers, and works out which days are working days. A folio is either
// looked up as the next free number, which reserves nothing, or drawn together with the row that
// uses it inside one transaction. Two calendars are kept apart: the company's, made of its
// holidays and weekday marks, and the official one, made of weekends, fixed dates and its own
// table. The functions that add or count working days look at weekends alone.
const QStringList &tiposFolio()
{
    static const QStringList tipos{QStringLiteral("C"), QStringLiteral("V"), QStringLiteral("E"), QStringLiteral("I")};
    return tipos;
}

// The folio is shared by every company of the database: the highest of the type over the
// open and the processed operations of all of them, read numerically.
db::NumberDraw sorteoFolio(const QString &tipo)
{
    db::NumberDraw draw;
    draw.sources.append(
        {esquema::tabla(QStringLiteral("tMovtos")), QStringLiteral("Folio"), db::Field("Tipo") == tipo});
    draw.sources.append(
        {esquema::tabla(QStringLiteral("tProces")), QStringLiteral("Folio"), db::Field("Tipo") == tipo});
    return draw;
}

// Unlike operations, transfers are numbered separately for each company and type, and live in a
// single table.
db::NumberDraw sorteoTraspaso(int empresa, const QString &tipo)
{
    db::NumberDraw draw;
    draw.sources.append({esquema::tabla(QStringLiteral("tDotsRets")), QStringLiteral("Folio"),
                         db::Field("NumEmp") == empresa && db::Field("Tipo") == tipo});
    return draw;
}

// `graba` must write the row that carries the number it receives. If it throws, the commit is not
// reached, so the number is not used up.
int sorteaYGraba(const db::Database &db, const db::NumberDraw &draw, const std::function<void(int)> &graba)
{
    db::Transaction tx(db, db::Transaction::Nesting::Join);
    const qint64 n = db::insertWithNextNumber(db, draw, [&](qint64 numero) { graba(int(numero)); });
    tx.commit();
    return int(n);
}

// The company's holidays (every company of the database shares them) by date.
QHash<QDate, QString> feriados(const db::Database &db)
{
    const Sql q(db);
    QHash<QDate, QString> dias;
    // Two rows for the same date leave one entry, with the description read last.
    db.forEach(
        QStringLiteral("SELECT %1, %2 FROM %3").arg(q("Fecha"), q("Descrpcion"), q("tDiasNo")), {},
        [&](const QSqlQuery &r) { dias.insert(campo(r, 0, db::FieldType::Date).toDate(), r.value(1).toString()); },
        QStringLiteral("tDiasNo"));
    return dias;
}

// Neighbouring working days are never further than a week plus the holidays in a row; a
// search that goes on longer has met marks that leave no working day.
constexpr int kMaxPasos = 3660;

// Looks one day at a time in the direction of `paso`, starting next to `desde`, which is never
// returned itself. An invalid date means no working day was found within the limit.
QDate vecinoLaborable(const QDate &desde, int paso, const QString &marcas, const QHash<QDate, QString> &dias)
{
    QDate d = desde.addDays(paso);
    for (int i = 0; i < kMaxPasos; ++i, d = d.addDays(paso)) {
        // The marks hold one character per weekday, counted from 0, while the weekday number
        // starts at 1: day 3 reads position 2. A short or empty text yields nothing there, so the
        // day counts as unmarked.
        const bool marcado = marcas.mid(DataMain::DiaDeLaSemana(d) - 1, 1) == QLatin1String("1");
        if (!dias.contains(d) && !marcado)
            return d;
    }
    return {};
}

} // namespace

// Tells the next folio without reserving it, so two callers can be given the same number; to
// record a row, use the overload that takes `graba`. An unknown type returns -1.
int TdmMain::DameFolio(const QString &tipo)
{
    if (!tiposFolio().contains(tipo))
        return -1;
    // A single -1 among the remembered folios is enough to load them all again. They do not feed
    // the result, which is read afresh below.
    if (std::find(UltFolioProces.begin(), UltFolioProces.end(), -1) != UltFolioProces.end()) {
        if (Presentacion.espera)
            Presentacion.espera(QStringLiteral("Obteniendo Folios..."));
        // The wait window goes also when the load fails.
        const auto cierra = qScopeGuard([this] {
            if (Presentacion.cierraEspera)
                Presentacion.cierraEspera();
        });
        CargaFolios();
    }
    return int(db::highestNumber(dbMain(), sorteoFolio(tipo)) + 1);
}

// For an unknown type `graba` is not called and -1 comes back, which callers must treat as nothing
// recorded.
int TdmMain::DameFolio(const QString &tipo, const std::function<void(int)> &graba)
{
    if (!tiposFolio().contains(tipo))
        return -1;
    return sorteaYGraba(dbMain(), sorteoFolio(tipo), graba);
}

// Only a look at the next number for the active company, with nothing reserved. The type is not
// checked against a list here.
int TdmMain::DameFolioTraspaso(const QString &tipo)
{
    return int(db::highestNumber(dbMain(), sorteoTraspaso(EmpresaActiva, tipo)) + 1);
}

int TdmMain::DameFolioTraspaso(const QString &tipo, const std::function<void(int)> &graba)
{
    return sorteaYGraba(dbMain(), sorteoTraspaso(EmpresaActiva, tipo), graba);
}

void TdmMain::CargaFolios()
{
    const db::TableDef &proces = esquema::tabla(QStringLiteral("tProces"));
    for (int i = 0; i < tiposFolio().size(); ++i) {
        db::NumberDraw draw;
        draw.sources.append({proces, QStringLiteral("Folio"), db::Field("Tipo") == tiposFolio().at(i)});
        // The slot follows the position in tiposFolio (C, V, E, I), so changing that order changes
        // the meaning of each stored value.
        UltFolioProces[size_t(i)] = int(db::highestNumber(dbMain(), draw));
    }
}

// Returns true when `fecha` is not a working day and gives the reason in `descripcion`. Marks
// passed in `diasSemNo` replace the ones stored for the company; a null pointer has them read from
// the database.
bool TdmMain::ChecaDiaNoLaboral(const QString *diasSemNo, QDate &anterior, const QDate &fecha, QDate &siguiente,
                                QString &descripcion)
{
    QString marcas;
    if (diasSemNo)
        marcas = *diasSemNo;
    QHash<QDate, QString> dias;
    // The callers are windows and the start: a database that cannot be read here only beeps,
    // and the day is judged by what could be read.
    try {
        const db::Database db = dbMain();
        const Sql q(db);
        // The marks are read before the holidays, so they still apply if reading the holidays
        // fails.
        if (!diasSemNo)
            marcas =
                db.scalar(
                      QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(q("DiasSemNo"), q("tEmpresa"), q("NumEmp")),
                      {EmpresaActiva}, QStringLiteral("tEmpresa"))
                    .toString();
        dias = feriados(db);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se leyeron los días no laborables:" << e.message();
        QApplication::beep();
    }

    const int diaSemana = DataMain::DiaDeLaSemana(fecha);
    bool noLaboral = true;
    // A holiday's own description wins over the weekday name when a date is both.
    if (dias.contains(fecha))
        descripcion = dias.value(fecha);
    else if (marcas.mid(diaSemana - 1, 1) == QLatin1String("1"))
        descripcion = DataMain::DiasSemana().at(diaSemana);
    else {
        descripcion = QStringLiteral("Día Laboral");
        noLaboral = false;
    }

    anterior = vecinoLaborable(fecha, -1, marcas, dias);
    siguiente = vecinoLaborable(fecha, 1, marcas, dias);
    // One missing neighbour clears both, so callers need only test either date for validity.
    if (!anterior.isValid() || !siguiente.isValid()) {
        anterior = siguiente = QDate();
        DialogService::actual().mensaje(
            QStringLiteral("Los días no laborables de la empresa no dejan ningún día laboral.\r\r"
                           "Revise los días de la semana marcados como no laborables en los datos de la empresa."),
            TipoMensaje::Advertencia);
    }
    return noLaboral;
}

// Both answers depend on this computer's current date, and each year is checked from January 1 to
// December 31 inclusive.
void TdmMain::HayDiasNoSigAnio(bool &hayDias, bool &haySigAnio)
{
    const db::Database db = dbMain();
    const Sql q(db);
    const int anio = QDate::currentDate().year();
    const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 >= ? AND %2 <= ?").arg(q("tDiasNo"), q("Fecha"));
    auto hay = [&](int a) {
        return db.scalar(sql, {v(QDate(a, 1, 1)), v(QDate(a, 12, 31))}, QStringLiteral("tDiasNo")).toLongLong() > 0;
    };
    hayDias = hay(anio);
    haySigAnio = hay(anio + 1);
}

// Copies the holidays marked to be kept into the following year, one post at a time. When a
// failure ends the loop, the days already posted are not undone here.
void TdmMain::CopiaDiasNoConservados(int anio, bool saltaFallidos, const std::function<void()> &entreDias)
{
    const db::TableDef &def = esquema::tabla(db::names::Main, QStringLiteral("tDiasNo"));
    db::Dataset conservados(dbMain(), def);
    conservados.setFilter(db::Filter::between(QStringLiteral("Fecha"), QDate(anio, 1, 1), QDate(anio, 12, 31)) &&
                          db::Filter::eq(QStringLiteral("Conservar"), true));
    conservados.open();
    db::Dataset nuevos(dbMain(), def);
    nuevos.setFilter(db::Filter::between(QStringLiteral("Fecha"), QDate(anio + 1, 1, 1), QDate(anio + 1, 12, 31)));
    nuevos.open();
    for (conservados.first(); !conservados.eof(); conservados.next()) {
        const QDate fecha = conservados.date(QStringLiteral("Fecha"));
        const QDate siguiente(anio + 1, fecha.month(), fecha.day());
        // February 29 has no counterpart in a common year: from 2024 to 2025 it is left out,
        // without calling `entreDias`.
        if (!siguiente.isValid())
            continue;
        try {
            nuevos.append();
            nuevos.setValue(QStringLiteral("Fecha"), siguiente);
            nuevos.setValue(QStringLiteral("Descrpcion"), conservados.value(QStringLiteral("Descrpcion")));
            // The copy keeps the mark, so it will be carried on again the year after.
            nuevos.setValue(QStringLiteral("Conservar"), true);
            nuevos.post();
        } catch (const db::DbError &e) {
            qWarning().noquote() << "No se agregó el día no laborable" << siguiente.toString(Qt::ISODate) << ":"
                                 << e.message();
            // Drops the half-made row so that the next append starts from a fresh one.
            nuevos.cancel();
            if (!saltaFallidos)
                break;
        }
        // Also runs after a day that failed and was skipped, so it counts days attempted, not days
        // added.
        if (entreDias)
            entreDias();
    }
}

// The tests that need no database come first, and the table is asked only about the dates they
// leave open.
bool TdmMain::EsDiaHabilOficial(const QDate &fecha)
{
    const int dow = fecha.dayOfWeek();
    if (dow == Qt::Saturday || dow == Qt::Sunday)
        return false;
    const int m = fecha.month(), d = fecha.day();
    if ((m == 1 && d == 1) || (m == 5 && d == 1) || (m == 9 && d == 15) || (m == 12 && d == 25))
        return false;
    return !EsDiaNoLaboralCNBV(fecha);
}

namespace {

bool esFinDeSemana(const QDate &fecha)
{
    const int dow = fecha.dayOfWeek();
    return dow == Qt::Saturday || dow == Qt::Sunday;
}

} // namespace

// Only weekends are skipped, not holidays. The start is not counted: one day from a Friday gives
// Monday, and zero or fewer days return the start itself.
QDate TdmMain::SumaDiasHabiles(int dias, const QDate &inicio)
{
    QDate fecha = inicio;
    while (dias > 0) {
        fecha = fecha.addDays(1);
        if (!esFinDeSemana(fecha))
            --dias;
    }
    return fecha;
}

// Counts from the day after `inicio` up to and including `fin`; invalid or reversed dates, or
// equal ones, give 0. With `naturales` it is the plain difference in days.
int TdmMain::CuentaDiasHabiles(bool naturales, const QDate &inicio, const QDate &fin)
{
    if (!inicio.isValid() || !fin.isValid() || fin <= inicio)
        return 0;
    const int dias = static_cast<int>(inicio.daysTo(fin));
    if (naturales)
        return dias;
    // Whole weeks hold five working days each; the days left over are looked at one by one.
    int habiles = dias / 7 * 5;
    // From a Monday to the Wednesday of the next week there are 9 days: one whole week gives 5,
    // then Tuesday and Wednesday make 7.
    for (QDate d = inicio.addDays(dias / 7 * 7 + 1); d <= fin; d = d.addDays(1))
        if (!esFinDeSemana(d))
            ++habiles;
    // An end on a weekend counts one more, as if it fell on the following Monday: Thursday to
    // Saturday gives 2, the same as Thursday to Monday.
    return esFinDeSemana(fin) ? habiles + 1 : habiles;
}

// Rows marked as deleted do not count; a null mark is taken as not deleted.
bool TdmMain::EsDiaNoLaboralCNBV(const QDate &fecha)
{
    const db::Database db = dbMain();
    const Sql q(db);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND COALESCE(%3, ?) = ?")
                         .arg(q("tDiasNoCNBV"), q("Fecha"), q("Eliminado")),
                     {v(fecha), v(false), v(false)}, QStringLiteral("tDiasNoCNBV"))
               .toLongLong() > 0;
}

// Only the date part moves; the time of day is kept.
void TdmMain::DameDiaHabilAnterior(QDateTime &fecha, int dias)
{
    QDate d = fecha.date();
    DameDiaHabilAnterior(d, dias);
    fecha.setDate(d);
}

// Goes back over official working days, so holidays are skipped here, unlike in SumaDiasHabiles.
// From a Monday, one day back is Friday, or Thursday if that Friday is a holiday.
void TdmMain::DameDiaHabilAnterior(QDate &fecha, int dias)
{
    while (dias > 0) {
        fecha = fecha.addDays(-1);
        if (EsDiaHabilOficial(fecha))
            --dias;
    }
}

void TdmMain::DameFechaCorta(QString &texto, const QDate &fecha)
{
    texto = DataMain::FechaCorta(fecha);
}

void TdmMain::DameFechaLarga(QString &texto, const QDate &fecha)
{
    texto = DataMain::FechaLarga(fecha);
}
