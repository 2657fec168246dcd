// The rules some tables carry whichever window edits them: display fields, defaults of new
// rows, keys of new states and cities, guards on deleting rows in use, the change journal,
// and the one reaction to a database error.

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/datamain_p.h"
#include "core/db/dataset.h"
#include "core/db/nextnumber.h"
#include "core/db/primerafila.h"
#include "core/fechastexto.h"
#include "core/schema/esquema.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtDebug>
#include <optional>

using datamain_p::Sql;
using datamain_p::v;

namespace {

// Used only for dates shown in messages; the queries below bind the date as a value and never as
// this text.
const char *kFechaCorta = "dd/MM/yyyy";

// Only informs the user. It does not stop the post or delete in progress, so each guard that calls
// it must throw Abortado itself afterwards.
void advierte(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
}

// "(" + key + ") " + description, the display text of a catalogue row.
void claveYDesc(db::Dataset &ds, const QString &campo, const QString &clave, const QString &desc)
{
    ds.setValue(campo, QStringLiteral("(") + ds.text(clave) + QStringLiteral(") ") + ds.text(desc));
}

// A text column that is computed, not stored. The length follows the use: 300 for joined catalogue
// texts and full names, 20 for the name of a weekday, 3 for the currency code in MonTxt.
db::ColumnDef calculado(const QString &nombre, int largo)
{
    return db::ColumnDef::of(nombre, db::FieldType::Text, largo);
}

QString nombreCompleto(const QString &nombre, const QString &paterno, const QString &materno)
{
    QString s = nombre;
    // Each surname brings its own leading space, so a missing one leaves neither a double space
    // nor a trailing one.
    if (!paterno.isEmpty())
        s += QLatin1Char(' ') + paterno;
    if (!materno.isEmpty())
        s += QLatin1Char(' ') + materno;
    return s;
}

// The row as it is stored, not as the edit buffer holds it.
bool esRenglonDeSistema(const db::Database &db, const QString &tabla, const QString &campoClave, const QVariant &clave)
{
    // Going to the table matters because the edit buffer could already hold a changed Sistema
    // value, and the guard on system rows would then judge the edit instead of the saved row.
    const Sql q(db);
    const auto fila =
        db::primeraFila(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(q("Sistema"), q(tabla), q(campoClave)),
                        {clave}, tabla);
    // A key that finds no row counts as not belonging to the system; the test on fila comes first
    // because there would be no value to read.
    return fila && db::fromStorage(db::FieldType::Boolean, fila->value(0)).toBool();
}

} // namespace

// Reduces a currency to a code of at most three characters, which is the width of MonTxt. The
// number is tried before the symbol, so 0 gives "1" and 1 gives "2" whatever the symbol says.
QString TdmMain::MonedaTexto(qint64 numeroDivisa, const QString &simbolo)
{
    if (numeroDivisa == 0)
        return QStringLiteral("1");
    // The empty string at the end makes a currency without a symbol count as one of these, so it
    // gives "2" and not an empty code.
    static const QStringList dolar{QStringLiteral("USD"), QStringLiteral("DLL"), QStringLiteral("DLLS"),
                                   QStringLiteral("DOL"), QString()};
    if (numeroDivisa == 1 || dolar.contains(simbolo))
        return QStringLiteral("2");
    if (simbolo == QLatin1String("M.N.") || simbolo == QLatin1String("MXN"))
        return QStringLiteral("1");
    // Any other symbol is cut first and then put in capitals: "Euro" becomes "EUR", and a symbol
    // shorter than three characters keeps its length.
    return simbolo.left(3).toUpper();
}

