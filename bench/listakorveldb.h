/*
 * PreparaLista, ConfiguraLibreria and QuitaLista surround a benchmark run: the first builds the
 * list on the server, the second writes the INI settings that lead the library to it, the third
 * takes it down again. PreparaLista leaves two connections registered in Qt, bench_postgres and
 * bench_ListaPEPsKorvelDbLocal, and QuitaLista looks them up by name, so it belongs in the same
 * process and after PreparaLista. usuario is at once the login, the schema and the schema's owner;
 * it enters the SQL unquoted, so it has to be a plain lower-case name.
 */
#pragma once
// The PEP-list vendor's database for the benchmarks that load libBuscKorvelDb.so: a login, a
// schema and the vendor's table on the PostgreSQL server of TAVRIN_TEST_PG_HOST/PORT/USER,
// reached by the library through PostgreSQL's ODBC driver in place of SQL Server. Row i holds
// "PERSONA <i> PATERNO<i mod 1000> MATERNO<i mod 97>".

#include "common/inifile.h"
#include "pepsearch/manejadorbdlocpep.h"
#include "pepsearch/principal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace listakorveldb {

// Prints the failing statement beside the server's message and returns false, so that callers can
// chain steps with && and stop at the first that fails.
inline bool Ejecuta(QSqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// Looks one level below /usr/lib, where multiarch systems keep a folder per architecture, as in
// /usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so. The first hit wins; an empty string means no driver
// was found.
inline QString ControladorPostgreSQL()
{
    for (const QString &carpeta : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFile::exists(QStringLiteral("/usr/lib/%1/odbc/psqlodbcw.so").arg(carpeta)))
            return QStringLiteral("/usr/lib/%1/odbc/psqlodbcw.so").arg(carpeta);
    return {};
}

// The vendor's database with the bench's own login, schema and table, filled in one statement.
inline bool PreparaLista(const QString &usuario, int filas)
{
    const QString host = qEnvironmentVariable("TAVRIN_TEST_PG_HOST");
    const int puerto = qEnvironmentVariable("TAVRIN_TEST_PG_PORT").toInt();
    const QString admin = qEnvironmentVariable("TAVRIN_TEST_PG_USER", QStringLiteral("postgres"));
    const auto abre = [&](const QString &base) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench_") + base);
        db.setHostName(host);
        db.setPort(puerto);
        db.setUserName(admin);
        db.setDatabaseName(base);
        if (!db.open())
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return db.isOpen();
    };
    if (!abre(QStringLiteral("postgres")))
        return false;
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("bench_postgres")));
    // The result goes unchecked because PostgreSQL has no CREATE DATABASE IF NOT EXISTS; a failure
    // for another reason shows at the next step, where opening the database fails.
    q.exec(QStringLiteral("CREATE DATABASE \"ListaPEPsKorvelDbLocal\"")); // already there is fine
    if (!abre(QStringLiteral("ListaPEPsKorvelDbLocal")) ||
        !Ejecuta(q, QStringLiteral("CREATE ROLE %1 LOGIN").arg(usuario)))
        return false;
    QElapsedTimer t;
    t.start();
    QSqlQuery l(QSqlDatabase::database(QStringLiteral("bench_ListaPEPsKorvelDbLocal")));
    // The rows go in before the index, which is quicker than keeping it up row by row, and ANALYZE
    // comes last so that it also gathers statistics on the indexed expression. Row 1007, for
    // example, becomes PERSONA 1007 PATERNO7 MATERNO37.
    const bool ok =
        Ejecuta(l, QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %1").arg(usuario)) &&
        Ejecuta(l, QStringLiteral("CREATE TABLE %1.tPEPsLocal (Clave SERIAL PRIMARY KEY, IdPersona INTEGER, "
                                  "NombrePEPs VARCHAR(250), InfoCargo VARCHAR(250), Observaciones VARCHAR(500), "
                                  "Ciudad VARCHAR(100), Pais VARCHAR(100), Activo SMALLINT NOT NULL, "
                                  "Eliminado SMALLINT NOT NULL)")
                       .arg(usuario)) &&
        Ejecuta(l, QStringLiteral("INSERT INTO %1.tPEPsLocal (IdPersona, NombrePEPs, InfoCargo, Observaciones, Ciudad, "
                                  "Pais, Activo, Eliminado) SELECT i, 'PERSONA ' || i || ' PATERNO' || (i % 1000) || "
                                  "' MATERNO' || (i % 97), 'Cargo ' || (i % 300), 'Observaciones de la persona ' || i, "
                                  "'Ciudad ' || (i % 500), 'México', 1, 0 FROM generate_series(1, %2) AS i")
                       .arg(usuario)
                       .arg(filas)) &&
        Ejecuta(l, QStringLiteral("CREATE INDEX ON %1.tPEPsLocal ((%2))")
                       .arg(usuario, TManejadorBDLocPEP::NombreComparable(QStringLiteral("NombrePEPs")))) &&
        Ejecuta(l, QStringLiteral("GRANT SELECT ON %1.tPEPsLocal TO %1").arg(usuario)) &&
        Ejecuta(l, QStringLiteral("ANALYZE %1.tPEPsLocal").arg(usuario));
    if (!ok)
        return false;
    std::printf("tPEPsLocal: %d rows loaded and indexed in %.1f s\n", filas, t.elapsed() / 1000.0);
    // How the server runs the search (the library's statement, the name as a literal).
    if (Ejecuta(l, QStringLiteral("SET search_path TO %1").arg(usuario)) &&
        Ejecuta(l, QStringLiteral("EXPLAIN SELECT InfoCargo FROM tPEPsLocal WHERE %1 = %2 AND Eliminado = 0 AND "
                                  "Activo = 1")
                       .arg(TManejadorBDLocPEP::NombreComparable(QStringLiteral("NombrePEPs")),
                            TManejadorBDLocPEP::NombreComparable(QStringLiteral("'Persona 7 Paterno7 Materno7'")))) &&
        l.next())
        std::printf("plan: %s\n", qPrintable(l.value(0).toString().trimmed()));
    // The plan is information for the reader: if SET or EXPLAIN fails, its error is printed and
    // the list still counts as prepared.
    return true;
}

