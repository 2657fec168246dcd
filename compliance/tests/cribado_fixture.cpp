/*
 * Builds and tears down the stores and the data module that the screening tests run on, and gives
 * them short calls to add list rows and run a search. SetUp makes the tables anew, publishes the
 * module through setDmMain and then adds the starting rows; the connections must be open by then,
 * because the row builders find them by name. A search hands the parts of a Persona to the module,
 * which was given the fixture's own screening object. TearDown takes the dialogs, the module and
 * the connections away in that order.
 */
#include "cribado_fixture.h"

#include "core/schema/esquema.h"
#include "core/tests/dbtest.h"

#include <QDir>
#include <QFile>

namespace crtest {

namespace {

// Main's tables are made one by one from this list, so a test that uses another table of that
// store needs its name here; the list stores take their whole schema.
const QStringList kTablasMain{"tBoletin", "tRelevan", "tUsrDetecBloq", "tTempQeQ", "tTempNombresComp", "tBancos"};

// Each list database on its own store, every table made anew.
void creaBase(const QString &conexion, const db::ConnectionSpec &spec, const QList<db::TableDef> &tablas)
{
    // The row builders later fetch this store by the same name. Dropping comes first because rows
    // left in a lasting database would shift the next keys and add hits.
    db::Database bd = db::Database::open(conexion, spec);
    for (const db::TableDef &t : tablas)
        bd.dropTable(t.name);
    for (const db::TableDef &t : tablas)
        bd.createTable(t);
}

// Columns and values pair by position, so both lists need the same length. Columns a and b give
// two marks, (?,?), and bound values need no escaping.
void inserta(const db::Database &bd, const QString &tabla, const QStringList &columnas, const QVariantList &valores)
{
    const db::Dialect &d = bd.dialect();
    QStringList nombres, marcas;
    for (const QString &c : columnas) {
        nombres << d.quote(c);
        marcas << QStringLiteral("?");
    }
    bd.exec(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(d.quote(tabla), nombres.join(u','), marcas.join(u',')),
        valores, tabla);
}

// MAX over an empty table is NULL, which COALESCE makes 0, so the first key is 1; with a highest
// key of 4 the next is 5.
int siguiente(const db::Database &bd, const QString &tabla, const QString &campo)
{
    return bd
        .scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2")
                    .arg(bd.dialect().quote(campo), bd.dialect().quote(tabla)))
        .toInt();
}

} // namespace

void CribadoTest::SetUp()
{
    TV_SKIP_WITHOUT_BACKEND();
    QList<db::TableDef> main;
    for (const QString &t : kTablasMain)
        main << esquema::tabla(db::names::Main, t);
    creaBase(db::names::Main, dbtest::spec(), main);
    creaBase(db::names::ListaPSR, dbtest::separateSpec(QStringLiteral("listapsr")),
             esquema::tablas(db::names::ListaPSR));
    creaBase(db::names::ListaPEPs, dbtest::separateSpec(QStringLiteral("listapeps")),
             esquema::tablas(db::names::ListaPEPs));
    creaBase(db::names::ListaSAT, dbtest::separateSpec(QStringLiteral("listasat")),
             esquema::tablas(db::names::ListaSAT));

    dm = std::make_unique<TdmMain>();
    setDmMain(dm.get());
    dm->TituloAplicacion = QStringLiteral("Tavrin");
    dm->RutaAplicacion = carpeta.path() + QLatin1Char('/');
    dm->RutaBitacora = carpeta.path();
    dm->EmpresaActiva = 1;
    dm->ClaveEmpActual = QStringLiteral("ANA");
    dm->ListaPSRDisponible = true;
    dm->Pref.UseSATdb = 1;
    dm->PonServicioListas(&cribado);
    servicio = std::make_unique<ScopedDialogService>(dialogos);
    // The downloaded lists as after their first update: one row each, of nobody the tests look for.
    if (!conListasCargadas())
        return;
    // A list without rows counts as not checked (-2, -5 or -7), so without these rows a search for
    // nobody could not give 0.
    persona(kFilaDeListaCargada, QStringLiteral("SDNT"), true, false);
    pep(kFilaDeListaCargada, QStringLiteral("CARGO"));
    contribuyente(kFilaDeListaCargada, kRfcDeListaCargada, QStringLiteral("DEFINITIVO"), {});
}

