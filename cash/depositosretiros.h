#pragma once
// Deposits to and withdrawals from the cheque accounts: the account's row of tMovtos and its
// complement (the cash, another account or sundry money on the other side), written in one
// transaction with both folios, so either both rows exist or neither does; the stock test
// that gives a withdrawal its rate, and the cancellation of both rows. The window decides
// the steps the person sees; every write of these operations goes through here.

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

class TdmMain;

namespace DepositosRetiros {

// The complement's form: "F" cash (a related cash currency), "B" another account of the same
// group, "P" sundry deposits and withdrawals valued in currency 0.
struct Operacion
{
    QString tipo; // "I" deposit, "E" withdrawal
    int folio = 0;
    int divisa = 0;     // the account's own currency
    QString claveGrupo; // the account's group
    int numeroBanco = -1;
    double cantidad = 0;
    double cotizacion = 1;
    QDate fecha;
    QTime hora;
    QString claveConcepto;
    QString concepto;
    QString observaciones;
    QString numeroCheque;
    QString claveCliente;
    QString forma = QStringLiteral("F");
    int divisaRel = 0;          // "F": the related cash currency
    int divisaComplemento = -1; // "B": the other account's currency
    // Set when applied, or read back from a stored row.
    int folioCompl = -1;
    QString tipoCompl;
    bool sistema = false;
    bool cancelado = false;
    bool impreso = false;
};

enum class Resultado {
    Aplicada,
    FaltaDivisaRel,      // pending: the cash option of a deposit needs its currency
    FaltaCuentaCompl,    // pending: the account option needs the other account
    ConceptoResultados,  // a results concept against cash or between accounts
    ExistenciasOcupadas, // another computer holds the stock work table
    SinExistencias,      // not enough stock of the tested currency
    FallaComplemento,    // the two rows could not be written: nothing was
};

// The message a refusal shows ("" for Aplicada).
QString Mensaje(Resultado r);

// The base cash currency of an account's group: 0 for "1003", 1 for "1004", -1 otherwise.
int DivisaBase(const QString &claveGrupo);
// The currency whose stock a new operation draws on, when it is tested (step by step: the
// account for a withdrawal, the related cash or the other account for a deposit; neither
// for sundry deposits nor on a peso account without a related currency other than 0).
std::optional<int> DivisaProbada(const Operacion &op);

// Applies a new operation of the active company: the option's checks, the concept rule, the
// stock test (which sets the rate), then the complement and the account row with their
// folios in one transaction. `op` gets the folios. Throws db::DbError only for what it does
// not expect; a refused write is FallaComplemento with nothing left behind.
Resultado Aplica(TdmMain &dm, Operacion &op);

// The active company's row `tipo`/`folio`.
std::optional<Operacion> Lee(TdmMain &dm, const QString &tipo, int folio);

// Marks the row and its complement cancelled with the reason (40 characters), in one
// transaction.
void Cancela(TdmMain &dm, const Operacion &op, const QString &motivo);

// Marks a withdrawal printed as a cheque.
void MarcaImpreso(TdmMain &dm, const Operacion &op);

} // namespace DepositosRetiros
