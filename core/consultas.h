#pragma once
// Consultas: the shared query routines. They fix, for the whole program, on which database
// a statement runs, how a failing statement is reported (error log and error box) and who
// frees the query. A query handed out by an opening routine belongs to the caller, opened
// or not, who frees it with LiberaConsulta; the executing routines free their own.
//
// A failed statement goes to the data module's error log (TdmMain::GrabaError).
//
// Every statement takes the values of its `?` parameters apart from its text; values from
// users or from stored data never go into the text.

#include "core/db/dataset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace Consultas {

// The connection of the central SQL Server, open only while a routine of the central link
// holds it; statements on it run through that link.
inline const QString ConexionSQLMain = QStringLiteral("dbSQLMain");

// A statement on one named database, in place of the old query component: opened, its rows
// are a dataset; executed, it runs once.
class Consulta
{
public:
    explicit Consulta(QString conexion);
    Consulta(const Consulta &) = delete;
    Consulta &operator=(const Consulta &) = delete;

    const QString &conexion() const { return m_conexion; }
    void setSql(const QString &sql, const QVariantList &params = {});
    const QString &sql() const { return m_sql; }
    const QVariantList &params() const { return m_params; }
    // The table the error messages name.
    void setTabla(const QString &tabla) { m_tabla = tabla; }
    // Result columns that order the rows and tell each apart (none may be null): with them
    // the opened rows are read page by page, as a grid needs; without them all at once.
    void setColumnasLlave(const QStringList &columnas) { m_columnasLlave = columnas; }

    // Both throw db::DbError; the database is looked up by name at that moment.
    void open();
    void execSql();
    void close();
    bool isOpen() const { return m_datos && m_datos->isOpen(); }
    int rowsAffected() const { return m_filasAfectadas; }
    // The first value of the first row an executed statement returned (RETURNING), or null.
    const QVariant &resultado() const { return m_resultado; }

    // The rows of the open statement; DbError(Usage) while closed.
    db::Dataset &datos();
    db::Dataset *operator->() { return &datos(); }

private:
    void ejecutaEnCentral();

    QString m_conexion;
    QString m_sql;
    QVariantList m_params;
    QString m_tabla;
    QStringList m_columnasLlave;
    std::unique_ptr<db::Dataset> m_datos;
    int m_filasAfectadas = 0;
    QVariant m_resultado;
};

using ConsultaPtr = std::unique_ptr<Consulta>;

// ---- base routines, on a query the caller supplies ----
bool PideConsulta(ConsultaPtr &consulta, const QString &sql, const QVariantList &params, const QString &tabla);
bool AbreConsulta(ConsultaPtr &consulta, const QString &sql, const QVariantList &params = {});
// Frees the query and empties `consulta` in every case.
bool EjecutaConsulta(ConsultaPtr &consulta, const QString &sql, const QVariantList &params, const QString &tabla);
// Shows and logs nothing; leaves the query closed.
bool EjecutaConsultaSilenciosa(ConsultaPtr &consulta, const QString &sql, const QVariantList &params = {});
void LiberaConsulta(ConsultaPtr &consulta);
// Reopens the dataset and moves to the row whose fields (names separated by ";") equal the
// values exactly; without one it stays on its first row.
void ReabreYLocaliza(db::Dataset &datos, const QString &campos, const QVariantList &valores);
void ArmaSQLMaxId(const QString &tabla, const QString &campo, QString &texto);

// ---- the same on a fixed database; `consulta` receives a new query ----
bool PideConsultaMain(ConsultaPtr &consulta, const QString &sql, const QVariantList &params, const QString &tabla);
bool PideConsultaLocal(ConsultaPtr &consulta, const QString &sql, const QVariantList &params, const QString &tabla);
bool PideConsultaListaPSR(ConsultaPtr &consulta, const QString &sql, const QVariantList &params, const QString &tabla);
bool PideConsultaListaCPs(ConsultaPtr &consulta, const QString &sql, const QVariantList &params, const QString &tabla);
bool PideConsultaListaSAT(ConsultaPtr &consulta, const QString &sql, const QVariantList &params, const QString &tabla);
bool EjecutaConsultaMain(const QString &sql, const QVariantList &params, const QString &tabla);
bool EjecutaConsultaListaPSR(const QString &sql, const QVariantList &params, const QString &tabla);
bool EjecutaConsultaListaSAT(const QString &sql, const QVariantList &params, const QString &tabla);
bool EjecutaConsultaSQLMain(const QString &sql, const QVariantList &params, const QString &tabla);
bool EjecutaConsultaMainSilenciosa(const QString &sql, const QVariantList &params = {});
// The rows the statement changed; -1 when it failed (its error box was shown).
int EjecutaConsultaMainFilas(const QString &sql, const QVariantList &params, const QString &tabla);

// ---- keys: -1 means no value ----
int DameMaxIdMain(const QString &tabla, const QString &campo);
int DameMaxIdListaPSR(const QString &tabla, const QString &campo);
int DameMaxIdListaSAT(const QString &tabla, const QString &campo);
// Runs the INSERT and gives the key the database drew for that very row (read back from the
// insert, so another computer inserting at the same moment cannot hand us its key); -1 when
// the INSERT failed (its error box was shown).
int InsertaYDameIdMain(const QString &insert, const QVariantList &params, const QString &tabla, const QString &campo);
int InsertaYDameIdListaPSR(const QString &insert, const QVariantList &params, const QString &tabla,
                           const QString &campo);
int InsertaYDameIdListaSAT(const QString &insert, const QVariantList &params, const QString &tabla,
                           const QString &campo);

} // namespace Consultas