void CribadoTest::TearDown()
{
    // Google Test calls TearDown even after SetUp stopped early, so servicio and dm may still be
    // empty here; reset() accepts that.
    servicio.reset();
    dialogos.verifica();
    dm.reset();
    setDmMain(nullptr);
    db::Database::closeAll();
}

void CribadoTest::persona(const QString &nombre, const QString &programa, bool sistema, bool listaBlq,
                          const QString &tipo)
{
    const db::Database bd = db::Database::get(db::names::ListaPSR);
    const QString tabla = QStringLiteral("tPersonasRiesgo");
    inserta(bd, tabla,
            {"ClavePersona", "NumeroSuLista", "NombreSDN", "TipoSDN", "PrgSancionado", "Sistema", "ListaBlq"},
            {siguiente(bd, tabla, "ClavePersona"), 0, nombre, tipo, programa, sistema ? 1 : 0, listaBlq ? 1 : 0});
}

void CribadoTest::pep(const QString &nombre, const QString &cargo)
{
    const db::Database bd = db::Database::get(db::names::ListaPEPs);
    inserta(bd, "tPEPsLocal", {"ClavePersona", "NombrePEPs", "Cargo", "Sistema"},
            {siguiente(bd, "tPEPsLocal", "ClavePersona"), nombre, cargo, 0});
}

void CribadoTest::contribuyente(const QString &nombre, const QString &rfc, const QString &estatus,
                                const QString &observaciones, bool eliminado)
{
    inserta(db::Database::get(db::names::ListaSAT), "tContribuyentes",
            {"Contribuyente", "RFC", "Estatus", "Observaciones", "Sistema", "Eliminado"},
            {nombre, rfc, estatus, observaciones, 0, eliminado ? 1 : 0});
}

void CribadoTest::boletin(const QString &nombre, const QString &rfc, const QString &ident, int banco,
                          const QString &docto, const QString &motivo)
{
    const db::Database bd = db::Database::get(db::names::Main);
    inserta(bd, "tBoletin", {"NoBoletin", "Nombre", "RFC", "Ident", "NoBanco", "NoDocto", "Motivo"},
            {siguiente(bd, "tBoletin", "NoBoletin"), nombre, rfc, ident, banco, docto, motivo});
}

// A positive result is the code of a hit, 0 means found nowhere, and a negative one that some list
// could not be checked.
int CribadoTest::busca(const Persona &p, QString &motivo)
{
    return dm->BuscaEnListas(p.nombre, p.paterno, p.materno, p.rfc, false, p.ident, p.banco, p.docto, false, motivo);
}

int CribadoTest::buscaNombre(const Persona &p, QString &motivo)
{
    return dm->BuscaNombreEnListas(p.nombre, p.paterno, p.materno, p.rfc, motivo);
}

void CribadoTest::instalaSelvaro()
{
    const QString destino = dm->RutaAplicacion + QStringLiteral("libSelvaro.so");
    // QFile::copy does not overwrite, so an earlier copy has to go first.
    QFile::remove(destino);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_TEST_SELVARO), destino));
    qputenv("SELVARO_PRUEBA_BITACORA", carpeta.filePath(QStringLiteral("selvaro.log")).toLocal8Bit());
    QFile::remove(carpeta.filePath(QStringLiteral("selvaro.log")));
    dm->Pref.UseQeQDB = 1;
    dm->Pref.UsrQeQ = QStringLiteral("CASA");
    dm->Pref.PassQeQ = QStringLiteral("secreto");
}

QStringList CribadoTest::llamadasSelvaro() const
{
    QFile f(carpeta.filePath(QStringLiteral("selvaro.log")));
    // A log that cannot be opened counts as no calls.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace crtest