// Attaches calculated fields and event handlers to a dataset according to its name. The match is
// exact and case sensitive, and a name not in the chain leaves the dataset as it came. A table
// that needs a rule in every window gets it here, not in the window.
void TdmMain::PonEventos(const QString &nombre, db::Dataset &ds)
{
    using H = void (TdmMain::*)(db::Dataset &);
    // Turns a member function into a handler bound to this module. The handler keeps a bare
    // pointer to the module, so the dataset must not fire events once the module is gone.
    const auto h = [this](H m) { return [this, m](db::Dataset &d) { (this->*m)(d); }; };
    // Adds the display column and the handler that fills it. The inner lambda copies the three
    // names because it stays in the dataset after this function returns, when references to them
    // would be dangling.
    const auto catalogo = [&](const QString &campo, const QString &clave, const QString &desc) {
        ds.addCalcField(calculado(campo, 300));
        ds.events.calcFields = [campo, clave, desc](db::Dataset &d) { claveYDesc(d, campo, clave, desc); };
    };

    if (nombre == QLatin1String("tDiasNo")) {
        ds.addCalcField(calculado(QStringLiteral("Dia"), 20));
        ds.events.newRecord = h(&TdmMain::tDiasNoNewRecord);
        ds.events.beforePost = h(&TdmMain::tDiasNoBeforePost);
        ds.events.afterPost = h(&TdmMain::tDiasNoAfterPost);
        ds.events.beforeDelete = h(&TdmMain::tDiasNoBeforeDelete);
        ds.events.calcFields = h(&TdmMain::tDiasNoCalcFields);
    } else if (nombre == QLatin1String("tEstados")) {
        catalogo(QStringLiteral("ClaveYDesc"), QStringLiteral("ClaveEstado"), QStringLiteral("Estado"));
        ds.events.newRecord = h(&TdmMain::tEstadosNewRecord);
        // The key is assigned in beforePost, not when the row is created, so a new row that is
        // cancelled uses up no number.
        ds.events.beforePost = h(&TdmMain::dsEstadosUpdateData);
        ds.events.afterPost = h(&TdmMain::tEstadosAfterPost);
        ds.events.afterCancel = h(&TdmMain::tEstadosAfterCancel);
        ds.events.beforeDelete = h(&TdmMain::tEstadosBeforeDelete);
    } else if (nombre == QLatin1String("tCiudades") || nombre == QLatin1String("tCiudad")) {
        catalogo(QStringLiteral("ClaveYDesc"), QStringLiteral("ClaveCiudad"), QStringLiteral("Ciudad"));
        ds.events.newRecord = h(&TdmMain::tCiudadesNewRecord);
        ds.events.beforePost = h(&TdmMain::dsCiudadesUpdateData);
        ds.events.afterPost = h(&TdmMain::tCiudadesAfterPost);
        ds.events.afterCancel = h(&TdmMain::tCiudadesAfterCancel);
        ds.events.beforeDelete = h(&TdmMain::tCiudadesBeforeDelete);
    } else if (nombre == QLatin1String("tRelevan")) {
        ds.events.afterPost = h(&TdmMain::tRelevanAfterPost);
    } else if (nombre == QLatin1String("tCompUsr")) {
        ds.events.newRecord = h(&TdmMain::tCompUsrNewRecord);
    } else if (nombre == QLatin1String("tDivisas")) {
        catalogo(QStringLiteral("NumDesc"), QStringLiteral("ClaveInterna"), QStringLiteral("Divisa"));
    } else if (nombre == QLatin1String("tBancos")) {
        catalogo(QStringLiteral("NumDesc"), QStringLiteral("NumeroBanco"), QStringLiteral("Banco"));
    } else if (nombre == QLatin1String("tPaises")) {
        catalogo(QStringLiteral("ClaveYDesc"), QStringLiteral("ClavePais"), QStringLiteral("Pais"));
    } else if (nombre == QLatin1String("tGrupos")) {
        catalogo(QStringLiteral("ClaveYDesc"), QStringLiteral("ClaveGrupo"), QStringLiteral("Grupo"));
    } else if (nombre == QLatin1String("tSector")) {
        catalogo(QStringLiteral("ClaveYDesc"), QStringLiteral("ClaveSector"), QStringLiteral("Sector"));
    } else if (nombre == QLatin1String("qClientes")) {
        ds.addCalcField(calculado(QStringLiteral("NomComp"), 300));
        ds.events.calcFields = [](db::Dataset &d) {
            d.setValue(QStringLiteral("NomComp"),
                       nombreCompleto(d.text(QStringLiteral("Nombre")), d.text(QStringLiteral("ApellidoPaterno")),
                                      d.text(QStringLiteral("ApellidoMaterno"))));
        };
    } else if (nombre == QLatin1String("qMovtos") || nombre == QLatin1String("qProcesados") ||
               nombre == QLatin1String("tEnvioInfo")) {
        // The currency's symbol, looked up in the main database's currencies (the transfer
        // table lives in a database of its own).
        if (!ds.hasField(QStringLiteral("Moneda"))) {
            // MonTxt reads Moneda below, so the lookup has to be there; a dataset that already
            // brings a Moneda field keeps its own.
            AgregaCampoDivisa(ds, QStringLiteral("Moneda"), QStringLiteral("Simbolo"));
        }
        ds.addCalcField(calculado(QStringLiteral("MonTxt"), 3));
        ds.events.calcFields = [](db::Dataset &d) {
            d.setValue(QStringLiteral("MonTxt"),
                       MonedaTexto(d.integer(QStringLiteral("NumeroDivisa")), d.text(QStringLiteral("Moneda"))));
        };
    }
}

