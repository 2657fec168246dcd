#pragma once
// The cheque accounts and their bank currencies: every account is a currency of its own, so
// saving one gives it a row of tDivisas (shared by accounts of the same number in other
// companies), and deleting one removes that row only when no other account still uses it.
// The windows decide the steps; every write of accounts and bank groups goes through here.

#include <QString>

class TdmMain;

namespace CuentasCheques {

// The group's name for the currency name `descCorta`: "BANCOS " before a name written in
// capitals (digits count as capitals), "Bancos " before any other.
QString NombreGrupo(const QString &descCorta);

// Renames the bank group: its symbol, its currency name and the name made from it, and the
// text of the group's concept when the concept exists; both rows journalled. Throws
// db::DbError.
void GrabaGrupo(TdmMain &dm, const QString &claveGrupo, const QString &simbolo, const QString &descCorta);

struct Cuenta
{
    QString numCuenta;
    int numeroBanco = 0;
    QString nombre;
    QString claveGrupo;
    int numeroDivisa = -1; // set when saved
};

// Saves a new account of the active company with its currency row, in one transaction: the
// row from 10 to 99 of the same account number when there is one, else a new row whose
// number is drawn inside the transaction (again when another computer took it meanwhile).
// Gives the currency number. Throws db::DbError (a repeated account, a missing value).
int Alta(TdmMain &dm, Cuenta &c);

// The refusal of deleting the active company's account on currency `divisa`: the message
// naming its first operation in tMovtos, else in tProces; empty when it has none.
QString RechazoBorrado(TdmMain &dm, const QString &numCuenta, int divisa);

// Deletes the account and, when no other account refers to it, its currency row, in one
// transaction; both journalled. Throws db::DbError.
void Borra(TdmMain &dm, const QString &numCuenta);

} // namespace CuentasCheques
