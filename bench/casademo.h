#pragma once
// The demonstration house's business beyond the first purchase: the euro and the dollar
// cheque, the tills' opening stock, the compliance limits, the pawn shop's catalogues and
// parameters, the banks, the service and transfer companies with orders to pay, and the cheque
// exchange's defaults. Each step goes through the window or routine a person would use and
// says whether it was done; the data module is the one casademo started, with ADMIN logged in.

#include <QString>

namespace casademo {

// Numbers of the two currencies the demonstration adds.
inline constexpr int kEuro = 100;
inline constexpr int kChequeDolares = 101;

bool divisas();
// The buy and sell rates of the euro and of the dollar cheque, through the day's rates window's
// routine (the dollar's and the official rate are set before).
bool cotizacionesDivisas();
// The concept of the opening fund and its entries of pesos, dollars and euros.
bool existencias();
bool limitesPLD();
bool parametrosEmpenos();
bool catalogosEmpenos();
bool bancos();
bool companiasServicios();
// A transfer company's file in the program's own format, read, staged and registered.
bool ordenes(const QString &carpeta);
bool preferencias();

} // namespace casademo
