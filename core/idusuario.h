#pragma once
// The "Id Usuario" of the supervisor's and the officer's files: with the central database in
// use (UseSQL 1) the customer's central number, registering the customer there when it has none
// yet and keeping the number given in its row; otherwise, or when the central server gives no
// number, the customer's own key.

#include <QString>

class TdmMain;

namespace IdUsuario {

// What the central registration reads of a customer row.
struct Cliente
{
    int NumEmp = 0;
    QString ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, Ident, ClaveId, RFC;
    bool PersonaMoral = false;
    int GblPersonId = 0;
};

// The number to write. Throws db::DbError when the number given cannot be kept.
QString Central(TdmMain &dm, const Cliente &c);

} // namespace IdUsuario
