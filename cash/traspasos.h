#pragma once
// The cash handed to a cashier ("D", dotación: from ClaveEmp to EmpRecibe) and taken back
// ("R", retiro: from EmpRecibe to ClaveEmp), one row of tDotsRets each, numbered per company
// and type. These rows move cash between people, never the house's stock; the cashier
// balances (TdmMain::SumaTraspasosCajero) and the day close read them, so each write here is
// one transaction with its number and is journalled once it committed.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class TdmMain;

namespace Traspasos {

struct Traspaso
{
    QString tipo; // "D" or "R"
    int folio = 0;
    int divisa = 0;
    QDate fecha;
    double cantidad = 0;
    QString claveEmp;  // who gives ("D") or withdraws ("R"); empty for the close's rows
    QString empRecibe; // who receives ("D") or gives back ("R")
    bool impreso = false;
    bool cancelado = false;
    bool sistema = false;
};

// The people who may receive a transfer from `excluir`: every person but him and those of
// level 3 (read-only), by name: key and name. Throws db::DbError (as all below).
QList<QPair<QString, QString>> Receptores(TdmMain &dm, const QString &excluir);
// The refusal of a window when nobody may receive.
QString SinReceptores();

// Draws the folio of the type for the active company and inserts the row in one transaction;
// `t.folio` gets it. The row is journalled (operation 0) after the commit.
int Graba(TdmMain &dm, Traspaso &t);

std::optional<Traspaso> Lee(TdmMain &dm, const QString &tipo, int folio);

// The refusal of cancelling `t` by hand (system row, already cancelled, never printed); empty
// when it may be cancelled.
QString RechazoCancelacion(const Traspaso &t);
// Marks it cancelled with the reason (cut to the column's 40 characters), journalled.
void Cancela(TdmMain &dm, const Traspaso &t, const QString &motivo);

// The amount as the receipt words it: in words, cents as "NN/100", no currency name, in
// parentheses.
QString CantidadEnLetra(double cantidad);
// The receipt: form 4 of this computer or "RDTRT100.RPT"; no cash drawer. True when every
// copy printed.
bool ImprimeComprobante(TdmMain &dm, const Traspaso &t);

} // namespace Traspasos
