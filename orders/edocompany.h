#pragma once
// The account the house keeps with every transfer and service company (tInEgCompany): one row
// per movement, numbered within the house company, each the account side of a cash operation
// it points to by type and folio. Every writer (order payments, bonuses, services and their
// settlement) appends and cancels its rows through here, so the numbering, the journal and
// what counts in a balance exist once.

#include <QDate>
#include <QString>
#include <optional>

class TdmMain;

namespace EdoCompany {

// System concept keys the ledger rows carry.
inline const QString ConceptoEnvios = QStringLiteral("10005");    // order payments, bonuses
inline const QString ConceptoServicios = QStringLiteral("10006"); // services received and settled
inline const QString ConceptoComision = QStringLiteral("10024");  // commission of a transfer company
inline const QString ConceptoDifCambio = QStringLiteral("10029"); // exchange difference

struct Movimiento
{
    int numero = 0; // drawn when the row is appended
    int numeroCompany = -1;
    int numeroDivisa = 0;
    QString tipo = QStringLiteral("I"); // "I" raises the company's balance, anything else lowers it
    double cotizacion = 1;
    double cantidad = 0;
    QDate fecha;
    QString claveConcepto;
    int folio = -1; // the operation row of the same type
    QString codigo;
    bool sistema = false;
    QString claveCliente;
    QString observaciones;
    QString claveEmp; // the logged-in person when empty
    bool afectaEdoCta = true;
    std::optional<int> folDif; // exchange differences and the other bonus rows
    QString tipoDif;
    bool cancelado = false;
};

// The row's value in national currency.
double Valor(const Movimiento &m);

// Appends the row of the active company with the next number of its ledger, inside the
// transaction in progress (its owner commits, then calls Anota), or in one of its own that it
// commits and journals. Two tills appending at once get distinct numbers. Throws db::DbError.
int Agrega(TdmMain &dm, Movimiento &m);
// Marks the row cancelled; its number and amounts stay. Same transaction rule as Agrega.
// False when the active company has no such row.
bool Cancela(TdmMain &dm, int numero);
// Writes the row to the change journal; the writers call it once their transaction committed.
void Anota(TdmMain &dm, int numero);

// The active company's row by number, or by the type and folio of its operation row.
std::optional<Movimiento> Lee(TdmMain &dm, int numero);
std::optional<Movimiento> LeePorFolio(TdmMain &dm, const QString &tipo, int folio);

// The balance of a company in a currency, in national currency, over the dates given (an
// invalid date leaves that end open): the applied rows that count in the statement. Throws
// db::DbError.
double Saldo(TdmMain &dm, int numeroCompany, int numeroDivisa, const QDate &desde = {}, const QDate &hasta = {});

// The status text the windows show: "PENDIENTE" while a new row is entered, "CANCELADO",
// else "APLICADO", with " - SISTEMA" for a row the system wrote.
QString Estado(bool nueva, bool cancelado, bool sistema);

} // namespace EdoCompany
