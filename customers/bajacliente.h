#pragma once
// BajaCliente: the deletion of a customer from the picker, without widgets. The refusals
// come in their order (the general public, related customers or operations, a list hit, an
// earlier alert, an operation here or at the central server), then the question; a yes deletes
// the central customer first and, only when that worked, every row of the customer in this
// company in one transaction: its sub-records, pictures, relations to persons with the persons,
// partners and officers they reach, its transactional profiles and the customer itself.
// Everything the user is told goes through the dialog service and the critical notice.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TdmMain;

namespace db {
class Database;
}

namespace BajaCliente {

// What the deletion reads of the customer row.
struct Cliente
{
    QString ClaveCliente;
    QString Nombre, ApellidoPaterno, ApellidoMaterno, RFC;
    bool PersonaMoral = false;
    int GblPersonId = 0;
    // Name then surnames, as the messages show it.
    QString NombYApellidos() const;
};

// The active company's customer of the key; nothing when it is not there. Throws db::DbError.
std::optional<Cliente> Lee(const QString &claveCliente);

// TfrmBuscClte.BuscaClienteRelacionado: a relation of tRelCltes on either side, or an
// operation of tMovtos or tProces made on the customer's behalf (ClteRel). Throws db::DbError.
bool BuscaClienteRelacionado(const QString &claveCliente);

// An operation that keeps the customer.
struct Operacion
{
    QString Concepto;
    bool Cancelado = false;
    QDate Fecha; // invalid when the row has none
    int Sucursal = 0;
};
// The customer's first operation of the active company in tMovtos, else in tProces.
std::optional<Operacion> PrimeraOperacionLocal(const QString &claveCliente);
// The central server's first operation of the central person number: false when the query
// failed.
bool PrimeraOperacionCentral(TdmMain &dm, int claveUnica, std::optional<Operacion> &operacion);
// The refusal that names the operation.
QString AvisoOperacion(const QString &nombre, const Operacion &operacion);

// Every row of the customer in the company, in one transaction; `antesDeConfirmar`, when
// given, runs once the rows are deleted and before the commit, and a false from it keeps them
// all (false). Throws db::DbError with nothing deleted.
bool BorraRegistros(const db::Database &db, int numEmp, const QString &claveCliente,
                    const std::function<bool()> &antesDeConfirmar = {});
// The same rows of many customers of one company, inside the caller's transaction; the keys
// go to the statements in slices. Throws db::DbError.
void BorraRegistrosDe(const db::Database &db, int numEmp, const QStringList &claves);

// "Borrar al Usuario" on the customer of the key: the refusals, the question and the delete.
// True when the customer was deleted.
bool Borra(TdmMain &dm, const QString &claveCliente);

} // namespace BajaCliente