// Adds to ds a column called nombre that shows the column campo of tDivisas, matched by
// NumeroDivisa. The rows of ds must therefore have a NumeroDivisa field. The database is set
// explicitly because ds may belong to another one.
void TdmMain::AgregaCampoDivisa(db::Dataset &ds, const QString &nombre, const QString &campo)
{
    db::LookupField divisa;
    divisa.name = nombre;
    divisa.keyFields = {QStringLiteral("NumeroDivisa")};
    divisa.lookupTable = esquema::tabla(db::names::Main, QStringLiteral("tDivisas"));
    divisa.lookupKeys = {QStringLiteral("NumeroDivisa")};
    divisa.resultField = campo;
    divisa.database = dbMain();
    ds.addLookupField(divisa);
}

// Never returns normally: it shows the error, discards the pending edit and throws. The user has
// already seen the error by then, so what travels up is Abortado and not the error itself.
void TdmMain::ErrorDeTabla(const std::exception &error, db::Dataset &ds)
{
    MuestraErrorBD(error, ds.tableName());
    ds.cancel();
    throw Abortado();
}

// ---- non-working days -----------------------------------------------------------------

int TdmMain::empresaConOperacionesDesde(const QDate &fecha)
{
    // Returns the number of a company with operations on the date or later, or 0 when there is
    // none, which lets callers use the result directly as a condition. The date itself counts: an
    // operation of the 10th blocks a change to the 10th. tMovtos is asked before tProces, and
    // within a table the lowest company number wins.
    const db::Database db = dbMain();
    const Sql q(db);
    for (const QString &tabla : {QStringLiteral("tMovtos"), QStringLiteral("tProces")}) {
        const auto fila = db::primeraFila(
            db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ? ORDER BY %1").arg(q("NumEmp"), q(tabla), q("Fecha")),
            {v(fecha)}, tabla);
        if (fila)
            return fila->value(0).toInt();
    }
    return 0;
}

void TdmMain::tDiasNoNewRecord(db::Dataset &ds)
{
    ds.setValue(QStringLiteral("Conservar"), true);
}

// Refuses a non-working day when a company already has operations on or after it. The edit is
// cancelled before throwing, so the dataset does not stay in edit mode with the refused row.
void TdmMain::tDiasNoBeforePost(db::Dataset &ds)
{
    const QDate fecha = ds.date(QStringLiteral("Fecha"));
    if (const int empresa = empresaConOperacionesDesde(fecha)) {
        advierte(QStringLiteral("No es posible agregar o modificar el Día No Laboral\rporque existen Operaciones en la "
                                "Empresa No. ") +
                 QString::number(empresa) + QStringLiteral("\r") + QStringLiteral("posteriores a la Fecha: ") +
                 fecha.toString(QLatin1String(kFechaCorta)));
        ds.cancel();
        throw Abortado();
    }
}

void TdmMain::tDiasNoAfterPost(db::Dataset &ds)
{
    // Runs once the row is stored, so a post refused in beforePost leaves no journal entry. In
    // this code 0 goes with a stored row and 1 with a deleted one.
    GrabaBitacora(ds, 0, ClaveEmpActual);
}

// Checks for operations first and asks the user last, so nobody is asked to confirm a delete that
// would be refused anyway. There is no edit to cancel here, and throwing is enough to stop.
void TdmMain::tDiasNoBeforeDelete(db::Dataset &ds)
{
    const QDate fecha = ds.date(QStringLiteral("Fecha"));
    const QString textoFecha = fecha.toString(QLatin1String(kFechaCorta));
    if (const int empresa = empresaConOperacionesDesde(fecha)) {
        advierte(
            QStringLiteral("No es posible borrar el Día No Laboral\rporque existen Operaciones en la Empresa No. ") +
            QString::number(empresa) + QStringLiteral("\r") + QStringLiteral("posteriores a la Fecha: ") + textoFecha);
        throw Abortado();
    }
    if (!DialogService::actual().confirma(QStringLiteral("¿ Esta seguro de querer borrar el Día no Laboral: \r") +
                                          textoFecha.trimmed() + QLatin1Char(' ') +
                                          ds.text(QStringLiteral("Descrpcion")).trimmed() + QStringLiteral(" ?")))
        throw Abortado();
    // Written before the delete because the values of the row are still in the dataset, and after
    // the question so that answering no leaves no entry.
    GrabaBitacora(ds, 1, ClaveEmpActual);
}

