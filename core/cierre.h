#pragma once
// The database side of the day close of the active company: each currency matched first in
// first out (the rows through EmparejaFifo), the peso entries and exits, the initial transfers
// and entries of the next working day and the processed marks. The close window runs these in
// order inside one transaction; every routine joins the transaction in progress (or makes its
// own) and lets the first database error through, so nothing is written by halves.
//
// Every read takes only the active company's rows: the rows written carry its number.

#include <QDate>
#include <QString>
#include <QTime>
#include <functional>

class TdmMain;

class CierreDia
{
public:
    explicit CierreDia(TdmMain &dm) : m_dm(dm) {}

    // Running totals of one close, all currencies, 0 at its start.
    double ComprasCaja = 0; // pesos paid for the close day's purchases that move cash
    double VentasCaja = 0;  // pesos received for its sales that move cash
    double CapitalCaja = 0; // peso cash
    double GananciaNeta = 0;
    // Set by a currency whose rows cannot be closed; the message says which row and why.
    bool Detener = false;
    QString MensajeDetencion;
    // The wait window's text, when one is shown.
    std::function<void(const QString &)> Espera;

    // Matches the currency's open sales and exits up to `dia` against its open purchases and
    // entries: tMovtos keeps the remainders, tProces gets the moved parts, tBalance one row
    // per match (none for a module's currency), tUtils the profit and counts (none when the
    // purchases total 0). A row that cannot be closed sets Detener before anything is written.
    void ProcesaDivisa(int divisa, const QDate &dia);
    // Moves the open peso entries and exits up to `dia` to tProces, counting them in the
    // capital and the net profit.
    void ProcesaEntradasSalidas(const QDate &dia);
    // CapitalCaja takes the day's cash purchases and sales; both totals to 2 decimals.
    void CierraTotales();
    // Each person of level 0 to 2 gets for `siguiente` a system transfer of what the person
    // held at the end of `dia` of each currency, and one of pesos (never ADMIN).
    void GeneraTraspasosIniciales(const QDate &dia, const QDate &siguiente);
    // The day's transfers, collected cheque exchanges, denomination exchanges and printed or
    // cancelled vouchers marked processed on `dia`.
    void MarcaProcesados(const QDate &dia);
    // " Capital Inicial" always, " Ganancia Neta Inicial" when the net profit is not 0,
    // dated `siguiente` at `hora`.
    void EstableceIniciales(const QDate &siguiente, double capital, double ganancia, const QTime &hora);

private:
    void espera(const QString &texto) const
    {
        if (Espera)
            Espera(texto);
    }
    TdmMain &m_dm;
};
