/*
 * Prepares the database, data module and dialog service that the tests run on, and tears them down
 * again. DatosMain builds the tables once per suite and afterwards only empties its working
 * tables, while DataModuleTest builds its smaller set anew for each test. Both get their module
 * from moduloDePrueba and then add the paths or key they need. Each test closes its connections at
 * the end, so the next one has to open the database again.
 */
#include "datamaintest.h"

#include "common/codec1252.h"
#include "core/db/dataset.h"
#include "core/db/lease.h"
#include "core/schema/esquema.h"

#include <QFile>

using namespace db;

namespace dmtest {

bool DatosMain::s_creadas = false;

namespace {

// A data module on the test database as a till would hold it: company 1, computer CAJA1.
std::unique_ptr<TdmMain> moduloDePrueba(const QString &carpeta, const QString &clave)
{
    auto dm = std::make_unique<TdmMain>();
    dm->EmpresaActiva = 1;
    dm->NombreComputadora = QStringLiteral("CAJA1");
    dm->ClaveEmpActual = clave;
    dm->RutaBaseDatos = carpeta;
    return dm;
}

// Emptied before each test of DatosMain. A table that a routine under test writes to has to be
// listed here, or its rows pass on to the next test.
const QStringList kTablasDeTrabajo{"tMovtos", "tProces",  "tTempExist",  "tTempMovtos", "tDotsRets",
                                   "tDiasNo", "tEmpresa", "tDiasNoCNBV", "tRelCltes"};

} // namespace

void DatosMain::SetUp()
{
    TV_SKIP_WITHOUT_BACKEND();
    if (!s_creadas) {
        m_db = dbtest::openClean(db::names::Main, esquema::tablas(db::names::Main));
        // The lease table is dropped by its own definition, so one left by an earlier run does not
        // stay.
        m_db.dropTable(db::ExclusiveLease::tableDef().name);
        esquema::creaTablas(m_db, db::names::Main);
        // Set only after the tables exist: if creating them throws, the next test starts over
        // instead of using half a database.
        s_creadas = true;
    } else {
        // The tables are still there, but the previous TearDown closed every connection.
        m_db = db::Database::open(db::names::Main, dbtest::spec());
    }
    for (const QString &t : kTablasDeTrabajo)
        m_db.exec(QStringLiteral("DELETE FROM ") + m_db.dialect().quote(t));
    // Asked first because a DELETE on a table that does not exist would fail.
    if (m_db.tableExists(db::ExclusiveLease::tableDef().name))
        m_db.exec(QStringLiteral("DELETE FROM ") + m_db.dialect().quote(db::ExclusiveLease::tableDef().name));
    // The loop above emptied tEmpresa too, so company 1 is put back with its original values,
    // whatever an earlier test changed in it.
    m_db.exec(
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (1, ?, ?, ?)")
            .arg(m_db.dialect().quote("tEmpresa"), m_db.dialect().quote("NumEmp"), m_db.dialect().quote("Empresa"),
                 m_db.dialect().quote("DiasSemNo"), m_db.dialect().quote("eMailOficial")),
        {QStringLiteral("Casa de Cambio Prueba"), QStringLiteral("1000000"), QStringLiteral("oficial@casa.example")});

    DialogService::instala(&m_dialogos);
    m_dm = moduloDePrueba(m_carpeta.path(), QStringLiteral("CAJ1"));
    // Ends in a slash because file names are appended to it directly.
    m_dm->RutaAplicacion = m_carpeta.path() + QLatin1Char('/');
    // A fixed key of the required length, the same for every test.
    m_dm->PonClaveInstalacion(*ClaveInstalacion::deBytes(QByteArray(ClaveInstalacion::Largo, 'k')));
}

void DatosMain::TearDown()
{
    // The service points to a member of this fixture, so it is withdrawn before that member goes.
    // The module then goes before its database is closed.
    DialogService::instala(nullptr);
    m_dm.reset();
    db::Database::closeAll();
}

void DatosMain::inserta(const Mov &m, const QString &tabla, const QDate &proceso)
{
    db::Dataset ds(m_db, esquema::tabla(tabla));
    // No test row has folio -1, so the set opens empty and the append does not load existing
    // operations.
    ds.setFilter(db::Field("Folio") == -1);
    ds.open();
    ds.append();
    ds.setValue("NumEmp", m.numEmp);
    ds.setValue("Tipo", m.tipo);
    ds.setValue("Folio", m.folio);
    ds.setValue("NumeroDivisa", m.divisa);
    ds.setValue("Cantidad", m.cantidad);
    ds.setValue("Cotizacion", m.cotizacion);
    ds.setValue("Fecha", m.fecha);
    ds.setValue("Hora", m.hora);
    ds.setValue("Cancelado", m.cancelado);
    ds.setValue("AfectaCaja", m.afectaCaja);
    ds.setValue("Sistema", m.sistema);
    ds.setValue("ClaveEmp", m.claveEmp);
    ds.setValue("ClaveCliente", m.claveCliente);
    ds.setValue("Concepto", m.concepto);
    // A Mov without a seal leaves the column unset, which is different from storing a zero.
    if (m.folCen)
        ds.setValue("FolCen", *m.folCen);
    if (proceso.isValid())
        ds.setValue("FechaProceso", proceso);
    ds.post();
}

// The condition goes into the statement as it is, so the caller quotes its column names and gives
// one parameter for each question mark.
qint64 DatosMain::filas(const QString &tabla, const QString &donde, const QVariantList &params)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + m_db.dialect().quote(tabla);
    if (!donde.isEmpty())
        sql += QStringLiteral(" WHERE ") + donde;
    return m_db.scalar(sql, params).toLongLong();
}