void TdmMain::tDiasNoCalcFields(db::Dataset &ds)
{
    const QDate fecha = ds.date(QStringLiteral("Fecha"));
    // An invalid date has no weekday to look up in the list, so the column stays empty for a new
    // row whose date has not been entered.
    ds.setValue(QStringLiteral("Dia"),
                fecha.isValid() ? DataMain::DiasSemana().at(DataMain::DiaDeLaSemana(fecha)) : QString());
}

// ---- states and cities ------------------------------------------------------------------

void TdmMain::tEstadosNewRecord(db::Dataset &ds)
{
    ds.setValue(QStringLiteral("Sistema"), false);
    // Tells dsEstadosUpdateData that the row being inserted needs a key. It is lowered after the
    // post or the cancel; if it stayed up, a later insert could be numbered by mistake.
    m_agregandoEstado = true;
}

void TdmMain::tEstadosAfterPost(db::Dataset &ds)
{
    m_agregandoEstado = false;
    GrabaBitacora(ds, 0, ClaveEmpActual);
}

void TdmMain::tEstadosAfterCancel(db::Dataset &)
{
    m_agregandoEstado = false;
}

// The refusals go from the cheapest to the dearest: the Sistema field of the row, then a query for
// one city of this state, then the question to the user. Any of them ends in Abortado, before the
// journal is touched.
void TdmMain::tEstadosBeforeDelete(db::Dataset &ds)
{
    if (ds.boolean(QStringLiteral("Sistema"))) {
        advierte(QStringLiteral("No es posible borrar un Estado básico para el Sistema."));
        throw Abortado();
    }
    const db::Database db = dbMain();
    const Sql q(db);
    if (db::primeraFila(
            db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(q("ClaveCiudad"), q("tCiudad"), q("ClaveEstado")),
            {ds.value(QStringLiteral("ClaveEstado"))}, QStringLiteral("tCiudad"))) {
        advierte(QStringLiteral("No es posible borrar el Estado o Provincia porque está en uso."));
        throw Abortado();
    }
    if (!DialogService::actual().confirma(QStringLiteral("¿ Esta seguro de querer borrar el Estado o Provincia: \r") +
                                          ds.text(QStringLiteral("Estado"))))
        throw Abortado();
    GrabaBitacora(ds, 1, ClaveEmpActual);
}

void TdmMain::dsEstadosUpdateData(db::Dataset &ds)
{
    // Numbers a new state just before it is stored: with 120 as the highest key the new one is
    // 121. An insert made while the flag is down keeps the key it already has.
    if (ds.state() == db::Dataset::State::Insert && m_agregandoEstado) {
        // Drawn numerically: "99" + 1 is 100, the first key, and "999" never sorts below "1000".
        db::NumberDraw draw;
        draw.sources = {{ds.definition(), QStringLiteral("ClaveEstado"), {}}};
        draw.atLeast = 99;
        ds.setValue(QStringLiteral("ClaveEstado"), QString::number(db::highestNumber(ds.database(), draw) + 1));
    } else if (ds.state() == db::Dataset::State::Edit &&
               esRenglonDeSistema(ds.database(), ds.tableName(), QStringLiteral("ClaveEstado"),
                                  ds.keyValues().value(0))) {
        // The states the system needs stay as they are.
        ds.cancel();
        throw Abortado();
    }
}

void TdmMain::tCiudadesNewRecord(db::Dataset &ds)
{
    ds.setValue(QStringLiteral("AltoRiesgo"), false);
    m_agregandoCiudad = true;
}

void TdmMain::tCiudadesAfterPost(db::Dataset &ds)
{
    m_agregandoCiudad = false;
    GrabaBitacora(ds, 0, ClaveEmpActual);
}

void TdmMain::tCiudadesAfterCancel(db::Dataset &)
{
    m_agregandoCiudad = false;
}

