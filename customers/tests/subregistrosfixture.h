/*
 * Gives each test a seeded main database and a data module, mail recorder and dialog service of
 * its own. SetUp makes the tables and rows first and then installs the module and the recorder
 * globally, so windows opened by a test find them. A derived fixture calls this SetUp before
 * adding its customers with cliente(), and reads results back with valor() and filas(). Write
 * failures come from database triggers, which TearDown lifts while the connection is still open.
 */
#pragma once
// What the sub-record window tests share: a main database of the real structure with one
// company and its compliance officer's address, the scripted dialog service and a mail sender
// that keeps what it was given, on the backend under test.

#include "common/testing/scripteddialogs.h"
#include "core/correo.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "core/tests/datamaintest.h"
#include "core/tests/dbtest.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must stay in the global
// namespace, where QString and QVariant live. Moved into subregtest, they would be ignored.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// Prints a null as NULL, so that a failed comparison tells it apart from an empty string.
inline void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << (v.isNull() ? std::string("NULL") : v.toString().toStdString());
}

namespace subregtest {

using dmtest::CorreoGrabado;

inline const QStringList TablasMain{"tCliente",          "tTelefonos", "tDomicilios", "tActividades",
                                    "tIdentificaciones", "tTiposId",   "tSector",     "tPaises",
                                    "tEstados",          "tCiudad",    "tEmpresa"};

class Subregistros : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TV_SKIP_WITHOUT_BACKEND();
        QList<db::TableDef> defs;
        for (const QString &t : TablasMain + tablasExtra())
            defs << esquema::tabla(db::names::Main, t);
        // Both virtual calls reach the derived fixture's versions because SetUp runs after
        // construction; from a constructor they would give the base ones.
        m_db = dbtest::openWithTables(defs, creadas());
        m_db.exec("INSERT INTO tEmpresa (NumEmp, Empresa, eMailOficial) VALUES (1, 'CAMBIOS', 'oficial@casa.mx')");
        m_db.exec("INSERT INTO tPaises (ClavePais, Pais) VALUES ('100', 'MEXICO'), ('200', 'ESTADOS UNIDOS')");
        // The country keys match the rows above: 109 and 114 belong to 100, 201 to 200. TEXAS
        // alone has no ClaveEntFedNac.
        m_db.exec("INSERT INTO tEstados (ClaveEstado, Estado, ClavePais, ClaveEntFedNac) VALUES "
                  "('109', 'CIUDAD DE MEXICO', '100', '09'), ('114', 'JALISCO', '100', '14'), "
                  "('201', 'TEXAS', '200', NULL)");
        m_dm.TituloAplicacion = "Tavrin";
        m_dm.RutaBitacora = m_carpeta.path();
        m_dm.EmpresaActiva = 1;
        m_dm.NivelEmpActual = 0;
        // Only addresses are handed over here, so TearDown must withdraw them before these members
        // are destroyed.
        setDmMain(&m_dm);
        DataMain::instalaEnvioCorreo(&m_correo);
    }

    void TearDown() override
    {
        // A test that returned early may have left its triggers behind. Tables already unlocked
        // stay in the list, which does no harm since the drops use IF EXISTS.
        for (const QString &t : std::as_const(m_bloqueadas))
            desbloquea(t);
        DataMain::instalaEnvioCorreo(nullptr);
        setDmMain(nullptr);
        db::Database::closeAll();
    }

    void cliente(const QString &clave, const QString &nombre, const QString &paterno = "PEREZ",
                 const QString &materno = "LOPEZ", bool moral = false)
    {
        m_db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, PersonaMoral, "
                  "ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (1, ?, ?, ?, ?, ?, '100', '2001', '1')",
                  {clave, nombre, paterno, materno, moral});
    }

    QVariant valor(const QString &sql, const QVariantList &params = {}) { return m_db.scalar(sql, params); }
    QList<QVariantList> filas(const QString &sql, const QVariantList &params = {})
    {
        QList<QVariantList> out;
        m_db.forEach(sql, params, [&](const QSqlQuery &q) {
            QVariantList fila;
            // The values are copied out while the query stands on the row; the column count comes
            // from the record, so the helper works for any SELECT.
            for (int i = 0; i < q.record().count(); ++i)
                fila << q.value(i);
            out << fila;
        });
        return out;
    }

    // Every later insert or update of the table fails in the database, as a table that cannot be written.
    void bloqueaEscritura(const QString &tabla)
    {
        // Noted before the trigger is created, so TearDown lifts it whatever happens next.
        m_bloqueadas << tabla;
        if (m_db.backend() == db::Backend::SQLite) {
            // A SQLite trigger takes a single event, hence two per table: tCliente gets
            // bloquea_tCliente_INSERT and bloquea_tCliente_UPDATE. Deletes still go through.
            for (const char *op : {"INSERT", "UPDATE"})
                m_db.exec(QStringLiteral("CREATE TRIGGER bloquea_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, "
                                         "'tabla bloqueada'); END")
                              .arg(tabla, QString::fromLatin1(op)));
        } else {
            // All locked tables share this function, so OR REPLACE lets a second one be locked;
            // desbloquea() drops only the trigger.
            m_db.exec("CREATE OR REPLACE FUNCTION bloquea() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'tabla "
                      "bloqueada'; END $$ LANGUAGE plpgsql");
            m_db.exec(QStringLiteral("CREATE TRIGGER bloquea_%1 BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW EXECUTE "
                                     "FUNCTION bloquea()")
                          .arg(tabla));
        }
    }
    void desbloquea(const QString &tabla)
    {
        if (m_db.backend() == db::Backend::SQLite) {
            for (const char *op : {"INSERT", "UPDATE"})
                m_db.exec(QStringLiteral("DROP TRIGGER IF EXISTS bloquea_%1_%2").arg(tabla, QString::fromLatin1(op)));
        } else {
            m_db.exec(QStringLiteral("DROP TRIGGER IF EXISTS bloquea_%1 ON %1").arg(tabla));
        }
    }

    // A fixture that needs more tables names them, and keeps its own mark of having made them.
    virtual QStringList tablasExtra() const { return {}; }
    virtual bool &creadas() { return s_creadas; }

    QStringList m_bloqueadas;
    // Static because GoogleTest builds a new fixture object for each test, and the mark has to
    // outlast them.
    static inline bool s_creadas = false;
    db::Database m_db;
    QTemporaryDir m_carpeta;
    TdmMain m_dm;
    CorreoGrabado m_correo;
    ScriptedDialogs m_dialogos;
    // Declared after m_dialogos, which it refers to: members are built in this order and destroyed
    // in reverse.
    ScopedDialogService m_servicio{m_dialogos};
};

} // namespace subregtest
