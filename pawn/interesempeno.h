#pragma once
// What a customer owes on a pawn ticket today: the days charged, the interest of one day, the
// interest accrued in the running period (with the group's least interest and the promotional
// discount), the total interest and the largest payment the ticket takes. The payment window,
// its grid and the reports compute every figure here, from values they have already read, so a
// cent comes out the same on each of them. Nothing is read or stored.

#include "core/datamain_preferencias.h"

#include <QDate>
#include <QString>

namespace InteresEmpeno {

// The ticket's fields the computation reads (tEmpenos).
struct Boleta
{
    double SaldoCapital = 0;
    double SaldoInteres = 0;
    double PorcComis = 0; // monthly when EsMensual, else daily, in percent
    bool EsMensual = false;
    QDate FecIniPlazo; // empty: the ticket's Fecha
    QDate Fecha;
    int Status = 1;
};

// The group's fields (tGrpProd).
struct Grupo
{
    double PorcComisDiaria = 0;
    double ImpIntMin = 0;
};

// Every figure of the payment window's ticket row. The texts are empty when they do not apply;
// MuestraFecIniPz is empty while the period still starts on the ticket's date.
struct Calculo
{
    int DiasReales = 0;
    int DiasTransc = 0;
    QString MensualTxt;
    double InteresDiario = 0;
    double MasIntereses = 0;
    double DescEnPago = 0;
    QString DescPromTxt;
    QString ShowDescProm;
    double InteresAlDia = 0;
    double TotIntereses = 0;
    double MaxPago = 0;
    QDate MuestraFecIniPz;
    QString InfoComisMinTxt;
    QString InfoIntMinTxt;
};

// `tienePagos`: the ticket has a payment of the active company that is not cancelled. The
// settings read are IncDiaIni, PzoPagos, PlazoDM, DescEmpe, TipoBonifPromo and FecVigProm.
Calculo Calcula(const Boleta &boleta, const Grupo &grupo, bool tienePagos, const Preferencias &pref, const QDate &hoy);

} // namespace InteresEmpeno
