#pragma once
// The replay of one received change journal on the main database. A journal of a busy day
// holds tens of thousands of lines of a handful of tables, so each table's definition is
// checked once and its statements (find the row, add, change, delete) are prepared once for
// the whole file, instead of a dataset per line.

#include "core/datamain.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <memory>
#include <vector>

class AplicadorBitacora
{
public:
    // Lines are applied on `db` (the main database) for the day `fecha`; refusals go to dm's
    // error log.
    AplicadorBitacora(TdmMain &dm, const db::Database &db, const QDate &fecha);
    ~AplicadorBitacora();
    AplicadorBitacora(const AplicadorBitacora &) = delete;
    AplicadorBitacora &operator=(const AplicadorBitacora &) = delete;

    // One journal line as it is in the file (Windows-1252, without its line end). Database
    // failures are refusals too: the caller undoes what the line did (a savepoint) and goes on.
    TdmMain::ResultadoBitacora Aplica(const QByteArray &linea);
    // After the last line: a table whose own numbers came in the journal (the alerts) draws
    // its next number above them.
    void Termina();

private:
    struct Tabla;
    Tabla &tabla(const QString &nombre);
    TdmMain::ResultadoBitacora rechaza(const QByteArray &linea, const QString &motivo);
    // The row's find, then its add, change or delete. Throws DbError.
    TdmMain::ResultadoBitacora escribe(Tabla &t, int operacion, const QList<int> &posIndice, const QVariantList &llave,
                                       const QList<int> &posValores, const QVariantList &valores,
                                       const QString &listaIndice);

    TdmMain &m_dm;
    db::Database m_db;
    QDate m_fecha;
    QString m_fechaTexto;
    QHash<QString, std::shared_ptr<Tabla>> m_tablas;
    std::vector<QByteArray> m_crudos; // the fields of the line being applied
};
