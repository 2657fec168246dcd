#pragma once
// Rows written many at a time: a routine that writes thousands of rows gives them one by one
// and they go in multi-row INSERT statements, each holding as many rows as valuesPerStatement()
// allows, so a shared database is not asked once per row.
// Nothing is sent before a statement is full or finish() is called; the caller keeps the
// transaction the rows belong to. Failures throw DbError, as Database::exec does.
//
// Also the IN lists of a delete or an update by many keys: inBatches() runs a statement once
// per slice of the keys.

#include "core/db/database.h"

#include <memory>

namespace db {

class BatchInsert
{
public:
    // How the rows travel. Values: multi-row VALUES on every engine. Document: on PostgreSQL one
    // JSON text per statement of thousands of rows, which the server turns into rows of the
    // table's own column types; Qt's PostgreSQL driver writes every bound value into the text of
    // the statement it sends, so a file of a hundred thousand rows costs a few values there
    // instead of a million and a half. SQLite keeps multi-row VALUES. Binary values are refused.
    enum class Envio { Valores, Documento };

    // `columns` are quoted here; `table` names the table for errors too.
    BatchInsert(const Database &db, const QString &table, const QStringList &columns, Envio envio = Envio::Valores);
    ~BatchInsert();
    BatchInsert(const BatchInsert &) = delete;
    BatchInsert &operator=(const BatchInsert &) = delete;

    // One row, its values in the order of the columns.
    void add(const QVariantList &row);
    // Sends the rows still waiting. Rows added after it start a new statement.
    void finish();
    int rowsPerStatement() const { return m_porSentencia; }

private:
    QString sql(int rows) const;
    Database m_db;
    QString m_table, m_head, m_group;
    int m_columnas = 0;
    int m_porSentencia = 1;
    int m_filas = 0;
    QVariantList m_valores;
    std::unique_ptr<Statement> m_llena;
    // The Document form: the statement, each column's key and the rows waiting, as JSON text.
    bool m_documento = false;
    QString m_sqlDocumento;
    QStringList m_claves;
    QString m_documentoFilas;
};

// How many bound values one multi-row statement holds on this engine.
int valuesPerStatement(const Database &db);

// "(VALUES (CAST(? AS a), CAST(? AS b)), (?, ?), ...)" for `rows` rows of the SQL types given,
// to join a statement to many bound rows: both engines name its columns column1, column2, ...
// (the casts of the first row give PostgreSQL the types of the columns).
QString valuesTable(int rows, const QStringList &types);

// Runs `sql`, whose "%1" stands for a list of marks, once per slice of `keys`, each slice
// bound after `before` (the values of the marks that come before the list). Returns the rows
// the statements changed.
int inBatches(const Database &db, const QString &sql, const QVariantList &before, const QVariantList &keys,
              const QString &table = {});

} // namespace db