// Says where a city is used, as text ready for a warning, or returns an empty string when no use
// is found. The search stops at the first hit, in this order: customers, their addresses,
// companies and, only if conOrdenes is set, the origin and destination of orders.
QString TdmMain::CiudadEnUso(const QVariant &ciudad, bool conOrdenes)
{
    const db::Database db = dbMain();
    const Sql q(db);
    // Expects the three name columns in the order both customer queries select them: name, then
    // the two surnames.
    const auto usuario = [](const QVariantList &c) {
        return QStringLiteral("en el Usuario: ") +
               nombreCompleto(c.value(0).toString(), c.value(1).toString(), c.value(2).toString());
    };
    if (const auto c = db::primeraFila(
            db,
            QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ?")
                .arg(q("Nombre"), q("ApellidoPaterno"), q("ApellidoMaterno"), q("tCliente"), q("ClaveCiudad")),
            {ciudad}, QStringLiteral("tCliente")))
        return usuario(*c);
    // An address naming a city that is gone would drop out of the customer's file and the
    // exports, which join the cities.
    if (const auto c =
            db::primeraFila(db,
                            QStringLiteral("SELECT c.%1, c.%2, c.%3 FROM %4 d JOIN %5 c ON c.%6 = d.%6 AND c.%7 = "
                                           "d.%7 WHERE d.%8 = ?")
                                .arg(q("Nombre"), q("ApellidoPaterno"), q("ApellidoMaterno"), q("tDomicilios"),
                                     q("tCliente"), q("NumEmp"), q("ClaveCliente"), q("ClaveCiudad")),
                            {ciudad}, QStringLiteral("tDomicilios")))
        return usuario(*c);
    if (const auto e = db::primeraFila(
            db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(q("Empresa"), q("tEmpresa"), q("ClaveCiudad")),
            {ciudad}, QStringLiteral("tEmpresa")))
        return QStringLiteral("en la Empresa: ") + e->value(0).toString();
    if (conOrdenes)
        for (const QString &campo : {QStringLiteral("CdOrigen"), QStringLiteral("CdDestino")})
            if (const auto o = db::primeraFila(
                    db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(q("Codigo"), q("tOrdenes"), q(campo)),
                    {ciudad}, QStringLiteral("tOrdenes")))
                return QStringLiteral("en la Orden: ") + o->value(0).toString();
    return {};
}

void TdmMain::tCiudadesBeforeDelete(db::Dataset &ds)
{
    // Passes true so that orders count as well: a city named only as the origin or destination of
    // an order cannot be deleted either.
    const QString enUso = CiudadEnUso(ds.value(QStringLiteral("ClaveCiudad")), true);
    if (!enUso.isEmpty()) {
        advierte(QStringLiteral("No es posible borrar la Ciudad porque está en uso") + QStringLiteral("\r") + enUso);
        throw Abortado();
    }
    if (!DialogService::actual().confirma(QStringLiteral("¿ Esta seguro de querer borrar la Ciudad: \r") +
                                          ds.text(QStringLiteral("Ciudad"))))
        throw Abortado();
    GrabaBitacora(ds, 1, ClaveEmpActual);
}

void TdmMain::dsCiudadesUpdateData(db::Dataset &ds)
{
    // Editing an existing city never renumbers it, and an insert made while the flag is down keeps
    // its own key.
    if (ds.state() != db::Dataset::State::Insert || !m_agregandoCiudad)
        return;
    db::NumberDraw draw;
    draw.sources = {{ds.definition(), QStringLiteral("ClaveCiudad"), {}}};
    // Sets the floor for the draw, so the first city gets 1000; with 1042 as the highest key the
    // next is 1043.
    draw.atLeast = 999;
    ds.setValue(QStringLiteral("ClaveCiudad"), QString::number(db::highestNumber(ds.database(), draw) + 1));
}

// ---- other tables -----------------------------------------------------------------------

void TdmMain::tRelevanAfterPost(db::Dataset &ds)
{
    // PonEventos hooks no other event on this table, so additions and changes are journalled from
    // here but deletes are not.
    GrabaBitacora(ds, 0, ClaveEmpActual);
}

void TdmMain::tCompUsrNewRecord(db::Dataset &ds)
{
    // Gives the field a definite false from the start. It is only a default for new rows: nothing
    // hooked here checks or journals later changes to it.
    ds.setValue(QStringLiteral("OcupadoCR"), false);
}