// ---- the fixture of the smaller set of tables ----
namespace {

// The tables these routines work on, with the program's definitions.
const QStringList Tablas{"tCompUsr",      "tMensaje",    "tDivisas",    "tSistema",   "tAuxCaja",
                         "tCotizOficial", "tDiasNoCNBV", "tMsgInterno", "tTempMovtos"};

QList<TableDef> definiciones()
{
    QList<TableDef> t;
    for (const QString &nombre : Tablas)
        t << esquema::tabla(names::Main, nombre);
    return t;
}

} // namespace

TableDef tabla(const QString &nombre)
{
    return esquema::tabla(names::Main, nombre);
}

void DataModuleTest::SetUp()
{
    TV_SKIP_WITHOUT_BACKEND();
    const QList<TableDef> tablas = definiciones();
    // Starts clean every time, so nothing has to be emptied between tests.
    m_db = dbtest::openClean(names::Main, tablas);
    for (const TableDef &t : tablas)
        m_db.createTable(t);
    m_dm = moduloDePrueba(m_carpeta.path(), QStringLiteral("ANA"));
    // Makes the module reachable for code that asks for the global one instead of receiving it.
    setDmMain(m_dm.get());
    m_dm->TituloAplicacion = QStringLiteral("Tavrin");
    m_dm->RutaBitacora = m_carpeta.path();
    m_dm->RutaPravedb = m_carpeta.filePath("Pravedb.zel");
    m_servicio = std::make_unique<ScopedDialogService>(m_dialogos);
}

void DataModuleTest::TearDown()
{
    // The service is withdrawn before the script is verified, so verifica judges only what was
    // asked during the test.
    m_servicio.reset();
    m_dialogos.verifica();
    m_dm.reset();
    Database::closeAll();
}

void DataModuleTest::registra(const QString &computadora, const QString &clave, int empresa, bool ocupado)
{
    m_db.exec(QStringLiteral("INSERT INTO tCompUsr (CompName, ClaveEmp, NumEmp, OcupadoCR) VALUES (?, ?, ?, ?)"),
              {computadora, clave, empresa, ocupado ? 1 : 0});
}

qint64 DataModuleTest::cuenta(const QString &sql, const QVariantList &params)
{
    return m_db.scalar(sql, params).toLongLong();
}

} // namespace dmtest

QStringList dmtest::DataModuleTest::bitacoraErrores() const
{
    const QString archivo = m_dm->ArchivoErrores(QDate::currentDate());
    // No file means that nothing was logged today, which is an empty list and not a failure.
    if (!QFile::exists(archivo))
        return {};
    // The log is decoded from code page 1252. Dropping empty parts removes the piece after the
    // last line break, so the size is the number of lines with text.
    return codec1252::leeArchivoTexto(archivo).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}
