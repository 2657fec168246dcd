/*
 * Opens filtered datasets over the taxpayers' list and over the table of compared names. Each
 * public opener gives abre a function that builds its dataset; abre runs it, opens the result and
 * handles a failure in one place. The Filtro functions only build conditions and read nothing, so
 * they can be used apart from the openers.
 */
#include "compliance/screening/consultasat.h"

#include "core/datamain.h"
#include "core/schema/esquema.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcConsultaSAT, "tavrin.compliance.consultasat")

namespace ConsultaSAT {

namespace {

const QString kContribuyentes = QStringLiteral("tContribuyentes");
const QString kNombreSAT = QStringLiteral("NombreSAT");

// A dataset of the list with the taxpayer's name in capitals beside its columns.
std::unique_ptr<db::Dataset> listaSAT(TdmMain &dm, const db::Filter &filtro)
{
    auto ds = std::make_unique<db::Dataset>(dm.dbListaSAT(), esquema::tabla(db::names::ListaSAT, kContribuyentes));
    ds->addCalcField(db::ColumnDef::of(kNombreSAT, db::FieldType::Memo));
    // NombreSAT is worked out from Contribuyente by this callback; it is not a column stored in
    // tContribuyentes.
    ds->events.calcFields = [](db::Dataset &d) {
        d.setValue(kNombreSAT, d.text(QStringLiteral("Contribuyente")).toUpper());
    };
    ds->setFilter(filtro);
    return ds;
}

bool abre(TdmMain &dm, std::unique_ptr<db::Dataset> &consulta, const QString &tabla,
          const std::function<std::unique_ptr<db::Dataset>()> &crea)
{
    // The caller's pointer is emptied first and again on failure, so after a false it is null and
    // never a half-opened dataset. The building is inside the try too, so a DbError from `crea` is
    // handled like one from open().
    consulta.reset();
    try {
        consulta = crea();
        consulta->open();
        return true;
    } catch (const db::DbError &e) {
        consulta.reset();
        qCWarning(lcConsultaSAT).noquote() << "No se pudo leer" << tabla << ":" << e.message();
        dm.GrabaError(e.message(), tabla);
        dm.MuestraErrorBD(e, tabla);
        return false;
    }
}

} // namespace

db::Filter FiltroListaSAT()
{
    return db::Filter::eq(QStringLiteral("Eliminado"), false);
}

db::Filter FiltroCondicionDefinitivos()
{
    // The status is accepted in both its singular and its plural spelling.
    return db::Filter::in(QStringLiteral("Estatus"), {QStringLiteral("DEFINITIVO"), QStringLiteral("DEFINITIVOS")});
}

db::Filter FiltroListaSATDelDia(const QDate &hoy)
{
    // These && join filters into one condition for the database; they do not short-circuit.
    return db::Filter::eq(QStringLiteral("FecUltAct"), hoy) && db::Filter::eq(QStringLiteral("Sistema"), false) &&
           FiltroListaSAT() && db::Filter::ne(QStringLiteral("RFC"), QString(12, u'X')) && FiltroCondicionDefinitivos();
}

db::Filter FiltroNombreComparado(int empresa, const QString &nombre)
{
    return db::Filter::eq(QStringLiteral("NumEmp"), empresa) && db::Filter::eq(QStringLiteral("NombreComp"), nombre);
}

bool AbreListaSAT(TdmMain &dm, std::unique_ptr<db::Dataset> &consulta)
{
    return abre(dm, consulta, kContribuyentes, [&dm] { return listaSAT(dm, FiltroListaSAT()); });
}

bool AbreListaSATDefinitivosDelDia(TdmMain &dm, std::unique_ptr<db::Dataset> &consulta)
{
    return abre(dm, consulta, kContribuyentes,
                [&dm] { return listaSAT(dm, FiltroListaSATDelDia(QDate::currentDate())); });
}

bool AbreNombreComparado(TdmMain &dm, const QString &nombre, std::unique_ptr<db::Dataset> &consulta)
{
    const QString tabla = QStringLiteral("tTempNombresComp");
    return abre(dm, consulta, tabla, [&] {
        auto ds = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(db::names::Main, tabla));
        ds->setIndex(QStringLiteral("NombreCompKey"));
        ds->setFilter(FiltroNombreComparado(dm.EmpresaActiva, nombre));
        return ds;
    });
}

} // namespace ConsultaSAT
