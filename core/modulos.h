#pragma once
// The parts of the program a house switches on in Tavrin.INI, section Modulos. Each is off
// unless its key reads 1: a house that only buys and sells currency sees none of them.

class TIniFile;

struct Modulos
{
    bool Ordenes = false;        // the orders menu
    bool Servicios = false;      // the services menu
    bool Empenos = false;        // the pawn menu
    bool Cheques = false;        // the cheque items, their report and their preferences
    bool FacturaOps = false;     // the commission invoices
    bool CierreClientes = false; // the customers' monthly close and its reversal

    // Any value but 0 or 1 reads as 0, with a line in the log.
    static Modulos lee(const TIniFile &ini);
};