// Errors are ignored, so it can follow a preparation that stopped halfway. The database itself
// stays for the next run.
inline void QuitaLista(const QString &usuario)
{
    QSqlQuery l(QSqlDatabase::database(QStringLiteral("bench_ListaPEPsKorvelDbLocal")));
    // PostgreSQL refuses to drop a role that still owns objects or holds grants, so the schema and
    // its table go before the role.
    l.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(usuario));
    l = QSqlQuery();
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("bench_postgres")));
    q.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '%1'").arg(usuario));
    q.exec(QStringLiteral("DROP ROLE %1").arg(usuario));
}

// Points the library at that schema: section KorvelDB of the INI file of the program that loads it.
inline void ConfiguraLibreria(const QString &ini, const QString &usuario, const QString &controlador)
{
    TIniFile archivo(ini);
    archivo.EraseSection(Principal::kSeccion);
    archivo.WriteString(Principal::kSeccion, Principal::kSQLRutaBD, qEnvironmentVariable("TAVRIN_TEST_PG_HOST"));
    archivo.WriteString(Principal::kSeccion, Principal::kSQLPuertoBD, qEnvironmentVariable("TAVRIN_TEST_PG_PORT"));
    archivo.WriteString(Principal::kSeccion, Principal::kSQLUsuarioBD, usuario);
    // PreparaLista creates the role without a password, so the server has to admit it by a rule
    // that asks for none.
    archivo.WriteString(Principal::kSeccion, Principal::kSQLClaveBD, QStringLiteral("sin-uso"));
    archivo.WriteString(Principal::kSeccion, Principal::kSQLControladorODBC, controlador);
}

} // namespace listakorveldb
