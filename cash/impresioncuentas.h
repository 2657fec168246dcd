#pragma once
// The three prints of a cheque-account operation: its receipt, the cheque of a withdrawal
// with the amount in words in the account's currency, and the cheque's voucher. The checks
// each button makes first, the questions of the cheque and the voucher, and the mark of a
// cheque printed only once every copy came out.

#include "cash/depositosretiros.h"

#include <QString>

class TdmMain;

namespace ImpresionCuentas {

enum class Impresion { Comprobante, Cheque, Poliza };

// What the window holds when a print button is pressed.
struct Seleccion
{
    bool hayOperacion = false; // the grid shows an operation
    bool capturando = false;   // a new operation is being entered
    int folio = 0;
    QString tipo;
    bool cancelado = false;
};

// The warning the button shows before printing, empty when it may go on.
QString Rechazo(Impresion i, const Seleccion &s);

// The amount in words in the name and symbol of the account's group; empty when the words
// cannot be made.
QString CantLetra(TdmMain &dm, const DepositosRetiros::Operacion &op);

// The receipt (form 3 of this computer or "RINEG100.RPT", the drawer program first). True
// when every copy printed.
bool ImprimeComprobante(TdmMain &dm, const DepositosRetiros::Operacion &op, const QString &empresa);

enum class ResultadoCheque { Impreso, NoPedido, Fallo };
// Asks the reprint and beneficiary questions, prints the copies (form 17 or "CHEQU100.RPT")
// and, only when every copy printed, marks the operation printed.
ResultadoCheque ImprimeCheque(TdmMain &dm, DepositosRetiros::Operacion &op);

// Asks when the cheque is not printed yet, then shows "PolCheque.Rpt" (to `archivoPdf`
// when set). False when not shown.
bool MuestraPoliza(TdmMain &dm, const DepositosRetiros::Operacion &op, const QString &archivoPdf = {});

} // namespace ImpresionCuentas
